#include "ui/ChartExplorer.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QToolTip>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace {

const char* const ExploredProperty = "halvexExplored";

void SetExplored(QCustomPlot* chart, bool explored) {
    chart->setProperty(ExploredProperty, explored);
}

QString KeyText(const QCPAxis* axis, double key) {
    if (axis->ticker().dynamicCast<QCPAxisTickerDateTime>())
        // Chart keys are the clock's local standard time written as if it were UTC.
        return QCPAxisTickerDateTime::keyToDateTime(key).toUTC().toString(
            QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return QString::number(key, 'g', 6);
}

} // namespace

bool ChartExplored(const QCustomPlot* chart) {
    return chart->property(ExploredProperty).toBool();
}

void EndExploring(QCustomPlot* chart) {
    SetExplored(chart, false);
}

QString NearestPointTip(const QCustomPlot* chart, const QPoint& pos) {
    double best = std::numeric_limits<double>::infinity();
    QString tip;
    // Near enough to mean that point: a few pixels beyond the marks.
    const double reach = 20;
    for (int g = 0; g < chart->graphCount(); ++g) {
        const QCPGraph* graph = chart->graph(g);
        if (!graph->visible() || graph->data()->isEmpty()) continue;
        const QCPAxis* keys = graph->keyAxis();
        const QCPAxis* values = graph->valueAxis();
        const double key = keys->pixelToCoord(pos.x());
        auto it = graph->data()->findBegin(key, false);
        // The neighbours on either side within the reach in pixels.
        for (auto back = it; back != graph->data()->constBegin(); --back)
            if (std::abs(keys->coordToPixel((back - 1)->key) - pos.x()) > reach) {
                it = back - 1;
                break;
            }
        for (; it != graph->data()->constEnd(); ++it) {
            const double dx = keys->coordToPixel(it->key) - pos.x();
            if (dx > reach) break;
            if (std::isnan(it->value)) continue;
            const double dy = values->coordToPixel(it->value) - pos.y();
            const double distance = std::hypot(dx, dy);
            if (distance <= reach && distance < best) {
                best = distance;
                const QString label = values->label();
                tip = KeyText(keys, it->key) + QLatin1Char('\n') +
                      (label.isEmpty() ? QString() : label + QStringLiteral(": ")) +
                      QString::number(it->value, 'g', 6);
            }
        }
    }
    return tip;
}

namespace {

class TExplorer : public QObject {
  public:
    TExplorer(QCustomPlot* chart, TChartExploring exploring)
        : QObject(chart), chart_(chart), e_(std::move(exploring)) {
        chart->setMouseTracking(true);
        if (e_.Zoom) {
            chart->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
            chart->axisRect()->setRangeDrag(Qt::Horizontal);
            chart->axisRect()->setRangeZoom(Qt::Horizontal);
            // The time axis only: the value axis keeps its automatic rule.
            chart->axisRect()->setRangeDragAxes(chart->xAxis, nullptr);
            chart->axisRect()->setRangeZoomAxes(chart->xAxis, nullptr);
        }
        chart->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Wheel:
            if (e_.Zoom) Moved();
            break;
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() & Qt::LeftButton) {
                if (e_.Zoom) Moved();
                break;
            }
            const QPoint pos = mouse->position().toPoint();
            const QString tip = e_.Tip ? e_.Tip(pos) : NearestPointTip(chart_, pos);
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(chart_->mapToGlobal(pos), tip, chart_);
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (!e_.Zoom) break;
            SetExplored(chart_, false);
            if (e_.AutomaticView) {
                e_.AutomaticView();
            } else {
                chart_->xAxis->rescale();
                chart_->replot(QCustomPlot::rpQueuedReplot);
            }
            return true;
        default:
            break;
        }
        return false;
    }

  private:
    // After the chart's own handling of the event has moved the axis.
    void Moved() {
        SetExplored(chart_, true);
        if (e_.ViewMoved) QMetaObject::invokeMethod(this, e_.ViewMoved, Qt::QueuedConnection);
    }
    QCustomPlot* chart_;
    TChartExploring e_;
};

} // namespace

void MakeExplorable(QCustomPlot* chart, TChartExploring exploring) {
    new TExplorer(chart, std::move(exploring));
}
