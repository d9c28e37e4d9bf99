#pragma once
// The PC clock, replaceable so that tests can put the PC at any moment.
#include <cstdint>
#include <ctime>

using TNowFunction = int64_t (*)();

// Seconds since 1970-01-01 00:00 UTC.
int64_t NowSeconds();
// nullptr restores the system clock.
void SetNowFunction(TNowFunction now);

// Milliseconds of a clock that never jumps, for spacing retries; replaceable like the PC clock.
int64_t SteadyMilliseconds();
// nullptr restores the steady system clock.
void SetSteadyFunction(TNowFunction steady);

// Seconds east of UTC that the PC's time zone (TZ as it is now) puts at that moment: summer time
// counts. Portable, unlike struct tm's tm_gmtoff, which Windows lacks.
long LocalUtcOffset(int64_t utcSeconds);

// The moment that calendar fields name when they are read as UTC, the fields normalised on the
// way (a 32nd of January becomes the 1st of February); -1 when there is none. The C library's
// timegm, which Windows calls _mkgmtime.
std::time_t UtcFieldsTime(std::tm& fields);
