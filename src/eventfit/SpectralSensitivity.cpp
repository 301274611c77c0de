/*
 * Turns a comma-separated table of camera sensitivities into fractions per wavelength step and
 * keeps the curves the model and the chart share. Loading checks that the file exists and how
 * large it is, reads it whole and hands the text to the parser, which starts from a flat table,
 * overwrites the camera rows and gathers its complaints into one message. Faults in the data never
 * stop a reading: the affected entries become 1.0 and the rest stays usable. The result reaches
 * the run's state only through apply, and opening the chart then switches the row the model reads.
 */
#include "eventfit/SpectralSensitivity.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/FileIo.h"
#include "base/Numeric.h"

namespace orv {

namespace {

constexpr int dataLines = spectralSteps; // lines 2 .. 82

// Tested before the casts to size_t, where a negative step would turn into a huge index.
bool validStep(int k) {
    return k >= 0 && k < spectralSteps;
}

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The file's lines without their line ends (a UTF-8 byte-order mark is dropped).
std::vector<std::string> splitLines(std::string_view text) {
    // On a text shorter than three bytes substr returns what there is, so the comparison simply
    // fails.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // The last line may lack its line end. When the text does end in one, the loop stops on
        // the empty rest and adds no extra blank line.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The whole trimmed field must be one integer: " 400 " passes, while "400.0" and "400nm" fail
// because characters remain after the number.
bool parseWavelength(std::string_view field, int& nm) {
    field = trimmed(field);
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), nm);
    return !field.empty() && ec == std::errc{} && end == field.data() + field.size();
}

// Empty and Junk are kept apart because they end differently: an empty value leaves the camera at
// 0, junk sets it to 1.0.
enum class Percent { Empty, Value, Junk };

// A sensitivity in percent: empty, a number from 0 to 100, or anything else.
Percent parsePercent(std::string_view field, double& value) {
    field = trimmed(field);
    if (field.empty()) return Percent::Empty;
    // from_chars accepts no leading plus sign. A lone "+" is empty after this and counts as junk,
    // not as an empty value.
    if (field.front() == '+') field.remove_prefix(1);
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars also reads "inf" and "nan", so the finite test is needed beside the range test.
    // Both ends of the range, 0 and 100, are accepted.
    if (field.empty() || ec != std::errc{} || end != field.data() + field.size() || !std::isfinite(value) ||
        value < 0 || value > 100)
        return Percent::Junk;
    return Percent::Value;
}

// Turns an index from 0 into the line number a text editor shows.
std::string lineNumber(std::size_t index) {
    return "line " + std::to_string(index + 1);
}

} // namespace

void SensitivityTable::setFlat() {
    for (auto& r : rows_) r.fill(1.0);
}

double SensitivityTable::at(int row, int k) const {
    if (row < 0 || row >= sensitivityRows || !validStep(k)) return 0;
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)];
}

void SensitivityTable::set(int row, int k, double value) {
    if (row < 0 || row >= sensitivityRows || !validStep(k)) return;
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)] = value;
}

SpectralArray SensitivityTable::row(int row) const {
    if (row < 0 || row >= sensitivityRows) return SpectralArray{};
    return rows_[static_cast<std::size_t>(row)];
}

std::string csvField(std::string_view line, int n) {
    if (n < 1) return {};
    std::size_t start = 0;
    // Steps over n − 1 commas. For "400,85,90" and n = 2 the start moves to 4 and the field is
    // "85"; n = 4 runs out of commas and gives an empty string.
    for (int i = 1; i < n; ++i) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) return {};
        start = comma + 1;
    }
    const std::size_t comma = line.find(',', start);
    return std::string(
        line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
}

std::string removeDoubleQuotes(std::string text) {
    // After an erase the next character slides into place i and ++i passes over it. So "Cam" in
    // single pairs of quotes loses both, while a name in doubled quotes keeps one on each side.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '"') text.erase(i, 1);
    return text;
}

SensitivityLoad parseSensitivity(std::string_view text) {
    SensitivityLoad load;
    load.fileFound = true;
    load.lines = splitLines(text);

    // Row 0 stays flat; the cameras start at 0 so that an empty value means no sensitivity.
    for (int row = 1; row < sensitivityRows; ++row)
        for (int k = 0; k < spectralSteps; ++k) load.table.set(row, k, 0.0);

    std::vector<std::string> problems;
    // The views point into load.lines, which must not change from here on. The index must be
    // within the file.
    const auto lineText = [&](std::size_t index) -> std::string_view {
        std::string_view line = load.lines[index];
        return line.substr(0, maxSensitivityLineChars);
    };
    std::vector<std::size_t> longLines;
    // Looks at the header and the 81 data lines only, since nothing after them is parsed.
    for (std::size_t i = 0; i < load.lines.size() && i <= static_cast<std::size_t>(dataLines); ++i)
        if (load.lines[i].size() > maxSensitivityLineChars) longLines.push_back(i);

    const std::string_view header = load.lines.empty() ? std::string_view{} : lineText(0);
    load.comboItems.push_back("Undefined");
    for (int j = 1; j <= sensitivityCameras; ++j) {
        // Field 1 is the wavelength column, so camera j stands in field j + 1 of the header as in
        // the data lines. An empty file gives ten empty names.
        std::string name = removeDoubleQuotes(csvField(header, j + 1));
        load.comboItems.push_back(name);
        load.cameraNames[static_cast<std::size_t>(j - 1)] = std::move(name);
    }

    std::vector<std::size_t> wrongWavelength;
    int junkValues = 0;
    std::string firstJunk;
    int missingFrom = -1;
    // Lines are matched by position, not searched by wavelength. If the 500 nm line is left out,
    // steps 20 to 79 each find the next wavelength and step 80 finds no line: 60 wrong lines and
    // one missing, all flat.
    for (int k = 0; k < spectralSteps; ++k) {
        const std::size_t index = static_cast<std::size_t>(k) + 1;
        const int expected = wavelengthAtStep(k);
        int nm = 0;
        const bool present = index < load.lines.size();
        const std::string_view line = present ? lineText(index) : std::string_view{};
        if (!present || !parseWavelength(csvField(line, 1), nm) || nm != expected) {
            if (!present) {
                // Lines run without gaps, so the first missing step is also the number of data
                // lines present: 30 means steps 0 to 29 exist and the table is flat from 550 nm.
                if (missingFrom < 0) missingFrom = k;
            } else {
                wrongWavelength.push_back(index);
            }
            for (int j = 1; j <= sensitivityCameras; ++j) load.table.set(j, k, 1.0);
            continue;
        }
        for (int j = 1; j <= sensitivityCameras; ++j) {
            double percent = 0;
            switch (parsePercent(csvField(line, j + 1), percent)) {
            case Percent::Empty:
                // The 0.0 filled in at the start stands.
                break;
            case Percent::Value:
                load.table.set(j, k, percent / 100);
                break;
            case Percent::Junk:
                load.table.set(j, k, 1.0);
                // Only the first junk value is quoted, cut to 20 characters. The trimmed view
                // refers to a temporary string, so it is copied within the same expression.
                if (junkValues++ == 0)
                    firstJunk = lineNumber(index) + ", camera " + std::to_string(j) + " (\"" +
                                std::string(trimmed(csvField(line, j + 1)).substr(0, 20)) + "\")";
                break;
            }
        }
    }

    if (missingFrom >= 0) {
        std::string p = "it has ";
        p += std::to_string(missingFrom);
        p += " of the 81 data lines (400 to 800 nm); every camera is taken as flat (100 %) from ";
        p += std::to_string(wavelengthAtStep(missingFrom));
        p += " nm on.";
        problems.push_back(std::move(p));
    }
    if (!wrongWavelength.empty()) {
        std::string p = wrongWavelength.size() == 1 ? "1 line does"
                                                    : std::to_string(wrongWavelength.size()) + " lines do";
        p += " not start with the wavelength due there (first ";
        p += lineNumber(wrongWavelength.front());
        p += ", which should give ";
        p += std::to_string(wavelengthAtStep(static_cast<int>(wrongWavelength.front()) - 1));
        p += "); every camera is taken as flat (100 %) at those wavelengths.";
        problems.push_back(std::move(p));
    }
    if (junkValues > 0) {
        std::string p = std::to_string(junkValues);
        p += junkValues == 1 ? " value is" : " values are";
        p += " not a percentage from 0 to 100 (first ";
        p += firstJunk;
        p += "); the camera is taken as flat (100 %) there.";
        problems.push_back(std::move(p));
    }
    if (!longLines.empty()) {
        std::string p = std::to_string(longLines.size());
        p += longLines.size() == 1 ? " line is" : " lines are";
        p += " longer than 255 characters (first ";
        p += lineNumber(longLines.front());
        p += "); only the first 255 characters are read.";
        problems.push_back(std::move(p));
    }
    // With no problems the text stays empty, which loadSensitivity takes as a complete table.
    for (const std::string& p : problems) {
        if (!load.problem.empty()) load.problem += '\n';
        load.problem += "- ";
        load.problem += p;
    }
    return load;
}

SensitivityLoad loadSensitivity(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code form does not throw; a failed check also counts as no file and returns the
    // flat default without a problem.
    if (!std::filesystem::exists(file, ec)) return SensitivityLoad{};

    // The reading's own messages name the file.
    const auto unusable = [&](const std::string& why) {
        SensitivityLoad load;
        load.problem = "The camera sensitivity file cannot be used: ";
        load.problem += why;
        load.problem += "\nEvery camera is taken as flat (100 %).";
        return load;
    };
    auto size = fileSize(file);
    if (!size) return unusable(size.message());
    // Checked before reading, so an oversized file is never loaded into memory.
    if (*size > maxSensitivityFileBytes) {
        std::string why = quotedPath(file);
        why += " holds ";
        why += std::to_string(*size);
        why += " bytes, far more than a table of ten cameras.";
        return unusable(why);
    }
    auto text = readWholeFile(file, maxSensitivityFileBytes);
    if (!text) return unusable(text.message());

    SensitivityLoad load = parseSensitivity(*text);
    // The table is kept even when there are problems; only the message gains a heading that names
    // the file.
    if (!load.problem.empty()) {
        std::string message = "The camera sensitivity file ";
        message += quotedPath(file);
        message += " is not a complete table:\n";
        message += load.problem;
        load.problem = std::move(message);
    }
    return load;
}

std::filesystem::path findSensitivityFile(const std::filesystem::path& programFolder) {
    const std::filesystem::path beside = programFolder / sensitivityFileName;
    const std::filesystem::path shared = programFolder / ".." / "share" / "orvanta" / sensitivityFileName;
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) return beside;
    // Normalising removes the "..": from /opt/x/bin the result lies under /opt/x/share/orvanta.
    if (std::filesystem::exists(shared, ec)) return shared.lexically_normal();
    return beside;
}

// The table is replaced even by the flat one of a failed reading. The model's row and the star and
// air curves stay as they were, so a row chosen by openChart survives a reload.
void SpectralState::apply(const SensitivityLoad& load) {
    table = load.table;
    if (load.fileFound) cameraNames = load.cameraNames;
}

SpectralChartData SpectralState::openChart() {
    // Must come before the return, which reads the camera curve through this row. From now on
    // modelSensitivity gives the same curve as the chart.
    modelCameraRow = chartCameraRow;
    return SpectralChartData{star, air, table.row(modelCameraRow)};
}

} // namespace orv
