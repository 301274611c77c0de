#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace orv {

// The draws of the error bars, the model test and the false alarm are independent of each other:
// each takes its own seed from its index and writes its result into its own place, so they can be
// spread over the machine's cores and give the same figures to the bit with any number of threads.

// How many threads a request for `asked` runs on: every core the machine reports for 0 (or less),
// else `asked`, never more than maxDrawThreads.
inline constexpr int maxDrawThreads = 256;
int drawThreadCount(int asked);

// The seed of draw `index` of a stream (the bars, the model test, the false alarm each have one):
// well mixed, so neighbouring indexes and seeds give unrelated generators.
std::uint64_t drawSeed(std::uint64_t seed, std::uint64_t stream, std::int64_t index);

using DrawProgress = std::function<void(std::int32_t done, std::int32_t total)>;

// How a batch of draws runs: on how many threads (0: every core), whether someone has asked it to
// stop (checked before each draw is handed out), and what to tell while it runs.
struct DrawRun {
    int threads = 0;
    const std::atomic<bool>* cancel = nullptr;
    // Called on the calling thread only, at most once every `progressEvery` draws done; the window
    // repaints and lets its events run there while the other threads go on drawing.
    DrawProgress progress;
    std::int32_t progressEvery = 50;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// Runs body(index, worker) for every index 0 .. count - 1, the calling thread among the workers.
// `worker` is 0 .. workers - 1 (workers = min(threads, count)) and no two threads use the same
// worker number at once, so a body can keep its scratch per worker. Returns false when cancelled
// (some indexes never ran). A thread the system refuses to start leaves its share to the others.
bool forEachDraw(std::int32_t count, const DrawRun& run, const std::function<void(std::int32_t, int)>& body);

// The number of workers forEachDraw uses for `count` draws: size per-worker scratch with it.
int drawWorkers(std::int32_t count, const DrawRun& run);

} // namespace orv
