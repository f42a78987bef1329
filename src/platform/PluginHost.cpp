/*
 * Holds the process's one plug-in host in an atomic pointer, which several threads may read,
 * without owning it.
 */
#include "platform/PluginHost.h"

#include <atomic>

namespace {
std::atomic<TPluginHost*> CurrentHost{nullptr};
}

TPluginHost* PluginHost() { return CurrentHost.load(); }

void SetPluginHost(TPluginHost* Host) { CurrentHost.store(Host); }

std::unique_ptr<TPluginView> TPluginHost::OpenView(intptr_t, uintptr_t, std::string& Why)
{
    Why = "This plug-in host shows no plug-in windows.";
    return nullptr;
}
