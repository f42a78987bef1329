#pragma once

#include "platform/Bytes.h"
#include "platform/Exception.h"
#include "platform/Object.h"
#include "platform/Stream.h"
#include "score/model/ItemList.h"
#include "score/model/ItemOwner.h"
#include "score/model/LayoutArrays.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TCvItem;
class TCvMeasure;
class TCvPiece;
class TCvStaff;
class TCvVoice;
struct TCvMeasureLayout;

// One instrument of a piece: its MIDI settings, names, staves (with their
// voices) and measures. Measure k of a part holds the items of all its staves
// at measure index k.
class TCvPart : public TObject, public TCvItemListOwner, public TCvLayoutArrays {
public:
    struct TSettings {
        static constexpr size_t Instrument = 0; // MIDI program
        static constexpr size_t Channel = 1;    // 0..15
        static constexpr size_t Volume = 2;     // 0..127, 255 = not set
        static constexpr size_t Pan = 3;        // 0..127, 255 = not set
        static constexpr size_t Mute = 4;
        static constexpr size_t MinPageCount = 8;   // i32, pages when shown alone
        static constexpr size_t StaffInterval = 16; // 80-bit extended, 0.1 mm, 0 = the page's
        static constexpr size_t Bank = 26;          // i16
        static constexpr size_t Size = 28;
    };
    // Sections 1-13 as ever; 14 holds the brief name, which older readers skip.
    static constexpr uint16_t SectionCount = 14;

    // Raises "Is not owner of the Piece" without a piece; appends itself to it.
    explicit TCvPart(TCvPiece* Piece);
    ~TCvPart() override;

    // Copies settings, name, layout arrays, staves (with their voices),
    // measures and part items; keeps the brief and VST names and the part items
    // the target held.
    void Assign(const TCvPart& Source);

    TCvPiece* Piece() const { return FPiece; }
    // Only while the part is in no piece's list, as it moves to another piece.
    void SetPiece(TCvPiece* Piece) { FPiece = Piece; }

    // Staves.
    int StaffCount() const { return static_cast<int>(FStaves.size()); }
    TCvStaff* GetStaff(int Index) const;
    const std::vector<TCvStaff*>& Staves() const { return FStaves; }
    TCvStaff* AddStaff();
    void InsertStaff(TCvStaff* Staff, int Index);
    void RemoveStaff(TCvStaff* Staff);
    // Gives the staves from position From on their positions, firing
    // OnItemChanged for each staff whose index changes.
    void RenumberStaves(int From = 0);
    // Moves the staff at From to To and renumbers; false when either is outside.
    bool MoveStaffEntry(int From, int To);
    void ClearStaves();

    // Measures.
    int MeasureCount() const { return static_cast<int>(FMeasures.size()); }
    TCvMeasure* GetMeasure(int Index) const;
    const std::vector<TCvMeasure*>& Measures() const { return FMeasures; }
    TCvMeasure* AddMeasure();
    // Appends measures until measure N exists; nil when a new one does not
    // enter the list (lists locked) or N is negative.
    TCvMeasure* NeedMeasure(int N);
    // Index outside the list appends. A measure that goes in between or
    // leaves from between others gives them new neighbours: their beam
    // groups are rebuilt, so that no beam list keeps a note of a measure that
    // is no longer beside it.
    void InsertMeasure(TCvMeasure* Measure, int Index = -1);
    void RemoveMeasure(TCvMeasure* Measure);
    void RenumberMeasures();
    void ClearMeasures();

    // Part items (TCvItemListOwner); an index outside the list appends.
    void InsertItem(int Index, TCvItem* Item) { FItems.Insert(Index < 0 ? ItemCount() : Index, Item); }

    // The piece's layout record of measure N (the last one for N past the count).
    TCvMeasureLayout* GetMeasureRecord(int N) const;

    // Settings.
    std::vector<uint8_t>& Block() { return FBlock; }
    const std::vector<uint8_t>& Block() const { return FBlock; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& S);
    const std::string& BriefName() const { return FBriefName; }
    void SetBriefName(const std::string& S);
    const std::string& VSTName() const { return FVSTName; }
    void SetVSTName(const std::string& S);
    uint8_t Instrument() const { return FBlock[TSettings::Instrument]; }
    void SetInstrument(uint8_t P);
    uint8_t Channel() const { return FBlock[TSettings::Channel]; }
    void SetChannel(uint8_t C);
    uint8_t Volume() const { return FBlock[TSettings::Volume]; }
    void SetVolume(uint8_t V);
    uint8_t Pan() const { return FBlock[TSettings::Pan]; }
    void SetPan(uint8_t V);
    bool Mute() const { return FBlock[TSettings::Mute] != 0; }
    void SetMute(bool B);
    int16_t Bank() const { return Bytes::GetI16(&FBlock[TSettings::Bank]); }
    void SetBank(int16_t W);
    int32_t MinPageCount() const { return Bytes::GetI32(&FBlock[TSettings::MinPageCount]); }
    // Distance between the part's staves in 0.1 mm; 0 = the page's.
    double StaffInterval() const;
    // The staff interval in the page's unit (0 = none), and its setter.
    double GetStaffInterval() const;
    void SetStaffInterval(double X);
    // Sets (Replace) or adds Value to the left offset of the system under the
    // active view's cursor; nothing without an active view.
    void SetSystemSpacing(int16_t Value, bool Replace);
    // Replaces the transposition steps (always recalculates and fires OnChanged).
    void SetTransport(int Count, const uint32_t* Steps);
    // Sum of the semitone shifts (high 16 bits) of the transposition steps.
    int TransportShift() const;
    // Fires OnItemChanged and OnChanged for the part when it is in a piece.
    void NotifyChanged();

    // Rhythm items (notes, rests, slashes) of measure N around position T.
    uint16_t PrevItemStart(int N, uint16_t T) const;
    uint16_t NextItemStart(int N, uint16_t T) const;
    // A span of Span ticks from position P of measure N, shortened to end where
    // the last rhythm item before its end starts, or lengthened to the next one.
    int SnapSpanBack(int N, int P, int Span) const;
    int SnapSpanForward(int N, int P, int Span) const;
    // Note velocities from the dynamics: with All the notes of measure Start
    // at Position or later and every note of the later measures, else the
    // notes of measure Start at exactly Position. BeforeChange, when given,
    // gets each measure once before the first of its velocities changes.
    void UpdateVelocities(int Start, int Position, bool All,
                          const std::function<void(TCvMeasure*)>& BeforeChange = nullptr);
    // Numbers every voice of the part in running order.
    void RebuildVoiceList(bool All);
    // Runs Body with the voice list held (VoiceListLocked), so that voices
    // entering or leaving in it are numbered once, when the outermost batch
    // ends; a list held by someone else stays held.
    template <class F> void VoiceBatch(F&& Body)
    {
        if (VoiceListLocked) {
            Body();
            return;
        }
        VoiceListLocked = true;
        TryFinally(std::forward<F>(Body), [&] {
            VoiceListLocked = false;
            RebuildVoiceList(false);
        });
    }
    int VoiceCount() const { return static_cast<int>(FVoices.size()); }
    TCvVoice* GetVoice(int Index) const;

    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;

    // The layout arrays (TCvLayoutArrays) serve the view of the part alone.
    std::vector<uint8_t> StaffAlign; // per page, not stored
    std::vector<uint32_t> Transport; // transposition steps

    void* TreeNode = nullptr;
    uint16_t SettingsSize = TSettings::Size;
    int32_t Index = 0;
    // Handle of the part's instrument plug-in (0 = none); set before playback.
    intptr_t VSTHandle = 0;
    // While set, staves, measures and part items do not enter or leave the lists.
    bool LockLists = false;
    bool VoiceListLocked = false;

protected:
    // Part items (TCvItemListOwner) do not enter the list while it is locked.
    bool ItemsLocked() const override { return LockLists; }

private:
    void ReadChunk(TStream& Stream);
    // Rebuilds the beam groups (without stems) of the measures From..To that exist.
    void RegroupBeams(int From, int To);

    TCvPiece* FPiece;
    std::vector<uint8_t> FBlock;
    std::string FName, FBriefName, FVSTName;
    std::vector<TCvStaff*> FStaves;     // owned
    std::vector<TCvMeasure*> FMeasures; // owned
    std::vector<TCvVoice*> FVoices;     // every voice in running order, not owned
};
