/*
 * Keeps correction lines sorted by frame as they are inserted and turns them into table text on
 * demand. The vector is the only state: the line at index i is shown in row i + 1, below the
 * header, and both row deletion and the cell builders rely on that shift. Because add refuses a
 * line once the store is full, the builders can write a row for each line without checking bounds.
 */
#include "ledtime/CorrectionLineStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orv {

CorrectionLineStore::AddOutcome CorrectionLineStore::add(const LedCorrectionLine& line) {
    if (full()) return AddOutcome::Full;
    // The binary search needs lines_ to be sorted already, which holds because lines are inserted
    // only here and erasing keeps the order.
    const auto at =
        std::upper_bound(lines_.begin(), lines_.end(), line.frameIndex,
                         [](std::int32_t frame, const LedCorrectionLine& l) { return frame < l.frameIndex; });
    lines_.insert(at, line);
    return AddOutcome::Added;
}

bool CorrectionLineStore::deleteRow(int row) {
    if (row < 1 || row > count()) return false;
    lines_.erase(lines_.begin() + (row - 1));
    return true;
}

std::vector<CorrectionLineStore::Row> CorrectionLineStore::tableCells() const {
    std::vector<Row> rows(tableRows);
    for (int c = 0; c < tableColumns; ++c)
        rows[0][std::size_t(c)] = std::string(correctionTableHeaders[std::size_t(c)]);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const LedCorrectionLine& l = lines_[i];
        rows[i + 1] = {std::to_string(l.frameIndex), correctionCellText(l.correctionMs),
                       correctionCellText(l.errorMs), ""};
    }
    return rows;
}

std::vector<std::string> CorrectionLineStore::frameCells() const {
    std::vector<std::string> cells(tableRows - 1);
    for (std::size_t i = 0; i < lines_.size(); ++i) cells[i] = std::to_string(lines_[i].frameIndex);
    return cells;
}

std::string correctionCellText(double x) {
    constexpr int precision = 9;
    constexpr int decimals = 4;
    // NaN and infinity are handled first because their text has no exponent for the search below
    // to find.
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    char buf[64];
    // The decimal exponent once rounded to 9 digits (999999999.6 becomes 1.00000000e+09).
    auto sci = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, precision - 1);
    std::string text(buf, sci.ptr);
    const int exponent = std::atoi(text.c_str() + text.find('e') + 1);
    if (exponent >= precision) {
        text[text.find('e')] = 'E';
        return text;
    }
    // Round to the 9 significant digits first, then write the 4 decimals the column shows.
    const int kept = std::clamp(precision - 1 - exponent, 0, decimals);
    // For 1234567.891 the exponent is 6, so kept is 2 and 1234567.89 is then padded to
    // 1234567.8900.
    auto fix = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, kept);
    text.assign(buf, fix.ptr);
    if (kept < decimals) {
        // Fixed format with no decimals writes no point: 123456789.4 gives 123456789, which
        // becomes 123456789.0000.
        if (kept == 0) text += '.';
        text.append(std::size_t(decimals - kept), '0');
    }
    // "-0.0000" would read as a real negative correction.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

} // namespace orv
