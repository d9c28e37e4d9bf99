#include "alarm/AlarmView.h"

#include "alarm/AlarmEdges.h"
#include "alarm/DesktopNotice.h"
#include "base/IniFile.h"
#include "base/Language.h"
#include "link/Catalogue.h"
#include "store/StoreSession.h"
#include "ui/Connect.h"
#include "ui/Forms.h"
#include "ui/LanguageSwitch.h"
#include "ui/Widgets.h"
#include "views/LiveFormat.h"

#include <QJsonObject>

namespace {

TAlarmEdges Edges;
std::function<void(const QString&)> NoteSink;
// A missing notification service is told once a run, not with every alarm.
bool UndeliveredTold = false;

const QString Section = QStringLiteral("Halvex");
const QString Key = QStringLiteral("AlarmNotifications");

bool English() {
    return LanguageIndex == 1;
}

QString AlarmName(TAlarm alarm) {
    if (English())
        return alarm == TAlarm::DoseRate ? QStringLiteral("Dose rate alarm")
                                         : QStringLiteral("Dose alarm");
    return alarm == TAlarm::DoseRate ? QStringLiteral("Тревога по МЭД")
                                     : QStringLiteral("Тревога по ЭД");
}

// "1,23 мкЗв/ч" from a value in uSv(/h); empty for a value the labels would not show either.
QString DoseText(double microSv, bool dose) {
    TDoseText text;
    if (!FormatDoseValue(float(microSv), text)) return {};
    return text.Value + QLatin1Char(' ') + DoseUnitText(text.Unit, dose, English());
}

QString NoticeBody(TAlarm alarm) {
    const bool dose = alarm == TAlarm::Dose;
    const double value = 1e6 * double(dose ? MeasurementData.Dose : MeasurementData.DoseRate);
    const double threshold = dose ? DeviceSettings.DoseThreshold : DeviceSettings.DoseRateThreshold;
    QString body = (dose ? (English() ? QStringLiteral("Dose ") : QStringLiteral("ЭД "))
                         : (English() ? QStringLiteral("Dose rate ") : QStringLiteral("МЭД "))) +
                   DoseText(value, dose);
    // Zero until the device's settings were read.
    if (threshold > 0)
        body += (English() ? QStringLiteral(", threshold ") : QStringLiteral(", порог ")) +
                DoseText(threshold, dose);
    return body;
}

void Notify(TAlarm alarm) {
    SendDesktopNotice(QStringLiteral("⚠ ") + AlarmName(alarm), NoticeBody(alarm),
                      [](bool delivered, const QString& why) {
                          if (delivered || UndeliveredTold) return;
                          UndeliveredTold = true;
                          if (NoteSink)
                              NoteSink(QStringLiteral("alarm notification not shown: %1").arg(why));
                      });
}

void StoreAlarm(TAlarm alarm, const char* state) {
    StoreServiceEvent("alarm", true,
                      {{QStringLiteral("alarm"), QString::fromLatin1(AlarmKey(alarm))},
                       {QStringLiteral("state"), QString::fromLatin1(state)}});
}

} // namespace

void ShowAlarmTitle(TForm1& form) {
    QString title = QStringLiteral("Halvex");
    if (Edges.Any()) {
        QStringList names;
        for (TAlarm alarm : Edges.ActiveAlarms())
            names << AlarmName(alarm);
        title =
            QStringLiteral("⚠ ") + names.join(QStringLiteral(", ")) + QStringLiteral(" — ") + title;
    }
    if (form.windowTitle() != title) form.setWindowTitle(title);
}

void NoteAlarms(TForm1& form) {
    const TAlarmChange change = Edges.Update(MeasurementData.Status);
    for (TAlarm alarm : change.Began) {
        StoreAlarm(alarm, "raised");
        if (form.AlarmNotifications1->isChecked()) Notify(alarm);
    }
    for (TAlarm alarm : change.Ended)
        StoreAlarm(alarm, "cleared");
    ShowAlarmTitle(form);
}

void ForgetAlarms(TForm1& form) {
    Edges = TAlarmEdges();
    ShowAlarmTitle(form);
}

void AlarmNotificationsClick(TForm1& form) {
    const QString path = LanguageFilePath();
    if (!IniWriteString(path, Section, Key,
                        form.AlarmNotifications1->isChecked() ? QStringLiteral("1")
                                                              : QStringLiteral("0")))
        ShowMessage(QStringLiteral("Unable to write to %1").arg(path));
}

void SetAlarmNoteSink(std::function<void(const QString&)> sink) {
    NoteSink = std::move(sink);
    UndeliveredTold = false;
}

void ConnectAlarmHandlers(TForm1& form) {
    form.AlarmNotifications1->setChecked(IniReadInteger(LanguageFilePath(), Section, Key, 1) != 0);
    OnTrigger(form, form.AlarmNotifications1, AlarmNotificationsClick);
}
