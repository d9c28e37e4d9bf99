#include "app/Wiring.h"
#include "alarm/AlarmView.h"

#include <QApplication>
#include <QPointer>
#include <qcustomplot.h>

#include "archive/ArchiveView.h"
#include "base/Language.h"
#include "connection/ConnectionWiring.h"
#include "connection/PortState.h"
#include "history/HistoryView.h"
#include "link/ObjectRequests.h"
#include "publish/PublishSession.h"
#include "settings/SettingsWiring.h"
#include "store/StoreRun.h"
#include "store/StoreWiring.h"
#include "ui/Forms.h"
#include "ui/LanguageSwitch.h"
#include "ui/SavedSink.h"
#include "ui/Widgets.h"
#include "views/DoseView.h"
#include "views/ViewWiring.h"

namespace {

std::function<void(const QString&)> ShareNote;

} // namespace

void SetShareNoteSink(std::function<void(const QString&)> sink) {
    ShareNote = std::move(sink);
}

void WireMainWindow(TForm1& form) {
    // The store follows the window's reads, commands and polling, open or not.
    WireStore();
    ConnectConnectionHandlers(form);
    ConnectLanguageHandlers(form);
    ConnectSettingsHandlers(form);
    ConnectArchiveHandlers(form);
    ConnectViewHandlers(form);
    ConnectAlarmHandlers(form);
    ConnectHistoryHandlers(form);

    // Tests create and destroy main windows; a request after that must not reach a dead one.
    SetStatusSink(LanguageSink([bar = QPointer<TStatusBar>(form.StatusBar1)](const QString& text) {
        if (bar) bar->SetPanelText(0, text);
    }));

    SetSavedSink([bar = QPointer<TStatusBar>(form.StatusBar1)](const QString& text,
                                                               const QString& fullPath) {
        if (!bar) return;
        bar->SetPanelText(0, text);
        bar->Panel(0)->setToolTip(fullPath);
    });

    // Told on the pushing thread, shown on the window's, once per outage: never a message box,
    // the operator is not interrupted for the server.
    SetShareSink([form = QPointer<TForm1>(&form)](const TProblem& problem) {
        QMetaObject::invokeMethod(qApp, [form, problem] {
            if (ShareNote)
                ShareNote(problem.Empty()
                              ? QStringLiteral("pushing to the shared records store works again")
                              : problem.English);
            if (form) ShowShareProblem(*form, problem);
        });
    });

    SetPublishSink([form = QPointer<TForm1>(&form)](const TProblem& problem) {
        QMetaObject::invokeMethod(qApp, [form, problem] {
            if (ShareNote)
                ShareNote(problem.Empty() ? QStringLiteral("publishing to MQTT works again")
                                          : problem.English);
            if (form) ShowPublishProblem(*form, problem);
        });
    });

    RefreshDoseChart(form); // the time axis shows the present until the first point
    form.Chart1->replot();
    form.Chart2->replot();
    form.Chart4->replot();

    FormCreate(form);

    form.Timer1->start();
    form.Timer2->start();
    form.adjustSize();
    CentreOnScreen(&form);
}

void WireConnectDialog(TForm2& form) {
    ConnectConnectionHandlers(form);
}

void CreateForms() {
    PrepareApplication();
    Form1 = new TForm1;
    WireMainWindow(*Form1);
    Form2 = new TForm2;
    WireConnectDialog(*Form2);
    Form3 = new TForm3;
    Form4 = new TForm4;
    Form5 = new TForm5;
    Form6 = new TForm6;
    Form1->ConnectDialog = Form2;
    Form1->About[0] = Form3;
    Form1->About[1] = Form4;
    Form1->Splash[0] = Form5;
    Form1->Splash[1] = Form6;
    Form1->show();
}
