// Pictures of laid-out scores painted headless with the real fonts: a piano
// piece (two staves, beams, ties, slurs, accidentals, dynamics, ornaments) and
// a piece with repeats, voltas, segno and coda. The PNGs go to the test
// output folder for a person to look at; rerun this test to make them again.

#include "PagePictures.h"
#include "score/layout/LayoutFixture.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Liga.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/render/PageDrawContext.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace ScorePicturesQtTestCases {

namespace {

constexpr int Zoom = 200;

// Model pitches: octave * 7 + step, octave 5 holding middle C.
enum : int { C4 = 35, D4, E4, F4, G4, A4, B4, C5, D5, E5, F5, G5, A5, B5 };
constexpr int G2 = 25, A2 = 26, B2 = 27, C3 = 28, D3 = 29, E3 = 30, F3 = 31, G3 = 32;

void Tie(TCvNote* From, bool Slur = false, int Extent = 0)
{
    TCvItem* liga = CvEditor::CreateItem(30, From);
    liga->PutU16(LigaBlock::Extent, static_cast<uint16_t>(Slur ? Extent : From->GetU16(NoteBlock::Duration)));
    liga->PutU8(LigaBlock::EndVoiceKey, From->GetU8(NoteBlock::VoiceKey));
    // Bit 0: the note's stem points up, so the curve bends the other way.
    const bool up = !(From->GetU8(NoteBlock::Flags) & nfStemDown);
    liga->PutU8(LigaBlock::Flags, static_cast<uint8_t>((Slur ? 0 : lfTie) | (Slur && up ? 0x01 : 0)));
}

TCvNote* Join(TCvNote* Note, bool ToNext)
{
    // The beams beyond the first that a new note of its length carries.
    const int length = Note->GetU16(NoteBlock::Length);
    Note->PutU8(NoteBlock::Beam, static_cast<uint8_t>(length == 32 ? 0x10 : length == 16 ? 0x20 : 0));
    if (ToNext) CvRhythm::SetJoinBits(*Note, CvRhythm::jbJoin, 0);
    return Note;
}

// Treble and bass staves of one part, in G major and 4/4.
void BuildPianoPiece(TLayoutScore& t)
{
    TCvScore& s = t.Score;
    s.BeginUpdate();
    s.Page()->SetDimension(TCvPage::diWidth, 180);
    s.Page()->SetDimension(TCvPage::diHeight, 120);
    for (int m = 0; m < 4; ++m) t.Measure(m);
    t.Mark(0, 1, 0, 0, 0x00); // the brace over both staves
    t.Mark(0, 2, 0, 1, 0x00);
    t.Mark(0, 2, 0, 2, 0x10);
    t.Mark(0, 3, 0, 1, 0x00);
    t.ColumnMark(0, 4, 0, 0, 0x0404);
    // Bar 1: a scale in beamed eighths over quarters in the bass; piano.
    const int up[8] = {G4, A4, B4, C5, D5, E5, F5, G5};
    for (int k = 0; k < 8; ++k) Join(t.Note(0, 64 * k, 64, up[k]), k % 4 != 3);
    t.Mark(0, 110, 0, 0, 0x00)->PutI16(MarkBlock::OffsetY, 300);
    const int bass[4] = {G2, B2, D3, G3};
    for (int k = 0; k < 4; ++k) t.Note(0, 128 * k, 128, bass[k], 0x10);
    // Bar 2: a half note tied over a quarter, a C sharp with a mordent; the bass holds a tie.
    TCvNote* e = t.Note(1, 0, 256, E5);
    Tie(e);
    t.Note(1, 256, 128, E5);
    TCvNote* cs = t.Note(1, 384, 128, C5);
    TLayoutScore::Attach(cs, 50, 2);
    t.Mark(1, 115, 384, 0, 0x00)->PutI16(MarkBlock::OffsetY, -48);
    TCvNote* low = t.Note(1, 0, 256, C3, 0x10);
    Tie(low);
    t.Note(1, 256, 256, C3, 0x10);
    // Bar 3: slurred sixteenths and eighths, forte, a flat and a natural in the bass.
    const int run[4] = {D5, E5, F5, G5};
    TCvNote* first = nullptr;
    for (int k = 0; k < 4; ++k) {
        TCvNote* n = Join(t.Note(2, 32 * k, 32, run[k]), k != 3);
        if (!first) first = n;
    }
    Tie(first, true, 96);
    // A dotted eighth and a sixteenth under one beam.
    TCvNote* dotted = Join(t.Note(2, 128, 64, A5), true);
    dotted->PutU16(NoteBlock::Duration, 96);
    TLayoutScore::Attach(dotted, 45, 0);
    Join(t.Note(2, 224, 32, B5), false);
    t.Rest(2, 256, 128);
    t.Note(2, 384, 128, G5);
    t.Mark(2, 110, 0, 6, 0x00)->PutI16(MarkBlock::OffsetY, 300);
    TLayoutScore::Attach(t.Note(2, 0, 256, B2, 0x10), 50, 0);
    TLayoutScore::Attach(t.Note(2, 256, 256, F3, 0x10), 50, 4);
    // Bar 4: a turn, then a whole note under a fermata; a whole note in the bass.
    t.Note(3, 0, 256, B4);
    t.Mark(3, 114, 0, 0, 0x00)->PutI16(MarkBlock::OffsetY, -48);
    t.Note(3, 256, 256, G4);
    t.Mark(3, 116, 256, 0, 0x00)->PutI16(MarkBlock::OffsetY, -64);
    t.Note(3, 0, 512, G2, 0x10);
    for (int m = 0; m < 4; ++m) t.Measure(m)->UpdateBeams(0, true);
    s.EndUpdate();
    t.Format();
}

// One staff through a repeat with two endings, a segno, a coda and D.S.
void BuildRepeatPiece(TLayoutScore& t)
{
    TCvScore& s = t.Score;
    s.BeginUpdate();
    s.Page()->SetDimension(TCvPage::diWidth, 180);
    s.Page()->SetDimension(TCvPage::diHeight, 100);
    t.Mark(0, 2, 0, 1);
    t.ColumnMark(0, 4, 0, 0, 0x0304);
    const int tune[6][3] = {{G4, B4, D5}, {C5, E5, G5}, {A4, C5, E5}, {D5, F5, A5}, {B4, D5, G5}, {G4, G4, G4}};
    for (int m = 0; m < 6; ++m)
        for (int k = 0; k < 3; ++k) t.Note(m, 128 * k, 128, tune[m][k]);
    // Signs and texts stand above the staff, 160 eighths up.
    auto above = [](TCvMark* Mark, int Y = -160) { Mark->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(Y)); };
    t.ColumnMark(1, 155, 0);
    above(t.ColumnMark(1, 150, 0));
    above(t.ColumnMark(2, 171, 0, 1, 1), -120);
    t.ColumnMark(2, 156, 384);
    above(t.ColumnMark(3, 171, 0, 2, 1), -120);
    t.ColumnMark(3, 157, 384);
    above(t.ColumnMark(4, 151, 0));
    above(t.ColumnMark(4, 154, 384));
    t.ColumnMark(5, 158, 384);
    s.EndUpdate();
    t.Format();
}

// A melody over a guitar tablature: a measure repeat, beat slashes, two
// multi-measure rests, and string bends of each form on the tablature.
void BuildRepeatRestPiece(TLayoutScore& t)
{
    TCvScore& s = t.Score;
    s.BeginUpdate();
    s.Page()->SetDimension(TCvPage::diWidth, 180);
    s.Page()->SetDimension(TCvPage::diHeight, 100);
    TCvStaff* tab = t.AddPart(1)->GetStaff(0);
    tab->SetTablature(true);
    tab->SetLineCount(6);
    const uint8_t tuning[6] = {40, 45, 50, 55, 59, 64}; // from the lowest line up
    for (int k = 0; k < 6; ++k) tab->SetTuning(k, tuning[k]);
    t.Mark(0, 2, 0, 1);
    t.ColumnMark(0, 4, 0, 0, 0x0404);
    const int tune[4] = {E5, D5, B4, G4};
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < 4; ++k) {
            t.Note(m, 128 * k, 128, tune[(m + k) % 4]);
            t.Note(m, 128 * k, 128, tune[(m + k) % 4], 0, 1);
        }
    t.Mark(4, 41, 0, 0); // the measure before again
    t.Note(5, 0, 256, G4);
    t.Mark(5, 40, 256, 0); // the half before it again
    t.Note(5, 0, 256, G4, 0, 1);
    t.ColumnMark(6, 42, 0, 0, 3);
    t.ColumnMark(7, 42, 0, 0, 12);
    // Bends from the second note of each tablature measure: each form with its widths.
    const int forms[4] = {0, 1, 3, 5};
    for (int m = 0; m < 4; ++m) {
        TCvItem* bend = t.Add(m, 119, 128, 0, 1);
        bend->PutU8(BendBlock::Form, static_cast<uint8_t>(forms[m]));
        bend->PutU8(BendBlock::VoiceKey, 0);
        bend->PutU16(BendBlock::BendWidth, 96);
        bend->PutU16(BendBlock::HoldWidth, 96);
        bend->PutU16(BendBlock::ReleaseWidth, 96);
        bend->PutI16(10, 120);
        bend->PutI16(14, -72);
    }
    s.EndUpdate();
    t.Format();
}

// One staff with a crescendo and a diminuendo, an arpeggiated chord, a trill
// line, octave lines and a horizontal bracket.
void BuildLinesPiece(TLayoutScore& t)
{
    TCvScore& s = t.Score;
    s.BeginUpdate();
    s.Page()->SetDimension(TCvPage::diWidth, 180);
    s.Page()->SetDimension(TCvPage::diHeight, 100);
    t.Mark(0, 2, 0, 1);
    t.ColumnMark(0, 4, 0, 0, 0x0404);
    const int tune[4][4] = {{C5, D5, E5, F5}, {G5, F5, E5, D5}, {C5, C5, D5, E5}, {G5, A5, B5, C5}};
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < 4; ++k)
            if (m != 2 || k != 0) t.Note(m, 128 * k, 128, tune[m][k]);
    for (const int pitch : {C4, E4, G4, C5}) t.Note(2, 0, 128, pitch);
    auto at = [](TCvMark* Mark, int Y, int Length, int K = 0) {
        Mark->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(Y));
        Mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(Length));
        Mark->PutI16(MarkBlock::LineEnd, static_cast<int16_t>(K));
        return Mark;
    };
    at(t.Mark(0, 110, 0, 50), 320, 448);
    at(t.Mark(1, 110, 0, 51), 320, 448, 48);
    at(t.Mark(2, 111, 0, 0), 40, 3)->PutU8(MarkBlock::Flags, 1);
    at(t.Mark(2, 113, 128, 1), -200, 320);
    at(t.Mark(0, 169, 0, 0), -260, 512);
    at(t.Mark(3, 169, 0, 2), -300, 448);
    at(t.Mark(3, 118, 0, 1), 300, 448);
    s.EndUpdate();
    t.Format();
}

struct TInk {
    int Heads = 0;
    int Missing = 0; // heads whose box holds no dark pixel
};

// The notes (or items of another kind) placed on the first page, and those
// not drawn in their box (Box, or another rectangle of the placement).
// An element's box on the page: boxes kept relative to their row's top line
// (dots, staccato) are placed and sized by the row, as the painter does.
TRect DeviceRect(const PageDrawContext& C, const TCvCalcItem& E, const TRect& Box)
{
    const TCvLayoutRow* row = E.Row;
    if (!(E.RowFlags & rfRowScaled) || !row || row->LineSpace == 0) return PageDraw::ElementRect(C, Box);
    const int top = PageDraw::ToDevice(row->TopLine, C.ScaleX);
    auto y = [&](int v) { return static_cast<int>(int64_t{v} * row->PaintedLineSpace / row->LineSpace) + top; };
    return {PageDraw::ToDevice(Box.Left, C.ScaleX), y(Box.Top), PageDraw::ToDevice(Box.Right, C.ScaleX), y(Box.Bottom)};
}

TInk HeadInk(TCvScore& Score, const QImage& Image, int Kind = ikNote, TRect TCvCalcItem::*Box = &TCvCalcItem::Box)
{
    PageDrawContext c;
    c.ScaleX = c.ScaleY = Zoom;
    TInk ink;
    const TCvLayoutPage& page = *Score.PageRecords()[0];
    for (int k = 0; k < page.SystemCount; ++k)
        for (const TCvMeasureLayout* m : page.Systems[k]->Measures)
            for (int i = 0; i < m->CalcCount; ++i) {
                const TCvCalcItem& e = m->CalcItems[i];
                if (e.Role != prItem || !e.Item || e.Item->Kind() != Kind) continue;
                ++ink.Heads;
                ink.Missing += !HasInk(Image, DeviceRect(c, e, e.*Box), 100);
            }
    return ink;
}

} // namespace

TEST(ScorePictures, PianoPiece)
{
    TLayoutScore t(2);
    BuildPianoPiece(t);
    ASSERT_GE(t.Score.PageCount, 1);
    const QImage page = PaintPages(t.Score, "piano-piece");
    const TInk ink = HeadInk(t.Score, page);
    EXPECT_EQ(ink.Heads, 29);
    EXPECT_EQ(ink.Missing, 0);
}

TEST(ScorePictures, RepeatsAndJumps)
{
    TLayoutScore t(1);
    BuildRepeatPiece(t);
    ASSERT_GE(t.Score.PageCount, 1);
    const QImage page = PaintPages(t.Score, "repeats-and-jumps");
    const TInk ink = HeadInk(t.Score, page);
    EXPECT_EQ(ink.Heads, 18);
    EXPECT_EQ(ink.Missing, 0);
}

TEST(ScorePictures, RepeatsRestsAndBends)
{
    TLayoutScore t(1);
    BuildRepeatRestPiece(t);
    ASSERT_GE(t.Score.PageCount, 1);
    const QImage page = PaintPages(t.Score, "repeats-rests-bends");
    struct {
        int Kind, Count;
        TRect TCvCalcItem::*Box;
    } const kinds[] = {{40, 1, &TCvCalcItem::Box},
                       {41, 1, &TCvCalcItem::Box},
                       {42, 4, &TCvCalcItem::Box2}, // both rests of both staves: the page holds both systems
                       {119, 4, &TCvCalcItem::Box2}};
    for (const auto& k : kinds) {
        const TInk ink = HeadInk(t.Score, page, k.Kind, k.Box);
        EXPECT_EQ(ink.Heads, k.Count) << k.Kind;
        EXPECT_EQ(ink.Missing, 0) << k.Kind;
    }
}

TEST(ScorePictures, LinesAndBrackets)
{
    TLayoutScore t(1);
    BuildLinesPiece(t);
    ASSERT_GE(t.Score.PageCount, 1);
    const QImage page = PaintPages(t.Score, "lines-and-brackets");
    const TInk ink = HeadInk(t.Score, page);
    EXPECT_EQ(ink.Heads, 19);
    EXPECT_EQ(ink.Missing, 0);
    // Hairpins, the arpeggio, the trill line, the bracket and the octave lines.
    for (const auto& [kind, count] : {std::pair{110, 2}, {111, 1}, {113, 1}, {118, 1}, {169, 2}}) {
        const TInk lines = HeadInk(t.Score, page, kind);
        EXPECT_EQ(lines.Heads, count) << kind;
        EXPECT_EQ(lines.Missing, 0) << kind;
    }
}

// Every mark of the four pieces inks its box at half and at twice the score's
// scale, as at 100: a size taken at the wrong scale leaves a box empty.
TEST(ScorePictures, MarksInkTheirBoxesAtHalfAndDoubleScale)
{
    using TBox = TRect TCvCalcItem::*;
    constexpr TBox box = &TCvCalcItem::Box, box2 = &TCvCalcItem::Box2;
    struct TPiece {
        const char* Name;
        int Parts;
        void (*Build)(TLayoutScore&);
        std::vector<std::pair<int, TBox>> Kinds;
    };
    const TPiece pieces[] = {
        {"piano-piece",
         2,
         BuildPianoPiece,
         {{20, box}, {45, box}, {50, box}, {110, box}, {114, box}, {115, box}, {116, box}}},
        {"repeats-and-jumps",
         1,
         BuildRepeatPiece,
         {{150, box}, {151, box}, {154, box}, {155, box}, {156, box}, {157, box}, {158, box}, {171, box}}},
        {"repeats-rests-bends", 1, BuildRepeatRestPiece, {{40, box}, {41, box}, {42, box2}, {119, box2}}},
        {"lines-and-brackets", 1, BuildLinesPiece, {{110, box}, {111, box}, {113, box}, {118, box}, {169, box}}},
    };
    for (const int scale : {50, 200})
        for (const TPiece& piece : pieces) {
            TLayoutScore t(piece.Parts);
            piece.Build(t);
            t.Score.SetScale(scale);
            // A page tall enough for the piece at twice the size: every mark on page 1.
            t.Score.Page()->SetDimension(TCvPage::diHeight, t.Score.Page()->GetDimension(TCvPage::diHeight) * 3);
            t.Format();
            ASSERT_EQ(t.Score.PageCount, 1) << piece.Name << " at " << scale;
            ASSERT_GE(t.Score.PageCount, 1);
            const std::string name = std::string(piece.Name) + "-scale-" + std::to_string(scale);
            const QImage page = PaintPages(t.Score, name.c_str());
            for (const auto& [kind, which] : piece.Kinds) {
                const TInk ink = HeadInk(t.Score, page, kind, which);
                EXPECT_GT(ink.Heads, 0) << name << " kind " << kind;
                EXPECT_EQ(ink.Missing, 0) << name << " kind " << kind;
            }
        }
}

// A voice the file writes across the staves is painted with its beam between
// them: across the whole width of each such beam there is ink between the
// last line of the upper staff and the first of the lower one.
TEST(ScorePictures, BeamsAcrossTheStaves)
{
    TCvScore score;
    score.LoadFromFile(std::string(CV_TEST_DATA_DIR) + "/musicxml/cross-staff-voice.xml");
    ASSERT_GE(score.PageCount, 1);
    const QImage page = PaintPages(score, "cross-staff-voice");
    PageDrawContext c;
    c.ScaleX = c.ScaleY = Zoom;
    int across = 0;
    for (const auto& record : score.GetPiece(0)->MeasureLayouts)
        for (int k = 0; k < record->CalcCount; ++k) {
            const TCvCalcItem& beam = record->CalcItems[k];
            if (beam.Role != prBeam || beam.Refs().size() < 2) continue;
            const TCvCalcItem& first = *beam.Refs().front();
            const TCvCalcItem& last = *beam.Refs().back();
            const bool twoRows = std::any_of(beam.Refs().begin(), beam.Refs().end(),
                                             [&](const TCvCalcItem* s) { return s->Row != first.Row; });
            const TCvLayoutRow& upper = *first.Row;
            const TCvLayoutRow* lower = nullptr;
            for (const TCvCalcItem* s : beam.Refs())
                if (s->Row != &upper) lower = s->Row;
            if (!twoRows || !lower) continue;
            ++across;
            SCOPED_TRACE("measure " + std::to_string(record->Index + 1));
            const TRect inner = PageDraw::ElementRect(
                c, {first.Box.Right + 8, upper.BottomLine + 16, last.Box.Left - 8, lower->TopLine - 16});
            // A band of the beam's height somewhere in the gap, over the beam's whole width.
            int inked = 0;
            for (int x = inner.Left; x < inner.Right; ++x)
                inked += HasInk(page, {x, inner.Top, x + 1, inner.Bottom}, 100);
            EXPECT_GT(inked, (inner.Right - inner.Left) * 9 / 10);
        }
    EXPECT_EQ(across, 2);
}

} // namespace ScorePicturesQtTestCases
