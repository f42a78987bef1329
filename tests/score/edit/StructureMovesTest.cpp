// Moving pieces, parts, staves and voices within their lists: the voice keys
// that follow, the cursor, one undo step each, and the undo property rows.

#include "score/edit/KeyedItems.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/RhythmItems.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace StructureMovesTestCases {

namespace {

using namespace UndoRows;

// Staff numbers of the fixture's keyed items of part 0, measure 0, in list order.
std::string Staves(TUndoScore& t)
{
    std::string s;
    for (const TCvItem* item : t.Part()->GetMeasure(0)->Items())
        if (item->Kind() == ikNote || item->Kind() == ikPause) s += std::to_string(CvRhythm::Key(*item) >> 4);
    return s;
}

TEST(MoveStaff, TheItemsFollowTheirStaves)
{
    struct TCase {
        int From, Delta;
        std::vector<int> Map; // new staff number of each old one
    };
    const TCase cases[] = {
        {0, 1, {1, 0, 2}}, {2, -2, {1, 2, 0}}, {1, 5, {0, 2, 1}}, // clamped to the last place
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.From * 10 + c.Delta);
        TUndoScore t;
        t.Part()->AddStaff()->AddVoice();
        t.Note(0, 384, 128, 30, 0x20);
        std::vector<TCvStaff*> staves = t.Part()->Staves();
        std::vector<int> keys;
        for (const TCvItem* item : t.Part()->GetMeasure(0)->Items())
            keys.push_back(item->Kind() == ikNote ? CvRhythm::Key(*item) : -1);
        t.Cursor(0, 0, 0, c.From, 0, 0);
        t.Score.MoveStaff(c.Delta);
        for (int s = 0; s < 3; ++s) EXPECT_EQ(t.Part()->GetStaff(c.Map[s]), staves[s]);
        EXPECT_EQ(t.View.FCursorStaff, c.Map[c.From]);
        size_t n = 0;
        for (const TCvItem* item : t.Part()->GetMeasure(0)->Items()) {
            const int key = keys[n++];
            if (key >= 0) {
                EXPECT_EQ(CvRhythm::Key(*item), c.Map[key >> 4] * 16 + (key & 15));
            }
        }
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukReorder);
    }
}

TEST(MoveAtCursor, AMoveOntoItsOwnPlaceDoesNothing)
{
    TUndoScore t;
    int events = 0;
    t.Score.OnChanged = [&](TObject*) { ++events; };
    t.Score.OnItemMoved = [&](TObject*, TObject*) { ++events; };
    const std::vector<uint8_t> before = t.Saved();
    t.Cursor(0, 0, 0, 0, 0, 0);
    t.Score.MovePiece(-1);
    t.Score.MovePart(1);
    t.Score.MoveStaff(-3);
    t.Score.MoveVoice(-1);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    EXPECT_EQ(t.Saved(), before);
}

TEST(MovePart, ThePartAndTheCursorMoveAndUndoMovesThemBack)
{
    TUndoScore t;
    AddPieceAndPart(t);
    TCvPart* first = t.Score.GetPiece(0)->GetPart(0);
    TObject* moved = nullptr;
    t.Score.OnItemMoved = [&](TObject* Sender, TObject*) { moved = Sender; };
    const std::vector<uint8_t> before = t.Saved();
    t.Cursor(0, 0, 0, 0, 0, 0);
    t.Score.MovePart(1);
    EXPECT_EQ(t.Score.GetPiece(0)->GetPart(1), first);
    EXPECT_EQ(first->Index, 1);
    EXPECT_EQ(t.View.FCursorPart, 1);
    EXPECT_EQ(moved, first);
    t.Score.Undo(1);
    EXPECT_EQ(t.Score.GetPiece(0)->GetPart(0), first);
    EXPECT_EQ(t.Saved(), before);
}

TEST(MoveVoice, RenumbersAndPlacesOnlyTheMovedStaff)
{
    TUndoScore t;
    t.Cursor(0, 0, 0, 0, 0, 0);
    const std::string staves = Staves(t);
    std::vector<uint8_t> other;
    for (const TCvItem* item : t.Part()->GetMeasure(0)->Items())
        if ((item->Kind() == ikNote || item->Kind() == ikPause) && CvRhythm::Key(*item) >> 4 == 1)
            other.push_back(item->Block()[item->Kind() == ikNote ? 16 : 8]);
    t.Score.MoveVoice(1);
    EXPECT_EQ(Staves(t), staves);
    std::vector<uint8_t> after;
    for (const TCvItem* item : t.Part()->GetMeasure(0)->Items()) {
        if (item->Kind() != ikNote && item->Kind() != ikPause) continue;
        const int key = CvRhythm::Key(*item);
        if (key >> 4 == 1) {
            after.push_back(item->Block()[item->Kind() == ikNote ? 16 : 8]);
            continue;
        }
        // Staff 0, two voices: stems and rests by the voice.
        if (item->Kind() == ikNote) {
            EXPECT_EQ((CvRhythm::NoteFlags(*item) & nfStemDown) != 0, (key & 15) != 0);
        } else {
            EXPECT_EQ(item->GetI16(PauseBlock::Offset), (key & 15) != 0 ? 96 : -96);
        }
    }
    EXPECT_EQ(after, other);
    // The pitches at 0 of voice 0 went to voice 1.
    int voice1 = 0;
    for (const TCvItem* item : t.Part()->GetMeasure(0)->Items())
        if (item->Kind() == ikNote && CvRhythm::Key(*item) == 1 && CvRhythm::Start(*item) == 0) ++voice1;
    EXPECT_EQ(voice1, 3);
    EXPECT_EQ(t.View.FCursorVoice, 1);
}

// Key and time of the notes and rests of a measure, in list order.
std::string Keys(const TCvMeasure* M)
{
    std::string s;
    for (const TCvItem* item : M->Items())
        if (item->Kind() == ikNote || item->Kind() == ikPause)
            s += std::to_string(CvRhythm::Key(*item)) + "@" + std::to_string(CvRhythm::Start(*item)) + " ";
    return s;
}

TEST(MoveStaffToPart, TheStaffTakesItsItemsAlongAtTheirTimes)
{
    // Part 0: three staves with a note each at 128 (and the fixture's items);
    // part 1: two staves with a rest each.
    TUndoScore t;
    t.Part()->AddStaff()->AddVoice();
    t.Note(0, 256, 128, 30, 0x20);
    TCvPart* target = t.AddPart(2);
    t.Rest(0, 0, 512, 0x00, 1);
    t.Rest(0, 0, 512, 0x10, 1);
    t.Lay();
    const std::vector<uint8_t> before = t.Saved();
    TCvStaff* moved = t.Staff(1);
    t.Cursor(0, 0, 0, 1, 0, 0);
    t.Score.MoveStaffToPart(target, 1);
    EXPECT_EQ(target->GetStaff(1), moved);
    EXPECT_EQ(moved->Part(), target);
    EXPECT_EQ(t.Part()->StaffCount(), 2);
    EXPECT_EQ(t.View.FCursorPart, 1);
    EXPECT_EQ(t.View.FCursorStaff, 1);
    // The old part's staff 2 became staff 1; the target's staff 1 became 2 and
    // the moved staff's note came in as staff 1 at its own time.
    EXPECT_EQ(Keys(t.Part(0)->GetMeasure(0)), "0@0 0@0 0@0 1@128 0@256 16@256 ");
    EXPECT_EQ(Keys(target->GetMeasure(0)), "0@0 16@0 32@0 ");
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

// The staff-voice bytes (bit 0: several voices) of every measure of a part.
std::vector<std::vector<uint8_t>> StaffVoiceBytes(const TCvPart* Part)
{
    std::vector<std::vector<uint8_t>> bytes;
    for (const TCvMeasure* measure : Part->Measures()) bytes.push_back(measure->StaffVoices);
    return bytes;
}

TEST(MoveStaffToPart, TheStaffVoiceBytesGoWithTheStaff)
{
    // Part 0: staff 0 with two voices (its byte set), staff 1 with one; the
    // target: two staves of one voice, as many measures. In the part view
    // the old part is not laid out with the move: showing it afterwards
    // changes nothing.
    struct TCase {
        bool PartView, ToOtherPart;
        std::vector<uint8_t> Old, Target;
    };
    const TCase cases[] = {
        {false, true, {0}, {0, 1, 0}},
        {true, true, {0}, {0, 1, 0}},
        {false, false, {0, 1}, {0, 0}},
        {true, false, {0, 1}, {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "part view " << c.PartView << ", other part " << c.ToOtherPart);
        TUndoScore t;
        TCvPart* target = t.AddPart(2);
        for (int m = 0; m < 4; ++m) t.Rest(m, 0, 512, 0x00, 1);
        for (TCvMeasure* measure : t.Part(0)->Measures()) measure->StaffVoices = {1, 0};
        for (TCvMeasure* measure : target->Measures()) measure->StaffVoices = {0, 0};
        t.Lay();
        if (c.PartView) t.LayEveryPartInThePartView();
        t.Cursor(0, 0, 0, 0, 0, 0);
        if (c.ToOtherPart)
            t.Score.MoveStaffToPart(target, 1);
        else
            t.Score.MoveStaff(1);
        EXPECT_EQ(StaffVoiceBytes(t.Part(0)), std::vector<std::vector<uint8_t>>(4, c.Old));
        EXPECT_EQ(StaffVoiceBytes(target), std::vector<std::vector<uint8_t>>(4, c.Target));
        const std::vector<uint8_t> moved = t.Saved();
        t.Cursor(0, 0, 0, 0, 0, 0);
        t.Cursor(0, 1, 0, 0, 0, 0);
        EXPECT_TRUE(t.Saved() == moved) << "showing the parts changed the file";
    }
}

// The slurs begun by the notes of every part: each note's key beside the slur's end key, sorted.
std::vector<std::pair<int, int>> SlurEnds(TUndoScore& t)
{
    std::vector<std::pair<int, int>> ends;
    for (TCvPart* part : t.Piece->Parts())
        for (TCvMeasure* measure : part->Measures())
            for (TCvItem* item : measure->Items())
                if (item->Kind() == ikNote)
                    for (TCvItem* slur : static_cast<TCvNote*>(item)->Items())
                        if (slur->Kind() == ikSlur)
                            ends.emplace_back(item->GetU8(NoteBlock::VoiceKey), slur->GetU8(LigaBlock::EndVoiceKey));
    std::sort(ends.begin(), ends.end());
    return ends;
}

TEST(MoveStaffToPart, SlurEndsFollowTheirNotes)
{
    // Beside the fixture's slur on staff 0, a slur on staff 1 of part 0 and
    // one on staff 1 of the target, each ending on its own staff; staff 0 or 1 moves to the start or the end of
    // the target. No end is left outside its part, so laying out the old
    // part afterwards changes nothing.
    struct TCase {
        int Staff, Index;
        std::vector<std::pair<int, int>> Ends;
    };
    const TCase cases[] = {
        {0, -1, {{0, 0}, {16, 16}, {32, 32}}},
        {1, 0, {{0, 0}, {0, 0}, {32, 32}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "staff " << c.Staff << " to " << c.Index);
        TUndoScore t;
        TCvPart* target = t.AddPart(2);
        t.Rest(0, 0, 512, 0x00, 1);
        for (int p : {0, 1}) {
            TCvItem* slur = CvEditor::CreateItem(ikSlur, t.Note(0, 0, 512, 28, 0x10, p));
            slur->PutU8(LigaBlock::EndVoiceKey, 0x10);
            slur->PutU16(LigaBlock::Extent, 512);
        }
        t.Lay();
        t.LayEveryPartInThePartView();
        const std::vector<uint8_t> before = t.Saved();
        t.Cursor(0, 1, 0, 0, 0, 0);
        t.Cursor(0, 0, 0, c.Staff, 0, 0);
        t.Score.MoveStaffToPart(target, c.Index);
        EXPECT_EQ(SlurEnds(t), c.Ends);
        const std::vector<uint8_t> moved = t.Saved();
        t.Cursor(0, 0, 0, 0, 0, 0);
        EXPECT_TRUE(t.Saved() == moved) << "showing the old part changed the file";
        t.Score.Undo(1);
        EXPECT_TRUE(t.Saved() == before);
    }
}

TEST(MoveVoiceToStaff, TheVoiceTakesItsItemsAndTheOldStaffStandsAlone)
{
    TUndoScore t;
    TCvPart* target = t.AddPart(1);
    t.Rest(0, 0, 512, 0x00, 1);
    t.Lay();
    const std::vector<uint8_t> before = t.Saved();
    t.Cursor(0, 0, 0, 0, 1, 0);
    t.Score.MoveVoiceToStaff(target->GetStaff(0), -1);
    EXPECT_EQ(target->GetStaff(0)->VoiceCount(), 2);
    EXPECT_EQ(t.Staff(0)->VoiceCount(), 1);
    EXPECT_EQ(t.View.FCursorVoice, 1);
    EXPECT_EQ(Keys(target->GetMeasure(0)), "0@0 1@128 ");
    // Staff 0 has one voice now: rests on the middle line, stems by the pitch.
    for (const TCvItem* item : t.Part(0)->GetMeasure(0)->Items()) {
        if (CvRhythm::Key(*item) >> 4 != 0) continue;
        if (item->Kind() == ikPause) EXPECT_EQ(item->GetI16(PauseBlock::Offset), 0);
        if (item->Kind() == ikNote) EXPECT_FALSE(CvRhythm::NoteFlags(*item) & nfStemDown);
    }
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

TEST(MoveVoiceToStaff, SlurEndsFollowTheirNotes)
{
    // A slur on voice 1 of staff 0, ending on its own voice; voice 0 goes to
    // the other part. The slur's end moves to voice 0 with its note, so
    // laying out the old part afterwards changes nothing.
    TUndoScore t;
    TCvPart* target = t.AddPart(1);
    t.Rest(0, 0, 512, 0x00, 1);
    TCvNote* note = t.Note(0, 0, 512, 30, 0x01);
    TCvItem* slur = CvEditor::CreateItem(ikSlur, note);
    slur->PutU8(LigaBlock::EndVoiceKey, 0x01);
    slur->PutU16(LigaBlock::Extent, 512);
    t.Lay();
    t.LayEveryPartInThePartView();
    const std::vector<uint8_t> before = t.Saved();
    t.Cursor(0, 0, 0, 0, 0, 0);
    t.Score.MoveVoiceToStaff(target->GetStaff(0), -1);
    EXPECT_EQ(note->GetU8(NoteBlock::VoiceKey), 0);
    EXPECT_EQ(slur->GetU8(LigaBlock::EndVoiceKey), 0);
    const std::vector<uint8_t> moved = t.Saved();
    t.Cursor(0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(t.Saved() == moved) << "showing the old part changed the file";
    t.Score.Undo(1);
    EXPECT_TRUE(t.Saved() == before);
}

// Voice 1's items at 128 of measure 1 beside its note: a tuplet, a lyric, a
// staccato, a tremolo, a chord symbol, a grace group, a guitar frame; and a
// dynamic, which belongs to the staff.
const uint8_t VoiceKinds[] = {ikTuplet, ikLyric, ikStaccato, ikTremolo, ikChordSymbol, ikGraceGroup, ikChordFrame};

void AddVoiceItems(TUndoScore& t)
{
    for (uint8_t kind : VoiceKinds) {
        TCvItem* item = t.Add(1, kind, 128, 1);
        if (kind == ikLyric) static_cast<TCvLyric*>(item)->Lines() = {"lu"};
    }
    t.Mark(1, ikDynamic, 128, 3, 1);
    t.Lay();
}

// Kind and key of the keyed items but notes at 128 of a measure, sorted.
std::string ItemsAt128(TCvMeasure* M)
{
    std::vector<std::string> found;
    CvKeyed::ForKeyedItems(M, [&](TCvItem* Item, uint8_t& Key) {
        if (CvEditor::ItemTime(*Item) == 128 && Item->Kind() != ikNote)
            found.push_back(std::to_string(Item->Kind()) + ":" + std::to_string(Key));
        return true;
    });
    std::sort(found.begin(), found.end());
    std::string s;
    for (const std::string& f : found) s += f + " ";
    return s;
}

// The same of the voice's items with Key and Extra.
std::string Expected(int Key, std::vector<std::string> Extra)
{
    for (uint8_t kind : VoiceKinds) Extra.push_back(std::to_string(kind) + ":" + std::to_string(Key));
    std::sort(Extra.begin(), Extra.end());
    std::string s;
    for (const std::string& f : Extra) s += f + " ";
    return s;
}

// Everything attached to a voice goes where the voice goes; what belongs to
// the staff stays, with a voice the staff still has.
TEST(MoveVoice, TheVoiceTakesItsTupletsLyricsMarksAndSymbolsAlong)
{
    TUndoScore t;
    AddVoiceItems(t);
    const std::vector<uint8_t> before = t.Saved();
    // Within the staff: voice 1 becomes voice 0 and voice 0 voice 1; the
    // dynamics, the staff's, keep the voices they were entered in.
    t.Cursor(0, 0, 1, 0, 1, 0);
    t.Score.MoveVoice(-1);
    EXPECT_EQ(ItemsAt128(t.Part()->GetMeasure(1)), Expected(0, {"110:0", "110:1"}));
    // The fixture's tuplet and marks of voice 0 in measure 2 are voice 1's now.
    for (const TCvItem* item : t.Part()->GetMeasure(2)->Items())
        if (HasFamily(item->Kind(), kfVoiceItem) && item->Kind() != ikNote && item->Kind() != ikPause)
            EXPECT_EQ(item->GetU8(static_cast<size_t>(CvKeyed::VoiceKeyOffset(item->Kind()))), 1) << +item->Kind();
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);

    // Into another part's staff: the items leave the part with the voice.
    TCvPart* target = t.AddPart(1);
    t.Rest(1, 0, 512, 0x00, 1);
    t.Lay();
    const std::vector<uint8_t> apart = t.Saved();
    t.Cursor(0, 0, 1, 0, 1, 0);
    t.Score.MoveVoiceToStaff(target->GetStaff(0), -1);
    EXPECT_EQ(ItemsAt128(target->GetMeasure(1)), Expected(1, {}));
    EXPECT_EQ(ItemsAt128(t.Part(0)->GetMeasure(1)), "110:0 110:0 ");
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), apart);
}

TEST(MovePartToPiece, AnIndexOutsideAppendsAndTheCursorFollows)
{
    TUndoScore t;
    AddPieceAndPart(t);
    TCvPart* part = t.Score.GetPiece(0)->GetPart(1);
    TCvPiece* target = t.Score.GetPiece(1);
    const std::vector<uint8_t> before = t.Saved();
    t.Cursor(0, 1, 0, 0, 0, 0);
    t.Score.MovePartToPiece(target, -1);
    EXPECT_EQ(target->GetPart(1), part);
    EXPECT_EQ(part->Piece(), target);
    EXPECT_EQ(t.View.FCursorPiece, 1);
    EXPECT_EQ(t.View.FCursorPart, 1);
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

// A delta that moves the cursor's entry of a list of Count: away from the end it stands at.
int Delta(TRandom& r, int Index, int Count)
{
    const int step = Pick(r, 1, 2);
    return Index + 1 < Count ? step : -step;
}

const TUndoRows MoveRows({
    {"MovePiece", ukReorder,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.MovePiece(Delta(r, t.View.FCursorPiece, t.Score.PieceCount()));
     }},
    {"MovePart", ukReorder,
     [](TUndoScore& t, TRandom& r) {
         if (!RandomCursor(t, r, [](const TCvPiece& p, const TCvPart&, const TCvStaff&) { return p.PartCount() > 1; }))
             return;
         t.Score.MovePart(Delta(r, t.View.FCursorPart, t.Score.ActivePiece()->PartCount()));
     }},
    {"MoveStaff", ukReorder,
     [](TUndoScore& t, TRandom& r) {
         if (!RandomCursor(t, r, [](const TCvPiece&, const TCvPart& p, const TCvStaff&) { return p.StaffCount() > 1; }))
             return;
         t.Score.MoveStaff(Delta(r, t.View.FCursorStaff, t.Score.ActivePart()->StaffCount()));
     }},
    {"MoveVoice", ukReorder,
     [](TUndoScore& t, TRandom& r) {
         if (!RandomCursor(t, r, [](const TCvPiece&, const TCvPart&, const TCvStaff& s) { return s.VoiceCount() > 1; }))
             return;
         t.Score.MoveVoice(Delta(r, t.View.FCursorVoice, t.Score.ActiveStaff()->VoiceCount()));
     }},
    // The first voice, with its tuplet, lyrics, chord symbols, marks and
    // slur, within its staff and into another staff or part.
    {"MoveVoice of the voice with its items", ukReorder,
     [](TUndoScore& t, TRandom&) {
         t.Cursor(0, 0, 0, 0, 0, 0);
         t.Score.MoveVoice(1);
     }},
    {"MoveVoiceToStaff of the voice with its items", ukReorder,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, 0, 0, 0, 0);
         TCvPiece* piece = t.Score.GetPiece(0);
         if (!piece || piece->PartCount() == 0) return;
         TCvPart* part = piece->GetPart(Pick(r, 0, piece->PartCount() - 1));
         t.Score.MoveVoiceToStaff(part->GetStaff(Pick(r, 0, part->StaffCount() - 1)), Pick(r, -1, 1));
     }},
    {"MovePartToPiece", ukReorder,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.MovePartToPiece(t.Score.GetPiece(Pick(r, 0, t.Score.PieceCount() - 1)), Pick(r, -1, 2));
     }},
    {"MoveStaffToPart", ukReorder,
     [](TUndoScore& t, TRandom& r) {
         if (!RandomCursor(t, r, [](const TCvPiece&, const TCvPart& p, const TCvStaff&) { return p.StaffCount() > 1; }))
             return;
         TCvPiece* piece = t.Score.GetPiece(Pick(r, 0, t.Score.PieceCount() - 1));
         if (piece->PartCount() == 0) return; // emptied by an earlier move
         t.Score.MoveStaffToPart(piece->GetPart(Pick(r, 0, piece->PartCount() - 1)), Pick(r, -1, 2));
     }},
    {"MoveVoiceToStaff", ukReorder,
     [](TUndoScore& t, TRandom& r) {
         if (!RandomCursor(t, r, [](const TCvPiece&, const TCvPart&, const TCvStaff& s) { return s.VoiceCount() > 1; }))
             return;
         TCvPiece* piece = t.Score.GetPiece(Pick(r, 0, t.Score.PieceCount() - 1));
         if (piece->PartCount() == 0) return; // emptied by an earlier move
         TCvPart* part = piece->GetPart(Pick(r, 0, piece->PartCount() - 1));
         t.Score.MoveVoiceToStaff(part->GetStaff(Pick(r, 0, part->StaffCount() - 1)), Pick(r, -1, 2));
     }},
});

} // namespace

} // namespace StructureMovesTestCases
