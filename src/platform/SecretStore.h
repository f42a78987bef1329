#pragma once

#include <memory>
#include <string>

// Secrets (passwords) of the program, kept out of the settings file. They go
// to the desktop's secret service when one answers, else to a file that only
// the user can read (mode 0600) in the fallback folder, replaced whole at each
// write.
namespace SecretStore {

// Stores Value under Key; false with a reason in Error when nowhere could take it.
bool Store(const std::string& Key, const std::string& Value, std::string& Error);
// The value stored under Key; false when there is none.
bool Load(const std::string& Key, std::string& Value);
// Forgets Key everywhere; false when it could not be removed from a place that has it.
bool Remove(const std::string& Key);
// The folder of the fallback file (the settings folder); empty: no fallback.
void SetFallbackFolder(const std::string& Folder);

// The fallback file's name in its folder.
extern const char* const FallbackFileName;

// A desktop secret service.
class TBackend {
public:
    enum TResult { Done, NotFound, Unavailable, Failed };
    virtual ~TBackend() = default;
    virtual TResult Store(const std::string& Key, const std::string& Value, std::string& Error) = 0;
    virtual TResult Load(const std::string& Key, std::string& Value) = 0;
    virtual TResult Remove(const std::string& Key) = 0;
};

// The secret service to use first (null: the fallback file only).
void SetBackend(std::unique_ptr<TBackend> Backend);

} // namespace SecretStore
