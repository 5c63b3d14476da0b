#include "support/TestSupport.h"

#include "support/LogReader.h"

#include "app/AppSettings.h"
#include "base/Brand.h"
#include "platform/core/SettingsDomain.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "shell/UpdateController.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateController, StartsIdleAndStartOnlyLogsThatNoUpdaterServes)
{
    MemorySettingsDomain domain;
    AppSettings settings(domain);
    UpdateController updates(settings);
    int presented = 0;
    const Subscription presenting = updates.presentRequested.subscribe([&] { ++presented; });
    EXPECT_EQ(updates.stage(), UpdateController::Stage::idle());
    // The build's version, never an invented one.
    EXPECT_EQ(updates.currentVersion(), Brand::version());

    LogReader::clear();
    updates.start();
    EXPECT_EQ(LogReader::messages(QStringLiteral("update")),
              QStringList{QStringLiteral("Aktualisierung nicht startbar: Kein Aktualisierungsdienst vorhanden.")});
    EXPECT_EQ(presented, 0);
    EXPECT_EQ(updates.stage(), UpdateController::Stage::idle());
}

} // namespace
