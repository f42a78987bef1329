// The web score control: start-up from its stored settings, commands, keys,
// score loading that keeps the previous score on failure, and playback that
// hands timed messages to the MIDI output in order.

#include "webcontrol/WebControl.h"
#include "controls/LanguageFile.h"
#include "platform/Pacer.h"
#include "platform/RecordingCanvas.h"
#include "platform/Stream.h"
#include "score/layout/LayoutDump.h"
#include "score/model/items/Chord.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/render/HeadlessHost.h"
#include "TestSupport.h"
#include "webcontrol/WebControlResources.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace WebControlTestCases {

namespace {

// The page's window: it paces playback itself, as the browser does.
class TPageHost : public TCvHeadlessHost {
public:
    TPageHost() : TCvHeadlessHost(706, 480) {}
    bool SchedulesPlayback() const override { return true; }
};

class TMemorySettings : public TWebSettings {
public:
    bool Read(const std::string& Key, std::string& Value) override
    {
        auto i = Values.find(Key);
        if (i == Values.end()) return false;
        Value = i->second;
        return true;
    }
    void Write(const std::string& Key, const std::string& Value) override { Values[Key] = Value; }
    std::map<std::string, std::string> Values;
};

// An output that keeps what it was sent, with the time each message is for.
class TMockOutput : public TTimedMidiOutput {
public:
    explicit TMockOutput(std::string Name, bool Opens = true) : FName(std::move(Name)), FOpens(Opens) {}
    std::string Name() const override { return FName; }
    struct TMessage {
        double Time;
        std::vector<uint8_t> Bytes;
    };
    std::vector<TMessage> Sent;
    int Opens = 0, Closes = 0;

protected:
    bool DoOpen() override
    {
        ++Opens;
        return FOpens;
    }
    void DoClose() override { ++Closes; }
    void DoSendShort(uint8_t Status, uint8_t Data1, uint8_t Data2) override
    {
        Sent.push_back({SendTime, {Status, Data1, Data2}});
    }
    void DoSendLong(const uint8_t* Data, size_t Count) override
    {
        Sent.push_back({SendTime, std::vector<uint8_t>(Data, Data + Count)});
    }

private:
    std::string FName;
    bool FOpens;
};

std::string FileBytes(const std::filesystem::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A type-0 MIDI file: C, D, E quarter notes at 120 beats per minute, or the
// scale C to B Count times over.
std::string ThreeNotes(int Scales = 0)
{
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    std::vector<uint8_t> keys = {60, 62, 64};
    if (Scales > 0) keys.clear();
    for (int i = 0; i < Scales; ++i)
        for (uint8_t k : {60, 62, 64, 65, 67, 69, 71}) keys.push_back(k);
    for (uint8_t k : keys) {
        const uint8_t on[] = {0x00, 0x90, k, 100, 0x83, 0x60, 0x80, k, 0};
        track.insert(track.end(), std::begin(on), std::end(on));
    }
    const uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
    track.insert(track.end(), std::begin(end), std::end(end));
    std::string file = "MThd";
    const uint8_t header[] = {0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
    file.append(reinterpret_cast<const char*>(header), sizeof header);
    file += "MTrk";
    const uint32_t n = static_cast<uint32_t>(track.size());
    const char size[] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                         static_cast<char>(n)};
    file.append(size, 4);
    file.append(reinterpret_cast<const char*>(track.data()), track.size());
    return file;
}

// A partwise MusicXML document of Parts parts of Measures measures each: a
// piano's two staves of slurred eighths and a bass, or one staff a part.
std::string PianoMusicXml(int Measures, int Parts = 1)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a <measure> of the comment -->\n"
                      "<score-partwise version=\"3.1\"><work><work-title>Opening</work-title></work><part-list>";
    for (int p = 1; p <= Parts; ++p)
        xml += "<score-part id=\"P" + std::to_string(p) + "\"><part-name>Part " + std::to_string(p) +
            "</part-name></score-part>";
    xml += "</part-list>";
    const char* steps = "CDEFGAB";
    for (int p = 1; p <= Parts; ++p) {
        const bool piano = Parts == 1;
        xml += "<part id=\"P" + std::to_string(p) + "\">";
        for (int m = 1; m <= Measures; ++m) {
            xml += "<measure number=\"" + std::to_string(m) + "\">";
            if (m == 1) {
                xml += "<attributes><divisions>2</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
                       "<beat-type>4</beat-type></time>";
                xml += piano ? "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                               "<clef number=\"2\"><sign>F</sign><line>4</line></clef>"
                             : "<clef><sign>G</sign><line>2</line></clef>";
                xml += "</attributes>";
            }
            xml += "<direction placement=\"above\" a=\"x > y\"><direction-type><words><![CDATA[<part> ]]></words>"
                   "</direction-type></direction>";
            for (int n = 0; n < 8; ++n) {
                xml += "<note><pitch><step>";
                xml += steps[(m + n) % 7];
                xml += "</step><octave>5</octave></pitch><duration>1</duration><voice>1</voice><type>eighth</type>";
                if (piano) xml += "<staff>1</staff>";
                if (n == 0) xml += "<notations><slur type=\"start\"/></notations>";
                if (n == 7) xml += "<notations><slur type=\"stop\"/></notations>";
                xml += "</note>";
            }
            if (piano)
                xml += "<backup><duration>8</duration></backup><note><pitch><step>C</step><octave>3</octave></pitch>"
                       "<duration>8</duration><voice>5</voice><type>whole</type><staff>2</staff></note>";
            xml += "</measure>";
        }
        xml += "</part>";
    }
    return xml + "</score-partwise>\n";
}

// The corpus's two largest piano scores, named by their file names, where the corpus is.
void AddCorpusPiano(std::vector<std::pair<std::string, std::string>>& Files)
{
    for (const char* name : {"tchaikovsky-op37a08.musicxml", "grieg-op54n03.musicxml"}) {
        const std::filesystem::path piano = CvTest::CorpusFolder() / "piano" / name;
        if (CvTest::CorpusHas(piano))
            Files.emplace_back(name, FileBytes(piano));
        else
            std::cout << "without " << piano << ": the corpus is missing\n";
    }
}

// How many times What stands in Text.
int Occurrences(const std::string& Text, const std::string& What)
{
    int count = 0;
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++count;
    return count;
}

// A sub-menu or item of the context menu by its name.
const TWebMenuItem& Item(const TWebMenuItem& Menu, const std::string& Name)
{
    for (const TWebMenuItem& i : Menu.Items)
        if (i.Name == Name) return i;
    static const TWebMenuItem none;
    ADD_FAILURE() << "no menu item " << Name;
    return none;
}

struct TControl {
    TPageHost Host;
    TMemorySettings Settings;
    TFCorvantideWeb4 Form{Host, Settings};
};

} // namespace

TEST(WebControl, StartUpTakesTheStoredDeviceAndLanguage)
{
    struct TCase {
        const char* Device;
        int Outputs;
        int Chosen;
        const char* Language;
        std::vector<std::string> Browser;
        const char* Code;
    };
    const TCase cases[] = {
        {"1", 2, 1, "DEU", {}, "DEU"},
        {"5", 2, 0, "fra", {}, "FRA"},
        {"-1", 2, 0, "ESP", {"uk-UA", "en-US"}, "RUS"},
        {"x", 2, 0, nullptr, {"en-GB", "de-AT", "fr"}, "DEU"},
        {nullptr, 1, 0, "", {"it"}, "ITA"},
        {"0", 0, -1, "ukr", {}, "UKR"},
        {nullptr, 0, -1, nullptr, {}, "ENU"},
    };
    for (const TCase& c : cases) {
        TControl t;
        if (c.Device) t.Settings.Values["Device"] = c.Device;
        if (c.Language) t.Settings.Values["Language"] = c.Language;
        std::vector<std::unique_ptr<TMockOutput>> outputs;
        std::vector<TTimedMidiOutput*> offered;
        for (int i = 0; i < c.Outputs; ++i) {
            outputs.push_back(std::make_unique<TMockOutput>("Out " + std::to_string(i)));
            offered.push_back(outputs.back().get());
        }
        t.Form.Start(offered, c.Browser);
        const std::string what = std::string(c.Device ? c.Device : "none") + "/" + (c.Language ? c.Language : "none");
        EXPECT_EQ(t.Form.Device(), c.Chosen) << what;
        EXPECT_EQ(t.Form.Language(), c.Code) << what;
        const TWebMenuItem menu = t.Form.Menu();
        const TWebMenuItem& devices = Item(menu, "MIDevices");
        ASSERT_EQ(devices.Items.size(), static_cast<size_t>(c.Outputs));
        for (int i = 0; i < c.Outputs; ++i) EXPECT_EQ(devices.Items[i].Checked, i == c.Chosen) << what;
        // Without an output, Play does nothing.
        if (c.Outputs == 0) {
            t.Form.Command("APlay");
            EXPECT_FALSE(t.Form.Playing());
            EXPECT_FALSE(t.Form.TimerEnabled());
        }
    }
}

TEST(WebControl, OutputsGrantedLaterAreChosenAsAtStartUp)
{
    TControl t;
    t.Settings.Values["Device"] = "1";
    t.Form.Start({}, {"fr-CA"});
    EXPECT_EQ(t.Form.Device(), -1);
    EXPECT_EQ(t.Form.Language(), "FRA");
    TMockOutput first("First"), second("Second");
    t.Form.SetOutputs({&first, &second});
    EXPECT_EQ(t.Form.Device(), 1);
    ASSERT_TRUE(t.Form.LoadScore("three.mid", ThreeNotes()).Ok);
    t.Form.Command("APlay");
    EXPECT_TRUE(t.Form.Playing());
    EXPECT_EQ(second.Opens, 1);
    // New outputs while playing: playback stops and the open output is closed first.
    TMockOutput third("Third");
    t.Form.SetOutputs({&third});
    EXPECT_FALSE(t.Form.Playing());
    EXPECT_EQ(second.Closes, 1);
    EXPECT_EQ(t.Form.Device(), 0);
    // A device item chosen is stored.
    t.Form.SetOutputs({&first, &second});
    EXPECT_TRUE(t.Form.Command("MIDevice0"));
    EXPECT_EQ(t.Form.Device(), 0);
    EXPECT_EQ(t.Settings.Values["Device"], "0");
    EXPECT_TRUE(t.Form.Command("MIDevice7")); // no such device: nothing changes
    EXPECT_EQ(t.Form.Device(), 0);
}

TEST(WebControl, LanguagesTranslateTheMenuAndOnlyThreeShowACheck)
{
    TControl t;
    t.Form.Start({}, {});
    const struct {
        const char* Item;
        const char* Code;
        const char* Play;
        const char* Checked;
    } cases[] = {{"MIDeutsch", "DEU", "Abspielen", "MIDeutsch"},
                 {"MIRussian", "RUS", "Играть", "MIRussian"},
                 {"MIFrench", "FRA", "Jouer", ""},
                 {"MIItalian", "ITA", "Suona", ""},
                 {"MIUkranian", "UKR", "Програти", ""},
                 {"MIEnglish", "ENU", "Play", "MIEnglish"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(t.Form.Command(c.Item));
        EXPECT_EQ(t.Form.Language(), c.Code);
        EXPECT_EQ(t.Settings.Values["Language"], c.Code);
        const TWebMenuItem menu = t.Form.Menu();
        EXPECT_EQ(menu.Items[1].Caption, c.Play);
        std::string checked;
        for (const TWebMenuItem& i : Item(menu, "MILanguage").Items)
            if (i.Checked) checked += i.Name;
        EXPECT_EQ(checked, c.Checked) << c.Code;
    }
    EXPECT_EQ(t.Form.Text("MIDevices.Caption"), "Device   ");
}

// The control carries its translations as language data, one resource a
// language, each with the form's 26 texts in its code page.
TEST(WebControl, LanguageResourcesHoldTheFormsTextsInTheirCodePages)
{
    const struct {
        const char* Code;
        const char* Key;
        const char* Text;
    } cases[] = {{"ENU", "MIDevices.Caption", "Device   "},     {"DEU", "ANext.Caption", "Nächste Seite"},
                 {"FRA", "MIFrench.Caption", "Fran÷ais"},       {"ITA", "AReverce.Caption", "Ripetizione contrassegno"},
                 {"RUS", "ANext.Caption", "Следущая страница"}, {"UKR", "MIDevices.Caption", "Пристрої"}};
    for (const auto& c : cases) {
        const std::optional<TWebControlResource> resource = WebControlResource(std::string("LANGUAGE") + c.Code);
        ASSERT_TRUE(resource) << c.Code;
        TMemoryStream stream(std::vector<uint8_t>(resource->Data, resource->Data + resource->Size));
        std::optional<std::vector<uint8_t>> bytes = ReadLanguageBlock(stream);
        ASSERT_TRUE(bytes) << c.Code;
        const TLanguageBlock block(std::move(*bytes));
        const std::optional<TLanguageRecord> record = block.FindFormRecord(TFCorvantideWeb4::FormName);
        ASSERT_TRUE(record) << c.Code;
        EXPECT_EQ(record->Entries().size(), 26u) << c.Code;

        TControl t;
        t.Settings.Values["Language"] = c.Code;
        t.Form.Start({}, {});
        EXPECT_EQ(t.Form.Text(c.Key), c.Text) << c.Code;
    }
    EXPECT_FALSE(WebControlResource("LANGUAGEESP"));
}

// Page buttons run 12 a row, 24 from 40 pages on; the window is as wide as the
// columns used and 500 pixels high at most.
TEST(WebControl, PageChooserLaysOutItsButtons)
{
    const struct {
        int Pages, Columns, Width, Height;
    } cases[] = {{1, 12, 31, 19},   {5, 12, 123, 19},    {12, 12, 284, 19},   {13, 12, 284, 34},
                 {39, 12, 284, 64}, {40, 24, 560, 34},   {45, 24, 560, 34},   {48, 24, 560, 34},
                 {49, 24, 560, 49}, {792, 24, 560, 499}, {793, 24, 560, 500}, {2000, 24, 560, 500}};
    for (const auto& c : cases) {
        const TPageChooser p = PageChooserLayout(c.Pages);
        EXPECT_EQ(p.Columns, c.Columns) << c.Pages;
        EXPECT_EQ(p.Width, c.Width) << c.Pages;
        EXPECT_EQ(p.Height, c.Height) << c.Pages;
    }

    // The chooser of a control: its page count, the view's page and the
    // choose-page button's right edge.
    TControl t;
    t.Form.Start({}, {});
    ASSERT_TRUE(t.Form.LoadScore("three.mid", ThreeNotes()).Ok);
    const TPageChooser chooser = t.Form.PageChooser();
    EXPECT_EQ(chooser.Count, t.Form.Score().PageCount);
    EXPECT_EQ(chooser.Page, 0);
    EXPECT_EQ(chooser.ButtonRight, t.Form.View().FPageButtonRects[3].Right);
    EXPECT_GT(chooser.ButtonRight, 0);
}

TEST(WebControl, ZoomStaysWithinItsRangeAndTheScaleMenuChecksExactValues)
{
    TControl t;
    t.Form.Start({}, {});
    auto checkedScale = [&] {
        std::string checked;
        const TWebMenuItem menu = t.Form.Menu();
        for (const TWebMenuItem& i : Item(menu, "MIZoom").Items)
            if (i.Checked) checked += i.Name;
        return checked;
    };
    EXPECT_EQ(checkedScale(), "MIScale100");
    t.Form.Command("AZoomIn");
    EXPECT_EQ(t.Form.View().Zoom(), 125);
    EXPECT_EQ(checkedScale(), "MIScale125");
    t.Form.KeyDown(VKey::Add, ssCtrl);
    EXPECT_EQ(t.Form.View().Zoom(), 150);
    t.Form.KeyDown('U', ssCtrl);
    t.Form.Command("AZoomout");
    EXPECT_EQ(t.Form.View().Zoom(), 100);
    t.Form.View().SetZoom(975);
    t.Form.Command("AZoomIn");
    EXPECT_EQ(t.Form.View().Zoom(), 975);
    EXPECT_EQ(checkedScale(), "");
    t.Form.View().SetZoom(25);
    t.Form.KeyDown(VKey::Subtract, ssCtrl);
    EXPECT_EQ(t.Form.View().Zoom(), 25);
    EXPECT_TRUE(t.Form.Command("MIScale50"));
    EXPECT_EQ(t.Form.View().Zoom(), 50);
    EXPECT_FALSE(t.Form.Command("MIScale60"));
    EXPECT_EQ(t.Form.View().Zoom(), 50);
}

TEST(WebControl, LoadingChoosesTheReaderByExtensionAndKeepsTheScoreOnFailure)
{
    TControl t;
    t.Form.Start({}, {});
    ASSERT_TRUE(t.Form.LoadScore("song.MID", ThreeNotes()).Ok);
    EXPECT_EQ(t.Form.Title(), "song");
    EXPECT_EQ(t.Form.Score().GetUndoCount(), 0);
    EXPECT_TRUE(t.Form.Score().Viewer);
    const std::string loaded = DumpPages(t.Form.Score());
    const TCvScore* shown = &t.Form.Score();
    // The same bytes as ".rmi" go to the MIDI import too; as ".sfd" the native
    // reader refuses them, and the MIDI score stays.
    for (const char* name : {"bad.sfd", "bad.xml", "bad.musicxml", "bad.mxl", "empty.kar"}) {
        const std::string bytes = std::string(name) == "empty.kar" ? "" : "MThd garbage";
        const TWebLoadResult r = t.Form.LoadScore(name, bytes);
        EXPECT_FALSE(r.Ok) << name;
        EXPECT_FALSE(r.Error.empty()) << name;
        EXPECT_EQ(&t.Form.Score(), shown) << name;
        EXPECT_EQ(DumpPages(t.Form.Score()), loaded) << name;
        EXPECT_EQ(t.Form.Title(), "song") << name;
    }
    ASSERT_TRUE(t.Form.LoadScore("again.rmi", ThreeNotes()).Ok);
    EXPECT_EQ(t.Form.Title(), "again");
    EXPECT_EQ(t.Form.View().Score(), &t.Form.Score());
    EXPECT_EQ(t.Form.Score().GetPiece(0)->GetPart(0)->MeasureCount(), 1);

    const std::string xml = FileBytes(std::filesystem::path(CV_TEST_DATA_DIR) / "content" / "EveningSong.musicxml");
    ASSERT_TRUE(t.Form.LoadScore("piano.xml", xml).Ok);
    ASSERT_EQ(t.Form.Score().GetPiece(0)->PartCount(), 3); // voice, piano, cello
    EXPECT_EQ(t.Form.Score().GetPiece(0)->GetPart(1)->StaffCount(), 2);
    EXPECT_EQ(t.Form.Score().GetUndoCount(), 0);
}

// Play is off until a score is shown. A MusicXML file cut in the middle is
// refused with its first problems, here and in a page's worker, or opened
// as far as it can be read, with the problems as the warning, when asked.
TEST(WebControl, ADamagedMusicXMLFileIsRefusedWithItsProblemsOrOpenedWhenAsked)
{
    TControl t;
    TMockOutput out("Synth");
    t.Form.Start({&out}, {});
    t.Form.Command("APlay");
    EXPECT_FALSE(t.Form.Playing());
    EXPECT_FALSE(t.Form.PlayEnabled());
    EXPECT_FALSE(Item(t.Form.Menu(), "MIPlay").Enabled);
    const std::string xml = FileBytes(std::filesystem::path(CV_TEST_DATA_DIR) / "content" / "EveningSong.musicxml");
    const std::string cut = xml.substr(0, xml.size() / 2);
    const TWebLoadResult refused = t.Form.LoadScore("cut.xml", cut);
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Error.rfind("\"cut.xml\" is damaged (not well-formed): line ", 0), 0u) << refused.Error;
    EXPECT_FALSE(t.Form.ScoreShown());
    EXPECT_FALSE(t.Form.PlayEnabled());
    const TWebNativeScore inWorker = ReadAsNativeScore("cut.xml", {cut.begin(), cut.end()});
    EXPECT_FALSE(inWorker.Ok);
    EXPECT_EQ(inWorker.Error, refused.Error);

    const TWebLoadResult opened = t.Form.LoadScore("cut.xml", cut, true);
    ASSERT_TRUE(opened.Ok);
    EXPECT_EQ(opened.Warning, refused.Error);
    EXPECT_TRUE(t.Form.PlayEnabled());
    EXPECT_GE(t.Form.Score().PageCount, 1);
    const TWebNativeScore partial = ReadAsNativeScore("cut.xml", {cut.begin(), cut.end()}, true);
    EXPECT_TRUE(partial.Ok);
    EXPECT_EQ(partial.Warning, refused.Error);
    const TWebLoadResult whole = t.Form.LoadScore("whole.xml", xml);
    EXPECT_TRUE(whole.Ok);
    EXPECT_TRUE(whole.Warning.empty()) << whole.Warning;

    // Where the corpus is, its piano score loads too.
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml");
    EXPECT_TRUE(
        t.Form.LoadScore("piano.xml", FileBytes(CvTest::CorpusFolder() / "musicxml" / "43a-PianoStaff.xml")).Ok);
}

// What a page's worker makes of a MIDI or MusicXML file reads back as the
// same score, laid out on the same pages; what fails says why and leaves the
// score shown; a native file comes back as it is.
// A score read in part (a tablature note on a string its staff lacks, placed
// by its pitch) is refused with the reason, or opened with it as the warning
// when asked.
TEST(WebControl, AScoreReadInPartIsRefusedWithTheReasonOrOpenedWhenAsked)
{
    std::string tuning;
    const char* strings[] = {"E3", "A3", "D4", "G4", "B4", "E5"};
    for (int line = 1; line <= 6; ++line)
        tuning += "<staff-tuning line=\"" + std::to_string(line) + "\"><tuning-step>" + strings[line - 1][0] +
            "</tuning-step><tuning-octave>" + strings[line - 1][1] + "</tuning-octave></staff-tuning>";
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<score-partwise><part-list><score-part id=\"P1\"><part-name>Guitar</part-name>"
        "</score-part></part-list><part id=\"P1\"><measure><attributes><divisions>1</divisions><time><beats>4"
        "</beats><beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line>"
        "</clef><clef number=\"2\"><sign>TAB</sign><line>5</line></clef><staff-details number=\"2\"><staff-lines>6"
        "</staff-lines>" +
        tuning +
        "</staff-details></attributes><note><pitch><step>G</step><octave>3</octave></pitch><duration>4"
        "</duration><voice>5</voice><type>whole</type><staff>2</staff><notations><technical><string>0</string>"
        "<fret>0</fret></technical></notations></note></measure></part></score-partwise>\n";
    TControl t;
    const TWebLoadResult refused = t.Form.LoadScore("tab.xml", xml);
    EXPECT_FALSE(refused.Ok);
    EXPECT_NE(refused.Error.find("string 0"), std::string::npos) << refused.Error;
    EXPECT_FALSE(t.Form.ScoreShown());
    const TWebLoadResult opened = t.Form.LoadScore("tab.xml", xml, true);
    ASSERT_TRUE(opened.Ok) << opened.Error;
    EXPECT_EQ(refused.Error, opened.Warning + ". Nothing of the file could be shown.");
    EXPECT_TRUE(t.Form.ScoreShown());
    EXPECT_GE(t.Form.Score().PageCount, 1);
}

// The engine's refusals name the file and are in the control's language,
// here and in a page's worker; a file read only in part and refused says
// that nothing of it is shown; a timewise document is refused by its head.
TEST(WebControl, RefusalsNameTheFileInTheControlsLanguage)
{
    const std::string midi = ThreeNotes();
    // The track's chunk says more bytes than the file has.
    const std::string chunkPastEnd = midi.substr(0, midi.size() - 6);
    // The track ends inside a note: what comes before it is read.
    std::string cutTrack = midi.substr(0, midi.size() - 4) + std::string("\x00\x90", 2);
    cutTrack[21] = static_cast<char>(cutTrack[21] - 2);
    const std::string partless = "<?xml version=\"1.0\"?>\n<score-partwise version=\"3.1\"/>\n";
    const std::string timewise = "<?xml version=\"1.0\"?>\n<score-timewise version=\"3.1\"><part-list/>"
                                 "<measure number=\"1\"/></score-timewise>\n";
    const struct {
        const char* Name;
        std::string Bytes;
        const char* English;
        const char* German;
    } cases[] = {
        {"empty.xml", partless, "\"empty.xml\": The MusicXML file has no part: there is no score in it",
         "\"empty.xml\": Die MusicXML-Datei hat keine Stimme: sie enthält keine Partitur"},
        {"chunk.mid", chunkPastEnd, "\"chunk.mid\": The MIDI file is damaged: a chunk runs past the end of the file",
         "\"chunk.mid\": Die MIDI-Datei ist beschädigt: ein Block reicht über das Dateiende hinaus"},
        {"cut.mid", cutTrack,
         "\"cut.mid\": The MIDI file is damaged: an event runs past the end of track 1; what comes before it was "
         "read. Nothing of the file could be shown.",
         "\"cut.mid\": Die MIDI-Datei ist beschädigt: ein Ereignis reicht über das Ende von Spur 1 hinaus; was "
         "davor steht, wurde gelesen. Von der Datei konnte nichts gezeigt werden."},
        {"time.xml", timewise,
         "\"time.xml\" is a timewise MusicXML document: only partwise MusicXML documents can be read.",
         "\"time.xml\" is a timewise MusicXML document: only partwise MusicXML documents can be read."},
    };
    for (const auto& c : cases) {
        TControl t;
        t.Form.Start({}, {});
        EXPECT_EQ(t.Form.LoadScore(c.Name, c.Bytes).Error, c.English) << c.Name;
        const std::vector<uint8_t> bytes(c.Bytes.begin(), c.Bytes.end());
        EXPECT_EQ(ReadAsNativeScore(c.Name, bytes).Error, c.English) << c.Name;
        t.Form.Command("MIDeutsch");
        EXPECT_EQ(t.Form.LoadScore(c.Name, c.Bytes).Error, c.German) << c.Name;
        EXPECT_EQ(ReadAsNativeScore(c.Name, bytes, false, "DEU").Error, c.German) << c.Name;
        EXPECT_FALSE(t.Form.ScoreShown()) << c.Name;
    }
}

TEST(WebControl, AScoreReadAsANativeFileShowsTheSamePages)
{
    std::vector<std::pair<std::string, std::string>> files = {{"three.mid", ThreeNotes()}};
    const std::filesystem::path own = std::filesystem::path(CV_TEST_DATA_DIR) / "musicxml" / "harmony-kinds.xml";
    files.emplace_back(own.filename().string(), FileBytes(own));
    // The corpus's piano score where the corpus is.
    const std::filesystem::path piano = CvTest::CorpusFolder() / "musicxml" / "43a-PianoStaff.xml";
    if (CvTest::CorpusHas(piano))
        files.emplace_back(piano.filename().string(), FileBytes(piano));
    else
        std::cout << "without " << piano << ": the corpus is missing\n";
    for (const auto& [name, bytes] : files) {
        TControl direct, converted;
        ASSERT_TRUE(direct.Form.LoadScore(name, bytes).Ok) << name;
        TWebNativeScore native = ReadAsNativeScore(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(native.Ok) << name << ": " << native.Error;
        ASSERT_FALSE(native.Bytes.empty()) << name;
        // Read as native bytes, but titled by the file's name.
        ASSERT_TRUE(converted.Form.LoadScore(name, std::move(native.Bytes), true).Ok) << name;
        EXPECT_EQ(converted.Form.Title(), direct.Form.Title()) << name;
        EXPECT_EQ(converted.Form.Score().PageCount, direct.Form.Score().PageCount) << name;
        EXPECT_EQ(DumpPages(converted.Form.Score()), DumpPages(direct.Form.Score())) << name;
        EXPECT_EQ(converted.Form.Score().GetUndoCount(), 0) << name;
    }

    const struct {
        const char* Name;
        std::string Bytes;
        const char* Says;
    } failures[] = {
        {"bad.mid", "MThd garbage", ""},
        {"bad.xml", "<score-partwise><part id='P1'><measure", ""},
        {"page.xml", "<!DOCTYPE html>\n<html><body/></html>", "root element is <html>"},
        {"zeros.sfd", std::string(64, '\0'), "no score file"},
    };
    for (const auto& f : failures) {
        const TWebNativeScore r = ReadAsNativeScore(f.Name, std::vector<uint8_t>(f.Bytes.begin(), f.Bytes.end()));
        EXPECT_FALSE(r.Ok) << f.Name;
        EXPECT_TRUE(r.Bytes.empty()) << f.Name;
        EXPECT_NE(r.Error.find(f.Says), std::string::npos) << f.Name << ": " << r.Error;
        EXPECT_FALSE(r.Error.empty()) << f.Name;
    }

    // A native file is the worker's answer as it stands; bytes said to be
    // native that are not are refused, and the score shown stays.
    TControl t;
    ASSERT_TRUE(t.Form.LoadScore("three.mid", ThreeNotes()).Ok);
    const std::string shown = DumpPages(t.Form.Score());
    const std::string midi = ThreeNotes();
    const TWebNativeScore made = ReadAsNativeScore("three.mid", std::vector<uint8_t>(midi.begin(), midi.end()));
    ASSERT_TRUE(made.Ok);
    const TWebNativeScore same = ReadAsNativeScore("three.sfd", made.Bytes);
    EXPECT_TRUE(same.Ok);
    EXPECT_EQ(same.Bytes, made.Bytes);
    const TWebLoadResult r = t.Form.LoadScore("other.mid", std::vector<uint8_t>(midi.begin(), midi.end()), true);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Error.find("no score file"), std::string::npos) << r.Error;
    EXPECT_EQ(DumpPages(t.Form.Score()), shown);
    EXPECT_EQ(t.Form.Title(), "three");

    // A native file cut off is refused naming the file and saying that it
    // ends early, and the score shown stays.
    for (const size_t keep : {made.Bytes.size() / 2, made.Bytes.size() - 1}) {
        std::vector<uint8_t> cut(made.Bytes.begin(), made.Bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        const TWebLoadResult c = t.Form.LoadScore("cut.sfd", std::move(cut), false);
        EXPECT_FALSE(c.Ok) << keep;
        EXPECT_EQ(c.Error, "\"cut.sfd\" is damaged: it ends early, after " + std::to_string(keep) + " bytes.") << keep;
        EXPECT_EQ(DumpPages(t.Form.Score()), shown);
    }
}

// A native score file loaded first page first shows its first page at once
// and the others as the page lays them out: each page as the score laid out
// whole has it, the play order once the last is laid out. A recalculation
// ends the pending pages first; a second load drops them.
// The opening of a partwise document keeps every part's first measures,
// as many as begin within the first part's share of the budget, and what
// stands between the parts; markup that only looks like elements is
// skipped, and a document that ends before its opening does gives none.
TEST(WebControl, AMusicXMLOpeningKeepsEveryPartsFirstMeasures)
{
    const std::string piano = PianoMusicXml(40), twoParts = PianoMusicXml(40, 2);
    // Seven measures: their bytes, then an eighth begins.
    const size_t seven = piano.find("<measure number=\"8\"") - piano.find("<measure number=\"1\"");
    const struct {
        const char* Case;
        std::string Document;
        size_t Budget;
        int Kept; // measures a part; -1: no opening
        int Parts;
    } cases[] = {
        {"piano", piano, seven, 8, 1},
        {"piano, a byte less", piano, seven - 1, 7, 1},
        {"two parts share the budget", twoParts, 2 * 300, 0, 2},
        {"one measure at least", piano, 1, 1, 1},
        {"the whole document", piano, piano.size(), -1, 1},
        {"timewise", "<score-timewise><part-list/><measure><part id=\"P1\"/></measure></score-timewise>", 1, -1, 0},
        {"cut off before its opening ends", twoParts.substr(0, twoParts.find("<part id=\"P2\"") + 200), 600, -1, 2},
        {"an open comment", piano.substr(0, piano.find("<measure number=\"3\"")) + "<!-- ", seven, -1, 1},
        {"no root", "<?xml version=\"1.0\"?>", 1, -1, 0},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> opening = MusicXmlOpening(c.Document, c.Budget);
        if (c.Kept < 0) {
            EXPECT_FALSE(opening) << c.Case;
            continue;
        }
        ASSERT_TRUE(opening) << c.Case;
        const int kept = Occurrences(*opening, "<measure ");
        if (c.Kept > 0) EXPECT_EQ(kept, c.Kept * c.Parts) << c.Case;
        EXPECT_EQ(kept % c.Parts, 0) << c.Case;
        EXPECT_EQ(Occurrences(*opening, "<part id="), c.Parts) << c.Case;
        EXPECT_EQ(Occurrences(*opening, "</part>"), c.Parts) << c.Case;
        const std::string first = "<measure number=\"" + std::to_string(kept / c.Parts) + "\"";
        const std::string next = "<measure number=\"" + std::to_string(kept / c.Parts + 1) + "\"";
        EXPECT_EQ(Occurrences(*opening, first), c.Parts) << c.Case;
        EXPECT_EQ(Occurrences(*opening, next), 0) << c.Case;
        // All of the document before the first measure cut; the last part ends it.
        EXPECT_EQ(opening->substr(0, c.Document.find(next)), c.Document.substr(0, c.Document.find(next))) << c.Case;
        EXPECT_EQ(opening->substr(opening->size() - 26), "</part>\n</score-partwise>\n") << c.Case;
    }
}

// Whether two drawings make the same calls with the same arguments, each
// number within Tolerance.
bool SameDrawing(const std::string& A, const std::string& B, int Tolerance)
{
    std::istringstream a(A), b(B);
    std::string x, y;
    while (std::getline(a, x)) {
        if (!std::getline(b, y)) return false;
        size_t i = 0, j = 0;
        while (i < x.size() && j < y.size()) {
            if (std::isdigit(static_cast<unsigned char>(x[i])) && std::isdigit(static_cast<unsigned char>(y[j]))) {
                size_t ei = i, ej = j;
                while (ei < x.size() && std::isdigit(static_cast<unsigned char>(x[ei]))) ++ei;
                while (ej < y.size() && std::isdigit(static_cast<unsigned char>(y[ej]))) ++ej;
                if (std::abs(std::stol(x.substr(i, ei - i)) - std::stol(y.substr(j, ej - j))) > Tolerance) return false;
                i = ei;
                j = ej;
            } else if (x[i++] != y[j++]) {
                return false;
            }
        }
        if (i != x.size() || j != y.size()) return false;
    }
    return !std::getline(b, y);
}

// The opening the page shows first has the file's first page: the same
// measures and systems, drawn call for call; where the file's later
// measures move the spacing of the page's systems, by a few units (the
// whole score's page then takes its place). Files without an opening worth
// showing have none.
TEST(WebControl, AMusicXMLFilesOpeningShowsItsFirstPage)
{
    std::vector<std::pair<std::string, std::string>> files = {{"generated.musicxml", PianoMusicXml(240)}};
    AddCorpusPiano(files);
    // The first page's measures and systems, and its drawing.
    const auto firstPage = [](const std::vector<uint8_t>& Native) {
        TControl t;
        EXPECT_TRUE(t.Form.LoadScore("score.musicxml", Native, true).Ok);
        EXPECT_GE(t.Form.Score().PageCount, 2);
        const TCvLayoutPage& page = *t.Form.Score().PageRecords()[0];
        TRecordingCanvas canvas;
        t.Form.View().PaintPage(0, canvas, 100, 100, 0, 0);
        return std::pair(std::to_string(page.FirstMeasure) + ".." + std::to_string(page.LastMeasure) + " systems " +
                             std::to_string(page.SystemCount),
                         canvas.Log());
    };
    for (const auto& [name, bytes] : files) {
        const std::vector<uint8_t> file(bytes.begin(), bytes.end());
        const bool own = name == "generated.musicxml";
        const TWebNativeScore opening = ReadOpeningAsNativeScore(name, file, own ? 16 * 1024 : OpeningBytes);
        ASSERT_TRUE(opening.Ok) << name;
        const TWebNativeScore whole = ReadAsNativeScore(name, file);
        ASSERT_TRUE(whole.Ok) << name;
        EXPECT_LT(opening.Bytes.size(), whole.Bytes.size() / 2) << name;
        const auto [measures, drawing] = firstPage(opening.Bytes);
        const auto [wholeMeasures, wholeDrawing] = firstPage(whole.Bytes);
        EXPECT_EQ(measures, wholeMeasures) << name;
        EXPECT_GT(Occurrences(drawing, "\n"), 1000) << name;
        EXPECT_TRUE(SameDrawing(drawing, wholeDrawing, own ? 0 : 3)) << name;
    }
    const std::string small = PianoMusicXml(12);
    const std::string midi = ThreeNotes(400);
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"small.musicxml", small}, {"scales.mid", midi}, {"opening.mxl", PianoMusicXml(240)}})
        EXPECT_FALSE(ReadOpeningAsNativeScore(name, {bytes.begin(), bytes.end()}, 1024).Ok) << name;
}

TEST(WebControl, AScoreLaidOutFirstPageFirstEndsAsOneLaidOutWhole)
{
    std::vector<std::pair<std::string, std::string>> files = {{"scales.mid", ThreeNotes(400)}};
    AddCorpusPiano(files);
    for (const auto& [name, bytes] : files) {
        const TWebNativeScore native = ReadAsNativeScore(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(native.Ok) << name << ": " << native.Error;
        TControl whole, paged;
        ASSERT_TRUE(whole.Form.LoadScore(name, native.Bytes, true).Ok) << name;
        EXPECT_FALSE(whole.Form.LayingOut()) << name;
        const std::string pages = DumpPages(whole.Form.Score());
        const int count = whole.Form.Score().PageCount;
        ASSERT_GT(count, 3) << name;

        ASSERT_TRUE(paged.Form.LoadScore(name, native.Bytes, true, false, true).Ok) << name;
        int laid = 1;
        for (bool more = true; more; ++laid) {
            EXPECT_TRUE(paged.Form.LayingOut()) << name;
            EXPECT_EQ(paged.Form.Score().PageCount, laid) << name;
            EXPECT_EQ(paged.Form.PageChooser().Count, laid) << name;
            EXPECT_EQ(pages.rfind(DumpPages(paged.Form.Score()), 0), 0u) << name << ": page " << laid;
            EXPECT_EQ(paged.Form.Score().ScoreTime, 0) << name;
            more = paged.Form.LayOutMorePages(1);
        }
        EXPECT_EQ(laid, count) << name;
        EXPECT_FALSE(paged.Form.LayingOut()) << name;
        EXPECT_EQ(DumpPages(paged.Form.Score()), pages) << name;
        EXPECT_GT(whole.Form.Score().ScoreTime, 0) << name;
        EXPECT_EQ(paged.Form.Score().ScoreTime, whole.Form.Score().ScoreTime) << name;
        EXPECT_EQ(paged.Form.PageChooser().Count, count) << name;

        // A layout asked for while pages are pending comes after them.
        TControl asked;
        ASSERT_TRUE(asked.Form.LoadScore(name, native.Bytes, true, false, true).Ok) << name;
        ASSERT_TRUE(asked.Form.LayOutMorePages(1)) << name;
        asked.Form.Score().Recalculate(0);
        EXPECT_FALSE(asked.Form.LayingOut()) << name;
        EXPECT_EQ(DumpPages(asked.Form.Score()), pages) << name;

        // A second load drops the pages of the first still pending.
        TControl again;
        ASSERT_TRUE(again.Form.LoadScore(name, native.Bytes, true, false, true).Ok) << name;
        ASSERT_TRUE(again.Form.LoadScore(name, native.Bytes, true, false, true).Ok) << name;
        again.Form.FinishLayout();
        EXPECT_EQ(DumpPages(again.Form.Score()), pages) << name;
    }
}

TEST(WebControl, PlaybackSendsTimedMessagesInOrderAndStopsAtTheEnd)
{
    TFakePacer clock;
    SetPacer(&clock);
    {
        TControl t;
        TMockOutput out("Synth");
        t.Form.Start({&out}, {});
        ASSERT_TRUE(t.Form.LoadScore("three.mid", ThreeNotes()).Ok);
        // Space alone does not play; Ctrl+Space does.
        t.Form.KeyDown(VKey::Space, 0);
        EXPECT_FALSE(t.Form.Playing());
        t.Form.KeyDown(VKey::Space, ssCtrl);
        ASSERT_TRUE(t.Form.Playing());
        EXPECT_TRUE(t.Form.TimerEnabled());
        EXPECT_TRUE(t.Form.StopEnabled());
        EXPECT_FALSE(t.Form.PlayEnabled());
        const double start = clock.Now();
        for (int i = 0; i < 400 && t.Form.TimerEnabled(); ++i) {
            clock.Advance(10);
            t.Form.Tick(clock.Now());
        }
        EXPECT_FALSE(t.Form.Playing());
        EXPECT_FALSE(t.Form.TimerEnabled());
        EXPECT_TRUE(t.Form.PlayEnabled());
        EXPECT_EQ(out.Opens, 1);
        EXPECT_EQ(out.Closes, 1);
        // The notes in order, legato: each next note starts before the one it
        // follows ends, on the same tick; note-ons half a second apart.
        std::vector<std::pair<int, int>> notes;
        double lastTime = 0;
        std::vector<double> onTimes;
        for (const auto& m : out.Sent) {
            EXPECT_GE(m.Time, lastTime);
            lastTime = m.Time;
            if (m.Bytes.size() == 3 && (m.Bytes[0] & 0xF0) == 0x90 && m.Bytes[2] > 0) {
                notes.push_back({m.Bytes[1], 1});
                onTimes.push_back(m.Time - start);
            } else if (m.Bytes.size() == 3 &&
                       ((m.Bytes[0] & 0xF0) == 0x80 || ((m.Bytes[0] & 0xF0) == 0x90 && m.Bytes[2] == 0))) {
                notes.push_back({m.Bytes[1], 0});
            }
        }
        EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{60, 1}, {62, 1}, {60, 0}, {64, 1}, {62, 0}, {64, 0}}));
        ASSERT_EQ(onTimes.size(), 3u);
        EXPECT_NEAR(onTimes[1] - onTimes[0], 500, 2);
        EXPECT_NEAR(onTimes[2] - onTimes[1], 500, 2);

        // Stop in the middle: the output closes and the timer stops.
        out.Sent.clear();
        t.Form.Command("APlay");
        clock.Advance(10);
        t.Form.Tick(clock.Now());
        t.Form.Command("AStop");
        EXPECT_FALSE(t.Form.Playing());
        EXPECT_FALSE(t.Form.TimerEnabled());
        EXPECT_EQ(out.Closes, 2);
    }
    SetPacer(nullptr);
}

TEST(WebControl, PrintRunsOneJobAtATime)
{
    TControl t;
    t.Form.Start({}, {});
    int prints = 0;
    t.Form.OnPrint = [&] { ++prints; };
    t.Form.Command("APrint");
    t.Form.KeyDown('P', ssCtrl);
    EXPECT_EQ(prints, 1);
    EXPECT_FALSE(Item(t.Form.Menu(), "MIPrint").Enabled);
    t.Form.PrintDone();
    t.Form.Command("MIPrint");
    EXPECT_EQ(prints, 2);
}

// The control names the chord symbols of a lead sheet itself, as the editor does.
TEST(WebControl, LeadSheetsShowTheirChordSymbols)
{
    TControl t;
    t.Form.Start({}, {});
    const std::string xml = FileBytes(std::filesystem::path(CV_TEST_DATA_DIR) / "musicxml" / "harmony-kinds.xml");
    ASSERT_TRUE(t.Form.LoadScore("lead.xml", xml).Ok);
    std::vector<std::string> names;
    for (const TCvItem* item : t.Form.Score().GetPiece(0)->GetPart(0)->GetMeasure(1)->Items())
        if (item->Kind() == ikChordSymbol) {
            std::string name;
            for (const TCvChordRecord& token : static_cast<const TCvChord*>(item)->Records()) name += token.Text;
            names.push_back(name);
        }
    EXPECT_EQ(names, (std::vector<std::string>{"C7", "Cmaj7", "Cm7", "Co7"}));
}

TEST(WebControl, HeadersRefuseOtherKindsOfFilesFromTheirFirstBytes)
{
    const std::string native = std::string("\xFB\x11\0Brevant data file\x03\x04\x0F\0", 24);
    const std::string xml = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE score-partwise "
                            "PUBLIC \"-//x//DTD\" \"x.dtd\" [<!ENTITY a \"b\">]>\n<score-partwise version=\"3.1\">";
    struct TCase {
        const char* Name;
        std::string Head;
        bool Complete;
        const char* Problem; // a part of the message; "" when the bytes may be read
    };
    const TCase cases[] = {
        {"song.sfd", native, false, ""},
        {"song.sfd", native.substr(0, 8), false, ""}, // too short to tell yet
        {"song.sfd", native.substr(0, 8), true, "no score file"},
        {"song.sfd", std::string(4096, '\0'), false, "no score file"},
        {"song", std::string(4096, '\0'), false, "no score file"},
        {"old.sfd", std::string("\xF5rest of an old file", 20), true, ""},
        {"song.sfd", "<html><body>Not found</body></html>", true, "\"song.sfd\" is no score file"},
        {"a.mid", ThreeNotes(), true, ""},
        {"a.MIDI", std::string(64, '\0'), false, "no MIDI file"},
        {"a.kar", "<!DOCTYPE html><html>", true, "no MIDI file"},
        {"a.rmi", std::string("RIFF\x10\0\0\0RMIDdata", 16), false, ""},
        {"a.rmi", std::string("RIFF\x10\0\0\0WAVEdata", 16), false, "no MIDI file"},
        {"a.xml", xml, false, ""},
        {"a.musicxml", "  <score-timewise>", false, "\"a.musicxml\" is a timewise MusicXML document"},
        {"a.xml", "<!DOCTYPE html>\n<html lang=\"en\">", false, "its root element is <html>"},
        {"a.xml", std::string(4096, '\0'), false, "no XML"},
        {"a.xml", "<?xml version=\"1.0\"?>", false, ""}, // the root may follow
        {"a.xml", "<?xml version=\"1.0\"?>", true, "no XML"},
        {"a.mxl", std::string(100, '\0'), true, ""}, // the reader names what it cannot read
    };
    for (const TCase& c : cases) {
        const std::string problem =
            ScoreHeaderProblem(c.Name, reinterpret_cast<const uint8_t*>(c.Head.data()), c.Head.size(), c.Complete);
        if (*c.Problem == 0)
            EXPECT_EQ(problem, "") << c.Name << " " << c.Complete;
        else
            EXPECT_NE(problem.find(c.Problem), std::string::npos) << c.Name << ": " << problem;
    }
    // The control refuses such bytes before its reader sees them; the score stays.
    TControl t;
    t.Form.Start({}, {});
    ASSERT_TRUE(t.Form.LoadScore("three.mid", ThreeNotes()).Ok);
    const TWebLoadResult zeros = t.Form.LoadScore("zeros.sfd", std::vector<uint8_t>(1 << 20));
    EXPECT_FALSE(zeros.Ok);
    EXPECT_NE(zeros.Error.find("no score file"), std::string::npos) << zeros.Error;
    EXPECT_EQ(t.Form.Title(), "three");
}

TEST(WebControl, OnlyTheControlsOwnKeysAreKeptFromTheBrowser)
{
    TControl t;
    TMockOutput out("Synth");
    t.Form.Start({&out}, {});
    ASSERT_TRUE(t.Form.LoadScore("three.mid", ThreeNotes()).Ok);
    struct TCase {
        uint16_t Key;
        TShiftState Shift;
        bool Own;
    };
    const TCase cases[] = {
        {'F', ssCtrl, false},        {'R', ssCtrl, false},           {'S', ssCtrl, false},
        {'C', ssCtrl, false},        {187, ssCtrl, false},           {189, ssCtrl, false},
        {VKey::Left, ssAlt, false},  {VKey::Left, ssCtrl, false},    {VKey::Up, ssShift, false},
        {VKey::Space, 0, false},     {'P', ssCtrl | ssShift, false}, {VKey::Next, 0, true},
        {VKey::Prior, ssCtrl, true}, {VKey::Left, 0, true},          {VKey::Right, ssShift, true},
        {VKey::Down, 0, true},       {VKey::Home, 0, true},          {VKey::End, ssCtrl, true},
        {VKey::Add, ssCtrl, true},   {VKey::Subtract, ssCtrl, true}, {'I', ssCtrl, true},
        {'U', ssCtrl, true},
    };
    for (const TCase& c : cases) EXPECT_EQ(t.Form.KeyDown(c.Key, c.Shift), c.Own) << c.Key << " " << int(c.Shift);
    EXPECT_TRUE(t.Form.KeyDown(VKey::Space, ssCtrl));
    EXPECT_TRUE(t.Form.Playing());
    EXPECT_TRUE(t.Form.KeyDown(VKey::Space, ssCtrl));
    EXPECT_FALSE(t.Form.Playing());
    // Without the form's key preview, Ctrl+Space and the keypad's zoom keys
    // are nobody's: they go on to the browser.
    t.Form.KeyPreview = false;
    const int zoom = t.Form.View().Zoom();
    EXPECT_FALSE(t.Form.KeyDown(VKey::Space, ssCtrl));
    EXPECT_FALSE(t.Form.KeyDown(VKey::Add, ssCtrl));
    EXPECT_FALSE(t.Form.Playing());
    EXPECT_EQ(t.Form.View().Zoom(), zoom);
    EXPECT_TRUE(t.Form.KeyDown('L', ssCtrl)); // the action's shortcut still plays
    EXPECT_TRUE(t.Form.Playing());
    t.Form.Command("AStop");
}

TEST(WebControl, TheToolbarStandsAfterTheLastPageButtonAndAutoSizeShowsAPage)
{
    TControl t;
    t.Form.Start({}, {});
    ASSERT_TRUE(t.Form.LoadScore("three.mid", ThreeNotes()).Ok);
    EXPECT_EQ(t.Form.ToolsLeft(), 109);
    ASSERT_TRUE(t.Form.LoadScore("long.mid", ThreeNotes(800)).Ok);
    ASSERT_GE(t.Form.Score().PageCount, 10);
    // The first, previous, choose, next and last page buttons end before the toolbar.
    EXPECT_GE(t.Form.ToolsLeft(), t.Form.View().FPageButtonRects[5].Right);
    EXPECT_GT(t.Form.View().FPageButtonRects[5].Right, 109);
    for (int zoom : {50, 100}) {
        t.Form.View().SetZoom(zoom);
        const TSize size = t.Form.AutoSizeExtent();
        const TRect page = t.Form.View().GetPageSize();
        EXPECT_EQ(size.cx, page.Width() + t.Form.View().VertScrollBar().Width()) << zoom;
        EXPECT_EQ(size.cy, page.Height() + t.Form.View().HorzScrollBar().Height() + 1) << zoom;
        // A3 portrait at 96 pixels an inch: 1123 x 1587 pixels at 100 %.
        EXPECT_NEAR(page.Width(), 1123 * zoom / 100, 2) << zoom;
    }
}

} // namespace WebControlTestCases
