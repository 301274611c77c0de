#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "video/TickTime.h"

namespace orv {

// The values of one FITS member's primary header. A header read starts from these values and
// sets each field whose keyword occurs; a number that does not parse takes its fallback.
struct TFITSHeader {
    bool simple = true;
    std::int32_t bitpix = 16;
    std::int32_t naxis = 0;
    std::int32_t naxis1 = 408;
    std::int32_t naxis2 = 411;
    std::int32_t gain = 111;
    std::string dateAvg;
    std::string dateEnd;
    std::string dateObs;
    std::string dateOb2;
    std::string swCreate;
    std::string frameType;
    double ccdTemp = 0;
    std::int32_t yBinning = 1;
    double yPixelSize = 2.9;
    std::int32_t blackLevel = 20;
    double exposureTime = 0.0208;
    std::string rowOrder = "Top0DOWN";
    std::int32_t bScale = 1;
    std::int32_t bZero = 0;
    bool extend = true;
    std::int32_t xBinning = 1;
    std::string instrume;

    bool operator==(const TFITSHeader&) const = default;
};

inline constexpr std::size_t fitsCardBytes = 80;
inline constexpr std::size_t fitsBlockBytes = 2880; // 36 cards
// Cards looked at for END. Capture programs write one or two blocks; a header longer than ten
// blocks is not an image header this program can use.
inline constexpr std::size_t fitsMaxHeaderCards = 360;
inline constexpr std::size_t fitsMaxHeaderBytes = fitsMaxHeaderCards * fitsCardBytes;

// What a header read found.
struct FitsHeaderReading {
    TFITSHeader header;
    std::vector<std::string> log; // each card's first 79 characters, then the header length line
    // Length of the header in cards, a whole number of 36-card blocks (the image data begins at
    // headerCards x 80); unset when no END card was found.
    std::optional<std::int32_t> headerCards;
};

// Reads the cards of a header from the bytes at the start of a member (at most
// fitsMaxHeaderBytes are looked at; a card cut short by the end of the bytes is read as far as it
// goes). Never fails: what a header lacks keeps its reset value.
FitsHeaderReading parseFitsHeader(std::span<const std::uint8_t> bytes);

// Value rules of the fixed-format cards, by 1-based column.
// An integer in columns first..last: leading blanks, an optional sign and digits filling the
// rest of the range; anything else is no value.
std::optional<std::int32_t> fitsIntegerValue(std::string_view card, std::size_t first, std::size_t last);
// A decimal number in columns first..last, blanks trimmed on both sides (finite values only).
std::optional<double> fitsRealValue(std::string_view card, std::size_t first, std::size_t last);
// The text between the first apostrophe and the next one; empty without two apostrophes.
std::string fitsQuotedValue(std::string_view card);

// Exposure start ("DATE-OBS"), middle ("DATE-AVG") and end ("DATE-OB2" when it is not empty,
// else "DATE-END") of a member. A missing or unreadable date reads as 2025-01-01 00:00:00.
struct FitsFrameTimes {
    TickTime start = 0;
    TickTime mid = 0;
    TickTime end = 0;
    bool endFromOb2 = false; // the end came from "DATE-OB2": the set is exactly timed
};
FitsFrameTimes fitsHeaderTimes(const TFITSHeader& header);
TickTime fitsDateTicks(std::string_view text);

// How a chosen member's name places it in a numbered set: prefix_NNNNN.fits.
struct FitsMemberName {
    std::string prefix;    // everything before the five digits (the underscore included)
    std::string extension; // ".fits" or ".FITS", as the chosen name spells it
    std::int32_t number = 0;
};
// The name of a member, or nothing when it does not follow the numbering pattern (five decimal
// digits after an underscore, then ".FITS" or ".fits").
std::optional<FitsMemberName> parseFitsMemberName(std::string_view fileName);

// File name of frame n (0-based): the prefix, n + 1 in five digits (more when it needs them) and
// the extension.
std::string fitsMemberFileName(const std::string& prefix, std::int32_t n, const std::string& extension);

// The names of the files in `folder` whose extension is ".fits" in any spelling, sorted by name
// so that the set's prefix does not depend on the order the file system lists them in.
Result<std::vector<std::string>> listFitsMembers(const std::filesystem::path& folder);

// Frames 0 .. count - 1 of the set are all among `members`.
bool fitsSetComplete(const std::vector<std::string>& members, const std::string& prefix,
                     const std::string& extension, std::int32_t count);

} // namespace orv
