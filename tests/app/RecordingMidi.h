/*
 * Lets a test read back what was sent to MIDI: the backend passes its log pointer to each output
 * it makes, and the output appends one entry of three ints per short message. The caller owns the
 * vector, which must outlive the backend and its outputs.
 */
#pragma once

// A MIDI backend whose one output logs every short message sent to it.

#include "platform/Midi.h"

#include <array>
#include <memory>
#include <vector>

namespace CvTest {

using TMidiMessage = std::array<int, 3>;

class TRecordingOutput : public TMidiOutput {
public:
    explicit TRecordingOutput(std::vector<TMidiMessage>* Log) : FLog(Log) {}
    std::string Name() const override { return "recording"; }

protected:
    bool DoOpen() override { return true; }
    void DoClose() override {}
    // The bytes widen to int, so a first byte of 0x90 is logged as 144.
    void DoSendShort(uint8_t S, uint8_t D1, uint8_t D2) override { FLog->push_back({S, D1, D2}); }
    void DoSendLong(const uint8_t*, size_t) override {}

private:
    std::vector<TMidiMessage>* FLog;
};

class TRecordingBackend : public TMidiBackend {
public:
    explicit TRecordingBackend(std::vector<TMidiMessage>* Log) : FLog(Log) {}
    std::vector<std::unique_ptr<TMidiOutput>> Outputs() override
    {
        std::vector<std::unique_ptr<TMidiOutput>> r;
        // Each call makes a new output, but they share one log.
        r.push_back(std::make_unique<TRecordingOutput>(FLog));
        return r;
    }
    std::vector<std::unique_ptr<TMidiInput>> Inputs() override { return {}; }

private:
    std::vector<TMidiMessage>* FLog;
};

} // namespace CvTest
