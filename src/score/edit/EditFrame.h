#pragma once

#include "platform/Exception.h"
#include "score/model/Score.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

class TCvColumn;
class TCvItem;
class TCvMeasure;
class TCvPart;
class TCvPiece;
class TCvScoreView;
class TCvStaff;
class TCvVoice;
struct TCvUndoStep;

// The frame of one editing operation of the score:
//
//   TCvEditFrame frame(*this, ukNoteEntry, true);
//   if (!frame.View()) return;
//   frame.Run([&] { frame.Record(measure); ...change...; frame.Touch(page); });
//
// It takes the active view (an operation does nothing without one), clears
// the selections when asked, opens the undo step at the first record, records
// each object once, and ends, also when the change raises halfway, with the
// recalculation from the lowest page touched, the repaint and OnChanged (none
// of them when no page was touched), then the view's follow-up when asked.
// A recalculation starts no later than the page of anything recorded: an
// edit made with the cursor on a later page may free items an earlier page
// still shows, and that page must be laid out again before it paints.
// Opening the step and writing records never raise: a change that cannot be
// recorded is made all the same.
class TCvEditFrame {
public:
    static constexpr int NoPage = 100000;

    TCvEditFrame(TCvScore& Score, uint8_t Kind, bool ClearSelections, std::string Caption = {});
    // A frame that never ran ends quietly: it changed nothing.
    ~TCvEditFrame()
    {
        if (FEditOpen) --FScore.EditDepth;
    }
    TCvEditFrame(const TCvEditFrame&) = delete;
    TCvEditFrame& operator=(const TCvEditFrame&) = delete;

    TCvScore& Score() const { return FScore; }
    TCvScoreView* View() const { return FView; }
    // The operation's step, opened at the first call (the enclosing
    // operation's while the score's UndoJoinStep is set); nil when recording
    // is locked or opening failed.
    TCvUndoStep* Step();
    // The step once it is open; nil before.
    TCvUndoStep* OpenedStep() const { return FStep; }
    // The kind the step opens with, while it is not open yet.
    void SetKind(uint8_t Kind)
    {
        if (!FOpened) FKind = Kind;
    }

    // Records written before the object changes (after it exists, for the
    // insert kinds). A measure's or column's own index unless given.
    void Record(TCvPiece* Piece);
    void Record(TCvPart* Part);
    void Record(TCvStaff* Staff);
    // A staff's settings block alone, for a change of its settings.
    void RecordSettings(TCvStaff* Staff);
    void Record(TCvVoice* Voice);
    void Record(TCvMeasure* Measure, int Index = -1);
    void Record(TCvColumn* Column, int Index = -1);
    // A design object of a part or of the score.
    void RecordObject(TCvItem* Item);
    // A whole design-object list, before objects move within it.
    void RecordList(TCvItemListOwner* List);
    // The score's user-symbol table, before a definition joins it.
    void RecordUserSymbols();
    // The owner of a music item: its column, or its measure.
    void RecordOwner(TCvItem* Item);
    void RecordSpacing(uint8_t Tag, int Index);
    void RecordLayout(TCvMeasure* Measure, uint8_t Action);
    void RecordLayout(TCvColumn* Column, uint8_t Action);

    // A page whose layout the change may have altered; the lowest one is
    // recalculated from, or the lowest page of a recorded object when lower.
    void Touch(int Page) { FLowestPage = std::min(FLowestPage, std::max(Page, 0)); }
    bool Touched() const { return FLowestPage < NoPage; }
    // The page the recalculation starts from, once touched.
    int LowestPage() const { return std::min(FLowestPage, FRecordedPage); }

    // The page of the last layout that shows measure Index of a piece, or an
    // item of a measure or column; -1 where the last layout placed none.
    static int PageOf(const TCvPiece* Piece, int Index);
    static int PageOf(const TCvItem* Item);
    // A change that needs no recalculation: the end of the frame still
    // repaints and fires OnChanged.
    void Repaint() { FRepaint = true; }
    // The selected elements the recalculation places anew are selected again.
    void KeepSelection() { FKeepSelection = true; }
    // Called before the cursor or the structure moves: hides the cursor; the
    // end of the frame validates it, scrolls to it, updates the rulers and
    // page buttons, fires OnActiveChanged for Active and shows it again.
    void FollowCursor(TObject* Active);

    // Runs the change, then the end of the frame on every path.
    template <class F> void Run(F&& Change)
    {
        TryFinally(std::forward<F>(Change), [&] { Finish(); });
    }

private:
    void Finish();
    // Lowers the recorded page to measure Index of the piece's page.
    void Recorded(const TCvPiece* Piece, int Index);

    TCvScore& FScore;
    TCvScoreView* FView;
    uint8_t FKind;
    std::string FCaption;
    TCvUndoStep* FStep = nullptr;
    bool FOpened = false;
    int FLowestPage = NoPage;
    int FRecordedPage = NoPage;
    bool FFollow = false;
    bool FRepaint = false;
    bool FKeepSelection = false;
    bool FEditOpen = true;
    TObject* FActive = nullptr;
};
