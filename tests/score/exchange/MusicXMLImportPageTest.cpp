// The page an imported MusicXML score ends on, and how its systems fill it.

#include "MusicXMLTestScore.h"
#include "platform/Canvas.h"
#include "platform/ScreenCanvas.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Note.h"
#include "score/model/items/Text.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace MusicXMLImportPageTestCases {

namespace {

// A one-part document of Measures measures of four quarter notes; Defaults
// goes into the document's defaults element (none when empty).
std::string LongDocument(int Measures, const std::string& Defaults)
{
    std::string xml = "<?xml version=\"1.0\"?><score-partwise>";
    if (!Defaults.empty()) xml += "<defaults>" + Defaults + "</defaults>";
    xml += "<part-list><score-part id=\"P1\"><part-name>Flute</part-name></score-part></part-list><part id=\"P1\">";
    for (int m = 1; m <= Measures; ++m) {
        xml += "<measure number=\"" + std::to_string(m) + "\">";
        if (m == 1)
            xml += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></"
                   "attributes>";
        for (int n = 0; n < 4; ++n)
            xml += "<note><pitch><step>" + std::string(1, "CDEFGAB"[(m + n) % 7]) +
                "</step><octave>5</octave></pitch><duration>1</duration><type>quarter</type></note>";
        xml += "</measure>";
    }
    return xml + "</part></score-partwise>";
}

void Load(TCvScore& Score, const std::string& Name, const std::string& Xml)
{
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/" + Name;
    std::ofstream(path, std::ios::binary) << Xml;
    Score.LoadFromFile(path);
}

struct TPageCase {
    const char* Name;
    std::string Defaults;
    double Width, Height, Left, Top, Right, Bottom; // tenths of a millimetre
};

// The score keeps the document's page (scaled to millimetres) or, without
// one, a new score's page, however many pages the music fills.
TEST(MusicXMLImportPage, ScoreKeepsTheDocumentsPage)
{
    const double mm = 7.2319 / 40 * 10; // tenths of a millimetre per tenth
    const TPageCase cases[] = {
        {"letter.xml",
         "<scaling><millimeters>7.2319</millimeters><tenths>40</tenths></scaling><page-layout>"
         "<page-height>1545</page-height><page-width>1194</page-width><page-margins type=\"both\">"
         "<left-margin>70</left-margin><right-margin>80</right-margin><top-margin>90</top-margin>"
         "<bottom-margin>100</bottom-margin></page-margins></page-layout>",
         1194 * mm, 1545 * mm, 70 * mm, 90 * mm, 80 * mm, 100 * mm},
        {"nodefaults.xml", "", 2100, 2970, 100, 100, 100, 100},
    };
    for (const TPageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore score;
        Load(score, c.Name, LongDocument(160, c.Defaults));
        const TCvPage& page = *score.Page();
        EXPECT_NEAR(page.Tenths(TCvPage::diWidth), c.Width, 0.01);
        EXPECT_NEAR(page.Tenths(TCvPage::diHeight), c.Height, 0.01);
        EXPECT_NEAR(page.Tenths(TCvPage::diLeftMargin), c.Left, 0.01);
        EXPECT_NEAR(page.Tenths(TCvPage::diTopMargin), c.Top, 0.01);
        EXPECT_NEAR(page.Tenths(TCvPage::diRightMargin), c.Right, 0.01);
        EXPECT_NEAR(page.Tenths(TCvPage::diBottomMargin), c.Bottom, 0.01);
        EXPECT_GT(score.PageCount, 1) << "the music runs over several pages of that size";
    }
}

// The measures of each system of each page, and the page's size.
std::vector<std::vector<int>> Systems(TCvScore& Score)
{
    std::vector<std::vector<int>> pages;
    for (int p = 0; p < Score.PageCount; ++p) {
        const TCvLayoutPage& page = *Score.PageRecords()[static_cast<size_t>(p)];
        auto& systems = pages.emplace_back();
        for (int s = 0; s < page.SystemCount; ++s) systems.push_back(page.Systems[s]->MeasureCount);
    }
    return pages;
}

std::vector<uint8_t> Saved(TCvScore& Score, const std::string& Name)
{
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/" + Name;
    Score.SaveToFile(path);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A document whose scale or page stands at the end of what a page holds
// grows no working page past it: the saved import opens with the same page
// and the same systems, and saves the same bytes again. A scale past a
// sane staff size is taken at the largest one.
TEST(MusicXMLImportPage, AnImportAtTheLimitsReopensAsItWasSaved)
{
    const std::string distances = "<system-layout><system-distance>2000</system-distance></system-layout>"
                                  "<staff-layout><staff-distance>80</staff-distance></staff-layout>";
    const TPageCase cases[] = {
        // 1000 mm for 40 tenths, staves a metre high: the score keeps a new
        // score's staves (lines 1.5875 mm apart) and takes the tenths at that size.
        {"huge-scale.xml",
         "<scaling><millimeters>1000</millimeters><tenths>40</tenths></scaling><page-layout>"
         "<page-height>1545</page-height><page-width>1194</page-width><page-margins type=\"both\">"
         "<left-margin>70</left-margin><right-margin>80</right-margin><top-margin>90</top-margin>"
         "<bottom-margin>100</bottom-margin></page-margins></page-layout>" +
             distances,
         1194 * 1.5875, 1545 * 1.5875, 70 * 1.5875, 90 * 1.5875, 80 * 1.5875, 100 * 1.5875},
        // A page as tall as a page may be, and systems far apart.
        {"tallest-page.xml",
         "<scaling><millimeters>7.2</millimeters><tenths>40</tenths></scaling><page-layout>"
         "<page-height>60000</page-height><page-width>1194</page-width></page-layout>" +
             distances,
         1194 * 1.8, TCvPage::MaxDimension, 100, 100, 100, 100},
    };
    for (const TPageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore imported;
        Load(imported, c.Name, LongDocument(160, c.Defaults));
        const TCvPage& page = *imported.Page();
        EXPECT_NEAR(page.Tenths(TCvPage::diWidth), c.Width, 0.01);
        EXPECT_NEAR(page.Tenths(TCvPage::diHeight), c.Height, 0.01);
        EXPECT_NEAR(page.Tenths(TCvPage::diLeftMargin), c.Left, 0.01);
        EXPECT_NEAR(page.Tenths(TCvPage::diBottomMargin), c.Bottom, 0.01);
        EXPECT_LE(page.Tenths(TCvPage::diLineSpace), 40); // a staff of 16 mm at most
        const std::vector<uint8_t> bytes = Saved(imported, std::string(c.Name) + ".sfd");
        TCvScore reopened;
        reopened.LoadFromFile(std::string(CV_TEST_OUTPUT_DIR) + "/" + c.Name + ".sfd");
        EXPECT_EQ(reopened.Page()->Block(), page.Block());
        EXPECT_EQ(Systems(reopened), Systems(imported));
        EXPECT_EQ(Saved(reopened, std::string(c.Name) + ".again.sfd"), bytes);
    }
}

// The notes of every measure of the first part, as "pitch@position" per
// measure, "|" between measures.
std::string Music(const TCvScore& Score)
{
    std::string s;
    for (const TCvMeasure* measure : Score.GetPiece(0)->GetPart(0)->Measures()) {
        for (const TCvItem* item : measure->Items())
            if (item->Kind() == ikNote)
                s += std::to_string(item->GetU8(NoteBlock::Pitch)) + "@" +
                    std::to_string(item->GetU16(NoteBlock::Position)) + " ";
        s += "|";
    }
    return s;
}

// A score whose layout stops at the page limit is exported whole: the
// measures past the last page laid out keep their notes and the lengths of
// the time signature in force (3/4 from the fifth measure on).
TEST(MusicXMLImportPage, AScorePastThePageLimitIsExportedWhole)
{
    std::string xml = LongDocument(12, "");
    const std::string fifth = "<measure number=\"5\">";
    xml.replace(xml.find(fifth), fifth.size(),
                fifth + "<attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>");
    for (int m = 5; m <= 12; ++m) { // three quarters a measure
        const size_t at = xml.find("<measure number=\"" + std::to_string(m) + "\">");
        const size_t last = xml.rfind("<note>", xml.find("</measure>", at));
        xml.erase(last, xml.find("</note>", last) + 7 - last);
    }
    TCvScore score;
    Load(score, "long-export.xml", xml);
    const std::string music = Music(score);
    score.SetEmptyPagesBefore(1200);
    ASSERT_TRUE(score.LayoutTruncated);
    // As File > Save as writes a MusicXML file.
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/long-export.musicxml";
    TMemoryStream data;
    score.WriteMusicXML(data);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.Memory()), data.GetSize());
    TCvScore reopened;
    reopened.LoadFromFile(path);
    EXPECT_EQ(Music(reopened), music);
    EXPECT_EQ(reopened.GetPiece(0)->GetPart(0)->MeasureCount(), 12);
    const auto& records = reopened.GetPiece(0)->MeasureLayouts;
    ASSERT_GE(records.size(), 12u);
    EXPECT_EQ(records[3]->Length, 512);
    EXPECT_EQ(records[11]->Length, 384);
}

// A part's short name stands beside its staff on every system, also on the
// pages after the first, whose systems repeat it from the first measure's.
TEST(MusicXMLImportPage, ShortNamesStandBesideTheirStavesOnEveryPage)
{
    std::string xml = LongDocument(160, "");
    const std::string name = "<part-name>Flute</part-name>";
    xml.replace(xml.find(name), name.size(), name + "<part-abbreviation>Fl.</part-abbreviation>");
    TCvScore score;
    Load(score, "short-names.xml", xml);
    ASSERT_GT(score.PageCount, 1);
    std::vector<int> names(static_cast<size_t>(score.PageCount));
    for (const auto& record : score.GetPiece(0)->MeasureLayouts)
        for (int e = 0; e < record->CalcCount; ++e) {
            const TCvCalcItem& element = record->CalcItems[e];
            if (!element.Item || element.Item->Kind() != ikInstrumentName || !element.Row) continue;
            const TCvLayoutRow& row = *element.Row;
            const auto& pages = score.PageRecords();
            const size_t page = static_cast<size_t>(
                std::find_if(pages.begin(), pages.end(), [&](const auto& P) { return P.get() == row.Page; }) -
                pages.begin());
            ASSERT_LT(page, names.size());
            const int middle = (element.Box.Top + element.Box.Bottom) / 2;
            EXPECT_GE(middle, row.FirstLine) << "page " << page + 1;
            EXPECT_LE(middle, row.LastLine) << "page " << page + 1;
            EXPECT_LT(element.Box.Left, row.Left) << "left of the staff";
            ++names[page];
        }
    for (size_t p = 0; p < names.size(); ++p) EXPECT_GT(names[p], 0) << "page " << p + 1;
}

// Every system of an imported piece but its last reaches the right margin.
TEST(MusicXMLImportPage, SystemsButTheLastAreJustified)
{
    TCvScore score;
    Load(score, "justified.xml", LongDocument(36, ""));
    int systems = 0;
    const TCvLayoutSystem* last = nullptr;
    for (int p = 0; p < score.PageCount; ++p) {
        const TCvLayoutPage& page = *score.PageRecords()[static_cast<size_t>(p)];
        for (int s = 0; s < page.SystemCount; ++s) {
            const TCvLayoutSystem& system = *page.Systems[static_cast<size_t>(s)];
            ASSERT_GT(system.MeasureCount, 0);
            if (last) {
                ++systems;
                EXPECT_NEAR(last->Measures[last->MeasureCount - 1]->Right, last->Right, 8) << "system " << systems;
            }
            last = &system;
        }
    }
    EXPECT_GE(systems, 3);
    EXPECT_LT(last->Measures[last->MeasureCount - 1]->Right, last->Right - 80) << "the last system keeps its width";
}

// A score of Parts one-staff parts of two measures, without defaults.
std::string ManyParts(int Parts)
{
    std::string xml = "<?xml version=\"1.0\"?><score-partwise><part-list>";
    for (int p = 1; p <= Parts; ++p)
        xml += "<score-part id=\"P" + std::to_string(p) + "\"><part-name>P" + std::to_string(p) +
            "</part-name></score-part>";
    xml += "</part-list>";
    for (int p = 1; p <= Parts; ++p) {
        xml += "<part id=\"P" + std::to_string(p) + "\">";
        for (int m = 1; m <= 2; ++m) {
            xml += "<measure number=\"" + std::to_string(m) + "\">";
            if (m == 1)
                xml += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                       "</attributes>";
            xml +=
                "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note>"
                "</measure>";
        }
        xml += "</part>";
    }
    return xml + "</score-partwise>";
}

} // namespace

// A system taller than the page would run off it: the import makes the score
// smaller until its systems stand within the margins; a system that fits keeps
// the full size.
TEST(MusicXMLImportPage, SystemsTallerThanThePageAreMadeToFit)
{
    const int bottom = static_cast<int>(std::lround((2970 - 100) * 96 / 254.0)) * 8;
    for (const int parts : {3, 28, 60}) {
        SCOPED_TRACE(parts);
        TCvScore score;
        Load(score, "parts" + std::to_string(parts) + ".xml", ManyParts(parts));
        EXPECT_EQ(score.Scale() == 100, parts == 3) << score.Scale();
        int rows = 0;
        for (int p = 0; p < score.PageCount; ++p) {
            const TCvLayoutPage& page = *score.PageRecords()[static_cast<size_t>(p)];
            for (int r = 0; r < page.RowCount; ++r, ++rows) EXPECT_LE(page.Rows[r]->BottomLine, bottom) << "row " << r;
        }
        EXPECT_EQ(rows, parts);
    }
}

namespace {

// Tenths of a millimetre in layout units at 96 pixels per inch.
int Units(double Tenths) { return static_cast<int>(std::lround(Tenths * 96 / 254)) * 8; }

// The start of a document of 1200 by 1600 tenths (7 mm to 40 tenths) with
// margins of 80, up to its credits.
const char* const CreditPage = R"(<?xml version="1.0"?><score-partwise>
<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling><page-layout>
<page-height>1600</page-height><page-width>1200</page-width><page-margins><left-margin>80</left-margin>
<right-margin>80</right-margin><top-margin>80</top-margin><bottom-margin>80</bottom-margin></page-margins>
</page-layout></defaults>
)";

const TCvText* TextOf(const TCvScore& Score, const std::string& Line)
{
    for (const TCvItem* item : Score.ScoreItems()) {
        const auto* text = static_cast<const TCvText*>(item);
        if (!text->Lines().empty() && text->Lines().front() == Line) return text;
    }
    return nullptr;
}

// Titles stand on the page the document ends with, where its first page's
// credits put them; a credit of its own words becomes a text of its own. The
// header's texts that no credit shows are not printed: the score keeps them.
TEST(MusicXMLImportPage, CreditsPlaceTheTitlesOnTheDocumentsPage)
{
    const double mm = 7.2319 / 40 * 10;
    TCvScore score;
    MusicXMLTest::ReadText(score,
                           R"(<?xml version="1.0"?><score-partwise><work><work-title>Fugue</work-title></work>
<identification><creator type="composer">Bach</creator><creator type="poet">Anon</creator>
<rights>Free</rights></identification>
<defaults><scaling><millimeters>7.2319</millimeters><tenths>40</tenths></scaling><page-layout>
<page-height>1545</page-height><page-width>1194</page-width><page-margins><left-margin>70</left-margin>
<right-margin>70</right-margin><top-margin>70</top-margin><bottom-margin>70</bottom-margin></page-margins>
</page-layout></defaults>
<credit page="1"><credit-words default-x="597" default-y="1465" justify="center" valign="top" font-size="24">Fugue</credit-words></credit>
<credit page="1"><credit-words default-x="1124" default-y="1380" justify="right" valign="top">Bach</credit-words></credit>
<credit page="1"><credit-words default-x="597" default-y="1410" justify="center" valign="top">Subtitle</credit-words></credit>
<credit page="1"><credit-words default-x="70" default-y="1380">Low</credit-words></credit>
<credit page="2"><credit-words default-x="10" default-y="10">Page two</credit-words></credit>
<part-list/><part id="P1"/></score-partwise>)");
    const int height = Units(1545 * mm);
    ASSERT_EQ(score.ScoreItemCount(), 4); // title, composer, subtitle, low
    EXPECT_EQ(TextOf(score, "Page two"), nullptr);

    const TCvText* title = TextOf(score, "Fugue");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetU8(TextBlock::FontSize), 24);
    EXPECT_EQ(title->GetI16(TextBlock::X), Units(597 * mm) - 5 * 128 / 2);
    EXPECT_EQ(title->GetI16(TextBlock::Y), Units(1545 * mm - 1465 * mm));
    const TCvText* composer = TextOf(score, "Bach");
    EXPECT_EQ(composer->GetI16(TextBlock::X), Units(1124 * mm) - 4 * 53);
    EXPECT_EQ(composer->GetI16(TextBlock::Y), Units(1545 * mm - 1380 * mm));
    const TCvText* subtitle = TextOf(score, "Subtitle");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->GetI16(TextBlock::X), Units(597 * mm) - 8 * 53 / 2);
    // Without valign the words stand on their baseline.
    const TCvText* low = TextOf(score, "Low");
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->GetI16(TextBlock::X), Units(70 * mm));
    EXPECT_LT(low->GetI16(TextBlock::Y), Units(1545 * mm - 1380 * mm));
    EXPECT_GE(low->GetI16(TextBlock::Y), Units(1545 * mm - 1380 * mm) - 108); // an ascent of at most the em
    EXPECT_EQ(TextOf(score, "Anon"), nullptr);
    EXPECT_EQ(TextOf(score, "Free"), nullptr);
    EXPECT_EQ(score.Poet, "Anon");
    EXPECT_EQ(score.Rights, "Free");
    EXPECT_LT(low->GetI16(TextBlock::Y), height);
}

// Without credits the header's texts take their places on the final page; the
// rights' lines are the lines of one text at the page's foot.
TEST(MusicXMLImportPage, HeaderTextsWithoutCredits)
{
    TCvScore score;
    MusicXMLTest::ReadText(score, R"(<?xml version="1.0"?><score-partwise>
<identification><creator type="poet">Anon</creator><rights>Free
to copy</rights></identification><part-list/><part id="P1"/></score-partwise>)");
    const TCvPage& page = *score.Page();
    EXPECT_EQ(TextOf(score, "Anon")->GetI16(TextBlock::X), Units(page.Tenths(TCvPage::diLeftMargin)));
    const TCvText* rights = TextOf(score, "Free");
    ASSERT_NE(rights, nullptr);
    EXPECT_EQ(rights->Lines(), (std::vector<std::string>{"Free", "to copy"}));
    EXPECT_EQ(score.Rights, "Free to copy");
    EXPECT_EQ(rights->GetI16(TextBlock::X), (Units(page.Tenths(TCvPage::diWidth)) - 7 * 53) / 2);
    // Its two lines end on the foot line.
    EXPECT_LE(rights->GetI16(TextBlock::Y),
              Units(page.Tenths(TCvPage::diHeight) - page.Tenths(TCvPage::diBottomMargin)) - 80 - 100);
}

// A credit of the rights' lines is the rights' text, placed once.
TEST(MusicXMLImportPage, ACreditOfSeveralLinesIsTheRights)
{
    TCvScore score;
    MusicXMLTest::ReadText(score, R"(<?xml version="1.0"?><score-partwise>
<identification><rights>Copyright 2012
Licensed to all</rights></identification>
<credit page="1"><credit-words default-x="600" default-y="113" justify="center" valign="bottom" font-size="8">Copyright 2012
Licensed to all</credit-words></credit><part-list/><part id="P1"/></score-partwise>)");
    ASSERT_EQ(score.ScoreItemCount(), 1);
    const TCvText* rights = TextOf(score, "Copyright 2012");
    ASSERT_NE(rights, nullptr);
    EXPECT_EQ(rights->Lines(), (std::vector<std::string>{"Copyright 2012", "Licensed to all"}));
    EXPECT_EQ(rights->GetU8(TextBlock::FontSize), 8);
}

// A credit of several lines stands line by line as it is justified (centred
// about its x, or between the margins when it has none); two credits the
// file puts at one spot stand one under the other.
TEST(MusicXMLImportPage, CreditLinesStandByTheirJustification)
{
    TCvScore score;
    MusicXMLTest::ReadText(score,
                           std::string(CreditPage) +
                               R"(<credit page="1"><credit-words default-y="1500" justify="center" valign="top">Sonate
in a-moll, a long second line</credit-words></credit>
<credit page="1"><credit-words default-x="1120" default-y="1400" justify="right" valign="top">Allegro</credit-words></credit>
<credit page="1"><credit-words default-x="1120" default-y="1400" justify="right" valign="top">Mozart</credit-words></credit>
<part-list/><part id="P1"/></score-partwise>)");
    const TCvText* title = TextOf(score, "Sonate");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ((title->GetU8(TextBlock::Flags) >> 4) & 3, 1); // each line centred
    // Centred on the page: its widest line's middle at the page's middle.
    const int middle = Units(1200 * 7.0 / 40 * 10) / 2;
    EXPECT_LT(title->GetI16(TextBlock::X), middle - 400);
    EXPECT_GT(title->GetI16(TextBlock::X), Units(80 * 7.0 / 40 * 10));
    const TCvText* tempo = TextOf(score, "Allegro");
    const TCvText* composer = TextOf(score, "Mozart");
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ((tempo->GetU8(TextBlock::Flags) >> 4) & 3, 2);
    // A line of 10 points is at least 100 eighths high.
    EXPECT_GE(composer->GetI16(TextBlock::Y), tempo->GetI16(TextBlock::Y) + 100);
}

// A credit's horizontal alignment places it about its x, its justification
// each line within it: a right-justified epigraph centred on the page as a
// centred title of its widest line is, a centred dedication whose block
// begins at its x.
TEST(MusicXMLImportPage, CreditsStandByTheirAlignmentAndLinesByTheirJustification)
{
    TCvScore score;
    MusicXMLTest::ReadText(
        score,
        std::string(CreditPage) +
            R"(<credit page="1"><credit-words default-x="600" default-y="1500" justify="right" halign="center" valign="top">A quiet corner,
the evening's dusk and the fire</credit-words></credit>
<credit page="1"><credit-words default-x="600" default-y="1400" justify="center" valign="top">The title
the evening's dusk and the fire</credit-words></credit>
<credit page="1"><credit-words default-x="80" default-y="1300" justify="center" halign="left" valign="top">To my teacher
with thanks</credit-words></credit>
<part-list/><part id="P1"/></score-partwise>)");
    const TCvText* epigraph = TextOf(score, "A quiet corner,");
    const TCvText* dedication = TextOf(score, "To my teacher");
    ASSERT_NE(epigraph, nullptr);
    ASSERT_NE(dedication, nullptr);
    EXPECT_EQ((epigraph->GetU8(TextBlock::Flags) >> 4) & 3, 2);   // each line to the right
    EXPECT_EQ((dedication->GetU8(TextBlock::Flags) >> 4) & 3, 1); // each line centred
    // The epigraph about the page's middle as a centred title of its widest
    // line stands.
    const TCvText* centred = TextOf(score, "The title");
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(epigraph->GetI16(TextBlock::X), centred->GetI16(TextBlock::X));
    // The dedication's block from the left margin.
    EXPECT_EQ(dedication->GetI16(TextBlock::X), Units(80 * 7.0 / 40 * 10));
}

// A subtitle wider than the room between the margins is set smaller and
// stands within them.
TEST(MusicXMLImportPage, ACreditWiderThanTheMarginsIsSetSmallerWithinThem)
{
    TCvScore score;
    const std::string words(160, 'W');
    MusicXMLTest::ReadText(
        score,
        std::string(CreditPage) +
            R"(<credit page="1"><credit-words default-x="600" default-y="1450" font-size="14" justify="center" valign="top">)" +
            words + R"(</credit-words></credit>
<part-list/><part id="P1"/></score-partwise>)");
    const TCvText* subtitle = TextOf(score, words);
    ASSERT_NE(subtitle, nullptr);
    const int size = subtitle->GetU8(TextBlock::FontSize);
    EXPECT_LT(size, 14);
    EXPECT_GE(size, 1);
    // Measured as the reader measures, in eighths of layout pixels.
    std::unique_ptr<TCanvas> canvas = CreateScreenCanvas();
    TFont font;
    font.PixelsPerInch = 96;
    canvas->SetFont(font);
    const int width = canvas->TextWidthIn("Arial", 8 * size, 0, words);
    const int left = Units(80 * 7.0 / 40 * 10), right = Units(1120 * 7.0 / 40 * 10);
    EXPECT_GT(width, (right - left) * 3 / 4);
    EXPECT_GE(subtitle->GetI16(TextBlock::X), left);
    EXPECT_LE(subtitle->GetI16(TextBlock::X) + width, right);
}

// Several rights stand one above the other at the page's foot, the last
// lowest, instead of on each other.
TEST(MusicXMLImportPage, RightsStackAtTheFoot)
{
    TCvScore score;
    MusicXMLTest::ReadText(score, R"(<?xml version="1.0"?><score-partwise>
<identification><rights>First rights</rights><rights>Second rights</rights></identification>
<part-list/><part id="P1"/></score-partwise>)");
    const TCvText* first = TextOf(score, "First rights");
    const TCvText* second = TextOf(score, "Second rights");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const TCvPage& page = *score.Page();
    EXPECT_EQ(second->GetI16(TextBlock::Y),
              Units(page.Tenths(TCvPage::diHeight) - page.Tenths(TCvPage::diBottomMargin)) - 80);
    // A line of 10 points is at least 100 eighths high.
    EXPECT_LE(first->GetI16(TextBlock::Y), second->GetI16(TextBlock::Y) - 100);
}

} // namespace

} // namespace MusicXMLImportPageTestCases
