#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// MIDI output and input devices as the program sees them. Backends (the
// built-in synthesizer, the sequencer's ports) implement the Do* calls; the
// base class serialises every message, so that the play thread and the window
// thread may send at once.
class TMidiOutput {
public:
    virtual ~TMidiOutput() = default;

    virtual std::string Name() const = 0;
    // Opens the device; false when it cannot be opened (nothing else happens).
    bool Open();
    void Close();
    bool IsOpen() const;

    // One short message; ignored while the device is closed.
    void SendShort(uint8_t Status, uint8_t Data1, uint8_t Data2);
    // A message of any length (system exclusive or raw bytes); ignored while closed.
    void SendLong(const uint8_t* Data, size_t Count);
    // The output's volume, left and right (0 to 65535), kept whether the
    // device is open or not and applied when it opens.
    void SetVolume(uint16_t Left, uint16_t Right);
    uint16_t VolumeLeft() const;
    uint16_t VolumeRight() const;

protected:
    virtual bool DoOpen() = 0;
    virtual void DoClose() = 0;
    virtual void DoSendShort(uint8_t Status, uint8_t Data1, uint8_t Data2) = 0;
    virtual void DoSendLong(const uint8_t* Data, size_t Count) = 0;
    // A device without a volume of its own ignores it.
    virtual void DoSetVolume(uint16_t /*Left*/, uint16_t /*Right*/) {}

private:
    mutable std::mutex FLock;
    bool FOpen = false;
    uint16_t FVolumeLeft = 65535, FVolumeRight = 65535;
};

// A MIDI input device: while open it hands every message to its handler on
// the device's own thread.
class TMidiInput {
public:
    using THandler = std::function<void(const uint8_t* Data, size_t Count)>;
    virtual ~TMidiInput() = default;

    virtual std::string Name() const = 0;
    virtual bool Open(THandler Handler) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

// One message that a log sink received: the bytes and the time of the sink's
// clock (milliseconds) when it arrived.
struct TMidiLogEntry {
    double Time = 0;
    std::vector<uint8_t> Data;
};

// An output that keeps every message with its arrival time, for tests and the
// timing benchmark. Opens always.
class TMidiLogSink : public TMidiOutput {
public:
    using TTimeSource = std::function<double()>;
    // Time: milliseconds of a monotonic clock; the steady clock when empty.
    explicit TMidiLogSink(TTimeSource Time = {});

    std::string Name() const override { return "Log"; }
    std::vector<TMidiLogEntry> Entries() const;
    void Clear();

protected:
    bool DoOpen() override { return true; }
    void DoClose() override {}
    void DoSendShort(uint8_t Status, uint8_t Data1, uint8_t Data2) override;
    void DoSendLong(const uint8_t* Data, size_t Count) override;

private:
    void Add(std::vector<uint8_t> Data);

    TTimeSource FTime;
    mutable std::mutex FEntriesLock;
    std::vector<TMidiLogEntry> FEntries;
};

// Makes the devices of one backend; a backend that finds no device lists none.
class TMidiBackend {
public:
    virtual ~TMidiBackend() = default;
    virtual std::vector<std::unique_ptr<TMidiOutput>> Outputs() = 0;
    virtual std::vector<std::unique_ptr<TMidiInput>> Inputs() = 0;
};

// The devices of the registered backends, in the order registered: the
// program registers the built-in synthesizer first. Having no device at all is
// a normal state.
class TMidiDevices {
public:
    void AddBackend(std::unique_ptr<TMidiBackend> Backend);
    // Asks every backend again for its devices; open devices are closed first.
    void Refresh();
    int OutputCount() const { return static_cast<int>(FOutputs.size()); }
    int InputCount() const { return static_cast<int>(FInputs.size()); }
    TMidiOutput* Output(int Index) const;
    TMidiInput* Input(int Index) const;
    std::vector<std::string> OutputNames() const;
    std::vector<std::string> InputNames() const;
    // The device of that name; nil when there is none.
    TMidiOutput* FindOutput(const std::string& Name) const;
    TMidiInput* FindInput(const std::string& Name) const;

private:
    std::vector<std::unique_ptr<TMidiBackend>> FBackends;
    std::vector<std::unique_ptr<TMidiOutput>> FOutputs;
    std::vector<std::unique_ptr<TMidiInput>> FInputs;
};
