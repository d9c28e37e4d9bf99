#include "history/HistoryState.h"

#include <QComboBox>
#include <QDateTime>
#include <QTableView>

#include "archive/ArchiveText.h"
#include "base/Language.h"
#include "format/Numbers.h"
#include "records/EventText.h"
#include "ui/ContextMenu.h"
#include "ui/HistoryForm.h"
#include "ui/TextTable.h"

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
    const bool english = LanguageIndex == 1;
    QComboBox* box = s.Form.EventKindBox;
    {
        const QSignalBlocker block(box);
        if (box->count() == 0) {
            box->addItem(QString(), QString());
            for (const QString& kind : EventKinds())
                box->addItem(QString(), kind);
        }
        box->setItemText(0, Tr("Все", "All"));
        for (int i = 1; i < box->count(); ++i)
            box->setItemText(i, EventKindText(box->itemData(i).toString(), english, true));
        box->setCurrentIndex(std::max(0, box->findData(s.EventKind)));
    }
    // The rows of the kind chosen, by their place among the period's events.
    auto rows = std::make_shared<std::vector<size_t>>();
    for (size_t i = 0; i < s.Events.size(); ++i)
        if (s.EventKind.isEmpty() || s.Events[i].Event.Kind == s.EventKind) rows->push_back(i);
    s.Form.Events->Show({Tr("Время", "Time"), Tr("Событие", "Event"), Tr("Итог", "Result"),
                         Tr("Подробности", "Details")},
                        int(rows->size()), [&s, rows, english](int row, int col) -> QString {
                            const TStoredEvent& e = s.Events[(*rows)[size_t(row)]];
                            switch (col) {
                            case 0:
                                return LocalTimeText(e.Event.PcTime);
                            case 1:
                                return EventKindText(e.Event.Kind, english);
                            case 2:
                                return EventResultText(e.Event, english);
                            default:
                                return EventSentence(e.Event, english);
                            }
                        });
    s.Form.EventsView->resizeColumnsToContents();
}

// Records, events and readings of the chosen device, period and kind.