#include "alarm/AlarmView.h"

#include "alarm/AlarmEpisodes.h"
#include "alarm/AlarmText.h"
#include "alarm/DesktopNotice.h"
#include "base/IniFile.h"
#include "base/Language.h"
#include "base/ServiceEvents.h"
#include "link/Catalogue.h"
#include "ui/Connect.h"
#include "ui/Forms.h"
#include "ui/LanguageSwitch.h"
#include "ui/Widgets.h"

#include <QCoreApplication>
#include <map>

namespace {

const QString Section = QStringLiteral("Halvex");
const QString Key = QStringLiteral("AlarmNotifications");
const QString ClearKey = QStringLiteral("AlarmClearSeconds");

int ClearSeconds = 60;
TAlarmEpisodes Episodes;
std::function<void(const QString&)> NoteSink;
// A missing notification service is told once a run, not with every alarm.
bool UndeliveredTold = false;

// The one desktop notification of an episode, kept until its last text went to the desktop.
struct TNotice {
    quint32 Id = 0;       // the desktop's, once it answered the start
    bool Waiting = true;  // the start was sent, its id not yet known
    bool Due = false;     // `Latest` waits for that id
    bool Over = false;    // `Latest` is the episode's end: the last text it gets
    bool Closing = false; // notifications turned off before its id was known
    TDesktopNotice Latest;
};
std::map<int, TNotice> Notices; // by the episode's serial number
int Serial = 0;
int Current[2] = {0, 0}; // each alarm's open episode with a notification; 0 none

int& CurrentOf(TAlarm alarm) {
    return Current[alarm == TAlarm::DoseRate ? 0 : 1];
}

bool English() {
    return LanguageIndex == 1;
}

void Undelivered(bool delivered, const QString& why) {
    if (delivered || UndeliveredTold) return;
    UndeliveredTold = true;
    if (NoteSink) NoteSink(QStringLiteral("alarm notification not shown: %1").arg(why));
}

void SendLatest(int serial) {
    TNotice& n = Notices[serial];
    n.Due = false;
    ShowDesktopNotice(n.Id, n.Latest, [](bool delivered, const QString& why, quint32) {
        Undelivered(delivered, why);
    });
    if (n.Over) Notices.erase(serial);
}

void NotifyStart(TAlarm alarm, const TAlarmEpisode& e) {
    const int serial = ++Serial;
    CurrentOf(alarm) = serial;
    const TAlarmNoticeText text = AlarmNoticeText(e, true, English());
    TNotice& n = Notices[serial];
    n.Latest = {text.Summary, text.Body, true};
    ShowDesktopNotice(0, n.Latest, [serial](bool delivered, const QString& why, quint32 id) {
        Undelivered(delivered, why);
        const auto it = Notices.find(serial);
        if (it == Notices.end()) return; // forgotten meanwhile
        it->second.Waiting = false;
        it->second.Id = delivered ? id : 0;
        if (it->second.Closing) CloseDesktopNotice(it->second.Id);
        if (!it->second.Id || it->second.Closing || (it->second.Over && !it->second.Due))
            Notices.erase(it);
        else if (it->second.Due)
            SendLatest(serial);
    });
}

// The episode's notification shows `text` now, or as soon as the desktop named it; an episode
// without one (not delivered, notifications off at its start) shows nothing.
void NotifyUpdate(TAlarm alarm, const TAlarmNoticeText& text, bool over) {
    const int serial = CurrentOf(alarm);
    if (over) CurrentOf(alarm) = 0;
    const auto it = Notices.find(serial);
    if (serial == 0 || it == Notices.end()) return;
    TNotice& n = it->second;
    // A dose alarm's dose rises with every reading, mostly below the digits shown.
    if (!over && n.Latest.summary == text.Summary && n.Latest.body == text.Body) return;
    n.Latest = {text.Summary, text.Body, false};
    n.Over = over;
    if (n.Waiting)
        n.Due = true;
    else
        SendLatest(serial);
}

void ForgetNotices() {
    Notices.clear();
    Current[0] = Current[1] = 0;
}

void AnnounceEpisode(const TAlarmEpisode& e) {
    AnnounceService({QStringLiteral("alarm"), true, AlarmEventDetails(e), e.Start, {}, {}});
}

} // namespace

void ShowAlarmTitle(TForm1& form) {
    QString title = QStringLiteral("Halvex");
    if (Episodes.Any()) {
        QStringList names;
        for (TAlarm alarm : Episodes.ActiveAlarms())
            names << AlarmName(alarm, English());
        title =
            QStringLiteral("⚠ ") + names.join(QStringLiteral(", ")) + QStringLiteral(" — ") + title;
    }
    if (form.windowTitle() != title) form.setWindowTitle(title);
}

void NoteAlarms(TForm1& form) {
    const TAlarmReading reading{MeasurementData.Status, 1e6 * double(MeasurementData.DoseRate),
                                1e6 * double(MeasurementData.Dose),
                                double(DeviceSettings.DoseRateThreshold),
                                double(DeviceSettings.DoseThreshold)};
    const TEpisodeChange change = Episodes.Update(reading);
    const bool notify = form.AlarmNotifications1->isChecked();
    for (TAlarm alarm : change.Began)
        if (notify) NotifyStart(alarm, Episodes.Episode(alarm));
    for (TAlarm alarm : change.Rose)
        NotifyUpdate(alarm, AlarmNoticeText(Episodes.Episode(alarm), false, English()), false);
    for (const TAlarmEpisode& e : change.Ended) {
        AnnounceEpisode(e);
        NotifyUpdate(e.Alarm, AlarmOverText(e, English()), true);
    }
    ShowAlarmTitle(form);
}

void ForgetAlarms(TForm1& form) {
    Episodes = TAlarmEpisodes(ClearSeconds);
    ForgetNotices();
    ShowAlarmTitle(form);
}

void EndAlarms(TForm1& form) {
    for (const TAlarmEpisode& e : Episodes.EndAll())
        AnnounceEpisode(e);
    ShowAlarmTitle(form);
}

void AlarmNotificationsClick(TForm1& form) {
    const bool on = form.AlarmNotifications1->isChecked();
    // Turned off during an alarm: its notification goes, and no update follows.
    if (!on) {
        for (auto it = Notices.begin(); it != Notices.end();) {
            CloseDesktopNotice(it->second.Id);
            it->second.Closing = it->second.Waiting;
            it = it->second.Waiting ? std::next(it) : Notices.erase(it);
        }
        Current[0] = Current[1] = 0;
    }
    const QString path = LanguageFilePath();
    if (!IniWriteString(path, Section, Key, on ? QStringLiteral("1") : QStringLiteral("0")))
        ShowMessage(QStringLiteral("Unable to write to %1").arg(path));
}

void SetAlarmNoteSink(std::function<void(const QString&)> sink) {
    NoteSink = std::move(sink);
    UndeliveredTold = false;
}

void ConnectAlarmHandlers(TForm1& form) {
    const QString path = LanguageFilePath();
    form.AlarmNotifications1->setChecked(IniReadInteger(path, Section, Key, 1) != 0);
    const int clear = IniReadInteger(path, Section, ClearKey, 60);
    ClearSeconds = clear >= 0 ? clear : 60;
    ForgetAlarms(form);
    OnTrigger(form, form.AlarmNotifications1, AlarmNotificationsClick);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &form, [&form] { EndAlarms(form); });
}
