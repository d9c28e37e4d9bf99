/*
 * Builds the history window's kind and unit labels and its two time charts. The records chart
 * shows each measurement kind as dots on its own coloured value axis. The readings chart shows the
 * dose series thinned to the plot's width. Both keep the operator's zoom or pan unless the caller
 * asks for the automatic view. PrepareHistoryCharts makes the charts explorable, routes the
 * readings chart's view changes back into DrawReadingsChart, gives each of the three charts a PNG
 * save menu and draws them once.
 */
#include "history/HistoryState.h"

#include <qcustomplot.h>

#include "archive/ArchiveText.h"
#include "base/Clock.h"
#include "base/Language.h"
#include "format/LiveFormat.h"
#include "ui/ChartExplorer.h"
#include "ui/ContextMenu.h"
#include "ui/FormParts.h"
#include "ui/HistoryForm.h"

QString KindText(MeasurementKind kind) {
    switch (kind) {
    case MeasurementKind::DoseRate:
        return MenuText("МЭД", "Dose rate");
    case MeasurementKind::Activity:
        return MenuText("Объёмная активность", "Volume activity");
    case MeasurementKind::BetaFlux:
        return MenuText("Поток бета", "Beta flux");
    case MeasurementKind::AlphaFlux:
        return MenuText("Поток альфа", "Alpha flux");
    }
    // A kind outside the switch gets an empty label.
    return QString();
}

QString UnitText(MeasurementKind kind) {
    switch (kind) {
    case MeasurementKind::DoseRate:
        return MenuText("мкЗв/ч", "uSv/h");
    case MeasurementKind::Activity:
        return MenuText("Бк/г", "Bq/g");
    case MeasurementKind::BetaFlux:
    case MeasurementKind::AlphaFlux:
        return MenuText("1/(мин·см²)", "1/(min·cm²)");
    }
    return QString();
}

QString RecordTimeText(const DecodedRecord& r) {
    // Each field but the year is padded to two digits: day 5, month 3 gives "05.03.", and 9:07:00
    // gives "09:07:00".
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(two(r.Day), two(r.Month), QString::number(r.Year), two(r.Hours), two(r.Minutes),
             two(r.Seconds));
}

namespace {

// Picked by the kind's value masked to two bits, so any kind gets one of these four colours.
const QColor KindColours[4] = {QColor(0, 0, 200), QColor(0, 128, 0), QColor(200, 100, 0),
                               QColor(150, 0, 150)};

void StandardTimeLabels(QCPAxis* axis) {
    // Chart keys are the local clock's time written as if it were UTC.
    if (auto ticker = axis->ticker().dynamicCast<QCPAxisTickerDateTime>())
        ticker->setDateTimeSpec(Qt::UTC);
}

void ShowNow(QCustomPlot* chart) {
    // With nothing to show, the axis spans the last 86400 seconds (one day) up to now.
    const double now = ChartKey(ChartTime(NowSeconds()));
    chart->xAxis->setRange(now - 86400, now);
}

} // namespace

void DrawRecordsChart(THistoryState& s, bool automaticView) {
    QCustomPlot* chart = s.Form.RecordsChart;
    // The operator's view is kept only if the chart was explored and the caller did not ask for
    // the automatic view. The range is read before the graphs are cleared.
    const bool kept = !automaticView && ChartExplored(chart);
    const QCPRange view = chart->xAxis->range();
    chart->clearGraphs();
    QCPAxisRect* rect = chart->axisRect();
    // Each draw adds an axis for the third and later kinds, so the axes left from the previous
    // draw are removed first.
    for (QCPAxis* axis : rect->axes())
        if (axis != chart->xAxis && axis != chart->yAxis && axis != chart->xAxis2 &&
            axis != chart->yAxis2)
            rect->removeAxis(axis);
    chart->yAxis->setLabel(QString());
    chart->yAxis2->setVisible(false);
    for (size_t i = 0; i < s.Statistics.size(); ++i) {
        const TKindStatistics& k = s.Statistics[i];
        // Each kind its own value axis: its unit is not the others'.
        QCPAxis* axis = i == 0   ? chart->yAxis
                        : i == 1 ? chart->yAxis2
                                 : rect->addAxis(i % 2 ? QCPAxis::atRight : QCPAxis::atLeft);
        const QColor colour = KindColours[int(k.Kind) & 3];
        axis->setVisible(true);
        axis->setTickLabels(true);
        axis->setLabel(KindText(k.Kind) + QStringLiteral(", ") + UnitText(k.Kind));
        axis->setLabelColor(colour);
        axis->setTickLabelColor(colour);
        axis->setLabelFont(chart->xAxis->labelFont());
        axis->setTickLabelFont(chart->xAxis->tickLabelFont());
        // The top is 8/7 of the maximum: a maximum of 7 gives 8, so the highest dot sits below the
        // edge. Without a positive maximum the axis spans 0 to 1.
        axis->setRange(0, k.Maximum > 0 ? k.Maximum * 8 / 7 : 1);
        QCPGraph* graph = chart->addGraph(chart->xAxis, axis);
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 5));
        QVector<double> keys, values;
        for (const THistoryRecord& h : s.Records)
            if (h.Export.Record.Kind == k.Kind && h.Key) {
                keys << double(*h.Key);
                values << double(float(h.Export.Record.Value));
            }
        // The keys are passed as already sorted, which relies on the records being held in key
        // order.
        graph->setData(keys, values, true);
    }
    if (!kept) EndExploring(chart);
    bool found = false;
    const QCPRange keys = chart->graphCount() ? chart->graph(0)->getKeyRange(found) : QCPRange();
    if (kept) {
        chart->xAxis->setRange(view); // the operator's zoom or pan stays
    } else if (chart->graphCount()) {
        chart->xAxis->rescale();
        // If every point falls within 2 seconds, the chart shows 120 seconds centred on the first
        // graph's keys.
        if (chart->xAxis->range().size() < 2)
            chart->xAxis->setRange(keys.center(), 120, Qt::AlignCenter);
    } else {
        ShowNow(chart);
    }
    StandardTimeLabels(chart->xAxis);
    chart->replot(QCustomPlot::rpQueuedReplot);
}

void DrawReadingsChart(THistoryState& s, bool automaticView) {
    QCustomPlot* chart = s.Form.ReadingsChart;
    const TDoseSeries& series = *s.Readings;
    // Ending exploration first means the automatic view redraws the whole series.
    if (automaticView) EndExploring(chart);
    const bool explored = ChartExplored(chart);
    StandardTimeLabels(chart->xAxis);
    if (series.Empty()) {
        s.Form.ReadingsGraph->data()->clear();
        ShowEnvelope(s.Form.ReadingsGraph, false);
        ShowNow(chart);
        chart->yAxis->setRange(0, 1);
        chart->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    size_t first = 0, end = series.Size();
    if (explored) {
        // The points in view and one beyond either edge, so that the line reaches it.
        const QCPRange range = chart->xAxis->range();
        const auto shown = series.IndexRange(range.lower, range.upper, ChartKey);
        first = shown.first > 0 ? shown.first - 1 : 0;
        end = std::min(series.Size(), shown.second + 1);
    }
    const int width = chart->axisRect()->width();
    // Before the plot is laid out its width can be 50 pixels or less; 800 columns are used
    // instead.
    const int columns = width > 50 ? width : 800;
    std::vector<TDosePoint> envelope;
    series.Envelope(columns, first, end, envelope);
    QVector<double> keys(int(envelope.size())), values(int(envelope.size()));
    for (size_t i = 0; i < envelope.size(); ++i) {
        keys[int(i)] = ChartKey(envelope[i].X);
        values[int(i)] = envelope[i].Y;
    }
    s.Form.ReadingsGraph->setData(keys, values, series.Ordered());
    // The envelope style is shown only when the points could not all be drawn one by one.
    ShowEnvelope(s.Form.ReadingsGraph, !series.AllPoints(columns, first, end));
    if (!explored) {
        const double a = ChartKey(series.MinX()), b = ChartKey(series.MaxX());
        // A series at a single instant gets a two-second span, so the axis range is never empty.
        chart->xAxis->setRange(b > a ? a : a - 1, b > a ? b : b + 1);
        const float top = series.MaxY();
        chart->yAxis->setRange(0, top > 0 ? DoseAxisMax(top) : 1);
    }
    chart->replot(QCustomPlot::rpQueuedReplot);
}

void PrepareHistoryCharts(THistoryState& s) {
    THistoryForm& f = s.Form;
    MakeExplorable(f.RecordsChart, {});
    TChartExploring readings;
    // The automatic view draws the whole series. A moved view redraws only the points in range, so
    // detail grows as the operator zooms in.
    readings.AutomaticView = [&s] { DrawReadingsChart(s, true); };
    readings.ViewMoved = [&s] { DrawReadingsChart(s, false); };
    MakeExplorable(f.ReadingsChart, readings);
    // The map is prepared before it is drawn below.
    PrepareMap(s);
    for (QCustomPlot* chart : {f.RecordsChart, f.ReadingsChart, f.MapChart})
        SetContextMenu(chart, [chart] {
            return std::vector<TMenuEntry>{{SavePngText(), [chart] { SaveWidgetPng(chart); }}};
        });
    DrawRecordsChart(s);
    DrawReadingsChart(s, true);
    DrawMap(s);
}
