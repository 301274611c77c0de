// What the readers share: the rows after a column line, and the times made into the file's times.

#include <algorithm>
#include <array>
#include <cstdio>

#include "lightcurve/LightCurveReaders.h"

namespace orv::lightcurve {

namespace {

// The limit between a clock that passed midnight and rows that are out of order.
constexpr std::int64_t halfDay = ticksPerDay / 2;

std::string absoluteTimeText(TickTime t) {
    const CalendarTime c = ticksToParts(t);
    std::array<char, 32> date{};
    std::snprintf(date.data(), date.size(), "%04d-%02d-%02d ", c.year, c.month, c.day);
    return date.data() + timeOfDayText(t % ticksPerDay);
}

// `i` counts kept rows, not lines of the file, so `lineNumbers` must already hold an entry for
// each time. Equal times are refused as well: every step has to be strictly upward.
Status checkGrowing(const LightCurveFile& file, std::size_t i, std::int64_t t, std::int64_t before,
                    const std::string& text, const std::string& beforeText) {
    if (t > before) return {};
    const std::int32_t line = file.lineNumbers[i];
    if (t == before) return lineError(line, "the time " + text + " repeats the line before");
    return lineError(line, "the time " + text + " goes back from the line before (" + beforeText + ")");
}

} // namespace

// `raw` must run parallel to `file.lineNumbers`, one entry per kept row. Absolute times are taken
// over as they are and `date` is ignored; times of day are first unrolled over midnight and then,
// if a date is given, shifted onto it. After an error `file.times` may be only partly filled.
Status finishTimes(LightCurveFile& file, const std::vector<std::int64_t>& raw, RawTimes kind,
                   std::optional<TickTime> date) {
    const std::size_t n = raw.size();
    if (n < 2)
        return makeError(ErrorKind::BadFormat, "the file holds " + std::to_string(n) +
                                                   (n == 1 ? " row" : " rows") +
                                                   " of values; a light curve needs at least two");
    file.times.resize(n);
    if (kind == RawTimes::Absolute) {
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) {
                const Status s = checkGrowing(file, i, raw[i], raw[i - 1], absoluteTimeText(raw[i]),
                                              absoluteTimeText(raw[i - 1]));
                if (!s) return s;
            }
            file.times[i] = raw[i];
        }
        file.datedTimes = true;
        // Midnight of the first row's day; later rows may fall on following days.
        file.date = raw[0] - raw[0] % ticksPerDay;
        return {};
    }

    // Times of day: one that drops by more than half a day has passed midnight.
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The upper bound is a million days rather than one, so a value past 24 hours is not
        // refused here.
        if (raw[i] < 0 || raw[i] > 1'000'000 * ticksPerDay)
            return lineError(file.lineNumbers[i], "the time " + timeOfDayText(raw[i]) + " is not a time of day");
        std::int64_t t = raw[i] + offset;
        if (i > 0) {
            // Compared with the previous time after its own shift, so a second midnight is found
            // too. 23:59:59 followed by 00:00:01 drops by nearly a day and becomes 24:00:01, and
            // `offset` carries that day to all later rows. 12:00:05 followed by 12:00:03 drops by
            // two seconds only, gets no extra day and is refused below.
            if (t < file.times[i - 1] - halfDay) {
                offset += ticksPerDay;
                t += ticksPerDay;
            }
            // The shifted times are compared, but the message shows the raw ones, which carry no
            // added days.
            const Status s =
                checkGrowing(file, i, t, file.times[i - 1], timeOfDayText(raw[i]), timeOfDayText(raw[i - 1]));
            if (!s) return s;
        }
        file.times[i] = t;
    }
    if (date) {
        // The last time is the largest, since growth was checked above, so testing it covers all
        // rows. Subtracting from the maximum avoids a sum that might overflow.
        if (!isValidTickTime(*date) || file.times.back() > maxTickTime - *date)
            return makeError(ErrorKind::BadFormat, "the times run past the year 9999");
        for (std::int64_t& t : file.times) t += *date;
        file.datedTimes = true;
    } else {
        file.datedTimes = false;
    }
    return {};
}

// Fields 0 and 1 never become columns. If at least one later field starts with "signal-", only
// such fields count as signals; with no such prefix anywhere, all of them do.
std::vector<CsvColumn> signalPrefixColumns(const std::vector<std::string_view>& fields) {
    std::vector<CsvColumn> columns;
    bool anyPrefix = false;
    for (std::size_t i = 2; i < fields.size(); ++i) anyPrefix = anyPrefix || startsWith(fields[i], "signal-");
    for (std::size_t i = 2; i < fields.size(); ++i) {
        CsvColumn c;
        c.name = std::string(fields[i]);
        c.field = i;
        c.signal = !anyPrefix || startsWith(fields[i], "signal-");
        columns.push_back(std::move(c));
    }
    return columns;
}

// The line is recognised by its first field alone, compared without regard to case. The returned
// reader has already passed the column line, so rows can be read from it directly; `header` gets
// every line above, blank and comment lines included.
std::optional<ColumnLine> findColumnLine(std::string_view text, std::initializer_list<std::string_view> keys) {
    LineReader lines(text);
    Line line;
    while (lines.next(line)) {
        const std::string_view t = trim(line.text);
        if (t.empty() || t[0] == '#') continue;
        const std::size_t comma = t.find(',');
        if (comma == std::string_view::npos) continue;
        const std::string_view first = trim(t.substr(0, comma));
        // Equal length turns the prefix test into a full match: a key "Frame" does not accept
        // "FrameNo".
        const bool isKey = std::any_of(keys.begin(), keys.end(), [&](std::string_view k) {
            return first.size() == k.size() && startsWithNoCase(first, k);
        });
        if (!isKey) continue;
        ColumnLine found{line, lines, {}};
        LineReader again(text);
        Line h;
        while (again.next(h) && h.number < line.number) found.header.emplace_back(h.text);
        return found;
    }
    return std::nullopt;
}

// The layout is checked before any row is read, so the field indexes below stay in range once a
// row has the right number of fields. Each kept row adds one entry to `raw`, `lineNumbers`,
// `frameNumbers` and every column, which keeps them parallel. `raw` and the two number lists are
// appended to, not cleared. A file without rows succeeds here; finishTimes refuses it.
Status readCsvRows(LineReader lines, const CsvLayout& layout, LightCurveFile& file, std::vector<std::int64_t>& raw) {
    const std::size_t columnCount = layout.columns.size();
    // The first signal column decides which rows are kept.
    const auto target = std::find_if(layout.columns.begin(), layout.columns.end(),
                                     [](const CsvColumn& c) { return c.signal; });
    if (target == layout.columns.end())
        return makeError(ErrorKind::BadFormat, "the column line names no signal column");
    const std::size_t targetField = target->field;
    if (layout.frameField >= layout.fieldCount || layout.timeField >= layout.fieldCount)
        return makeError(ErrorKind::BadFormat, "a column outside the column line");
    for (const CsvColumn& c : layout.columns)
        if (c.field >= layout.fieldCount || (c.subtract && *c.subtract >= layout.fieldCount))
            return makeError(ErrorKind::BadFormat, "a column outside the column line"); // a reader's own fault

    file.columns.assign(columnCount, {});
    std::vector<bool> dropped(columnCount, false);
    std::vector<std::string_view> fields;
    Line line;
    while (lines.next(line)) {
        const std::string_view t = trim(line.text);
        if (t.empty() || t[0] == '#') continue;
        if (!splitAt(line.text, ',', fields))
            return lineError(line.number, "more than " + std::to_string(maxFields) + " values");
        // Some programs end every line with a separator.
        while (fields.size() > layout.fieldCount && fields.back().empty()) fields.pop_back();
        // With four columns, "1,12:00:00,5,," splits into five fields and loses one; the empty
        // fourth stays and counts as a missing value.
        if (fields.size() != layout.fieldCount)
            return lineError(line.number, std::to_string(fields.size()) + " values where the column line has " +
                                              std::to_string(layout.fieldCount));

        const std::string_view timeText = fields[layout.timeField];
        if (timeText.empty())
            return lineError(line.number, std::string("no time: ") + layout.program + " wrote none for this frame");
        const auto time = parseTimeOfDay(timeText);
        if (!time) return lineError(line.number, "the time " + shown(timeText) + " is not a time of day");
        const auto frame = parseNumber(fields[layout.frameField]);
        if (!frame)
            return lineError(line.number, "the frame number " + shown(fields[layout.frameField]) + " is not a number");
        // Without a target value, or the background to subtract from it, the whole row goes. Its
        // time and frame number were parsed before this, so a malformed one still ends the read.
        if (fields[targetField].empty() || (target->subtract && fields[*target->subtract].empty())) {
            file.skippedLines.push_back(line.number);
            continue;
        }

        for (std::size_t c = 0; c < columnCount; ++c) {
            const CsvColumn& column = layout.columns[c];
            double v = 0.0;
            const std::string_view text = fields[column.field];
            const bool empty = text.empty() || (column.subtract && fields[*column.subtract].empty());
            // A gap in any other column costs that column, not the row. The 0.0 pushed below only
            // holds the place so that the columns stay equally long. The target never gets here
            // empty, so at least one column survives.
            if (empty) {
                dropped[c] = true;
            } else {
                const auto value = parseNumber(text);
                if (!value)
                    return lineError(line.number, "the value " + shown(text) + " of " + shown(column.name) +
                                                      " is not a number");
                v = *value;
                if (column.subtract) {
                    const std::string_view other = fields[*column.subtract];
                    const auto background = parseNumber(other);
                    if (!background)
                        return lineError(line.number, "the background " + shown(other) + " for " +
                                                          shown(column.name) + " is not a number");
                    v -= *background;
                }
            }
            file.columns[c].push_back(v);
        }
        file.lineNumbers.push_back(line.number);
        file.frameNumbers.push_back(*frame);
        raw.push_back(*time);
    }

    // Closes the gaps left by dropped columns. With A, B, C and B dropped, C moves from index 2 to
    // 1, and `signalColumns` records the new index.
    for (std::size_t c = 0; c < columnCount; ++c) {
        if (dropped[c]) {
            file.droppedColumns.push_back(layout.columns[c].name);
            continue;
        }
        if (layout.columns[c].signal) file.signalColumns.push_back(static_cast<int>(file.columnNames.size()));
        const std::size_t kept = file.columnNames.size();
        file.columnNames.push_back(layout.columns[c].name);
        // `kept` never exceeds `c`, so no column still to be visited is overwritten; the test
        // avoids moving a vector onto itself.
        if (kept != c) file.columns[kept] = std::move(file.columns[c]);
    }
    // Cuts off the leftover tail, so that values and names match one to one.
    file.columns.resize(file.columnNames.size());
    file.hasFrameNumbers = true;
    return {};
}

} // namespace orv::lightcurve
