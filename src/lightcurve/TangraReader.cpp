// Tangra's CSV export: lines about the program ("Tangra v3.7.5.0"), the measured objects, the
// video's path and the reduction, then FrameNo,Time (UT),Signal (1), Background (1),Signal (2),...
// with times as [hh:mm:ss.sss] (older versions leave out the brackets). Where the column line
// holds "SignalMinusBackground (k)" the values are net already; otherwise each Signal (k) has its
// Background (k) taken away. A binned export has BinNo and "Binned Measurment (k)" columns.

#include <unordered_map>

#include "lightcurve/LightCurveReaders.h"

namespace orv::lightcurve {

namespace {

// "Signal (2)" -> "(2)", or empty when `name` does not start with `prefix`.
std::string_view objectOf(std::string_view name, std::string_view prefix) {
    if (!startsWithNoCase(name, prefix)) return {};
    const std::string_view rest = trim(name.substr(prefix.size()));
    if (rest.size() < 3 || rest.front() != '(' || rest.back() != ')') return {};
    return rest;
}

std::vector<CsvColumn> tangraColumns(const std::vector<std::string_view>& fields) {
    std::vector<CsvColumn> columns;
    std::unordered_map<std::string_view, std::size_t> backgrounds; // "(k)" -> its field
    for (std::size_t i = 2; i < fields.size(); ++i)
        if (const std::string_view k = objectOf(fields[i], "Background"); !k.empty()) backgrounds.emplace(k, i);
    bool anySignal = false;
    for (std::size_t i = 2; i < fields.size(); ++i) {
        CsvColumn c;
        c.name = std::string(fields[i]);
        c.field = i;
        const std::string_view name = fields[i];
        if (const std::string_view k = objectOf(name, "Signal"); !k.empty()) {
            c.signal = true;
            if (const auto b = backgrounds.find(k); b != backgrounds.end()) c.subtract = b->second;
        } else {
            c.signal = !objectOf(name, "SignalMinusBackground").empty() ||
                       !objectOf(name, "Binned Measurment").empty() || !objectOf(name, "Binned Measurement").empty();
        }
        anySignal = anySignal || c.signal;
        columns.push_back(std::move(c));
    }
    // Column names this reader does not know: every column is a star's.
    if (!anySignal)
        for (CsvColumn& c : columns) c.signal = true;
    return columns;
}

} // namespace

Result<LightCurveFile> readTangra(std::string_view text, const LightCurveReadOptions& options) {
    auto column = findColumnLine(text, {"FrameNo", "BinNo"});
    if (!column) return makeError(ErrorKind::BadFormat, "no column line holding FrameNo");

    LightCurveFile file;
    file.form = LightCurveForm::Tangra;
    file.header = std::move(column->header);
    file.timeForm = TableTimeForm::TimeOfDay;
    file.program = "Tangra";
    if (!file.header.empty()) {
        const std::string_view first = trim(file.header[0]);
        const std::size_t at = first.find("Tangra");
        if (at != std::string_view::npos) {
            std::string_view version = trim(first.substr(at + 6));
            if (!version.empty() && (version[0] == 'v' || version[0] == 'V')) version.remove_prefix(1);
            version = version.substr(0, version.find_first_of(" ,"));
            if (!version.empty()) {
                file.program.push_back(' ');
                file.program.append(version);
            }
            // The third line is the measured video's path.
            if (file.header.size() >= 3) file.source = std::string(trim(file.header[2]));
        }
    }

    std::vector<std::string_view> fields;
    if (!splitAt(column->line.text, ',', fields))
        return lineError(column->line.number, "more than " + std::to_string(maxFields) + " columns");
    while (fields.size() > 2 && fields.back().empty()) fields.pop_back();
    if (fields.size() < 3 || !startsWithNoCase(fields[1], "Time"))
        return lineError(column->line.number, "the column line does not hold FrameNo,Time (UT) and a signal column");

    CsvLayout layout;
    layout.fieldCount = fields.size();
    layout.columns = tangraColumns(fields);
    layout.program = "Tangra";
    std::vector<std::int64_t> raw;
    if (Status s = readCsvRows(column->rest, layout, file, raw); !s) return s.error();
    if (Status s = finishTimes(file, raw, RawTimes::TimeOfDay, options.date); !s) return s.error();
    return file;
}

} // namespace orv::lightcurve
