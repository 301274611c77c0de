#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Result.h"
#include "video/TickTime.h"

namespace orv {

// A star of a synthetic recording: a Gaussian image of the program's own point-spread shape.
struct SimulatedStar {
    double x = 0;
    double y = 0;
    double peak = 100;  // samples above the sky at the centre
    double width = 2.0; // width parameter w of the point-spread shape
};

// What a synthetic recording holds. Every frame is stamped with its exposure start in its first
// eight bytes, as capture programs do.
struct RecordingSpec {
    std::int32_t width = 640;
    std::int32_t height = 480;
    std::int32_t bitDepth = 8;
    std::int32_t frameCount = 600;
    double frameRate = 29.97;
    TickTime start = 0; // stamp of frame 0
    double sky = 20;    // background level in samples
    double readNoise = 2;
    std::uint64_t seed = 1;
    std::vector<SimulatedStar> stars;
    std::string observer;
    std::string instrument;
    std::string telescope;
};

// The default field: a target and a brighter base star on a dark sky, 20 s at 29.97 fps.
RecordingSpec defaultRecordingSpec();

// Writes the recording as a SER video. The same spec gives the same file byte for byte.
Status writeSimulatedRecording(const std::filesystem::path& path, const RecordingSpec& spec);

// Stamp written into frame n.
TickTime simulatedStamp(const RecordingSpec& spec, std::int32_t n);

} // namespace orv
