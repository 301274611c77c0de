/*
 * Builds one FITS image file in memory from a member header and a raw frame, then writes it.
 * fitsMemberCards turns the header into 80-character cards; fitsMemberBytes adds END and the
 * converted samples and fills both parts to whole 2880-byte blocks. The bit depth steers the
 * scaling cards as well as the sample conversion, so both steps must get the same value, as
 * writeFitsMember ensures.
 */
#include "video/FitsWriter.h"

#include "base/FileIo.h"
#include "base/Numeric.h"
#include "video/FitsReader.h"

namespace orv {

namespace {

// Also cuts: a card whose comment runs past column 80 loses its tail instead of shifting the cards
// after it.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    text.resize(width);
    return text;
}

std::string keywordField(std::string_view keyword) {
    std::string card = padded(std::string(keyword), 8);
    card += "= ";
    return card;
}

void addComment(std::string& card, std::string_view comment) {
    if (comment.empty()) return;
    card += " / ";
    card += comment;
}

std::string digitsOf(std::int64_t value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

} // namespace

std::string fitsCard(std::string_view keyword, std::string_view value, std::string_view comment) {
    std::string card = keywordField(keyword);
    // Columns 11 .. 30 hold the value, right-justified.
    if (value.size() < 20) card.append(20 - value.size(), ' ');
    // The value 408 gets 17 blanks in front and ends in column 30, where the reader's column
    // ranges look for it. A value longer than 20 characters is kept whole and pushes the comment
    // right.
    card += value;
    addComment(card, comment);
    return padded(std::move(card), fitsCardBytes);
}

std::string fitsTextCard(std::string_view keyword, std::string_view text, std::string_view comment) {
    std::string card = keywordField(keyword);
    card += '\'';
    // A text longer than eight characters sets its own width, so only the final cut to the card's
    // length can shorten it.
    card += padded(std::string(text), std::max<std::size_t>(8, text.size()));
    card += '\'';
    addComment(card, comment);
    return padded(std::move(card), fitsCardBytes);
}

std::string fitsDateText(TickTime t) {
    const CalendarTime c = ticksToParts(t);
    std::string text = digitsOf(c.year, 4);
    text += '-';
    text += twoDigits(c.month);
    text += '-';
    text += twoDigits(c.day);
    text += 'T';
    text += twoDigits(c.hour);
    text += ':';
    text += twoDigits(c.minute);
    text += ':';
    // Splitting whole ticks instead of formatting a rounded double keeps 59.9999999 from turning
    // into 60.
    text += digitsOf(c.ticksInMinute / ticksPerSecond, 2);
    text += '.';
    text += digitsOf(c.ticksInMinute % ticksPerSecond, 7);
    return text;
}

std::vector<std::string> fitsMemberCards(const FitsMemberHeader& h) {
    std::vector<std::string> cards;
    cards.push_back(fitsCard("SIMPLE", "T", "file conforms to the FITS standard"));
    cards.push_back(fitsCard("BITPIX", std::to_string(h.bitDepth), "bits per sample"));
    cards.push_back(fitsCard("NAXIS", "2", "two-dimensional image"));
    cards.push_back(fitsCard("NAXIS1", std::to_string(h.width), "columns"));
    cards.push_back(fitsCard("NAXIS2", std::to_string(h.height), "rows"));
    if (h.bitDepth == 16) {
        cards.push_back(fitsCard("BZERO", "32768", "unsigned samples stored as signed"));
        cards.push_back(fitsCard("BSCALE", "1"));
    }
    cards.push_back(fitsCard("EXTEND", "T"));
    cards.push_back(fitsTextCard("DATE-OBS", fitsDateText(h.start), "exposure start (UTC)"));
    cards.push_back(fitsTextCard("DATE-AVG", fitsDateText(h.mid), "exposure middle (UTC)"));
    // The reader sets endFromOb2 when DATE-OB2 is not empty, so the choice of keyword carries the
    // flag through the file.
    cards.push_back(fitsTextCard(h.endAsOb2 ? "DATE-OB2" : "DATE-END", fitsDateText(h.end), "exposure end (UTC)"));
    cards.push_back(fitsCard("EXPTIME", fixed(h.exposureSeconds, 6), "exposure in seconds"));
    cards.push_back(fitsCard("XBINNING", "1"));
    cards.push_back(fitsCard("YBINNING", "1"));
    if (!h.instrument.empty()) cards.push_back(fitsTextCard("INSTRUME", h.instrument, "camera"));
    if (!h.software.empty()) cards.push_back(fitsTextCard("SWCREATE", h.software));
    return cards;
}

std::string fitsMemberBytes(const std::vector<std::string>& cards, std::span<const std::uint8_t> frame,
                            std::int32_t bitDepth) {
    std::string bytes;
    for (const std::string& card : cards) bytes += padded(card, fitsCardBytes);
    bytes += padded("END", fitsCardBytes);
    // The outer remainder makes the fill zero when the size is already a whole number of blocks.
    // Sixteen cards plus END are 1360 bytes and get 1520 blanks.
    bytes.append((fitsBlockBytes - bytes.size() % fitsBlockBytes) % fitsBlockBytes, ' ');
    const std::size_t start = bytes.size();
    bytes.append(reinterpret_cast<const char*>(frame.data()), frame.size());
    if (bitDepth == 16) {
        // Low byte first and unsigned in memory; big-endian and signed in the file.
        for (std::size_t k = start; k + 1 < bytes.size(); k += 2) {
            // Sample 0x1234 lies in memory as 34 12 and becomes 92 34: flipping the top bit
            // subtracts 32768, which the BZERO card tells readers to add back.
            const char low = bytes[k];
            bytes[k] = char(std::uint8_t(bytes[k + 1]) ^ 0x80);
            bytes[k + 1] = low;
        }
    }
    // The fill must follow the conversion loop, which runs to the end of the buffer and would turn
    // zero pairs into 80 00.
    bytes.append((fitsBlockBytes - bytes.size() % fitsBlockBytes) % fitsBlockBytes, '\0');
    return bytes;
}

Status writeFitsMember(const std::filesystem::path& path, const FitsMemberHeader& header,
                       std::span<const std::uint8_t> frame) {
    return writeFileAtomically(path, fitsMemberBytes(fitsMemberCards(header), frame, header.bitDepth));
}

} // namespace orv
