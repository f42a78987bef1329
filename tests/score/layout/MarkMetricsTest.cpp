// Marks: what each kind measures, where it stands beside its note, and the
// dynamics entries, time slots and tempo changes they make.

#include "LayoutFixture.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Frame.h"
#include "score/model/items/Lyric.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MarkMetricsTestCases {

namespace {

constexpr int MiddleC = 35;
constexpr int D = 48;

} // namespace

TEST(MarkMetrics, GlyphAndTextMarksMeasureTheirVariant)
{
    // Widths under TCodeMetrics: the em + the character. Size 144 is an
    // em of 192, 72 one of 96, 56 one of 75. The fifth finger is measured
    // as a "6".
    struct TCase {
        uint8_t Kind;
        int Sub;
        int Width;
    };
    const TCase cases[] = {
        {110, 0, 192 + 'i'}, {110, 12, 192 + 'u'}, {110, 13, 0}, // dynamics; past the signs: nothing
        {122, 5, 75 + '6'},  {122, 4, 75 + '4'},   {122, 11, 96 + 'p'}, {122, 8, 75},        {116, 5, 192 + 142},
        {117, 9, 192 + 223}, {117, 23, 192 + 181}, {114, 2, 192 + '~'}, {121, 1, 192 + 'z'}, {133, 1, 192 + 131},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        TCvMark* mark = t.Mark(0, c.Kind, 128, c.Sub);
        mark->PutI16(MarkBlock::OffsetX, 8);
        // Above the staff and clear of it, where a dynamic stays.
        mark->PutI16(MarkBlock::OffsetY, -80);
        TCodeMetricsScope metrics;
        t.FormatMeasures();
        EXPECT_EQ(mark->Placement()->Box, (TRect{-c.Width / 2 + 8, -48 - 80, c.Width, 48 - 80}))
            << int(c.Kind) << "/" << c.Sub;
    }
}

namespace {

// Widths that tell the faces apart: ten pixels per character of the face name.
class TFaceMetrics : public TFontMetricsProvider {
public:
    TTextMetric GetTextMetrics(const TFont& font) override { return TFixedFontMetrics().GetTextMetrics(font); }
    int TextWidth(const TFont& font, const std::string&) override { return 10 * static_cast<int>(font.Name.size()); }
};

// While it lives, the layout measures with TFaceMetrics.
class TFaceMetricsScope {
public:
    TFaceMetricsScope()
    {
        FPrevious = SetScreenCanvasFactory([this] { return std::make_unique<TRecordingCanvas>(&FMetrics); });
    }
    ~TFaceMetricsScope() { SetScreenCanvasFactory(FPrevious); }
    TFaceMetricsScope(const TFaceMetricsScope&) = delete;
    TFaceMetricsScope& operator=(const TFaceMetricsScope&) = delete;

private:
    TFaceMetrics FMetrics;
    TScreenCanvasFactory FPrevious;
};

} // namespace

TEST(MarkMetrics, LetterMarksAreMeasuredInTheFontTheyAreDrawnIn)
{
    // The mark's own font, else the fingering font for right-hand letters,
    // else the text font: as the painter draws them.
    struct TCase {
        uint8_t Kind;
        int Sub;
        std::string Own;
        std::string Face;
    };
    TLayoutScore t;
    const TCase cases[] = {
        {ikFingering, 3, "", t.Score.TextFont},         {ikFingering, 12, "", t.Score.FingeringFont},
        {ikFingering, 12, "Courier", "Courier"},        {ikTechnique, 1, "", t.Score.TextFont},
        {ikTechnique, 1, "Courier New", "Courier New"},
    };
    TFaceMetricsScope metrics;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Kind) << "/" << c.Sub << " " << c.Own);
        TLayoutScore s;
        TCvMark* mark = s.Mark(0, c.Kind, 128, c.Sub);
        mark->SetText(c.Own);
        s.FormatMeasures();
        EXPECT_EQ(mark->Placement()->Box.Right, 10 * static_cast<int>(c.Face.size()));
    }
}

TEST(MarkMetrics, DynamicsMakeEntriesAndHairpinsReachOn)
{
    TLayoutScore t;
    TCvMark* forte = t.Mark(0, 110, 0, 6);
    TCvMark* hairpin = t.Mark(0, 110, 256, 50);
    hairpin->PutU16(MarkBlock::Length, 300);
    TCvMark* accent = t.Mark(0, 117, 384, 0);
    t.Measure(1);
    t.FormatMeasures();
    const TCvMeasureLayout& r = t.Record(0);
    ASSERT_EQ(r.DynamicCount, 3);
    EXPECT_EQ(r.Dynamics[0].Item, forte);
    EXPECT_EQ(r.Dynamics[1].Item, hairpin);
    EXPECT_EQ(r.Dynamics[1].Position, 256);
    EXPECT_EQ(r.Dynamics[1].Span, 300);
    EXPECT_EQ(r.Dynamics[2].Item, accent);
    EXPECT_EQ(r.Dynamics[2].NoteOnly, 1);
    EXPECT_EQ(hairpin->Placement()->Reach, 556);
    // The hairpin opens 32 each way about its start (opening 0 counts as 4),
    // as the formatter leaves it: the system's spanner step places its ends.
    EXPECT_TRUE(t.Score.FormatMeasure(0, 0));
    EXPECT_TRUE(t.Score.FormatMeasure(0, 1));
    EXPECT_EQ(hairpin->Placement()->Box, (TRect{-32, -32, 32, 32}));
    const auto& next = t.Record(1).Continuing;
    EXPECT_NE(std::find(next.begin(), next.end(), hairpin->Placement()), next.end());
}

TEST(MarkMetrics, LinesOpenTowardsTheirEndOffset)
{
    // Brackets (118), barré (170) and harmonic lines (172) turn at an end
    // offset of 32 eighths either way.
    struct TCase {
        uint8_t Kind;
        int End;
        int Top, Bottom;
    };
    const TCase cases[] = {
        {118, -40, -72, 16}, {118, -20, -52, -4}, {118, 20, -12, 36}, {118, 40, -32, 56},  {170, -40, -104, 64},
        {170, -20, -52, 44}, {170, 32, -32, 96},  {170, 33, -64, 97}, {172, 40, -64, 104},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        TCvMark* line = t.Mark(0, c.Kind, 0, 0);
        line->PutI16(MarkBlock::LineEnd, static_cast<int16_t>(c.End));
        line->PutU16(MarkBlock::Length, 128);
        t.FormatMeasures();
        EXPECT_EQ(line->Placement()->Box, (TRect{-32, c.Top, 16, c.Bottom})) << int(c.Kind) << " " << c.End;
        EXPECT_EQ(line->Placement()->Reach, 128);
    }
}

// A staccato stands on its heads' side, in the middle of a space inside the
// staff and a little more than half a line distance from the head outside
// it; where voices share the staff, on its voice's side, past the stem's end
// when the stem stands there.
TEST(MarkMetrics, StaccatoStandsByItsHeadsOrPastTheStemOfItsVoice)
{
    struct TCase {
        const char* What;
        bool TwoVoices;
        bool StemDown;
        int Voice;
        int Diatonic;
        int Centre; // of the dot, from the staff's top line; 0: past the stem's end
    };
    // Middle C's head spans 216 to 264; each step up is 24 higher. The lines
    // stand at 0, 48, ... 192: a space's middle is 24 past a line.
    const int A5 = MiddleC + 12; // its head spans -72 to -24
    const int B4 = MiddleC + 6;  // its head spans 72 to 120
    const TCase cases[] = {
        {"over a stem-down head below the staff, in the lowest space", false, true, 0, MiddleC, 168},
        {"under a stem-up head below the staff", false, false, 0, MiddleC, 264 + 28},
        {"over a stem-down head above the staff", false, true, 0, A5, -72 - 28},
        {"under a stem-up head on the middle line, in the next space but one", false, false, 0, B4, 168},
        {"under the lower voice's stem-up head", true, false, 1, MiddleC, 264 + 28},
        {"under the lower voice's head high in the staff", true, false, 1, A5, 24},
        {"over the upper voice's stem-up note", true, false, 0, MiddleC, 0},
        {"under the lower voice's stem-down note", true, true, 1, A5, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TLayoutScore t(1, 2);
        TCvNote* note = t.Note(0, 0, 128, c.Diatonic, c.Voice);
        note->PutU8(NoteBlock::Flags, c.StemDown ? nfStemDown : 0);
        TCvMark* staccato = t.Mark(0, 141, 0, 0, c.Voice);
        staccato->PutU8(MarkBlock::Flags, 0x10);
        if (c.TwoVoices) t.Measure(0)->StaffVoices.assign(1, 0x01);
        t.FormatMeasures();
        const TCvCalcItem& e = *staccato->Placement();
        EXPECT_EQ(e.Box.Bottom - e.Box.Top, 32);
        EXPECT_EQ(e.Box.Left, -20);
        EXPECT_EQ(e.RowFlags, rfRowScaled);
        if (c.Centre != 0) {
            EXPECT_EQ((e.Box.Top + e.Box.Bottom) / 2, c.Centre);
            continue;
        }
        const TCvCalcItem* stem = nullptr;
        for (int k = 0; k < e.Layout->CalcCount; ++k)
            if (e.Layout->CalcItems[k].Role == prStem) stem = &e.Layout->CalcItems[k];
        ASSERT_NE(stem, nullptr);
        // Clear of the stem's end, within a line distance.
        if (c.StemDown) {
            EXPECT_GE(e.Box.Top, stem->Box.Bottom);
            EXPECT_LE(e.Box.Top, stem->Box.Bottom + D);
        } else {
            EXPECT_LE(e.Box.Bottom, stem->Box.Top);
            EXPECT_GE(e.Box.Bottom, stem->Box.Top - D);
        }
    }
}

TEST(MarkMetrics, MarksAtANoteStandOutsideTheStaffOnTheirSide)
{
    // A fermata box reaches 48 either side of its centre. Middle C's head
    // spans 216 to 264, each step up is 24 higher; the staff's lines run from
    // 0 to 192. Its box stands a quarter line distance clear of the head, and
    // a head inside the staff sends it out past the lines, its box a quarter
    // line distance clear of them.
    struct TCase {
        const char* What;
        bool StemDown;
        int Diatonic;
        int Centre;
    };
    const TCase cases[] = {
        {"below a low head", false, MiddleC, 264 + 48 + D / 4},
        {"above a high head", true, MiddleC + 14, 216 - 14 * 24 - 48 - D / 4},
        {"below a head in the staff", false, MiddleC + 6, 192 + 48 + D / 4},
        {"above a head in the staff", true, MiddleC + 6, 0 - 48 - D / 4},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        TCvNote* note = t.Note(0, 0, 128, c.Diatonic);
        note->PutU8(NoteBlock::Flags, c.StemDown ? nfStemDown : 0);
        TCvMark* fermata = t.Mark(0, 116, 0, 0);
        fermata->PutU8(MarkBlock::Flags, 0x10);
        t.FormatMeasures();
        const TRect box = fermata->Placement()->Box;
        EXPECT_EQ((box.Top + box.Bottom) / 2, c.Centre) << c.What;
        EXPECT_EQ(box.Bottom - box.Top, 96) << c.What;
    }
}

TEST(MarkMetrics, DynamicsAndTextsLeaveTheStaffAndItsNotes)
{
    // The staff's lines run from 0 to 192; middle C's head spans 216 to 264,
    // each step up is 24 higher. A dynamic's box reaches 48 either side of
    // its offset; texts here are 300 wide and 100 high from their offset
    // down. Ink is left by a quarter line distance, 12.
    struct TCase {
        const char* What;
        int Diatonic; // the note at 0, its stem inside the staff away from the marks
        bool StemDown;
        std::vector<std::pair<int, int>> Marks; // kind and y offset, in order
        std::vector<int> Tops;                  // where each mark's box begins
    };
    const TCase cases[] = {
        {"a dynamic on the top line goes below the staff", MiddleC + 6, false, {{110, 0}}, {192 + 12}},
        {"and below a low note", MiddleC, false, {{110, 0}}, {264 + 12}},
        {"a dynamic clear below stays", MiddleC + 6, false, {{110, 300}}, {300 - 48}},
        {"a dynamic half a line distance above the top line goes below", MiddleC + 6, false, {{110, -24}}, {204}},
        {"one more than a line distance above goes above the staff", MiddleC + 6, true, {{110, -56}}, {-12 - 96}},
        {"a text over the top line goes above it", MiddleC + 6, true, {{34, -40}}, {-12 - 100}},
        {"a text in the lower half goes below", MiddleC + 6, false, {{34, 120}}, {192 + 12}},
        {"texts at one place stack", MiddleC + 6, true, {{34, -40}, {34, -40}}, {-12 - 100, -12 - 100 - 12 - 100}},
        {"a dynamic under a dynamic", MiddleC + 6, false, {{110, 0}, {110, 0}}, {204, 204 + 96 + 12}},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        t.Note(0, 0, 128, c.Diatonic)->PutU8(NoteBlock::Flags, c.StemDown ? nfStemDown : 0);
        std::vector<TCvItem*> marks;
        for (const auto& [kind, y] : c.Marks) {
            if (kind == 34) {
                auto* text = static_cast<TCvLyric*>(t.Add(0, 34, 0, 0));
                text->Lines() = {"dolce"};
                text->PutU16(18, 300);
                text->PutU16(20, 100);
                text->PutI16(LyricBlock::OffsetY, static_cast<int16_t>(y));
                marks.push_back(text);
            } else {
                TCvMark* mark = t.Mark(0, static_cast<uint8_t>(kind), 0, 3);
                mark->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(y));
                marks.push_back(mark);
            }
        }
        TCodeMetricsScope metrics;
        t.FormatMeasures();
        for (size_t k = 0; k < marks.size(); ++k)
            EXPECT_EQ(marks[k]->Placement()->Box.Top, c.Tops[k]) << c.What << ", mark " << k;
    }
}

// Texts at one place above the staff each stand clear of the earlier ones
// whose width they share, and of those only: 100 high, 12 apart.
TEST(MarkMetrics, TextsAtOnePlaceStackOnlyOverThoseTheyShareWidthWith)
{
    struct TText {
        int X, Width, Top;
    };
    const TText texts[] = {
        {0, 300, -112},   // alone
        {400, 300, -112}, // beside it, touching nothing
        {250, 200, -224}, // across both
        {650, 100, -224}, // over the second only
        {300, 100, -336}, // between the first two, under the third
        {0, 300, -336},   // over the first and third
        {0, 300, -448},   // and over the one before, alike in place and width
    };
    TLayoutScore t;
    t.Note(0, 0, 128, MiddleC + 6)->PutU8(NoteBlock::Flags, nfStemDown);
    std::vector<TCvItem*> marks;
    for (const TText& x : texts) {
        auto* text = static_cast<TCvLyric*>(t.Add(0, 34, 0, 0));
        text->Lines() = {"dolce"};
        text->PutU16(LyricBlock::MeasuredWidth, static_cast<uint16_t>(x.Width));
        text->PutU16(LyricBlock::MeasuredHeight, 100);
        text->PutI16(LyricBlock::OffsetX, static_cast<int16_t>(x.X));
        text->PutI16(LyricBlock::OffsetY, -40);
        marks.push_back(text);
    }
    TCodeMetricsScope metrics;
    t.FormatMeasures();
    for (size_t k = 0; k < marks.size(); ++k) {
        EXPECT_EQ(marks[k]->Placement()->Box.Left, texts[k].X) << "text " << k;
        EXPECT_EQ(marks[k]->Placement()->Box.Top, texts[k].Top) << "text " << k;
    }
}

// A tempo mark stands above its staff and above the notes and stems from its
// position on, a quarter line distance (12) clear; its box, from the top of
// the quarter note's stem to below the digits, is 244 high.
TEST(MarkMetrics, TempoMarksStandAboveTheStaffAndTheNotesAfterThem)
{
    struct TCase {
        const char* What;
        int OffsetY, Position;
        std::vector<std::pair<int, int>> Notes; // position and diatonic step
        bool BelowStem;                         // clear above the high note's stem, else at Bottom
        int Bottom;
    };
    const TCase cases[] = {
        {"on the staff it goes above the top line", 0, 0, {{0, MiddleC + 2}}, false, -12},
        {"clear above stays", -200, 0, {{0, MiddleC + 2}}, false, -120},
        {"above a high note's stem", -200, 0, {{0, MiddleC + 14}}, true, 0},
        {"above a high note later in the measure", -200, 0, {{0, MiddleC}, {256, MiddleC + 14}}, true, 0},
        {"a high note before it does not count", -200, 256, {{0, MiddleC + 14}, {256, MiddleC}}, false, -120},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TLayoutScore t;
        for (const auto& [position, step] : c.Notes) t.Note(0, position, 256, step);
        TCvMark* tempo = t.ColumnMark(0, ikTempo, c.Position, 2, 120);
        tempo->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(c.OffsetY));
        TCodeMetricsScope metrics;
        t.FormatMeasures();
        int bottom = c.Bottom;
        if (c.BelowStem) {
            int top = 0;
            for (const TCvCalcItem* stem : t.Roles(0, prStem)) top = std::min(top, stem->Box.Top);
            ASSERT_LT(top, -120);
            bottom = top - 12;
        }
        ASSERT_NE(tempo->Placement(), nullptr);
        EXPECT_EQ(tempo->Placement()->Box.Bottom, bottom);
        EXPECT_EQ(tempo->Placement()->Box.Bottom - tempo->Placement()->Box.Top, 244);
    }
}

TEST(MarkMetrics, AClosedHiHatUnderTheMarkPlaysOpen)
{
    for (bool percussion : {true, false}) {
        TLayoutScore t;
        t.Mark(0, 2, 0, percussion ? 14 : 1);
        t.Score.SetDrumMapEntry(42, "Closed hi-hat", true, MiddleC + 23, 255);
        TCvNote* note = t.Note(0, 0, 128, MiddleC);
        t.Mark(0, 131, 0, 0);
        t.FormatMeasures();
        EXPECT_EQ(note->MidiPitch, percussion ? 46 : 60);
    }
}

TEST(MarkMetrics, TextsAreMeasuredUnlessTheirSizeIsStored)
{
    TLayoutScore t;
    auto* stored = static_cast<TCvLyric*>(t.Add(0, 33, 0, 0));
    stored->Lines() = {"la"};
    stored->PutU16(18, 500);
    stored->PutU16(20, 200);
    auto* fresh = static_cast<TCvLyric*>(t.Add(0, 33, 128, 0));
    fresh->Lines() = {"ab", "abcd"};
    auto* turned = static_cast<TCvLyric*>(t.Add(0, 33, 256, 0));
    turned->Lines() = {"abc"};
    turned->PutU16(18, 500);
    turned->PutU16(20, 200);
    turned->PutI16(LyricBlock::Rotation, 90);
    auto* longer = static_cast<TCvLyric*>(t.Add(0, 33, 384, 0));
    longer->Lines() = {std::string(600, 'z')};
    TCodeMetricsScope metrics;
    t.FormatMeasures();
    EXPECT_EQ(stored->Placement()->Box, (TRect{-250, 0, 500, 200}));
    // Size 8 by default: an em of 85 pixels, 102 with leading.
    const int wide = 85 + 'a' + 'b' + 'c' + 'd';
    EXPECT_EQ(fresh->Placement()->Box, (TRect{-wide / 2, 0, wide, 2 * 102 + 24}));
    EXPECT_EQ(fresh->GetU16(18), wide);
    EXPECT_EQ(longer->GetU16(18), 0xFFFF); // as far as the word holds
    EXPECT_EQ(fresh->GetU16(20), 2 * 102 + 24);
    // Turned a quarter: measured again, its box the turned rectangle, and
    // nothing stored.
    const int w = 85 + 'a' + 'b' + 'c', h = 102 + 24;
    EXPECT_EQ(turned->Placement()->Box, (TRect{-w / 2, -w, h, 0}));
    EXPECT_EQ(turned->GetU16(18), 500);
    EXPECT_EQ(t.Record(0).Lyrics.size(), 4u);
    EXPECT_EQ(stored->Placement()->Flags, pfLyric);
}

TEST(MarkMetrics, PerformanceTermsChangeTempoAndSendMidiData)
{
    TLayoutScore t;
    t.Part()->SetChannel(3);
    auto* faster = static_cast<TCvLyric*>(t.Add(0, 34, 256, 0));
    TCvTermRecord tempo;
    tempo.TermKind = 2;
    tempo.Value = 10;
    faster->SetTerm(&tempo);
    auto* program = static_cast<TCvLyric*>(t.Add(0, 34, 384, 0));
    TCvTermRecord midi;
    midi.TermKind = 3;
    midi.Mode = 1; // on the part's channel
    midi.Data = "C005";
    program->SetTerm(&midi);
    auto* loud = static_cast<TCvLyric*>(t.Add(0, 34, 0, 0));
    loud->Lines() = {"forte"};
    t.Score.OnGetTerms = [](TObject*, int kind, void*, int&, int&, std::string&) { return kind == 0 ? 1 : 0; };
    t.FormatMeasures();
    const TCvMeasureLayout& r = t.Record(0);
    EXPECT_DOUBLE_EQ(r.Duration, 256 * 7.8125 + 256 * 7.8125 * 0.9);
    ASSERT_EQ(r.TimeSlots.size(), 2u);
    EXPECT_EQ(r.TimeSlots[0].SlotKind, tsTempoTerm);
    EXPECT_EQ(r.TimeSlots[0].Duration, 110);
    EXPECT_EQ(r.TimeSlots[1].SlotKind, tsMidiTerm);
    EXPECT_EQ(program->MidiData, (std::vector<uint8_t>{0xC3, 0x05}));
    ASSERT_EQ(r.DynamicCount, 1);
    EXPECT_EQ(r.Dynamics[0].Item, loud);
    EXPECT_EQ(r.ColumnMarks.size(), 3u);
}

// The host answers for a text as its term list holds the term: the flag first,
// then the amount ("rit.,2,0,-15," and "pizz.,3,1,0,C005").
TEST(MarkMetrics, TermsTheHostNamesGiveTheFlagFirstAndTheAmountSecond)
{
    TLayoutScore t;
    t.Part()->SetChannel(3);
    auto text = [&](int Position, const char* Line) {
        auto* item = static_cast<TCvLyric*>(t.Add(0, 34, Position, 0));
        item->Lines() = {Line};
        return item;
    };
    text(256, "rit.");
    TCvLyric* program = text(384, "pizz.");
    t.Score.OnGetTerms = [](TObject*, int Kind, void* Text, int& Value1, int& Value2, std::string& Data) {
        const std::string& line = static_cast<std::vector<std::string>*>(Text)->front();
        if (Kind != 0) return 0;
        Value1 = line == "pizz." ? 1 : 0;
        Value2 = line == "pizz." ? 0 : -15;
        Data = line == "pizz." ? "C005" : "";
        return line == "pizz." ? 3 : 2;
    };
    t.Rest(1, 0, 512);
    t.FormatMeasures();
    const TCvMeasureLayout& r = t.Record(0);
    ASSERT_EQ(r.TimeSlots.size(), 2u);
    EXPECT_EQ(r.TimeSlots[0].SlotKind, tsTempoTerm);
    EXPECT_EQ(r.TimeSlots[0].Duration, 85);
    // 60 quarters a minute slowed by 15 %: the rest of the piece takes longer.
    const double slower = 7.8125 + 7.8125 * 15 / 100;
    EXPECT_DOUBLE_EQ(r.MsPerTick, slower);
    EXPECT_DOUBLE_EQ(t.Record(1).Duration, 512 * slower);
    EXPECT_EQ(program->MidiData, (std::vector<uint8_t>{0xC3, 0x05}));
}

TEST(MarkMetrics, ATempoTermOfAHundredPercentOrMoreKeepsTimeRunning)
{
    // 60 quarters a minute: 7.8125 ms a tick; +150 % keeps a hundredth of it.
    for (int value : {100, 150}) {
        TLayoutScore t;
        auto* faster = static_cast<TCvLyric*>(t.Add(0, 34, 256, 0));
        TCvTermRecord tempo;
        tempo.TermKind = 2;
        tempo.Value = static_cast<int16_t>(value);
        faster->SetTerm(&tempo);
        t.Rest(1, 0, 512);
        t.FormatMeasures();
        EXPECT_DOUBLE_EQ(t.Record(0).MsPerTick, 0.078125) << value;
        EXPECT_DOUBLE_EQ(t.Record(0).Duration, 256 * 7.8125 + 256 * 0.078125) << value;
        EXPECT_DOUBLE_EQ(t.Record(1).Duration, 512 * 0.078125) << value;
    }
}

TEST(MarkMetrics, FermatasHoldAsLongAsTheirNotesAreLengthened)
{
    TLayoutScore t;
    TCvNote* note = t.Note(0, 128, 128, MiddleC);
    note->PutU16(NoteBlock::PlayLength, 192);
    TCvMark* fermata = t.Mark(0, 116, 128, 0);
    TCvMark* none = t.Mark(0, 116, 384, 0);
    t.FormatMeasures();
    int hold = -1, nothing = -1;
    for (const TCvTimeSlot& s : t.Record(0).TimeSlots) {
        if (s.Item == fermata) hold = s.Duration;
        if (s.Item == none) nothing = s.Duration;
    }
    EXPECT_EQ(hold, 64);
    EXPECT_EQ(nothing, 0);
}

TEST(MarkMetrics, ChordSymbolPiecesFollowEachOther)
{
    TLayoutScore t;
    auto* chord = static_cast<TCvChord*>(t.Add(0, 31, 0, 0));
    TCvChordRecord root, seventh, bass;
    root.Text = "C";
    root.SetAnchor(255);
    seventh.Text = "7";
    seventh.SetLevel(1); // a level down
    seventh.SetAnchor(255);
    bass.Text = "/G";
    bass.SetAnchor(0); // after the root, under the seventh
    chord->Records() = {root, seventh, bass};
    TCodeMetricsScope metrics;
    t.FormatMeasures();
    const auto& r = chord->Records();
    const int em = 85; // size 64
    EXPECT_EQ(r[0].StartX, 0);
    EXPECT_EQ(r[0].EndX, em + 'C');
    EXPECT_EQ(r[1].StartX, em + 'C');
    EXPECT_EQ(r[2].StartX, em + 'C');
    EXPECT_EQ(r[1].LevelOffset, 32);
    EXPECT_EQ(r[2].LevelOffset, 0);
    const int wmax = 2 * em + 'C' + '/' + 'G';
    EXPECT_EQ(chord->Placement()->Box, (TRect{-wmax / 2, -48, wmax, 32 + 102 - 48}));
}

// Marks at one note that would meet stack away from it: the first stands
// where it stands alone, the next past it. Staccato and tenuto go first.
TEST(MarkMetrics, MarksAtOneNoteStackAwayFromIt)
{
    struct TCase {
        const char* What;
        bool StemDown;
        uint8_t First, Second; // in the measure's order
        bool Below;
    };
    const TCase cases[] = {
        {"fermata past an accent below", false, ikAccent, ikFermata, true},
        {"accent past a fermata above", true, ikFermata, ikAccent, false},
        {"staccato past a tenuto below", false, ikTenuto, ikStaccato, true},
        {"tenuto past a staccato above", true, ikStaccato, ikTenuto, false},
    };
    for (const TCase& c : cases) {
        auto layout = [&](bool Both) {
            TLayoutScore t;
            TCvNote* note = t.Note(0, 0, 512, MiddleC + 2);
            note->PutU8(NoteBlock::Flags, c.StemDown ? nfStemDown : 0);
            std::vector<TCvMark*> marks;
            for (const uint8_t kind : {c.First, c.Second}) {
                if (!Both && kind != c.First) continue;
                marks.push_back(t.Mark(0, kind, 0, 0));
                marks.back()->PutU8(MarkBlock::Flags, 0x10);
            }
            t.FormatMeasures();
            std::vector<TRect> boxes;
            for (const TCvMark* m : marks) boxes.push_back(m->Placement()->Box);
            return boxes;
        };
        const std::vector<TRect> both = layout(true), alone = layout(false);
        ASSERT_EQ(both.size(), 2u) << c.What;
        const TRect& first = both[0];
        const TRect& second = both[1];
        // Where two marks of one note would meet (21d, 32ac) the first keeps
        // its place.
        EXPECT_EQ(first, alone[0]) << c.What;
        if (c.Below)
            EXPECT_GT(second.Top, first.Bottom) << c.What;
        else
            EXPECT_LT(second.Bottom, first.Top) << c.What;
    }
}

} // namespace MarkMetricsTestCases

namespace MarkMetricsTestCases {

// Marks are drawn at the score's size: at Scale 50 and 200 their boxes, offsets
// included, are those of Scale 100 times the scale (give or take the rounding).
TEST(MarkMetrics, MarksScaleWithTheScoreOffsetsIncluded)
{
    auto box = [](int Scale, uint8_t Kind, int Sub) {
        TLayoutScore t;
        t.Score.SetScale(Scale);
        TCvItem* item = t.Add(0, Kind, 128, 0);
        if (Kind == ikChordFrame) {
            item->PutI16(2, 40);
            item->PutI16(FrameBlock::VerticalOffset, -400);
        } else {
            item->PutU8(MarkBlock::Value, static_cast<uint8_t>(Sub));
            item->PutI16(MarkBlock::OffsetX, 40);
            item->PutI16(MarkBlock::OffsetY, -400);
        }
        TCodeMetricsScope metrics;
        t.FormatMeasures();
        return item->Placement()->Box;
    };
    const struct {
        uint8_t Kind;
        int Sub;
    } marks[] = {{ikTechnique, 1}, {ikTechnique, 11}, {ikFingering, 3}, {ikDynamic, 4}, {ikChordFrame, 0}};
    for (const auto& m : marks)
        for (int scale : {50, 200}) {
            SCOPED_TRACE(std::to_string(m.Kind) + "/" + std::to_string(m.Sub) + " at " + std::to_string(scale));
            const TRect full = box(100, m.Kind, m.Sub), scaled = box(scale, m.Kind, m.Sub);
            EXPECT_NEAR(scaled.Left, full.Left * scale / 100, 1);
            EXPECT_NEAR(scaled.Top, full.Top * scale / 100, 1);
            EXPECT_NEAR(scaled.Right, full.Right * scale / 100, 1);
            EXPECT_NEAR(scaled.Bottom, full.Bottom * scale / 100, 1);
        }
}

// Marks at the stem end of a note in a staff of two voices stand as far from
// the head as the stem is long at the scale; a text from the top line stays
// above the staff at every scale, as its height does not scale.
TEST(MarkMetrics, MarksKeepTheirPlaceAtNotesAtEveryScale)
{
    struct TPlace {
        int Accent, Staccato, TextTop;
    };
    auto place = [](int Scale) {
        TLayoutScore t(1, 2);
        t.Score.SetScale(Scale);
        // A high note of the upper voice, a low one of the lower voice.
        TCvNote* high = t.Note(0, 0, 128, MiddleC + 10, 0x00);
        high->PutU8(NoteBlock::StemLength, 4);
        TCvNote* low = t.Note(0, 128, 128, MiddleC - 4, 0x01);
        low->PutU8(NoteBlock::Flags, nfStemDown);
        low->PutU8(NoteBlock::StemLength, 4);
        t.Note(0, 128, 128, MiddleC + 8, 0x00);
        TCvMark* accent = t.Mark(0, ikAccent, 0, 0, 0x00);
        TCvMark* staccato = t.Mark(0, ikStaccato, 128, 0, 0x01);
        for (TCvMark* m : {accent, staccato}) m->PutU8(MarkBlock::Flags, 0x10);
        auto* text = static_cast<TCvLyric*>(t.Add(0, 34, 256, 0));
        text->Lines() = {"dolce"};
        text->PutU16(18, 300);
        text->PutU16(20, 100);
        t.Measure(0)->UpdateStaffVoices(0);
        TCodeMetricsScope metrics;
        t.FormatMeasures();
        auto middle = [](const TCvItem* I) { return (I->Placement()->Box.Top + I->Placement()->Box.Bottom) / 2; };
        return TPlace{high->Placement()->Box.Top - middle(accent), middle(staccato) - low->Placement()->Box.Bottom,
                      text->Placement()->Box.Top};
    };
    const TPlace full = place(100);
    for (int scale : {50, 200}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const TPlace scaled = place(scale);
        EXPECT_NEAR(scaled.Accent, full.Accent * scale / 100, 2);
        EXPECT_NEAR(scaled.Staccato, full.Staccato * scale / 100, 2);
        EXPECT_LT(scaled.TextTop + 100, 0);
    }
}

} // namespace MarkMetricsTestCases
