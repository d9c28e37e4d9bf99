#include "archive/N42Document.h"

#include <QDateTime>
#include <QUuid>
#include <QXmlStreamWriter>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "base/Clock.h"
#include "format/LiveFormat.h"
#include "format/Numbers.h"
#include "link/Address.h"
#include "link/Link.h"

namespace {

const QString Namespace = QStringLiteral("http://physics.nist.gov/N42/2011/N42");
const QString InstrumentId = QStringLiteral("instrument");
const QString DetectorId = QStringLiteral("detector");
const QString CalibrationId = QStringLiteral("energy");

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

QString TimeText(int64_t utc) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(utc);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QString Duration(int64_t seconds) {
    return QStringLiteral("PT%1S").arg(seconds);
}

// The record's time with its offset: the stored one, else the one the PC's time-zone rules give
// that date. False when the record's date is not a possible one.
bool RecordTimeText(const TExportRecord& e, QString& text) {
    if (!PossibleDate(e.Record)) return false;
    TExportRecord placed = e;
    if (!placed.UtcOffset) {
        std::tm fields = RecordFields(e.Record);
        const std::time_t local = RecordLocalTime(e.Record);
        if (local == std::time_t(-1)) return false;
        placed.UtcOffset = int(int64_t(UtcFieldsTime(fields)) - int64_t(local));
    }
    text = Text(ExportTime(placed));
    return true;
}

class TN42Writer {
  public:
    explicit TN42Writer(const std::string& device) : Device(device) {
        if (Device.empty()) Device = FormatAddressText(Link.DeviceAddress);
        Xml.setAutoFormatting(true);
        Xml.setAutoFormattingIndent(1);
    }

    // The document up to the detector, with `remarks` on it.
    void Begin(const QStringList& remarks) {
        Xml.writeStartDocument();
        Xml.writeDefaultNamespace(Namespace);
        Xml.writeStartElement(Namespace, QStringLiteral("RadInstrumentData"));
        Xml.writeAttribute(QStringLiteral("n42DocUUID"),
                           QUuid::createUuid().toString(QUuid::WithoutBraces));
        Xml.writeAttribute(QStringLiteral("n42DocDateTime"), TimeText(NowSeconds()));
        for (const QString& r : remarks)
            Xml.writeTextElement(QStringLiteral("Remark"), r);
        Xml.writeTextElement(QStringLiteral("RadInstrumentDataCreatorName"),
                             QStringLiteral("Halvex " HALVEX_VERSION));
        Xml.writeStartElement(QStringLiteral("RadInstrumentInformation"));
        Xml.writeAttribute(QStringLiteral("id"), InstrumentId);
        Xml.writeTextElement(QStringLiteral("RadInstrumentManufacturerName"),
                             QStringLiteral("Кемрис"));
        Xml.writeTextElement(QStringLiteral("RadInstrumentIdentifier"), Text(Device));
        Xml.writeTextElement(QStringLiteral("RadInstrumentModelName"),
                             QStringLiteral("РВН-3 Кемрис"));
        Xml.writeTextElement(QStringLiteral("RadInstrumentDescription"),
                             QStringLiteral("Portable dosimeter system: console unit ВОЛН-2 at "
                                            "console address %1, detection unit ТЕРН-5")
                                 .arg(Text(Device)));
        Xml.writeTextElement(QStringLiteral("RadInstrumentClassCode"), QStringLiteral("Dosimeter"));
        Xml.writeStartElement(QStringLiteral("RadInstrumentVersion"));
        Xml.writeTextElement(QStringLiteral("RadInstrumentComponentName"),
                             QStringLiteral("Halvex"));
        Xml.writeTextElement(QStringLiteral("RadInstrumentComponentVersion"),
                             QStringLiteral(HALVEX_VERSION));
        Xml.writeEndElement();
        Xml.writeEndElement();
        Xml.writeStartElement(QStringLiteral("RadDetectorInformation"));
        Xml.writeAttribute(QStringLiteral("id"), DetectorId);
        Xml.writeTextElement(QStringLiteral("RadDetectorName"), QStringLiteral("ТЕРН-5"));
        Xml.writeTextElement(QStringLiteral("RadDetectorCategoryCode"), QStringLiteral("Gamma"));
        Xml.writeTextElement(QStringLiteral("RadDetectorKindCode"), QStringLiteral("Other"));
        Xml.writeTextElement(QStringLiteral("RadDetectorDescription"),
                             QStringLiteral("Detection unit ТЕРН-5: ambient dose equivalent "
                                            "rate, dose and a gamma spectrum of 14 channels"));
        Xml.writeEndElement();
    }

    void BeginMeasurement(const QString& id, const QString& remark, const QString& start,
                          int64_t seconds) {
        Xml.writeStartElement(QStringLiteral("RadMeasurement"));
        Xml.writeAttribute(QStringLiteral("id"), id);
        if (!remark.isEmpty()) Xml.writeTextElement(QStringLiteral("Remark"), remark);
        Xml.writeTextElement(QStringLiteral("MeasurementClassCode"), QStringLiteral("Foreground"));
        Xml.writeTextElement(QStringLiteral("StartDateTime"), start);
        Xml.writeTextElement(QStringLiteral("RealTimeDuration"), Duration(seconds));
    }

    void DoseRate(const QString& id, const QString& value) {
        Xml.writeStartElement(QStringLiteral("DoseRate"));
        Xml.writeAttribute(QStringLiteral("id"), id);
        Xml.writeAttribute(QStringLiteral("radDetectorInformationReference"), DetectorId);
        Xml.writeStartElement(QStringLiteral("DoseRateValue"));
        Xml.writeAttribute(QStringLiteral("units"), QStringLiteral("µSv/h"));
        Xml.writeCharacters(value);
        Xml.writeEndElement();
        Xml.writeEndElement();
    }

    void TotalDose(const QString& id, const QString& value) {
        Xml.writeStartElement(QStringLiteral("TotalDose"));
        Xml.writeAttribute(QStringLiteral("id"), id);
        Xml.writeAttribute(QStringLiteral("units"), QStringLiteral("µSv"));
        Xml.writeAttribute(QStringLiteral("radDetectorInformationReference"), DetectorId);
        Xml.writeCharacters(value);
        Xml.writeEndElement();
    }

    void Place(float latitude, float longitude) {
        Xml.writeStartElement(QStringLiteral("RadInstrumentState"));
        Xml.writeAttribute(QStringLiteral("radInstrumentInformationReference"), InstrumentId);
        Xml.writeStartElement(QStringLiteral("StateVector"));
        Xml.writeStartElement(QStringLiteral("GeographicPoint"));
        Xml.writeTextElement(QStringLiteral("LatitudeValue"),
                             Text(ShortestFloatText(latitude, true)));
        Xml.writeTextElement(QStringLiteral("LongitudeValue"),
                             Text(ShortestFloatText(longitude, true)));
        Xml.writeEndElement();
        Xml.writeEndElement();
        Xml.writeEndElement();
    }

    std::string End() {
        Xml.writeEndDocument();
        return Out.toStdString();
    }

    QXmlStreamWriter& Stream() { return Xml; }

  private:
    std::string Device;
    QByteArray Out;
    QXmlStreamWriter Xml{&Out};
};

// A value the schema takes: a finite number, not below zero, as the device sent it (held
// multiplied by 10^6, as every export shows it).
bool ValueText(double value, QString& text) {
    if (!std::isfinite(value) || value < 0) return false;
    text = Text(SentNumberText(value, 6));
    return true;
}

} // namespace

std::array<double, 14> SpectrumChannelEnergies() {
    std::array<double, 14> e{};
    for (int i = 0; i < 14; ++i)
        e[size_t(i)] = std::round(
            QString::fromLatin1(SpectrumEnergyText(i + 1)).replace(',', '.').toDouble() * 1000.0);
    return e;
}

std::array<double, 15> SpectrumChannelBoundaries() {
    const std::array<double, 14> e = SpectrumChannelEnergies();
    std::array<double, 15> b{};
    for (size_t i = 1; i < 14; ++i)
        b[i] = (e[i - 1] + e[i]) / 2;
    b[0] = std::max(0.0, e[0] - (b[1] - e[0]));
    b[14] = e[13] + (e[13] - b[13]);
    return b;
}

std::string N42Records(const std::vector<TExportRecord>& records, const std::string& device,
                       TN42Written* written) {
    TN42Written counts;
    std::string unit = device;
    if (unit.empty() && !records.empty()) unit = records.front().Device;
    std::vector<std::pair<const TExportRecord*, QString>> kept;
    for (const TExportRecord& e : records) {
        QString time, value;
        if (e.Record.Kind != MeasurementKind::DoseRate)
            ++counts.NoElement;
        else if (!RecordTimeText(e, time) || !ValueText(e.Record.Value, value))
            ++counts.NoDate;
        else
            kept.emplace_back(&e, time);
    }
    QStringList remarks{QStringLiteral("Archive records of the unit: %1 written, one "
                                       "RadMeasurement each (dose rate in µSv/h).")
                            .arg(kept.size())};
    if (counts.NoElement > 0)
        remarks << QStringLiteral("%1 activity and flux records left out: the format has no "
                                  "element for activity (Bq/g) or particle flux (1/(min*cm2)).")
                       .arg(counts.NoElement);
    if (counts.NoDate > 0)
        remarks
            << QStringLiteral("%1 records left out: impossible date or value.").arg(counts.NoDate);
    remarks << QStringLiteral("The archive keeps no measuring time: RealTimeDuration, which must "
                              "be above zero, reads one second.");
    TN42Writer w(unit);
    w.Begin(remarks);
    int n = 0;
    for (const auto& [e, time] : kept) {
        const QString id = QStringLiteral("r%1").arg(++n);
        const DecodedRecord& r = e->Record;
        w.BeginMeasurement(id, QStringLiteral("slot %1, page %2").arg(r.Slot).arg(e->Page), time,
                           1);
        QString value;
        ValueText(r.Value, value);
        w.DoseRate(id + QStringLiteral("-rate"), value);
        if (r.HasCoordinates && PossiblePlace(r)) w.Place(r.Latitude, r.Longitude);
        w.Stream().writeEndElement();
    }
    counts.Measurements = n;
    if (written) *written = counts;
    return w.End();
}

std::string N42Spectra(const std::string& device, const TN42Spectrum* latest,
                       const TN42Spectrum* integral) {
    TN42Writer w(device);
    w.Begin(
        {QStringLiteral("The gamma spectrum of the detection unit in 14 channels; the "
                        "energy calibration holds the channels' energies as the program "
                        "shows them (EnergyValues) and the boundaries half-way between them.")});
    QXmlStreamWriter& x = w.Stream();
    x.writeStartElement(QStringLiteral("EnergyCalibration"));
    x.writeAttribute(QStringLiteral("id"), CalibrationId);
    auto list = [](const auto& values) {
        QStringList parts;
        for (double v : values)
            parts << QString::number(v, 'g', 10);
        return parts.join(QLatin1Char(' '));
    };
    x.writeStartElement(QStringLiteral("EnergyBoundaryValues"));
    x.writeAttribute(QStringLiteral("units"), QStringLiteral("keV"));
    x.writeCharacters(list(SpectrumChannelBoundaries()));
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("EnergyValues"));
    x.writeAttribute(QStringLiteral("units"), QStringLiteral("keV"));
    x.writeCharacters(list(SpectrumChannelEnergies()));
    x.writeEndElement();
    x.writeEndElement();
    const std::pair<const TN42Spectrum*, QString> parts[] = {
        {latest, QStringLiteral("latest")}, {integral, QStringLiteral("integral")}};
    for (const auto& [s, id] : parts) {
        if (!s) continue;
        const int64_t seconds = std::max<int64_t>(1, s->To - s->From);
        w.BeginMeasurement(id,
                           id == QLatin1String("latest")
                               ? QStringLiteral("The latest reading's spectrum.")
                               : QStringLiteral("The integral spectrum: counts summed over %1 "
                                                "readings.")
                                     .arg(s->Readings),
                           TimeText(s->From), seconds);
        x.writeStartElement(QStringLiteral("Spectrum"));
        x.writeAttribute(QStringLiteral("id"), id + QStringLiteral("-spectrum"));
        x.writeAttribute(QStringLiteral("energyCalibrationReference"), CalibrationId);
        x.writeAttribute(QStringLiteral("radDetectorInformationReference"), DetectorId);
        x.writeTextElement(QStringLiteral("LiveTimeDuration"), Duration(seconds));
        QStringList counts;
        for (uint32_t c : s->Counts)
            counts << QString::number(c);
        x.writeTextElement(QStringLiteral("ChannelData"), counts.join(QLatin1Char(' ')));
        x.writeEndElement();
        QString value;
        if (s->DoseRate && ValueText(*s->DoseRate, value))
            w.DoseRate(id + QStringLiteral("-rate"), value);
        if (s->Dose && ValueText(*s->Dose, value)) w.TotalDose(id + QStringLiteral("-dose"), value);
        x.writeEndElement();
    }
    return w.End();
}
