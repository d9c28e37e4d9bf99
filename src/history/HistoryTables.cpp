#include "history/HistoryState.h"

#include <QComboBox>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>

#include "archive/ArchiveText.h"
#include "ui/ContextMenu.h"
#include "ui/HistoryForm.h"
#include "ui/TextTable.h"
#include "views/Numbers.h"

QString LocalTimeText(int64_t utcSeconds) {
    return QDateTime::fromSecsSinceEpoch(utcSeconds)
        .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

namespace {

QString Tr(const char* russian, const char* english) {
    return MenuText(russian, english);
}

QString OptionalText(const std::optional<int>& v) {
    return v ? QString::number(*v) : QString();
}

QString EventKindText(const QString& kind) {
    static const char* const names[][3] = {{"settings", "Настройки", "Settings"},
                                           {"address", "Адрес", "Address"},
                                           {"clock", "Часы", "Clock"},
                                           {"dose_reset", "Сброс дозы", "Dose reset"},
                                           {"erase", "Стирание архива", "Archive erase"},
                                           {"alarm", "Тревога", "Alarm"}};
    for (const auto& n : names)
        if (kind == QLatin1String(n[0])) return Tr(n[1], n[2]);
    return kind;
}

// An event's details as "key: value; ..." (objects within written as compact JSON).
QString DetailsText(const QString& json) {
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    QStringList parts;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonValue v = it.value();
        QString text =
            v.isObject()
                ? QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))
                : v.toVariant().toString();
        parts << it.key() + QStringLiteral(": ") + text;
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace

void FillDevices(THistoryState& s) {
    THistoryForm& f = s.Form;
    f.Devices->Show(
        {Tr("Метка", "Label"), Tr("Адрес", "Address"), Tr("Записей", "Records"),
         Tr("Впервые", "First seen"), Tr("Последний раз", "Last seen"),
         Tr("Последнее полное чтение", "Last complete read"),
         Tr("Уход часов, с", "Clock offset, s"),
         Tr("АКБ ТЕРН-5, состояние %", "TERN-5 battery condition, %"),
         Tr("АКБ ВОЛН-2, состояние %", "VOLN-2 battery condition, %")},
        int(s.Devices.size()), [&s](int row, int col) -> QString {
            const TStoredDevice& d = s.Devices[size_t(row)];
            switch (col) {
            case 0:
                return d.Label;
            case 1:
                return d.Addresses.size() > 1 ? d.Address + QStringLiteral(" (") +
                                                    d.Addresses.join(QStringLiteral(", ")) + ')'
                                              : d.Address;
            case 2:
                return QString::number(d.Records);
            case 3:
                return LocalTimeText(d.FirstSeen);
            case 4:
                return LocalTimeText(d.LastSeen);
            case 5:
                return d.LastCompleteRead ? LocalTimeText(*d.LastCompleteRead) : QString();
            case 6:
                return d.LastClockOffset ? QString::number(*d.LastClockOffset) : QString();
            case 7:
                return OptionalText(d.BatteryCondition[0]);
            default:
                return OptionalText(d.BatteryCondition[1]);
            }
        });
    f.DevicesView->resizeColumnsToContents();
    const QSignalBlocker block(f.DeviceBox);
    f.DeviceBox->clear();
    for (const TStoredDevice& d : s.Devices)
        f.DeviceBox->addItem(
            d.Label.isEmpty() ? d.Address : d.Address + QStringLiteral(" — ") + d.Label, d.Address);
    f.DeviceBox->setCurrentIndex(f.DeviceBox->findData(s.Device));
}

void FillRecords(THistoryState& s) {
    THistoryForm& f = s.Form;
    f.Records->Show(
        {Tr("Дата и время", "Date and time"), Tr("Величина", "Kind"), Tr("Значение", "Value"),
         Tr("Единица", "Unit"), Tr("Широта", "Latitude"), Tr("Долгота", "Longitude"),
         Tr("Впервые прочитана", "First read")},
        int(s.Records.size()), [&s](int row, int col) -> QString {
            const THistoryRecord& h = s.Records[size_t(row)];
            const DecodedRecord& r = h.Export.Record;
            switch (col) {
            case 0:
                return RecordTimeText(r);
            case 1:
                return KindText(r.Kind);
            case 2:
                return SentNumberShown(r.Value, 6);
            case 3:
                return UnitText(r.Kind);
            case 4:
                return r.HasCoordinates ? SentNumberShown(r.Latitude) : QString();
            case 5:
                return r.HasCoordinates ? SentNumberShown(r.Longitude) : QString();
            default:
                return LocalTimeText(h.FirstRead);
            }
        });
    f.Statistics->Show({Tr("Величина", "Kind"), Tr("Единица", "Unit"), Tr("Записей", "Records"),
                        Tr("Минимум", "Minimum"), Tr("Максимум", "Maximum"),
                        Tr("Среднее", "Average"), Tr("Время работы", "Working time")},
                       int(s.Statistics.size()), [&s](int row, int col) -> QString {
                           const TKindStatistics& k = s.Statistics[size_t(row)];
                           switch (col) {
                           case 0:
                               return KindText(k.Kind);
                           case 1:
                               return UnitText(k.Kind);
                           case 2:
                               return QString::number(k.Count);
                           case 3:
                               return SentNumberShown(k.Minimum, 6);
                           case 4:
                               return SentNumberShown(k.Maximum, 6);
                           case 5:
                               return ArchiveValueText(k.Average);
                           default:
                               return WorkingTimeText(WorkingTime(int32_t(std::min<int64_t>(
                                                          k.WorkingSeconds, INT32_MAX))))
                                   .value_or(QString())
                                   .trimmed();
                           }
                       });
    for (QTableView* v : {f.RecordsView, f.StatisticsView})
        v->resizeColumnsToContents();
}

void FillEvents(THistoryState& s) {
    s.Form.Events->Show({Tr("Время", "Time"), Tr("Событие", "Event"), Tr("Итог", "Result"),
                         Tr("Подробности", "Details")},
                        int(s.Events.size()), [&s](int row, int col) -> QString {
                            const TStoredEvent& e = s.Events[size_t(row)];
                            switch (col) {
                            case 0:
                                return LocalTimeText(e.Event.PcTime);
                            case 1:
                                return EventKindText(e.Event.Kind);
                            case 2:
                                return e.Event.Ok ? Tr("выполнено", "done")
                                                  : Tr("ошибка", "failed");
                            default:
                                return DetailsText(e.Event.Details);
                            }
                        });
    s.Form.EventsView->resizeColumnsToContents();
}

// Records, events and readings of the chosen device, period and kind.