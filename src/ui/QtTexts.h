#pragma once
// Qt's own texts (file dialogs, message box buttons, the context menus of edits) in the
// operator's language.
#include <QString>

// Russian for index 0, Qt's built-in English otherwise. False, with the reason, when Qt's Russian
// translation is not installed (the windows keep Qt's English then).
bool UseQtTexts(int languageIndex, QString* why = nullptr);
