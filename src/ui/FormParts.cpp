#include "ui/FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>
#include <qcustomplot.h>

#include "ui/Widgets.h"

// The layout was drawn for an 11-pixel humanist sans; of the faces Debian ships, condensed DejaVu
// (fonts-dejavu-extra) comes closest in width.
const char* const UiFamily = "DejaVu Sans Condensed";

QFont UiFont(int pixels, bool bold) {
    QFont f(QString::fromLatin1(UiFamily));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Labels grow to their text, never below the layout's width; a label only paints its text, so
// room to the right costs nothing, and it lets clicks through to whatever lies beneath.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
                  int h, const QFont* font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (font) label->setFont(*font);
    const QSize hint = label->sizeHint();
    label->setGeometry(x, y, std::max(w, hint.width()), std::max(h, hint.height()));
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
                        int h) {
    return Place(new QPushButton(text, parent), name, x, y, w, h);
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
                     int h) {
    return Place(new QCheckBox(text, parent), name, x, y, w, h);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
                    int h) {
    return Place(new QLineEdit(text, parent), name, x, y, w, h);
}

QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items, int selected,
                     int x, int y, int w, int h) {
    auto* box = Place(new QComboBox(parent), name, x, y, w, h);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentIndex(selected);
    return box;
}

QProgressBar* MakeProgress(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* bar = Place(new QProgressBar(parent), name, x, y, w, h);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

void StyleChart(QCustomPlot* chart) {
    chart->setBackground(Qt::white);
    chart->legend->setVisible(false);
    const QFont font = UiFont(11);
    for (QCPAxis* axis : {chart->xAxis, chart->yAxis}) {
        axis->setTickLabelFont(font);
        axis->setLabelFont(font);
    }
    chart->xAxis2->setVisible(false);
    chart->yAxis2->setVisible(false);
}

namespace {

// A line of points that, once it holds a min/max envelope, paints the band its columns make
// straight into an image, a row at a time. The toolkit strokes a line pixel by pixel and fills a
// many-sided polygon edge by edge, so either way a week of noisy readings, whose every column
// spans the whole band, drew slower than an hour of them; the image costs the same whatever the
// band looks like.
class TPointLine : public QCPGraph {
  public:
    using QCPGraph::QCPGraph;
    bool Dots = true;      // each measured point marked
    bool Envelope = false; // holding a min/max envelope rather than the points

  protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        const QPen pen = painter->pen();
        const QRect area = clipRect();
        if (!Envelope || pen.style() != Qt::SolidLine || pen.widthF() > 1 ||
            pen.color().alpha() == 0 || painter->modes().testFlag(QCPPainter::pmVectorized) ||
            !painter->transform().isIdentity() || area.isEmpty())
            return QCPGraph::drawLinePlot(painter, lines);
        const int w = area.width(), h = area.height();
        // Per pixel column of the plot, the highest and lowest row the line passes through.
        std::vector<int> top(size_t(w), INT_MAX), bottom(size_t(w), INT_MIN);
        auto cover = [&](int column, int row) {
            if (column < 0 || column >= w) return;
            row = std::clamp(row, 0, h - 1);
            top[size_t(column)] = std::min(top[size_t(column)], row);
            bottom[size_t(column)] = std::max(bottom[size_t(column)], row);
        };
        // Two points of one run whose columns lie apart: the band runs on between those columns,
        // its edges straight (the envelope's columns fall on whole pixels only roughly, and a
        // white line between two of them would read as a gap in the measurements).
        std::vector<std::pair<int, int>> bridges;
        bool joined = false; // whether the point before belongs to the same run
        int lastColumn = 0, lastRow = 0;
        for (const QPointF& p : lines) {
            // A point that is no number parts two runs; so does one too far off to be a pixel.
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::abs(p.x()) > 1e6 ||
                std::abs(p.y()) > 1e6) {
                joined = false;
                continue;
            }
            const int column = int(std::floor(p.x())) - area.left();
            const int row = int(std::floor(p.y())) - area.top();
            cover(column, row);
            if (joined && std::abs(column - lastColumn) == 1)
                cover(column, lastRow); // neighbours: the step between them is in this column
            else if (joined && std::abs(column - lastColumn) > 1)
                bridges.push_back(std::minmax(column, lastColumn));
            joined = true;
            lastColumn = column;
            lastRow = row;
        }
        for (const auto& [from, to] : bridges) {
            if (from < 0 || to >= w || top[size_t(from)] == INT_MAX || top[size_t(to)] == INT_MAX)
                continue; // an end outside the plot: its side of the band is not drawn
            for (int c = from + 1; c < to; ++c) {
                const double f = double(c - from) / (to - from);
                cover(c, int(std::floor(top[size_t(from)] * (1 - f) + top[size_t(to)] * f)));
                cover(c, int(std::ceil(bottom[size_t(from)] * (1 - f) + bottom[size_t(to)] * f)));
            }
        }
        int first = 0, end = w, high = h, low = -1;
        while (first < end && top[size_t(first)] == INT_MAX)
            ++first;
        while (end > first && top[size_t(end - 1)] == INT_MAX)
            --end;
        if (first >= end) return;
        for (int c = first; c < end; ++c)
            if (top[size_t(c)] != INT_MAX) {
                high = std::min(high, top[size_t(c)]);
                low = std::max(low, bottom[size_t(c)]);
            }
        QImage band(end - first, low - high + 1, QImage::Format_ARGB32_Premultiplied);
        if (band.isNull()) return QCPGraph::drawLinePlot(painter, lines);
        band.fill(Qt::transparent);
        const QRgb color = qPremultiply(pen.color().rgba());
        for (int y = 0; y < band.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(band.scanLine(y));
            const int row = high + y;
            for (int x = 0; x < band.width(); ++x)
                if (top[size_t(first + x)] <= row && row <= bottom[size_t(first + x)])
                    line[x] = color;
        }
        painter->drawImage(QPoint(area.left() + first, area.top() + high), band);
    }
};

} // namespace

QCPGraph* AddPointLine(QCustomPlot* chart, const QColor& color, bool dots) {
    auto* graph = new TPointLine(chart->xAxis, chart->yAxis);
    graph->setPen(QPen(color));
    graph->setLineStyle(QCPGraph::lsLine);
    graph->Dots = dots;
    ShowEnvelope(graph, false);
    return graph;
}

void ShowEnvelope(QCPGraph* graph, bool envelope) {
    auto* line = dynamic_cast<TPointLine*>(graph);
    if (!line) return;
    const QColor color = graph->pen().color();
    graph->setScatterStyle(line->Dots && !envelope
                               ? QCPScatterStyle(QCPScatterStyle::ssCircle, color, color, 2)
                               : QCPScatterStyle(QCPScatterStyle::ssNone));
    graph->setAntialiased(!envelope);
    line->Envelope = envelope;
}

TStringGrid* MakeGrid(QWidget* parent, const char* name, int x, int y, int w, int h, int cols,
                      int rows, int fixedCols, int fixedRows, int rowHeight,
                      std::initializer_list<int> widths) {
    auto* grid = Place(new TStringGrid(parent, cols, rows, fixedCols, fixedRows, rowHeight), name,
                       x, y, w, h);
    int c = 0;
    for (int width : widths)
        grid->setColumnWidth(c++, width);
    return grid;
}
