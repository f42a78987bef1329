#pragma once

#include <exception>
#include <string>
#include <vector>

// Where a message stands in the interface languages: message Index of the
// language record Record, its "%s" placeholders standing for Args in turn.
struct TMessageRef {
    std::string Record;
    int Index = -1;
    std::vector<std::string> Args;
};

// The error type of the whole system: carries the message shown to the user,
// in English, and where the windows find it in the chosen language.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    Exception(std::string message, TMessageRef Ref) : FMessage(std::move(message)), FRef(std::move(Ref)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const { return FMessage; }
    // Index -1: the message has no place in the language data.
    const TMessageRef& Ref() const { return FRef; }

private:
    std::string FMessage;
    TMessageRef FRef;
};

// Stream failures, as the stream classes raise them.
// The user's cancel of a long operation: it ends the operation, and whoever
// reports failures reports nothing for it.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
    EReadError() : EStreamError("Stream read error") {}
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
    EWriteError() : EStreamError("Stream write error") {}
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// A file read in part: the score holds what could be read and stays in use;
// the message tells the user what was not.
class EPartlyRead : public Exception {
public:
    using Exception::Exception;
};

// Runs body, then cleanup on every path, as a try/finally block does: when body
// raises, cleanup runs and the exception goes on (one that cleanup raises takes
// its place). The cleanup runs outside any destructor, so it may raise.
template <class B, class C> void TryFinally(B&& body, C&& cleanup)
{
    try {
        body();
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

// Runs step and drops what it raises: teardown notifies, but never raises.
template <class F> void NeverRaise(F&& step) noexcept
{
    try {
        step();
    } catch (...) {
    }
}
