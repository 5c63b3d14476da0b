#include "settings/SettingsBinding.h"

#include <QCheckBox>

namespace SettingsBinding {

Subscription toggle(QCheckBox *box, Published<bool> &value)
{
    QObject::connect(box, &QCheckBox::toggled, box, [&value](bool checked) { value = checked; });
    return value.subscribe([box](bool stored) {
        const QSignalBlocker quiet(box);
        box->setChecked(stored);
    });
}

} // namespace SettingsBinding
