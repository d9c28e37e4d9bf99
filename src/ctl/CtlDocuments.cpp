// The spectrum as an N42 file, read once or summed over several readings.
#include "ctl/CtlSession.h"

#include <chrono>
#include <thread>

#include "base/Clock.h"
#include "archive/N42Document.h"
#include "link/Address.h"
#include "link/Catalogue.h"
#include "link/ObjectTable.h"

int TCtl::Spectrum() {
    if (!Connect()) return ExitDeviceFailed;
    TN42Spectrum latest, sum;
    sum.Readings = Options.Count;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < Options.Count; ++i) {
        if (i > 0) std::this_thread::sleep_until(next += std::chrono::milliseconds(600));
        if (!Read(Obj::SpectrumData)) return RequestFailed(QStringLiteral("spectrum read"));
        const int64_t now = NowSeconds();
        if (i == 0) sum.From = now;
        sum.To = latest.From = latest.To = now;
        for (int c = 0; c < SpectrumChannels; ++c) {
            latest.Counts[size_t(c)] = SpectrumData.Counts[c];
            sum.Counts[size_t(c)] += SpectrumData.Counts[c]; // wraps at 32 bits, as the tab's sums
        }
    }
    // The dose rate and dose of the same moment, when the unit gives them.
    if (Read(Obj::MeasurementData)) {
        const double rate = double(MeasurementData.DoseRate) * 1e6,
                     dose = double(MeasurementData.Dose) * 1e6;
        latest.DoseRate = sum.DoseRate = rate;
        latest.Dose = sum.Dose = dose;
    }
    const std::string content = N42Spectra(FormatAddressText(Link.DeviceAddress), &latest,
                                           Options.Count > 1 ? &sum : nullptr);
    return WriteOutput(Options.N42File, content) ? ExitOk : ExitDeviceFailed;
}
