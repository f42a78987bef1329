// A picture of a song painted headless with the real fonts: a tempo mark, a
// swing mark, rehearsal marks in a box and a ring, measure numbers, chord
// symbols with guitar frames and lyrics in two verses. The PNG goes to the
// test output folder for a person to look at.

#include "PagePictures.h"
#include "score/layout/LayoutFixture.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Frame.h"
#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "score/render/PageDrawContext.h"
#include "score/render/PageDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TextPicturesQtTestCases {

namespace {

constexpr int Zoom = 200;

enum : int { C4 = 35, D4, E4, F4, G4, A4, B4, C5, D5, E5 };

// A chord symbol of a root and a raised suffix, with its frame above it:
// per string the finger (0 open, 255 muted) and the fret row.
void ChordWithFrame(TLayoutScore& t, int Measure, const char* Root, const char* Suffix,
                    std::vector<std::pair<int, int>> Strings, int Barre = 0, int StartFret = 0)
{
    auto* chord = static_cast<TCvChord*>(t.Add(Measure, 31, 0, 0));
    chord->PutI16(ChordBlock::Level, -420);
    chord->PutI16(ChordBlock::OffsetX, 40);
    chord->PutU8(ChordBlock::FontSize, 10);
    TCvChordRecord root;
    root.SetLevel(0);
    root.Text = Root;
    chord->Records().push_back(root);
    if (*Suffix) {
        TCvChordRecord suffix;
        suffix.Settings[1] = 0;
        suffix.SetLevel(-1);
        suffix.Text = Suffix;
        chord->Records().push_back(suffix);
    }
    auto* frame = static_cast<TCvFrame*>(t.Add(Measure, 36, 0, 0));
    frame->PutI16(2, 40);
    frame->PutI16(4, -800);
    frame->SetStringCount(static_cast<uint8_t>(Strings.size()));
    frame->SetFretCount(4);
    frame->PutU8(FrameBlock::Byte11, static_cast<uint8_t>(StartFret));
    for (size_t i = 0; i < Strings.size(); ++i)
        frame->SetStringMark(static_cast<int>(i),
                             {0, static_cast<uint8_t>(Strings[i].first), static_cast<uint8_t>(Strings[i].second)});
    if (Barre) frame->SetFretFlag(Barre - 1, 1);
}

// A syllable of a verse under the note at Position; Hyphen joins it to the one before.
void Syllable(TLayoutScore& t, int Measure, int Position, int Verse, const char* Text, bool Hyphen = false)
{
    auto* lyric = static_cast<TCvLyric*>(t.Add(Measure, 33, Position, 0));
    lyric->Lines() = {Text};
    lyric->PutU8(LyricBlock::Line, static_cast<uint8_t>(Verse));
    lyric->PutU8(LyricBlock::FontSize, 10);
    lyric->PutU8(LyricBlock::Byte3, Hyphen ? 0x01 : 0x00);
    lyric->PutI16(LyricBlock::OffsetY, static_cast<int16_t>(360 + Verse * 130));
}

void BuildSong(TLayoutScore& t)
{
    TCvScore& s = t.Score;
    s.BeginUpdate();
    s.Page()->SetDimension(TCvPage::diWidth, 180);
    s.Page()->SetDimension(TCvPage::diHeight, 110);
    s.Page()->SetDimension(TCvPage::diTopMargin, 35);
    s.Settings()[TCvScore::TSettings::PrintMeasureNumbers] = 1;
    t.Mark(0, 2, 0, 1);
    t.ColumnMark(0, 4, 0, 0, 0x0404);
    // A quarter at 96, a swing mark in the second measure, rehearsal marks.
    auto at = [](TCvMark* Mark, int X, int Y) {
        Mark->PutI16(MarkBlock::OffsetX, static_cast<int16_t>(X));
        Mark->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(Y));
        return Mark;
    };
    at(t.ColumnMark(0, 6, 0, 2, 96), 200, -150);
    at(t.ColumnMark(1, 8, 0, 1, 64), 200, -150);
    at(t.ColumnMark(0, 28, 0), 0, -150)->PutU8(MarkBlock::Flags, 0x04);
    at(t.ColumnMark(2, 28, 0), 0, -150)->PutU8(MarkBlock::Flags, 0x08);
    t.ColumnMark(0, 27, 0);
    const int tune[4][4] = {{G4, G4, A4, B4}, {C5, B4, A4, G4}, {A4, B4, C5, D5}, {B4, A4, G4, G4}};
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < 4; ++k) t.Note(m, 128 * k, 128, tune[m][k]);
    ChordWithFrame(t, 0, "G", "", {{3, 3}, {2, 2}, {0, 0}, {0, 0}, {0, 0}, {4, 3}});
    ChordWithFrame(t, 1, "C", "maj7", {{255, 0}, {3, 3}, {2, 2}, {0, 0}, {0, 0}, {0, 0}});
    ChordWithFrame(t, 2, "A", "m7", {{1, 1}, {3, 3}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, 1, 4);
    ChordWithFrame(t, 3, "D", "7", {{255, 0}, {255, 0}, {0, 0}, {2, 2}, {1, 1}, {3, 2}});
    const char* verses[2][16] = {
        {"Morn", "ing", "has", "bro", "ken", "like", "the", "first", "morn", "ing", "black", "bird", "has", "spo",
         "ken", "now"},
        {"Sweet", "the", "rain's", "new", "fall", "sun", "lit", "from", "hea", "ven", "like", "the", "first", "dew",
         "fall", "here"},
    };
    const bool joined[2][16] = {
        {false, true, false, false, true, false, false, false, false, true, false, true, false, false, true, false},
        {false, false, false, false, false, false, false, false, false, true, false, false, false, false, false,
         false}};
    for (int v = 0; v < 2; ++v)
        for (int k = 0; k < 16; ++k) Syllable(t, k / 4, 128 * (k % 4), v, verses[v][k], joined[v][k]);
    s.EndUpdate();
    t.Format();
}

} // namespace

TEST(TextPictures, SongWithChordsFramesLyricsAndMarks)
{
    TLayoutScore t(1);
    BuildSong(t);
    ASSERT_GE(t.Score.PageCount, 1);
    const QImage image = PaintPages(t.Score, "song-texts", Zoom);

    // Every lyric, chord symbol and frame placed on the page has ink in its box.
    PageDrawContext c;
    c.ScaleX = c.ScaleY = Zoom;
    int placed = 0, blank = 0;
    const TCvLayoutPage& page = *t.Score.PageRecords()[0];
    for (int k = 0; k < page.SystemCount; ++k)
        for (const TCvMeasureLayout* m : page.Systems[k]->Measures)
            for (int i = 0; i < m->CalcCount; ++i) {
                const TCvCalcItem& e = m->CalcItems[i];
                const int kind = e.Role == prItem && e.Item ? e.Item->Kind() : 0;
                if (kind != 31 && kind != 33 && kind != 36) continue;
                ++placed;
                blank += !HasInk(image, PageDraw::ElementRect(c, kind == 33 ? e.Box2 : e.Box), 128);
            }
    EXPECT_EQ(placed, 4 + 4 + 32);
    EXPECT_EQ(blank, 0);
}

} // namespace TextPicturesQtTestCases
