#include "connection/PortState.h"

#include "base/Language.h"
#include "connection/Discovery.h"
#include "link/SerialLink.h"
#include "ui/Forms.h"

namespace {

QString PortTooltip;        // what the tooltip says of the port
TProblem ShareProblem;   // pushing to the shared store, while it fails
TProblem PublishProblem; // publishing to the MQTT broker, while it fails

void SetTooltip(TForm1& form, const QString& port) {
    PortTooltip = port;
    QString text = port;
    for (const TProblem* problem : {&ShareProblem, &PublishProblem})
        if (!problem->Empty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) +
                    problem->Text(LanguageIndex == 1);
    form.StatusBar1->Panel(3)->setToolTip(text);
}

QString PortText(uint8_t n) {
    return QStringLiteral("COM%1").arg(n);
}

void SetPanel(TForm1& form, const QString& text, const QString& tooltip) {
    form.StatusBar1->SetPanelText(3, text);
    SetTooltip(form, tooltip);
}

// Russian for any index but English: a tooltip is never left blank.
QString LostTooltip() {
    QString text = LanguageIndex == 1 ? QStringLiteral("Port lost, reconnecting…")
                                      : QStringLiteral("Порт потерян, переподключение…");
    if (!LastOpenProblem.Empty()) text += QLatin1Char('\n') + OpenProblemText();
    return text;
}

void ShowPortLost(TForm1& form) {
    SetPanel(form, PortText(PortNumber) + QLatin1Char('?'), LostTooltip());
}

} // namespace

void ShowPortFound(TForm1& form, uint8_t n) {
    MarkPortInUse();
    SetPanel(form, PortText(n), QString::fromStdString(PortDescription(n)));
}

void ShowNoPort(TForm1& form, const QString& reasons) {
    MarkPortInUse();
    SetPanel(form, QStringLiteral("---"), reasons);
}

void ShowSearchProblems(TForm1& form, const QString& reasons) {
    SetTooltip(form, reasons);
}

void ShowShareProblem(TForm1& form, const TProblem& problem) {
    ShareProblem = problem;
    SetTooltip(form, PortTooltip);
}

void ShowPublishProblem(TForm1& form, const TProblem& problem) {
    PublishProblem = problem;
    SetTooltip(form, PortTooltip);
}

void CheckPortBeforeTick(TForm1& form) {
    if (PortNumber == 0) return;
    // Refreshed at every tick while lost, so that it follows a change of language.
    if (KeepPortBeforeStep(PortNumber) == TPortChange::Lost) ShowPortLost(form);
}

void CheckPortAfterExchange(TForm1& form) {
    if (PortNumber == 0) return;
    switch (KeepPortAfterExchange()) {
    case TPortChange::Back:
        ShowPortFound(form, PortNumber);
        break;
    case TPortChange::Lost:
        ShowPortLost(form);
        break;
    case TPortChange::Unchanged:
        break;
    }
}
