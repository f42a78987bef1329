/*
 * Answers questions about what stands at the cursor and keeps the window's bookmarks. The cursor
 * queries scan the items of the cursor measure for a matching kind, staff, voice and time, and
 * return a default or leave the output alone when nothing matches. A bookmark stores a cursor
 * position together with the rectangle of its marker in the rule. SetBookmark fills in the
 * position and lets UpdateBookmarkMarker derive the rectangle from the present layout, which also
 * decides whether the bookmark stays set.
 */
#include "score/edit/Entry.h"
#include "score/input/MeasureRecord.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Frame.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/PartLayout.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <algorithm>

using CvInput::MeasureRecord;

namespace {

// The accidental codes of a cursor note record.
constexpr uint8_t CursorFlat = 50, CursorSharp = 52;

// Semitones of a note's layout alteration: bits 0-5 the amount, bit 6 down.
int Alteration(const TCvNote& Note)
{
    // For example 0x02 gives 2 and 0x41 gives -1.
    const int amount = Note.SoundingAlteration & 0x3F;
    return Note.SoundingAlteration & 0x40 ? -amount : amount;
}

} // namespace

int TCvWindow::AccidentalAtCursor(uint8_t Step) const
{
    const TCvMeasure* measure = CursorMeasure();
    if (!FScore || !measure) return 0;
    // Steps run from 0 to 6 within an octave, so a larger value is taken as 6.
    return CvEntry::AlterationInForce(*measure, std::min<int>(Step, 6), FCursorTime, FCursorStaff);
}

int TCvWindow::PartTransposition() const
{
    const TCvPart* part = CursorPart();
    // Without a part at the cursor nothing is transposed.
    return part ? part->TransportShift() : 0;
}

int TCvWindow::PieceTempo() const
{
    const TCvPiece* piece = CursorPiece();
    // Tempo 60 stands in when the cursor is in no piece.
    return piece ? piece->Tempo() : 60;
}

void TCvWindow::GetCursorNotes(TCvCursorNote* Notes, int Capacity) const
{
    // Key and Step are cleared on the whole array before any return, so entries without a note
    // read 0 in both.
    for (int i = 0; i < Capacity; ++i) {
        Notes[i].Key = 0;
        Notes[i].Step = 0;
    }
    const TCvMeasure* measure = CursorMeasure();
    if (!measure) return;
    static constexpr int semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    // Packs staff and voice the way the note's own byte does, so one comparison tests both: staff
    // 1 and voice 2 give 18.
    const int key = FCursorStaff * 16 + FCursorVoice;
    int count = 0;
    for (const TCvItem* item : measure->Items()) {
        // Notes beyond the caller's array are left out without any sign of it.
        if (count >= Capacity) break;
        if (item->Kind() != ikNote || item->GetU8(NoteBlock::VoiceKey) != key ||
            item->GetU16(NoteBlock::Position) != FCursorTime)
            continue;
        const auto& note = static_cast<const TCvNote&>(*item);
        TCvCursorNote& n = Notes[count++];
        const uint8_t pitch = note.GetU8(NoteBlock::Pitch);
        // The low four bits hold the step and the high four the octave. Pitch 0x42 is step 2 in
        // octave 4, so the key is 4 + 12 * 4 = 52, and an alteration of -1 makes it 51 with the
        // flat code.
        n.Step = pitch & 0x0F;
        n.Octave = pitch >> 4;
        // The table has seven entries, so a larger step is read as the last one.
        n.Key = static_cast<int16_t>(semitones[std::min<int>(n.Step, 6)] + 12 * n.Octave);
        if (const int alteration = Alteration(note)) {
            n.Key = static_cast<int16_t>(n.Key + alteration);
            n.Accidental = alteration < 0 ? CursorFlat : CursorSharp;
        }
    }
}

// The first item of a kind in the cursor measure on the cursor staff's first
// voice at the cursor time; nil when none.
static const TCvItem* ChordItemAtCursor(const TCvWindow& View, uint8_t Kind, size_t VoiceKeyOffset)
{
    const TCvMeasure* measure = View.CursorMeasure();
    if (!measure) return nullptr;
    // The kind is tested first because the offset of the staff and voice byte holds only for items
    // of that kind. Staff * 16 leaves the voice bits at 0.
    for (const TCvItem* item : measure->Items())
        if (item->Kind() == Kind && item->GetU8(VoiceKeyOffset) == View.FCursorStaff * 16 &&
            item->GetU16(0) == View.FCursorTime)
            return item;
    return nullptr;
}

void TCvWindow::CursorChordSymbol(const uint8_t*& Data) const
{
    // Data is written only when a chord symbol is found, so the caller presets it to recognise a
    // miss.
    if (const auto* chord = dynamic_cast<const TCvChord*>(ChordItemAtCursor(*this, ikChordSymbol, 8)))
        Data = chord->Data().data();
}

void TCvWindow::CursorFrameChord(const uint8_t*& Data) const
{
    // As with the chord symbol, a miss leaves the caller's pointer as it was.
    if (const auto* frame = dynamic_cast<const TCvFrame*>(ChordItemAtCursor(*this, ikChordFrame, FrameBlock::VoiceKey)))
        Data = frame->ChordData().data();
}

bool TCvWindow::ReadCursorFrame(uint8_t (&FretFlags)[FrameRoom], uint8_t& StartFret, uint8_t& UsedFretCount,
                                uint8_t& FretCount, uint8_t& StringCount,
                                std::array<uint8_t, 3> (&StringMarks)[FrameRoom]) const
{
    const auto* frame = dynamic_cast<const TCvFrame*>(ChordItemAtCursor(*this, ikChordFrame, FrameBlock::VoiceKey));
    // Nothing has been written at this point, so on false all outputs keep their old contents.
    if (!frame) return false;
    StringCount = frame->GetU8(FrameBlock::StringCount);
    FretCount = frame->GetU8(FrameBlock::Byte9);
    UsedFretCount = frame->GetU8(FrameBlock::FretRows);
    StartFret = frame->GetU8(FrameBlock::Byte11);
    // The counts are bytes; the caller's arrays hold FrameRoom entries.
    for (int r = 0; r < std::min<int>(UsedFretCount, FrameRoom); ++r) FretFlags[r] = frame->GetFretFlag(r);
    for (int s = 0; s < std::min<int>(StringCount, FrameRoom); ++s) StringMarks[s] = frame->GetStringMark(s);
    return true;
}

// Bookmarks ----------------------------------------------------------------------------

bool TCvWindow::IsBookmarkSet(uint16_t N) const { return N < BookmarkCount && FBookmarks[N].Set; }

void TCvWindow::SetBookmark(uint16_t N)
{
    if (N >= BookmarkCount) return;
    TCvBookmark& b = FBookmarks[N];
    const int v = FVertScrollBar.Position();
    // The marker is stored without scrolling, so the vertical position comes off when it is drawn.
    // The rectangle is read at each call, which lets the same lambda serve the old marker and the
    // new one.
    auto invalidate = [&] { Invalidate(OffsetRect(b.Marker, 0, -v), true); };
    // The old marker has to be invalidated before UpdateBookmarkMarker replaces its rectangle, or
    // its picture would stay in the rule.
    if (b.Set) {
        b.Set = false;
        invalidate();
    }
    // Must be true before UpdateBookmarkMarker runs, since that returns at once for a bookmark
    // that is not set. It may come back false if the place has no row in the layout.
    b.Set = true;
    b.Page = static_cast<uint16_t>(FCursorPage);
    b.Piece = static_cast<uint16_t>(FCursorPiece);
    b.Part = static_cast<uint16_t>(FCursorPart);
    b.Staff = static_cast<uint16_t>(FCursorStaff);
    b.Voice = static_cast<uint16_t>(FCursorVoice);
    b.Measure = static_cast<uint16_t>(FCursorMeasure);
    b.Time = static_cast<uint16_t>(FCursorTime);
    UpdateBookmarkMarker(N);
    invalidate();
}

void TCvWindow::GotoBookmark(uint16_t N)
{
    if (N >= BookmarkCount) return;
    const TCvBookmark& b = FBookmarks[N];
    // A bookmark holds no step, so the cursor keeps its present one.
    SetCursor(b.Page, b.Piece, b.Part, b.Measure, b.Staff, b.Voice, b.Time, FCursorStep);
}

void TCvWindow::UpdateBookmarkMarker(uint16_t N)
{
    if (N >= BookmarkCount || !FScore || !FBookmarks[N].Set) return;
    TCvBookmark& b = FBookmarks[N];
    // Cleared first and restored only at the end, so each failed check on the way leaves the
    // bookmark unset.
    b.Set = false;
    const auto& pages = FScore->PageRecords();
    if (b.Page >= FPageCount || b.Page >= static_cast<int>(pages.size()) || b.Piece >= FScore->PieceCount()) return;
    const TCvMeasureLayout* record = MeasureRecord(*FScore->GetPiece(b.Piece), b.Measure);
    if (!record || !record->System || b.Part >= record->System->Parts.size() || !record->System->Parts[b.Part]) return;
    const TCvLayoutPage& page = *pages[b.Page];
    // Staves of a part occupy consecutive rows: a first row of 4 and staff 1 give row 5.
    const int r = record->System->Parts[b.Part]->FirstRow + b.Staff;
    if (r >= std::min<int>(page.RowCount, static_cast<int>(page.Rows.size()))) return;
    const TCvLayoutRow& row = *page.Rows[r];
    const int w = FRule.Width();
    // The marker is centred on the middle between the staff's outer lines, moved down by the
    // page's top and the width of the rule.
    const int c = Model8ToScreen(row.TopLine + row.BottomLine) / 2 + FPageRects[b.Page].Top + w;
    // The marker is 9 pixels wide and 14 high, one pixel short of the rule's inner edge; a rule 30
    // wide gives 20 to 29.
    b.Marker = Rect(w - 10, c - 7, w - 1, c + 7);
    b.Set = true;
}
