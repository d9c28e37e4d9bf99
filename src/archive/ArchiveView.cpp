#include "archive/ArchiveView.h"

#include "archive/ArchiveBusy.h"
#include "archive/ArchiveExport.h"
#include "archive/ArchiveKeep.h"
#include "archive/ArchivePageView.h"
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveText.h"
#include "archive/ArchiveTransfer.h"
#include "base/Language.h"
#include "link/Catalogue.h"
#include "link/ObjectRequests.h"
#include "ui/ChartExplorer.h"
#include "ui/Connect.h"
#include "ui/Forms.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <qcustomplot.h>

namespace {

void SetStatus(TForm1& form, const QString& text) {
    form.StatusBar1->SetPanelText(0, text);
}

void SetStatus(TForm1& form, const char* russian, const char* english) {
    if (auto text = LangText(russian, english)) SetStatus(form, *text);
}

void ClearChart(TForm1& form) {
    form.LineSeries1->data()->clear();
    form.Chart4->replot();
}

} // namespace

// "Read archive": true when the read completed.
static bool ReadArchiveInWindow(TForm1& form) {
    TArchiveReadResult result;
    TExportLines lines;
    bool closing = false;
    {
        TBusyGuard guard(form);
        ClearChart(form);
        int attempt = 1;
        // Every exchange writes its own outcome into panel 0; a read that started over says so
        // again after each.
        auto showAttempt = [&form, &attempt] {
            if (attempt > 1)
                if (auto text = LangText("Повторное чтение (%1)", "Reading again (%1)"))
                    SetStatus(form, text->arg(attempt));
        };
        TArchiveReadHooks hooks;
        hooks.Started = [&form, &attempt, showAttempt](int a) {
            attempt = a;
            form.Label57->show();
            form.ProgressBar2->setValue(0);
            form.ProgressBar2->show();
            form.StringGrid3->SetRowCount(903);
            WriteArchiveHeadings(form);
            ClearArchiveTable(form);
            if (a == 1) SetStatus(form, QStringLiteral("Чтение архива "));
            showAttempt();
            // Page controls stay off until the read has ended: the copy is being replaced.
            form.BitBtn1->setEnabled(false);
            form.BitBtn2->setEnabled(false);
            form.Edit6->setReadOnly(true);
            form.Edit6->clear();
            TBusyGuard::KeepWindowAlive();
        };
        hooks.Progress = [&form, showAttempt](int position, int stored, int) {
            if (stored > position) form.ProgressBar2->setValue(position);
            showAttempt();
            TBusyGuard::KeepWindowAlive();
        };
        // The device's record count as the read begins: an erase later in this run goes
        // through only while it is unchanged.
        const std::optional<uint32_t> deviceRecords = DeviceRecordsNow();
        result = ReadArchive(hooks);

        form.Label57->hide();
        form.ProgressBar2->hide();
        if (result.Completed) {
            if (result.Trusted)
                SetStatus(form, "Прочитано", "Read OK");
            else
                SetStatus(form, "Архив прочитан с ошибками", "Archive read with errors");
            PageCount = ShowArchivePage(form, 1, true);
            form.StatusBar1->Panel(0)->setToolTip(
                QFileInfo(QString::fromUtf8(ExportFileName)).absoluteFilePath());
        } else {
            SetStatus(form, "Ошибка чтения", "Connection error");
        }
        KeepArchiveRead(result, deviceRecords, &lines);
        UpdatePageControls(form);
        closing = guard.ClosePending;
    }
    if (!result.Completed || closing) return result.Completed;
    // One message for what the operator must know of this read. A trusted read met no damaged
    // answer; an untrusted one names what it met.
    QStringList told;
    if (!result.Trusted)
        if (auto text = UntrustedReadText(result.ShiftedFrom, result.Attempts, result.Damaged))
            told << *text;
    if (auto text = lines.LostText()) told << *text;
    if (!told.isEmpty()) ShowMessage(told.join(QStringLiteral("\n\n")));
    return true;
}

void Button4Click(TForm1& form) {
    if (ArchiveBusy()) return;
    ReadArchiveInWindow(form);
}

TEraseAnswer AskEraseArchive(QWidget* parent, const QString& readFirst) {
    const bool english = LanguageIndex == 1;
    QMessageBox box(parent);
    box.setIcon(readFirst.isEmpty() ? QMessageBox::Question : QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Halvex"));
    const QString question = english ? QStringLiteral("Erase the device archive? The records "
                                                      "cannot be recovered.")
                                     : QStringLiteral("Стереть архив прибора? Записи будут удалены "
                                                      "без возможности восстановления.");
    box.setText(readFirst.isEmpty() ? question : readFirst + QStringLiteral("\n\n") + question);
    // Until the store holds every record, reading first is the only way to the erase here.
    QPushButton* first = readFirst.isEmpty()
                             ? nullptr
                             : box.addButton(english ? QStringLiteral("Read, then erase")
                                                     : QStringLiteral("Прочитать и стереть"),
                                             QMessageBox::ActionRole);
    QPushButton* yes = readFirst.isEmpty() ? box.addButton(english ? QStringLiteral("Yes")
                                                                   : QStringLiteral("Да"),
                                                           QMessageBox::YesRole)
                                           : nullptr;
    QPushButton* no =
        box.addButton(english ? QStringLiteral("No") : QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    if (yes && box.clickedButton() == yes) return TEraseAnswer::Yes;
    if (first && box.clickedButton() == first) return TEraseAnswer::ReadFirst;
    return TEraseAnswer::No;
}

bool AskEraseArchive(QWidget* parent) {
    return AskEraseArchive(parent, QString()) == TEraseAnswer::Yes;
}

void Button5Click(TForm1& form) {
    if (ArchiveBusy()) return;
    const bool english = LanguageIndex == 1;
    TEraseSteps steps;
    steps.Ask = [&form, english](const TEraseCheck& check) {
        return AskEraseArchive(
            &form, check.Verdict == TEraseCheck::Clear ? QString() : check.Why.Text(english));
    };
    steps.ReadAndKeep = [&form] { return ReadArchiveInWindow(form); };
    steps.Refused = [english](const TEraseCheck& check, TEraseRefusal where) {
        // A read that did not complete says so in the status line; the store failing on the
        // way is told here.
        if (where == TEraseRefusal::ReadFailed && check.Verdict != TEraseCheck::NoStore) return;
        if (where != TEraseRefusal::Unkept) {
            ShowMessage(check.Why.Text(english));
            return;
        }
        ShowMessage(check.Why.Text(english) +
                    (english ? QStringLiteral("\n\nStart Halvex with a records store that works "
                                              "(the port panel's tooltip tells what failed), "
                                              "then read and erase the archive.")
                             : QStringLiteral("\n\nЗапустите Halvex с работающим хранилищем "
                                              "записей (что не так, сказано в подсказке панели "
                                              "порта), затем прочитайте и сотрите архив.")));
    };
    // The window is busy from the erase command on; a read asked for first keeps it busy itself.
    std::optional<TBusyGuard> guard;
    steps.Erasing = [&form, &guard] {
        guard.emplace(form);
        ClearChart(form);
    };
    const TEraseOutcome outcome = EraseUnderGuard(steps);
    if (outcome == TEraseOutcome::NotSent) return;
    if (outcome == TEraseOutcome::Failed) {
        SetStatus(form, QStringLiteral("Ошибка связи "));
        return;
    }
    SetStatus(form, QStringLiteral("Записано "));
    form.ProgressBar1->setValue(0);
    form.Edit6->setText(QStringLiteral(" "));
    form.Label41->setText(QStringLiteral(" "));
    ClearArchiveTable(form);
    for (int row = 0; row < 5; ++row)
        form.StringGrid4->SetCell(1, row, QString());
    UpdatePageControls(form);
}

void ExportArchive(const QString& path) {
    int skipped = 0;
    const TExportFormat format = ExportFormatOfName(QFile::encodeName(path).toStdString());
    if (!WriteFileTelling(path, ExportFile(format, ArchiveExportRecords(), false, skipped))) return;
    if (skipped > 0)
        ShowMessage(MenuText("Не вошли в файл (невозможная дата или координаты): %1",
                             "Left out of the file (impossible date or coordinates): %1")
                        .arg(skipped));
}

std::vector<TMenuEntry> ArchiveMenu(TForm1& form, QWidget* shown) {
    std::vector<TMenuEntry> entries{{SavePngText(), [shown] { SaveWidgetPng(shown); }}};
    // During a read the copy is half new, half zero; it is only worth a file once complete.
    if (ArchiveLoaded && !ArchiveBusy())
        entries.push_back(
            {MenuText("Экспорт архива (CSV / JSON / GPX / GeoJSON / KML / N42)…",
                      "Export archive (CSV / JSON / GPX / GeoJSON / KML / N42)…"),
             [&form] {
                 const QString path = AskSaveFileName(
                     &form,
                     QStringLiteral("CSV (*.csv);;JSON (*.json);;GPX (*.gpx);;GeoJSON "
                                    "(*.geojson);;KML (*.kml);;N42 (*.n42)"),
                     QStringLiteral("csv"));
                 if (!path.isEmpty() && ArchiveLoaded && !ArchiveBusy()) ExportArchive(path);
             }});
    return entries;
}

void ConnectArchiveHandlers(TForm1& form) {
    OnClick(form, form.Button4, Button4Click);
    OnClick(form, form.Button5, Button5Click);
    OnClick(form, form.BitBtn1, BitBtn1Click);
    OnClick(form, form.BitBtn2, BitBtn2Click);
    QObject::connect(form.Edit6, &QLineEdit::returnPressed, &form, [&form] { Edit6Enter(form); });
    QObject::connect(form.Edit6, &QLineEdit::editingFinished, &form,
                     [&form] { ShowPageField(form); });
    // The page shown takes the chosen time format at once, not only from the next page on.
    QObject::connect(form.ComboBox12, qOverload<int>(&QComboBox::currentIndexChanged), &form,
                     [&form] { ArchiveAxisFormatChanged(form); });
    form.StringGrid3->OnDrawCell = [&form](QPainter& painter, int col, int row, const QRect& rect) {
        StringGrid3DrawCell(form, painter, col, row, rect);
    };
    SetContextMenu(form.StringGrid3, [&form] { return ArchiveMenu(form, form.StringGrid3); });
    SetContextMenu(form.Chart4, [&form] { return ArchiveMenu(form, form.Chart4); });
    MakeExplorable(form.Chart4, {});
}
