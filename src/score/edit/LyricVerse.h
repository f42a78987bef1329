#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TCvEditFrame;
class TCvLyric;
class TCvScore;

// A place in the text of a verse: a syllable and the characters before the
// place in its text (0 = before the first).
struct TCvVersePlace {
    int Syllable = 0;
    int Char = 0;

    friend bool operator==(const TCvVersePlace&, const TCvVersePlace&) = default;
    friend bool operator<(const TCvVersePlace& A, const TCvVersePlace& B)
    {
        return A.Syllable < B.Syllable || (A.Syllable == B.Syllable && A.Char < B.Char);
    }
};

// The text settings new syllables take (the font name in UTF-8).
struct TCvTextSettings {
    std::string FontName;
    int FontSize = 0; // points, 0 = 8
    uint8_t FontStyle = 0;
    uint32_t Color = 0;
};

// One shown syllable: the lyric item and where the lane shows it.
struct TCvLyricCell {
    TCvLyric* Lyric = nullptr;
    TRect Rect; // content pixels: left, row top, right, row bottom
    uint16_t TextHeight = 0;
};

// The syllables of one verse of a voice, edited as running text: typing,
// ending a syllable with a space or a hyphen, joining with Backspace and
// Delete, deleting a selection, the clipboard and the font commands. The
// syllables sit on the notes of the voice, one lyric item per note; splitting
// moves the texts of the following syllables one note on, joining one note
// back, and the items keep their positions. Each command is one undo step
// (none when it changes nothing); the score is recalculated and notified.
// The lyric lane derives from it and adds the layout, painting and input.
class TCvLyricVerse {
public:
    // Kinds of the steps: a character typed into a syllable; deleting,
    // splitting, joining or moving texts; a font or colour change.
    static constexpr uint8_t ukLyricTyped = 8;
    static constexpr uint8_t ukLyricMoved = 17;
    static constexpr uint8_t ukLyricFont = 24;
    // The most characters taken from the clipboard.
    static constexpr int MaxPasted = 9999;
    // The vertical level of new syllables without a design palette.
    static constexpr int DefaultLevel = 300;

    virtual ~TCvLyricVerse() = default;

    TCvScore* Score() const { return FScore; }
    // The verse shown: the lyric items' line number (the verse - 1).
    int VerseIndex() const { return FVerseIndex; }
    int SyllableCount() const { return static_cast<int>(FCells.size()); }
    const TCvLyricCell& Cell(int Index) const { return FCells.at(static_cast<size_t>(Index)); }
    TCvLyric* Syllable(int Index) const { return Cell(Index).Lyric; }
    const TCvVersePlace& Caret() const { return FCaret; }
    const TCvVersePlace& Anchor() const { return FAnchor; }
    bool HasSelection() const { return !(FCaret == FAnchor); }

    // The lyric items (kind 33) of verse Index + 1 of the active view's
    // cursor voice, across the measures of the active part, in list order.
    static std::vector<TCvLyric*> VerseItems(TCvScore& Score, int Index);

    // What the main window's text settings and the design palette's level
    // are now; without them the score's text settings and DefaultLevel.
    std::function<TCvTextSettings()> OnGetTextSettings;
    std::function<int()> OnGetLevel;

    void TypeChar(char32_t C);
    void DeleteChar(bool Backward);
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    // The clipboard holds ANSI or Unicode text.
    bool CanPaste() const;
    // The selected text as the clipboard gets it (UTF-8).
    std::string SelectedText() const;

    void SetFontName(const std::string& Name); // UTF-8
    void SetFontSize(uint8_t Size);
    void SetFontStyle(uint8_t Style);
    void SetFontColor(uint32_t Color);
    // The caret syllable's value; false when there is no caret syllable.
    bool GetCaretColor(uint32_t& Color) const;
    bool GetCaretStyle(uint8_t& Style) const;
    bool GetCaretFontName(std::string& Name) const; // UTF-8
    bool GetCaretFontSize(int& Size) const;

    // The text of a syllable (its first line) in characters.
    static std::u32string TextOf(const TCvLyric& Lyric);
    static bool Joined(const TCvLyric& Lyric);

protected:
    // The cell list: emptied; an item added in order (after the last cell
    // of an earlier measure or of the same measure not later); its index.
    void ClearCells() { FCells.clear(); }
    int InsertCell(TCvLyric* Lyric);
    std::vector<TCvLyricCell>& Cells() { return FCells; }
    void SetVerseIndex(int Index) { FVerseIndex = Index; }
    void SetScoreOf(TCvScore* Score) { FScore = Score; }
    bool ValidSyllable(int Index) const { return Index >= 0 && Index < SyllableCount(); }
    // The selection's earlier and later place.
    TCvVersePlace SelStart() const { return FCaret < FAnchor ? FCaret : FAnchor; }
    TCvVersePlace SelEnd() const { return FCaret < FAnchor ? FAnchor : FCaret; }

    // What the lane does around an edit: after the score's recalculation,
    // the relayout; then the caret to the target with the anchor (here the
    // two are set, clamped to the syllables), then a full repaint.
    virtual void VerseEdited() {}
    virtual void CaretToTarget(TCvVersePlace Target);
    virtual void RepaintVerse() {}
    // Moves the view's cursor to the caret syllable.
    virtual void MoveViewCursor() {}
    virtual void BeginVerseUpdate() {}
    virtual void EndVerseUpdate() {}

    TCvVersePlace FCaret;
    TCvVersePlace FAnchor;

    TCvTextSettings TextSettings() const;
    int Level() const;

private:
    // A measure's index in its part; -1 without one.
    static int MeasureIndexOf(const TCvLyric& Lyric);
    // A new syllable at the view's cursor (created in the cursor's measure,
    // appended when missing) with the text settings, the verse and the
    // level, and added to the cells; nil without an active view or part.
    TCvLyric* NewSyllableAtCursor(TCvEditFrame& Frame, const std::u32string& Text);
    void SetText(TCvLyric& Lyric, const std::u32string& Text) const;
    void SetJoined(TCvLyric& Lyric, bool On) const;
    void ResetExtent(TCvLyric& Lyric) const;
    // The text settings given to a syllable that takes over a new slot.
    void StyleNewSlot(TCvLyric& Lyric, int LevelFrom) const;
    void RecordFrom(TCvEditFrame& Frame, int From);
    void DeleteSelection(TCvEditFrame& Frame);
    // Makes From - To new slots behind the last syllable and moves the texts
    // from To on that far; returns how many slots it found (fewer when the
    // voice ends), the syllable at To then takes the split-off text.
    int ShiftSyllablesRight(TCvEditFrame& Frame, int From, int To);
    // Moves the texts from From + (To - From) on back to From and frees the
    // last To - From items.
    void ShiftSyllablesLeft(TCvEditFrame& Frame, int From, int To);
    // Runs a command in its frame; when it changed something, the common tail
    // (Target: the caret's new place with the anchor; none leaves the caret).
    template <class F> void Edit(uint8_t Kind, F&& Change);
    // The words of a pasted text; Joined[k]: word k follows a hyphen.
    static void SplitWords(const std::u32string& Text, std::vector<std::u32string>& Words, std::vector<bool>& Joined);

    TCvScore* FScore = nullptr;
    int FVerseIndex = 0;
    std::vector<TCvLyricCell> FCells;
};
