/*
 * Checks the settings of a score: the values a new one starts with, how setters store or bound
 * what they get, and which reactions a change sets off. Most setters run through one table, where
 * each case is applied twice to a score shown in a view, so that repeating a value can be seen to
 * cause nothing. The later tests cover rules that the table cannot express: loading, clamping, the
 * active part, the view's cursor and handlers that raise. The last one swaps the screen canvas
 * factory to observe the glyph measuring done while a score is constructed.
 */
#include "platform/RecordingCanvas.h"
#include "platform/ScreenCanvas.h"
#include "platform/SymbolFont.h"
#include "platform/Text.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "ScoreFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <functional>

namespace ScoreSettingsTestCases {

namespace {

// One setter call with the reactions expected from its first run. Recalc implies a repaint
// whatever Repaint says, because CheckSetter combines the two with "or".
struct TSetterCase {
    const char* Name;
    std::function<void(TCvScore&)> Change;
    bool Recalc, Repaint, Changed;
};

// Runs a change twice on a score shown in a view: the first time it asks for
// what the case says, the second time (same value) for nothing.
void CheckSetter(const TSetterCase& c)
{
    TCvScore score;
    TCountingHost host;
    TCvWindow view;
    view.SetHost(&host);
    view.SetScore(&score);
    score.AddPiece(); // the view style recalculates only with a piece at the cursor
    TEventLog log(score);
    for (int round = 0; round < 2; ++round) {
        host.Invalidations = 0;
        // Both counters start again in each round, so adding the piece and the first round's
        // reactions cannot leak into the second check.
        log.Clear();
        c.Change(score);
        const bool first = round == 0;
        EXPECT_EQ(log.Recalculations, first && c.Recalc ? 1 : 0) << c.Name << " round " << round;
        // Only the fact of a repaint is checked, since one change may invalidate several areas;
        // recalculations and "Changed" events must match exactly.
        EXPECT_EQ(host.Invalidations > 0, first && (c.Repaint || c.Recalc)) << c.Name << " round " << round;
        EXPECT_EQ(log.Count("Changed", &score), first && c.Changed ? 1 : 0) << c.Name << " round " << round;
    }
    view.SetScore(nullptr);
}

// Widths that tell the character and the font size apart.
class TCodeMetrics : public TFontMetricsProvider {
public:
    // Font.Height is negative here, so the ascent is its absolute value: -192 gives an ascent of
    // 192 and a height of 192 + 7 = 199.
    TTextMetric GetTextMetrics(const TFont& font) override
    {
        TTextMetric m;
        m.Ascent = -font.Height;
        m.Descent = 7;
        m.Height = m.Ascent + m.Descent;
        return m;
    }
    int TextWidth(const TFont& font, const std::string& utf8) override
    {
        // A glyph measured with any other font fails the test from inside this callback.
        EXPECT_EQ(font.Name, Family);
        std::u32string chars = Text::Utf8ToUtf32(utf8);
        // The thousands carry the character's offset from FirstChar and the rest carries the font
        // size. The two cannot mix while the font height stays below 1000. An empty string makes
        // at(0) throw.
        return static_cast<int>(chars.at(0) - SymbolFont::FirstChar) * 1000 - font.Height;
    }
    std::string Family = "Brevant Symbols";
};

} // namespace

TEST(ScoreSettings, Defaults)
{
    TCvScore s;
    EXPECT_TRUE(s.Optimization());
    EXPECT_EQ(s.Scale(), 100);
    EXPECT_EQ(s.NoteNames, "CDEFGAB");
    EXPECT_EQ(s.FlazholetName, "FL.");
    EXPECT_EQ(s.FrameOrientation, foTop);
    EXPECT_EQ(s.TabulatureStyle, tsSpecial);
    EXPECT_EQ(s.InsertName, "Insert");
    EXPECT_EQ(s.OverwriteName, "Overwrite");
    EXPECT_EQ(s.AutoJoin(), 2);
    EXPECT_EQ(s.StemLength(), 20);
    EXPECT_EQ(s.ViewStyle(), vsComposition);
    EXPECT_EQ(s.Align(), 12);
    EXPECT_EQ(s.MaxUndo, 16);
    EXPECT_EQ(s.AddState, asOverwrite);
    EXPECT_EQ(s.HorzAlign(), 1);
    EXPECT_EQ(s.VertAlign(), 1);
    EXPECT_EQ(s.PrintMeasureNumbers(), 1);
    EXPECT_EQ(s.DefaultWidth(), 448);
    EXPECT_EQ(s.OffsetAfterStart(), 30);
}

TEST(ScoreSettings, SettersFollowTheRule)
{
    // The flags are Recalc, Repaint and Changed, in that order. A new case needs a value that
    // differs from the default, such as 80 against a scale of 100; otherwise its first round
    // already counts as a repeat.
    const TSetterCase cases[] = {
        {"Scale", [](TCvScore& s) { s.SetScale(80); }, true, true, true},
        {"NoteInterval", [](TCvScore& s) { s.SetNoteInterval(3); }, true, true, false},
        {"Align", [](TCvScore& s) { s.SetAlign(52); }, true, true, true},
        {"AutoJoin", [](TCvScore& s) { s.SetAutoJoin(4); }, false, false, true},
        {"HorzAlign", [](TCvScore& s) { s.SetHorzAlign(false); }, true, true, true},
        {"VertAlign", [](TCvScore& s) { s.SetVertAlign(false); }, true, true, true},
        {"EmptyPagesBefore", [](TCvScore& s) { s.SetEmptyPagesBefore(2); }, true, true, true},
        {"DefaultWidth", [](TCvScore& s) { s.SetDefaultWidth(500); }, true, true, true},
        {"DefaultStartDole", [](TCvScore& s) { s.SetDefaultStartDole(100); }, true, true, true},
        {"DefaultEndDole", [](TCvScore& s) { s.SetDefaultEndDole(60); }, true, true, true},
        {"OffsetAfterStart", [](TCvScore& s) { s.SetOffsetAfterStart(-4); }, true, true, true},
        {"OffsetStem", [](TCvScore& s) { s.SetOffsetStem(3); }, true, true, true},
        {"OffsetAfterSize", [](TCvScore& s) { s.SetOffsetAfterSize(8); }, true, true, true},
        {"OffsetAfterClef", [](TCvScore& s) { s.SetOffsetAfterClef(8); }, true, true, true},
        {"OffsetAfterTone", [](TCvScore& s) { s.SetOffsetAfterTone(8); }, true, true, true},
        {"MinPageCount", [](TCvScore& s) { s.SetMinPageCount(4); }, true, true, true},
        {"NoteNames", [](TCvScore& s) { s.SetNoteNames("CDEFGAH"); }, false, true, false},
        {"FlazholetName", [](TCvScore& s) { s.SetFlazholetName("Fl"); }, false, true, false},
        {"FrameOrientation", [](TCvScore& s) { s.SetFrameOrientation(foLeft); }, true, true, false},
        {"TabulatureStyle", [](TCvScore& s) { s.SetTabulatureStyle(tsStandard); }, true, true, false},
        {"AutoLyric", [](TCvScore& s) { s.SetAutoLyric(false); }, true, true, true},
        {"AutoFillPage", [](TCvScore& s) { s.SetAutoFillPage(true); }, true, true, false},
        {"InsertName", [](TCvScore& s) { s.SetInsertName("Ins"); }, false, true, false},
        {"OverwriteName", [](TCvScore& s) { s.SetOverwriteName("Ovr"); }, false, true, false},
        {"AddState", [](TCvScore& s) { s.SetAddState(asInsert); }, false, true, false},
        {"ViewStyle", [](TCvScore& s) { s.SetViewStyle(vsPart); }, true, true, false},
        {"Description",
         [](TCvScore& s) {
             s.SetDescription({"a", "b"});
         },
         false, false, false},
    };
    // CheckSetter builds a new score for each case, so no case depends on a setting left by an
    // earlier one.
    for (const TSetterCase& c : cases) CheckSetter(c);
}

TEST(ScoreSettings, ValuesLandInTheBlock)
{
    TCvScore s;
    s.SetDefaultWidth(-2); // stored as the unsigned word it is
    // -2 in a 16-bit word is 65536 - 2 = 65534, or 0xFFFE. OffsetAfterStart below keeps its sign
    // when read back.
    EXPECT_EQ(s.DefaultWidth(), 0xFFFE);
    s.SetOffsetAfterStart(-4);
    EXPECT_EQ(s.OffsetAfterStart(), -4);
    s.SetAlign(152);
    // Reads the block directly instead of through Align(); 152 would come back negative from a
    // signed byte.
    EXPECT_EQ(s.Settings()[TCvScore::TSettings::Align], 152);
    s.SetAutoJoin(5);
    EXPECT_EQ(s.AutoJoin(), 5);
    s.SetMinPageCount(4);
    EXPECT_EQ(s.MinPageCount(), 4);
    EXPECT_EQ(s.GetMinPageCount(), 4);
}

TEST(ScoreSettings, AlignWhileLoadingOnlyStores)
{
    TCvScore s;
    TEventLog log(s);
    // With Loading set, the new value must be stored without a recalculation or an event.
    s.Loading = true;
    s.SetAlign(101);
    EXPECT_EQ(s.Align(), 101);
    EXPECT_EQ(log.Recalculations, 0);
    EXPECT_TRUE(log.Events.empty());
}

TEST(ScoreSettings, SymbolFontIndexIsClamped)
{
    TCvScore s;
    // The stored values alternate 1, 0, 1, 0, 1, so from the second case on a call that did
    // nothing would leave the wrong value behind.
    const std::pair<int, int> cases[] = {{7, 1}, {-3, 0}, {1, 1}, {0, 0}, {2, 1}};
    for (auto [value, stored] : cases) {
        s.SetSymbolFontIndex(value);
        EXPECT_EQ(s.SymbolFontIndex, stored) << value;
    }
}

// In part view the minimum page count belongs to the active part, and the score's own value stays
// untouched. Without an active part the setter does nothing and the getter gives 0.
TEST(ScoreSettings, MinPageCountOfTheActivePartInPartView)
{
    TCvScore s;
    s.SetViewStyle(vsPart);
    TEventLog log(s);
    s.SetMinPageCount(3); // no view, so no active part
    EXPECT_EQ(s.GetMinPageCount(), 0);
    EXPECT_EQ(s.MinPageCount(), 0);
    EXPECT_TRUE(log.Events.empty());

    TCvWindow view;
    view.SetScore(&s);
    TCvPart* part = s.AddPiece()->AddPart();
    // Drops the events of adding the piece and part, so the single "Changed" below comes from the
    // setter. It names the score although the value went to the part.
    log.Clear();
    s.SetMinPageCount(3);
    EXPECT_EQ(part->MinPageCount(), 3);
    EXPECT_EQ(s.GetMinPageCount(), 3);
    EXPECT_EQ(s.MinPageCount(), 0);
    EXPECT_EQ(log.Count("Changed", &s), 1);
    view.SetScore(nullptr);
}

TEST(ScoreSettings, ViewStyleWithAViewValidatesTheCursor)
{
    TCvScore s;
    TCvWindow view;
    view.SetScore(&s);
    TCvPiece* piece = s.AddPiece();
    piece->AddPart()->AddStaff();
    // All three positions are out of range for a score with one piece and one part; changing the
    // view style must bring each back to 0.
    view.FCursorPiece = 4;
    view.FCursorPart = 3;
    view.FCursorMeasure = -2;
    TObject* active = nullptr;
    // The active object is expected to be null, which is also its starting value, so only this
    // count proves that the handler ran.
    int activeChanged = 0;
    view.OnActiveChanged = [&](TObject* o) {
        active = o;
        ++activeChanged;
    };
    s.SetViewStyle(vsPart);
    EXPECT_EQ(view.FCursorPiece, 0);
    EXPECT_EQ(view.FCursorPart, 0);
    EXPECT_EQ(view.FCursorMeasure, 0);
    EXPECT_EQ(activeChanged, 1);
    EXPECT_EQ(active, nullptr);          // the staff has no voice
    EXPECT_EQ(view.FCursorShowCount, 0); // hidden once (the first hide starts at -1), shown again
    view.SetScore(nullptr);
}

TEST(ScoreSettings, ViewStyleHandlerThatRaisesReachesTheCaller)
{
    TCvScore s;
    TCvWindow view;
    view.SetScore(&s);
    s.AddPiece()->AddPart()->AddStaff();
    view.OnActiveChanged = [](TObject*) { throw std::runtime_error("handler"); };
    EXPECT_THROW(s.SetViewStyle(vsPart), std::runtime_error);
    // The new style is already stored when the handler raises, and the exception does not roll it
    // back.
    EXPECT_EQ(s.ViewStyle(), vsPart);
    EXPECT_EQ(view.FCursorShowCount, 0); // the cursor is shown again first
    view.SetScore(nullptr);
}

TEST(ScoreSettings, MeasureGlyphsFillsTheSlotsInOrder)
{
    TCodeMetrics metrics;
    // The score measures its glyphs in its constructor, so the factory must be in place before
    // that and can be restored right after. The canvases use the metrics object by address, so it
    // has to outlive them.
    TScreenCanvasFactory previous =
        SetScreenCanvasFactory([&] { return std::make_unique<TRecordingCanvas>(&metrics); });
    TCvScore s;
    SetScreenCanvasFactory(previous);

    // Slots 7 to 9 and 10 to 12 hold the same three characters in two sizes: '*' is code 42,
    // giving 42192 in slot 7 and 42149 in slot 10.
    const int codes[19] = {64,  'A', 'B', 'C', 'D', 'E', 'F', '*', '4', '5',
                           '*', '4', '5', 'M', 'N', 'O', 'P', 'Q', 'R'};
    for (int i = 0; i < 19; ++i) {
        const int em = i >= 10 && i < 13 ? 149 : 192; // sizes 112 and 144 at 96 pixels per inch
        EXPECT_EQ(s.GlyphWidths[i], codes[i] * 1000 + em) << i;
    }
    // The metrics kept by the score are those of the larger size, 192, not of the 149 used for
    // three slots.
    EXPECT_EQ(s.SymbolMetrics.Ascent, 192);
    EXPECT_EQ(s.SymbolMetrics.Height, 199);
}

} // namespace ScoreSettingsTestCases
