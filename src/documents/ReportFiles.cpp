// The service report's pictures and files: the dose-rate chart and the map drawn with Qt's
// painter, the HTML file with them inside, the A4 PDF laid out by QTextDocument.
#include "documents/ServiceReport.h"

#include <QBuffer>
#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

const QColor Ink(40, 40, 40), Grid(215, 215, 215), Line(30, 90, 170);

// Any report value that is not English falls back to Russian; both literals are UTF-8.
QString T(const TReportData& d, const char* russian, const char* english) {
    return QString::fromUtf8(d.English ? english : russian);
}

// Sizes are in pixels of the picture being drawn, so text keeps its proportion to the image
// whatever the output's resolution.
QFont Font(int pixels) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    return f;
}

// Draws a 1600×520 picture whose plot spans d.SpanFrom to d.SpanTo across and zero to a little
// above the highest reading up the side.
QImage DoseRateChart(const TReportData& d) {
    const int w = 1600, h = 520, left = 120, right = 30, top = 30, bottom = 70;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(Font(22));
    const QRect plot(left, top, w - left - right, h - top - bottom);
    // t1 is at least one second after t0, so the divisions by t1 - t0 below never divide by zero.
    const int64_t t0 = d.SpanFrom, t1 = std::max(d.SpanTo, d.SpanFrom + 1);
    // Per pixel column the lowest and highest reading: a month of seconds draws as fast as a day.
    std::vector<double> low(size_t(plot.width()), NAN), high(size_t(plot.width()), NAN);
    double top_ = 0;
    for (const TRatePoint& r : d.Rates) {
        if (!std::isfinite(r.DoseRate) || r.PcTime < t0 || r.PcTime >= t1) continue;
        // The plot is 1600 - 120 - 30 = 1450 columns wide, so a reading halfway through the span
        // lands in column 725.
        const size_t x = size_t(double(r.PcTime - t0) / double(t1 - t0) * plot.width());
        if (x >= low.size()) continue;
        low[x] = std::isnan(low[x]) ? r.DoseRate : std::min(low[x], r.DoseRate);
        high[x] = std::isnan(high[x]) ? r.DoseRate : std::max(high[x], r.DoseRate);
        top_ = std::max(top_, r.DoseRate);
    }
    // Leaves headroom above the highest reading: a top of 7 µSv/h gives an axis up to 8.
    const double yMax = top_ > 0 ? top_ * 8 / 7 : 1;
    // Maps a value to a pixel row: zero on the plot's bottom edge, yMax on its top edge.
    auto y = [&](double v) { return plot.bottom() - v / yMax * plot.height(); };
    p.setPen(Grid);
    // Five grid lines at quarters of yMax; the pen switches to ink for each label and back to grid
    // for the next line.
    for (int i = 0; i <= 4; ++i) {
        const double v = yMax * i / 4, yy = y(v);
        p.drawLine(QPointF(plot.left(), yy), QPointF(plot.right(), yy));
        p.setPen(Ink);
        p.drawText(QRectF(0, yy - 14, left - 10, 28), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v, 'g', 3));
        p.setPen(Grid);
    }
    for (int i = 0; i <= 4; ++i) {
        const double x = plot.left() + plot.width() * i / 4.0;
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        // Multiplies before dividing, so the tick times keep whole-second precision.
        const int64_t t = t0 + (t1 - t0) * i / 4;
        p.setPen(Ink);
        // The end ticks' labels stay inside the picture.
        const QRectF at = i == 0   ? QRectF(x, plot.bottom() + 8, 260, 28)
                          : i == 4 ? QRectF(x - 260, plot.bottom() + 8, 260, 28)
                                   : QRectF(x - 130, plot.bottom() + 8, 260, 28);
        p.drawText(at,
                   (i == 0   ? Qt::AlignLeft
                    : i == 4 ? Qt::AlignRight
                             : Qt::AlignHCenter) |
                       Qt::AlignVCenter,
                   QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        p.setPen(Grid);
    }
    p.setPen(Ink);
    p.drawRect(plot);
    p.drawText(QRectF(plot.left(), h - 34, plot.width(), 30), Qt::AlignCenter,
               T(d, "МЭД, мкЗв/ч, по времени ПК", "Dose rate, µSv/h, by PC time"));
    // No finite positive reading fell inside the span: only the frame, the axes and a notice are
    // drawn.
    if (top_ <= 0) {
        p.drawText(plot, Qt::AlignCenter, T(d, "Показаний нет", "No readings"));
        return image;
    }
    p.setPen(QPen(Line, 2));
    QPointF previous;
    bool any = false;
    // Each column with readings draws a bar from its lowest to its highest value. Midpoints are
    // joined only when the columns are under 40 pixels apart, so a longer gap in the data shows as
    // a break in the line.
    for (size_t x = 0; x < low.size(); ++x) {
        if (std::isnan(low[x])) continue;
        const double px = plot.left() + double(x);
        p.drawLine(QPointF(px, y(low[x])), QPointF(px, y(high[x])));
        const QPointF here(px, y((low[x] + high[x]) / 2));
        if (any && px - previous.x() < 40) p.drawLine(previous, here);
        previous = here;
        any = true;
    }
    return image;
}

QImage MapPicture(const TReportData& d) {
    const std::vector<TMapPoint> points = MapPoints(d.History);
    // A null image tells the HTML and PDF that there is no map.
    if (points.empty()) return {};
    const int w = 900, h = 700, margin = 90;
    const QRect plot(margin, 20, w - margin - 20, h - margin - 20);
    const TMapExtent e = MapExtent(points, plot.width(), plot.height());
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(Font(20));
    // Maps a point linearly into the plot, with north at the top, because latitude is measured up
    // from the bottom edge.
    auto at = [&](double lon, double lat) {
        return QPointF(plot.left() + (lon - e.LonMin) / (e.LonMax - e.LonMin) * plot.width(),
                       plot.bottom() - (lat - e.LatMin) / (e.LatMax - e.LatMin) * plot.height());
    };
    p.setPen(Ink);
    p.drawRect(plot);
    p.drawText(QRectF(0, plot.bottom() - 14, margin - 8, 28), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(e.LatMin, 'f', 4));
    p.drawText(QRectF(0, plot.top(), margin - 8, 28), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(e.LatMax, 'f', 4));
    p.drawText(QRectF(plot.left(), plot.bottom() + 6, 200, 28), Qt::AlignLeft,
               QString::number(e.LonMin, 'f', 4));
    p.drawText(QRectF(plot.right() - 200, plot.bottom() + 6, 200, 28), Qt::AlignRight,
               QString::number(e.LonMax, 'f', 4));
    p.drawText(QRectF(plot.left(), h - 40, plot.width(), 30), Qt::AlignCenter,
               T(d, "Широта и долгота, градусы; цвет — МЭД",
                 "Latitude and longitude, degrees; "
                 "colour: dose rate"));
    // The colour scale's top is the highest dose rate among the points that have one.
    double top = 0;
    for (const TMapPoint& m : points)
        if (m.DoseRate) top = std::max(top, *m.DoseRate);
    for (const TMapPoint& m : points) {
        QColor c(120, 120, 120);
        if (m.DoseRate && top > 0) {
            // Hue runs from 1/3 (green) at f = 0 to 0 (red) at f = 1; f = 0.5 gives 1/6, which is
            // yellow. Points without a reading, or all points when every reading is zero, stay
            // grey.
            const double f = std::clamp(*m.DoseRate / top, 0.0, 1.0);
            c = QColor::fromHsvF(float((1 - f) / 3), 0.85f, 0.85f); // green to red
        }
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(c);
        p.drawEllipse(at(m.Longitude, m.Latitude), 7, 7);
    }
    return image;
}

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A null picture gives an empty string, which leaves it out of the HTML.
QString DataUrl(const QImage& image) {
    if (image.isNull()) return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(Png(image).toBase64());
}

} // namespace

// Both pictures are drawn once, so the HTML and PDF of one report can show the same images.
TReportPictures ReportPictures(const TReportData& data) {
    return {DoseRateChart(data), MapPicture(data)};
}

// The pictures are embedded as base64 data URLs, so the HTML file needs no other files.
QByteArray ReportHtmlFile(const TReportData& data, const TReportPictures& pictures) {
    return ReportHtml(data, DataUrl(pictures.Chart), DataUrl(pictures.Map)).toUtf8();
}

QByteArray ReportPdfFile(const TReportData& data, const TReportPictures& pictures) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 15, 15, 12), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Halvex " HALVEX_VERSION));
    const QString title =
        T(data, "Сервисный отчёт %1", "Service report %1").arg(data.Device.Address);
    writer.setTitle(title);
    QTextDocument doc;
    doc.setDefaultFont(Font(12));
    doc.setDocumentMargin(0);
    // The HTML names the pictures by these URLs, and the document resolves them from its own
    // resources. The map is registered only if it exists, and an empty name tells ReportHtml to
    // leave the map out.
    const QString chart = QStringLiteral("halvex:chart.png"),
                  map = QStringLiteral("halvex:map.png");
    doc.addResource(QTextDocument::ImageResource, QUrl(chart), pictures.Chart);
    if (!pictures.Map.isNull())
        doc.addResource(QTextDocument::ImageResource, QUrl(map), pictures.Map);
    doc.setHtml(ReportHtml(data, chart, pictures.Map.isNull() ? QString() : map));
    // Laid out at 96 units an inch, as text on screen, and drawn page by page scaled to the
    // writer's resolution, with a foot line of the unit and "page n of m".
    const double scale = writer.resolution() / 96.0;
    const QRect paint = writer.pageLayout().paintRectPixels(writer.resolution());
    // For A4 with these margins the paint rectangle is about 2090×3189 pixels, which gives about
    // 669×1020 units. The 28 units taken off the height are kept free for the foot line.
    const double width = paint.width() / scale, foot = 28, height = paint.height() / scale - foot;
    doc.setPageSize(QSizeF(width, height));
    const int pages = doc.pageCount();
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer already starts with one page, so a new page is added only before the second
        // and later pages.
        if (i > 0) writer.newPage();
        // The outer save keeps the scale for the foot line, while the inner one undoes the page's
        // shift.
        painter.save();
        painter.scale(scale, scale);
        painter.save();
        // Shifting up by i page heights and drawing only that slice puts page i's part of the
        // document at the top of this sheet.
        painter.translate(0, -i * height);
        doc.drawContents(&painter, QRectF(0, i * height, width, height));
        painter.restore();
        painter.setPen(QPen(Grid, 0.8));
        painter.drawLine(QPointF(0, height + 8), QPointF(width, height + 8));
        painter.setPen(Ink);
        painter.setFont(Font(10));
        const QRectF line(0, height + 10, width, foot - 10);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         title + QStringLiteral(" · ") +
                             QDateTime::fromSecsSinceEpoch(data.MadeAt)
                                 .toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                         T(data, "Страница %1 из %2", "Page %1 of %2").arg(i + 1).arg(pages));
        painter.restore();
    }
    // Ending the painter finishes the PDF in the buffer; before this call the bytes are
    // incomplete.
    painter.end();
    return bytes;
}
