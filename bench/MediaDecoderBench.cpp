#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "video/MediaDecoder.h"
#include "video/MediaWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int benchWidth = 640;
constexpr int benchHeight = 480;
constexpr int benchFrames = 300;

// The recordings live in a folder of this run's own, written on first use and removed at exit,
// so that a change to the writer never leaves a stale file being measured.
class BenchFolder {
public:
    static const fs::path& path() {
        static BenchFolder folder;
        return folder.path_;
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }

private:
    BenchFolder() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("orvanta-media-bench-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    fs::path path_;
};

// A 640 x 480 recording of a star field's kind: a dark sky with read noise, a few bright stars
// and a stamp in the first eight pixels.
fs::path benchVideo(orv::MediaCodec codec, const char* name) {
    const fs::path path = BenchFolder::path() / name;
    if (fs::exists(path)) return path;
    auto writer = orv::MediaWriter::create(path, benchWidth, benchHeight, 29.97, codec);
    if (!writer) return {};
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, 3.0);
    std::vector<std::uint8_t> grey(std::size_t(benchWidth) * benchHeight);
    for (int n = 0; n < benchFrames; ++n) {
        for (int y = 0; y < benchHeight; ++y)
            for (int x = 0; x < benchWidth; ++x) {
                double v = 20 + noise(random);
                for (auto [sx, sy] : {std::pair{320, 240}, {100, 90}, {500, 400}}) {
                    const double d2 = double((x - sx) * (x - sx) + (y - sy) * (y - sy));
                    v += 200 * std::exp(-d2 / 8.0);
                }
                grey[std::size_t(y) * benchWidth + std::size_t(x)] =
                    static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        for (int k = 0; k < 8; ++k) grey[std::size_t(k)] = static_cast<std::uint8_t>(n >> (8 * (k % 2)));
        if (!(*writer)->writeGreyFrame(grey)) return {};
    }
    if (!(*writer)->finish()) return {};
    return path;
}

void readEveryFrame(benchmark::State& state, orv::MediaCodec codec, const char* name, bool prefixOnly) {
    auto opened = orv::MediaDecoder::open(benchVideo(codec, name));
    if (!opened) {
        state.SkipWithError(opened.message().c_str());
        return;
    }
    orv::MediaDecoder& video = **opened;
    std::vector<std::uint8_t> red(std::size_t(video.width()) * std::size_t(video.height()));
    std::array<std::uint8_t, 8> stamp{};
    std::int32_t n = 0;
    for (auto _ : state) {
        const orv::Status read = prefixOnly ? video.readRedPrefix(n, stamp) : video.readRed(n, red);
        if (!read) {
            state.SkipWithError(read.message().c_str());
            break;
        }
        benchmark::DoNotOptimize(red.data());
        benchmark::DoNotOptimize(stamp.data());
        // Back to the start after the last frame: one seek in every sweep, as a new pass makes.
        n = (n + 1) % video.frameCount();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MediaReadRedFfv1(benchmark::State& state) {
    readEveryFrame(state, orv::MediaCodec::Ffv1, "ffv1.avi", false);
}
void BM_MediaReadRedRaw(benchmark::State& state) {
    readEveryFrame(state, orv::MediaCodec::RawVideo, "raw.avi", false);
}
// Lossy YUV, converted to RGB: key frames 12 frames apart.
void BM_MediaReadRedMpeg4(benchmark::State& state) {
    readEveryFrame(state, orv::MediaCodec::Mpeg4, "mpeg4.avi", false);
}
void BM_MediaReadRedPrefixFfv1(benchmark::State& state) {
    readEveryFrame(state, orv::MediaCodec::Ffv1, "ffv1.avi", true);
}
void BM_MediaReadRedPrefixRaw(benchmark::State& state) {
    readEveryFrame(state, orv::MediaCodec::RawVideo, "raw.avi", true);
}
void BM_MediaReadRedPrefixMpeg4(benchmark::State& state) {
    readEveryFrame(state, orv::MediaCodec::Mpeg4, "mpeg4.avi", true);
}

} // namespace

BENCHMARK(BM_MediaReadRedFfv1)->UseRealTime();
BENCHMARK(BM_MediaReadRedRaw)->UseRealTime();
BENCHMARK(BM_MediaReadRedMpeg4)->UseRealTime();
BENCHMARK(BM_MediaReadRedPrefixFfv1)->UseRealTime();
BENCHMARK(BM_MediaReadRedPrefixRaw)->UseRealTime();
BENCHMARK(BM_MediaReadRedPrefixMpeg4)->UseRealTime();
