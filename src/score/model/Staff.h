#pragma once

#include "platform/Object.h"
#include "platform/Stream.h"

#include <array>
#include <cstdint>
#include <vector>

class TCvChunkReader;
class TCvPart;
class TCvVoice;

// A staff of a part: how it is drawn (lines, tablature, size), the tuning of
// its strings, and its voices. A voice of the staff above that is shown in two
// staves is listed here too, without being owned.
class TCvStaff : public TObject {
public:
    struct TSettings {
        static constexpr size_t Mute = 0;
        static constexpr size_t LineCount = 1; // 5
        static constexpr size_t Tablature = 2;
        static constexpr size_t FretCount = 3;    // 24
        static constexpr size_t Interval = 4;     // i16, the part's staff interval
        static constexpr size_t Scale = 6;        // percent, 0 reads as 100
        static constexpr size_t ShowDuration = 7; // tablature shows durations
        static constexpr size_t Size = 8;
    };
    static constexpr int TuningSize = 24;
    // Sections 1-3 as ever; 4 links the voices shown here from the staff above
    // (older readers skip it and keep a voice of their own instead).
    static constexpr uint16_t SectionCount = 3;
    static constexpr uint16_t SectionCountWithLinks = 4;

    // Raises "Is not owner of the Line" without a part; appends itself to it.
    explicit TCvStaff(TCvPart* Part);
    ~TCvStaff() override;

    // Copies block, tuning and voices; a voice the source shows from the staff
    // above becomes a voice of this staff.
    void Assign(const TCvStaff& Source);

    TCvPart* Part() const { return FPart; }
    // Only while the staff is in no part's list, as it moves to another part.
    void SetPart(TCvPart* Part) { FPart = Part; }

    int VoiceCount() const { return static_cast<int>(FVoices.size()); }
    TCvVoice* GetVoice(int Index) const;
    const std::vector<TCvVoice*>& Voices() const { return FVoices; }
    TCvVoice* AddVoice();
    void InsertVoice(TCvVoice* Voice, int Index);
    void RemoveVoice(TCvVoice* Voice);
    // Gives the voices from position From on their places (a voice shown here
    // from the staff above keeps its place in its own staff).
    void RenumberVoices(int From = 0);
    // Moves the voice at From to To and renumbers; false when either is outside.
    bool MoveVoiceEntry(int From, int To);
    // Frees the staff's own voices; voices shown here from the staff above
    // only leave the list.
    void ClearVoices();

    std::vector<uint8_t>& Block() { return FBlock; }
    const std::vector<uint8_t>& Block() const { return FBlock; }
    bool Mute() const { return FBlock[TSettings::Mute] != 0; }
    void SetMute(bool B);
    uint8_t LineCount() const { return FBlock[TSettings::LineCount]; }
    void SetLineCount(uint8_t N);
    bool Tablature() const { return FBlock[TSettings::Tablature] != 0; }
    void SetTablature(bool B);
    uint8_t FretCount() const { return FBlock[TSettings::FretCount]; }
    void SetFretCount(uint8_t N);
    int16_t Interval() const;
    uint8_t Scale() const { return FBlock[TSettings::Scale]; }
    void SetScale(uint8_t Percent);
    bool ShowDuration() const { return FBlock[TSettings::ShowDuration] != 0; }
    void SetShowDuration(bool B);
    // Tuning byte of strings 0..23; 0 for any other string.
    uint8_t GetTuning(int String) const;
    void SetTuning(int String, uint8_t Value);
    // Fires OnItemChanged and OnChanged for the staff.
    void NotifyChanged();

    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;

    int32_t Index = 0;
    int32_t RowIndex = 0; // among the formatted staves of the piece, set by the layout
    void* TreeNode = nullptr;
    uint16_t SettingsSize = TSettings::Size;
    // While set, InsertVoice does nothing.
    bool Lock = false;

private:
    friend class TCvVoice; // SetTwoStaves links through LinkVoice
    // Stores a block byte; when it changed, recalculates, repaints and fires OnChanged.
    void SetLayoutByte(size_t Offset, uint8_t Value);
    void Relayout();
    // The sections of the staff chunk: block, voices, tuning, two-staff links.
    void ReadSections(TCvChunkReader& Chunk);
    // Shows Home (a voice of the staff above) in this staff at Index; false
    // when the staff is locked.
    bool LinkVoice(TCvVoice* Home, int Index);

    TCvPart* FPart;
    std::vector<uint8_t> FBlock;
    std::vector<TCvVoice*> FVoices; // own voices owned; linked ones not
    std::array<uint8_t, TuningSize> FTuning{};
};
