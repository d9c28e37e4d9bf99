#include "ui/HistoryForm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <qcustomplot.h>

#include "ui/ContextMenu.h"
#include "ui/FormParts.h"
#include "ui/TextTable.h"
#include "ui/TimeTicker.h"

namespace {

template <class T> T* Named(T* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

QTableView* MakeTable(QWidget* parent, const char* name, TTextTable*& model) {
    auto* view = Named(new QTableView(parent), name);
    model = new TTextTable(view);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->verticalHeader()->setVisible(false);
    view->horizontalHeader()->setStretchLastSection(true);
    // Columns fit the rows in view and a hundred around them: every row of a column has the same
    // form, and measuring a thousand rows' texts (the toolkit's default) held the window up for
    // 50 ms whenever a long list of records came in.
    view->horizontalHeader()->setResizeContentsPrecision(100);
    view->setWordWrap(false);
    return view;
}

QCustomPlot* MakeChart(QWidget* parent, const char* name) {
    auto* chart = Named(new QCustomPlot(parent), name);
    StyleChart(chart);
    chart->setMinimumHeight(160);
    return chart;
}

QDateEdit* MakeDate(QWidget* parent, const char* name) {
    auto* edit = Named(new QDateEdit(parent), name);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    edit->setMinimumDate(QDate(2000, 1, 1));
    edit->setSpecialValueText(QStringLiteral("—"));
    edit->setDate(edit->minimumDate());
    return edit;
}

} // namespace

THistoryForm::THistoryForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HistoryForm"));
    resize(1000, 660);
    auto* top = new QHBoxLayout;
    DeviceLabel = Named(new QLabel(this), "DeviceLabel");
    DeviceBox = Named(new QComboBox(this), "DeviceBox");
    DeviceBox->setMinimumContentsLength(14);
    DeviceBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FromLabel = Named(new QLabel(this), "FromLabel");
    FromDate = MakeDate(this, "FromDate");
    ToLabel = Named(new QLabel(this), "ToLabel");
    ToDate = MakeDate(this, "ToDate");
    TodayButton = Named(new QPushButton(this), "TodayButton");
    WeekButton = Named(new QPushButton(this), "WeekButton");
    MonthButton = Named(new QPushButton(this), "MonthButton");
    AllButton = Named(new QPushButton(this), "AllButton");
    KindLabel = Named(new QLabel(this), "KindLabel");
    KindBox = Named(new QComboBox(this), "KindBox");
    for (int i = 0; i < 5; ++i)
        KindBox->addItem(QString());
    ExportButton = Named(new QPushButton(this), "ExportButton");
    ReportButton = Named(new QPushButton(this), "ReportButton");
    for (QWidget* w : std::initializer_list<QWidget*>{DeviceLabel, DeviceBox, FromLabel, FromDate,
                                                      ToLabel, ToDate, TodayButton, WeekButton,
                                                      MonthButton, AllButton, KindLabel, KindBox})
        top->addWidget(w);
    top->addStretch(1);
    top->addWidget(ExportButton);
    top->addWidget(ReportButton);

    Tabs = Named(new QTabWidget(this), "Tabs");
    auto page = [this](const char* name) {
        auto* w = Named(new QWidget, name);
        Tabs->addTab(w, QString());
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(4, 4, 4, 4);
        return w;
    };
    DevicesPage = page("DevicesPage");
    RecordsPage = page("RecordsPage");
    ReadingsPage = page("ReadingsPage");
    MapPage = page("MapPage");
    EventsPage = page("EventsPage");

    DevicesView = MakeTable(DevicesPage, "DevicesView", Devices);
    DevicesPage->layout()->addWidget(DevicesView);

    auto* split = Named(new QSplitter(Qt::Vertical, RecordsPage), "RecordsSplitter");
    RecordsView = MakeTable(split, "RecordsView", Records);
    StatisticsView = MakeTable(split, "StatisticsView", Statistics);
    StatisticsView->setSelectionMode(QAbstractItemView::NoSelection);
    RecordsChart = MakeChart(split, "RecordsChart");
    RecordsChart->xAxis->setTicker(QSharedPointer<TTimeTicker>::create());
    split->addWidget(RecordsView);
    split->addWidget(StatisticsView);
    split->addWidget(RecordsChart);
    StatisticsView->setMinimumHeight(112); // the header and four kinds
    split->setSizes({200, 120, 270});
    RecordsPage->layout()->addWidget(split);

    ReadingsChart = MakeChart(ReadingsPage, "ReadingsChart");
    ReadingsGraph = AddPointLine(ReadingsChart, QColor(0, 0, 200), false);
    ReadingsChart->xAxis->setTicker(QSharedPointer<TTimeTicker>::create(ReadingsGraph));
    ReadingsPage->layout()->addWidget(ReadingsChart);

    auto* sessions = new QHBoxLayout;
    MapSessionLabel = Named(new QLabel(MapPage), "MapSessionLabel");
    MapSessionBox = Named(new QComboBox(MapPage), "MapSessionBox");
    MapSessionBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    sessions->addWidget(MapSessionLabel);
    sessions->addWidget(MapSessionBox);
    sessions->addStretch(1);
    static_cast<QVBoxLayout*>(MapPage->layout())->addLayout(sessions);
    MapChart = MakeChart(MapPage, "MapChart");
    // The legend beside the plot, never over its points.
    auto* legendCell = new QCPLayoutGrid;
    MapChart->plotLayout()->addElement(0, 1, legendCell);
    MapChart->plotLayout()->setColumnStretchFactor(1, 0.001);
    MapLegendTitle = new QCPTextElement(MapChart, QString(), UiFont(10, true));
    MapLegendTitle->setTextFlags(Qt::AlignLeft | Qt::TextWordWrap);
    legendCell->addElement(0, 0, MapLegendTitle);
    legendCell->addElement(1, 0, MapChart->legend);
    legendCell->addElement(2, 0, new QCPLayoutElement(MapChart)); // the height left below
    legendCell->setMargins(QMargins(0, 10, 6, 10));
    legendCell->setRowSpacing(2);
    legendCell->setRowStretchFactors({0.001, 0.001, 1});
    MapChart->legend->setVisible(true);
    MapChart->legend->setFont(UiFont(10));
    MapChart->legend->setIconSize(12, 12);
    MapChart->legend->setBorderPen(Qt::NoPen);
    MapChart->legend->setFillOrder(QCPLayoutGrid::foRowsFirst);
    MapChart->legend->setLayer(QStringLiteral("legend"));
    MapPage->layout()->addWidget(MapChart);

    auto* eventKinds = new QHBoxLayout;
    EventKindLabel = Named(new QLabel(EventsPage), "EventKindLabel");
    EventKindBox = Named(new QComboBox(EventsPage), "EventKindBox");
    eventKinds->addWidget(EventKindLabel);
    eventKinds->addWidget(EventKindBox);
    eventKinds->addStretch(1);
    static_cast<QVBoxLayout*>(EventsPage->layout())->addLayout(eventKinds);
    EventsView = MakeTable(EventsPage, "EventsView", Events);
    EventsPage->layout()->addWidget(EventsView);

    StatusLabel = Named(new QLabel(this), "StatusLabel");
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(Tabs, 1);
    all->addWidget(StatusLabel);
    Retranslate();
}

void THistoryForm::Retranslate() {
    setWindowTitle(MenuText("История — Halvex", "History — Halvex"));
    DeviceLabel->setText(MenuText("Прибор", "Device"));
    FromLabel->setText(MenuText("с", "from"));
    ToLabel->setText(MenuText("по", "to"));
    const QString open = MenuText("Без даты («—») этот край периода открыт",
                                  "Without a date (\"—\") this end of the period is open");
    FromDate->setToolTip(open);
    ToDate->setToolTip(open);
    TodayButton->setText(MenuText("Сегодня", "Today"));
    WeekButton->setText(MenuText("7 дней", "7 days"));
    MonthButton->setText(MenuText("30 дней", "30 days"));
    AllButton->setText(MenuText("Всё", "All"));
    KindLabel->setText(MenuText("Величина", "Kind"));
    const char* const kinds[5][2] = {{"Все", "All kinds"},
                                     {"МЭД", "Dose rate"},
                                     {"Объёмная активность", "Volume activity"},
                                     {"Поток бета", "Beta flux"},
                                     {"Поток альфа", "Alpha flux"}};
    for (int i = 0; i < 5; ++i)
        KindBox->setItemText(i, MenuText(kinds[i][0], kinds[i][1]));
    ExportButton->setText(MenuText("Экспорт…", "Export…"));
    ReportButton->setText(MenuText("Отчёт…", "Report…"));
    ReportButton->setToolTip(MenuText("Сервисный отчёт о выбранном приборе за период: PDF или HTML",
                                      "The chosen unit's service report over the period: PDF or "
                                      "HTML"));
    ExportButton->setToolTip(
        MenuText("Записи периода: CSV, JSON, GPX, GeoJSON, KML или N42 по "
                 "расширению имени файла",
                 "The period's records: CSV, JSON, GPX, GeoJSON, KML or N42 by "
                 "the file name's extension"));
    const char* const tabs[5][2] = {{"Приборы", "Devices"},
                                    {"Записи", "Records"},
                                    {"Показания", "Readings"},
                                    {"Карта", "Map"},
                                    {"События", "Events"}};
    for (int i = 0; i < 5; ++i)
        Tabs->setTabText(i, MenuText(tabs[i][0], tabs[i][1]));
    EventKindLabel->setText(MenuText("События", "Events"));
    ReadingsChart->yAxis->setLabel(MenuText("МЭД, мкЗв/ч", "Dose rate, uSv/h"));
    MapChart->xAxis->setLabel(MenuText("Долгота, °", "Longitude, °"));
    MapChart->yAxis->setLabel(MenuText("Широта, °", "Latitude, °"));
    MapSessionLabel->setText(MenuText("Сеанс", "Session"));
    for (QCustomPlot* chart : {RecordsChart, ReadingsChart, MapChart})
        chart->replot(QCustomPlot::rpQueuedReplot);
}
