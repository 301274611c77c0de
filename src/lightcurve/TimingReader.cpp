// The "#"-commented FrameNum,timeInfo form that PyOTE reads and this program exports: comment
// lines, then FrameNum,timeInfo and one column per object. This program's own export says in its
// comments what the times mark ("# Times: ..."), the date of the first frame and the time base's
// own uncertainty ("timeBaseMs").

#include "lightcurve/LightCurveReaders.h"

namespace orv::lightcurve {

namespace {

// The word after `key` in `line`, up to the next space.
std::string_view wordAfter(std::string_view line, std::string_view key) {
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos) return {};
    std::string_view rest = trim(line.substr(at + key.size()));
    return rest.substr(0, rest.find(' '));
}

void readComment(std::string_view body, LightCurveFile& file) {
    if (startsWith(body, "Orvanta ")) {
        const std::string_view version = wordAfter(body, "Orvanta ");
        if (!version.empty()) file.program = "Orvanta " + std::string(version);
    } else if (startsWith(body, "Video:")) {
        file.source = std::string(trim(body.substr(6)));
    } else if (startsWith(body, "Time base:")) {
        const std::string_view ms = wordAfter(body, "timeBaseMs ");
        if (const auto v = parseNumber(ms); v && *v >= 0.0) file.timeBaseMs = *v;
    } else if (startsWith(body, "Times:")) {
        if (body.find("marks the start") != std::string_view::npos)
            file.stamps = StampPoint::Start;
        else if (body.find("marks the end") != std::string_view::npos)
            file.stamps = StampPoint::End;
        else if (body.find("the middle of each exposure") != std::string_view::npos)
            file.stamps = StampPoint::Mid;
        const std::string_view date = wordAfter(body, "date of the first frame ");
        if (const auto d = parseDate(date.substr(0, 10))) file.date = *d;
    }
}

} // namespace

Result<LightCurveFile> readTiming(std::string_view text, const LightCurveReadOptions& options) {
    auto column = findColumnLine(text, {"FrameNum"});
    if (!column) return makeError(ErrorKind::BadFormat, "no column line holding FrameNum");

    LightCurveFile file;
    file.form = LightCurveForm::Timing;
    file.header = std::move(column->header);
    file.timeForm = TableTimeForm::TimeOfDay;
    for (const std::string& h : file.header) {
        const std::string_view t = trim(h);
        if (!t.empty() && t[0] == '#') readComment(trim(t.substr(1)), file);
    }

    std::vector<std::string_view> fields;
    if (!splitAt(column->line.text, ',', fields))
        return lineError(column->line.number, "more than " + std::to_string(maxFields) + " columns");
    while (fields.size() > 2 && fields.back().empty()) fields.pop_back();
    if (fields.size() < 3)
        return lineError(column->line.number, "the column line holds no value column after FrameNum and the time");

    CsvLayout layout;
    layout.fieldCount = fields.size();
    layout.columns = signalPrefixColumns(fields);
    layout.program = "the program that wrote the file";
    std::vector<std::int64_t> raw;
    if (Status s = readCsvRows(column->rest, layout, file, raw); !s) return s.error();
    const std::optional<TickTime> date = file.date ? file.date : options.date;
    if (Status s = finishTimes(file, raw, RawTimes::TimeOfDay, date); !s) return s.error();
    return file;
}

} // namespace orv::lightcurve
