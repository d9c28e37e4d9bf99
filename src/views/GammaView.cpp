#include "views/GammaView.h"

#include <cmath>
#include <qcustomplot.h>

#include "base/Clock.h"
#include "archive/N42Document.h"
#include "format/LiveFormat.h"
#include "link/Address.h"
#include "link/Link.h"
#include "ui/Forms.h"

int32_t SpectrumSums[SpectrumChannels] = {};

namespace {

// What the N42 file of the spectrum says beside the counts: when the latest reading came and
// since when, over how many readings, the sums grow.
int64_t LatestAt = 0, SumsFrom = 0;
int SumReadings = 0;
uint32_t LatestCounts[SpectrumChannels] = {};

void SaveSpectrumN42(TForm1& form) {
    const QString path =
        AskSaveFileName(&form, QStringLiteral("N42 (*.n42)"), QString::fromLatin1(N42Suffix));
    if (path.isEmpty()) return;
    TN42Spectrum latest, integral;
    latest.From = latest.To = integral.To = LatestAt;
    integral.From = SumsFrom;
    integral.Readings = SumReadings;
    for (int i = 0; i < SpectrumChannels; ++i) {
        latest.Counts[size_t(i)] = LatestCounts[i];
        integral.Counts[size_t(i)] = static_cast<uint32_t>(SpectrumSums[i]);
    }
    WriteFileTelling(path, N42Spectra(FormatAddressText(Link.DeviceAddress), &latest,
                                      SumReadings > 0 ? &integral : nullptr));
}

} // namespace

void InitSpectrumTable(TForm1& form) {
    for (int i = 1; i <= SpectrumChannels; ++i) {
        form.StringGrid1->SetCell(0, i, QString::number(i));
        form.StringGrid1->SetCell(1, i, QString::fromLatin1(SpectrumEnergyText(i)));
    }
}

void ClearSpectrumValues(TForm1& form) {
    form.Label44->setText(NoValueText());
    for (int row = 1; row <= SpectrumChannels; ++row)
        form.StringGrid1->SetCell(2, row, QString());
}

void ShowSpectrum(TForm1& form) {
    const bool integral = form.CheckBox2->isChecked();
    QCPBars* bars = form.Series2;
    bars->data()->clear();
    uint32_t largestCount = 0;
    int32_t largestSum = 0;
    uint32_t total = 0; // wraps like the sums; shown as signed
    double highest = 0;
    QVector<double> keys, heights;
    for (int i = 1; i <= SpectrumChannels; ++i) {
        const uint32_t c = SpectrumData.Counts[i - 1];
        LatestCounts[i - 1] = c;
        form.StringGrid1->SetCell(2, i, QString::number(c));
        int32_t& sum = SpectrumSums[i - 1];
        sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + c);
        if (c > largestCount) largestCount = c;
        if (sum > largestSum) largestSum = sum;
        const double height = integral ? double(sum) : double(c);
        keys.append(i);
        heights.append(height);
        if (height > highest) highest = height;
        total += c;
    }
    LatestAt = NowSeconds();
    if (SumReadings++ == 0) SumsFrom = LatestAt;
    bars->setData(keys, heights, true);
    bars->setPen(QPen(QColor(128, 128, 128)));
    bars->setBrush(QColor(128, 128, 128));

    QCPAxis* axis = form.Chart2->yAxis;
    if (largestSum < 1 || static_cast<int32_t>(largestCount) < 1) {
        // Automatic: up to the highest bar, or a unit range when every bar is 0 or below.
        axis->setRange(0, highest > 0 ? highest : 1);
        form.Chart2->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const int32_t m = integral ? largestSum : static_cast<int32_t>(largestCount);
    axis->setRange(0, double(SpectrumAxisMax(m)));
    form.Label44->setText(QString::number(static_cast<int32_t>(total)));
    form.Chart2->replot(QCustomPlot::rpQueuedReplot);
}

void Button7Click(TForm1&) {
    for (int32_t& sum : SpectrumSums)
        sum = 0;
    SumReadings = 0;
}

void CheckBox2Click(TForm1& form) {
    form.Button7->setEnabled(form.CheckBox2->isChecked());
}

std::vector<TMenuEntry> Chart2Menu(TForm1& form) {
    std::vector<TMenuEntry> entries{{SavePngText(), [&form] { SaveWidgetPng(form.Chart2); }}};
    // Only once a reading came: before it there is no spectrum to describe.
    if (LatestAt > 0)
        entries.push_back({MenuText("Сохранить спектр (N42)…", "Save spectrum (N42)…"),
                           [&form] { SaveSpectrumN42(form); }});
    return entries;
}

QString SpectrumTip(TForm1& form, const QPoint& pos) {
    const double key = form.Chart2->xAxis->pixelToCoord(pos.x());
    const int channel = int(std::lround(key));
    // Only over a bar's own width, not between the bars.
    if (channel < 1 || channel > SpectrumChannels ||
        std::abs(key - channel) > form.Series2->width() / 2)
        return {};
    auto bar = form.Series2->data()->findBegin(channel, false);
    const QString counts = bar != form.Series2->data()->constEnd() && bar->key == channel
                               ? QString::number(bar->value, 'f', 0)
                               : QString();
    return MenuText("Канал: %1\nЭнергия, МэВ: %2\nИмпульсы: %3",
                    "Channel: %1\nEnergy, MeV: %2\nCounts: %3")
        .arg(channel)
        .arg(QString::fromLatin1(SpectrumEnergyText(channel)), counts);
}
