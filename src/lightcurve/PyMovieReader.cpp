// PyMovie's CSV: "#" lines ("# PyMovie Version 3.8.2", "# source: ...", "# date at frame 0: ..."
// where the recording carried a date, and the recording's own "#KEY: value" lines), then
// FrameNum,timeInfo,signal-NAME,...,appsum-NAME,avgbkg-NAME,... with frame numbers written as
// "2.00" and times as [hh:mm:ss.ssss].

#include "lightcurve/LightCurveReaders.h"

namespace orv::lightcurve {

namespace {

// A header value without the separators a spreadsheet adds at the end of a line.
std::string_view headerValue(std::string_view s) {
    s = trim(s);
    while (!s.empty() && (s.back() == ',' || s.back() == ';')) s = trim(s.substr(0, s.size() - 1));
    return s;
}

} // namespace

Result<LightCurveFile> readPyMovie(std::string_view text, const LightCurveReadOptions& options) {
    auto column = findColumnLine(text, {"FrameNum"});
    if (!column) return makeError(ErrorKind::BadFormat, "no column line holding FrameNum");

    LightCurveFile file;
    file.form = LightCurveForm::PyMovie;
    file.header = std::move(column->header);
    file.timeForm = TableTimeForm::TimeOfDay;
    for (const std::string& h : file.header) {
        std::string_view body = trim(h);
        if (body.empty() || body[0] != '#') continue;
        body = trim(body.substr(1));
        if (startsWithNoCase(body, "PyMovie Version")) {
            file.program = "PyMovie " + std::string(headerValue(body.substr(15)));
            if (file.program.back() == ' ') file.program.pop_back();
        } else if (startsWithNoCase(body, "source:")) {
            file.source = std::string(headerValue(body.substr(7)));
        } else if (startsWithNoCase(body, "date at frame 0:")) {
            // The recording's date, alone or with its time ("2019-06-28T04:31:09.996").
            const std::string_view value = headerValue(body.substr(16));
            if (const auto date = parseDate(value.substr(0, 10))) file.date = *date;
        }
    }
    if (file.program.empty()) file.program = "PyMovie";

    std::vector<std::string_view> fields;
    if (!splitAt(column->line.text, ',', fields))
        return lineError(column->line.number, "more than " + std::to_string(maxFields) + " columns");
    while (fields.size() > 2 && fields.back().empty()) fields.pop_back();
    if (fields.size() < 3 || !startsWithNoCase(fields[1], "timeInfo") || fields[1].size() != 8)
        return lineError(column->line.number, "the column line does not hold FrameNum,timeInfo and a signal column");

    CsvLayout layout;
    layout.fieldCount = fields.size();
    layout.columns = signalPrefixColumns(fields);
    layout.program = "PyMovie";
    std::vector<std::int64_t> raw;
    if (Status s = readCsvRows(column->rest, layout, file, raw); !s) return s.error();
    const std::optional<TickTime> date = file.date ? file.date : options.date;
    if (Status s = finishTimes(file, raw, RawTimes::TimeOfDay, date); !s) return s.error();
    return file;
}

} // namespace orv::lightcurve
