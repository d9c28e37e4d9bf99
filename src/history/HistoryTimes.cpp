#include "history/HistoryTimes.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

std::optional<int64_t> ParseTimeText(const QString& text, TPeriodEnd end) {
    static const QRegularExpression seconds(QStringLiteral("^-?\\d{1,12}$"));
    static const QRegularExpression stamp(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2}))?"
                       "(Z|z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    const QString t = text.trimmed();
    if (seconds.match(t).hasMatch()) return t.toLongLong();
    const QRegularExpressionMatch m = stamp.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    if (!m.hasCaptured(4))
        return (end == TPeriodEnd::To ? date.addDays(1) : date).startOfDay().toSecsSinceEpoch();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!time.isValid()) return std::nullopt;
    const QString zone = m.captured(7);
    if (zone.isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        // A time the clock skips when summer time starts names no moment.
        if (!local.isValid() || local.time() != time) return std::nullopt;
        return local.toSecsSinceEpoch();
    }
    int offset = 0;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt(), minutes = digits.mid(2).toInt();
        if (hours > 14 || minutes > 59) return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (zone[0] == QLatin1Char('-') ? -1 : 1);
    }
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - offset;
}

QString TimeFormsText() {
    return QStringLiteral("a date (2026-12-12: the whole day, local time), a date and time "
                          "(2026-12-12T15:00 or 2026-12-12T15:00:30, local time), either with Z "
                          "or an offset (2026-12-12T15:00+03:00), or seconds since 1970");
}
