#include "score/model/Drums.h"

#include "score/model/CalcItem.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/render/Window.h"

#include "score/model/items/ItemFactory.h"
#include "score/model/items/UserSymbol.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"

#include <gtest/gtest.h>

namespace DrumsTestCases {

TEST(Drums, StaffPositionToKey)
{
    const std::pair<int, int> cases[] = {
        {23, 0}, {24, 2}, {29, 11}, {30, 12}, {64, 71}, {89, 113}, {22, 0}, {0, 0}, {-100, 0}, {255, 127},
    };
    for (auto [position, key] : cases) EXPECT_EQ(CvEditor::StaffPositionToKey(position), key) << position;
}

TEST(Drums, LookupsHoldPlayingEntriesLaterOnesWinning)
{
    TCvScore score;
    score.AddDrumInstrument("Snare", 0, 0, 0, 0, "", 100, 0);
    score.AddDrumInstrument("Cross", 0, 0, 0, 0, "", 100, 0);
    score.DrumLookupLocked = true;
    score.SetDrumMapEntry(38, "Snare", true, 64, 0);    // staff position 64 = key 71
    score.SetDrumMapEntry(40, "Electric", true, 64, 0); // same place and instrument: wins
    score.SetDrumMapEntry(42, "Hi-hat", true, 66, 255); // no particular instrument: slot 2
    score.SetDrumMapEntry(44, "Pedal", false, 60, 1);   // not playing
    score.SetDrumMapEntry(49, "Crash", true, 67, 1);
    EXPECT_EQ(score.DrumEntryForKey(38), nullptr); // locked: nothing rebuilt
    score.DrumLookupLocked = false;
    score.RebuildDrumLookup();

    ASSERT_EQ(score.DrumMap.size(), 5u);
    ASSERT_EQ(score.DrumByPitch[71].size(), 1u);
    EXPECT_EQ(score.DrumByPitch[71][0]->Key(), 40);
    ASSERT_EQ(score.DrumByPitch[74].size(), 3u);
    EXPECT_EQ(score.DrumByPitch[74][0], nullptr);
    EXPECT_EQ(score.DrumByPitch[74][2]->Key(), 42);
    ASSERT_EQ(score.DrumByPitch[76].size(), 2u);
    EXPECT_EQ(score.DrumByPitch[76][1]->Key(), 49);
    EXPECT_TRUE(score.DrumByPitch[67].empty()); // the pedal does not play
    EXPECT_EQ(score.DrumEntryForKey(38)->Name, "Snare");
    EXPECT_EQ(score.DrumEntryForKey(44), nullptr);
    EXPECT_EQ(score.DrumEntryForKey(-1), nullptr);
    EXPECT_EQ(score.DrumEntryForKey(128), nullptr);

    // The first entry of a key is updated in place.
    score.SetDrumMapEntry(38, "Rim", false, 64, 0);
    EXPECT_EQ(score.DrumMap.size(), 5u);
    EXPECT_EQ(score.DrumMap[0]->Name, "Rim");
    EXPECT_EQ(score.DrumEntryForKey(38), nullptr);
    score.ClearDrumMap();
    EXPECT_EQ(score.DrumEntryForKey(40), nullptr);
}

TEST(Drums, InstrumentsByNameAndCopies)
{
    TCvScore score;
    EXPECT_EQ(score.AddDrumInstrument("Snare", -3, 4, 7, 0x141, "Brevant Symbols", 90, 9), 0);
    EXPECT_EQ(score.AddDrumInstrument("Tom \xC9", 0, 0, 0, 0, "", 100, 0), 1);
    EXPECT_EQ(score.AddDrumInstrument("SNARE", 1, 1, 1, 1, "x", 1, 1), 0);
    EXPECT_EQ(score.AddDrumInstrument("tom \xE9", 1, 1, 1, 1, "x", 1, 1), 1); // Windows-1252 É and é
    const TCvDrumInstrument* snare = score.GetDrumInstrument(0);
    EXPECT_EQ(snare->StemOffsetDown(), -3);
    EXPECT_EQ(snare->StemOffsetUp(), 4);
    EXPECT_EQ(snare->StyleFlags(), 7);
    EXPECT_EQ(snare->HeadChar(), 0x141);
    EXPECT_EQ(snare->HeadSize(), 90);
    EXPECT_EQ(snare->StyleByte(), 9);
    EXPECT_EQ(snare->HeadFont, "Brevant Symbols");
    EXPECT_EQ(score.GetDrumInstrument(2), nullptr);

    TCvScore other;
    other.AddDrumInstrument("Old", 0, 0, 0, 0, "", 0, 0);
    other.AssignDrumInstruments(score.DrumInstruments);
    ASSERT_EQ(other.DrumInstruments.Count(), 2);
    EXPECT_NE(other.GetDrumInstrument(0), snare);
    EXPECT_EQ(other.GetDrumInstrument(0)->Data, snare->Data);
    EXPECT_EQ(other.GetDrumInstrument(0)->HeadFont, "Brevant Symbols");
}

TEST(Drums, SectionsRoundTripAndTakeTheirStoredSize)
{
    TCvScore score;
    score.AddDrumInstrument("Snare", -3, 4, 7, 0x41, "Brevant Symbols", 90, 9);
    score.GetDrumInstrument(0)->Data[11] = 0x5A; // reserved bytes travel
    score.SetDrumMapEntry(38, "Snare", true, 64, 0);
    score.DrumMap[0]->Data[3] = 0x77;
    auto* symbol = new TCvUserSymbol;
    CvEditor::CreateItem(200, symbol);
    symbol->Block()[0] = 5;
    score.UserSymbols.AddObject("Mine", symbol);

    TMemoryStream s;
    score.WriteDrumInstruments(s);
    score.WriteDrumMap(s);
    score.WriteUserSymbols(s);
    const std::vector<uint8_t> saved = s.Bytes();
    EXPECT_EQ(saved[2], 12); // size byte of the first instrument
    s.SetPosition(0);
    TCvScore loaded;
    loaded.ReadDrumInstruments(s);
    loaded.ReadDrumMap(s);
    loaded.ReadUserSymbols(s);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    ASSERT_EQ(loaded.UserSymbols.Count(), 1);
    EXPECT_EQ(loaded.GetUserSymbol(0)->ItemCount(), 1);
    TMemoryStream again;
    loaded.WriteDrumInstruments(again);
    loaded.WriteDrumMap(again);
    loaded.WriteUserSymbols(again);
    EXPECT_EQ(again.Bytes(), saved);

    // An entry stored with 7 bytes: 5 taken, 2 skipped; an instrument with 3: the rest 0.
    TMemoryStream odd;
    odd.WriteU16(1);
    odd.WriteU8(7);
    odd.WriteBytes({40, 1, 64, 0, 1, 0xEE, 0xEE});
    CvRoutins::WriteString(odd, "Kick");
    odd.WriteU16(1);
    odd.WriteU8(3);
    odd.WriteBytes({0xFD, 0xFF, 0x04});
    CvRoutins::WriteString(odd, "Tom");
    CvRoutins::WriteString(odd, "Font");
    odd.SetPosition(0);
    TCvScore other;
    other.ReadDrumMap(odd);
    other.ReadDrumInstruments(odd);
    EXPECT_EQ(odd.GetPosition(), odd.GetSize());
    ASSERT_EQ(other.DrumMap.size(), 1u);
    EXPECT_EQ(other.DrumMap[0]->Key(), 40);
    EXPECT_TRUE(other.DrumMap[0]->Play());
    EXPECT_EQ(other.DrumMap[0]->Name, "Kick");
    ASSERT_EQ(other.DrumInstruments.Count(), 1);
    EXPECT_EQ(other.GetDrumInstrument(0)->StemOffsetDown(), -3);
    EXPECT_EQ(other.GetDrumInstrument(0)->StemOffsetUp(), 4);
    EXPECT_EQ(other.GetDrumInstrument(0)->HeadSize(), 0);
    EXPECT_EQ(other.GetDrumInstrument(0)->HeadFont, "Font");

    // A count beyond the data stops with a read error and leaks nothing.
    TMemoryStream cut;
    cut.WriteU16(60000);
    cut.WriteU8(5);
    cut.SetPosition(0);
    EXPECT_THROW(other.ReadDrumMap(cut), EReadError);
}

TEST(Drums, MapDrumNoteOnPercussionStaves)
{
    TCvScore score;
    TCvWindow view;
    view.SetScore(&score);
    TCvPiece* piece = score.AddPiece();
    TCvPart* part = piece->AddPart();
    part->AddStaff();
    TCvMeasure* measure = part->AddMeasure();
    auto* percussion = static_cast<TCvMark*>(CvEditor::CreateItem(2, measure));
    percussion->PutU8(MarkBlock::Value, 14);
    auto* treble = static_cast<TCvMark*>(CvEditor::CreateItem(2, measure));
    treble->PutU8(MarkBlock::Value, 0);
    treble->PutU16(MarkBlock::Position, 256);
    // The layout's record of measure 0: the two clefs of staff 0.
    piece->MeasureCount = 1;
    piece->MeasureLayouts.push_back(std::make_unique<TCvMeasureLayout>());
    TCvMeasureLayout* record = piece->MeasureLayouts[0].get();
    record->Parts.resize(1);
    record->Parts[0].Staves.resize(1);
    TCvCalcItem first{record, percussion}, second{record, treble};
    record->Parts[0].Staves[0].Clefs = {&first, &second};

    score.AddDrumInstrument("Snare", 0, 0, 0, 0, "", 100, 0);
    score.SetDrumMapEntry(38, "Snare", true, 64, 0);    // key 71, instrument 0
    score.SetDrumMapEntry(42, "Hi-hat", true, 66, 255); // key 74, no particular instrument

    struct TCase {
        int Time;
        uint8_t Instrument;
        int Pitch;
        int ExpectChannel, ExpectPitch;
    } cases[] = {
        {0, 0, 71, 9, 38},   // percussion clef: the drum's key
        {0, 255, 74, 9, 42}, // 255 takes the slot after the instruments
        {0, 0, 74, 9, 74},   // no drum of that instrument there: channel only
        {0, 0, 200, 9, 200}, // a pitch outside the keys is left
        {300, 0, 71, 2, 71}, // after the treble clef: nothing changes
    };
    for (const TCase& c : cases) {
        view.FCursorTime = c.Time;
        int channel = 2, pitch = c.Pitch;
        score.MapDrumNote(c.Instrument, channel, pitch);
        EXPECT_EQ(channel, c.ExpectChannel) << c.Time << " " << c.Pitch;
        EXPECT_EQ(pitch, c.ExpectPitch) << c.Time << " " << c.Pitch;
    }
    view.FCursorMeasure = 1; // beyond the measures: nothing
    int channel = 2, pitch = 71;
    score.MapDrumNote(0, channel, pitch);
    EXPECT_EQ(channel, 2);
    view.SetScore(nullptr);
    int c2 = 2, p2 = 71;
    score.MapDrumNote(0, c2, p2); // no view
    EXPECT_EQ(c2, 2);
}

} // namespace DrumsTestCases
