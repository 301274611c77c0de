#pragma once

// The readers of the light-curve forms and what they share. readLightCurve picks the reader.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "lightcurve/LightCurveFile.h"
#include "lightcurve/LightCurveText.h"

namespace orv::lightcurve {

// How the times a reader collected are to be turned into the file's times.
enum class RawTimes {
    TimeOfDay, // ticks from midnight; they roll into the next day where they drop by more than 12 hours
    Absolute,  // TickTime
};

// Checks that the rows' times grow, rolls times of day past midnight and dates them (with the
// file's date, else options.date), and fills times, datedTimes and date. Refusals name the line.
Status finishTimes(LightCurveFile& file, const std::vector<std::int64_t>& raw, RawTimes kind,
                   std::optional<TickTime> date);

// A form with a column line (PyMovie, Tangra, the timing form): a frame number, a time of day,
// then value columns, every row split at commas.
struct CsvColumn {
    std::string name;
    std::size_t field = 0;
    bool signal = false;
    std::optional<std::size_t> subtract; // the field whose value is taken from this one (Tangra's background)
};

struct CsvLayout {
    std::size_t fieldCount = 0;
    std::size_t frameField = 0;
    std::size_t timeField = 1;
    std::vector<CsvColumn> columns;
    const char* program = ""; // for messages: "PyMovie", "Tangra"
};

// Reads the rows after the column line into `file` (columns, signalColumns, lineNumbers,
// frameNumbers) and their times of day into `raw`.
Status readCsvRows(LineReader lines, const CsvLayout& layout, LightCurveFile& file, std::vector<std::int64_t>& raw);

// The column line's fields after the frame number and the time as columns: with any "signal-"
// column only those are signals, else every column is.
std::vector<CsvColumn> signalPrefixColumns(const std::vector<std::string_view>& fields);

Result<LightCurveFile> readPyMovie(std::string_view text, const LightCurveReadOptions& options);
Result<LightCurveFile> readTangra(std::string_view text, const LightCurveReadOptions& options);
Result<LightCurveFile> readTiming(std::string_view text, const LightCurveReadOptions& options);
Result<LightCurveFile> readTable(std::string_view text, const LightCurveReadOptions& options);

// Finds the column line: the first line (not a '#' comment) whose first comma-separated field is
// one of `keys`. The lines before it are the header.
struct ColumnLine {
    Line line;
    LineReader rest;             // placed after the column line
    std::vector<std::string> header;
};
std::optional<ColumnLine> findColumnLine(std::string_view text, std::initializer_list<std::string_view> keys);

} // namespace orv::lightcurve
