#pragma once

#include "base/Brand.h"
#include "base/SettingEnums.h"
#include "settings/PickerOption.h"
#include "text/WritingStyle.h"

#include <QString>

#include <optional>

class LanguageModel;

// What the Enhancement tab offers and what its status box says will really happen.
struct EnhancementTabModel {
    // The law portal the law update asks; a setting of the build, like the maker's site.
    static const QString lawPortalHost;

    static QList<PickerOption<CleanupMode>> modeOptions() { return enumOptions<CleanupMode>(); }
    static QList<PickerOption<WritingStyle>> styleOptions() { return enumOptions<WritingStyle>(); }
    // Without clean-up there is no style to apply; the chosen one stays stored.
    static bool styleEnabled(CleanupMode mode) { return mode != CleanupMode::none; }

    struct StatusBox {
        QString symbol;
        // None: the palette's secondary colour.
        std::optional<Brand::Color> colour;
        QString text;
        bool operator==(const StatusBox &) const = default;
    };
    // Asks the model's availability afresh.
    static StatusBox statusBox(CleanupMode mode, const LanguageModel &model);

    static const QString cleanupFooter;
    static const QString contextCaption;
    static const QString privacyNotice;
    static QString networkCaption();
};
