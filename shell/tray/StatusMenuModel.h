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
    };

    QList<Item> items;

    static StatusMenuModel of(const Inputs &inputs);
};
