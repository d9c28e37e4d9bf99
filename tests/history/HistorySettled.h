#pragma once
// Waits until the history window has every answer, the main thread's events going on meanwhile.
#include "history/HistoryView.h"

#include <QApplication>
#include <chrono>

inline bool HistorySettled(const THistoryForm& window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (HistoryBusy(window)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
