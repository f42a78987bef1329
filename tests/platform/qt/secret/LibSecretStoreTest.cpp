// The desktop secret service backend without a session bus: it reports itself
// unavailable (so the store falls back to its file), never failing a store.
// The test never reaches a real keyring.

#include "platform/qt/secret/LibSecretStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace LibSecretStoreTestCases {

TEST(LibSecretStore, WithoutASessionBusTheServiceIsUnavailable)
{
    const auto missing = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "platform" / "no-bus-socket";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + missing.string()).c_str(), 1);
    auto backend = NewLibSecretBackend();
    std::string error, value;
    EXPECT_EQ(backend->Store("Mail/Password", "secret", error), SecretStore::TBackend::Unavailable);
    EXPECT_EQ(backend->Load("Mail/Password", value), SecretStore::TBackend::Unavailable);
    EXPECT_EQ(backend->Remove("Mail/Password"), SecretStore::TBackend::Unavailable);
    EXPECT_TRUE(value.empty());
}

} // namespace LibSecretStoreTestCases
