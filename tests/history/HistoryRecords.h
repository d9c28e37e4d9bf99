#pragma once
// Archive reads of records of any kind, day, time and place, for the history window's tests.
#include "tests/store/StoreFixture.h"

struct TRecordSpec {
    int Kind; // 0 dose rate, 1 activity, 2 beta, 3 alpha
    float Value;
    int Day, Hour, Minute;
    int Page = 1;
    float Latitude = NAN, Longitude = NAN; // none without both
};

// 18 bytes of a June 2026 record.
inline TRecordBytes RecordOf(const TRecordSpec& r) {
    TRecordBytes b{};
    const float value = r.Value * 1e-6f;
    std::memcpy(b.data(), &r.Latitude, 4);
    std::memcpy(b.data() + 4, &r.Longitude, 4);
    std::memcpy(b.data() + 8, &value, 4);
    b[12] = std::isnan(r.Latitude) ? 0 : 0x80;
    b[13] = uint8_t(r.Minute);
    b[14] = uint8_t(r.Hour);
    b[15] = uint8_t(r.Kind << 6 | r.Day);
    b[16] = 6;
    b[17] = 26;
    if (std::isnan(r.Latitude)) std::memset(b.data(), 0, 8);
    return b;
}

inline TArchiveRead ReadOfSpecs(uint32_t address, int64_t pcTime,
                                     const std::vector<TRecordSpec>& specs) {
    TArchiveRead read = ReadOf(address, pcTime, {});
    int slot = 0;
    for (const TRecordSpec& s : specs)
        read.Records.push_back({++slot, s.Page, RecordOf(s)});
    SealRead(read);
    return read;
}
