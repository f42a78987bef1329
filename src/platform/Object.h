#pragma once

#include <functional>

// Root of the classes that send events: handlers receive the sender as a
// TObject and cast it to what they expect.
class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
};

// An event with only its sender; firing an unassigned one does nothing.
using TNotifyEvent = std::function<void(TObject* Sender)>;
