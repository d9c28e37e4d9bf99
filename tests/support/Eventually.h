#pragma once
// Waiting for something a separate process does (a link that appears, a device that measures):
// checks `done` every `stepMs` until it holds or a generous deadline passes, so a busy machine
// only makes the test slower, never wrong.
#include <chrono>
#include <thread>

template <class TDone> bool Eventually(TDone done, int stepMs = 20, int timeoutMs = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
}
