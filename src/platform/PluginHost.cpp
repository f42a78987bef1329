#include "platform/PluginHost.h"

#include <atomic>

namespace {
std::atomic<TPluginHost*> CurrentHost{nullptr};
}

TPluginHost* PluginHost() { return CurrentHost.load(); }

void SetPluginHost(TPluginHost* Host) { CurrentHost.store(Host); }
