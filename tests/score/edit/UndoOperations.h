#pragma once

// The rows of the undo and redo property test: one row per editing
// operation. Each group of operations registers its rows from its own test
// file with a TUndoRows object; the test runs them ordered by name.

#include "score/model/CalcItem.h"
#include "score/model/UndoStep.h"
#include "UndoFixture.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

namespace UndoRows {

using TBytes = std::vector<uint8_t>;
using TRandom = std::mt19937;

inline int Pick(TRandom& R, int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(R); }

struct TOperation {
    const char* Name;
    uint8_t Kind; // of the step it records
    std::function<void(TUndoScore&, TRandom&)> Run;
};

// Registers rows at start-up: `const UndoRows::TUndoRows Rows({...});`.
struct TUndoRows {
    explicit TUndoRows(std::vector<TOperation> Rows);
};

// Every registered row, ordered by name.
const std::vector<TOperation>& Operations();

// The cursor on a random voice and measure of the tree as it stands, among
// the places that Fits.
template <class F> bool RandomCursor(TUndoScore& t, TRandom& R, F&& Fits)
{
    struct TPlace {
        int Piece, Part, Staff, Voice;
    };
    std::vector<TPlace> places;
    for (int pc = 0; pc < t.Score.PieceCount(); ++pc) {
        TCvPiece* piece = t.Score.GetPiece(pc);
        for (int pt = 0; pt < piece->PartCount(); ++pt) {
            TCvPart* part = piece->GetPart(pt);
            for (int s = 0; s < part->StaffCount(); ++s)
                for (int v = 0; v < part->GetStaff(s)->VoiceCount(); ++v)
                    if (Fits(*piece, *part, *part->GetStaff(s))) places.push_back({pc, pt, s, v});
        }
    }
    if (places.empty()) return false;
    const TPlace& p = places[static_cast<size_t>(Pick(R, 0, static_cast<int>(places.size()) - 1))];
    const int measures = t.Score.GetPiece(p.Piece)->GetPart(p.Part)->MeasureCount();
    t.Cursor(p.Piece, p.Part, Pick(R, 0, std::max(measures - 1, 0)), p.Staff, p.Voice, 0);
    return true;
}

inline void RandomCursor(TUndoScore& t, TRandom& R)
{
    RandomCursor(t, R, [](const TCvPiece&, const TCvPart&, const TCvStaff&) { return true; });
}

// The design objects the present layout shows: the score's, or in the part
// view the shown part's (none without one).
inline std::vector<TCvItem*> ShownObjects(TUndoScore& t)
{
    if (t.Score.ViewStyle() != vsPart) return t.Score.ScoreItems();
    const TCvPart* shown = t.Score.ActivePart();
    return shown ? shown->Items() : std::vector<TCvItem*>{};
}

// A selection of up to Count placed items of the kinds (and of the items
// attached to notes and rests) of the present layout: anywhere in the score,
// of the shown part in the part view; Count 0 clears it.
inline void RandomSelection(TUndoScore& t, TRandom& R, std::initializer_list<int> Kinds, int Count)
{
    std::vector<TCvItem*> found;
    auto take = [&](TCvItem* Item) {
        for (int kind : Kinds)
            if (Item->Kind() == kind && Item->Placement() && Item->Placement()->Item == Item) found.push_back(Item);
    };
    const TCvPart* shown = t.Score.ViewStyle() == vsPart ? t.Score.ActivePart() : nullptr;
    for (int pc = 0; pc < t.Score.PieceCount(); ++pc)
        for (int pt = 0; pt < t.Score.GetPiece(pc)->PartCount(); ++pt) {
            TCvPart* part = t.Score.GetPiece(pc)->GetPart(pt);
            if (t.Score.GetPiece(pc)->OutdatedRecords || (shown && part != shown)) continue;
            for (int m = 0; m < part->MeasureCount(); ++m)
                for (TCvItem* item : part->GetMeasure(m)->Items()) {
                    take(item);
                    if (auto* owner = dynamic_cast<TCvItemListOwner*>(item))
                        for (TCvItem* attached : owner->Items()) take(attached);
                }
        }
    t.View.ClearSelection();
    for (int k = 0; k < Count && !found.empty(); ++k)
        t.View.AddToSelection(found[static_cast<size_t>(Pick(R, 0, static_cast<int>(found.size()) - 1))]->Placement());
}

// Runs Command on a random selection (RandomSelection) and leaves no
// selection behind.
template <class F>
void OnRandomSelection(TUndoScore& t, TRandom& R, std::initializer_list<int> Kinds, int Count, F&& Command)
{
    RandomSelection(t, R, Kinds, Count);
    Command();
    t.View.ClearSelection();
}

// A second piece and a second part, made without a step, so that every
// level has one to delete.
inline void AddPieceAndPart(TUndoScore& t)
{
    t.Score.LockUndo(true);
    t.Score.InsertPiece();
    t.Cursor(0, 0, 0, 0, 0, 0);
    t.Score.InsertPart();
    t.Score.LockUndo(false);
}

} // namespace UndoRows
