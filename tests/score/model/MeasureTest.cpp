#include "score/model/Measure.h"

#include "SampleItems.h"
#include "SavedBytes.h"
#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/TupletIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace MeasureTestCases {

namespace {

struct TMeasureFixture {
    TCvScore Score;
    TCvPart* Part;
    TCvMeasure* Measure;

    TMeasureFixture()
    {
        Part = Score.AddPiece()->AddPart();
        Measure = Part->AddMeasure();
    }
    // A note at a position with a voice key and pitch (octave * 16 + step).
    TCvItem* Note(uint16_t position, uint8_t voiceKey = 0, uint8_t pitch = 0x50)
    {
        TCvItem* note = CvEditor::CreateItem(ikNote, Measure);
        note->PutU16(NoteBlock::Position, position);
        note->PutU8(NoteBlock::VoiceKey, voiceKey);
        note->PutU8(NoteBlock::Pitch, pitch);
        return note;
    }
    TCvItem* Rest(uint16_t position, uint8_t voiceKey = 0)
    {
        TCvItem* rest = CvEditor::CreateItem(ikPause, Measure);
        rest->PutU16(0, position);
        rest->PutU8(6, voiceKey);
        return rest;
    }
    TCvItem* Mark(uint8_t kind, uint16_t position, uint8_t voiceKey = 0)
    {
        TCvItem* mark = CvEditor::CreateItem(kind, Measure);
        mark->PutU16(MarkBlock::Position, position);
        mark->PutU8(MarkBlock::VoiceKey, voiceKey);
        return mark;
    }
};

} // namespace

TEST(Measure, NewMeasure)
{
    TMeasureFixture t;
    std::vector<uint8_t> block(24, 0);
    block[4] = 8;
    EXPECT_EQ(t.Measure->Block(), block);
    EXPECT_EQ(t.Measure->Index, 0);
    EXPECT_EQ(t.Measure->AsMeasure(), t.Measure);
    EXPECT_EQ(t.Measure->GetItem(0), nullptr);
}

TEST(Measure, SortItemsOrdersByTimeStaffVoiceAndPitch)
{
    TMeasureFixture t;
    TCvItem* late = t.Note(128);
    TCvItem* e = t.Note(0, 0, 0x52);
    TCvItem* c = t.Note(0, 0, 0x50);
    t.Measure->SortItems();
    EXPECT_EQ(t.Measure->Items(), (std::vector<TCvItem*>{c, e, late}));

    // Staff before voice; a rest of a lower voice before a note; objects without a time stay.
    TMeasureFixture u;
    TCvItem* picture = CvEditor::CreateItem(22, u.Measure); // an effect has no time
    TCvItem* lowerStaff = u.Note(0, 0x10);
    TCvItem* voice1 = u.Note(0, 0x01);
    TCvItem* rest0 = u.Rest(0, 0x00);
    u.Measure->SortItems();
    EXPECT_EQ(u.Measure->Items(), (std::vector<TCvItem*>{picture, rest0, voice1, lowerStaff}));
}

// At one time and staff, voices order a pair only where notes or rests are
// involved: the choice is a note, the later item a rest, or the choice a
// rest and the later item a note. Chords ascend within their voice. The
// items are given as kind (n note, r rest, m mark), time, voice key and, for
// notes, pitch; the order is given by their indices.
TEST(Measure, SortItemsOrdersVoicesWhereNotesOrRestsAreInvolved)
{
    struct TSpec {
        char Kind;
        uint16_t Time;
        uint8_t Key;
        uint8_t Pitch;
    };
    struct TCase {
        const char* What;
        std::vector<TSpec> Items;
        std::vector<int> Order;
    };
    const TCase cases[] = {
        {"marks of two voices keep their order", {{'m', 0, 1, 0}, {'m', 0, 0, 0}}, {0, 1}},
        {"so do marks of two voices after a note", {{'n', 0, 0, 0x50}, {'m', 0, 1, 0}, {'m', 0, 0, 0}}, {0, 1, 2}},
        {"a mark of a lower voice before a note", {{'n', 0, 1, 0x50}, {'m', 0, 0, 0}}, {1, 0}},
        {"a note of a lower voice after a mark", {{'m', 0, 1, 0}, {'n', 0, 0, 0x50}}, {0, 1}},
        {"a rest of a lower voice before a mark", {{'m', 0, 1, 0}, {'r', 0, 0, 0}}, {1, 0}},
        {"a mark of a lower voice after a rest", {{'r', 0, 1, 0}, {'m', 0, 0, 0}}, {0, 1}},
        {"a note of a lower voice before a rest", {{'r', 0, 1, 0}, {'n', 0, 0, 0x50}}, {1, 0}},
        {"voices order notes at one staff only", {{'n', 0, 0x11, 0x50}, {'n', 0, 0x02, 0x50}}, {1, 0}},
        {"a chord ascends past a mark of its voice", {{'n', 0, 0, 0x52}, {'m', 0, 0, 0}, {'n', 0, 0, 0x50}}, {2, 1, 0}},
        {"a chord ascends after a mark of a later time",
         {{'m', 128, 0, 0}, {'n', 0, 0, 0x52}, {'n', 0, 0, 0x50}},
         {2, 1, 0}},
        {"two voices' chords",
         {{'n', 0, 1, 0x54}, {'n', 0, 1, 0x50}, {'n', 0, 0, 0x52}, {'n', 0, 0, 0x51}},
         {3, 2, 1, 0}},
    };
    for (const TCase& c : cases) {
        TMeasureFixture t;
        std::vector<TCvItem*> items;
        for (const TSpec& i : c.Items)
            items.push_back(i.Kind == 'n'       ? t.Note(i.Time, i.Key, i.Pitch)
                                : i.Kind == 'r' ? t.Rest(i.Time, i.Key)
                                                : t.Mark(ikTuplet, i.Time, i.Key));
        t.Measure->SortItems();
        std::vector<TCvItem*> expected;
        for (int k : c.Order) expected.push_back(items[k]);
        EXPECT_EQ(t.Measure->Items(), expected) << c.What;
    }
}

// The order is the one the scan of every index gives, where each later item
// that must come first changes places with the item at that index; items
// without a time keep their places. Measures whose items stand in time and
// staff order, with notes, rests and marks of four voices at each time and
// staff, and measures whose items are made in any order, some without a time.
TEST(Measure, SortItemsGivesTheScansOrder)
{
    auto diatonic = [](const TCvItem* Note) {
        const uint8_t pitch = Note->GetU8(NoteBlock::Pitch);
        return (pitch & 0x0F) + 7 * (pitch >> 4);
    };
    auto mustComeFirst = [&](const TCvItem* Q, const TCvItem* C) {
        const int tq = CvEditor::ItemTime(*Q), tc = CvEditor::ItemTime(*C);
        const int kq = CvEditor::ItemVoiceKey(*Q), kc = CvEditor::ItemVoiceKey(*C);
        if (tq != tc) return tq < tc;
        if (kq / 16 != kc / 16) return kq / 16 < kc / 16;
        const bool noteC = C->Kind() == ikNote, restC = C->Kind() == ikPause;
        const bool noteQ = Q->Kind() == ikNote, restQ = Q->Kind() == ikPause;
        if (kq % 16 < kc % 16 && (noteC || restQ || (restC && noteQ))) return true;
        return noteC && noteQ && kq == kc && diatonic(Q) < diatonic(C);
    };
    auto scanned = [&](std::vector<TCvItem*> Items) {
        for (size_t i = 0; i < Items.size(); ++i) {
            if (CvEditor::ItemTime(*Items[i]) == -1) continue;
            for (size_t q = i + 1; q < Items.size(); ++q)
                if (CvEditor::ItemTime(*Items[q]) != -1 && mustComeFirst(Items[q], Items[i]))
                    std::swap(Items[i], Items[q]);
        }
        return Items;
    };

    // Two dynamics at one time before an earlier note: the exchange that
    // brings the note forward puts the first dynamic behind the second, so
    // the first is the one in force after them.
    {
        TMeasureFixture t;
        TCvItem* piano = t.Mark(ikDynamic, 128);
        TCvItem* forte = t.Mark(ikDynamic, 128);
        TCvItem* note = t.Note(0);
        t.Measure->SortItems();
        EXPECT_EQ(t.Measure->Items(), (std::vector<TCvItem*>{note, forte, piano}));
        // In time order first, items alike keep their order through the scan.
        TMeasureFixture u;
        piano = u.Mark(ikDynamic, 128);
        forte = u.Mark(ikDynamic, 128);
        TCvItem* effect = CvEditor::CreateItem(ikEffect, u.Measure); // no time: stays
        note = u.Note(0);
        u.Measure->OrderByTime();
        EXPECT_EQ(u.Measure->Items(), (std::vector<TCvItem*>{note, piano, effect, forte}));
        u.Measure->SortItems();
        EXPECT_EQ(u.Measure->Items(), (std::vector<TCvItem*>{note, piano, effect, forte}));
    }

    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const bool inOrder = round < 200;
        TMeasureFixture t;
        const int groups = 1 + static_cast<int>(rng() % 4);
        for (int g = 0; g < groups; ++g) {
            const int count = 1 + static_cast<int>(rng() % (round % 10 == 0 ? 60 : 8));
            for (int k = 0; k < count; ++k) {
                const int at = inOrder ? g : static_cast<int>(rng() % 4);
                const uint16_t time = static_cast<uint16_t>(at / 2 * 128);
                const uint8_t key = static_cast<uint8_t>(at % 2 * 16 + rng() % 4);
                switch (rng() % (inOrder ? 3 : 5)) {
                case 0: t.Note(time, key, static_cast<uint8_t>(0x40 + rng() % 0x20)); break;
                case 1: t.Rest(time, key); break;
                case 2: t.Mark(ikTuplet, time, key); break;
                case 3: t.Mark(ikDynamic, time, key); break;
                default: CvEditor::CreateItem(ikEffect, t.Measure); // no time
                }
            }
        }
        const std::vector<TCvItem*> expected = scanned(t.Measure->Items());
        t.Measure->SortItems();
        ASSERT_EQ(t.Measure->Items(), expected);
    }
}

TEST(Measure, FindTupletCoversItsSpan)
{
    TMeasureFixture t;
    TCvItem* triplet = t.Mark(ikTuplet, 128, 0x11);
    triplet->PutU8(MarkBlock::Value, 3);
    triplet->PutU16(MarkBlock::Length, 64);
    EXPECT_EQ(t.Measure->FindTuplet(0x11, 128), triplet);
    EXPECT_EQ(t.Measure->FindTuplet(0x11, 255), triplet);
    EXPECT_EQ(t.Measure->FindTuplet(0x11, 256), nullptr);
    EXPECT_EQ(t.Measure->FindTuplet(0x11, 127), nullptr);
    EXPECT_EQ(t.Measure->FindTuplet(0x10, 128), nullptr);
}

// The index of a measure's tuplets answers every look-up as the pass over
// the items does: voices apart, overlapping marks (the first in the list
// wins), spans of every length, places before, in and past them.
TEST(Measure, TheTupletIndexFindsWhatFindTupletFinds)
{
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        TMeasureFixture t;
        const int count = 1 + static_cast<int>(random() % 12);
        for (int k = 0; k < count; ++k) {
            TCvItem* tuplet = t.Mark(ikTuplet, static_cast<uint16_t>(random() % 512), random() % 3 ? 0x00 : 0x11);
            tuplet->PutU8(MarkBlock::Value, static_cast<uint8_t>(random() % 8));
            tuplet->PutU16(MarkBlock::Length, static_cast<uint16_t>(16 << (random() % 5)));
        }
        // A note between them: the index keeps to the tuplets.
        t.Note(64);
        const TCvTupletIndex index(t.Measure->Items());
        for (const int key : {0x00, 0x11, 0x01})
            for (int p = -1; p < 2400; ++p)
                ASSERT_EQ(index.Find(key, p), t.Measure->FindTuplet(key, p))
                    << "round " << round << ", key " << key << ", place " << p;
    }
    const TCvTupletIndex none({});
    EXPECT_EQ(none.Find(0, 0), nullptr);
}

TEST(Measure, ChunkRoundTripAndSkew)
{
    TMeasureFixture t;
    std::mt19937 rng(5);
    for (size_t i = 0; i < 24; ++i) t.Measure->Block()[i] = static_cast<uint8_t>(i * 3);
    Sample::MakeNote(t.Measure, rng);
    Sample::MakeMark(t.Measure, 110, rng);
    t.Rest(64);
    t.Measure->SpacingWords = {1, 2, 0xFFFF};
    t.Measure->StaffVoices = {1, 0};
    const std::vector<uint8_t> bytes = Saved(*t.Measure);

    TCvMeasure* copy = t.Part->AddMeasure();
    TMemoryStream s(bytes);
    copy->LoadFromStream(s);
    EXPECT_EQ(Saved(*copy), bytes);
    EXPECT_EQ(copy->SpacingWords, t.Measure->SpacingWords);
    EXPECT_EQ(copy->StaffVoices, t.Measure->StaffVoices);

    // A block stored with 30 bytes: 24 are taken and the items still follow.
    TMemoryStream wide;
    TCvChunkWriter chunk(wide, 2);
    std::vector<uint8_t> block(30, 0x42);
    chunk.WriteBlock(block);
    std::vector<TCvItem*> one = {t.Measure->GetItem(2)};
    WriteItemList(wide, one);
    chunk.Finish();
    wide.SetPosition(0);
    TCvMeasure* other = t.Part->AddMeasure();
    other->LoadFromStream(wide);
    EXPECT_EQ(other->Block(), std::vector<uint8_t>(24, 0x42));
    ASSERT_EQ(other->ItemCount(), 1);
    EXPECT_EQ(other->GetItem(0)->Kind(), ikPause);
}

TEST(Measure, AssignGivesTheTargetItsOwnCopies)
{
    TMeasureFixture t;
    t.Note(0);
    t.Mark(2, 0);
    t.Measure->SpacingWords = {5, 6, 7};
    t.Measure->StaffVoices = {1, 0};
    TCvMeasure* target = t.Part->AddMeasure();
    CvEditor::CreateItem(ikNote, target);
    target->SpacingWords = {1};
    target->StaffVoices = {0};
    target->Assign(*t.Measure);
    EXPECT_EQ(target->StaffVoices, std::vector<uint8_t>{0}); // derived: rebuilt, not copied
    target->StaffVoices = t.Measure->StaffVoices;
    EXPECT_EQ(Saved(*target), Saved(*t.Measure));
    t.Measure->SpacingWords[0] = 9;
    EXPECT_EQ(target->SpacingWords, (std::vector<uint16_t>{5, 6, 7}));
    EXPECT_NE(target->GetItem(0), t.Measure->GetItem(0));

    TCvMeasure* empty = t.Part->AddMeasure();
    target->Assign(*empty);
    EXPECT_TRUE(target->SpacingWords.empty());
    EXPECT_EQ(target->ItemCount(), 0);
}

TEST(Measure, NoRegisterLeavesPlacementToTheCreator)
{
    TMeasureFixture t;
    TCvItem* first = t.Note(0);
    t.Measure->NoRegister = true;
    TCvItem* second = CvEditor::CreateItem(ikNote, t.Measure);
    t.Measure->NoRegister = false;
    EXPECT_EQ(t.Measure->ItemCount(), 1);
    t.Measure->InsertItem(0, second);
    EXPECT_EQ(t.Measure->Items(), (std::vector<TCvItem*>{second, first}));
    delete second;
    EXPECT_EQ(t.Measure->Items(), (std::vector<TCvItem*>{first}));
}

TEST(Measure, FreedNotesLeaveTheBeamedNotes)
{
    TMeasureFixture t;
    TCvMeasure* next = t.Part->AddMeasure();
    TCvItem* here = t.Note(0);
    auto* carried = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, next));
    carried->PutU8(NoteBlock::Flags, nfBeamFromPrevious);
    t.Measure->BeamedNotes = {static_cast<TCvNote*>(here), carried};
    next->BeamedNotes = {carried};
    delete carried;
    EXPECT_TRUE(next->BeamedNotes.empty());
    EXPECT_EQ(t.Measure->BeamedNotes, (std::vector<TCvNote*>{static_cast<TCvNote*>(here)}));
    delete here;
    EXPECT_TRUE(t.Measure->BeamedNotes.empty());
}

TEST(FindItemInsertIndex, SortedPlaceOfAVoiceKeyAndPosition)
{
    TMeasureFixture t;
    t.Mark(2, 0);      // 0: clef, skipped
    t.Note(0, 0x00);   // 1
    t.Note(0, 0x01);   // 2
    t.Note(0, 0x10);   // 3
    t.Rest(128, 0x00); // 4
    t.Note(256, 0x00); // 5
    struct Case {
        int key, start, position, expected;
    };
    const Case cases[] = {
        {0x00, 0, 0, 2},                      // after the same voice, before voice 1
        {0x01, 0, 0, 3},                      // after voice 1, before the next staff
        {0x10, 0, 0, 4},                      // after the lower staff's note
        {0x00, 0, 64, 4},                     // between positions
        {0x00, 0, 128, 5}, {0x00, 0, 300, 6}, // at the end
        {0x00, -5, 0, 2},                     // a negative start counts as 0
        {0x00, 5, 0, 5},                      // scanning starts at the given index
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.Score.FindItemInsertIndex(t.Measure, c.key, c.start, c.position), c.expected)
            << c.key << "/" << c.start << "/" << c.position;
    // Voices treated as one: before everything at the same position.
    t.Measure->Block()[TCvMeasure::TSettings::Flags] = TCvMeasure::mfAllVoices;
    EXPECT_EQ(t.Score.FindItemInsertIndex(t.Measure, 0x10, 0, 0), 1);
}

TEST(Measure, ReadingRebuildsTheBeamsAlsoOfADamagedChunk)
{
    TMeasureFixture t;
    t.Part->AddStaff()->AddVoice();
    for (uint16_t at : {0, 64}) {
        TCvItem* note = t.Note(at);
        note->PutU16(NoteBlock::Length, 64);
        note->PutU8(NoteBlock::Beam, 1);
        note->PutU8(NoteBlock::Flags, nfBeamFromPrevious); // stale: no group comes from before
    }
    const std::vector<uint8_t> bytes = Saved(*t.Measure);
    for (bool damaged : {false, true}) {
        std::vector<uint8_t> b = bytes;
        if (damaged) b.resize(b.size() - 3); // cut inside the spacing section, after the items
        TMemoryStream s(b);
        TCvMeasure* copy = t.Part->AddMeasure();
        copy->LoadFromStream(s);
        ASSERT_EQ(copy->ItemCount(), 2) << damaged;
        EXPECT_EQ(copy->BeamedNotes.size(), 2u) << damaged;
        for (const TCvItem* note : copy->Items())
            EXPECT_EQ(note->GetU8(NoteBlock::Flags) & nfBeamFromPrevious, 0) << damaged;
    }
}

} // namespace MeasureTestCases
