// The input is a prediction file in OCCULT's XML form, loaded from a file and pasted as text.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzScratch.h"
#include "identify/PredictionReader.h"

namespace {

using namespace orv;

using fuzz::require;

// The list lines belong to the first records, in the same order, and there may be fewer lines than
// records. With 5 records and 3 lines, records 0 to 2 must match their lines, and records 3 and 4
// must encode to the same bytes as a default record.
void checkList(const PredictionList& list) {
    require(list.events.size() <= maxPredictionEvents, "more records than events can be read");
    require(list.listLines.size() <= list.events.size(), "a list line without its record");
    for (std::size_t i = 0; i < list.events.size(); ++i) {
        const PredictionEvent& event = list.events[i];
        if (i < list.listLines.size()) {
            require(list.listLines[i] == predictionListLine(event), "a list line that is not its record's");
            require(event.spectrum.text() == "0", "a read event without its spectrum mark");
        } else {
            require(encodePredictionEvent(event) == encodePredictionEvent(PredictionEvent{}),
                    "a record without a list line is not cleared");
        }
        // What the result file stores reads back to the same bytes.
        const PredictionEventBytes bytes = encodePredictionEvent(event);
        // The comparison starts from bytes already encoded, so anything the first encoding drops
        // is not reported here; decoding and encoding once more must then change nothing.
        require(encodePredictionEvent(decodePredictionEvent(bytes)) == bytes, "a record does not round-trip");
    }
}

// Joining a line's fields with commas gives the line back.
void checkFields(std::string_view line) {
    // Fields are numbered from 1, and there is one more of them than commas. For "a,,b" the count
    // is 2, fields 1 to 3 give "a", "" and "b", and field 4 must be empty. An empty line has a
    // single empty field.
    const auto commas = static_cast<int>(std::count(line.begin(), line.end(), ','));
    std::string joined;
    for (int n = 1; n <= commas + 1; ++n) {
        if (n > 1) joined += ',';
        joined += field(line, n);
    }
    require(joined == line, "the fields of a line do not make the line");
    require(field(line, commas + 2).empty(), "a field past the last comma");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    int lastProgress = 0;
    // The first position must be at least 30 and each later one greater than the last, so
    // reporting 30 twice aborts.
    const PredictionProgress progress = [&](int position) {
        require(position >= 30 && position <= 100 && position > lastProgress, "the progress bar moves back");
        lastProgress = position;
    };
    const auto pasted = loadPredictionText(text, progress);
    // Unlike a reader that may turn input down, this one has to accept whatever bytes arrive; an
    // empty list still passes the checks.
    require(pasted.ok(), "a small pasted prediction was refused");
    checkList(pasted->list);
    for (const std::string& line : pasted->lines) checkFields(line);

    // The file gives what its text gives, and the text area's lines give it again.
    const auto path = fuzz::writeScratchFile("prediction.xml", data, size);
    // Only the pasted load reports progress. The loaded list needs no checkList of its own, since
    // its list lines are compared with those already checked.
    const auto loaded = loadPredictionFile(path);
    require(loaded.ok(), "a small prediction file was refused");
    require(loaded->lines == pasted->lines && loaded->list.listLines == pasted->list.listLines,
            "the file and its text read differently");
    // Shows that the kept lines lose nothing the parser needs. Records are compared by number and
    // by their list lines, not byte for byte.
    const PredictionList again = parsePredictionText(loaded->lines);
    require(again.listLines == loaded->list.listLines && again.events.size() == loaded->list.events.size(),
            "the text area's lines read differently");
    return 0;
}
