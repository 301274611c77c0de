/*
 * Turns the 80-byte cards at the start of a FITS member into a TFITSHeader, and works out which
 * files make up a numbered set. parseFitsHeader cuts the bytes into cards and readCard picks a
 * value helper by keyword; the number helpers address fixed columns instead of splitting the card
 * into tokens. fitsHeaderTimes then converts the date texts of the finished header to ticks. The
 * name functions do not need a header and share one numbering: frame n is the file numbered n + 1.
 */
#include "video/FitsReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/FileIo.h"

namespace orv {

namespace {

bool isBlank(char c) {
    return c == ' ';
}

// Columns first..last (1-based) of a card, as far as the card goes.
std::string_view columns(std::string_view card, std::size_t first, std::size_t last) {
    // Column numbers start at 1, so columns 27 to 30 become substr(26, 4). A card that ends before
    // the first column gives an empty view, which also keeps substr from throwing.
    if (first == 0 || first > card.size()) return {};
    return card.substr(first - 1, std::min(last, card.size()) - (first - 1));
}

// A keyword that occurs with an unreadable number gets the fallback, which can differ from the
// struct's initial value: a garbled GAIN yields 100, while a header without GAIN keeps 111.
void setInteger(std::int32_t& field, std::string_view card, std::size_t first, std::size_t last,
                std::int32_t fallback) {
    field = fitsIntegerValue(card, first, last).value_or(fallback);
}

void setReal(double& field, std::string_view card, std::size_t first, std::size_t last, double fallback) {
    field = fitsRealValue(card, first, last).value_or(fallback);
}

// The T counts only in column 30; another letter or a card that is too short reads as false.
bool logicalValue(std::string_view card) {
    return columns(card, 30, 30) == "T";
}

// Sets the field the card's keyword names, if any.
void readCard(TFITSHeader& h, std::string_view card) {
    // The key takes in column 9, so the equals sign must stand there and shorter keywords need
    // their blanks. Text that merely starts with a known word does not match.
    const std::string_view key = card.substr(0, std::min<std::size_t>(9, card.size()));
    if (key == "SIMPLE  =") h.simple = logicalValue(card);
    else if (key == "BITPIX  =") setInteger(h.bitpix, card, 27, 30, 0);
    else if (key == "NAXIS   =") setInteger(h.naxis, card, 27, 30, 100);
    else if (key == "NAXIS1  =") setInteger(h.naxis1, card, 27, 30, 100);
    else if (key == "NAXIS2  =") setInteger(h.naxis2, card, 27, 30, 100);
    else if (key == "GAIN    =") setInteger(h.gain, card, 27, 30, 100);
    else if (key == "DATE-AVG=") h.dateAvg = fitsQuotedValue(card);
    else if (key == "DATE-END=") h.dateEnd = fitsQuotedValue(card);
    else if (key == "DATE-OBS=") h.dateObs = fitsQuotedValue(card);
    else if (key == "DATE-OB2=") h.dateOb2 = fitsQuotedValue(card);
    else if (key == "SWCREATE=") h.swCreate = fitsQuotedValue(card);
    else if (key == "FRAMETYP=") h.frameType = fitsQuotedValue(card);
    else if (key == "CCD-TEMP=") setReal(h.ccdTemp, card, 27, 30, 1.0);
    else if (key == "YBINNING=") setInteger(h.yBinning, card, 27, 30, 1);
    else if (key == "YPIXSZ  =") setReal(h.yPixelSize, card, 27, 30, 2.9);
    else if (key == "BLKLEVEL=") setInteger(h.blackLevel, card, 27, 30, 27);
    else if (key == "EXPTIME =") setReal(h.exposureTime, card, 24, 31, 2.9);
    else if (key == "ROWORDER=") h.rowOrder = fitsQuotedValue(card);
    else if (key == "BSCALE  =") setInteger(h.bScale, card, 27, 30, 1);
    else if (key == "BZERO   =") setInteger(h.bZero, card, 25, 30, 1);
    else if (key == "EXTEND  =") h.extend = logicalValue(card);
    else if (key == "XBINNING=") setInteger(h.xBinning, card, 25, 30, 1);
    else if (key == "INSTRUME=") h.instrume = fitsQuotedValue(card);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<std::int32_t> fitsIntegerValue(std::string_view card, std::size_t first, std::size_t last) {
    std::string_view text = columns(card, first, last);
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Leading blanks and the sign are gone by now, so a trailing blank fails the digit test: the
    // number must end at the last column. A lone sign leaves nothing and gives no value.
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
    // At most 30 columns: the value is held in 64 bits and must fit 32.
    if (text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<double> fitsRealValue(std::string_view card, std::size_t first, std::size_t last) {
    std::string_view text = columns(card, first, last);
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // from_chars accepts a leading minus but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Only plain decimal numbers: from_chars would also take "nan", "inf" and hexadecimal forms.
    if (text.empty() || !(isDigit(text.front()) || text.front() == '-' || text.front() == '.')) return std::nullopt;
    for (char c : text)
        if (!(isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The character filter still admits text such as 1-2; from_chars stops after the 1, and the
    // end test then rejects it. Overflow arrives as an error code.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string fitsQuotedValue(std::string_view card) {
    const auto open = card.find('\'');
    if (open == std::string_view::npos) return {};
    const auto close = card.find('\'', open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(card.substr(open + 1, close - open - 1));
}

FitsHeaderReading parseFitsHeader(std::span<const std::uint8_t> bytes) {
    FitsHeaderReading reading;
    const std::size_t available = std::min(bytes.size(), fitsMaxHeaderBytes);
    // Rounds up so that a cut-off last card still counts: 100 bytes give two cards, the second
    // read from 20 bytes.
    const std::size_t cards = (available + fitsCardBytes - 1) / fitsCardBytes;
    for (std::size_t i = 0; i < cards; ++i) {
        const std::size_t from = i * fitsCardBytes;
        const std::size_t length = std::min(fitsCardBytes - 1, available - from);
        std::string card(reinterpret_cast<const char*>(bytes.data() + from), length);
        readCard(reading.header, card);
        reading.log.push_back(card);
        if (card.compare(0, 3, "END") == 0) {
            // The data begin at the next block boundary after the END card.
            const std::size_t blocks = i / 36 + 1;
            // END at index 35 is the last card of the first block and gives 36; at index 36 it
            // opens the second block and gives 72.
            reading.headerCards = static_cast<std::int32_t>(blocks * 36);
            break;
        }
    }
    if (reading.headerCards) reading.log.push_back(std::to_string(*reading.headerCards));
    return reading;
}

TickTime fitsDateTicks(std::string_view text) {
    return timeTextTicks(text, fitsDateDefaults);
}

FitsFrameTimes fitsHeaderTimes(const TFITSHeader& header) {
    FitsFrameTimes t;
    t.start = fitsDateTicks(header.dateObs);
    t.mid = fitsDateTicks(header.dateAvg);
    t.endFromOb2 = !header.dateOb2.empty();
    t.end = fitsDateTicks(t.endFromOb2 ? header.dateOb2 : header.dateEnd);
    return t;
}

std::optional<FitsMemberName> parseFitsMemberName(std::string_view name) {
    auto e = name.find(".FITS");
    if (e == std::string_view::npos) e = name.find(".fits");
    // The underscore and five digits take six characters, so e must be at least 6 before name[e -
    // 6] is read. For cap_00012.fits e is 9: the underscore is at 3, the digits at 4 to 8, the
    // prefix is cap_ and the number 12.
    if (e == std::string_view::npos || e < 6 || name[e - 6] != '_') return std::nullopt;
    const std::string_view digits = name.substr(e - 5, 5);
    if (!std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
    FitsMemberName member;
    member.prefix = std::string(name.substr(0, e - 5));
    member.extension = std::string(name.substr(e, 5));
    for (char c : digits) member.number = member.number * 10 + (c - '0');
    return member;
}

std::string fitsMemberFileName(const std::string& prefix, std::int32_t n, const std::string& extension) {
    // Widened first, because n + 1 would overflow at the largest 32-bit n. Frame 11 becomes 00012.
    std::string number = std::to_string(std::int64_t(n) + 1);
    std::string name = prefix;
    if (number.size() < 5) name.append(5 - number.size(), '0');
    name += number;
    name += extension;
    return name;
}

Result<std::vector<std::string>> listFitsMembers(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return makeError(ErrorKind::FileOpen, "Cannot list the folder " + quotedPath(folder) + ": " + ec.message());
    for (const auto& entry : it) {
        std::string name = pathText(entry.path().filename());
        // For shorter names size() - 5 would wrap around and substr would throw.
        if (name.size() < 5) continue;
        std::string extension = name.substr(name.size() - 5);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (extension != ".fits") continue;
        std::error_code typeError;
        if (entry.is_directory(typeError)) continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool fitsSetComplete(const std::vector<std::string>& members, const std::string& prefix,
                     const std::string& extension, std::int32_t count) {
    // binary_search needs sorted input, so a copy is sorted and the caller's list may have any
    // order. Names must match exactly, including the case of the extension; a count of zero or
    // less is complete at once.
    std::vector<std::string> sorted = members;
    std::sort(sorted.begin(), sorted.end());
    for (std::int32_t n = 0; n < count; ++n)
        if (!std::binary_search(sorted.begin(), sorted.end(), fitsMemberFileName(prefix, n, extension)))
            return false;
    return true;
}

} // namespace orv
