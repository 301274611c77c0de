/*
 * Checks simulated video recordings in two ways. Some tests write the files into a temporary
 * directory, read the video back through FrameSource and hold its pixels and stamps against the
 * JSON truth written beside it; others ask planRecording for the schedule alone and check slots,
 * stamps, LED fractions and light factors without drawing a pixel. Specs start from the defaults
 * or from smallField and change a few fields, so a change to those defaults reaches many tests,
 * above all the pinned hashes. Limits on measured light are set as multiples of the noise the spec
 * implies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/TestSupport.h"
#include "simulation/MiniJson.h"
#include "simulation/RecordingSimulator.h"
#include "video/VideoOpening.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::Json;
using test::TempDir;

// Keeps the path for reading pixels together with the parsed truth that supplies the expected
// numbers.
struct Written {
    fs::path video;
    Json truth;
};

// The video, its settings file and its truth, as `orvanta-cli simulate` writes them.
Written writeWithTruth(const TempDir& dir, const std::string& name, const RecordingSpec& spec) {
    const fs::path video = dir / (name + ".ser");
    const SimulationFiles files{true, truthPathFor(video)};
    const Status written = writeSimulatedRecording(video, spec, files);
    // A fatal assertion needs a function returning void, so a failed write is recorded here and
    // the helper still goes on to the truth.
    EXPECT_TRUE(written) << written.message();
    return {video, Json::parse(test::readBytes(files.truthPath))};
}

// A small field: a bright target, a base star and the LED, 90 exposures (3 s at 29.97 fps, so
// three LED flashes) with the event in the middle.
RecordingSpec smallField() {
    RecordingSpec s = defaultRecordingSpec();
    s.width = 120;
    s.height = 90;
    s.frameCount = 90;
    // The first star is the one the checks dim by targetLight. Both positions lie between pixel
    // centres, so the centroid checks also cover fractions of a pixel.
    s.stars = {{40.3, 50.6, 200, 2.0}, {85.7, 30.2, 160, 2.4}};
    // A compact LED, so that the boxes the checks sum over hold all of its light.
    s.led.peak = 150;
    s.led.width = 4;
    return s;
}

// Corners may lie outside the frame: boxSum and boxPixels clip them in the same way, so sky times
// boxPixels is exactly the sky's share of boxSum. A box of plus and minus 8 around a pixel is 17
// pixels wide.
struct Box {
    int x0, y0, x1, y1; // inclusive
};

// Sums of a frame in 8-bit units (16-bit samples divided by 256).
double boxSum(const FrameSource& source, Box b, double scale) {
    double sum = 0;
    for (int y = std::max(0, b.y0); y <= std::min(source.height - 1, b.y1); ++y)
        for (int x = std::max(0, b.x0); x <= std::min(source.width - 1, b.x1); ++x)
            sum += source.sampleAt(x, y) / scale;
    return sum;
}
// Columns -3 to 5 count as 6, the ones from 0 to 5 that boxSum visits. The box must overlap the
// frame for the product to mean anything.
int boxPixels(const FrameSource& source, Box b) {
    return (std::min(source.height - 1, b.y1) - std::max(0, b.y0) + 1) *
           (std::min(source.width - 1, b.x1) - std::max(0, b.x0) + 1);
}

TEST(RecordingSimulatorTest, TheReaderFindsTheSizesStampsAndSamplesTheTruthStates) {
    // The sky patch has to stay clear of the stars and the LED for the whole recording, drift
    // included, since its samples give the mean and the spread of the background.
    struct Case {
        const char* what;
        RecordingSpec spec;
        Box sky; // a patch of bare sky
    };
    std::vector<Case> cases;
    {
        RecordingSpec s = smallField();
        // A run of three and a single drop: 90 slots leave 86 frames, and from slot 20 on the
        // frame index and the slot number differ.
        s.droppedSlots = {20, 21, 22, 50};
        cases.push_back({"8 bits with dropped frames", s, {2, 2, 25, 25}});
    }
    {
        RecordingSpec s = smallField();
        s.bitDepth = 16;
        s.driftXPerSecond = 1.5;
        s.driftYPerSecond = -1.0;
        s.stampsMarkEnd = true;
        // Shorter than the 33.4 ms between frames, so the start and the end of an exposure cannot
        // be confused with those of its neighbours.
        s.exposureSeconds = 0.020;
        cases.push_back({"16 bits, short exposures stamped at their end", s, {2, 2, 25, 25}});
    }
    {
        RecordingSpec s = smallField();
        s.width = 37; // a pixel count that is no multiple of four
        s.height = 23;
        s.frameCount = 40;
        s.stars = {{8.4, 15.3, 200, 1.8}};
        s.event.enabled = false;
        cases.push_back({"an odd size", s, {20, 18, 36, 22}});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, as they share the file name sim.
        TempDir dir;
        const Written w = writeWithTruth(dir, "sim", c.spec);
        const Json& parameters = w.truth["parameters"];
        const Json& frames = w.truth["frames"];
        auto source = FrameSource::openSer(w.video);
        ASSERT_TRUE(source) << source.message();
        EXPECT_EQ(source->width, parameters["width"].asInt());
        EXPECT_EQ(source->height, parameters["height"].asInt());
        EXPECT_EQ(source->bitDepth, parameters["bitDepth"].asInt());
        ASSERT_EQ(source->frameCount, w.truth["frameCount"].asInt());
        ASSERT_EQ(frames.size(), std::size_t(source->frameCount));
        // A slot is either written or listed as dropped, 86 + 4 = 90 in the first case.
        EXPECT_EQ(std::size_t(source->frameCount) + w.truth["droppedSlots"].size(),
                  std::size_t(parameters["slots"].asInt()));

        auto stamps = source->readAllStamps();
        ASSERT_TRUE(stamps);
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ((*stamps)[i], frames[i]["stamp"].asInt()) << i;

        // The settings file beside the video tells the program which end of the exposure is stamped.
        MeasurementState state;
        ASSERT_EQ(openVideo(state, w.video, {}).outcome, VideoOpenOutcome::Opened);
        EXPECT_EQ(state.cameraSettings.stampsMarkEnd, parameters["timing"]["stampsMarkEnd"].boolean);
        EXPECT_EQ(state.cameraSettings.captureFrameCount, source->frameCount);
        EXPECT_NEAR(state.cameraSettings.exposureMs, parameters["exposureSeconds"].number * 1000, 1e-4);

        // Dividing by the scale brings both depths to 8-bit units, so the same noise figures and
        // limits serve 8 and 16 bits.
        const double scale = parameters["sampleScale"].number;
        const double sky = parameters["sky"].number;
        // Photon noise has a variance equal to the light level, so the variances add up to
        // readNoise squared plus sky. A sky of 5 with read noise 1 gives sqrt(6), about 2.45 per
        // pixel.
        const double noise = std::hypot(parameters["readNoise"].number, std::sqrt(sky));
        const Json& star = parameters["stars"][0];
        const double starWidth = star["width"].number;
        const Json& led = parameters["led"];
        // The LED's full light comes from the same function as a star's, given its peak and width.
        const double ledFlux = starFlux({0, 0, led["peak"].number, led["width"].number});
        const Box ledBox{int(led["x"].number) - 8, int(led["y"].number) - 8, int(led["x"].number) + 8,
                         int(led["y"].number) + 8};
        // The variance of a sum is the pixel count times the variance per pixel, plus the photon
        // noise of the light itself. The full LED light is used even for dark frames, which leaves
        // their limit on the wide side.
        const double ledSigma = std::sqrt(boxPixels(*source, ledBox) * noise * noise + ledFlux);

        double skySum = 0, skySquares = 0, skyCount = 0, meanDx = 0, meanDy = 0;
        int partialLed = 0, bright = 0;
        // Measured centroids of the first and last exposures with the star near full light; the
        // distance between them gives the drift.
        struct {
            double x, y;
            int frame;
        } firstBright{}, lastBright{};
        for (int i = 0; i < source->frameCount; ++i) {
            // sampleAt takes no frame number, so the frame has to be loaded before anything is
            // summed.
            ASSERT_TRUE(source->loadFramePixels(i));
            const Json& f = frames[std::size_t(i)];
            for (int y = c.sky.y0; y <= c.sky.y1; ++y)
                for (int x = c.sky.x0; x <= c.sky.x1; ++x) {
                    const double v = source->sampleAt(x, y) / scale;
                    skySum += v;
                    skySquares += v * v;
                    skyCount += 1;
                }

            // The first star's centroid lies where the truth puts it on this frame, and its light
            // is the truth's share of its full light.
            const double tx = f["stars"][0][0].number;
            const double ty = f["stars"][0][1].number;
            // Light-weighted sums over 9 by 9 pixels around the star. The sky is subtracted first,
            // since an even background would pull the centroid towards the middle of the window.
            // The window is not clipped, so the star must stay at least 4 pixels inside the frame.
            double flux = 0, mx = 0, my = 0;
            for (int y = int(std::round(ty)) - 4; y <= int(std::round(ty)) + 4; ++y)
                for (int x = int(std::round(tx)) - 4; x <= int(std::round(tx)) + 4; ++x) {
                    const double v = source->sampleAt(x, y) / scale - sky;
                    flux += v;
                    mx += v * x;
                    my += v * y;
                }
            // During the event the light left can be close to zero, and dividing by it would turn
            // noise into a position.
            if (f["targetLight"].number > 0.9) {
                EXPECT_NEAR(mx / flux, tx, 0.35) << "frame " << i;
                EXPECT_NEAR(my / flux, ty, 0.35) << "frame " << i;
                meanDx += mx / flux - tx;
                meanDy += my / flux - ty;
                if (bright++ == 0) firstBright = {mx / flux, my / flux, i};
                lastBright = {mx / flux, my / flux, i};
            }
            // The limit is five standard deviations, from the noise of 81 pixels and the star's
            // own photons, plus 1 per cent of the measured light. This runs during the event too,
            // so it also checks how deep the star dims.
            EXPECT_NEAR(flux, starFlux({0, 0, star["peak"].number, starWidth}) * f["targetLight"].number,
                        5 * std::sqrt(81 * noise * noise + flux) + 0.01 * flux)
                << "frame " << i;

            // The LED's light is its whole-exposure light times the lit part of the exposure.
            const double fraction = f["ledFraction"].number;
            // Counts exposures that an LED edge cuts clearly in two; without some of these the
            // check below would see little but 0 and 1.
            if (fraction > 0.05 && fraction < 0.95) ++partialLed;
            const double ledLight = boxSum(*source, ledBox, scale) - sky * boxPixels(*source, ledBox);
            EXPECT_NEAR(ledLight, ledFlux * fraction, 5 * ledSigma) << "frame " << i << ", lit " << fraction;
        }
        // Keeps the divisions by bright from dividing by zero and gives the averages enough frames
        // to work with.
        ASSERT_GT(bright, 10);
        // Noise averages out over the frames but a constant offset does not: a shift of 0.1 pixel
        // passes the limit of 0.35 on single frames and fails here.
        EXPECT_NEAR(meanDx / bright, 0, 0.04);
        EXPECT_NEAR(meanDy / bright, 0, 0.04);
        // The field drifts at the given rate.
        const double elapsed = double(frames[std::size_t(lastBright.frame)]["exposureStart"].asInt() -
                                      frames[std::size_t(firstBright.frame)]["exposureStart"].asInt()) /
                               1e7;
        // Elapsed time comes from the exposure starts and not from a count of frames, which would
        // fall short where frames are dropped. A drift of 1.5 pixels per second over nearly 3 s
        // moves the star by about 4.4 pixels.
        EXPECT_NEAR(lastBright.x - firstBright.x, c.spec.driftXPerSecond * elapsed, 0.25);
        EXPECT_NEAR(lastBright.y - firstBright.y, c.spec.driftYPerSecond * elapsed, 0.25);
        const double mean = skySum / skyCount;
        // Four standard errors of the mean. In the first case 24 by 24 pixels on 86 frames make
        // 49536 samples, so the limit is about 0.018 of the noise.
        EXPECT_NEAR(mean, sky, 4 * noise / std::sqrt(skyCount));
        // Rounding to whole 8-bit samples adds 1/12 to the variance.
        const double rounding = scale == 1 ? 1.0 / 12 : 0;
        // The standard error of a standard deviation is the deviation over sqrt(2n), here taken
        // four times.
        EXPECT_NEAR(std::sqrt(skySquares / skyCount - mean * mean), std::sqrt(noise * noise + rounding),
                    4 * noise / std::sqrt(2 * skyCount));
        // The 40-frame case lasts only 1.3 s, too few flashes to ask for two partly lit exposures.
        if (c.spec.frameCount >= 60) {
            EXPECT_GE(partialLed, 2);
        }
    }
}

TEST(RecordingSimulatorTest, TheSameSeedGivesTheSameFilesAndAnyFrameCanBeDrawnAlone) {
    TempDir dir;
    RecordingSpec spec = smallField();
    spec.frameCount = 12;
    spec.droppedSlots = {4};
    writeWithTruth(dir, "a", spec);
    writeWithTruth(dir, "b", spec);
    spec.seed = 2;
    writeWithTruth(dir, "c", spec);
    // Compared byte for byte, so noise and stamps must come from the seed and from nothing that
    // varies between runs.
    EXPECT_EQ(test::readBytes(dir / "a.ser"), test::readBytes(dir / "b.ser"));
    EXPECT_EQ(test::readBytes(dir / "a.CameraSettings.txt"), test::readBytes(dir / "b.CameraSettings.txt"));
    // The truth names its video; apart from that it is the same.
    std::string truthA = test::readBytes(dir / "a.truth.json");
    std::string truthB = test::readBytes(dir / "b.truth.json");
    // The replacement has the same length as the name it replaces, so the rest of the text can be
    // compared unchanged.
    truthB.replace(truthB.find("b.ser"), 5, "a.ser");
    EXPECT_EQ(truthA, truthB);
    // Leaving out the first 200 bytes means a difference in the opening of the file alone would
    // not be enough.
    EXPECT_NE(test::readBytes(dir / "a.ser").substr(200), test::readBytes(dir / "c.ser").substr(200));

    // Back to the seed a.ser was written with; otherwise the plan would describe the frames of
    // c.ser.
    spec.seed = 1;
    auto plan = planRecording(spec);
    ASSERT_TRUE(plan);
    auto source = FrameSource::openSer(dir / "a.ser");
    ASSERT_TRUE(source);
    // Out of order and with a new renderer each time, so a noise stream carried on from one frame
    // to the next would be caught. The numbers are indices of recorded frames: with slot 4
    // dropped, index 4 is slot 5, and the reader counts in the same way.
    for (std::size_t i : {9u, 3u, 4u}) {
        FrameRenderer fresh(*plan);
        std::vector<std::uint8_t> frame(fresh.frameBytes());
        fresh.render(i, frame);
        ASSERT_TRUE(source->loadFramePixels(static_cast<std::int32_t>(i)));
        EXPECT_EQ(frame, source->pixelBuffer) << i;
    }
}

TEST(RecordingSimulatorTest, SlotsTileTimeWithoutDriftAndStampsCarryTheClockError) {
    struct Case {
        const char* what;
        // An exposure of 0 stands for one that fills the whole interval between frames. The offset
        // is in seconds and positive when the stamps run late.
        bool markEnd;
        double exposure;
        double offset;
    };
    const Case cases[] = {
        {"whole-interval exposures stamped at the start", false, 0.0, 0.0427},
        {"20 ms exposures stamped at the end", true, 0.020, -0.250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSpec spec = defaultRecordingSpec();
        spec.frameCount = 3000;
        // Without jitter the distance from stamp to exposure is exactly the clock offset and can
        // be compared tick for tick.
        spec.stampJitterMs = 0;
        spec.stampsMarkEnd = c.markEnd;
        spec.exposureSeconds = c.exposure;
        spec.clockOffsetSeconds = c.offset;
        spec.droppedSlots = {7, 8, 1000};
        auto plan = planRecording(spec);
        ASSERT_TRUE(plan) << plan.message();
        const auto& frames = plan->frames;
        ASSERT_EQ(frames.size(), 2997u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const SimulatedFrame& f = frames[i];
            // Slots 7 and 8 are missing, so index 7 is slot 9; slot 1000 is missing too, so index
            // 997 is slot 999 and index 998 is slot 1001.
            const std::int32_t expectedSlot = std::int32_t(i) + (i >= 7 ? 2 : 0) + (i >= 998 ? 1 : 0);
            ASSERT_EQ(f.slot, expectedSlot) << i;
            // 29.97 fps: 333 667.0003 ticks, so the exposures are 333 667 or 333 668 ticks long.
            if (c.exposure == 0) {
                EXPECT_TRUE(f.exposureEnd - f.exposureStart == 333'667 ||
                            f.exposureEnd - f.exposureStart == 333'668)
                    << i << ": " << f.exposureEnd - f.exposureStart;
                // Neighbouring slots must share a boundary tick, with no gap or overlap; across a
                // drop there is a real gap, so those pairs are left out.
                if (i + 1 < frames.size() && frames[i + 1].slot == f.slot + 1) {
                    EXPECT_EQ(f.exposureEnd, frames[i + 1].exposureStart) << i;
                }
            } else {
                // 20 ms at 10 million ticks per second.
                EXPECT_EQ(f.exposureEnd - f.exposureStart, 200'000);
            }
            const TickTime marked = c.markEnd ? f.exposureEnd : f.exposureStart;
            // An offset of 0.0427 s is 427000 ticks after the marked end of the exposure, and
            // -0.250 s is 2500000 ticks before it.
            EXPECT_EQ(f.stamp - marked, std::llround(c.offset * 1e7)) << i;
        }
        // 2997 exposures at 29.97 fps take exactly 100 s: no rounding builds up.
        EXPECT_EQ(frames[2994].slot, 2997);
        EXPECT_EQ(frames[2994].exposureStart, spec.utcStart + 100 * ticksPerSecond);
    }
}

TEST(RecordingSimulatorTest, StampJitterHasTheGivenSpread) {
    RecordingSpec spec = defaultRecordingSpec();
    spec.frameCount = 4000;
    spec.stampJitterMs = 2.0;
    auto plan = planRecording(spec);
    ASSERT_TRUE(plan);
    double sum = 0, squares = 0, worst = 0;
    for (const SimulatedFrame& f : plan->frames) {
        // There are 10000 ticks in a millisecond. The 42.7 ms taken off is the clock offset of the
        // default spec, which this test leaves as it is; a new default has to be followed here.
        const double ms = double(f.stamp - f.exposureStart) / 1e4 - 42.7;
        sum += ms;
        squares += ms * ms;
        worst = std::max(worst, std::fabs(ms));
    }
    const double n = double(plan->frames.size());
    // With 4000 stamps the mean has a standard error of 2 / sqrt(4000), about 0.03 ms, and the
    // spread one of about 0.02 ms, so both limits leave room for chance.
    EXPECT_NEAR(sum / n, 0, 0.1);
    EXPECT_NEAR(std::sqrt(squares / n), 2.0, 0.1);
    // No stamp may stray beyond 4.5 times the spread, which is 9 ms.
    EXPECT_LT(worst, 2.0 * 4.5);
}

TEST(RecordingSimulatorTest, TheLedIsLitForTheOverlapOfEachExposureWithItsOnTimes) {
    struct Case {
        const char* what;
        double fps, startFraction, exposure, onSeconds;
        std::vector<double> lit; // the first exposures
    };
    // The LED comes on at whole seconds. In the third row an exposure from 0.90 to 1.15 s holds
    // the whole flash from 1.0 to 1.1 s, so 0.1 / 0.25 = 0.4 of it is lit. In the last row an
    // exposure from 0.25 to 1.25 s catches the last 0.25 s of one flash and the first 0.25 s of
    // the next, which makes 0.5.
    const Case cases[] = {
        // Exposures of 100 ms from xx.95 s: each onset at a whole second is split between two.
        {"onsets inside exposures", 10, 0.95, 0, 0.1, {0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 0.5}},
        {"short exposures that miss or catch the flash",
         10,
         0.95,
         0.02,
         0.1,
         {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"an exposure longer than the flash", 4, 0.9, 0, 0.1, {0.4, 0, 0, 0, 0.4}},
        {"one-second exposures", 1, 0.25, 0, 0.5, {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        RecordingSpec spec = defaultRecordingSpec();
        spec.frameRate = c.fps;
        // The list of expected fractions sets the length of the recording, so the loop below has a
        // frame for each entry.
        spec.frameCount = int(c.lit.size());
        // Starts from a whole second, so the fraction alone decides where the flashes fall within
        // the exposures; 0.95 adds 9500000 ticks.
        spec.utcStart = partsToTicks(2024, 3, 5, 12, 0, 0.0) + std::llround(c.startFraction * 1e7);
        spec.exposureSeconds = c.exposure;
        spec.led.onSeconds = c.onSeconds;
        spec.event.enabled = false;
        auto plan = planRecording(spec);
        ASSERT_TRUE(plan) << c.what << ": " << plan.message();
        for (std::size_t i = 0; i < c.lit.size(); ++i)
            EXPECT_NEAR(plan->frames[i].ledFraction, c.lit[i], 1e-9) << c.what << ", exposure " << i;
    }
}

TEST(RecordingSimulatorTest, BrightStarsSaturateAtTheTopOfTheSampleRange) {
    for (int depth : {8, 16}) {
        TempDir dir;
        RecordingSpec spec = smallField();
        spec.bitDepth = depth;
        spec.frameCount = 1;
        // A peak of 5000 in 8-bit units is far above 255, so the pixels beside the centre are over
        // the top as well.
        spec.stars = {{60, 45, 5000, 2.0}};
        spec.event.enabled = false;
        ASSERT_TRUE(writeSimulatedRecording(dir / "v.ser", spec));
        auto source = FrameSource::openSer(dir / "v.ser");
        ASSERT_TRUE(source);
        ASSERT_TRUE(source->loadFramePixels(0));
        const int top = depth == 16 ? 65535 : 255;
        // A sample that wrapped round instead of being held at the top would show some other value
        // here.
        for (int d = -1; d <= 1; ++d) EXPECT_EQ(source->sampleAt(60 + d, 45), top) << depth;
        // Twelve pixels out the star has faded, which shows that the clipping does not spread over
        // the frame.
        EXPECT_LT(source->sampleAt(60 + 12, 45), top / 2) << depth;
    }
}

// FNV-1a, to pin files written before the light fluctuation existed.
std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    // Bytes go in as unsigned char: a signed one above 127 would be sign-extended and change the
    // upper bits of the hash. The product wraps modulo 2 to the 64th, as unsigned arithmetic does.
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ULL;
    return h;
}

TEST(RecordingSimulatorTest, WithoutLightFluctuationTheFilesStayAsTheyWere) {
    // The hashes cover entire files, so they fail on a change of one byte, whether from the noise,
    // the drawing, the stamps, the layout or a default that these specs leave unset.
    struct Case {
        const char* what;
        RecordingSpec spec;
        std::uint64_t ser, settings; // as written before the fluctuation was added
    };
    std::vector<Case> cases;
    {
        RecordingSpec s = smallField();
        s.frameCount = 12;
        s.droppedSlots = {4};
        cases.push_back({"8 bits with a drop", s, 0x6a6a1a6ffff79e27ULL, 0x5e54a49a33f3b5f1ULL});
    }
    {
        RecordingSpec s = defaultRecordingSpec();
        s.bitDepth = 16;
        s.width = 37;
        s.height = 23;
        s.frameCount = 8;
        s.stars = {{8.4, 15.3, 200, 1.8}};
        s.seed = 7;
        s.driftXPerSecond = 1.5;
        s.driftYPerSecond = -1;
        cases.push_back({"16 bits", s, 0xcd1e6ad7d740f5c2ULL, 0x3f6d6c4864eeeba0ULL});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        RecordingSpec correlatedOnly = c.spec;
        correlatedOnly.fluxNoiseCorrelation = 0.9; // no effect without a sigma
        // Both variants are written under the name a, because the truth contains the name of its
        // video and would otherwise differ.
        for (const RecordingSpec& spec : {c.spec, correlatedOnly}) {
            const Written w = writeWithTruth(dir, "a", spec);
            EXPECT_EQ(fnv1a(test::readBytes(w.video)), c.ser);
            EXPECT_EQ(fnv1a(test::readBytes(dir / "a.CameraSettings.txt")), c.settings);
            // With no sigma the truth leaves out both the parameter block and the factor per
            // frame; it does not write them as zero and one.
            EXPECT_EQ(w.truth["parameters"].members.count("fluxNoise"), 0u);
            for (const Json& f : w.truth["frames"].items) EXPECT_EQ(f.members.count("lightFactor"), 0u);
            // Moved aside so that the second pass does not overwrite it. The name depends on the
            // correlation, which is 0 in the unchanged spec.
            fs::rename(dir / "a.truth.json",
                       dir / (spec.fluxNoiseCorrelation == 0 ? "plain.json" : "rho.json"));
        }
        EXPECT_EQ(test::readBytes(dir / "plain.json"), test::readBytes(dir / "rho.json"));
    }
}

TEST(RecordingSimulatorTest, TheLightFluctuationComesFromTheSeedAndDropsLeaveItAlone) {
    TempDir dir;
    RecordingSpec spec = smallField();
    spec.frameCount = 40;
    spec.fluxNoise = 0.1;
    spec.fluxNoiseCorrelation = 0.7;
    spec.droppedSlots = {10, 11};
    const Written a = writeWithTruth(dir, "a", spec);
    writeWithTruth(dir, "b", spec);
    EXPECT_EQ(test::readBytes(dir / "a.ser"), test::readBytes(dir / "b.ser"));
    std::string truthB = test::readBytes(dir / "b.truth.json");
    truthB.replace(truthB.find("b.ser"), 5, "a.ser");
    EXPECT_EQ(test::readBytes(dir / "a.truth.json"), truthB);

    const Json& recorded = a.truth["parameters"]["fluxNoise"];
    // Exact equality holds only if the truth prints enough digits to read back the same double.
    EXPECT_EQ(recorded["sigma"].number, 0.1);
    EXPECT_EQ(recorded["correlation"].number, 0.7);
    auto plan = planRecording(spec);
    ASSERT_TRUE(plan);
    ASSERT_EQ(a.truth["frames"].size(), plan->frames.size());
    for (std::size_t i = 0; i < plan->frames.size(); ++i)
        EXPECT_EQ(a.truth["frames"][i]["lightFactor"].number, plan->frames[i].lightFactor) << i;

    // Without the drops every other exposure keeps its factor; another seed changes them all.
    RecordingSpec undropped = spec;
    undropped.droppedSlots.clear();
    RecordingSpec reseeded = spec;
    reseeded.seed = 2;
    auto full = planRecording(undropped);
    auto other = planRecording(reseeded);
    ASSERT_TRUE(full && other);
    int same = 0;
    for (std::size_t i = 0; i < plan->frames.size(); ++i) {
        const SimulatedFrame& f = plan->frames[i];
        // The full plan has no drops, so its index is the slot number: frame 10 here is slot 12
        // there. Equal factors mean that the series moves on through dropped slots.
        EXPECT_EQ(f.lightFactor, full->frames[std::size_t(f.slot)].lightFactor) << f.slot;
        // Both plans drop the same slots, so one index means the same exposure in each.
        if (other->frames[i].lightFactor == f.lightFactor) ++same;
    }
    EXPECT_EQ(same, 0);
}

TEST(RecordingSimulatorTest, TheLightFluctuationHasTheGivenSpreadAndCorrelation) {
    struct Case {
        double sigma, rho;
    };
    // Covers independent factors, slow swings and, with the negative value, factors that tend to
    // alternate about 1.
    for (const Case c : {Case{0.05, 0.0}, Case{0.1, 0.8}, Case{0.04, -0.5}}) {
        SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << ", rho " << c.rho);
        RecordingSpec spec = defaultRecordingSpec();
        spec.frameCount = 20000;
        spec.event.enabled = false;
        spec.fluxNoise = c.sigma;
        spec.fluxNoiseCorrelation = c.rho;
        auto plan = planRecording(spec);
        ASSERT_TRUE(plan);
        const auto& frames = plan->frames;
        const double n = double(frames.size());
        double sum = 0, squares = 0, lagged = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const double d = frames[i].lightFactor - 1;
            sum += d;
            squares += d * d;
            // The first frame has no predecessor, so there are n - 1 products, which is what the
            // sum is divided by below.
            if (i > 0) lagged += d * (frames[i - 1].lightFactor - 1);
        }
        // With sigma 0.1, rho 0.8 and 20000 frames the mean wanders by 0.1 * sqrt(9 / 20000),
        // about 0.002, so its limit is about 0.0085.
        const double mean = sum / n;
        const double variance = squares / n - mean * mean;
        // The mean of a correlated series wanders by sigma * sqrt((1 + rho) / (1 - rho) / n).
        EXPECT_NEAR(mean, 0, 4 * c.sigma * std::sqrt((1 + c.rho) / (1 - c.rho) / n));
        EXPECT_NEAR(std::sqrt(variance), c.sigma, 0.04 * c.sigma);
        // The mean product of neighbours less the squared mean is the covariance one step apart;
        // over the variance it gives the correlation.
        EXPECT_NEAR((lagged / (n - 1) - mean * mean) / variance, c.rho, 0.025);
    }
}

// Each star's light in a written frame is its steady light times the frame's factor, the occulted
// star's also times its light curve.
TEST(RecordingSimulatorTest, TheLightFluctuationScalesEveryStarInTheWrittenFrames) {
    RecordingSpec spec = smallField();
    // Broad stars on a dark sky: the light in a box is known to a few per cent, well inside the
    // fluctuation, and the brightest exposures stay below the top of the sample range.
    spec.stars = {{40.3, 45.6, 100, 3.5}, {85.7, 40.2, 80, 3.5}};
    spec.sky = 5;
    spec.readNoise = 1;
    // The LED's light would otherwise add to the sums if it fell inside a star's box.
    spec.led.enabled = false;
    spec.fluxNoise = 0.2;
    spec.fluxNoiseCorrelation = 0.5;
    TempDir dir;
    const Written w = writeWithTruth(dir, "sim", spec);
    auto source = FrameSource::openSer(w.video);
    ASSERT_TRUE(source) << source.message();
    // Sky photons, read noise and rounding to whole samples add up to 5 + 1 + 1/12, about 6.08 per
    // pixel.
    const double pixelVariance = spec.sky + spec.readNoise * spec.readNoise + 1.0 / 12;
    int dimmed = 0;
    for (int i = 0; i < source->frameCount; ++i) {
        ASSERT_TRUE(source->loadFramePixels(i));
        const Json& f = w.truth["frames"][std::size_t(i)];
        const double factor = f["lightFactor"].number;
        for (std::size_t k = 0; k < spec.stars.size(); ++k) {
            // The light curve belongs to the first star alone, while the fluctuation factor is
            // shared by both.
            const double curve = k == 0 ? f["targetLight"].number : 1.0;
            const int x = int(std::round(f["stars"][k][0].number));
            const int y = int(std::round(f["stars"][k][1].number));
            const Box box{x - 8, y - 8, x + 8, y + 8};
            // A scale of 1 leaves the samples in 8-bit units, and taking off the sky leaves the
            // star's light. Boxes of 17 by 17 pixels around the two stars do not overlap, so
            // neither holds the other's pixels.
            const double light = boxSum(*source, box, 1) - spec.sky * boxPixels(*source, box);
            const double expected = starFlux(spec.stars[k]) * curve * factor;
            EXPECT_NEAR(light, expected, 5 * std::sqrt(boxPixels(*source, box) * pixelVariance + expected))
                << "frame " << i << ", star " << k << ", factor " << factor;
        }
        if (f["targetLight"].number < 0.2) ++dimmed;
    }
    // Makes sure that the product of curve and factor was tested at low light too, for more than
    // 20 of the 90 exposures.
    EXPECT_GT(dimmed, 20);
}

TEST(RecordingSimulatorTest, ImpossibleRecordingsAreRefusedAndNothingIsWritten) {
    // Each entry spoils the valid default spec in one respect, so a refusal can be traced to it.
    // Some lean on the defaults: 0.05 s is too long for an interval of 33 ms, and a drop at slot
    // 600 is out of range only while the recording has at most 600 slots.
    const std::pair<const char*, void (*)(RecordingSpec&)> cases[] = {
        {"no frames", [](RecordingSpec& s) { s.frameCount = 0; }},
        {"12-bit depth", [](RecordingSpec& s) { s.bitDepth = 12; }},
        {"a frame over 2 GB", [](RecordingSpec& s) { s.width = s.height = 50000; }},
        {"a zero frame rate", [](RecordingSpec& s) { s.frameRate = 0; }},
        {"an exposure longer than the interval", [](RecordingSpec& s) { s.exposureSeconds = 0.05; }},
        {"negative sky", [](RecordingSpec& s) { s.sky = -1; }},
        {"a star of no width", [](RecordingSpec& s) { s.stars[1].width = 0; }},
        {"an occulted star not in the field", [](RecordingSpec& s) { s.event.star = 2; }},
        {"a reappearance before the disappearance",
         [](RecordingSpec& s) {
             // Disappearance 5 s and reappearance 4 s after the start, in ticks.
             s.event.disappearance = s.utcStart + 50'000'000;
             s.event.reappearance = s.utcStart + 40'000'000;
         }},
        {"a zero shadow velocity", [](RecordingSpec& s) { s.event.velocityKmPerSecond = 0; }},
        {"a negative light fluctuation", [](RecordingSpec& s) { s.fluxNoise = -0.1; }},
        {"a light fluctuation that is not a number", [](RecordingSpec& s) { s.fluxNoise = std::nan(""); }},
        {"a fluctuation correlated by 1",
         [](RecordingSpec& s) {
             // The noise is switched on here, while the entry for -1.2 leaves it at its default:
             // that correlation is to be refused whatever the sigma.
             s.fluxNoise = 0.1;
             s.fluxNoiseCorrelation = 1;
         }},
        {"a fluctuation correlated by -1.2", [](RecordingSpec& s) { s.fluxNoiseCorrelation = -1.2; }},
        {"an LED on for longer than a second", [](RecordingSpec& s) { s.led.onSeconds = 1.5; }},
        {"a drop beyond the last exposure", [](RecordingSpec& s) { s.droppedSlots = {600}; }},
        {"every frame dropped",
         [](RecordingSpec& s) {
             s.frameCount = 3;
             s.droppedSlots = {0, 1, 2};
         }},
    };
    // One directory serves the whole table, so a file left behind by one case also fails the cases
    // after it.
    TempDir dir;
    for (const auto& [what, change] : cases) {
        RecordingSpec spec = defaultRecordingSpec();
        change(spec);
        EXPECT_FALSE(planRecording(spec)) << what;
        // The writer is asked for all its files, settings and truth included, so the check that
        // follows covers those as well as the video.
        EXPECT_FALSE(writeSimulatedRecording(dir / "v.ser", spec, {true, dir / "v.truth.json"})) << what;
        EXPECT_TRUE(fs::is_empty(dir.path())) << what;
    }
}

} // namespace
} // namespace orv
