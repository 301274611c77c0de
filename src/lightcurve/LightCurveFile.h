#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "video/TickTime.h"

namespace orv {

// A light curve measured by another program (or exported by this one), read from its text file.
// One reader per form; each treats its text as hostile and refuses it with the file's line number.

enum class LightCurveForm {
    PyMovie, // "# PyMovie Version ..." comments, then FrameNum,timeInfo,signal-NAME,...
    Tangra,  // a few lines of text about Tangra, then FrameNo,Time (UT),Signal (1),Background (1),...
    Timing,  // the "#"-commented FrameNum,timeInfo form PyOTE reads and this program exports
    Table,   // a plain table: a time column and flux columns split by white space, commas or semicolons
};

// Which instant of each exposure a light curve's times mark.
enum class StampPoint { Start, Mid, End };

// How a plain table wrote its times (the other forms always write [hh:mm:ss.ssss]).
enum class TableTimeForm { TimeOfDay, JulianDate, ModifiedJulianDate, Seconds, Iso };

struct LightCurveReadOptions {
    // The date of the first line, for times of day when the file gives none (--date).
    std::optional<TickTime> date; // midnight of that day
    // Seconds in a plain table count from this instant (--epoch); without it they are seconds of
    // the day.
    std::optional<TickTime> epoch;
};

struct LightCurveFile {
    LightCurveForm form = LightCurveForm::Table;
    std::string program;      // who measured it: "PyMovie 3.8.2", "Tangra 3.7.5", "Orvanta 2.0.0", "" when unsaid
    std::string source;       // what the file says was measured (PyMovie's "# source:"), may be empty
    std::vector<std::string> header; // the lines before the column line, as written (line ends removed)

    // The flux columns, in the file's order (the frame number and the time are not among them).
    // For Tangra without background subtraction, a "Signal (k)" column already holds signal minus
    // background. Every column has one value per row.
    std::vector<std::string> columnNames;
    std::vector<std::vector<double>> columns;
    // Indices into `columns` of the columns that are a star's signal (PyMovie's signal-*, Tangra's
    // signals, the timing form's signal-*, every flux column of a table), in file order. The first
    // is the target unless the user names another.
    std::vector<int> signalColumns;

    // One entry per row (frame), in file order.
    std::vector<std::int32_t> lineNumbers; // the row's 1-based line in the file
    std::vector<double> frameNumbers;      // the file's own frame numbers; the row's place (0, 1, ...) when none,
                                           // rows left out (skippedLines) counted
    bool hasFrameNumbers = false;
    // The rows' times in ticks. When `datedTimes` they are absolute (TickTime); otherwise they
    // count from midnight of the first row's day, already rolled past midnight where the times
    // of day wrap (so they only grow).
    std::vector<std::int64_t> times;
    bool datedTimes = false;
    TableTimeForm timeForm = TableTimeForm::TimeOfDay;

    // What the file itself says, where it says it.
    std::optional<TickTime> date;          // midnight of the first row's day (PyMovie's date at frame 0, ...)
    std::optional<StampPoint> stamps;      // what its times mark (this program's own export says so)
    std::optional<double> timeBaseMs;      // the times' own uncertainty (this program's export)
    std::optional<double> exposureMs;      // the exposure, where the file gives one

    // What the reader left out rather than refuse the file. A row whose first signal column is
    // empty (a reading the measuring program could not make) is left out, as a missing frame;
    // a later column with an empty field somewhere is left out whole.
    std::vector<std::int32_t> skippedLines;
    std::vector<std::string> droppedColumns;
};

// Reads a light curve from `text` (the whole file), deciding its form from its lines. Refusals
// name the line: "line 12: the time [12:00:01.2] goes back from the line before", "line 30: 3
// values where the column line has 5", "no column line holding FrameNum" ...
// Times must grow strictly (a time of day that drops by more than 12 hours has passed midnight);
// a file with fewer than two rows, or whose times leave no interval, is refused.
Result<LightCurveFile> readLightCurve(std::string_view text, const LightCurveReadOptions& options = {});

// Reads the file at `path` (at most 256 MiB) and then as above; refusals start with the file's name.
Result<LightCurveFile> readLightCurveFile(const std::filesystem::path& path, const LightCurveReadOptions& options = {});

// Whether `path` is named like a light curve (.csv, .txt, .dat, .tsv in any case): the programs
// open it as one rather than as a video.
bool isLightCurveFileName(const std::filesystem::path& path);

// What each form's writer means by its times when the file does not say: PyMovie, Tangra and
// the timing form mark the start of each exposure (the timing programs take a reading's time as
// the start of its integration); a plain table, the middle.
StampPoint defaultStampPoint(LightCurveForm form);

const char* lightCurveFormName(LightCurveForm form); // "PyMovie", "Tangra", "timing CSV", "table"
const char* stampPointName(StampPoint p);            // "start", "mid", "end"

} // namespace orv
