// N42 files of records and spectra: valid against the standard's schema, and holding what the
// CSV export holds; the fingerprint's order; alarm events paired into episodes.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QXmlStreamReader>
#include <algorithm>

#include "archive/N42Document.h"
#include "documents/RecordsFingerprint.h"
#include "documents/ServiceReport.h"
#include "records/HistoryModel.h"
#include "tests/documents/DocumentChecks.h"
#include "tests/history/HistoryRecords.h"
#include "tests/support/TimeZone.h"

namespace {

// The schema's path comes from the build as the HALVEX_N42_XSD macro; every validity check below
// hands it to xmllint through N42Problems.
const QString Xsd = QStringLiteral(HALVEX_N42_XSD);

// Every element's text by name, in document order.
QStringList Texts(const std::string& xml, const QString& name) {
    // r.name() is the local name, so the N42 namespace needs no prefix in `name`; readElementText
    // leaves the reader at the element's end, and an element holding child elements raises a
    // reader error, which ends the loop.
    QXmlStreamReader r(QByteArray::fromStdString(xml));
    QStringList out;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
            out << r.readElementText();
    return out;
}

// Stored records as one read of the unit 03C8FD brought them: every kind, places on some, one
// impossible date (31 June).
std::vector<TStoredRecord> Stored(bool places) {
    // Without places both coordinates are NaN and no latitude or longitude may appear anywhere;
    // with them, the last record gets the negated longitude.
    const float lat = places ? 55.75f : NAN, lon = places ? 37.62f : NAN;
    // Each spec's first field is the kind and the third the day of June. Four of the seven are
    // kind 0, the dose-rate rows, and one of those falls on the 31st, which leaves three writable
    // measurements; the three of kinds 1 to 3 are the ones N42 leaves out.
    const std::vector<TRecordSpec> specs = {{0, 0.15f, 14, 10, 0, 1, lat, lon},
                                            {1, 14.5f, 14, 10, 1, 1, lat, lon},
                                            {2, 25.25f, 14, 10, 2},
                                            {3, 0.8f, 14, 10, 3, 1, lat, lon},
                                            {0, 1.2e-5f, 15, 23, 59},
                                            {0, 0.31f, 31, 1, 0}, // no 31 June
                                            {0, 2.5f, 16, 0, 0, 2, lat, -lon}};
    std::vector<TStoredRecord> out;
    int slot = 0;
    for (const TRecordSpec& s : specs) {
        TStoredRecord r;
        r.Device = QStringLiteral("03C8FD");
        r.Bytes = RecordOf(s);
        // Slots run 1 to 7 in spec order, and all seven share FirstRead 1000 and a +03:00 offset,
        // so the reads differ only where the fingerprint test changes one FirstRead.
        r.Slot = ++slot;
        r.Page = s.Page;
        r.UtcOffset = 3 * 3600;
        r.FirstRead = 1000;
        out.push_back(r);
    }
    return out;
}

} // namespace

TEST(N42, RecordsAreValidAndHoldTheCsvExportsValuesAndTimes) {
    for (const bool places : {true, false}) {
        SCOPED_TRACE(places ? "with places" : "without places");
        const std::vector<TExportRecord> records = ExportRecordsOf(Stored(places));
        TN42Written written;
        // An empty identifier leaves the instrument identifier to the records' own Device.
        const std::string xml = N42Records(records, {}, &written);
        EXPECT_EQ(N42Problems(Xsd, xml), QString());
        // From Stored: kinds 0,1,2,3,0,0,0 give four dose-rate records. The 31 June one becomes
        // NoDate, which leaves 3 measurements, and kinds 1, 2 and 3 make NoElement 3 and the
        // Remark's count.
        EXPECT_EQ(written.Measurements, 3);
        EXPECT_EQ(written.NoElement, 3);
        EXPECT_EQ(written.NoDate, 1);
        EXPECT_EQ(Texts(xml, "RadInstrumentIdentifier"), QStringList{"03C8FD"});
        EXPECT_EQ(Texts(xml, "RadInstrumentClassCode"), QStringList{"Dosimeter"});
        EXPECT_TRUE(
            Texts(xml, "Remark").join('\n').contains("3 activity and flux records left out"))
            << xml;

        // The CSV's dose-rate rows with a possible date, field by field.
        QStringList times, values, lats, lons;
        for (const QString& line : QString::fromStdString(ArchiveCsv(records, true))
                                       .split("\r\n", Qt::SkipEmptyParts)
                                       .mid(1)) {
            const QStringList f = line.split(',');
            // Column 4 is the kind and column 3 the time; the impossible date is dropped here
            // because N42 counts it in NoDate and writes no measurement for it.
            if (f[4] != "dose_rate" || f[3].startsWith("2026-06-31")) continue;
            times << f[3];
            values << f[5];
            // The comma operator appends to both lists, only for rows that have a latitude.
            if (!f[7].isEmpty()) lats << f[7], lons << f[8];
        }
        EXPECT_EQ(Texts(xml, "StartDateTime"), times);
        EXPECT_EQ(Texts(xml, "DoseRateValue"), values);
        const QStringList xmlLats = Texts(xml, "LatitudeValue"),
                          xmlLons = Texts(xml, "LongitudeValue");
        ASSERT_EQ(xmlLats.size(), lats.size());
        for (int i = 0; i < lats.size(); ++i) {
            // Coordinates are compared as floats, since the CSV and the XML may spell the same
            // float with different digits.
            EXPECT_FLOAT_EQ(xmlLats[i].toFloat(), lats[i].toFloat());
            EXPECT_FLOAT_EQ(xmlLons[i].toFloat(), lons[i].toFloat());
        }
        // Of the dose-rate records only the first and the last carry places.
        EXPECT_EQ(lats.size(), places ? 2 : 0);
    }
}

TEST(N42, ARecordWithoutStoredOffsetTakesThePcsRulesForItsDate) {
    // POSIX rule: UTC-5, with daylight time from the second Sunday of March to the first Sunday of
    // November.
    TScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    std::vector<TExportRecord> records = ExportRecordsOf(Stored(false));
    for (TExportRecord& e : records)
        e.UtcOffset.reset(); // the device's own archive copy
    // The second argument, when given, becomes the instrument identifier in place of the records'
    // Device.
    const std::string xml = N42Records(records, "0A0B0C");
    EXPECT_EQ(N42Problems(Xsd, xml), QString());
    EXPECT_EQ(Texts(xml, "StartDateTime").value(0), "2026-06-14T10:00:00-04:00"); // summer time
    EXPECT_EQ(Texts(xml, "RadInstrumentIdentifier"), QStringList{"0A0B0C"});
    EXPECT_EQ(N42Problems(Xsd, N42Records({}, "0A0B0C")), QString()); // nothing to write
}

TEST(N42, SpectraOfBothKindsAreValidWithTheShownEnergies) {
    TN42Spectrum latest, integral;
    for (size_t i = 0; i < 14; ++i) {
        latest.Counts[i] = uint32_t(i * 7);
        integral.Counts[i] = 4000000000u - uint32_t(i); // past a signed sum's wrap
    }
    latest.From = latest.To = integral.To = 1781420400;
    // The latest spectrum covers a single moment; the integral covers the 120 s before it, with
    // 200 readings.
    integral.From = integral.To - 120;
    integral.Readings = 200;
    latest.DoseRate = integral.DoseRate = 0.14;
    latest.Dose = integral.Dose = 12.5;
    const std::pair<const TN42Spectrum*, const TN42Spectrum*> cases[] = {
        {&latest, nullptr}, {nullptr, &integral}, {&latest, &integral}};
    // Each case writes one spectrum or both; with both, the integral's ChannelData comes last, as
    // the startsWith check on last() requires.
    for (const auto& [l, s] : cases) {
        const std::string xml = N42Spectra("03C8FD", l, s);
        EXPECT_EQ(N42Problems(Xsd, xml), QString()) << xml;
        const QStringList channels = Texts(xml, "ChannelData");
        ASSERT_EQ(channels.size(), (l ? 1 : 0) + (s ? 1 : 0));
        EXPECT_EQ(channels.last().split(' ').size(), 14);
        if (s) {
            // 4000000000 is above INT32_MAX, so the first two counts must come out whole and
            // unsigned.
            EXPECT_TRUE(channels.last().startsWith("4000000000 3999999999 "));
        }
        EXPECT_EQ(Texts(xml, "TotalDose").size(), channels.size());
    }
    const QStringList energies =
        Texts(N42Spectra("03C8FD", &latest, nullptr), "EnergyValues").value(0).split(' ');
    EXPECT_EQ(energies.first(), "70");
    EXPECT_EQ(energies.last(), "3000");
    // The 15 boundaries of the 14 channels must be in order and start above zero.
    const std::array<double, 15> b = SpectrumChannelBoundaries();
    EXPECT_TRUE(std::is_sorted(b.begin(), b.end()));
    EXPECT_GT(b[0], 0);
}

TEST(Fingerprint, IsTheHashOfTheBytesInTheOrderOfTheReads) {
    std::vector<TStoredRecord> records = Stored(true);
    // Only record 2 changes FirstRead, so the expected order puts it first and keeps the rest in
    // slot order.
    records[2].FirstRead = 900; // a read before the others held it first
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (size_t i : {2, 0, 1, 3, 4, 5, 6})
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(records[i].Bytes.data()), 18));
    const QString expected = QString::fromLatin1(hash.result().toHex());
    EXPECT_EQ(RecordsFingerprint(records), expected);
    std::reverse(records.begin(), records.end()); // the store's time order is no matter
    EXPECT_EQ(RecordsFingerprint(records), expected);
    // With no records no bytes are hashed, so the fingerprint is the SHA-256 of empty input.
    EXPECT_EQ(RecordsFingerprint({}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ReportAlarms, PairRaisedAndClearedPerAlarmAndTakeWholeEpisodes) {
    auto event = [](int64_t t, const char* details) {
        TStoredEvent e;
        e.Event.PcTime = t;
        e.Event.Kind = QStringLiteral("alarm");
        e.Event.Details = QString::fromLatin1(details);
        return e;
    };
    const std::vector<TStoredEvent> events = {
        event(10, R"({"alarm":"dose_rate","state":"raised"})"),
        event(12, R"({"alarm":"dose","state":"raised"})"),
        event(15, R"({"alarm":"dose_rate","state":"raised"})"), // raised again: no new episode
        event(20, R"({"alarm":"dose_rate","state":"cleared"})"),
        event(25, R"({"alarm":"dose_rate","state":"cleared"})"), // nothing open
        event(30, R"({"alarm":"dose_rate","start":28,"end":40,"highest":2.5})")};
    // Trace: dose_rate opens at 10, the raise at 15 is ignored, 20 closes it and 25 finds nothing
    // open. The dose alarm opens at 12 and never closes. The event at 30 carries its own start,
    // end and highest and becomes a whole episode.
    const std::vector<TReportAlarm> e = ReportAlarms(events);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].Alarm, "dose_rate");
    EXPECT_EQ(e[0].Start, 10);
    EXPECT_EQ(e[0].End, 20);
    EXPECT_EQ(e[1].Alarm, "dose");
    EXPECT_FALSE(e[1].End.has_value()); // still on when the period ended
    EXPECT_EQ(e[2].Start, 28);
    EXPECT_EQ(e[2].End, 40);
    EXPECT_EQ(e[2].Details, "highest: 2.5");
}
