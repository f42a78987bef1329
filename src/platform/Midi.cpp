/*
 * Guards MIDI outputs with a lock, records messages in a log sink and keeps the list of devices
 * that backends supply. A public call on an output takes FLock, checks that the device is open
 * where that matters, and runs the matching Do* call with the lock still held. TMidiDevices owns
 * both backends and devices and hands out plain pointers; it has no lock of its own.
 */
#include "platform/Midi.h"

#include <chrono>

bool TMidiOutput::Open()
{
    std::lock_guard<std::mutex> lock(FLock);
    if (!FOpen) {
        FOpen = DoOpen();
        // The volume kept while closed is applied under the same lock, before another thread can
        // send a message. Opening an open device changes nothing.
        if (FOpen) DoSetVolume(FVolumeLeft, FVolumeRight);
    }
    return FOpen;
}

void TMidiOutput::Close()
{
    std::lock_guard<std::mutex> lock(FLock);
    // FLock is not recursive, so a Do* call must not use the public methods of its own output.
    if (FOpen) DoClose();
    FOpen = false;
}

bool TMidiOutput::IsOpen() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FOpen;
}

void TMidiOutput::SendShort(uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FOpen) DoSendShort(Status, Data1, Data2);
}

void TMidiOutput::SendLong(const uint8_t* Data, size_t Count)
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FOpen && Data && Count > 0) DoSendLong(Data, Count);
}

void TMidiOutput::SetVolume(uint16_t Left, uint16_t Right)
{
    std::lock_guard<std::mutex> lock(FLock);
    FVolumeLeft = Left;
    FVolumeRight = Right;
    if (FOpen) DoSetVolume(Left, Right);
}

uint16_t TMidiOutput::VolumeLeft() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FVolumeLeft;
}

uint16_t TMidiOutput::VolumeRight() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FVolumeRight;
}

TMidiLogSink::TMidiLogSink(TTimeSource Time) : FTime(std::move(Time))
{
    if (!FTime)
        FTime = [] {
            using namespace std::chrono;
            return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
        };
}

std::vector<TMidiLogEntry> TMidiLogSink::Entries() const
{
    std::lock_guard<std::mutex> lock(FEntriesLock);
    return FEntries;
}

void TMidiLogSink::Clear()
{
    std::lock_guard<std::mutex> lock(FEntriesLock);
    FEntries.clear();
}

void TMidiLogSink::DoSendShort(uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    // Program changes and channel pressure carry one data byte.
    const int kind = Status & 0xF0;
    if (kind == 0xC0 || kind == 0xD0)
        Add({Status, Data1});
    else
        Add({Status, Data1, Data2});
}

void TMidiLogSink::DoSendLong(const uint8_t* Data, size_t Count) { Add(std::vector<uint8_t>(Data, Data + Count)); }

void TMidiLogSink::Add(std::vector<uint8_t> Data)
{
    // The time is read before the lock is taken, so a wait for a reader of the entries does not
    // delay the stamp.
    const double time = FTime();
    std::lock_guard<std::mutex> lock(FEntriesLock);
    FEntries.push_back({time, std::move(Data)});
}

void TMidiDevices::AddBackend(std::unique_ptr<TMidiBackend> Backend)
{
    if (!Backend) return;
    for (auto& out : Backend->Outputs()) FOutputs.push_back(std::move(out));
    for (auto& in : Backend->Inputs()) FInputs.push_back(std::move(in));
    FBackends.push_back(std::move(Backend));
}

// Destroys every listed device, so pointers obtained earlier from Output, Input, FindOutput or
// FindInput are invalid afterwards and must be fetched again. The old devices are gone before the
// backends make new ones.
void TMidiDevices::Refresh()
{
    for (auto& out : FOutputs) out->Close();
    for (auto& in : FInputs) in->Close();
    FOutputs.clear();
    FInputs.clear();
    for (auto& backend : FBackends) {
        for (auto& out : backend->Outputs()) FOutputs.push_back(std::move(out));
        for (auto& in : backend->Inputs()) FInputs.push_back(std::move(in));
    }
}

TMidiOutput* TMidiDevices::Output(int Index) const
{
    return Index >= 0 && Index < OutputCount() ? FOutputs[Index].get() : nullptr;
}

TMidiInput* TMidiDevices::Input(int Index) const
{
    return Index >= 0 && Index < InputCount() ? FInputs[Index].get() : nullptr;
}

std::vector<std::string> TMidiDevices::OutputNames() const
{
    std::vector<std::string> names;
    for (const auto& out : FOutputs) names.push_back(out->Name());
    return names;
}

std::vector<std::string> TMidiDevices::InputNames() const
{
    std::vector<std::string> names;
    for (const auto& in : FInputs) names.push_back(in->Name());
    return names;
}

// When several devices share a name, the one listed first wins, which follows the order of the
// backends.
TMidiOutput* TMidiDevices::FindOutput(const std::string& Name) const
{
    for (const auto& out : FOutputs)
        if (out->Name() == Name) return out.get();
    return nullptr;
}

TMidiInput* TMidiDevices::FindInput(const std::string& Name) const
{
    for (const auto& in : FInputs)
        if (in->Name() == Name) return in.get();
    return nullptr;
}
