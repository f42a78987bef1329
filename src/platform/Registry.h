#pragma once

#include "platform/Exception.h"
#include "platform/IniFile.h"

#include <string>

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// The user's settings store in the manner of the Windows registry: keys are
// paths separated by '\' (relative to the open key unless they start with
// '\'), compared without case, each holding named values. Kept in an ini file,
// one section per key path.
class TRegistry {
public:
    // The store in the user's settings folder.
    TRegistry();
    explicit TRegistry(const std::string& storeFileName);

    // Opens the key, creating it (and its parents) when canCreate is set; false
    // when it does not exist and may not be created.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey() { FCurrentPath.clear(); }
    const std::string& CurrentPath() const { return FCurrentPath; }

    bool KeyExists(const std::string& key) const;
    // Deletes the key with all its sub-keys; false when it did not exist.
    bool DeleteKey(const std::string& key);

    // Values of the open key.
    bool ValueExists(const std::string& name) const;
    bool DeleteValue(const std::string& name);
    // An absent value reads as "".
    std::string ReadString(const std::string& name) const;
    void WriteString(const std::string& name, const std::string& value);
    // Raises ERegistryException when the value is absent or no integer.
    int ReadInteger(const std::string& name) const;
    void WriteInteger(const std::string& name, int value);

private:
    std::string FullPath(const std::string& key) const;
    void CheckOpen(const std::string& name, const char* what) const;

    mutable TIniFile FStore;
    std::string FCurrentPath;
};
