#pragma once

#include "score/edit/EditFrame.h"

#include <cstdint>
#include <functional>
#include <vector>

class TCvItem;
class TCvMeasure;
class TCvWindow;
struct TCvCalcItem;

// The shared part of a command on the active view's selection: the work list
// it gathers, the owners it records into its one undo step (each once), the
// lowest page among the gathered elements and whether anything changed.
//
//   TCvSelectionWork w(*this, Kind);
//   if (!w.View()) return;
//   w.GatherSelection();
//   w.Run([&] { ...walk w.Items, w.Record(item), change, w.Changed = true... }, [&] { w.End(...); });
class TCvSelectionWork {
public:
    static constexpr int NoPage = TCvEditFrame::NoPage;

    TCvSelectionWork(TCvScore& Score, uint8_t Kind);

    TCvScore& Score() const { return FFrame.Score(); }
    TCvWindow* View() const { return FView; }
    TCvEditFrame& Frame() { return FFrame; }
    // One screen pixel at the view's zoom in eighths of a layout unit, 1 to 8,
    // with the sign of Direction.
    int NudgeStep(int Direction) const;

    // The items of the selection's placed elements in order. A staff element
    // goes to Staff when given (it is skipped otherwise); an element that
    // Divert takes is not gathered either.
    using TElementCall = std::function<bool(TCvCalcItem* Element, int Page)>;
    void GatherSelection(const TElementCall& Staff = {}, const TElementCall& Divert = {});
    // The items of the selected page objects.
    void GatherObjects();
    // Appends Item unless the list holds it.
    void Add(TCvItem* Item);
    void Touch(int Page);

    // The work list; an item that leaves it is set to nil in place.
    std::vector<TCvItem*> Items;
    bool Contains(const TCvItem* Item) const;
    void Drop(const TCvItem* Item);
    // Frees an item of the score; it leaves the list.
    void Free(TCvItem* Item);
    // Clears [From, From + Length) of a voice of Measure; the freed items
    // leave the list. The latest end of a freed item, -1 when none.
    int ClearRange(TCvMeasure& Measure, int VoiceKey, int From, int Length);

    // Snapshots the item's column or measure, each once per call.
    void Record(TCvItem* Item) { FFrame.RecordOwner(Item); }
    void Record(TCvMeasure* Measure) { FFrame.Record(Measure); }
    // Snapshots a page object.
    void RecordObject(TCvItem* Item) { FFrame.RecordObject(Item); }

    // Runs the walk, then the end, also when the walk raises.
    template <class W, class E> void Run(W&& Walk, E&& End) { TryFinally(std::forward<W>(Walk), std::forward<E>(End)); }
    // The common end, with a page touched: when anything changed the
    // selection marked for relayout (when asked) and the recalculation from
    // the lowest page; then the repaint and the notification. Quiet: nothing
    // at all unless something changed.
    void End(bool MarkAgain, bool Quiet);

    int Low = NoPage;
    bool Changed = false;

private:
    TCvEditFrame FFrame;
    TCvWindow* FView;
};

namespace CvSelection {

// The flag count of a note (bits 4-6 of block byte 17) from its notated
// value: 4 for 4 ticks, 3 for 8, 2 for 16, 1 for 32, 0 for 64; other values
// leave the bits. The first form takes the value from the note's length.
void SetFlagCount(TCvItem& Note);
void SetFlagCount(TCvItem& Note, int Notated);
bool IsChordMember(const TCvItem& Note);
// The other notes of Measure at Note's voice key and position.
std::vector<TCvItem*> ChordPartners(const TCvMeasure& Measure, const TCvItem& Note);

// The signed words of an item that a nudge moves, and whether the item is a
// page object (recorded by itself, not through its owner).
struct TNudgeWords {
    std::vector<size_t> Words;
    bool PageObject = false;
    size_t Count() const { return Words.size(); }
};
void NudgeWords(TCvItem& Item, const TNudgeWords& Words, int S);

} // namespace CvSelection
