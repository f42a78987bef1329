// Horizontal spacing: measure widths, proportional slots, justification of
// systems and the room lyrics get.

#include "LayoutFixture.h"
#include "platform/ScreenCanvas.h"
#include "score/layout/PageLayouter.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace SystemSpacingTestCases {

namespace {

// Differences of the slot positions t + 1 and t, for t below Count.
std::vector<int> Steps(const TCvMeasureLayout& R, int Count)
{
    std::vector<int> steps;
    for (int t = 0; t + 1 < Count; ++t) steps.push_back(R.Slots[t + 1] - R.Slots[t]);
    return steps;
}

int CountOf(const std::vector<int>& V, int Value)
{
    int n = 0;
    for (int v : V) n += v == Value;
    return n;
}

} // namespace

TEST(SystemSpacing, EmptyMeasuresTakeTheLeastWidth)
{
    TLayoutScore t;
    t.Rest(0, 0, 512);
    t.Mark(1, 3, 0, 7); // seven sharps: a wide header
    t.Rest(1, 0, 512);
    t.Format();
    // The default width, or the header and 320 (end space and least content).
    EXPECT_EQ(t.Record(0).PlacedWidth, 448);
    const TCvMeasureLayout& r = t.Record(1);
    const int header =
        r.BeginWidth + r.ClefWidth + r.KeyWidth + r.TimeWidth + r.RepeatStartWidth + r.RepeatEndWidth + r.CancelWidth;
    ASSERT_GT(header + 320, 448);
    EXPECT_EQ(r.PlacedWidth, header + 320);
    EXPECT_TRUE(r.Flags & mlSpaced);
}

TEST(SystemSpacing, ProportionalSlotsFollowTheLengths)
{
    struct TCase {
        const char* What;
        bool Rest;
        int Length;
        int Ones;  // ticks after the item that get one unit
        int First; // units after the item's own tick
    };
    const TCase cases[] = {
        // k = 3: a half note asks 48 units, 1 on each of the 44 ticks after
        // it and 4 on its own.
        {"half note", false, 256, 44, 4},
        {"whole note", false, 512, 92, 4},
        // A whole-measure rest alone on its staff asks only k; a measure of
        // rests is then spread evenly, a unit after every 16th tick.
        {"whole rest", true, 512, 31, 3},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        t.Score.SetNoteInterval(0);
        t.Score.SetAlign(52);
        if (c.Rest)
            t.Rest(0, 0, c.Length);
        else
            t.Note(0, 0, c.Length, 30);
        if (c.Length < 512) t.Rest(0, c.Length, 512 - c.Length);
        t.Format();
        const std::vector<int> steps = Steps(t.Record(0), c.Length);
        EXPECT_EQ(CountOf(steps, 8), c.Ones) << c.What;
        // The rest's own right width asks more than k.
        const int own = c.Rest ? t.Elements(0, ikPause).front()->RightWidth : 0;
        EXPECT_EQ(steps[0], 8 * std::max(c.First, own)) << c.What;
    }
}

TEST(SystemSpacing, WidthBasedJustificationAddsEightUnitsFromTheEndsOfTheLongestMeasures)
{
    TLayoutScore t;
    t.Rest(0, 0, 512);
    t.Rest(1, 0, 512);
    t.Format();
    const TCvLayoutSystem& system = *t.Score.PageRecords()[0]->Systems[0];
    const int free = system.Right - t.Record(1).Right;
    const std::vector<uint16_t> before = t.Record(1).Slots;
    const int left = t.Record(1).Left;
    // 80 eighths to spare, and the system stretched.
    t.Piece->SystemRightOffsets = {static_cast<int16_t>(80 - free)};
    t.Piece->MeasureAlign = {0x81};
    t.Format();
    // Ten steps of 8: at the ends, halves and quarters, the last measure first.
    EXPECT_EQ(t.Record(0).PlacedWidth, 448 + 40);
    EXPECT_EQ(t.Record(1).PlacedWidth, 448 + 40);
    EXPECT_EQ(t.Record(1).Left, left + 40);
    const TCvMeasureLayout& r = t.Record(1);
    for (int tick : {0, 126, 127, 254, 255, 510, 511})
        EXPECT_EQ(r.Slots[tick] - before[tick], tick < 127 ? 0 : tick < 255 ? 8 : tick < 511 ? 24 : 40) << tick;
}

// The stretch bit of a width spacing is no count of measures: the notes stand
// where the same spacing without it puts them, the note interval between
// them as in the width.
TEST(SystemSpacing, TheStretchBitKeepsTheNoteIntervalBetweenTheNotes)
{
    auto layout = [](int Align) {
        auto t = std::make_unique<TLayoutScore>();
        t->Score.SetAlign(static_cast<uint8_t>(Align));
        for (int k = 0; k < 4; ++k) t->Note(0, 128 * k, 128, 30 + k);
        t->Format();
        return t;
    };
    for (const int spacing : {12, 30, 60}) {
        auto plain = layout(spacing), stretched = layout(0x80 | spacing);
        const TCvMeasureLayout& a = plain->Record(0);
        const TCvMeasureLayout& b = stretched->Record(0);
        // One system, the last of its piece: neither is justified.
        ASSERT_EQ(a.PlacedWidth, b.PlacedWidth) << spacing;
        for (int tick : {0, 128, 256, 384, 511}) EXPECT_EQ(a.Slots[tick], b.Slots[tick]) << spacing << " " << tick;
    }
}

TEST(SystemSpacing, CountedSystemsStretchInProportionToTheLengths)
{
    TLayoutScore t;
    t.ColumnMark(1, 4, 0, 0, 0x0204); // 2/4
    t.ColumnMark(2, 4, 0, 0, 0x0404);
    t.ColumnMark(3, 4, 0, 0, 0x0204);
    for (int m = 0; m < 4; ++m) t.Rest(m, 0, m % 2 ? 256 : 512);
    t.Score.SetAlign(104);
    t.Format();
    const TCvLayoutSystem& system = *t.Score.PageRecords()[0]->Systems[0];
    ASSERT_EQ(system.MeasureCount, 4);
    // Counted measures are as wide as their headers and content; the rest of
    // the system goes to them by their ticks, 512, 256, 512 and 256.
    std::vector<int> grown;
    for (int m = 0; m < 4; ++m) {
        const TCvMeasureLayout& r = t.Record(m);
        const int header = r.BeginWidth + r.ClefWidth + r.KeyWidth + r.TimeWidth + r.RepeatStartWidth +
            r.RepeatEndWidth + r.CancelWidth;
        grown.push_back(r.PlacedWidth - header - r.Width);
    }
    EXPECT_GT(grown[1], 100);
    EXPECT_NEAR(grown[0], 2 * grown[1], 2);
    EXPECT_NEAR(grown[2], 2 * grown[3], 2);
    EXPECT_NEAR(grown[0], grown[2], 1);
    EXPECT_NEAR(t.Record(3).Right, system.Right, 1);
}

TEST(SystemSpacing, OverlappingSyllablesOfALineWidenTheSlotsBetweenThem)
{
    struct TCase {
        const char* What;
        const char* First;
        bool Hyphen;
        int StaffScale = 100;
    };
    const TCase cases[] = {
        {"a space apart", "syllable", false},
        {"a hyphen apart", "syllable", true},
        // The slot units are the score's, whatever the syllables' staff.
        {"under a small staff", "syllable", false, 60},
        // Far too long: the slot bytes stop at 255 instead of wrapping.
        {"saturated", "an-exceedingly-long-syllable-that-asks-more-than-a-slot-byte-holds-in-any-spacing", false},
        // A syllable of the most characters a text stores, at the largest
        // size: what it lacks in units passes the int range.
        {"65,000 characters", nullptr, false},
    };
    const std::string huge(65000, 'W');
    for (const TCase& c : cases) {
        auto layout = [&](int SecondLine, bool Full = true) {
            auto t = std::make_unique<TLayoutScore>();
            t->Staff(0)->SetScale(static_cast<uint8_t>(c.StaffScale));
            t->Score.SetNoteInterval(0);
            t->Score.SetAlign(1);
            t->Note(0, 0, 64, 30);
            t->Note(0, 64, 64, 30);
            t->Rest(0, 128, 384);
            auto* e = static_cast<TCvLyric*>(t->Add(0, 33, 0, 0));
            auto* l = static_cast<TCvLyric*>(t->Add(0, 33, 64, 0));
            e->Lines() = {c.First ? std::string(c.First) : huge};
            if (!c.First) e->PutU8(LyricBlock::FontSize, 255);
            l->Lines() = {"la"};
            l->PutU8(LyricBlock::Byte3, c.Hyphen ? 1 : 0);
            l->PutU8(LyricBlock::Line, static_cast<uint8_t>(SecondLine));
            if (Full)
                t->Format();
            else
                t->FormatMeasures();
            return t;
        };
        auto apart = layout(1);
        auto t = layout(0);
        // The syllables' boxes as the formatter made them, before the page pass.
        auto formatted = layout(0, false);
        const TCvMeasureLayout& r = t->Record(0);
        const int d = apart->Record(0).Slots[64] - apart->Record(0).Slots[0];
        EXPECT_EQ(static_cast<TCvLyric*>(t->Elements(0, 33)[0]->Item)->NextSyllable, t->Elements(0, 33)[1]->Item)
            << c.What;
        const TCvCalcItem& E = *formatted->Elements(0, 33)[0];
        const TCvCalcItem& L = *formatted->Elements(0, 33)[1];
        auto canvas = CreateScreenCanvas();
        TFont font;
        font.Name = "Arial";
        font.PixelsPerInch = 96;
        font.SetSize(64);
        canvas->SetFont(font);
        const int gap = canvas->TextWidth(c.Hyphen ? "- " : "  ");
        // Two counted slots (the syllables' own) share what is missing, each
        // by whole units.
        const int missing = E.Box.Left + E.Box.Right - d - L.Box.Left + gap;
        ASSERT_GT(missing, 0) << c.What;
        const int unit = TCvPageLayouter::Rnd(missing / 2.0) / 8;
        const int widened = r.Slots[64] - r.Slots[0];
        if (!c.First) {
            // The measure, far wider than the line, is squeezed into it.
            const TCvLayoutSystem& system = *t->Score.PageRecords()[0]->Systems[0];
            EXPECT_LE(r.Right, system.Right);
            EXPECT_GT(widened, 0);
        } else if (unit * 2 + 40 < 255)
            EXPECT_EQ(widened, d + 16 * unit) << c.What;
        else
            EXPECT_EQ(widened, 2 * 255 * 8) << c.What;
        if (c.First) EXPECT_GE(widened, d) << c.What;
    }
}

// Chord symbols wider than the room between their notes widen the slots
// between them: on one staff, in one measure or across a barline, each ends
// before the next begins. Symbols on different staves pass each other.
TEST(SystemSpacing, ChordSymbolsOfAStaffMakeRoomForEachOther)
{
    struct TCase {
        const char* What;
        int SecondMeasure, SecondPosition, SecondStaff;
        bool Widened;
    };
    const TCase cases[] = {
        {"next quarter", 0, 128, 0, true},
        {"across the barline", 1, 0, 0, true},
        {"on the other staff", 0, 128, 1, false},
    };
    for (const TCase& c : cases) {
        auto layout = [&](bool Texts) {
            auto t = std::make_unique<TLayoutScore>(2);
            t->Score.Page()->SetDimension(TCvPage::diWidth, 400);
            for (int m = 0; m < 2; ++m)
                for (int k = 0; k < 4; ++k) {
                    t->Note(m, 128 * k, 128, 30);
                    t->Note(m, 128 * k, 128, 30, 0x10);
                }
            auto chord = [&](int M, int Position, int Staff) {
                auto* symbol = static_cast<TCvChord*>(t->Add(M, 31, Position, Staff << 4));
                TCvChordRecord piece;
                piece.Text = Texts ? "Cmaj7(#11)/Bb" : "C";
                symbol->Records() = {piece};
                return symbol;
            };
            chord(0, c.SecondMeasure == 1 ? 384 : 0, 0);
            chord(c.SecondMeasure, c.SecondPosition, c.SecondStaff);
            t->Format();
            return t;
        };
        auto narrow = layout(false), wide = layout(true);
        const auto first = wide->Elements(0, 31);
        const auto second = wide->Elements(c.SecondMeasure, 31);
        const TCvCalcItem& E = *first.front();
        const TCvCalcItem& L = *second.back();
        ASSERT_EQ(E.Layout->System, L.Layout->System) << c.What;
        if (c.Widened) {
            EXPECT_LT(E.Box.Right, L.Box.Left) << c.What;
        } else {
            EXPECT_EQ(wide->Record(0).PlacedWidth, narrow->Record(0).PlacedWidth) << c.What;
            EXPECT_GT(E.Box.Right, L.Box.Left) << c.What << ": the case would overlap on one staff";
        }
    }
}

// With measures per system the slots hold no note widths; chord symbols
// still end before the next begins, across barlines too, and the measures
// they widen take more of the system: fewer than the count fit when a symbol
// stands on every eighth. Notes under symbols at the half measures keep
// even steps: the room goes to the ticks after each symbol in its measure.
TEST(SystemSpacing, ChordSymbolsMakeRoomWithMeasuresPerSystem)
{
    struct TCase {
        const char* What;
        int Step; // ticks from one chord symbol to the next
        bool Fewer;
    };
    const TCase cases[] = {
        {"on every eighth", 64, true},
        {"on every half measure", 256, false},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        TCvScore& s = t.Score;
        s.Page()->SetDimension(TCvPage::diWidth, 180);
        s.Settings()[TCvScore::TSettings::Align] = 104;
        const int notes = std::min(c.Step, 128);
        for (int m = 0; m < 8; ++m) {
            for (int k = 0; k < 512 / notes; ++k) t.Note(m, notes * k, notes, 30 + k % 4);
            for (int k = 0; k < 512 / c.Step; ++k) {
                auto* symbol = static_cast<TCvChord*>(t.Add(m, 31, c.Step * k, 0));
                TCvChordRecord piece;
                piece.Text = k % 2 ? "C#m7b5/G#" : "Ebmaj7";
                symbol->Records() = {piece};
            }
        }
        t.Format();
        int systems = 0;
        for (int p = 0; p < s.PageCount; ++p) {
            const TCvLayoutPage& page = *s.PageRecords()[p];
            for (int k = 0; k < page.SystemCount; ++k, ++systems) {
                const TCvLayoutSystem& system = *page.Systems[k];
                EXPECT_LE(system.MeasureCount, 4) << c.What;
                const TCvCalcItem* before = nullptr;
                for (int m = system.FirstMeasure; m < system.FirstMeasure + system.MeasureCount; ++m) {
                    for (const TCvCalcItem* chord : t.Elements(m, 31)) {
                        if (before) EXPECT_LT(before->Box.Right, chord->Box.Left) << c.What << ", measure " << m;
                        before = chord;
                    }
                    if (c.Fewer) continue;
                    const TCvMeasureLayout& r = t.Record(m);
                    const std::vector<int> steps = {r.Slots[128] - r.Slots[0], r.Slots[256] - r.Slots[128],
                                                    r.Slots[384] - r.Slots[256]};
                    const auto [least, most] = std::minmax_element(steps.begin(), steps.end());
                    EXPECT_LE(*most, 2 * *least) << c.What << ", measure " << m;
                }
            }
        }
        if (c.Fewer)
            EXPECT_GT(systems, 2) << c.What;
        else
            EXPECT_EQ(systems, 2) << c.What;
    }
}

} // namespace SystemSpacingTestCases
