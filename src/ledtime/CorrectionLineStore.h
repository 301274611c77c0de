#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledtime/LedCorrectionLine.h"

namespace orv {

// The correction lines in frame order, and the table that shows them: a header row and one row
// per line (frame, correction and error in ms), 50 rows of 4 columns in all.
class CorrectionLineStore {
public:
    static constexpr int tableRows = 50;
    static constexpr int tableColumns = 4;
    // The table has a row for 49 lines; a 50th is refused.
    static constexpr int capacity = tableRows - 1;

    using Row = std::array<std::string, tableColumns>;

    enum class AddOutcome { Added, Full };

    // Adds a line after those of a lower or equal frame (lines of one frame keep the order they
    // were added in). Refused when the table is full.
    AddOutcome add(const LedCorrectionLine& line);

    // Removes the line shown in table row `row` (1 = the first line). False, and nothing
    // changes, for the header row or a row without a line.
    bool deleteRow(int row);

    // Forgets every line (a new reading of the LED).
    void clear() { lines_.clear(); }

    const std::vector<LedCorrectionLine>& lines() const { return lines_; }
    int count() const { return static_cast<int>(lines_.size()); }
    bool full() const { return count() >= capacity; }

    // Every cell of the table as shown; rows without a line are empty.
    std::vector<Row> tableCells() const;
    // The first cell of table rows 1 .. 49.
    std::vector<std::string> frameCells() const;

private:
    std::vector<LedCorrectionLine> lines_;
};

inline constexpr std::array<std::string_view, CorrectionLineStore::tableColumns> correctionTableHeaders{
    "Feame num.", "Correction (msec)", "Error (msec)", ""};

// What the window may say when a line is refused because the table is full.
inline constexpr std::string_view correctionTableFullMessage =
    "The table holds 49 correction lines. Delete a row before adding another.";

// A time in ms as the table shows it: 4 decimals after rounding to 9 significant digits;
// exponent form beyond 9 integer digits; no sign on a value that rounds to zero.
std::string correctionCellText(double ms);

} // namespace orv
