#pragma once

#include "platform/core/EnumTable.h"

#include <QList>
#include <QString>

// One row of a settings picker or radio group: the text shown and the value it stands for.
template <typename T>
struct PickerOption {
    QString label;
    T value;
    bool operator==(const PickerOption &) const = default;
};

// The row of that value; -1 when no row offers it (a stored value the picker does not know).
template <typename T>
int optionIndex(const QList<PickerOption<T>> &options, const T &value)
{
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (options[i].value == value)
            return int(i);
    }
    return -1;
}

// One row per case in declaration order, each the case's display name verbatim.
template <typename E>
QList<PickerOption<E>> enumOptions()
{
    QList<PickerOption<E>> options;
    for (const E value : allCases<E>())
        options.push_back({displayName(value), value});
    return options;
}
