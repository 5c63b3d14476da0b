#pragma once

#include "SettingsFixture.h"

#include "settings/SettingsView.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

// A shown settings window over the fixture, opened at one section.
struct ShownSettings {
    SettingsFixture fixture;
    std::unique_ptr<SettingsView> view;

    explicit ShownSettings(SettingsSection section = SettingsSection::general)
    {
        view = std::make_unique<SettingsView>(fixture.services(), section);
        view->resize(800, 580);
        view->show();
    }

    ~ShownSettings() { view.reset(); }

    template <typename W>
    W *find(const QString &objectName) const
    {
        W *found = view->findChild<W *>(objectName);
        EXPECT_NE(found, nullptr) << objectName.toStdString();
        return found;
    }
};
