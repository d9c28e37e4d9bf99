#pragma once
// Alarms that reach the operator: the main window's title carries "⚠" and the alarm while the
// device reports it, and the start of each alarm is a desktop notification with the alarm sound
// (View → Alarm notifications turns those off; prog.ini remembers it under [Halvex]).
#include <QString>
#include <functional>

class TForm1;

// The menu item, its setting from prog.ini, connected to the main window.
void ConnectAlarmHandlers(TForm1& form);
// After each new measurement: title, notifications and the store's alarm events.
void NoteAlarms(TForm1& form);
// The title for the alarms active now, in the operator's language.
void ShowAlarmTitle(TForm1& form);
// No alarm known any more, the title without one (a new main window).
void ForgetAlarms(TForm1& form);
// The menu item toggled: remembered in prog.ini at once.
void AlarmNotificationsClick(TForm1& form);

// Where the one line about an undelivered notification goes (standard error with --verbose);
// none: nowhere.
void SetAlarmNoteSink(std::function<void(const QString&)> sink);
