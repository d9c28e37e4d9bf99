#pragma once
// The events a filter by device and PC time selects, the same from a SQLite file and a server:
// the ends of the period, and a unit whose address another unit took over.
#include "store/Store.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// Stores the cases' events into the empty `store` and asks each filter.
inline void ExpectEventsFilteredByDeviceAndTime(TRecordsStore& store) {
    constexpr uint32_t A = 0x03C8FD, B = 0x123456;
    TProblem problem;
    const std::pair<uint32_t, int64_t> stored[] = {{A, 100}, {B, 150}, {B, 250}, {A, 300}};
    for (const auto& [address, time] : stored)
        ASSERT_TRUE(store.StoreEvent(address, {time, "clock", true, "{}"}, problem))
            << problem.English.toStdString();
    // B now answers at A's address: A's first unit keeps its events under its store number.
    ASSERT_TRUE(store.MoveDevice(B, A, 260, problem)) << problem.English.toStdString();
    const struct {
        TEventFilter Filter;
        std::vector<std::string> Events; // device@time, "#" for a unit without an address
    } cases[] = {
        {{}, {"#@100", "03C8FD@150", "03C8FD@250", "#@300"}},
        {{A, {}, {}}, {"03C8FD@150", "03C8FD@250"}},
        {{B, {}, {}}, {}},
        {{A, 150, 250}, {"03C8FD@150"}},
        {{A, 250, {}}, {"03C8FD@250"}},
        {{{}, 100, 300}, {"#@100", "03C8FD@150", "03C8FD@250"}},
        {{{}, {}, 150}, {"#@100"}},
    };
    for (const auto& c : cases) {
        std::vector<TStoredEvent> events;
        ASSERT_TRUE(store.Events(events, problem, c.Filter)) << problem.English.toStdString();
        std::vector<std::string> got;
        for (const TStoredEvent& e : events)
            got.push_back((e.Device.startsWith('#') ? std::string("#") : e.Device.toStdString()) +
                          "@" + std::to_string(e.Event.PcTime));
        EXPECT_EQ(got, c.Events) << "device " << c.Filter.Address.value_or(0) << " from "
                                 << c.Filter.From.value_or(-1) << " to "
                                 << c.Filter.To.value_or(-1);
    }
}
