/*
 * Sorts dose rates into four bands against a device's threshold, and gives each band a colour and
 * a legend line. It finds that threshold from the device's latest settings or alarm event. It
 * groups map points into sessions by first read and archive page, counts records that cannot be
 * placed, and picks a round length for the scale bar. The functions share no state and each works
 * only on its arguments. RateBandText builds its ranges from the same threshold multiples that
 * RateBand tests.
 */
#include "history/HistoryMap.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <map>

#include "alarm/AlarmText.h"

namespace {

// Chooses between the two UTF-8 literals by the operator's language.
QString Pick(bool english, const char* russian, const char* englishText) {
    return QString::fromUtf8(english ? englishText : russian);
}

QString RateText(double v, bool english, bool unit) {
    const QString text = DoseQuantityText(v, false, english);
    // With `unit` false only the part before the first space is kept, so the legend writes the
    // unit once.
    return unit ? text : text.section(QLatin1Char(' '), 0, 0);
}

QString KeyText(int64_t key, const char* format) {
    // Keys are formatted as UTC, so the text shows the record's own clock fields without a local
    // offset.
    return QDateTime::fromSecsSinceEpoch(key, Qt::UTC).toString(QString::fromLatin1(format));
}

} // namespace

TRateBand RateBand(double v, double threshold) {
    // Each test is strict, so a rate exactly on a boundary goes to the higher band. With threshold
    // 0.3, a rate of 0.15 is BelowThreshold, 0.3 is Above and 3.0 is FarAbove.
    if (v < threshold / 2) return TRateBand::BelowHalf;
    if (v < threshold) return TRateBand::BelowThreshold;
    if (v < threshold * FarAboveFactor) return TRateBand::Above;
    return TRateBand::FarAbove;
}

uint32_t RateBandRgb(TRateBand band) {
    static const uint32_t colours[RateBandCount] = {0x28AA28, 0xEBC800, 0xF57800, 0xBE0000};
    // Indexed by the enum's order, so the colours must stay in the order the bands are declared.
    return colours[int(band)];
}

QString RateBandText(TRateBand band, double t, bool english) {
    // The numbers are formatted without units. The unit is taken once, from the full threshold
    // text after its first space, and shown only in the first band's line.
    const QString half = RateText(t / 2, english, false), whole = RateText(t, english, false),
                  far = RateText(t * FarAboveFactor, english, false),
                  unit = RateText(t, english, true).section(QLatin1Char(' '), 1);
    switch (band) {
    case TRateBand::BelowHalf:
        return Pick(english, "< %1 %2: ниже половины порога", "< %1 %2: below half the threshold")
            .arg(half, unit);
    case TRateBand::BelowThreshold:
        return Pick(english, "%1–%2: до порога", "%1–%2: up to the threshold").arg(half, whole);
    case TRateBand::Above:
        return Pick(english, "%1–%2: выше порога", "%1–%2: above the threshold").arg(whole, far);
    case TRateBand::FarAbove:
        // FarAbove falls through to the return after the switch, so every path returns a text.
        break;
    }
    return Pick(english, "≥ %1: порог ×10 и более", "≥ %1: 10× the threshold and more").arg(far);
}

std::optional<double> RateThresholdOf(const std::vector<TStoredEvent>& events,
                                      const QString& device) {
    std::optional<double> threshold;
    // The PC time of the last event that told a threshold. Earlier events are skipped; one at the
    // same time replaces it, so among equal times the last in the vector wins.
    int64_t when = INT64_MIN;
    for (const TStoredEvent& e : events) {
        if (e.Device != device || e.Event.PcTime < when) continue;
        // Details that do not parse to a JSON object give an empty object, so the lookups below
        // find nothing.
        const QJsonObject d = QJsonDocument::fromJson(e.Event.Details.toUtf8()).object();
        std::optional<double> told;
        if (e.Event.Kind == QLatin1String("settings")) {
            // What the device holds: the new value once written, the old one after a failure.
            const QString text =
                d.value(e.Event.Ok ? QStringLiteral("after") : QStringLiteral("before"))
                    .toObject()
                    .value(QStringLiteral("dose_rate_threshold"))
                    .toString();
            bool ok = false;
            // A decimal comma is read as a point, so "0,3" becomes 0.3. Text that still is not a
            // number leaves `told` empty.
            const double v =
                QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (ok) told = v;
        } else if (e.Event.Kind == QLatin1String("alarm") &&
                   d.value(QStringLiteral("alarm")).toString() == QLatin1String("dose_rate") &&
                   d.contains(QStringLiteral("threshold"))) {
            told = d.value(QStringLiteral("threshold")).toDouble();
        }
        // Zero and negative values are ignored, so they never replace an earlier positive
        // threshold.
        if (told && *told > 0) {
            threshold = told;
            when = e.Event.PcTime;
        }
    }
    return threshold;
}

TMapSessions MapSessions(const std::vector<THistoryRecord>& records,
                         const std::vector<TMapPoint>& points) {
    // Keyed by (first read, page), the map orders sessions by read, then page. Points of the same
    // session collapse into one entry, whose index is filled in below.
    std::map<std::pair<int64_t, int>, int> index;
    for (const TMapPoint& p : points) {
        const THistoryRecord& r = records[p.Record];
        index.emplace(std::make_pair(r.FirstRead, r.Export.Page), 0);
    }
    TMapSessions out;
    for (auto& [key, i] : index) {
        // Each session's index in out.List is its place in the map's order.
        i = int(out.List.size());
        out.List.push_back({key.first, key.second, std::nullopt, std::nullopt, 0});
    }
    for (const TMapPoint& p : points) {
        const THistoryRecord& r = records[p.Record];
        // Every key was inserted above, so operator[] only looks up here.
        const int i = index[{r.FirstRead, r.Export.Page}];
        out.Of.push_back(i);
        TMapSession& s = out.List[size_t(i)];
        ++s.Points;
        // A record without a key still counts as a point but leaves the session's time range
        // untouched.
        if (r.Key) {
            s.From = s.From ? std::min(*s.From, *r.Key) : *r.Key;
            s.To = s.To ? std::max(*s.To, *r.Key) : *r.Key;
        }
    }
    return out;
}

QString SessionText(const TMapSession& s, int index, bool english) {
    QString text = Pick(english, "Сеанс %1", "Session %1").arg(index + 1);
    if (s.From) {
        text += QStringLiteral(": ") + KeyText(*s.From, "dd.MM.yyyy HH:mm");
        // A single time is shown alone. An end on the same UTC day is written as time only, e.g.
        // 10:00–10:40; otherwise it is written with its date.
        if (s.To && *s.To != *s.From)
            text += QStringLiteral("–") +
                    KeyText(*s.To, *s.To / 86400 == *s.From / 86400 ? "HH:mm" : "dd.MM.yyyy HH:mm");
    }
    return text + Pick(english, ", записей: %1", ", %1 records").arg(s.Points);
}

int RecordsWithoutPlace(const std::vector<THistoryRecord>& records) {
    int n = 0;
    for (const THistoryRecord& r : records)
        n += !r.Export.Record.HasCoordinates || !PossiblePlace(r.Export.Record);
    return n;
}

TScaleBar MapScaleBar(double metresPerPixel, double maxPixels, bool english) {
    TScaleBar bar;
    // A zero, negative or NaN input, or an infinite scale, gives a bar of zero length with no
    // text. The negated comparisons are what catch NaN.
    if (!(metresPerPixel > 0) || !(maxPixels > 0) || !std::isfinite(metresPerPixel)) return bar;
    const double most = metresPerPixel * maxPixels;
    // Takes the largest power of ten not above the longest length that fits, then 5, 2 or 1 times
    // it, whichever is first to fit. For 800 m the power is 100 and 500 m is chosen. For 150 m,
    // 500 and 200 are too long, so 100 m is chosen.
    double step = std::pow(10.0, std::floor(std::log10(most)));
    for (double factor : {5.0, 2.0, 1.0})
        if (step * factor <= most) {
            step *= factor;
            break;
        }
    bar.Metres = step;
    bar.Pixels = step / metresPerPixel;
    // From 1000 m the length is given in kilometres, so 2000 m reads "2 km". The 'g' format drops
    // trailing zeros.
    bar.Text = step >= 1000 ? QString::number(step / 1000, 'g', 6) + Pick(english, " км", " km")
                            : QString::number(step, 'g', 6) + Pick(english, " м", " m");
    return bar;
}
