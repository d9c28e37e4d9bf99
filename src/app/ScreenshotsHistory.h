#pragma once
// The history window's pictures for tools/screenshots.
#include <QString>
#include <cstdint>

class QWidget;

using TSavePicture = bool (*)(QWidget* window, const QString& dir, const QString& name);
// Against a store of its own: three reads of a simulated archive of three sessions and a few
// minutes of polling with a gap, then each page of the window in both languages
// (history-ru-1-devices.png … history-en-5-events.png). `clock` is the pictures' PC clock.
bool SaveHistory(const QString& dir, TSavePicture save, int64_t& clock);
