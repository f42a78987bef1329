#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <string>

// A performance term attached to a text or a user symbol: read by the dynamics
// and the play order.
struct TCvTermRecord {
    uint8_t TermKind = 0; // 1 dynamics, 2 tempo, 3 MIDI data, 4 jump back, 5 stop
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
