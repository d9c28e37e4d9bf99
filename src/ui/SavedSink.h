#pragma once
// Where a file the program wrote whole is told (WriteFileTelling): the text for the main window's
// panel 0 ("Saved: NAME") and the file's full path.
#include <QString>
#include <functional>

using TSavedSink = std::function<void(const QString& text, const QString& fullPath)>;
void SetSavedSink(TSavedSink sink);
