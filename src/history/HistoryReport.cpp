// The history window's "Report…": the chosen unit's service report over the period shown, its
// data read on the store's thread, laid out and written on the window's.
#include "history/HistoryState.h"

#include <QInputDialog>
#include <QLabel>
#include <memory>

#include "base/Language.h"
#include "documents/ServiceReport.h"
#include "ui/ContextMenu.h"
#include "ui/HistoryForm.h"
#include "ui/Widgets.h"

// Asks for a remark and a file name, then reads the report data on the store's thread and writes
// the file from the window's thread.
void MakeReport(THistoryState& s) {
    const std::optional<uint32_t> address = AddressOf(s.Device);
    // A report covers one device, so a choice for which AddressOf gives no address stops here with
    // a message.
    if (!address) {
        ShowMessage(MenuText("Выберите прибор с адресом: отчёт составляется об одном приборе.",
                             "Choose a unit with an address: a report is about one unit."));
        return;
    }
    bool ok = false;
    const QString remark =
        QInputDialog::getMultiLineText(&s.Form, MenuText("Отчёт", "Report"),
                                       MenuText("Замечания оператора (можно оставить пустыми):",
                                                "The operator's remark (may stay empty):"),
                                       QString(), &ok);
    // Cancelling the remark dialog ends here, while OK with an empty remark goes on.
    if (!ok) return;
    const QString path = AskSaveFileName(&s.Form, QStringLiteral("PDF (*.pdf);;HTML (*.html)"),
                                         QStringLiteral("pdf"));
    if (path.isEmpty()) return;
    // Filled by the job on the store's thread and read by the answer on the window's thread. The
    // period is copied so that a later change of s.Period cannot reach the running job.
    auto data = std::make_shared<TReportData>();
    const THistoryPeriod period = s.Period;
    // Counted as unanswered until the answer lowers it. No `replaced` test is given, so only the
    // window's closing makes this job stale.
    ++s.Waiting;
    s.Form.StatusLabel->setText(MenuText("Составление отчёта…", "Making the report…"));
    s.Queries.Ask(
        [data, a = *address, period](TRecordsStore* store, TProblem& problem,
                                     const THistoryQueries::TStale&) {
            // GatherReport runs only with an open store. Without one, and with no problem from the
            // opening, a problem is set so the operator learns why no report came.
            if (store)
                GatherReport(*store, a, PeriodStart(period), PeriodEnd(period), *data, problem);
            else if (problem.Empty())
                problem = {QStringLiteral("Хранилище записей не открыто"),
                           QStringLiteral("The records store is not open")};
        },
        &s,
        [&s, data, remark, path](const TProblem& problem) {
            --s.Waiting;
            s.Form.StatusLabel->clear();
            if (!problem.Empty()) {
                ShowMessage(problem.Text(LanguageIndex == 1));
                return;
            }
            // Trimmed only now, once the data has come back on the window's thread.
            data->Remark = remark.trimmed();
            const TReportPictures pictures = ReportPictures(*data);
            // A name ending in .html or .htm, in any case, gets HTML; every other name gets PDF.
            const bool html = path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
                              path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive);
            WriteFileTelling(
                path, (html ? ReportHtmlFile(*data, pictures) : ReportPdfFile(*data, pictures))
                          .toStdString());
        });
}
