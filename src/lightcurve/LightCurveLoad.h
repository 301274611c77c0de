#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "lightcurve/LightCurveFile.h"
#include "state/MeasurementState.h"

namespace orv {

// What the observer says about a light curve beside its file.
struct LightCurveLoadOptions {
    std::optional<std::string> column;        // the target: a column's name or its number among the signals (1 = first)
    std::vector<std::string> references;      // comparison stars, the same way
    std::optional<StampPoint> stamps;         // what the times mark; the form's own meaning when not given
    std::optional<double> exposureMs;         // when shorter than the frame interval
    double offsetMs = 0;                      // added to every time (a camera's or time inserter's delay, negated)
};

// Exposures that never reached the file: `count` of them between rows `before` and `after`.
struct LightCurveGap {
    std::int32_t before = 0;
    std::int32_t after = 0;
    std::int64_t count = 0;
};

// A light curve ready to become the run: one frame per row, its exposure's start, middle and end
// in UTC, its place in the sequence of exposures, and the values of the target and references.
struct LightCurveSeries {
    LightCurveForm form = LightCurveForm::Table;
    std::string program;     // who measured it, "" when the file does not say
    std::string fileName;    // the file's name without its folder
    std::string targetName;  // the column taken as the target
    std::vector<std::string> referenceNames;
    StampPoint stamps = StampPoint::Start;
    bool stampsFromFile = false;    // the file says what its times mark
    bool stampsGiven = false;       // the observer said it
    double intervalMs = 0;          // the median interval between consecutive exposures
    double exposureMs = 0;          // the exposure each time stands for (the interval unless given shorter)
    bool exposureGiven = false;
    double offsetMs = 0;
    std::optional<double> timeBaseMs; // the times' own uncertainty, where the file gives it

    std::vector<TickTime> start, mid, end;
    std::vector<std::int32_t> place;      // the exposure's place in the sequence (gaps counted)
    std::vector<double> target;
    std::vector<std::vector<double>> references; // references[r][row]
    std::vector<double> frameNumbers;             // the file's own numbering of the rows
    std::vector<std::int32_t> lineNumbers;
    std::vector<LightCurveGap> gaps;

    std::size_t rows() const { return target.size(); }
    // "PyMovie 3.8.2 light curve event.csv; times mark the start of each exposure (PyMovie's own
    // meaning), exposure 33.37 ms, offset +0.0 ms": what the reports and the Tools memo say.
    std::string description() const;
    // For the reports' remarks: the file, the program and any offset.
    std::string remark() const;
};

// Turns a light curve read from its file into a series. Refused with a reason: a column that is
// not in the file, an exposure longer than the frame interval, a gap too long to count.
Result<LightCurveSeries> prepareLightCurve(const LightCurveFile& file, const std::string& fileName,
                                           const LightCurveLoadOptions& options);

// Midnight of the date "YYYY-MM-DD" (a real calendar day of years 1..9999); nothing for any other text.
std::optional<TickTime> parseDateText(std::string_view text);
// A time of day "hh:mm:ss.sss" (or in square brackets) as ticks from midnight; nothing for any other text.
std::optional<std::int64_t> parseTimeOfDayText(std::string_view text);

// The row whose file frame number is nearest `frame` (-1 when there is none).
std::int32_t rowOfFrameNumber(const LightCurveSeries& series, double frame);
// The row whose exposure middle is nearest `t`.
std::int32_t rowNearestTime(const LightCurveSeries& series, TickTime t);

// Makes `state` hold the series as a finished run with corrected times and no video: one record
// per row, the target in object 1 and the references in objects 2 .., the run over every row.
// The source keeps the file's path and the light-curve kind; nothing reads pixels from it.
void installLightCurve(MeasurementState& state, const LightCurveSeries& series, const std::filesystem::path& path);

} // namespace orv
