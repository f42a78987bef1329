// A plug-in library for the plug-in host's tests. It appends what happens to
// the file named by CV_TEST_PLUGIN_LOG; CV_TEST_PLUGIN_MODE chooses a
// misbehaviour: "throw" (Run raises), "null" (no interface).

#include "shell/PluginInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Builds a reference-counted plug-in behind a hand-written function table and logs the main events
// of its life, so that a host's behaviour can be read from the log alone. CreatePlugin hands out
// the object, SetHost questions the host and then keeps a reference to it, Run logs or throws, and
// the last Release gives the host back before the object is deleted. Without a log path in the
// environment nothing is written.
void Log(const std::string& Line)
{
    const char* path = std::getenv("CV_TEST_PLUGIN_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", Line.c_str());
        std::fclose(f);
    }
}

std::string Mode()
{
    const char* mode = std::getenv("CV_TEST_PLUGIN_MODE");
    return mode ? mode : "";
}

// Loading and unloading the library show in the log.
struct TLifetime {
    TLifetime() { Log("loaded"); }
    ~TLifetime() { Log("unloaded"); }
} Lifetime;

struct TPlugin {
    // Must stay the first member: Self casts the interface pointer straight to TPlugin, which
    // works only while both share one address.
    ICvPlugin Interface;
    unsigned Count = 1;
    ICvPluginHost* Host = nullptr;
};

TPlugin* Self(ICvPlugin* This) { return reinterpret_cast<TPlugin*>(This); }

CvResult QueryInterface(ICvPlugin*, const CvGuid*, void** Object)
{
    *Object = nullptr;
    return CV_E_NOINTERFACE;
}

uint32_t AddRef(ICvPlugin* This) { return ++Self(This)->Count; }

uint32_t Release(ICvPlugin* This)
{
    TPlugin* self = Self(This);
    // Kept in a local because self may be deleted before the return.
    const unsigned count = --self->Count;
    if (count == 0) {
        if (self->Host) Log("host released to " + std::to_string(self->Host->lpVtbl->Release(self->Host)));
        delete self;
        Log("plug-in freed");
    }
    return count;
}

std::string Answer(ICvPluginHost* Host, const CvGuid& Iid)
{
    void* object = nullptr;
    const CvResult result = Host->lpVtbl->QueryInterface(Host, &Iid, &object);
    if (result != CV_S_OK) return result == CV_E_NOINTERFACE && !object ? "none" : "bad";
    const std::string same = object == Host ? "self" : "other";
    // Gives back the reference that a successful query adds, so the count SetHost logs later is
    // not raised by these questions.
    Host->lpVtbl->Release(Host);
    return same;
}

void SetHost(ICvPlugin* This, ICvPluginHost* Host)
{
    const CvGuid other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    Log("SetHost host=" + Answer(Host, IID_ICvPluginHost) + " unknown=" + Answer(Host, IID_IUnknown) +
        " other=" + Answer(Host, other));
    Self(This)->Host = Host;
    Log("host kept at " + std::to_string(Host->lpVtbl->AddRef(Host)));
}

void Run(ICvPlugin*)
{
    Log("Run");
    if (Mode() == "throw") throw std::runtime_error("The plug-in found no score.");
}

const ICvPluginVtbl Table{&QueryInterface, &AddRef, &Release, &SetHost, &Run};

} // namespace

extern "C" __attribute__((visibility("default"))) void CreatePlugin(ICvPlugin** Plugin)
{
    Log("CreatePlugin");
    // Leaves *Plugin as the caller set it.
    if (Mode() == "null") return;
    auto* plugin = new TPlugin;
    plugin->Interface.lpVtbl = &Table;
    *Plugin = &plugin->Interface;
}
