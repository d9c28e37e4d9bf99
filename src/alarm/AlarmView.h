#pragma once
// Alarms that reach the operator. An alarm is an episode (alarm/AlarmEpisodes.h): the main
// window's title carries "⚠" and the alarm while it lasts; its start is one desktop notification
// with the alarm sound, updated in place with the episode's highest value and, at its end, with
// how high and how long it was (View → Alarm notifications turns them off; prog.ini remembers it
// under [Halvex]). The store keeps one alarm event per episode.
#include <QString>
#include <functional>

class TForm1;

// The menu item, its setting and the episodes' clear time ([Halvex] AlarmClearSeconds) from
// prog.ini, connected to the main window.
void ConnectAlarmHandlers(TForm1& form);
// After each new measurement: title, notifications and the store's alarm events.
void NoteAlarms(TForm1& form);
// The title for the alarms active now, in the operator's language.
void ShowAlarmTitle(TForm1& form);
// No alarm known any more, the title without one (a new main window).
void ForgetAlarms(TForm1& form);
// The program closes: episodes still open go to the store as they stand.
void EndAlarms(TForm1& form);
// The menu item toggled: remembered in prog.ini at once.
void AlarmNotificationsClick(TForm1& form);

// Where the one line about an undelivered notification goes (standard error with --verbose);
// none: nowhere.
void SetAlarmNoteSink(std::function<void(const QString&)> sink);
