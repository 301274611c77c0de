/*
 * Hands draw indexes from a shared atomic counter to the calling thread and its helpers, which
 * stop when the indexes run out, on cancellation or after a failure. Completed draws are counted
 * separately, and that count drives both the progress reports and the result. Helpers are joined
 * before the call returns or rethrows.
 */
#include "eventfit/DrawPool.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orv {

namespace {

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

int drawThreadCount(int asked) {
    if (asked > 0) return std::min(asked, maxDrawThreads);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, maxDrawThreads));
}

// The stream is mixed before the index is added: in one plain sum, stream 1 index 2 and stream 2
// index 1 would share a seed.
std::uint64_t drawSeed(std::uint64_t seed, std::uint64_t stream, std::int64_t index) {
    constexpr std::uint64_t golden = 0x9e3779b97f4a7c15ULL;
    return mix(mix(seed + golden * (stream + 1)) + golden * static_cast<std::uint64_t>(index));
}

int drawWorkers(std::int32_t count, const DrawRun& run) {
    return std::max(1, std::min(drawThreadCount(run.threads), static_cast<int>(std::max<std::int32_t>(count, 1))));
}

bool forEachDraw(std::int32_t count, const DrawRun& run, const std::function<void(std::int32_t, int)>& body) {
    if (count <= 0) return !run.cancelled();
    const int workers = drawWorkers(count, run);
    std::atomic<std::int32_t> next{0}, done{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;

    // Takes indexes one at a time: a draw is long enough (a fit over thousands of shifts) that
    // handing them out costs nothing, and the threads finish together.
    const auto work = [&](int worker, bool caller) {
        try {
            // Without a reporting interval the threshold is count + 1, which finished cannot
            // reach, so the division by progressEvery below never sees zero.
            std::int32_t nextReport = run.progressEvery > 0 ? run.progressEvery : count + 1;
            for (;;) {
                if (failed.load(std::memory_order_relaxed) || run.cancelled()) return;
                const std::int32_t index = next.fetch_add(1, std::memory_order_relaxed);
                if (index >= count) return;
                body(index, worker);
                const std::int32_t finished = done.fetch_add(1, std::memory_order_acq_rel) + 1;
                if (caller && run.progress && finished >= nextReport) {
                    run.progress(finished, count);
                    // Other threads may carry the count past several multiples between reports:
                    // with an interval of 50, finished 120 gives 150.
                    nextReport = (finished / run.progressEvery + 1) * run.progressEvery;
                }
            }
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };

    std::vector<std::thread> threads;
    threads.reserve(std::size_t(workers - 1));
    for (int w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(work, w, false);
        } catch (const std::system_error&) {
            break; // the threads already started and this one share the rest
        }
    }
    work(0, true);
    // The joins let failure be read without its lock and keep the locals captured by reference
    // alive while helpers run.
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
    // A cancel that comes after the last index was handed out still gives true, since every body
    // ran.
    return done.load() == count;
}

} // namespace orv
