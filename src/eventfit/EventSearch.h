#pragma once

#include <cstdint>
#include <span>

namespace orv {

// Where in a light curve an occultation most likely lies: the run of frames whose mean falls
// furthest below the light either side of it, for its length, in units of the noise. Whether such a
// drop could be noise is told by drawing curves of the same length, noise and correlation without
// any event and searching them the same way.
struct EventSearch {
    bool done = false;     // the curve was long enough to search
    bool found = false;    // the drop is beyond what noise gives more often than the limit
    std::int32_t first = -1, last = -1; // the occulted frames, as indices into the values
    double drop = 0;        // the light either side less the mean of the occulted frames
    double statistic = 0;   // the drop over its own noise
    double probability = 1; // the chance that noise alone gives as large a statistic anywhere
    std::int32_t draws = 0;
    double sigma = 0;       // the noise of one frame, from the frames away from the drop
    double rho = 0;         // their lag-1 correlation
    // The smallest drop of the found length that noise alone gives less often than the limit.
    double smallestDetectableDrop = 0;
};

struct EventSearchSettings {
    double limit = 0.01; // the false-alarm chance a drop must stay below to count
    std::int32_t draws = 200; // 0: only where the likeliest drop lies, not whether it could be noise
    std::uint64_t seed = 0x6f72766e74u;
    int threads = 0; // the draws run on this many threads (0: every core); the chance is the same
};

// Searches `values` (a run's light, frame after frame, missing frames left out).
EventSearch searchEvent(std::span<const double> values, const EventSearchSettings& settings = {});

} // namespace orv
