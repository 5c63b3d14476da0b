#pragma once

#include "platform/core/Published.h"
#include "settings/PickerOption.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QSignalBlocker>

#include <functional>

class QCheckBox;

// Ties one control to one stored value: the control shows every published value (without
// writing it back) and writes the user's change at once. A value the control does not offer
// selects nothing and changes nothing. The returned subscription must live no longer than the
// control; the store must outlive both.
namespace SettingsBinding {

Subscription toggle(QCheckBox *box, Published<bool> &value);

// A picker over one field of a stored value: `read` takes the field out, `write` stores a
// chosen option (for a field, the whole value with that one field replaced).
template <typename T, typename S>
Subscription picker(QComboBox *combo, QList<PickerOption<T>> options, Published<S> &source,
                    std::function<T(const S &)> read, std::function<void(const T &)> write)
{
    {
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (const PickerOption<T> &option : options)
            combo->addItem(option.label);
    }
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [options, write](int index) {
        if (index >= 0 && index < options.size())
            write(options[index].value);
    });
    return source.subscribe([combo, options, read](const S &stored) {
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(optionIndex(options, read(stored)));
    });
}

template <typename T>
Subscription picker(QComboBox *combo, QList<PickerOption<T>> options, Published<T> &value)
{
    return picker<T, T>(
        combo, std::move(options), value, [](const T &stored) { return stored; },
        [&value](const T &chosen) { value = chosen; });
}

// Radio buttons already added to the group with the ids 0, 1, … in the order of the options.
template <typename T, typename S>
Subscription radioGroup(QButtonGroup *group, QList<PickerOption<T>> options, Published<S> &source,
                        std::function<T(const S &)> read, std::function<void(const T &)> write)
{
    QObject::connect(group, &QButtonGroup::idToggled, group, [options, write](int id, bool checked) {
        if (checked && id >= 0 && id < options.size())
            write(options[id].value);
    });
    return source.subscribe([group, options, read](const S &stored) {
        const QSignalBlocker quiet(group);
        const int index = optionIndex(options, read(stored));
        if (QAbstractButton *button = group->button(index)) {
            button->setChecked(true);
            return;
        }
        // An exclusive group cannot uncheck its last button.
        group->setExclusive(false);
        for (QAbstractButton *button : group->buttons())
            button->setChecked(false);
        group->setExclusive(true);
    });
}

template <typename T>
Subscription radioGroup(QButtonGroup *group, QList<PickerOption<T>> options, Published<T> &value)
{
    return radioGroup<T, T>(
        group, std::move(options), value, [](const T &stored) { return stored; },
        [&value](const T &chosen) { value = chosen; });
}

} // namespace SettingsBinding
