/*
 * Cuts light-curve text into lines and fields and turns the fields into numbers, tick counts and
 * message text. A reader draws lines from LineReader, splits them into views and hands each field
 * to a parse function, which answers null when the text does not fit. The views point into the
 * caller's text, so that text must outlive them. Julian dates and counts of seconds take two
 * steps: parseDecimal keeps the digits as integers, then a conversion scales them to ticks. Apart
 * from a LineReader's own place, nothing is remembered between calls.
 */
#include "lightcurve/LightCurveText.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <system_error>

namespace orv::lightcurve {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Folds ASCII letters only, so the result does not depend on the locale and other bytes pass
// unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Two digits at s[at], at < s.size() - 1 checked by the caller.
int twoDigitsAt(std::string_view s, std::size_t at) {
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// Checks the bounds as well as the digits, so a true result is what lets twoDigitsAt index the
// same place.
bool digitsAt(std::string_view s, std::size_t at, std::size_t count) {
    if (at + count > s.size()) return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (!isDigit(s[i])) return false;
    return true;
}

// The leading digits of a fraction as a count of 10^-digits units, rounded by the next digit.
// `fraction` holds only digits.
std::int64_t roundedFraction(std::string_view fraction, std::size_t digits) {
    std::int64_t v = 0;
    // Missing digits count as zeros: "5" at 7 digits gives 5000000.
    for (std::size_t i = 0; i < digits; ++i) v = v * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // Rounding can carry to a full unit: "99999995" at 7 digits gives 10000000. Callers must add
    // the result or carry it on.
    if (fraction.size() > digits && fraction[digits] >= '5') ++v;
    return v;
}

} // namespace

bool LineReader::next(Line& line) {
    // A line end at the very end of the text starts no further line, while empty lines in between
    // are returned and numbered.
    if (pos_ >= text_.size()) return false;
    std::size_t stop = pos_;
    while (stop < text_.size() && text_[stop] != '\n' && text_[stop] != '\r') ++stop;
    line.text = text_.substr(pos_, stop - pos_);
    line.number = ++number_;
    pos_ = stop;
    if (pos_ < text_.size()) {
        // "\r\n" must go as a pair, or the "\n" would count as an empty line and shift the later
        // line numbers.
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')
            pos_ += 2;
        else
            pos_ += 1;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[i]) != lower(prefix[i])) return false;
    return true;
}

bool isBlank(std::string_view s) {
    return trim(s).empty();
}

bool splitAt(std::string_view line, char separator, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t start = 0;
    for (;;) {
        // Tested before each push, so exactly maxFields fields still pass and `out` cannot grow
        // beyond that.
        if (out.size() == maxFields) return false;
        const std::size_t at = line.find(separator, start);
        if (at == std::string_view::npos) {
            // The last field is pushed even when empty: "a,,b," gives four fields, and an empty
            // line gives one.
            out.push_back(trim(line.substr(start)));
            return true;
        }
        out.push_back(trim(line.substr(start, at - start)));
        start = at + 1;
    }
}

bool splitWhite(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        if (out.size() == maxFields) return false;
        out.push_back(line.substr(start, i - start));
    }
    return true;
}

std::optional<double> parseNumber(std::string_view s) {
    s = trim(s);
    // from_chars does not accept a leading '+'.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    const std::size_t first = !s.empty() && s[0] == '-' ? 1 : 0;
    // from_chars also takes "nan" and "inf"; a number starts with a digit or a point.
    if (first >= s.size() || !(isDigit(s[first]) || s[first] == '.')) return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The number must use up the whole field, so "12abc" is refused; a value out of range arrives
    // here as an error code.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool isWholeNumberText(std::string_view s) {
    s = trim(s);
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    std::size_t i = 0;
    while (i < s.size() && isDigit(s[i])) ++i;
    // At least one digit must stand before the point: "2." counts as whole, ".0" does not.
    if (i == 0) return false;
    if (i == s.size()) return true;
    if (s[i] != '.') return false;
    for (++i; i < s.size(); ++i)
        if (s[i] != '0') return false;
    return true;
}

std::optional<std::int64_t> parseTimeOfDay(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = trim(s.substr(1, s.size() - 2));
    std::size_t hourDigits = 0;
    while (hourDigits < s.size() && hourDigits < 3 && isDigit(s[hourDigits])) ++hourDigits;
    // The count above stops at three, enough to tell that the hour is too long.
    if (hourDigits < 1 || hourDigits > 2) return std::nullopt;
    const std::size_t m = hourDigits + 1; // minutes start
    // The length is tested first, which keeps the indexing after it in range. For "4:31:09", m is
    // 2 and the least length is 7.
    if (s.size() < m + 5 || s[hourDigits] != ':' || !digitsAt(s, m, 2) || s[m + 2] != ':' || !digitsAt(s, m + 3, 2))
        return std::nullopt;
    const int hours = hourDigits == 1 ? s[0] - '0' : twoDigitsAt(s, 0);
    const int minutes = twoDigitsAt(s, m);
    const int seconds = twoDigitsAt(s, m + 3);
    if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    std::int64_t ticks = hours * ticksPerHour + minutes * ticksPerMinute + seconds * ticksPerSecond;
    std::string_view rest = s.substr(m + 5);
    if (!rest.empty()) {
        if (rest[0] != '.' || rest.size() < 2) return std::nullopt;
        rest.remove_prefix(1);
        for (char c : rest)
            if (!isDigit(c)) return std::nullopt;
        // A fraction that rounds up carries into the seconds through this sum, so
        // "23:59:59.99999995" gives exactly 24 hours of ticks.
        ticks += roundedFraction(rest, 7);
    }
    return ticks;
}

std::optional<TickTime> parseDate(std::string_view s) {
    if (s.size() != 10 || !digitsAt(s, 0, 4) || s[4] != '-' || !digitsAt(s, 5, 2) || s[7] != '-' ||
        !digitsAt(s, 8, 2))
        return std::nullopt;
    const int year = twoDigitsAt(s, 0) * 100 + twoDigitsAt(s, 2);
    const int month = twoDigitsAt(s, 5);
    const int day = twoDigitsAt(s, 8);
    // The month's range is tested before monthLength is called with it.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > monthLength(year, month)) return std::nullopt;
    return partsToTicks(year, month, day, 0, 0, 0.0);
}

std::optional<TickTime> parseIsoDateTime(std::string_view s) {
    s = trim(s);
    // 19 is the length of "YYYY-MM-DDThh:mm:ss"; it also guarantees that s[10] exists.
    if (s.size() < 19) return std::nullopt;
    const auto date = parseDate(s.substr(0, 10));
    if (!date) return std::nullopt;
    std::size_t at = 10;
    if (s[at] == 'T' || s[at] == 't')
        ++at;
    else
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == ',' || s[at] == ';')) ++at;
    // Nothing was skipped, so no separator stands between the date and the time.
    if (at == 10) return std::nullopt;
    std::string_view time = s.substr(at);
    if (!time.empty() && (time.back() == 'Z' || time.back() == 'z'))
        time.remove_suffix(1);
    else if (time.size() > 6 && time.substr(time.size() - 6) == "+00:00")
        time.remove_suffix(6);
    // parseTimeOfDay accepts brackets, so a time opening with one has to be turned away here.
    if (time.empty() || time[0] == '[') return std::nullopt;
    const auto tod = parseTimeOfDay(time);
    if (!tod) return std::nullopt;
    return *date + *tod;
}

std::optional<Decimal> parseDecimal(std::string_view s) {
    s = trim(s);
    Decimal d;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        d.negative = s[0] == '-';
        s.remove_prefix(1);
    }
    std::size_t i = 0;
    while (i < s.size() && s[i] == '0') ++i; // leading zeros do not count toward the limit
    const std::size_t wholeStart = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    const std::size_t wholeDigits = i - wholeStart;
    // Twelve digits keep the sum below far inside 64 bits.
    if (wholeDigits > 12) return std::nullopt;
    for (std::size_t k = wholeStart; k < i; ++k) d.whole = d.whole * 10 + (s[k] - '0');
    // i also counts the leading zeros skipped above, so "0" and "0.5" have a whole part.
    const bool anyWhole = i > 0;
    std::string_view fraction;
    if (i < s.size()) {
        if (s[i] != '.') return std::nullopt;
        fraction = s.substr(i + 1);
        for (char c : fraction)
            if (!isDigit(c)) return std::nullopt;
    }
    // "5." and ".5" pass; a lone "." or a lone sign does not.
    if (!anyWhole && fraction.empty()) return std::nullopt;
    d.picoFraction = roundedFraction(fraction, 12);
    // Carries a fraction rounded up to one: "0.9999999999996" becomes whole 1, fraction 0, which
    // keeps picoFraction in its range.
    if (d.picoFraction == 1'000'000'000'000) {
        d.picoFraction = 0;
        ++d.whole;
    }
    return d;
}

namespace {

// Days (whole and fraction) as ticks, rounded to the tick; the whole part is at most 1e7 days.
std::optional<std::int64_t> dayTicks(const Decimal& days) {
    // A day is 864,000,000,000 ticks, so the product below reaches at most 8.64e18 and fits in 64
    // bits.
    if (days.whole > 10'000'000) return std::nullopt;
    // 1e-12 day is 0.864 ticks.
    const std::int64_t fractionTicks = (days.picoFraction * 864 + 500) / 1'000;
    const std::int64_t ticks = days.whole * ticksPerDay + fractionTicks;
    // The sign goes on after rounding, so halves round away from zero.
    return days.negative ? -ticks : ticks;
}

std::optional<TickTime> checkedTime(std::int64_t ticks) {
    if (!isValidTickTime(ticks)) return std::nullopt;
    return ticks;
}

} // namespace

std::optional<TickTime> julianDateTicks(const Decimal& jd) {
    // JD 1721425.5 is 0001-01-01 00:00, where TickTime counts from.
    const auto days = dayTicks(jd);
    if (!days) return std::nullopt;
    // The half day is there because Julian days begin at noon: JD 2451545.0 leaves 730119.5 days,
    // which is 2000-01-01 12:00.
    return checkedTime(*days - 1'721'425 * ticksPerDay - ticksPerDay / 2);
}

std::optional<TickTime> modifiedJulianDateTicks(const Decimal& mjd) {
    // MJD = JD - 2400000.5, so MJD 0 is 678575 days after 0001-01-01.
    const auto days = dayTicks(mjd);
    if (!days) return std::nullopt;
    // MJD 51544 gives 730119 days, the midnight of 2000-01-01.
    return checkedTime(*days + 678'575 * ticksPerDay);
}

std::optional<std::int64_t> secondsTicks(const Decimal& seconds) {
    // At 10,000,000 ticks a second this limit gives 4e18, which still fits in 64 bits.
    if (seconds.whole > 400'000'000'000) return std::nullopt;
    // 1e-12 s is 1e-5 ticks.
    const std::int64_t ticks = seconds.whole * ticksPerSecond + (seconds.picoFraction + 50'000) / 100'000;
    return seconds.negative ? -ticks : ticks;
}

std::string shown(std::string_view s) {
    constexpr std::size_t limit = 40;
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size() && i < limit; ++i) {
        // char may be signed; without the cast, bytes from 0x80 up could compare as negative. Each
        // byte of a UTF-8 letter outside ASCII becomes its own '?'.
        const auto u = static_cast<unsigned char>(s[i]);
        out.push_back(u < 0x20 || u >= 0x7F ? '?' : s[i]);
    }
    if (s.size() > limit) out.append("...");
    out.push_back('"');
    return out;
}

Error lineError(std::int32_t line, const std::string& what) {
    return makeError(ErrorKind::BadFormat, "line " + std::to_string(line) + ": " + what);
}

std::string timeOfDayText(std::int64_t ticks) {
    const bool negative = ticks < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose negative does
    // not fit the signed type.
    const std::uint64_t t = negative ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    std::array<char, 64> buffer{};
    // The hours are not wrapped at 24, so a time rolled past midnight shows as 24 or more.
    std::snprintf(buffer.data(), buffer.size(), "[%s%02llu:%02llu:%02llu.%07llu", negative ? "-" : "",
                  static_cast<unsigned long long>(t / ticksPerHour),
                  static_cast<unsigned long long>(t / ticksPerMinute % 60),
                  static_cast<unsigned long long>(t / ticksPerSecond % 60),
                  static_cast<unsigned long long>(t % ticksPerSecond));
    // The loop below stops at the digit after the point: "[04:31:09.5000000" ends as
    // "[04:31:09.5]", and a zero fraction keeps ".0".
    std::string text = buffer.data();
    while (text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    text.push_back(']');
    return text;
}

} // namespace orv::lightcurve
