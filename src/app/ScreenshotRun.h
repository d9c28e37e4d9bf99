#pragma once
// halvex --screenshots FOLDER: pictures of the running program as the operator sees it, for
// checking a build on a system without a person at the screen (the Windows build under Wine).
#include <QString>

// Once the main window has shown for ten seconds, shows each tab in turn for two polling ticks
// and writes the main window as FOLDER/main-LANG-N-TAB.png (LANG ru or en, as shown); then the
// first tab again, and the history window's five pages (history-LANG-N-PAGE.png), and Qt's own
// save dialog (filedialog-LANG.png, its buttons' texts on standard output). Each file written is
// named on standard output ("wrote PATH").
void TakeScreenshotsWhenShown(const QString& folder);
