#pragma once
// halvex --screenshots FOLDER: pictures of the running program as the operator sees it, for
// checking a build on a system without a person at the screen (the Windows build under Wine).
#include <QString>

// Once the main window has shown for ten seconds, shows each tab in turn for two polling ticks
// and writes the main window as FOLDER/main-LANG-N-TAB.png (LANG ru or en, as shown); then the
// first tab again. Each file written is named on standard output ("wrote PATH").
void TakeScreenshotsWhenShown(const QString& folder);
