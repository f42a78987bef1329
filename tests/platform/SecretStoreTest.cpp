// The secret store's fallback file in a folder of the test's own, and how it
// stands behind a desktop secret service (a fake one here).

#include "platform/SecretStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace SecretStoreTestCases {

namespace {

namespace fs = std::filesystem;

class FakeService : public SecretStore::TBackend {
public:
    TResult Answer = Done;
    std::map<std::string, std::string> Secrets;
    TResult Store(const std::string& Key, const std::string& Value, std::string& Error) override
    {
        if (Answer == Failed) Error = "locked";
        if (Answer == Done) Secrets[Key] = Value;
        return Answer;
    }
    TResult Load(const std::string& Key, std::string& Value) override
    {
        if (Answer != Done) return Answer;
        const auto found = Secrets.find(Key);
        if (found == Secrets.end()) return NotFound;
        Value = found->second;
        return Done;
    }
    TResult Remove(const std::string& Key) override
    {
        if (Answer != Done) return Answer;
        return Secrets.erase(Key) ? Done : NotFound;
    }
};

class SecretStoreFile : public ::testing::Test {
protected:
    SecretStoreFile()
    {
        Folder = fs::path(CV_TEST_OUTPUT_DIR) / "platform" /
            (std::string("secrets-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        SecretStore::SetFallbackFolder(Folder.string());
    }
    ~SecretStoreFile() override
    {
        SecretStore::SetBackend(nullptr);
        SecretStore::SetFallbackFolder({});
    }
    fs::path File() const { return Folder / SecretStore::FallbackFileName; }
    std::string FileText() const
    {
        std::ifstream in(File(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    unsigned Mode() const
    {
        struct stat st {};
        return ::stat(File().c_str(), &st) == 0 ? st.st_mode & 0777 : 0xFFFF;
    }
    fs::path Folder;
};

TEST_F(SecretStoreFile, ValuesComeBackByteForByteFromAUserOnlyFile)
{
    const std::map<std::string, std::string> rows = {
        {"Mail/Password", "p=ss%word"}, {"line", "one\ntwo\r\nthree"}, {"empty", ""},
        {"a=b", "key with equals"},     {"utf8", "Пароль ü"},          {"%41", "%41"},
    };
    std::string error;
    for (const auto& [key, value] : rows) ASSERT_TRUE(SecretStore::Store(key, value, error)) << key << error;
    EXPECT_EQ(Mode(), 0600u);
    for (const auto& [key, value] : rows) {
        std::string loaded = "unset";
        ASSERT_TRUE(SecretStore::Load(key, loaded)) << key;
        EXPECT_EQ(loaded, value) << key;
    }
    std::string loaded;
    EXPECT_FALSE(SecretStore::Load("missing", loaded));

    // A file someone opened up is closed again at the next write; the old content is replaced whole.
    ASSERT_EQ(::chmod(File().c_str(), 0644), 0);
    ASSERT_TRUE(SecretStore::Store("Mail/Password", "second", error));
    EXPECT_EQ(Mode(), 0600u);
    ASSERT_TRUE(SecretStore::Load("Mail/Password", loaded));
    EXPECT_EQ(loaded, "second");
    EXPECT_EQ(FileText().find("p=ss"), std::string::npos);

    for (const auto& [key, value] : rows) EXPECT_TRUE(SecretStore::Remove(key)) << key;
    EXPECT_FALSE(SecretStore::Load("Mail/Password", loaded));
    EXPECT_FALSE(fs::exists(File())); // nothing left, no file
    EXPECT_TRUE(SecretStore::Remove("never stored"));
}

TEST_F(SecretStoreFile, WithoutAFolderOrServiceNothingIsStoredAndTheReasonIsGiven)
{
    SecretStore::SetFallbackFolder({});
    std::string error;
    EXPECT_FALSE(SecretStore::Store("Mail/Password", "x", error));
    EXPECT_FALSE(error.empty());
    std::string loaded;
    EXPECT_FALSE(SecretStore::Load("Mail/Password", loaded));

    // A folder that cannot take the file: the failure is reported, not taken as stored.
    SecretStore::SetFallbackFolder((Folder / "file-not-folder").string());
    std::ofstream(Folder / "file-not-folder") << "x";
    error.clear();
    EXPECT_FALSE(SecretStore::Store("Mail/Password", "x", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SecretStoreFile, TheServiceComesFirstAndTheFileOnlyWhenNoServiceAnswers)
{
    auto owned = std::make_unique<FakeService>();
    FakeService& service = *owned;
    SecretStore::SetBackend(std::move(owned));
    std::string error, loaded;

    // No service: the file takes it.
    service.Answer = SecretStore::TBackend::Unavailable;
    ASSERT_TRUE(SecretStore::Store("k", "in file", error));
    EXPECT_TRUE(fs::exists(File()));
    ASSERT_TRUE(SecretStore::Load("k", loaded));
    EXPECT_EQ(loaded, "in file");

    // The service answers again: a value still in the file is found, a new one goes to the service and leaves the file.
    service.Answer = SecretStore::TBackend::Done;
    ASSERT_TRUE(SecretStore::Load("k", loaded));
    EXPECT_EQ(loaded, "in file");
    ASSERT_TRUE(SecretStore::Store("k", "in service", error));
    EXPECT_EQ(service.Secrets["k"], "in service");
    EXPECT_FALSE(fs::exists(File()));
    ASSERT_TRUE(SecretStore::Load("k", loaded));
    EXPECT_EQ(loaded, "in service");

    // A service that refuses (a locked keyring) is a failure; nothing goes to the file in clear.
    service.Answer = SecretStore::TBackend::Failed;
    error.clear();
    EXPECT_FALSE(SecretStore::Store("k", "refused", error));
    EXPECT_EQ(error, "locked");
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(SecretStore::Remove("k"));

    service.Answer = SecretStore::TBackend::Done;
    EXPECT_TRUE(SecretStore::Remove("k"));
    EXPECT_FALSE(SecretStore::Load("k", loaded));
}

} // namespace

} // namespace SecretStoreTestCases
