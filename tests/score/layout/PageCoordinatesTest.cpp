// Page coordinates of the placed elements: beams joined on a line, boxes kept
// on the page, octave lines in the played pitch, hidden barline segments and
// the default shape of slurs.

#include "LayoutFixture.h"
#include "score/layout/PageLayouter.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace PageCoordinatesTestCases {

namespace {

// Pitches count diatonic steps, seven to the octave, so 35 is five octaves of steps and adding 7
// gives the C above. The octave-line test below pins it to MIDI pitch 60.
constexpr int MiddleC = 35;

// Gives the y of the stem's tip, the end away from the notehead. Page y grows downwards, so a stem
// pointing down has its tip at the box's bottom.
int StemEnd(const TCvCalcItem& Stem)
{
    return (Stem.Item->GetU8(NoteBlock::Flags) & nfStemDown) ? Stem.Box.Bottom : Stem.Box.Top;
}

} // namespace

TEST(PageCoordinates, InnerStemsOfABeamEndOnTheLineBetweenItsOuterStems)
{
    TLayoutScore t;
    // Two entries make index 1 valid, the group that all four notes name below.
    t.Measure(0)->BeamGroups.assign(2, TCvMeasure::TBeamGroup());
    // The inner pitches do not lie on a straight line between the outer ones, so stems of a fixed
    // length could not all end on the beam by chance.
    const int pitches[4] = {MiddleC, MiddleC + 5, MiddleC + 1, MiddleC + 3};
    for (int k = 0; k < 4; ++k) t.Note(0, 64 * k, 64, pitches[k])->BeamGroup = 1;
    t.Format();
    const auto beams = t.Roles(0, prBeam);
    ASSERT_EQ(beams.size(), 1u);
    const auto& stems = beams[0]->Refs();
    ASSERT_EQ(stems.size(), 4u);
    // The line runs from the left edge of the first stem to the right edge of the last, so the
    // stem widths are part of the slope's base.
    const int x1 = stems[0]->Box.Left, x2 = stems[3]->Box.Right;
    const int y1 = StemEnd(*stems[0]), y2 = StemEnd(*stems[3]);
    ASSERT_NE(y1, y2) << "the line slants";
    // Positive when the beam rises to the right. With y1 = 100, y2 = 80 and 200 between the edges
    // the slope is 0.1, and an inner stem 100 further right must end at 90.
    const double slope = double(y1 - y2) / (x2 - x1);
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(StemEnd(*stems[k]), y1 - TCvPageLayouter::Rnd((stems[k]->Box.Left - x1) * slope)) << k;
        EXPECT_GT(stems[k]->Box.Left, stems[k - 1]->Box.Left) << "stems in page x, left to right";
    }
}

// The tolerance is a tenth of the box's own width in whole units: a box 57 wide may stand out by 5
// and is moved from 6 on. It is moved until it is flush with the edge, never narrowed and never
// shifted vertically.
TEST(PageCoordinates, ABoxPastTheRightEdgeByMoreThanATenthIsPulledBack)
{
    // A fingering mark moved right by its x offset until it passes the page edge.
    auto place = [](int XOffset) {
        // Each call lays out a new score, so no earlier offset can affect the result. The box is
        // returned by value because the score is destroyed when the lambda ends.
        auto t = std::make_unique<TLayoutScore>();
        t->Note(0, 0, 128, MiddleC);
        t->Mark(0, 122, 0, 1)->PutI16(MarkBlock::OffsetX, static_cast<int16_t>(XOffset));
        t->Format();
        const TCvPage& page = *t->Score.Page();
        // Rounding comes before the multiplication, so the page edge is a multiple of eight: a
        // width of 2100 tenths gives 793.7, then 794, then 6352. Rounding last would give 6350 and
        // miss the edge.
        const int pageWidth8 = TCvPageLayouter::Rnd(page.Tenths(TCvPage::diWidth) / 2.6458333333333333333) * 8;
        const TCvCalcItem& e = *t->Elements(0, 122).at(0);
        return std::make_tuple(e.Box, pageWidth8);
    };
    const auto [home, pageWidth8] = place(0);
    const int width = home.Right - home.Left;
    // Above 20 the tenth is at least 2, so the first two cases are real overhangs on either side
    // of the limit.
    ASSERT_GT(width, 20);
    const int tenth = width / 10;
    struct TCase {
        int Overhang;
        bool PulledBack;
    } cases[] = {{tenth, false}, {tenth + 1, true}, {width * 3, true}};
    for (const TCase& c : cases) {
        // The offset moves the box one unit for one at the default scale. With the edge at 6352,
        // the box's right side at 1000 and an overhang of 5, an offset of 5357 brings that side to
        // 6357.
        const auto [box, w8] = place(pageWidth8 + c.Overhang - home.Right);
        EXPECT_EQ(box.Right - box.Left, width) << c.Overhang;
        EXPECT_EQ(box.Right, c.PulledBack ? w8 : w8 + c.Overhang) << c.Overhang;
        EXPECT_EQ(box.Top, home.Top) << c.Overhang;
    }
}

// The layout writes the sounding pitch into the note, so it is read after Format. Types 0 to 3
// shift by +12, -12, +24 and -24 semitones, and lines that cover the same note add up: 12 + 24 =
// 36.
TEST(PageCoordinates, OctaveLinesShiftThePlayedPitch)
{
    struct TCase {
        const char* What;
        std::vector<std::pair<int, int>> Lines; // type, position
        int Shift;
    } cases[] = {
        {"none", {}, 0},         {"8va", {{0, 0}}, 12},
        {"8vb", {{1, 0}}, -12},  {"15ma and 8va overlapping", {{0, 0}, {2, 64}}, 36},
        {"15mb", {{3, 0}}, -24}, {"a line that ends before the note", {{0, 0}}, 0},
    };
    // Filled by the first case, which must stay the one without lines, since the later cases are
    // measured against it.
    int plain = -1;
    for (const TCase& c : cases) {
        TLayoutScore t;
        TCvNote* note = t.Note(0, 256, 128, MiddleC);
        // The label itself selects the short line, so rewording it changes the test. A length of
        // 128 from tick 0 ends before the note at 256, while 384 reaches past it.
        const bool early = std::string(c.What).find("ends before") != std::string::npos;
        for (const auto& [type, position] : c.Lines)
            t.Mark(0, 169, position, type)->PutU16(MarkBlock::Length, early ? 128 : 384);
        t.Format();
        if (plain < 0) plain = note->MidiPitch;
        EXPECT_EQ(note->MidiPitch, plain + c.Shift) << c.What;
    }
    EXPECT_EQ(plain, 60);
}

TEST(PageCoordinates, AnOctaveLineCarriedFromTheMeasureBeforeCounts)
{
    TLayoutScore t;
    t.Note(0, 0, 512, MiddleC);
    TCvNote* later = t.Note(1, 128, 128, MiddleC);
    TCvNote* after = t.Note(1, 384, 128, MiddleC);
    t.Mark(0, 169, 256, 0)->PutU16(MarkBlock::Length, 512); // to tick 256 of measure 1
    t.Format();
    // The line runs 512 ticks from tick 256, one whole measure on. The note at 128 still lies
    // under it and sounds an octave up; the one at 384 does not.
    EXPECT_EQ(later->MidiPitch, 72);
    EXPECT_EQ(after->MidiPitch, 60);
}

// The barline keeps its full height over both rows in either case, and only bit 0 of its row flags
// changes. One staff with a note is enough to clear the bit, although the upper staff still holds
// nothing but its rest.
TEST(PageCoordinates, ABarlineSegmentOverHiddenStavesIsFlaggedHidden)
{
    for (const bool content : {false, true}) {
        TLayoutScore t(2);
        t.Piece->HideEmptyRows = {1, 1};
        t.Rest(0, 0, 512);
        // The value 0x10 puts the note on the second staff.
        if (content) t.Note(0, 0, 512, MiddleC, 0x10);
        t.Format();
        const auto barlines = t.Roles(0, prBarline);
        ASSERT_EQ(barlines.size(), 1u);
        const TCvCalcItem& b = *barlines[0];
        EXPECT_EQ((b.RowFlags & 1) != 0, !content) << content;
        const TCvLayoutPage& page = *t.Score.PageRecords()[0];
        EXPECT_EQ(b.Box.Top, page.Rows[0]->FirstLine);
        EXPECT_EQ(b.Box.Bottom, page.Rows[1]->LastLine);
        EXPECT_EQ(b.Box.Left, t.Record(0).Right - 20);
    }
}

// Bytes 12 to 18 hold two control points as x and y offsets, the first from the slur's start and
// the second from its end, so the second x is negative. The x values are stored divided by ten,
// the y values are not.
TEST(PageCoordinates, ASlurWithoutControlPointsGetsTheDefaultCurve)
{
    for (const bool below : {false, true}) {
        TLayoutScore t;
        TCvNote* from = t.Note(0, 0, 128, MiddleC);
        t.Note(0, 384, 128, MiddleC + 2);
        TCvItem* slur = CvEditor::CreateItem(30, from);
        slur->PutU16(LigaBlock::Extent, 384);
        slur->PutU8(LigaBlock::Flags, below ? 1 : 0);
        t.Format();
        const TCvCalcItem& e = *slur->Placement();
        const int length = e.Box2.Right - e.Box2.Left;
        ASSERT_GE(length, 32);
        // The angle is 20 degrees in radians. Its sign turns the curve over: the sine changes sign
        // with it, the cosine does not.
        const double a = below ? -0.34906585 : 0.34906585;
        int n = length / 400;
        // A length under 800 is divided by 2, a longer one by at least 4. For 900, 900 / 400 is 2
        // and becomes 4, so d is 225; a slur above then stores 21 and -77 for the start, -21 and
        // -77 for the end.
        n = n <= 1 ? 2 : std::clamp(n, 4, 20);
        const int d = length / n;
        EXPECT_EQ(slur->GetI16(12), TCvPageLayouter::Rnd(d * std::cos(a)) / 10) << below;
        EXPECT_EQ(slur->GetI16(14), TCvPageLayouter::Rnd(-d * std::sin(a))) << below;
        EXPECT_EQ(slur->GetI16(16), -(TCvPageLayouter::Rnd(d * std::cos(a)) / 10)) << below;
        EXPECT_EQ(slur->GetI16(18), -TCvPageLayouter::Rnd(d * std::sin(a))) << below;
        EXPECT_EQ(e.Extra, length);
        // The start at the note, the end at the slot of its end tick.
        EXPECT_LT(e.Box2.Left, from->Placement()->Box.Right);
        EXPECT_GT(e.Box2.Right, from->Placement()->Box.Right);
        // The box has to enclose the control points' heights as well as the end points, or the
        // bulge of the curve would lie outside it.
        EXPECT_LE(e.Box.Top, std::min(e.Box2.Top, e.Box2.Top + slur->GetI16(14)));
        EXPECT_GE(e.Box.Bottom, std::max(e.Box2.Bottom, e.Box2.Bottom + slur->GetI16(18)));
        // A shape once set stays as the user left it.
        slur->PutI16(14, 5);
        t.Format();
        EXPECT_EQ(slur->GetI16(14), 5);
    }
}

TEST(PageCoordinates, AnOlderFilesMarkOnALowerStaffIsRebasedOnce)
{
    TLayoutScore t(2);
    t.Note(0, 0, 512, MiddleC, 0x10);
    TCvMark* mark = t.Mark(0, 124, 0, 0, 0x10); // measured against the part's first staff
    mark->PutI16(MarkBlock::OffsetY, 40);
    // The old version number makes the layout convert the offset. Clearing LayoutDone marks the
    // score as not yet laid out.
    t.Score.Version = 1026;
    t.Score.LayoutDone = false;
    t.Format();
    const TCvLayoutPage& page = *t.Score.PageRecords()[0];
    const int first = page.Rows[0]->TopLine, own = page.Rows[1]->TopLine;
    ASSERT_GT(own, first);
    // The staff distance is in scaled page units and the offset is not, hence the division by the
    // scale. Staves 300 apart at scale 100 turn 40 into -260.
    EXPECT_EQ(mark->GetI16(MarkBlock::OffsetY), 40 - (own - first) * 100 / t.Score.Scale());
    const int top = t.Elements(0, 124).at(0)->Box.Top;
    // The expected top is counted from the first staff although the mark belongs to the second:
    // the conversion changes the stored number, not the place on the page.
    EXPECT_EQ(top, first + 40 - 48);
    // The raised version keeps the next layout from subtracting the staff distance a second time.
    EXPECT_EQ(t.Score.Version, TCvScore::CurrentVersion);
    // The next layout measures against its own staff and finds the same place.
    t.Format();
    EXPECT_EQ(mark->GetI16(MarkBlock::OffsetY), 40 - (own - first) * 100 / t.Score.Scale());
    EXPECT_EQ(t.Elements(0, 124).at(0)->Box.Top, top);
}

// The boxes of an unflagged note serve as the reference. Flag values 1, 2 and 3 must all give the
// same moves, and whole rectangles are compared, so a sideways shift fails too.
TEST(PageCoordinates, SideMarksOfAFlaggedNoteMoveHalfALineSpaceByTheirType)
{
    // Sub-code 0 points up, the others down; kind 72 stays.
    auto boxes = [](uint8_t Flags) {
        TLayoutScore t;
        TCvNote* note = t.Note(0, 0, 128, MiddleC);
        note->LayoutByte = Flags;
        const TCvMark* marks[] = {TLayoutScore::Attach(note, 70, 0), TLayoutScore::Attach(note, 70, 1),
                                  TLayoutScore::Attach(note, 71, 0), TLayoutScore::Attach(note, 71, 1),
                                  TLayoutScore::Attach(note, 72, 0)};
        t.Format();
        std::vector<TRect> found;
        for (const TCvMark* m : marks) found.push_back(m->Placement()->Box);
        return found;
    };
    const std::vector<TRect> plain = boxes(0);
    const int half = 24; // half the default line space
    // In the order in which the marks are attached above; negative is up the page.
    const int moves[] = {-half, half, -half, half, 0};
    for (uint8_t flags : {1, 2, 3}) {
        const std::vector<TRect> moved = boxes(flags);
        for (size_t k = 0; k < moved.size(); ++k) {
            TRect expected = plain[k];
            expected.Top += moves[k];
            expected.Bottom += moves[k];
            EXPECT_EQ(moved[k], expected) << "flags " << int(flags) << ", mark " << k;
        }
    }
}

TEST(PageCoordinates, ARepeatedPartNameOutsideThePoolGetsItsPageBox)
{
    // A part name repeated on every system (bit 0) is placed outside the
    // measure's element pool, but stands on its page like the others: right
    // of the system's left edge, ending 64 before the measure, centred on its part.
    TLayoutScore t;
    t.Note(0, 0, 128, MiddleC);
    TCvItem* name = t.Add(0, 35, 0, 0);
    name->PutU8(LyricBlock::Byte3, 1);
    t.Format();
    const TCvCalcItem* e = name->Placement();
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->Row);
    // The row must lead back to the page that holds it, even though the name lies outside the
    // pool.
    EXPECT_EQ(e->Row->Page, t.Score.PageRecords()[0].get());
    const TCvLayoutRow& row = *e->Row;
    EXPECT_EQ(e->Box.Right, t.Record(0).Left - 64);
    EXPECT_GT(e->Box.Left, 0);
    EXPECT_EQ((e->Box.Top + e->Box.Bottom) / 2, (row.TopLine + row.BottomLine) / 2);
    EXPECT_EQ(e->Box2, e->Box);
}

TEST(PageCoordinates, APartNameKeepsItsPlaceLeftOfTheStavesWhenTheScaleChanges)
{
    // The name's text does not shrink or grow with the score's scale; its
    // distance from the measure stays what it was when it was placed, for a
    // name placed by the layout and for one the user moved further left.
    for (const int moved : {0, -400}) {
        SCOPED_TRACE(moved);
        TLayoutScore t;
        t.Note(0, 0, 128, MiddleC);
        TCvItem* name = t.Add(0, 35, 0, 0);
        name->PutI16(LyricBlock::OffsetX, static_cast<int16_t>(moved));
        t.Format();
        const TCvCalcItem* e = name->Placement();
        ASSERT_TRUE(e);
        const int width = e->Box.Right - e->Box.Left;
        // Only the unmoved name has a fixed distance of 64. The moved one is compared with its own
        // distance from the first layout.
        const int gap = t.Record(0).Left - e->Box.Right;
        if (moved == 0) {
            EXPECT_EQ(gap, 64);
        }
        // Ending at 100 also checks the way back to the scale of the first layout.
        for (const int scale : {50, 200, 100}) {
            SCOPED_TRACE(scale);
            // No Format call follows, so SetScale alone has to leave the name correctly placed.
            // The placement is fetched again instead of reusing the earlier pointer.
            t.Score.SetScale(scale);
            e = name->Placement();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->Box.Right - e->Box.Left, width);
            // One unit of tolerance allows for rounding at the new scale.
            EXPECT_NEAR(t.Record(0).Left - e->Box.Right, gap, 1);
        }
    }
}

// Two eighth triplets in a row, below their stem-down notes, the first with
// staccato dots below: each bracket spans its own notes only, the next one's
// starts after it, and the dots stay between the notes and the bracket.
TEST(PageCoordinates, TupletBracketsSpanTheirOwnNotesAndClearTheirMarks)
{
    for (const bool dots : {false, true}) {
        TLayoutScore t;
        // Six equal parts of 256 ticks, rounded to whole ticks: 42.67 becomes 43, 85.33 becomes
        // 85. Each note lasts until the next one starts, so the durations are 43 or 42.
        const int starts[6] = {0, 43, 85, 128, 171, 213};
        std::vector<TCvNote*> notes;
        std::vector<TCvMark*> staccatos;
        for (int k = 0; k < 6; ++k) {
            const int end = k < 5 ? starts[k + 1] : 256;
            TCvNote* note = t.Note(0, starts[k], end - starts[k], MiddleC + 7);
            // The written length stays a full eighth, 64 ticks, while the note takes up only 42 or
            // 43.
            note->PutU16(NoteBlock::Length, 64);
            note->PutU8(NoteBlock::Flags, nfStemDown);
            notes.push_back(note);
            if (dots && k < 3) {
                staccatos.push_back(t.Mark(0, ikStaccato, starts[k], 0));
                // In a mark's flags 0x10 places it below the notes; the brackets use the same bit.
                staccatos.back()->PutU8(MarkBlock::Flags, 0x10);
            }
        }
        t.Rest(0, 256, 256);
        std::vector<TCvMark*> tuplets;
        for (const int at : {0, 128}) {
            TCvMark* tuplet = t.Mark(0, ikTuplet, at, 3);
            // This is the written length of one eighth, not the 128 ticks the group fills, so the
            // bracket's extent cannot be read from it directly.
            tuplet->PutU16(MarkBlock::Length, 64);
            tuplet->PutU8(MarkBlock::Flags, 0x10);
            tuplets.push_back(tuplet);
        }
        t.Format();
        for (int b = 0; b < 2; ++b) {
            const TCvCalcItem& e = *tuplets[b]->Placement();
            // Bracket 0 belongs to notes 0 to 2 and bracket 1 to notes 3 to 5. It must reach the
            // middle of both outer notes and may pass the last by at most 32.
            const TRect& first = notes[3 * b]->Placement()->Box;
            const TRect& last = notes[3 * b + 2]->Placement()->Box;
            EXPECT_LE(e.Box2.Left, (first.Left + first.Right) / 2) << dots << b;
            EXPECT_GE(e.Box2.Right, (last.Left + last.Right) / 2) << dots << b;
            EXPECT_LE(e.Box2.Right, last.Right + 32) << dots << b;
        }
        EXPECT_LT(tuplets[0]->Placement()->Box.Right, tuplets[1]->Placement()->Box.Left) << dots;
        const TCvCalcItem& bracket = *tuplets[0]->Placement();
        const int top = bracket.Row->TopLine;
        // The list is empty in the run without dots, which therefore checks the spans only.
        for (const TCvMark* staccato : staccatos)
            EXPECT_GT(std::min(bracket.Box2.Top, bracket.Box2.Bottom), staccato->Placement()->Box.Bottom + top);
    }
}

// A measure number at a system start stands above the key signature there,
// not on its accidentals (seven flats, a cancellation, sharps).
TEST(PageCoordinates, MeasureNumbersStandClearOfKeySignatures)
{
    const std::filesystem::path folder = CvTest::CorpusFolder() / "musicxml";
    CV_NEED_CORPUS(folder);
    for (const char* name : {"13a-KeySignatures.xml", "22a-Noteheads.xml"}) {
        SCOPED_TRACE(name);
        TCvScore score;
        // Loading also lays the score out, so the pages can be read without a Format call.
        score.LoadFromFile((folder / name).string());
        int numbers = 0;
        for (int p = 0; p < score.PageCount; ++p) {
            const TCvLayoutPage& page = *score.PageRecords()[p];
            for (int k = 0; k < page.SystemCount; ++k)
                for (const TCvMeasureLayout* m : page.Systems[k]->Measures) {
                    std::vector<const TCvCalcItem*> keys, marks;
                    // An entry in the system's measure list can be null and is then skipped.
                    // Numbers and key signatures are collected first, so their order among the
                    // elements does not matter.
                    for (int e = 0; m && e < m->CalcCount; ++e) {
                        const TCvCalcItem& el = m->CalcItems[e];
                        if (el.Role != prItem || !el.Item) continue;
                        if (el.Item->Kind() == ikKeySignature) keys.push_back(&el);
                        if (el.Item->Kind() == ikMeasureNumber) marks.push_back(&el);
                    }
                    for (const TCvCalcItem* n : marks) {
                        ++numbers;
                        // A clash needs the same row, overlapping x ranges and a number whose
                        // bottom is below the signature's top. With a signature at x 100 to 160
                        // and top 500, a number at x 90 to 110 passes with its bottom at 495 and
                        // fails at 505.
                        for (const TCvCalcItem* key : keys)
                            if (key->Row == n->Row && n->Box.Left < key->Box.Right && key->Box.Left < n->Box.Right &&
                                n->Box.Bottom > key->Box.Top) {
                                ADD_FAILURE() << "measure " << m->Index + 1 << " number on its key signature";
                                // One clash is reported for each number, however many signatures
                                // it touches.
                                break;
                            }
                    }
                }
        }
        // Without this minimum the test would pass on a layout that places no measure numbers at
        // all.
        EXPECT_GE(numbers, 3);
    }
}

} // namespace PageCoordinatesTestCases
