#pragma once

#include "platform/Stream.h"
#include "score/model/ItemList.h"
#include "score/model/ItemOwner.h"

#include <cstdint>
#include <functional>
#include <vector>

class TCvItem;
class TCvNote;
class TCvPart;
struct TCvCalcItem;
struct TCvMeasureLayout;
namespace CvRhythm {
struct TMeasureTime;
}

// One measure of one part: the items of all its staves and voices between two
// barlines, kept in time order. Its length and time signature come from the
// layout record of its index.
class TCvMeasure : public TCvItemListOwner {
public:
    struct TSettings {
        static constexpr size_t Beaming = 0;    // 0 none, 1 all, 2 by time signature, n: n - 1 groups
        static constexpr size_t OwnBeaming = 1; // 0: the score's AutoJoin applies
        static constexpr size_t Flags = 2;      // mfAllVoices, mfBeamOn
        // The part's own breaks, read when the part is laid out alone; as in a column.
        static constexpr size_t PageBreak = 10;  // u16: 0 none, n = n - 1 empty pages follow
        static constexpr size_t StaffBreak = 12; // byte: 1 = the system ends here
        static constexpr size_t Size = 24;
    };
    enum : uint8_t {
        mfAllVoices = 0x01, // the voices of all staves are treated as one
        mfBeamOn = 0x10,    // beam groups may continue into the next measure
    };
    static constexpr uint16_t SectionCount = 4;

    // One beam group: first and last index in the beamed notes.
    struct TBeamGroup {
        int16_t First = 0;
        int16_t Last = 0;
        float Value = 0;
        TCvCalcItem* Beam = nullptr; // the group's beam placement, set by the layout
    };

    // Raises "Is not owner of the measure" without a part; appends itself to it.
    explicit TCvMeasure(TCvPart* Part);
    ~TCvMeasure() override;
    TCvMeasure(const TCvMeasure&) = delete;
    TCvMeasure& operator=(const TCvMeasure&) = delete;

    // Replaces block, spacing words and items by copies of the source's.
    void Assign(const TCvMeasure& Source);

    TCvPart* Part() const { return FPart; }

    // An item of Kind owned by the measure but not in its list yet (nil for a
    // kind the factory does not know); the caller inserts it with InsertItem.
    TCvItem* NewUnlistedItem(uint8_t Kind);
    // Inserts at an index (used with NoRegister set).
    void InsertItem(int Index, TCvItem* Item);
    // Frees every item.
    void Clear();
    // Restores the order of the items by time, staff, voice and pitch.
    void SortItems();
    // Puts the items with a time in time and staff order in the places they
    // hold, those of one time and staff in the order they have; the items
    // without a time stay. SortItems of a list out of time order may change
    // the order of items alike: a reader whose order counts calls this first.
    void OrderByTime();
    // The tuplet mark (kind 85) of the voice key whose span covers Position.
    TCvItem* FindTuplet(int VoiceKey, int Position) const { return FindTuplet(Items(), VoiceKey, Position); }
    // The first such mark of a list of a measure's items.
    static TCvItem* FindTuplet(const std::vector<TCvItem*>& Items, int VoiceKey, int Position);

    // Recomputes the playback effects of the notes, then the grace groups,
    // whose positions lie in From..From + Length (both ends included).
    void UpdatePerformance(int From, int Length);
    // Time of one voice (every voice with mfAllVoices): its notes, rests and
    // slash items cover the measure without overlap and end by its length.
    // Items freed by ClearRange and InsertTime also leave List when given.
    // ClearRange returns the latest end of a removed item, -1 when none.
    int ClearRange(int VoiceKey, int Start, int Length, std::vector<TCvItem*>* List = nullptr);
    int InsertTime(int VoiceKey, int Position, int Amount, std::vector<TCvItem*>* List = nullptr);
    void RemoveTime(int VoiceKey, int Position, int Amount);
    // Lays the notes and rests of a tuplet mark's span out by its length table.
    void ApplyTuplet(TCvItem* Tuplet);
    // Length 0 = from the layout record; Staff -1 = every staff.
    void FillWithRests(bool ClearEmpty, int Length, bool WholeRest, int Staff);
    // InsertIndex -1 = find it; Beat 0 = from the layout record.
    void FillGap(int VoiceKey, int From, int To, int InsertIndex, int Beat);
    void ShowRests(int VoiceKey);
    void MergeRests(int VoiceKey, int From, int To);

    // Chords, stems, collisions and beams. SortChord returns whether the
    // order of the items changed.
    bool SortChord(int VoiceKey, int Position, bool Clear);
    void UpdateStaffVoices(int Staff);
    // Whether more than one voice stands on the staff here (StaffVoices).
    bool SeveralVoices(int Staff) const;
    void CheckCollision(int VoiceKey, int Position);
    void CheckAllCollisions();
    void SetStemDirection(int Group, int VoiceKey, int Position);
    // The same with the offset of the clef in force given, where the measure
    // has no layout record yet (ClefCodeOffset of its code).
    void SetStemDirection(int Group, int VoiceKey, int Position, int ClefOffsetAt);
    // SetStemDirection(note's beam group, voice key, position, ClefOffsetAt(note))
    // for each of Notes in turn, with the same result, gathering the notes of
    // the measure once: a chord or a beam group is reckoned once per clef.
    void SetStemDirections(const std::vector<TCvItem*>& Notes, const std::function<int(const TCvItem*)>& ClefOffsetAt);
    static int ClefCodeOffset(int Code);
    // Time stands for the measure's time where it has no layout record yet.
    void AutoBeam(const CvRhythm::TMeasureTime* Time = nullptr);
    // GroupLength 0 = from the measure's and the score's beaming settings.
    void JoinNote(TCvNote* Note, int GroupLength);
    // The length of a beam group in a measure of that time by the measure's
    // and the score's beaming settings; 0 when they join nothing by beats.
    int BeamGroupLength(const CvRhythm::TMeasureTime& Time) const;
    // Group 0 = every group; Stems also sets directions and stem lengths.
    void UpdateBeams(int Group, bool Stems);

    std::vector<uint8_t>& Block() { return FBlock; }
    const std::vector<uint8_t>& Block() const { return FBlock; }

    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;

    // TCvItemOwner; a note has left the beamed notes through NoteDestroyed
    // before it unregisters.
    TCvMeasure* AsMeasure() override { return this; }
    void NoteDestroyed(TCvItem* Note) override;

    // Manual spacing, one word per tick position from 0.
    std::vector<uint16_t> SpacingWords;
    // Per staff of the part: bit 0 = more than one voice stands on it here.
    std::vector<uint8_t> StaffVoices;
    // Per staff of the part: its elements counted by the layout.
    std::vector<uint16_t> StaffCounts;
    int32_t Index = 0;
    uint16_t SettingsSize = TSettings::Size;
    TCvMeasureLayout* Layout = nullptr; // set by the layout
    // While set, new items are not appended: their creator inserts them.
    bool NoRegister = false;
    // Derived beam state, rebuilt after reading and edits.
    std::vector<TCvNote*> BeamedNotes;
    std::vector<TBeamGroup> BeamGroups;
    // Items looked at by SortItems, the collision checks and the stem rule:
    // a count of their work, which grows with the items, not with their square.
    uint64_t WorkSteps = 0;

protected:
    bool ItemsLocked() const override { return NoRegister; }

private:
    // The measure Step places away in the part's list; nil for a measure that
    // is not in the list.
    TCvMeasure* Neighbour(int Step) const;
    // Takes a note out of the beamed notes here and in the previous
    // measure's, where a group that began there holds it.
    void ForgetBeamedNote(TCvItem* Note);
    // The passes of UpdateBeams: the notes into beam groups, then the stems
    // of group Group (0 = every group).
    void GroupBeams();
    void SetBeamStems(int Group);

    TCvPart* FPart;
    std::vector<uint8_t> FBlock;
};
