// A plain table: rows of two or more fields split by white space, commas or semicolons, "#" and
// text lines before them. The time is the first column, or the second after a frame number; it is
// a time of day ([hh:mm:ss.ssss] or hh:mm:ss.sss), an ISO 8601 date and time (also as a date and
// a time column), a Julian date, a modified Julian date, or seconds (of the day, or since the
// epoch the user gives). A text line just before the rows with one name per field names the
// columns.

#include <algorithm>

#include "lightcurve/LightCurveReaders.h"

namespace orv::lightcurve {

namespace {

enum class FieldKind { Number, TimeOfDay, Iso, Date, Other };

FieldKind kindOf(std::string_view f) {
    if (parseNumber(f)) return FieldKind::Number;
    if (parseTimeOfDay(f)) return FieldKind::TimeOfDay;
    if (parseIsoDateTime(f)) return FieldKind::Iso;
    if (parseDate(trim(f))) return FieldKind::Date;
    return FieldKind::Other;
}

bool isTime(FieldKind k) {
    return k == FieldKind::TimeOfDay || k == FieldKind::Iso;
}

// How the rows are split: the first row of values decides.
enum class Split { White, Comma, Semicolon };

Split splitOf(std::string_view line) {
    if (line.find(',') != std::string_view::npos) return Split::Comma;
    if (line.find(';') != std::string_view::npos) return Split::Semicolon;
    return Split::White;
}

// Splits a row, then joins a date and the time of day after it into one field; empty fields at
// the end beyond `keep` go (some programs end every line with a separator). Sets `joinedAt` to the
// index of the joined field, if any (npos otherwise); false when the line has too many fields.
bool splitRow(std::string_view line, Split split, std::vector<std::string_view>& out, std::size_t& joinedAt,
              std::size_t keep = 2) {
    joinedAt = std::string_view::npos;
    const bool ok = split == Split::White ? splitWhite(line, out) : splitAt(line, split == Split::Comma ? ',' : ';', out);
    if (!ok) return false;
    for (std::size_t i = 0; i + 1 < out.size() && i < 2; ++i) {
        if (parseDate(out[i]) && parseTimeOfDay(out[i + 1]) && out[i + 1].front() != '[') {
            const char* begin = out[i].data();
            const char* end = out[i + 1].data() + out[i + 1].size();
            out[i] = std::string_view(begin, static_cast<std::size_t>(end - begin));
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            joinedAt = i;
            break;
        }
    }
    while (out.size() > keep && out.back().empty()) out.pop_back();
    return true;
}

// Whether a line is a row of values: a time (after an optional frame number) and numbers.
bool isRow(std::string_view line, std::vector<std::string_view>& fields) {
    std::size_t joinedAt = 0;
    if (!splitRow(line, splitOf(line), fields, joinedAt) || fields.size() < 2) return false;
    const FieldKind first = kindOf(fields[0]);
    std::size_t values = 1;
    if (first == FieldKind::Number && isTime(kindOf(fields[1])))
        values = 2;
    else if (first != FieldKind::Number && !isTime(first))
        return false;
    for (std::size_t i = values; i < fields.size(); ++i)
        if (!parseNumber(fields[i])) return false;
    return fields.size() > values;
}

bool namesFrame(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return name.find("frame") != std::string::npos || name == "no" || name == "no." || name == "n" ||
           name == "nr" || name == "index" || name == "#" || name == "fr" || name == "bin";
}

// The column names a text line gives for rows of `count` fields (joined at `joinedAt`), if it
// gives one name a field.
std::vector<std::string> namesFrom(std::string_view line, Split split, std::size_t count, std::size_t joinedAt) {
    std::string_view t = trim(line);
    while (!t.empty() && (t[0] == '#' || t[0] == '%')) t = trim(t.substr(1));
    std::vector<std::string_view> fields;
    std::size_t ignored = 0;
    Split nameSplit = split;
    if (split != Split::White && t.find(split == Split::Comma ? ',' : ';') == std::string_view::npos)
        nameSplit = Split::White;
    if (!splitRow(t, nameSplit, fields, ignored)) return {};
    std::vector<std::string> names;
    for (std::string_view f : fields) names.emplace_back(f);
    if (joinedAt != std::string_view::npos && names.size() == count + 1) {
        names[joinedAt] += " " + names[joinedAt + 1];
        names.erase(names.begin() + static_cast<std::ptrdiff_t>(joinedAt) + 1);
    }
    if (names.size() != count) return {};
    // A line of numbers is a row, not names.
    if (std::all_of(fields.begin(), fields.end(), [](std::string_view f) { return kindOf(f) != FieldKind::Other; }))
        return {};
    return names;
}

std::string lowerText(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct Layout {
    Split split = Split::White;
    std::size_t fieldCount = 0;
    bool hasFrame = false;
    std::size_t timeField = 0;
    TableTimeForm form = TableTimeForm::TimeOfDay;
    std::vector<std::string> names; // one a field, or empty
};

// Decides the frame column and the time's form from the first rows (at most 32) and the names.
Layout decideLayout(LineReader rows, const std::vector<std::string>& header, const LightCurveReadOptions& options) {
    Layout layout;
    Line line;
    std::vector<std::string_view> fields;
    std::vector<std::string> first, second; // the first two fields of the rows looked at
    std::size_t joinedAt = std::string_view::npos;
    while (first.size() < 32 && rows.next(line)) {
        const std::string_view t = trim(line.text);
        if (t.empty() || t[0] == '#') continue;
        if (first.empty()) layout.split = splitOf(t);
        std::size_t joined = 0;
        if (!splitRow(t, layout.split, fields, joined, first.empty() ? 2 : layout.fieldCount) || fields.size() < 2)
            break;
        if (first.empty()) {
            layout.fieldCount = fields.size();
            joinedAt = joined;
        } else if (fields.size() != layout.fieldCount) {
            break;
        }
        first.emplace_back(fields[0]);
        second.emplace_back(fields[1]);
    }
    if (first.empty()) return layout;

    // The names: the last text line before the rows, when it gives one name a field.
    for (auto h = header.rbegin(); h != header.rend(); ++h) {
        if (isBlank(*h)) continue;
        layout.names = namesFrom(*h, layout.split, layout.fieldCount, joinedAt);
        break;
    }

    if (layout.fieldCount >= 3) {
        if (kindOf(first[0]) == FieldKind::Number && isTime(kindOf(second[0]))) {
            layout.hasFrame = true;
        } else if (!layout.names.empty()) {
            layout.hasFrame = namesFrame(layout.names[0]);
        } else {
            const bool wholeFirst = std::all_of(first.begin(), first.end(), [](const std::string& f) {
                return isWholeNumberText(f);
            });
            const bool wholeSecond = std::all_of(second.begin(), second.end(), [](const std::string& f) {
                return isWholeNumberText(f);
            });
            layout.hasFrame = wholeFirst && !wholeSecond;
        }
    }
    layout.timeField = layout.hasFrame ? 1 : 0;
    const std::vector<std::string>& times = layout.hasFrame ? second : first;

    switch (kindOf(times[0])) {
    case FieldKind::TimeOfDay: layout.form = TableTimeForm::TimeOfDay; return layout;
    case FieldKind::Iso: layout.form = TableTimeForm::Iso; return layout;
    default: break;
    }
    const std::string name = layout.names.empty() ? std::string() : lowerText(layout.names[layout.timeField]);
    if (name.find("mjd") != std::string::npos) {
        layout.form = TableTimeForm::ModifiedJulianDate;
    } else if (name.find("jd") != std::string::npos) {
        layout.form = TableTimeForm::JulianDate;
    } else if (options.epoch) {
        layout.form = TableTimeForm::Seconds;
    } else {
        const double v = parseNumber(times[0]).value_or(0.0);
        std::vector<double> steps;
        for (std::size_t i = 1; i < times.size(); ++i)
            if (const auto a = parseNumber(times[i - 1]), b = parseNumber(times[i]); a && b) steps.push_back(*b - *a);
        double median = 0.0;
        if (!steps.empty()) {
            std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
            median = steps[steps.size() / 2];
        }
        if (v >= 2'000'000.0)
            layout.form = TableTimeForm::JulianDate;
        // Seconds of the day reach 86400 too; as a modified Julian date a step below 0.0002 is
        // 17 s, as seconds 0.2 ms, which no camera here takes.
        else if (v >= 15'000.0 && v < 100'000.0 && median > 0.0 && median < 0.0002)
            layout.form = TableTimeForm::ModifiedJulianDate;
        else
            layout.form = TableTimeForm::Seconds;
    }
    return layout;
}

const char* formText(TableTimeForm form) {
    switch (form) {
    case TableTimeForm::TimeOfDay: return "a time of day";
    case TableTimeForm::JulianDate: return "a Julian date";
    case TableTimeForm::ModifiedJulianDate: return "a modified Julian date";
    case TableTimeForm::Seconds: return "a count of seconds";
    case TableTimeForm::Iso: return "an ISO 8601 date and time";
    }
    return "a time";
}

} // namespace

Result<LightCurveFile> readTable(std::string_view text, const LightCurveReadOptions& options) {
    LightCurveFile file;
    file.form = LightCurveForm::Table;

    // The header: every line before the first row of values.
    LineReader lines(text);
    LineReader atRows = lines;
    Line line;
    std::vector<std::string_view> fields;
    bool found = false;
    for (;;) {
        atRows = lines;
        if (!lines.next(line)) break;
        const std::string_view t = trim(line.text);
        if (!t.empty() && t[0] != '#' && isRow(t, fields)) {
            found = true;
            break;
        }
        file.header.emplace_back(line.text);
    }
    if (!found) return makeError(ErrorKind::BadFormat, "no row holds a time and a value: not a light curve");

    const Layout layout = decideLayout(atRows, file.header, options);
    file.timeForm = layout.form;
    file.hasFrameNumbers = layout.hasFrame;
    const std::size_t firstValue = layout.timeField + 1;
    const std::size_t columnCount = layout.fieldCount - firstValue;
    file.columns.assign(columnCount, {});
    std::vector<bool> dropped(columnCount, false);
    const bool absolute = layout.form == TableTimeForm::Iso || layout.form == TableTimeForm::JulianDate ||
                          layout.form == TableTimeForm::ModifiedJulianDate ||
                          (layout.form == TableTimeForm::Seconds && options.epoch);
    std::vector<std::int64_t> raw;

    LineReader rows = atRows;
    std::size_t place = 0; // the row's place among the rows, left-out ones counted
    while (rows.next(line)) {
        const std::string_view t = trim(line.text);
        if (t.empty() || t[0] == '#') continue;
        std::size_t joinedAt = 0;
        if (!splitRow(t, layout.split, fields, joinedAt, layout.fieldCount))
            return lineError(line.number, "more than " + std::to_string(maxFields) + " values");
        if (fields.size() != layout.fieldCount)
            return lineError(line.number, std::to_string(fields.size()) + " values where the first row has " +
                                              std::to_string(layout.fieldCount));

        double frame = static_cast<double>(place++);
        if (layout.hasFrame) {
            const auto f = parseNumber(fields[0]);
            if (!f) return lineError(line.number, "the frame number " + shown(fields[0]) + " is not a number");
            frame = *f;
        }
        const std::string_view timeText = fields[layout.timeField];
        std::optional<std::int64_t> time;
        switch (layout.form) {
        case TableTimeForm::TimeOfDay: time = parseTimeOfDay(timeText); break;
        case TableTimeForm::Iso: time = parseIsoDateTime(timeText); break;
        case TableTimeForm::JulianDate:
        case TableTimeForm::ModifiedJulianDate:
            if (const auto d = parseDecimal(timeText); d && !d->negative)
                time = layout.form == TableTimeForm::JulianDate ? julianDateTicks(*d) : modifiedJulianDateTicks(*d);
            break;
        case TableTimeForm::Seconds:
            if (const auto d = parseDecimal(timeText); d && (options.epoch || !d->negative)) {
                time = secondsTicks(*d);
                if (time && options.epoch) {
                    const std::int64_t s = *time;
                    const TickTime e = *options.epoch;
                    time = isValidTickTime(e) && s <= maxTickTime - e && s >= -e ? std::optional<std::int64_t>(e + s)
                                                                                 : std::nullopt;
                }
            }
            break;
        }
        if (!time)
            return lineError(line.number, "the time " + shown(timeText) + " is not " + formText(layout.form));

        if (fields[firstValue].empty()) {
            file.skippedLines.push_back(line.number);
            continue;
        }
        for (std::size_t c = 0; c < columnCount; ++c) {
            const std::string_view v = fields[firstValue + c];
            double value = 0.0;
            if (v.empty()) {
                dropped[c] = true;
            } else {
                const auto number = parseNumber(v);
                if (!number) return lineError(line.number, "the value " + shown(v) + " is not a number");
                value = *number;
            }
            file.columns[c].push_back(value);
        }
        file.lineNumbers.push_back(line.number);
        file.frameNumbers.push_back(frame);
        raw.push_back(*time);
    }

    std::vector<std::vector<double>> columns = std::move(file.columns);
    file.columns.clear();
    for (std::size_t c = 0; c < columnCount; ++c) {
        std::string name = layout.names.empty() ? "column " + std::to_string(firstValue + c + 1)
                                                : layout.names[firstValue + c];
        if (dropped[c]) {
            file.droppedColumns.push_back(std::move(name));
            continue;
        }
        file.signalColumns.push_back(static_cast<int>(file.columns.size()));
        file.columnNames.push_back(std::move(name));
        file.columns.push_back(std::move(columns[c]));
    }
    if (Status s = finishTimes(file, raw, absolute ? RawTimes::Absolute : RawTimes::TimeOfDay, options.date); !s)
        return s.error();
    return file;
}

} // namespace orv::lightcurve
