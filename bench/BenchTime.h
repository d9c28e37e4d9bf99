#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

// The benchmarks' stopwatch: steady time in milliseconds, and the median of repeated runs.
using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall time and this process's processor time of repeated runs. On a machine shared with other
// work the wall time counts their turns too; the processor time and the best run do not.
struct TRuns {
    std::vector<double> Wall, Cpu;
    template <class F> void Time(F run) {
        const std::clock_t c0 = std::clock();
        const auto t0 = Clock::now();
        run();
        Wall.push_back(Ms(Clock::now() - t0));
        Cpu.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
    }
    double Best() const { return *std::min_element(Wall.begin(), Wall.end()); }
};
