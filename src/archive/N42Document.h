#pragma once
// Records and spectra in the field's exchange format (N42 XML, namespace
// http://physics.nist.gov/N42/2011/N42), valid against the standard's schema. One instrument per
// document: the unit at one console address, its detection unit described once.
#include "archive/ArchiveExport.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The file name suffix of the format.
inline constexpr const char* N42Suffix = "n42";

struct TN42Written {
    int Measurements = 0; // RadMeasurement elements
    int NoElement = 0;    // activity and flux records: the schema has no element for them
    int NoDate = 0;       // records whose date cannot be a time stamp
};

// One RadMeasurement per record, in the order given: a dose-rate record as DoseRate in uSv/h, its
// place (when possible) as the instrument state's GeographicPoint, its time with the UTC offset
// (the stored one, else the PC's rules for that date). Activity and flux records, and records with
// an impossible date, are left out and counted in the document's remark. `device` names the
// unit (six hex digits); empty takes the records' own, else the link's console address.
std::string N42Records(const std::vector<TExportRecord>& records, const std::string& device,
                       TN42Written* written = nullptr);

// A spectrum of the 14 channels: one reading's counts, or sums over several.
struct TN42Spectrum {
    std::array<uint32_t, 14> Counts{};
    int64_t From = 0, To = 0; // PC time (UTC seconds) of the first and last reading in it
    int Readings = 1;
    std::optional<double> DoseRate, Dose; // uSv/h, uSv of the same moment, when read
};
// The latest reading's spectrum and/or the integral one, each a RadMeasurement with a Spectrum
// whose EnergyCalibration comes from the channel energies the spectrum table shows.
std::string N42Spectra(const std::string& device, const TN42Spectrum* latest,
                       const TN42Spectrum* integral);

// The channel energies in keV, and the 15 boundaries between and around them (half-way between
// neighbours, as far outside the first and last as the neighbour's half-way point).
std::array<double, 14> SpectrumChannelEnergies();
std::array<double, 15> SpectrumChannelBoundaries();
