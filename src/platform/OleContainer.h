#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The container control of an object embedded from another program. This
// platform has no object embedding: the container that CreateOleContainer
// gives by default refuses to insert, with a message saying so; embedded
// objects read from files are kept as opaque bytes by their items.
class TOleContainer {
public:
    virtual ~TOleContainer() = default;

    // Runs the insert-object dialog; false when it was cancelled or failed.
    virtual bool InsertObjectDialog() = 0;
    // The control's size in pixels, after the dialog.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The inserted object in its stored form.
    virtual std::vector<uint8_t> ObjectData() const = 0;
};

// The message of the default container's insert-object dialog.
extern const char* const OleUnavailableMessage;

using TOleContainerFactory = std::function<std::unique_ptr<TOleContainer>()>;
std::unique_ptr<TOleContainer> CreateOleContainer();
// Installs the factory (nil: the default container); returns the previous one.
TOleContainerFactory SetOleContainerFactory(TOleContainerFactory Factory);
