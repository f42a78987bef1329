/*
 * Checks a registry of backslash-separated keys that is kept in an ini file. Values are written to
 * and read from the key opened last, so a key must be open first. Key and value names are matched
 * without regard to case.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace RegistryTestCases {

namespace fs = std::filesystem;

TEST(Registry, KeysValuesAndPersistence)
{
    fs::path dir = fs::path(CV_TEST_OUTPUT_DIR) / "registry";
    fs::create_directories(dir);
    const std::string store = (dir / "Registry.ini").string();
    // A store left by an earlier run would already hold the key that the first OpenKey must not
    // find.
    fs::remove(store);

    TRegistry reg(store);
    EXPECT_FALSE(reg.OpenKey("Software\\Vendor\\App", false));
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Vendor\\App\\", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Vendor\\App");
    EXPECT_TRUE(reg.KeyExists("\\software\\VENDOR"));
    reg.WriteString("Device", "  Synth \"A\"  ");
    reg.WriteString("Quoted", "'q'");
    reg.WriteInteger("Language", 7);
    reg.WriteString("Text", "abc");
    ASSERT_TRUE(reg.OpenKey("Sub", true)); // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "Software\\Vendor\\App\\Sub");
    reg.WriteInteger("Level", -3);

    // The first object still exists, so its writes must be visible without waiting for its
    // destructor.
    TRegistry again(store);
    ASSERT_TRUE(again.OpenKey("SOFTWARE\\vendor\\app", false));
    EXPECT_EQ(again.ReadString("device"), "  Synth \"A\"  ");
    EXPECT_EQ(again.ReadString("Quoted"), "'q'");
    EXPECT_EQ(again.ReadString("Missing"), "");
    EXPECT_EQ(again.ReadInteger("LANGUAGE"), 7);
    EXPECT_THROW(again.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(again.ReadInteger("Text"), ERegistryException);
    EXPECT_TRUE(again.ValueExists("Text"));
    EXPECT_TRUE(again.DeleteValue("text"));
    EXPECT_FALSE(again.ValueExists("Text"));
    EXPECT_FALSE(again.DeleteValue("Text"));

    // Deleting a key takes its subkeys along, and the open key was one of them, so the current
    // path becomes empty.
    EXPECT_TRUE(again.DeleteKey("\\Software\\Vendor"));
    EXPECT_FALSE(again.KeyExists("\\Software\\Vendor\\App\\Sub"));
    EXPECT_TRUE(again.CurrentPath().empty());
    EXPECT_FALSE(again.DeleteKey("\\Software\\Vendor"));
}

TEST(Registry, DefaultStoreIsInTheUserSettingsFolder)
{
    const fs::path home = fs::path(CV_TEST_OUTPUT_DIR) / "registry-home";
    fs::remove_all(home);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Vendor", true));
        reg.WriteInteger("Device", 2);
    }
    // The key path serves as the ini section and the value name as the entry.
    TIniFile store((home / "Corvantide5" / "Registry.ini").string());
    EXPECT_EQ(store.ReadInteger("Software\\Vendor", "Device", 0), 2);
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace RegistryTestCases
