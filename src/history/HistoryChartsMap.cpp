// The history window's map: dose-rate records coloured by the device's threshold, each session
// its own shape, a tooltip with every record at the pointer's spot, the records without a place
// counted and a distance scale bar.
#include "history/HistoryState.h"

#include <QComboBox>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <qcustomplot.h>

#include "alarm/AlarmText.h"
#include "base/Language.h"
#include "format/Numbers.h"
#include "link/Catalogue.h"
#include "link/Address.h"
#include "store/StoreRun.h"
#include "ui/ChartExplorer.h"
#include "ui/ContextMenu.h"
#include "ui/HistoryForm.h"

namespace {

bool English() {
    return LanguageIndex == 1;
}

const QColor OtherKinds(150, 150, 150);
const QColor Faded(215, 215, 215);
constexpr int LegendSessions = 8; // more are chosen from the list above the map
constexpr int SpotPixels = 4;     // points this close share a spot
constexpr int TipLines = 12;

// A band's colour; past the bands, the grey of the kinds that are no dose rate.
QColor BandColour(int band) {
    return band < RateBandCount ? QColor(QRgb(RateBandRgb(TRateBand(band)))) : OtherKinds;
}

// Each session its shape, and after five shapes its outline too.
QCPScatterStyle SessionStyle(int session, const QColor& fill, double size) {
    static const QCPScatterStyle::ScatterShape shapes[] = {
        QCPScatterStyle::ssCircle, QCPScatterStyle::ssSquare, QCPScatterStyle::ssTriangle,
        QCPScatterStyle::ssDiamond, QCPScatterStyle::ssTriangleInverted};
    static const QColor outlines[] = {QColor(40, 40, 40), QColor(0, 60, 210)};
    const int n = int(std::size(shapes));
    return QCPScatterStyle(shapes[session % n], QPen(outlines[session / n % 2], 1.2), QBrush(fill),
                           size);
}

// Each session a little smaller than the one before, drawn over it: where a track was walked
// twice the earlier point shows as a rim around the later one.
double SessionSize(const THistoryState& s, int session, int chosen) {
    if (chosen >= 0) return 10;
    const int later = int(s.Sessions.List.size()) - 1 - session;
    return std::max(6.0, 7.0 + 2.5 * std::min(later, 3));
}

// The threshold the colours are made of: the connected device's own when it is the one shown,
// else what the store's events last said; `known` false for the assumed one.
double MapThreshold(const THistoryState& s, bool& known) {
    known = true;
    if (s.Device == AddressHex(LinkAddress()) && DeviceSettings.DoseRateThreshold > 0)
        return double(DeviceSettings.DoseRateThreshold);
    if (s.RateThreshold) return *s.RateThreshold;
    known = false;
    return AssumedRateThreshold;
}

// The session shown alone, as an index into s.Sessions.List; -1 for all of them.
int ChosenSession(const THistoryState& s) {
    if (!s.MapSession) return -1;
    for (size_t i = 0; i < s.Sessions.List.size(); ++i)
        if (s.Sessions.List[i].FirstRead == s.MapSession->first &&
            s.Sessions.List[i].Page == s.MapSession->second)
            return int(i);
    return -1;
}

bool Shown(const THistoryState& s, size_t point, int chosen) {
    return chosen < 0 || s.Sessions.Of[point] == chosen;
}

void FillSessionBox(THistoryState& s, int chosen) {
    QComboBox* box = s.Form.MapSessionBox;
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(MenuText("Все", "All"), -1);
    for (size_t i = 0; i < s.Sessions.List.size(); ++i)
        box->addItem(SessionText(s.Sessions.List[i], int(i), English()), int(i));
    box->setCurrentIndex(chosen + 1);
}

QCPItemText* NamedText(QCustomPlot* chart, const char* name) {
    auto* text = chart->findChild<QCPItemText*>(QString::fromLatin1(name));
    if (text) return text;
    text = new QCPItemText(chart);
    text->setObjectName(QString::fromLatin1(name));
    text->setFont(chart->xAxis->tickLabelFont());
    text->setClipToAxisRect(false);
    return text;
}

// The scale bar in the plot's lower left corner, for the axes as they are now.
void PlaceScaleBar(THistoryState& s) {
    QCustomPlot* chart = s.Form.MapChart;
    auto* line = chart->findChild<QCPItemLine*>(QStringLiteral("ScaleBar"));
    if (!line) {
        line = new QCPItemLine(chart);
        line->setObjectName(QStringLiteral("ScaleBar"));
        line->setPen(QPen(Qt::black, 2));
        line->setHead(QCPLineEnding(QCPLineEnding::esBar, 8));
        line->setTail(QCPLineEnding(QCPLineEnding::esBar, 8));
        for (QCPItemPosition* p : {line->start, line->end})
            p->setType(QCPItemPosition::ptAbsolute);
    }
    QCPItemText* text = NamedText(chart, "ScaleText");
    text->position->setType(QCPItemPosition::ptAbsolute);
    text->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    const QRect r = chart->axisRect()->rect();
    const double metresPerPixel =
        r.height() > 0 ? chart->yAxis->range().size() / r.height() * MetresPerDegree : 0;
    const TScaleBar bar = MapScaleBar(metresPerPixel, r.width() / 4.0, English());
    const bool show = !s.Points.empty() && bar.Pixels > 0;
    line->setVisible(show);
    text->setVisible(show);
    if (!show) return;
    const QPointF start(r.left() + 16, r.bottom() - 14);
    line->start->setCoords(start);
    line->end->setCoords(start + QPointF(bar.Pixels, 0));
    text->position->setCoords(start + QPointF(bar.Pixels / 2, -5));
    text->setText(bar.Text);
}

// The axes for the points shown (the session chosen, else all) on the plot as it is laid out
// now, a degree of longitude as long on the screen as on the ground.
void PlaceMap(THistoryState& s) {
    QCustomPlot* chart = s.Form.MapChart;
    const QRect r = chart->axisRect()->rect();
    const int chosen = ChosenSession(s);
    std::vector<TMapPoint> shown;
    for (size_t i = 0; i < s.Points.size(); ++i)
        if (Shown(s, i, chosen)) shown.push_back(s.Points[i]);
    const TMapExtent e =
        MapExtent(shown, r.width() > 50 ? r.width() : 600, r.height() > 50 ? r.height() : 400);
    chart->xAxis->setRange(e.LonMin, e.LonMax);
    chart->yAxis->setRange(e.LatMin, e.LatMax);
    PlaceScaleBar(s);
}

QString PointLine(const THistoryState& s, size_t point) {
    const DecodedRecord& r = s.Records[s.Points[point].Record].Export.Record;
    return MenuText("Сеанс %1", "Session %1").arg(s.Sessions.Of[point] + 1) +
           QStringLiteral(" · ") + RecordTimeText(r) + QStringLiteral(" · ") + KindText(r.Kind) +
           QLatin1Char(' ') + SentNumberShown(r.Value, 6) +
           QLatin1Char(' ') + UnitText(r.Kind);
}

// Places the map again when its size changes.
class TMapSizeWatch : public QObject {
  public:
    explicit TMapSizeWatch(THistoryState& s) : QObject(&s), s_(s) {
        s.Form.MapChart->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this] {
                s_.Form.MapChart->replot(); // lays the axis rect out for the new size
                PlaceMap(s_);
                s_.Form.MapChart->replot(QCustomPlot::rpQueuedReplot);
            });
        return false;
    }

  private:
    THistoryState& s_;
};

// A legend entry without points.
void LegendEntry(QCustomPlot* chart, const QString& name, const QPen& pen,
                 const QCPScatterStyle& style) {
    QCPGraph* graph = chart->addGraph();
    graph->setName(name);
    graph->setPen(pen);
    graph->setLineStyle(pen.style() == Qt::NoPen ? QCPGraph::lsNone : QCPGraph::lsLine);
    graph->setScatterStyle(style);
}

} // namespace

QString MapTip(const THistoryState& s, const QPoint& pos) {
    const QCustomPlot* chart = s.Form.MapChart;
    auto pixel = [chart](const TMapPoint& p) {
        return QPointF(chart->xAxis->coordToPixel(p.Longitude),
                       chart->yAxis->coordToPixel(p.Latitude));
    };
    double best = 12; // pixels
    const TMapPoint* nearest = nullptr;
    for (const TMapPoint& p : s.Points) {
        const QPointF d = pixel(p) - pos;
        if (std::hypot(d.x(), d.y()) < best) {
            best = std::hypot(d.x(), d.y());
            nearest = &p;
        }
    }
    if (!nearest) return QString();
    const QPointF spot = pixel(*nearest);
    std::vector<size_t> here;
    for (size_t i = 0; i < s.Points.size(); ++i) {
        const QPointF d = pixel(s.Points[i]) - spot;
        if (std::hypot(d.x(), d.y()) <= SpotPixels) here.push_back(i);
    }
    std::stable_sort(here.begin(), here.end(), [&s](size_t a, size_t b) {
        return s.Records[s.Points[a].Record].Key.value_or(0) <
               s.Records[s.Points[b].Record].Key.value_or(0);
    });
    QStringList lines;
    if (here.size() > 1) lines << MenuText("Записей здесь: %1", "%1 records here").arg(here.size());
    for (size_t i = 0; i < here.size() && i < size_t(TipLines); ++i)
        lines << PointLine(s, here[i]);
    if (here.size() > size_t(TipLines))
        lines << MenuText("… и ещё %1", "… and %1 more").arg(here.size() - size_t(TipLines));
    lines << QStringLiteral("%1°, %2°")
                 .arg(SentNumberShown(nearest->Latitude), SentNumberShown(nearest->Longitude));
    return lines.join(QLatin1Char('\n'));
}

void DrawMap(THistoryState& s) {
    QCustomPlot* chart = s.Form.MapChart;
    chart->clearGraphs();
    s.Sessions = MapSessions(s.Records, s.Points);
    const int chosen = ChosenSession(s);
    if (chosen < 0) s.MapSession.reset();
    FillSessionBox(s, chosen);
    bool known = true;
    const double threshold = MapThreshold(s, known);
    s.Form.MapLegendTitle->setText(
        known ? MenuText("МЭД относительно порога %1", "Dose rate against the threshold %1")
                    .arg(DoseQuantityText(threshold, false, English()))
              : MenuText("Порог прибора неизвестен,\nпринят %1",
                         "The device's threshold is not\nknown: %1 assumed")
                    .arg(DoseQuantityText(threshold, false, English())));

    // The legend: the bands as thick strokes, then the sessions' shapes.
    bool rates = false, others = false;
    for (const TMapPoint& p : s.Points)
        (p.DoseRate ? rates : others) = true;
    for (int b = 0; b < RateBandCount; ++b)
        LegendEntry(chart, RateBandText(TRateBand(b), threshold, English()), QPen(BandColour(b), 7),
                    QCPScatterStyle());
    if (others)
        LegendEntry(chart, MenuText("другие величины", "other kinds"), QPen(OtherKinds, 7),
                    QCPScatterStyle());

    // Points: the others' faint beneath a session chosen, then each session over the one
    // before, one graph per session and colour.
    QCPGraph* faded = nullptr;
    std::map<std::pair<int, int>, QCPGraph*> graphs;
    for (size_t i = 0; i < s.Points.size(); ++i) {
        const TMapPoint& p = s.Points[i];
        if (!Shown(s, i, chosen)) {
            if (!faded) {
                faded = chart->addGraph();
                faded->setLineStyle(QCPGraph::lsNone);
                faded->setScatterStyle(
                    QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Faded), QBrush(Faded), 5));
                faded->removeFromLegend();
            }
            faded->addData(p.Longitude, p.Latitude);
            continue;
        }
        const int band = p.DoseRate ? int(RateBand(*p.DoseRate, threshold)) : RateBandCount;
        graphs.emplace(std::make_pair(s.Sessions.Of[i], band), nullptr);
    }
    for (auto& [key, graph] : graphs) {
        graph = chart->addGraph();
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(
            SessionStyle(key.first, BandColour(key.second), SessionSize(s, key.first, chosen)));
        graph->removeFromLegend();
    }
    for (size_t i = 0; i < s.Points.size(); ++i) {
        if (!Shown(s, i, chosen)) continue;
        const TMapPoint& p = s.Points[i];
        const int band = p.DoseRate ? int(RateBand(*p.DoseRate, threshold)) : RateBandCount;
        graphs[{s.Sessions.Of[i], band}]->addData(p.Longitude, p.Latitude);
    }
    int listed = 0;
    for (size_t i = 0; i < s.Sessions.List.size() && listed < LegendSessions; ++i)
        if (chosen < 0 || int(i) == chosen) {
            ++listed;
            LegendEntry(chart, SessionText(s.Sessions.List[i], int(i), English()), Qt::NoPen,
                        SessionStyle(int(i), Qt::white, 9));
        }
    if (chosen < 0 && int(s.Sessions.List.size()) > LegendSessions)
        LegendEntry(chart,
                    MenuText("… ещё сеансов: %1", "… %1 more sessions")
                        .arg(s.Sessions.List.size() - size_t(LegendSessions)),
                    Qt::NoPen, QCPScatterStyle());
    chart->legend->setVisible(rates || others);
    s.Form.MapLegendTitle->setVisible(rates);

    // What the map cannot show, said over its corner.
    QCPItemText* note = NamedText(chart, "MapNote");
    note->position->setType(QCPItemPosition::ptAxisRectRatio);
    note->position->setCoords(0.01, 0.01);
    note->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setColor(QColor(80, 80, 80));
    note->setBrush(QColor(255, 255, 255, 210));
    note->setPadding(QMargins(3, 1, 3, 1));
    const int unplaced = RecordsWithoutPlace(s.Records);
    note->setText(
        unplaced == 1
            ? MenuText("Записей без места: 1", "1 record without a place")
            : MenuText("Записей без места: %1", "%1 records without a place").arg(unplaced));
    note->setVisible(unplaced > 0);
    PlaceMap(s);
    chart->replot(QCustomPlot::rpQueuedReplot);
}

void PrepareMap(THistoryState& s) {
    TChartExploring map;
    map.Zoom = false;
    map.Tip = [&s](const QPoint& pos) { return MapTip(s, pos); };
    MakeExplorable(s.Form.MapChart, map);
    new TMapSizeWatch(s);
    QObject::connect(s.Form.MapSessionBox, qOverload<int>(&QComboBox::currentIndexChanged), &s,
                     [&s] {
                         const int i = s.Form.MapSessionBox->currentData().toInt();
                         if (i >= 0 && size_t(i) < s.Sessions.List.size())
                             s.MapSession = std::make_pair(s.Sessions.List[size_t(i)].FirstRead,
                                                           s.Sessions.List[size_t(i)].Page);
                         else
                             s.MapSession.reset();
                         DrawMap(s);
                     });
}
