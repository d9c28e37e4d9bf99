#include "ui/TextTable.h"

void TTextTable::Show(QStringList headers, int rows, std::function<QString(int, int)> text) {
    beginResetModel();
    headers_ = std::move(headers);
    rows_ = rows;
    text_ = std::move(text);
    endResetModel();
}

int TTextTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TTextTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant TTextTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return Text(index.row(), index.column());
}

QVariant TTextTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return headers_.value(section);
    return section + 1;
}

Qt::ItemFlags TTextTable::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == EditableColumn && Edited) f |= Qt::ItemIsEditable;
    return f;
}

bool TTextTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != EditableColumn || !Edited) return false;
    if (!Edited(index.row(), value.toString())) return false;
    emit dataChanged(index, index);
    return true;
}
