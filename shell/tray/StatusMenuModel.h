#pragma once

#include "app/DictationPhase.h"

#include <QList>
#include <QString>

#include <optional>

// The status menu as data: what rebuildMenu() turns into the tray's menu, worked out from the
// models' current values.
struct StatusMenuModel {
    enum class Action {
        none,
        openSettings,
        openOnboarding,
        cancelDictation,
        clearNotice,
        toggleDictation,
        openLegal,
        openHistory,
        openAbout,
        openMarrow,
        checkForUpdates,
        checkLaws,
        writeDiagnostics,
        runBenchmark,
        runFieldProbe,
        runProbe,
        openLog,
        openAccessibilitySettings,
        // The settings at "Berechtigungen", where this desktop's needs are listed.
        openPermissions,
        copyLastText,
        quit
    };

    struct Item {
        enum class Kind { item, separator, submenu };
        Kind kind = Kind::item;
        QString title;
        Action action = Action::none;
        bool enabled = true;
        QList<Item> children; // submenu

        bool operator==(const Item &) const = default;
    };

    struct Inputs {
        DictationPhase phase = DictationPhase::idle();
        QString hotkeyName;
        bool hotkeyBlocked = false;
        std::optional<QString> lastNotice;
        QString lastInsertedText;
        // The pipeline check's step while it runs.
        std::optional<QString> selfTestStep;
        // Where the desktop binds the hotkey and none of its routes does: why, in the desktop
        // report's words. Accessibility is not what is missing then.
        std::optional<QString> hotkeyUnbound;
    };

    QList<Item> items;

    static StatusMenuModel of(const Inputs &inputs);
};
