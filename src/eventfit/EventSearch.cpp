#include "eventfit/EventSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "eventfit/DrawPool.h"

namespace orv {

namespace {

// The lengths tried: every one up to a dozen frames, then growing by a tenth, up to all but a few
// frames of the curve (a long event leaves little light around it, which its score weighs).
std::vector<std::int32_t> searchLengths(std::int32_t n) {
    std::vector<std::int32_t> lengths;
    const std::int32_t longest = std::max(1, n - 6);
    for (std::int32_t l = 1; l <= std::min(12, longest); ++l) lengths.push_back(l);
    for (double l = 13; l <= longest; l *= 1.1) {
        const auto whole = static_cast<std::int32_t>(l);
        if (whole > lengths.back()) lengths.push_back(whole);
    }
    if (lengths.back() < longest) lengths.push_back(longest);
    return lengths;
}

struct Box {
    std::int32_t first = -1, length = 0;
    double drop = 0;
    double score = -std::numeric_limits<double>::infinity(); // drop over its relative noise
    std::int32_t around = 0; // frames the light either side was taken from
};

// The best box of `values` by drop / sqrt(1/L + 1/M): the drop measured against the mean of up to
// max(L, 10) frames either side. The noise's size is the same for every box, so it is left out.
Box bestBox(const std::vector<double>& values, const std::vector<std::int32_t>& lengths, std::vector<double>& prefix) {
    const auto n = static_cast<std::int32_t>(values.size());
    prefix.assign(values.size() + 1, 0.0);
    for (std::size_t i = 0; i < values.size(); ++i) prefix[i + 1] = prefix[i] + values[i];
    const auto sum = [&](std::int32_t a, std::int32_t b) { return prefix[std::size_t(b)] - prefix[std::size_t(a)]; };
    Box best;
    for (std::int32_t l : lengths) {
        const std::int32_t w = std::max(l, 10);
        for (std::int32_t s = 1; s + l < n; ++s) {
            const std::int32_t a = std::max(0, s - w), b = std::min(n, s + l + w);
            const std::int32_t m = (s - a) + (b - s - l);
            if (m < 3) continue;
            const double inside = sum(s, s + l) / double(l);
            const double outside = (sum(a, s) + sum(s + l, b)) / double(m);
            const double drop = outside - inside;
            const double score = drop / std::sqrt(1.0 / double(l) + 1.0 / double(m));
            if (score > best.score) best = Box{s, l, drop, score, m};
        }
    }
    return best;
}

// The noise of the frames more than two frames away from the box, about their mean, and its
// lag-1 correlation.
void noiseAway(const std::vector<double>& values, const Box& box, double& sigma, double& rho) {
    const auto n = static_cast<std::int32_t>(values.size());
    const auto away = [&](std::int32_t i) { return i < box.first - 2 || i >= box.first + box.length + 2; };
    double sum = 0;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (away(i)) {
            sum += values[std::size_t(i)];
            ++count;
        }
    sigma = 0;
    rho = 0;
    if (count < 3) return;
    const double mean = sum / count;
    double squares = 0, lag = 0;
    std::int32_t pairs = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (!away(i)) continue;
        const double d = values[std::size_t(i)] - mean;
        squares += d * d;
        if (i + 1 < n && away(i + 1)) {
            lag += d * (values[std::size_t(i + 1)] - mean);
            ++pairs;
        }
    }
    sigma = std::sqrt(squares / (count - 1));
    if (squares > 0 && pairs > 0) rho = std::clamp(lag / double(pairs) / (squares / count), -0.9, 0.9);
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(at));
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

} // namespace

EventSearch searchEvent(std::span<const double> input, const EventSearchSettings& settings) {
    EventSearch out;
    std::vector<double> values;
    values.reserve(input.size());
    for (double v : input)
        if (std::isfinite(v)) values.push_back(v);
    const auto n = static_cast<std::int32_t>(values.size());
    if (n < 12 || values.size() != input.size()) return out;
    const std::vector<std::int32_t> lengths = searchLengths(n);
    std::vector<double> prefix;
    const Box box = bestBox(values, lengths, prefix);
    if (box.first < 0) return out;
    noiseAway(values, box, out.sigma, out.rho);
    out.done = true;
    out.first = box.first;
    out.last = box.first + box.length - 1;
    out.drop = box.drop;
    if (!(out.sigma > 0)) {
        out.statistic = box.drop > 0 ? std::numeric_limits<double>::infinity() : 0;
        out.found = box.drop > 0;
        out.probability = out.found ? 0 : 1;
        return out;
    }
    out.statistic = box.score / out.sigma;
    if (settings.draws <= 0) return out; // where the drop is, without the chance that it is noise

    // Curves of noise alone, correlated as the measured one, searched and scaled the same way. Each
    // draw seeds its own generator from its index and keeps its result in its own place, so the
    // chance is the same on any number of threads.
    const double rho = out.rho;
    const double innovation = std::sqrt(1.0 - rho * rho);
    // A long curve costs its length times the lengths tried for every draw: fewer draws then.
    const double work = double(n) * double(lengths.size());
    const std::int32_t draws =
        std::max<std::int32_t>(std::min<std::int32_t>(settings.draws, std::int32_t(4e8 / std::max(work, 1.0))), 50);
    DrawRun run;
    run.threads = settings.threads;
    struct Scratch {
        std::vector<double> curve, prefix;
    };
    std::vector<Scratch> scratch(std::size_t(drawWorkers(draws, run)), Scratch{std::vector<double>(values.size()), {}});
    std::vector<double> nullStats(static_cast<std::size_t>(draws));
    forEachDraw(draws, run, [&](std::int32_t k, int worker) {
        std::mt19937_64 engine(drawSeed(settings.seed, 0, k));
        const auto gauss = [&engine] {
            // Box-Muller from the engine's own bits, the same on every platform.
            const double u1 = (double(engine() >> 11) + 1.0) * 0x1.0p-53;
            const double u2 = double(engine() >> 11) * 0x1.0p-53;
            return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
        };
        Scratch& own = scratch[std::size_t(worker)];
        double x = gauss();
        for (double& v : own.curve) {
            v = x;
            x = rho * x + innovation * gauss();
        }
        const Box b = bestBox(own.curve, lengths, own.prefix);
        double sigma = 0, r = 0;
        noiseAway(own.curve, b, sigma, r);
        nullStats[std::size_t(k)] = sigma > 0 ? b.score / sigma : 0;
    });
    std::int32_t reached = 0;
    for (double stat : nullStats) reached += stat >= out.statistic;
    out.draws = draws;
    out.probability = double(reached + 1) / double(draws + 1);
    out.found = out.probability <= settings.limit && box.drop > 0;
    out.smallestDetectableDrop = quantile(nullStats, 1.0 - settings.limit) * out.sigma *
                                 std::sqrt(1.0 / double(box.length) + 1.0 / double(std::max(box.around, 1)));
    return out;
}

} // namespace orv
