// Staff rows: their lines by staff kind, the gaps between them, rows spread
// down the page, hidden rows taking a neighbour's place.

#include "LayoutFixture.h"
#include "score/layout/PageLayouter.h"
#include "score/model/Column.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace RowPlacementTestCases {

namespace {

const TCvLayoutRow& Row(TLayoutScore& t, int r, int page = 0) { return *t.Score.PageRecords()[page]->Rows[r]; }

} // namespace

TEST(RowPlacement, LinesByStaffKind)
{
    // Default page: line space 6 units (48), so five lines take 192; the
    // tablature line space is 8 units (64). The first row starts at 665.
    struct TCase {
        const char* What;
        int Lines;
        bool Tablature;
        int Top, Bottom, First, Last;
    };
    const TCase cases[] = {
        {"five lines", 5, false, 665, 857, 665, 857},
        {"one line in the middle", 1, false, 665, 857, 761, 761},
        {"two lines", 2, false, 665, 857, 713, 809},
        {"four lines", 4, false, 665, 857, 689, 833},
        {"six-line tablature grows evenly to 40 units", 6, true, 601, 921, 601, 921},
        {"four-line tablature grows by its margins", 4, true, 633, 889, 665, 857},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        t.Staff(0)->Block()[TCvStaff::TSettings::LineCount] = static_cast<uint8_t>(c.Lines);
        t.Staff(0)->Block()[TCvStaff::TSettings::Tablature] = c.Tablature;
        t.Rest(0, 0, 512);
        t.Format();
        const TCvLayoutRow& row = Row(t, 0);
        EXPECT_EQ(row.TopLine, c.Top) << c.What;
        EXPECT_EQ(row.BottomLine, c.Bottom) << c.What;
        EXPECT_EQ(row.FirstLine, c.First) << c.What;
        EXPECT_EQ(row.LastLine, c.Last) << c.What;
        EXPECT_EQ(row.LineSpace, c.Tablature ? 64 : 48) << c.What;
    }
}

TEST(RowPlacement, GapsAndBoundsBetweenRows)
{
    TLayoutScore t(2);
    t.Part()->SetStaffInterval(20); // mm between the part's staves
    t.Rest(0, 0, 512);
    t.Format();
    const TCvLayoutRow& first = Row(t, 0);
    const TCvLayoutRow& second = Row(t, 1);
    EXPECT_DOUBLE_EQ(first.Height, 63.5 + 200);  // lines, then the part's interval
    EXPECT_DOUBLE_EQ(second.Height, 63.5 + 120); // the last staff takes the page's
    EXPECT_EQ(second.TopLine, TCvPageLayouter::ToEighths(220 + 263.5));
    // Neighbours share the space between them; the outer bounds are an interval away.
    EXPECT_EQ(first.LowerBound, (first.BottomLine + second.TopLine) / 2);
    EXPECT_EQ(second.UpperBound, first.LowerBound);
    EXPECT_EQ(first.UpperBound, first.TopLine - 363);
    EXPECT_EQ(second.LowerBound, second.BottomLine + 363);
}

TEST(RowPlacement, SystemsStandTheSystemIntervalApart)
{
    // Two parts, two systems: the rows of a system stand the page's interval
    // (120) apart, the systems the system interval (300); without one, the
    // interval again.
    for (const double system : {300.0, 0.0}) {
        TLayoutScore t;
        t.AddPart(1);
        t.Score.Page()->SetDimension(TCvPage::diHeight, 200);
        t.Score.Page()->SetSystemInterval(system);
        for (int m = 0; m < 2; ++m) {
            t.Rest(m, 0, 512);
            t.Rest(m, 0, 512, 0, 1);
        }
        t.Column(0)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
        t.Format();
        ASSERT_EQ(t.Score.PageRecords()[0]->SystemCount, 2);
        const double gap = system > 0 ? system : 120;
        EXPECT_EQ(Row(t, 1).TopLine, TCvPageLayouter::ToEighths(220 + 63.5 + 120)) << system;
        EXPECT_EQ(Row(t, 2).TopLine, TCvPageLayouter::ToEighths(220 + 2 * 63.5 + 120 + gap)) << system;
        EXPECT_DOUBLE_EQ(Row(t, 1).Height, 63.5 + gap) << system;
        EXPECT_EQ(Row(t, 3).TopLine - Row(t, 2).TopLine, Row(t, 1).TopLine - Row(t, 0).TopLine) << system;
    }
}

TEST(RowPlacement, RowsSpreadDownToTheBottomMargin)
{
    TLayoutScore t(3);
    t.Rest(0, 0, 512);
    t.Format();
    int before[3];
    for (int r = 0; r < 3; ++r) before[r] = Row(t, r).TopLine;
    // The target: the bottom margin less an interval, 2419 - 302 - 363 = 1754.
    const double share = (1753.7007874015749 - Row(t, 2).BottomLine) / 3;
    t.Score.ExtraData = {1};
    t.Format();
    // A row moves by a share for each shown row from row 1 to the one above
    // it: the first two stay, and the last ends two shares off the target.
    EXPECT_EQ(Row(t, 0).TopLine, before[0]);
    EXPECT_EQ(Row(t, 1).TopLine, before[1]);
    EXPECT_EQ(Row(t, 2).TopLine, before[2] + TCvPageLayouter::Rnd(share));
    EXPECT_EQ(Row(t, 2).LastLine - Row(t, 2).FirstLine, 192);
}

TEST(RowPlacement, HiddenRowsTakeANeighboursPlace)
{
    TLayoutScore t(3);
    TCvPart* second = t.AddPart(1);
    t.Note(0, 0, 512, 30, 0x00); // staff 0
    t.Note(0, 0, 512, 30, 0x20); // staff 2; staff 1 stays empty
    t.Rest(0, 0, 512, 0, 1);     // the second part has a rest only
    t.Piece->HideEmptyRows = {0, 1, 0, 1};
    t.Format();
    const TCvLayoutRow& above = Row(t, 0);
    const TCvLayoutRow& hidden = Row(t, 1);
    const TCvLayoutRow& below = Row(t, 2);
    EXPECT_FALSE(hidden.Flags & lrShown);
    EXPECT_EQ(hidden.Substitute, &above);
    EXPECT_EQ(hidden.TopLine, above.TopLine);
    EXPECT_EQ(hidden.LastLine, above.LastLine);
    // The hidden row takes no space.
    EXPECT_DOUBLE_EQ(above.Height, 183.5);
    EXPECT_EQ(below.TopLine, TCvPageLayouter::ToEighths(220 + 183.5));
    // A part whose every row is hidden says so; its row takes the nearest shown row above.
    const TCvLayoutSystem& system = *t.Score.PageRecords()[0]->Systems[0];
    EXPECT_EQ(system.Parts[0]->Flags, 0);
    EXPECT_EQ(system.Parts[1]->Flags, 1);
    EXPECT_EQ(system.Parts[1]->Part, second);
    EXPECT_EQ(Row(t, 3).Substitute, &below);
}

TEST(RowPlacement, RowsMakeRoomForInkOutsideTheirStaves)
{
    // Diatonic values: middle C is 35; 21 stands eight spaces below the
    // treble staff, 56 five and a half above it. The page's interval is 363.
    constexpr int Low = 21, High = 56, MiddleC = 35;
    struct TCase {
        const char* What;
        int Staves;
        void (*Build)(TLayoutScore&);
    };
    const TCase cases[] = {
        {"a low scale above a high one in the next staff", 2,
         [](TLayoutScore& t) {
             for (int k = 0; k < 4; ++k) {
                 t.Note(0, 128 * k, 128, Low + k, 0x00);
                 t.Note(0, 128 * k, 128, High - k, 0x10);
             }
         }},
        {"the first system ends low, the second begins high", 1,
         [](TLayoutScore& t) {
             t.Note(0, 0, 512, Low);
             t.Column(0)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
             t.Note(1, 0, 512, High);
         }},
        {"a slur arching over high notes of the lower staff", 2,
         [](TLayoutScore& t) {
             t.Note(0, 0, 512, Low + 6, 0x00);
             TCvNote* from = t.Note(0, 0, 256, High - 4, 0x10);
             t.Note(0, 256, 256, High - 4, 0x10);
             TCvItem* slur = CvEditor::CreateItem(ikSlur, from);
             slur->PutU16(LigaBlock::Extent, 256);
         }},
        {"a dynamic set far below the upper staff", 2,
         [](TLayoutScore& t) {
             t.Note(0, 0, 512, MiddleC, 0x00);
             t.Note(0, 0, 512, MiddleC + 7, 0x10);
             t.Mark(0, ikDynamic, 0, 3, 0x00)->PutI16(MarkBlock::OffsetY, 560);
         }},
    };
    for (const TCase& c : cases) {
        TLayoutScore t(c.Staves);
        c.Build(t);
        t.Format();
        const TCvLayoutPage& page = *t.Score.PageRecords()[0];
        ASSERT_GE(page.RowCount, 2) << c.What;
        // The ink of each row: every element drawn on it but barlines, in page coordinates.
        std::vector<std::pair<int, int>> ink(page.RowCount, {INT_MAX, INT_MIN});
        for (const auto& record : t.Piece->MeasureLayouts)
            for (int k = 0; k < record->CalcCount; ++k) {
                const TCvCalcItem& e = record->CalcItems[k];
                if (!e.Row || e.Role == prBarline || e.Role == prBeam) continue;
                // Dots, staccato and tenuto stay relative to their row.
                const int dy = (e.RowFlags & 0x10) ? e.Row->TopLine : 0;
                auto& span = ink[e.Row->RowIndex];
                span.first = std::min(span.first, e.Box.Top + dy);
                span.second = std::max(span.second, e.Box.Bottom + dy);
            }
        for (int r = 0; r + 1 < page.RowCount; ++r) {
            const TCvLayoutRow& upper = *page.Rows[r];
            const TCvLayoutRow& lower = *page.Rows[r + 1];
            // The case reaches out of the staves, or it would test nothing.
            EXPECT_TRUE(ink[r].second > upper.BottomLine || ink[r + 1].first < lower.TopLine) << c.What;
            EXPECT_GE(ink[r + 1].first - ink[r].second, 48) << c.What << ", rows " << r << " and " << r + 1;
            EXPECT_EQ(upper.LowerBound, (upper.BottomLine + lower.TopLine) / 2) << c.What;
        }
    }
}

// Segno, coda, D.C. and D.S. are the system's: a click sets their y from the
// system's top line. One set over any staff of a system stands in the room
// above that staff and keeps the staves where they stood without it.
TEST(RowPlacement, RepeatMarksOverALowerStaffKeepTheSystemsHeight)
{
    constexpr int Parts = 4;
    struct TLayout {
        std::vector<int> Systems; // each system's height, first top line to last bottom line
        std::vector<int> Tops;    // the first system's rows
        int Pages = 0;
    };
    auto layout = [&](uint8_t Kind, int Staff, const std::vector<int>& Tops) {
        TLayoutScore t;
        for (int p = 1; p < Parts; ++p) t.AddPart(1);
        for (int m = 0; m < 4; ++m)
            for (int p = 0; p < Parts; ++p) t.Note(m, 0, 512, 35 + 2 * p, 0, p);
        t.Column(1)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
        if (Staff >= 0) {
            // Two line spaces over the staff's top line, at the end of the measure.
            TCvMark* mark = t.ColumnMark(0, Kind, Kind == ikDalSegno || Kind == ikDaCapo ? 512 : 0);
            mark->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(Tops[Staff] - Tops[0] - 96));
        }
        t.Format();
        TLayout result;
        for (int p = 0; p < t.Score.PageCount; ++p) {
            const TCvLayoutPage& page = *t.Score.PageRecords()[p];
            for (int s = 0; s < page.SystemCount; ++s) {
                const TCvLayoutSystem& system = *page.Systems[s];
                result.Systems.push_back(page.Rows[system.LastRow]->BottomLine - page.Rows[system.FirstRow]->TopLine);
            }
        }
        const TCvLayoutPage& first = *t.Score.PageRecords()[0];
        for (int r = 0; r < Parts; ++r) result.Tops.push_back(first.Rows[r]->TopLine);
        result.Pages = t.Score.PageCount;
        return result;
    };
    const TLayout plain = layout(0, -1, {});
    ASSERT_EQ(plain.Systems.size(), 2u);
    for (const uint8_t kind : {ikDalSegno, ikDaCapo, ikSegno, ikCoda})
        for (int staff = 0; staff < Parts; ++staff) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " over staff " << staff);
            const TLayout marked = layout(kind, staff, plain.Tops);
            EXPECT_EQ(marked.Pages, plain.Pages);
            ASSERT_EQ(marked.Systems.size(), plain.Systems.size());
            for (size_t s = 0; s < plain.Systems.size(); ++s)
                EXPECT_LE(std::abs(marked.Systems[s] - plain.Systems[s]), 48) << "system " << s;
        }
}

// A lyric line moves as a whole, away from its staff, until every syllable
// clears the notes, stems and marks above it (below it, for a line above the
// staff); the next verse keeps its distance; a line that is clear stays.
TEST(RowPlacement, LyricLinesMoveAsAWholeClearOfTheNotes)
{
    // Diatonic values: middle C is 35; 21 stands eight spaces below the top
    // of the treble staff, 56 five and a half above it.
    constexpr int Low = 21, High = 56, MiddleC = 35;
    struct TCase {
        const char* What;
        int Pitch;    // of the third of four quarter notes, the others middle C
        int OffsetY;  // of verse 1; verse 2 two line spaces further out
        bool Dynamic; // set below the staff at the third note
        bool Moves;
    };
    const TCase cases[] = {
        {"a low note over verse 1", Low, 288, false, true},
        {"notes in the staff", MiddleC + 2, 288, false, false},
        {"a high note under a verse above the staff", High, -160, false, true},
        {"a dynamic under the staff", MiddleC, 288, true, true},
    };
    for (const TCase& c : cases) {
        auto layout = [&](int Pitch) {
            auto t = std::make_unique<TLayoutScore>();
            // Room above the staff for the verses there.
            t->Score.Page()->SetDimension(TCvPage::diHeight, 297);
            t->Score.Page()->SetDimension(TCvPage::diTopMargin, 60);
            for (int k = 0; k < 4; ++k) {
                t->Note(0, 128 * k, 128, k == 2 ? Pitch : MiddleC);
                for (int verse = 0; verse < 2; ++verse) {
                    auto* lyric = static_cast<TCvLyric*>(t->Add(0, ikLyric, 128 * k, 0));
                    lyric->Lines() = {"la"};
                    lyric->PutU8(LyricBlock::Line, static_cast<uint8_t>(verse));
                    const int out = c.OffsetY < 0 ? -1 : 1;
                    lyric->PutI16(LyricBlock::OffsetY, static_cast<int16_t>(c.OffsetY + out * 112 * verse));
                }
            }
            if (c.Dynamic) t->Mark(0, ikDynamic, 256, 3)->PutI16(MarkBlock::OffsetY, 300);
            t->Format();
            return t;
        };
        auto t = layout(c.Pitch);
        auto plain = layout(MiddleC);
        if (c.Dynamic) plain = layout(MiddleC + 2);
        const auto lyrics = t->Elements(0, ikLyric), before = plain->Elements(0, ikLyric);
        ASSERT_EQ(lyrics.size(), 8u) << c.What;
        const int shift = lyrics[0]->Box.Top - before[0]->Box.Top;
        for (size_t k = 0; k < lyrics.size(); ++k)
            EXPECT_EQ(lyrics[k]->Box.Top - before[k]->Box.Top, shift) << c.What << " " << k;
        if (!c.Moves) {
            EXPECT_EQ(shift, 0) << c.What;
            continue;
        }
        EXPECT_NE(shift, 0) << c.What;
        EXPECT_EQ(shift > 0, c.OffsetY > 0) << c.What << ": away from the staff";
        // No syllable meets the ink of a note, stem or mark.
        const TCvMeasureLayout& r = t->Record(0);
        for (const TCvCalcItem* lyric : lyrics)
            for (int k = 0; k < r.CalcCount; ++k) {
                const TCvCalcItem& e = r.CalcItems[k];
                if (!e.Item || e.Item->Kind() == ikLyric || (e.Role != prItem && e.Role != prStem)) continue;
                const TRect& a = lyric->Box;
                const TRect& b = e.Box;
                EXPECT_FALSE(a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom)
                    << c.What << ": kind " << int(e.Item->Kind());
            }
    }
}

// Syllables of one verse at one note stack down, each the same clearance
// below the one before; the verse's syllable at the next note keeps the
// verse's place.
TEST(RowPlacement, SyllablesAtOneNoteStackEachBelowTheOneBefore)
{
    for (const int stacked : {2, 7}) {
        TLayoutScore t;
        t.Score.Page()->SetDimension(TCvPage::diHeight, 297);
        t.Note(0, 0, 128, 35);
        t.Note(0, 128, 128, 35);
        auto syllable = [&](int Position) {
            auto* lyric = static_cast<TCvLyric*>(t.Add(0, ikLyric, Position, 0));
            lyric->Lines() = {"la"};
            lyric->PutI16(LyricBlock::OffsetY, 288);
            return lyric;
        };
        std::vector<TCvItem*> stack;
        for (int k = 0; k < stacked; ++k) stack.push_back(syllable(0));
        TCvItem* next = syllable(128);
        t.Format();
        std::vector<int> tops;
        for (const TCvItem* lyric : stack) tops.push_back(lyric->Placement()->Box.Top);
        std::sort(tops.begin(), tops.end());
        const TRect first = next->Placement()->Box;
        EXPECT_EQ(tops.front(), first.Top) << stacked;
        const int height = first.Bottom - first.Top;
        ASSERT_GT(height, 0);
        for (size_t k = 1; k < tops.size(); ++k) {
            EXPECT_EQ(tops[k] - tops[k - 1], tops[1] - tops[0]) << stacked << ", syllable " << k;
            EXPECT_GT(tops[k] - tops[k - 1], height) << stacked << ", syllable " << k;
        }
    }
}

// Texts wider than the room to the next one, at other time positions, stack
// away from the staff instead of overprinting; a dynamic meeting a text moves
// below it. What stands further left stays.
TEST(RowPlacement, TextsOfAStaffStackAwayFromItWhereTheyMeet)
{
    struct TCase {
        const char* What;
        int FirstKind, SecondKind;
        int FirstY, SecondY;
        bool Above;
    };
    const TCase cases[] = {
        {"two texts above", ikInscription, ikInscription, -200, -190, true},
        {"two texts below", ikInscription, ikInscription, 300, 290, false},
        {"a dynamic on a text", ikInscription, ikDynamic, 300, 330, false},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        t.Score.Page()->SetDimension(TCvPage::diHeight, 297);
        t.Score.Page()->SetDimension(TCvPage::diTopMargin, 60);
        for (int k = 0; k < 4; ++k) t.Note(0, 128 * k, 128, 35);
        auto add = [&](int Kind, int Position, int Y) -> TCvItem* {
            if (Kind == ikDynamic) {
                TCvMark* mark = t.Mark(0, ikDynamic, Position, 3);
                mark->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(Y));
                return mark;
            }
            auto* text = static_cast<TCvLyric*>(t.Add(0, static_cast<uint8_t>(Kind), Position, 0));
            text->Lines() = {"a text wider than a quarter"};
            text->PutI16(LyricBlock::OffsetY, static_cast<int16_t>(Y));
            return text;
        };
        TCvItem* first = add(c.FirstKind, 0, c.FirstY);
        TCvItem* second = add(c.SecondKind, 128, c.SecondY);
        t.FormatMeasures();
        const TRect formatted = first->Placement()->Box;
        t.Format();
        const TRect& a = first->Placement()->Box;
        const TRect& b = second->Placement()->Box;
        EXPECT_EQ(a.Top - first->Placement()->Row->TopLine, formatted.Top) << c.What;
        ASSERT_TRUE(a.Left < b.Right && b.Left < a.Right) << c.What << ": the case overlaps in x";
        EXPECT_FALSE(a.Top < b.Bottom && b.Top < a.Bottom) << c.What;
        if (c.Above)
            EXPECT_LT(b.Bottom, a.Top) << c.What;
        else
            EXPECT_GT(b.Top, a.Bottom) << c.What;
    }
}

// The chord symbols above a staff stand on one line, the lowest at which
// all clear the ink of their staff: one over a high note takes the others
// up with it, in its own system only, and its row makes room for the line
// below the system above. A symbol set below the staff keeps its place.
TEST(RowPlacement, ChordSymbolsOfAStaffStandOnOneLine)
{
    // Diatonic values: middle C is 35; 56 stands five and a half spaces
    // above the treble staff.
    constexpr int High = 56, MiddleC = 35;
    struct TCase {
        const char* What;
        int HighMeasure; // the measure of the high note, -1 none
        bool Below;      // one more symbol, set below the staff
    };
    const TCase cases[] = {
        {"notes in the staff", -1, false},
        {"a high note in the second system", 1, false},
        {"a high note and a symbol below the staff", 1, true},
    };
    auto line = [](const TCvCalcItem& C) {
        return C.Box.Top + static_cast<const TCvChord&>(*C.Item).Records().front().LevelOffset;
    };
    for (const TCase& c : cases) {
        auto layout = [&](int HighMeasure) {
            auto t = std::make_unique<TLayoutScore>();
            t->Score.Page()->SetDimension(TCvPage::diHeight, 297);
            for (int m = 0; m < 3; ++m) {
                for (int k = 0; k < 4; ++k) t->Note(m, 128 * k, 128, m == HighMeasure && k == 2 ? High : MiddleC + k);
                for (int k = 0; k < 2; ++k) {
                    auto* chord = static_cast<TCvChord*>(t->Add(m, ikChordSymbol, 256 * k, 0));
                    TCvChordRecord root, kind;
                    root.Text = "G";
                    kind.Text = "7";
                    kind.SetLevel(static_cast<int16_t>(k == 0 ? -2 : 1));
                    kind.SetAnchor(0);
                    chord->Records() = {root, kind};
                    chord->PutI16(ChordBlock::Level, static_cast<int16_t>(-120 - 40 * k));
                }
            }
            if (c.Below) {
                auto* chord = static_cast<TCvChord*>(t->Add(1, ikChordSymbol, 128, 0));
                TCvChordRecord root;
                root.Text = "C";
                chord->Records() = {root};
                chord->PutI16(ChordBlock::Level, 400);
            }
            // A system of one measure, then one of two.
            t->Column(0)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
            t->FormatMeasures();
            std::map<const TCvItem*, int> formatted;
            for (int m = 0; m < 3; ++m)
                for (const TCvCalcItem* e : t->Elements(m, ikChordSymbol)) formatted[e->Item] = line(*e);
            t->Format();
            return std::make_pair(std::move(t), formatted);
        };
        auto [t, formatted] = layout(c.HighMeasure);
        const TCvLayoutPage& page = *t->Score.PageRecords()[0];
        ASSERT_EQ(page.SystemCount, 2) << c.What;
        for (int s = 0; s < 2; ++s) {
            const TCvLayoutSystem& system = *page.Systems[s];
            const TCvLayoutRow& row = *page.Rows[system.FirstRow];
            std::vector<const TCvCalcItem*> above;
            for (int m = system.FirstMeasure; m < system.FirstMeasure + system.MeasureCount; ++m)
                for (const TCvCalcItem* e : t->Elements(m, ikChordSymbol)) {
                    if (e->Box.Top < row.TopLine) {
                        above.push_back(e);
                        continue;
                    }
                    EXPECT_EQ(line(*e) - row.TopLine, formatted[e->Item]) << c.What << ": below the staff";
                }
            ASSERT_EQ(above.size(), 2u * system.MeasureCount) << c.What << ", system " << s;
            // On the line of the symbol set highest, unless the notes ask for more.
            int highest = INT_MAX;
            for (const TCvCalcItem* e : above) highest = std::min(highest, formatted[e->Item]);
            const bool high =
                c.HighMeasure >= system.FirstMeasure && c.HighMeasure < system.FirstMeasure + system.MeasureCount;
            for (const TCvCalcItem* e : above) {
                EXPECT_EQ(line(*e), line(*above.front())) << c.What << ", system " << s;
                if (high)
                    EXPECT_LT(line(*e) - row.TopLine, highest) << c.What << ", system " << s;
                else
                    EXPECT_EQ(line(*e) - row.TopLine, highest) << c.What << ", system " << s;
            }
            // Above every note and stem of the system, and below the system above.
            for (int m = system.FirstMeasure; m < system.FirstMeasure + system.MeasureCount; ++m) {
                std::vector<TCvCalcItem*> ink = t->Elements(m, ikNote);
                for (TCvCalcItem* stem : t->Roles(m, prStem)) ink.push_back(stem);
                for (const TCvCalcItem* i : ink)
                    for (const TCvCalcItem* e : above)
                        EXPECT_LT(e->Box.Bottom, std::min(i->Box.Top, i->Box.Bottom)) << c.What;
            }
            if (s == 1) {
                const TCvLayoutRow& upper = *page.Rows[page.Systems[0]->FirstRow];
                for (const TCvCalcItem* e : above) EXPECT_GT(e->Box.Top, upper.BottomLine) << c.What;
            }
        }
    }
}

} // namespace RowPlacementTestCases
