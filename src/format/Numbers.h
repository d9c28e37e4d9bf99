#pragma once
// Numbers as the operator reads them: the decimal separator of the operator's locale (the default
// QLocale), and the classic fixed and exponent forms with their digit limits.
#include <QString>
#include <string>

// Fixed-point form with `decimals` decimals after rounding to at most `precision` significant
// digits; a number with more than `precision` integer digits falls back to exponent form
// ("1.235E4"). NaN and infinities read "NAN", "INF", "-INF".
QString FormatFixed(double x, int precision, int decimals);

// Exponent form with three significant digits and an exponent of at least two digits with its
// sign: 0.3 -> "3.00E-01", 10 -> "1.00E+01", 0 -> "0.00E+00".
QString FormatThreshold(double x);

// The operator's decimal separator.
QChar DecimalSeparator();

// The shortest text that reads back as the same float, "." whatever the locale; "inf", "-inf",
// "nan" for what is not finite. For files that programs read, not for the operator. `noExponent`
// for formats whose numbers may not have one (an XML Schema decimal: 0.00001, not 1e-05).
std::string ShortestFloatText(float x, bool noExponent = false);

// A number the device sent as a 32-bit float, held as a double multiplied by 10^places (6 for
// Sv/h shown as uSv/h): the shortest decimal that reads back as the float sent, its decimal
// point then moved `places` to the right. 1.1e-6 Sv/h is "1.1", not the "1.0999999" that the
// multiplication gives; a coordinate (places 0) of 55.7512 is "55.7512", not "55.751202". "."
// whatever the locale; "inf", "-inf", "nan" for what is not finite. The one rule for every
// table, tooltip and export that shows such a number.
std::string SentNumberText(double held, int places = 0, bool noExponent = false);
// The same with the operator's decimal separator.
QString SentNumberShown(double held, int places = 0);
