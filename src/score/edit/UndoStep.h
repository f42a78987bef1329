#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <string>

// One step of the score's undo or redo list, with the snapshot it restores.
struct TCvUndoStep {
    uint8_t Kind = 0;
    std::string Caption;
    int32_t SnapshotCount = 0; // records in Stream
    std::unique_ptr<TMemoryStream> Stream; // owned; nil when nothing was recorded
};
