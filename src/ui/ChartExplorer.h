#pragma once
// What every chart offers the operator's mouse: the wheel zooms the time axis about the pointer,
// a drag pans it, a double click returns to the automatic view, and resting the pointer shows the
// nearest point. While the operator has zoomed or panned, the chart's own code leaves the view
// where the operator put it.
#include <QString>
#include <functional>

class QCustomPlot;
class QPoint;

struct TChartExploring {
    // Whether the wheel and a drag move the time axis (the spectrum only tells its bars).
    bool Zoom = true;
    // Puts the automatic view back after a double click; by default the time axis spans every
    // point of the chart's graphs.
    std::function<void()> AutomaticView;
    // Called after each zoom or pan step, to redraw what the new range needs.
    std::function<void()> ViewMoved;
    // The tooltip for the pointer at `pos` (widget coordinates); empty: none. By default the
    // time and value of the nearest point of any graph.
    std::function<QString(const QPoint& pos)> Tip;
};

void MakeExplorable(QCustomPlot* chart, TChartExploring exploring);
// True from the operator's first zoom or pan until the double click.
bool ChartExplored(const QCustomPlot* chart);
// Back to the chart's own view rules without redrawing (the chart was cleared).
void EndExploring(QCustomPlot* chart);
// The default tooltip: time and value of the graph point nearest to `pos`, in pixels, or empty.
QString NearestPointTip(const QCustomPlot* chart, const QPoint& pos);
