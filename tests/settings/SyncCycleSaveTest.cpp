// The sync cycle and the clear write the settings file after the call
// store: a write that fails (the file gone or damaged by another program
// since it was read) is told to the caller with the file and the reason,
// and the changes stay in the map, so that a later save writes them. A map
// that could not be read is never written, and that is no failed write.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "engine/CallHelper.h"
#include "platform/DevicePaths.h"
#include "platform/PrivateFile.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "settings/SyncCycle.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

struct SaveCase {
    const char* name;
    // What happens to the settings file after the caller read it.
    std::function<void(TestDevice&)> meanwhile;
    // The part of the told failure that names the reason; empty: no
    // failure is told.
    std::string reason;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

const SaveCase kSaves[] = {
    {"FileUntouched", [](TestDevice&) {}, ""},
    {"FileRemoved", [](TestDevice& device) { std::filesystem::remove(device.settingsPath()); },
     "is gone"},
    {"FileDamaged",
     [](TestDevice& device) { device.writeFile(device.settingsPath(), "not a property list"); },
     "it is not a property list"},
};

class SyncCycleSave : public ::testing::TestWithParam<SaveCase> {
protected:
    SyncCycleSave() {
        device.seed();
        device.addCall("+6591234567", 1'700'000'000, 61, false);
    }

    void expectTold(const std::string& saveFailure, const SettingsFile& settings) const {
        const SaveCase& c = GetParam();
        if (c.reason.empty()) {
            EXPECT_EQ(saveFailure, "");
            EXPECT_FALSE(settings.hasChanges());
            return;
        }
        EXPECT_EQ(
            saveFailure.rfind(
                "cannot save the settings file " + DevicePaths::settingsFile().string() + ": ", 0),
            0u)
            << saveFailure;
        EXPECT_NE(saveFailure.find(c.reason), std::string::npos) << saveFailure;
        EXPECT_TRUE(saveFailure.ends_with(settings.failure())) << saveFailure;
        EXPECT_TRUE(settings.hasChanges());
    }

    // The changes kept in the map reach a file that is readable again.
    void expectWrittenLater(SettingsFile& settings, std::int64_t received) {
        if (GetParam().reason.empty()) {
            return;
        }
        device.writeSettings({});
        EXPECT_TRUE(settings.save()) << settings.failure();
        EXPECT_EQ(SettingsFile::load().integerValue(SettingsKeys::kLastSyncRDate), received);
    }

    TestDevice device;
};

}  // namespace

TEST_P(SyncCycleSave, ASyncThatCannotWriteItsWatermarksTellsWhy) {
    device.writeSettings({});
    SettingsFile settings = SettingsFile::load();
    ASSERT_TRUE(settings.readable());
    GetParam().meanwhile(device);

    std::string reason;
    std::string saveFailure = "left from before";
    EXPECT_EQ(SyncCycle::syncCallStore(settings, &reason, &saveFailure), CallHelper::kSyncOK);
    EXPECT_EQ(reason, "");
    expectTold(saveFailure, settings);
    // The call is in the store whatever became of the settings file.
    EXPECT_EQ(device.storeRows().size(), 1u);
    expectWrittenLater(settings, 1'700'000'001);
}

TEST_P(SyncCycleSave, AClearThatCannotResetItsWatermarksTellsWhy) {
    device.writeSettings({{SettingsKeys::kLastSyncRDate, "<integer>5</integer>"}});
    SettingsFile settings = SettingsFile::load();
    GetParam().meanwhile(device);

    std::string reason;
    std::string saveFailure = "left from before";
    EXPECT_TRUE(SyncCycle::clearCallStore(settings, &reason, &saveFailure)) << reason;
    expectTold(saveFailure, settings);
    expectWrittenLater(settings, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, SyncCycleSave, ::testing::ValuesIn(kSaves),
                         [](const ::testing::TestParamInfo<SaveCase>& param) {
                             return std::string(param.param.name);
                         });

// A settings file that could not be read is never written: the sync keeps
// its calls and tells no failed write, as the read was told already.
TEST(SyncCycleUnreadableSettings, NoWriteIsTriedAndNoneIsTold) {
    TestDevice device;
    device.seed();
    device.addCall("+6591234567", 1'700'000'000, 61, false);
    device.writeFile(device.settingsPath(), "not a property list");
    SettingsFile settings = SettingsFile::load();
    ASSERT_FALSE(settings.readable());

    std::string saveFailure;
    EXPECT_EQ(SyncCycle::syncCallStore(settings, nullptr, &saveFailure), CallHelper::kSyncOK);
    EXPECT_EQ(saveFailure, "");
    EXPECT_EQ(device.storeRows().size(), 1u);
    EXPECT_EQ(PrivateFile::read(device.settingsPath()), "not a property list");
}

}  // namespace tollmeter::test
