// The documents: a unit's service report over a month of readings at one a second (2 592 000)
// and 30 complete reads of 902 records, and an N42 file of 902 records. Run by hand:
//   build/bench/bench_documents [readings]        (default 2592000)
// 1. The report: gathering from the store, the pictures, the PDF and the HTML (median of 3 and
//    the best run; goal under 2 s for the whole).
// 2. N42 of 902 dose-rate records with places (median of 21; goal under 100 ms), beside the CSV
//    of the same records for scale.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "bench/BenchTime.h"
#include "archive/N42Document.h"
#include "documents/ServiceReport.h"
#include "records/HistoryModel.h"
#include "tests/store/StoreFixture.h"

namespace {

constexpr uint32_t Address = 0x03C8FD;
constexpr int64_t Start = 1781500000;

void Fill(const QString& path, int64_t rows) {
    TProblem problem;
    auto store = OpenSqliteStore(path, problem);
    std::vector<TReadingRow> batch;
    std::vector<TBatteryRow> batteries;
    for (int64_t i = 0; i < rows; ++i) {
        batch.push_back({Start + i, int(i % 86400), 0.1 + double(i % 97) * 0.001,
                         double(i) * 0.00003, 5.0 + double(i % 7), 0x20, i % 3600});
        if (batch.size() == 3600 || i + 1 == rows) {
            batteries = {{Start + i, 1, 21, -10, 3600, 95, 80},
                         {Start + i, 2, 22, -20, 7200, 90, 70}};
            store->StoreReadings(Address, batch, batteries, problem);
            batch.clear();
        }
    }
    for (int r = 0; r < 30; ++r) {
        TArchiveRead read = ReadOf(Address, Start + r * 86400, {});
        for (int slot = 1; slot <= 902; ++slot)
            read.Records.push_back({slot, 1, RecordNumber(r * 30 + slot)});
        SealRead(read);
        TArchiveReadStored stored;
        store->StoreArchiveRead(read, stored, problem);
    }
    for (int e = 0; e < 60; ++e)
        store->StoreEvent(Address,
                          {Start + e * 40000, QStringLiteral("alarm"), true,
                           e % 2 ? QStringLiteral(R"({"alarm":"dose_rate","state":"cleared"})")
                                 : QStringLiteral(R"({"alarm":"dose_rate","state":"raised"})")},
                          problem);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int64_t rows = argc > 1 ? std::atoll(argv[1]) : 2592000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.sqlite"));
    std::printf("filling %lld readings and 30 reads ...\n", static_cast<long long>(rows));
    Fill(path, rows);
    TProblem problem;
    auto store = OpenSqliteStore(path, problem);

    TRuns gather, pictures, pdf, html, whole;
    size_t records = 0, readings = 0;
    for (int i = 0; i < 3; ++i) {
        TReportData d;
        TReportPictures p;
        whole.Time([&] {
            // From the day before: the records' own times lie early on the first day.
            gather.Time(
                [&] { GatherReport(*store, Address, Start - 86400, Start + rows, d, problem); });
            pictures.Time([&] { p = ReportPictures(d); });
            pdf.Time([&] { ReportPdfFile(d, p); });
            html.Time([&] { ReportHtmlFile(d, p); });
        });
        records = d.Records.size();
        readings = d.Rates.size();
    }
    std::printf("report over %zu readings, %zu records (ms, median / best / cpu median):\n",
                readings, records);
    const std::pair<const char*, TRuns*> parts[] = {{"gather", &gather},
                                                    {"pictures", &pictures},
                                                    {"pdf", &pdf},
                                                    {"html", &html},
                                                    {"whole (goal < 2000)", &whole}};
    for (const auto& [name, runs] : parts)
        std::printf("  %-22s %8.1f %8.1f %8.1f\n", name, Median(runs->Wall), runs->Best(),
                    Median(runs->Cpu));

    TRecordFilter one;
    one.Address = Address;
    one.From = 0;
    std::vector<TStoredRecord> stored;
    store->Records(one, stored, problem);
    stored.resize(std::min<size_t>(stored.size(), 902));
    std::vector<TExportRecord> exported = ExportRecordsOf(stored);
    for (size_t i = 0; i < exported.size(); ++i) {
        exported[i].Record.HasCoordinates = true;
        exported[i].Record.Latitude = 55.75f + float(i) * 1e-4f;
        exported[i].Record.Longitude = 37.62f + float(i) * 1e-4f;
    }
    TRuns n42, csv;
    size_t bytes = 0;
    for (int i = 0; i < 21; ++i) {
        n42.Time([&] { bytes = N42Records(exported, {}).size(); });
        csv.Time([&] { ArchiveCsv(exported, true); });
    }
    std::printf("N42 of %zu records (%zu bytes): median %.1f ms, best %.1f ms (goal < 100); "
                "CSV of the same: median %.1f ms\n",
                exported.size(), bytes, Median(n42.Wall), n42.Best(), Median(csv.Wall));
    return 0;
}
