#pragma once
// A problem told to the operator, in both languages; the layer that shows it picks one.
#include <QString>

struct TProblem {
    QString Russian, English;
    bool Empty() const { return English.isEmpty(); }
    const QString& Text(bool english) const { return english ? English : Russian; }
};
