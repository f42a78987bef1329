#pragma once

#include "platform/PluginHost.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The parts' instrument plug-ins: LV2 plug-ins found and run through lilv,
// their sound mixed and played through the synthesizer's audio backend.
class TLv2Host : public TPluginHost {
public:
    // Audio as for the built-in synthesizer: "none" renders only on demand
    // (Render), empty takes the default audio output, other text names the
    // driver; the output opens with the first plug-in loaded. No sound output
    // is a normal state: the plug-ins still take their events.
    explicit TLv2Host(const std::string& Audio = {}, double SampleRate = 44100);
    ~TLv2Host() override;

    intptr_t Handle(const std::string& Uri) override;
    bool ProcessEvent(intptr_t Handle, uint8_t Status, uint8_t Data1, uint8_t Data2) override;
    std::vector<std::array<uint8_t, 3>> TakeOutput(intptr_t Handle) override;

    std::vector<TInstrument> Instruments() override;
    // The plug-in's X11 interface through suil; other kinds of interface are not shown.
    std::unique_ptr<TPluginView> OpenView(intptr_t Handle, uintptr_t Parent, std::string& Why) override;
    // The URIs of the instrument plug-ins installed.
    std::vector<std::string> InstrumentUris();
    // Runs every loaded plug-in for Frames samples, their events first, and
    // mixes their sound into the two buffers (overwritten).
    void Render(float* Left, float* Right, int Frames);

private:
    void StartAudio();
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
