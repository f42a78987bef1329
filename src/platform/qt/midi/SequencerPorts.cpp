/*
 * Lists the ALSA sequencer's MIDI ports through RtMidi and opens them for input or output. The
 * backend asks a short-lived probe for the ports and returns objects that hold an index and a
 * name; each makes its own RtMidi client on opening and destroys it on closing. The index is a
 * position in the list at that moment, so ports that come or go afterwards can shift it. A failed
 * opening gives false, and a failed send is dropped.
 */
#include "platform/qt/midi/DesktopMidi.h"

#include <RtMidi.h>

namespace {

constexpr const char* ClientName = "Corvantide5";

// A missing sequencer is a normal state: RtMidi's warnings stay quiet.
void QuietErrors(RtMidiError::Type, const std::string&, void*) {}

// Null means that no sequencer client could be made: the constructor throws then, before the
// callback is in place. Once the callback is set, RtMidi hands errors to it instead of throwing.
template <class T> std::unique_ptr<T> MakePort()
{
    try {
        auto port = std::make_unique<T>(RtMidi::LINUX_ALSA, ClientName);
        port->setErrorCallback(QuietErrors, nullptr);
        return port;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

class TSequencerOutput : public TMidiOutput {
public:
    TSequencerOutput(unsigned Port, std::string Name) : FPort(Port), FName(std::move(Name)) {}
    // Closes here because a virtual call from the base class's destructor would no longer reach
    // this DoClose.
    ~TSequencerOutput() override { Close(); }
    std::string Name() const override { return FName; }

protected:
    bool DoOpen() override
    {
        FOut = MakePort<RtMidiOut>();
        if (!FOut) return false;
        try {
            FOut->openPort(FPort, ClientName);
        } catch (const RtMidiError&) {
        }
        // An error in openPort goes to the callback and not to the catch, so isPortOpen decides.
        if (!FOut->isPortOpen()) FOut.reset();
        return FOut != nullptr;
    }
    void DoClose() override { FOut.reset(); }
    void DoSendShort(uint8_t Status, uint8_t Data1, uint8_t Data2) override
    {
        // Program change and channel pressure carry one data byte: 0xC5 masks to 0xC0 and goes out
        // as 2 bytes, 0x93 masks to 0x90 and goes out as 3.
        const int kind = Status & 0xF0;
        const unsigned char bytes[3] = {Status, Data1, Data2};
        Send(bytes, kind == 0xC0 || kind == 0xD0 ? 2 : 3);
    }
    void DoSendLong(const uint8_t* Data, size_t Count) override { Send(Data, Count); }

private:
    void Send(const unsigned char* Data, size_t Count)
    {
        try {
            FOut->sendMessage(Data, Count);
        } catch (const RtMidiError&) {
        }
    }

    unsigned FPort;
    std::string FName;
    std::unique_ptr<RtMidiOut> FOut;
};

class TSequencerInput : public TMidiInput {
public:
    TSequencerInput(unsigned Port, std::string Name) : FPort(Port), FName(std::move(Name)) {}
    ~TSequencerInput() override { Close(); }
    std::string Name() const override { return FName; }
    bool Open(THandler Handler) override
    {
        // The old port goes first: its callback runs on RtMidi's thread and could otherwise call
        // FHandler while it is being replaced.
        Close();
        FHandler = std::move(Handler);
        FIn = MakePort<RtMidiIn>();
        if (!FIn) return false;
        try {
            FIn->openPort(FPort, ClientName);
            FIn->setCallback(&TSequencerInput::Received, this);
        } catch (const RtMidiError&) {
        }
        if (!FIn->isPortOpen()) FIn.reset();
        return FIn != nullptr;
    }
    void Close() override { FIn.reset(); }
    bool IsOpen() const override { return FIn != nullptr; }

private:
    // Runs on RtMidi's input thread. The handler gets a pointer into RtMidi's buffer, so it must
    // copy what it needs beyond the call.
    static void Received(double, std::vector<unsigned char>* Message, void* Self)
    {
        auto* input = static_cast<TSequencerInput*>(Self);
        if (Message && !Message->empty() && input->FHandler) input->FHandler(Message->data(), Message->size());
    }

    unsigned FPort;
    std::string FName;
    THandler FHandler;
    std::unique_ptr<RtMidiIn> FIn;
};

class TSequencerBackend : public TMidiBackend {
public:
    std::vector<std::unique_ptr<TMidiOutput>> Outputs() override
    {
        std::vector<std::unique_ptr<TMidiOutput>> list;
        if (auto probe = MakePort<RtMidiOut>())
            for (unsigned i = 0, n = probe->getPortCount(); i < n; ++i)
                list.push_back(std::make_unique<TSequencerOutput>(i, probe->getPortName(i)));
        return list;
    }
    std::vector<std::unique_ptr<TMidiInput>> Inputs() override
    {
        std::vector<std::unique_ptr<TMidiInput>> list;
        if (auto probe = MakePort<RtMidiIn>())
            for (unsigned i = 0, n = probe->getPortCount(); i < n; ++i)
                list.push_back(std::make_unique<TSequencerInput>(i, probe->getPortName(i)));
        return list;
    }
};

} // namespace

std::unique_ptr<TMidiBackend> CreateSequencerBackend() { return std::make_unique<TSequencerBackend>(); }
