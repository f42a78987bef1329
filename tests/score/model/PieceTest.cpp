/*
 * Checks a piece and its columns through their public calls: part numbering and channels, measure
 * times, change events, copying, and the stored chunk format. Each test builds its own score and
 * lets it create the pieces. Times depend on measure layouts, which SetLengths fills by hand, and
 * on the rhythm items that AddNote places. Storage is checked by comparing saved bytes or by
 * loading them into a second piece, and damaged chunks are made by cutting saved bytes or writing
 * a chunk by hand. Event tests attach a log to the score and compare its entries in order.
 */
#include "score/model/Piece.h"

#include "SavedBytes.h"
#include "score/model/Column.h"
#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Routins.h"
#include "ScoreFixture.h"

#include <gtest/gtest.h>

namespace PieceTestCases {

namespace {

// Replaces the layout records and sets MeasureCount to match. Both are needed, because the
// duration code also goes by the count and not just by the records.
void SetLengths(TCvPiece& piece, std::initializer_list<uint16_t> lengths)
{
    piece.MeasureLayouts.clear();
    for (uint16_t l : lengths) {
        piece.MeasureLayouts.push_back(std::make_unique<TCvMeasureLayout>());
        piece.MeasureLayouts.back()->Length = l;
    }
    piece.MeasureCount = static_cast<int>(lengths.size());
}

TCvItem* AddNote(TCvMeasure* measure, uint16_t position, uint8_t kind = ikNote)
{
    TCvItem* item = CvEditor::CreateItem(kind, measure);
    // The position lies at the start of a pause's block but at offset 2 in the other kinds used
    // here.
    item->PutU16(kind == ikPause ? 0 : 2, position);
    return item;
}

} // namespace

TEST(Piece, NewPieceDefaults)
{
    TCvScore score;
    TCvPiece* piece = score.AddPiece();
    EXPECT_EQ(piece->Tempo(), 60);
    EXPECT_EQ(piece->SeparatedPage(), 1);
    EXPECT_EQ(piece->Pickup(), 0);
    EXPECT_EQ(piece->Block().size(), 20u);
    EXPECT_EQ(piece->PartCount(), 0);
    // An index past the end gives a null pointer, here with both lists empty.
    EXPECT_EQ(piece->GetPart(0), nullptr);
    EXPECT_EQ(piece->GetColumn(0), nullptr);
}

TEST(Piece, FindFreeChannel)
{
    struct Case {
        std::vector<uint8_t> used;
        int expected;
    };
    // The search starts at 1 and takes the lowest unused channel. With 0 to 8 in use it steps over
    // 9 and gives 10; 0 as a result means that none is left.
    const Case cases[] = {
        {{}, 1},
        {{1}, 2},
        {{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}, 0}, // 9 is never offered
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 10},
    };
    for (const Case& c : cases) {
        TCvScore score;
        TCvPiece* piece = score.AddPiece();
        for (uint8_t channel : c.used) piece->AddPart()->SetChannel(channel);
        EXPECT_EQ(piece->FindFreeChannel(), c.expected);
    }
}

TEST(Piece, InsertPartAppendsOrInsertsAndNumbers)
{
    TCvScore score;
    TCvPiece* piece = score.AddPiece();
    TCvPart* a = piece->AddPart();
    TCvPart* b = piece->AddPart();
    // While LockLists is set, the constructor does not enter the new part in the piece, so
    // InsertPart is what adds it. The flag is cleared again before that call.
    piece->LockLists = true;
    auto* c = new TCvPart(piece); // stays out while locked
    piece->LockLists = false;
    EXPECT_EQ(piece->PartCount(), 2);
    TEventLog log(score);
    piece->InsertPart(c, 0);
    EXPECT_EQ(piece->Parts(), (std::vector<TCvPart*>{c, a, b}));
    EXPECT_EQ(b->Index, 2);
    EXPECT_EQ(log.Events.back(), (TEventLog::TEntry{"Add", c, nullptr}));
    // Deleting a part also takes it out of its piece and renumbers those behind it, so a goes from
    // 1 back to 0.
    delete c;
    EXPECT_EQ(a->Index, 0);
    EXPECT_EQ(log.Events.back(), (TEventLog::TEntry{"Delete", c, nullptr}));

    for (int index : {-1, 2}) { // before the start, at the count: append
        piece->LockLists = true;
        auto* d = new TCvPart(piece);
        piece->LockLists = false;
        piece->InsertPart(d, index);
        EXPECT_EQ(piece->GetPart(2), d);
        delete d;
    }
}

TEST(Piece, MeasuresDurationRepeatsTheLastKnownLength)
{
    TCvScore score;
    TCvPiece* piece = score.AddPiece();
    // Both ends of the range count, and measures past the last one take its length of 256.
    // Measures 3 to 5 give 3 * 256 = 768, and 0 to 3 give 512 + 512 + 384 + 256 = 1664. A range
    // that ends before it starts gives 0.
    SetLengths(*piece, {512, 512, 384, 256});
    EXPECT_EQ(piece->MeasuresDuration(3, 5), 768);
    EXPECT_EQ(piece->MeasuresDuration(0, 3), 1664);
    EXPECT_EQ(piece->MeasuresDuration(5, 6), 512);
    EXPECT_EQ(piece->MeasuresDuration(2, 1), 0);
    // Measures before the first count 0.
    EXPECT_EQ(piece->MeasuresDuration(-1, 3), 1664);
    EXPECT_EQ(piece->MeasuresDuration(-3, -1), 0);
    // The four layout records are still there, yet the result is 0: without counted measures there
    // is no last length to repeat.
    piece->MeasureCount = 0;
    EXPECT_EQ(piece->MeasuresDuration(0, 2), 0);
}

TEST(Piece, TimesOfRhythmItemsAcrossParts)
{
    TCvScore score;
    TCvPiece* piece = score.AddPiece();
    SetLengths(*piece, {384});
    TCvMeasure* m0 = piece->AddPart()->NeedMeasure(0);
    TCvMeasure* m1 = piece->AddPart()->NeedMeasure(0);
    piece->AddPart(); // without measure 0
    AddNote(m0, 0);
    AddNote(m0, 256);
    AddNote(m1, 128, ikPause);
    CvEditor::CreateItem(2, m1)->PutU16(2, 64); // a clef is no rhythm item

    // The rhythm items of all parts are merged: 0 and 256 come from the first part, 128 from the
    // second. The nearest time before 256 is therefore the pause at 128, and the clef at 64 is
    // passed over.
    EXPECT_EQ(piece->PrevTimeInMeasure(0, 256), 128);
    EXPECT_EQ(piece->PrevTimeInMeasure(0, 0), 0);
    EXPECT_EQ(piece->NextTimeInMeasure(0, 0, false), 128);
    EXPECT_EQ(piece->NextTimeInMeasure(0, 256, true), 384); // the end of the measure
    // With no later item, the last argument decides: true gives the end of the measure, false
    // gives back the time passed in.
    EXPECT_EQ(piece->NextTimeInMeasure(0, 256, false), 256);
    EXPECT_EQ(piece->NextTimeInMeasure(1, 10, true), 10); // no layout record
}

TEST(Piece, SettersFireOnlyOnChange)
{
    TCvScore score;
    TCvPiece* piece = score.AddPiece();
    TEventLog log(score);
    // These values equal the defaults of a new piece, so no setter may report anything.
    piece->SetName("");
    piece->SetTempo(60);
    piece->SetPickup(0);
    piece->SetSeparatedStaves(0);
    EXPECT_TRUE(log.Events.empty());
    EXPECT_EQ(log.Recalculations, 0);

    piece->SetName("Allegro");
    EXPECT_EQ(log.Events,
              (std::vector<TEventLog::TEntry>{{"ItemChanged", piece, nullptr}, {"Changed", piece, nullptr}}));
    log.Clear();
    // A new tempo reports only Changed, while the name and the separated staves report ItemChanged
    // first.
    piece->SetTempo(120);
    EXPECT_EQ(log.Events, (std::vector<TEventLog::TEntry>{{"Changed", piece, nullptr}}));
    log.Clear();
    piece->SetSeparatedStaves(1);
    EXPECT_EQ(log.Events,
              (std::vector<TEventLog::TEntry>{{"ItemChanged", piece, nullptr}, {"Changed", piece, nullptr}}));
}

TEST(Piece, AssignCopiesPartsAndColumnsButKeepsTheName)
{
    TCvScore score;
    TCvPiece* source = score.AddPiece();
    source->SetName("Source");
    source->SetTempo(100);
    source->AddPart()->SetName("Flute");
    source->AddColumn()->Block()[14] = 3;
    source->MeasureAlign = {5};
    TCvPiece* target = score.AddPiece();
    target->SetName("Target");
    // The two parts and the staff offsets must be gone after Assign, which shows that it replaces
    // the old content and does not add to it.
    target->AddPart();
    target->AddPart();
    target->StaffOffsets = {1, 2};

    target->Assign(*source);
    EXPECT_EQ(target->Name(), "Target");
    EXPECT_EQ(target->Tempo(), 100);
    EXPECT_EQ(target->PartCount(), 1);
    EXPECT_EQ(target->GetPart(0)->Name(), "Flute");
    EXPECT_EQ(target->GetColumn(0)->Block()[14], 3);
    EXPECT_TRUE(target->StaffOffsets.empty());
    // Assign left the name alone, so it has to be made equal before the saved bytes can match as a
    // whole.
    target->SetName("Source");
    EXPECT_EQ(Saved(*target), Saved(*source));
}

TEST(Piece, MeasureAlignTakesTwoBytesPerEntry)
{
    TCvScore score;
    TCvPiece* piece = score.AddPiece();
    piece->MeasureAlign = {1, 0x82, 3};
    const std::vector<uint8_t> bytes = Saved(*piece);
    // The last two sections: MeasureAlign (count 3, 3 values, 3 zero bytes), then HideEmptyRows (count 0).
    const std::vector<uint8_t> tail = {3, 0, 1, 0x82, 3, 0, 0, 0, 0, 0};
    // Stepping back from the end by the tail's size is valid only if there are at least that many
    // bytes.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<long>(tail.size())));

    TCvPiece* copy = score.AddPiece();
    TMemoryStream s(bytes);
    copy->LoadFromStream(s);
    EXPECT_EQ(copy->MeasureAlign, piece->MeasureAlign);
    // The load must use up the zero bytes after the values too, or the position would stop short
    // of the end.
    EXPECT_EQ(s.GetPosition(), s.GetSize());
}

TEST(Piece, ASeparatedStavesByteReadsAsJoinedOrSeparated)
{
    // Readers test the byte as 0 or 1 in some places and as 0 or not in
    // others: any other value read becomes 1.
    TCvScore score;
    for (const auto& [stored, read] : {std::pair{0, 0}, {1, 1}, {2, 1}, {255, 1}}) {
        TCvPiece* source = score.AddPiece();
        source->SetSeparatedStaves(static_cast<uint8_t>(stored));
        TMemoryStream s(Saved(*source));
        TCvPiece* copy = score.AddPiece();
        copy->LoadFromStream(s);
        EXPECT_EQ(copy->SeparatedStaves(), read) << stored;
    }
}

TEST(Piece, DamagedChunksKeepWhatWasRead)
{
    TCvScore score;
    TCvPiece* source = score.AddPiece();
    source->SetName("Named");
    source->AddPart();
    source->AddColumn();
    source->HideEmptyRows = {1};
    std::vector<uint8_t> bytes = Saved(*source);

    // Cut short inside the columns: the name and the parts stay, the stream ends after the chunk.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 30);
    // The first four bytes hold the chunk's length without themselves. They are set to the
    // shortened size, so the chunk is whole in its framing and only its content breaks off.
    Bytes::PutI32(cut.data(), static_cast<int32_t>(cut.size() - 4));
    cut.push_back(0x99);
    TCvPiece* piece = score.AddPiece();
    TMemoryStream s(cut);
    piece->LoadFromStream(s);
    EXPECT_EQ(piece->Name(), "Named");
    EXPECT_EQ(piece->PartCount(), 1);
    EXPECT_TRUE(piece->HideEmptyRows.empty());
    // The extra 0x99 is now part of cut, so the chunk ends one byte before its size.
    EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(cut.size() - 1));

    // A part count over the limit abandons the chunk there.
    TMemoryStream big;
    TCvChunkWriter chunk(big, 10);
    chunk.WriteBlock(std::vector<uint8_t>(20, 0));
    CvRoutins::WriteString(big, "Big");
    big.WriteU16(10001);
    chunk.Finish();
    big.SetPosition(0);
    TCvPiece* other = score.AddPiece();
    other->LoadFromStream(big);
    EXPECT_EQ(other->Name(), "Big");
    EXPECT_EQ(other->PartCount(), 0);
}

TEST(Column, ChunkAndBlockSkew)
{
    TCvScore score;
    TCvPiece* piece = score.AddPiece();
    TCvColumn* column = piece->AddColumn();
    // Each byte gets its own value from 1 to 36, so a lost or shifted byte shows in the round
    // trip.
    for (size_t i = 0; i < 36; ++i) column->Block()[i] = static_cast<uint8_t>(i + 1);
    column->DoleOffsets = {3, -4};
    CvEditor::CreateItem(4, column);
    CvEditor::CreateItem(42, column);
    const std::vector<uint8_t> bytes = Saved(*column);
    TCvColumn* copy = piece->AddColumn();
    TMemoryStream s(bytes);
    copy->LoadFromStream(s);
    EXPECT_EQ(Saved(*copy), bytes);
    EXPECT_EQ(copy->TimeSignature(), column->TimeSignature());

    // A block stored with 20 bytes leaves bytes 20..35 at their defaults.
    TMemoryStream shortBlock;
    TCvChunkWriter chunk(shortBlock, 1);
    chunk.WriteBlock(std::vector<uint8_t>(20, 0x11));
    chunk.Finish();
    shortBlock.SetPosition(0);
    TCvColumn* fresh = piece->AddColumn();
    fresh->LoadFromStream(shortBlock);
    EXPECT_EQ(fresh->Block()[19], 0x11);
    EXPECT_EQ(fresh->Block()[20], 0);

    // Only the item of kind 42 goes; the one of kind 4 stays at index 0.
    column->DeleteKind42Items();
    EXPECT_EQ(column->ItemCount(), 1);
    EXPECT_EQ(column->GetItem(0)->Kind(), 4);
    EXPECT_EQ(column->GetItem(1), nullptr);
    EXPECT_EQ(copy->Index, 1);
    // As with parts, deleting a column moves the later ones down by one.
    delete column;
    EXPECT_EQ(copy->Index, 0);
}

} // namespace PieceTestCases
