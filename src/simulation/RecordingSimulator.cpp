/*
 * Turns a RecordingSpec into a synthetic occultation video whose true times, light and star
 * positions are known. planRecording checks the request, fills in its defaults and works out one
 * SimulatedFrame per exposure that is kept; FrameRenderer then draws any of those frames from the
 * plan. The SER, FITS and AVI writers share that renderer, while cameraSettingsText and truthJson
 * describe the same plan, so the files agree with each other. Noise hangs on the seed, the
 * exposure slot, the stream and the pixel index, not on the order of drawing. A plan has to pass
 * planRecording first, because the later steps take at least one frame and usable sizes for
 * granted.
 */
#include "simulation/RecordingSimulator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "state/FixedTables.h"
#include "simulation/Diffraction.h"
#include "video/CameraSettings.h"
#include "video/FitsReader.h"
#include "video/FitsWriter.h"
#include "video/MediaWriter.h"
#include "video/SerWriter.h"

namespace orv {

namespace {

// Noise comes from a counter-based generator (the splitmix64 finaliser applied to key + n * gamma):
// fully defined, so a seed gives the same file on every platform, and any pixel's draw can be
// found again from its index without replaying the stream. The std:: distributions differ between
// standard libraries, so none are used.
constexpr std::uint64_t gamma64 = 0x9E3779B97F4A7C15ULL;

// Each xor-shift and each odd multiplier can be undone, so two different inputs cannot give the
// same output. The products wrap modulo 2^64 by design.
std::uint64_t mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the pixel, jitter and light draws of one slot apart. The values enter the key, so
// renumbering them changes the file that a given seed produces.
enum class Stream : std::uint64_t { Pixels = 1, Jitter = 2, Flux = 3 };

// Mixes the seed with the stream first and the slot second. The slot is the exposure number before
// drops, so dropping a frame leaves the noise of the others as it was.
std::uint64_t streamKey(std::uint64_t seed, std::int32_t slot, Stream stream) {
    const std::uint64_t base = mix64(seed + static_cast<std::uint64_t>(stream) * 0xD6E8FEB86659FD93ULL);
    return mix64(base + static_cast<std::uint64_t>(slot) * gamma64);
}

// One entry for each value of a 16-bit index, so a draw masked with 0xFFFF is in range without a
// check. The even count lets the Gaussian table be filled as two mirrored halves.
constexpr std::size_t noiseLevels = 65536;

// Four 16-bit noise indices per generator output.
std::size_t noiseIndex(std::uint64_t key, std::size_t pixel) {
    // Pixel 6 uses counter 6 / 4 + 1 = 2 and the bits from 32 up (6 % 4 = 2). The block loops in
    // FrameRenderer::render spell out the same mapping, so the two must change together.
    const std::uint64_t r = mix64(key + (pixel / 4 + 1) * gamma64);
    return static_cast<std::size_t>((r >> (16 * (pixel % 4))) & 0xFFFF);
}

// Standard normal deviates at the 65536 equally likely quantiles, scaled to unit variance, so a
// uniform 16-bit index draws a normal deviate with one table look-up (tails cut at 4.3 sigma).
// Box-Muller per pixel would cost a logarithm and a sine for each of 184 million samples.
// The samples are rounded to whole units, so last-bit differences between maths libraries in
// erfc and exp do not reach the file.
const std::vector<double>& gaussianTable() {
    // Built on the first call and then shared by reference; the language runs the initialiser once
    // even when several threads arrive together.
    static const std::vector<double> table = [] {
        std::vector<double> g(noiseLevels);
        const double invRootTwo = 1.0 / std::sqrt(2.0);
        const double invRootTwoPi = 1.0 / std::sqrt(2.0 * std::numbers::pi);
        double x = 0;
        // Newton's method on the normal distribution function, each quantile started from the one
        // below it: the function is concave above 0, so the steps approach from below and never
        // overshoot.
        for (std::size_t k = noiseLevels / 2; k < noiseLevels; ++k) {
            // The middle of the k-th of 65536 equal slices of probability: k = 32768 gives
            // 0.5000076 and k = 65535 gives 0.9999924. Neither 0 nor 1 occurs, where the quantile
            // would be infinite.
            const double p = (double(k) + 0.5) / double(noiseLevels);
            for (int step = 0; step < 6; ++step) {
                const double cdf = 0.5 * std::erfc(-x * invRootTwo);
                const double pdf = invRootTwoPi * std::exp(-0.5 * x * x);
                x -= (cdf - p) / pdf;
            }
            // x is kept for the next k as its starting point. The mirrored entry (32768 pairs with
            // 32767, 65535 with 0) makes the table's mean zero.
            g[k] = x;
            g[noiseLevels - 1 - k] = -x;
        }
        // With a mean of zero the mean square is the variance. Slice middles cut the tails and
        // leave it slightly off 1, which the scale puts right.
        double sumSquares = 0;
        for (double v : g) sumSquares += v * v;
        const double scale = 1.0 / std::sqrt(sumSquares / double(noiseLevels));
        for (double& v : g) v *= scale;
        return g;
    }();
    return table;
}

// Rounds halves up and saturates: with top = 255, 254.5 and 300 both give 255 and -3 gives 0. The
// clamp has to come before the cast, since converting a double outside the target's range is
// undefined.
std::uint16_t quantize(double value, double top) {
    return static_cast<std::uint16_t>(std::clamp(std::floor(value + 0.5), 0.0, top));
}

// Subtracts as ticks before converting, so large absolute times lose no digits to the rounding of
// a double. The result is negative when `to` lies before `from`.
double secondsBetween(TickTime from, TickTime to) {
    return double(to - from) / double(ticksPerSecond);
}

// Ticks of the exposure [start, end) during which the LED is lit: it switches on at every whole
// second and stays on for `onTicks`.
std::int64_t ledOverlapTicks(TickTime start, TickTime end, std::int64_t onTicks) {
    std::int64_t lit = 0;
    // Starts one second early to catch a flash that began before the exposure and is still lit; an
    // on time of at most 1 s means no earlier one can reach it. An exposure from 10.95 s to 11.05
    // s with a 0.1 s flash overlaps the flash of second 11 for 0.05 s.
    for (std::int64_t second = start / ticksPerSecond - 1; second * ticksPerSecond < end; ++second) {
        const std::int64_t on = second * ticksPerSecond;
        const std::int64_t from = std::max(start, on);
        const std::int64_t to = std::min(end, on + onTicks);
        // A flash that misses the exposure gives to <= from, which would otherwise take time away
        // from the sum.
        if (to > from) lit += to - from;
    }
    return lit;
}

Error refused(const std::string& message) {
    return makeError(ErrorKind::BadFormat, message);
}


// "YYYY-MM-DD hh:mm:ss.sssssss" with `separator` between date and time.
std::string timeText(TickTime t, char separator) {
    // ticksInMinute holds the seconds and their fraction together, so it is divided into whole
    // seconds and the ticks left over.
    const CalendarTime c = ticksToParts(t);
    const std::int64_t whole = c.ticksInMinute / ticksPerSecond;
    std::string fraction = std::to_string(c.ticksInMinute % ticksPerSecond);
    // Restores leading zeros: a remainder of 427 ticks becomes "0000427". This counts on a second
    // having 10^7 ticks, so that the remainder has at most seven digits.
    fraction.insert(0, 7 - fraction.size(), '0');
    return std::to_string(c.year) + "-" + twoDigits(c.month) + "-" + twoDigits(c.day) + separator +
           twoDigits(c.hour) + ":" + twoDigits(c.minute) + ":" + twoDigits(int(whole)) + "." + fraction;
}

// Just enough JSON for the truth file: integers exact, doubles in their shortest form that reads
// back to the same value.
class TruthWriter {
public:
    // Opens an object or array as one item of the enclosing level, then pushes a fresh flag so
    // that its own first item gets no comma. Each begin needs an end with the matching bracket,
    // which the caller picks.
    TruthWriter& begin(char bracket) {
        separate();
        out_ += bracket;
        first_.push_back(true);
        return *this;
    }
    // Skips separate(), since a closing bracket takes no comma. A pending newline puts the bracket
    // on a line of its own.
    TruthWriter& end(char bracket) {
        if (newline_) out_ += '\n';
        newline_ = false;
        out_ += bracket;
        first_.pop_back();
        return *this;
    }
    // afterKey_ tells the next value or bracket that its comma was already dealt with here. The
    // name is written unescaped, so it must hold no quote or backslash.
    TruthWriter& key(std::string_view name) {
        separate();
        out_ += '"';
        out_ += name;
        out_ += "\":";
        afterKey_ = true;
        return *this;
    }
    TruthWriter& value(std::int64_t v) {
        separate();
        out_ += std::to_string(v);
        return *this;
    }
    // Needed for overload choice: a 32-bit integer converts equally well to the 64-bit, double and
    // bool versions, so the call would be ambiguous without it.
    TruthWriter& value(std::int32_t v) { return value(static_cast<std::int64_t>(v)); }
    TruthWriter& value(std::uint64_t v) {
        separate();
        out_ += std::to_string(v);
        return *this;
    }
    TruthWriter& value(double v) {
        separate();
        char buffer[32];
        // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
        // to_chars also ignores the locale, which keeps the decimal point a point.
        auto res = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, res.ptr);
        return *this;
    }
    TruthWriter& value(bool v) {
        separate();
        out_ += v ? "true" : "false";
        return *this;
    }
    // Texts here are our own ASCII; only quotes and backslashes need escaping.
    TruthWriter& value(std::string_view text) {
        separate();
        out_ += '"';
        for (char ch : text) {
            if (ch == '"' || ch == '\\') out_ += '\\';
            // JSON allows no raw control characters in a string, so they are left out. The cast to
            // unsigned keeps bytes from 0x80 up, the parts of UTF-8 letters, from counting as
            // negative and being dropped too.
            if (static_cast<unsigned char>(ch) < 0x20) continue;
            out_ += ch;
        }
        out_ += '"';
        return *this;
    }
    // Without this overload a string literal would pick value(bool), because pointer to bool is a
    // built-in conversion and string_view is not, and "true" would be written.
    TruthWriter& value(const char* text) { return value(std::string_view(text)); }
    TruthWriter& time(TickTime t) {
        begin('{');
        key("ticks").value(static_cast<std::int64_t>(t));
        key("utc").value(timeText(t, ' '));
        return end('}');
    }
    // The next item starts a new line, so the file reads one frame to a line.
    TruthWriter& newline() {
        newline_ = true;
        return *this;
    }
    // Moves the text out, so the writer is spent after this call.
    std::string take() { return std::move(out_); }

private:
    // Runs before every item. After a key it does nothing but clear the flag; otherwise it writes
    // the comma for any item but the first of its level, then the pending line break, so that
    // commas end lines rather than begin them.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_.empty()) {
            if (!first_.back()) out_ += ',';
            first_.back() = false;
        }
        if (newline_) out_ += '\n';
        newline_ = false;
    }
    std::string out_;
    // One flag per open bracket, the innermost last: true until that level has received its first
    // item.
    std::vector<bool> first_;
    bool afterKey_ = false;
    bool newline_ = false;
};

} // namespace

// The volume under a round Gaussian that falls as exp(-(1.177 r / width)^2), in the same units as
// the peak. A peak of 120 with width 2.2 gives about 1317.
double starFlux(const SimulatedStar& star) {
    return star.peak * std::numbers::pi * star.width * star.width / (1.177 * 1.177);
}

// The inverse of starFlux. For a given flux, doubling the width quarters the peak; the width must
// not be zero.
double peakForFlux(double flux, double width) {
    return flux / (std::numbers::pi * width * width / (1.177 * 1.177));
}

RecordingSpec defaultRecordingSpec() {
    RecordingSpec spec;
    // With ticks of 100 ns this starts the recording at 12:34:50.15, so the next whole second,
    // where the LED switches on, comes 0.85 s into it.
    spec.utcStart = partsToTicks(2024, 3, 5, 12, 34, 50.0) + 1'500'000;
    spec.stars = {{320.4, 240.3, 120, 2.2}, {420.7, 200.2, 180, 2.4}};
    spec.driftXPerSecond = 0.04;
    spec.driftYPerSecond = -0.025;
    // Before jitter, every stamp is 42.7 ms later than the exposure edge it marks. That is the
    // error a correction from the LED flashes has to recover.
    spec.clockOffsetSeconds = 0.0427;
    spec.stampJitterMs = 1.0;
    spec.observer = "Orvanta simulator";
    spec.instrument = "Simulated camera";
    spec.telescope = "Simulated telescope";
    return spec;
}

// Refuses bad input before anything is derived from it, then resolves the defaults, builds the
// light curve and walks the slots in order. A returned plan has at least one frame, and each
// frame's exposure is at least one tick long; the renderer and the writers rely on both.
Result<RecordingPlan> planRecording(const RecordingSpec& spec) {
    if (spec.width <= 0 || spec.height <= 0 || spec.frameCount <= 0)
        return refused("The recording needs a positive width, height and frame count");
    if (spec.bitDepth != 8 && spec.bitDepth != 16) return refused("The sample depth must be 8 or 16 bits");
    // Widened to 64 bits before multiplying: 100000 x 50000 pixels would overflow a 32-bit product
    // and could slip past the limit below.
    const std::int64_t frameBytes = std::int64_t(spec.width) * spec.height * (spec.bitDepth / 8);
    if (frameBytes > 0x7FFFFFFF) return refused("A frame must hold fewer than 2^31 bytes");
    // Written as !(x > 0) rather than x <= 0 so that NaN is refused as well; the checks below use
    // the same form.
    if (!(spec.frameRate > 0) || !std::isfinite(spec.frameRate))
        return refused("The frame rate must be positive");
    const double interval = 1.0 / spec.frameRate;
    // Zero passes and means the whole frame interval. The slack of one part in 10^9 accepts an
    // exposure typed as the rounded interval.
    if (!(spec.exposureSeconds >= 0) || spec.exposureSeconds > interval * (1 + 1e-9))
        return refused("The exposure must be positive and no longer than the frame interval");
    if (!(spec.sky >= 0) || !(spec.readNoise >= 0) || !(spec.stampJitterMs >= 0))
        return refused("The sky level, the read noise and the stamp jitter must not be negative");
    // One infinite or NaN term makes the sum non-finite, so a single test covers them all.
    if (!std::isfinite(spec.sky + spec.readNoise + spec.stampJitterMs + spec.clockOffsetSeconds +
                       spec.driftXPerSecond + spec.driftYPerSecond))
        return refused("The levels, drift and timing faults must be finite numbers");
    // At a correlation of 1 or -1 the fluctuation would have no new draw left (sqrt(1 - rho^2) =
    // 0) and would repeat its first value or flip its sign.
    if (!(spec.fluxNoise >= 0) || !std::isfinite(spec.fluxNoise) || !(spec.fluxNoiseCorrelation > -1) ||
        !(spec.fluxNoiseCorrelation < 1))
        return refused("The light fluctuation needs a finite sigma of at least 0 and a correlation "
                       "above -1 and below 1");
    for (const SimulatedStar& s : spec.stars)
        if (!(s.width > 0) || !(s.peak >= 0) || !std::isfinite(s.x + s.y + s.peak + s.width))
            return refused("Every star needs a finite position, a peak of at least 0 and a positive width");

    RecordingPlan plan;
    plan.spec = spec;
    // Defaults are written into the plan's own copy of the spec. The renderer and the writers read
    // that copy, so they see the positions and times really used, while the caller's spec stays
    // unchanged.
    RecordingSpec& resolved = plan.spec;
    const bool fullExposure = spec.exposureSeconds == 0 || std::fabs(spec.exposureSeconds - interval) < 1e-12;
    plan.exposureSeconds = fullExposure ? interval : spec.exposureSeconds;
    // Levels are given in 8-bit units whatever the depth, so a sky of 20 becomes 5120 in 16-bit
    // samples.
    plan.sampleScale = spec.bitDepth == 16 ? 256.0 : 1.0;

    SimulatedLed& led = resolved.led;
    // A position the caller left unset goes near the right edge at half height; an explicit 0
    // counts as set and is kept.
    if (!led.x) led.x = spec.width - 12;
    if (!led.y) led.y = spec.height / 2 - 4;
    if (led.enabled && (!(led.width > 0) || !(led.peak >= 0) || !(led.onSeconds >= 0 && led.onSeconds <= 1) ||
                        !std::isfinite(*led.x + *led.y + led.peak + led.width)))
        return refused("The LED needs a finite position, a peak of at least 0, a positive width and an "
                       "on time of 0 to 1 s");
    plan.ledX = *led.x;
    plan.ledY = *led.y;

    SimulatedOccultation& event = resolved.event;
    const std::int64_t durationTicks =
        nearest(double(spec.frameCount) * double(ticksPerSecond) / spec.frameRate);
    // Without given times the event is centred on the recording: it starts 0.8123 s before the
    // middle and lasts 1.6246 s. A given disappearance with no reappearance gets the same length.
    if (!event.disappearance) event.disappearance = spec.utcStart + durationTicks / 2 - 8'123'000;
    if (!event.reappearance) event.reappearance = *event.disappearance + 16'246'000;
    plan.disappearance = *event.disappearance;
    plan.reappearance = *event.reappearance;
    if (event.enabled) {
        // The index counts from 0 and the message from 1.
        if (event.star < 0 || std::size_t(event.star) >= spec.stars.size())
            return refused("The occulted star " + std::to_string(event.star + 1) + " is not in the field");
        if (plan.reappearance <= plan.disappearance)
            return refused("The reappearance must come after the disappearance");
        if (!(event.magnitudeDrop >= 0) || !(event.distanceKm > 0) || !(event.velocityKmPerSecond > 0) ||
            !(event.wavelengthNm > 0) || !(event.starKelvin >= 0) || !(event.starDiameterMas >= 0) ||
            !(event.limbDarkening >= 0 && event.limbDarkening <= 1) ||
            !std::isfinite(event.magnitudeDrop + event.distanceKm + event.velocityKmPerSecond +
                           event.wavelengthNm + event.starKelvin + event.starDiameterMas))
            return refused("The event needs a magnitude drop of at least 0, a positive distance, "
                           "velocity and wavelength, a star temperature and diameter of at least 0, "
                           "and a limb darkening of 0 to 1");
    }
    const std::vector<SpectralBand> bands =
        event.starKelvin > 0 ? blackBodyBands(event.starKelvin) : std::vector<SpectralBand>{{event.wavelengthNm, 1.0}};
    // The curve's time axis is seconds from utcStart, the same as t0 and t1 in the frame loop. It
    // is built for a disabled event too, because the plan's Fresnel scale is read from it.
    OccultationLightCurve curve(secondsBetween(spec.utcStart, plan.disappearance),
                                secondsBetween(spec.utcStart, plan.reappearance), event.magnitudeDrop,
                                event.distanceKm, event.velocityKmPerSecond, bands);
    // The disk's radius in the shadow plane over the shadow's velocity.
    const double radiusKm = event.distanceKm * event.starDiameterMas * std::numbers::pi / 180 / 3600 / 1000 * 0.5;
    // A star of 1 mas at 3e8 km spans about 1.45 km, so its radius of 0.73 km takes 0.073 s at 10
    // km/s. A diameter of 0 leaves the star a point.
    curve.setStarDisk(radiusKm / event.velocityKmPerSecond, event.limbDarkening);
    plan.fresnelScaleKm = curve.fresnelScaleKm();

    plan.droppedSlots = spec.droppedSlots;
    // Sorting comes first: unique needs it, the range check looks at the two ends alone, and the
    // frame loop walks the list once. {5, 2, 5} becomes {2, 5}, so the size is the true number of
    // lost frames.
    std::sort(plan.droppedSlots.begin(), plan.droppedSlots.end());
    plan.droppedSlots.erase(std::unique(plan.droppedSlots.begin(), plan.droppedSlots.end()),
                            plan.droppedSlots.end());
    if (!plan.droppedSlots.empty() &&
        (plan.droppedSlots.front() < 0 || plan.droppedSlots.back() >= spec.frameCount))
        return refused("Dropped frames must be exposures 0 to " + std::to_string(spec.frameCount - 1));
    if (plan.droppedSlots.size() == std::size_t(spec.frameCount))
        return refused("At least one frame must be left after the drops");
    resolved.droppedSlots = plan.droppedSlots;

    // Versions from 4.1.11757 on stamp the exposure start; an older one stamps its end.
    plan.captureVersion = spec.stampsMarkEnd ? "3.2.6482.0" : "4.1.13035.0";

    // Each start is worked out from the slot number, so rounding does not pile up. At 30 frames
    // per second slot 3 starts 1,000,000 ticks in, where three rounded intervals would give
    // 999,999.
    const auto slotStart = [&](std::int64_t slot) {
        return spec.utcStart + nearest(double(slot) * double(ticksPerSecond) / spec.frameRate);
    };
    const std::int64_t exposureTicks = nearest(plan.exposureSeconds * double(ticksPerSecond));
    const std::int64_t offsetTicks = nearest(spec.clockOffsetSeconds * double(ticksPerSecond));
    const std::int64_t ledOnTicks = nearest(led.onSeconds * double(ticksPerSecond));
    const std::vector<double>& gauss = gaussianTable();
    plan.frames.reserve(std::size_t(spec.frameCount) - plan.droppedSlots.size());
    // The light fluctuation: d starts from its stationary spread, and each step keeps rho of the
    // last value and adds the new draw scaled so that the spread stays sigma. Dropped exposures
    // take their step too, so a drop does not change the light of the frames after it.
    const bool fluctuating = spec.fluxNoise > 0;
    const double rho = spec.fluxNoiseCorrelation;
    // With sigma 0.1 and rho 0.6 this is 0.08, and 0.6^2 x 0.1^2 + 0.08^2 = 0.1^2, so the variance
    // stays the same from slot to slot.
    const double innovation = spec.fluxNoise * std::sqrt(1 - rho * rho);
    double deviation = 0;
    auto dropped = plan.droppedSlots.begin();
    for (std::int32_t slot = 0; slot < spec.frameCount; ++slot) {
        if (fluctuating) {
            // 65536 divides 2^64, so the remainder is the low 16 bits and favours no table entry.
            const double draw = gauss[mix64(streamKey(spec.seed, slot, Stream::Flux)) % noiseLevels];
            deviation = slot == 0 ? spec.fluxNoise * draw : rho * deviation + innovation * draw;
        }
        // The list is sorted and free of duplicates, so comparing with its next entry is enough.
        if (dropped != plan.droppedSlots.end() && *dropped == slot) {
            ++dropped;
            continue;
        }
        SimulatedFrame f;
        f.slot = slot;
        f.exposureStart = slotStart(slot);
        // A whole-interval exposure ends where the next begins, whatever the rounding to ticks.
        f.exposureEnd = fullExposure ? slotStart(std::int64_t(slot) + 1) : f.exposureStart + exposureTicks;
        // A very high frame rate or a tiny exposure can round to no ticks at all. Stopping here
        // also keeps the LED fraction below from dividing by zero.
        if (f.exposureEnd <= f.exposureStart) return refused("The exposure is shorter than 100 ns");
        const double jitter =
            gauss[mix64(streamKey(spec.seed, slot, Stream::Jitter)) % noiseLevels] * spec.stampJitterMs;
        // True edge plus the constant clock offset plus this slot's jitter. A draw of 1.5 with 1
        // ms of jitter adds 15,000 ticks. The true edges stay in the frame for the truth file.
        f.stamp = (spec.stampsMarkEnd ? f.exposureEnd : f.exposureStart) + offsetTicks +
                  nearest(jitter * double(ticksPerMillisecond));
        f.ledFraction = led.enabled ? double(ledOverlapTicks(f.exposureStart, f.exposureEnd, ledOnTicks)) /
                                          double(f.exposureEnd - f.exposureStart)
                                    : 0.0;
        const double t0 = secondsBetween(spec.utcStart, f.exposureStart);
        const double t1 = secondsBetween(spec.utcStart, f.exposureEnd);
        f.targetLight = event.enabled ? curve.meanLight(t0, t1) : 1.0;
        // A deviation below -1 would make the stars' light negative; it stops at zero instead.
        f.lightFactor = fluctuating ? std::max(0.0, 1.0 + deviation) : 1.0;
        // Stars are placed where they are at mid-exposure, so drift moves them between frames but
        // draws no trail within one. At 0.04 pixels per second a star at 320.4 stands at 320.8
        // after 10 s.
        const double middle = 0.5 * (t0 + t1);
        f.stars.reserve(spec.stars.size());
        for (const SimulatedStar& s : spec.stars)
            f.stars.push_back({s.x + spec.driftXPerSecond * middle, s.y + spec.driftYPerSecond * middle});
        plan.frames.push_back(std::move(f));
    }
    return plan;
}

// Prepares what the frames have in common. Unlit sky needs one rounded sample per noise index, so
// render can fill most of a frame by table look-up instead of arithmetic per pixel.
FrameRenderer::FrameRenderer(const RecordingPlan& plan) : plan_(plan) {
    const RecordingSpec& spec = plan.spec;
    pixels_ = std::size_t(spec.width) * std::size_t(spec.height);
    frameBytes_ = pixels_ * (spec.bitDepth == 16 ? 2 : 1);
    const double top = spec.bitDepth == 16 ? 65535.0 : 255.0;
    // The variance is the sky level itself, as for counted light, plus the read noise squared.
    // render uses the same formula with the sources' light added, so a pixel with hardly any extra
    // light matches its sky sample.
    const double sigma = std::sqrt(spec.sky + spec.readNoise * spec.readNoise);
    const std::vector<double>& gauss = gaussianTable();
    skySamples_.resize(noiseLevels);
    for (std::size_t k = 0; k < noiseLevels; ++k)
        skySamples_[k] = quantize((spec.sky + sigma * gauss[k]) * plan.sampleScale, top);
    // Zero everywhere is the state render expects at the start of a frame and restores at its end.
    extra_.assign(pixels_, 0.0);
}

// Adds one source's light to extra_ and notes the pixels it lights; no sample is written here.
// Sources may overlap, so this runs for all of them before the noise is drawn.
void FrameRenderer::addSource(double x, double y, double peak, double width) {
    if (!(peak > 0)) return;
    const RecordingSpec& spec = plan_.spec;
    // Far enough out that what is left is below 1/100 of a sample.
    const int reach =
        static_cast<int>(std::ceil(width / 1.177 * std::sqrt(std::log(std::max(peak, 1.0) * 100.0)))) + 1;
    // The box is cut to the frame. A peak of 120 with width 2.2 has a reach of 7, so a star at x =
    // 320.4 covers columns 313 to 328.
    const int x0 = std::max(0, static_cast<int>(std::floor(x)) - reach);
    const int x1 = std::min(spec.width - 1, static_cast<int>(std::ceil(x)) + reach);
    const int y0 = std::max(0, static_cast<int>(std::floor(y)) - reach);
    const int y1 = std::min(spec.height - 1, static_cast<int>(std::ceil(y)) + reach);
    // The source lies wholly outside the frame, as drift may bring about. The row's size below
    // would otherwise come out wrong.
    if (x0 > x1 || y0 > y1) return;
    // The shape is a Gaussian, so it factors into a row and a column profile.
    row_.resize(std::size_t(x1 - x0 + 1));
    for (int px = x0; px <= x1; ++px) row_[std::size_t(px - x0)] = psfShape(std::fabs(px - x), width);
    for (int py = y0; py <= y1; ++py) {
        const double column = peak * psfShape(std::fabs(py - y), width);
        for (int px = x0; px <= x1; ++px) {
            const double light = column * row_[std::size_t(px - x0)];
            // extra_ == 0 marks a pixel not yet listed. Adding a light that underflowed to zero
            // would list the pixel now and again at the next source.
            if (!(light > 0)) continue;
            const std::size_t i = std::size_t(py) * std::size_t(spec.width) + std::size_t(px);
            if (extra_[i] == 0) touched_.push_back(static_cast<std::uint32_t>(i));
            extra_[i] += light;
        }
    }
}

// Draws planned frame `index` into `out`, which must hold frameBytes() bytes: the sky, then the
// lit pixels over it, then the stamp. Every pixel is written, so a buffer can be reused from frame
// to frame.
void FrameRenderer::render(std::size_t index, std::span<std::uint8_t> out) {
    const RecordingSpec& spec = plan_.spec;
    const SimulatedFrame& frame = plan_.frames[index];
    // Keyed by slot rather than by index, so an exposure keeps its noise when earlier ones are
    // dropped.
    const std::uint64_t key = streamKey(spec.seed, frame.slot, Stream::Pixels);
    const bool wide = spec.bitDepth == 16;

    // Sky everywhere first: one generator output gives four pixels their sky samples.
    const std::uint16_t* sky = skySamples_.data();
    const std::size_t blocks = pixels_ / 4;
    if (wide) {
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::uint64_t r = mix64(key + (b + 1) * gamma64);
            std::uint8_t* o = out.data() + 8 * b;
            for (int q = 0; q < 4; ++q) {
                const std::uint16_t v = sky[(r >> (16 * q)) & 0xFFFF];
                o[2 * q] = static_cast<std::uint8_t>(v & 0xFF);
                o[2 * q + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
    } else {
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::uint64_t r = mix64(key + (b + 1) * gamma64);
            std::uint8_t* o = out.data() + 4 * b;
            o[0] = static_cast<std::uint8_t>(sky[r & 0xFFFF]);
            o[1] = static_cast<std::uint8_t>(sky[(r >> 16) & 0xFFFF]);
            o[2] = static_cast<std::uint8_t>(sky[(r >> 32) & 0xFFFF]);
            o[3] = static_cast<std::uint8_t>(sky[r >> 48]);
        }
    }
    // 16-bit samples go low byte first, as in the block loop above.
    const auto put = [&](std::size_t i, std::uint16_t v) {
        if (wide) {
            out[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
            out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        } else {
            out[i] = static_cast<std::uint8_t>(v);
        }
    };
    // Up to three pixels remain when the count is not a multiple of four; noiseIndex gives them
    // the draws a further block would.
    for (std::size_t i = blocks * 4; i < pixels_; ++i) put(i, sky[noiseIndex(key, i)]);

    // Then the few pixels the stars and the LED light, redrawn with the same noise index so that
    // a pixel's noise does not depend on what shines on it.
    for (std::size_t k = 0; k < spec.stars.size(); ++k) {
        // The event dims the occulted star alone, while the light fluctuation multiplies all the
        // stars alike. The LED gets neither.
        const SimulatedStar& star = spec.stars[k];
        const double light =
            spec.event.enabled && std::int32_t(k) == spec.event.star ? frame.targetLight : 1.0;
        addSource(frame.stars[k].x, frame.stars[k].y, star.peak * light * frame.lightFactor, star.width);
    }
    if (spec.led.enabled)
        addSource(plan_.ledX, plan_.ledY, spec.led.peak * frame.ledFraction, spec.led.width);

    const double top = wide ? 65535.0 : 255.0;
    const double readVariance = spec.readNoise * spec.readNoise;
    const std::vector<double>& gauss = gaussianTable();
    for (std::uint32_t i : touched_) {
        const double signal = spec.sky + extra_[i];
        // The spread grows with the light: a signal of 140 with read noise 2 has sigma sqrt(140 +
        // 4) = 12, so a draw of 1.5 gives 158.
        const double noisy = signal + std::sqrt(signal + readVariance) * gauss[noiseIndex(key, i)];
        put(i, quantize(noisy * plan_.sampleScale, top));
        // Clears just the pixels that were used, which is far cheaper than wiping the whole
        // buffer. A leftover value would add this frame's light to the next.
        extra_[i] = 0;
    }
    touched_.clear();

    // Goes last, because the stamp overwrites the first samples and the steps above would write
    // over it.
    putFrameStamp(out, frame.stamp);
}

// Describes the recording as the capture computer saw it: start, end, duration and rate come from
// the stamps, clock error and jitter included. The plan must hold at least one frame.
std::string cameraSettingsText(const RecordingPlan& plan) {
    const RecordingSpec& spec = plan.spec;
    const TickTime first = plan.frames.front().stamp;
    const TickTime last = plan.frames.back().stamp;
    const double duration = secondsBetween(first, last);
    const std::size_t count = plan.frames.size();
    // n stamps span n - 1 intervals, so 101 stamps over 4 s make 25 frames per second. A single
    // frame, or stamps that do not advance, fall back to the nominal rate.
    const double rate = count > 1 && duration > 0 ? double(count - 1) / duration : spec.frameRate;
    std::string text;
    const auto line = [&](const std::string& s) { text += s + "\r\n"; };
    line("[" + (spec.instrument.empty() ? std::string("Simulated camera") : spec.instrument) + "]");
    line("Debayer Preview=Off");
    line("Pan=0");
    line("Tilt=0");
    line("Output Format=SER file (*.ser)");
    line("Binning=1");
    line("Capture Area=" + std::to_string(spec.width) + "x" + std::to_string(spec.height));
    line(std::string("Colour Space=") + (spec.bitDepth == 16 ? "MONO16" : "MONO8"));
    line("Temperature=20.0");
    line("High Speed Mode=Off");
    line("Turbo USB=80(Auto)");
    line("Flip=None");
    line("Frame Rate Limit=Maximum");
    line("Gain=300");
    line("Exposure=" + fixed(plan.exposureSeconds * 1000.0, 4) + "ms");
    line("Timestamp Frames=On");
    line("Brightness=0");
    line("SharpCapVersion=" + plan.captureVersion);
    line("StartCapture=" + timeText(first, 'T'));
    line("MidCapture=" + timeText(first + (last - first) / 2, 'T'));
    line("EndCapture=" + timeText(last, 'T'));
    line("Duration=" + fixed(duration, 3) + "s");
    line("FrameCount=" + std::to_string(count));
    line("ActualFrameRate=" + fixed(rate, 3) + "fps");
    line("TimeZone=0");
    return text;
}

// Writes the resolved parameters first, then the event times and one line per frame. Values come
// from the plan, so defaults appear as the numbers actually used, and times are the true ones next
// to the faulty stamps.
std::string truthJson(const RecordingPlan& plan, const std::string& videoName) {
    const RecordingSpec& spec = plan.spec;
    TruthWriter j;
    j.begin('{');
    j.key("video").value(videoName);
    j.newline().key("parameters").begin('{');
    j.key("width").value(spec.width);
    j.key("height").value(spec.height);
    j.key("bitDepth").value(spec.bitDepth);
    // Counts all exposures, dropped ones included, unlike "frameCount" further down: 100 slots
    // with 3 drops make 97 frames.
    j.key("slots").value(spec.frameCount);
    j.key("frameRate").value(spec.frameRate);
    j.key("utcStart").time(spec.utcStart);
    j.key("exposureSeconds").value(plan.exposureSeconds);
    j.key("sampleScale").value(plan.sampleScale);
    j.key("sky").value(spec.sky);
    j.key("readNoise").value(spec.readNoise);
    j.key("driftXPerSecond").value(spec.driftXPerSecond);
    j.key("driftYPerSecond").value(spec.driftYPerSecond);
    j.key("seed").value(spec.seed);
    // This group and each frame's "lightFactor" are left out together when there is no
    // fluctuation; a reader should take the factor as 1 then.
    if (spec.fluxNoise > 0) {
        j.key("fluxNoise").begin('{');
        j.key("sigma").value(spec.fluxNoise);
        j.key("correlation").value(spec.fluxNoiseCorrelation);
        j.end('}');
    }
    j.newline().key("stars").begin('[');
    for (const SimulatedStar& s : spec.stars) {
        j.begin('{');
        j.key("x").value(s.x);
        j.key("y").value(s.y);
        j.key("peak").value(s.peak);
        j.key("flux").value(starFlux(s));
        j.key("width").value(s.width);
        j.end('}');
    }
    j.end(']');
    j.newline().key("led").begin('{');
    j.key("enabled").value(spec.led.enabled);
    j.key("x").value(plan.ledX);
    j.key("y").value(plan.ledY);
    j.key("peak").value(spec.led.peak);
    j.key("width").value(spec.led.width);
    j.key("onSeconds").value(spec.led.onSeconds);
    j.end('}');
    const SimulatedOccultation& e = spec.event;
    j.newline().key("occultation").begin('{');
    j.key("enabled").value(e.enabled);
    j.key("star").value(e.star);
    j.key("magnitudeDrop").value(e.magnitudeDrop);
    // The share of the star's full light that is left during the event: a drop of 2.5 magnitudes
    // gives 0.1.
    j.key("remainingFraction").value(std::pow(10.0, -0.4 * e.magnitudeDrop));
    j.key("distanceKm").value(e.distanceKm);
    j.key("velocityKmPerSecond").value(e.velocityKmPerSecond);
    j.key("wavelengthNm").value(e.wavelengthNm);
    j.key("starKelvin").value(e.starKelvin);
    j.key("starDiameterMas").value(e.starDiameterMas);
    j.key("limbDarkening").value(e.limbDarkening);
    j.key("fresnelScaleKm").value(plan.fresnelScaleKm);
    j.end('}');
    j.newline().key("timing").begin('{');
    j.key("clockOffsetSeconds").value(spec.clockOffsetSeconds);
    j.key("stampJitterMs").value(spec.stampJitterMs);
    j.key("stampsMarkEnd").value(spec.stampsMarkEnd);
    j.key("captureVersion").value(plan.captureVersion);
    j.end('}');
    j.key("observer").value(spec.observer);
    j.key("instrument").value(spec.instrument);
    j.key("telescope").value(spec.telescope);
    j.end('}');
    j.newline().key("disappearance").time(plan.disappearance);
    j.newline().key("reappearance").time(plan.reappearance);
    j.newline().key("frameCount").value(static_cast<std::int64_t>(plan.frames.size()));
    j.key("droppedSlots").begin('[');
    for (std::int32_t s : plan.droppedSlots) j.value(s);
    j.end(']');
    j.newline().key("frames").begin('[');
    for (std::size_t i = 0; i < plan.frames.size(); ++i) {
        const SimulatedFrame& f = plan.frames[i];
        j.newline().begin('{');
        // "index" is the place in the video and "slot" the exposure it came from. If slot 2 was
        // dropped, index 2 carries slot 3.
        j.key("index").value(static_cast<std::int64_t>(i));
        j.key("slot").value(f.slot);
        j.key("exposureStart").value(static_cast<std::int64_t>(f.exposureStart));
        j.key("exposureEnd").value(static_cast<std::int64_t>(f.exposureEnd));
        j.key("stamp").value(static_cast<std::int64_t>(f.stamp));
        j.key("ledFraction").value(f.ledFraction);
        j.key("targetLight").value(f.targetLight);
        if (spec.fluxNoise > 0) j.key("lightFactor").value(f.lightFactor);
        j.key("stars").begin('[');
        // One [x, y] pair per star at mid-exposure, in the order of the "stars" list under
        // "parameters".
        for (const StarPosition& p : f.stars) j.begin('[').value(p.x).value(p.y).end(']');
        j.end(']');
        j.end('}');
    }
    j.newline().end(']');
    j.newline().end('}');
    return j.take() + "\n";
}

// Swaps the last extension alone: "run.ser" gives "run.truth.json".
std::filesystem::path truthPathFor(const std::filesystem::path& videoPath) {
    std::filesystem::path p = videoPath;
    p.replace_extension(".truth.json");
    return p;
}

namespace {

Status writeSer(const std::filesystem::path& path, const RecordingPlan& plan) {
    const RecordingSpec& spec = plan.spec;
    SerHeader h;
    h.fileId = "LUCAM-RECORDER";
    h.imageWidth = spec.width;
    h.imageHeight = spec.height;
    h.pixelDepthPerPlane = spec.bitDepth;
    h.littleEndian = 1;
    h.frameCount = static_cast<std::int32_t>(plan.frames.size());
    h.observer = spec.observer;
    h.instrument = spec.instrument;
    h.telescope = spec.telescope;
    // The capture clock's time of the first frame; the simulated computer keeps UTC.
    h.startTimeLocal = plan.frames.front().stamp;
    h.startTimeUtc = plan.frames.front().stamp;

    SerWriter writer(path, h);
    if (auto s = writer.open(); !s) return s;
    FrameRenderer renderer(plan);
    // One buffer serves all the frames, since render overwrites the whole of it.
    std::vector<std::uint8_t> frame(renderer.frameBytes());
    for (std::size_t i = 0; i < plan.frames.size(); ++i) {
        renderer.render(i, frame);
        if (auto s = writer.appendFrame(frame); !s) return s;
    }
    // Reached after every frame was accepted; an earlier failure returns its own error without
    // finishing the file.
    return writer.finish();
}

// Members carry the capture clock's start, middle and end of each exposure in their headers (the
// clock errs as it does for the stamps); the pixels hold no stamp.
Status writeFits(const std::filesystem::path& firstMember, const RecordingPlan& plan, bool endAsOb2) {
    const RecordingSpec& spec = plan.spec;
    // The name must parse as a member name, as the result is used below without a test.
    // simulatedVideoPath builds such a name before this is called.
    const auto member = parseFitsMemberName(pathText(firstMember.filename()));
    FrameRenderer renderer(plan);
    std::vector<std::uint8_t> frame(renderer.frameBytes());
    for (std::size_t i = 0; i < plan.frames.size(); ++i) {
        const SimulatedFrame& f = plan.frames[i];
        renderer.render(i, frame);
        // The stamp the renderer put into the first samples is not part of a FITS image.
        std::fill_n(frame.begin(), std::min<std::size_t>(8, frame.size()), frame.size() > 8 ? frame[8] : 0);
        // The stamp's distance from the edge it marks, that is, offset plus jitter. Adding it to
        // both ends shifts the exposure in the headers without changing its length.
        const TickTime clockError = f.stamp - (spec.stampsMarkEnd ? f.exposureEnd : f.exposureStart);
        FitsMemberHeader header;
        header.width = spec.width;
        header.height = spec.height;
        header.bitDepth = spec.bitDepth;
        header.start = f.exposureStart + clockError;
        header.end = f.exposureEnd + clockError;
        header.mid = header.start + (header.end - header.start) / 2;
        header.endAsOb2 = endAsOb2;
        header.exposureSeconds = plan.exposureSeconds;
        header.instrument = spec.instrument;
        header.software = "Orvanta simulator";
        // Members are numbered by index without gaps, so a dropped exposure shows in the header
        // times and not in the file names.
        const auto path = firstMember.parent_path() /
                          fitsMemberFileName(member->prefix, static_cast<std::int32_t>(i), member->extension);
        if (auto s = writeFitsMember(path, header, frame); !s) return s;
    }
    return {};
}

Status writeAvi(const std::filesystem::path& path, const RecordingPlan& plan) {
    const RecordingSpec& spec = plan.spec;
    // Checked before the writer is created, so a refused depth starts no file.
    if (spec.bitDepth != 8)
        return makeError(ErrorKind::Unsupported, "AVI recordings are written with 8-bit samples; ask for depth 8");
    // FFV1 is lossless, so the samples and the stamp drawn into them survive encoding. The file
    // runs at the nominal rate, which means that drops can be seen from the stamps but not from
    // the playback times.
    auto writer = MediaWriter::create(path, spec.width, spec.height, spec.frameRate, MediaCodec::Ffv1);
    if (!writer) return writer.error();
    FrameRenderer renderer(plan);
    std::vector<std::uint8_t> frame(renderer.frameBytes());
    for (std::size_t i = 0; i < plan.frames.size(); ++i) {
        renderer.render(i, frame);
        if (auto s = (*writer)->writeGreyFrame(frame); !s) return s;
    }
    return (*writer)->finish();
}

} // namespace

// For FITS the result is the path of member 0: a member name keeps its prefix and extension and is
// renumbered, while any other name has its extension replaced and "_" put before the number. Other
// formats use the path as given.
std::filesystem::path simulatedVideoPath(const std::filesystem::path& path, RecordingFormat format) {
    if (format != RecordingFormat::Fits) return path;
    const std::string name = pathText(path.filename());
    if (auto member = parseFitsMemberName(name))
        return path.parent_path() / fitsMemberFileName(member->prefix, 0, member->extension);
    std::string stem = pathText(path.stem());
    stem += '_';
    return path.parent_path() / fitsMemberFileName(stem, 0, ".fits");
}

// Plans, writes the video, then the side files. Those follow a video that was written completely;
// if one of them fails, its error is returned and the video stays on disk.
Status writeSimulatedRecording(const std::filesystem::path& path, const RecordingSpec& spec,
                               const SimulationFiles& files) {
    auto planned = planRecording(spec);
    if (!planned) return planned.error();
    const RecordingPlan& plan = *planned;
    // The side files below are named from this path too, so for FITS they go with the first member
    // and not with the name the caller gave.
    const std::filesystem::path video = simulatedVideoPath(path, files.format);
    Status written = files.format == RecordingFormat::Fits  ? writeFits(video, plan, files.fitsEndAsOb2)
                     : files.format == RecordingFormat::Avi ? writeAvi(video, plan)
                                                            : writeSer(video, plan);
    if (!written) return written;

    if (files.cameraSettings)
        if (auto s = writeFileAtomically(cameraSettingsPathFor(video), cameraSettingsText(plan)); !s) return s;
    // An empty path means that no truth file is wanted.
    if (!files.truthPath.empty())
        if (auto s = writeFileAtomically(files.truthPath, truthJson(plan, pathText(video.filename()))); !s)
            return s;
    return {};
}

} // namespace orv
