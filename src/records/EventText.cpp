/*
 * Turns stored service events into one-line Russian or English sentences, plus result words for
 * the event lists. Each kind has its own sentence builder that reads the event's JSON Details, and
 * EventSentence chooses the builder by Kind. Setting keys and values are translated through two
 * word tables. SettingChanges compares the before and after objects for the settings sentence.
 * Keys, values, kinds and results that are not known are shown as stored.
 */
#include "records/EventText.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "alarm/AlarmText.h"

namespace {

// Both texts are UTF-8 literals; english picks which one is used.
QString Pick(bool english, const char* russian, const char* englishText) {
    return QString::fromUtf8(english ? englishText : russian);
}

QJsonObject DetailsOf(const TServiceEvent& e) {
    // Invalid JSON, or JSON that is not an object, gives an empty object. Every lookup below then
    // falls back to its default: an empty string, 0 or false.
    return QJsonDocument::fromJson(e.Details.toUtf8()).object();
}

// The words of a settings key and of the values it takes.
struct TSettingWords {
    const char* Key;
    const char* Russian;
    const char* English;
};
// The order of this table is also the order in which SettingChanges lists the known keys.
const TSettingWords SettingNames[] = {
    {"dose_rate_threshold", "порог МЭД", "dose-rate threshold"},
    {"dose_threshold", "порог ЭД", "dose threshold"},
    {"language", "язык прибора", "device language"},
    {"sound", "звук", "sound"},
    {"gps", "GPS", "GPS"},
    {"auto_brightness", "автояркость", "automatic brightness"},
    {"brightness", "яркость", "brightness"},
    {"record", "запись в архив", "recording"},
    {"record_on_change", "запись при изменении", "recording on change"},
    {"screens", "экраны", "screens"},
};
const TSettingWords ValueNames[] = {
    {"on", "вкл", "on"},
    {"off", "выкл", "off"},
    {"ru", "русский", "Russian"},
    {"en", "английский", "English"},
    {"every_measurement", "каждое измерение", "every measurement"},
    {"every_minute", "раз в минуту", "every minute"},
    {"every_hour", "раз в час", "every hour"},
    {"none", "нет", "none"},
    {"main", "основной", "main"},
    {"short", "краткий", "short"},
    {"search", "поиск", "search"},
    {"spectrum", "спектр", "spectrum"},
    {"dose", "доза", "dose"},
};

// A linear search. A key that is not in the table comes back unchanged.
QString Words(const TSettingWords* table, size_t size, const QString& key, bool english) {
    for (size_t i = 0; i < size; ++i)
        if (key == QLatin1String(table[i].Key))
            return Pick(english, table[i].Russian, table[i].English);
    return key;
}

QString ValueText(const QString& value, bool english) {
    QStringList parts;
    // Each comma-separated part is translated on its own. For example, "main,dose" becomes "main,
    // dose" in English.
    for (const QString& part : value.split(QLatin1Char(',')))
        parts << Words(ValueNames, std::size(ValueNames), part, english);
    return parts.join(QStringLiteral(", "));
}

// A threshold as the device shows it; the text as stored when it is no number.
QString ThresholdText(const QString& value, bool dose, bool english, bool withUnit) {
    bool ok = false;
    // A decimal comma is accepted, so "0,3" reads as 0.3. Text that is not a number is returned
    // unchanged. Without the unit, only the text before the first space is kept.
    const double v = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok) return value;
    const QString text = DoseQuantityText(v, dose, english);
    return withUnit ? text : text.section(QLatin1Char(' '), 0, 0);
}

QString ChangeText(const TSettingChange& c, bool english) {
    const QString name = Words(SettingNames, std::size(SettingNames), c.Key, english);
    const bool dose = c.Key == QLatin1String("dose_threshold");
    if (dose || c.Key == QLatin1String("dose_rate_threshold")) {
        // "0.300 → 0.500 µSv/h": one unit, when both sides have the same.
        const QString a = ThresholdText(c.Old, dose, english, true),
                      b = ThresholdText(c.New, dose, english, true);
        // The unit is everything after the first space. A value that is not a number has no space,
        // so its unit is empty and both sides are shown whole.
        const QString unitA = a.section(QLatin1Char(' '), 1),
                      unitB = b.section(QLatin1Char(' '), 1);
        if (unitA == unitB && !unitA.isEmpty())
            return QStringLiteral("%1 %2 → %3").arg(name, a.section(QLatin1Char(' '), 0, 0), b);
        return QStringLiteral("%1 %2 → %3").arg(name, a, b);
    }
    // Other keys show their translated value words on both sides of the arrow.
    return QStringLiteral("%1 %2 → %3")
        .arg(name, ValueText(c.Old, english), ValueText(c.New, english));
}

QString SettingsSentence(const TServiceEvent& e, bool english) {
    const std::vector<TSettingChange> changes = SettingChanges(DetailsOf(e));
    QString head = e.Ok ? Pick(english, "Настройки записаны", "Settings written")
                        : Pick(english, "Настройки не записаны", "Settings not written");
    // Ok chooses the head. A write with no differing keys still gets a sentence, ending with
    // "nothing changed".
    if (changes.empty()) return head + Pick(english, ": без изменений", ": nothing changed");
    QStringList parts;
    for (const TSettingChange& c : changes)
        parts << ChangeText(c, english);
    return head + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

QString AddressSentence(const TServiceEvent& e, bool english) {
    const QJsonObject d = DetailsOf(e);
    const QString target = d.value(QStringLiteral("target")).toString();
    // Any target other than module1 or module2, including a missing one, is named as the console.
    QString name = target == QLatin1String("module1")
                       ? Pick(english, "Адрес модуля АКБ 1", "Battery module 1 address")
                   : target == QLatin1String("module2")
                       ? Pick(english, "Адрес модуля АКБ 2", "Battery module 2 address")
                       : Pick(english, "Адрес пульта", "Console address");
    QString text = QStringLiteral("%1 %2 → %3")
                       .arg(name, d.value(QStringLiteral("old")).toString(),
                            d.value(QStringLiteral("new")).toString());
    if (!e.Ok) text += Pick(english, " (не записан)", " (not written)");
    return text;
}

QString ClockSentence(const TServiceEvent& e, bool english) {
    const QJsonObject d = DetailsOf(e);
    QString text = e.Ok ? Pick(english, "Часы установлены", "Clock set")
                        : Pick(english, "Часы не установлены", "Clock not set");
    // Without an offset key, only the head is returned.
    if (!d.contains(QStringLiteral("offset"))) return text;
    // Device minus PC: a negative offset is a device behind.
    const qint64 offset = d.value(QStringLiteral("offset")).toInteger();
    if (offset == 0) return text + Pick(english, ": прибор шёл точно", ": device was on time");
    // For example, offset -90 gives "device was" followed by DurationText(90) and "behind". The
    // Russian verbs carry the direction themselves, so no suffix is added for Russian.
    const QString how = DurationText(std::abs(offset), english);
    return text + (offset < 0 ? Pick(english, ": прибор отставал на ", ": device was ") + how +
                                    (english ? QStringLiteral(" behind") : QString())
                              : Pick(english, ": прибор спешил на ", ": device was ") + how +
                                    (english ? QStringLiteral(" ahead") : QString()));
}

QString DoseResetSentence(const TServiceEvent& e, bool english) {
    const QJsonObject d = DetailsOf(e);
    QString text = e.Ok ? Pick(english, "Доза сброшена", "Dose reset")
                        : Pick(english, "Доза не сброшена", "Dose not reset");
    if (d.contains(QStringLiteral("dose_usv")))
        text += Pick(english, " (было ", " (was ") +
                DoseQuantityText(d.value(QStringLiteral("dose_usv")).toDouble(), true, english) +
                QLatin1Char(')');
    return text;
}

QString EraseSentence(const TServiceEvent& e, bool english) {
    const QJsonObject d = DetailsOf(e);
    // A failed erase reports no counts.
    if (!e.Ok) return Pick(english, "Архив не стёрт", "Archive not erased");
    // What the store kept of the device's records; older programs said only how many it held.
    const QString kept = d.contains(QStringLiteral("records_kept"))
                             ? QStringLiteral("records_kept")
                             : QStringLiteral("device_records");
    const bool counted = d.contains(kept);
    const qint64 records = d.value(kept).toInteger();
    // With no store_held_all key, the short form is used. True means a complete read kept
    // everything. False leads to the missing-records wording, chosen by forced.
    if (!d.contains(QStringLiteral("store_held_all")))
        return counted ? Pick(english, "Архив стёрт (записей в приборе: %1)",
                              "Archive erased (%1 records on the device)")
                             .arg(records)
                       : Pick(english, "Архив стёрт", "Archive erased");
    if (d.value(QStringLiteral("store_held_all")).toBool())
        return counted ? Pick(english, "Архив стёрт после полного чтения (сохранено записей: %1)",
                              "Archive erased after a complete read (%1 records kept)")
                             .arg(records)
                       : Pick(english, "Архив стёрт после полного чтения",
                              "Archive erased after a complete read");
    QString text = d.value(QStringLiteral("forced")).toBool()
                       ? Pick(english, "Архив стёрт принудительно, не все записи были в хранилище",
                              "Archive erased by force with records missing from the store")
                       : Pick(english, "Архив стёрт, не все записи были в хранилище",
                              "Archive erased with records missing from the store");
    if (counted)
        text += Pick(english, " (записей в приборе: %1)", " (%1 on the device)").arg(records);
    return text;
}

} // namespace

const QStringList& EventKinds() {
    // The six kinds EventSentence knows, in the order they are listed.
    static const QStringList kinds{QStringLiteral("alarm"),      QStringLiteral("settings"),
                                   QStringLiteral("address"),    QStringLiteral("clock"),
                                   QStringLiteral("dose_reset"), QStringLiteral("erase")};
    return kinds;
}

QString EventKindText(const QString& kind, bool english, bool plural) {
    // Columns: key, Russian singular, English singular, Russian plural, English plural.
    static const char* const names[][5] = {
        {"alarm", "Тревога", "Alarm", "Тревоги", "Alarms"},
        {"settings", "Настройки", "Settings", "Настройки", "Settings"},
        {"address", "Адрес", "Address", "Адреса", "Addresses"},
        {"clock", "Часы", "Clock", "Часы", "Clock"},
        {"dose_reset", "Сброс дозы", "Dose reset", "Сбросы дозы", "Dose resets"},
        {"erase", "Стирание архива", "Archive erase", "Стирания архива", "Erases"}};
    for (const auto& n : names)
        if (kind == QLatin1String(n[0])) return Pick(english, n[plural ? 3 : 1], n[plural ? 4 : 2]);
    return kind;
}

QString EventSentence(const TServiceEvent& e, bool english) {
    if (e.Kind == QLatin1String("alarm")) return AlarmEventSentence(DetailsOf(e), english);
    if (e.Kind == QLatin1String("settings")) return SettingsSentence(e, english);
    if (e.Kind == QLatin1String("address")) return AddressSentence(e, english);
    if (e.Kind == QLatin1String("clock")) return ClockSentence(e, english);
    if (e.Kind == QLatin1String("dose_reset")) return DoseResetSentence(e, english);
    if (e.Kind == QLatin1String("erase")) return EraseSentence(e, english);
    // A kind of a newer program: its details as they are.
    return e.Kind + QStringLiteral(": ") + e.Details;
}

QString EventResult(const TServiceEvent& e) {
    // Non-alarm events are only ok or failed. An alarm with a state and no highest returns that
    // state. Any other alarm is unfinished or over, depending on its unfinished flag.
    if (e.Kind != QLatin1String("alarm"))
        return e.Ok ? QStringLiteral("ok") : QStringLiteral("failed");
    const QJsonObject d = DetailsOf(e);
    const QString state = d.value(QStringLiteral("state")).toString();
    if (!state.isEmpty() && !d.contains(QStringLiteral("highest"))) return state;
    return d.value(QStringLiteral("unfinished")).toBool() ? QStringLiteral("unfinished")
                                                          : QStringLiteral("over");
}

QString EventResultText(const TServiceEvent& e, bool english) {
    static const char* const texts[][3] = {
        {"ok", "выполнено", "done"},      {"failed", "ошибка", "failed"},
        {"over", "окончилась", "over"},   {"unfinished", "шла при закрытии", "on at closing"},
        {"raised", "началась", "raised"}, {"cleared", "окончилась", "cleared"}};
    // A result not found in the table is returned as the raw word.
    const QString result = EventResult(e);
    for (const auto& t : texts)
        if (result == QLatin1String(t[0])) return Pick(english, t[1], t[2]);
    return result;
}

std::vector<TSettingChange> SettingChanges(const QJsonObject& details) {
    const QJsonObject before = details.value(QStringLiteral("before")).toObject(),
                      after = details.value(QStringLiteral("after")).toObject();
    std::vector<TSettingChange> changes;
    auto add = [&](const QString& key) {
        // Values are compared as text through QVariant, so a number and its string form count as
        // equal. A key counts only when after holds it and its text differs, so a key missing from
        // after is never listed.
        const QString a = before.value(key).toVariant().toString(),
                      b = after.value(key).toVariant().toString();
        if (a != b && after.contains(key)) changes.push_back({key, a, b});
    };
    // The known keys in the order the settings list them, then any other.
    for (const TSettingWords& w : SettingNames)
        add(QString::fromLatin1(w.Key));
    // Keys of after that are not in the table follow, in the object's own key order.
    for (auto it = after.begin(); it != after.end(); ++it)
        if (std::none_of(
                std::begin(SettingNames), std::end(SettingNames),
                [&it](const TSettingWords& w) { return it.key() == QLatin1String(w.Key); }))
            add(it.key());
    return changes;
}
