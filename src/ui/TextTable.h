#pragma once
// A table of texts that asks for each cell when it is drawn, so that tens of thousands of rows
// cost nothing until they are seen and a language switch only resets the model. One column may
// be edited; the edit goes to a callback that decides whether it is kept.
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>

class TTextTable : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // New rows, headers or texts: every view of the model reads them again.
    void Show(QStringList headers, int rows, std::function<QString(int row, int col)> text);
    // The column the operator may edit (-1: none), and what is done with an edit.
    int EditableColumn = -1;
    std::function<bool(int row, const QString& text)> Edited;

    QString Text(int row, int col) const { return text_ ? text_(row, col) : QString(); }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  private:
    QStringList headers_;
    int rows_ = 0;
    std::function<QString(int, int)> text_;
};
