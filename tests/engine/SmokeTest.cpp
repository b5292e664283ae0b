#include <gtest/gtest.h>

#include "engine/CallHelper.h"
#include "settings/SettingsFile.h"
#include "settings/SyncCycle.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

TEST(Smoke, FirstSyncCopiesHistory) {
    TestDevice device;
    device.seed();
    device.addCall("+6591234567", 100, 30, false);
    device.addCall("+6591234568", 150, 61, true);
    SettingsFile settings = SettingsFile::load();
    EXPECT_EQ(SyncCycle::syncCallStore(settings), 0);
    EXPECT_EQ(device.storeRows().size(), 2u);
}

}  // namespace tollmeter::test
