// halvexctl's documents against halvex-sim: the archive of every kind as N42 beside its CSV, the
// fingerprint the report prints, the spectrum read once and summed.
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "tests/ctl/CtlFixture.h"
#include "tests/documents/DocumentChecks.h"

namespace {

const QString Xsd = QStringLiteral(HALVEX_N42_XSD);

QStringList Texts(const QString& xml, const QString& name) {
    QXmlStreamReader r(xml);
    QStringList out;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
            out << r.readElementText();
    return out;
}

QString Valid(const QString& path) {
    return N42Problems(Xsd, ReadFile(path).toStdString());
}

} // namespace

TEST_F(CtlAgainstSim, TheArchiveAsN42MatchesItsCsvAndTheReportPrintsItsFingerprint) {
    StartSim();
    ASSERT_EQ(Run({"--port", "3", "--no-store", "settings", "set", "record=off"}), 0)
        << Err.toStdString();
    ASSERT_EQ(Run({"--port", "3", "archive", "read", "--txt"}), 0) << Err.toStdString();
    ASSERT_EQ(Run({"history", "records", "--device", "03C8FD", "--n42", "a.n42", "--csv", "a.csv",
                   "--fingerprint"}),
              0)
        << Err.toStdString();
    const QString fingerprint = Out.trimmed();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(fingerprint).hasMatch())
        << Out.toStdString();
    EXPECT_TRUE(Err.contains("left out of a.n42")) << "activity and flux are counted";
    EXPECT_EQ(Valid(Dir.filePath("a.n42")), QString());

    QStringList times, values;
    int places = 0;
    for (const QString& line :
         ReadFile(Dir.filePath("a.csv")).split("\r\n", Qt::SkipEmptyParts).mid(1)) {
        const QStringList f = line.split(',');
        if (f[4] != "dose_rate") continue;
        times << f[3];
        values << f[5];
        places += f[7].isEmpty() ? 0 : 1;
    }
    const QString xml = ReadFile(Dir.filePath("a.n42"));
    ASSERT_GT(times.size(), 100);
    EXPECT_GT(places, 0);
    EXPECT_EQ(Texts(xml, "StartDateTime"), times);
    EXPECT_EQ(Texts(xml, "DoseRateValue"), values);
    EXPECT_EQ(xml.count("<GeographicPoint>"), places);

    // A unit the store does not know has no records: the hash of nothing.
    EXPECT_EQ(Run({"history", "records", "--device", "03C8FE", "--fingerprint"}), 0);
    EXPECT_EQ(Out.trimmed(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    ASSERT_EQ(Run({"report", "--device", "03C8FD", "--pdf", "r.pdf", "--html", "r.html",
                   "--language", "en", "--remark", "Seal intact"}),
              0)
        << Err.toStdString();
    QString error;
    const QString text =
        ToolOutput("pdftotext", {Dir.filePath("r.pdf"), "-"}, error, "poppler-utils");
    ASSERT_EQ(error, QString());
    for (const QString& expected : {fingerprint, QString("03C8FD"), QString("Seal intact")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
        EXPECT_TRUE(ReadFile(Dir.filePath("r.html")).contains(expected)) << expected.toStdString();
    }
    EXPECT_EQ(Run({"report", "--device", "123456", "--html", "x.html"}), 1);
    EXPECT_TRUE(Err.contains("no unit at address 123456")) << Err.toStdString();
    EXPECT_EQ(Run({"report", "--html", "x.html"}), 2);
}

TEST_F(CtlAgainstSim, TheSpectrumOnceAndSummedIsValidN42) {
    StartSim();
    ASSERT_EQ(Run({"--port", "3", "--no-store", "spectrum", "--n42", "one.n42"}), 0)
        << Err.toStdString();
    EXPECT_EQ(Valid(Dir.filePath("one.n42")), QString());
    EXPECT_EQ(Texts(ReadFile(Dir.filePath("one.n42")), "ChannelData").size(), 1);
    ASSERT_EQ(Run({"--port", "3", "--no-store", "spectrum", "--n42", "-", "--count", "3"}), 0)
        << Err.toStdString();
    EXPECT_EQ(N42Problems(Xsd, Out.toStdString()), QString());
    const QStringList channels = Texts(Out, "ChannelData");
    ASSERT_EQ(channels.size(), 2);
    EXPECT_TRUE(Texts(Out, "Remark").join(' ').contains("summed over 3 readings"));
    EXPECT_EQ(Run({"--port", "3", "spectrum", "--n42", "x", "--count", "0"}), 2);
}
