// The input is a light curve measured by another program (PyMovie, Tangra, the timing form or a
// plain table), read as it is and again with a date and an epoch given.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "FuzzScratch.h"
#include "lightcurve/LightCurveFile.h"
#include "video/TickTime.h"

namespace {

using namespace orv;

using fuzz::require;

// Both reads of an input end up here when they succeed, and the first broken promise aborts the
// run. The row counts are compared first because the loops below use one index for the times, line
// numbers and frame numbers.
void checkFile(const LightCurveFile& f) {
    const std::size_t rows = f.times.size();
    require(rows >= 2, "a light curve of fewer than two rows was read");
    require(f.lineNumbers.size() == rows && f.frameNumbers.size() == rows, "rows without a line or a frame number");
    require(f.columns.size() == f.columnNames.size(), "a column without a name");
    require(!f.signalColumns.empty(), "no signal column");
    for (std::size_t i = 0; i < f.signalColumns.size(); ++i) {
        const int c = f.signalColumns[i];
        require(c >= 0 && static_cast<std::size_t>(c) < f.columns.size(), "a signal column that is not a column");
        // Strictly rising, so a column listed twice fails as well: 0, 2, 2 stops at the third
        // entry.
        require(i == 0 || c > f.signalColumns[i - 1], "signal columns out of order");
    }
    for (const auto& column : f.columns) {
        require(column.size() == rows, "a column shorter or longer than the rows");
        for (double v : column) require(std::isfinite(v), "a value that is not a finite number");
    }
    for (std::size_t i = 0; i < rows; ++i) {
        require(std::isfinite(f.frameNumbers[i]), "a frame number that is not a number");
        // Line numbers count from 1 and may leave gaps, so 3, 5, 9 passes while 3, 3 does not.
        require(f.lineNumbers[i] >= 1 && (i == 0 || f.lineNumbers[i] > f.lineNumbers[i - 1]), "lines out of order");
        require(i == 0 || f.times[i] > f.times[i - 1], "times that do not grow");
        if (f.datedTimes) require(isValidTickTime(f.times[i]), "a dated time outside years 1..9999");
    }
    // Times grow strictly, so checking the first one covers every row. No upper limit is set for
    // undated times.
    if (!f.datedTimes) require(f.times[0] >= 0, "an undated first time before midnight");
    if (f.date) require(isValidTickTime(*f.date) && *f.date % ticksPerDay == 0, "a date that is not a midnight");
    if (f.timeBaseMs) require(std::isfinite(*f.timeBaseMs) && *f.timeBaseMs >= 0.0, "a bad time base");
}

} // namespace

// A refusal is an accepted outcome for either read as long as it carries a message; only a
// successful read is checked in depth.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto plain = readLightCurve(text);
    if (plain.ok())
        checkFile(*plain);
    else
        require(!plain.message().empty(), "a refusal without a message");

    LightCurveReadOptions options;
    // A leap day, with the epoch at noon of that same day.
    options.date = partsToTicks(2024, 2, 29, 0, 0, 0.0);
    options.epoch = partsToTicks(2024, 2, 29, 12, 0, 0.0);
    const auto given = readLightCurve(text, options);
    if (given.ok()) {
        checkFile(*given);
        // The forms are compared only when both reads succeed, and the test of plain.ok() comes
        // first so that a refused result is not dereferenced.
        require(!plain.ok() || given->form == plain->form, "the options changed the form");
    } else {
        require(!given.message().empty(), "a refusal without a message");
    }
    return 0;
}
