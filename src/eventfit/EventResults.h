#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "eventfit/EventFit.h"
#include "state/FrameRecord.h"
#include "video/TickTime.h"

namespace orv {

// One line of the event results list, cell by cell.
using EventResult = std::array<std::string, 14>;

// Column meanings (index): 0 kind (D1, R2, M0...), 1 hour, 2 minute, 3 seconds, 4 1-sigma error
// in seconds, 5 S/N, 6 notes, 7 share in percent, 8 event time as TickTime, 9 light change,
// 10 noise of the unocculted level, 11 unused, 12 contact angle, 13 magnitude drop.
inline const EventResult eventResultHeader = {
    "D/R",           "h",           "m",       "s",     "1 sigma error", "S/N", "Notes", "%",
    "Time as Int64", "Lumi-change", "No.-D/R", "STDEV", "Ctt",           ""};

// x with `decimals` decimals, but never more than `significant` significant digits: the decimals
// shrink as the integer digits grow, and more than `significant` integer digits are
// written in scientific form ("1.2345678E+9", trailing zeros of the mantissa dropped).
// Non-finite values read "NAN", "INF" or "-INF".
std::string fixedSignificant(double x, int decimals, int significant);

// The two rows the fit produces: one per component (row 1 stays empty for a single star).
// A contact angle text of "0.0" is left out.
std::vector<EventResult> currentResultRows(const FitOutcome& outcome, const LevelStatistics& levels,
                                           const std::string& contactAngleText);

// The rows of an event that was not seen: all empty, except for a single star, whose row 0 reads
// "M" with the time t.
std::vector<EventResult> missRows(TickTime t, bool singleStar);

// The time a miss is reported at: the event frame's exposure end, else its regular sequence time,
// else its stamp.
TickTime missTime(const FrameRecord& frame);

// Adds the current rows to the list (`rows` holds data rows only, no header), sorts it by time,
// renumbers the kinds (M0 for a miss before everything, M9 for one after, D1.. and R1.. in time
// order), recomputes the shares of each run of D or R rows from their light changes, and returns
// the index of the row of current row 0.
std::size_t addToList(std::vector<EventResult>& rows, const std::vector<EventResult>& current);

// Removes the selected row; an index past the end removes nothing.
void deleteRow(std::vector<EventResult>& rows, std::size_t selected);

// The text written on the light curve: one line per fitted component of the current rows, then
// distance, shadow velocity, contact angle and, for a double star (both texts other than "0"),
// step height and time difference.
std::vector<std::string> resultsTextLines(const std::vector<EventResult>& current, double distanceKm,
                                          double shadowVelocity, const std::string& contactAngleText,
                                          const std::string& stepHeightText,
                                          const std::string& timeDifferenceText);

} // namespace orv
