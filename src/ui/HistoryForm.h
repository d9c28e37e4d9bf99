#pragma once
// The history window over the records store: the device and period chosen above five pages
// (devices, records, readings, map, events). Only the controls and their captions are built here;
// history/HistoryView fills them.
#include <QWidget>

class QComboBox;
class QCPGraph;
class QCPTextElement;
class QCustomPlot;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class TTextTable;

class THistoryForm : public QWidget {
    Q_OBJECT
  public:
    explicit THistoryForm(QWidget* parent = nullptr);

    QLabel *DeviceLabel, *FromLabel, *ToLabel, *KindLabel;
    QComboBox* DeviceBox;
    QDateEdit *FromDate, *ToDate; // the minimum date reads "—": that end is open
    QPushButton *TodayButton, *WeekButton, *MonthButton, *AllButton;
    QComboBox* KindBox; // every kind, then the four kinds in their order
    QPushButton* ExportButton;
    QPushButton* ReportButton; // the chosen unit's service report over the period

    QTabWidget* Tabs;
    QWidget *DevicesPage, *RecordsPage, *ReadingsPage, *MapPage, *EventsPage;
    QTableView* DevicesView;
    TTextTable* Devices;
    QTableView* RecordsView;
    TTextTable* Records;
    QTableView* StatisticsView;
    TTextTable* Statistics;
    QCustomPlot* RecordsChart; // one graph and value axis per kind
    QCustomPlot* ReadingsChart;
    QCPGraph* ReadingsGraph;
    QLabel* MapSessionLabel;
    QComboBox* MapSessionBox; // every session, then each one alone (history/ fills it)
    QCustomPlot* MapChart;    // its legend, right of the plot: the dose-rate bands and sessions
    QCPTextElement* MapLegendTitle; // above the legend: the threshold the bands are made of
    QLabel* EventKindLabel;
    QComboBox* EventKindBox; // every kind of event, then each kind (history/ fills it)
    QTableView* EventsView;
    TTextTable* Events;
    QLabel* StatusLabel; // loading, counts, a store's problem

    // The fixed captions in the operator's language.
    void Retranslate();
};
