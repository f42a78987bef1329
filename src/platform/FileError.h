#pragma once

#include "platform/Exception.h"

#include <cstring>
#include <string>

// Failures of the file system: the message names the file, ErrorCode is the
// system's error number (errno), so that a report can give the system's reason.
class EFileSystemError {
public:
    explicit EFileSystemError(int ErrorCode) : FErrorCode(ErrorCode) {}
    virtual ~EFileSystemError() = default;
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

// Where the file failures stand in the interface languages.
namespace FileMessages {
constexpr const char* Record = "FileMessages";
enum TMessage { fmCannotSave, fmCount };
} // namespace FileMessages

class EFileOpenError : public EFOpenError, public EFileSystemError {
public:
    EFileOpenError(std::string Message, int ErrorCode) : EFOpenError(std::move(Message)), EFileSystemError(ErrorCode) {}
};
class EFileCreateError : public EFCreateError, public EFileSystemError {
public:
    EFileCreateError(std::string Message, int ErrorCode, TMessageRef Ref = {})
        : EFCreateError(std::move(Message), std::move(Ref)),
          EFileSystemError(ErrorCode)
    {
    }
};
class EFileWriteError : public EWriteError, public EFileSystemError {
public:
    EFileWriteError(std::string Message, int ErrorCode, TMessageRef Ref = {})
        : EWriteError(std::move(Message), std::move(Ref)),
          EFileSystemError(ErrorCode)
    {
    }
};

// The system's reason of a failure when it has one (a file system error), else its message.
inline std::string ReasonOf(const Exception& Failure)
{
    if (const auto* system = dynamic_cast<const EFileSystemError*>(&Failure))
        if (system->ErrorCode() != 0) return std::strerror(system->ErrorCode());
    return Failure.Message();
}
