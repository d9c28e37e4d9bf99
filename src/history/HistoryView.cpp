#include "history/HistoryView.h"
#include "history/HistoryState.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "archive/ArchiveText.h"
#include "base/Clock.h"
#include "base/Language.h"
#include "store/StoreRecorder.h"
#include "store/StoreRun.h"
#include "ui/ContextMenu.h"
#include "ui/Forms.h"
#include "ui/HistoryForm.h"
#include "ui/TextTable.h"
#include "ui/Widgets.h"

THistoryState::THistoryState(THistoryForm& form, const QString& storePath)
    : QObject(&form), Form(form), Queries(storePath) {
    setObjectName(QStringLiteral("HistoryState"));
}

THistoryState* StateOf(const THistoryForm& form) {
    return form.findChild<THistoryState*>(QStringLiteral("HistoryState"),
                                          Qt::FindDirectChildrenOnly);
}

namespace {

QString Tr(const char* russian, const char* english) {
    return MenuText(russian, english);
}

// The period the date fields say; the minimum date is an open end.
THistoryPeriod PeriodOfFields(const THistoryForm& f) {
    THistoryPeriod p;
    if (f.FromDate->date() != f.FromDate->minimumDate()) p.From = f.FromDate->date();
    if (f.ToDate->date() != f.ToDate->minimumDate()) p.To = f.ToDate->date();
    return p;
}

} // namespace

void ShowStatus(THistoryState& s) {
    QString text;
    if (s.Waiting > 0)
        text = Tr("Чтение хранилища…", "Reading the store…");
    else if (!s.Problem.Empty())
        text = s.Problem.Text(LanguageIndex == 1);
    else
        text =
            Tr("Записей: %1, показаний: %2, событий: %3", "Records: %1, readings: %2, events: %3")
                .arg(s.Records.size())
                .arg(s.Readings->Size())
                .arg(s.Events.size());
    if (!s.ExportNote.isEmpty() && s.Waiting == 0) text += QStringLiteral(" · ") + s.ExportNote;
    s.Form.StatusLabel->setText(text);
}

namespace {

void Answered(THistoryState& s, const TProblem& problem) {
    --s.Waiting;
    if (!problem.Empty()) s.Problem = problem;
    ShowStatus(s);
}

void AskData(THistoryState& s) {
    const int asked = ++*s.Asked;
    s.Problem = {};
    s.ExportNote.clear();
    const auto device =
        std::find_if(s.Devices.begin(), s.Devices.end(),
                     [&s](const TStoredDevice& d) { return d.Address == s.Device; });
    const std::optional<uint32_t> address = AddressOf(s.Device);
    if (device == s.Devices.end() || !address) {
        s.Stored.clear();
        s.Records.clear();
        s.Statistics.clear();
        s.Points.clear();
        s.Events.clear();
        s.RateThreshold.reset();
        s.Readings = std::make_shared<TDoseSeries>();
        FillRecords(s);
        FillEvents(s);
        DrawRecordsChart(s);
        DrawMap(s);
        DrawReadingsChart(s, true);
        ShowStatus(s);
        return;
    }
    auto stored = std::make_shared<std::vector<TStoredRecord>>();
    auto events = std::make_shared<TDeviceEvents>();
    const TRecordFilter filter = RecordFilterOf(*address, s.Period, s.Kind);
    s.Waiting += 2;
    s.Queries.Ask(
        [filter, stored, events, period = s.Period](TRecordsStore* store, TProblem& problem,
                                                    const THistoryQueries::TStale& stale) {
            if (store && store->Records(filter, *stored, problem) && !stale())
                DeviceEvents(*store, *filter.Address, period, *events, problem, stale);
        },
        &s,
        [&s, stored, events, asked](const TProblem& problem) {
            if (asked == *s.Asked) {
                s.Stored = std::move(*stored);
                s.Records = HistoryRecords(s.Stored);
                s.Statistics = KindStatistics(s.Records);
                s.Points = MapPoints(s.Records);
                s.Events = std::move(events->Shown);
                MarkHeld(s);
                s.EventsMark = events->Newest.value_or(std::numeric_limits<int64_t>::min());
                s.RateThreshold = events->RateThreshold;
                FillRecords(s);
                FillEvents(s);
                DrawRecordsChart(s);
                DrawMap(s);
            }
            Answered(s, problem);
        },
        AskedAfresh(s, asked));
    auto series = std::make_shared<TDoseSeries>();
    auto mark = std::make_shared<TReadingsMark>();
    const auto span = ReadingSpan(s.Period, *device);
    s.Queries.Ask(
        [series, mark, span, a = *address, second = &s.Queries.Second()](
            TRecordsStore* store, TProblem& problem, const THistoryQueries::TStale& stale) {
            if (store)
                LoadReadings(*store, a, span.first, span.second, *series, problem, stale, second,
                             mark.get());
        },
        &s,
        [&s, series, mark, asked](const TProblem& problem) {
            if (asked == *s.Asked) {
                s.Readings = series;
                s.ReadingsMark = *mark;
                s.ReadingsAsked = problem.Empty() ? asked : -1;
                DrawReadingsChart(s, true);
            }
            Answered(s, problem);
        },
        AskedAfresh(s, asked));
    ShowStatus(s);
}

void AskDevices(THistoryState& s) {
    FlushReadings(); // the readings of the last seconds too
    auto devices = std::make_shared<std::vector<TStoredDevice>>();
    ++s.Waiting;
    s.Queries.Ask(
        [devices](TRecordsStore* store, TProblem& problem, const THistoryQueries::TStale&) {
            if (store) store->Devices(*devices, problem);
        },
        &s,
        [&s, devices](const TProblem& problem) {
            s.Devices = std::move(*devices);
            // The device chosen before, else the one seen last.
            if (std::none_of(s.Devices.begin(), s.Devices.end(),
                             [&s](const TStoredDevice& d) { return d.Address == s.Device; })) {
                s.Device.clear();
                int64_t last = INT64_MIN;
                for (const TStoredDevice& d : s.Devices)
                    if (d.LastSeen >= last) {
                        last = d.LastSeen;
                        s.Device = d.Address;
                    }
            }
            FillDevices(s);
            Answered(s, problem);
            AskData(s);
        });
    ShowStatus(s);
}

void SetPeriod(THistoryState& s, const THistoryPeriod& p) {
    THistoryForm& f = s.Form;
    {
        const QSignalBlocker a(f.FromDate), b(f.ToDate);
        f.FromDate->setDate(p.From.value_or(f.FromDate->minimumDate()));
        f.ToDate->setDate(p.To.value_or(f.ToDate->minimumDate()));
    }
    s.Period = PeriodOfFields(f);
    AskData(s);
}

void Preset(THistoryState& s, TPeriodPreset preset) {
    SetPeriod(s, PresetPeriod(preset, QDateTime::fromSecsSinceEpoch(NowSeconds()).date()));
}

void ExportShown(THistoryState& s) {
    const auto device =
        std::find_if(s.Devices.begin(), s.Devices.end(),
                     [&s](const TStoredDevice& d) { return d.Address == s.Device; });
    const auto [from, to] =
        ExportDates(s.Period, s.Records, QDateTime::fromSecsSinceEpoch(NowSeconds()).date());
    const QString path = AskSaveFileName(
        &s.Form,
        QStringLiteral("CSV (*.csv);;JSON (*.json);;GPX (*.gpx);;GeoJSON (*.geojson);;KML (*.kml);;"
                       "N42 (*.n42)"),
        QStringLiteral("csv"),
        ExportFileProposal(device != s.Devices.end() ? device->Label : QString(), s.Device, from,
                           to, QStringLiteral("csv")));
    if (path.isEmpty()) return;
    int skipped = 0;
    const std::string content =
        ExportStoredRecords(ExportFormatOfName(path.toStdString()), s.Stored, skipped);
    if (!WriteFileTelling(path, content)) return;
    s.ExportNote = skipped == 0 ? QString()
                                : Tr("%1 записей с координатами не вошли в файл: невозможная "
                                     "дата или координаты",
                                     "%1 records with coordinates left out of the file: "
                                     "impossible date or coordinates")
                                      .arg(skipped);
    ShowStatus(s);
}

void Relabel(THistoryState& s, int row, const QString& text) {
    const std::optional<uint32_t> address = AddressOf(s.Devices[size_t(row)].Address);
    if (!address) return;
    s.Devices[size_t(row)].Label = text.trimmed();
    ++s.Waiting;
    s.Queries.Write(
        [a = *address, label = text.trimmed()](TRecordsStore* store, TProblem& problem) {
            if (store) store->SetLabel(a, label, problem);
        },
        &s,
        [&s](const TProblem& problem) {
            Answered(s, problem);
            if (!problem.Empty()) ShowMessage(problem.Text(LanguageIndex == 1));
            AskDevices(s);
        });
}

void Retranslate(THistoryState& s) {
    s.Form.Retranslate();
    FillDevices(s);
    FillRecords(s);
    FillEvents(s);
    DrawRecordsChart(s);
    DrawMap(s);
    ShowStatus(s);
}

THistoryForm* MakeWindow(TForm1& form, const QString& storePath) {
    auto* f = new THistoryForm(&form);
    auto* s = new THistoryState(*f, storePath);
    s->Period =
        PresetPeriod(TPeriodPreset::Month, QDateTime::fromSecsSinceEpoch(NowSeconds()).date());
    f->FromDate->setDate(*s->Period.From);
    f->ToDate->setDate(*s->Period.To);
    PrepareHistoryCharts(*s);
    f->Devices->EditableColumn = 0;
    f->Devices->Edited = [s](int row, const QString& text) {
        Relabel(*s, row, text);
        return true;
    };
    QObject::connect(f->DeviceBox, qOverload<int>(&QComboBox::currentIndexChanged), s, [s] {
        s->Device = s->Form.DeviceBox->currentData().toString();
        AskData(*s);
    });
    QObject::connect(f->DevicesView, &QTableView::clicked, s, [s](const QModelIndex& index) {
        s->Form.DeviceBox->setCurrentIndex(index.row());
    });
    for (QDateEdit* edit : {f->FromDate, f->ToDate})
        QObject::connect(edit, &QDateEdit::dateChanged, s, [s] {
            s->Period = PeriodOfFields(s->Form);
            AskData(*s);
        });
    const std::pair<QPushButton*, TPeriodPreset> presets[] = {
        {f->TodayButton, TPeriodPreset::Today},
        {f->WeekButton, TPeriodPreset::Week},
        {f->MonthButton, TPeriodPreset::Month},
        {f->AllButton, TPeriodPreset::All}};
    for (const auto& [button, preset] : presets)
        QObject::connect(button, &QPushButton::clicked, s, [s, p = preset] { Preset(*s, p); });
    QObject::connect(f->KindBox, qOverload<int>(&QComboBox::currentIndexChanged), s, [s](int i) {
        s->Kind = i > 0 ? std::optional<int>(i - 1) : std::nullopt;
        AskData(*s);
    });
    QObject::connect(f->EventKindBox, qOverload<int>(&QComboBox::currentIndexChanged), s, [s] {
        s->EventKind = s->Form.EventKindBox->currentData().toString();
        FillEvents(*s);
    });
    QObject::connect(f->ExportButton, &QPushButton::clicked, s, [s] { ExportShown(*s); });
    QObject::connect(f->ReportButton, &QPushButton::clicked, s, [s] { MakeReport(*s); });
    SetContextMenu(f->RecordsView, [s] {
        return std::vector<TMenuEntry>{{Tr("Экспорт…", "Export…"), [s] { ExportShown(*s); }}};
    });
    QObject::connect(&form, &TForm1::LanguageApplied, s, [s] { Retranslate(*s); });
    StartFollowing(*s, [s] { AskDevices(*s); });
    return f;
}

} // namespace

THistoryForm* HistoryWindow(TForm1& form) {
    return form.findChild<THistoryForm*>(QStringLiteral("HistoryForm"), Qt::FindDirectChildrenOnly);
}

bool HistoryBusy(const THistoryForm& window) {
    const THistoryState* s = StateOf(window);
    return s && s->Waiting > 0;
}

void History1Click(TForm1& form) {
    const QString path = RunStorePath();
    if (path.isEmpty()) {
        ShowMessage(NoStoreReason().Text(LanguageIndex == 1));
        return;
    }
    THistoryForm* window = HistoryWindow(form);
    if (!window) window = MakeWindow(form, path);
    window->show();
    window->raise();
    window->activateWindow();
    AskDevices(*StateOf(*window));
}

void ConnectHistoryHandlers(TForm1& form) {
    QObject::connect(form.History1, &QAction::triggered, &form, [&form] { History1Click(form); });
}
