/*
 * Turns a parsed light curve into a series with a start, middle and end for each exposure, then
 * writes that series into the measurement state as a finished run. Preparation picks the target
 * and reference columns, estimates the frame interval, gives each row a place in the exposure
 * sequence and shifts the times by the offset and by what they mark. Installation relies on the
 * series having passed preparation, since it indexes its vectors by row and divides by its
 * interval without checking. The rest parses dates and times of day, words the report texts and
 * finds rows by frame number or time.
 */
#include "lightcurve/LightCurveLoad.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Numeric.h"
#include "base/FileIo.h"

namespace orv {

namespace {

// A gap longer than this many exposures is no gap but another recording.
constexpr std::int64_t largestGap = 1'000'000;

// Reads plain digits as a number and yields nothing for other text. The cap of six digits keeps
// the value far inside int, so the loop needs no overflow test; seven digits or more are treated
// as a name.
std::optional<int> columnNumber(const std::string& text) {
    int v = 0;
    if (text.empty() || text.size() > 6) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The column `wanted` names: a flux column's name as written, or as written without PyMovie's
// "signal-" prefix, or the number of a signal column counted from 1.
Result<int> findColumn(const LightCurveFile& file, const std::string& wanted) {
    // A number is settled here and does not fall through to the names: "2" means the second signal
    // column even if a column is called "2", and "0" is refused.
    if (auto n = columnNumber(wanted)) {
        if (*n >= 1 && std::size_t(*n) <= file.signalColumns.size()) return file.signalColumns[std::size_t(*n - 1)];
        return makeError(ErrorKind::BadFormat, "there is no signal column " + wanted + ": the file has " +
                                                   std::to_string(file.signalColumns.size()));
    }
    // This searches the flux columns, not just the signals, so a background column can be chosen
    // by its name though not by number. The first match in file order wins.
    for (std::size_t c = 0; c < file.columnNames.size(); ++c)
        if (file.columnNames[c] == wanted || file.columnNames[c] == "signal-" + wanted) return int(c);
    std::string names;
    for (int c : file.signalColumns) {
        if (!names.empty()) names += ", ";
        names += file.columnNames[std::size_t(c)];
    }
    return makeError(ErrorKind::BadFormat, "there is no column \"" + wanted + "\"; the signal columns are " + names);
}

// Takes its own copy because nth_element reorders the values. With an even count the lower middle
// value is the largest of the part before m: for {4, 1, 3, 2}, m is 2, v[2] becomes 3, the largest
// before it is 2, and the result is 2.5.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    const std::size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(m), v.end());
    double mid = v[m];
    if (v.size() % 2 == 0) mid = 0.5 * (mid + *std::max_element(v.begin(), v.begin() + std::ptrdiff_t(m)));
    return mid;
}

std::string signedMs(double ms) {
    std::string text = fixed(ms, 1);
    if (ms >= 0) text.insert(text.begin(), '+');
    return text;
}

// Checks the bounds before reading. On a non-digit it returns false with `out` already partly
// filled, so callers use the value after success alone.
bool digitsAt(std::string_view t, std::size_t from, std::size_t count, int& out) {
    if (from + count > t.size()) return false;
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        out = out * 10 + (t[i] - '0');
    }
    return true;
}

} // namespace

std::optional<TickTime> parseDateText(std::string_view t) {
    int y = 0, m = 0, d = 0;
    // The length test stands first because the tests after it index fixed positions;
    // short-circuiting keeps them inside the text.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !digitsAt(t, 0, 4, y) || !digitsAt(t, 5, 2, m) ||
        !digitsAt(t, 8, 2, d))
        return std::nullopt;
    if (y < 1 || m < 1 || m > 12 || d < 1) return std::nullopt;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 and 2024 are leap years, 1900 and 2023 are not, so "2023-02-29" is
    // refused on the next line.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
    return partsToTicks(y, m, d, 0, 0, 0.0);
}

// The fixed layout needs two digits in each field, and a seconds field of 60 is refused. For
// "[12:00:01.25]" the brackets go, 43201 whole seconds give 432010000000 ticks, and the fraction
// adds 2 x 1000000 and 5 x 100000, making 432012500000.
std::optional<std::int64_t> parseTimeOfDayText(std::string_view t) {
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
    int h = 0, m = 0, s = 0;
    if (t.size() < 8 || t[2] != ':' || t[5] != ':' || !digitsAt(t, 0, 2, h) || !digitsAt(t, 3, 2, m) ||
        !digitsAt(t, 6, 2, s) || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    std::int64_t ticks = ((std::int64_t(h) * 60 + m) * 60 + s) * 10'000'000;
    if (t.size() > 8) {
        // A point must be followed by one to seven digits (16 characters at most). The seventh
        // digit is worth one tick, so a finer fraction could not be held and is refused rather
        // than rounded.
        if (t[8] != '.' || t.size() == 9 || t.size() > 16) return std::nullopt;
        std::int64_t scale = 1'000'000;
        for (std::size_t i = 9; i < t.size(); ++i, scale /= 10) {
            if (t[i] < '0' || t[i] > '9') return std::nullopt;
            ticks += std::int64_t(t[i] - '0') * scale;
        }
    }
    return ticks;
}

std::string LightCurveSeries::description() const {
    std::string who = program.empty() ? std::string(lightCurveFormName(form)) : program;
    std::string text = who + " light curve " + fileName + ", column " + targetName + "; times mark the " +
                       stampPointName(stamps) + " of each exposure (";
    // The order of the tests follows the precedence in prepareLightCurve: the observer's word
    // hides the file's, even when both flags are set.
    text += stampsGiven ? "as given" : stampsFromFile ? "as the file says" : std::string("what ") + who + " means";
    text += "), exposure " + fixed(exposureMs, 2) + " ms" + (exposureGiven ? "" : " (the median interval)");
    text += ", interval " + fixed(intervalMs, 3) + " ms";
    if (offsetMs != 0) text += ", offset " + signedMs(offsetMs) + " ms";
    return text;
}

std::string LightCurveSeries::remark() const {
    std::string text = "Light curve " + fileName + " measured in " +
                       (program.empty() ? std::string("another program") : program);
    text += ", times at the exposure's " + std::string(stampPointName(stamps));
    if (offsetMs != 0) text += ", offset " + signedMs(offsetMs) + " ms applied";
    return text;
}

Result<LightCurveSeries> prepareLightCurve(const LightCurveFile& file, const std::string& fileName,
                                           const LightCurveLoadOptions& options) {
    const std::size_t n = file.times.size();
    // Two rows are the least that give a step, and so an interval.
    if (n < 2 || file.columns.empty() || file.signalColumns.empty())
        return makeError(ErrorKind::BadFormat, "the light curve has fewer than two rows or no signal column");
    // Equal lengths let the rest of the code index the chosen columns with the row number of the
    // times.
    for (const auto& c : file.columns)
        if (c.size() != n) return makeError(ErrorKind::BadFormat, "the light curve's columns differ in length");
    // Below, the times are used as absolute instants; a count from an unknown midnight would yield
    // wrong UTC times.
    if (!file.datedTimes)
        return makeError(ErrorKind::BadFormat, "the light curve's times have no date: give the date of its first line");

    LightCurveSeries s;
    s.form = file.form;
    s.program = file.program;
    s.fileName = fileName;
    s.timeBaseMs = file.timeBaseMs;

    int target = file.signalColumns.front();
    if (options.column) {
        auto found = findColumn(file, *options.column);
        if (!found) return found.error();
        target = *found;
    }
    s.targetName = file.columnNames[std::size_t(target)];
    s.target = file.columns[std::size_t(target)];
    for (const std::string& r : options.references) {
        auto found = findColumn(file, r);
        if (!found) return found.error();
        // The target takes object 1, so the reference about to be added becomes object size + 2.
        // If objectCount were 4, three references would fit and the fourth would be refused.
        if (s.references.size() + 2 > std::size_t(objectCount))
            return makeError(ErrorKind::BadFormat, "at most " + std::to_string(objectCount - 1) + " references");
        s.referenceNames.push_back(file.columnNames[std::size_t(*found)]);
        s.references.push_back(file.columns[std::size_t(*found)]);
    }

    // The frame interval: first the median step between consecutive times (gaps are few), which
    // places every row in the sequence of exposures; then the line through the times against
    // those places, which the times' rounding (0.1 ms in most files) does not move as it moves
    // single steps.
    std::vector<double> steps;
    steps.reserve(n - 1);
    for (std::size_t i = 1; i < n; ++i) steps.push_back(double(file.times[i] - file.times[i - 1]));
    const double intervalTicks = median(steps);
    // Written as a negated comparison so that a NaN is refused too. A positive value is required
    // by the division in the loop below.
    if (!(intervalTicks > 0)) return makeError(ErrorKind::BadFormat, "the light curve's times leave no interval");
    s.place.resize(n);
    std::int64_t place = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double between = double(file.times[i] - file.times[i - 1]) / intervalTicks;
        // The step is rounded to whole intervals. With a median of 400000 ticks, a step of 1201000
        // gives 3.0025, so the place moves on by 3 and a gap of 2 missing exposures is noted. The
        // floor of 1 keeps a step shorter than half an interval from giving two rows the same
        // place.
        const std::int64_t count = std::max<std::int64_t>(1, nearest(between));
        // The place is summed in 64 bits and compared with the 32-bit limit before it is narrowed
        // below.
        if (count > largestGap || place + count > std::numeric_limits<std::int32_t>::max())
            return makeError(ErrorKind::BadFormat, "line " + std::to_string(file.lineNumbers[i]) + ": a gap of " +
                                                       fixed(between, 0) +
                                                       " frame intervals is too long to be missing exposures");
        if (count > 1) s.gaps.push_back({std::int32_t(i - 1), std::int32_t(i), count - 1});
        place += count;
        s.place[i] = std::int32_t(place);
    }
    s.intervalMs = intervalTicks / double(ticksPerMillisecond);
    {
        // Least-squares slope of time against place. For times 0, 33.3, 66.7 and 100.1 ms at
        // places 0 to 3, sxy is 166.85 and sxx is 5, giving 33.37 ms where the median step says
        // 33.4. Times are counted from the first row because a double holds whole ticks exactly
        // only up to 2^53, about 28.5 years of them.
        double sx = 0, sy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sx += double(s.place[i]);
            sy += double(file.times[i] - file.times[0]);
        }
        const double mx = sx / double(n), my = sy / double(n);
        double sxy = 0, sxx = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = double(s.place[i]) - mx;
            sxy += dx * (double(file.times[i] - file.times[0]) - my);
            sxx += dx * dx;
        }
        const double slope = sxx > 0 ? sxy / sxx : 0;
        // Far from the median step the places were wrong to begin with; the median stands then.
        if (slope > 0.5 * intervalTicks && slope < 1.5 * intervalTicks) s.intervalMs = slope / double(ticksPerMillisecond);
    }

    s.exposureMs = s.intervalMs;
    if (options.exposureMs) {
        // An exposure up to 0.1 % over the interval is accepted to allow for rounding and then cut
        // to the interval: with 33.367 ms, a given 33.4 passes and is stored as 33.367. The
        // negated comparison also refuses NaN.
        if (!(*options.exposureMs > 0) || *options.exposureMs > s.intervalMs * 1.001)
            return makeError(ErrorKind::BadFormat, "the exposure " + fixed(*options.exposureMs, 3) +
                                                       " ms is not a time up to the frame interval of " +
                                                       fixed(s.intervalMs, 3) + " ms");
        s.exposureMs = std::min(*options.exposureMs, s.intervalMs);
        s.exposureGiven = true;
    }
    // Later sources overrule earlier ones: the form's default, then the file's statement, then the
    // observer's choice.
    s.stamps = defaultStampPoint(file.form);
    if (file.stamps) {
        s.stamps = *file.stamps;
        s.stampsFromFile = true;
    }
    if (options.stamps) {
        s.stamps = *options.stamps;
        s.stampsGiven = true;
    }
    // The limit of 1e7 ms is 10000 seconds, a little under three hours. NaN needs the isfinite
    // test, since a comparison with it is false and would let it through.
    if (!std::isfinite(options.offsetMs) || std::fabs(options.offsetMs) > 1e7)
        return makeError(ErrorKind::BadFormat, "the offset must be a time in milliseconds");
    s.offsetMs = options.offsetMs;

    const std::int64_t exposure = nearest(s.exposureMs * double(ticksPerMillisecond));
    const std::int64_t offset = nearest(s.offsetMs * double(ticksPerMillisecond));
    // Ticks from an exposure's start to the instant its time marks. With an exposure of 400000
    // ticks this is 0, 200000 or 400000, and the loop steps back by that much to reach the start.
    const std::int64_t before = s.stamps == StampPoint::Start ? 0 : s.stamps == StampPoint::Mid ? exposure / 2 : exposure;
    s.start.resize(n);
    s.mid.resize(n);
    s.end.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const TickTime t = addTicks(file.times[i], offset);
        s.start[i] = addTicks(t, -before);
        // Uses the same halved value as `before`, so when the times mark the middle, an odd number
        // of ticks does not shift the result by one.
        s.mid[i] = addTicks(s.start[i], exposure / 2);
        s.end[i] = addTicks(s.start[i], exposure);
        // The middle lies between start and end, so checking the two ends covers it.
        if (!isValidTickTime(s.start[i]) || !isValidTickTime(s.end[i]))
            return makeError(ErrorKind::BadFormat,
                             "line " + std::to_string(file.lineNumbers[i]) + ": the time is outside the calendar");
    }
    s.frameNumbers = file.frameNumbers;
    s.lineNumbers = file.lineNumbers;
    return s;
}

// A plain scan, so the frame numbers need not be in order. On a tie the earlier row stays, because
// a later one must be strictly nearer; a NaN `frame` is near nothing and gives -1.
std::int32_t rowOfFrameNumber(const LightCurveSeries& series, double frame) {
    std::int32_t best = -1;
    double distance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < series.frameNumbers.size(); ++i) {
        const double d = std::fabs(series.frameNumbers[i] - frame);
        if (d < distance) {
            distance = d;
            best = std::int32_t(i);
        }
    }
    return best;
}

// The binary search needs the middles in rising order, which they take from the file's times
// because each row is shifted by the same amount. A time before the first or after the last middle
// gives that end row, and an empty series gives -1.
std::int32_t rowNearestTime(const LightCurveSeries& series, TickTime t) {
    if (series.mid.empty()) return -1;
    const auto it = std::lower_bound(series.mid.begin(), series.mid.end(), t);
    if (it == series.mid.begin()) return 0;
    if (it == series.mid.end()) return std::int32_t(series.mid.size() - 1);
    const auto i = std::int32_t(it - series.mid.begin());
    // A tie goes to the earlier row: between middles 100 and 140, time 120 gives the row at 100
    // and time 121 the row at 140.
    return (*it - t) < (t - *(it - 1)) ? i : i - 1;
}

// First replaces the source and clears camera settings and objects, then fills one record per row,
// and last sets the state-wide timing, step flags and ranges. The records are allocated for n rows
// before the loop asks for them.
void installLightCurve(MeasurementState& state, const LightCurveSeries& series, const std::filesystem::path& path) {
    const auto n = static_cast<std::int32_t>(series.rows());
    FrameSource source;
    source.videoKind = VideoKind::LightCurve;
    source.videoPath = path;
    source.videoFolder = path.parent_path();
    source.frameCount = n;
    state.source = std::move(source);
    state.cameraSettings = CameraSettings{};
    state.cameraSettingsRead = false;
    state.settingsPathOverride.clear();
    state.allocateFrames(n);
    state.resetObjects();
    state.cloudCorrected = false;

    // The file gives one value per star and frame, so it stands in for the net signal, the PSF
    // flux and the aperture sum alike.
    const auto sample = [](ObjectFrameResult& r, double value) {
        r.netSignal = value;
        r.psfFlux = value;
        r.apertureSum = value;
        r.apertureCount = 1; // a stored measurement, as the exports tell one
    };
    for (std::int32_t i = 0; i < n; ++i) {
        FrameRecord& f = state.frameRecord(i);
        const auto k = std::size_t(i);
        // The place, not the row, becomes the sequence number, so missing exposures show as a
        // jump: rows 4 and 5 around a gap of two may carry 4 and 7.
        f.sequenceNumber = series.place[k];
        // Picks back the instant the file's times mark, so the stamp equals the file's time plus
        // the offset.
        f.stampTime = f.stampCopyTime = series.stamps == StampPoint::Start ? series.start[k]
                                        : series.stamps == StampPoint::Mid ? series.mid[k]
                                                                           : series.end[k];
        f.stampFault = StampUsable;
        f.stampParts = f.copyParts = makeTimeParts(f.stampTime);
        f.sequenceTime = f.exposureEndTime = series.end[k];
        f.exposureStartTime = series.start[k];
        f.exposureMidTime = series.mid[k];
        f.startParts = makeTimeParts(f.exposureStartTime);
        f.midParts = makeTimeParts(f.exposureMidTime);
        // Reads the previous record's stamp, which is why the rows are filled in ascending order.
        // The first row has no predecessor and gets no interval here.
        if (i > 0) f.stampInterval = tickDifference(f.stampTime, state.frameRecord(i - 1).stampTime);
        f.measured = 1;
        sample(f.object(1), series.target[k]);
        for (std::size_t r = 0; r < series.references.size(); ++r) sample(f.object(int(r) + 2), series.references[r][k]);
    }
    // The flag goes on the first row after the gap, where the sequence number jumps.
    for (const LightCurveGap& g : series.gaps) state.frameRecord(g.after).dropFlag = 1;

    state.setDefined(true, 1);
    state.selectObject(1);
    for (std::size_t r = 0; r < series.references.size(); ++r) state.setDefined(true, int(r) + 2);
    state.videoLoaded = true;
    state.noStarYet = false;
    state.initialisePositions = false;
    // Zero is stored unless an exposure shorter than the interval was given: with an interval of
    // 40 ms, a given 20 is stored as 20, while a given 40 or none leaves 0.
    state.exposureMs = series.exposureGiven && series.exposureMs < series.intervalMs ? series.exposureMs : 0;
    state.openIntervalMs = state.fittedIntervalMs = series.intervalMs;
    // Preparation has ensured a positive interval, so the division holds; 40 ms gives 25 frames
    // per second.
    state.openFrameRate = 1000.0 / series.intervalMs;
    state.fittedIntervalSeMs = 0;
    state.timeState = TimeState::Corrected;
    state.measureMode = MeasureMode::Measured;
    state.graphContent = GraphContent::LightCurve;
    // Flags are reset first so that those of an earlier run do not survive beside the ones set
    // here.
    state.stepFlags = StepFlags{};
    state.stepFlags.preliminaryDone = true;
    state.stepFlags.ledPartial = true;
    state.stepFlags.ledDone = true;
    state.stepFlags.measureDone = true;
    RunRange& run = state.runRange;
    // Both ends are inclusive row indices: 101 rows give a run from 0 to 100 with its centre and
    // event frame at 50. The graph range copies these values, so it is set after them.
    run.runStart = 0;
    run.runEnd = n - 1;
    run.eventFrame = run.runCentre = static_cast<std::int32_t>(nearest((run.runStart + run.runEnd) * 0.5));
    state.graphRange = GraphRange{};
    state.graphRange.firstFrame = run.runStart;
    state.graphRange.lastFrame = run.runEnd;
    state.graphRange.centreFrame = run.eventFrame;
}

} // namespace orv
