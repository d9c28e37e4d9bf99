#include "base/Clock.h"

#include <chrono>
#include <ctime>

static TNowFunction CurrentNow = nullptr;

int64_t NowSeconds() {
    return CurrentNow ? CurrentNow() : static_cast<int64_t>(std::time(nullptr));
}

void SetNowFunction(TNowFunction now) {
    CurrentNow = now;
}

static TNowFunction CurrentSteady = nullptr;

int64_t SteadyMilliseconds() {
    if (CurrentSteady) return CurrentSteady();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetSteadyFunction(TNowFunction steady) {
    CurrentSteady = steady;
}

long LocalUtcOffset(int64_t utcSeconds) {
    tzset();
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    const std::time_t asUtc = UtcFieldsTime(local);
    return asUtc == std::time_t(-1) ? 0 : long(asUtc - t);
}

std::time_t UtcFieldsTime(std::tm& fields) {
#ifdef _WIN32
    return _mkgmtime(&fields);
#else
    return timegm(&fields);
#endif
}
