#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "identify/PredictionEvent.h"
#include "state/FrameRecord.h"
#include "state/RunState.h"
#include "video/TickTime.h"

namespace orv {

// The measurement result file (.ovx): a 1672-byte header, then one 2240-byte FrameRecord per
// frame of the video, little-endian throughout, no signature. Its size is exactly
// 1672 + 2240 x recordCount.
inline constexpr std::size_t resultHeaderBytes = 1672;
inline constexpr std::size_t resultVideoNameBytes = 100;
inline constexpr std::size_t resultGraphSnapshotBytes = 88;
// Offsets of the header's fields.
inline constexpr std::size_t resultVideoNameOffset = 4;
inline constexpr std::size_t resultEventOffset = 104;
inline constexpr std::size_t resultGraphOffset = 1512;
inline constexpr std::size_t resultRunOffset = 1600;
inline constexpr std::size_t resultIntervalsOffset = 1632;
inline constexpr std::size_t resultEventFrameTimeOffset = 1664;

using ResultHeaderBytes = std::array<std::uint8_t, resultHeaderBytes>;
using ResultVideoName = std::array<std::uint8_t, resultVideoNameBytes>;

struct ResultFileHeader {
    std::int32_t recordCount = 0;
    ResultVideoName videoName{}; // one byte per character, padded with spaces, no terminator
    // The selected event as stored; its int32 at offset 1400 carries the TimeState.
    PredictionEventBytes selectedEvent{};
    std::array<std::uint8_t, resultGraphSnapshotBytes> graphSnapshot{}; // ignored when loading
    std::int32_t eventFrame = 0;
    std::int32_t runStart = 0;
    std::int32_t runCentre = 0;
    std::int32_t runEnd = 0;
    std::int32_t runCount = 0;
    std::int32_t reservedWord = 0; // carried through, no meaning
    double rawIntervalMs = 0;
    double fittedIntervalMs = 0;
    double correctedIntervalMs = 0;
    std::uint8_t reservedByte = 0; // carried through, no meaning
    TickTime eventFrameTime = 0;

    bool operator==(const ResultFileHeader&) const = default;
};

ResultHeaderBytes encodeResultHeader(const ResultFileHeader& header);
ResultFileHeader decodeResultHeader(std::span<const std::uint8_t, resultHeaderBytes> bytes);

// The name field: the name's bytes, cut after 100, padded with spaces.
ResultVideoName resultVideoNameField(std::string_view name);
// The field's text with trailing spaces removed (empty when all 100 are spaces).
std::string resultVideoNameText(const ResultVideoName& field);

// The file name a stored video name may stand for inside the result file's folder: whatever
// precedes its last path separator ("/" or "\", and ":" on Windows) is dropped. Refused when
// nothing usable is left ("", ".", "..") or the name holds a zero byte.
Result<std::string> plainVideoName(std::string_view stored);

// The video's file name without folder and extension, followed by ".ovx".
std::string defaultResultName(const std::filesystem::path& videoPath);
// Whether `path` is named as a measurement result file: its extension is ".ovx" in any case.
bool isResultFileName(const std::filesystem::path& path);

// The TimeState carried in a stored event (its int32 at offset 1400).
std::int32_t storedTimeState(const PredictionEventBytes& event);

// Writes the header and the records to a temporary file beside `path` and renames it over
// `path`, so a failed save leaves an earlier file as it was.
Status writeResultFile(const std::filesystem::path& path, const ResultFileHeader& header,
                       std::span<const FrameRecord> records);

// Reads and checks a result file's header against the file: at least a header long, a size of
// exactly 1672 + 2240 x recordCount, a run range and event frame inside the records, and a
// known TimeState. Nothing is read beyond the header.
Result<ResultFileHeader> readResultHeader(const std::filesystem::path& path);

// Reads the header's recordCount records into `records` (which must hold at least that many).
Status readResultRecords(const std::filesystem::path& path, const ResultFileHeader& header,
                         std::span<FrameRecord> records);

} // namespace orv
