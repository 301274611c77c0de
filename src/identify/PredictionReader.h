#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "identify/PredictionEvent.h"

namespace orv {

// Reading stops after the event with index 100,000, so no more records than this are ever filled.
inline constexpr std::size_t maxPredictionEvents = 100'001;
// A prediction of that many events is about 70 MB; anything far larger is not a prediction.
inline constexpr std::uint64_t maxPredictionBytes = 128ull * 1024 * 1024;
// That many events take about 900,000 lines. The limit keeps a text of nothing but line ends
// from turning into hundreds of millions of text-area lines.
inline constexpr std::size_t maxPredictionLines = 4'000'000;

// The n-th comma-separated field of `line`, counted from 1 (n below 1 counts as 1); empty when
// the line has fewer fields. Nothing is trimmed: blanks and a closing tag stay in their field.
std::string_view field(std::string_view line, int n);

// The magnitude of two sources of magnitudes m1 and m2 seen together.
double combine(double m1, double m2);

// The line without its leading blanks (code 32 only; tabs stay).
std::string_view leadingTrimmed(std::string_view line);

// The list line of an event, as the identification window's event list shows it.
std::string predictionListLine(const PredictionEvent& event);

// What a prediction text gives: one record per event line, in file order, and one list line per
// event read, at the same index. There can be more records than list lines: an event line that is
// counted but not read (one with trailing blanks, say) leaves a cleared record at the end.
struct PredictionList {
    std::vector<PredictionEvent> events;
    std::vector<std::string> listLines;
};

// Receives the progress bar's position (30 to 100) while a text is read; called only when the
// position changes.
using PredictionProgress = std::function<void(int position)>;

PredictionList parsePredictionText(std::span<const std::string> lines, const PredictionProgress& progress = {});

// The lines of a text as the text area holds them: CR LF, LF and CR each end a line, and a line
// end at the very end adds no empty line. Refused when there are more than maxPredictionLines.
Result<std::vector<std::string>> splitPredictionLines(std::string_view text);

// A loaded prediction: the raw text's lines for the text area, and what they give.
struct PredictionLoad {
    std::vector<std::string> lines;
    PredictionList list;
};

// "1. Load from XML file": the file's text (UTF-8, with or without a byte-order mark; UTF-16 with
// a byte-order mark is converted), refused when it is larger than maxPredictionBytes.
Result<PredictionLoad> loadPredictionFile(const std::filesystem::path& path,
                                          const PredictionProgress& progress = {});

// The same for a text taken from the clipboard (UTF-8).
Result<PredictionLoad> loadPredictionText(std::string_view text, const PredictionProgress& progress = {});

} // namespace orv
