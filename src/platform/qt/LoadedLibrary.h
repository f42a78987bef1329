#pragma once

// A shared library loaded at its first use rather than linked: linked, it and
// the libraries it brings would be mapped and relocated at every start of the
// program. Never closed (RTLD_NODELETE): its globals and threads live as long
// as the process.

#include <dlfcn.h>

class TLoadedLibrary {
public:
    // Loads the library of that ABI name; false when it cannot be loaded.
    explicit TLoadedLibrary(const char* Soname) : FHandle(dlopen(Soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
    explicit operator bool() const { return FHandle != nullptr; }

    // Function becomes the library's function of that name; false (and null)
    // when the library or the name is missing.
    template <typename TFunction> bool Find(const char* Name, TFunction& Function) const
    {
        Function = FHandle ? reinterpret_cast<TFunction>(dlsym(FHandle, Name)) : nullptr;
        return Function != nullptr;
    }

private:
    void* FHandle;
};
