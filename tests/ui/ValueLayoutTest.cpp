// The value labels of the live tabs with the longest texts the views can write: nothing is cut off
// and nothing overlaps, in either language.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>

#include "UiTestSupport.h"
#include "tests/support/MainFormTest.h"
#include "ui/Forms.h"
#include "ui/LanguageSwitch.h"

namespace {

class ValueLayout : public ::testing::Test {
  protected:
    void SetUp() override { EnsureForms(); }
};

// Every dose rate and dose the formats can write shows whole, its unit beside it and everything
// after it before the buttons.
TEST_F(ValueLayout, DoseValuesShowWholeWithTheirUnitBesideThem) {
    const char* values[] = {"- - -",         "0,123",          "10.000",        "-0.123",
                            "1000.0",        "1000000.0",      "-12345678.000", "-88888888.000",
                            "-3.4028235E38", "-8.8888888E-38", "-INF",          "NAN"};
    const struct {
        QLabel *value, *unit;
        const char* unitText;
        QWidget* last;
    } rows[] = {{Form1->Label2, Form1->Label3, "мкЗв/ч", Form1->Label4},
                {Form1->Label6, Form1->Label7, "mSv", Form1->Label7}};
    Form1->Image1->show();
    Form1->Label4->setText(QStringLiteral("100%"));
    for (const auto& row : rows)
        for (const char* text : values) {
            SCOPED_TRACE(row.value->objectName().toStdString() + " " + text);
            row.value->setText(QString::fromUtf8(text));
            row.unit->setText(QString::fromUtf8(row.unitText));
            QCoreApplication::sendPostedEvents();
            EXPECT_LE(row.value->sizeHint().width(), row.value->width());
            const int valueEnd =
                row.value->x() + row.value->fontMetrics().horizontalAdvance(row.value->text());
            EXPECT_LT(valueEnd, row.unit->x());
            EXPECT_LE(row.unit->x() - valueEnd, 70); // beside it, not across the panel
            EXPECT_LE(row.unit->sizeHint().width(), row.unit->width());
            const QRect last(row.last->mapTo(Form1->Panel1, QPoint(0, 0)), row.last->size());
            EXPECT_LT(last.left() + row.last->sizeHint().width(), Form1->CheckBox1->x());
        }
}

// The battery captions, also the ones a battery update writes, end before their values, and the
// longest values end inside their box, in both languages.
TEST_F(ValueLayout, BatteryCaptionsAndValuesDoNotOverlap) {
    for (int lang = 0; lang < 2; ++lang) {
        if (lang == 0)
            N4Click(*Form1);
        else
            English1Click(*Form1);
        QLabel* captions[] = {Form1->Label10, Form1->Label11, Form1->Label12, Form1->Label13,
                              Form1->Label14, Form1->Label20, Form1->Label21, Form1->Label22,
                              Form1->Label23, Form1->Label24};
        QLabel* values[] = {Form1->Label15, Form1->Label16, Form1->Label17, Form1->Label18,
                            Form1->Label19, Form1->Label25, Form1->Label26, Form1->Label27,
                            Form1->Label28, Form1->Label29};
        for (int i = 0; i < 10; ++i) {
            QLabel* caption = captions[i];
            QLabel* value = values[i];
            SCOPED_TRACE(caption->objectName().toStdString() + " " + std::to_string(lang));
            QStringList texts{caption->text()};
            if (i % 5 == 3)
                texts << "Current consumption:" << QString::fromUtf8("Ток потребления:");
            for (const QString& text : texts) {
                const QFontMetrics fm = caption->fontMetrics();
                EXPECT_LT(caption->x() + fm.horizontalAdvance(text), value->x())
                    << text.toStdString();
            }
            const QString longest =
                i % 5 == 2 ? (lang ? "1193046 hr 59 min" : QString::fromUtf8("1193046 час 59 мин"))
                           : value->text();
            EXPECT_LE(value->x() + value->fontMetrics().horizontalAdvance(longest),
                      value->parentWidget()->width());
        }
    }
    N4Click(*Form1);
}

} // namespace
