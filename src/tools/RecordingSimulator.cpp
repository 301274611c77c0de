/*
 * Writes a synthetic star-field video. The noise-free field of sky and stars is computed once,
 * since the stars do not move or vary; each frame then adds fresh noise to it, rounds to the
 * sample depth, receives its time stamp and goes to the SER writer. One noise source runs through
 * all frames, so a frame's noise depends on every draw made before it. A failure to open, append
 * or finish ends the work and is returned to the caller.
 */
#include "tools/RecordingSimulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/Numeric.h"
#include "state/FixedTables.h"
#include "video/SerWriter.h"

namespace orv {

namespace {

// splitmix64: tiny, fast and fully specified, so a seed gives the same noise on every platform
// (the standard library's distributions are not specified to the bit).
class NoiseSource {
public:
    explicit NoiseSource(std::uint64_t seed) : state_(seed) {}

    // The shift keeps the top 53 bits, as many as a double holds exactly, and the factor is 2^-53,
    // so the result is at least 0 and below 1.
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

    // Box-Muller method: two uniform values give two independent normal values. The sine one is
    // kept for the next call, so only every second call advances the generator.
    double gaussian() {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        double u1 = uniform();
        double u2 = uniform();
        // uniform() can return 0, whose logarithm is minus infinity.
        if (u1 < 1e-300) u1 = 1e-300;
        double radius = std::sqrt(-2.0 * std::log(u1));
        spare_ = radius * std::sin(2.0 * std::numbers::pi * u2);
        haveSpare_ = true;
        return radius * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
    double spare_ = 0;
    bool haveSpare_ = false;
};

} // namespace

RecordingSpec defaultRecordingSpec() {
    RecordingSpec spec;
    spec.start = partsToTicks(2024, 3, 5, 12, 34, 50.0);
    spec.stars = {{320.4, 240.3, 120, 2.2}, {420.7, 200.2, 180, 2.4}};
    spec.observer = "Orvanta simulator";
    spec.instrument = "Simulated camera";
    spec.telescope = "Simulated telescope";
    return spec;
}

TickTime simulatedStamp(const RecordingSpec& spec, std::int32_t n) {
    // Each stamp is reckoned from the start instead of from the stamp before it, so rounding
    // errors do not add up. At 30 frames per second, frame 30 lies exactly one second after the
    // start.
    return spec.start + nearest(double(n) * double(ticksPerSecond) / spec.frameRate);
}

Status writeSimulatedRecording(const std::filesystem::path& path, const RecordingSpec& spec) {
    // Writing the rate test as !(rate > 0) also rejects NaN, which rate <= 0 would let through.
    if (spec.width <= 0 || spec.height <= 0 || spec.frameCount <= 0 ||
        (spec.bitDepth != 8 && spec.bitDepth != 16) || !(spec.frameRate > 0))
        return makeError(ErrorKind::BadFormat,
                         "The recording needs a positive size, frame count and rate and "
                         "a depth of 8 or 16 bits");
    SerHeader h;
    h.fileId = "LUCAM-RECORDER";
    h.imageWidth = spec.width;
    h.imageHeight = spec.height;
    h.pixelDepthPerPlane = spec.bitDepth;
    h.littleEndian = 1;
    h.frameCount = spec.frameCount;
    h.observer = spec.observer;
    h.instrument = spec.instrument;
    h.telescope = spec.telescope;
    h.startTimeLocal = spec.start;
    h.startTimeUtc = spec.start;

    SerWriter writer(path, h);
    if (auto s = writer.open(); !s) return s;

    const double top = spec.bitDepth == 16 ? 65535.0 : 255.0;
    // 16-bit cameras fill the top of the range; scale the field so both depths look alike.
    const double scale = spec.bitDepth == 16 ? 256.0 : 1.0;
    const std::size_t pixels = std::size_t(spec.width) * std::size_t(spec.height);
    std::vector<double> field(pixels, spec.sky);
    for (const SimulatedStar& star : spec.stars) {
        // Four widths out, the shape has fallen to about 2e-10 of its peak, so the rest is
        // skipped. A width of 2.2 gives a reach of 9 pixels.
        const int reach = static_cast<int>(std::ceil(star.width * 4));
        // The box is cut to the picture; for a star far outside it the lower bound passes the
        // upper one and the loops do nothing.
        const int x0 = std::max(0, static_cast<int>(std::floor(star.x)) - reach);
        const int x1 = std::min(spec.width - 1, static_cast<int>(std::ceil(star.x)) + reach);
        const int y0 = std::max(0, static_cast<int>(std::floor(star.y)) - reach);
        const int y1 = std::min(spec.height - 1, static_cast<int>(std::ceil(star.y)) + reach);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                field[std::size_t(y) * std::size_t(spec.width) + std::size_t(x)] +=
                    star.peak * psfShape(std::hypot(x - star.x, y - star.y), star.width);
    }

    NoiseSource noise(spec.seed);
    std::vector<std::uint8_t> frame(writer.frameBytes());
    for (std::int32_t n = 0; n < spec.frameCount; ++n) {
        for (std::size_t i = 0; i < pixels; ++i) {
            double signal = field[i];
            // The first noise term grows with the square root of the signal, the second is the
            // same for every pixel. Both are in 8-bit units, so scaling comes last: a sky of 20
            // becomes 5120 at 16 bits.
            double v = (signal + std::sqrt(std::max(signal, 0.0)) * noise.gaussian() +
                        spec.readNoise * noise.gaussian()) *
                       scale;
            // Noise can push a sample below 0 or above the top; clamping before the cast keeps it
            // from wrapping round.
            v = std::clamp(std::round(v), 0.0, top);
            auto sample = static_cast<std::uint32_t>(v);
            if (spec.bitDepth == 16) {
                // Low byte first: 5120 is 0x1400 and is stored as 0x00, 0x14.
                frame[2 * i] = static_cast<std::uint8_t>(sample & 0xFF);
                frame[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
            } else {
                frame[i] = static_cast<std::uint8_t>(sample);
            }
        }
        // The stamp takes the place of the first eight bytes of samples, so it must be put in
        // after the pixel loop, again for each frame.
        putFrameStamp(frame, simulatedStamp(spec, n));
        if (auto s = writer.appendFrame(frame); !s) return s;
    }
    return writer.finish();
}

} // namespace orv
