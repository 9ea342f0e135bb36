/*
 * Checks how the serial settings are read from and written to the registry, within an isolated
 * environment. A read also repairs: it fills in a missing port or an unusable rate and stores the
 * result, so the tests look at both the returned settings and the stored values. Without a usable
 * key nothing is filled in or stored.
 */
#include "keypad/serial_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

using platform::registry::Hive;
using platform::registry::Registry;

class SerialSettingsTest : public testing::Test {
  protected:
    // Called anew for each access: it creates the key after a DeleteKey and otherwise reaches the
    // values that the code under test has stored.
    platform::registry::Key Key() {
        return m_registry.CreateKey(Hive::CurrentUser, keypad::kSettingsKey).Value();
    }

    // Declared before the registry, so the isolated environment is in place when the registry is
    // made and outlasts it.
    test::IsolatedEnvironment m_env;
    Registry m_registry;
};

TEST_F(SerialSettingsTest, MissingEmptyOrNumericBaudRate_Becomes57600) {
    enum class Stored { Missing, Empty, Numeric, Kept };
    for (const Stored stored : {Stored::Missing, Stored::Empty, Stored::Numeric, Stored::Kept}) {
        // Clears what the previous round stored; otherwise its repaired "57600" would hide the
        // Missing case.
        m_registry.DeleteKey(Hive::CurrentUser, keypad::kSettingsKey);
        if (stored == Stored::Empty) {
            Key().SetString("BaudRate", "");
        } else if (stored == Stored::Numeric) {
            // A number is not accepted even when it is a usable rate: 38400 stored this way
            // becomes "57600", while the string "38400" is kept.
            Key().SetNumber("BaudRate", 38400);
        } else if (stored == Stored::Kept) {
            Key().SetString("BaudRate", "38400");
        }
        const auto settings = keypad::ReadSerialSettings(m_registry, "/dev/pts/7");
        const char* expected = stored == Stored::Kept ? "38400" : "57600";
        EXPECT_EQ(settings.baudRate, expected) << static_cast<int>(stored);
        EXPECT_EQ(Key().QueryString("BaudRate").Value(), expected) << static_cast<int>(stored);
    }
}

TEST_F(SerialSettingsTest, MissingComPort_BecomesTheFirstPort_FlowControlWritten0) {
    Key().SetNumber("FlowControl", 1);
    const auto settings = keypad::ReadSerialSettings(m_registry, "/dev/pts/7");
    EXPECT_EQ(settings.comPort, "/dev/pts/7");
    EXPECT_EQ(Key().QueryString("ComPort").Value(), "/dev/pts/7");
    // The read overwrites the 1 stored above.
    EXPECT_EQ(Key().QueryNumber("FlowControl").Value(), 0u);
    // A stored port stays.
    Key().SetString("ComPort", "/dev/ttyUSB0");
    EXPECT_EQ(keypad::ReadSerialSettings(m_registry, "/dev/pts/7").comPort, "/dev/ttyUSB0");
}

TEST_F(SerialSettingsTest, KeyCannotBeOpened_StartValuesAndNothingWritten) {
    // A registry folder that is a file can hold no hive.
    const std::filesystem::path blocked = m_env.Root() / "blocked";
    { std::ofstream(blocked) << "not a folder"; }
    const Registry unusable(blocked);
    const auto settings = keypad::ReadSerialSettings(unusable, "/dev/pts/7");
    // The defaults belong to the repair of an open key, so the port passed in and 57600 do not
    // appear here.
    EXPECT_TRUE(settings.comPort.empty());
    EXPECT_TRUE(settings.baudRate.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(blocked));
    EXPECT_FALSE(keypad::WriteSerialSettings(unusable, {"/dev/pts/7", "57600"}));
}

TEST_F(SerialSettingsTest, Write_StoresPortRateAndFlowControl0) {
    ASSERT_TRUE(keypad::WriteSerialSettings(m_registry, {"/dev/pts/9", "38400"}));
    EXPECT_EQ(Key().QueryString("ComPort").Value(), "/dev/pts/9");
    EXPECT_EQ(Key().QueryString("BaudRate").Value(), "38400");
    EXPECT_EQ(Key().QueryNumber("FlowControl").Value(), 0u);
}

}  // namespace
