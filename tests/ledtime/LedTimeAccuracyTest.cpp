#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ledtime/AutoCorrection.h"
#include "ledtime/LedReading.h"
#include "support/TestSupport.h"
#include "simulation/MiniJson.h"
#include "simulation/RecordingSimulator.h"
#include "video/VideoOpening.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::Json;

// The LED as the area's mean sees it when lit for a whole exposure, and how much that mean
// steps each second as the onset moves by 3% of a frame (the edge threshold is 2).
enum class Led {
    Faint,    // a small spot: about 24, steps of 0.7: no flash edge is flagged
    Standard, // about 95, steps of 2.9: edges flagged, a few missed
    Broad,    // about 160, steps of 4.8
};

// 60 s at 29.97 fps of a small field with nothing in it but the LED: the onset of the flash moves
// by 1.001 ms a second through the frames, through about two frames over the recording.
RecordingSpec ledRecording(std::uint64_t seed, double clockOffsetSeconds, bool stampsMarkEnd, Led led,
                           std::vector<std::int32_t> drops) {
    RecordingSpec s = defaultRecordingSpec();
    s.width = 64;
    s.height = 48;
    s.frameCount = 1800;
    s.stars.clear();
    s.event.enabled = false;
    s.seed = seed;
    s.clockOffsetSeconds = clockOffsetSeconds;
    s.stampsMarkEnd = stampsMarkEnd;
    s.droppedSlots = std::move(drops);
    const double peaks[] = {150, 200, 180};
    const double widths[] = {4, 8, 20};
    s.led.peak = peaks[int(led)];
    s.led.width = widths[int(led)];
    s.led.onSeconds = 0.1;
    return s;
}

// Differences between the program's exposure times and the truth.
struct ErrorFigures {
    double maxMs = 0;
    double squares = 0;
    long count = 0;
    void add(TickTime program, TickTime truth) {
        const double ms = double(program - truth) / double(ticksPerMillisecond);
        maxMs = std::max(maxMs, std::fabs(ms));
        squares += ms * ms;
        ++count;
    }
    void add(const ErrorFigures& o) {
        maxMs = std::max(maxMs, o.maxMs);
        squares += o.squares;
        count += o.count;
    }
    double rmsMs() const { return count ? std::sqrt(squares / double(count)) : 0; }
};

// Start, mid and end of every frame against the truth, the frames after a gap included: their
// exposures are real and are timed like any other.
ErrorFigures compareWithTruth(const MeasurementState& state, const Json& truth) {
    ErrorFigures e;
    const Json& frames = truth["frames"];
    for (std::size_t i = 0; i < state.frames.size(); ++i) {
        const FrameRecord& f = state.frames[i];
        const TickTime start = frames[i]["exposureStart"].asInt();
        const TickTime end = frames[i]["exposureEnd"].asInt();
        e.add(f.exposureEndTime, end);
        e.add(f.exposureStartTime, start);
        e.add(f.exposureMidTime, start + (end - start) / 2);
    }
    return e;
}

// An observer's way. The fitted ramp is extended to where it reaches zero, so a ramp whose
// points start low times the flash best: near each aim, click a flash edge low on a ramp (below a
// quarter of the lit level, with an edge a second later), then widen the range over the blue
// points that visibly continue the ramp, within the limits of the range controls and the 15 s they
// first allow,
// and fit with the whole video on the graph.
void observerLines(MeasurementState& state, CorrectionLineStore& store, const std::vector<double>& aims) {
    const std::int32_t last = static_cast<std::int32_t>(state.frames.size()) - 1;
    LedAnalysis a = analyseLed(state, 0, last, {}, {});
    const std::int32_t w = a.model.wholeFrames;
    double top = 0;
    for (const FrameRecord& f : state.frames) top = std::max(top, f.ledLevel);
    std::vector<double> lit;
    for (const FrameRecord& f : state.frames)
        if (f.ledLevel > 0.5 * top) lit.push_back(f.ledLevel);
    std::nth_element(lit.begin(), lit.begin() + std::ptrdiff_t(lit.size() / 2), lit.end());
    const double litLevel = lit[lit.size() / 2];
    const auto level = [&](std::int64_t i) { return state.frames[std::size_t(i)].ledLevel; };
    const auto edge = [&](std::int64_t i) {
        return i >= 0 && i <= last && state.frames[std::size_t(i)].ledFlash;
    };
    const auto onRamp = [&](std::int64_t i) {
        return i >= 0 && i <= last && level(i) > 0.05 * litLevel && level(i) < 0.95 * litLevel;
    };
    for (double aim : aims) {
        std::int32_t best = -1;
        for (std::int32_t i = 0; i <= last; ++i)
            if (edge(i) && edge(i + w) && onRamp(i) && level(i) < 0.25 * litLevel &&
                (best < 0 || std::fabs(i - aim * last) < std::fabs(best - aim * last)))
                best = i;
        ASSERT_GE(best, 0) << "no flash edge to click near " << aim;
        ASSERT_TRUE(selectFlash(state, best));
        // The click redraws the graph, which sets the limits of the range controls.
        LedSelection selection{best, 0, 0};
        a = analyseLed(state, 0, last, {}, selection);
        const int lowest = std::max(-15, a.beforeMin);
        const int highest = std::min(15, a.afterMax);
        // A point continues the ramp when it lies in the band and steps on from its neighbour
        // about as the ramp does (a dropped frame between them breaks the ramp).
        const double step = level(best + w) - level(best);
        const auto continues = [&](std::int64_t from, std::int64_t to) {
            return onRamp(to) && (level(to) - level(from)) / (double((to - from) / w) * step) > 0 &&
                   (level(to) - level(from)) / (double((to - from) / w) * step) < 3;
        };
        const auto at = [&](int j) { return best + std::int64_t(j) * w; };
        while (selection.before > lowest && continues(at(selection.before), at(selection.before - 1)))
            --selection.before;
        while (selection.after < highest && continues(at(selection.after), at(selection.after + 1)))
            ++selection.after;
        a = analyseLed(state, 0, last, {}, selection);
        ASSERT_EQ(a.beforePosition, selection.before);
        ASSERT_EQ(a.afterPosition, selection.after);
        const RampFit fit = fitRamp(state, 0, last, best, a.model);
        ASSERT_TRUE(fit.fitted);
        EXPECT_TRUE(std::signbit(fit.line.errorMs)) << "the onsets move earlier each second";
        ASSERT_EQ(store.add(fit.line), CorrectionLineStore::AddOutcome::Added);
    }
}

struct Recording {
    std::uint64_t seed = 1;
    double clockOffsetSeconds = 0;
    bool stampsMarkEnd = false;
    Led led = Led::Standard;
    std::int32_t bitDepth = 8;
    std::vector<std::int32_t> drops;
};

// Clock offsets spread over -450 .. +450 ms, both stamp positions, the three LEDs in turn,
// gaps of three or four dropped frames in half of the recordings, and some 16-bit recordings.
std::vector<Recording> recordings() {
    std::vector<Recording> list;
    for (int k = 0; k < 24; ++k) {
        Recording r;
        r.seed = std::uint64_t(k + 1);
        r.clockOffsetSeconds = -0.45 + 0.9 * (double((k * 7) % 24) + 0.5) / 24;
        r.stampsMarkEnd = k % 2 == 1;
        r.led = Led(k % 3);
        r.bitDepth = k % 6 == 5 ? 16 : 8;
        if (k % 4 == 1) r.drops = {600 + 20 * k, 601 + 20 * k, 602 + 20 * k};
        if (k % 4 == 3) r.drops = {700 + 10 * k, 701 + 10 * k, 702 + 10 * k, 1300, 1301, 1302, 1303};
        list.push_back(r);
    }
    return list;
}

TEST(LedTimeAccuracyTest, CorrectedExposureTimesAgreeWithTheTruthWithinAMillisecond) {
    std::array<ErrorFigures, 3> automaticFigures, observerFigures;
    for (const Recording& r : recordings()) {
        SCOPED_TRACE("seed " + std::to_string(r.seed));
        test::TempDir dir;
        const fs::path video = dir / "led.ser";
        const fs::path truthPath = dir / "led.truth.json";
        RecordingSpec spec = ledRecording(r.seed, r.clockOffsetSeconds, r.stampsMarkEnd, r.led, r.drops);
        spec.bitDepth = r.bitDepth;
        ASSERT_TRUE(writeSimulatedRecording(video, spec, {true, truthPath}));
        const Json truth = Json::parse(test::readBytes(truthPath));

        MeasurementState read;
        ASSERT_EQ(openVideo(read, video, {}).outcome, VideoOpenOutcome::Opened);
        ASSERT_EQ(read.cameraSettings.stampsMarkEnd, r.stampsMarkEnd);
        CorrectionLineStore store;
        ASSERT_TRUE(readLedBrightness(read, store).done);

        MeasurementState automatic = read;
        const AutoCorrection result = runAutoCorrection(automatic, store, {});
        ASSERT_GE(store.count(), 1);
        EXPECT_NE(result.applied.kind, CorrectionKind::None);
        const ErrorFigures autoErrors = compareWithTruth(automatic, truth);
        EXPECT_LT(autoErrors.maxMs, 1.0);
        automaticFigures[std::size_t(r.led)].add(autoErrors);

        // A faint LED steps by less than the edge threshold each second: the graph flags no
        // edge, and only the automatic choice can time it.
        if (r.led == Led::Faint) continue;
        MeasurementState observed = read;
        CorrectionLineStore observerStore;
        observerLines(observed, observerStore, {0.2, 0.5, 0.8});
        ASSERT_EQ(correctionPrompt(observerStore.frameCells()), CorrectionPrompt::None);
        EXPECT_NE(applyCorrection(observed, observerStore).kind, CorrectionKind::None);
        const ErrorFigures observerErrors = compareWithTruth(observed, truth);
        EXPECT_LT(observerErrors.maxMs, 1.0);
        observerFigures[std::size_t(r.led)].add(observerErrors);
    }
    const char* names[] = {"faint LED", "standard LED", "broad LED"};
    for (std::size_t led = 0; led < 3; ++led) {
        const ErrorFigures& a = automaticFigures[led];
        std::printf("[ figures  ] %-12s automatic choice: max %.3f ms, rms %.3f ms over %ld times\n",
                    names[led], a.maxMs, a.rmsMs(), a.count);
        const ErrorFigures& o = observerFigures[led];
        if (o.count)
            std::printf("[ figures  ] %-12s observer's choice: max %.3f ms, rms %.3f ms over %ld times\n",
                        names[led], o.maxMs, o.rmsMs(), o.count);
    }
}

// Recordings that lose exposures in every way a capture can: one, two or five at once, one at
// several places, one right after the first frame or before the last; stamps at either end of the
// exposure, about 25 and 29.97 fps, jittered stamps. ORV_DROP_SWEEP sets how many (36 by default).
TEST(LedTimeAccuracyTest, MissingExposuresMoveNoFrameOffUtc) {
    const std::vector<std::vector<std::int32_t>> gaps = {
        {},         {600},           {600, 601}, {600, 601, 602, 603, 604}, {150, 700, 1250, -50},
        {1},        {-2},            {300, 301, 302, 1100},
    };
    int count = 36;
    if (const char* n = std::getenv("ORV_DROP_SWEEP")) count = std::max(1, std::atoi(n));
    ErrorFigures all;
    for (int k = 0; k < count; ++k) {
        const bool markEnd = (k / int(gaps.size())) % 2 == 1;
        // A camera run at 25 fps off a clock a little fast: at exactly 25 fps the flash would fall at
        // the same place in its frame every second, and the LED ramps would have nothing to show.
        const double rate = k % 3 == 2 ? 25.02 : 29.97;
        const double jitterMs = (k % 5) * 0.25; // sigma up to 1 ms
        const std::int32_t slots = std::int32_t(std::lround(60 * rate));
        std::vector<std::int32_t> drops = gaps[std::size_t(k) % gaps.size()];
        for (auto& d : drops)
            if (d < 0) d += slots; // counted from the end
        SCOPED_TRACE("recording " + std::to_string(k));
        test::TempDir dir;
        const fs::path video = dir / "gaps.ser";
        const fs::path truthPath = dir / "gaps.truth.json";
        RecordingSpec spec = ledRecording(std::uint64_t(100 + k), -0.45 + 0.9 * double((k * 7) % count) / count,
                                          markEnd, k % 2 ? Led::Broad : Led::Standard, drops);
        spec.frameRate = rate;
        spec.frameCount = slots;
        spec.stampJitterMs = jitterMs;
        ASSERT_TRUE(writeSimulatedRecording(video, spec, {true, truthPath}));
        const Json truth = Json::parse(test::readBytes(truthPath));

        MeasurementState state;
        ASSERT_EQ(openVideo(state, video, {}).outcome, VideoOpenOutcome::Opened);
        CorrectionLineStore store;
        const LedReading reading = readLedBrightness(state, store);
        ASSERT_TRUE(reading.done);
        EXPECT_EQ(reading.missingExposures, std::int64_t(drops.size()));
        EXPECT_EQ(reading.unusableStamps, 0);
        std::size_t gapCount = 0;
        for (std::size_t d = 0; d < drops.size(); ++d) gapCount += d == 0 || drops[d] != drops[d - 1] + 1;
        std::size_t flaggedCount = 0;
        for (std::size_t i = 0; i < state.frames.size(); ++i) {
            const FrameRecord& f = state.frames[i];
            flaggedCount += f.dropFlag;
            ASSERT_EQ(f.sequenceNumber, truth["frames"][i]["slot"].asInt()) << "frame " << i;
        }
        EXPECT_EQ(flaggedCount, gapCount);
        EXPECT_NEAR(state.fittedIntervalMs, 1000.0 / rate, 0.01);

        runAutoCorrection(state, store, {});
        const ErrorFigures e = compareWithTruth(state, truth);
        EXPECT_LT(e.maxMs, 1.0);
        if (e.maxMs > 1.0 && std::getenv("ORV_DEBUG")) {
            for (std::size_t i = 0; i < state.frames.size(); ++i) {
                const FrameRecord& f = state.frames[i];
                const auto& t = truth["frames"][i];
                const double de = double(f.exposureEndTime - t["exposureEnd"].asInt()) / 1e4;
                const double ds = double(f.exposureStartTime - t["exposureStart"].asInt()) / 1e4;
                if (std::fabs(de) > 1 || std::fabs(ds) > 1)
                    std::printf("frame %zu seq %d slot %lld drop %d end %.3f start %.3f\n", i, f.sequenceNumber,
                                (long long)t["slot"].asInt(), f.dropFlag, de, ds);
            }
        }
        all.add(e);
    }
    std::printf("[ figures  ] %d recordings with missing exposures: max %.3f ms, rms %.3f ms over %ld times\n",
                count, all.maxMs, all.rmsMs(), all.count);
}


// Recordings at whole frame rates, where the onset keeps its place in the frame and the ramps say
// nothing, with exposures shorter than the frame interval, and with missing exposures: each is
// either timed to a millisecond at every frame's start, middle and end, or refused with the times
// left as the stamps give them. Never a correction that is wrong.
TEST(LedTimeAccuracyTest, EveryFrameRateIsTimedWithinAMillisecondOrRefused) {
    struct Case {
        const char* name;
        double fps;
        bool stampsMarkEnd;
        std::int32_t bitDepth;
        double exposureMs; // 0: the whole interval
        std::vector<std::int32_t> drops;
        double jitterMs;
        double onMs;
        double startSecond; // the first exposure's start, seconds past 12:34:50
        bool refused;
    };
    const std::vector<Case> cases = {
        {"25 fps, start stamps", 25, false, 8, 0, {}, 0.5, 100, 0.15, false},
        {"25 fps, end stamps", 25, true, 8, 0, {}, 0.5, 100, 0.1234, false},
        {"30 fps, end stamps", 30, true, 8, 0, {}, 0.5, 100, 0.15, false},
        {"10 fps, 250 ms flashes", 10, false, 8, 0, {}, 0.5, 250, 0.18, false},
        {"50 fps, 16 bits, end stamps", 50, true, 16, 0, {}, 0.5, 100, 0.15, false},
        {"25 fps, 30 ms exposures", 25, false, 8, 30, {}, 0.5, 100, 0.15, false},
        {"25 fps, 30 ms exposures, end stamps, drops", 25, true, 8, 30, {300, 301, 302}, 1.0, 150, 0.155, false},
        {"25 fps, one exposure missing", 25, false, 8, 0, {400}, 0.5, 100, 0.15, false},
        {"25.0004 fps", 25.0004, false, 8, 0, {}, 0.5, 100, 0.15, false},
        {"29.97 fps", 29.97, false, 8, 0, {}, 1.0, 100, 0.15, false},
        // Every second begins in the 20 ms between two 20 ms exposures: nothing can time it.
        {"25 fps, onsets in the dead time", 25, false, 8, 20, {}, 0.5, 100, 0.13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path video = dir / "rate.ser";
        const fs::path truthPath = dir / "rate.truth.json";
        RecordingSpec spec = ledRecording(7, 0.0733, c.stampsMarkEnd, Led::Standard, c.drops);
        spec.frameRate = c.fps;
        spec.frameCount = std::int32_t(std::lround(40 * c.fps));
        spec.bitDepth = c.bitDepth;
        spec.exposureSeconds = c.exposureMs / 1000;
        spec.stampJitterMs = c.jitterMs;
        spec.led.onSeconds = c.onMs / 1000;
        spec.utcStart = defaultRecordingSpec().utcStart - std::llround(0.15 * 1e7) + std::llround(c.startSecond * 1e7);
        ASSERT_TRUE(writeSimulatedRecording(video, spec, {true, truthPath}));
        const Json truth = Json::parse(test::readBytes(truthPath));

        MeasurementState state;
        ASSERT_EQ(openVideo(state, video, {}).outcome, VideoOpenOutcome::Opened);
        CorrectionLineStore store;
        ASSERT_TRUE(readLedBrightness(state, store).done);
        const MeasurementState read = state;
        const AutoCorrection result = runAutoCorrection(state, store, {});
        if (c.refused) {
            EXPECT_EQ(result.method, AutoMethod::None);
            EXPECT_FALSE(result.refusal.empty());
            EXPECT_EQ(state.timeState, TimeState::LedRead);
            for (std::size_t i = 0; i < state.frames.size(); ++i)
                ASSERT_EQ(state.frames[i].exposureMidTime, read.frames[i].exposureMidTime);
            continue;
        }
        ASSERT_NE(result.method, AutoMethod::None) << result.refusal;
        const ErrorFigures e = compareWithTruth(state, truth);
        EXPECT_LT(e.maxMs, 1.0);
        std::printf("[ figures  ] %-44s %s: max %.3f ms, rms %.3f ms, stated %.3f ms\n", c.name,
                    result.method == AutoMethod::Edges ? "onsets" : "ramps ", e.maxMs, e.rmsMs(),
                    result.uncertaintyMs);
    }
}

} // namespace
} // namespace orv
