#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A plug-in's own user interface, shown inside a native window of ours. It
// lives on the window thread and ends with the object.
class TPluginView {
public:
    virtual ~TPluginView() = default;
    // The size the interface asks for, in pixels (0 when it names none).
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The interface's regular step (events, drawing, the plug-in's reports);
    // false once the interface asked to close.
    virtual bool Idle() = 0;
};

// The host of the parts' instrument plug-ins. A plug-in is named by its URI;
// each loaded one has a handle of the host's own (never 0), which the score
// keeps with the part and playback hands back with every message.
class TPluginHost {
public:
    virtual ~TPluginHost() = default;
    // The handle of the plug-in of that URI, loaded on first use; 0 when it
    // cannot be loaded.
    virtual intptr_t Handle(const std::string& Uri) = 0;
    // Hands one MIDI event to the plug-in; false when the handle is none of
    // this host's. Called from the play thread and the window thread.
    virtual bool ProcessEvent(intptr_t Handle, uint8_t Status, uint8_t Data1, uint8_t Data2) = 0;
    // The short MIDI messages the plug-in sent on its outputs since the last
    // call, in order (status, data 1, data 2; a bounded number is kept).
    virtual std::vector<std::array<uint8_t, 3>> TakeOutput(intptr_t /*Handle*/) { return {}; }

    // An installed instrument plug-in: its URI and its own name (empty when it gives none).
    struct TInstrument {
        std::string Uri, Name;
    };
    // The instrument plug-ins installed; none when the host cannot list them.
    virtual std::vector<TInstrument> Instruments() { return {}; }
    // Shows the user interface of a loaded plug-in inside the native window
    // Parent (an X11 window); nil with the reason in Why when it has none
    // that can be shown there.
    virtual std::unique_ptr<TPluginView> OpenView(intptr_t Handle, uintptr_t Parent, std::string& Why);
};

// The program's host; nil while it has none (then every part plays through
// the MIDI output). The host set must outlive its use.
TPluginHost* PluginHost();
void SetPluginHost(TPluginHost* Host);
