#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "video/TickTime.h"

namespace orv {

// Fixed-format header cards of 80 characters, as capture programs write them.
// A number or logical right-justified to column 30.
std::string fitsCard(std::string_view keyword, std::string_view value, std::string_view comment = {});
// A text in apostrophes from column 11 (padded to at least eight characters inside them).
std::string fitsTextCard(std::string_view keyword, std::string_view text, std::string_view comment = {});

// A FITS date with seven decimals of the second: 2024-03-05T12:34:56.2500000.
std::string fitsDateText(TickTime t);

// What the header of one member of a recorded set says.
struct FitsMemberHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitDepth = 16; // 8 or 16
    TickTime start = 0;
    TickTime mid = 0;
    TickTime end = 0;
    bool endAsOb2 = false; // write the end as "DATE-OB2" (an exactly timed set) instead of "DATE-END"
    double exposureSeconds = 0;
    std::string instrument;
    std::string software;
};

// The cards of a member header in the layout of a stamping capture program: SIMPLE, BITPIX,
// NAXIS, NAXIS1, NAXIS2, BZERO, BSCALE, EXTEND, the dates, EXPTIME, INSTRUME, SWCREATE
// (without END).
std::vector<std::string> fitsMemberCards(const FitsMemberHeader& header);

// A whole member file: the cards, END, blank padding to a 2880-byte block, then the image and
// zero padding to a block. `frame` holds width x height samples as the program holds them
// (8-bit, or 16-bit unsigned low byte first); 16-bit samples are stored big-endian as signed
// values with BZERO 32768.
std::string fitsMemberBytes(const std::vector<std::string>& cards, std::span<const std::uint8_t> frame,
                            std::int32_t bitDepth);

// Writes a member (to a temporary file renamed over the target).
Status writeFitsMember(const std::filesystem::path& path, const FitsMemberHeader& header,
                       std::span<const std::uint8_t> frame);

} // namespace orv
