/*
 * Reads a prediction XML file and prints its list lines, adding each event's fields when JSON is
 * asked for. With --select the file is loaded a second time through a scripted identification
 * window, and the boxes that window shows after a click on the chosen line are printed too. The
 * line number is checked against the direct load before the window is created. Texts going to JSON
 * pass through validUtf8, while the plain output writes the stored bytes as they are.
 */
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileIo.h"
#include "cli/Cli.h"
#include "cli/Json.h"
#include "identify/PredictionReader.h"
#include "ui/Identifire1.h"
#include "ui/MainForm.h"

namespace orv::cli {

namespace {

// Length of the UTF-8 sequence at `s[i]`, or 0 when it is not a well-formed one (overlong forms,
// surrogates and code points past U+10FFFF included).
std::size_t utf8SequenceAt(std::string_view s, std::size_t i) {
    // The cast matters where char is signed: byte 0xC3 would otherwise compare as a negative
    // number and be taken for ASCII.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    // Limits of the second byte, narrowed after four lead bytes. E0 needs at least A0, or the form
    // is overlong; ED stops at 9F, since ED A0 80 would be the surrogate U+D800; F0 needs at least
    // 90; F4 stops at 8F, which ends at U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        // Reached by stray continuation bytes 80..BF, by C0 and C1, which could only begin
        // overlong forms, and by F5 and above.
        return 0;
    }
    // A text cut inside a character ends here, before the reads below could go past its end.
    if (i + length > s.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

// Stored texts are the file's bytes, cut at 100 bytes, so they may end inside a character or
// hold bytes of another encoding. JSON must be UTF-8: each byte that is not part of a well-formed
// sequence is written as U+FFFD.
std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8SequenceAt(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Moves on by a single byte, so a valid character right after a bad byte is kept. A
            // text ending in the cut sequence E2 82 gets two replacement characters.
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

void writeEvent(JsonWriter& j, const PredictionEvent& e) {
    // The RecordText fields go through this helper. A text written with key().value() directly
    // would miss the UTF-8 repair.
    const auto text = [&](std::string_view name, const RecordText& t) { j.key(name).value(validUtf8(t.text())); };
    j.beginObject();
    text("source", e.source);
    text("dateText", e.dateText);
    j.key("utHour").value(e.utHour);
    text("starName", e.starName);
    j.key("magB").value(e.magB);
    j.key("magV").value(e.magV);
    j.key("magR").value(e.magR);
    j.key("colourBV").value(e.colourBV);
    text("spectrum", e.spectrum);
    j.key("ruwe").value(e.ruwe);
    j.key("starDiameter").value(e.starDiameter);
    j.key("asteroidNumber").value(e.asteroidNumber);
    text("asteroidName", e.asteroidName);
    j.key("asteroidMag").value(e.asteroidMag);
    j.key("asteroidDiameter").value(e.asteroidDiameter);
    j.key("combinedMag").value(e.combinedMag);
    j.key("distance").value(e.distance);
    j.key("shadowVelocity").value(e.shadowVelocity);
    j.key("uncertainty").value(e.uncertainty);
    j.key("ellipseMajor").value(e.ellipseMajor);
    j.key("ellipseMinor").value(e.ellipseMinor);
    j.key("ellipsePA").value(e.ellipsePA);
    text("observerName", e.observerName);
    text("coObserverName", e.coObserverName);
    text("siteName", e.siteName);
    j.key("longitude").value(e.longitude);
    j.key("latitude").value(e.latitude);
    j.key("altitude").value(e.altitude);
    j.key("datumIndex").value(e.datumIndex);
    j.key("telescopeTypeIndex").value(e.telescopeTypeIndex);
    j.key("aperture").value(e.aperture);
    j.key("fNumber").value(e.fNumber);
    text("cameraName", e.cameraName);
    text("gpsModel", e.gpsModel);
    j.key("timeState").value(e.timeState);
    j.endObject();
}

} // namespace

int runPredict(const std::vector<std::string>& words, const CliContext& context) {
    constexpr const char* usage = "usage: orvanta-cli predict FILE.xml [--select I] [--json]";
    Arguments args(words, {"--select"}, {"--json", "--help"});
    if (args.flag("--help")) return printHelp(usage);
    if (!args.valid()) return fail(exitUsage, args.error());
    if (args.positional().size() != 1) return fail(exitUsage, usage);
    std::optional<int> select;
    if (auto text = args.option("--select")) {
        int value = 0;
        // Only the lower limit can be checked here; the upper one needs the loaded list.
        if (!parseInt(*text, value) || value < 0) return fail(exitUsage, "--select needs a list line number from 0");
        select = value;
    }

    // As "1. Load from XML file" reads it.
    const std::string& file = args.positional()[0];
    auto load = loadPredictionFile(file);
    if (!load) return fail(exitUnusableInput, load.message());
    const PredictionList& list = load->list;

    // The identification window's boxes after a click on list line I, loaded through its own button.
    std::vector<ui::BoxView> boxes;
    if (select) {
        if (std::size_t(*select) >= list.listLines.size())
            return fail(exitUsage, "--select " + std::to_string(*select) + ": the list has " +
                                       std::to_string(list.listLines.size()) + " lines");
        ui::ScriptedUiPort port;
        ui::TForm1 form(port, context.programDir);
        ui::TIdentifire identifire(port, form);
        // The answer has to be queued before Button1Click, which asks the port for a file.
        // Likewise itemIndex is set before ListBox1Click, which acts on the selected line.
        port.fileAnswers = {file};
        identifire.Button1Click();
        identifire.ListBox1.itemIndex = *select;
        identifire.ListBox1Click();
        boxes = identifire.elementBoxes();
    }

    if (args.flag("--json")) {
        JsonWriter j;
        j.beginObject();
        j.key("listLines").beginArray();
        for (const std::string& line : list.listLines) j.value(validUtf8(line));
        j.endArray();
        j.key("events").beginArray();
        for (const PredictionEvent& event : list.events) writeEvent(j, event);
        j.endArray();
        // The "boxes" key is present only with --select, so a reader must not count on it.
        if (select) {
            j.key("boxes").beginObject();
            for (const ui::BoxView& b : boxes) {
                j.key(b.name).beginObject().key("text").value(validUtf8(b.text));
                j.key("colour").beginArray().value(int(b.colour.r)).value(int(b.colour.g)).value(int(b.colour.b));
                j.endArray().endObject();
            }
            j.endObject();
        }
        j.endObject();
        std::cout << j.text() << '\n';
        return exitDone;
    }

    // The window shows an empty list without a word; a script reading this output is told why.
    if (list.listLines.empty()) std::cerr << "orvanta-cli: no event was read from " << quotedPath(file) << '\n';
    std::string out;
    for (const std::string& line : list.listLines) {
        out += line;
        out += '\n';
    }
    for (const ui::BoxView& b : boxes) {
        out += b.name;
        // Fills the name up to 8 columns, with one space after a name of 8 or more; the size test
        // also keeps the unsigned subtraction from wrapping. "Edit17" gets two spaces.
        out.append(b.name.size() < 8 ? 8 - b.name.size() : 1, ' ');
        out += b.text;
        out += '\n';
    }
    std::cout << out;
    return exitDone;
}

} // namespace orv::cli
