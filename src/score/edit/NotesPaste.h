#pragma once

// Placing the items of a notes block at a view's cursor: every item is
// located by time from the cursor in the cursor's part, fitted in by its
// kind, and recorded in the paste's undo step.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class TCvColumn;
class TCvEditFrame;
class TCvItem;
class TCvItemListOwner;
class TCvMeasure;
class TCvPart;
class TCvPiece;
class TCvScore;
class TCvScoreView;

class TCvNotesPaste {
public:
    // Mode 0 keeps the voice keys, 1 moves them to the cursor's staff, 2 to
    // the cursor's staff and voice.
    TCvNotesPaste(TCvScore& Score, TCvScoreView& View, TCvEditFrame& Frame, TCvPiece& Piece, TCvPart& Part,
                  uint8_t Mode);

    // The voice key of an item that carries one; false for other kinds.
    static bool VoiceKeyOf(const TCvItem& Item, int& Key);
    // Mode 0 from one part: the copied staves FirstStaff..LastStaff move to
    // start at the cursor's staff, as far as the part's staves reach.
    void FollowCursorStaff(int FirstStaff, int LastStaff);

    // A music item of a group, its time field counting from the group's
    // measure start, TimeOffset ticks from the cursor to that start. The
    // paste takes the item over: it is placed or freed.
    void PlaceItem(std::unique_ptr<TCvItem> Item, int64_t TimeOffset);
    // Voices, rests and beams of every measure the items went into.
    void RepairTouched();
    // A page object onto the cursor's page, or next to the copied one.
    void PlaceObject(std::unique_ptr<TCvItem> Object);

private:
    struct TPlace {
        int Measure = 0;
        int Position = 0;
    };
    // Walks the piece's measure lengths from the cursor; false when the time
    // lies before the cursor, past the measures a paste may reach, or beyond
    // measures of no length. A column item may stand at a measure's end.
    bool Locate(int64_t Time, bool AtEnd, TPlace& Place) const;
    // The part's measure, appended (and recorded) when missing.
    TCvMeasure* NeedMeasure(int Index);
    TCvColumn* NeedColumn(int Index);
    // Records a measure before its first change and lists it as touched.
    void Touch(TCvMeasure* Measure);
    int ApplyMode(int Key) const;
    // The key brought into the part; false when the part has no voice for it.
    bool LimitKey(int& Key) const;
    // The measure's length from its layout record; false without one.
    bool MeasureLength(const TCvMeasure& Measure, int& Length) const;

    void PlaceMark(std::unique_ptr<TCvItem> Item, TCvMeasure& M, int Key);
    void PlaceMeasureRepeat(std::unique_ptr<TCvItem> Item, TCvMeasure& M, int Key);
    void PlaceTuplet(std::unique_ptr<TCvItem> Item, TCvMeasure& M, int Key);
    void PlaceSorted(std::unique_ptr<TCvItem> Item, TCvMeasure& M, int KeyField, int Key);
    void PlaceColumnItem(std::unique_ptr<TCvItem> Item, int Index);
    // One piece of a note or rest: its measure, position, written and
    // sounding length, and whether more of it follows.
    using TPieceFn = std::function<void(TCvMeasure& M, int Position, int Display, int Sounding, bool More)>;
    // Fits a note or rest at Position of measure Index: into the tuplet place
    // under it, whole, or split at powers of two over the bar lines.
    void Fit(TCvItemListOwner& Item, TCvMeasure* M, int Index, int Position, int Key, const TPieceFn& Piece);
    void PlaceNote(std::unique_ptr<TCvItem> Item, TCvMeasure* M, int Index, int Position, int Key);
    void PlaceRest(std::unique_ptr<TCvItem> Item, TCvMeasure* M, int Index, int Position, int Key);
    // Frees the notes, rests, slash items and tuplets of every part's measure of a column.
    void ClearColumnMeasures(int Index);
    // The first note, rest or slash item of the voice not before Position
    // (at Position, not of an earlier voice); nil when none.
    TCvItem* FirstAt(const TCvMeasure& M, int Key, int Position) const;
    // Moves an item into the measure without listing it.
    static void Adopt(TCvItem& Item, TCvMeasure& M);
    void Insert(TCvMeasure& M, TCvItem* Item, int Key, int Position);

    TCvScore& FScore;
    TCvScoreView& FView;
    TCvEditFrame& FFrame;
    TCvPiece& FPiece;
    TCvPart& FPart;
    uint8_t FMode;
    int FStaffShift = 0;
    std::vector<TCvMeasure*> FTouched;
    // Notes this paste put in: a later note of the paste at their place joins them as a chord.
    std::set<const TCvItem*> FPastedNotes;
    std::set<const TCvColumn*> FRecordedColumns;
};
