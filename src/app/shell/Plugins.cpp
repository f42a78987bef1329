/*
 * Lists the plug-in descriptions of a folder and runs a plug-in from its shared library.
 * ReadDescriptions supplies the file names that Run accepts; Run reads the library's name from the
 * description, resolves it with LibraryPath, loads it and drives the plug-in through C tables of
 * function pointers. The host object deletes itself when its count falls to zero, so Run holds a
 * reference of its own during the call. Plug-in, host and library are let go in that order, since
 * the plug-in's code lives in the library.
 */
#include "shell/Plugins.h"

#include "platform/CaseFold.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <type_traits>

namespace {

std::atomic<int> GAlive{0};

// The fields take 4 + 2 + 2 + 8 = 16 bytes without padding, so comparing the bytes compares the
// fields.
bool SameGuid(const CvGuid& A, const CvGuid& B) { return std::memcmp(&A, &B, sizeof(CvGuid)) == 0; }

// Unloads the library when the run ends, whichever way it ends.
class TLibrary {
public:
    explicit TLibrary(const std::string& Path) : FHandle(::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~TLibrary()
    {
        if (FHandle) ::dlclose(FHandle);
    }
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;
    void* Handle() const { return FHandle; }

private:
    void* FHandle;
};

// The value of Key in Section for Language, else for "ENU".
std::string ReadLanguageValue(const TIniFile& Ini, const std::string& Section, const std::string& Language)
{
    std::string value = Ini.ReadString(Section, Language, "");
    if (value.empty()) value = Ini.ReadString(Section, "ENU", "");
    return value;
}

} // namespace

TCvCorvantide::TCvCorvantide() : FInterface{&HostTable()} { ++GAlive; }

TCvCorvantide::~TCvCorvantide() { --GAlive; }

int TCvCorvantide::Alive() { return GAlive.load(); }

TCvCorvantide* TCvCorvantide::Self(ICvPluginHost* This)
{
    // The cast below holds only while the first member shares the object's address, which standard
    // layout guarantees; a virtual method would break it.
    static_assert(std::is_standard_layout_v<TCvCorvantide>);
    return reinterpret_cast<TCvCorvantide*>(This); // the interface is the first member
}

CvResult TCvCorvantide::QueryInterface(ICvPluginHost* This, const CvGuid* Iid, void** Object) noexcept
{
    if (!Object) return CV_E_POINTER;
    *Object = nullptr;
    // The result was cleared first, so a refused request leaves the caller with null and an
    // unchanged count.
    if (!This || !Iid || !(SameGuid(*Iid, IID_ICvPluginHost) || SameGuid(*Iid, IID_IUnknown))) return CV_E_NOINTERFACE;
    *Object = This;
    AddRef(This);
    return CV_S_OK;
}

uint32_t TCvCorvantide::AddRef(ICvPluginHost* This) noexcept { return This ? ++Self(This)->FRefCount : 0; }

uint32_t TCvCorvantide::Release(ICvPluginHost* This) noexcept
{
    if (!This) return 0;
    TCvCorvantide* self = Self(This);
    const uint32_t count = --self->FRefCount;
    // The count is returned from the local copy because the object is gone after the delete.
    if (count == 0) delete self;
    return count;
}

const ICvPluginHostVtbl& TCvCorvantide::HostTable()
{
    static const ICvPluginHostVtbl table{&QueryInterface, &AddRef, &Release};
    return table;
}

namespace Plugins {

std::string Folder() { return Paths::SettingsDir() + "Plugins" + Paths::PathDelim; }

std::vector<TDescription> ReadDescriptions(const std::string& Folder, const std::string& Language)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code forms a missing folder gives an empty list instead of an exception, and
    // a failed step ends the loop with the names found so far.
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (AnsiSameText(ExtractFileExt(name), ".ini") && it->is_regular_file(error)) names.push_back(name);
    }
    // A directory is read in no particular order; sorting keeps the menu the same from run to run.
    std::sort(names.begin(), names.end());
    std::vector<TDescription> result;
    for (const std::string& name : names) {
        const TIniFile ini(IncludeTrailingPathDelimiter(Folder) + name);
        TDescription description{name, ReadLanguageValue(ini, "Name", Language), ""};
        if (description.Caption.empty()) continue;
        description.Section = ReadLanguageValue(ini, "Section", Language);
        result.push_back(std::move(description));
    }
    return result;
}

std::string LibraryPath(const std::string& Folder, const std::string& Library)
{
    namespace fs = std::filesystem;
    if (Library.empty() || Folder.empty()) return {};
    const fs::path folder = fs::path(IncludeTrailingPathDelimiter(Folder)).lexically_normal();
    fs::path path(Library);
    if (path.is_relative()) path = folder / path;
    path = path.lexically_normal();
    // With the folder /s/Plugins/, the name a/../b.so becomes b.so here and passes, while ../x.so
    // stays ../x.so and is refused, as is the folder itself.
    const fs::path inside = path.lexically_relative(folder);
    if (inside.empty() || *inside.begin() == ".." || inside == ".") return {};
    return path.string();
}

bool Run(const std::string& Folder, const std::string& FileName)
{
    if (FileName.empty() || FileName.find(Paths::PathDelim) != std::string::npos) return false;
    const std::string description = IncludeTrailingPathDelimiter(Folder) + FileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(description, error)) return false;
    const std::string path = LibraryPath(Folder, TIniFile(description).ReadString("Library", "Name", ""));
    if (path.empty()) return false;

    // Declared outside the block, so the copied text outlives the library and can be thrown after
    // it is unloaded.
    std::optional<std::string> failure;
    {
        TLibrary library(path);
        if (!library.Handle()) return false;
        auto create = reinterpret_cast<CvCreatePlugin>(::dlsym(library.Handle(), "CreatePlugin"));
        if (!create) return false;
        ICvPlugin* plugin = nullptr;
        // The host keeps one reference while the library is loaded, so that a
        // plug-in that takes none leaves nothing behind.
        TCvCorvantide* host = nullptr;
        try {
            create(&plugin);
            // No host exists yet at this point, and the destructor of the library object unloads
            // it on this early return.
            if (!plugin || !plugin->lpVtbl) return false;
            host = new TCvCorvantide;
            host->Interface()->lpVtbl->AddRef(host->Interface());
            plugin->lpVtbl->SetHost(plugin, host->Interface());
            plugin->lpVtbl->Run(plugin);
        } catch (const std::exception& e) {
            // The exception object belongs to the library: copy its text now.
            failure = e.what();
        } catch (...) {
            failure = "The plug-in " + FileName + " failed.";
        }
        try {
            // The plug-in is released also after a failed run. An error here is kept only when no
            // earlier one was recorded.
            if (plugin && plugin->lpVtbl) plugin->lpVtbl->Release(plugin);
        } catch (const std::exception& e) {
            if (!failure) failure = e.what();
        } catch (...) {
            if (!failure) failure = "The plug-in " + FileName + " failed.";
        }
        if (host) host->Interface()->lpVtbl->Release(host->Interface());
    }
    if (failure) throw Exception(*failure);
    return true;
}

} // namespace Plugins
