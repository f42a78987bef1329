#pragma once

#include "score/model/Item.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

class TCvScore;
class TObject;
struct TCvCalcItem;
struct TCvSelPiece;
using PCvCalcItem = TCvCalcItem*;

// A view of a score as the score and its tree see it: the cursor, the repaint
// requests and the view services that model operations call. The score view
// (TCvWindow) implements it; the model knows its views only through it.
class TCvScoreView {
public:
    virtual ~TCvScoreView() = default;

    // The score the view is attached to; nil while it has none.
    TCvScore* Score() const { return FScore; }

    // Cursor position.
    int32_t FCursorPage = 0;
    int32_t FCursorPiece = 0;
    int32_t FCursorPart = 0;    // within the piece
    int32_t FCursorMeasure = 0; // within the piece
    int32_t FCursorStaff = 0;   // within the part
    int32_t FCursorVoice = 0;   // within the staff
    int32_t FCursorTime = 0;    // ticks from the measure start
    int32_t FCursorStep = 60;
    int32_t FCursorString = 0; // tablature string
    int32_t FCursorFret = 0;   // tablature fret, 0 = the open string
    // The measure whose right barline lies near the point last positioned; -1 when none.
    int32_t FPointerBarline = -1;
    // Text entry: the caret and the text selection (character in the line, line).
    int32_t FCaretChar = 0;
    int32_t FCaretLine = 0;
    int32_t FTextSelStartChar = 0;
    int32_t FTextSelStartLine = 0;
    int32_t FTextSelEndChar = 0;
    int32_t FTextSelEndLine = 0;
    // The measured size words of the text in entry as they stood before it was
    // entered: entering and leaving an unchanged text measure it for its box
    // only, and these words go back, so that entry alone changes no byte of
    // the score.
    struct TTextEntryWords {
        const TCvItem* Item = nullptr;
        size_t At = 0;
        uint8_t Bytes[4] = {};
    } FTextEntryWords;
    // Puts the words of the text in entry back into Item's block; true when Item is it.
    bool RestoreTextEntryWords(TCvItem& Item) const
    {
        if (&Item != FTextEntryWords.Item || Item.Block().size() < FTextEntryWords.At + 4) return false;
        std::copy(std::begin(FTextEntryWords.Bytes), std::end(FTextEntryWords.Bytes),
                  Item.Block().begin() + static_cast<std::ptrdiff_t>(FTextEntryWords.At));
        return true;
    }

    // Repaint requests; inside the score's update bracket they are only
    // recorded, and RepaintInvalid carries them out when the bracket ends
    // (with what was to be painted inside the bracket or an edit frame).
    virtual void InvalidatePages() = 0;
    virtual void InvalidateRules() = 0;
    virtual void RepaintInvalid() = 0;
    virtual void InvalidateAddState() = 0;
    // After a layout pass: the page rectangles and the scroll bars.
    virtual void BuildPageRects() = 0;
    virtual void UpdateScrollBars() = 0;

    virtual void TimerTick() = 0;
    // The view's ten bookmarks of cursor positions.
    virtual bool IsBookmarkSet(uint16_t N) const = 0;
    virtual void SetBookmark(uint16_t N) = 0;
    virtual void GotoBookmark(uint16_t N) = 0;
    virtual void DrawTimelineCursor(bool Show) = 0;
    virtual int32_t Zoom() const = 0;
    virtual void SetZoom(int32_t Value) = 0;
    virtual int32_t TempoScale() const = 0;
    virtual void SetTempoScale(int32_t Value) = 0;
    // Shows or hides the view's rulers (stored only; no repaint).
    virtual void SetRuleVisible(bool Visible) = 0;
    // Staff steps the clef in force shifts a staff position by; -1 stands for the cursor's value.
    virtual int ClefOffset(int Part, int Staff, int Measure, int Time) const = 0;
    // Running number, within its piece, of the system that holds the cursor measure.
    virtual int CursorSystemIndex() const = 0;

    // Cursor, selection, rulers and page buttons, as a change of view style needs them.
    virtual void ClearSelection() = 0;
    virtual void ShowCursor(bool Visible) = 0;
    virtual void ScrollToCursor(int Page, bool Flag) = 0;
    virtual void ValidateCursor(bool MoveToPage, int Reserved) = 0;
    virtual void UpdateRuleMarkers() = 0;
    virtual void UpdatePageButtons() = 0;
    virtual void DoActiveChanged(TObject* Obj) = 0;
    // The running number of the staff row that holds the cursor; 0 when none.
    virtual int CursorStaffSlot() const = 0;
    // Forgets the staff row under the pointer, before the rows are rebuilt.
    virtual void ClearPointerRow() = 0;
    // A placed element of an item flagged for selection joins View's selection.
    virtual void AddToSelection(TCvScoreView* View, PCvCalcItem Element) = 0;
    // The view's selection, one record per piece; the score's commands on the
    // selected notes only read it.
    virtual const std::vector<std::unique_ptr<TCvSelPiece>>& SelectionList() const = 0;
    // The same for a command that frees the lists as it walks them.
    virtual std::vector<std::unique_ptr<TCvSelPiece>>& SelectionList() = 0;
    // The selected items are flagged to be selected again after the next
    // layout, and the selection lists are freed.
    virtual void MarkSelectionForRelayout() = 0;
    // Selects every symbol of a scope (0 score, 1 the cursor's piece, 2 part,
    // 3 staff, 4 voice), or the page objects of every page or the cursor's.
    virtual void SelectAll(uint8_t Scope) = 0;
    virtual void SelectPageObjects(bool AllPages) = 0;
    // The placed elements of the selected page objects.
    virtual std::vector<PCvCalcItem>& SelectedObjects() = 0;
    // Enters text entry on a placed text or lyric (nil leaves it).
    virtual void SetTextElement(PCvCalcItem Element) = 0;
    // Leaves text entry without changing the score, for undo and redo, which
    // restore the text themselves: no step, an empty lyric stays, and the
    // caret and selection stay for the replay to record.
    virtual void LeaveTextEntry() = 0;
    // The placed text or lyric being typed into; nil outside text entry.
    virtual PCvCalcItem TextElement() = 0;
    // Whether the selection holds an item of a kind in Low..High (High 0: Low alone).
    virtual bool SelectionHasKind(int Low, int High) const = 0;
    // The layout page a placed element stands on; -1 when it stands on none.
    virtual int ElementPage(PCvCalcItem E) const = 0;
    // Before a recalculation from FromPage: the selected elements it will
    // place anew leave the selection, their items marked to be selected again
    // as the layout places them.
    virtual void ReselectFromPage(int FromPage) = 0;

    // The recording flags that recorded entry reads. While recording runs,
    // the record lock that guards them is taken into Lock for the caller.
    struct TRecordFlags {
        bool Recording = false;
        bool Metronome = false;
        bool Trim = false;
    };
    virtual TRecordFlags LockRecordFlags(std::unique_lock<std::mutex>& Lock)
    {
        (void)Lock;
        return {};
    }

    // Sends a short MIDI message through the view's playback while it plays;
    // nothing otherwise.
    virtual void PlayShortWhilePlaying(TObject* Sender, uint8_t MidiMessage, uint8_t Data1, uint8_t Data2, int AVST,
                                       bool AShow) = 0;

protected:
    TCvScoreView() = default;
    TCvScoreView(const TCvScoreView&) = delete;
    TCvScoreView& operator=(const TCvScoreView&) = delete;

    TCvScore* FScore = nullptr;

private:
    friend class TCvScore; // attaches and detaches the view directly
};
