#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Result.h"
#include "video/TickTime.h"

namespace orv {

// A star of a synthetic recording: a Gaussian image of the program's own point-spread shape.
// Levels are in 8-bit samples; a 16-bit recording carries them 256 times larger.
struct SimulatedStar {
    double x = 0; // pixel centres are at whole numbers
    double y = 0;
    double peak = 100;  // samples above the sky at the centre
    double width = 2.0; // width parameter w of the point-spread shape
};

// Total light of a star (the sum over its image) and the peak a given total needs.
double starFlux(const SimulatedStar& star);
double peakForFlux(double flux, double width);

// A GPS-driven LED in the field: lit from every whole UTC second for `onSeconds`.
struct SimulatedLed {
    bool enabled = true;
    // Centre; by default (width - 12, height / 2 - 4): in the column of the program's LED area,
    // and on its row once the default target (4 rows lower) has been clicked.
    std::optional<double> x;
    std::optional<double> y;
    // Bright and broad enough that the area's mean changes by a few samples per second as the
    // flash onset moves through the frames, which is what the flash detector looks for.
    double peak = 200; // samples above the sky at the centre when lit for a whole exposure
    double width = 8.0;
    double onSeconds = 0.1;
};

// The occultation of one star by a body with straight diffracting edges.
struct SimulatedOccultation {
    bool enabled = true;
    std::int32_t star = 0; // index into RecordingSpec::stars
    // True UTC instants; by default an event of 1.6246 s centred on the recording.
    std::optional<TickTime> disappearance;
    std::optional<TickTime> reappearance;
    double magnitudeDrop = 3.0;
    double distanceKm = 3.0e8; // about 2 AU, a main-belt asteroid
    double velocityKmPerSecond = 8.0;
    double wavelengthNm = 550;
    // Above 0: the star's light is spread over 400 .. 800 nm as a black body of this temperature
    // (blackBodyBands), and wavelengthNm is not used.
    double starKelvin = 0;
    // Above 0: the star is a disk of this angular diameter (mas), limb-darkened by the linear law
    // with `limbDarkening`, rather than a point.
    double starDiameterMas = 0;
    double limbDarkening = 0.6;
};

// What a synthetic recording holds.
struct RecordingSpec {
    std::int32_t width = 640;
    std::int32_t height = 480;
    std::int32_t bitDepth = 8;
    std::int32_t frameCount = 600; // exposures of the sequence, dropped ones included
    double frameRate = 29.97;
    TickTime utcStart = 0;      // true UTC start of the first exposure
    double exposureSeconds = 0; // 0: the whole frame interval
    double sky = 20;            // background level
    double readNoise = 2;       // sigma of the read noise; photon noise comes on top
    double driftXPerSecond = 0; // slow drift of the whole field, pixels per second
    double driftYPerSecond = 0;
    // Changes of every star's light from one exposure to the next, as scintillation or thin haze
    // make them: each exposure's star light is multiplied by 1 + d (never below 0), where d follows
    // a stationary first-order autoregression over the exposure sequence (dropped ones included).
    double fluxNoise = 0;            // sigma of d per exposure; 0: steady light
    double fluxNoiseCorrelation = 0; // correlation of d between consecutive exposures, above -1 and below 1
    std::uint64_t seed = 1;
    std::vector<SimulatedStar> stars; // positions at utcStart
    SimulatedLed led;
    SimulatedOccultation event;

    // Timing faults of real recordings.
    double clockOffsetSeconds = 0;          // capture clock minus UTC
    double stampJitterMs = 0;               // sigma of the error of each stamp
    bool stampsMarkEnd = false;             // stamps mark the end of each exposure instead of its start
    std::vector<std::int32_t> droppedSlots; // exposures that never reach the file

    std::string observer;
    std::string instrument;
    std::string telescope;
};

// The default recording: 640 x 480, 8 bits, 600 exposures at 29.97 fps (about 20 s), a target and
// a brighter base star drifting slowly, the LED, and the target occulted in the middle. The
// capture clock runs 42.7 ms ahead of UTC and the stamps jitter by 1 ms.
RecordingSpec defaultRecordingSpec();

struct StarPosition {
    double x = 0;
    double y = 0;
};

// The truth about one frame of the file.
struct SimulatedFrame {
    std::int32_t slot = 0;           // place in the exposure sequence
    TickTime exposureStart = 0;      // true UTC
    TickTime exposureEnd = 0;        // true UTC
    TickTime stamp = 0;              // what the capture clock wrote
    double ledFraction = 0;          // part of the exposure the LED was lit
    double targetLight = 1;          // mean light of the occulted star over the exposure, 1 = full
    double lightFactor = 1;          // every star's light in this exposure relative to its steady light
    std::vector<StarPosition> stars; // at mid-exposure
};

// The recording asked for with every default filled in, and what each written frame truly is.
struct RecordingPlan {
    RecordingSpec spec; // optional values filled in
    double exposureSeconds = 0;
    double sampleScale = 1; // 256 for 16-bit recordings
    double ledX = 0;
    double ledY = 0;
    TickTime disappearance = 0;
    TickTime reappearance = 0;
    double fresnelScaleKm = 0;
    std::string captureVersion;             // written to the settings file; decides start or end stamps
    std::vector<std::int32_t> droppedSlots; // sorted, each once
    std::vector<SimulatedFrame> frames;     // in file order
};

// Checks what is asked for and works out every frame's truth.
Result<RecordingPlan> planRecording(const RecordingSpec& spec);

// Draws the frames of a plan. The noise of a pixel depends only on the seed, the exposure slot
// and the pixel, so any frame can be drawn on its own and the same plan always gives the same
// bytes. The plan must outlive the renderer.
class FrameRenderer {
public:
    explicit FrameRenderer(const RecordingPlan& plan);

    std::size_t frameBytes() const { return frameBytes_; }
    // Frame `index` of the file, stamp included; `out` holds frameBytes().
    void render(std::size_t index, std::span<std::uint8_t> out);

private:
    void addSource(double x, double y, double peak, double width);

    const RecordingPlan& plan_;
    std::size_t pixels_ = 0;
    std::size_t frameBytes_ = 0;
    std::vector<std::uint16_t> skySamples_; // the sample of a sky pixel for each noise index
    std::vector<double> extra_;             // light above the sky, only where sources are
    std::vector<double> row_;               // a source's profile along a row
    std::vector<std::uint32_t> touched_;    // pixels with light above the sky this frame
};

// The form a recording is written in.
enum class RecordingFormat {
    Ser,  // one SER file, every frame stamped
    Fits, // a numbered FITS set: PREFIX_00001.fits, ..., the times in each member's header
    Avi,  // an FFV1 AVI file of 8-bit frames, the stamp in the red bytes of the first eight pixels
};

// Which files to write beside the video.
struct SimulationFiles {
    bool cameraSettings = false;     // VIDEO.CameraSettings.txt, as the capture program writes it
    std::filesystem::path truthPath; // the truth as JSON; empty: none
    RecordingFormat format = RecordingFormat::Ser;
    bool fitsEndAsOb2 = false; // FITS: the exposure end as "DATE-OB2" (exactly timed) instead of "DATE-END"
};

// The file to open for a recording written at `path`: the path itself, or for a FITS set its
// first member (`path` names the set: "star.fits" gives star_00001.fits, and a member's own name
// such as "star_00001.fits" keeps its prefix).
std::filesystem::path simulatedVideoPath(const std::filesystem::path& path, RecordingFormat format);

// Writes the recording (and the files asked for). The same settings and seed give the same files
// byte for byte. The settings file goes beside simulatedVideoPath().
Status writeSimulatedRecording(const std::filesystem::path& path, const RecordingSpec& spec,
                               const SimulationFiles& files = {});

// The capture program's settings file of a plan (CR LF lines).
std::string cameraSettingsText(const RecordingPlan& plan);

// The truth file: every parameter, the event instants, the dropped slots and each frame's truth.
// The light fluctuation's settings and each frame's "lightFactor" appear only when it is on.
std::string truthJson(const RecordingPlan& plan, const std::string& videoName);

// Where the truth goes by default: the video's name with ".truth.json" for its extension.
std::filesystem::path truthPathFor(const std::filesystem::path& videoPath);

} // namespace orv
