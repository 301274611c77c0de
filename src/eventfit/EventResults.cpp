#include "eventfit/EventResults.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/Numeric.h"

namespace orv {

namespace {

// Overwrites a cell. Appending to a cleared string instead of assigning a literal keeps GCC 12 at
// -O3 from seeing an overlapping copy that is not there.
void put(std::string& cell, const char* text) {
    cell.clear();
    cell += text;
}

// Digits before the point of a text written by fixed() ("-12.5" -> 2, "0.25" -> 1).
int integerDigits(const std::string& text) {
    int n = 0;
    for (char ch : text) {
        if (ch == '.') break;
        if (ch >= '0' && ch <= '9') ++n;
    }
    return n;
}

std::string scientific(double x, int significant) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, significant - 1);
    const std::string text(buf, res.ptr);
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    const int exponent = std::stoi(text.substr(e + 1));
    mantissa += exponent < 0 ? "E-" : "E+";
    mantissa += std::to_string(std::abs(exponent));
    return mantissa;
}

// t rounded to the whole millisecond (halves to the even one), so that the seconds that are shown
// never read 60.000.
TickTime roundToMillisecond(TickTime t) {
    std::int64_t q = t / ticksPerMillisecond;
    std::int64_t r = t % ticksPerMillisecond;
    if (r < 0) {
        --q;
        r += ticksPerMillisecond;
    }
    const std::int64_t half = ticksPerMillisecond / 2;
    if (r > half || (r == half && q % 2 != 0)) ++q;
    if (q > std::numeric_limits<std::int64_t>::max() / ticksPerMillisecond) return t;
    return q * ticksPerMillisecond;
}

// Hour, minute and seconds cells of t.
void writeClock(EventResult& row, TickTime t) {
    const CalendarTime parts = ticksToParts(roundToMillisecond(t));
    row[1] = std::to_string(parts.hour);
    row[2] = std::to_string(parts.minute);
    row[3] = fixedSignificant(parts.seconds(), 3, 8);
}

// Magnitude drop of the light change between the two levels; for one component of a double star
// (share strictly between 0 and 100) the drop that component alone would show. Empty when the
// bright level is not positive.
std::string magnitudeDrop(double preMean, double postMean, int sharePct, bool component) {
    const double hi = std::max(preMean, postMean);
    double lo = std::min(preMean, postMean);
    if (!(hi > 0)) return {};
    double ratio;
    if (component) {
        const double rest = double(100 - sharePct) / 100.0;
        lo += rest * (hi - lo);
        if (lo <= 0) lo = 0.001 * hi;
        ratio = lo / hi * rest;
    } else {
        if (lo <= 0) lo = 0.001 * hi;
        ratio = lo / hi;
    }
    const double drop = std::log(ratio) / std::log(0.4);
    if (!std::isfinite(drop)) return {};
    return fixedSignificant(drop, 2, 6);
}

EventResult fitRow(const FitOutcome& outcome, const LevelStatistics& levels, const EventComponent& k,
                   bool doubleStar, const std::string& contactAngleText) {
    EventResult row;
    put(row[0], outcome.kind == EventKind::D ? "D" : "R");
    writeClock(row, k.time);
    // A double star's error is kept to whole milliseconds. errorKnown = false still carries the
    // polynomial error, which is finite and the best we have.
    const double errorMs = doubleStar ? double(nearest(k.errorMs)) : k.errorMs;
    row[4] = fixedSignificant(errorMs / 1000.0, 3, 6);
    if (outcome.noiseKnown && std::isfinite(1.0 / k.noiseToSignal))
        row[5] = fixedSignificant(1.0 / k.noiseToSignal, 2, 5);
    row[7] = doubleStar ? std::to_string(k.sharePct) : "100";
    row[8] = std::to_string(k.time);
    // A share of 0 or 100 is a single star in all but name.
    const bool component = doubleStar && k.sharePct > 0 && k.sharePct < 100;
    const double change = levels.postMean - levels.preMean;
    row[9] = fixedSignificant(component ? double(k.sharePct) * change / 100.0 : change, 1, 8);
    row[10] = fixedSignificant(outcome.kind == EventKind::D ? levels.preSigma : levels.postSigma, 1, 8);
    if (contactAngleText != "0.0") row[12] = contactAngleText;
    row[13] = magnitudeDrop(levels.preMean, levels.postMean, k.sharePct, component);
    return row;
}

bool startsWith(const std::string& text, char c) {
    return !text.empty() && text[0] == c;
}

double numberOrZero(const std::string& text) {
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || !std::isfinite(v)) return 0;
    return v;
}

void renumber(std::vector<EventResult>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string& kind = rows[i][0];
        if (startsWith(kind, 'M')) {
            // A miss that once stood first or last and no longer does is just a miss again.
            if (i == 0)
                put(kind, "M0");
            else if (i + 1 == rows.size())
                put(kind, "M9");
            else
                put(kind, "M");
        }
    }
    int dCount = 0;
    int rCount = 0;
    for (EventResult& row : rows) {
        if (startsWith(row[0], 'D')) {
            put(row[0], "D");
            row[0] += std::to_string(++dCount);
        } else if (startsWith(row[0], 'R')) {
            put(row[0], "R");
            row[0] += std::to_string(++rCount);
        }
    }
}

// Shares of the rows of `kind` in rows[first, last) from their light changes. D rows take a share
// only where none was written; R rows have theirs replaced.
void shareGroup(std::vector<EventResult>& rows, std::size_t first, std::size_t last, char kind) {
    double sum = 0;
    for (std::size_t i = first; i < last; ++i)
        if (startsWith(rows[i][0], kind)) sum += numberOrZero(rows[i][9]);
    for (std::size_t i = first; i < last; ++i) {
        EventResult& row = rows[i];
        if (!startsWith(row[0], kind)) continue;
        const bool write = kind == 'D' ? row[7].empty() : !row[7].empty();
        if (!write) continue;
        const std::int64_t pct =
            std::fabs(sum) == 0 ? 100 : nearest(std::fabs(numberOrZero(row[9]) / sum) * 100.0);
        row[7] = std::to_string(pct);
    }
}

void recomputeShares(std::vector<EventResult>& rows) {
    std::size_t i = 0;
    while (i < rows.size()) {
        const std::string& kind = rows[i][0];
        if (!startsWith(kind, 'D') && !startsWith(kind, 'R')) {
            ++i;
            continue;
        }
        const char own = kind[0];
        const char other = own == 'D' ? 'R' : 'D';
        std::size_t end = i + 1;
        while (end < rows.size() && !startsWith(rows[end][0], other)) ++end;
        shareGroup(rows, i, end, own);
        i = end;
    }
}

} // namespace

std::string fixedSignificant(double x, int decimals, int significant) {
    if (!std::isfinite(x)) return fixed(x, decimals);
    if (significant < 1) significant = 1;
    if (decimals < 0) decimals = 0;
    // Rounding may add an integer digit (999.996 -> 1000.00), which takes a decimal away.
    int digits = integerDigits(fixed(std::trunc(x), 0));
    std::string text;
    for (;;) {
        text = fixed(x, std::max(0, std::min(decimals, significant - digits)));
        const int shown = integerDigits(text);
        if (shown <= digits) break;
        digits = shown;
    }
    if (digits > significant) return scientific(x, significant);
    return text;
}

std::vector<EventResult> currentResultRows(const FitOutcome& outcome, const LevelStatistics& levels,
                                           const std::string& contactAngleText) {
    std::vector<EventResult> rows(2);
    if (outcome.components.empty()) {
        const EventComponent whole{outcome.eventTime, 100, outcome.noiseToSignal, outcome.errorMs, true};
        rows[0] = fitRow(outcome, levels, whole, false, contactAngleText);
        return rows;
    }
    const bool doubleStar = outcome.components.size() >= 2;
    rows[0] = fitRow(outcome, levels, outcome.components[0], doubleStar, contactAngleText);
    if (doubleStar) rows[1] = fitRow(outcome, levels, outcome.components[1], doubleStar, contactAngleText);
    return rows;
}

std::vector<EventResult> missRows(TickTime t, bool singleStar) {
    std::vector<EventResult> rows(2);
    if (singleStar) {
        put(rows[0][0], "M");
        writeClock(rows[0], t);
        rows[0][8] = std::to_string(t);
    }
    return rows;
}

TickTime missTime(const FrameRecord& frame) {
    if (frame.exposureEndTime >= 1) return frame.exposureEndTime;
    if (frame.sequenceTime >= 1) return frame.sequenceTime;
    return frame.stampTime;
}

std::size_t addToList(std::vector<EventResult>& rows, const std::vector<EventResult>& current) {
    const EventResult empty{};
    const EventResult& first = current.empty() ? empty : current[0];
    rows.push_back(first);
    if (current.size() > 1 && !current[1][1].empty()) rows.push_back(current[1]);

    std::stable_sort(rows.begin(), rows.end(),
                     [](const EventResult& a, const EventResult& b) { return a[8] < b[8]; });
    renumber(rows);
    recomputeShares(rows);

    for (std::size_t i = rows.size(); i-- > 0;)
        if (rows[i][8] == first[8]) return i;
    return rows.size() - 1;
}

void deleteRow(std::vector<EventResult>& rows, std::size_t selected) {
    if (selected < rows.size()) rows.erase(rows.begin() + std::ptrdiff_t(selected));
}

std::vector<std::string> resultsTextLines(const std::vector<EventResult>& current, double distanceKm,
                                          double shadowVelocity, const std::string& contactAngleText,
                                          const std::string& stepHeightText,
                                          const std::string& timeDifferenceText) {
    // One-digit fields get a leading space so the lines of a double star stand aligned.
    const auto padded = [](const std::string& text, bool pad) {
        std::string out;
        if (pad) out += ' ';
        out += text;
        return out;
    };
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < current.size() && i < 2; ++i) {
        const EventResult& row = current[i];
        if (row[0].empty() || row[0][0] == 'M') continue;
        std::string line = "[";
        line += row[0][0];
        line += i == 0 ? "1] " : "2] ";
        line += padded(row[1], row[1].size() == 1);
        line += "h";
        line += padded(row[2], row[2].size() == 1);
        line += "m";
        line += padded(row[3], row[3].size() > 1 && row[3][1] == '.');
        line += " \u00B1";
        line += row[4];
        line += "(1\u03C3) S/N=";
        line += row[5];
        lines.push_back(std::move(line));
    }
    std::string distance = "Distance=";
    distance += fixed(distanceKm, 0);
    distance += " km  ";
    lines.push_back(std::move(distance));
    std::string velocity = "Shadow velocity=";
    velocity += fixed(shadowVelocity, 0);
    velocity += " m/sec";
    lines.push_back(std::move(velocity));
    std::string angle = "Contact angle=";
    angle += contactAngleText;
    angle += " deg.";
    lines.push_back(std::move(angle));
    if (stepHeightText != "0" && timeDifferenceText != "0") {
        std::string step = "Step height=";
        step += stepHeightText;
        step += " %";
        lines.push_back(std::move(step));
        std::string difference = "Time difference=";
        difference += timeDifferenceText;
        difference += " msec";
        lines.push_back(std::move(difference));
    }
    return lines;
}

} // namespace orv
