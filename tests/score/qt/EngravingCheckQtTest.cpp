// The engraving check over the MusicXML corpus: each file opened as a user
// opens it, every page drawn, and the faults a reader of the music would see
// counted (EngravingCheck.h). The counts of every file go to
// engraving-report.txt and the first page of each to engraving-<file>.png in
// the test output folder. The totals may not grow past what the layout
// reaches today; a small score shows that the check sees each fault.

#include "EngravingCheck.h"
#include "platform/Stream.h"
#include "score/layout/LayoutFixture.h"
#include "score/layout/PlacedItems.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Frame.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Text.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/render/Window.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace EngravingCheckQtTestCases {

namespace fs = std::filesystem;

namespace {

// Notes (pitched, unpitched, grace, chord notes; no rests and nothing the file
// hides) and chord symbols in a MusicXML file.
struct TFileCounts {
    int Heads = 0, ChordSymbols = 0;
};

TFileCounts CountInFile(const fs::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string xml = ss.str();
    TFileCounts c;
    for (size_t at = xml.find("<note"); at != std::string::npos; at = xml.find("<note", at + 5)) {
        const char next = at + 5 < xml.size() ? xml[at + 5] : ' ';
        if (next != ' ' && next != '>' && next != '\n' && next != '\t') continue;
        const size_t tagEnd = xml.find('>', at);
        const size_t end = xml.find("</note>", at);
        if (tagEnd == std::string::npos || end == std::string::npos) break;
        if (xml.compare(tagEnd - 1, 1, "/") == 0) continue;
        const std::string tag = xml.substr(at, tagEnd - at);
        const std::string body = xml.substr(tagEnd, end - tagEnd);
        if (tag.find("print-object=\"no\"") != std::string::npos) continue;
        if (body.find("<rest") != std::string::npos) continue;
        ++c.Heads;
    }
    for (size_t at = xml.find("<harmony"); at != std::string::npos; at = xml.find("<harmony", at + 8)) {
        const size_t tagEnd = xml.find('>', at);
        if (tagEnd != std::string::npos && xml.substr(at, tagEnd - at).find("print-object=\"no\"") == std::string::npos)
            ++c.ChordSymbols;
    }
    return c;
}

std::string Row(const std::string& Name, const Engraving::TCounts& n)
{
    std::ostringstream o;
    o << Name << ": overlapping systems " << n.SystemOverlaps << "/" << n.Systems << ", marks on notes or lines "
      << n.MarksOnNotes << "/" << n.Marks << ", marks on marks " << n.MarksOnMarks << ", texts on slurs "
      << n.TextsOnSlurs << ", slur ends away " << n.SlurEndsAway << "/" << n.SlurEnds << ", slur ends past their note "
      << n.SlurEndsPast << ", slurs across systems " << n.SlursAcross << ", slurs through notes " << n.SlursOnNotes
      << "/" << n.Slurs << ", grace notes on main notes " << n.GraceOnMain << ", notes touching signatures "
      << n.NotesOnSigns << ", short systems " << n.ShortSystems << "/" << n.OpenSystems
      << ", hairpins through dynamics " << n.HairpinsOnDynamics << "/" << n.Hairpins
      << ", hairpins through beams or stems " << n.HairpinsOnBeams << ", chord symbols on chord symbols "
      << n.ChordsOnChords << ", chord symbols on measure numbers " << n.ChordsOnNumbers
      << ", chord symbols off their staff's line " << n.ChordsOffLine << ", rehearsal marks on measure numbers "
      << n.RehearsalsOnNumbers << ", systems in the bottom margin " << n.SystemsPastMargin << ", thin pages "
      << n.ThinPages << "/" << n.Pages << ", near-empty pages " << n.NearEmptyPages << ", pages of one system "
      << n.LoneSystemPages << ", pages past the file's " << n.PagesPastFile << ", heads drawn " << n.HeadsDrawn << "/"
      << n.Heads << ", chord symbols drawn " << n.ChordSymbolsDrawn << "/" << n.ChordSymbols << ", ink past the page "
      << n.PastPage << ", page texts on systems " << n.TextsOnSystems << ", lone measures cut from the file's system "
      << n.LoneMeasures << ", signs on signs " << n.SignsOnSigns << ", rests on heads " << n.RestsOnHeads
      << ", rests the file places on heads " << n.FileRestsOnHeads << ", clef changes on notes " << n.ClefsOnNotes
      << ", texts on stems " << n.TextsOnStems << ", long stems " << n.LongStems << "/" << n.BeamedStems
      << ", seconds in one column " << n.SecondsInOneColumn << "/" << n.Seconds
      << ", beams across the staves not joining their stems " << n.CrossStaffBeamsBroken << "/" << n.CrossStaffBeams
      << ", measure numbers on notes " << n.NumbersOnNotes << "/" << n.Numbers << ", tuplets away from their notes "
      << n.TupletsAway << "/" << n.Tuplets << ", tuplets drawn twice " << n.TupletsTwice << ", page fill";
    for (int fill : n.PageFill) o << " " << fill << " %";
    return o.str();
}

// No ink of N's score lies on other ink: every collision count is 0.
void ExpectInkApart(const Engraving::TCounts& n, const std::string& Name)
{
    const std::pair<const char*, int> counts[] = {
        {"overlapping systems", n.SystemOverlaps},
        {"marks on notes or lines", n.MarksOnNotes},
        {"marks on marks", n.MarksOnMarks},
        {"texts on slurs", n.TextsOnSlurs},
        {"slur ends away", n.SlurEndsAway},
        {"slur ends past their note", n.SlurEndsPast},
        {"slurs across systems", n.SlursAcross},
        {"slurs through notes", n.SlursOnNotes},
        {"grace notes on main notes", n.GraceOnMain},
        {"notes touching signatures", n.NotesOnSigns},
        {"hairpins through dynamics", n.HairpinsOnDynamics},
        {"hairpins through beams or stems", n.HairpinsOnBeams},
        {"chord symbols on chord symbols", n.ChordsOnChords},
        {"chord symbols on measure numbers", n.ChordsOnNumbers},
        {"chord symbols off their staff's line", n.ChordsOffLine},
        {"rehearsal marks on measure numbers", n.RehearsalsOnNumbers},
        {"systems in the bottom margin", n.SystemsPastMargin},
        {"ink past the page", n.PastPage},
        {"page texts on systems", n.TextsOnSystems},
        {"lone measures cut from the file's system", n.LoneMeasures},
        {"signs on signs", n.SignsOnSigns},
        {"rests on heads", n.RestsOnHeads},
        {"seconds in one column", n.SecondsInOneColumn},
        {"clef changes on notes", n.ClefsOnNotes},
        {"texts on stems or beams", n.TextsOnStems},
        {"measure numbers on notes", n.NumbersOnNotes},
        {"tuplets away from their notes", n.TupletsAway},
        {"tuplets drawn twice", n.TupletsTwice},
    };
    std::string found;
    for (const std::string& note : n.Notes) found += "\n    " + note;
    for (const auto& [what, count] : counts) EXPECT_EQ(count, 0) << what << "; " << Row(Name, n) << found;
}

// A small page of 180 by 120 in 4/4 with a treble clef, opened for changes.
void OpenSmallPage(TLayoutScore& T)
{
    T.Score.BeginUpdate();
    T.Score.Page()->SetDimension(TCvPage::diWidth, 180);
    T.Score.Page()->SetDimension(TCvPage::diHeight, 120);
    T.Mark(0, ikClef, 0, 1, 0x00);
    T.ColumnMark(0, ikTimeSignature, 0, 0, 0x0404);
}

// A score opened from MusicXML text, as a user opens a file another program
// wrote; Head (defaults, credits) stands before the part list.
void OpenMusicXML(TCvScore& Score, const std::string& Name, const std::string& Measures, const std::string& Head = {})
{
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/" + Name + ".xml";
    std::ofstream(path, std::ios::binary)
        << R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1">)" << Head << "<part-list>"
        << R"(<score-part id="P1"><part-name>Violin</part-name></score-part></part-list><part id="P1">)" << Measures
        << "</part></score-partwise>";
    Score.LoadFromFile(path);
}

// A measure of four quarter notes on Step and Octave after Directions.
std::string QuarterMeasure(int Number, const std::string& Directions, const std::string& Step = "G", int Octave = 4)
{
    std::string m = "<measure number=\"" + std::to_string(Number) + "\">";
    if (Number == 1)
        m += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
             "<clef><sign>G</sign><line>2</line></clef></attributes>";
    m += Directions;
    for (int k = 0; k < 4; ++k)
        m += "<note><pitch><step>" + Step + "</step><octave>" + std::to_string(Octave) +
            "</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type></note>";
    return m + "</measure>";
}

// A file's page of 1200 by Height tenths (7 mm to 40 tenths), margins of 80.
std::string PageDefaults(int Height)
{
    return "<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling><page-layout><page-height>" +
        std::to_string(Height) +
        "</page-height><page-width>1200</page-width><page-margins type=\"both\"><left-margin>80</left-margin>"
        "<right-margin>80</right-margin><top-margin>80</top-margin><bottom-margin>80</bottom-margin>"
        "</page-margins></page-layout></defaults>";
}

// A piano measure in 4/4: Count notes of 4 / Count beats on G4 above and
// C3 below, each staff its own voice; Print stands first.
std::string PianoMeasure(int Number, int Count, const std::string& Print = {})
{
    const char* type = Count == 1 ? "whole" : Count == 2 ? "half" : "quarter";
    std::string m = "<measure number=\"" + std::to_string(Number) + "\">" + Print;
    if (Number == 1)
        m += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
             "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
             "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
    for (int staff = 1; staff <= 2; ++staff) {
        if (staff == 2) m += "<backup><duration>4</duration></backup>";
        for (int k = 0; k < Count; ++k)
            m += "<note><pitch><step>" + std::string(staff == 1 ? "G" : "C") + "</step><octave>" +
                std::string(staff == 1 ? "4" : "3") + "</octave></pitch><duration>" + std::to_string(4 / Count) +
                "</duration><voice>" + std::to_string(staff) + "</voice><type>" + type + "</type><staff>" +
                std::to_string(staff) + "</staff></note>";
    }
    return m + "</measure>";
}

// The placed element of the first item of Kind on the first page.
const TCvCalcItem* FirstPlaced(TCvScore& Score, int Kind)
{
    const TCvLayoutPage& page = *Score.PageRecords()[0];
    for (int k = 0; k < page.SystemCount; ++k)
        for (const TCvMeasureLayout* m : page.Systems[k]->Measures)
            for (int e = 0; m && e < m->CalcCount; ++e)
                if (m->CalcItems[e].Item && m->CalcItems[e].Item->Kind() == Kind && m->CalcItems[e].Role == prItem)
                    return &m->CalcItems[e];
    return nullptr;
}

// The five lines of the staff nearest the point X, Y: the unowned level ink
// there, five lines a staff; empty when that ink is not whole staves.
std::vector<int> NearestStaffLines(const std::vector<Engraving::TInk>& Inks, int X, int Y)
{
    std::vector<int> all;
    for (const Engraving::TInk& ink : Inks)
        if (!ink.Element && ink.Horizontal && ink.Box.Left <= X && X < ink.Box.Right)
            all.push_back((ink.Box.Top + ink.Box.Bottom) / 2);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    if (all.empty() || all.size() % 5 != 0) return {};
    auto away = [&](size_t K) { return std::max({all[K] - Y, Y - all[K + 4], 0}); };
    size_t nearest = 0;
    for (size_t k = 5; k < all.size(); k += 5)
        if (away(k) < away(nearest)) nearest = k;
    return {all.begin() + static_cast<long>(nearest), all.begin() + static_cast<long>(nearest) + 5};
}

} // namespace

// The check sees a fingering on the staff, two chord symbols on each other,
// a slur that ends far from its note and a system short of the margin, and
// passes the same score mended.
TEST(EngravingCheck, SeesEachFault)
{
    auto check = [](bool Faulty) {
        TLayoutScore t;
        TCvScore& s = t.Score;
        s.BeginUpdate();
        s.Page()->SetDimension(TCvPage::diWidth, 180);
        s.Page()->SetDimension(TCvPage::diHeight, 120);
        if (!Faulty) s.Settings()[TCvScore::TSettings::Align] |= 0x80;
        for (int m = 0; m < 12; ++m) t.Measure(m);
        t.Mark(0, ikClef, 0, 1, 0x00);
        t.ColumnMark(0, ikTimeSignature, 0, 0, 0x0404);
        TCvNote* from = nullptr;
        for (int m = 0; m < 12; ++m)
            for (int k = 0; k < 4; ++k) {
                TCvNote* note = t.Note(m, 128 * k, 128, 36 + k);
                if (m == 2 && k == 0) from = note;
            }
        // A fingering below the staff, or on its lines (the layout moves a
        // dynamic off the staff by itself).
        t.Mark(1, ikFingering, 0, 2, 0x00)->PutI16(MarkBlock::OffsetY, Faulty ? 96 : 300);
        // Two chord symbols at one place, one on the other (below the staff,
        // where the layout leaves them as placed).
        if (Faulty)
            for (const char* text : {"C7", "G7"}) {
                auto* chord = static_cast<TCvChord*>(t.Add(3, ikChordSymbol, 0, 0));
                TCvChordRecord piece;
                piece.Text = text;
                chord->Records() = {piece};
                chord->PutI16(ChordBlock::Level, 400);
            }
        // A slur over two notes; its end nine spaces low.
        TCvItem* slur = CvEditor::CreateItem(ikSlur, from);
        slur->PutU16(LigaBlock::Extent, 128);
        slur->PutU8(LigaBlock::Flags, 0x01);
        slur->PutI16(LigaBlock::EndOffset, Faulty ? 9 * 56 : 0);
        s.EndUpdate();
        return Engraving::Check(
            t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-check-" + (Faulty ? "faulty" : "mended") + ".png");
    };
    const Engraving::TCounts faulty = check(true), mended = check(false);
    EXPECT_EQ(faulty.MarksOnNotes, 1) << Row("faulty", faulty);
    EXPECT_EQ(faulty.MarksOnMarks, 2) << Row("faulty", faulty);
    EXPECT_EQ(faulty.SlurEndsAway, 1) << Row("faulty", faulty);
    EXPECT_GE(faulty.ShortSystems, 1) << Row("faulty", faulty);
    EXPECT_EQ(mended.MarksOnNotes, 0) << Row("mended", mended);
    EXPECT_EQ(mended.MarksOnMarks, 0) << Row("mended", mended);
    EXPECT_EQ(mended.SlurEndsAway, 0) << Row("mended", mended);
    EXPECT_EQ(mended.SlurEnds, 2) << Row("mended", mended);
    EXPECT_EQ(mended.ShortSystems, 0) << Row("mended", mended);
    EXPECT_GE(mended.OpenSystems, 1) << Row("mended", mended);
    EXPECT_EQ(mended.HeadsDrawn, 48);
    EXPECT_EQ(mended.SystemOverlaps, 0);
}

TEST(EngravingCheck, Corpus)
{
    const fs::path folder = CvTest::CorpusFolder() / "musicxml";
    CV_NEED_CORPUS(folder);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".xml") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::ofstream report(std::string(CV_TEST_OUTPUT_DIR) + "/engraving-report.txt");
    Engraving::TCounts total;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Opened as the program opens it: the engine names the chord symbols.
        TCvScore score;
        try {
            score.LoadFromFile(file.string());
        } catch (const Exception& e) {
            report << file.stem().string() << ": not opened: " << e.what() << "\n";
            continue;
        }
        const std::string name = file.stem().string();
        Engraving::TCounts n = Engraving::Check(score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-" + name + ".png");
        const TFileCounts inFile = CountInFile(file);
        n.Heads = inFile.Heads;
        n.ChordSymbols = inFile.ChordSymbols;
        report << Row(name, n) << "\n";
        for (const std::string& note : n.Notes) report << "    " << note << "\n";
        total += n;
    }
    total.PageFill.clear();
    report << Row("total", total) << "\n";
    std::cout << Row("total", total) << "\n";
    // What the layout reaches today; lower these as it improves, to 0 in the end.
    EXPECT_EQ(total.SystemOverlaps, 0);
    EXPECT_EQ(total.MarksOnNotes, 0);
    EXPECT_EQ(total.MarksOnMarks, 0);
    EXPECT_EQ(total.SlurEndsAway, 0);
    EXPECT_EQ(total.SlurEndsPast, 0);
    EXPECT_EQ(total.SlursAcross, 0);
    EXPECT_EQ(total.SlursOnNotes, 0);
    EXPECT_EQ(total.GraceOnMain, 0);
    EXPECT_EQ(total.NotesOnSigns, 0);
    EXPECT_EQ(total.ShortSystems, 0);
    EXPECT_EQ(total.HairpinsOnDynamics, 0);
    EXPECT_EQ(total.HairpinsOnBeams, 0);
    EXPECT_EQ(total.ChordsOnChords, 0);
    EXPECT_EQ(total.ChordsOnNumbers, 0);
    EXPECT_EQ(total.ChordsOffLine, 0);
    EXPECT_EQ(total.RehearsalsOnNumbers, 0);
    EXPECT_EQ(total.ThinPages, 0);
    EXPECT_EQ(total.LoneSystemPages, 0);
    EXPECT_EQ(total.SystemsPastMargin, 0);
    EXPECT_EQ(total.PastPage, 0);
    EXPECT_EQ(total.TextsOnSystems, 0);
    EXPECT_EQ(total.SignsOnSigns, 0);
    EXPECT_EQ(total.RestsOnHeads, 0);
    EXPECT_EQ(total.SecondsInOneColumn, 0);
    EXPECT_EQ(total.HeadsDrawn, total.Heads);
    EXPECT_EQ(total.ChordSymbolsDrawn, total.ChordSymbols);
    EXPECT_EQ(total.NumbersOnNotes, 0);
    EXPECT_EQ(total.TupletsTwice, 0);
}

namespace {

// A measure of Count sixteenths (four divisions to the quarter), a sharp on
// every other one when Sharps; the first measure sets the time Beats/4.
std::string SixteenthsMeasure(int Number, int Count, int Beats, bool Sharps, const std::string& Before = {})
{
    std::string m = "<measure number=\"" + std::to_string(Number) + "\">" + Before;
    if (Number == 1)
        m += "<attributes><divisions>4</divisions><time><beats>" + std::to_string(Beats) +
            "</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
    static const char* const steps[] = {"C", "D", "E", "F", "G", "A", "B"};
    for (int k = 0; k < Count; ++k) {
        const bool sharp = Sharps && k % 2 == 1;
        m += std::string("<note><pitch><step>") + steps[k % 7] + "</step>" + (sharp ? "<alter>1</alter>" : "") +
            "<octave>5</octave></pitch><duration>1</duration><voice>1</voice><type>16th</type>" +
            (sharp ? "<accidental>sharp</accidental>" : "") + "</note>";
    }
    return m + "</measure>";
}

} // namespace

// Pages of files other programs wrote: a cadenza wider than its line stays
// on the page, squeezed; a file's systems keep their measures; titles and
// credits in Latin, Cyrillic and Greek letters (a part named in Hangul)
// stand above the first system.
TEST(EngravingCheck, FilesPagesKeepToThePage)
{
    {
        TCvScore s;
        OpenMusicXML(s, "cadenza", SixteenthsMeasure(1, 64, 16, true) + SixteenthsMeasure(2, 64, 16, false));
        const Engraving::TCounts n = Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-cadenza.png");
        EXPECT_EQ(n.PastPage, 0) << Row("cadenza", n);
        EXPECT_EQ(n.HeadsDrawn, 128) << Row("cadenza", n);
        ExpectInkApart(n, "cadenza");
    }
    {
        TCvScore s;
        std::string measures;
        for (int m = 1; m <= 8; ++m)
            measures += SixteenthsMeasure(m, 16, 4, false, m == 5 ? "<print new-system=\"yes\"/>" : "");
        OpenMusicXML(s, "file-systems", measures);
        const Engraving::TCounts n =
            Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-file-systems.png");
        EXPECT_EQ(n.Systems, 2) << Row("file systems", n);
        EXPECT_EQ(n.LoneMeasures, 0) << Row("file systems", n);
        ExpectInkApart(n, "file systems");
    }
    {
        TCvScore s;
        s.LoadFromFile(std::string(CV_TEST_DATA_DIR) + "/musicxml/credits-scripts.xml");
        const Engraving::TCounts n = Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-credits.png");
        EXPECT_EQ(n.TextsOnSystems, 0) << Row("credits", n);
        EXPECT_EQ(n.PastPage, 0) << Row("credits", n);
        ExpectInkApart(n, "credits");
    }
    {
        const std::string title =
            "<credit page=\"1\"><credit-words default-x=\"600\" default-y=\"1620\" "
            "justify=\"center\" valign=\"top\" font-size=\"22\">Barcarolle</credit-words></credit>";
        std::string violin, piano;
        for (int m = 1; m <= 8; ++m) violin += QuarterMeasure(m, "");
        for (int m = 1; m <= 24; ++m) piano += PianoMeasure(m, 1);
        const struct {
            const char* Name;
            std::string Credits, Measures;
        } cases[] = {
            // An epigraph of six lines hung from its last line at the left and
            // the composer at the right, both just above where the file's
            // first system stands: taller than the room the titles leave.
            {"epigraph",
             "<credit page=\"1\"><credit-words default-x=\"1120\" default-y=\"1400\" justify=\"right\" "
             "valign=\"bottom\">The Composer</credit-words></credit>"
             "<credit page=\"1\"><credit-words default-x=\"80\" default-y=\"1400\" justify=\"left\" "
             "valign=\"bottom\">\u00abLet us go down to the shore,\nwhere the waves\nwill kiss our feet,\n"
             "and the stars\nwill shine above us\u00bb.\n(The Poet)</credit-words></credit>",
             violin},
            // A piano's two staves: the composer hung from a line level with
            // the upper staff's lines reaches beside the lower staff, where
            // the system would close round it.
            {"composer-beside",
             "<credit page=\"1\"><credit-words default-x=\"1120\" default-y=\"1450\" justify=\"right\" "
             "valign=\"top\">The Composer</credit-words></credit>",
             piano},
        };
        for (const auto& c : cases) {
            TCvScore s;
            OpenMusicXML(s, c.Name, c.Measures, PageDefaults(1700) + title + c.Credits);
            const Engraving::TCounts n =
                Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-" + c.Name + ".png");
            EXPECT_EQ(n.TextsOnSystems, 0) << Row(c.Name, n);
            EXPECT_EQ(n.PastPage, 0) << Row(c.Name, n);
            ExpectInkApart(n, c.Name);
        }
    }
}

// A page the file's own break closes keeps its systems when the room
// between them gives the last one its place: the next page does not hold it
// alone. Five systems of two staves to a page, on pages of falling heights.
TEST(EngravingCheck, TheFilesPagesKeepTheirSystemsBySqueezing)
{
    std::string measures;
    for (int m = 1; m <= 40; ++m)
        measures += PianoMeasure(m, 4,
                                 m == 1 || m % 4 != 1 ? ""
                                     : m == 21        ? "<print new-page=\"yes\"/>"
                                                      : "<print new-system=\"yes\"/>");
    // Down to 1250 the gaps give the room; on lower pages each of the
    // file's pages takes two.
    for (const int height : {1400, 1300, 1250, 1150, 1000}) {
        TCvScore s;
        OpenMusicXML(s, "file-pages", measures, PageDefaults(height));
        const std::string name = "file's pages of " + std::to_string(height);
        const Engraving::TCounts n = Engraving::Check(
            s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-file-pages-" + std::to_string(height) + ".png");
        if (height >= 1250) EXPECT_EQ(n.Pages, 2) << Row(name, n);
        EXPECT_EQ(n.SystemsPastMargin, 0) << Row(name, n);
        ExpectInkApart(n, name);
    }
}

// A file's page of five systems on pages that hold four and a half even
// squeezed: the page gives up two of them, never its last one alone, so no
// page before the last holds one system; nothing meets or leaves the page.
TEST(EngravingCheck, TheFilesPageNeverLeavesItsLastSystemAlone)
{
    // Notes on ledger lines above the right hand and below the left ask
    // room between the systems; slurs of the right hand and hairpins of the
    // left reach from each odd measure into the next: what the system that
    // goes along placed on its first page is placed again on the next.
    auto wedge = [](const char* Type) {
        return std::string("<direction placement=\"below\"><direction-type><wedge type=\"") + Type +
            "\"/></direction-type><staff>2</staff></direction>";
    };
    std::string measures;
    for (int m = 1; m <= 40; ++m) {
        measures += "<measure number=\"" + std::to_string(m) + "\">";
        if (m > 1 && m % 4 == 1) measures += m == 21 ? "<print new-page=\"yes\"/>" : "<print new-system=\"yes\"/>";
        if (m == 1)
            measures += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                        "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                        "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
        for (int staff = 1; staff <= 2; ++staff) {
            if (staff == 2) measures += "<backup><duration>4</duration></backup>" + (m % 2 ? wedge("crescendo") : "");
            for (int k = 0; k < 4; ++k) {
                const bool starts = m % 2 == 1 && k == 2, stops = m % 2 == 0 && k == 1;
                const std::string slur = staff == 2 || !(starts || stops)
                    ? ""
                    : std::string("<notations><slur type=\"") + (starts ? "start" : "stop") + "\"/></notations>";
                measures += std::string("<note><pitch><step>") + (staff == 1 ? "A" : "E") + "</step><octave>" +
                    (staff == 1 ? (k % 2 ? "6" : "4") : (k % 2 ? "1" : "3")) +
                    "</octave></pitch><duration>1</duration><voice>" + std::to_string(staff) +
                    "</voice><type>quarter</type><staff>" + std::to_string(staff) + "</staff>" + slur + "</note>";
            }
            if (staff == 2 && m % 2 == 0) measures += wedge("stop");
        }
        measures += "</measure>";
    }
    for (const int height : {1400, 1350, 1300}) {
        TCvScore s;
        OpenMusicXML(s, "file-pages-tail", measures, PageDefaults(height));
        const std::string name = "five systems a page at " + std::to_string(height);
        const Engraving::TCounts n = Engraving::Check(
            s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-file-pages-tail-" + std::to_string(height) + ".png");
        EXPECT_EQ(n.LoneSystemPages, 0) << Row(name, n);
        EXPECT_EQ(n.NearEmptyPages, 0) << Row(name, n);
        EXPECT_LE(n.Pages, 4) << Row(name, n);
        EXPECT_EQ(n.SystemsPastMargin, 0) << Row(name, n);
        EXPECT_EQ(n.PastPage, 0) << Row(name, n);
        ExpectInkApart(n, name);
    }
}

// A file's page of six systems on a page that holds fewer at our own gaps
// between systems: the gaps give the room before a system moves on, so
// each of the file's pages stays one page, not two with the page the file
// breaks left holding what is over.
TEST(EngravingCheck, TheFilesPagesHoldTheirSystemsWhereTheGapsGiveTheRoom)
{
    std::string measures;
    for (int m = 1; m <= 48; ++m)
        measures += PianoMeasure(m, 4,
                                 m == 1 || m % 4 != 1 ? ""
                                     : m == 25        ? "<print new-page=\"yes\"/>"
                                                      : "<print new-system=\"yes\"/>");
    for (const int height : {1650, 1550, 1500}) {
        TCvScore s;
        OpenMusicXML(s, "file-pages-six", measures, PageDefaults(height));
        const std::string name = "six systems a page at " + std::to_string(height);
        const Engraving::TCounts n = Engraving::Check(
            s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-file-pages-six-" + std::to_string(height) + ".png");
        std::cout << Row(name, n) << ", pages " << n.Pages << "\n";
        EXPECT_EQ(n.Pages, 2) << Row(name, n);
        ExpectInkApart(n, name);
    }
}

// A file's page of six systems whose staves the file sets wide apart, on
// pages too low for them at the file's distances and the least room
// between the systems: the staves of the systems come closer, as their ink
// allows, before a system moves on, so each of the file's pages stays one.
TEST(EngravingCheck, TheFilesPagesHoldTheirSystemsByBringingTheStavesCloser)
{
    const std::string wide = "<staff-layout number=\"2\"><staff-distance>150</staff-distance></staff-layout>";
    std::string measures;
    for (int m = 1; m <= 48; ++m)
        measures += PianoMeasure(m, 4,
                                 m == 1           ? "<print>" + wide + "</print>"
                                     : m % 4 != 1 ? ""
                                     : m == 25    ? "<print new-page=\"yes\">" + wide + "</print>"
                                                  : "<print new-system=\"yes\">" + wide + "</print>");
    for (const int height : {1900, 1800}) {
        TCvScore s;
        OpenMusicXML(s, "file-pages-wide", measures, PageDefaults(height));
        const std::string name = "six wide systems a page at " + std::to_string(height);
        const Engraving::TCounts n = Engraving::Check(
            s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-file-pages-wide-" + std::to_string(height) + ".png");
        EXPECT_EQ(n.Pages, 2) << Row(name, n);
        EXPECT_EQ(n.SystemsPastMargin, 0) << Row(name, n);
        ExpectInkApart(n, name);
    }
}

// A file's page of six systems on a page that holds four even squeezed:
// the two left over go to the next page, and the file's break after them
// still ends that page; the file's next page of two systems and the one
// after it are pages of their own.
TEST(EngravingCheck, TheFilesPageBreakEndsThePageAfterAPageTheMusicFilled)
{
    std::string measures;
    for (int m = 1; m <= 48; ++m)
        measures += PianoMeasure(m, 4,
                                 m == 1 || m % 4 != 1     ? ""
                                     : m == 25 || m == 33 ? "<print new-page=\"yes\"/>"
                                                          : "<print new-system=\"yes\"/>");
    TCvScore s;
    OpenMusicXML(s, "file-pages-overflowed", measures, PageDefaults(1200));
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-file-pages-overflowed.png");
    ASSERT_EQ(n.Pages, 4) << Row("overflowed", n);
    auto systems = [&](int Page) { return static_cast<int>(s.PageRecords()[Page]->SystemCount); };
    auto first = [&](int Page) { return static_cast<int>(s.PageRecords()[Page]->Systems[0]->FirstMeasure); };
    auto last = [&](int Page) { return static_cast<int>(s.PageRecords()[Page]->LastMeasure); };
    EXPECT_EQ(systems(0), 4);
    // The two systems over, up to the file's break after measure 24.
    EXPECT_EQ(first(1), 16);
    EXPECT_EQ(last(1), 23);
    // The file's page of measures 25 to 32, then the rest.
    EXPECT_EQ(first(2), 24);
    EXPECT_EQ(last(2), 31);
    EXPECT_EQ(first(3), 32);
    EXPECT_EQ(systems(3), 4);
    EXPECT_EQ(n.ThinPages, 0) << Row("overflowed", n);
    ExpectInkApart(n, "overflowed");
}

// Triplets of the left hand whose brackets the file sets under the lower
// staff, and high notes of the right hand in the next system at the same x,
// the file's systems set close: the brackets, placed after the systems,
// were not in the room kept between them and met the next system's ledger
// lines.
TEST(EngravingCheck, TupletBracketsUnderASystemKeepClearOfTheNextSystem)
{
    auto note = [](const char* Step, int Octave, int Duration, const char* Type, int Staff, const std::string& More) {
        return std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
            "</octave></pitch><duration>" + std::to_string(Duration) + "</duration><voice>" + std::to_string(Staff) +
            "</voice><type>" + Type + "</type>" + More + "<staff>" + std::to_string(Staff) + "</staff></note>";
    };
    auto triplet = [&](int K) {
        static const char* steps[3] = {"A", "G", "F"};
        static const char* beams[3] = {"begin", "continue", "end"};
        std::string more = "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                           "</time-modification><stem>down</stem><beam number=\"1\">" +
            std::string(beams[K % 3]) + "</beam>";
        if (K % 3 != 1)
            more += std::string("<notations><tuplet type=\"") + (K % 3 == 0 ? "start" : "stop") +
                "\" bracket=\"yes\" placement=\"below\"/></notations>";
        return note(steps[K % 3], 3, 1, "eighth", 2, more);
    };
    const std::string backup = "<backup><duration>12</duration></backup>";
    const std::string close = "<system-layout><system-distance>10</system-distance></system-layout>";
    std::string measures;
    for (int m = 1; m <= 4; ++m) {
        measures += "<measure number=\"" + std::to_string(m) + "\">";
        if (m == 1)
            measures += "<print>" + close +
                "</print><attributes><divisions>3</divisions><time><beats>4</beats><beat-type>4</beat-type>"
                "</time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
        if (m == 3) measures += "<print new-system=\"yes\">" + close + "</print>";
        if (m <= 2) {
            measures += note("G", 4, 12, "whole", 1, "") + backup;
            for (int k = 0; k < 12; ++k) measures += triplet(k);
        } else {
            for (int k = 0; k < 4; ++k) measures += note("C", 7, 3, "quarter", 1, "");
            measures += backup + note("C", 3, 12, "whole", 2, "");
        }
        measures += "</measure>";
    }
    TCvScore s;
    OpenMusicXML(s, "tuplets-over-next-system", measures, PageDefaults(1700));
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-tuplets-over-next-system.png");
    ASSERT_EQ(n.Systems, 2) << Row("tuplets", n);
    EXPECT_EQ(n.SystemOverlaps, 0) << Row("tuplets", n);
    ExpectInkApart(n, "tuplets over the next system");
}

// A piano file of large staves (6.5 mm) with small system and staff
// distances, three systems a page by its own breaks: the right hand's notes
// stand on seven ledger lines under a slur and a text, the left hand's on
// five under them with a dynamic. Each system's ink keeps clear of the
// next system's (its staff lines included), and the first system of the
// second page keeps its text and slur on the page.
TEST(EngravingCheck, SystemsOfHighAndLowNotesKeepTheirInkApart)
{
    TCvScore score;
    score.LoadFromFile(std::string(CV_TEST_DATA_DIR) + "/musicxml/systems-high-and-low.xml");
    const Engraving::TCounts n =
        Engraving::Check(score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-systems-high-and-low.png");
    ASSERT_EQ(n.Pages, 2) << Row("high and low", n);
    ASSERT_EQ(n.Systems, 6) << Row("high and low", n);
    EXPECT_EQ(n.SystemOverlaps, 0) << Row("high and low", n);
    EXPECT_EQ(n.PastPage, 0) << Row("high and low", n);
}

// Where the dynamics and hairpins of a laid-out score stand: each one's box,
// its top and bottom from its staff's top line.
std::vector<int> DynamicsOnTheirStaves(TCvScore& Score)
{
    std::vector<int> at;
    for (const auto& page : Score.PageRecords())
        for (int k = 0; k < page->SystemCount; ++k)
            for (const TCvMeasureLayout* ml : page->Systems[k]->Measures)
                for (int e = 0; ml && e < ml->CalcCount; ++e) {
                    const TCvCalcItem& d = ml->CalcItems[e];
                    if (d.Item && d.Item->Kind() == ikDynamic && d.Row)
                        at.insert(at.end(),
                                  {d.Box.Left, d.Box.Top - d.Row->TopLine, d.Box.Right, d.Box.Bottom - d.Row->TopLine});
                }
    return at;
}

// The score stored in the native format and opened again.
std::unique_ptr<TCvScore> Reopened(TCvScore& Score)
{
    TMemoryStream stored;
    Score.WriteScoreStream(stored);
    TMemoryStream read(stored.TakeBytes());
    auto reopened = std::make_unique<TCvScore>();
    reopened->ReadScoreStream(read);
    return reopened;
}

// Real piano music (the piano corpus, written by another program with its
// own systems and pages): nothing is printed past the page, no system of
// one measure is cut from the file's system before it, and no page but the
// last holds one system of a page of the file's that holds more. Every file's
// counts (titles or credits on a system among them) and page count go to
// piano-report.txt, its first page to piano-<file>.png.
TEST(EngravingCheck, PianoCorpus)
{
    const fs::path folder = CvTest::CorpusFolder() / "piano";
    CV_NEED_CORPUS(folder);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".musicxml" &&
            (!std::getenv("CV_PIANO_ONLY") || entry.path().stem() == std::getenv("CV_PIANO_ONLY")))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::ofstream report(std::string(CV_TEST_OUTPUT_DIR) + "/piano-report.txt");
    Engraving::TCounts total;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        TCvScore score;
        score.LoadFromFile(file.string());
        const std::string name = file.stem().string();
        Engraving::TCounts n = Engraving::Check(score, std::string(CV_TEST_OUTPUT_DIR) + "/piano-" + name + ".png");
        report << Row(name, n) << ", pages " << n.Pages << "\n";
        for (const std::string& note : n.Notes) report << "    " << note << "\n";
        total += n;
    }
    total.PageFill.clear();
    report << Row("total", total) << "\n";
    std::cout << Row("total", total) << "\n";
    EXPECT_EQ(total.PastPage, 0);
    EXPECT_EQ(total.LoneMeasures, 0);
    EXPECT_EQ(total.LoneSystemPages, 0);
    EXPECT_EQ(total.SignsOnSigns, 0);
    EXPECT_EQ(total.RestsOnHeads, 0);
    EXPECT_EQ(total.SecondsInOneColumn, 0);
    EXPECT_EQ(total.NumbersOnNotes, 0);
    EXPECT_EQ(total.TupletsTwice, 0);
}

// Chords of a piano file with seconds: A3 B3 D4 E4 in the left hand (stems
// down), E4 F4 A4 in the right hand (stems up), G4 A4 C5 D5 across the
// middle line, and one whose stem the file gives against the rule: the two
// heads of each second stand on both sides of the stem, as the file is read.
TEST(EngravingCheck, SecondsInChordsStandOnBothSidesOfTheStem)
{
    auto chord = [](std::vector<std::pair<char, int>> Pitches, int Staff, const std::string& Stem = {}) {
        std::string notes;
        for (size_t k = 0; k < Pitches.size(); ++k)
            notes += std::string("<note>") + (k ? "<chord/>" : "") + "<pitch><step>" + Pitches[k].first +
                "</step><octave>" + std::to_string(Pitches[k].second) +
                "</octave></pitch><duration>1</duration><voice>" + std::to_string(Staff) +
                "</voice><type>quarter</type>" + Stem + "<staff>" + std::to_string(Staff) + "</staff></note>";
        return notes;
    };
    const std::string xml =
        R"(<measure number="1"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>)"
        R"(<staves>2</staves><clef number="1"><sign>G</sign><line>2</line></clef>)"
        R"(<clef number="2"><sign>F</sign><line>4</line></clef></attributes>)" +
        chord({{'E', 4}, {'F', 4}, {'A', 4}}, 1) + chord({{'G', 4}, {'A', 4}, {'C', 5}, {'D', 5}}, 1) +
        chord({{'C', 5}, {'D', 5}}, 1, "<stem>up</stem>") + chord({{'A', 4}, {'B', 4}}, 1, "<stem>down</stem>") +
        "<backup><duration>4</duration></backup>" + chord({{'A', 3}, {'B', 3}, {'D', 4}, {'E', 4}}, 2) +
        chord({{'B', 3}, {'A', 3}, {'E', 4}, {'D', 4}}, 2) + chord({{'A', 2}, {'B', 2}}, 2) +
        chord({{'F', 3}, {'G', 3}, {'A', 3}}, 2) + "</measure>";
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/engraving-seconds-in-chords.xml";
    std::ofstream(path, std::ios::binary)
        << R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><part-list>)"
        << R"(<score-part id="P1"><part-name>Piano</part-name></score-part></part-list><part id="P1">)" << xml
        << "</part></score-partwise>";
    TCvScore s;
    s.LoadFromFile(path);
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-seconds-in-chords.png");
    EXPECT_EQ(n.Seconds, 12) << Row("seconds", n);
    EXPECT_EQ(n.SecondsInOneColumn, 0) << Row("seconds", n);
    EXPECT_EQ(n.HeadsDrawn, 24);
}

// Every file of the piano corpus, stored in the native format once read and
// opened again, has its dynamics and hairpins where they stood by their
// staves.
TEST(EngravingCheck, ThePianoCorpusStoredReopensWithItsDynamicsWhereTheyStood)
{
    const fs::path folder = CvTest::CorpusFolder() / "piano";
    CV_NEED_CORPUS(folder);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".musicxml") continue;
        SCOPED_TRACE(entry.path().filename().string());
        TCvScore score;
        score.LoadFromFile(entry.path().string());
        const std::vector<int> imported = DynamicsOnTheirStaves(score);
        EXPECT_EQ(DynamicsOnTheirStaves(*Reopened(score)), imported);
        ++files;
    }
    EXPECT_GT(files, 0);
}

// A piano part whose right hand reaches low under its staff in one measure
// and whose left hand reaches high over its own in another: the hands' ink
// never stands at one x, so the staves keep the file's distance, closer than
// where the two reach at one place; no ink meets either way.
TEST(EngravingCheck, TheHandsStavesMeetOnlyWhereTheirInkStandsAtOneX)
{
    auto note = [](const char* Step, int Octave, int Staff) {
        return std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
            "</octave></pitch><duration>4</duration><voice>" + std::to_string(Staff) +
            "</voice><type>whole</type><staff>" + std::to_string(Staff) + "</staff></note>";
    };
    auto rest = [](int Staff) {
        return "<note><rest/><duration>4</duration><voice>" + std::to_string(Staff) +
            "</voice><type>whole</type><staff>" + std::to_string(Staff) + "</staff></note>";
    };
    const std::string backup = "<backup><duration>4</duration></backup>";
    const std::string attributes =
        "<print><staff-layout number=\"2\"><staff-distance>60</staff-distance></staff-layout></print>"
        "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
        "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
        "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
    // The right hand's F3 and the left hand's G4, four ledger lines out.
    const std::string apart = "<measure number=\"1\">" + attributes + note("F", 3, 1) + backup + rest(2) +
        "</measure><measure number=\"2\">" + rest(1) + backup + note("G", 4, 2) + "</measure>";
    const std::string together = "<measure number=\"1\">" + attributes + note("F", 3, 1) + backup + note("G", 4, 2) +
        "</measure><measure number=\"2\">" + rest(1) + backup + rest(2) + "</measure>";
    auto gap = [&](const std::string& Name, const std::string& Measures) {
        TCvScore s;
        const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/" + Name + ".xml";
        std::ofstream(path, std::ios::binary)
            << R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><part-list>)"
            << R"(<score-part id="P1"><part-name>Piano</part-name></score-part></part-list><part id="P1">)" << Measures
            << "</part></score-partwise>";
        s.LoadFromFile(path);
        const Engraving::TCounts n = Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/" + Name + ".png");
        ExpectInkApart(n, Name);
        const TCvLayoutPage& page = *s.PageRecords()[0];
        EXPECT_GE(page.RowCount, 2) << Name;
        return page.RowCount < 2 ? 0 : page.Rows[1]->TopLine - page.Rows[0]->BottomLine;
    };
    const int separate = gap("hands-apart", apart);
    const int meeting = gap("hands-together", together);
    EXPECT_LT(separate, meeting);
    // The file's 60 tenths of 7 mm to 40 (1.05 cm), in eighths of a pixel.
    EXPECT_LE(separate, static_cast<int>(std::lround(60 * 7 / 40.0 * 96 / 25.4)) * 8 + 8);
}

// The same with ink that spans: a slur under the right hand's low notes, or
// a hairpin the file sets low under its staff, in one measure, and a chord
// symbol over the left hand in the same measure or the next. Apart, the
// staves stand closer than together, and no ink meets either way.
TEST(EngravingCheck, SpanningInkOfTheHandsMeetsOnlyWhereItStandsAtOneX)
{
    const std::string attributes =
        "<print><staff-layout number=\"2\"><staff-distance>60</staff-distance></staff-layout></print>"
        "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
        "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
        "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
    // Two half notes of the right hand on F3, slurred or not.
    auto right = [](bool Slur) {
        std::string notes;
        for (const char* type : {"start", "stop"})
            notes += std::string("<note><pitch><step>F</step><octave>3</octave></pitch><duration>2</duration>"
                                 "<voice>1</voice><type>half</type><stem>up</stem><staff>1</staff>") +
                (Slur ? std::string("<notations><slur number=\"1\" type=\"") + type + "\"/></notations>" : "") +
                "</note>";
        return notes;
    };
    const std::string wedge = "<direction placement=\"below\"><direction-type><wedge type=\"crescendo\" "
                              "default-y=\"-80\"/></direction-type><staff>1</staff></direction>";
    const std::string wedgeEnd = "<direction><direction-type><wedge type=\"stop\"/></direction-type>"
                                 "<staff>1</staff></direction>";
    const std::string backup = "<backup><duration>4</duration></backup>";
    const std::string chord =
        "<harmony><root><root-step>C</root-step></root><kind>major</kind><staff>2</staff></harmony>";
    const std::string left = "<note><pitch><step>C</step><octave>3</octave></pitch><duration>4</duration>"
                             "<voice>2</voice><type>whole</type><staff>2</staff></note>";
    struct TCase {
        const char* Name;
        bool Slur;
    };
    for (const TCase& c : {TCase{"slur", true}, TCase{"hairpin", false}}) {
        const std::string upper = c.Slur ? right(true) : wedge + right(false) + wedgeEnd;
        const std::string plain = right(false);
        const std::string apart = "<measure number=\"1\">" + attributes + upper + backup + left +
            "</measure><measure number=\"2\">" + plain + backup + chord + left + "</measure>";
        const std::string together = "<measure number=\"1\">" + attributes + upper + backup + chord + left +
            "</measure><measure number=\"2\">" + plain + backup + left + "</measure>";
        auto gap = [&](const std::string& Name, const std::string& Measures) {
            TCvScore s;
            const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/" + Name + ".xml";
            std::ofstream(path, std::ios::binary)
                << R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><part-list>)"
                << R"(<score-part id="P1"><part-name>Piano</part-name></score-part></part-list><part id="P1">)"
                << Measures << "</part></score-partwise>";
            s.LoadFromFile(path);
            const Engraving::TCounts n = Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/" + Name + ".png");
            ExpectInkApart(n, Name);
            const TCvLayoutPage& page = *s.PageRecords()[0];
            EXPECT_GE(page.RowCount, 2) << Name;
            return page.RowCount < 2 ? 0 : page.Rows[1]->TopLine - page.Rows[0]->BottomLine;
        };
        const int separate = gap(std::string("hands-") + c.Name + "-apart", apart);
        const int meeting = gap(std::string("hands-") + c.Name + "-together", together);
        EXPECT_LT(separate, meeting) << c.Name;
    }
}

// A dynamic the file sets above the lower staff of a piano part, raised
// from there, over rests of that staff at its place: it stands between the
// staves, below the upper one's notes and above the lower one's rests.
TEST(EngravingCheck, DynamicsAboveTheLowerStaffStandBetweenTheStaves)
{
    auto note = [](const char* Step, int Octave, int Voice, const char* Type, int Duration) {
        return std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
            "</octave></pitch><duration>" + std::to_string(Duration) + "</duration><voice>" + std::to_string(Voice) +
            "</voice><type>" + Type + "</type><staff>" + (Voice < 5 ? "1" : "2") + "</staff></note>";
    };
    // A rest shown on Step and Octave.
    auto rest = [](int Voice, const char* Step, int Octave) {
        return std::string("<note><rest><display-step>") + Step + "</display-step><display-octave>" +
            std::to_string(Octave) + "</display-octave></rest><duration>1</duration><voice>" + std::to_string(Voice) +
            "</voice><type>quarter</type><staff>2</staff></note>";
    };
    std::string m;
    for (int k = 1; k <= 4; ++k) {
        m += "<measure number=\"" + std::to_string(k) + "\">";
        if (k == 1)
            m += "<attributes><divisions>1</divisions><time><beats>3</beats><beat-type>4</beat-type></time>"
                 "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\">"
                 "<sign>F</sign><line>4</line></clef></attributes>";
        m += note("E", 4, 1, "quarter", 1) + note("F", 4, 1, "quarter", 1) + note("G", 4, 1, "quarter", 1);
        m += "<backup><duration>3</duration></backup>";
        m += "<direction placement=\"above\"><direction-type><dynamics relative-x=\"8.08\" relative-y=\"24.25\">"
             "<p/></dynamics></direction-type><staff>2</staff></direction>";
        // Two voices in the lower staff, each with a rest at the dynamic's place.
        m += rest(5, "E", 2) + note("E", 3, 5, "half", 2);
        m += "<backup><duration>3</duration></backup>" + rest(6, "C", 4) + note("D", 3, 6, "quarter", 1) +
            note("C", 3, 6, "quarter", 1) + "</measure>";
    }
    TCvScore s;
    // A line space of a sixth of an inch and less: the sign is nearly three spaces high.
    OpenMusicXML(s, "dynamic-between-staves", m,
                 "<defaults><scaling><millimeters>4.656</millimeters><tenths>40</tenths></scaling></defaults>");
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-dynamic-between-staves.png");
    const TCvLayoutPage& page = *s.PageRecords()[0];
    int dynamics = 0;
    for (int k = 0; k < page.SystemCount; ++k)
        for (const TCvMeasureLayout* ml : page.Systems[k]->Measures)
            for (int e = 0; ml && e < ml->CalcCount; ++e) {
                const TCvCalcItem& c = ml->CalcItems[e];
                if (!c.Item || c.Role != prItem || c.Item->Kind() != ikDynamic || !c.Row) continue;
                ++dynamics;
                const TCvLayoutRow& lower = *c.Row;
                ASSERT_GT(lower.RowIndex, 0);
                const TCvLayoutRow& upper = *page.Rows[lower.RowIndex - 1];
                EXPECT_GT(c.Box.Top, upper.BottomLine);
                EXPECT_LT(c.Box.Bottom, lower.TopLine);
                // Clear of the rests at its place.
                for (int r = 0; r < ml->CalcCount; ++r) {
                    const TCvCalcItem& o = ml->CalcItems[r];
                    if (o.Item && o.Role == prItem && o.Item->Kind() == ikPause && o.Row == c.Row &&
                        o.Box.Left < c.Box.Right && c.Box.Left < o.Box.Right)
                        EXPECT_TRUE(o.Box.Bottom <= c.Box.Top || c.Box.Bottom <= o.Box.Top)
                            << "rest " << o.Box.Top << ".." << o.Box.Bottom << ", dynamic " << c.Box.Top << ".."
                            << c.Box.Bottom;
                }
            }
    EXPECT_EQ(dynamics, 4);
    ExpectInkApart(n, "dynamic between the staves");
}

// Texts of a piano piece's directions stand on the side of their staff that
// the file places them, whatever heights it gives them (in decimals, or on
// the other side): under the right hand, between the hands; over it; under
// the left hand.
TEST(EngravingCheck, DirectionTextsStandOnTheSideTheFilePlacesThem)
{
    struct TCase {
        const char* Text;
        const char* Placement;
        const char* Heights; // the words' attributes
        int Staff;
    };
    const TCase cases[] = {
        {"poco a poco", "below", R"(default-y="-40.00" relative-x="-18.41" relative-y="-29.71")", 1},
        {"cresc.", "below", R"(default-y="-88.05")", 1},
        {"dolce", "below", R"(default-y="10")", 1},
        {"espress.", "above", R"(default-y="-60")", 1},
        {"una corda", "below", R"(default-y="-40.00" relative-y="-45.63")", 2},
    };
    auto note = [](const char* Step, int Octave, int Staff, const char* Stem, bool Chord) {
        return std::string("<note>") + (Chord ? "<chord/>" : "") + "<pitch><step>" + Step + "</step><octave>" +
            std::to_string(Octave) + "</octave></pitch><duration>1</duration><voice>" + std::to_string(Staff) +
            "</voice><type>quarter</type><stem>" + Stem + "</stem><staff>" + std::to_string(Staff) + "</staff></note>";
    };
    std::string m;
    int number = 0;
    for (const TCase& c : cases) {
        m += "<measure number=\"" + std::to_string(++number) + "\">";
        if (number == 1)
            m += "<attributes><divisions>1</divisions><time><beats>2</beats><beat-type>4</beat-type></time>"
                 "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\">"
                 "<sign>F</sign><line>4</line></clef></attributes>";
        m += std::string("<direction placement=\"") + c.Placement + "\"><direction-type><words " + c.Heights + ">" +
            c.Text + "</words></direction-type><staff>" + std::to_string(c.Staff) + "</staff></direction>";
        // Under the right hand, a hairpin at "cresc." and a dynamic at "dolce", where the text stands.
        const std::string text = c.Text;
        const std::string under = "<direction placement=\"below\"><direction-type>";
        if (text == "cresc.") m += under + "<wedge type=\"crescendo\"/></direction-type><staff>1</staff></direction>";
        if (text == "dolce") m += under + "<dynamics><p/></dynamics></direction-type><staff>1</staff></direction>";
        for (int k = 0; k < 2; ++k) m += note("C", 5, 1, "down", false) + note("E", 5, 1, "down", true);
        if (text == "cresc.") m += under + "<wedge type=\"stop\"/></direction-type><staff>1</staff></direction>";
        m += "<backup><duration>2</duration></backup>" + note("C", 3, 2, "up", false) + note("G", 2, 2, "up", false);
        m += "</measure>";
    }
    TCvScore s;
    OpenMusicXML(s, "direction-sides", m);
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-direction-sides.png");
    EXPECT_EQ(n.MarksOnMarks, 0);
    EXPECT_EQ(n.MarksOnNotes, 0);
    std::set<std::string> seen;
    const TCvLayoutPage& page = *s.PageRecords()[0];
    for (int k = 0; k < page.SystemCount; ++k)
        for (const TCvMeasureLayout* ml : page.Systems[k]->Measures)
            for (int e = 0; ml && e < ml->CalcCount; ++e) {
                const TCvCalcItem& t = ml->CalcItems[e];
                if (!t.Item || t.Role != prItem || t.Item->Kind() != ikInscription || !t.Row) continue;
                const auto& lines = static_cast<const TCvLyric&>(*t.Item).Lines();
                ASSERT_FALSE(lines.empty());
                const TCase* c = nullptr;
                for (const TCase& k : cases)
                    if (lines[0] == k.Text) c = &k;
                ASSERT_NE(c, nullptr) << lines[0];
                SCOPED_TRACE(c->Text);
                seen.insert(c->Text);
                const TCvLayoutRow& row = *t.Row;
                EXPECT_EQ(row.RowIndex - page.Systems[k]->FirstRow, c->Staff - 1);
                if (std::string(c->Placement) == "above") {
                    EXPECT_LT(t.Box.Bottom, row.TopLine);
                } else {
                    EXPECT_GT(t.Box.Top, row.BottomLine);
                    if (c->Staff == 1) EXPECT_LT(t.Box.Bottom, page.Rows[row.RowIndex + 1]->TopLine);
                }
            }
    EXPECT_EQ(seen.size(), std::size(cases));
}

// Texts over a staff stand at least half a line space over the notes,
// stems and beams under them: a tempo's words over the first beamed notes,
// a word over the middle of a rising beam whose ends reach past it.
TEST(EngravingCheck, TextsOverTheStaffClearItsBeamsAndStems)
{
    auto eighth = [](const char* Step, int Octave, const char* Beam) {
        return std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
            "</octave></pitch><duration>1</duration><voice>1</voice><type>eighth</type><stem>up</stem>"
            "<beam number=\"1\">" +
            Beam + "</beam></note>";
    };
    auto words = [](const char* Text, const char* Heights) {
        return std::string("<direction placement=\"above\"><direction-type><words font-weight=\"bold\" "
                           "font-size=\"12.2776\" ") +
            Heights + ">" + Text + "</words></direction-type></direction>";
    };
    std::string m = "<measure number=\"1\"><attributes><divisions>2</divisions><time><beats>2</beats>"
                    "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
    m += words("Allegro vivace", R"(default-y="2.10" relative-y="40.00")") +
        "<note><rest/><duration>1</duration><voice>1</voice><type>eighth</type></note>" + eighth("G", 5, "begin") +
        eighth("A", 5, "continue") + eighth("C", 6, "end") + "</measure><measure number=\"2\">";
    m += eighth("C", 5, "begin") +
        "<direction placement=\"above\"><direction-type><words>dolce</words>"
        "</direction-type></direction>" +
        eighth("E", 5, "continue") + eighth("G", 5, "continue") + eighth("D", 6, "end") + "</measure>";
    TCvScore s;
    OpenMusicXML(s, "texts-over-beams", m);
    std::vector<Engraving::TInk> inks;
    Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-texts-over-beams.png", 200, &inks);
    std::vector<int> lines;
    for (const Engraving::TInk& ink : inks)
        if (!ink.Element && ink.Horizontal) lines.push_back((ink.Box.Top + ink.Box.Bottom) / 2);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    ASSERT_EQ(lines.size(), 5u);
    const double space = (lines[4] - lines[0]) / 4.0;
    std::map<const TCvCalcItem*, TRect> texts;
    for (const Engraving::TInk& ink : inks)
        if (Engraving::KindOf(ink.Element) == ikInscription) {
            auto [at, added] = texts.try_emplace(ink.Element, ink.Box);
            if (!added)
                at->second = {std::min(at->second.Left, ink.Box.Left), std::min(at->second.Top, ink.Box.Top),
                              std::max(at->second.Right, ink.Box.Right), std::max(at->second.Bottom, ink.Box.Bottom)};
        }
    ASSERT_EQ(texts.size(), 2u);
    for (const auto& [element, t] : texts) {
        SCOPED_TRACE(static_cast<const TCvLyric&>(*element->Item).Lines().front());
        int met = 0;
        for (const Engraving::TInk& ink : inks) {
            const TCvCalcItem* e = ink.Element;
            const bool note = e && (e->Role == prStem || e->Role == prBeam || Engraving::KindOf(e) == ikNote);
            if (!note || ink.Box.Right <= t.Left || t.Right <= ink.Box.Left) continue;
            ++met;
            EXPECT_GE(ink.Box.Top - t.Bottom, space / 2 - 1) << "ink at " << ink.Box.Left << ".." << ink.Box.Right;
        }
        EXPECT_GT(met, 0);
    }
}

// Words under or over a staff, set by the file where a slur or a tuplet of
// their staff stands, move away from the staff until clear of it: a slur
// under the notes under words below the staff, one over the notes under
// words above it, a triplet's number and a bracketed one under the staff.
TEST(EngravingCheck, TextsClearTheSlursAndTupletsOfTheirStaff)
{
    struct TCase {
        const char* Text;
        const char* Placement; // of the words, the slur and the tuplet
        const char* Height;    // the words' default-y
        const char* Steps;     // the three notes, in the fourth octave below the staff's middle, else the fifth
        bool Triplet;          // three eighths under a tuplet on their stems' side, else quarters under a slur
        bool Bracket;
    };
    const TCase cases[] = {
        {"dolce", "below", "-35", "EFG", false, false},
        {"espress.", "above", "12", "DEF", false, false},
        {"una corda", "below", "-68", "GAB", true, false},
        {"poco rit.", "below", "-68", "GAB", true, true},
    };
    std::string m;
    int number = 0;
    for (const TCase& c : cases) {
        const bool below = std::string(c.Placement) == "below";
        m += "<measure number=\"" + std::to_string(++number) + "\">";
        if (number == 1)
            m += "<attributes><divisions>3</divisions><time><beats>3</beats><beat-type>4</beat-type></time>"
                 "<clef><sign>G</sign><line>2</line></clef></attributes>";
        m += std::string("<direction placement=\"") + c.Placement + "\"><direction-type><words default-y=\"" +
            c.Height + "\">" + c.Text + "</words></direction-type></direction>";
        for (int k = 0; k < 3; ++k) {
            const std::string step(1, c.Steps[k]);
            const int octave = below ? 4 : 5;
            std::string n = "<note><pitch><step>" + step + "</step><octave>" + std::to_string(octave) +
                "</octave></pitch><duration>" + (c.Triplet ? "1" : "3") + "</duration><voice>1</voice><type>" +
                (c.Triplet ? "eighth" : "quarter") + "</type>";
            if (c.Triplet)
                n += "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                     "</time-modification>";
            n += std::string("<stem>") + (below != c.Triplet ? "up" : "down") + "</stem>";
            if (c.Triplet)
                n += std::string("<beam number=\"1\">") + (k == 0 ? "begin" : k == 1 ? "continue" : "end") + "</beam>";
            if (k != 1) {
                const std::string type = k == 0 ? "start" : "stop";
                n += "<notations>" +
                    (c.Triplet ? "<tuplet type=\"" + type + "\" bracket=\"" + (c.Bracket ? "yes" : "no") + "\""
                               : "<slur type=\"" + type + "\" number=\"1\"") +
                    (k == 0 ? std::string(" placement=\"") + c.Placement + "\"" : std::string()) + "/></notations>";
            }
            m += n + "</note>";
        }
        if (c.Triplet)
            m += "<note><pitch><step>C</step><octave>5</octave></pitch><duration>6</duration><voice>1</voice>"
                 "<type>half</type></note>";
        m += "</measure>";
    }
    TCvScore s;
    OpenMusicXML(s, "texts-on-slurs-and-tuplets", m);
    std::vector<Engraving::TInk> inks;
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-texts-on-slurs-and-tuplets.png", 200, &inks);
    EXPECT_EQ(n.TextsOnSlurs, 0) << Row("texts on slurs and tuplets", n);
    EXPECT_EQ(n.MarksOnMarks, 0) << Row("texts on slurs and tuplets", n);
    std::set<std::string> seen;
    for (const Engraving::TInk& text : inks) {
        if (Engraving::KindOf(text.Element) != ikInscription) continue;
        const std::string words = static_cast<const TCvLyric&>(*text.Element->Item).Lines().front();
        SCOPED_TRACE(words);
        const TRect t = Engraving::Grow(text.Box, -1);
        const int measure = text.Element->Layout->Index;
        for (const Engraving::TInk& ink : inks) {
            const int kind = Engraving::KindOf(ink.Element);
            if ((kind != ikSlur && kind != ikTuplet) || ink.Element->Layout->Index != measure) continue;
            // The slur or tuplet stands under or over the words.
            if (ink.Box.Right > t.Left && t.Right > ink.Box.Left) seen.insert(words);
            bool on = kind == ikTuplet ? Engraving::Meets(t, Engraving::Grow(ink.Box, -1)) : false;
            for (size_t k = 0; k + 1 < ink.Outline.size(); ++k)
                on = on || Engraving::SegmentMeets(ink.Outline[k], ink.Outline[k + 1], t);
            EXPECT_FALSE(on) << (kind == ikSlur ? "slur" : "tuplet") << " ink at " << ink.Box.Left << "," << ink.Box.Top
                             << ".." << ink.Box.Right << "," << ink.Box.Bottom << ", the words at " << t.Left << ","
                             << t.Top << ".." << t.Right << "," << t.Bottom;
        }
    }
    EXPECT_EQ(seen.size(), std::size(cases));
}

// A piano whose file sets a dynamic and a hairpin of the right hand six line
// spaces under its staff, over notes in the staff or down to two ledger
// lines: between the hands they rise close under the right hand's ink (a
// line space under the staff at least), clear of the notes, as the staves
// may come together there.
TEST(EngravingCheck, DynamicsBetweenTheHandsStandCloseUnderTheirStaff)
{
    const std::string attributes =
        "<print><staff-layout number=\"2\"><staff-distance>160</staff-distance></staff-layout></print>"
        "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
        "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
        "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
    const std::string deep = "default-y=\"-40\" relative-y=\"-60\"";
    auto notes = [](const char* Step, int Octave) {
        std::string m;
        for (int k = 0; k < 4; ++k)
            m += std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
                "</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type><stem>up</stem>"
                "<staff>1</staff></note>";
        return m +
            "<backup><duration>4</duration></backup><note><pitch><step>C</step><octave>3</octave></pitch>"
            "<duration>4</duration><voice>5</voice><type>whole</type><staff>2</staff></note>";
    };
    struct TCase {
        const char* Name;
        const char* Step;
        int Octave;
        double Spaces; // the deepest the marks' tops stand under the bottom line
        bool Small;    // a file's staff of 4.72 mm: the score's scale 74 %
    };
    for (const TCase& c :
         {TCase{"dynamics-close-in-staff", "G", 4, 1.5, false}, TCase{"dynamics-close-ledger", "A", 3, 3.5, false},
          TCase{"dynamics-close-small-staff", "G", 4, 1.5, true}}) {
        const std::string m1 = "<measure number=\"1\">" + attributes +
            "<direction placement=\"below\"><direction-type><dynamics " + deep +
            "><p/></dynamics></direction-type><staff>1</staff></direction>" + notes(c.Step, c.Octave) + "</measure>";
        const std::string m2 = "<measure number=\"2\"><direction placement=\"below\"><direction-type>"
                               "<wedge type=\"crescendo\" " +
            deep + "/></direction-type><staff>1</staff></direction>" + notes(c.Step, c.Octave) +
            "<direction><direction-type><wedge type=\"stop\"/></direction-type><staff>1</staff></direction>"
            "</measure>";
        TCvScore s;
        OpenMusicXML(s, c.Name, m1 + m2,
                     c.Small ? "<defaults><scaling><millimeters>4.72</millimeters><tenths>40</tenths></scaling>"
                               "</defaults>"
                             : "");
        const Engraving::TCounts n = Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/" + c.Name + ".png");
        ExpectInkApart(n, c.Name);
        const TCvLayoutPage& page = *s.PageRecords()[0];
        int marks = 0;
        for (int k = 0; k < page.SystemCount; ++k)
            for (const TCvMeasureLayout* ml : page.Systems[k]->Measures)
                for (int e = 0; ml && e < ml->CalcCount; ++e) {
                    const TCvCalcItem& d = ml->CalcItems[e];
                    if (!d.Item || d.Role != prItem || d.Item->Kind() != ikDynamic || !d.Row) continue;
                    ++marks;
                    // The staff's lines stand the row's line space apart, in
                    // whole pixels at 100 %.
                    const TCvLayoutRow& upper = *d.Row;
                    const double space = upper.LineSpace;
                    const double under = (d.Box.Top - upper.TopLine - 4 * space) / space;
                    EXPECT_GE(under, 0.5) << c.Name << " value " << int(d.Item->GetU8(MarkBlock::Value));
                    EXPECT_LE(under, c.Spaces) << c.Name << " value " << int(d.Item->GetU8(MarkBlock::Value));
                    // Under the notes of its staff where it stands.
                    for (int r = 0; r < ml->CalcCount; ++r) {
                        const TCvCalcItem& o = ml->CalcItems[r];
                        if (o.Item && o.Item->Kind() == ikNote && (o.Role == prItem || o.Role == prStem) &&
                            o.Row == d.Row && o.Box.Left < d.Box.Right && d.Box.Left < o.Box.Right)
                            EXPECT_LE(o.Box.Bottom, d.Box.Top) << c.Name;
                    }
                }
        EXPECT_EQ(marks, 2) << c.Name;
        // Stored and opened again, the marks and the staves stand where they stood.
        const std::unique_ptr<TCvScore> reopened = Reopened(s);
        EXPECT_EQ(DynamicsOnTheirStaves(*reopened), DynamicsOnTheirStaves(s)) << c.Name;
        const TCvLayoutPage& again = *reopened->PageRecords()[0];
        ASSERT_EQ(again.RowCount, page.RowCount) << c.Name;
        for (int r = 0; r < page.RowCount; ++r) EXPECT_EQ(again.Rows[r]->TopLine, page.Rows[r]->TopLine) << c.Name;
        // The hairpin, which the file set deeper, set deeper again by hand
        // stands where its offset puts it, before and after the store.
        for (TCvScore* score : {&s, reopened.get()}) {
            TCvItem* hairpin = nullptr;
            for (TCvItem* item : score->GetPiece(0)->GetPart(0)->GetMeasure(1)->Items())
                if (item->Kind() == ikDynamic) hairpin = item;
            ASSERT_NE(hairpin, nullptr);
            auto depth = [&] { return hairpin->Placement()->Box.Top - hairpin->Placement()->Row->TopLine; };
            const int before = depth();
            constexpr int Deeper = 3 * 48;
            hairpin->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(hairpin->GetI16(MarkBlock::OffsetY) + Deeper));
            score->Recalculate(0);
            EXPECT_NEAR(depth(), before + Deeper * score->Scale() / 100.0, 1) << c.Name;
        }
    }
}

// Staccatos and accents on chords an octave wide, stems up and down, the
// stem's note written first or last, at two line spaces: each mark stands
// beyond the chord's outermost head on its side, off the other heads.
TEST(EngravingCheck, ChordMarksClearEveryHead)
{
    // A chord of E4, A4 and E5 (B3 to B4 with Low), its notations on the first note.
    auto chord = [](const char* Stem, const char* Marks, bool Low, bool TopFirst) {
        const char* steps[3][2] = {{"E", "4"}, {"A", "4"}, {"E", "5"}};
        std::string c;
        for (int k = 0; k < 3; ++k) {
            const int n = TopFirst ? 2 - k : k;
            c += std::string("<note>") + (k ? "<chord/>" : "") + "<pitch><step>" + (Low ? "B" : steps[n][0]) +
                "</step><octave>" + std::to_string((Low ? 3 : 4) + (n > 1 ? 1 : 0) + (steps[n][1][0] - '4')) +
                "</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type><stem>" + Stem + "</stem>" +
                (k ? "" : std::string("<notations><articulations>") + Marks + "</articulations></notations>") +
                "</note>";
        }
        return c;
    };
    std::string m;
    for (int k = 1; k <= 4; ++k) {
        m += "<measure number=\"" + std::to_string(k) + "\">";
        if (k == 1)
            m += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                 "<clef><sign>G</sign><line>2</line></clef></attributes>";
        m += chord("down", "<staccato/>", k > 2, false) + chord("down", "<accent/>", k > 2, true) +
            chord("up", "<staccato/>", k > 2, true) + chord("up", "<accent/><staccato/>", k > 2, false);
        m += "</measure>";
    }
    // At the default line space and at one smaller than the glyphs' size.
    for (const char* space : {"",
                              "<defaults><scaling><millimeters>4.656</millimeters><tenths>40</tenths></scaling>"
                              "</defaults>"}) {
        SCOPED_TRACE(*space ? "small line space" : "default line space");
        TCvScore s;
        OpenMusicXML(s, "chord-marks", m, space);
        const Engraving::TCounts n = Engraving::Check(
            s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-chord-marks" + (*space ? "-small" : "") + ".png");
        int marks = 0;
        const TCvLayoutPage& page = *s.PageRecords()[0];
        for (int k = 0; k < page.SystemCount; ++k)
            for (const TCvMeasureLayout* ml : page.Systems[k]->Measures)
                for (int e = 0; ml && e < ml->CalcCount; ++e)
                    if (const TCvItem* item = ml->CalcItems[e].Item; item && ml->CalcItems[e].Role == prItem)
                        marks += item->Kind() == ikStaccato || item->Kind() == ikAccent;
        EXPECT_EQ(marks, 20);
        ExpectInkApart(n, "chord marks");
    }
}

namespace {

// Where a case's mark should stand: beside its heads, past its stem's end,
// or out of the staff beside the heads.
enum class TAt { Head, StemEnd, OutOfStaff };

struct TArticulationCase {
    const char* What;
    int Staff;           // 1 the right hand's treble, 2 the left hand's bass staff
    const char* Pitches; // the chord, lowest first: "C4 E4 G4"
    const char* Stem;
    const char* Marks; // the articulations element's content
    int Voices;        // voices in the staff: the case's note is of the first (1) or second (2)
    bool Above;
    TAt At;
};

// A measure of the case's note (its voice's quarter at the measure's start)
// and rests; in a staff of two voices the other voice has a note as well,
// stems apart.
std::string ArticulationMeasure(int Number, const TArticulationCase& C)
{
    auto pitch = [](const std::string& P) {
        return "<pitch><step>" + P.substr(0, 1) + "</step><octave>" + P.substr(1) + "</octave></pitch>";
    };
    auto notes = [&](const std::string& Pitches, const char* Stem, const char* Marks, int Voice, int Staff) {
        std::string m, rest = Pitches;
        for (bool first = true; !rest.empty(); first = false) {
            const size_t cut = rest.find(' ');
            const std::string p = rest.substr(0, cut);
            rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
            m += std::string("<note>") + (first ? "" : "<chord/>") + pitch(p) + "<duration>1</duration><voice>" +
                std::to_string(Voice) + "</voice><type>quarter</type><stem>" + Stem + "</stem><staff>" +
                std::to_string(Staff) + "</staff>" +
                (first && *Marks ? std::string("<notations><articulations>") + Marks + "</articulations></notations>"
                                 : "") +
                "</note>";
        }
        for (int k = 0; k < 3; ++k)
            m += "<note><rest/><duration>1</duration><voice>" + std::to_string(Voice) +
                "</voice><type>quarter</type><staff>" + std::to_string(Staff) + "</staff></note>";
        return m;
    };
    auto whole = [](int Voice, int Staff) {
        return "<note><rest/><duration>4</duration><voice>" + std::to_string(Voice) +
            "</voice><type>whole</type><staff>" + std::to_string(Staff) + "</staff></note>";
    };
    const std::string backup = "<backup><duration>4</duration></backup>";
    std::string m = "<measure number=\"" + std::to_string(Number) + "\">";
    if (Number == 1)
        m += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
             "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
             "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
    const int first = C.Staff == 1 ? 1 : 5;
    const int voice = first + (C.Voices == 2 && !C.Above ? 1 : 0);
    m += notes(C.Pitches, C.Stem, C.Marks, voice, C.Staff);
    if (C.Voices == 2)
        m += backup +
            notes(C.Staff == 1 ? (C.Above ? "D4" : "A5") : (C.Above ? "G2" : "A3"), C.Above ? "down" : "up", "",
                  C.Above ? first + 1 : first, C.Staff);
    m += backup + whole(C.Staff == 1 ? 5 : 1, C.Staff == 1 ? 2 : 1);
    return m + "</measure>";
}

} // namespace

// Staccatos, tenutos and accents read from a piano piece stand as a pianist
// expects, at every line space: on the heads' side about a space from the
// head, a dot or line inside the staff in a space, centred on its head; in a
// staff of two voices past the stem's end; on the side the file places them,
// whatever offsets it gives; an accent at a head inside the staff just
// outside it; a chord's one dot beyond its outermost head.
TEST(EngravingCheck, ArticulationsStandAtTheirHeads)
{
    const TArticulationCase cases[] = {
        {"staccato under a stem-up head on a line", 1, "G4", "up", "<staccato/>", 1, false, TAt::Head},
        {"staccato over a stem-down head in a space", 1, "C5", "down", "<staccato/>", 1, true, TAt::Head},
        {"staccato under a stem-up head in a space", 1, "A4", "up", "<staccato/>", 1, false, TAt::Head},
        {"staccato over the top line's head", 1, "F5", "down", "<staccato/>", 1, true, TAt::Head},
        {"staccato under a chord, stem up", 1, "C4 E4 G4", "up", "<staccato/>", 1, false, TAt::Head},
        {"staccato over a chord, stem down", 1, "D5 F5 A5", "down", "<staccato/>", 1, true, TAt::Head},
        {"tenuto over a stem-down head", 1, "B4", "down", "<tenuto/>", 1, true, TAt::Head},
        {"tenuto under a stem-up head", 1, "A4", "up", "<tenuto/>", 1, false, TAt::Head},
        {"staccato placed above a stem-up note", 1, "G4", "up", R"(<staccato placement="above"/>)", 1, true,
         TAt::StemEnd},
        {"staccato placed below a stem-down note", 1, "D5", "down", R"(<staccato placement="below"/>)", 1, false,
         TAt::StemEnd},
        {"staccato whose file offset is far below", 1, "G4", "up", R"(<staccato placement="below" default-y="-200"/>)",
         1, false, TAt::Head},
        {"staccato whose file offset is far above", 1, "D5", "down", R"(<staccato relative-y="60"/>)", 1, true,
         TAt::Head},
        {"staccato of the upper voice", 1, "C5", "up", "<staccato/>", 2, true, TAt::StemEnd},
        {"staccato of the lower voice", 1, "F4", "down", "<staccato/>", 2, false, TAt::StemEnd},
        {"tenuto of the upper voice placed below", 1, "C5", "up", R"(<tenuto placement="below"/>)", 2, false,
         TAt::Head},
        {"left hand's accent at a stem-up head", 2, "C3", "up", "<accent/>", 1, false, TAt::OutOfStaff},
        {"left hand's accent at a stem-down head", 2, "G3", "down", "<accent/>", 1, true, TAt::OutOfStaff},
        {"left hand's accent placed below a stem-down head", 2, "F3", "down", R"(<accent placement="below"/>)", 1,
         false, TAt::StemEnd},
        {"left hand's accent under a low head", 2, "E2", "up", R"(<accent placement="below"/>)", 1, false, TAt::Head},
        {"left hand's accent under a chord", 2, "C3 E3 G3", "up", "<accent/>", 1, false, TAt::OutOfStaff},
        {"left hand's accent under a chord far below", 2, "E1 B1", "up", "<accent/>", 1, false, TAt::Head},
        {"left hand's staccato under a chord", 2, "C3 E3 G3", "up", "<staccato/>", 1, false, TAt::Head},
        {"left hand's staccato over a chord", 2, "F3 A3 C4", "down", "<staccato/>", 1, true, TAt::Head},
        {"left hand's accent of the lower voice", 2, "C3", "down", "<accent/>", 2, false, TAt::StemEnd},
    };
    std::string measures;
    int number = 0;
    for (const TArticulationCase& c : cases) measures += ArticulationMeasure(++number, c);
    for (const char* space : {"",
                              "<defaults><scaling><millimeters>4.72</millimeters><tenths>40</tenths></scaling>"
                              "</defaults>"}) {
        SCOPED_TRACE(*space ? "small line space" : "default line space");
        TCvScore s;
        OpenMusicXML(s, "articulations", measures, space);
        std::vector<Engraving::TInk> inks;
        const Engraving::TCounts n = Engraving::Check(
            s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-articulations" + (*space ? "-small" : "") + ".png", 200,
            &inks);
        ExpectInkApart(n, "articulations");
        // Every case on the first page: its mark's, heads' and stem's ink.
        auto join = [](TRect& R, const TRect& B) {
            R = {std::min(R.Left, B.Left), std::min(R.Top, B.Top), std::max(R.Right, B.Right),
                 std::max(R.Bottom, B.Bottom)};
        };
        const TRect none{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        std::map<const TCvCalcItem*, TRect> marks;
        for (const Engraving::TInk& ink : inks) {
            const int kind = Engraving::KindOf(ink.Element);
            if ((kind == ikStaccato || kind == ikTenuto || kind == ikAccent) && ink.Element->Role == prItem &&
                ink.Element->Layout)
                join(marks.try_emplace(ink.Element, none).first->second, ink.Box);
        }
        std::map<int, int> found;
        for (const auto& [element, m] : marks) {
            const int kind = Engraving::KindOf(element);
            const int index = element->Layout->Index;
            ASSERT_LT(index, static_cast<int>(std::size(cases)));
            const TArticulationCase& c = cases[index];
            SCOPED_TRACE(c.What);
            ++found[index];
            const int key = element->Item->GetU8(MarkBlock::VoiceKey);
            TRect heads = none, stem = none;
            for (const Engraving::TInk& ink : inks) {
                const TCvCalcItem* e = ink.Element;
                if (Engraving::KindOf(e) != ikNote || e->Layout != element->Layout ||
                    e->Item->GetU8(NoteBlock::VoiceKey) != key || e->Item->GetU16(NoteBlock::Position) != 0)
                    continue;
                if (e->Role == prStem)
                    join(stem, ink.Box);
                else if (e->Role == prItem && ink.Pass == 1)
                    join(heads, ink.Box);
            }
            ASSERT_LT(heads.Left, heads.Right);
            ASSERT_LT(stem.Top, stem.Bottom);
            // The staff's lines at the heads.
            const std::vector<int> lines =
                NearestStaffLines(inks, (heads.Left + heads.Right) / 2, (heads.Top + heads.Bottom) / 2);
            ASSERT_EQ(lines.size(), 5u);
            const int top = lines[0], bottom = lines[4];
            const double sp = (bottom - top) / 4.0;
            const double cx = (m.Left + m.Right) / 2.0, cy = (m.Top + m.Bottom) / 2.0;
            // Centred on its head.
            EXPECT_NEAR(cx, (heads.Left + heads.Right) / 2.0, sp / 3) << "across";
            // On its side, clear of the heads and the stem.
            const TRect notes{heads.Left, std::min(heads.Top, stem.Top), heads.Right,
                              std::max(heads.Bottom, stem.Bottom)};
            if (c.Above)
                EXPECT_LE(m.Bottom, c.At == TAt::StemEnd ? notes.Top : heads.Top) << "above";
            else
                EXPECT_GE(m.Top, c.At == TAt::StemEnd ? notes.Bottom : heads.Bottom) << "below";
            // About a space from the head or the stem's end; an accent at a
            // head inside the staff just outside it.
            const int from = c.At == TAt::Head ? (c.Above ? heads.Top : heads.Bottom)
                : c.At == TAt::StemEnd         ? (c.Above ? notes.Top : notes.Bottom)
                : c.Above                      ? top
                                               : bottom;
            const double gap = c.Above ? from - m.Bottom : m.Top - from;
            EXPECT_GE(gap, 0) << "apart";
            EXPECT_LE(gap, sp) << "near";
            // A dot or line inside the staff stands in a space.
            if (kind != ikAccent && cy > top && cy < bottom) {
                const double off = std::fmod(cy - top, sp);
                EXPECT_NEAR(off, sp / 2, sp / 4) << "in a space";
            }
        }
        for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(found[static_cast<int>(k)], 1) << cases[k].What;
    }
}

// Fermatas, turns, mordents and trill signs read at their notes keep their
// place beside the heads, the stem's end or the staff as the page is drawn
// at any zoom: in line spaces of the drawn lines, the gap between a mark's
// ink and its note's (or the staff's outer line on its side) is the same at
// every zoom, and the mark never reaches onto the head.
TEST(EngravingCheck, OrnamentsAndFermatasKeepToTheirNotesAtEveryZoom)
{
    struct TCase {
        const char* What;
        const char* Pitch; // step and octave
        const char* Stem;
        int Voice; // 2: the lower voice of two, its marks below
        const char* Notations;
    };
    const TCase cases[] = {
        {"fermata over a stem-down head", "C5", "down", 1, R"(<fermata type="upright"/>)"},
        {"fermata over a head above the staff", "C6", "down", 1, R"(<fermata type="upright"/>)"},
        {"fermata under a head below the staff", "A3", "up", 2, R"(<fermata type="inverted"/>)"},
        {"fermata under the lower voice", "F4", "down", 2, R"(<fermata type="inverted"/>)"},
        {"turn over a stem-down head", "D5", "down", 1, "<ornaments><turn/></ornaments>"},
        {"turn under the lower voice", "E4", "down", 2, "<ornaments><turn/></ornaments>"},
        {"mordent over a stem-down head", "B4", "down", 1, "<ornaments><mordent/></ornaments>"},
        {"mordent under the lower voice", "G4", "down", 2, "<ornaments><inverted-mordent/></ornaments>"},
        {"mordent under a low head", "G3", "down", 2, "<ornaments><mordent/></ornaments>"},
        {"trill sign over a stem-down head", "A5", "down", 1, "<ornaments><trill-mark/></ornaments>"},
        {"trill sign under the lower voice", "D4", "down", 2, "<ornaments><trill-mark/></ornaments>"},
    };
    // Each case a measure of its own: its note first, then rests; the other
    // voice of the staff a note with its stem the other way.
    std::string measures;
    int number = 0;
    for (const TCase& c : cases) {
        const std::string own = std::to_string(c.Voice), other = c.Voice == 1 ? "2" : "1";
        auto note = [](const std::string& Pitch, const char* Stem, const std::string& Voice, const char* Notations) {
            return "<note><pitch><step>" + Pitch.substr(0, 1) + "</step><octave>" + Pitch.substr(1) +
                "</octave></pitch><duration>1</duration><voice>" + Voice + "</voice><type>quarter</type><stem>" + Stem +
                "</stem>" + (*Notations ? "<notations>" + std::string(Notations) + "</notations>" : "") + "</note>";
        };
        auto rests = [](const std::string& Voice) {
            return "<note><rest/><duration>3</duration><voice>" + Voice + "</voice><type>half</type><dot/></note>";
        };
        measures += "<measure number=\"" + std::to_string(++number) + "\">";
        if (number == 1)
            measures += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                        "<clef><sign>G</sign><line>2</line></clef></attributes>";
        measures += note(c.Pitch, c.Stem, own, c.Notations) + rests(own);
        if (c.Voice == 2)
            measures += "<backup><duration>4</duration></backup>" + note("B5", "up", other, "") + rests(other);
        measures += "</measure>";
    }
    TCvScore s;
    OpenMusicXML(s, "ornaments-at-zooms", measures);
    // Per case and zoom: the gap in pixels and the drawn line space.
    std::map<int, std::map<int, std::pair<int, double>>> gaps;
    for (const int zoom : {75, 100, 125, 150, 200, 300}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        std::vector<Engraving::TInk> inks;
        Engraving::Check(s,
                         std::string(CV_TEST_OUTPUT_DIR) + "/engraving-ornaments-at-" + std::to_string(zoom) + ".png",
                         zoom, &inks);
        const TRect none{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        auto join = [](TRect& R, const TRect& B) {
            R = {std::min(R.Left, B.Left), std::min(R.Top, B.Top), std::max(R.Right, B.Right),
                 std::max(R.Bottom, B.Bottom)};
        };
        std::map<const TCvCalcItem*, TRect> marks;
        for (const Engraving::TInk& ink : inks) {
            const int kind = Engraving::KindOf(ink.Element);
            if ((kind == ikFermata || kind == ikTurn || kind == ikMordent || kind == ikTrill) &&
                ink.Element->Role == prItem && ink.Element->Layout)
                join(marks.try_emplace(ink.Element, none).first->second, ink.Box);
        }
        for (const auto& [element, m] : marks) {
            const int index = element->Layout->Index;
            ASSERT_LT(index, static_cast<int>(std::size(cases)));
            const TCase& c = cases[index];
            SCOPED_TRACE(c.What);
            const int key = element->Item->GetU8(MarkBlock::VoiceKey);
            TRect notes = none, heads = none;
            for (const Engraving::TInk& ink : inks) {
                const TCvCalcItem* e = ink.Element;
                if (Engraving::KindOf(e) != ikNote || e->Layout != element->Layout ||
                    e->Item->GetU8(NoteBlock::VoiceKey) != key || e->Item->GetU16(NoteBlock::Position) != 0)
                    continue;
                if (e->Role == prStem) join(notes, ink.Box);
                if (e->Role == prItem && ink.Pass == 1) join(heads, ink.Box), join(notes, ink.Box);
            }
            ASSERT_LT(heads.Left, heads.Right);
            // The lines of the staff nearest the head.
            const std::vector<int> lines =
                NearestStaffLines(inks, (heads.Left + heads.Right) / 2, (heads.Top + heads.Bottom) / 2);
            ASSERT_EQ(lines.size(), 5u);
            const bool above = (m.Top + m.Bottom) / 2 < (heads.Top + heads.Bottom) / 2;
            EXPECT_EQ(above, c.Voice == 1) << "side";
            EXPECT_FALSE(Engraving::Meets(m, heads)) << "on the head";
            const int from = above ? std::min(notes.Top, lines[0]) : std::max(notes.Bottom, lines[4]);
            gaps[index][zoom] = {above ? from - m.Bottom : m.Top - from, (lines[4] - lines[0]) / 4.0};
        }
    }
    // The gap at 200 % in line spaces, at every zoom within the rounding of
    // the glyph's and the lines' pixels.
    ASSERT_EQ(gaps.size(), std::size(cases));
    for (const auto& [index, byZoom] : gaps) {
        SCOPED_TRACE(cases[index].What);
        ASSERT_EQ(byZoom.size(), 6u);
        const double spaces = byZoom.at(200).first / byZoom.at(200).second;
        EXPECT_GE(spaces, 0.25);
        EXPECT_LE(spaces, 1.5);
        for (const auto& [zoom, gap] : byZoom)
            EXPECT_NEAR(gap.first, spaces * gap.second, 1.5 + gap.second / 10)
                << "at zoom " << zoom << ", line space " << gap.second;
    }
}

// Slurs whose stored ends lie past their last note (as a drag let go near
// the barline gives) end on that note; one that runs into the next system is
// drawn as one curve in each.
TEST(EngravingCheck, SlursEndOnTheirLastNote)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    OpenSmallPage(t);
    std::vector<TCvNote*> notes;
    for (int m = 0; m < 12; ++m)
        for (int k = 0; k < 4; ++k) notes.push_back(t.Note(m, 128 * k, 128, 36 + k));
    auto slur = [&](int From, int Extent) {
        TCvItem* liga = CvEditor::CreateItem(ikSlur, notes[From]);
        liga->PutU16(LigaBlock::Extent, static_cast<uint16_t>(Extent));
        liga->PutU8(LigaBlock::Flags, 0x01);
    };
    slur(0, 500);       // to the last note of its measure, stored past it
    slur(5, 512 + 200); // into the next measure, past its third note
    slur(20, 512 * 6);  // from the first system into the second
    s.EndUpdate();
    const Engraving::TCounts n =
        Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-slur-ends.png");
    EXPECT_EQ(n.Systems, 2) << Row("slurs", n);
    ExpectInkApart(n, "slurs");
    EXPECT_GE(n.SlurEnds, 5) << Row("slurs", n);
}

// Slurs over a barline or a system break between notes far apart in pitch,
// with their end heights stored from the start note's head as an import
// stores them: each end lies at its own note, and the piece on the next
// system stays on the staff.
TEST(EngravingCheck, SlursAcrossBarlinesEndAtTheirNotes)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    OpenSmallPage(t);
    std::vector<TCvNote*> notes;
    for (int m = 0; m < 12; ++m)
        for (int k = 0; k < 4; ++k) notes.push_back(t.Note(m, 128 * k, 128, m % 2 ? 40 - 3 * k : 28 + 3 * k));
    const int space = 48;
    auto slur = [&](int From, int To, bool Below) {
        TCvItem* liga = CvEditor::CreateItem(ikSlur, notes[From]);
        liga->PutU16(LigaBlock::Extent, static_cast<uint16_t>(128 * (To - From)));
        liga->PutU8(LigaBlock::Flags, Below ? 0x01 : 0x00);
        auto diatonic = [&](int N) {
            const int p = notes[N]->GetU8(NoteBlock::Pitch);
            return 7 * (p >> 4) + (p & 0x0F);
        };
        liga->PutI16(LigaBlock::EndOffset,
                     static_cast<int16_t>((diatonic(From) - diatonic(To)) * space / 2 + (Below ? space + 16 : -16)));
    };
    slur(2, 5, true);    // up over a barline, below the notes
    slur(6, 9, false);   // down over a barline, above them
    slur(14, 33, false); // from the first system into the second
    s.EndUpdate();
    const Engraving::TCounts n =
        Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-slurs-across.png");
    EXPECT_EQ(n.Systems, 2) << Row("slurs", n);
    ExpectInkApart(n, "slurs");
    EXPECT_GE(n.SlurEnds, 5) << Row("slurs", n);
}

// The first page of a score drawn at 200 %: every drawing call's ink.
struct TFirstPageInk {
    std::vector<Engraving::TInk> Inks;
    double Space = 0; // a line space in device pixels

    explicit TFirstPageInk(TCvScore& Score)
    {
        TCvWindow view;
        view.SetScore(&Score);
        view.SetZoom(200);
        const int z = 200 * view.FPixelsPerInch / 96;
        const TRect size = view.GetPageSize();
        QImage image(size.Width(), size.Height(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            Engraving::TInkCanvas canvas(&image);
            std::set<const TCvCalcItem*> seen;
            view.FPaintWatch = [&](const TCvCalcItem* E) {
                canvas.Current = E;
                canvas.Pass = E && !seen.insert(E).second ? 1 : 0;
            };
            view.PaintPage(0, canvas, z, z, 0, 0);
            view.FPaintWatch = nullptr;
            Inks = std::move(canvas.Inks);
        }
        Space = Score.Page()->Tenths(TCvPage::diLineSpace) * 96 / 254.0 * z / 100 * Score.Scale() / 100;
    }
};

// Slurs on the stems' side end past the stems' tips, clear of the beam that
// joins them (over a group with stems up, under one with stems down, over
// unbeamed quarters), and the check counts a beamed stem's tip as a note's:
// each curve starts and ends within a line space and a half of a stem or
// beam, and no piece of it runs inside a beam or stem.
TEST(EngravingCheck, SlursOnTheStemSideClearTheBeams)
{
    TCvScore score;
    score.LoadFromFile((fs::path(CV_TEST_DATA_DIR) / "musicxml" / "slurs-stem-side.xml").string());
    const Engraving::TCounts n =
        Engraving::Check(score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-slurs-stem-side.png");
    EXPECT_EQ(n.SlurEnds, 8) << Row("stem side", n);
    ExpectInkApart(n, "stem side");

    const TFirstPageInk page(score);
    const double space = page.Space;
    std::vector<TRect> stems;
    std::vector<const Engraving::TInk*> slurs;
    for (const Engraving::TInk& ink : page.Inks) {
        if (!ink.Element) continue;
        if (ink.Element->Role == prBeam || ink.Element->Role == prStem) stems.push_back(ink.Box);
        if (Engraving::KindOf(ink.Element) == ikSlur && ink.Ends.size() == 2) slurs.push_back(&ink);
    }
    ASSERT_EQ(slurs.size(), 4u);
    int stemSide = 0;
    for (const Engraving::TInk* slur : slurs) {
        const bool below = (slur->Element->Item->GetU8(LigaBlock::Flags) & lfStemUp) != 0;
        const TCvItem* note = slur->Element->Item->Owner()->AsItem();
        if (below != ((note->GetU8(NoteBlock::Flags) & nfStemDown) != 0)) continue;
        ++stemSide;
        for (const TPointF& end : slur->Ends) {
            double nearest = 1e9;
            for (const TRect& r : stems) nearest = std::min(nearest, Engraving::Distance(end, r));
            EXPECT_LE(nearest, 1.5 * space) << "slur end at " << end.X << ", " << end.Y;
        }
        for (size_t k = 0; k + 1 < slur->Outline.size(); ++k)
            for (const TRect& r : stems)
                EXPECT_FALSE(Engraving::SegmentMeets(slur->Outline[k], slur->Outline[k + 1], Engraving::Grow(r, -1)))
                    << "slur at " << slur->Outline[k].X << ", " << slur->Outline[k].Y;
    }
    EXPECT_EQ(stemSide, 3);
}

// Each end of a slur stands within a line space of its note's head or stem:
// at a line space the screen draws rounded, notes far off the staff move with
// the lines drawn and the slurs over or under them move along, on the stems'
// side or the heads'; a slur from the lower staff of a piano part to a note
// of the upper staff (its stop written first in the file) ends at that note,
// on the upper staff by its clef, and the curve between the staves is no
// slur into another system.
TEST(EngravingCheck, SlurEndsStandAtLedgerNotesAndOnTheOtherStaff)
{
    const struct {
        const char *File, *Picture;
        int Ends;
    } cases[] = {
        {"slurs-ledger-notes.xml", "engraving-slurs-ledger-notes.png", 6},
        {"slur-stop-before-start.xml", "engraving-slur-other-staff.png", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TCvScore score;
        score.LoadFromFile((fs::path(CV_TEST_DATA_DIR) / "musicxml" / c.File).string());
        const Engraving::TCounts n = Engraving::Check(score, std::string(CV_TEST_OUTPUT_DIR) + "/" + c.Picture);
        EXPECT_EQ(n.SlurEnds, c.Ends) << Row(c.File, n);
        ExpectInkApart(n, c.File);
        const TFirstPageInk page(score);
        int ends = 0;
        for (const Engraving::TInk& slur : page.Inks) {
            if (Engraving::KindOf(slur.Element) != ikSlur || slur.Ends.size() != 2) continue;
            for (const TPointF& end : slur.Ends) {
                double nearest = 1e9;
                // Heads (drawn in the second pass) and stems; not ledger lines.
                for (const Engraving::TInk& ink : page.Inks)
                    if (Engraving::KindOf(ink.Element) == ikNote &&
                        (ink.Element->Role == prStem || (ink.Element->Role == prItem && ink.Pass == 1)))
                        nearest = std::min(nearest, Engraving::Distance(end, ink.Box));
                EXPECT_LE(nearest, page.Space) << "slur end at " << end.X << ", " << end.Y;
                ++ends;
            }
        }
        EXPECT_EQ(ends, c.Ends);
    }
}

// Slurs over a melody that leaves their end notes' line arch over the heads
// and accidentals between (above notes with stems down, below notes with
// stems up, as the stems leave the slur's side free), at scale 100 and 200:
// one to the end of the next measure over a half note, one over a note with
// an accidental.
TEST(EngravingCheck, SlursClearTheNotesUnderThem)
{
    for (const int scale : {100, 200})
        for (const bool below : {false, true}) {
            SCOPED_TRACE(std::to_string(scale) + (below ? " below" : " above"));
            TLayoutScore t;
            TCvScore& s = t.Score;
            s.BeginUpdate();
            s.Page()->SetDimension(TCvPage::diWidth, 180);
            s.Page()->SetDimension(TCvPage::diHeight, 120);
            s.SetScale(scale);
            t.Mark(0, ikClef, 0, 1, 0x00);
            t.ColumnMark(0, ikTimeSignature, 0, 0, 0x0304);
            // Steps from C4 (35): B4 and F5, E5 above; G4 and C4, D4 below.
            const int end = below ? 39 : 41, far = below ? 35 : 45, near = below ? 36 : 44;
            const int sign = below ? -1 : 1;
            std::vector<TCvNote*> notes = {t.Note(0, 0, 128, end),  t.Note(0, 128, 256, far),
                                           t.Note(1, 0, 256, near), t.Note(1, 256, 128, end),
                                           t.Note(2, 0, 128, end),  t.Note(2, 128, 128, end + 2 * sign),
                                           t.Note(2, 256, 128, end)};
            TLayoutScore::Attach(notes[5], ikAccidental, below ? 3 : 1);
            if (!below)
                for (TCvNote* n : notes) n->PutU8(NoteBlock::Flags, n->GetU8(NoteBlock::Flags) | nfStemDown);
            auto slur = [&](int From, int Extent) {
                TCvItem* liga = CvEditor::CreateItem(ikSlur, notes[From]);
                liga->PutU16(LigaBlock::Extent, static_cast<uint16_t>(Extent));
                liga->PutU8(LigaBlock::Flags, below ? lfStemUp : 0);
            };
            slur(0, 384 + 256);
            slur(4, 256);
            for (int m = 3; m < 8; ++m) t.Rest(m, 0, 384);
            s.EndUpdate();
            const Engraving::TCounts n =
                Engraving::Check(t.Score,
                                 std::string(CV_TEST_OUTPUT_DIR) + "/engraving-slur-arch-" + std::to_string(scale) +
                                     (below ? "-below" : "-above") + ".png");
            EXPECT_EQ(n.Slurs, 2) << Row("arch", n);
            ExpectInkApart(n, "arch");
        }
}

// A slur over a run whose one high note stands near its start clears it
// with a low arch: it rises on that note's side rather than lifting its
// whole arch far over everything.
TEST(EngravingCheck, SlursClearAHighNoteWithALowArch)
{
    TLayoutScore t;
    OpenSmallPage(t);
    // C5 eighths, the second a D6; stems down, the slur above.
    std::vector<TCvNote*> notes;
    for (int k = 0; k < 8; ++k) notes.push_back(t.Note(0, 64 * k, 64, k == 1 ? 50 : 42));
    for (TCvNote* n : notes) n->PutU8(NoteBlock::Flags, n->GetU8(NoteBlock::Flags) | nfStemDown);
    TCvItem* liga = CvEditor::CreateItem(ikSlur, notes[0]);
    liga->PutU16(LigaBlock::Extent, 64 * 7);
    liga->PutU8(LigaBlock::Flags, 0);
    t.Rest(1, 0, 512);
    t.Score.EndUpdate();
    const Engraving::TCounts n =
        Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-slur-low-arch.png");
    EXPECT_EQ(n.Slurs, 1);
    ExpectInkApart(n, "low arch");
    // The arch's top over the high note's head, in line spaces.
    TCvWindow view;
    view.SetScore(&t.Score);
    const TRect size = view.GetPageSize();
    QImage image(size.Width(), size.Height(), QImage::Format_RGB32);
    Engraving::TInkCanvas canvas(&image);
    std::set<const TCvCalcItem*> seen;
    view.FPaintWatch = [&](const TCvCalcItem* E) {
        canvas.Current = E;
        canvas.Pass = E && !seen.insert(E).second ? 1 : 0;
    };
    view.PaintPage(0, canvas, 100, 100, 0, 0);
    view.FPaintWatch = nullptr;
    int arch = INT_MAX, head = INT_MAX;
    for (const Engraving::TInk& ink : canvas.Inks) {
        if (Engraving::KindOf(ink.Element) == ikSlur)
            for (const TPoint& p : ink.Outline) arch = std::min(arch, p.Y);
        if (ink.Element && ink.Element->Item == notes[1] && ink.Element->Role == prItem && ink.Pass == 1)
            head = std::min(head, ink.Box.Top);
    }
    view.SetScore(nullptr);
    ASSERT_NE(arch, INT_MAX);
    ASSERT_NE(head, INT_MAX);
    const double space = t.Score.Page()->Tenths(TCvPage::diLineSpace) * 96 / 254.0;
    EXPECT_GT(head, arch);
    EXPECT_LE((head - arch) / space, 2.5) << "arch " << arch << ", head " << head;
}

// Slurs over the file's system breaks, a long one above stems down and a
// short one below stems up, with nothing in their way: each piece is an open
// arc as high as a slur of its length, the one on the next system beginning
// after its clef and key signature.
TEST(EngravingCheck, SlursOverASystemBreakArchAsTheirPieces)
{
    // In E flat major, the key's own flats: no accidentals by the heads.
    auto note = [](const char* Step, int Octave, bool Up, const std::string& Slur = {}) {
        const bool flat = Step[0] == 'B' || Step[0] == 'E' || Step[0] == 'A';
        return std::string("<note><pitch><step>") + Step + "</step>" + (flat ? "<alter>-1</alter>" : "") + "<octave>" +
            std::to_string(Octave) +
            "</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type><stem>" + (Up ? "up" : "down") +
            "</stem>" + (Slur.empty() ? "" : "<notations>" + Slur + "</notations>") + "</note>";
    };
    const std::string startAbove = R"(<slur type="start" number="1" placement="above"/>)",
                      startBelow = R"(<slur type="start" number="1" placement="below"/>)",
                      stop = R"(<slur type="stop" number="1"/>)", breakHere = R"(<print new-system="yes"/>)";
    const std::string measures =
        R"(<measure number="1"><attributes><divisions>1</divisions><key><fifths>-3</fifths></key>)"
        R"(<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef>)"
        "</attributes>" +
        note("G", 4, true) + note("C", 5, false, startAbove) + note("B", 4, false) + note("A", 4, false) +
        "</measure>" + R"(<measure number="2">)" + note("G", 4, false) + note("F", 4, false) + note("E", 4, false) +
        note("D", 4, false) + "</measure>" + R"(<measure number="3">)" + breakHere + note("B", 4, false, stop) +
        note("A", 4, false) + note("G", 4, false) + note("F", 4, false) + "</measure>" + R"(<measure number="4">)" +
        note("E", 4, true) + note("F", 4, true) + note("G", 4, true, startBelow) + note("A", 4, true) + "</measure>" +
        R"(<measure number="5">)" + breakHere + note("B", 4, true) + note("G", 4, true, stop) + note("A", 4, true) +
        note("B", 4, true) + "</measure>" + R"(<measure number="6">)" + note("C", 5, false) + note("B", 4, false) +
        note("A", 4, true) + note("G", 4, true) + "</measure>";
    TCvScore s;
    OpenMusicXML(s, "slurs-over-a-break", measures, PageDefaults(1600));
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-slurs-over-a-break.png");
    ExpectInkApart(n, "slurs over a break");
    EXPECT_EQ(n.Systems, 3) << Row("slurs over a break", n);
    const TFirstPageInk page(s);
    // The right end of each system's signs.
    std::map<const TCvLayoutSystem*, int> signs;
    for (const Engraving::TInk& ink : page.Inks) {
        const int kind = Engraving::KindOf(ink.Element);
        if ((kind == ikClef || kind == ikKeySignature || kind == ikTimeSignature) && ink.Element->Layout)
            signs[ink.Element->Layout->System] = std::max(signs[ink.Element->Layout->System], ink.Box.Right);
    }
    int firsts = 0, seconds = 0;
    for (const Engraving::TInk& ink : page.Inks) {
        if (Engraving::KindOf(ink.Element) != ikSlur || ink.Ends.size() != 2) continue;
        const TCvLayoutSystem* system = ink.Element->Layout ? ink.Element->Layout->System : nullptr;
        ASSERT_TRUE(system);
        const TPointF a = ink.Ends[0], b = ink.Ends[1];
        const bool first = ink.Element->Item->Placement() == ink.Element;
        SCOPED_TRACE(std::string(first ? "first" : "second") + " piece, from " + std::to_string(a.X) + " to " +
                     std::to_string(b.X));
        ++(first ? firsts : seconds);
        // The first piece reaches its system's end (pixels at 200 %), the
        // second begins after its system's signs.
        if (first)
            EXPECT_GE(b.X, system->Right / 4.0 - page.Space);
        else
            EXPECT_GT(a.X, signs[system]);
        // Open: no ink left or right of the ends; as high over them as a
        // slur of its length, with half a space for the crescent's width.
        double height = 0;
        for (const TPoint& p : ink.Outline) {
            EXPECT_GE(p.X, a.X - 2);
            EXPECT_LE(p.X, b.X + 2);
            const double t = b.X > a.X ? std::clamp((p.X - a.X) / (b.X - a.X), 0.0, 1.0) : 0;
            height = std::max(height, std::abs(p.Y - (a.Y + (b.Y - a.Y) * t)));
        }
        int controls[4];
        CvPlaced::DefaultSlurControls(static_cast<int>(std::lround((b.X - a.X) * 4)), false, controls);
        const double ordinary = 0.75 * std::abs(controls[1]) / 4;
        EXPECT_LE(height, ordinary + page.Space / 2)
            << "arch " << height / page.Space << " spaces, a slur of its length " << ordinary / page.Space;
    }
    EXPECT_EQ(firsts, 2);
    EXPECT_EQ(seconds, 2);
}

// Slurs to a note with an accidental on their side, over a system break and
// within one system, above heads with stems down and below heads with stems
// up: the curve stands clear of the accidental's ink (over or under it, or
// ending at the head past it).
TEST(EngravingCheck, SlurEndsClearTheAccidentalsOfTheirNotes)
{
    auto note = [](const char* Step, int Alter, int Octave, bool Up, const std::string& Slur = {}) {
        return std::string("<note><pitch><step>") + Step + "</step>" +
            (Alter ? "<alter>" + std::to_string(Alter) + "</alter>" : "") + "<octave>" + std::to_string(Octave) +
            "</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type>" +
            (Alter ? std::string("<accidental>") + (Alter > 0 ? "sharp" : "flat") + "</accidental>" : "") + "<stem>" +
            (Up ? "up" : "down") + "</stem>" + (Slur.empty() ? "" : "<notations>" + Slur + "</notations>") + "</note>";
    };
    const std::string above = R"(<slur type="start" number="1" placement="above"/>)",
                      below = R"(<slur type="start" number="1" placement="below"/>)",
                      stop = R"(<slur type="stop" number="1"/>)", breakHere = R"(<print new-system="yes"/>)";
    const std::string measures =
        R"(<measure number="1"><attributes><divisions>1</divisions>)"
        R"(<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef>)"
        "</attributes>" +
        note("C", 0, 5, false) + note("D", 0, 5, false) + note("C", 0, 5, false, above) + note("F", 1, 5, false, stop) +
        "</measure>" + R"(<measure number="2">)" + note("E", 0, 4, true) + note("F", 0, 4, true, below) +
        note("E", -1, 4, true, stop) + note("G", 0, 4, true, above) + "</measure>" + R"(<measure number="3">)" +
        breakHere + note("B", -1, 5, false, stop) + note("A", 0, 5, false) + note("G", 0, 4, true) +
        note("A", 0, 4, true, below) + "</measure>" + R"(<measure number="4">)" + breakHere +
        note("D", -1, 4, true, stop) + note("E", 0, 4, true) + note("F", 0, 4, true) + note("G", 0, 4, true) +
        "</measure>";
    TCvScore s;
    OpenMusicXML(s, "slur-ends-at-accidentals", measures, PageDefaults(1600));
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-slur-ends-at-accidentals.png");
    ExpectInkApart(n, "slur ends at accidentals");
    EXPECT_EQ(n.Systems, 3) << Row("slur ends at accidentals", n);
    const TFirstPageInk page(s);
    std::vector<TRect> accidentals;
    for (const Engraving::TInk& ink : page.Inks)
        if (Engraving::KindOf(ink.Element) == ikAccidental) accidentals.push_back(ink.Box);
    EXPECT_EQ(accidentals.size(), 4u);
    int slurs = 0;
    for (const Engraving::TInk& ink : page.Inks) {
        if (Engraving::KindOf(ink.Element) != ikSlur || ink.Ends.size() != 2) continue;
        ++slurs;
        for (size_t k = 0; k + 1 < ink.Outline.size(); ++k)
            for (const TRect& r : accidentals)
                EXPECT_FALSE(Engraving::SegmentMeets(ink.Outline[k], ink.Outline[k + 1], r))
                    << "slur ending at " << ink.Ends[1].X << ", " << ink.Ends[1].Y << " meets the accidental at "
                    << r.Left << ", " << r.Top << " to " << r.Right << ", " << r.Bottom;
    }
    EXPECT_EQ(slurs, 6);
}

// A clef changing inside a beamed group, under stems down and over stems
// up: the beam passes beyond the clef's ink and no stem runs through it.
TEST(EngravingCheck, ClefChangesInsideABeamedGroupClearTheBeam)
{
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down ? "stems down" : "stems up");
        auto note = [&](const char* Step, int Octave, const char* Beam) {
            return std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
                "</octave></pitch><duration>1</duration><voice>1</voice><type>eighth</type><stem>" +
                (down ? "down" : "up") + "</stem><beam number=\"1\">" + Beam + "</beam></note>";
        };
        // From the bass clef's high notes to the treble's (stems down), or
        // from the treble's low notes to the bass's (stems up).
        const std::string clef = down ? "<sign>G</sign><line>2</line>" : "<sign>F</sign><line>4</line>";
        const std::string measures = R"(<measure number="1"><attributes><divisions>2</divisions>)"
                                     R"(<time><beats>2</beats><beat-type>4</beat-type></time><clef>)" +
            std::string(down ? "<sign>F</sign><line>4</line>" : "<sign>G</sign><line>2</line>") +
            "</clef></attributes>" +
            (down ? note("F", 4, "begin") + note("E", 4, "continue")
                  : note("A", 3, "begin") + note("B", 3, "continue")) +
            "<attributes><clef>" + clef + "</clef></attributes>" +
            (down ? note("D", 5, "continue") + note("C", 5, "end") : note("E", 3, "continue") + note("D", 3, "end")) +
            "</measure>";
        TCvScore s;
        OpenMusicXML(s, down ? "clef-in-beam-down" : "clef-in-beam-up", measures, PageDefaults(1600));
        const Engraving::TCounts n = Engraving::Check(
            s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-clef-in-beam-" + (down ? "down" : "up") + ".png");
        ExpectInkApart(n, "clef in a beam");
        const TFirstPageInk page(s);
        std::vector<TRect> clefs, stems, beams;
        for (const Engraving::TInk& ink : page.Inks) {
            if (!ink.Element) continue;
            if (Engraving::KindOf(ink.Element) == ikClef) clefs.push_back(ink.Box);
            // Stems: the notes' and the beamed ones, drawn with the beam.
            if (ink.Element->Role == prStem || (ink.Element->Role == prBeam && ink.Box.Right - ink.Box.Left <= 3))
                stems.push_back(ink.Box);
            else if (ink.Element->Role == prBeam)
                beams.push_back(ink.Box);
        }
        ASSERT_EQ(clefs.size(), 2u);
        ASSERT_EQ(beams.size(), 1u);
        ASSERT_EQ(stems.size(), 4u);
        std::sort(stems.begin(), stems.end(), [](const TRect& A, const TRect& B) { return A.Left < B.Left; });
        // The clef that changes stands right of the first, between two stems.
        const TRect change = clefs[0].Left > clefs[1].Left ? clefs[0] : clefs[1];
        for (const TRect& stem : stems)
            EXPECT_FALSE(Engraving::Meets(stem, change)) << "stem at " << stem.Left << ", " << stem.Top;
        // The straight beam joins the tips of the stems: its inner edge at
        // the clef's left and right, its width what its box holds past the
        // tips' slope.
        auto tip = [&](const TRect& Stem) { return double(down ? Stem.Bottom : Stem.Top); };
        const TRect &first = stems.front(), &last = stems.back();
        const double width = (beams[0].Bottom - beams[0].Top) - std::abs(tip(last) - tip(first));
        for (const int x : {change.Left, change.Right}) {
            const double edge = tip(first) + (tip(last) - tip(first)) * (x - first.Left) / (last.Left - first.Left);
            if (down)
                EXPECT_LT(change.Bottom, edge - width) << "at " << x;
            else
                EXPECT_GT(change.Top, edge + width) << "at " << x;
        }
    }
}

// Beams go the way their notes go, by a line space at most: a run rising
// under a beam (stems down, as the file gives them), one falling over it,
// and a group over a clef change, from a high note of the bass clef down to
// the treble clef's middle; every stem ends on the beam line through the
// ends' stems.
TEST(EngravingCheck, BeamsFollowTheirNotes)
{
    auto note = [](const char* Step, int Octave, const char* Beam, bool Down, const char* Type = "16th") {
        const int duration = std::string(Type) == "16th" ? 1 : 2;
        return std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
            "</octave></pitch><duration>" + std::to_string(duration) + "</duration><voice>1</voice><type>" + Type +
            "</type><stem>" + (Down ? "down" : "up") + "</stem><beam number=\"1\">" + Beam + "</beam></note>";
    };
    auto run = [&](const std::vector<std::pair<const char*, int>>& Notes, bool Down) {
        std::string m;
        for (size_t k = 0; k < Notes.size(); ++k)
            m += note(Notes[k].first, Notes[k].second,
                      k == 0                      ? "begin"
                          : k + 1 == Notes.size() ? "end"
                                                  : "continue",
                      Down);
        return m;
    };
    const std::string rest = "<note><rest/><duration>8</duration><voice>1</voice><type>half</type></note>";
    const std::string measures =
        R"(<measure number="1"><attributes><divisions>4</divisions><time><beats>4</beats><beat-type>4</beat-type>)"
        R"(</time><clef><sign>G</sign><line>2</line></clef></attributes>)" +
        run({{"C", 4}, {"D", 4}, {"E", 4}, {"F", 4}, {"G", 4}, {"A", 4}, {"B", 4}, {"C", 5}}, true) + rest +
        "</measure>" + R"(<measure number="2">)" +
        run({{"G", 5}, {"F", 5}, {"E", 5}, {"D", 5}, {"C", 5}, {"B", 4}, {"A", 4}, {"G", 4}}, false) + rest +
        "</measure>" + R"(<measure number="3"><attributes><clef><sign>F</sign><line>4</line></clef></attributes>)" +
        note("F", 4, "begin", true, "eighth") +
        R"(<attributes><clef><sign>G</sign><line>2</line></clef></attributes>)" +
        note("D", 5, "continue", true, "eighth") + note("C", 5, "end", true, "eighth") +
        "<note><rest/><duration>2</duration><voice>1</voice><type>eighth</type></note>" + rest + "</measure>";
    TCvScore s;
    OpenMusicXML(s, "beams-follow", measures);
    const Engraving::TCounts n = Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-beams-follow.png");
    ExpectInkApart(n, "beams follow");
    // Heads and stems of each measure's notes as placed, in time order.
    struct TPlacedNote {
        int Start = 0;
        TRect Head, Stem;
        bool Down = false;
    };
    std::map<const TCvItem*, TPlacedNote> byNote;
    const TCvLayoutPage& sheet = *s.PageRecords()[0];
    for (int k = 0; k < sheet.SystemCount; ++k)
        for (const TCvMeasureLayout* m : sheet.Systems[k]->Measures)
            for (int e = 0; m && e < m->CalcCount; ++e) {
                const TCvCalcItem& el = m->CalcItems[e];
                if (!el.Item || el.Item->Kind() != ikNote || (el.Role != prItem && el.Role != prStem)) continue;
                TPlacedNote& at = byNote[el.Item];
                at.Start = el.Item->GetU16(NoteBlock::Position);
                at.Down = (el.Item->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
                (el.Role == prStem ? at.Stem : at.Head) = el.Box;
            }
    std::map<int, std::vector<TPlacedNote>> notesOf;
    for (const auto& [item, at] : byNote) notesOf[item->GetMeasure()->Index].push_back(at);
    ASSERT_EQ(notesOf.size(), 3u);
    const double space = s.Page()->Tenths(TCvPage::diLineSpace) * 96 / 254.0 * 8; // page eighths
    for (auto& [index, notes] : notesOf) {
        SCOPED_TRACE("measure " + std::to_string(index + 1));
        std::sort(notes.begin(), notes.end(),
                  [](const TPlacedNote& A, const TPlacedNote& B) { return A.Start < B.Start; });
        const TPlacedNote &first = notes.front(), &last = notes.back();
        auto beamY = [](const TPlacedNote& N) { return N.Down ? N.Stem.Bottom : N.Stem.Top; };
        auto headY = [](const TPlacedNote& N) { return (N.Head.Top + N.Head.Bottom) / 2.0; };
        const double rise = beamY(last) - beamY(first), notesRise = headY(last) - headY(first);
        // The beam slopes the notes' way, by up to a line space.
        EXPECT_GT(rise * notesRise, 0) << "beam " << rise << ", notes " << notesRise;
        EXPECT_LE(std::abs(rise), space + 8) << "beam " << rise / space << " spaces";
        // Every stem ends on the beam line.
        const double x0 = first.Stem.Left, x1 = last.Stem.Left;
        for (const TPlacedNote& note : notes) {
            const double line = beamY(first) + (x1 > x0 ? (note.Stem.Left - x0) / (x1 - x0) * rise : 0);
            EXPECT_NEAR(beamY(note), line, space / 4) << "stem at " << note.Stem.Left;
        }
    }
}

// Long runs under one beam, as a file gives them: sixteen sixteenths
// climbing two octaves, the same falling, sixteen on one note with a peak
// towards the beam in the middle, and three repeated eighths. The beam
// slopes the run's way by a line space, as over a few notes, and the far
// end's stem takes the rest of the climb; it lies level over level ends. No
// stem is shorter than the plain stem less half a space.
TEST(EngravingCheck, LongRunsSlopeALineSpace)
{
    struct TCase {
        const char* Name;
        std::vector<std::pair<const char*, int>> Notes;
        const char* Type;
        bool Down;
        int Way;        // the beam's way: 1 rising, -1 falling, 0 flat
        double Longest; // the longest stem, spaces past the plain stem
    };
    const std::vector<std::pair<const char*, int>> scale = {{"C", 4}, {"D", 4}, {"E", 4}, {"F", 4}, {"G", 4}, {"A", 4},
                                                            {"B", 4}, {"C", 5}, {"D", 5}, {"E", 5}, {"F", 5}, {"G", 5},
                                                            {"A", 5}, {"B", 5}, {"C", 6}, {"D", 6}};
    std::vector<std::pair<const char*, int>> peak(16, {"E", 4});
    peak[7] = {"C", 5};
    const TCase cases[] = {
        // Fifteen steps under a beam of sixteen notes: thirteen past its slope at one end.
        {"rising", scale, "16th", true, 1, 6.5},
        {"falling", {scale.rbegin(), scale.rend()}, "16th", false, -1, 6.5},
        // The others reach the five steps of the peak.
        {"peak", peak, "16th", false, 0, 2.5},
        {"repeated", {{"G", 4}, {"G", 4}, {"G", 4}}, "eighth", false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int duration = std::string(c.Type) == "16th" ? 1 : 2;
        std::string m = R"(<measure number="1"><attributes><divisions>4</divisions><time><beats>)" +
            std::to_string(c.Notes.size() * duration / 4) +
            R"(</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>)";
        for (size_t k = 0; k < c.Notes.size(); ++k) {
            const char* beam = k == 0 ? "begin" : k + 1 == c.Notes.size() ? "end" : "continue";
            m += std::string("<note><pitch><step>") + c.Notes[k].first + "</step><octave>" +
                std::to_string(c.Notes[k].second) + "</octave></pitch><duration>" + std::to_string(duration) +
                "</duration><voice>1</voice><type>" + c.Type + "</type><stem>" + (c.Down ? "down" : "up") +
                "</stem><beam number=\"1\">" + beam + "</beam>" +
                (duration == 1 ? std::string("<beam number=\"2\">") + beam + "</beam>" : std::string()) + "</note>";
        }
        TCvScore s;
        OpenMusicXML(s, std::string("long-run-") + c.Name, m + "</measure>");
        const Engraving::TCounts n =
            Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-long-run-" + c.Name + ".png");
        ExpectInkApart(n, c.Name);
        const TCvCalcItem* beam = nullptr;
        const TCvLayoutPage& sheet = *s.PageRecords()[0];
        for (int k = 0; k < sheet.SystemCount; ++k)
            for (const TCvMeasureLayout* ml : sheet.Systems[k]->Measures)
                for (int e = 0; ml && e < ml->CalcCount; ++e)
                    if (ml->CalcItems[e].Role == prBeam) beam = &ml->CalcItems[e];
        ASSERT_TRUE(beam);
        const auto& stems = beam->Refs();
        ASSERT_EQ(stems.size(), c.Notes.size());
        const double space = s.Page()->Tenths(TCvPage::diLineSpace) * 96 / 254.0 * 8; // page eighths
        const double plain = s.StemLength() * 8 + s.OffsetStem();
        auto tip = [&](const TCvCalcItem* Stem) { return c.Down ? Stem->Box.Bottom : Stem->Box.Top; };
        // Up the page is down in y.
        const int rise = tip(stems.front()) - tip(stems.back());
        EXPECT_NEAR(rise, c.Way * space, 2) << "beam " << rise / space << " spaces";
        double shortest = 1e9, longest = 0;
        for (const TCvCalcItem* stem : stems) {
            const double length = stem->Box.Bottom - stem->Box.Top;
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
        }
        EXPECT_GE(shortest, plain - space / 2 - 2) << "shortest " << (shortest - plain) / space;
        EXPECT_NEAR(longest, plain + c.Longest * space, 2) << "longest " << (longest - plain) / space;
    }
}

// Grace notes take room before their main note, and what stands before a
// measure's first note keeps clear of the signatures.
TEST(EngravingCheck, GraceNotesAndFirstNotesKeepTheirRoom)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    OpenSmallPage(t);
    auto grace = [&](int M, int Position, int Count, bool Sharp) {
        auto* group = static_cast<TCvVorschlag*>(t.Add(M, ikGraceGroup, Position, 0));
        for (int k = 0; k < Count; ++k) {
            auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
            note->PutU8(NoteBlock::Pitch, 0x50);
            note->PutU16(NoteBlock::Length, 32);
            note->PutU16(NoteBlock::Duration, 32);
            if (Sharp) TLayoutScore::Attach(note, ikAccidental, 2);
        }
    };
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < 2; ++k) t.Note(m, 256 * k, 256, 36 + k);
    grace(0, 0, 3, true); // a measure's first note after the signatures
    grace(1, 256, 1, false);
    grace(2, 256, 2, true);
    s.EndUpdate();
    const Engraving::TCounts n =
        Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-grace-notes.png");
    EXPECT_EQ(n.HeadsDrawn, 14) << Row("grace notes", n);
    ExpectInkApart(n, "grace notes");
}

namespace {

// A note and a long chord symbol above the staff on every eighth of the
// first Measures measures of 4/4.
void SymbolOnEveryEighth(TLayoutScore& t, int Measures)
{
    const char* names[] = {"Cmaj7", "F#m7b5", "Bbmaj9", "E7sus4", "Abm7", "D13", "Gm7b5", "C#dim7"};
    for (int m = 0; m < Measures; ++m)
        for (int k = 0; k < 8; ++k) {
            t.Note(m, 64 * k, 64, 40 + k % 3);
            auto* chord = static_cast<TCvChord*>(t.Add(m, ikChordSymbol, 64 * k, 0));
            TCvChordRecord piece;
            piece.Text = names[(m + k) % 8];
            chord->Records() = {piece};
            chord->PutI16(ChordBlock::Level, -120);
        }
}

} // namespace

// Chord symbols on every eighth of measures held four to a system: the
// measures make room for them across, so that fewer than four fit in a
// system, and each clears the measure number and the rehearsal mark at a
// system start, which clears the number too.
TEST(EngravingCheck, ChordSymbolsKeepClear)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    s.BeginUpdate();
    s.Page()->SetDimension(TCvPage::diWidth, 180);
    s.Page()->SetDimension(TCvPage::diHeight, 240);
    s.Settings()[TCvScore::TSettings::Align] = 104;
    t.Mark(0, ikClef, 0, 1, 0x00);
    t.ColumnMark(0, ikTimeSignature, 0, 0, 0x0404);
    t.ColumnMark(0, ikMeasureNumber, 0)->PutU8(MarkBlock::Flags, 1);
    t.ColumnMark(4, ikRehearsal, 0);
    t.Column(3)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
    SymbolOnEveryEighth(t, 8);
    s.EndUpdate();
    const Engraving::TCounts n =
        Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-chord-symbols.png");
    EXPECT_GT(n.Systems, 2) << Row("chord symbols", n);
    EXPECT_EQ(n.ChordSymbolsDrawn, 64) << Row("chord symbols", n);
    ExpectInkApart(n, "chord symbols");
}

// A system the file's break holds to four measures of a long chord symbol on
// every eighth: squeezed, the measures cannot make the room across, and a
// symbol that would meet the one before it stands over it.
TEST(EngravingCheck, SqueezedChordSymbolsStandOverEachOther)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    s.BeginUpdate();
    s.Page()->SetDimension(TCvPage::diWidth, 180);
    s.Page()->SetDimension(TCvPage::diHeight, 240);
    t.Mark(0, ikClef, 0, 1, 0x00);
    t.ColumnMark(0, ikTimeSignature, 0, 0, 0x0404);
    t.Column(3)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
    SymbolOnEveryEighth(t, 4);
    s.EndUpdate();
    const Engraving::TCounts n =
        Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-chord-symbols-squeezed.png");
    ASSERT_GT(s.PageCount, 0);
    EXPECT_EQ(s.PageRecords()[0]->Systems[0]->MeasureCount, 4) << Row("squeezed chord symbols", n);
    EXPECT_EQ(n.ChordSymbolsDrawn, 32) << Row("squeezed chord symbols", n);
    ExpectInkApart(n, "squeezed chord symbols");
}

// A lead sheet held four measures to a system, a long chord symbol on every
// half measure and one over a note far above the staff: the symbols of each
// system stand on one line above that note, and the measures make room for
// them across, and above an octave line; symbols at one place stand one over
// the other.
TEST(EngravingCheck, ChordSymbolsStandOnOneLine)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    s.BeginUpdate();
    s.Page()->SetDimension(TCvPage::diWidth, 180);
    s.Page()->SetDimension(TCvPage::diHeight, 240);
    s.Settings()[TCvScore::TSettings::Align] = 104;
    t.Mark(0, ikClef, 0, 1, 0x00);
    t.ColumnMark(0, ikTimeSignature, 0, 0, 0x0404);
    // Root, kind, alteration and bass as the chord names set them: the kind
    // lowered, the alteration raised.
    const std::vector<std::vector<std::pair<const char*, int>>> names = {{{"C#", 0}, {"m7", 1}, {"b5", -2}, {"/G#", 0}},
                                                                         {{"F#", 0}, {"maj7", 1}, {"/A#", 0}},
                                                                         {{"Bb", 0}, {"7", 1}, {"#11", -2}, {"/Ab", 0}},
                                                                         {{"Eb", 0}, {"m9", 1}, {"/Gb", 0}}};
    for (int m = 0; m < 16; ++m)
        for (int k = 0; k < 2; ++k) {
            const bool high = m == 5 && k == 1;
            t.Note(m, 256 * k, 128, high ? 56 : 37 + m % 3);
            t.Note(m, 256 * k + 128, 128, 38);
            auto* chord = static_cast<TCvChord*>(t.Add(m, ikChordSymbol, 256 * k, 0));
            std::vector<TCvChordRecord> pieces;
            for (const auto& [text, level] : names[(m + k) % names.size()]) {
                TCvChordRecord piece;
                piece.Text = text;
                piece.SetLevel(static_cast<int16_t>(level));
                if (!pieces.empty()) piece.SetAnchor(static_cast<uint8_t>(pieces.size() - 1));
                pieces.push_back(piece);
            }
            chord->Records() = pieces;
            chord->PutI16(ChordBlock::Level, -120);
        }
    // An octave line at the symbols' height over a measure and a half, from
    // a system's last measure on into the next system: the line of symbols
    // stands above both its pieces.
    TCvMark* octave = t.Mark(11, ikOctaveLine, 0, 0);
    octave->PutU16(MarkBlock::Length, 768);
    octave->PutI16(MarkBlock::OffsetY, -150);
    // Changes of harmony over one note: a second symbol at the place of the
    // first in three measures, a third in one; each stands over the one
    // before it.
    for (int m : {2, 6, 9, 9}) {
        auto* chord = static_cast<TCvChord*>(t.Add(m, ikChordSymbol, 0, 0));
        TCvChordRecord piece;
        piece.Text = m == 6 ? "G7/B" : "Dm";
        chord->Records() = {piece};
        chord->PutI16(ChordBlock::Level, -120);
    }
    s.EndUpdate();
    const Engraving::TCounts n =
        Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-chord-line.png");
    EXPECT_EQ(n.ChordSymbolsDrawn, 36) << Row("chord line", n);
    ExpectInkApart(n, "chord line");
    // No system holds more than its four measures.
    for (int p = 0; p < s.PageCount; ++p)
        for (int k = 0; k < s.PageRecords()[p]->SystemCount; ++k)
            EXPECT_LE(s.PageRecords()[p]->Systems[k]->MeasureCount, 4);
}

// Chord symbols of a file another program wrote, their kinds lowered and
// their alterations raised, on the first beats of systems in a key of three
// flats, over which the measure number at each system's start moves up:
// each symbol clears the number as it is drawn.
TEST(EngravingCheck, ChordSymbolsClearNumbersOverTheKey)
{
    struct TChord {
        const char *Step, *Kind, *Text;
        int Alter, Degree;
    };
    const TChord chords[] = {{"F", "suspended-fourth", "sus4", 0, 7},
                             {"A", "minor-seventh", "m7", 0, 5},
                             {"B", "dominant", "7", -1, 9},
                             {"D", "suspended-fourth", "sus4", -1, 0}};
    std::string measures;
    for (int m = 1; m <= 18; ++m) {
        std::string directions = m == 1 ? "<attributes><key><fifths>-3</fifths></key></attributes>" : "";
        // Two-digit numbers at the systems' starts, with a chord symbol each.
        if (m >= 11 && m % 2 == 1) {
            const TChord& c = chords[(m - 11) / 2];
            directions += std::string("<print new-system=\"yes\"/><harmony><root><root-step>") + c.Step +
                "</root-step>" + (c.Alter ? "<root-alter>" + std::to_string(c.Alter) + "</root-alter>" : "") +
                "</root><kind text=\"" + c.Text + "\">" + c.Kind + "</kind>" +
                (c.Degree ? "<degree><degree-value>" + std::to_string(c.Degree) +
                         "</degree-value><degree-alter>-1</degree-alter><degree-type>add</degree-type></degree>"
                          : "") +
                "</harmony>";
        }
        measures += QuarterMeasure(m, directions);
    }
    TCvScore s;
    OpenMusicXML(s, "chords-over-key", measures);
    const Engraving::TCounts n = Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-chords-key.png");
    EXPECT_GE(n.Systems, 5) << Row("chords over the key", n);
    EXPECT_EQ(n.ChordSymbolsDrawn, 4) << Row("chords over the key", n);
    ExpectInkApart(n, "chords over the key");
}

// Hairpins between dynamics under notes whose stems reach below the staff:
// each starts after the dynamic at its start and ends before the one at its
// end, below the stems of its span.
TEST(EngravingCheck, HairpinsKeepClear)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    OpenSmallPage(t);
    auto mark = [&](int M, int Position, int Value, int Length) {
        TCvMark* m = t.Mark(M, ikDynamic, Position, Value);
        m->PutI16(MarkBlock::OffsetY, 300);
        m->PutU16(MarkBlock::Length, static_cast<uint16_t>(Length));
    };
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 8; ++k) {
            TCvNote* note = t.Note(m, 64 * k, 64, 39 + k % 2);
            note->PutU8(NoteBlock::Flags, static_cast<uint8_t>(note->GetU8(NoteBlock::Flags) | nfStemDown));
        }
    // fp > ppp, p < f, and a hairpin alone.
    mark(0, 0, 4, 0);
    mark(0, 0, 51, 448);
    mark(0, 448, 2, 0);
    mark(1, 0, 0, 0);
    mark(1, 0, 50, 384);
    mark(1, 384, 6, 0);
    mark(2, 64, 50, 256);
    s.EndUpdate();
    const Engraving::TCounts n = Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-hairpins.png");
    EXPECT_EQ(n.Hairpins, 3) << Row("hairpins", n);
    ExpectInkApart(n, "hairpins");
}

// A slur from a grace note to its main note is a short arc from the grace
// head to the main head, not a stroke falling from the main head.
TEST(EngravingCheck, GraceSlurRunsBetweenTheHeads)
{
    const fs::path file = CvTest::CorpusFolder() / "musicxml" / "24f-GraceNote-Slur.xml";
    CV_NEED_CORPUS(file);
    TCvScore score;
    score.LoadFromFile(file.string());
    const TCvLayoutPage& page = *score.PageRecords()[0];
    const TCvCalcItem *slur = nullptr, *grace = nullptr, *main = nullptr;
    for (const TCvMeasureLayout* m : page.Systems[0]->Measures)
        for (int k = 0; m && k < m->CalcCount; ++k) {
            const TCvCalcItem& e = m->CalcItems[k];
            if (e.Role != prItem || !e.Item) continue;
            const TCvItem* owner = e.Item->Owner() ? e.Item->Owner()->AsItem() : nullptr;
            if (e.Item->Kind() == ikSlur && owner && owner->Owner() && owner->Owner()->AsItem() &&
                owner->Owner()->AsItem()->Kind() == ikGraceGroup)
                slur = &e, grace = owner->Placement();
        }
    ASSERT_TRUE(slur && grace);
    for (const TCvMeasureLayout* m : page.Systems[0]->Measures)
        for (int k = 0; m && k < m->CalcCount; ++k) {
            const TCvCalcItem& e = m->CalcItems[k];
            if (e.Role == prItem && e.Item && e.Item->Kind() == ikNote && e.Box.Left > grace->Box.Right &&
                (!main || e.Box.Left < main->Box.Left))
                main = &e;
        }
    ASSERT_TRUE(main);
    const TRect& ends = slur->Box2;
    const int space = main->Box.Bottom - main->Box.Top;
    EXPECT_GE(ends.Left, grace->Box.Left);
    EXPECT_LE(ends.Left, grace->Box.Right);
    EXPECT_GE(ends.Right, main->Box.Left);
    EXPECT_LE(ends.Right, main->Box.Right);
    EXPECT_GE(ends.Right - ends.Left, space);
    EXPECT_LE(std::abs(ends.Top - grace->Box.Bottom), space);
    EXPECT_LE(std::abs(ends.Bottom - main->Box.Bottom), space);
}

// Page fill: systems run down each page before the next starts, so every
// page but the last is two thirds full or more; a page break of the file
// leaves its page thin and the empty page it asks for blank, and the check
// lets both be.
TEST(EngravingCheck, PagesFillBeforeTheNextStarts)
{
    auto check = [](bool Break) {
        TLayoutScore t;
        TCvScore& s = t.Score;
        OpenSmallPage(t);
        for (int m = 0; m < 60; ++m)
            for (int k = 0; k < 4; ++k) t.Note(m, 128 * k, 128, 36 + k);
        if (Break) Bytes::PutU16(&t.Column(1)->Block()[TCvColumn::TSettings::PageBreak], 2);
        s.EndUpdate();
        return Engraving::Check(t.Score);
    };
    const Engraving::TCounts flow = check(false), broken = check(true);
    ASSERT_GE(flow.Pages, 2) << Row("flow", flow);
    EXPECT_EQ(flow.ThinPages, 0) << Row("flow", flow);
    for (int p = 0; p + 1 < flow.Pages; ++p) EXPECT_GE(3 * flow.PageFill[p], 200) << Row("flow", flow);
    EXPECT_EQ(broken.Pages, flow.Pages + 2) << Row("page break", broken);
    EXPECT_LT(3 * broken.PageFill[0], 200) << Row("page break", broken);
    EXPECT_EQ(broken.ThinPages, 0) << Row("page break", broken);
}

// Dynamics under low notes with ledger lines, under a second voice's notes
// and under notes of the times beside theirs stand below all of that ink,
// with the hairpins between them level with them.
TEST(EngravingCheck, DynamicsBelowLowNotes)
{
    TLayoutScore t(1, 2);
    TCvScore& s = t.Score;
    OpenSmallPage(t);
    auto mark = [&](int M, int Position, int Value, int Length) {
        TCvMark* m = t.Mark(M, ikDynamic, Position, Value);
        m->PutI16(MarkBlock::OffsetY, 300);
        m->PutU16(MarkBlock::Length, static_cast<uint16_t>(Length));
    };
    for (int m = 0; m < 4; ++m) {
        // A low half note, then eighths down to the ledger lines in the
        // first voice; a second voice lower still under the first beat.
        t.Note(m, 0, 256, 31 - m % 2);
        for (int k = 0; k < 4; ++k) t.Note(m, 256 + 64 * k, 64, 29 + k % 3);
        t.Note(m, 0, 128, 28 + m % 2, 1);
        t.Rest(m, 128, 384, 1);
        mark(m, 0, m % 2 ? 12 : 5, 0);
        mark(m, 320, 0, 0);
    }
    mark(1, 64, 50, 192);
    mark(2, 64, 51, 448);
    s.EndUpdate();
    const Engraving::TCounts n =
        Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-dynamics-low.png");
    EXPECT_EQ(n.Marks, 10) << Row("low notes", n);
    ExpectInkApart(n, "low notes");
}

// Dynamics and hairpins under eighths with stems down and staccatos at the
// stems' ends: a sign as wide as two eighths stands below the staccatos of
// both, a hairpin below those of the notes it runs under.
TEST(EngravingCheck, DynamicsBelowTheStaccatosTheyReach)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    OpenSmallPage(t);
    for (int m = 0; m < 4; ++m) {
        for (int k = 0; k < 8; ++k) {
            TCvNote* note = t.Note(m, 64 * k, 64, 38 + (k + m) % 3);
            note->PutU8(NoteBlock::Flags, static_cast<uint8_t>(note->GetU8(NoteBlock::Flags) | nfStemDown));
            t.Mark(m, ikStaccato, 64 * k, 0)->PutU8(MarkBlock::Flags, 0x10);
        }
        // sfz, fff and ff under the first eighth, a hairpin from the second on.
        t.Mark(m, ikDynamic, 0, m % 2 ? 12 : 8 - m / 2)->PutI16(MarkBlock::OffsetY, 300);
        TCvMark* hairpin = t.Mark(m, ikDynamic, 128, 50 + m % 2);
        hairpin->PutI16(MarkBlock::OffsetY, 300);
        hairpin->PutU16(MarkBlock::Length, 320);
    }
    s.EndUpdate();
    const Engraving::TCounts n =
        Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-dynamics-staccatos.png");
    EXPECT_EQ(n.Marks, 40) << Row("dynamics and staccatos", n);
    ExpectInkApart(n, "dynamics and staccatos");
}

namespace {

// Measures of eighths high in the staff, stems down after the first measure,
// under one hairpin (Value) from the first measure's second eighth on.
void HairpinOverHighNotes(TLayoutScore& t, int Measures, int Value, int Length)
{
    OpenSmallPage(t);
    for (int m = 0; m < Measures; ++m)
        for (int k = 0; k < 8; ++k) {
            TCvNote* note = t.Note(m, 64 * k, 64, 39 + k % 2);
            if (m > 0) note->PutU8(NoteBlock::Flags, static_cast<uint8_t>(note->GetU8(NoteBlock::Flags) | nfStemDown));
        }
    TCvMark* hairpin = t.Mark(0, ikDynamic, 64, Value);
    hairpin->PutI16(MarkBlock::OffsetY, 300);
    hairpin->PutU16(MarkBlock::Length, static_cast<uint16_t>(Length));
    t.Score.EndUpdate();
}

} // namespace

// A hairpin from a measure of high notes on under measures whose stems reach
// below the staff runs below those stems too.
TEST(EngravingCheck, LongHairpinsClearEveryMeasure)
{
    TLayoutScore t;
    HairpinOverHighNotes(t, 3, 50, 1216);
    const Engraving::TCounts n =
        Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-long-hairpin.png");
    EXPECT_EQ(n.Hairpins, 1) << Row("long hairpin", n);
    ExpectInkApart(n, "long hairpin");
}

// A hairpin over high notes that runs on into the next systems, over notes
// whose stems reach below the staff: each piece after a system break runs
// below those stems as the first piece would.
TEST(EngravingCheck, ContinuedHairpinsClearTheirNotes)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    HairpinOverHighNotes(t, 12, 51, 11 * 512);
    ASSERT_GE(s.PageRecords()[0]->SystemCount, 3);
    const Engraving::TCounts n =
        Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-continued-hairpin.png");
    EXPECT_GE(n.Hairpins, 3) << Row("continued hairpin", n);
    ExpectInkApart(n, "continued hairpin");
}

// Pedal marks under low notes and under the dynamics and hairpins of their
// place stand below all of them.
TEST(EngravingCheck, PedalMarksBelowNotesAndDynamics)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    OpenSmallPage(t);
    auto mark = [&](int M, uint8_t Kind, int Position, int Value, int Length) {
        TCvMark* m = t.Mark(M, Kind, Position, Value);
        m->PutI16(MarkBlock::OffsetY, 300);
        m->PutU16(MarkBlock::Length, static_cast<uint16_t>(Length));
    };
    for (int m = 0; m < 4; ++m) {
        for (int k = 0; k < 4; ++k) t.Note(m, 128 * k, 128, 27 + (m + k) % 3);
        mark(m, ikPedal, 0, 1, 0);
        mark(m, ikPedal, 448, 0, 0);
    }
    mark(0, ikDynamic, 0, 0, 0);
    mark(1, ikDynamic, 0, 50, 384);
    mark(2, ikDynamic, 0, 6, 0);
    s.EndUpdate();
    const Engraving::TCounts n = Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-pedals.png");
    EXPECT_EQ(n.Marks, 11) << Row("pedals", n);
    ExpectInkApart(n, "pedals");
}

// First and second endings over notes high above the staff, one cut by a
// system break: the brackets stand above those notes, level with each other,
// and the piece on the next system begins after its clef, clear of the
// measure number there.
TEST(EngravingCheck, VoltasStandAboveTheirNotes)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    OpenSmallPage(t);
    for (int m = 0; m < 12; ++m)
        for (int k = 0; k < 4; ++k) t.Note(m, 128 * k, 128, m % 3 == 2 ? 45 + k % 2 : 35 + k);
    t.ColumnMark(2, ikVolta, 0, 1, 1);
    t.ColumnMark(3, ikVolta, 0, 2, 4);
    t.ColumnMark(0, ikMeasureNumber, 0)->PutU8(MarkBlock::Flags, 1); // at every system's start
    s.EndUpdate();
    ASSERT_GE(s.PageRecords()[0]->SystemCount, 2);
    const Engraving::TCounts n = Engraving::Check(t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-voltas.png");
    EXPECT_GE(n.Marks, 5) << Row("voltas", n);
    ExpectInkApart(n, "voltas");
    const TCvLayoutPage& page = *s.PageRecords()[0];
    std::vector<const TCvCalcItem*> first;
    for (const TCvMeasureLayout* m : page.Systems[0]->Measures)
        for (int k = 0; m && k < m->CalcCount; ++k)
            if (m->CalcItems[k].Item && m->CalcItems[k].Item->Kind() == ikVolta) first.push_back(&m->CalcItems[k]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->Box.Top, first[1]->Box.Top);
}

// Hairpins set just below the staff, with no notes below it in their span,
// keep clear of its bottom line.
TEST(EngravingCheck, HairpinsKeepOffTheStaffLines)
{
    for (int offset : {100, 200, 300}) {
        TLayoutScore t;
        TCvScore& s = t.Score;
        OpenSmallPage(t);
        for (int k = 0; k < 4; ++k) t.Note(0, 128 * k, 128, 41 + k % 2);
        TCvMark* hairpin = t.Mark(0, ikDynamic, 0, 51);
        hairpin->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(offset));
        hairpin->PutU16(MarkBlock::Length, 384);
        s.EndUpdate();
        const Engraving::TCounts n = Engraving::Check(
            t.Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-hairpin-" + std::to_string(offset) + ".png");
        EXPECT_EQ(n.Hairpins, 1) << Row("hairpin at " + std::to_string(offset), n);
        EXPECT_EQ(n.MarksOnNotes, 0) << Row("hairpin at " + std::to_string(offset), n);
    }
}

// A direction with words and a metronome mark, as other programs write a
// tempo ("Allegro moderato", quarter = 112): the mark follows the words on
// their line, its ink clear of theirs, also over high notes.
TEST(EngravingCheck, MetronomeMarkFollowsItsWords)
{
    for (const int octave : {4, 6}) {
        TCvScore s;
        const std::string tempo =
            R"(<direction placement="above"><direction-type><words font-weight="bold">Allegro moderato</words>)"
            R"(</direction-type><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>112)"
            R"(</per-minute></metronome></direction-type><sound tempo="112"/></direction>)";
        OpenMusicXML(s, "metronome-words", QuarterMeasure(1, tempo, "G", octave) + QuarterMeasure(2, ""));
        const std::string name = "metronome words over octave " + std::to_string(octave);
        const Engraving::TCounts n = Engraving::Check(
            s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-metronome-" + std::to_string(octave) + ".png");
        ExpectInkApart(n, name);
        const TCvCalcItem* mark = FirstPlaced(s, ikTempo);
        const TCvCalcItem* words = FirstPlaced(s, ikInscription);
        ASSERT_TRUE(mark && words) << name;
        // Page boxes: the mark right of the words, the two on one line.
        EXPECT_GT(mark->Box.Left, words->Box.Right) << name;
        EXPECT_LT(mark->Box.Top, words->Box.Bottom) << name;
        EXPECT_LT(words->Box.Top, mark->Box.Bottom) << name;
        // The mark's note stands level with its digits: its head's foot
        // within a quarter of a line space of their baseline.
        TCvWindow view;
        view.SetScore(&s);
        const TRect size = view.GetPageSize();
        QImage image(size.Width(), size.Height(), QImage::Format_RGB32);
        Engraving::TInkCanvas canvas(&image);
        view.FPaintWatch = [&](const TCvCalcItem* E) { canvas.Current = E; };
        view.PaintPage(0, canvas, 100, 100, 0, 0);
        view.FPaintWatch = nullptr;
        int noteFoot = INT_MIN, baseline = INT_MIN;
        for (const Engraving::TInk& ink : canvas.Inks)
            if (ink.Element == mark && ink.Baseline != INT_MIN)
                (noteFoot == INT_MIN ? noteFoot : baseline) = noteFoot == INT_MIN ? ink.Box.Bottom : ink.Baseline;
        ASSERT_NE(baseline, INT_MIN) << name;
        const double space = s.Page()->Tenths(TCvPage::diLineSpace) * 96 / 254.0;
        EXPECT_LE(std::abs(noteFoot - baseline), space / 4)
            << name << ": note foot " << noteFoot << ", baseline " << baseline;
        view.SetScore(nullptr);
    }
}

// The drawn ink of each placed item of the first page, by element, at 200 %.
std::map<const TCvCalcItem*, std::vector<TRect>> InkOfFirstPage(TCvScore& Score)
{
    TCvWindow view;
    view.SetScore(&Score);
    view.SetZoom(200);
    const TRect size = view.GetPageSize();
    QImage image(size.Width(), size.Height(), QImage::Format_RGB32);
    Engraving::TInkCanvas canvas(&image);
    view.FPaintWatch = [&](const TCvCalcItem* E) { canvas.Current = E; };
    const int z = 200 * view.FPixelsPerInch / 96;
    view.PaintPage(0, canvas, z, z, 0, 0);
    view.FPaintWatch = nullptr;
    view.SetScore(nullptr);
    std::map<const TCvCalcItem*, std::vector<TRect>> ink;
    for (const Engraving::TInk& i : canvas.Inks)
        if (i.Element) ink[i.Element].push_back(i.Box);
    return ink;
}

TRect Bounds(const std::vector<TRect>& Boxes)
{
    TRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const TRect& b : Boxes)
        r = {std::min(r.Left, b.Left), std::min(r.Top, b.Top), std::max(r.Right, b.Right),
             std::max(r.Bottom, b.Bottom)};
    return r;
}

// Tempo words, a metronome mark, chord symbols and the credits of the first
// page, as files write them: words in a direction of their own over high
// notes with the mark in parentheses after them, credits left and right
// over the first system; words and a mark under the chord symbols of each
// beat at a small staff; a mark of a short note alone at chord symbols;
// large words at a small staff. No ink of one meets another's or the
// notes', the mark's ink is one piece that nothing else enters, and the
// words keep a word's space (a quarter of their size) from the mark.
TEST(EngravingCheck, TempoMarksKeepClearOfTheirWordsChordSymbolsAndCredits)
{
    auto direction = [](const std::string& Type) {
        return "<direction placement=\"above\"><direction-type>" + Type + "</direction-type></direction>";
    };
    auto metronome = [](const char* Unit, int PerMinute, const char* Attributes) {
        return std::string("<metronome ") + Attributes + "><beat-unit>" + Unit + "</beat-unit><per-minute>" +
            std::to_string(PerMinute) + "</per-minute></metronome>";
    };
    auto harmony = [](const char* Root) {
        return std::string("<harmony><root><root-step>") + Root + "</root-step></root><kind>major</kind></harmony>";
    };
    auto note = [](const char* Step, int Octave) {
        return std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
            "</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type></note>";
    };
    auto head = [](const char* Millimeters) {
        return std::string("<defaults><scaling><millimeters>") + Millimeters +
            "</millimeters><tenths>40</tenths></scaling><page-layout><page-height>1700</page-height>"
            "<page-width>1200</page-width><page-margins type=\"both\"><left-margin>80</left-margin>"
            "<right-margin>80</right-margin><top-margin>80</top-margin><bottom-margin>80</bottom-margin>"
            "</page-margins></page-layout></defaults>"
            "<credit page=\"1\"><credit-words default-x=\"600\" default-y=\"1620\" justify=\"center\" "
            "valign=\"top\" font-size=\"22\">Sonatina</credit-words></credit>"
            "<credit page=\"1\"><credit-words default-x=\"1120\" default-y=\"1480\" justify=\"right\" "
            "valign=\"bottom\" font-size=\"12\">Anton Composer</credit-words></credit>"
            "<credit page=\"1\"><credit-words default-x=\"80\" default-y=\"1480\" justify=\"left\" "
            "valign=\"bottom\" font-size=\"12\">Words by Somebody Else</credit-words></credit>";
    };
    struct TCase {
        const char* Name;
        const char* Millimeters;
        std::string First; // the first measure's directions and notes
        int WordsSize;     // points; 0 without words
    };
    const TCase cases[] = {
        {"tempo-words-over-high-notes", "7",
         direction("<words default-y=\"30\" font-weight=\"bold\" font-size=\"12\">Allegro moderato</words>") +
             direction(metronome("quarter", 120, "parentheses=\"yes\" default-y=\"30\"")) + harmony("C") +
             note("G", 5) + harmony("F") + note("A", 5) + harmony("G") + note("B", 5) + harmony("C") + note("C", 6),
         12},
        {"tempo-mark-under-chord-symbols", "4.72",
         direction("<words default-y=\"30\" font-weight=\"bold\" font-size=\"12\">Allegro assai</words>") +
             direction(metronome("16th", 240, "default-y=\"30\"")) + harmony("C") + note("G", 4) + harmony("F") +
             note("A", 4) + harmony("G") + note("B", 4) + harmony("C") + note("C", 5),
         12},
        {"tempo-mark-alone-at-chord-symbols", "7",
         direction(metronome("16th", 80, "default-y=\"20\"")) + harmony("C") + note("G", 4) + harmony("F") +
             note("A", 4) + note("B", 4) + note("C", 5),
         0},
        {"tempo-words-large-at-a-small-staff", "4.72",
         direction("<words default-y=\"12\" relative-x=\"-33\" relative-y=\"18\" font-weight=\"bold\" "
                   "font-size=\"14\">Andante</words>") +
             direction(metronome("eighth", 180, "parentheses=\"no\" default-x=\"-36\" default-y=\"15\"")) +
             note("C", 5) + note("D", 5) + note("E", 5) + note("F", 5),
         14},
    };
    for (const TCase& c : cases) {
        std::string measures = "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
                               "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>" +
            c.First + "</measure>";
        // A chord symbol on every beat of the second measure, on every
        // other measure's first beat after it.
        measures += "<measure number=\"2\">";
        for (const char* root : {"F", "G", "A", "B"}) measures += harmony(root) + note("G", 4);
        measures += "</measure>";
        for (int m = 3; m <= 12; ++m) measures += QuarterMeasure(m, m % 2 ? "" : harmony("F"));
        TCvScore s;
        OpenMusicXML(s, c.Name, measures, head(c.Millimeters));
        const Engraving::TCounts n = Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/" + c.Name + ".png");
        ExpectInkApart(n, c.Name);
        const TCvCalcItem* mark = FirstPlaced(s, ikTempo);
        ASSERT_TRUE(mark) << c.Name;
        const auto ink = InkOfFirstPage(s);
        ASSERT_TRUE(ink.count(mark)) << c.Name;
        const TRect whole = Bounds(ink.at(mark));
        for (const auto& [e, boxes] : ink)
            if (e != mark)
                for (const TRect& b : boxes)
                    EXPECT_FALSE(Engraving::Meets(Engraving::Grow(b, -1), whole))
                        << c.Name << ": kind " << Engraving::KindOf(e) << " inside the metronome mark";
        if (!c.WordsSize) continue;
        const TCvCalcItem* words = FirstPlaced(s, ikInscription);
        ASSERT_TRUE(words && ink.count(words)) << c.Name;
        const TRect w = Bounds(ink.at(words));
        const double space = c.WordsSize * 96 / 72.0 * 2 / 4;
        EXPECT_GE(whole.Left - w.Right, space) << c.Name << ": the words " << w.Left << ".." << w.Right << ", the mark "
                                               << whole.Left << ".." << whole.Right;
    }
}

// A text of every page (a header) standing where the first system's tempo
// mark reaches: the system moves down clear of it; a header away from the
// mark's x, over the staff's lines only where they leave room, moves nothing.
TEST(EngravingCheck, PageTextsKeepClearOfTheFirstSystem)
{
    auto layout = [](bool Header, int Dx) {
        auto t = std::make_unique<TLayoutScore>();
        OpenSmallPage(*t);
        for (int m = 0; m < 8; ++m)
            for (int k = 0; k < 4; ++k) t->Note(m, 128 * k, 128, 36 + k);
        t->ColumnMark(0, ikTempo, 0, 2, 96)->PutI16(MarkBlock::OffsetY, -200);
        t->Score.EndUpdate();
        if (!Header) return t;
        const TCvCalcItem* mark = FirstPlaced(t->Score, ikTempo);
        t->Score.BeginUpdate();
        auto* text = static_cast<TCvText*>(CvEditor::CreateItem(ikText, &t->Score));
        text->Lines().push_back("Header");
        text->PutI16(0, static_cast<int16_t>(mark->Box.Left + Dx));
        text->PutI16(2, static_cast<int16_t>(mark->Box.Bottom - 96));
        t->Score.EndUpdate();
        t->Format();
        return t;
    };
    const auto plain = layout(false, 0);
    const int top = plain->Score.PageRecords()[0]->Rows[0]->TopLine;
    const auto met = layout(true, 0);
    const Engraving::TCounts n =
        Engraving::Check(met->Score, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-page-text.png");
    EXPECT_EQ(n.MarksOnMarks, 0) << Row("page text", n);
    EXPECT_GT(met->Score.PageRecords()[0]->Rows[0]->TopLine, top);
    // Beyond the system's right end the header meets no ink.
    const auto beside = layout(true, 8 * 1000);
    EXPECT_EQ(beside->Score.PageRecords()[0]->Rows[0]->TopLine, top);
}

// A file another program wrote, its notes low under the staff with pedal
// marks below them and a footer of two lines standing on the bottom margin,
// on pages of a few heights: the ink of every system stays above the margin
// and clear of the footer, a system that does not fit going on to the next
// page.
TEST(EngravingCheck, SystemsKeepAboveTheMarginAndTheFooter)
{
    const std::string pedal = R"(<direction placement="below"><direction-type><pedal type="start" line="no"/>)"
                              R"(</direction-type></direction>)";
    std::string measures;
    for (int m = 1; m <= 40; ++m)
        measures +=
            QuarterMeasure(m, (m % 2 && m > 1 ? "<print new-system=\"yes\"/>" : "") + pedal, m % 2 ? "A" : "G", 3);
    for (const int height : {1500, 1600, 1700, 1800}) {
        const std::string head = PageDefaults(height) +
            "<credit page=\"1\"><credit-words default-x=\"600\" "
            "default-y=\"80\" justify=\"center\" valign=\"bottom\" font-size=\"9\">Footer of the first page\n"
            "Its second line</credit-words></credit>";
        TCvScore s;
        OpenMusicXML(s, "footer", measures, head);
        const std::string name = "footer on a page of " + std::to_string(height);
        const Engraving::TCounts n = Engraving::Check(
            s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-footer-" + std::to_string(height) + ".png");
        EXPECT_GE(n.Pages, 2) << Row(name, n);
        EXPECT_EQ(n.HeadsDrawn, 160) << Row(name, n);
        ExpectInkApart(n, name);
    }
}

// Rehearsal marks of a file another program wrote, at the start of a
// system (where its measure number stands) and over high notes, as
// letters and as a number: each is drawn, clear of the numbers, notes and
// marks there.
TEST(EngravingCheck, ImportedRehearsalMarksKeepClear)
{
    TCvScore s;
    auto rehearsal = [](const std::string& Text) {
        return "<direction placement=\"above\"><direction-type><rehearsal>" + Text +
            "</rehearsal></direction-type></direction>";
    };
    std::string measures;
    for (int m = 1; m <= 8; ++m) {
        std::string directions = m == 1 ? rehearsal("A") : m == 3 ? rehearsal("12") : "";
        if (m == 5) directions = "<print new-system=\"yes\"/>" + rehearsal("B");
        measures += QuarterMeasure(m, directions, m == 3 ? "C" : "G", m == 3 ? 6 : 4);
    }
    OpenMusicXML(s, "rehearsal-marks", measures);
    const Engraving::TCounts n = Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-rehearsal.png");
    ASSERT_GE(s.PageRecords()[0]->SystemCount, 2);
    int drawn = 0;
    const TCvLayoutPage& page = *s.PageRecords()[0];
    for (int k = 0; k < page.SystemCount; ++k)
        for (const TCvMeasureLayout* m : page.Systems[k]->Measures)
            for (int e = 0; m && e < m->CalcCount; ++e)
                if (m->CalcItems[e].Item && m->CalcItems[e].Item->Kind() == ikRehearsal) ++drawn;
    EXPECT_EQ(drawn, 3);
    ExpectInkApart(n, "rehearsal marks");
}

// A piano's pedal marks on its second staff at a decimal height below that
// staff, and a segno and a coda at a system's start where its measure number
// stands: each is drawn clear of the staff, the notes and the number.
TEST(EngravingCheck, ImportedPedalsAndSignsKeepClear)
{
    TCvScore s;
    auto note = [](const char* Step, int Octave, int Staff) {
        return std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
            "</octave></pitch><duration>1</duration><voice>" + std::to_string(Staff == 1 ? 1 : 5) +
            "</voice><type>quarter</type><staff>" + std::to_string(Staff) + "</staff></note>";
    };
    auto pedal = [](const char* Attributes) {
        return std::string("<direction placement=\"below\"><direction-type><pedal ") + Attributes +
            "/></direction-type><staff>2</staff></direction>";
    };
    auto sign = [](const char* Element) {
        return std::string("<direction placement=\"above\"><direction-type><") + Element +
            " default-y=\"11.13\" relative-y=\"20.00\"/></direction-type></direction>";
    };
    std::string measures;
    for (int m = 1; m <= 8; ++m) {
        measures += "<measure number=\"" + std::to_string(m) + "\">";
        if (m == 1)
            measures += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                        "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\">"
                        "<sign>F</sign><line>4</line></clef></attributes>";
        if (m == 3 || m == 5) measures += "<print new-system=\"yes\"/>" + sign(m == 3 ? "segno" : "coda");
        for (int k = 0; k < 4; ++k) measures += note("G", 4, 1);
        measures +=
            "<backup><duration>4</duration></backup>" + pedal("type=\"start\" line=\"yes\" default-y=\"-80.00\"");
        for (int k = 0; k < 3; ++k) measures += note(k == 1 ? "E" : "C", 3, 2);
        measures += pedal("type=\"stop\" line=\"yes\"") + note("G", 3, 2) + "</measure>";
    }
    OpenMusicXML(s, "pedals-signs", measures);
    const Engraving::TCounts n = Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-pedals-signs.png");
    ASSERT_GE(s.PageRecords()[0]->SystemCount, 3);
    int pedals = 0, signs = 0;
    const TCvLayoutPage& page = *s.PageRecords()[0];
    for (int k = 0; k < page.SystemCount; ++k)
        for (const TCvMeasureLayout* m : page.Systems[k]->Measures)
            for (int e = 0; m && e < m->CalcCount; ++e)
                if (const TCvItem* item = m->CalcItems[e].Item; item && m->CalcItems[e].Role == prItem) {
                    pedals += item->Kind() == ikPedal;
                    signs += item->Kind() == ikSegno || item->Kind() == ikCoda;
                }
    EXPECT_EQ(pedals, 16);
    EXPECT_EQ(signs, 2);
    ExpectInkApart(n, "pedals and signs");
}

// A guitar part of notation and tablature under a title and a composer: a
// chord frame over its first measure, first and second endings in the first
// system, a segno and a D.S. at the start of systems where their measure
// numbers stand. The frame and the brackets keep below the page's texts; the
// signs keep off the clef and the number.
TEST(EngravingCheck, AGuitarPartsMarksKeepClearOfTitlesClefsAndNumbers)
{
    auto note = [](const char* Step, int Staff, int String, int Fret) {
        std::string n = std::string("<note><pitch><step>") + Step +
            "</step><octave>4</octave></pitch>"
            "<duration>1</duration><voice>" +
            (Staff == 1 ? "1" : "5") + "</voice><type>quarter</type>";
        if (Staff == 2)
            n += "<notations><technical><string>" + std::to_string(String) + "</string><fret>" + std::to_string(Fret) +
                "</fret></technical></notations>";
        return n + "<staff>" + std::to_string(Staff) + "</staff></note>";
    };
    std::string tuning;
    const char* steps[] = {"E", "A", "D", "G", "B", "E"};
    const int octaves[] = {2, 2, 3, 3, 3, 4};
    for (int k = 0; k < 6; ++k)
        tuning += "<staff-tuning line=\"" + std::to_string(k + 1) + "\"><tuning-step>" + steps[k] +
            "</tuning-step><tuning-octave>" + std::to_string(octaves[k]) + "</tuning-octave></staff-tuning>";
    std::string measures;
    for (int m = 1; m <= 20; ++m) {
        measures += "<measure number=\"" + std::to_string(m) + "\">";
        if (m == 5 || m == 10 || m == 14 || m == 18) measures += "<print new-system=\"yes\"/>";
        if (m == 1)
            measures += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                        "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line><clef-octave-change>-1"
                        "</clef-octave-change></clef><clef number=\"2\"><sign>TAB</sign><line>5</line></clef>"
                        "<staff-details number=\"2\"><staff-lines>6</staff-lines>" +
                tuning + "</staff-details></attributes>";
        if (m == 3) measures += "<barline location=\"left\"><repeat direction=\"forward\"/></barline>";
        if (m == 4 || m == 5)
            measures += "<barline location=\"left\"><ending number=\"" + std::to_string(m - 3) + "\" type=\"start\">" +
                std::to_string(m - 3) + ".</ending></barline>";
        if (m == 10)
            measures += "<direction placement=\"above\"><direction-type><segno default-y=\"20\"/></direction-type>"
                        "</direction>";
        measures += note("C", 1, 0, 0) + note("E", 1, 0, 0) + note("G", 1, 0, 0) + note("E", 1, 0, 0) +
            "<backup><duration>4</duration></backup>" + note("C", 2, 5, 3) + note("E", 2, 4, 2) + note("G", 2, 3, 0) +
            note("E", 2, 4, 2);
        if (m == 4)
            measures += "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending number=\"1\" "
                        "type=\"stop\"/><repeat direction=\"backward\"/></barline>";
        if (m == 5) measures += "<barline location=\"right\"><ending number=\"2\" type=\"discontinue\"/></barline>";
        measures += "</measure>";
    }
    const std::string head =
        "<work><work-title>School Song</work-title></work><identification><creator type=\"composer\">A. Teacher"
        "</creator></identification><defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>"
        "<page-layout><page-height>1697</page-height><page-width>1200</page-width><page-margins type=\"both\">"
        "<left-margin>85</left-margin><right-margin>85</right-margin><top-margin>85</top-margin><bottom-margin>85"
        "</bottom-margin></page-margins></page-layout></defaults><credit page=\"1\"><credit-words default-x=\"600\" "
        "default-y=\"1610\" justify=\"center\" valign=\"top\" font-size=\"24\">School Song</credit-words></credit>"
        "<credit page=\"1\"><credit-words default-x=\"1115\" default-y=\"1530\" justify=\"right\" valign=\"bottom\" "
        "font-size=\"12\">A. Teacher</credit-words></credit>";
    TCvScore s;
    OpenMusicXML(s, "guitar-part-marks", measures, head);
    TCvPiece& piece = *s.GetPiece(0);
    // What the Chords palette and the Symbols palette put where a user
    // clicks: a frame of six strings over the second measure, under the
    // title and well above the staff, and a D.S. where the eighteenth
    // measure starts.
    auto* frame = static_cast<TCvFrame*>(CvEditor::CreateItem(ikChordFrame, piece.GetPart(0)->GetMeasure(1)));
    frame->PutI16(FrameBlock::VerticalOffset, -400);
    frame->SetStringCount(6);
    frame->PutU8(FrameBlock::Byte9, 24);
    frame->SetFretCount(5);
    frame->SetStringMark(1, {0, 3, 3});
    while (piece.ColumnCount() <= 17) piece.AddColumn();
    auto* ds = static_cast<TCvMark*>(CvEditor::CreateItem(ikDalSegno, piece.GetColumn(17)));
    ds->PutI16(MarkBlock::OffsetY, -48);
    s.Recalculate(0);
    const Engraving::TCounts n = Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-guitar-part.png");
    ExpectInkApart(n, "a guitar part's marks");
    // The frame and the brackets against the title and the composer's line.
    const TCvLayoutPage& first = *s.PageRecords()[0];
    int texts = 0, framesAndBrackets = 0;
    for (int k = 0; k < first.PageItemCount; ++k) {
        const TCvCalcItem* t = first.PageItems[k].get();
        if (!t || !t->Item || t->Item->Kind() != ikText) continue;
        ++texts;
        for (const TCvMeasureLayout* m : first.Systems[0]->Measures)
            for (int e = 0; m && e < m->CalcCount; ++e) {
                const TCvCalcItem& el = m->CalcItems[e];
                if (el.Role != prItem || !el.Item || (el.Item->Kind() != ikVolta && el.Item->Kind() != ikChordFrame))
                    continue;
                ++framesAndBrackets;
                EXPECT_FALSE(Engraving::Meets(el.Box, t->Box))
                    << "kind " << int(el.Item->Kind()) << " of measure " << m->Index + 1 << " on a page text";
            }
    }
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(framesAndBrackets, 2 * 2);
    // The signs against the clef and the number of their system's first measure.
    int signs = 0;
    for (const auto& page : s.PageRecords())
        for (int k = 0; k < page->SystemCount; ++k) {
            const TCvMeasureLayout* first = page->Systems[k]->Measures[0];
            std::vector<const TCvCalcItem*> clefs, numbers;
            for (int e = 0; e < first->CalcCount; ++e) {
                const TCvCalcItem& el = first->CalcItems[e];
                if (el.Role != prItem || !el.Item) continue;
                if (el.Item->Kind() == ikClef && el.FirstRow == 0) clefs.push_back(&el);
                if (el.Item->Kind() == ikMeasureNumber) numbers.push_back(&el);
            }
            for (int e = 0; e < first->CalcCount; ++e) {
                const TCvCalcItem& el = first->CalcItems[e];
                if (el.Role != prItem || !el.Item || (el.Item->Kind() != ikSegno && el.Item->Kind() != ikDalSegno))
                    continue;
                ++signs;
                for (const TCvCalcItem* o : clefs)
                    EXPECT_FALSE(Engraving::Meets(Engraving::Grow(el.Box, -1), o->Box))
                        << "sign " << int(el.Item->Kind()) << " on the clef of measure " << first->Index + 1;
                for (const TCvCalcItem* o : numbers)
                    EXPECT_FALSE(Engraving::Meets(Engraving::Grow(el.Box, -1), o->Box))
                        << "sign " << int(el.Item->Kind()) << " on the number of measure " << first->Index + 1;
            }
        }
    EXPECT_EQ(signs, 2);
}

// Grace notes beamed before their main note, a pair and a three, and one
// flagged alone: the beam of each beamed group joins every one of its stems
// and is drawn, so no beamed grace note stands without a stem.
TEST(EngravingCheck, BeamedGraceNotesDrawTheirStemsAndBeam)
{
    auto grace = [](const char* Step, const char* Beam) {
        return std::string("<note><grace slash=\"no\"/><pitch><step>") + Step +
            "</step><octave>5</octave></pitch><voice>1</voice><type>16th</type>" +
            (*Beam ? std::string("<beam number=\"1\">") + Beam + "</beam>" : std::string()) + "</note>";
    };
    const std::string quarter =
        "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice>"
        "<type>quarter</type></note>";
    const std::string measure =
        "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
        "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>" +
        grace("E", "begin") + grace("D", "end") + quarter + grace("F", "begin") + grace("E", "continue") +
        grace("D", "end") + quarter + grace("A", "") + quarter + quarter + "</measure>";
    TCvScore s;
    OpenMusicXML(s, "beamed-grace-notes", measure);
    std::vector<Engraving::TInk> ink;
    Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-beamed-grace-notes.png", 200, &ink);
    std::vector<size_t> beams;
    std::set<const TCvCalcItem*> drawn;
    for (const Engraving::TInk& i : ink)
        if (i.Element && i.Element->Role == prBeam && !Engraving::Empty(i.Box)) drawn.insert(i.Element);
    const TCvMeasureLayout& record = *s.PageRecords()[0]->Systems[0]->Measures[0];
    for (int e = 0; e < record.CalcCount; ++e) {
        const TCvCalcItem& el = record.CalcItems[e];
        if (el.Role != prBeam || el.Refs().empty()) continue;
        const TCvItem* first = el.Refs().front()->Item;
        const auto* owner = first ? dynamic_cast<const TCvItem*>(first->Owner()) : nullptr;
        if (!owner || owner->Kind() != ikGraceGroup) continue;
        beams.push_back(el.Refs().size());
        EXPECT_TRUE(drawn.count(&el)) << "a beam of " << el.Refs().size() << " grace notes is not drawn";
    }
    std::sort(beams.begin(), beams.end());
    EXPECT_EQ(beams, (std::vector<size_t>{2, 3}));
}

// Trills and fingerings read with piano notes: a trill over high notes and
// grace notes, two trills whose lines meet, single and stacked fingerings
// in both staves, stems up and down, and in two voices of a staff. Each
// stands clear of the notes, the staff's lines and the other marks.
TEST(EngravingCheck, ImportedOrnamentsAndFingeringsKeepClear)
{
    auto note = [](const char* Step, int Octave, int Staff, int Voice, const std::string& Notations = {},
                   bool Chord = false, bool Grace = false) {
        return std::string("<note>") + (Grace ? "<grace/>" : "") + (Chord ? "<chord/>" : "") + "<pitch><step>" + Step +
            "</step><octave>" + std::to_string(Octave) + "</octave></pitch>" + (Grace ? "" : "<duration>1</duration>") +
            "<voice>" + std::to_string(Voice) + "</voice><type>" + (Grace ? "16th" : "quarter") + "</type><staff>" +
            std::to_string(Staff) + "</staff>" + (Notations.empty() ? "" : "<notations>" + Notations + "</notations>") +
            "</note>";
    };
    auto fingers = [](std::initializer_list<int> Fingers) {
        std::string t = "<technical>";
        for (int f : Fingers) t += "<fingering>" + std::to_string(f) + "</fingering>";
        return t + "</technical>";
    };
    const std::string trill = "<ornaments><trill-mark/><wavy-line type=\"start\"/></ornaments>";
    const std::string stop = "<ornaments><wavy-line type=\"stop\"/></ornaments>";
    const std::string both = "<ornaments><wavy-line type=\"stop\"/><wavy-line type=\"start\"/></ornaments>";
    const std::string back = "<backup><duration>4</duration></backup>";
    std::string m = "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
                    "<beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line>"
                    "</clef><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
    // A trill from a high note over grace notes to the measure's end; the
    // left hand fingered under its notes.
    m += note("G", 5, 1, 1, trill) + note("B", 5, 1, 1, {}, false, true) + note("A", 5, 1, 1) + note("C", 6, 1, 1) +
        note("G", 5, 1, 1, {}, false, true) + note("A", 5, 1, 1, stop);
    m += back + note("C", 3, 2, 5, fingers({5})) + note("E", 3, 2, 5, fingers({3})) + note("G", 3, 2, 5, fingers({1})) +
        note("C", 4, 2, 5, fingers({1, 2}));
    m += "</measure><measure number=\"2\">";
    // Two trills on middle notes, the second starting where the first stops;
    // fingered chords with stems up and down.
    m += note("C", 5, 1, 1, trill) + note("C", 5, 1, 1, both) + note("C", 5, 1, 1, stop) +
        note("E", 4, 1, 1, fingers({1})) + note("G", 4, 1, 1, fingers({3}), true) +
        note("C", 5, 1, 1, fingers({5}), true);
    m += back + note("A", 2, 2, 5, fingers({5})) + note("E", 4, 2, 5, fingers({1})) + note("C", 3, 2, 5) +
        note("G", 3, 2, 5, fingers({2}));
    m += "</measure><measure number=\"3\">";
    // Two voices on the upper staff: fingerings and trills of each on its side.
    m += note("E", 5, 1, 1, fingers({4})) + note("F", 5, 1, 1, trill) + note("G", 5, 1, 1, stop) + note("F", 5, 1, 1);
    m += back + note("G", 4, 1, 2, fingers({1})) + note("A", 4, 1, 2, trill) + note("B", 4, 1, 2, stop) +
        note("A", 4, 1, 2, fingers({2}));
    m += back + note("C", 3, 2, 5) + note("C", 3, 2, 5) + note("C", 3, 2, 5) + note("C", 3, 2, 5) + "</measure>";
    TCvScore s;
    OpenMusicXML(s, "ornaments-fingerings", m);
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-ornaments-fingerings.png");
    int trills = 0, fingerings = 0;
    const TCvLayoutPage& page = *s.PageRecords()[0];
    for (int k = 0; k < page.SystemCount; ++k)
        for (const TCvMeasureLayout* ml : page.Systems[k]->Measures)
            for (int e = 0; ml && e < ml->CalcCount; ++e)
                if (const TCvItem* item = ml->CalcItems[e].Item; item && ml->CalcItems[e].Role == prItem) {
                    trills += item->Kind() == ikTrill;
                    fingerings += item->Kind() == ikFingering;
                }
    EXPECT_EQ(trills, 5);
    EXPECT_EQ(fingerings, 14);
    ExpectInkApart(n, "ornaments and fingerings");
}

// Keys of many signs before a time signature, a begin repeat after them, and
// the key again at every later system's start: no sign touches another, and
// the first notes keep clear of them.
TEST(EngravingCheck, KeysTimeSignaturesAndRepeatsStandApart)
{
    for (const int fifths : {7, -7, 6, -4}) {
        SCOPED_TRACE(fifths);
        std::string m;
        for (int k = 1; k <= 24; ++k) {
            m += "<measure number=\"" + std::to_string(k) + "\">";
            if (k == 1)
                m += "<barline location=\"left\"><bar-style>heavy-light</bar-style><repeat direction=\"forward\"/>"
                     "</barline><attributes><divisions>1</divisions><key><fifths>" +
                    std::to_string(fifths) +
                    "</fifths></key><time><beats>2</beats><beat-type>4</beat-type></time>"
                    "<clef><sign>G</sign><line>2</line></clef></attributes>";
            for (int n = 0; n < 2; ++n)
                m += "<note><pitch><step>" + std::string(n == 0 ? "F" : "G") +
                    "</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type></"
                    "note>";
            m += "</measure>";
        }
        TCvScore s;
        OpenMusicXML(s, "keys-and-repeats", m);
        const Engraving::TCounts n = Engraving::Check(
            s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-keys-" + std::to_string(fifths + 7) + ".png");
        EXPECT_GT(n.Systems, 2);
        ExpectInkApart(n, "keys, time signatures and repeats");
    }
}

// Rests of a voice among another voice's notes on one staff: each goes up
// or down as its voice's stems go, clear of the other voice's heads: an
// upper voice's rest over a high note of the lower voice, and a left hand's
// sixteenth rest above the half notes of its other voice.
TEST(EngravingCheck, RestsOfTwoVoicesClearTheOtherVoicesNotes)
{
    auto note = [](const char* Step, int Octave, int Voice, const char* Type, int Duration, bool Up) {
        return std::string("<note><pitch><step>") + Step + "</step><octave>" + std::to_string(Octave) +
            "</octave></pitch><duration>" + std::to_string(Duration) + "</duration><voice>" + std::to_string(Voice) +
            "</voice><type>" + Type + "</type>" + (Up ? "<stem>up</stem>" : "<stem>down</stem>") + "<staff>" +
            (Voice < 5 ? "1" : "2") + "</staff></note>";
    };
    auto rest = [](int Voice, const char* Type, int Duration) {
        return std::string("<note><rest/><duration>") + std::to_string(Duration) + "</duration><voice>" +
            std::to_string(Voice) + "</voice><type>" + Type + "</type><staff>" + (Voice < 5 ? "1" : "2") +
            "</staff></note>";
    };
    std::string m;
    for (int k = 1; k <= 4; ++k) {
        m += "<measure number=\"" + std::to_string(k) + "\">";
        if (k == 1)
            m += "<attributes><divisions>4</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                 "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\">"
                 "<sign>F</sign><line>4</line></clef></attributes>";
        m += rest(1, "quarter", 4) + note("G", 5, 1, "quarter", 4, true) + note("G", 5, 1, "half", 8, true);
        m += "<backup><duration>16</duration></backup>" + note("E", 5, 2, "half", 8, false) +
            note("E", 5, 2, "half", 8, false);
        m += "<backup><duration>16</duration></backup>" + note("C", 3, 5, "half", 8, false) +
            note("C", 3, 5, "half", 8, false);
        m += "<backup><duration>16</duration></backup>";
        for (int half = 0; half < 2; ++half)
            m += rest(6, "16th", 1) + note("E", 3, 6, "eighth", 3, true) + note("E", 3, 6, "quarter", 4, true);
        m += "</measure>";
    }
    TCvScore s;
    OpenMusicXML(s, "rests-of-two-voices", m);
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-rests-of-two-voices.png");
    EXPECT_EQ(n.HeadsDrawn, 40);
    ExpectInkApart(n, "rests of two voices");
}

namespace {

// A note of a piano part: Step and Octave (a rest when Step is empty) of
// Voice on Staff, Duration sixteenths long, its stem Up or down; Extra
// after <type> (beams), Chord a further note of a chord.
std::string PianoNote(const std::string& Step, int Octave, int Voice, int Staff, const char* Type, int Duration,
                      bool Up, const std::string& Extra = {}, bool Chord = false)
{
    std::string n = "<note>" + std::string(Chord ? "<chord/>" : "");
    n += Step.empty() ? "<rest/>"
                      : "<pitch><step>" + Step.substr(0, 1) + "</step>" +
            (Step.size() > 1 ? std::string("<alter>1</alter>") : std::string()) + "<octave>" + std::to_string(Octave) +
            "</octave></pitch>";
    n += "<duration>" + std::to_string(Duration) + "</duration><voice>" + std::to_string(Voice) + "</voice><type>" +
        Type + "</type>";
    if (!Step.empty()) n += Up ? "<stem>up</stem>" : "<stem>down</stem>";
    return n + "<staff>" + std::to_string(Staff) + "</staff>" + Extra + "</note>";
}

std::string Backup(int Duration) { return "<backup><duration>" + std::to_string(Duration) + "</duration></backup>"; }

// The voice key of an element's item: a note's, a rest's, a beam's first note's.
int VoiceOf(const TCvCalcItem* E)
{
    const int kind = Engraving::KindOf(E);
    return kind == ikNote ? E->Item->GetU8(NoteBlock::VoiceKey)
        : kind == ikPause ? E->Item->GetU8(PauseBlock::VoiceKey)
                          : -1;
}

} // namespace

// Rests of a voice among other voices, in files whose line spaces are
// smaller than the music font's (as most files of other programs have) and
// larger: each goes its voice's way until its ink clears the heads, stems,
// beams and rests of the other voices: none meets them. A rest beside the
// other voice's held note, whose head stands elsewhere, is not pushed past it.
TEST(EngravingCheck, RestsOfVoicesClearTheOtherVoicesInk)
{
    const std::string begin = "<beam number=\"1\">begin</beam>", cont = "<beam number=\"1\">continue</beam>",
                      end = "<beam number=\"1\">end</beam>";
    struct TCase {
        const char* Name;
        std::string Upper; // the upper staff's voices
        bool Held;         // the second voice's rest at beat 2 beside the first voice's held note
    };
    const TCase cases[] = {
        {"an upper voice's rest over the lower voice's chord reaching high",
         PianoNote("", 0, 1, 1, "quarter", 4, true) + PianoNote("G", 5, 1, 1, "quarter", 4, true) +
             PianoNote("G", 5, 1, 1, "half", 8, true) + Backup(16) + PianoNote("G", 4, 2, 1, "half", 8, false) +
             PianoNote("E", 5, 2, 1, "half", 8, false, {}, true) + PianoNote("G", 4, 2, 1, "half", 8, false) +
             PianoNote("E", 5, 2, 1, "half", 8, false, {}, true),
         false},
        {"a lower voice's rest under the upper voice's low beamed notes",
         PianoNote("F#", 4, 1, 1, "eighth", 2, true, begin) + PianoNote("G#", 4, 1, 1, "eighth", 2, true, end) +
             PianoNote("A", 4, 1, 1, "eighth", 2, true, begin) + PianoNote("B", 4, 1, 1, "eighth", 2, true, end) +
             PianoNote("A", 4, 1, 1, "half", 8, true) + Backup(16) + PianoNote("", 0, 2, 1, "quarter", 4, false) +
             PianoNote("B", 3, 2, 1, "quarter", 4, false) + PianoNote("E", 4, 2, 1, "quarter", 4, false, {}, true) +
             PianoNote("E", 4, 2, 1, "half", 8, false),
         false},
        {"a whole rest of a voice with no notes among the other voice's",
         PianoNote("D", 5, 1, 1, "quarter", 4, true) + PianoNote("C", 5, 1, 1, "quarter", 4, true) +
             PianoNote("B", 4, 1, 1, "quarter", 4, true) + PianoNote("A", 4, 1, 1, "quarter", 4, true) + Backup(16) +
             PianoNote("", 0, 2, 1, "whole", 16, false),
         false},
        {"rests of a voice under the other voice's beamed notes and between them",
         PianoNote("E", 4, 1, 1, "eighth", 2, true, begin) + PianoNote("D", 4, 1, 1, "eighth", 2, true, cont) +
             PianoNote("C", 4, 1, 1, "eighth", 2, true, cont) + PianoNote("D", 4, 1, 1, "eighth", 2, true, end) +
             PianoNote("E", 4, 1, 1, "half", 8, true) + Backup(16) + PianoNote("", 0, 2, 1, "eighth", 2, false) +
             PianoNote("", 0, 2, 1, "eighth", 2, false) + PianoNote("", 0, 2, 1, "quarter", 4, false) +
             PianoNote("", 0, 2, 1, "half", 8, false),
         false},
        {"rests of both voices at one place",
         PianoNote("", 0, 1, 1, "quarter", 4, true) + PianoNote("G", 5, 1, 1, "quarter", 4, true) +
             PianoNote("G", 5, 1, 1, "half", 8, true) + Backup(16) + PianoNote("", 0, 2, 1, "quarter", 4, false) +
             PianoNote("C", 4, 2, 1, "quarter", 4, false) + PianoNote("C", 4, 2, 1, "half", 8, false),
         false},
        {"a half rest of the upper voice over the lower voice's note above the staff",
         PianoNote("", 0, 1, 1, "half", 8, true) + PianoNote("A", 5, 1, 1, "quarter", 4, true) +
             PianoNote("B", 5, 1, 1, "quarter", 4, true) + Backup(16) + PianoNote("C", 6, 2, 1, "half", 8, false) +
             PianoNote("C", 6, 2, 1, "half", 8, false),
         false},
        {"a rest of the lower staff's voice written on the upper staff under its chords",
         PianoNote("C", 4, 1, 1, "half", 8, true) + PianoNote("E", 4, 1, 1, "half", 8, true, {}, true) +
             PianoNote("D", 4, 1, 1, "half", 8, true) + PianoNote("F", 4, 1, 1, "half", 8, true, {}, true) +
             Backup(16) + PianoNote("", 0, 5, 1, "half", 8, false) + PianoNote("", 0, 5, 1, "half", 8, false),
         false},
        {"a lower voice's rest beside the upper voice's held low note",
         PianoNote("E", 4, 1, 1, "half", 8, true) + PianoNote("G", 4, 1, 1, "half", 8, true) + Backup(16) +
             PianoNote("C", 4, 2, 1, "quarter", 4, false) + PianoNote("", 0, 2, 1, "quarter", 4, false) +
             PianoNote("C", 4, 2, 1, "half", 8, false),
         true},
    };
    // A left hand of two voices too: the upper one's sixteenth rest over the
    // lower one's half notes.
    std::string left;
    for (int half = 0; half < 2; ++half)
        left += PianoNote("", 0, 6, 2, "16th", 1, true) + PianoNote("E", 3, 6, 2, "eighth", 3, true) +
            PianoNote("E", 3, 6, 2, "quarter", 4, true);
    left += Backup(16) + PianoNote("C", 3, 5, 2, "half", 8, false) + PianoNote("C", 3, 5, 2, "half", 8, false);
    int picture = 0;
    for (const char* millimeters : {"4.656", "7"})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " at " + millimeters + " mm to 40 tenths");
            const std::string m =
                "<measure number=\"1\"><attributes><divisions>4</divisions><time><beats>4</beats><beat-type>4</"
                "beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef "
                "number=\"2\"><sign>F</sign><line>4</line></clef></attributes>" +
                c.Upper + Backup(16) + left + "</measure>";
            TCvScore s;
            OpenMusicXML(s, "rests-of-voices", m,
                         std::string("<defaults><scaling><millimeters>") + millimeters +
                             "</millimeters><tenths>40</tenths></scaling></defaults>");
            const Engraving::TCounts n = Engraving::Check(
                s,
                std::string(CV_TEST_OUTPUT_DIR) + "/engraving-rests-of-voices-" + std::to_string(++picture) + ".png");
            EXPECT_EQ(n.RestsOnHeads, 0) << Row(c.Name, n);
            const TFirstPageInk page(s);
            std::vector<const Engraving::TInk*> rests, others;
            for (const Engraving::TInk& ink : page.Inks) {
                const int kind = Engraving::KindOf(ink.Element);
                const int role = ink.Element ? ink.Element->Role : -1;
                if (kind == ikPause && role == prItem)
                    rests.push_back(&ink);
                else if ((kind == ikNote && ((role == prItem && ink.Pass == 1) || role == prStem)) || role == prBeam)
                    others.push_back(&ink);
            }
            ASSERT_GE(rests.size(), 3u);
            int below = INT_MIN; // the upper voice's lowest head
            for (const Engraving::TInk* o : others)
                if (VoiceOf(o->Element) == 0 && o->Element->Role == prItem) below = std::max(below, o->Box.Bottom);
            for (const Engraving::TInk* r : rests) {
                for (const Engraving::TInk* o : rests)
                    EXPECT_FALSE(VoiceOf(o->Element) != VoiceOf(r->Element) && Engraving::Meets(r->Box, o->Box))
                        << "rests of two voices meet at " << r->Box.Left << ", " << r->Box.Top;
                for (const Engraving::TInk* o : others)
                    EXPECT_FALSE(VoiceOf(o->Element) != VoiceOf(r->Element) && Engraving::Meets(r->Box, o->Box))
                        << "a rest meets another voice's " << (o->Element->Role == prItem ? "head" : "stem or beam")
                        << ": the rest's ink " << r->Box.Top << ".." << r->Box.Bottom << ", the other's " << o->Box.Top
                        << ".." << o->Box.Bottom << " at x " << r->Box.Left;
                if (c.Held && VoiceOf(r->Element) == 1) EXPECT_LT(r->Box.Top, below) << "pushed under a note elsewhere";
            }
        }
}

// Rests placed by the file's display step and octave stand there: each of
// the corpus file's rests stands as many half spaces from its first rest (at
// the middle line, placed by the layout) as its written position is from
// the middle line.
TEST(EngravingCheck, RestsStandAtTheFilesDisplayPositions)
{
    const fs::path file = CvTest::CorpusFolder() / "musicxml" / "02b-Rests-PitchedRests.xml";
    CV_NEED_CORPUS(file.parent_path());
    TCvScore s;
    s.LoadFromFile(file.string());
    const TFirstPageInk page(s);
    std::vector<TRect> rests;
    std::vector<int> lines;
    for (const Engraving::TInk& ink : page.Inks) {
        if (Engraving::KindOf(ink.Element) == ikPause && ink.Element->Role == prItem) rests.push_back(ink.Box);
        if (!ink.Element && ink.Horizontal) lines.push_back((ink.Box.Top + ink.Box.Bottom) / 2);
    }
    std::sort(rests.begin(), rests.end(), [](const TRect& A, const TRect& B) { return A.Left < B.Left; });
    ASSERT_EQ(rests.size(), 5u);
    ASSERT_GE(lines.size(), 5u);
    std::sort(lines.begin(), lines.end());
    const double space = (lines[4] - lines[0]) / 4.0; // the staff's own lines
    ASSERT_GT(space, 4);
    // E4, F5, A3, C6 in the treble clef: half spaces under the middle line.
    const int steps[] = {4, -4, 8, -8};
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k + 2);
        const TRect& r = rests[k + 1];
        EXPECT_NEAR(r.Top - rests[0].Top, steps[k] * space / 2, 2.0);
        EXPECT_NEAR(r.Bottom - rests[0].Bottom, steps[k] * space / 2, 2.0);
    }
    // The first rest stands on the middle line.
    EXPECT_LT(rests[0].Top, lines[2]);
    EXPECT_GT(rests[0].Bottom, lines[2]);
}

// Heads, stems and signs are drawn to the staff size the file's scaling
// gives, as the staff lines are: a head stands a line space high, whatever
// the size, and the staff keeps the file's size.
TEST(EngravingCheck, SignsAreDrawnToTheFilesStaffSize)
{
    struct TCase {
        const char* Millimeters; // per 40 tenths; empty: no scaling
        double Space;            // the staff's line space on the page, mm
    } const cases[] = {{"4.72", 1.18}, {"5.6", 1.4}, {"7.05", 1.7625}, {"9", 2.25}, {"", 1.5875}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Millimeters);
        const std::string head = *c.Millimeters ? std::string("<defaults><scaling><millimeters>") + c.Millimeters +
                "</millimeters><tenths>40</tenths></scaling></defaults>"
                                                : std::string();
        TCvScore s;
        OpenMusicXML(s, "staff-size", QuarterMeasure(1, {}, "B", 4) + QuarterMeasure(2, {}, "E", 5), head);
        EXPECT_NEAR(s.Page()->Tenths(TCvPage::diLineSpace) * s.Scale() / 100, c.Space * 10, 0.1);
        const TFirstPageInk page(s);
        std::vector<int> lines;
        std::vector<TRect> heads;
        for (const Engraving::TInk& ink : page.Inks) {
            if (!ink.Element && ink.Horizontal) lines.push_back((ink.Box.Top + ink.Box.Bottom) / 2);
            if (Engraving::KindOf(ink.Element) == ikNote && ink.Element->Role == prItem && ink.Pass == 1)
                heads.push_back(ink.Box);
        }
        ASSERT_EQ(heads.size(), 8u);
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        ASSERT_EQ(lines.size(), 5u);
        const double space = (lines[4] - lines[0]) / 4.0;
        // At 200 % on a 96 pixels an inch page: the layout's lines stand whole
        // pixels apart at 100 %.
        EXPECT_NEAR(space, c.Space * 96 / 25.4 * 2, 1.0);
        for (const TRect& r : heads) {
            EXPECT_GE(r.Height(), 0.85 * space);
            EXPECT_LE(r.Height(), 1.25 * space);
        }
    }
}

// A clef change before grace notes and their chord: the clef stands before
// the grace notes, the grace notes before the chord, and the chord's dynamic
// clear of all of them, as the clef alone and the grace notes alone do.
TEST(EngravingCheck, AClefChangeStandsBeforeTheGraceNotesOfItsChord)
{
    auto note = [](const char* Step, int Octave, const std::string& Extra, bool Grace = false, bool Chord = false) {
        return std::string("<note>") + (Grace ? "<grace slash=\"yes\"/>" : "") + (Chord ? "<chord/>" : "") +
            "<pitch><step>" + Step + "</step><octave>" + std::to_string(Octave) + "</octave></pitch>" +
            (Grace ? "" : "<duration>2</duration>") + "<voice>1</voice><type>" + (Grace ? "16th" : "quarter") +
            "</type>" + Extra + "</note>";
    };
    const std::string clef = "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>";
    const std::string graces = note("D", 3, "<stem>up</stem><beam number=\"1\">begin</beam>", true) +
        note("E", 3, "<stem>up</stem><beam number=\"1\">end</beam>", true);
    const std::string forte =
        "<direction placement=\"below\"><direction-type><dynamics><f/></dynamics></direction-type></direction>";
    struct TCase {
        const char* Name;
        std::string Before; // what stands before the chord on beat 3
    } const cases[] = {
        {"a clef, grace notes and a chord", clef + graces + forte},
        {"a clef and a chord", clef + forte},
        {"grace notes and a chord", graces + forte},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string m = "<measure number=\"1\"><attributes><divisions>2</divisions><time><beats>4</beats>"
                        "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>" +
            note("C", 4, "<stem>up</stem>") + note("D", 4, "<stem>up</stem>") + c.Before +
            note("F", 3, "<stem>down</stem>") + note("A", 3, "<stem>down</stem>", false, true) +
            note("C", 4, "<stem>down</stem>", false, true) + note("G", 3, "<stem>down</stem>") + "</measure>";
        for (int k = 2; k <= 8; ++k)
            m += "<measure number=\"" + std::to_string(k) +
                "\"><note><pitch><step>G</step><octave>3</octave></pitch><duration>8</duration><voice>1</voice>"
                "<type>whole</type></note></measure>";
        TCvScore s;
        OpenMusicXML(s, "clef-before-grace-notes", m);
        const Engraving::TCounts n =
            Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-clef-before-grace-notes.png");
        ExpectInkApart(n, c.Name);
        EXPECT_EQ(n.HeadsDrawn, (c.Before.find("grace") != std::string::npos ? 2 : 0) + 6 + 7);
    }
}

// A clef change after a rest, before a second voice's chord whose stem goes
// down on the left of its heads (a shared unison head with the first
// voice's up stem): the clef stands clear of that stem.
TEST(EngravingCheck, AClefChangeStandsClearOfTheStemOnItsChordsLeft)
{
    // Extra: what stands before the pitch, '|', what stands after it.
    auto note = [](const char* Step, int Octave, const std::string& Extra) {
        return std::string("<note>") + Extra.substr(0, Extra.find('|')) + "<pitch><step>" + Step + "</step><octave>" +
            std::to_string(Octave) + "</octave></pitch>" + Extra.substr(Extra.find('|') + 1) + "</note>";
    };
    const std::string rest = "<note><rest/><duration>2</duration><voice>1</voice><type>eighth</type></note>";
    std::string m = "<measure number=\"1\"><attributes><divisions>4</divisions><time><beats>2</beats>"
                    "<beat-type>4</beat-type></time><clef><sign>F</sign><line>4</line></clef></attributes>" +
        rest + "<attributes><clef><sign>G</sign><line>2</line></clef></attributes>";
    const char* steps[] = {"F", "G", "A"};
    for (int k = 0; k < 3; ++k)
        m += note(steps[k], 4,
                  std::string("|<duration>2</duration><voice>1</voice><type>eighth</type><stem>up</stem>") +
                      "<beam number=\"1\">" +
                      (k == 0       ? "begin"
                           : k == 2 ? "end"
                                    : "continue") +
                      "</beam>");
    m += "<backup><duration>8</duration></backup>"
         "<note><rest/><duration>2</duration><voice>2</voice><type>eighth</type></note>" +
        note("B", 3, "|<duration>6</duration><voice>2</voice><type>quarter</type><dot/><stem>down</stem>") +
        note("F", 4, "<chord/>|<duration>6</duration><voice>2</voice><type>quarter</type><dot/><stem>down</stem>") +
        "</measure>";
    for (int k = 2; k <= 6; ++k)
        m += "<measure number=\"" + std::to_string(k) +
            "\"><note><pitch><step>G</step><octave>4</octave></pitch><duration>8</duration><voice>1</voice>"
            "<type>half</type></note></measure>";
    TCvScore s;
    OpenMusicXML(s, "clef-before-a-stem-on-the-left", m);
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-clef-before-a-stem-on-the-left.png", 200);
    ExpectInkApart(n, "a clef before a stem on its chord's left");
}

// A begin repeat put within a measure stands before the note at its place,
// clear of the note's head and accidental and of the note before it.
TEST(EngravingCheck, ABeginRepeatWithinAMeasureStandsBeforeItsNote)
{
    TLayoutScore t;
    TCvScore& s = t.Score;
    OpenSmallPage(t);
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < 4; ++k) {
            TCvNote* note = t.Note(m, 128 * k, 128, 32 + (k + m) % 5);
            if (m == 3 && k == 1) TLayoutScore::Attach(note, ikAccidental, 2);
        }
    t.ColumnMark(1, ikBeginRepeat, 256);
    t.ColumnMark(3, ikBeginRepeat, 128);
    s.EndUpdate();
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-repeat-within-a-measure.png");
    ExpectInkApart(n, "begin repeats within measures");
    // Each repeat's ink stands between the heads before and after its place.
    const TFirstPageInk page(s);
    std::vector<TRect> repeats, heads;
    for (const Engraving::TInk& ink : page.Inks) {
        if (Engraving::KindOf(ink.Element) == ikBeginRepeat) repeats.push_back(ink.Box);
        if (Engraving::KindOf(ink.Element) == ikNote && ink.Element->Role == prItem && ink.Pass == 1)
            heads.push_back(ink.Box);
    }
    ASSERT_FALSE(repeats.empty());
    for (const TRect& r : repeats)
        for (const TRect& h : heads) EXPECT_FALSE(Engraving::Meets(r, h)) << "a repeat on a head at x " << h.Left;
}

// A voice's lyrics under its dynamics over a piano whose chords stand high
// with their stems up: the piano's staff moves down until its stems clear
// the lyrics; and the
// shipped example's page keeps every ink apart.
TEST(EngravingCheck, LyricsClearTheStemsOfTheStaffBelow)
{
    auto note = [](const char* Step, int Octave, int Staff, const std::string& Extra, bool Chord = false) {
        return std::string("<note>") + (Chord ? "<chord/>" : "") + "<pitch><step>" + Step + "</step><octave>" +
            std::to_string(Octave) + "</octave></pitch><duration>1</duration><voice>" +
            std::to_string(std::max(Staff, 1)) + "</voice><type>quarter</type><stem>up</stem>" +
            (Staff ? "<staff>" + std::to_string(Staff) + "</staff>" : "") + Extra + "</note>";
    };
    const char* words[] = {"Qui", "et", "the", "eve", "ning", "comes,", "light", "on"};
    std::string voice, piano;
    for (int m = 1; m <= 2; ++m) {
        voice += "<measure number=\"" + std::to_string(m) + "\">";
        piano += "<measure number=\"" + std::to_string(m) + "\">";
        if (m == 1) {
            voice += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                     "<clef><sign>G</sign><line>2</line></clef></attributes>";
            piano += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                     "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                     "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
        }
        voice += "<direction placement=\"below\"><direction-type><dynamics><mp/></dynamics></direction-type>"
                 "</direction>";
        for (int k = 0; k < 4; ++k) {
            voice += note("D", 4, 0,
                          std::string("<lyric number=\"1\"><syllabic>single</syllabic><text>") +
                              words[(m - 1) * 4 + k] + "</text></lyric>");
            piano +=
                note("E", 4, 1, {}) + note("G", 4, 1, {}, true) + note("B", 4, 1, {}, true) + note("E", 5, 1, {}, true);
        }
        piano += "<backup><duration>4</duration></backup><note><pitch><step>C</step><octave>3</octave></pitch>"
                 "<duration>4</duration><voice>5</voice><type>whole</type><staff>2</staff></note>";
        voice += "</measure>";
        piano += "</measure>";
    }
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/lyrics-over-stems.xml";
    std::ofstream(path, std::ios::binary)
        << R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><part-list>)"
        << R"(<score-part id="P1"><part-name>Voice</part-name></score-part>)"
        << R"(<score-part id="P2"><part-name>Piano</part-name></score-part></part-list>)"
        << "<part id=\"P1\">" << voice << "</part><part id=\"P2\">" << piano << "</part></score-partwise>";
    TCvScore s;
    s.LoadFromFile(path);
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-lyrics-over-stems.png");
    EXPECT_EQ(n.HeadsDrawn, 4 * 8 + 2 + 8);
    ExpectInkApart(n, "lyrics over stems");

    TCvScore example;
    example.LoadFromFile(std::string(CV_RESOURCES_DIR) + "/DemoFiles/examples.sfd");
    const Engraving::TCounts e = Engraving::Check(example, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-example.png");
    EXPECT_EQ(e.HeadsDrawn, 84);
    ExpectInkApart(e, "the example");
}

// First and second endings of a file with a title, a composer and a tempo
// mark: over notes within the staff the brackets stand just above it, under
// the tempo mark's height, and over a high note just above that note.
TEST(EngravingCheck, VoltasOfAFileStandJustAboveTheirStaff)
{
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "a high note" : "notes within the staff");
        std::string m;
        for (int k = 1; k <= 8; ++k) {
            m += "<measure number=\"" + std::to_string(k) + "\">";
            if (k == 1)
                m += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                     "<clef><sign>G</sign><line>2</line></clef></attributes><direction placement=\"above\">"
                     "<direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>100</per-minute>"
                     "</metronome></direction-type><sound tempo=\"100\"/></direction>";
            if (k == 3 || k == 4)
                m += "<barline location=\"left\"><ending number=\"" + std::to_string(k - 2) + "\" type=\"start\">" +
                    std::to_string(k - 2) + ".</ending></barline>";
            for (const char* step : {"G", "G", "B", "D"})
                m += std::string("<note><pitch><step>") + step + "</step><octave>" + (*step == 'D' ? "5" : "4") +
                    "</octave></pitch><duration>1</duration><voice>1</voice><type>quarter</type></note>";
            if (k == 4 && high) m.replace(m.rfind("<step>D</step><octave>5"), 23, "<step>C</step><octave>6");
            if (k == 3)
                m += "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending number=\"1\" "
                     "type=\"stop\"/><repeat direction=\"backward\"/></barline>";
            if (k == 4) m += "<barline location=\"right\"><ending number=\"2\" type=\"discontinue\"/></barline>";
            m += "</measure>";
        }
        TCvScore s;
        OpenMusicXML(s, "voltas-of-a-file", m,
                     "<work><work-title>Song</work-title></work><identification><creator type=\"composer\">"
                     "A. Composer</creator></identification>");
        const Engraving::TCounts n = Engraving::Check(
            s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-voltas-of-a-file-" + (high ? "high" : "low") + ".png");
        ExpectInkApart(n, "voltas of a file");
        const TFirstPageInk page(s);
        int line = INT_MAX, tempo = INT_MAX, voltaBottom = INT_MIN, highest = INT_MAX;
        std::vector<int> lines;
        for (const Engraving::TInk& ink : page.Inks) {
            const int kind = Engraving::KindOf(ink.Element);
            // The bracket and its number (a closing hook reaches down to the staff).
            const bool hook = ink.Ends.size() == 2 && ink.Ends[0].X == ink.Ends[1].X;
            if (kind == ikVolta && !hook)
                line = std::min(line, ink.Box.Top), voltaBottom = std::max(voltaBottom, ink.Box.Bottom);
            if (kind == ikTempo) tempo = std::min(tempo, ink.Box.Top);
            if (kind == ikNote && ink.Element->Layout && ink.Element->Layout->Index == 3)
                highest = std::min(highest, ink.Box.Top);
            if (!ink.Element && ink.Horizontal) lines.push_back((ink.Box.Top + ink.Box.Bottom) / 2);
        }
        ASSERT_NE(line, INT_MAX);
        ASSERT_NE(tempo, INT_MAX);
        ASSERT_FALSE(lines.empty());
        const int top = *std::min_element(lines.begin(), lines.end());
        const int ink = std::min(top, highest); // what the brackets stand over
        EXPECT_GT(line, tempo) << "a bracket above the tempo mark";
        EXPECT_LE(ink - line, 3 * page.Space) << "a bracket far over its staff";
        EXPECT_LT(voltaBottom, ink) << "a bracket on its staff or notes";
    }
}

// Rests of a second voice that the file places on the first voice's half
// notes (quarter rests at G4 and E4 where the half notes G4 and E4 stand):
// each goes on its way, below, until clear of the heads; a rest the file
// places clear stays where it is.
TEST(EngravingCheck, RestsTheFilePlacesOnAnotherVoicesNotesMoveClear)
{
    auto note = [](const char* Step, int Voice, const char* Type, int Duration) {
        return std::string("<note><pitch><step>") + Step + "</step><octave>4</octave></pitch><duration>" +
            std::to_string(Duration) + "</duration><voice>" + std::to_string(Voice) + "</voice><type>" + Type +
            "</type><stem>" + (Voice == 1 ? "up" : "down") + "</stem></note>";
    };
    auto rest = [](const char* Step, int Octave) {
        return std::string("<note><rest><display-step>") + Step + "</display-step><display-octave>" +
            std::to_string(Octave) +
            "</display-octave></rest><duration>1</duration><voice>2</voice><type>quarter</type></note>";
    };
    std::string m;
    for (int k = 1; k <= 4; ++k) {
        m += "<measure number=\"" + std::to_string(k) + "\">";
        if (k == 1)
            m += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                 "<clef><sign>G</sign><line>2</line></clef></attributes>";
        m += note("G", 1, "half", 2) + note("E", 1, "half", 2) + "<backup><duration>4</duration></backup>" +
            (k < 4 ? rest("G", 4) + note("C", 2, "quarter", 1) + rest("E", 4)
                   : rest("G", 3) + note("C", 2, "quarter", 1) + rest("G", 3)) +
            note("C", 2, "quarter", 1) + "</measure>";
    }
    TCvScore s;
    OpenMusicXML(s, "file-rests-on-notes", m);
    const Engraving::TCounts n =
        Engraving::Check(s, std::string(CV_TEST_OUTPUT_DIR) + "/engraving-file-rests-on-notes.png");
    EXPECT_EQ(n.FileRestsOnHeads, 0) << Row("file rests on notes", n);
    ExpectInkApart(n, "file rests on notes");
    // Each below the head of the half note at its place; those placed clear
    // stand at their G3.
    const TFirstPageInk page(s);
    std::vector<TRect> rests, heads;
    for (const Engraving::TInk& ink : page.Inks) {
        if (Engraving::KindOf(ink.Element) == ikPause && ink.Element->Role == prItem) rests.push_back(ink.Box);
        if (Engraving::KindOf(ink.Element) == ikNote && ink.Element->Role == prItem && ink.Pass == 1 &&
            VoiceOf(ink.Element) == 0)
            heads.push_back(ink.Box);
    }
    ASSERT_EQ(rests.size(), 8u);
    std::sort(rests.begin(), rests.end(), [](const TRect& A, const TRect& B) { return A.Left < B.Left; });
    for (const TRect& r : rests) {
        int over = INT_MIN;
        for (const TRect& h : heads)
            if (h.Left < r.Right && r.Left < h.Right) over = std::max(over, h.Bottom);
        EXPECT_NE(over, INT_MIN) << "no half note over the rest at x " << r.Left;
        EXPECT_GE(r.Top, over) << "a rest through the half note at x " << r.Left;
    }
    EXPECT_EQ(rests[6].Top, rests[7].Top);
}

// Systems that begin with a sharp high over the staff, with a chord on
// ledger lines and a flat on its top, and with stems up from a high chord:
// the number over each system's first measure stands clear of them.
TEST(EngravingCheck, MeasureNumbersStandClearOfTheNotesUnderThem)
{
    TCvScore score;
    score.LoadFromFile(std::string(CV_TEST_DATA_DIR) + "/musicxml/measure-numbers-high-notes.xml");
    std::vector<Engraving::TInk> inks;
    const Engraving::TCounts n =
        Engraving::Check(score, std::string(CV_TEST_OUTPUT_DIR) + "/measure-numbers-high-notes.png", 200, &inks);
    EXPECT_EQ(n.Systems, 5) << Row("measure numbers", n);
    EXPECT_EQ(n.Numbers, 5) << Row("measure numbers", n);
    ExpectInkApart(n, "measure numbers");
    // Not touching either: a gap of a few pixels (at 200 %) between each
    // number and the heads, ledger lines, stems and accidentals below it.
    std::vector<const Engraving::TInk*> numbers, notes;
    for (const Engraving::TInk& ink : inks) {
        const int kind = Engraving::KindOf(ink.Element);
        if (kind == ikMeasureNumber) numbers.push_back(&ink);
        if (kind == ikNote || kind == ikAccidental) notes.push_back(&ink);
    }
    ASSERT_EQ(numbers.size(), 5u);
    for (const Engraving::TInk* number : numbers)
        for (const Engraving::TInk* note : notes)
            EXPECT_FALSE(Engraving::Meets(Engraving::Grow(number->Box, 3), note->Box))
                << "the number of measure " << number->Element->Layout->Number << " touches kind "
                << Engraving::KindOf(note->Element);
}

// Triplets whose stems end beyond the far side of their staff (stems down
// from notes high over the right hand's staff, stems up from notes low under
// the left hand's): each bracket or number stands by its notes' stems, not
// across the staff from them.
TEST(EngravingCheck, TupletsBeyondTheStaffStandByTheirNotes)
{
    TCvScore score;
    score.LoadFromFile(std::string(CV_TEST_DATA_DIR) + "/musicxml/tuplets-beyond-staff.xml");
    std::vector<Engraving::TInk> inks;
    const Engraving::TCounts n =
        Engraving::Check(score, std::string(CV_TEST_OUTPUT_DIR) + "/tuplets-beyond-staff.png", 200, &inks);
    EXPECT_EQ(n.Tuplets, 4) << Row("tuplets beyond the staff", n);
    ExpectInkApart(n, "tuplets beyond the staff");
    // Between the staff and the stems' ends: no tuplet's ink meets a staff line.
    for (const Engraving::TInk& ink : inks) {
        if (Engraving::KindOf(ink.Element) != ikTuplet) continue;
        const TCvLayoutRow& row = *ink.Element->Row;
        const bool over = ink.Element->Item->GetU8(MarkBlock::VoiceKey) < 16;
        SCOPED_TRACE(std::string(over ? "right" : "left") + " hand's tuplet at " +
                     std::to_string(ink.Element->Item->GetU16(MarkBlock::Position)));
        EXPECT_LT(over ? ink.Element->Box.Bottom : row.BottomLine, over ? row.TopLine : ink.Element->Box.Top);
    }
}

// Texts where another voice's stems or a slur reach: a tempo word over the
// note where a slur starts above goes up clear of the slur, a word under the
// upper staff goes down clear of the other voice's beamed stems, a word over
// the lower staff goes up clear of its upper voice's stems; each stays on its
// side of its staff.
TEST(EngravingCheck, TextsClearTheStemsAndSlursWhereTheyStand)
{
    TCvScore score;
    score.LoadFromFile(std::string(CV_TEST_DATA_DIR) + "/musicxml/texts-through-stems-and-slurs.xml");
    const Engraving::TCounts n =
        Engraving::Check(score, std::string(CV_TEST_OUTPUT_DIR) + "/texts-through-stems-and-slurs.png");
    ExpectInkApart(n, "texts through stems and slurs");
}

// A credit stands within the page's margins wherever its file puts it: a
// subtitle hung from an x in the left margin or off the page, and one wider
// than the room between the margins; one centred on the page stays there.
TEST(EngravingCheck, CreditsStandWithinThePagesMargins)
{
    const std::string title =
        "<credit page=\"1\"><credit-words default-x=\"600\" default-y=\"1620\" "
        "justify=\"center\" valign=\"top\" font-size=\"22\">Venezia e Napoli</credit-words></credit>";
    auto subtitle = [](const std::string& Place, const std::string& Words) {
        return "<credit page=\"1\"><credit-type>subtitle</credit-type><credit-words " + Place +
            " default-y=\"1540\" valign=\"top\" font-size=\"16\">" + Words + "</credit-words></credit>";
    };
    const std::string wide = "Gondoliera: la biondina in gondoletta, canzone del Cavaliere Peruchini";
    const struct {
        const char* Name;
        std::string Credit, Words;
        bool Centred;
    } cases[] = {
        {"credit-centred", subtitle("default-x=\"600\" justify=\"center\"", "Gondoliera"), "Gondoliera", true},
        {"credit-in-the-margin", subtitle("default-x=\"30\" justify=\"left\"", "Gondoliera"), "Gondoliera", false},
        {"credit-off-the-page", subtitle("default-x=\"-60\" halign=\"center\" justify=\"center\"", "Gondoliera"),
         "Gondoliera", false},
        {"credit-wider-than-the-room", subtitle("default-x=\"600\" justify=\"center\"", wide), wide, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore s;
        OpenMusicXML(s, c.Name, QuarterMeasure(1, ""), PageDefaults(1700) + title + c.Credit);
        std::vector<Engraving::TInk> inks;
        const std::string picture = std::string(CV_TEST_OUTPUT_DIR) + "/engraving-" + c.Name + ".png";
        const Engraving::TCounts n = Engraving::Check(s, picture, 200, &inks);
        EXPECT_EQ(n.PastPage, 0) << Row(c.Name, n);
        // The page's width in the picture; its margins are 80 of its 1200
        // (a text's ink may start a few pixels left of its x).
        const int width = QImage(QString::fromStdString(picture)).width();
        ASSERT_GT(width, 0);
        const int margin = width * 80 / 1200;
        std::map<std::string, TRect> drawn;
        for (const Engraving::TInk& ink : inks) {
            if (!ink.Element || !ink.Element->Item || ink.Element->Item->Kind() != ikText) continue;
            const std::string words = static_cast<const TCvText*>(ink.Element->Item)->Lines().at(0);
            auto [at, added] = drawn.try_emplace(words, ink.Box);
            if (!added)
                at->second = {std::min(at->second.Left, ink.Box.Left), std::min(at->second.Top, ink.Box.Top),
                              std::max(at->second.Right, ink.Box.Right), std::max(at->second.Bottom, ink.Box.Bottom)};
        }
        ASSERT_EQ(drawn.count(c.Words), 1u);
        const TRect& b = drawn[c.Words];
        if (c.Words != wide) {
            EXPECT_GE(b.Left, margin - 5);
            EXPECT_LE(b.Right, width - margin + 5);
        }
        if (c.Centred) EXPECT_NEAR((b.Left + b.Right) / 2, width / 2, 3);
    }
}

// Credits the file gives no place, or only an x: each is drawn on the page,
// under the credits placed before it, and none loses the header's title.
TEST(EngravingCheck, CreditsWithoutAPlaceStandUnderThePlacedOnes)
{
    const std::string title =
        "<credit page=\"1\"><credit-words default-x=\"600\" default-y=\"1620\" justify=\"center\" valign=\"top\" "
        "font-size=\"22\">Venezia e Napoli</credit-words></credit>";
    const std::string header = "<work><work-title>Venezia e Napoli</work-title></work>";
    const struct {
        const char* Name;
        std::string Head;
    } cases[] = {
        {"credit-without-a-place",
         title +
             "<credit page=\"1\"><credit-type>subtitle</credit-type><credit-words>Gondoliera</credit-words></credit>"},
        {"credit-with-only-an-x",
         title +
             "<credit page=\"1\"><credit-words default-x=\"600\" justify=\"center\">"
             "Gondoliera</credit-words></credit>"},
        {"credit-without-a-place-beside-the-header",
         header + "<credit page=\"1\"><credit-words justify=\"center\">Gondoliera</credit-words></credit>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore s;
        const std::string head = c.Head.substr(0, 6) == "<work>" ? c.Head.substr(0, header.size()) : std::string();
        OpenMusicXML(s, c.Name, QuarterMeasure(1, ""), head + PageDefaults(1700) + c.Head.substr(head.size()));
        std::vector<Engraving::TInk> inks;
        const std::string picture = std::string(CV_TEST_OUTPUT_DIR) + "/engraving-" + c.Name + ".png";
        const Engraving::TCounts n = Engraving::Check(s, picture, 200, &inks);
        EXPECT_EQ(n.PastPage, 0) << Row(c.Name, n);
        EXPECT_EQ(n.TextsOnSystems, 0) << Row(c.Name, n);
        std::map<std::string, TRect> drawn;
        for (const Engraving::TInk& ink : inks) {
            if (!ink.Element || !ink.Element->Item || ink.Element->Item->Kind() != ikText) continue;
            const std::string words = static_cast<const TCvText*>(ink.Element->Item)->Lines().at(0);
            const auto added = drawn.try_emplace(words, ink.Box);
            TRect& b = added.first->second;
            if (!added.second)
                b = {std::min(b.Left, ink.Box.Left), std::min(b.Top, ink.Box.Top), std::max(b.Right, ink.Box.Right),
                     std::max(b.Bottom, ink.Box.Bottom)};
        }
        ASSERT_EQ(drawn.count("Venezia e Napoli"), 1u);
        ASSERT_EQ(drawn.count("Gondoliera"), 1u);
        EXPECT_LE(drawn["Venezia e Napoli"].Bottom, drawn["Gondoliera"].Top);
        const int width = QImage(QString::fromStdString(picture)).width();
        // Centred by the words' advance: the ink may stand a few pixels off it.
        EXPECT_NEAR((drawn["Gondoliera"].Left + drawn["Gondoliera"].Right) / 2, width / 2, 8);
    }
}

// Triplets of the left hand with one note on the right hand's staff under
// one beam (stems all up, then meeting between the staves), the hands
// numbered apart and alike, and a triplet of one staff: each is drawn once,
// one number, standing by its beam.
TEST(EngravingCheck, EachTupletAcrossTheStavesIsDrawnOnceByItsBeam)
{
    TCvScore score;
    score.LoadFromFile(std::string(CV_TEST_DATA_DIR) + "/musicxml/tuplets-across-staves.xml");
    std::vector<Engraving::TInk> inks;
    const Engraving::TCounts n =
        Engraving::Check(score, std::string(CV_TEST_OUTPUT_DIR) + "/tuplets-across-staves.png", 200, &inks);
    EXPECT_EQ(n.Tuplets, 5) << Row("tuplets across the staves", n);
    EXPECT_EQ(n.TupletsTwice, 0);
    ExpectInkApart(n, "tuplets across the staves");
    int space = 0; // a head's height
    for (const Engraving::TInk& ink : inks)
        if (Engraving::KindOf(ink.Element) == ikNote && ink.Element->Role == prItem && ink.Pass == 1)
            space = std::max(space, ink.Box.Bottom - ink.Box.Top);
    ASSERT_GT(space, 0);
    std::map<int, int> numbers; // by measure
    for (const Engraving::TInk& ink : inks) {
        if (Engraving::KindOf(ink.Element) != ikTuplet || ink.Baseline == INT_MIN) continue;
        const TCvMeasureLayout& record = *ink.Element->Layout;
        ++numbers[record.Index + 1];
        SCOPED_TRACE("measure " + std::to_string(record.Index + 1) + " tuplet at " +
                     std::to_string(ink.Element->Item->GetU16(MarkBlock::Position)));
        // The number stands within two spaces of the beam over the same notes.
        int gap = INT_MAX;
        for (const Engraving::TInk& beam : inks)
            if (beam.Element && beam.Element->Role == prBeam && beam.Element->Layout == &record &&
                beam.Box.Left < ink.Box.Right && ink.Box.Left < beam.Box.Right)
                gap = std::min(gap, std::max({beam.Box.Top - ink.Box.Bottom, ink.Box.Top - beam.Box.Bottom, 0}));
        EXPECT_LE(gap, 2 * space);
    }
    EXPECT_EQ(numbers, (std::map<int, int>{{1, 2}, {2, 2}, {3, 1}}));
}

} // namespace EngravingCheckQtTestCases

// A voice of the left hand reaching into the right hand's staff: each of its
// beamed groups is drawn as one beam that every stem of both staves meets,
// whichever staff the group starts on, whatever stems the file gives, and
// whether the file numbers the left hand's voice apart from the right hand's
// or alike: no beam joins one staff's notes alone.
TEST(EngravingCheck, EachBeamAcrossTheStavesJoinsAllItsStems)
{
    for (const std::string name : {"cross-staff-figures", "cross-staff-figures-one-voice"}) {
        SCOPED_TRACE(name);
        TCvScore score;
        score.LoadFromFile(std::string(CV_TEST_DATA_DIR) + "/musicxml/" + name + ".xml");
        const Engraving::TCounts n = Engraving::Check(score, std::string(CV_TEST_OUTPUT_DIR) + "/" + name + ".png");
        EXPECT_EQ(n.CrossStaffBeams, 8);
        EXPECT_EQ(n.CrossStaffBeamsBroken, 0);
        for (const std::string& note : n.Notes) ADD_FAILURE() << note;
        int beams = 0;
        for (const auto& record : score.GetPiece(0)->MeasureLayouts)
            for (int k = 0; k < record->CalcCount; ++k) beams += record->CalcItems[k].Role == prBeam ? 1 : 0;
        EXPECT_EQ(beams, 8);
    }
}
