/*
 * Shows one page of the archive copy on the archive tab. It fills the slot, time and dose-rate
 * table (StringGrid3), the page figures (StringGrid4) and the chart (Chart4). ShowArchivePage
 * scans one page, filling table rows and chart points together from each record, then settles the
 * row count, the figures and the axis ranges. The page buttons and the page field wrap around and
 * go through GoToPage, which clears the table before showing the new page. They share CurrentPage,
 * PageCount and ArchiveLoaded, and each one does nothing while ArchiveBusy() holds.
 */
#include "archive/ArchivePageView.h"

#include "archive/ArchiveBusy.h"
#include "archive/ArchiveRecords.h"
#include "archive/ArchiveText.h"
#include "archive/ArchiveTransfer.h"
#include "base/Language.h"
#include "format/LiveFormat.h"
#include "link/Catalogue.h"
#include "ui/Forms.h"

#include <QPainter>
#include <qcustomplot.h>

#include <cmath>

namespace {

// The bottom axis shows times in UTC. An index of ComboBox12 outside 0 to 2 keeps the current
// format, and a ticker that is not a date-time ticker is left alone.
void SetBottomAxisFormat(TForm1& form) {
    auto ticker = form.Chart4->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>();
    if (!ticker) return;
    ticker->setDateTimeSpec(Qt::UTC);
    switch (form.ComboBox12->currentIndex()) {
    case 0:
        ticker->setDateTimeFormat(QStringLiteral("hh:mm"));
        break;
    case 1:
        ticker->setDateTimeFormat(QStringLiteral("dd.MM.yy"));
        break;
    case 2:
        ticker->setDateTimeFormat(QStringLiteral("hh:mm dd.MM.yy"));
        break;
    default:
        break;
    }
}

} // namespace

void ArchiveAxisFormatChanged(TForm1& form) {
    SetBottomAxisFormat(form);
    form.Chart4->replot();
}

namespace {

// CurrentPage is set first, so the page field shows the new page.
void GoToPage(TForm1& form, int page) {
    CurrentPage = page;
    ClearArchiveTable(form);
    ShowArchivePage(form, CurrentPage);
    ShowPageField(form);
}

} // namespace

// Row 0, the headings, is kept, and only the three table columns are blanked.
void ClearArchiveTable(TForm1& form) {
    TStringGrid* grid = form.StringGrid3;
    grid->setUpdatesEnabled(false);
    for (int row = 1; row < grid->RowCount(); ++row)
        for (int col = 0; col < 3; ++col)
            grid->SetCell(col, row, QString());
    grid->setUpdatesEnabled(true);
}

void WriteArchiveHeadings(TForm1& form) {
    const bool english = LanguageIndex == 1;
    // Index 0 is Russian and 1 is English; any other language leaves the headings as they are.
    if (LanguageIndex > 1) return;
    const char* table[2][3] = {{"№", "Время, с", "МЭД"}, {" #", "Time, sec", "Dose rate"}};
    for (int col = 0; col < 3; ++col)
        form.StringGrid3->SetCell(col, 0, QString::fromUtf8(table[english][col]));
    const char* stats[2][5] = {{"Время работы", "Измерений", "Максимум", "Минимум", "Среднее"},
                               {"Working time", "Samples", "Maximum", "Minimum", "Average"}};
    for (int row = 0; row < 5; ++row)
        form.StringGrid4->SetCell(0, row, QString::fromUtf8(stats[english][row]));
}

void UpdatePageControls(TForm1& form) {
    // Paging is open only with a loaded copy of more than one page.
    const bool paging = ArchiveLoaded && PageCount > 1;
    form.BitBtn1->setEnabled(paging);
    form.BitBtn2->setEnabled(paging);
    form.Edit6->setReadOnly(!paging);
    ShowPageField(form);
}

void ShowPageField(TForm1& form) {
    // Otherwise the field keeps whatever text it had.
    if (ArchiveLoaded && CurrentPage >= 1)
        form.Edit6->setText(QStringLiteral("%1 / %2").arg(CurrentPage).arg(PageCount));
}

int ShowArchivePage(TForm1& form, int page, bool afterRead) {
    TStringGrid* grid = form.StringGrid3;
    QCPGraph* series = form.LineSeries1;
    series->data()->clear();
    const QColor grey(128, 128, 128);
    series->setPen(QPen(grey));
    series->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, grey, grey, 2));
    SetBottomAxisFormat(form);

    QVector<double> keys, values;
    std::optional<QString> header;
    double axisMax = 0;
    grid->setUpdatesEnabled(false);
    // Room for a full page while it is filled; the rows it needs are settled afterwards.
    const int rowsBefore = grid->RowCount();
    grid->SetRowCount(ArchiveSlotCount + 1);
    const TScanResult scan =
        ScanArchive(page, {}, [&](const DecodedRecord& r, const PageSummary& soFar) {
            if (auto h = KindHeader(r.Kind)) header = h;
            // The row comes from the running count, so rows follow the page's records in scan
            // order under the heading row.
            const int row = soFar.Count;
            grid->SetCell(0, row, QString::number(r.Slot));
            grid->SetCell(1, row, TimeStampText(r));
            grid->SetCell(2, row, ArchiveValueText(r.Value));
            keys.push_back(ChartKey(r.ChartTime));
            values.push_back(r.Value);
            // Recomputed on each record from the running maximum, so the last record's value
            // stands.
            axisMax = DoseAxisMax(soFar.Maximum);
        });
    if (header) grid->SetCell(2, 0, *header);

    const PageSummary& s = scan.Summary;
    // A page of 12 records leaves 13 rows. With no records, the full-page row count stays after a
    // read. Outside a read, the table shrinks to the heading row when the copy has usable records
    // elsewhere, and otherwise gets its earlier row count back.
    if (s.Count > 0 || (!afterRead && scan.AnyUsable))
        grid->SetRowCount(s.Count + 1);
    else if (!afterRead)
        grid->SetRowCount(rowsBefore);
    grid->setUpdatesEnabled(true);

    TStringGrid* stats = form.StringGrid4;
    // A page or a read without records has no figures: an earlier page's would pass for its own.
    for (int row = 0; row < 5; ++row)
        stats->SetCell(1, row, QString());
    if (s.Count > 0) {
        if (auto text = WorkingTimeText(WorkingTime(s.Duration()))) stats->SetCell(1, 0, *text);
        stats->SetCell(1, 1, QString::number(s.Count));
        stats->SetCell(1, 2, ArchiveValueText(s.Maximum));
        stats->SetCell(1, 3, ArchiveValueText(s.Minimum));
        stats->SetCell(1, 4, ArchiveValueText(s.Average()));

        series->setData(keys, values);
        // A page's records run forward in time by definition, but equal stamps may repeat.
        const double first = keys.front(), last = keys.back();
        // A page whose stamps are all equal, say 100, gets the range 99 to 101 so the axis is
        // never empty.
        form.Chart4->xAxis->setRange(last > first ? first : first - 1,
                                     last > first ? last : last + 1);
        // A value too large for the axis leaves it where it was rather than breaking it.
        if (std::isfinite(axisMax) && axisMax > 0) form.Chart4->yAxis->setRangeUpper(axisMax);
    }
    form.Chart4->replot();
    // The page count found by the scan, which the caller can use to update PageCount.
    return scan.PageCount;
}

void BitBtn1Click(TForm1& form) {
    if (ArchiveBusy() || !ArchiveLoaded) return;
    // Going back from page 1 wraps to the last page.
    GoToPage(form, CurrentPage - 1 < 1 ? PageCount : CurrentPage - 1);
}

void BitBtn2Click(TForm1& form) {
    if (ArchiveBusy() || !ArchiveLoaded) return;
    // Going on from the last page wraps to page 1.
    GoToPage(form, CurrentPage + 1 > PageCount ? 1 : CurrentPage + 1);
}

void Edit6Enter(TForm1& form) {
    if (ArchiveBusy()) return;
    bool ok = false;
    const int page = form.Edit6->text().trimmed().toInt(&ok);
    // Text that is not a number, or is out of range, is dropped, and the field shows the current
    // "3 / 7" again.
    if (ArchiveLoaded && PageCount > 1 && ok && page >= 1 && page <= PageCount)
        GoToPage(form, page);
    else
        ShowPageField(form);
}

void StringGrid3DrawCell(TForm1& form, QPainter& painter, int col, int row, const QRect& rect) {
    // The value column turns red above the dose-rate threshold, and the slot and time columns turn
    // grey for a damaged slot. Any other cell keeps the grid's own drawing.
    if (row < 1) return;
    TStringGrid* grid = form.StringGrid3;
    QColor colour;
    if (col >= 2) {
        const QString value = grid->Cell(2, row);
        if (value.isEmpty()) return;
        if (!ValueTextAbove(value, DeviceSettings.DoseRateThreshold)) return;
        colour = QColor(255, 0, 0);
    } else {
        bool ok = false;
        const int slot = grid->Cell(0, row).toInt(&ok);
        if (!ok || !IsDamagedSlot(slot)) return;
        colour = QColor(128, 128, 128);
    }
    // Over the grid's own drawing of the cell, so the text is not drawn twice in two colours.
    const QPalette& pal = grid->palette();
    painter.fillRect(rect, grid->IsFixed(col, row) ? pal.color(QPalette::Button)
                                                   : pal.color(QPalette::Base));
    painter.setPen(colour);
    // The text is inset 3 pixels from the left and 1 pixel from the top.
    painter.drawText(rect.adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     grid->Cell(col, row));
}
