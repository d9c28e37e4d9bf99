// The service report's text: one HTML for the file and for the PDF's layout.
#include "documents/ServiceReport.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "archive/ArchiveText.h"
#include "records/EventText.h"

namespace {

// Collects the report's HTML in Out as sections call it. Text handed to Heading, Para, Pairs and
// Table is always escaped; Raw is the one way to insert markup.
class THtml {
  public:
    // D is held by reference, so a THtml must not outlive the TReportData it was built from.
    explicit THtml(const TReportData& d) : D(d) {}

    // Both literals are UTF-8 source bytes, so each is decoded with fromUtf8 whichever language
    // D.English picks.
    QString T(const char* russian, const char* english) const {
        return QString::fromUtf8(D.English ? english : russian);
    }
    static QString E(const QString& s) { return s.toHtmlEscaped(); }
    static QString Time(int64_t t) {
        // fromSecsSinceEpoch yields local time, so every time in the report is in the PC's time
        // zone.
        return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    QString Ok(bool ok) const { return ok ? T("выполнено", "done") : T("не выполнено", "failed"); }

    void Heading(const QString& text) { Out += QStringLiteral("<h2>%1</h2>\n").arg(E(text)); }
    void Para(const QString& text) { Out += QStringLiteral("<p>%1</p>\n").arg(E(text)); }
    // A two-column table of names and values.
    void Pairs(const std::vector<std::pair<QString, QString>>& rows) {
        Out += QStringLiteral("<table class=\"pairs\" cellspacing=\"0\" cellpadding=\"3\">\n");
        for (const auto& [name, value] : rows)
            Out += QStringLiteral("<tr><th align=\"left\">%1</th><td>%2</td></tr>\n")
                       .arg(E(name), E(value));
        Out += QStringLiteral("</table>\n");
    }
    // With no rows the table is replaced by the `none` sentence and no header is written. Cells
    // are written as given, without checking them against the head's count.
    void Table(const QStringList& head, const std::vector<QStringList>& rows, const QString& none) {
        if (rows.empty()) return Para(none);
        Out += QStringLiteral("<table class=\"grid\" border=\"1\" cellspacing=\"0\" "
                              "cellpadding=\"3\" width=\"100%\">\n<tr>");
        for (const QString& h : head)
            Out += QStringLiteral("<th align=\"left\">%1</th>").arg(E(h));
        Out += QStringLiteral("</tr>\n");
        for (const QStringList& row : rows) {
            Out += QStringLiteral("<tr>");
            for (const QString& cell : row)
                Out += QStringLiteral("<td>%1</td>").arg(E(cell));
            Out += QStringLiteral("</tr>\n");
        }
        Out += QStringLiteral("</table>\n");
    }
    // Nothing is escaped here: callers must pass markup they built themselves, including any
    // inserted values.
    void Raw(const QString& html) { Out += html; }

    const TReportData& D;
    QString Out;
};

QJsonObject Details(const TStoredEvent& e) {
    // Invalid JSON or a non-object gives an empty object, so later lookups read as undefined, and
    // their toString() is empty.
    return QJsonDocument::fromJson(e.Event.Details.toUtf8()).object();
}

QString KindName(const THtml& h, MeasurementKind kind) {
    // A kind outside the four cases falls through to an empty name.
    switch (kind) {
    case MeasurementKind::DoseRate:
        return h.T("МЭД", "Dose rate");
    case MeasurementKind::Activity:
        return h.T("Объёмная активность", "Volume activity");
    case MeasurementKind::BetaFlux:
        return h.T("Поток бета", "Beta flux");
    case MeasurementKind::AlphaFlux:
        return h.T("Поток альфа", "Alpha flux");
    }
    return {};
}

// An open end reads as the unit's first or last sighting.
QString PeriodText(const THtml& h, const TReportData& d) {
    // Uses the span rather than From/To, so open ends print the times GatherReport filled in from
    // the unit's first and last sighting.
    QString text = h.T("с %1 до %2", "from %1 to %2").arg(h.Time(d.SpanFrom), h.Time(d.SpanTo));
    if (!d.From || !d.To)
        text += h.T(" (всё время, что прибор известен)", " (all the time the unit is known)");
    return text;
}

QString UnitText(const THtml& h, MeasurementKind kind) {
    switch (kind) {
    case MeasurementKind::DoseRate:
        return h.T("мкЗв/ч", "µSv/h");
    case MeasurementKind::Activity:
        return h.T("Бк/г", "Bq/g");
    case MeasurementKind::BetaFlux:
    case MeasurementKind::AlphaFlux:
        break;
    }
    // Both fluxes and any kind outside the switch share this unit.
    return h.T("1/(мин·см²)", "1/(min·cm²)");
}

void UnitSection(THtml& h, const TReportData& d) {
    const TStoredDevice& u = d.Device;
    QStringList former = u.Addresses;
    // removeAll drops every copy of the current address, leaving only the ones the unit no longer
    // has.
    former.removeAll(u.Address);
    // The modules' addresses as the unit's address changes set them.
    QString modules[2];
    // Events come oldest first, so a later successful change overwrites an earlier one; e.g.
    // module1 set to A and then B shows B.
    for (const TStoredEvent& e : d.Events) {
        const QJsonObject o = Details(e);
        const QString target = o.value(QStringLiteral("target")).toString();
        // Failed address changes are skipped, so a module shows only an address it actually took.
        if (e.Event.Kind != QLatin1String("address") || !e.Event.Ok) continue;
        if (target == QLatin1String("module1"))
            modules[0] = o.value(QStringLiteral("new")).toString();
        if (target == QLatin1String("module2"))
            modules[1] = o.value(QStringLiteral("new")).toString();
    }
    // Shown for a module that had no successful address change in the period.
    const QString unknown = h.T("не записан", "not recorded");
    h.Heading(h.T("Прибор", "Unit"));
    h.Pairs({{h.T("Название", "Label"), u.Label.isEmpty() ? QStringLiteral("—") : u.Label},
             {h.T("Адрес пульта", "Console address"), u.Address},
             {h.T("Прежние адреса", "Former addresses"),
              former.isEmpty() ? QStringLiteral("—") : former.join(QStringLiteral(", "))},
             {h.T("Батарейный модуль 1", "Battery module 1"),
              modules[0].isEmpty() ? unknown : modules[0]},
             {h.T("Батарейный модуль 2", "Battery module 2"),
              modules[1].isEmpty() ? unknown : modules[1]},
             {h.T("Впервые виден", "First seen"), h.Time(u.FirstSeen)},
             {h.T("Последний раз виден", "Last seen"), h.Time(u.LastSeen)}});
    h.Heading(h.T("Отчёт составлен", "Report made"));
    // Pc, operator, version and time come from GatherReport's own run, not from the store.
    h.Pairs({{h.T("Компьютер", "PC"), d.Pc},
             {h.T("Оператор", "Operator"), d.Operator},
             {h.T("Версия Halvex", "Halvex version"), d.Version},
             {h.T("Время составления", "Made at"), h.Time(d.MadeAt)}});
}

void ClockAndSettings(THtml& h, const TReportData& d) {
    std::vector<QStringList> clock, changes;
    // `last` points at lastAfter, the copy of the latest successful settings; while it stays null
    // no successful settings write has been seen.
    const QJsonObject* last = nullptr;
    QJsonObject lastAfter;
    for (const TStoredEvent& e : d.Events) {
        const QJsonObject o = Details(e);
        if (e.Event.Kind == QLatin1String("clock")) {
            const QJsonValue offset = o.value(QStringLiteral("offset"));
            // An event without an offset shows a dash; toInteger truncates a fractional offset.
            clock.push_back({h.Time(e.Event.PcTime),
                             offset.isUndefined() ? QStringLiteral("—")
                                                  : h.T("%1 с", "%1 s").arg(offset.toInteger()),
                             h.Ok(e.Event.Ok)});
        } else if (e.Event.Kind == QLatin1String("settings")) {
            const QJsonObject before = o.value(QStringLiteral("before")).toObject(),
                              after = o.value(QStringLiteral("after")).toObject();
            // Only keys in `after` are compared; a key missing from `before` reads as undefined,
            // differs, and shows an empty old value before the arrow.
            for (auto it = after.begin(); it != after.end(); ++it)
                if (before.value(it.key()) != it.value())
                    changes.push_back({h.Time(e.Event.PcTime), it.key(),
                                       before.value(it.key()).toString() + QStringLiteral(" → ") +
                                           it.value().toString(),
                                       h.Ok(e.Event.Ok)});
            // Failed writes still appear in the changes table with their outcome, but never become
            // the last written settings.
            if (e.Event.Ok) {
                lastAfter = after;
                last = &lastAfter;
            }
        }
    }
    h.Heading(h.T("Часы", "Clock"));
    h.Table(
        {h.T("Время", "Time"), h.T("Расхождение", "Offset found"), h.T("Коррекция", "Correction")},
        clock, h.T("За период часы не корректировались.", "No clock correction in the period."));
    // The device's last offset is printed even when the period held no clock event.
    if (d.Device.LastClockOffset)
        h.Para(h.T("Последнее известное расхождение: %1 с", "Last offset known: %1 s")
                   .arg(*d.Device.LastClockOffset));
    h.Heading(h.T("Настройки", "Settings"));
    // The last-written block appears only when a successful settings write fell in the period.
    if (last) {
        std::vector<std::pair<QString, QString>> rows;
        for (auto it = last->begin(); it != last->end(); ++it)
            rows.emplace_back(it.key(), it.value().toString());
        h.Para(h.T("Последние записанные настройки:", "Settings as last written:"));
        h.Pairs(rows);
    }
    h.Table({h.T("Время", "Time"), h.T("Параметр", "Setting"), h.T("Было → стало", "Old → new"),
             h.T("Итог", "Outcome")},
            changes, h.T("За период настройки не менялись.", "No setting changed in the period."));
}

void Batteries(THtml& h, const TReportData& d) {
    std::vector<QStringList> rows;
    for (const TBatteryRow& b : d.Batteries)
        rows.push_back({b.Module == 1 ? h.T("Блок детектирования", "Detection unit")
                                      : h.T("Пульт", "Console unit"),
                        h.Time(b.PcTime), QStringLiteral("%1 %").arg(b.Charge),
                        QStringLiteral("%1 %").arg(b.Condition),
                        QStringLiteral("%1 °C").arg(b.Temperature, 0, 'f', 1),
                        h.T("%1 мА", "%1 mA").arg(b.Current, 0, 'f', 1)});
    h.Heading(h.T("Батареи (последние показания)", "Batteries as last seen"));
    h.Table({h.T("Батарея", "Battery"), h.T("Время", "Time"), h.T("Заряд", "Charge"),
             h.T("Состояние", "Condition"), h.T("Температура", "Temperature"),
             h.T("Ток", "Current")},
            rows, h.T("Показаний батарей нет.", "No battery readings."));
}

void Archive(THtml& h, const TReportData& d, const QString& chart, const QString& map) {
    std::vector<QStringList> reads, stats;
    for (const TStoredRead& r : d.Reads) {
        // A read counts as complete only when it finished and no slot was damaged; the damage
        // count and the doubt about numbering are then appended.
        QString state = r.Complete && r.DamagedSlots == 0 ? h.T("полное", "complete")
                                                          : h.T("с ошибками", "with errors");
        if (r.DamagedSlots > 0)
            state += h.T(" (повреждено ячеек: %1)", " (%1 damaged slots)").arg(r.DamagedSlots);
        if (!r.Trusted) state += h.T(", нумерация под сомнением", ", numbering in doubt");
        // The records column adds new and held records; the next column shows the new ones alone.
        reads.push_back({h.Time(r.PcTime), QString::number(r.SlotsRead),
                         QString::number(r.New + r.Held), QString::number(r.New), state});
    }
    for (const TKindStatistics& s : d.Statistics)
        stats.push_back(
            {KindName(h, s.Kind), UnitText(h, s.Kind), QString::number(s.Count),
             ArchiveValueText(s.Minimum), ArchiveValueText(s.Maximum), ArchiveValueText(s.Average),
             WorkingTimeText(WorkingTime(int32_t(std::min<int64_t>(s.WorkingSeconds, INT32_MAX))))
                 .value_or(QString())
                 .trimmed()});
    h.Heading(h.T("Архив", "Archive"));
    h.Table({h.T("Чтение", "Read"), h.T("Ячеек", "Slots"), h.T("Записей", "Records"),
             h.T("Новых", "New"), h.T("Итог", "Outcome")},
            reads, h.T("За период архив не считывался.", "No archive read in the period."));
    h.Para(h.T("Записи периода по величинам:", "The period's records per kind:"));
    h.Table({h.T("Величина", "Kind"), h.T("Единица", "Unit"), h.T("Записей", "Records"),
             h.T("Минимум", "Minimum"), h.T("Максимум", "Maximum"), h.T("Среднее", "Average"),
             h.T("Время работы", "Working time")},
            stats, h.T("Записей за период нет.", "No records in the period."));
    // The pictures carry their own captions: a page break never parts them from these.
    h.Raw(QStringLiteral("<p><img src=\"%1\" width=\"640\"></p>\n").arg(chart));
    // The chart image is always written, while the map is left out when its source is empty.
    if (!map.isEmpty()) h.Raw(QStringLiteral("<p><img src=\"%1\" width=\"420\"></p>\n").arg(map));
}

void Events(THtml& h, const TReportData& d) {
    std::vector<QStringList> alarms, resets, erases;
    for (const TReportAlarm& a : d.Alarms)
        alarms.push_back(
            {a.Alarm == QLatin1String("dose") ? h.T("Доза", "Dose") : h.T("МЭД", "Dose rate"),
             h.Time(a.Start), a.End ? h.Time(*a.End) : h.T("не окончилась", "not ended"),
             // The history's own sentence: highest value, threshold, duration.
             a.Whole ? EventSentence(*a.Whole, d.English) : a.Details});
    for (const TStoredEvent& e : d.Events) {
        const QJsonObject o = Details(e);
        if (e.Event.Kind == QLatin1String("dose_reset"))
            resets.push_back(
                {h.Time(e.Event.PcTime),
                 h.T("%1 мкЗв", "%1 µSv").arg(o.value(QStringLiteral("dose_usv")).toDouble()),
                 h.Ok(e.Event.Ok)});
        else if (e.Event.Kind == QLatin1String("erase"))
            erases.push_back(
                {h.Time(e.Event.PcTime),
                 o.contains(QStringLiteral("device_records"))
                     ? QString::number(o.value(QStringLiteral("device_records")).toInteger())
                     : QStringLiteral("—"),
                 o.value(QStringLiteral("store_held_all")).toBool(true) ? h.T("да", "yes")
                                                                        : h.T("нет", "no"),
                 h.Ok(e.Event.Ok)});
    }
    h.Heading(h.T("Тревоги", "Alarm episodes"));
    h.Table({h.T("Тревога", "Alarm"), h.T("Начало", "Start"), h.T("Конец", "End"),
             h.T("Подробности", "Details")},
            alarms, h.T("Тревог за период не было.", "No alarm in the period."));
    h.Heading(h.T("Сбросы дозы", "Dose resets"));
    h.Table({h.T("Время", "Time"), h.T("Доза до сброса", "Dose before"), h.T("Итог", "Outcome")},
            resets, h.T("Сбросов дозы не было.", "No dose reset in the period."));
    h.Heading(h.T("Стирания архива", "Archive erases"));
    h.Table({h.T("Время", "Time"), h.T("Записей в приборе", "Records in the unit"),
             h.T("Все в хранилище", "All in the store"), h.T("Итог", "Outcome")},
            erases, h.T("Архив не стирался.", "No archive erase in the period."));
}

} // namespace

// Sections append to the same Out in call order, so the order of calls below is the order of the
// document.
QString ReportHtml(const TReportData& d, const QString& chartSource, const QString& mapSource) {
    THtml h(d);
    // Without a label the address stands alone; with one, e.g. "North" at 1A2B, it reads "North
    // (1A2B)".
    const QString unit = d.Device.Label.isEmpty() ? d.Device.Address
                                                  : d.Device.Label + QStringLiteral(" (") +
                                                        d.Device.Address + QLatin1Char(')');
    // The title and heading go through E after the unit is inserted, so a label with markup
    // characters prints as text.
    h.Raw(QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\">"
                         "<title>%2</title><style>body{font-family:'DejaVu Sans',sans-serif} "
                         "h1{font-size:x-large} h2{font-size:large;margin-top:14px;"
                         "margin-bottom:4px} table.grid{border-collapse:collapse} "
                         "th{background:#e8e8e8}</style></head><body>\n")
              .arg(d.English ? QStringLiteral("en") : QStringLiteral("ru"),
                   h.E(h.T("Сервисный отчёт %1", "Service report %1").arg(unit))));
    h.Raw(QStringLiteral("<h1>%1</h1>\n")
              .arg(h.E(h.T("Сервисный отчёт: прибор %1", "Service report: unit %1").arg(unit))));
    h.Para(h.T("Период: ", "Period: ") + PeriodText(h, d));
    UnitSection(h, d);
    ClockAndSettings(h, d);
    Batteries(h, d);
    Archive(h, d, chartSource, mapSource);
    Events(h, d);
    h.Heading(h.T("Отпечаток записей", "Fingerprint of the records"));
    // The count shown is the number of raw records, not of history rows; the fingerprint text
    // itself is taken as GatherReport computed it.
    h.Para(h.T("SHA-256 записей периода (%1 шт.; по 18 байт, как их передал прибор, в порядке "
               "чтений прибора):",
               "SHA-256 of the period's %1 records (18 bytes each as the unit sent them, in the "
               "order of the unit's reads):")
               .arg(d.Records.size()));
    h.Raw(QStringLiteral("<p><tt>%1</tt></p>\n").arg(d.Fingerprint));
    h.Heading(h.T("Замечания оператора", "Operator's remark"));
    // An empty remark leaves a blank ruled line for a handwritten note.
    if (d.Remark.isEmpty())
        h.Raw(QStringLiteral("<p>&nbsp;</p><p>______________________________________________"
                             "______________________________</p>\n"));
    else
        h.Raw(QStringLiteral("<p>%1</p>\n")
                  .arg(h.E(d.Remark).replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    // The operator, signature and date fields are left blank to be filled in by hand on the
    // printed page.
    h.Raw(QStringLiteral("<p>&nbsp;</p><table width=\"100%\" cellpadding=\"4\"><tr><td>%1 "
                         "______________________</td><td>%2 ______________________</td><td>%3 "
                         "______________</td></tr></table>\n")
              .arg(h.E(h.T("Оператор:", "Operator:")), h.E(h.T("Подпись:", "Signature:")),
                   h.E(h.T("Дата:", "Date:"))));
    h.Raw(QStringLiteral("</body></html>\n"));
    return h.Out;
}
