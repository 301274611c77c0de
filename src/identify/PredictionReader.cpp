#include "identify/PredictionReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "base/FileIo.h"
#include "base/Numeric.h"

namespace orv {

namespace {

constexpr double kmPerAstronomicalUnit = 149597870.7;
constexpr double earthRadiusKm = 6378.1;

// The prediction is read as lines, not as XML: each line is recognised by the tag it starts with.
constexpr std::string_view eventTag = "<Event>";
constexpr std::string_view eventEndTag = "</Event>";
constexpr std::string_view occultationsTag = "<Occultations>";
constexpr std::string_view occultationsEndTag = "</Occultations>";
constexpr std::string_view elementsTag = "<Elements>";
constexpr std::string_view starTag = "<Star>";
constexpr std::string_view objectTag = "<Object>";
constexpr std::string_view errorsTag = "<Errors>";

// from_chars takes a '-' but not a '+'; a '+' must still be followed by the number itself.
bool dropPlusSign(std::string_view& s) {
    if (s.empty() || s.front() != '+') return true;
    s.remove_prefix(1);
    return !s.empty() && s.front() != '-' && s.front() != '+';
}

// The whole field as a decimal number with '.' as separator: no blanks, no trailing text, no
// infinities. from_chars ignores the locale, so "1,5" never reads as one and a half.
std::optional<double> numberIn(std::string_view s) {
    if (!dropPlusSign(s) || s.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The whole field as a decimal integer that fits the record's 32 bits.
std::optional<std::int32_t> integerIn(std::string_view s) {
    if (!dropPlusSign(s) || s.empty()) return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// The first ten fields of a tag's values, found in one pass; no tag uses a later one.
class Fields {
public:
    explicit Fields(std::string_view values) {
        std::size_t pos = 0;
        for (auto& part : parts_) {
            const std::size_t comma = values.find(',', pos);
            if (comma == std::string_view::npos) {
                part = values.substr(pos);
                break;
            }
            part = values.substr(pos, comma - pos);
            pos = comma + 1;
        }
    }
    // Field n = 1..10.
    std::string_view operator[](std::size_t n) const { return parts_[n - 1]; }

private:
    std::array<std::string_view, 10> parts_{};
};

std::string_view monthText(std::string_view monthField) {
    static constexpr std::array<std::string_view, 12> names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (auto m = integerIn(monthField); m && *m >= 1 && *m <= 12) return names[static_cast<std::size_t>(*m - 1)];
    return monthField;
}

// Appends as much of `part` as a text field can still take; the rest would be cut when stored,
// so a huge field is never copied.
void appendToField(std::string& text, std::string_view part) {
    if (text.size() < recordTextBytes) text.append(part.substr(0, recordTextBytes - text.size()));
}

void readElements(const Fields& f, PredictionEvent& e) {
    e.source.set(f[1]);
    std::string date;
    date.reserve(recordTextBytes);
    appendToField(date, f[3]);
    appendToField(date, " ");
    appendToField(date, monthText(f[4]));
    appendToField(date, " ");
    appendToField(date, f[5]);
    e.dateText.set(date);
    if (auto hour = numberIn(f[6])) e.utHour = *hour;
    // Fields 9 and 10 are the shadow's motion in Earth radii per hour.
    const auto dx = numberIn(f[9]);
    const auto dy = numberIn(f[10]);
    if (dx && dy) e.shadowVelocity = std::hypot(*dy, *dx) * earthRadiusKm * 1000 / 3600;
}

void readStar(const Fields& f, PredictionEvent& e) {
    e.starName.set(f[1]);
    e.magV = numberIn(f[5]).value_or(0);
    // A B magnitude of 0 is how the catalogues say "none", so it gives no colour either.
    if (auto b = numberIn(f[4])) {
        e.magB = *b;
        e.colourBV = *b == 0 ? -1 : *b - e.magV;
    } else {
        e.colourBV = -1;
    }
    if (auto r = numberIn(f[6])) e.magR = *r;
    if (auto d = numberIn(f[7])) e.starDiameter = *d;
}

void readObject(const Fields& f, PredictionEvent& e) {
    if (auto n = integerIn(f[1])) e.asteroidNumber = *n;
    e.asteroidName.set(f[2]);
    if (auto mag = numberIn(f[3])) {
        e.asteroidMag = *mag;
        e.combinedMag = combine(e.magV, e.asteroidMag);
    }
    if (auto d = numberIn(f[4])) e.asteroidDiameter = *d;
    if (auto au = numberIn(f[5])) e.distance = *au * kmPerAstronomicalUnit;
}

void readErrors(const Fields& f, PredictionEvent& e) {
    e.ellipseMajor = numberIn(f[2]).value_or(0);
    e.ellipseMinor = numberIn(f[3]).value_or(0);
    e.ellipsePA = integerIn(f[4]).value_or(0);
    e.uncertainty = numberIn(f[5]).value_or(0);
    e.ruwe = numberIn(f[7]).value_or(0);
}

// One line inside an event, already leading-trimmed; lines of other tags are skipped.
void readEventLine(std::string_view line, PredictionEvent& e) {
    auto after = [&](std::string_view tag) { return Fields(line.substr(tag.size())); };
    if (line.starts_with(elementsTag))
        readElements(after(elementsTag), e);
    else if (line.starts_with(starTag))
        readStar(after(starTag), e);
    else if (line.starts_with(objectTag))
        readObject(after(objectTag), e);
    else if (line.starts_with(errorsTag))
        readErrors(after(errorsTag), e);
}

// The progress bar walks 30..65 while the start of the list is looked for and 65..100 while the
// events are read, in proportion to the line reached.
class ProgressSteps {
public:
    ProgressSteps(const PredictionProgress& progress, std::size_t lineCount)
        : progress_(progress), lineCount_(lineCount) {}

    void at(int base, std::size_t line) {
        // A text of one line has nothing to search or read (its only line is the last one), so
        // the bar stays where loading put it; the guard keeps the division defined all the same.
        if (!progress_ || lineCount_ < 2) return;
        const int position = base + static_cast<int>(nearest(35.0 * double(line) / double(lineCount_ - 1)));
        if (position == last_) return;
        last_ = position;
        progress_(position);
    }

private:
    const PredictionProgress& progress_;
    std::size_t lineCount_;
    int last_ = -1;
};

// Calls fn(begin, end) for each line of the text; CR LF, LF and CR end a line.
template <class Fn> void forEachLine(std::string_view text, Fn&& fn) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\n' && *q != '\r') ++q;
        fn(p, q);
        if (q < end && *q == '\r' && q + 1 < end && q[1] == '\n') ++q;
        p = q + 1;
    }
}

void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// UTF-16 text (after its byte-order mark) as UTF-8. A lone surrogate becomes U+FFFD and an odd
// last byte is dropped.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<std::uint8_t>(bytes[i]);
        const auto b = static_cast<std::uint8_t>(bytes[i + 1]);
        return bigEndian ? std::uint32_t(a) << 8 | b : std::uint32_t(b) << 8 | a;
    };
    const std::size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (std::size_t k = 0; k < units; ++k) {
        std::uint32_t c = unit(2 * k);
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < units) {
            const std::uint32_t low = unit(2 * (k + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        appendUtf8(out, c);
    }
    return out;
}

Result<PredictionLoad> loadFromText(std::string_view text, const PredictionProgress& progress) {
    auto lines = splitPredictionLines(text);
    if (!lines) return lines.error();
    PredictionLoad load;
    load.lines = std::move(*lines);
    load.list = parsePredictionText(load.lines, progress);
    return load;
}

// Text in UTF-8 is read where it lies, without its byte-order mark; UTF-16 is converted first.
Result<PredictionLoad> loadFromBytes(std::string_view bytes, const PredictionProgress& progress) {
    if (bytes.starts_with("\xFF\xFE")) return loadFromText(utf16ToUtf8(bytes.substr(2), false), progress);
    if (bytes.starts_with("\xFE\xFF")) return loadFromText(utf16ToUtf8(bytes.substr(2), true), progress);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return loadFromText(bytes, progress);
}

std::string tooLargeMessage(std::string subject, std::uint64_t bytes) {
    subject += " is too large for a prediction (";
    subject += std::to_string(bytes);
    subject += " bytes; at most ";
    subject += std::to_string(maxPredictionBytes / (1024 * 1024));
    subject += " MiB are read)";
    return subject;
}

} // namespace

std::string_view field(std::string_view line, int n) {
    std::size_t pos = 0;
    for (int k = 1; k < n; ++k) {
        const std::size_t comma = line.find(',', pos);
        if (comma == std::string_view::npos) return {};
        pos = comma + 1;
    }
    const std::size_t comma = line.find(',', pos);
    return line.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
}

double combine(double m1, double m2) {
    return -2.5 * std::log10(std::pow(10.0, -0.4 * m1) + std::pow(10.0, -0.4 * m2));
}

std::string_view leadingTrimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

std::string predictionListLine(const PredictionEvent& event) {
    std::string line = event.dateText.text();
    line += ' ';
    line += fixed(event.utHour, 1);
    line += "h UT , (";
    line += std::to_string(event.asteroidNumber);
    line += ") ";
    line += event.asteroidName.text();
    line += " occults ";
    line += event.starName.text();
    return line;
}

PredictionList parsePredictionText(std::span<const std::string> lines, const PredictionProgress& progress) {
    PredictionList out;
    const std::size_t lineCount = lines.size();

    std::size_t eventLines = 0;
    for (const std::string& line : lines)
        if (leadingTrimmed(line).starts_with(eventTag)) ++eventLines;
    if (eventLines == 0) return out;
    // Every event line gets a record, but reading never gets past the event with index 100,000;
    // records beyond it could only stay cleared.
    out.events.resize(std::min(eventLines, maxPredictionEvents));

    ProgressSteps steps(progress, lineCount);
    std::size_t first = lineCount;
    for (std::size_t i = 0; i + 1 < lineCount; ++i) {
        steps.at(30, i);
        if (std::string_view(lines[i]).starts_with(occultationsTag)) {
            first = i + 1;
            break;
        }
    }

    std::size_t k = 0; // index of the next event to read
    for (std::size_t i = first; i < lineCount; ++i) {
        steps.at(65, i);
        std::string_view handled = leadingTrimmed(lines[i]);
        if (handled == eventTag) {
            PredictionEvent& event = out.events[k];
            std::size_t j = i + 1;
            for (; j < lineCount; ++j) {
                const std::string_view line = leadingTrimmed(lines[j]);
                readEventLine(line, event);
                if (line.starts_with(eventEndTag)) break;
            }
            i = std::min(j, lineCount - 1);
            handled = leadingTrimmed(lines[i]);
            event.clearDouble720();
            event.spectrum.set("0");
            out.listLines.push_back(predictionListLine(event));
            if (++k == maxPredictionEvents) break;
        }
        if (handled.starts_with(occultationsEndTag)) break;
    }
    return out;
}

Result<std::vector<std::string>> splitPredictionLines(std::string_view text) {
    std::size_t count = 0;
    forEachLine(text, [&](const char*, const char*) { ++count; });
    if (count > maxPredictionLines) {
        std::string message = "The prediction text has ";
        message += std::to_string(count);
        message += " lines; at most ";
        message += std::to_string(maxPredictionLines);
        message += " are read";
        return makeError(ErrorKind::BadFormat, std::move(message));
    }
    std::vector<std::string> lines;
    lines.reserve(count);
    forEachLine(text, [&](const char* b, const char* e) { lines.emplace_back(b, e); });
    return lines;
}

Result<PredictionLoad> loadPredictionFile(const std::filesystem::path& path, const PredictionProgress& progress) {
    auto size = fileSize(path);
    if (!size) return size.error();
    if (*size > maxPredictionBytes) return makeError(ErrorKind::BadFormat, tooLargeMessage(quotedPath(path), *size));
    auto bytes = readWholeFile(path, maxPredictionBytes);
    if (!bytes) return bytes.error();
    return loadFromBytes(*bytes, progress);
}

Result<PredictionLoad> loadPredictionText(std::string_view text, const PredictionProgress& progress) {
    if (text.size() > maxPredictionBytes) return makeError(ErrorKind::BadFormat, tooLargeMessage("The clipboard text", text.size()));
    return loadFromBytes(text, progress);
}

} // namespace orv
