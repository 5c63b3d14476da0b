#pragma once

#include "settings/PickerOption.h"

#include <QString>

// What the Privacy tab offers and which notice the learning switch shows.
struct PrivacyTabModel {
    // Days; 0 keeps entries without limit.
    static QList<PickerOption<qint64>> retentionOptions();
    // The retention and the audio switch mean nothing without a history; they keep their values.
    static bool historyDetailsEnabled(bool historyEnabled) { return historyEnabled; }

    struct Notice {
        bool isWarning = false;
        QString symbol;
        QString text;
        bool operator==(const Notice &) const = default;
    };
    static Notice learningNotice(bool learnFromCorrections);

    static const QString historyFooter;
    static const QString learningFooter;
};
