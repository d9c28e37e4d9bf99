/*
 * Turns raw live values into the texts and positions the live views show. Dose values are scaled
 * into micro, milli or whole units and given decimals by size. Accumulation and remaining times
 * are spelled out in days, hours and minutes. The archive count becomes a percentage, a bar
 * position and a colour band. Chart helpers size the axes and convert between epoch seconds and
 * the charts' day-based time. Every function is independent and keeps no state; FormatFixed from
 * Numbers does the rounding for the dose and fill texts.
 */
#include "format/LiveFormat.h"

#include <cmath>
#include <iterator>

#include "base/Clock.h"
#include "format/Numbers.h"

bool FormatDoseValue(float x, TDoseText& out) {
    // The steps compare the value as it stands after each scaling, so 1000000 itself skips the
    // milli step and lands in the whole unit; a NaN meets no comparison at all.
    bool scaled = false;
    TDoseUnit unit = TDoseUnit::Micro;
    // Example: 1500 fails this test, becomes 1.5 in the milli step below, takes 3 decimals and
    // reads "1.500" mSv.
    if (x < 1000) {
        scaled = true;
    } else if (x >= 1000 && x < 1000000) {
        x = static_cast<float>(x * 0.001);
        unit = TDoseUnit::Milli;
        scaled = true;
    }
    if (x >= 1000000) {
        x = static_cast<float>(x * 0.000001);
        unit = TDoseUnit::Whole;
        scaled = true;
    }
    if (!scaled) return false;
    // Decimals shrink as the scaled value grows, so 5 reads "5.000", 50 reads "50.00" and 500
    // reads "500.0".
    int decimals;
    if (x < 10)
        decimals = 3;
    else if (x < 100)
        decimals = 2;
    else
        decimals = 1;
    out.Value = FormatFixed(x, 8, decimals);
    out.Unit = unit;
    return true;
}

QString DoseUnitText(TDoseUnit unit, bool dose, bool english) {
    static const char* const texts[2][2][3] = {
        {{"мкЗв/ч", "мЗв/ч", "Зв/ч"}, {"мкЗв", "мЗв", "Зв"}},
        {{"uSv/h", "mSv/h", "Sv/h"}, {"uSv", "mSv", "Sv"}},
    };
    // The bools index the table directly as 0 or 1, and the enum's order (Micro, Milli, Whole)
    // must match each row's column order.
    return QString::fromUtf8(texts[english][dose][static_cast<int>(unit)]);
}

static QString RussianDayWord(uint32_t d) {
    // Only 1, 2 and 3 get the singular or paucal form; every other count, 21 included, gets
    // "дней".
    if (d == 1) return QStringLiteral("день");
    if (d == 2 || d == 3) return QStringLiteral("дня");
    return QStringLiteral("дней");
}

QString FormatAccumulationTime(uint32_t seconds, bool english) {
    // Seconds are dropped; e.g. 93784 gives 1 day, 2 h and 3 min, which reads " 1 день 2 ч 3 мин".
    const uint32_t d = seconds / 86400;
    const uint32_t h = seconds % 86400 / 3600;
    const uint32_t m = seconds % 3600 / 60;
    const QString hours = english ? QStringLiteral(" h ") : QStringLiteral(" ч ");
    const QString minutes = english ? QStringLiteral(" min") : QStringLiteral(" мин");
    if (d > 0) {
        const QString day =
            english ? (d == 1 ? QStringLiteral("day") : QStringLiteral("days")) : RussianDayWord(d);
        return QStringLiteral(" %1 %2 %3").arg(d).arg(day).arg(h) + hours + QString::number(m) +
               minutes;
    }
    if (h > 0) return QStringLiteral(" %1").arg(h) + hours + QString::number(m) + minutes;
    return QStringLiteral(" %1").arg(m) + minutes;
}

QString FormatRemainingTime(uint32_t seconds, bool english) {
    const uint32_t h = seconds / 3600;
    // Minutes left over after whole hours; e.g. 7380 gives h = 2 and m = 123 - 120 = 3, which
    // reads "2 час 3 мин".
    const uint32_t m = seconds / 60 - 60 * h;
    const QString minutes =
        QString::number(m) + (english ? QStringLiteral(" min") : QStringLiteral(" мин"));
    if (h == 0) return minutes;
    return QString::number(h) + (english ? QStringLiteral(" hr ") : QStringLiteral(" час ")) +
           minutes;
}

TMemoryFill MemoryFill(uint32_t records, bool memoryFull) {
    // The device's full flag overrides the count: the bar fills and turns red whatever `records`
    // says.
    if (memoryFull) return {QStringLiteral("100%"), int(ArchiveCapacity), TFillColour::Red};
    // Percent of ArchiveCapacity; e.g. 451 records give exactly 50, which reads "50%" in green.
    const float p = static_cast<float>(records * (1.0 / ArchiveCapacity) * 100);
    TMemoryFill fill;
    fill.Text = FormatFixed(p, 15, 0) + QLatin1Char('%');
    // A count above the capacity cannot be shown beyond a full bar.
    fill.Position = records > ArchiveCapacity ? int(ArchiveCapacity) : int(records);
    // At 80 % or below the bar is green, between 80 and 95 yellow, and above 95 red.
    if (p <= 80)
        fill.Colour = TFillColour::Green;
    else if (p < 95)
        fill.Colour = TFillColour::Yellow;
    else if (p > 95)
        fill.Colour = TFillColour::Red;
    else
        fill.Colour = TFillColour::Keep;
    return fill;
}

double DoseAxisMax(float chartMax) {
    // Adds a seventh on top; e.g. 7 gives 8.
    return double(chartMax) + double(chartMax) * (1.0 / 7);
}

int64_t SpectrumAxisMax(int32_t m) {
    // Integer division truncates, so m = 20 gives 20 + 2 = 22.
    return int64_t(m) + m / 7;
}

double ChartTime(int64_t secondsSince1970) {
    // The local offset is taken for the moment itself, and the sum is turned into fractional days
    // from the fixed base; e.g. 86400 seconds at offset 0 gives 25570.
    return double(secondsSince1970 + LocalUtcOffset(secondsSince1970)) / 86400.0 + 25569.0;
}

double ChartKey(double chartTime) {
    // Undoes only the day scaling and the base; the local offset added by ChartTime stays in the
    // result.
    return (chartTime - 25569.0) * 86400.0;
}

const char* SpectrumEnergyText(int channel) {
    static const char* const texts[] = {
        "0,07", "0,12", "0,18", "0,27", "0,38", "0,51", "0,66",
        "0,86", "1,15", "1,44", "1,76", "2,16", "2,61", "3,00",
    };
    // Any channel outside 1..14 gives an empty caption rather than reading past the table.
    return channel >= 1 && channel <= int(std::size(texts)) ? texts[channel - 1] : "";
}
