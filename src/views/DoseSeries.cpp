#include "views/DoseSeries.h"

#include "base/Clock.h"
#include "format/LiveFormat.h"
#include "format/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

void TDoseSeries::Append(double x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (levels_.empty()) levels_.resize(LastLevel - FirstStoredLevel + 1);
    const size_t index = xs_.size();
    if (index == 0) {
        minX_ = maxX_ = x;
    } else {
        const double gap = x - xs_.back();
        // Times are whole seconds counted in days: the division's last bits must not make three
        // intervals look longer.
        if (step_ > 0 && gap > 3 * step_ * (1 + 1e-6)) breaks_.push_back(index);
        if (gap > 0) step_ = gap;
        if (x < xs_.back()) ordered_ = false;
        minX_ = std::min(minX_, x);
        maxX_ = std::max(maxX_, x);
    }
    xs_.push_back(x);
    ys_.push_back(y);
    sum_ += y;
    // A bucket that already held points and keeps its bounds leaves every bucket above it as it
    // was too, since each of those holds it whole: most points stop at the first level or two.
    for (size_t k = 0; k < levels_.size(); ++k) {
        std::vector<TBucket>& level = levels_[k];
        const size_t bucket = index >> (FirstStoredLevel + k);
        if (bucket == level.size()) {
            level.push_back({y, y});
            continue;
        }
        TBucket& b = level[bucket];
        if (y >= b.Min && y <= b.Max) break;
        b.Min = std::min(b.Min, y);
        b.Max = std::max(b.Max, y);
    }
}

void TDoseSeries::Clear() {
    // Give the memory back: a cleared week of points should not stay reserved.
    std::vector<double>().swap(xs_);
    std::vector<float>().swap(ys_);
    levels_.clear();
    levels_.shrink_to_fit();
    std::vector<size_t>().swap(breaks_);
    step_ = 0;
    sum_ = 0;
    minX_ = maxX_ = 0;
    ordered_ = true;
}

float TDoseSeries::MaxY() const {
    return xs_.empty() ? 0.0f : levels_.back().front().Max;
}

float TDoseSeries::MinY() const {
    return xs_.empty() ? 0.0f : levels_.back().front().Min;
}

bool TDoseSeries::AllPoints(int columns) const {
    return AllPoints(columns, 0, xs_.size());
}

bool TDoseSeries::AllPoints(int columns, size_t first, size_t end) const {
    end = std::min(end, xs_.size());
    return columns < 1 || first >= end || end - first <= 2 * size_t(columns);
}

bool TDoseSeries::StartsRun(size_t index) const {
    return std::binary_search(breaks_.begin(), breaks_.end(), index);
}

std::pair<size_t, size_t> TDoseSeries::IndexRange(double from, double to,
                                                  double (*key)(double)) const {
    if (!ordered_) return {0, xs_.size()};
    const auto begin = xs_.begin(), stop = xs_.end();
    const size_t first =
        size_t(std::partition_point(begin, stop, [&](double x) { return key(x) < from; }) - begin);
    const size_t end =
        size_t(std::partition_point(begin, stop, [&](double x) { return key(x) <= to; }) - begin);
    return {first, std::max(first, end)};
}

void TDoseSeries::Envelope(int columns, std::vector<TDosePoint>& out) const {
    Envelope(columns, 0, xs_.size(), out);
}

void TDoseSeries::Envelope(int columns, size_t first, size_t end,
                           std::vector<TDosePoint>& out) const {
    out.clear();
    end = std::min(end, xs_.size());
    if (first >= end) return;
    const size_t n = end - first;
    // Breaks after `first`, in order; each is passed once.
    auto nextBreak = std::upper_bound(breaks_.begin(), breaks_.end(), first);
    auto breakBefore = [&](size_t index) {
        if (nextBreak == breaks_.end() || *nextBreak > index) return;
        while (nextBreak != breaks_.end() && *nextBreak <= index)
            ++nextBreak;
        const double previous = out.empty() ? xs_[index] : out.back().X;
        out.push_back({(previous + xs_[index]) / 2, std::nan("")});
    };
    if (AllPoints(columns, first, end)) {
        out.reserve(n + 8);
        for (size_t i = first; i < end; ++i) {
            breakBefore(i);
            out.push_back({xs_[i], ys_[i]});
        }
        return;
    }
    // The smallest level with at most 2 * columns buckets has more than `columns` of them;
    // merging them into exactly `columns` groups of one or two keeps the drawn count the same
    // whatever the length of the series. Buckets stay aligned to the pyramid, so a zoomed range
    // starts with the whole bucket its first point lies in.
    int level = 1;
    while (level < LastLevel && ((n - 1) >> level) + 1 > 2 * size_t(columns))
        ++level;
    const size_t bucketBase = first >> level;
    const size_t buckets = ((end - 1) >> level) - bucketBase + 1;
    const size_t groups = std::min(buckets, size_t(columns));
    out.reserve(2 * groups + 8);
    const std::vector<TBucket>* stored =
        level >= FirstStoredLevel ? &levels_[level - FirstStoredLevel] : nullptr;
    for (size_t g = 0; g < groups; ++g) {
        const size_t firstBucket = bucketBase + g * buckets / groups;
        const size_t endBucket = bucketBase + (g + 1) * buckets / groups;
        float lo, hi;
        if (stored) {
            lo = (*stored)[firstBucket].Min;
            hi = (*stored)[firstBucket].Max;
            for (size_t b = firstBucket + 1; b < endBucket; ++b) {
                lo = std::min(lo, (*stored)[b].Min);
                hi = std::max(hi, (*stored)[b].Max);
            }
        } else {
            // Fewer than 2 * columns * 2^FirstStoredLevel points: a pass over them is bounded.
            const size_t from = firstBucket << level;
            const size_t to = std::min(xs_.size(), endBucket << level);
            const auto range = std::minmax_element(ys_.begin() + from, ys_.begin() + to);
            lo = *range.first;
            hi = *range.second;
        }
        // A gap anywhere in the group before this one parts the two strokes.
        const size_t at = firstBucket << level;
        if (g > 0) breakBefore(at);
        const double x = xs_[at];
        out.push_back({x, lo});
        out.push_back({x, hi});
    }
}

size_t TDoseSeries::MemoryBytes() const {
    size_t bytes = sizeof(*this) + xs_.capacity() * sizeof(double) +
                   ys_.capacity() * sizeof(float) +
                   levels_.capacity() * sizeof(std::vector<TBucket>);
    for (const auto& level : levels_)
        bytes += level.capacity() * sizeof(TBucket);
    return bytes;
}

// The offset in force when the local clock showed `wall` (local time read as UTC seconds). In the
// hour that the clock repeats when summer time ends, two offsets fit; `beforeTheChange` picks the
// summer one. Away from a change the offsets a day either side agree, and that is the answer: the
// common case costs two lookups, as a point's CSV line is written for every point of a week.
static long OffsetAtWallTime(int64_t wall, bool beforeTheChange) {
    const long earlier = LocalUtcOffset(wall - 86400), later = LocalUtcOffset(wall + 86400);
    if (earlier == later) return earlier;
    const bool earlierFits = LocalUtcOffset(wall - earlier) == earlier;
    const bool laterFits = LocalUtcOffset(wall - later) == later;
    if (earlierFits && laterFits)
        return beforeTheChange ? std::max(earlier, later) : std::min(earlier, later);
    if (earlierFits != laterFits) return earlierFits ? earlier : later;
    return LocalUtcOffset(wall - LocalUtcOffset(wall)); // a wall time the clock skipped
}

std::string DoseSeriesCsv(const TDoseSeries& series) {
    std::string out = "time,dose_rate,unit\r\n";
    // Chart times are whole seconds of local time counted in days; rounding undoes the division's
    // last bit. The points come in the order they were taken, so a point in a repeated hour lies
    // before the clock went back exactly when a later point shows an earlier wall time.
    const size_t n = series.Size();
    std::vector<int64_t> walls(n), earliestAfter(n);
    for (size_t i = 0; i < n; ++i)
        walls[i] = std::llround(ChartKey(series.X(i)));
    for (size_t i = n; i-- > 0;)
        earliestAfter[i] = i + 1 < n ? std::min(walls[i + 1], earliestAfter[i + 1]) : INT64_MAX;
    for (size_t i = 0; i < n; ++i) {
        const int64_t wall = walls[i];
        const long east = OffsetAtWallTime(wall, earliestAfter[i] < wall);
        char offset[32];
        std::snprintf(offset, sizeof offset, "%c%02ld:%02ld", east < 0 ? '-' : '+',
                      std::labs(east) / 3600, std::labs(east) % 3600 / 60);
        const std::time_t local = std::time_t(wall);
        std::tm t{};
        char stamp[96] = "";
        if (gmtime_r(&local, &t))
            std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d%s", t.tm_year + 1900,
                          t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, offset);
        out += std::string(stamp) + ',' + ShortestFloatText(series.Y(i)) + ",uSv/h\r\n";
    }
    return out;
}
