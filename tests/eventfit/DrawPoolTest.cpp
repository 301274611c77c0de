#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "eventfit/DrawPool.h"

namespace orv {
namespace {

// Every index runs once, each worker number is held by one thread at a time (so scratch kept per
// worker is never shared), and the progress is told on the calling thread only, growing.
TEST(DrawPoolTest, EveryIndexRunsOnceOnWorkersThatNeverOverlap) {
    const struct {
        int threads;
        std::int32_t count;
    } cases[] = {{1, 1000}, {2, 1000}, {3, 1000}, {7, 5}, {3, 1}, {0, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " draws");
        DrawRun run;
        run.threads = c.threads;
        const int workers = drawWorkers(c.count, run);
        EXPECT_GE(workers, 1);
        EXPECT_LE(workers, std::max(1, std::min(drawThreadCount(c.threads), int(c.count))));
        std::vector<std::atomic<int>> ran(std::size_t(c.count));
        const auto busy = std::make_unique<std::atomic<int>[]>(std::size_t(workers));
        std::atomic<int> overlaps{0}, badWorker{0}, progressElsewhere{0};
        std::vector<std::int32_t> told;
        const std::thread::id caller = std::this_thread::get_id();
        run.progress = [&](std::int32_t done, std::int32_t total) {
            if (std::this_thread::get_id() != caller) ++progressElsewhere;
            EXPECT_EQ(total, c.count);
            told.push_back(done);
        };
        const bool finished = forEachDraw(c.count, run, [&](std::int32_t index, int worker) {
            if (worker < 0 || worker >= workers) {
                ++badWorker;
                return;
            }
            if (busy[std::size_t(worker)].fetch_add(1) != 0) ++overlaps;
            ran[std::size_t(index)].fetch_add(1);
            busy[std::size_t(worker)].fetch_sub(1);
        });
        EXPECT_TRUE(finished);
        EXPECT_EQ(badWorker.load(), 0);
        EXPECT_EQ(overlaps.load(), 0);
        EXPECT_EQ(progressElsewhere.load(), 0);
        int missing = 0;
        for (const auto& r : ran) missing += r.load() != 1;
        EXPECT_EQ(missing, 0);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        for (std::int32_t done : told) EXPECT_LE(done, c.count);
        // One thread tells every 50 draws, as the window's progress bar had it before.
        if (c.threads == 1) {
            EXPECT_EQ(told.size(), std::size_t(c.count / 50));
        }
    }
}

// A stop asked for while the draws run ends them early, on any number of threads: the call
// returns without the draws not yet handed out.
TEST(DrawPoolTest, AStopAskedForEndsTheDrawsEarly) {
    for (int threads : {1, 2, 4}) {
        std::atomic<bool> stop{false};
        DrawRun run;
        run.threads = threads;
        run.cancel = &stop;
        std::atomic<int> ran{0};
        const bool finished = forEachDraw(10'000, run, [&](std::int32_t, int) {
            if (ran.fetch_add(1) + 1 == 100) stop = true;
        });
        EXPECT_FALSE(finished) << threads;
        EXPECT_GE(ran.load(), 100);
        EXPECT_LT(ran.load(), 100 + threads) << "each thread finishes the draw it holds at most";
    }
    DrawRun run;
    EXPECT_TRUE(forEachDraw(0, run, [](std::int32_t, int) {}));
}

TEST(DrawPoolTest, ThreadCountsAndSeeds) {
    EXPECT_GE(drawThreadCount(0), 1);
    EXPECT_EQ(drawThreadCount(-3), drawThreadCount(0));
    EXPECT_EQ(drawThreadCount(3), 3);
    EXPECT_EQ(drawThreadCount(1'000'000), maxDrawThreads);
    // Neighbouring draws, streams and seeds never share a generator.
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t seed : {0u, 1u, 2u})
        for (std::uint64_t stream : {1u, 2u})
            for (std::int64_t index = 0; index < 100; ++index) seeds.push_back(drawSeed(seed, stream, index));
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end());
}

} // namespace
} // namespace orv
