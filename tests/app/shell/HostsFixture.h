/*
 * Points process-wide state (the settings, the secrets folder, the skin hook and XDG_CONFIG_HOME)
 * at a per-test folder in the constructor and undoes it in the destructor, so windows a test
 * creates must be gone when its body ends.
 */
#pragma once
// A settings file, settings folder and secrets file of its own for each test, and the
// program's skins on the engine's windows.

#include "platform/IniFile.h"
#include "platform/SecretStore.h"
#include "score/ui/FormSkin.h"
#include "services/BrevantInterface.h"
#include "services/ProgramSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class HostsTest : public ::testing::Test {
protected:
    HostsTest()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Only the test's name tells folders apart: a test named Foo gets app/hosts-Foo.
        Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / (std::string("hosts-") + info->name());
        // Clears what an earlier run left, since the destructor keeps the folder; a missing one is
        // no error.
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        // Copied before setenv, which can invalidate getenv's pointer; stays empty if the variable
        // was unset, so the destructor unsets it again.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) FOld = old;
        ::setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
        InitializeProgramSettings((Folder / "ProgramSetting.ini").string());
        SecretStore::SetFallbackFolder(Folder.string());
        ScoreUi::SetFormSkinHook(BrevantInterface::ApplyFormSkin);
    }
    ~HostsTest() override
    {
        ScoreUi::SetFormSkinHook(nullptr);
        SecretStore::SetFallbackFolder({});
        FinalizeProgramSettings();
        if (FOld)
            ::setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    TIniFile& Ini() { return *ProgramSettings(); }
    std::filesystem::path Folder;
    std::optional<std::string> FOld;
};
