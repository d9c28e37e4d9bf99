#include "alarm/AlarmText.h"

#include "format/LiveFormat.h"

#include <algorithm>

namespace {

QString Pick(bool english, const char* russian, const char* englishText) {
    return QString::fromUtf8(english ? englishText : russian);
}

// Six significant digits: more than a float the device sent holds, and no binary tail in JSON.
double Rounded(double v) {
    return QString::number(v, 'g', 6).toDouble();
}

TAlarm AlarmOfKey(const QString& key) {
    return key == QLatin1String("dose") ? TAlarm::Dose : TAlarm::DoseRate;
}

} // namespace

QString AlarmName(TAlarm alarm, bool english) {
    return alarm == TAlarm::DoseRate ? Pick(english, "Тревога по МЭД", "Dose-rate alarm")
                                     : Pick(english, "Тревога по ЭД", "Dose alarm");
}

QString DoseQuantityText(double microSv, bool dose, bool english) {
    TDoseText text;
    if (!FormatDoseValue(float(microSv), text)) return QStringLiteral("—");
    static const char* const units[2][2][3] = {
        {{"мкЗв/ч", "мЗв/ч", "Зв/ч"}, {"мкЗв", "мЗв", "Зв"}},
        {{"µSv/h", "mSv/h", "Sv/h"}, {"µSv", "mSv", "Sv"}},
    };
    return text.Value.trimmed() + QLatin1Char(' ') +
           QString::fromUtf8(units[english][dose][int(text.Unit)]);
}

QString DurationText(int64_t seconds, bool english) {
    seconds = std::max<int64_t>(seconds, 0);
    const QString s = Pick(english, "с", "s"), min = Pick(english, "мин", "min"),
                  h = Pick(english, "ч", "h"), d = Pick(english, "сут", "d");
    auto two = [](int64_t big, const QString& bigUnit, int64_t small, const QString& smallUnit) {
        QString text = QStringLiteral("%1 %2").arg(big).arg(bigUnit);
        if (small) text += QStringLiteral(" %1 %2").arg(small).arg(smallUnit);
        return text;
    };
    if (seconds < 60) return QStringLiteral("%1 %2").arg(seconds).arg(s);
    if (seconds < 3600) return two(seconds / 60, min, seconds % 60, s);
    if (seconds < 86400) return two(seconds / 3600, h, seconds % 3600 / 60, min);
    return two(seconds / 86400, d, seconds % 86400 / 3600, h);
}

TAlarmNoticeText AlarmNoticeText(const TAlarmEpisode& e, bool start, bool english) {
    const bool dose = e.Alarm == TAlarm::Dose;
    QString body =
        start ? (dose ? Pick(english, "ЭД ", "Dose ") : Pick(english, "МЭД ", "Dose rate "))
              : Pick(english, "Максимум ", "Highest ");
    body += DoseQuantityText(e.Highest, dose, english);
    if (e.Threshold > 0)
        body += Pick(english, ", порог ", ", threshold ") +
                DoseQuantityText(e.Threshold, dose, english);
    return {QStringLiteral("⚠ ") + AlarmName(e.Alarm, english), body};
}

TAlarmNoticeText AlarmOverText(const TAlarmEpisode& e, bool english) {
    const bool dose = e.Alarm == TAlarm::Dose;
    return {AlarmName(e.Alarm, english) + Pick(english, " окончена", " over"),
            Pick(english, "Максимум ", "Highest ") + DoseQuantityText(e.Highest, dose, english) +
                QStringLiteral(", ") + DurationText(e.Seconds(), english)};
}

QJsonObject AlarmEventDetails(const TAlarmEpisode& e) {
    QJsonObject o{{QStringLiteral("alarm"), QString::fromLatin1(AlarmKey(e.Alarm))},
                  {QStringLiteral("start"), qint64(e.Start)},
                  {QStringLiteral("end"), qint64(e.End())},
                  {QStringLiteral("seconds"), qint64(e.Seconds())},
                  {QStringLiteral("highest"), Rounded(e.Highest)},
                  {QStringLiteral("unit"),
                   e.Alarm == TAlarm::Dose ? QStringLiteral("uSv") : QStringLiteral("uSv/h")}};
    if (e.Threshold > 0) o.insert(QStringLiteral("threshold"), Rounded(e.Threshold));
    if (e.Unfinished) o.insert(QStringLiteral("unfinished"), true);
    return o;
}

QString AlarmEventSentence(const QJsonObject& details, bool english) {
    const TAlarm alarm = AlarmOfKey(details.value(QStringLiteral("alarm")).toString());
    const bool dose = alarm == TAlarm::Dose;
    const QString name = AlarmName(alarm, english);
    const QString state = details.value(QStringLiteral("state")).toString();
    if (!state.isEmpty() && !details.contains(QStringLiteral("highest")))
        return name + (state == QLatin1String("raised")
                           ? Pick(english, ": началась", " raised")
                           : Pick(english, ": окончилась", " cleared"));
    QStringList parts;
    parts << Pick(english, "максимум ", "highest ") +
                 DoseQuantityText(details.value(QStringLiteral("highest")).toDouble(), dose,
                                  english);
    if (details.contains(QStringLiteral("threshold")))
        parts << Pick(english, "порог ", "threshold ") +
                     DoseQuantityText(details.value(QStringLiteral("threshold")).toDouble(), dose,
                                      english);
    parts << DurationText(details.value(QStringLiteral("seconds")).toInteger(), english);
    if (details.value(QStringLiteral("unfinished")).toBool())
        parts << Pick(english, "ещё шла при закрытии программы",
                      "still on when the program closed");
    return name + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}
