#pragma once

// The pieces every light-curve reader shares: lines, fields, numbers, times and dates read from
// hostile text. Nothing here allocates per line except where a caller keeps the result.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "video/TickTime.h"

namespace orv::lightcurve {

// The most fields a row may hold: more than any measuring program writes, few enough that a
// hostile column line cannot ask for millions of columns.
inline constexpr std::size_t maxFields = 4096;

struct Line {
    std::string_view text; // without its line end
    std::int32_t number = 0; // 1-based
};

// Walks the lines of a text: "\n", "\r\n" and a lone "\r" each end one. A copy keeps its place,
// so a reader can look ahead and come back.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool next(Line& line);
    bool atEnd() const { return pos_ >= text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::int32_t number_ = 0;
};

std::string_view trim(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool startsWithNoCase(std::string_view s, std::string_view prefix);
bool isBlank(std::string_view s);

// Splits a line at every `separator` (each field trimmed of spaces and tabs) into `out`. False
// when the line has more than maxFields fields.
bool splitAt(std::string_view line, char separator, std::vector<std::string_view>& out);
// Splits a line at runs of spaces and tabs.
bool splitWhite(std::string_view line, std::vector<std::string_view>& out);

// A decimal number written with a '.' (an optional sign, digits, an optional exponent). NaN,
// infinities, empty text and numbers beyond the double range are not numbers.
std::optional<double> parseNumber(std::string_view s);

// Whether a number's text is a whole number ("12", "2.00").
bool isWholeNumberText(std::string_view s);

// A time of day "hh:mm:ss[.fffffff...]", optionally in square brackets, as ticks from midnight.
// Hours 0..23 (one or two digits), minutes and seconds 0..59; decimals past the seventh are
// rounded away.
std::optional<std::int64_t> parseTimeOfDay(std::string_view s);

// A date "YYYY-MM-DD" as the TickTime of its midnight.
std::optional<TickTime> parseDate(std::string_view s);

// An ISO 8601 date and time, "YYYY-MM-DDThh:mm:ss.sss" or the same with a space for the 'T' (or
// the separator of a table whose date and time are columns of their own), an optional 'Z' or
// "+00:00" at the end.
std::optional<TickTime> parseIsoDateTime(std::string_view s);

// A non-negative decimal "I.FFF..." as its whole part and its fraction in units of 1e-12, read
// from the digits (no binary rounding). Null for anything else or a whole part beyond 1e12.
struct Decimal {
    bool negative = false;
    std::int64_t whole = 0;
    std::int64_t picoFraction = 0; // 0 .. 999'999'999'999
};
std::optional<Decimal> parseDecimal(std::string_view s);

// A Julian date or a modified Julian date as a TickTime; null outside years 1..9999.
std::optional<TickTime> julianDateTicks(const Decimal& jd);
std::optional<TickTime> modifiedJulianDateTicks(const Decimal& mjd);
// A count of seconds as ticks (the fraction rounded to the tick); null beyond about 29,000 years.
std::optional<std::int64_t> secondsTicks(const Decimal& seconds);

// A piece of the file's text fit for a message: control bytes shown as '?', cut to 40 bytes.
std::string shown(std::string_view s);

// "line N: what".
Error lineError(std::int32_t line, const std::string& what);

// A time of day as "[hh:mm:ss.sssssss]" with trailing zeros of the fraction dropped (one kept).
std::string timeOfDayText(std::int64_t ticks);

} // namespace orv::lightcurve
