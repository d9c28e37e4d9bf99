#pragma once

#include <algorithm>
#include <chrono>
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
