// Editing a verse of lyrics as running text: typing, splitting and joining
// syllables along the notes of a voice, deleting, the clipboard and the font
// commands, each one undo step.

#include "score/edit/LyricVerse.h"

#include "platform/Clipboard.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "score/edit/EditFrame.h"
#include "score/edit/LyricSlots.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Lyric.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

// Registering a name again yields the same format number, so the value need not be stored.
unsigned UnicodeTextFormat() { return RegisterClipboardFormat(ClipboardUnicodeTextFormat); }
unsigned AnsiTextFormat() { return RegisterClipboardFormat(ClipboardAnsiTextFormat); }

int Length(const std::u32string& Text) { return static_cast<int>(Text.size()); }

// Whether the voice has a note slot before Time: in an earlier measure (the
// slot search takes the previous measure), or earlier in the first one.
bool HasSlotBefore(const TCvMeasure& Measure, int Time, int VoiceKey)
{
    // Any measure but the first counts as a yes without looking for a note. DeleteChar therefore
    // still has to check the slot it gets from the actual search.
    if (Measure.Index > 0) return true;
    for (const TCvItem* item : Measure.Items())
        if (CvRhythm::IsNote(item) && CvRhythm::Key(*item) == VoiceKey && CvRhythm::Start(*item) < Time) return true;
    return false;
}

} // namespace

// The verse's items and cells ------------------------------------------------------

std::vector<TCvLyric*> TCvLyricVerse::VerseItems(TCvScore& Score, int Index)
{
    // Collects the syllables of the cursor's voice on line Index, in measure order and then list
    // order. The voice key packs staff and voice, so staff 1, voice 2 is 18. Without an active
    // view or part the list is empty.
    std::vector<TCvLyric*> items;
    TCvScoreView* view = Score.ActiveWindow();
    TCvPart* part = Score.ActivePart();
    if (!view || !part) return items;
    const int key = view->FCursorStaff * 16 + view->FCursorVoice;
    for (TCvMeasure* measure : part->Measures())
        for (TCvItem* item : measure->Items())
            if (item->Kind() == ikLyric && item->GetU8(LyricBlock::VoiceKey) == key &&
                item->GetU8(LyricBlock::Line) == Index)
                items.push_back(static_cast<TCvLyric*>(item));
    return items;
}

// Gives -1 for a syllable that is in no measure; the code that looks for neighbouring notes stops
// on that value.
int TCvLyricVerse::MeasureIndexOf(const TCvLyric& Lyric)
{
    const TCvMeasure* measure = Lyric.GetMeasure();
    return measure ? measure->Index : -1;
}

// Keeps the cells sorted by measure, then position, searching from the end. A syllable with the
// same place as an existing one goes after it: with cells at (0, 0), (0, 96) and (1, 0), a new one
// at (0, 96) gets index 2.
int TCvLyricVerse::InsertCell(TCvLyric* Lyric)
{
    const int m = MeasureIndexOf(*Lyric);
    const int time = Lyric->GetU16(LyricBlock::Position);
    int at = SyllableCount();
    while (at > 0) {
        const TCvLyric& before = *FCells[static_cast<size_t>(at - 1)].Lyric;
        const int bm = MeasureIndexOf(before);
        if (bm < m || (bm == m && before.GetU16(LyricBlock::Position) <= time)) break;
        --at;
    }
    // A lyric without lines is given one empty line, so a cell's syllable has a first line to hold
    // its text.
    if (Lyric->Lines().empty()) Lyric->Lines().emplace_back();
    TCvLyricCell cell;
    cell.Lyric = Lyric;
    FCells.insert(FCells.begin() + at, cell);
    return at;
}

// Reads the first line alone, as code points. Caret positions count in the same unit, so cutting
// at one cannot split a UTF-8 sequence.
std::u32string TCvLyricVerse::TextOf(const TCvLyric& Lyric)
{
    return Lyric.Lines().empty() ? std::u32string() : Text::Utf8ToUtf32(Lyric.Lines().front());
}

// The low bit of Byte3 ties a syllable to the one before it, not the one after: SelectedText puts
// the hyphen in front of a joined syllable.
bool TCvLyricVerse::Joined(const TCvLyric& Lyric) { return (Lyric.GetU8(LyricBlock::Byte3) & 0x01) != 0; }

// Replaces the first line and leaves further lines alone. The lyric's own SetText is something
// else: it takes the font name, as StyleNewSlot shows.
void TCvLyricVerse::SetText(TCvLyric& Lyric, const std::u32string& Text) const
{
    if (Lyric.Lines().empty())
        Lyric.Lines().push_back(Text::Utf32ToUtf8(Text));
    else
        Lyric.Lines().front() = Text::Utf32ToUtf8(Text);
    ResetExtent(Lyric);
}

void TCvLyricVerse::SetJoined(TCvLyric& Lyric, bool On) const
{
    const uint8_t flags = Lyric.GetU8(LyricBlock::Byte3);
    // The other bits of the byte are carried over unchanged.
    Lyric.PutU8(LyricBlock::Byte3, static_cast<uint8_t>(On ? flags | 0x01 : flags & ~0x01));
}

// Clears the stored width and height, which no longer fit once text or font has changed.
void TCvLyricVerse::ResetExtent(TCvLyric& Lyric) const
{
    Lyric.PutU16(LyricBlock::MeasuredWidth, 0);
    Lyric.PutU16(LyricBlock::MeasuredHeight, 0);
}

// Settings of new syllables ---------------------------------------------------------

TCvTextSettings TCvLyricVerse::TextSettings() const
{
    // The callback takes precedence over the score's text font. The score's font name is converted
    // to UTF-8 here, and StyleNewSlot converts it back when storing it.
    if (OnGetTextSettings) return OnGetTextSettings();
    TCvTextSettings settings;
    if (FScore) {
        settings.FontName = Text::AnsiToUtf8(FScore->TextFontName);
        settings.FontSize = FScore->TextFontSize;
        settings.FontStyle = FScore->TextFontStyle;
        settings.Color = FScore->TextColor;
    }
    return settings;
}

int TCvLyricVerse::Level() const { return OnGetLevel ? OnGetLevel() : DefaultLevel; }

void TCvLyricVerse::StyleNewSlot(TCvLyric& Lyric, int LevelFrom) const
{
    const TCvTextSettings settings = TextSettings();
    Lyric.PutU8(LyricBlock::FontStyle, settings.FontStyle);
    // The size is stored in one byte, so 300 becomes 255 rather than wrapping to 44.
    Lyric.PutU8(LyricBlock::FontSize, static_cast<uint8_t>(std::clamp(settings.FontSize, 0, 255)));
    // The font name is a byte string in the model.
    Lyric.SetText(Text::Utf8ToAnsi(settings.FontName));
    Lyric.PutU32(LyricBlock::Color, settings.Color);
    // A syllable made at the cursor gets Level() here, while a slot made by moving texts gets its
    // neighbour's offset and so stays at the height of the verse.
    Lyric.PutI16(LyricBlock::OffsetY, static_cast<int16_t>(LevelFrom));
    ResetExtent(Lyric);
}

// Starts a verse that has no cells yet, and returns null when there is no view, part or measure to
// put the syllable in.
TCvLyric* TCvLyricVerse::NewSyllableAtCursor(TCvEditFrame& Frame, const std::u32string& Text)
{
    TCvScoreView* view = Frame.View();
    TCvPart* part = FScore->ActivePart();
    if (!view || !part) return nullptr;
    // Taken before NeedMeasure, so that RecordAppended can tell which measures were added on the
    // way to the cursor.
    const int count = part->MeasureCount();
    TCvMeasure* measure = FScore->NeedMeasure(-1);
    if (!measure) return nullptr;
    CvLyrics::RecordAppended(*FScore, Frame.Step(), *part, count);
    // Recorded before the item is made, so that undo takes it away.
    Frame.Record(measure);
    TCvLyric* lyric = CvLyrics::NewLyric(*FScore, *measure, ikLyric, view->FCursorTime);
    lyric->PutU8(LyricBlock::VoiceKey, static_cast<uint8_t>(view->FCursorStaff * 16 + view->FCursorVoice));
    lyric->PutU8(LyricBlock::Line, static_cast<uint8_t>(FVerseIndex));
    StyleNewSlot(*lyric, Level());
    lyric->Lines().assign(1, Text::Utf32ToUtf8(Text));
    // The new syllable becomes the only cell; both callers come here with an empty list.
    FCells.clear();
    InsertCell(lyric);
    Frame.Touch(view->FCursorPage);
    return lyric;
}

// Moving texts along the notes ------------------------------------------------------

void TCvLyricVerse::RecordFrom(TCvEditFrame& Frame, int From)
{
    // Both shifts rewrite syllables through to the end of the verse, so the measures of all of
    // them must be in the step first.
    for (int i = std::max(From, 0); i < SyllableCount(); ++i) Frame.Record(Syllable(i)->GetMeasure());
}

namespace {

// Takes over the content of another syllable, keeping its own position.
void TakeContent(TCvLyric& To, const TCvLyric& From)
{
    // Assign brings the other syllable's position along, so this one's is saved and put back. That
    // is how texts move while the items stay on their notes.
    const uint16_t position = To.GetU16(LyricBlock::Position);
    To.Assign(From);
    To.PutU16(LyricBlock::Position, position);
    To.PutU16(LyricBlock::MeasuredWidth, 0);
    To.PutU16(LyricBlock::MeasuredHeight, 0);
}

} // namespace

// Opens a gap of From - To syllables at To by adding slots at the end of the verse and moving
// contents towards them. Returns how many slots were made, which is fewer when the notes run out.
// The syllables in the gap still hold their old contents, which the caller must overwrite.
int TCvLyricVerse::ShiftSyllablesRight(TCvEditFrame& Frame, int From, int To)
{
    const int n = From - To;
    // To may equal the syllable count; slots are then just appended and nothing is copied.
    if (n <= 0 || To < 0 || FCells.empty() || To > SyllableCount()) return 0;
    RecordFrom(Frame, To);
    const int before = SyllableCount();
    int made = 0;
    for (; made < n; ++made) {
        // This refers to the lyric, not to the cell, so it stays valid when push_back reallocates
        // the cells.
        const TCvLyric& last = *FCells.back().Lyric;
        const int m = MeasureIndexOf(last);
        if (m < 0) break;
        // The step records the slot's measure before a new item goes in.
        TCvLyric* slot = FScore->LyricAtNextNote(m, last.GetU16(LyricBlock::Position), last.GetU8(LyricBlock::VoiceKey),
                                                 last.GetU8(LyricBlock::Line), Frame.Step());
        if (!slot) break;
        Frame.Record(slot->GetMeasure());
        StyleNewSlot(*slot, last.GetI16(LyricBlock::OffsetY));
        TCvLyricCell cell;
        cell.Lyric = slot;
        FCells.push_back(cell);
    }
    if (made == 0) return 0;
    Frame.Touch(Frame.View()->FCursorPage);
    // Copies from the end backwards so that no content is overwritten before it has moved. With A
    // B C, To = 1 and one slot made, C goes to index 3, then B to index 2.
    for (int j = before - 1 - To; j >= 0; --j) TakeContent(*Syllable(To + j + made), *Syllable(To + j));
    return made;
}

// Removes the syllables From up to but not including To by pulling later contents forward and
// freeing the items left over at the end. With five syllables, From = 1 and To = 3, contents 3 and
// 4 move to 1 and 2, and items 3 and 4 are deleted.
void TCvLyricVerse::ShiftSyllablesLeft(TCvEditFrame& Frame, int From, int To)
{
    const int count = SyllableCount();
    if (From < 0 || From >= count || To <= From) return;
    const int n = std::min(To - From, count - From);
    RecordFrom(Frame, From);
    // Runs forwards, the opposite of the shift to the right, because here the source lies behind
    // the target.
    for (int i = From; i + n < count; ++i) TakeContent(*Syllable(i), *Syllable(i + n));
    // Selected elements of the freed items would be left pointing at them.
    FScore->ClearAllSelections();
    {
        // The player reads lyrics through the time slots until the recalculation.
        std::lock_guard<std::mutex> lock(FScore->PlayOrderLock);
        for (int i = count - n; i < count; ++i) delete Syllable(i);
    }
    // Drops the cells of the items just deleted, so that no cell keeps a dangling pointer.
    FCells.resize(static_cast<size_t>(count - n));
    Frame.Touch(Frame.View()->FCursorPage);
}

// Deletes the selected text inside the caller's step and leaves caret and anchor together at its
// start. Callers must read FCaret after this call, not before.
void TCvLyricVerse::DeleteSelection(TCvEditFrame& Frame)
{
    // An empty selection records nothing: typing one character is one step.
    if (FCells.empty() || !HasSelection()) return;
    // Overrides the kind the caller opened the step with, as typing over a selection may also move
    // syllables.
    Frame.SetKind(ukLyricMoved);
    TCvVersePlace s = SelStart(), e = SelEnd();
    s.Syllable = std::clamp(s.Syllable, 0, SyllableCount() - 1);
    e.Syllable = std::clamp(e.Syllable, 0, SyllableCount() - 1);
    TCvLyric& first = *Syllable(s.Syllable);
    const std::u32string head = TextOf(first);
    // The end syllable's text is read before anything is changed, because the shift below
    // overwrites or frees that syllable.
    const std::u32string tail = TextOf(*Syllable(e.Syllable));
    s.Char = std::clamp(s.Char, 0, Length(head));
    e.Char = std::clamp(e.Char, 0, Length(tail));
    Frame.Record(first.GetMeasure());
    if (s.Syllable == e.Syllable) {
        // Selecting characters 2 to 4 of "gloria" leaves "gl" + "ia".
        SetText(first,
                head.substr(0, static_cast<size_t>(s.Char)) +
                    head.substr(static_cast<size_t>(std::max(e.Char, s.Char))));
    } else {
        // What is left of the first and last syllables merges into the first; those after it, up
        // to and including the last, are then removed.
        SetText(first, head.substr(0, static_cast<size_t>(s.Char)) + tail.substr(static_cast<size_t>(e.Char)));
        ShiftSyllablesLeft(Frame, s.Syllable + 1, e.Syllable + 1);
    }
    Frame.Touch(Frame.View()->FCursorPage);
    FCaret = FAnchor = s;
}

// The frame of a command --------------------------------------------------------------

void TCvLyricVerse::CaretToTarget(TCvVersePlace Target)
{
    // The syllable index is clamped but Char is not. The editing commands clamp Char against the
    // text when they use it.
    if (FCells.empty()) {
        FCaret = FAnchor = {};
        return;
    }
    Target.Syllable = std::clamp(Target.Syllable, 0, SyllableCount() - 1);
    FCaret = FAnchor = Target;
}

// Runs one command as one undo step. Change does the work, reports it through the frame's Touch,
// and may set a caret target. Nothing happens without a score or an active view.
template <class F> void TCvLyricVerse::Edit(uint8_t Kind, F&& Change)
{
    if (!FScore) return;
    TCvEditFrame frame(*FScore, Kind, false);
    if (!frame.View()) return;
    // Refreshes may have left the caret past the last syllable.
    if (!FCells.empty()) {
        FCaret.Syllable = std::min(FCaret.Syllable, SyllableCount() - 1);
        FAnchor.Syllable = std::min(FAnchor.Syllable, SyllableCount() - 1);
    }
    std::optional<TCvVersePlace> target;
    frame.Run([&] { Change(frame, target); });
    // A change that touched no page ends here, with no notification, caret target or repaint.
    if (!frame.Touched()) return;
    VerseEdited();
    // Applied after VerseEdited so that the index is clamped against the cells as they are by
    // then.
    if (target) CaretToTarget(*target);
    RepaintVerse();
}

// Commands ------------------------------------------------------------------------------

void TCvLyricVerse::TypeChar(char32_t C)
{
    // Drops control characters up to Escape (27), among them Backspace, Tab and Enter.
    if (C <= 27) return;
    if (!ValidSyllable(FCaret.Syllable) && !FCells.empty()) FCaret.Syllable = SyllableCount() - 1;
    if (FCells.empty()) {
        // In an empty verse the first character becomes the text of a new syllable, even a space
        // or a hyphen, since there is nothing to split yet.
        Edit(ukLyricTyped, [&](TCvEditFrame& Frame, std::optional<TCvVersePlace>& Target) {
            if (NewSyllableAtCursor(Frame, std::u32string(1, C))) Target = TCvVersePlace{0, 1};
        });
    } else if (C != U' ' && C != U'-') {
        Edit(ukLyricTyped, [&](TCvEditFrame& Frame, std::optional<TCvVersePlace>& Target) {
            // Comes first because it moves the caret and may remove syllables; the caret syllable
            // is looked up afterwards.
            DeleteSelection(Frame);
            TCvLyric& lyric = *Syllable(FCaret.Syllable);
            std::u32string text = TextOf(lyric);
            const int at = std::clamp(FCaret.Char, 0, Length(text));
            Frame.Record(lyric.GetMeasure());
            text.insert(text.begin() + at, C);
            SetText(lyric, text);
            Frame.Touch(Frame.View()->FCursorPage);
            Target = TCvVersePlace{FCaret.Syllable, at + 1};
        });
    } else {
        // A space or hyphen splits the caret syllable. With the caret after "glo" in "gloria", a
        // hyphen leaves "glo", puts "ria" on the next note as a joined syllable, and moves the
        // later ones one note on.
        Edit(ukLyricMoved, [&](TCvEditFrame& Frame, std::optional<TCvVersePlace>& Target) {
            DeleteSelection(Frame);
            const int c = FCaret.Syllable;
            Frame.Record(Syllable(c)->GetMeasure());
            // Asks for a gap of one syllable after the caret's. When no further note can take a
            // syllable, the text stays unsplit.
            if (ShiftSyllablesRight(Frame, c + 2, c + 1) == 0) return;
            TCvLyric* split = Syllable(c + 1);
            TCvLyric& lyric = *Syllable(c);
            const std::u32string text = TextOf(lyric);
            const int at = std::clamp(FCaret.Char, 0, Length(text));
            // After the shift this syllable may still hold its former content, so all its lines
            // are cleared before the split-off text goes in.
            split->Lines().clear();
            SetText(*split, text.substr(static_cast<size_t>(at)));
            if (at < Length(text)) SetText(lyric, text.substr(0, static_cast<size_t>(at)));
            SetJoined(*split, C == U'-');
            Target = TCvVersePlace{c + 1, 0};
        });
    }
}

void TCvLyricVerse::DeleteChar(bool Backward)
{
    if (FCells.empty()) return;
    if (!ValidSyllable(FCaret.Syllable)) FCaret.Syllable = SyllableCount() - 1;
    // Set inside the edit and acted on after it, so that the view cursor moves once the step is
    // finished.
    bool movedVerse = false;
    Edit(ukLyricMoved, [&](TCvEditFrame& Frame, std::optional<TCvVersePlace>& Target) {
        if (HasSelection()) {
            DeleteSelection(Frame);
            Target = FCaret;
            return;
        }
        const int c = FCaret.Syllable;
        TCvLyric& lyric = *Syllable(c);
        std::u32string text = TextOf(lyric);
        const int at = std::clamp(FCaret.Char, 0, Length(text));
        const int page = Frame.View()->FCursorPage;
        if (!Backward) {
            if (at < Length(text)) {
                Frame.Record(lyric.GetMeasure());
                text.erase(static_cast<size_t>(at), 1);
                SetText(lyric, text);
                Frame.Touch(page);
            } else if (c + 1 < SyllableCount()) {
                // Delete at the end of a syllable pulls the next one's text into it, and the verse
                // behind closes up by one note.
                Frame.Record(lyric.GetMeasure());
                RecordFrom(Frame, c + 1);
                TCvLyric& next = *Syllable(c + 1);
                SetJoined(next, false);
                SetText(lyric, text + TextOf(next));
                ShiftSyllablesLeft(Frame, c + 1, c + 2);
            } else {
                return;
            }
            Target = TCvVersePlace{c, at};
        } else if (at > 0) {
            Frame.Record(lyric.GetMeasure());
            text.erase(static_cast<size_t>(at - 1), 1);
            SetText(lyric, text);
            Frame.Touch(page);
            Target = TCvVersePlace{c, at - 1};
        } else if (c > 0) {
            // Backspace at the start of a syllable appends it to the previous one. The caret lands
            // where the texts meet: joining "ria" to "glo" puts it at 3.
            TCvLyric& previous = *Syllable(c - 1);
            const std::u32string before = TextOf(previous);
            Frame.Record(previous.GetMeasure());
            RecordFrom(Frame, c);
            SetText(previous, before + text);
            ShiftSyllablesLeft(Frame, c, c + 1);
            Target = TCvVersePlace{c - 1, Length(before)};
        } else {
            // The whole verse one note earlier.
            const int m = MeasureIndexOf(lyric);
            // Nothing to do opens no step.
            if (m < 0 ||
                !HasSlotBefore(*lyric.GetMeasure(), lyric.GetU16(LyricBlock::Position),
                               lyric.GetU8(LyricBlock::VoiceKey)))
                return;
            TCvLyric* slot =
                FScore->LyricAtPreviousNote(m, lyric.GetU16(LyricBlock::Position), lyric.GetU8(LyricBlock::VoiceKey),
                                            lyric.GetU8(LyricBlock::Line), Frame.Step());
            // The search can still come back empty in a later measure, where HasSlotBefore did not
            // look for a note.
            if (!slot) return;
            Frame.Record(slot->GetMeasure());
            StyleNewSlot(*slot, lyric.GetI16(LyricBlock::OffsetY));
            SetText(*slot, text);
            TCvLyricCell cell;
            cell.Lyric = slot;
            // With the new slot in front, the old first syllable holds a duplicate of its text.
            // The shift below removes that duplicate, so all later texts move one note earlier and
            // the last item is freed.
            FCells.insert(FCells.begin(), cell);
            ShiftSyllablesLeft(Frame, 1, 2);
            Target = TCvVersePlace{0, 0};
            movedVerse = true;
        }
    });
    if (movedVerse) MoveViewCursor();
}

// Cuts text at spaces and hyphens after skipping leading spaces. Words and Joined grow in step:
// "glo-ria in" gives glo, ria, in with false, true, false, the flag meaning that a hyphen stood
// before the word.
void TCvLyricVerse::SplitWords(const std::u32string& Text, std::vector<std::u32string>& Words,
                               std::vector<bool>& Joined)
{
    size_t i = 0;
    while (i < Text.size() && Text[i] == U' ') ++i;
    bool joined = false;
    for (;;) {
        const size_t end = Text.find_first_of(U" -", i);
        std::u32string word = Text.substr(i, end == std::u32string::npos ? std::u32string::npos : end - i);
        if (word.empty()) break;
        Words.push_back(std::move(word));
        Joined.push_back(joined);
        if (end == std::u32string::npos) break;
        joined = Text[end] == U'-';
        i = end + 1;
    }
}

void TCvLyricVerse::PasteFromClipboard()
{
    if (!FScore) return;
    if (!FCells.empty() && !ValidSyllable(FCaret.Syllable)) FCaret.Syllable = SyllableCount() - 1;
    Edit(ukLyricMoved, [&](TCvEditFrame& Frame, std::optional<TCvVersePlace>& Target) {
        DeleteSelection(Frame);
        // Set early so that the caret has a place even if the clipboard yields no text.
        Target = FCaret;
        BeginVerseUpdate();
        TClipboard& clipboard = *Clipboard();
        clipboard.Open();
        // The cleanup closes the clipboard and ends the verse update on every way out, including
        // the early returns and exceptions inside.
        TryFinally(
            [&] {
                std::vector<uint8_t> data;
                if (!clipboard.GetBuffer(UnicodeTextFormat(), data)) return;
                std::u16string units;
                // Builds UTF-16 units from little-endian byte pairs, so 0x41 0x00 is "A". An odd
                // last byte is ignored and a zero unit ends the text.
                for (size_t i = 0; i + 1 < data.size(); i += 2) {
                    const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
                    if (unit == 0) break;
                    units += unit;
                }
                std::u32string text = Text::Utf8ToUtf32(Text::Utf16ToUtf8(units));
                // Cut after decoding, so the limit counts code points and cannot leave half a
                // surrogate pair.
                if (Length(text) > MaxPasted) text.resize(MaxPasted);
                std::vector<std::u32string> words;
                std::vector<bool> joined;
                SplitWords(text, words, joined);
                if (FCells.empty()) {
                    // An empty verse first gets an empty syllable at the cursor, so the rest of
                    // the paste has a caret syllable to work on.
                    if (!NewSyllableAtCursor(Frame, {})) return;
                    FCaret = FAnchor = {};
                    Target = FCaret;
                }
                if (words.empty()) return;
                const TCvVersePlace c = FCaret;
                TCvLyric& lyric = *Syllable(c.Syllable);
                const std::u32string own = TextOf(lyric);
                const int at = std::clamp(c.Char, 0, Length(own));
                const int n = static_cast<int>(words.size());
                Frame.Record(lyric.GetMeasure());
                // n words need n - 1 further syllables. The gap starts at the caret syllable
                // itself, so its content moves too and its style reaches the syllable that takes
                // the tail.
                const int made = n > 1 ? ShiftSyllablesRight(Frame, c.Syllable + n - 1, c.Syllable) : 0;
                Frame.Touch(Frame.View()->FCursorPage);
                if (made == 0) {
                    // One word (or no slot for more): into the caret syllable.
                    std::u32string changed = own;
                    changed.insert(static_cast<size_t>(at), words.front());
                    SetText(lyric, changed);
                    Target = TCvVersePlace{c.Syllable, at + Length(words.front())};
                    return;
                }
                // The syllable `made` further on holds a copy of the caret syllable.
                const std::u32string tail = own.substr(static_cast<size_t>(at));
                // Pasting "a b c" after "glo" in "gloria" makes two slots and gives "gloa", "b"
                // and "cria"; the caret ends up after the "c", before the old tail.
                SetText(lyric, own.substr(0, static_cast<size_t>(at)) + words.front());
                SetJoined(lyric, false);
                // Runs to made, not to the word count, because fewer slots than asked for may have
                // been found.
                for (int k = 1; k < made; ++k) {
                    TCvLyric& middle = *Syllable(c.Syllable + k);
                    SetText(middle, words[static_cast<size_t>(k)]);
                    SetJoined(middle, joined[static_cast<size_t>(k)]);
                }
                TCvLyric& last = *Syllable(c.Syllable + made);
                SetText(last, words[static_cast<size_t>(made)] + tail);
                SetJoined(last, joined[static_cast<size_t>(made)]);
                Target = TCvVersePlace{c.Syllable + made, Length(words[static_cast<size_t>(made)])};
            },
            [&] {
                clipboard.Close();
                EndVerseUpdate();
            });
    });
}

// Works on copies of the selection ends, clamped to the present syllables and texts, so the caret
// stays as it is. The result is UTF-8, and empty without a selection.
std::string TCvLyricVerse::SelectedText() const
{
    if (!HasSelection() || FCells.empty()) return {};
    TCvVersePlace s = SelStart(), e = SelEnd();
    s.Syllable = std::clamp(s.Syllable, 0, SyllableCount() - 1);
    e.Syllable = std::clamp(e.Syllable, 0, SyllableCount() - 1);
    const std::u32string first = TextOf(*Syllable(s.Syllable));
    const std::u32string last = TextOf(*Syllable(e.Syllable));
    s.Char = std::clamp(s.Char, 0, Length(first));
    e.Char = std::clamp(e.Char, 0, Length(last));
    std::u32string text;
    if (s.Syllable == e.Syllable) {
        if (e.Char > s.Char) text = first.substr(static_cast<size_t>(s.Char), static_cast<size_t>(e.Char - s.Char));
    } else {
        text = first.substr(static_cast<size_t>(s.Char));
        // The separator goes before a syllable because the joined flag describes the link to the
        // one before: glo, joined ria and in give "glo-ria in".
        for (int i = s.Syllable + 1; i < e.Syllable; ++i)
            text += (Joined(*Syllable(i)) ? U"-" : U" ") + TextOf(*Syllable(i));
        text += (Joined(*Syllable(e.Syllable)) ? U"- " : U" ") + last.substr(0, static_cast<size_t>(e.Char));
    }
    return Text::Utf32ToUtf8(text);
}

void TCvLyricVerse::CopyToClipboard()
{
    if (!HasSelection() || FCells.empty()) return;
    std::vector<uint8_t> bytes = Text::Utf8ToUtf16LeBytes(SelectedText());
    // Two zero bytes form the UTF-16 terminator, the same zero unit at which PasteFromClipboard
    // stops reading.
    bytes.push_back(0);
    bytes.push_back(0);
    TClipboard& clipboard = *Clipboard();
    clipboard.Open();
    TryFinally([&] { clipboard.SetBuffer(UnicodeTextFormat(), bytes.data(), bytes.size()); },
               [&] { clipboard.Close(); });
}

void TCvLyricVerse::CutToClipboard()
{
    if (!HasSelection() || FCells.empty()) return;
    // Copied before the edit, while the text still exists; if copying throws, nothing is deleted.
    CopyToClipboard();
    Edit(ukLyricMoved, [&](TCvEditFrame& Frame, std::optional<TCvVersePlace>& Target) {
        DeleteSelection(Frame);
        Target = FCaret;
    });
}

bool TCvLyricVerse::CanPaste() const
{
    return Clipboard()->HasFormat(AnsiTextFormat()) || Clipboard()->HasFormat(UnicodeTextFormat());
}

// Font commands ---------------------------------------------------------------------------

namespace {

// Runs Set on every syllable from the anchor's to the caret's, both included.
template <class F> void ForCaretRange(int Anchor, int Caret, int Count, F&& Set)
{
    // The anchor may lie after the caret, so the ends are sorted before clamping. Count must be at
    // least 1, as std::clamp needs a lower bound no greater than the upper; the font commands
    // return early on an empty verse.
    const int from = std::clamp(std::min(Anchor, Caret), 0, Count - 1);
    const int to = std::clamp(std::max(Anchor, Caret), 0, Count - 1);
    for (int i = from; i <= to; ++i) Set(i);
}

} // namespace

// Font commands act on whole syllables, not on the selected characters; with no selection that is
// the caret's syllable alone.
void TCvLyricVerse::SetFontName(const std::string& Name)
{
    if (FCells.empty()) return;
    Edit(ukLyricFont, [&](TCvEditFrame& Frame, std::optional<TCvVersePlace>&) {
        ForCaretRange(FAnchor.Syllable, FCaret.Syllable, SyllableCount(), [&](int i) {
            Frame.Record(Syllable(i)->GetMeasure());
            // The lyric's own text field carries the font name as an ANSI string; the sung text is
            // in Lines().
            Syllable(i)->SetText(Text::Utf8ToAnsi(Name));
            ResetExtent(*Syllable(i));
        });
        Frame.Touch(Frame.View()->FCursorPage);
    });
}

void TCvLyricVerse::SetFontSize(uint8_t Size)
{
    if (FCells.empty()) return;
    Edit(ukLyricFont, [&](TCvEditFrame& Frame, std::optional<TCvVersePlace>&) {
        ForCaretRange(FAnchor.Syllable, FCaret.Syllable, SyllableCount(), [&](int i) {
            Frame.Record(Syllable(i)->GetMeasure());
            Syllable(i)->PutU8(LyricBlock::FontSize, Size);
            ResetExtent(*Syllable(i));
        });
        Frame.Touch(Frame.View()->FCursorPage);
    });
}

void TCvLyricVerse::SetFontStyle(uint8_t Style)
{
    if (FCells.empty()) return;
    Edit(ukLyricFont, [&](TCvEditFrame& Frame, std::optional<TCvVersePlace>&) {
        ForCaretRange(FAnchor.Syllable, FCaret.Syllable, SyllableCount(), [&](int i) {
            Frame.Record(Syllable(i)->GetMeasure());
            // Replaces the whole style byte, so the caller has to pass the full set of styles.
            Syllable(i)->PutU8(LyricBlock::FontStyle, Style);
            ResetExtent(*Syllable(i));
        });
        Frame.Touch(Frame.View()->FCursorPage);
    });
}

void TCvLyricVerse::SetFontColor(uint32_t Color)
{
    if (FCells.empty()) return;
    Edit(ukLyricFont, [&](TCvEditFrame& Frame, std::optional<TCvVersePlace>&) {
        ForCaretRange(FAnchor.Syllable, FCaret.Syllable, SyllableCount(), [&](int i) {
            Frame.Record(Syllable(i)->GetMeasure());
            // No ResetExtent here, unlike the other font commands: colour does not alter the
            // measured size.
            Syllable(i)->PutU32(LyricBlock::Color, Color);
        });
        Frame.Touch(Frame.View()->FCursorPage);
    });
}

bool TCvLyricVerse::GetCaretColor(uint32_t& Color) const
{
    // Like the other caret queries, returns false and leaves the output untouched when the caret
    // is on no syllable.
    if (!ValidSyllable(FCaret.Syllable)) return false;
    Color = Syllable(FCaret.Syllable)->GetU32(LyricBlock::Color);
    return true;
}

bool TCvLyricVerse::GetCaretStyle(uint8_t& Style) const
{
    if (!ValidSyllable(FCaret.Syllable)) return false;
    Style = Syllable(FCaret.Syllable)->GetU8(LyricBlock::FontStyle);
    return true;
}

bool TCvLyricVerse::GetCaretFontName(std::string& Name) const
{
    if (!ValidSyllable(FCaret.Syllable)) return false;
    Name = Text::AnsiToUtf8(Syllable(FCaret.Syllable)->Text());
    return true;
}

bool TCvLyricVerse::GetCaretFontSize(int& Size) const
{
    if (!ValidSyllable(FCaret.Syllable)) return false;
    Size = Syllable(FCaret.Syllable)->GetU8(LyricBlock::FontSize);
    // A stored size of 0 is reported as 8; the syllable itself is not changed.
    if (Size == 0) Size = 8;
    return true;
}
