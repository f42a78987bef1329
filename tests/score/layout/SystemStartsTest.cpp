// What systems add to their measures: clefs and keys in force at system
// starts, part names, brackets, measure numbers, system separators and the
// pieces of spanners cut by system breaks.

#include "LayoutFixture.h"
#include "score/layout/PlacedItems.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace SystemStartsTestCases {

namespace {

// Whole rests in measures 0..n-1 of every part, a system break after each
// measure of Breaks: systems [0-2][3-5][6-...] for {2, 5}. The fixture's
// page holds two systems.
// Measures 0..n-1 of rests, with system breaks after the measures in Breaks,
// on a page of 70 mm that holds two systems.
void Systems(TLayoutScore& t, int n, std::initializer_list<int> Breaks)
{
    t.Score.Page()->SetDimension(TCvPage::diHeight, 70);
    for (int p = 0; p < t.Piece->PartCount(); ++p)
        for (int m = 0; m < n; ++m)
            for (int s = 0; s < t.Part(p)->StaffCount(); ++s) t.Rest(m, 0, 512, s << 4, p);
    for (int m : Breaks) t.Column(m)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
    t.Column(n - 1);
}

const TCvLayoutSystem& SystemOf(const TLayoutScore& t, int m) { return *t.Record(m).System; }

// The measures of 0..n-1 holding an element of the kind.
std::set<int> Holding(const TLayoutScore& t, int n, int kind)
{
    std::set<int> found;
    for (int m = 0; m < n; ++m)
        if (!t.Elements(m, kind).empty()) found.insert(m);
    return found;
}

} // namespace

TEST(SystemStarts, TheClefInForceStandsAtEachSystemStartUnlessTheMeasureHasItsOwn)
{
    TLayoutScore t(2);
    TCvMark* treble = t.Mark(0, 2, 0, 1, 0x00);
    TCvMark* bass = t.Mark(0, 2, 0, 4, 0x10);
    TCvMark* alto = t.Mark(6, 2, 0, 7, 0x00); // a change where the third system begins
    Systems(t, 8, {2, 5});
    t.Format();
    EXPECT_EQ(Holding(t, 8, 2), (std::set<int>{0, 3, 6}));

    // Both staves repeat their clef at the second system, chained to the
    // placement in force before.
    const auto clefs = t.Elements(3, 2);
    ASSERT_EQ(clefs.size(), 2u);
    EXPECT_EQ(clefs[0]->Item, treble);
    EXPECT_EQ(clefs[1]->Item, bass);
    EXPECT_EQ(clefs[0]->FirstRow, 0);
    EXPECT_EQ(clefs[1]->FirstRow, 1);
    EXPECT_EQ(clefs[0]->Next, t.Elements(0, 2)[0]);
    EXPECT_EQ(t.Record(3).Parts[0].Staves[0].Clefs.front(), clefs[0]);
    // The fixed metrics measure a character at half the em, 12 pixels at
    // 18: the bass clef's 12 + 4 pixels are the widest, and the gap after a
    // clef follows them.
    EXPECT_EQ(t.Record(3).ClefWidth, t.Score.OffsetAfterClef() + 128);
    EXPECT_EQ(t.Record(4).ClefWidth, 0);

    // The third system: the alto clef of its own on staff 0, the bass clef
    // carried on staff 1.
    const auto third = t.Elements(6, 2);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0]->Item, alto);
    EXPECT_EQ(third[1]->Item, bass);
    EXPECT_EQ(third[1]->Next, clefs[1]);
    EXPECT_EQ(bass->Placement(), third[1]);
}

// A repeated key is as wide as its signs as the painter sets them: 40
// eighths from one to the next, the last glyph's own width (fixed metrics:
// 96 eighths a character at the key's size), and 16 after it.
int KeyRoom(int Signs) { return (Signs - 1) * 40 + 96 + 16; }

TEST(SystemStarts, TheKeyInForceIsRepeatedOnEveryStaffButATablatureStaff)
{
    struct TCase {
        const char* What;
        int Key;
        bool Tablature[2];
        std::vector<int> Reaches; // the staves of the key elements at the second system
        int Width;
    };
    const TCase cases[] = {
        {"three sharps", 3, {false, false}, {0, 1}, KeyRoom(3)},
        {"two flats", 12, {false, false}, {0, 1}, KeyRoom(2)},
        {"no accidentals", 0, {false, false}, {}, 0},
        {"tablature below", 3, {false, true}, {0}, KeyRoom(3)},
        {"tablature above", 3, {true, false}, {1}, KeyRoom(3)},
        {"tablature alone", 3, {true, true}, {}, 0},
    };
    for (const TCase& c : cases) {
        TLayoutScore t(2);
        for (int s = 0; s < 2; ++s) t.Staff(s)->SetTablature(c.Tablature[s]);
        TCvMark* key = t.Mark(0, 3, 0, c.Key);
        Systems(t, 6, {2});
        t.Format();
        const auto keys = t.Elements(3, 3);
        ASSERT_EQ(keys.size(), c.Reaches.size()) << c.What;
        EXPECT_EQ(t.Record(3).KeyWidth, c.Width) << c.What;
        if (keys.empty()) continue;
        for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i]->Reach, c.Reaches[i]) << c.What;
        for (size_t i = 1; i < keys.size(); ++i) EXPECT_EQ(keys[i]->Next, keys[i - 1]) << c.What;
        EXPECT_EQ(t.Record(3).Parts[0].KeyPlacement, keys.back()) << c.What;
        EXPECT_EQ(key->Placement(), keys.back()) << c.What;
        EXPECT_EQ(keys[0]->Box.Right - keys[0]->Box.Left, c.Width) << c.What; // in page coordinates
        // Measures inside the system repeat nothing.
        EXPECT_TRUE(t.Elements(4, 3).empty()) << c.What;
    }
}

// At Scale 50 and 200 the repeated clef and key are as wide as the room
// they take: their widths scale once.
TEST(SystemStarts, RepeatedClefAndKeyScaleOnce)
{
    for (const int scale : {50, 100, 200}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        TLayoutScore t(1);
        t.Score.SetScale(scale);
        t.Mark(0, 2, 0, 1);
        t.Mark(0, 3, 0, 3);
        Systems(t, 6, {2});
        t.Format();
        const auto clefs = t.Elements(3, 2);
        const auto keys = t.Elements(3, 3);
        ASSERT_EQ(clefs.size(), 1u);
        ASSERT_EQ(keys.size(), 1u);
        // In page coordinates: the widths the record keeps for them (the
        // clef's without the gap after it).
        EXPECT_EQ(clefs[0]->Box.Right - clefs[0]->Box.Left, t.Record(3).ClefWidth - t.Score.OffsetAfterClef());
        EXPECT_EQ(keys[0]->Box.Right - keys[0]->Box.Left, KeyRoom(3) * scale / 100);
        EXPECT_EQ(t.Record(3).KeyWidth, KeyRoom(3) * scale / 100);
    }
}

TEST(SystemStarts, AKeyChangeAtTheSystemStartIsNotRepeated)
{
    TLayoutScore t;
    t.Mark(0, 3, 0, 3);
    TCvMark* flats = t.Mark(3, 3, 0, 12);
    Systems(t, 6, {2});
    t.Format();
    const auto keys = t.Elements(3, 3);
    // The new key's own placement only, after the cancellation in measure 2.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->Item, flats);
}

TEST(SystemStarts, PartNamesMakeRoomAndTheMarkedOnesAreRepeated)
{
    TLayoutScore t;
    auto name = [&](int width, bool repeated) {
        TCvItem* text = t.Add(0, 35, 0, 0);
        text->PutU16(18, static_cast<uint16_t>(width)); // the stored size
        text->PutU16(20, 100);
        text->PutU8(LyricBlock::Byte3, repeated ? 1 : 0);
        return text;
    };
    name(300, false);
    TCvItem* brief = name(200, true);
    Systems(t, 6, {2});
    t.Format();
    // The first system makes room for the full name, the second for the
    // brief one, which it repeats.
    EXPECT_EQ(t.Record(0).Left - SystemOf(t, 0).Left, 300);
    EXPECT_EQ(t.Record(3).Left - SystemOf(t, 3).Left, 200);
    const auto copies = t.Elements(3, 35);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->Item, brief);
    EXPECT_EQ(copies[0]->Box.Right - copies[0]->Box.Left, 200); // in page coordinates
    EXPECT_EQ(brief->Placement(), copies[0]);
    EXPECT_TRUE(t.Elements(4, 35).empty());
}

TEST(SystemStarts, BracketsStandAtSystemStartsAndWhereTheyChange)
{
    TLayoutScore t;
    t.AddPart(1);
    TCvMark* brace = t.Mark(0, 1, 0, 0); // over both parts
    brace->PutU16(MarkBlock::Length, 1);
    TCvMark* bracket = t.Mark(0, 1, 0, 1, 0, 1); // part 1 alone
    TCvMark* later = t.Mark(4, 1, 0, 2, 0, 1);   // part 1 changes in measure 4
    Systems(t, 6, {2});
    t.Format();
    EXPECT_EQ(Holding(t, 6, 1), (std::set<int>{0, 3, 4}));
    for (int m : {0, 3}) {
        const auto marks = t.Elements(m, 1);
        ASSERT_EQ(marks.size(), 2u);
        EXPECT_EQ(marks[0]->Item, brace);
        EXPECT_EQ(marks[1]->Item, bracket);
        EXPECT_EQ(marks[1]->FirstRow, 1);
        // The bracket of the enclosed part stands beyond the brace's width.
        EXPECT_EQ(marks[1]->Box.Left - marks[0]->Box.Left, -48);
    }
    EXPECT_EQ(t.Elements(3, 1)[0]->Next, t.Elements(0, 1)[0]);
    const auto changed = t.Elements(4, 1);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0]->Item, later);
}

TEST(SystemStarts, MeasureNumbersByTheNumberingMode)
{
    struct TCase {
        int Mode;
        std::set<int> Numbered; // measures with a number placed by the layout
    };
    // Systems [0-2][3-5] on page 0, [6-8][9-11] on page 1, [12-13] on page 2.
    const TCase cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {1, {3, 6, 9, 12}},
        {2, {6, 12}},
        {3, {9}}, // numbers 10, 20 ...: never 1
        {4, {}},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        TCvMark* number = t.ColumnMark(0, 27, 0);
        number->PutU8(MarkBlock::Flags, static_cast<uint8_t>(0x30 | c.Mode));
        Systems(t, 14, {2, 5, 8, 11});
        t.Format();
        std::set<int> numbered = Holding(t, 14, 27);
        numbered.erase(0);
        EXPECT_EQ(numbered, c.Numbered) << "mode " << c.Mode;
        for (int m : c.Numbered) {
            const auto e = t.Elements(m, 27);
            ASSERT_EQ(e.size(), 1u);
            EXPECT_EQ(t.Record(m).NumberPlacement, e[0]) << m;
            EXPECT_EQ(e[0]->FirstRow, 0);
        }
    }
}

TEST(SystemStarts, ASystemSeparatorStandsBelowEverySystemButThePagesLast)
{
    // Pages [0-2][3-5] and [6-8][9-11]; the mark is carried on from its column.
    for (int from : {0, 1}) {
        TLayoutScore t;
        t.ColumnMark(from, 37, 0);
        Systems(t, 12, {2, 5, 8});
        t.Format();
        const std::set<int> expected = from == 0 ? std::set<int>{0, 6} : std::set<int>{6};
        EXPECT_EQ(Holding(t, 12, 37), expected) << from;
        const auto marks = t.Elements(6, 37);
        ASSERT_EQ(marks.size(), 1u);
        // In page coordinates: halfway between the system's last row and the next system.
        const TCvLayoutSystem& system = SystemOf(t, 6);
        const auto& rows = system.Page->Rows;
        const int y = (rows[system.LastRow]->BottomLine + rows[system.LastRow + 1]->TopLine) / 2;
        EXPECT_EQ(marks[0]->Row, rows[system.LastRow].get());
        EXPECT_EQ(marks[0]->Box, (TRect{system.Left, y - 56, 128, y + 56}));
    }
}

TEST(SystemStarts, AVoltaAcrossABreakIsDrawnInTwoPiecesAndHoldsForEveryMeasure)
{
    TLayoutScore t;
    TCvMark* volta = t.ColumnMark(1, ikVolta, 0, 1, 4); // measures 1-4
    Systems(t, 6, {2});
    t.Format();
    for (int m = 1; m <= 4; ++m) EXPECT_EQ(t.Record(m).VoltaItem, volta) << m;
    EXPECT_EQ(t.Record(5).VoltaItem, nullptr);
    const auto first = t.Elements(1, ikVolta);
    const auto second = t.Elements(3, ikVolta);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0]->Box.Left, t.Record(1).Left);
    EXPECT_EQ(first[0]->Box.Right, t.Record(2).Right);
    // The piece on the next system begins after its signs, or a line space
    // before its first note.
    const TCvMeasureLayout& start = t.Record(3);
    EXPECT_EQ(
        second[0]->Box.Left,
        start.Left +
            std::max(start.BeginWidth + start.ClefWidth + start.KeyWidth + start.TimeWidth, start.SlotOffset(0) - 48));
    EXPECT_GT(second[0]->Box.Left, start.Left);
    EXPECT_EQ(second[0]->Box.Right, t.Record(4).Right);
}

TEST(SystemStarts, TheSecondPassSkipsEveryMeasureOfTheFirstVolta)
{
    // |: 0 1 [1. 2 | 3 :| [2. 4 | 5, a system break inside the first volta.
    TLayoutScore t;
    t.ColumnMark(2, ikVolta, 0, 1, 2);
    t.ColumnMark(3, 156, 512);
    t.ColumnMark(4, ikVolta, 0, 2, 1);
    Systems(t, 6, {2});
    t.Format();
    std::string plays;
    for (int k = 0; k < t.Piece->PlayCount; ++k) plays += std::to_string(t.Piece->PlayOrder[k].Measure) + " ";
    EXPECT_EQ(plays, "0 1 2 3 0 1 4 5 ");
}

TEST(SystemStarts, LinesAcrossTwoBreaksContinueAtEachFollowingSystemStart)
{
    // From the middle of measure 1 to the middle of measure 6, systems
    // [0-2][3-5][6-8]: a hairpin, an octave line, a trill line.
    for (int kind : {110, 169, 113}) {
        TLayoutScore t;
        TCvMark* line = t.Mark(1, static_cast<uint8_t>(kind), 256, kind == 110 ? 50 : 1);
        line->PutU16(MarkBlock::Length, 5 * 512);
        Systems(t, 9, {2, 5});
        t.Format();
        const std::set<int> expected{1, 3, 6};
        EXPECT_EQ(Holding(t, 9, kind), expected) << kind;
        if (kind == 110) continue; // the page coordinates place a hairpin's ends anew
        const TCvCalcItem& cut = *t.Elements(1, kind)[0];
        const TCvCalcItem& middle = *t.Elements(3, kind)[0];
        const TCvCalcItem& end = *t.Elements(6, kind)[0];
        const TCvMeasureLayout &m1 = t.Record(1), &m3 = t.Record(3), &m6 = t.Record(6);
        EXPECT_EQ(cut.Box.Right, t.Record(2).Right) << kind;
        EXPECT_EQ(middle.Box.Left, m3.Left + m3.Slots[0]) << kind;
        EXPECT_EQ(middle.Box.Right, t.Record(5).Right) << kind;
        EXPECT_EQ(end.Box.Left, m6.Left + m6.Slots[0]) << kind;
        EXPECT_EQ(end.Box.Right, m6.Left + m6.Slots[256]) << kind;
        EXPECT_EQ(cut.Box.Left - (m1.Left + m1.Slots[256]), kind == 169 ? -32 : -48) << kind;
        EXPECT_EQ(middle.Item, line);
        EXPECT_EQ(middle.FirstRow, 0);
    }
}

TEST(SystemStarts, ASlurAcrossABreakIsCutAndContinued)
{
    // Each piece arches as a slur of its own length; a slur the user shaped
    // keeps its shape on every piece.
    for (const bool shaped : {false, true}) {
        SCOPED_TRACE(shaped ? "shaped" : "layout's shape");
        TLayoutScore t;
        TCvNote* from = t.Note(2, 256, 256, 35);
        TCvItem* slur = CvEditor::CreateItem(30, from);
        slur->PutU16(LigaBlock::Extent, 512); // to the middle of measure 3
        if (shaped) {
            slur->PutI16(LigaBlock::Control1X, 40);
            slur->PutI16(LigaBlock::Control1Y, -300);
            slur->PutI16(LigaBlock::Control2X, -40);
            slur->PutI16(LigaBlock::Control2Y, -300);
        }
        t.Note(3, 256, 256, 35);
        Systems(t, 6, {2});
        t.Format();
        const auto cut = t.Elements(2, 30);
        const auto rest = t.Elements(3, 30);
        ASSERT_EQ(cut.size(), 1u);
        ASSERT_EQ(rest.size(), 1u);
        const TCvMeasureLayout& m2 = t.Record(2);
        const TCvMeasureLayout& m3 = t.Record(3);
        EXPECT_EQ(cut[0]->Box2.Left, m2.Left + m2.Slots[256]);
        EXPECT_EQ(cut[0]->Box2.Right, m2.Right);
        // The piece goes on a little after the clef, key and time signature.
        const int signs = m3.Left + m3.BeginWidth + m3.ClefWidth + m3.KeyWidth + m3.TimeWidth;
        EXPECT_GT(rest[0]->Box2.Left, signs);
        const double space = t.Score.Page()->Tenths(TCvPage::diLineSpace) * 96 / 254.0 * 8;
        EXPECT_LE(rest[0]->Box2.Left, signs + space);
        EXPECT_LT(rest[0]->Box2.Left, m3.Left + m3.Slots[0]);
        EXPECT_EQ(rest[0]->Box2.Right, m3.Left + m3.Slots[256]);
        for (const TCvCalcItem* piece : {cut[0], rest[0]}) {
            const int16_t* shape = piece->PieceShape();
            if (shaped) {
                EXPECT_FALSE(shape);
                continue;
            }
            ASSERT_TRUE(shape);
            int controls[4];
            CvPlaced::DefaultSlurControls(piece->Box2.Right - piece->Box2.Left, false, controls);
            EXPECT_TRUE(std::equal(controls, controls + 4, shape))
                << shape[0] << " " << shape[1] << " " << shape[2] << " " << shape[3];
        }
    }
}

TEST(SystemStarts, ATieToTheNextMeasuresFirstNoteEndsAtThatNote)
{
    // In one system the tie runs over the barline to the note; across a
    // break it is cut at the system's end and ends at the note after the clef.
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken);
        TLayoutScore t;
        TCvNote* from = t.Note(2, 256, 256, 35);
        TCvItem* tie = CvEditor::CreateItem(ikSlur, from);
        tie->PutU16(LigaBlock::Extent, 256);
        tie->PutU8(LigaBlock::Flags, lfTie);
        t.Note(3, 0, 256, 35);
        if (broken)
            Systems(t, 6, {2});
        else
            Systems(t, 4, {});
        t.Format();
        const TCvMeasureLayout& m2 = t.Record(2);
        const TCvMeasureLayout& m3 = t.Record(3);
        const auto start = t.Elements(2, ikSlur), end = t.Elements(3, ikSlur);
        ASSERT_EQ(start.size(), 1u);
        EXPECT_EQ(start[0]->Box2.Left, m2.Left + m2.Slots[256]);
        if (broken) {
            EXPECT_EQ(start[0]->Box2.Right, m2.Right);
            ASSERT_EQ(end.size(), 1u);
            EXPECT_EQ(end[0]->Box2.Right, m3.Left + m3.Slots[0]);
        } else {
            EXPECT_EQ(start[0]->Box2.Right, m3.Left + m3.Slots[0]);
            EXPECT_TRUE(end.empty());
        }
        EXPECT_GT(m3.Slots[0], 0);
    }
}

TEST(SystemStarts, ATieContinuesLevelOnTheSideItBends)
{
    // A tie keeps one height at both ends of its continuation; the lower
    // side (flag 0x01) stands a line space and 32 below the upper one.
    int tops[2] = {};
    for (int lower : {0, 1}) {
        TLayoutScore t;
        TCvNote* from = t.Note(2, 256, 256, 35);
        TCvItem* tie = CvEditor::CreateItem(30, from);
        tie->PutU16(LigaBlock::Extent, 512);
        tie->PutU8(LigaBlock::Flags, static_cast<uint8_t>(lfTie | lower));
        t.Note(3, 256, 256, 35);
        Systems(t, 6, {2});
        t.Format();
        const auto rest = t.Elements(3, 30);
        ASSERT_EQ(rest.size(), 1u);
        EXPECT_EQ(rest[0]->Box2.Top, rest[0]->Box2.Bottom);
        tops[lower] = rest[0]->Box2.Top;
    }
    EXPECT_EQ(tops[1] - tops[0], 2 * (48 / 2 + 16));
}

TEST(SystemStarts, ASeparatedPieceOnEveryPageGetsItsElementsOnce)
{
    // A piece aside with a brace and a hairpin from its measure 0 into
    // measure 1, on each of three pages: laid out alike on every page.
    TLayoutScore t;
    Systems(t, 2, {});
    TCvPiece* aside = t.Score.AddPiece();
    TCvPart* part = aside->AddPart();
    part->AddStaff()->AddVoice();
    TCvMeasure* first = part->AddMeasure();
    part->AddMeasure();
    aside->SetSeparatedStaves(1);
    Bytes::PutU16(&aside->Block()[TCvPiece::TSettings::SeparatedPage], 0);
    Bytes::PutI16(&aside->Block()[TCvPiece::TSettings::SeparatedX], 400);
    Bytes::PutI16(&aside->Block()[TCvPiece::TSettings::SeparatedY], 1000);
    auto add = [&](uint8_t kind, int position, int value) {
        auto* mark = static_cast<TCvMark*>(CvEditor::CreateItem(kind, first));
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
        mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(value));
        return mark;
    };
    add(1, 0, 0);
    add(110, 256, 50)->PutU16(MarkBlock::Length, 512);
    auto laidOut = [&](int pages) {
        t.Score.SetMinPageCount(pages);
        t.Format();
        EXPECT_EQ(t.Score.PageCount, pages);

        const TCvMeasureLayout& r = *aside->MeasureLayouts[0];
        std::string s;
        for (int k = 0; k < r.CalcCount; ++k)
            if (const TCvCalcItem& e = r.CalcItems[k]; e.Item && (e.Item->Kind() == 1 || e.Item->Kind() == 110))
                s += std::to_string(e.Item->Kind()) + " " + std::to_string(e.Box.Left) + " " +
                    std::to_string(e.Box.Right) + "; ";
        return s;
    };
    const std::string once = laidOut(1);
    EXPECT_EQ(laidOut(3), once);
}

TEST(SystemStarts, AClefChangedInsideAMeasureIsRepeatedAtTheNextSystemStart)
{
    TLayoutScore t;
    t.Mark(0, 2, 0, 1);
    TCvMark* bass = t.Mark(1, 2, 256, 4); // inside measure 1
    Systems(t, 6, {2});
    t.Format();
    const auto clefs = t.Elements(3, 2);
    ASSERT_EQ(clefs.size(), 1u);
    EXPECT_EQ(clefs[0]->Item, bass);
    EXPECT_EQ(clefs[0]->Next, t.Elements(1, 2)[0]);
    // It stands where the measure's clefs stand, not at its tick 256.
    const TCvMeasureLayout& m3 = t.Record(3);
    EXPECT_EQ(clefs[0]->Box.Left, m3.Left + m3.BeginWidth);
}

TEST(SystemStarts, ALyricIsPlacedAtItsTickThoughItsFlagReadsAsAPageX)
{
    TLayoutScore t;
    TCvItem* lyric = t.Add(1, 33, 256, 0);
    lyric->PutU16(18, 160); // the stored size
    lyric->PutU16(20, 100);
    Systems(t, 3, {});
    t.Format();
    const auto placed = t.Elements(1, 33);
    ASSERT_EQ(placed.size(), 1u);
    const TCvMeasureLayout& m1 = t.Record(1);
    EXPECT_EQ(placed[0]->Box.Left, m1.Left + m1.Slots[256] - 80);
    EXPECT_EQ(placed[0]->Box.Right - placed[0]->Box.Left, 160);
}

} // namespace SystemStartsTestCases
