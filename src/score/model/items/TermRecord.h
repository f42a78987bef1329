#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <string>

// What a performance term does; also the answer of the score's term question.
enum TCvTermKind : uint8_t { tkNone = 0, tkDynamics = 1, tkTempo = 2, tkMidiData = 3, tkJumpBack = 4, tkStop = 5 };

// A performance term attached to a text or a user symbol: read by the dynamics
// and the play order.
struct TCvTermRecord {
    uint8_t TermKind = tkNone; // TCvTermKind
    uint16_t Mode = 0;
    int16_t Value = 0;
    std::string Data;

    bool operator==(const TCvTermRecord&) const = default;
};

// The term section: u16 5, term kind, mode, value, then the data string;
// u16 0 without a record. A stored size other than 5 reads what fits the
// 5 bytes and skips the rest; the read never leaves the stream's data.
void ReadTermRecord(TStream& Stream, std::unique_ptr<TCvTermRecord>& Term);
void WriteTermRecord(TStream& Stream, const TCvTermRecord* Term);
