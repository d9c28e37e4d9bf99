#include <cmath>
#include <QLocale>
#include <gtest/gtest.h>

#include "format/Numbers.h"

namespace {

struct TFixedCase {
    double X;
    int Precision, Decimals;
    const char* Text;
};

// Rounding is half away from zero on the decimal digits, and the significant-digit limit both
// pads with zeros and, past the integer digits it allows, falls back to exponent form.
TEST(Numbers, FixedForm) {
    QLocale::setDefault(QLocale::c());
    const TFixedCase cases[] = {
        {0.123, 8, 3, "0.123"},      {9.9996, 8, 3, "10.000"},    {999.97, 4, 1, "1000.0"},
        {3.25, 4, 1, "3.3"},         {12.5, 15, 0, "13"},         {-12.5, 15, 0, "-13"},
        {12.3456, 4, 3, "12.350"},   {1234.5678, 4, 1, "1235.0"}, {12345.6, 4, 1, "1.235E4"},
        {-0.0001, 4, 1, "0.0"},      {0.0006, 8, 3, "0.001"},     {0.0, 8, 3, "0.000"},
        {-12.5, 4, 1, "-12.5"},      {1e20, 8, 3, "1E20"},
    };
    for (const TFixedCase& c : cases)
        EXPECT_EQ(FormatFixed(c.X, c.Precision, c.Decimals), QString::fromLatin1(c.Text))
            << c.X << " " << c.Precision << " " << c.Decimals;
    EXPECT_EQ(FormatFixed(std::nan(""), 8, 3), "NAN");
    EXPECT_EQ(FormatFixed(-INFINITY, 8, 3), "-INF");
}

TEST(Numbers, ThresholdFormAndLocaleSeparator) {
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(FormatThreshold(0.3), "3.00E-01");
    EXPECT_EQ(FormatThreshold(10), "1.00E+01");
    EXPECT_EQ(FormatThreshold(0), "0.00E+00");
    EXPECT_EQ(FormatThreshold(1.125), "1.13E+00");
    EXPECT_EQ(FormatThreshold(-0.00012345), "-1.23E-04");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(FormatThreshold(0.3), "3,00E-01");
    EXPECT_EQ(FormatFixed(0.123, 8, 3), "0,123");
    QLocale::setDefault(QLocale::c());
}

// What the device sent comes out as it sent it: the shortest decimal of its float, a value's
// point moved six places (Sv/h to uSv/h) without the multiplication's float error.
TEST(Numbers, SentNumbersAsTheDeviceSentThem) {
    const struct {
        float Sent;
        int Places;
        const char* Text;
    } cases[] = {
        {55.7512f, 0, "55.7512"},
        {37.6184f, 0, "37.6184"},
        {-0.5f, 0, "-0.5"},
        {1.1e-6f, 6, "1.1"},
        {0.15e-6f, 6, "0.15"},
        {2.5e-7f, 6, "0.25"},
        {1.2345678e-3f, 6, "1234.5678"},
        {3e-12f, 6, "3e-06"},
        {7.0f, 6, "7e+06"},
        {0.0f, 6, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SentNumberText(double(c.Sent) * std::pow(10.0, c.Places), c.Places), c.Text)
            << c.Sent;
    EXPECT_EQ(SentNumberText(double(3e-12f) * 1e6, 6, true), "0.000003");
    EXPECT_EQ(SentNumberText(std::nan(""), 6), "nan");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(SentNumberShown(double(55.7512f)), "55,7512");
    QLocale::setDefault(QLocale::c());
}

} // namespace
