/*
 * Checks how file names are taken apart, and which folders the program uses for settings,
 * temporary files and resources. Those folders depend on environment variables, which TEnvOverride
 * sets for a block and restores at its end. The folder tests first clear their own directory below
 * the test output, so that nothing from an earlier run decides the result. Folder names come back
 * with a slash at the end.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace PathsTestCases {

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the scope of a test.
class TEnvOverride {
public:
    // A null value removes the variable for the scope. Only the pointer to the name is kept, so
    // the name has to outlive the object; string literals do.
    TEnvOverride(const char* name, const char* value) : FName(name)
    {
        // Copied into a string before the change, because setenv may make the pointer from getenv
        // invalid.
        if (const char* old = std::getenv(name)) FOld = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~TEnvOverride()
    {
        // A variable that was not set is removed again, which is different from leaving it empty.
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

} // namespace

TEST(Paths, FileNameHelpersFollowVclSemantics)
{
    struct Case {
        const char* name;
        const char* path;
        const char* file;
        const char* ext;
        const char* changed; // ChangeFileExt(name, ".sfd")
    };
    // Only a dot in the last part of the path starts an extension, and the last such dot counts:
    // b.tar.gz has .gz. A leading dot counts too, so .hidden is all extension and changes to .sfd.
    const Case cases[] = {
        {"/home/u/score.sfd", "/home/u/", "score.sfd", ".sfd", "/home/u/score.sfd"},
        {"a/b.c/d", "a/b.c/", "d", "", "a/b.c/d.sfd"},
        {"a/b.tar.gz", "a/", "b.tar.gz", ".gz", "a/b.tar.sfd"},
        {"name.", "", "name.", ".", "name.sfd"},
        {".hidden", "", ".hidden", ".hidden", ".sfd"},
        {"/", "/", "", "", "/.sfd"},
        {"", "", "", "", ".sfd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
        EXPECT_EQ(ChangeFileExt(c.name, ".sfd"), c.changed);
    }
    EXPECT_EQ(ChangeFileExt("a/b.mid", ""), "a/b");
    EXPECT_EQ(ExtractFileDir("/home/u/x"), "/home/u");
    // The root keeps its slash, as removing it would leave an empty name.
    EXPECT_EQ(ExtractFileDir("/x"), "/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(Paths, FoldersComeFromTheEnvironment)
{
    const fs::path out = fs::path(CV_TEST_OUTPUT_DIR) / "paths";
    // Without this a folder from an earlier run would satisfy the check that ConfigDir creates it.
    fs::remove_all(out);
    fs::create_directories(out);
    {
        TEnvOverride xdg("XDG_CONFIG_HOME", out.c_str());
        const std::string config = Paths::ConfigDir();
        EXPECT_EQ(config, (out / "Corvantide5").string() + "/");
        EXPECT_TRUE(fs::is_directory(config)); // created on demand
    }
    {
        // A relative path in this variable is ignored, and .config below HOME is used.
        TEnvOverride xdg("XDG_CONFIG_HOME", "relative/ignored");
        TEnvOverride home("HOME", out.c_str());
        EXPECT_EQ(Paths::ConfigDir(), (out / ".config" / "Corvantide5").string() + "/");
    }
    {
        TEnvOverride tmp("TMPDIR", out.c_str());
        EXPECT_EQ(Paths::TempDir(), out.string() + "/");
        // The second override of the same variable is destroyed first and restores the value of
        // the outer one, which then restores the original. TempDir falls back to /tmp/ because the
        // folder named here does not exist.
        TEnvOverride bad("TMPDIR", (out / "none").c_str());
        EXPECT_EQ(Paths::TempDir(), "/tmp/");
    }
    {
        TEnvOverride res("CORVANTIDE_RESOURCES", "/opt/res");
        EXPECT_EQ(Paths::ResourcesDir(), "/opt/res/");
        TEnvOverride none("CORVANTIDE_RESOURCES", nullptr);
        EXPECT_EQ(Paths::ResourcesDir(), std::string(CV_RESOURCES_DIR) + "/");
    }
    EXPECT_TRUE(fs::exists(Paths::ProgramDir() + "test_platform"));
}

TEST(Paths, PortableModeNeedsTheMarker)
{
    const fs::path dir = fs::path(CV_TEST_OUTPUT_DIR) / "portable";
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_FALSE(Paths::IsPortableFolder(dir.string()));
    fs::create_directories(dir / "portable"); // a folder is no marker
    EXPECT_FALSE(Paths::IsPortableFolder(dir.string()));
    // The folder has to go first, since a file of the same name cannot be created beside it.
    fs::remove(dir / "portable");
    std::ofstream(dir / "portable").put('\n');
    EXPECT_TRUE(Paths::IsPortableFolder(dir.string()));
}

} // namespace PathsTestCases
