#pragma once
// Two folders of window pictures compared pixel by pixel, so that a change can be shown to leave
// the windows alone.
#include <QString>

// Lists every picture that differs between the two folders, or is missing from or new in the
// second. 0: all identical, 1: some differ, 2: a folder cannot be read.
int ComparePictures(const QString& oldPath, const QString& newPath);
