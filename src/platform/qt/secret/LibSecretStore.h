#pragma once

#include "platform/SecretStore.h"

#include <memory>

// The desktop's secret service (the freedesktop Secret Service over D-Bus,
// through libsecret). It reports itself unavailable when the session bus has
// no secret service running or activatable, so the store falls back to its file.
std::unique_ptr<SecretStore::TBackend> NewLibSecretBackend();
