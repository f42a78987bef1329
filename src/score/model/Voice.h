#pragma once

#include "platform/Bytes.h"
#include "platform/Object.h"
#include "platform/Stream.h"

#include <cstdint>
#include <vector>

class TCvStaff;

// A voice of a staff: how it is played (instrument, channel, volume, pan,
// bank, mute). It may in addition be shown on the staff below its own.
class TCvVoice : public TObject {
public:
    struct TSettings {
        static constexpr size_t Instrument = 0; // 255 = not set
        static constexpr size_t Channel = 1;    // low 4 bits
        static constexpr size_t Mute = 2;
        static constexpr size_t Volume = 4; // 255 = not set
        static constexpr size_t Pan = 5;    // 255 = not set
        static constexpr size_t Bank = 6;   // u16
        static constexpr size_t Size = 8;
    };
    static constexpr uint16_t SectionCount = 1;

    // Raises "Is not owner of the Voice" without a staff; appends itself to it.
    explicit TCvVoice(TCvStaff* Staff);
    ~TCvVoice() override;

    // Copies the block.
    void Assign(const TCvVoice& Source);

    TCvStaff* Staff() const { return FStaff; }
    // Only while the voice is in no staff's list, as it moves to another staff.
    void SetStaff(TCvStaff* Staff) { FStaff = Staff; }
    TCvStaff* SecondStaff() const { return FSecondStaff; }
    // Shows the voice also on the next staff of its part, or stops doing so.
    void SetTwoStaves(bool On);

    std::vector<uint8_t>& Block() { return FBlock; }
    const std::vector<uint8_t>& Block() const { return FBlock; }
    uint8_t Instrument() const { return FBlock[TSettings::Instrument]; }
    void SetInstrument(uint8_t P);
    uint8_t Channel() const { return FBlock[TSettings::Channel]; }
    void SetChannel(uint8_t C);
    bool Mute() const { return FBlock[TSettings::Mute] != 0; }
    void SetMute(bool B);
    uint8_t Volume() const { return FBlock[TSettings::Volume]; }
    void SetVolume(uint8_t V);
    uint8_t Pan() const { return FBlock[TSettings::Pan]; }
    void SetPan(uint8_t V);
    uint16_t Bank() const { return Bytes::GetU16(&FBlock[TSettings::Bank]); }
    void SetBank(uint16_t W);
    // Fires OnItemChanged and OnChanged for the voice.
    void NotifyChanged();

    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;

    void* TreeNode = nullptr;
    void* PropertyNode = nullptr;
    uint16_t SettingsSize = TSettings::Size;
    int32_t Index = 0;       // place in its staff
    int32_t Number = 0;      // running number in its part
    int32_t RunningTime = 0; // reset by the measure formatter

private:
    friend class TCvStaff; // links and unlinks the second staff

    TCvStaff* FStaff;
    TCvStaff* FSecondStaff = nullptr;
    std::vector<uint8_t> FBlock;
};
