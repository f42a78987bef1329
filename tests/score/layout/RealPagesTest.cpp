// Pages of music other programs wrote: the staff size, page and staff
// distances the file gives, rests that fill a measure in any metre,
// measures wider than their line and the systems a file gives.

#include "platform/RecordingCanvas.h"
#include "score/layout/PlacedItems.h"
#include "score/model/items/Pause.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace RealPagesTestCases {

namespace {

std::string Fixture(const std::string& Name)
{
    return (std::filesystem::path(CV_TEST_DATA_DIR) / "musicxml" / Name).string();
}

// Every placed element of Kind (role 0) on every page, with its measure.
std::vector<const TCvCalcItem*> Placed(TCvScore& Score, int Kind)
{
    std::vector<const TCvCalcItem*> found;
    for (int p = 0; p < Score.PageCount; ++p) {
        const TCvLayoutPage& page = *Score.PageRecords()[p];
        for (int s = 0; s < page.SystemCount; ++s)
            for (const TCvMeasureLayout* m : page.Systems[s]->Measures)
                for (int k = 0; m && k < m->CalcCount; ++k)
                    if (m->CalcItems[k].Role == prItem && m->CalcItems[k].Item && m->CalcItems[k].Item->Kind() == Kind)
                        found.push_back(&m->CalcItems[k]);
    }
    return found;
}

// The names of the canvas calls made for each element while page 0 is painted.
std::map<const TCvCalcItem*, std::vector<std::string>> CallsByElement(TCvScore& Score)
{
    TCvWindow view;
    view.SetScore(&Score);
    TRecordingCanvas canvas(nullptr, {4000, 6000});
    std::map<const TCvCalcItem*, size_t> from;
    std::vector<std::pair<const TCvCalcItem*, size_t>> marks;
    view.FPaintWatch = [&](const TCvCalcItem* E) { marks.emplace_back(E, canvas.Calls().size()); };
    view.PaintPage(0, canvas, 100, 100, 0, 0);
    view.FPaintWatch = nullptr;
    view.SetScore(nullptr);
    std::map<const TCvCalcItem*, std::vector<std::string>> calls;
    for (size_t k = 0; k < marks.size(); ++k) {
        const size_t end = k + 1 < marks.size() ? marks[k + 1].second : canvas.Calls().size();
        if (!marks[k].first) continue;
        for (size_t c = marks[k].second; c < end; ++c) calls[marks[k].first].push_back(canvas.Calls()[c].Name);
    }
    return calls;
}

// A length in tenths of a millimetre in the layout's eighths of a pixel.
double Eighths(double Tenths) { return Tenths * 96 / 254 * 8; }

// A score opened from MusicXML text: one part, Measures after the part list.
void Open(TCvScore& Score, const std::string& Name, const std::string& Measures)
{
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/" + Name + ".xml";
    std::ofstream(path, std::ios::binary)
        << R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><part-list>)"
        << R"(<score-part id="P1"><part-name>Piano</part-name></score-part></part-list><part id="P1">)" << Measures
        << "</part></score-partwise>";
    Score.LoadFromFile(path);
}

// A measure of Count notes of Type (Divisions to the quarter), sharps on
// every other one when Sharps, after Before; the first measure sets the time.
std::string NotesMeasure(int Number, int Count, const char* Type, int Duration, const std::string& Time, bool Sharps,
                         const std::string& Before = {})
{
    std::string m = "<measure number=\"" + std::to_string(Number) + "\">" + Before;
    if (!Time.empty())
        m += "<attributes><divisions>4</divisions>" + Time + "<clef><sign>G</sign><line>2</line></clef></attributes>";
    static const char* const steps[] = {"C", "D", "E", "F", "G", "A", "B"};
    for (int k = 0; k < Count; ++k) {
        const bool sharp = Sharps && k % 2 == 1;
        m += std::string("<note><pitch><step>") + steps[k % 7] + "</step>" + (sharp ? "<alter>1</alter>" : "") +
            "<octave>5</octave></pitch><duration>" + std::to_string(Duration) + "</duration><voice>1</voice><type>" +
            Type + "</type>" + (sharp ? "<accidental>sharp</accidental>" : "") + "</note>";
    }
    return m + "</measure>";
}

// The first measure index of each system, page after page.
std::vector<int> SystemStarts(TCvScore& Score)
{
    std::vector<int> starts;
    for (int p = 0; p < Score.PageCount; ++p) {
        const TCvLayoutPage& page = *Score.PageRecords()[p];
        for (int s = 0; s < page.SystemCount; ++s) starts.push_back(page.Systems[s]->FirstMeasure);
    }
    return starts;
}

// Every system's measures end within its line, and on each staff row what
// stands at successive ticks keeps the least distance its widths ask:
// heads at least seven units apart, an accidental four units past the head
// before it.
void ExpectWithinTheLine(TCvScore& Score)
{
    for (int p = 0; p < Score.PageCount; ++p) {
        const TCvLayoutPage& page = *Score.PageRecords()[p];
        for (int s = 0; s < page.SystemCount; ++s) {
            const TCvLayoutSystem& system = *page.Systems[s];
            SCOPED_TRACE("page " + std::to_string(p + 1) + ", system " + std::to_string(s + 1));
            std::map<int, int> measureAt;
            std::map<int, int> reach; // by a note's x: how far its accidental stands out before it
            for (int k = 0; k < system.MeasureCount; ++k) {
                const TCvMeasureLayout& m = *system.Measures[k];
                EXPECT_LE(m.Right, system.Right);
                for (int e = 0; e < m.CalcCount; ++e) {
                    const TCvCalcItem& c = m.CalcItems[e];
                    if (c.Role != prItem || !c.Item) continue;
                    const int x = m.SlotX(CvPlaced::Position(*c.Item));
                    measureAt[x] = m.Index * 10000 + CvPlaced::Position(*c.Item);
                    if (c.Item->Kind() == ikNote) reach.emplace(x, 0);
                    if (c.Item->Kind() == ikAccidental) reach[x] = std::max(reach[x], x - c.Box.Left);
                }
            }
            int before = INT_MIN;
            for (const auto& [x, out] : reach) {
                if (before != INT_MIN) {
                    EXPECT_GE(x - before, 56) << "at x " << x << " measure " << measureAt[x];
                    if (out > 0) EXPECT_GE(x - out, before + 32) << "at x " << x;
                }
                before = x;
            }
        }
    }
}

bool Has(const std::vector<std::string>& Calls, const std::string& Name)
{
    return std::find(Calls.begin(), Calls.end(), Name) != Calls.end();
}

} // namespace

// Rests that fill their measure, in 12/16, 3/8 (written as a whole rest),
// 5/4, 4/4 and 3/4, are the whole-measure rest: a block hanging from the
// second line, centred between the measure's signs and its barline, never
// the glyph of a shorter rest.
TEST(RealPages, RestsFillingTheirMeasureAreWholeMeasureRests)
{
    TCvScore score;
    score.LoadFromFile(Fixture("measure-rests.xml"));
    const std::vector<const TCvCalcItem*> rests = Placed(score, ikPause);
    ASSERT_EQ(rests.size(), 5u);
    const auto calls = CallsByElement(score);
    for (const TCvCalcItem* e : rests) {
        const TCvMeasureLayout& m = *e->Layout;
        SCOPED_TRACE("measure " + std::to_string(m.Index + 1));
        EXPECT_TRUE(CvPlaced::MeasureRest(m, *e->Item));
        const int header = m.ClefWidth + m.KeyWidth + m.TimeWidth;
        const int centre = (m.Left + m.Right + header) / 2;
        EXPECT_NEAR((e->Box.Left + e->Box.Right) / 2, centre, 8);
        ASSERT_TRUE(e->Row);
        EXPECT_EQ(e->Box.Top, e->Row->TopLine + e->Row->LineSpace);
        const auto found = calls.find(e);
        ASSERT_NE(found, calls.end());
        EXPECT_TRUE(Has(found->second, "FillRect"));
        EXPECT_FALSE(Has(found->second, "TextOut"));
    }
}

// The file's scaling (5.6 mm to forty tenths) is the staff's size: its
// lines stand 1.4 mm apart, the score's scale drawing its signs at that size
// (88 % of a new score's), and the page, margins and staff distance in
// tenths are the file's at that size. A scaling given in part, or one that
// would make a staff smaller than 2 mm or larger than 16 mm, keeps a new
// score's line distance and scale.
TEST(RealPages, TheFilesScalingSizesTheStaves)
{
    TCvScore score;
    score.LoadFromFile(Fixture("scaling.xml"));
    const TCvPage& page = *score.Page();
    EXPECT_EQ(score.Scale(), 88);
    EXPECT_NEAR(page.Tenths(TCvPage::diLineSpace) * 0.88, 14, 1e-6);
    EXPECT_NEAR(page.Tenths(TCvPage::diWidth), 2100, 1e-6);
    EXPECT_NEAR(page.Tenths(TCvPage::diLeftMargin), 140, 1e-6);
    EXPECT_NEAR(page.Tenths(TCvPage::diInterval) * 0.88, 84, 1e-6);
    ASSERT_GE(score.PageCount, 1);
    const TCvLayoutPage& first = *score.PageRecords()[0];
    ASSERT_GE(first.RowCount, 2);
    for (int r = 0; r < 2; ++r) {
        const TCvLayoutRow& row = *first.Rows[r];
        EXPECT_NEAR(row.LineSpace, Eighths(14), 8) << "row " << r;
        EXPECT_NEAR(row.BottomLine - row.TopLine, Eighths(56), 8) << "row " << r;
    }
    // Notes inside their staves leave the rows the file's distance apart.
    EXPECT_NEAR(first.Rows[1]->TopLine - first.Rows[0]->BottomLine, Eighths(84), 8);

    const struct {
        const char* Scaling;
        double LineSpace;
        int Scale;
    } cases[] = {
        {"<millimeters>7</millimeters><tenths>40</tenths>", 17.5, 110},
        {"<tenths>40</tenths><millimeters>7</millimeters>", 17.5, 110},
        {"<millimeters>4.72</millimeters><tenths>40</tenths>", 11.8, 74},
        {"<millimeters>7</millimeters>", 15.875, 100},
        {"<millimeters>0.4</millimeters><tenths>40</tenths>", 15.875, 100},
        {"<millimeters>20</millimeters><tenths>40</tenths>", 15.875, 100},
        {"<millimeters>-7</millimeters><tenths>40</tenths>", 15.875, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scaling);
        const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/scaling-case.xml";
        std::ofstream(path, std::ios::binary)
            << R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><defaults><scaling>)" << c.Scaling
            << R"(</scaling></defaults><part-list><score-part id="P1"><part-name>Piano</part-name>)"
            << R"(</score-part></part-list><part id="P1"><measure number="1"><attributes><divisions>1</divisions>)"
            << R"(</attributes><note><rest measure="yes"/><duration>4</duration></note></measure></part>)"
            << "</score-partwise>";
        TCvScore s;
        s.LoadFromFile(path);
        EXPECT_EQ(s.Scale(), c.Scale);
        EXPECT_NEAR(s.Page()->Tenths(TCvPage::diLineSpace) * s.Scale() / 100, c.LineSpace, 1e-6);
    }
}

// A measure wider than its line (a cadenza of 44 sixteenths, sharps on
// every other one) stands alone and is squeezed into the line: its heads
// and accidentals keep apart, nothing reaches past the line.
TEST(RealPages, AMeasureWiderThanItsLineIsSqueezedIntoIt)
{
    TCvScore score;
    const std::string time = "<time><beats>11</beats><beat-type>4</beat-type></time>";
    Open(score, "cadenza", NotesMeasure(1, 44, "16th", 1, time, true) + NotesMeasure(2, 44, "16th", 1, "", false));
    ASSERT_GE(SystemStarts(score).size(), 2u);
    EXPECT_EQ(SystemStarts(score)[1], 1);
    const TCvLayoutSystem& first = *score.PageRecords()[0]->Systems[0];
    EXPECT_EQ(first.MeasureCount, 1);
    ExpectWithinTheLine(score);
}

// A file's systems of four measures each, whose measures need a little more
// than the line by their natural widths: each system keeps its four
// measures, squeezed, instead of sending the fourth to a line of its own.
// Systems of six such measures do not fit even squeezed and are broken by
// widths, within the line.
TEST(RealPages, TheFilesSystemsKeepTheirMeasuresBySqueezing)
{
    for (const int per : {4, 6}) {
        SCOPED_TRACE(std::to_string(per) + " measures a system");
        TCvScore score;
        std::string measures;
        for (int m = 1; m <= 2 * per; ++m)
            measures +=
                NotesMeasure(m, 16, "16th", 1, m == 1 ? "<time><beats>4</beats><beat-type>4</beat-type></time>" : "",
                             false, m == per + 1 ? "<print new-system=\"yes\"/>" : "");
        Open(score, "file-systems", measures);
        const std::vector<int> starts = SystemStarts(score);
        if (per == 4)
            EXPECT_EQ(starts, (std::vector<int>{0, 4}));
        else
            EXPECT_GT(starts.size(), 2u);
        ExpectWithinTheLine(score);
    }
}

// A syllable of 300 characters, of one word or of many, is wider than its
// line: it is broken into lines within the system, so no lyric ink reaches
// past the page's right margin, and every character is still printed.
TEST(RealPages, ASyllableWiderThanItsLineBreaksWithinTheMargins)
{
    std::string word, words;
    while (word.size() < 300) word += "abcdefghij";
    while (words.size() < 300) words += "tra la ";
    words.resize(300);
    std::string measures;
    for (int m = 1; m <= 10; ++m) {
        measures += "<measure number=\"" + std::to_string(m) + "\">";
        if (m == 1)
            measures += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                        "<clef><sign>G</sign><line>2</line></clef></attributes>";
        for (int k = 0; k < 4; ++k) {
            measures += "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration>"
                        "<voice>1</voice><type>quarter</type>";
            if (k == 0 && (m == 1 || m == 6))
                measures += "<lyric><syllabic>single</syllabic><text>" + (m == 1 ? word : words) + "</text></lyric>";
            measures += "</note>";
        }
        measures += "</measure>";
    }
    TCvScore score;
    Open(score, "long-syllable", measures);
    TCvPage& page = *score.Page();
    const int left = page.PixelLeftMargin(), right = page.PixelWidth() - page.PixelRightMargin();
    std::string printed;
    for (int p = 0; p < score.PageCount; ++p) {
        TCvWindow view;
        view.SetScore(&score);
        TRecordingCanvas canvas(nullptr, {4000, 6000});
        view.PaintPage(p, canvas, 100, 100, 0, 0);
        view.SetScore(nullptr);
        for (const TCanvasCall* c : canvas.Find("TextOut")) {
            if (c->Text.empty() ||
                (word.find(c->Text) == std::string::npos && words.find(c->Text) == std::string::npos))
                continue;
            const int x = c->Args.at(0) + c->Offset.X;
            EXPECT_GE(x, left - 1) << c->Text; // the margin rounded to a pixel
            EXPECT_LE(x + canvas.Metrics()->TextWidth(c->Font, c->Text), right) << c->Text;
            printed += c->Text;
        }
    }
    std::string all = word + words;
    all.erase(std::remove(all.begin(), all.end(), ' '), all.end());
    printed.erase(std::remove(printed.begin(), printed.end(), ' '), printed.end());
    EXPECT_EQ(printed, all);
}

} // namespace RealPagesTestCases
