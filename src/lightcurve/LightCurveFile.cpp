/*
 * Takes the bytes of a light-curve text, rejects sizes and encodings it cannot parse, decides
 * which of four forms the text is in and hands it to that form's reader. The path version loads
 * the bytes, passes them through the same text version and puts the path before a refusal. Around
 * this sit small lookups: the extension test, the instant a form's times mark by default, and
 * display names. No state is kept between calls.
 */
#include "lightcurve/LightCurveFile.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/FileIo.h"
#include "lightcurve/LightCurveReaders.h"

namespace orv {

namespace {

constexpr std::uint64_t maxLightCurveBytes = 256ull * 1024 * 1024;

// The form a text is in, from its column line: FrameNo or BinNo is Tangra's; FrameNum is
// PyMovie's where a "# PyMovie" line comes before it, else the timing form; a text without
// either is a table. A first line naming Tangra or a "# PyMovie" line decides even without a
// column line, so that the refusal says what is missing.
LightCurveForm formOf(std::string_view text) {
    using namespace lightcurve;
    // The scan ends at the first line whose first comma-separated field is a known key, so data
    // rows are normally not reached in the three keyed forms, while a plain table is walked to its
    // end.
    LineReader lines(text);
    Line line;
    bool pyMovie = false;
    bool tangra = false;
    bool first = true;
    while (lines.next(line)) {
        const std::string_view t = trim(line.text);
        if (t.empty()) continue;
        // Tested on the first non-blank line alone: a later mention of Tangra, say in a comment,
        // does not set the flag.
        if (first) tangra = t.find("Tangra") != std::string_view::npos;
        first = false;
        if (t[0] == '#') {
            pyMovie = pyMovie || startsWithNoCase(trim(t.substr(1)), "PyMovie");
            continue;
        }
        const std::size_t comma = t.find(',');
        if (comma == std::string_view::npos) continue;
        const std::string_view key = trim(t.substr(0, comma));
        // Equal length plus a case-blind prefix test makes a case-blind comparison of the whole
        // key: "framenum" matches FrameNum, "FrameNumber" does not.
        auto is = [&](std::string_view k) { return key.size() == k.size() && startsWithNoCase(key, k); };
        if (is("FrameNo") || is("BinNo")) return LightCurveForm::Tangra;
        if (is("FrameNum")) return pyMovie ? LightCurveForm::PyMovie : LightCurveForm::Timing;
    }
    if (tangra) return LightCurveForm::Tangra;
    if (pyMovie) return LightCurveForm::PyMovie;
    return LightCurveForm::Table;
}

} // namespace

Result<LightCurveFile> readLightCurve(std::string_view text, const LightCurveReadOptions& options) {
    if (text.size() > maxLightCurveBytes)
        return makeError(ErrorKind::BadFormat, "the light curve is larger than 256 MiB (" +
                                                   std::to_string(text.size()) + " bytes)");
    if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
        return makeError(ErrorKind::BadFormat, "the file is UTF-16 text; save it as UTF-8 or plain text");
    // The UTF-8 mark has to go before formOf looks at the text, or a first line "# PyMovie" would
    // begin with the mark's bytes instead of '#'.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    switch (formOf(text)) {
    case LightCurveForm::PyMovie: return lightcurve::readPyMovie(text, options);
    case LightCurveForm::Tangra: return lightcurve::readTangra(text, options);
    case LightCurveForm::Timing: return lightcurve::readTiming(text, options);
    case LightCurveForm::Table: return lightcurve::readTable(text, options);
    }
    return makeError(ErrorKind::BadFormat, "unknown form");
}

Result<LightCurveFile> readLightCurveFile(const std::filesystem::path& path, const LightCurveReadOptions& options) {
    auto bytes = readWholeFile(path, maxLightCurveBytes);
    if (!bytes) return bytes.error();
    auto file = readLightCurve(*bytes, options);
    // The error kind is passed on unchanged, so callers can still branch on it; the message alone
    // gains the path.
    if (!file) return makeError(file.error().kind, quotedPath(path) + ": " + file.message());
    return file;
}

bool isLightCurveFileName(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    constexpr std::array<std::string_view, 4> known{".csv", ".txt", ".dat", ".tsv"};
    return std::find(known.begin(), known.end(), ext) != known.end();
}

StampPoint defaultStampPoint(LightCurveForm form) {
    switch (form) {
    case LightCurveForm::PyMovie:
    case LightCurveForm::Tangra:
    case LightCurveForm::Timing: return StampPoint::Start;
    case LightCurveForm::Table: return StampPoint::Mid;
    }
    return StampPoint::Mid;
}

const char* lightCurveFormName(LightCurveForm form) {
    switch (form) {
    case LightCurveForm::PyMovie: return "PyMovie";
    case LightCurveForm::Tangra: return "Tangra";
    case LightCurveForm::Timing: return "timing CSV";
    case LightCurveForm::Table: return "table";
    }
    return "table";
}

const char* stampPointName(StampPoint p) {
    switch (p) {
    case StampPoint::Start: return "start";
    case StampPoint::Mid: return "mid";
    case StampPoint::End: return "end";
    }
    return "mid";
}

} // namespace orv
