#include "reports/ReportTexts.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "base/FileNames.h"
#include "base/Numeric.h"
#include "identify/Identification.h"
#include "video/TickTime.h"

namespace orv {

namespace {

// Joins the pieces of one line. Building lines this way instead of with `"text" + std::string`
// also keeps GCC 12 from misreading the concatenations as overlapping copies.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (std::string_view p : parts) size += p.size();
    std::string out;
    out.reserve(size);
    for (std::string_view p : parts) out.append(p);
    return out;
}

std::string intText(std::int64_t v) {
    return std::to_string(v);
}

bool startsWith(std::string_view text, char c) {
    return !text.empty() && text.front() == c;
}

// Cell `i` of a grid row; rows shorter than the grid's title have empty cells.
const std::string& cell(const std::vector<std::string>& row, std::size_t i) {
    static const std::string empty;
    return i < row.size() ? row[i] : empty;
}

// The grid's result rows in order. Rows without a kind are gaps left by a miss of a double star
// (whose rows stay empty) and carry nothing to report.
std::vector<const std::vector<std::string>*> resultRows(const GridRows& grid) {
    std::vector<const std::vector<std::string>*> rows;
    for (std::size_t r = 1; r < grid.size(); ++r)
        if (!cell(grid[r], 0).empty()) rows.push_back(&grid[r]);
    return rows;
}

// A space in front of a one-character text, so that single digits line up with two.
std::string padded(const std::string& text) {
    if (text.size() != 1) return text;
    std::string out(1, ' ');
    out += text;
    return out;
}

std::string zeroPadded(std::string_view text, std::size_t width) {
    std::string out;
    if (text.size() < width) out.assign(width - text.size(), '0');
    out.append(text);
    return out;
}

std::string spaced(std::string_view text) {
    std::string out(1, ' ');
    out.append(text);
    return out;
}

// The first character of a list item, its code.
std::string firstCharacter(const std::string& item) {
    return item.substr(0, 1);
}

// ---- XML ----

// Text as it may stand inside an element: the markup characters escaped and characters XML does
// not allow replaced by spaces (a typed line break would also split the report's lines). With
// `fieldValue`, a "|" becomes "/", because OCCULT splits the element at every "|" and one more
// would shift every later field. Quotes need no escape outside attributes, and the report has
// none.
std::string xmlText(std::string_view text, bool fieldValue = true) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '&')
            out.append("&amp;");
        else if (c == '<')
            out.append("&lt;");
        else if (c == '>')
            out.append("&gt;");
        else if (c == '|' && fieldValue)
            out.push_back('/');
        else if (u < 0x20 && c != '\t')
            out.push_back(' ');
        else
            out.push_back(c);
    }
    return out;
}

// An hour or minute of a result row, right-aligned to two places.
std::string xmlClockField(const std::string& text) {
    const std::optional<std::int32_t> v = boxInteger(text);
    return !v || *v < 10 ? spaced(xmlText(text)) : xmlText(text);
}

std::string xmlSecondsField(const std::string& text) {
    const std::optional<double> v = boxNumber(text);
    return !v || *v < 10 ? spaced(xmlText(text)) : xmlText(text);
}

// A <D> or <R> line of a result row; `asMiss` writes it as no event seen at that row's time, for
// the side of a block that has no row of its own.
std::string eventLine(char tag, const std::vector<std::string>& row, bool asMiss) {
    const char tagText[2] = {tag, '\0'};
    std::string mark;
    std::string error;
    if (asMiss || startsWith(cell(row, 0), 'M')) {
        mark = "|M|";
    } else {
        const std::int32_t pct = boxInteger(cell(row, 7)).value_or(100);
        const char code = pct < 50 ? static_cast<char>(tag - 'A' + 'a') : tag;
        mark = {'|', code, '|'};
        error = xmlText(cell(row, 4));
    }
    return cat({"        <", tagText, ">", xmlClockField(cell(row, 1)), " ", xmlClockField(cell(row, 2)), " ",
                xmlSecondsField(cell(row, 3)), mark, error, "||| </", tagText, ">"});
}

// One observer block per disappearance and its reappearance. Rows are matched by their number
// (D1 with R1, D2 with R2), never by position: the grid lists all disappearances before all
// reappearances. Misses are paired with each other in order. A row left without a partner still
// gets its block, the other side written as a miss at the row's time.
struct ObserverBlock {
    const std::vector<std::string>* d = nullptr;
    const std::vector<std::string>* r = nullptr;
    bool dMissing = false;
    bool rMissing = false;
};

std::vector<ObserverBlock> observerBlocks(const GridRows& grid) {
    const auto rows = resultRows(grid);
    std::vector<bool> used(rows.size(), false);
    auto kindOf = [&](std::size_t i) { return (*rows[i])[0].front(); };
    auto numberOf = [&](std::size_t i) { return std::string_view((*rows[i])[0]).substr(1); };
    auto isTimed = [](char k) { return k == 'D' || k == 'R'; };
    auto findPartner = [&](std::size_t i) -> std::optional<std::size_t> {
        const char k = kindOf(i);
        for (std::size_t j = 0; j < rows.size(); ++j) {
            if (used[j] || j == i) continue;
            const char kj = kindOf(j);
            if (isTimed(k) ? (isTimed(kj) && kj != k && numberOf(j) == numberOf(i)) : !isTimed(kj)) return j;
        }
        return std::nullopt;
    };

    std::vector<ObserverBlock> blocks;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        ObserverBlock block;
        const std::optional<std::size_t> partner = findPartner(i);
        if (partner) used[*partner] = true;
        if (kindOf(i) == 'R') {
            block.r = rows[i];
            block.d = partner ? rows[*partner] : rows[i];
            block.dMissing = !partner;
        } else {
            block.d = rows[i];
            block.r = partner ? rows[*partner] : rows[i];
            block.rMissing = !partner;
        }
        blocks.push_back(block);
    }
    return blocks;
}

} // namespace

std::string reportCatalogueName(const std::string& catalogue) {
    return catalogue == "TYC" ? std::string("Tycho2") : catalogue;
}

std::vector<std::string> buildXmlReport(const XmlReportInputs& in) {
    const ReportFields& f = in.fields;
    std::vector<std::string> lines;
    lines.emplace_back("<AsteroidOccultations>");
    lines.emplace_back("  <Event>");
    // The date's own "|" separate its year, month and day.
    lines.push_back(
        cat({"    <Date>", xmlText(f.eventDateYmd, false), "|", xmlText(f.eventHourText), "</Date>"}));
    lines.emplace_back("    <Details>");
    lines.push_back(cat(
        {"      <Star>", xmlText(reportCatalogueName(f.catalogue)), "|", xmlText(f.starNumber),
         "|0||0.0000000000|0.000000000|0.00|0.00|0.00|0|0.00000000|0.0000000|25.00|25.00|25.00|0</Star>"}));
    lines.push_back(
        cat({"      <Asteroid>", xmlText(f.asteroidNumberText), "|", xmlText(f.asteroidNameText),
             "|0.00000000|0.00000000|0.0000000|0.0000000|0.0000000|0.0000000|1.00000|0.00000|0.0|1.0|20.00"
             "</Asteroid>"}));
    lines.emplace_back("    </Details>");
    lines.emplace_back("    <Observations>");
    // The window is never opened without a pair of results; the text is not shown then.
    if (in.grid.size() <= 2) return lines;

    // The observer number is always 1: every block is this observer's.
    const std::string id = cat({"        <ID>1|",
                                xmlText(f.observerText),
                                "|",
                                xmlText(f.coObserverText),
                                "|0|",
                                xmlText(f.siteText),
                                "|",
                                xmlText(f.countryCode),
                                "|",
                                xmlText(f.longitudeText),
                                "|",
                                xmlText(f.latitudeText),
                                "|",
                                xmlText(f.altitudeText),
                                "| |",
                                xmlText(f.apertureText),
                                "|",
                                xmlText(f.telescopeTypeIndexText),
                                "|",
                                xmlText(f.methodCode),
                                "|",
                                xmlText(f.timeKeepCode),
                                "</ID>"});
    const std::string conditions =
        cat({"        <Conditions>", xmlText(firstCharacter(in.stabilityItem)), "|",
             xmlText(firstCharacter(in.transparencyItem)), "|||", xmlText(in.remarks), "</Conditions>"});
    for (const ObserverBlock& b : observerBlocks(in.grid)) {
        lines.emplace_back("      <Observer>");
        lines.push_back(id);
        lines.push_back(conditions);
        lines.push_back(eventLine('D', *b.d, b.dMissing));
        lines.push_back(eventLine('R', *b.r, b.rMissing));
        lines.emplace_back("      </Observer>");
    }
    lines.emplace_back("    </Observations>");
    lines.push_back(cat({"    <LastEdited>", intText(in.year), "|", intText(in.month), "|", intText(in.day),
                         "</LastEdited>"}));
    lines.emplace_back("  </Event>");
    lines.emplace_back("</AsteroidOccultations>");
    return lines;
}

// ---- The .dat light curve ----

namespace {

// The time a frame is placed at for the curve's duration: its exposure end when known, else its
// regular sequence time, else its stamp.
TickTime datFrameTime(const FrameRecord& frame) {
    if (frame.exposureEndTime >= 1) return frame.exposureEndTime;
    if (frame.sequenceTime >= 1) return frame.sequenceTime;
    return frame.stampTime;
}

// The star's number in its catalogue's slot, the placeholders of the others in the rest.
std::string datStarLine(const std::string& catalogue, const std::string& number) {
    struct Slot {
        bool own;
        std::string_view placeholder;
        std::string_view separator;
    };
    const Slot slots[] = {
        {catalogue == "HIP", "0", ": "},
        {catalogue == "SAO", "0", ": "},
        {catalogue == "XZ80Q" || catalogue == "ZC", "0", ": "},
        {catalogue == "Kepler2", "0", ": "},
        {catalogue == "TYC", "0-0-0", ": "},
        {catalogue == "UCAC4", "0-0", ""},
    };
    std::string line = "Star: ";
    for (const Slot& s : slots) {
        line.append(s.own ? std::string_view(number) : s.placeholder);
        line.append(s.separator);
    }
    return line;
}

// Year, month and day of the name from a date text whose parts are split by `separator`. Without
// any separator the year and month are zeros and the whole text stands for the day.
std::string datNameDate(std::string_view date, char separator) {
    const std::size_t first = date.find(separator);
    std::string_view year = "0000";
    std::string_view month = "00";
    std::string_view day = date;
    if (first != std::string_view::npos) {
        year = date.substr(0, first);
        const std::size_t second = date.find(separator, first + 1);
        if (second != std::string_view::npos) {
            month = date.substr(first + 1, second - first - 1);
            day = date.substr(second + 1);
        } else {
            day = date.substr(first + 1);
        }
    }
    std::string out;
    if (year.size() < 3) out.append("20");
    out.append(year);
    out.append(zeroPadded(month, 2));
    out.append(zeroPadded(day, 2));
    return out;
}

} // namespace

void buildDatLightCurve(ReportFields& fields, std::span<const FrameRecord> frames, int a, int b) {
    const std::int64_t size = static_cast<std::int64_t>(frames.size());
    const std::int64_t first = std::max<std::int64_t>(a, 0);
    const std::int64_t last = std::min<std::int64_t>(b, size - 1);

    std::string values = "Values";
    std::int64_t count = 0;
    TimeParts startParts;
    TimeParts endParts;
    std::int64_t durationTicks = 0;
    if (first <= last) {
        const FrameRecord& fa = frames[static_cast<std::size_t>(first)];
        const FrameRecord& fb = frames[static_cast<std::size_t>(last)];
        startParts = fa.midParts;
        endParts = fb.midParts;
        durationTicks = tickDifference(datFrameTime(fb), datFrameTime(fa));
        for (std::int64_t i = first; i <= last; ++i) {
            values.push_back(':');
            values.append(intText(nearest(frames[static_cast<std::size_t>(i)].object(1).netSignal)));
        }
        count = last - first + 1;
    }
    fields.datStartHour = intText(startParts.hour);
    fields.datStartMinute = intText(startParts.minute);
    fields.datStartSeconds = fixed(startParts.seconds, 2);
    fields.datEndHour = intText(endParts.hour);
    fields.datEndMinute = intText(endParts.minute);
    fields.datEndSeconds = fixed(endParts.seconds, 2);
    fields.datDuration = fixed(static_cast<double>(durationTicks) / static_cast<double>(ticksPerSecond), 2);
    if (fields.catalogue == "XZ") fields.catalogue = "XZ80Q";

    const ReportFields& f = fields;
    fields.datLines = {
        cat({"Date: ", f.eventDateText, " ", f.datStartHour, ":", f.datStartMinute, ":", f.datStartSeconds,
             ": ", f.datDuration, ": ", intText(count)}),
        datStarLine(f.catalogue, f.starNumber),
        cat({"Observer: ", f.longitudeDeg, ":", f.longitudeMin, ":", f.longitudeSec, ": ", f.latitudeDeg, ":",
             f.latitudeMin, ":", f.latitudeSec, ": ", f.altitudeText, ": ", f.observerText}),
        cat({"Object: Asteroid: ", f.asteroidLabel}),
        values,
    };
}

std::string datFileName(const ReportFields& fields) {
    const std::size_t colon = fields.asteroidLabel.find(':');
    const std::string_view number = colon == std::string::npos
                                        ? std::string_view()
                                        : std::string_view(fields.asteroidLabel).substr(0, colon);
    // The year, month and day the identification stored; the shown date text names its month.
    const std::string date = fields.eventDateYmd.empty() ? datNameDate(fields.eventDateText, '-')
                                                         : datNameDate(fields.eventDateYmd, '|');
    // Whole seconds, cut rather than rounded: 59.97 s still belongs to the minute it was read in.
    const double seconds = boxNumber(fields.datStartSeconds).value_or(0);
    const std::string secondsText = zeroPadded(intText(trunc(seconds)), 2);

    std::string observer = fields.observerText;
    const std::size_t space = observer.find(' ');
    if (space != std::string::npos)
        observer[space] = '_';
    else
        observer.insert(observer.begin(), '_');

    // Coordinators save the text under this name, so what was typed into the name must not make it
    // one that some system refuses (an observer "Lee|Smith", an asteroid label with a "/").
    return portableFileName(cat({"(", number, ")_", date, "_", zeroPadded(fields.datStartHour, 2),
                                 zeroPadded(fields.datStartMinute, 2), secondsText, "_", observer, ".dat"}));
}

// ---- The e-mail report ----

namespace {

// "+135 30 05.2" as 135o30'05.2" and the hemisphere; a text that is not in three parts stays as
// it is.
std::string coordinateDisplay(const std::string& text, std::string_view positive, std::string_view negative) {
    const std::size_t firstSpace = text.find(' ');
    const std::size_t secondSpace =
        firstSpace == std::string::npos ? std::string::npos : text.find(' ', firstSpace + 1);
    if (text.size() <= 4 || secondSpace == std::string::npos) return text;
    std::string_view degrees = std::string_view(text).substr(0, firstSpace);
    const std::string_view minutes =
        std::string_view(text).substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // Whatever follows the second space: a one-digit value keeps the space written before it.
    const std::string_view seconds = std::string_view(text).substr(secondSpace + 1);
    const std::string_view hemisphere = startsWith(degrees, '+') ? positive : negative;
    if (startsWith(degrees, '+') || startsWith(degrees, '-')) degrees.remove_prefix(1);
    std::string aligned;
    if (degrees.size() < 3) aligned.assign(3 - degrees.size(), ' ');
    aligned.append(degrees);
    return cat({aligned, "o", minutes, "'", seconds, "\" ", hemisphere});
}

std::string latitudeDisplay(const std::string& text) {
    const std::string display = coordinateDisplay(text, " N", " S");
    if (display.empty()) return display;
    // Drops a sign the split did not remove; a split display gets back the space it loses here.
    const std::string_view rest = std::string_view(display).substr(1);
    return cat({rest.size() == 1 ? "  " : " ", rest});
}

// The event date as "2024. 7. 5" from its "2024|7|5" form.
std::string emailDate(std::string_view ymd) {
    const std::size_t first = ymd.find('|');
    if (first == std::string_view::npos) return "..";
    const std::string year(ymd.substr(0, first));
    const std::size_t second = ymd.find('|', first + 1);
    if (second == std::string_view::npos) return cat({year, ".."});
    const std::string month(ymd.substr(first + 1, second - first - 1));
    const std::string day(ymd.substr(second + 1));
    return cat({year, ".", padded(month), ".", padded(day)});
}

std::string captureClock(const DateTimeFields& t, bool read) {
    if (!read) return "0h0m0s";
    return cat({intText(t.hour), "h", intText(t.minute), "m", intText(trunc(t.seconds)), "s"});
}

std::string emailClock(const std::vector<std::string>& row) {
    const std::string& s = cell(row, 3);
    const std::string seconds = s.find('.') == 1 ? spaced(s) : s;
    return cat({padded(cell(row, 1)), "h", padded(cell(row, 2)), "m", seconds, "s"});
}

// The event-time lines. A grid that begins with a miss saw no event: it says so once, at the
// miss's time, and times nothing.
void appendEventTimes(std::vector<std::string>& lines,
                      const std::vector<const std::vector<std::string>*>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string>& row = *rows[i];
        const std::string& kind = cell(row, 0);
        if (startsWith(kind, 'M')) {
            if (i == 0) {
                lines.emplace_back(" Any occultation has not been detected.");
                lines.push_back(cat({"[Checked time] : ", emailClock(row), " "}));
            }
            continue;
        }
        // Labels carry their number ("D1", "D2"); the letter says which side the time is.
        const bool disappearance = startsWith(kind, 'D');
        const bool odd = i % 2 == 0; // result rows count from 1
        const std::string_view label = odd ? "[Event time]  " : "              ";
        const std::string& note = cell(row, 6);
        const std::string notes = note.empty() ? std::string(" ") : spaced(std::string_view(note).substr(1));
        const std::string& ctt = cell(row, 12);
        // No contact angle (an empty cell, or a zero however it is written) prints nothing.
        const bool noContactAngle = ctt.empty() || boxNumber(ctt).value_or(1) == 0;
        const std::string cttText = noContactAngle ? std::string() : cat({"  Ctt=", ctt, " "});
        lines.push_back(cat({label, disappearance ? "D: " : "R: ", emailClock(row), " +/- ", cell(row, 4),
                             "s (UTC)  S/N=", cell(row, 5), notes, cttText}));
    }
}

void appendMagnitudeDrops(std::vector<std::string>& lines,
                          const std::vector<const std::vector<std::string>*>& rows,
                          const std::string& predicted) {
    bool first = true;
    for (const auto* row : rows) {
        const std::string& kind = cell(*row, 0);
        if (startsWith(kind, 'M')) continue;
        const std::string_view side = startsWith(kind, 'D') ? "D: " : startsWith(kind, 'R') ? "R: " : "";
        lines.push_back(cat({first ? "[Mag. drop ]  " : "              ", side, "Measured: ", cell(*row, 13),
                             " ; Predicted: ", predicted}));
        first = false;
    }
}

} // namespace

std::vector<std::string> buildEmailReport(const EmailReportInputs& in) {
    const ReportFields& f = in.fields;
    const CameraSettings& c = in.camera;
    const std::string stars(59, '*');
    const auto rows = resultRows(in.grid);

    std::vector<std::string> lines;
    lines.emplace_back("**************  Asteroid occultation Report  **************");
    lines.emplace_back();
    lines.push_back(cat({"[Date      ]  ", emailDate(f.eventDateYmd), "  [Approx hour]  ", f.eventHourText}));
    lines.push_back(cat({"[Star      ]  ", reportCatalogueName(f.catalogue), " ", f.starNumber,
                         " VMag=", f.magVText, " RMag=", f.magRText}));
    lines.push_back(cat({"[Asteroid  ]  (", f.asteroidNumberText, ")", f.asteroidNameText, "  ",
                         f.asteroidMagText, " mag."}));
    lines.emplace_back();
    lines.push_back(cat({"[Observer  ]  1: ", f.observerText, "  2: ", f.coObserverText}));
    lines.push_back(cat({"[Location  ]  ", f.siteText, ", ", f.countryCode}));
    lines.push_back(cat({"[Longitude ]  ", coordinateDisplay(f.longitudeText, " E", " W")}));
    lines.push_back(cat({"[Latitude  ]  ", latitudeDisplay(f.latitudeText)}));
    lines.push_back(cat({"[Altitude  ]  ", f.altitudeText, "m"}));
    lines.push_back(cat({"[Datum     ]  ", f.datumName}));
    lines.emplace_back();
    appendEventTimes(lines, rows);
    lines.push_back(cat({"[Predicted Time error]  ", f.uncertaintySecondsText, " sec  [RUWE] ", f.ruweText}));
    lines.emplace_back();
    lines.push_back(cat({"[Recorded  ]  From  ", captureClock(c.startCapture, in.cameraSettingsRead)}));
    lines.push_back(cat({"              To    ", captureClock(c.endCapture, in.cameraSettingsRead)}));
    lines.emplace_back();
    appendMagnitudeDrops(lines, rows, f.magDropText);
    lines.emplace_back();
    lines.push_back(cat({"[Telescope ]  Aperture: ", f.apertureText, "cm   Type: ", f.telescopeTypeText,
                         "   F=", f.fNumberText}));
    lines.push_back(cat({"[Camera    ]  ", f.methodText, " ,  Model= ", c.cameraModel}));
    lines.push_back(cat({"[Exposure  ]  Set: ", fixed(c.exposureMs, 1),
                         "msec,  Measure: ", in.measuredIntervalText, "msec"}));
    lines.push_back(cat({"[Setting   ]  Area: ", c.captureArea, "  ;  Binning=", intText(c.binning)}));
    lines.push_back(cat({"              Gain: ", intText(c.gain), "  ;  Brightness: ", intText(c.brightness),
                         "  ;  High Speed Mode: ", c.highSpeedMode ? "On" : "Off"}));
    lines.push_back(cat({"[Time keep ]  ", f.timeKeepText, "  ;  Model: ", f.gpsModelText}));
    lines.push_back(
        cat({"[Evidence  ]  GPS Time Log : ", f.timeLogText, "  ;  Screen shot: ", f.timeEvidenceText}));
    lines.emplace_back();
    lines.push_back(
        cat({"[Condition ]  Stability: ", f.stabilityText, "  Transparency: ", f.transparencyText}));
    lines.push_back(cat({"[Remarks   ]  ", in.remarks}));
    lines.emplace_back();
    lines.emplace_back("[Additional comment] ");
    lines.insert(lines.end(), 3, std::string());
    lines.push_back(stars);
    lines.insert(lines.end(), in.xmlLines.begin(), in.xmlLines.end());
    lines.emplace_back();
    lines.push_back(stars);
    lines.emplace_back("Text-based Light curve ");
    lines.push_back(datFileName(f));
    lines.emplace_back();
    lines.insert(lines.end(), f.datLines.begin(), f.datLines.end());
    return lines;
}

// ---- CSV export ----

namespace {

// Frame indices lo .. hi held to the frames there are; empty when nothing is left.
struct FrameSpan {
    std::size_t begin = 0;
    std::size_t end = 0; // one past the last
};

FrameSpan clampedFrames(std::int64_t lo, std::int64_t hi, std::size_t frameCount) {
    const std::int64_t last = std::min<std::int64_t>(hi, static_cast<std::int64_t>(frameCount) - 1);
    const std::int64_t first = std::max<std::int64_t>(lo, 0);
    if (first > last) return {};
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(last) + 1};
}

std::string csvFrameLine(std::size_t f, const FrameRecord& frame, int columns) {
    // Frames without a mid-exposure time are placed half an interval before their stamp.
    const TickTime t = frame.exposureMidTime != 0
                           ? frame.exposureMidTime
                           : addTicks(frame.stampTime, -nearest(double(frame.stampInterval) * 0.5));
    const TimeParts& p = frame.midParts;
    std::string line = cat({intText(static_cast<std::int64_t>(f)), ",", intText(t), ",", intText(p.hour), ",",
                            intText(p.minute), ",", fixed(p.seconds, 3), ","});
    for (int k = 1; k <= columns; ++k) {
        line.append(fixed(frame.object(k).netSignal, 1));
        line.push_back(',');
    }
    if (frame.dropFlag != 0) line.append("Frame drop");
    return line;
}

constexpr const char* oldCsvHead[] = {
    "Orvanta File Format (for Ver.0.9.99.5 later)",
    R"csv("FileName : C:\Video\sample.avi")csv",
    R"csv("Video System : CMOS","FrameRate=14.92",,,,,,,,,,)csv",
    R"csv(,"Time",,,,"Centre of","End of",,,,"Result",,,,,,"Object 1",,,,,,,,,,,,,,,,,"Object 2",,,,,,,,,,,,,,,,,"Object 3",,,,,,,,,,,,,,,,,,,)csv",
    R"csv(,"Detect",,"VTI",,"Frame","Frame",,,"Sound","Measurement","-Value",,"FWHM/HFD","","","Pixel Value",,"Pixel Num.",,"Radius",,,"BKG","Position",,"Spin","-Direction",,,"StarTrack",,,"Pixel Value",,"Pixel Num.",,"Radius",,,"BKG","Position",,"Spin","-Direction",,,"StarTrack",,,"Pixel Value",,"Pixel Num.",,"Radius",,,"BKG","Position",,"Spin","-Direction",,,"StarTrack",,,,,,,)csv",
    R"csv("No.","Signal1","Signal2","H","M","S",,,,"/Frame","Object1","Object2","Object3","Object1","Object2","Object3","EstimatedPeak_sHeight","Background","Aperture","Background","Aperture","BKG(Inner)","(Outer)","Shape","X","Y","X","Y","Width","Gap","Mode","Radius","Threshold","EstimatedPeak_sHeight","Background","Aperture","Background","Aperture","BKG(Inner)","(Outer)","Shape","X","Y","X","Y","Width","Gap","Mode","Radius","Threshold","EstimatedPeak_sHeight","Background","Aperture","Background","Aperture","BKG(Inner)","(Outer)","Shape","X","Y","X","Y","Width","Gap","Mode","Radius","Threshold","Note","Reserve")csv",
};

std::string secondsInMinute(TickTime t) {
    return fixed(static_cast<double>(ticksToParts(t).ticksInMinute) / static_cast<double>(ticksPerSecond), 4);
}

} // namespace

CsvText buildCsv(const CsvInputs& in) {
    const ReportFields& f = in.fields;
    const CameraSettings& c = in.camera;
    CsvText out;
    std::vector<std::string>& lines = out.lines;
    lines.push_back(
        cat({intText(in.frameCount), "  ", intText(static_cast<std::int64_t>(in.frames.size()))}));
    if (in.frames.empty()) {
        out.message = "There is not any data";
        return out;
    }
    const bool measured = std::any_of(in.frames.begin(), in.frames.end(),
                                      [](const FrameRecord& r) { return r.object(1).netSignal != 0; });
    if (!measured) {
        out.message = "There is not any measured data";
        return out;
    }

    lines.emplace_back("// Software     // Orvanta ver. 2.0.0.4C");
    lines.push_back(cat({"// Date Time    // ", f.eventDateText, " ", f.eventHourText}));
    lines.push_back(cat({"// Asteroid     // (", f.asteroidNumberText, " ) ", f.asteroidNameText}));
    lines.push_back(cat({"//  Diameter    // ", f.asteroidDiameterText, " km"}));
    lines.push_back(cat({"//  Distanve    // ", f.distanceText, " km"}));
    lines.push_back(cat({"//  Shadow V    // ", fixed(in.shadowVelocity, 0), " m/sec"}));
    lines.push_back(cat({"//  Fresnel Num // ", f.fresnelText}));
    lines.push_back(cat({"// Star         // ", f.catalogue, " ", f.starNumber}));
    lines.push_back(cat({"//  Magnitude   // B:", f.magBText, " V:", f.magVText, " R:", f.magRText,
                         " BV:", f.colourBVText, " Spectrum:", f.spectrumText}));
    lines.push_back(cat({"//  Angl. Dia   // ", f.starDiameterText, " mas"}));
    lines.push_back(cat({"//  RUWE        // ", f.ruweText}));
    lines.push_back(cat({"// Observer     // ", f.observerText}));
    lines.push_back(cat({"// CoObserver   // ", f.coObserverText}));
    lines.push_back(cat({"// Site         // ", f.siteText, "; ", f.countryCode}));
    lines.push_back(
        cat({"// Longitude    // ", f.longitudeDeg, "o", f.longitudeMin, "'", f.longitudeSec, "\""}));
    lines.push_back(
        cat({"// Latitude     // ", f.latitudeDeg, "o", f.latitudeMin, "'", f.latitudeSec, "\""}));
    lines.push_back(cat({"// Altitude     // ", f.altitudeText, " m"}));
    lines.push_back(cat({"// Datum        // ", f.datumName}));
    lines.push_back(cat({"// Method       // ", f.methodText}));
    lines.push_back(cat({"// Camera       // ", in.instrument}));
    lines.push_back(cat({"//  Format      // ", c.outputFormat}));
    lines.push_back(cat({"//  Binning     // ", intText(c.binning)}));
    lines.push_back(cat({"//  Capture Area// ", c.captureArea}));
    lines.push_back(cat({"//  Colour Space// ", c.colourSpace}));
    lines.emplace_back(c.highSpeedMode ? "//  High Speed  // On" : "//  High Speed  // Off");
    lines.push_back(cat({"// Telescope    // ", f.telescopeTypeText}));
    lines.push_back(cat({"//  Aperture    // ", f.apertureText}));
    lines.push_back(cat({"//  FNumber     // ", f.fNumberText}));
    lines.push_back(cat({"// Time keep    // ", f.timeKeepText}));
    lines.push_back(cat({"//  GPS Model   // ", f.gpsModelText}));

    // The title row is not a result.
    if (in.results.size() >= 2 && !cell(in.results[1], 0).empty()) {
        lines.emplace_back("// Result (time)// ");
        for (std::size_t r = 1; r < in.results.size(); ++r) {
            const std::vector<std::string>& row = in.results[r];
            if (cell(row, 0).empty()) continue;
            lines.push_back(cat({"//          ", cell(row, 0), "  // ", cell(row, 1), "h ", cell(row, 2),
                                 "m ", cell(row, 3), "s +/- ", cell(row, 4), "s  S/N: ", cell(row, 5)}));
        }
    }
    lines.emplace_back("// Light change // ");

    // The value columns run up to the first object measured on the run's last frame.
    int columns = 0;
    if (in.run.runEnd >= 0 && static_cast<std::size_t>(in.run.runEnd) < in.frames.size()) {
        const FrameRecord& last = in.frames[static_cast<std::size_t>(in.run.runEnd)];
        for (int k = 1; k <= 10 && columns == 0; ++k)
            if (last.object(k).netSignal != 0) columns = k;
    }
    std::string title = "FrameNum,Time(Int64),Hour,Minute,Second,ApertureIntensity-";
    for (int k = 1; k <= columns; ++k) {
        title.append(intText(k));
        title.push_back(',');
    }
    lines.push_back(std::move(title));

    const FrameSpan span = clampedFrames(std::int64_t(in.run.runStart) + 1, in.run.runEnd, in.frames.size());
    for (std::size_t i = span.begin; i < span.end; ++i)
        lines.push_back(csvFrameLine(i, in.frames[i], columns));
    return out;
}

std::vector<std::string> buildOldCsv(std::span<const FrameRecord> frames, const RunRange& run) {
    std::vector<std::string> lines;
    if (run.runCount() <= 0) return lines; // nothing measured: the text area keeps what it shows
    lines.assign(std::begin(oldCsvHead), std::end(oldCsvHead));

    const FrameSpan span = clampedFrames(run.runStart, run.runEnd, frames.size());
    for (std::size_t i = span.begin; i < span.end; ++i) {
        const FrameRecord& frame = frames[i];
        const CalendarTime mid = ticksToParts(frame.exposureMidTime);
        const double object1 = frame.object(1).netSignal;
        std::string line = cat({intText(static_cast<std::int64_t>(i)), ".0,10.0,\"\",", intText(mid.hour),
                                ",", intText(mid.minute), ",", secondsInMinute(frame.exposureMidTime), ",",
                                secondsInMinute(frame.exposureEndTime), ",,,,", fixed(object1, 1), ","});
        if (object1 != 0) line.append(fixed(frame.object(2).netSignal, 1));
        // Fields 12 to 35 are empty; the last one leaves the line ending in a comma.
        line.append(24, ',');
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace orv
