#pragma once

#include "shell/PluginInterface.h"

#include <atomic>
#include <string>
#include <vector>

// The host object handed to plug-ins: reference counting and nothing else.
class TCvCorvantide {
public:
    TCvCorvantide();
    TCvCorvantide(const TCvCorvantide&) = delete;
    TCvCorvantide& operator=(const TCvCorvantide&) = delete;

    ICvPluginHost* Interface() { return &FInterface; }
    uint32_t RefCount() const { return FRefCount.load(); }
    // The number of host objects alive in this process.
    static int Alive();

private:
    ~TCvCorvantide();
    static const ICvPluginHostVtbl& HostTable();
    static TCvCorvantide* Self(ICvPluginHost* This);
    static CvResult QueryInterface(ICvPluginHost* This, const CvGuid* Iid, void** Object) noexcept;
    static uint32_t AddRef(ICvPluginHost* This) noexcept;
    static uint32_t Release(ICvPluginHost* This) noexcept;

    ICvPluginHost FInterface; // first: the interface pointer is the object's address
    std::atomic<uint32_t> FRefCount{0};
};

namespace Plugins {

// The folder of plug-in descriptions: "Plugins" among the writable settings.
std::string Folder();

// One description file of the folder, as the "Plugins" menu shows it.
struct TDescription {
    std::string FileName; // name and extension, without folder
    std::string Caption;
    std::string Section; // "" puts the item directly into the menu
};

// The descriptions of Folder with a caption in Language (else "ENU"),
// in file-name order; files without one are left out.
std::vector<TDescription> ReadDescriptions(const std::string& Folder, const std::string& Language);

// The library a description names, resolved inside Folder only: a relative
// name is taken from Folder, never from the system's search path; a path
// that leaves Folder gives "".
std::string LibraryPath(const std::string& Folder, const std::string& Library);

// Runs the plug-in of the description FileName in Folder: loads its library,
// creates the plug-in, hands it a new host object, runs it, releases it and
// unloads the library. Returns false when nothing ran (no description, no
// library, no export, no interface). An exception of the plug-in is raised
// again as an Exception after the library is unloaded.
bool Run(const std::string& Folder, const std::string& FileName);

} // namespace Plugins
