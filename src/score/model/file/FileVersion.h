#pragma once

#include <cstdint>

namespace CvEditor {

// Version word of the native score file this system writes.
constexpr uint16_t CurrentFileVersion = 1027;

// The version word of the score file being read, for the few item readers that
// convert older layouts; CurrentFileVersion outside a file read.
uint16_t ReadingFileVersion();

// Sets the version word for the duration of a file read; scopes nest.
class TCvFileVersionScope {
public:
    explicit TCvFileVersionScope(uint16_t Version);
    ~TCvFileVersionScope();
    TCvFileVersionScope(const TCvFileVersionScope&) = delete;
    TCvFileVersionScope& operator=(const TCvFileVersionScope&) = delete;

private:
    uint16_t FSaved;
};

} // namespace CvEditor
