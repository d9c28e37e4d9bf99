#pragma once
// Alarm episodes in words, in either language: the desktop notification of an episode, and the
// records store's event of one and the sentence it reads back as.
#include "alarm/AlarmEpisodes.h"

#include <QJsonObject>
#include <QString>

// "Dose-rate alarm" / "Тревога по МЭД".
QString AlarmName(TAlarm alarm, bool english);
// "0.314 µSv/h" from uSv/h (uSv for a dose), stepping to mSv and Sv as the device's display does.
QString DoseQuantityText(double microSv, bool dose, bool english);
// "42 s", "2 min 18 s", "3 h 25 min", "2 d 3 h" (Russian "2 мин 18 с" ...).
QString DurationText(int64_t seconds, bool english);

struct TAlarmNoticeText {
    QString Summary, Body;
};
// An open episode: its start names the reading's value, an update the highest so far.
TAlarmNoticeText AlarmNoticeText(const TAlarmEpisode& episode, bool start, bool english);
// The episode over: "Dose-rate alarm over", "Highest 0.314 µSv/h, 2 min 18 s".
TAlarmNoticeText AlarmOverText(const TAlarmEpisode& episode, bool english);

// What the store keeps of an ended episode (one alarm event): start, end, highest value and the
// device's threshold.
QJsonObject AlarmEventDetails(const TAlarmEpisode& episode);
// "Dose-rate alarm: highest 0.314 µSv/h, threshold 0.300 µSv/h, 2 min 18 s"; the events of
// older programs (one at each edge) read "Dose-rate alarm raised".
QString AlarmEventSentence(const QJsonObject& details, bool english);
