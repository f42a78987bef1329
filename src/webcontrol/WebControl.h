#pragma once

// The web score control: a score, one view that fills the control, the MIDI
// output, the commands of its context menu and toolbar, its keys, its
// languages and its settings. The page's script (the custom element) hands
// it the window events, the fetched score bytes and the timer ticks; the
// control itself is free of the browser.

#include "platform/Midi.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCvWindowHost;

// A MIDI output whose messages carry the time (Pacer's clock, milliseconds)
// at which they are to sound; the browser queues them until then.
class TTimedMidiOutput : public TMidiOutput {
public:
    // The time of the messages sent next; 0 sends them at once.
    double SendTime = 0;
};

// Where the control keeps "Device" and "Language" (the browser's local
// storage in a page).
class TWebSettings {
public:
    virtual ~TWebSettings() = default;
    // False when the key holds nothing.
    virtual bool Read(const std::string& Key, std::string& Value) = 0;
    virtual void Write(const std::string& Key, const std::string& Value) = 0;
};

// One item of the context menu as the page shows it.
struct TWebMenuItem {
    std::string Name;    // the component's name; what Command takes
    std::string Caption; // translated, UTF-8
    std::string ShortCut;
    bool Separator = false;
    bool Checked = false;
    bool Enabled = true;
    bool Bold = false;
    std::vector<TWebMenuItem> Items; // a sub-menu
};

// What a score load did: the reader's message when it failed; the damage
// of a file opened as far as it could be read.
struct TWebLoadResult {
    bool Ok = false;
    std::string Error;
    std::string Warning;
};

// A score file made native by ReadAsNativeScore: the native file's bytes, or
// the reader's message; the damage of a file opened as far as it could be read.
struct TWebNativeScore {
    bool Ok = false;
    std::string Error;
    std::string Warning;
    std::vector<uint8_t> Bytes;
};

// How a file that is not well-formed is told: Name, then its first problems
// (Report: one a line, as the reader lists them).
std::string DamagedFileMessage(const std::string& Name, const std::string& Report);

// The bytes ScoreHeaderProblem looks at: a file's first 4 KB (all of a shorter file).
constexpr size_t ScoreHeaderBytes = 4096;
// Whether a file whose name is Name and that begins with Head can be what its
// extension says (".mid", ".midi", ".kar": a Standard MIDI File; ".rmi": one,
// also in a RIFF file; ".xml", ".musicxml": a MusicXML document; anything else:
// a native score file): empty when it can, else why not. Complete says that
// Head is the whole file. The page asks this of a download's first bytes, so
// that another kind of file is refused before it is read.
std::string ScoreHeaderProblem(const std::string& Name, const uint8_t* Head, size_t Size, bool Complete);

// Reads a MIDI or MusicXML file named Name as the control reads it and writes
// the score as a native score file, which the control then reads in a
// fraction of the time: the page does the slow reading in a worker of its
// own. A native score file comes back as it is. A file that is not
// well-formed is refused with its problems, or opened as far as it can be
// read (with its problems as the warning) when Partial is set. The engine's
// refusals are in the control's language Language.
TWebNativeScore ReadAsNativeScore(const std::string& Name, std::vector<uint8_t> Bytes, bool Partial = false,
                                  const std::string& Language = "ENU");

// The opening of a partwise MusicXML document: every part's first measures,
// as many as begin within the first part's share of Budget bytes (the
// budget divided among the parts of the part list), in a document of its
// own, which ends with the last part of the part list. Nothing where the document is not
// partwise MusicXML the scan can follow, or has no measure past its opening.
std::optional<std::string> MusicXmlOpening(std::string_view Document, size_t Budget);

// The bytes of a MusicXML file's opening the page shows first, to begin
// with: a page or two of music.
constexpr size_t OpeningBytes = 96 * 1024;

// The opening of a large MusicXML file (MusicXmlOpening, growing the budget
// until it lays out on two pages at least) read as ReadAsNativeScore reads
// the file: the page shows its first page while its worker reads the whole.
// Nothing (Ok false, no error) where the file has no such opening, the
// opening is over half the file or is not read.
TWebNativeScore ReadOpeningAsNativeScore(const std::string& Name, const std::vector<uint8_t>& Bytes,
                                         size_t Budget = OpeningBytes, const std::string& Language = "ENU");

// The page chooser: a popup of numbered page buttons, 24 x 16 pixels, button i
// at (i % Columns x 23, i / Columns x 15) so that neighbours overlap by one
// pixel; 12 a row, 24 from 40 pages on. Its window is as wide as the columns
// used and as high as the rows, 500 pixels at most (it scrolls then).
struct TPageChooser {
    int Count = 0;
    int Page = 0; // the chosen page, from 0
    int Columns = 12;
    int Width = 0, Height = 0;
    int ButtonRight = 0; // client x of the right edge of the view's choose-page button
};
TPageChooser PageChooserLayout(int PageCount);

class TFCorvantideWeb4 {
public:
    // Milliseconds the play walk runs ahead of the clock: the browser queues
    // the messages it yields with their times.
    static constexpr double LookAhead = 150;
    static constexpr const char* Caption = "CorvantideWeb (4.0)";
    // The form's record in the language data.
    static constexpr const char* FormName = "FCorvantideWeb4";

    TFCorvantideWeb4(TCvWindowHost& Host, TWebSettings& Settings);
    ~TFCorvantideWeb4();
    TFCorvantideWeb4(const TFCorvantideWeb4&) = delete;
    TFCorvantideWeb4& operator=(const TFCorvantideWeb4&) = delete;

    TCvWindow& View() { return FView; }
    TCvScore& Score() { return *FScore; }

    // Start-up: the MIDI outputs the page offers (none is a normal state:
    // the control then plays nothing), the stored device and language, else
    // the browser's languages in order of preference ("de-AT", "ru" ...).
    void Start(std::vector<TTimedMidiOutput*> Outputs, const std::vector<std::string>& BrowserLanguages);
    // The outputs the page offers now (the browser may grant MIDI access
    // after start-up): the devices are chosen again as at start-up.
    void SetOutputs(std::vector<TTimedMidiOutput*> Outputs);

    // A score's bytes fetched for the name Name: the reader is chosen by
    // the name's extension as LoadFromFile chooses it. Read into a new score;
    // only a score that was read replaces the one shown, so a failure keeps
    // the previous score and reports the reader's message. A file that is
    // not well-formed fails with its first problems, unless Partial opens
    // what can be read (the problems are then the result's warning).
    TWebLoadResult LoadScore(const std::string& Name, const std::string& Bytes, bool Partial = false);
    // The same for bytes the page has written into the engine's memory, read
    // in place; Native: they are what ReadAsNativeScore made of the file Name.
    // FirstPageFirst: a native score file shows once its first page is laid
    // out; the page lays out the others with LayOutMorePages between its
    // turns (the score's paged layout).
    TWebLoadResult LoadScore(const std::string& Name, std::vector<uint8_t> Bytes, bool Native = false,
                             bool Partial = false, bool FirstPageFirst = false);
    // Whether pages of the score shown are still to be laid out.
    bool LayingOut() const { return FScore->LayoutPending(); }
    // Lays out up to Pages more pages of the score shown; false once all are.
    bool LayOutMorePages(int Pages) { return FScore->LayOutMorePages(Pages); }
    // Lays out the pages still pending at once.
    void FinishLayout() { FScore->FinishLayout(); }
    // Whether a score has been loaded: before, Play does nothing.
    bool ScoreShown() const { return FScoreShown; }
    // The name part of the last score loaded without its extension: the print title.
    const std::string& Title() const { return FTitle; }

    // Runs a command of the menu or the toolbar by its component's name
    // ("APlay", "MIScale50", "MIDeutsch", "MIDevice2" ...); false when unknown.
    bool Command(const std::string& Name);
    // The context menu with its captions, checks and enabled states now.
    TWebMenuItem Menu() const;
    // The form previews every key (while KeyPreview is set): Ctrl+Space plays
    // or stops, Ctrl with the keypad's + or - zooms; the actions' shortcuts
    // run their actions; other keys go to the view. True when the key is one
    // of the control's own (the page then keeps it from the browser).
    bool KeyDown(uint16_t Key, TShiftState Shift);
    // The form's KeyPreview: off, Ctrl+Space and Ctrl with the keypad's + and -
    // do nothing (the actions' shortcuts still work).
    bool KeyPreview = true;
    // The timer: while playing (every 10 ms in the page) the play walk runs
    // up to Now + LookAhead and the view follows the play position.
    void Tick(double Now);
    bool TimerEnabled() const { return FTimerEnabled; }

    bool Playing() const { return FView.FPlay.FPlaying; }
    bool PlayEnabled() const { return FPlayEnabled; }
    bool StopEnabled() const { return FStopEnabled; }
    bool Repeats() const { return FRepeats; }
    int Device() const { return FDevice; }
    const std::string& Language() const { return FLanguage; }
    // The translated caption of a key ("APlay.Caption") in the current language.
    std::string Text(const std::string& Key) const;

    // The page shows the context menu at a client point (the right button).
    std::function<void(TPoint)> OnPopupMenu;
    // The page shows the page chooser, and its choice comes back to ChoosePage.
    std::function<void()> OnChoosePage;
    // The page prints (the browser's print of the pages drawn).
    std::function<void()> OnPrint;
    // The page shows the about box.
    std::function<void()> OnAbout;
    // Makes a page the active one (the page chooser's choice, 0-based).
    void ChoosePage(int Page);
    // The page chooser as it opens now: the score's page count, the active
    // view's page, its window and where the view's choose-page button ends.
    TPageChooser PageChooser() const;

    // Where the toolbar stands in the bottom strip: 109 pixels from the left,
    // or after the view's last page button when that reaches further.
    int ToolsLeft() const;
    // The form's AutoSize: the control's size that shows one whole page at
    // the view's zoom, with the view's scroll bars.
    TSize AutoSizeExtent() const;

    // Print runs one job at a time: the page calls PrintDone when its job has ended.
    bool PrintRunning() const { return FPrinting; }
    void PrintDone() { FPrinting = false; }

    friend TWebNativeScore ReadAsNativeScore(const std::string& Name, std::vector<uint8_t> Bytes, bool Partial,
                                             const std::string& Language);
    friend TWebNativeScore ReadOpeningAsNativeScore(const std::string& Name, const std::vector<uint8_t>& Bytes,
                                                    size_t Budget, const std::string& Language);

private:
    // The viewer's settings of a new score, before it reads a file.
    static void SetUpScore(TCvScore& Score);
    void ChooseLanguage(const std::string& Code);
    // Takes the code and translates the captions from the resource LANGUAGE<code>.
    void LoadLanguage(const std::string& Code);
    void DeviceItemClick(int Device);
    void Play();
    void Stop();
    void StopPlay();
    void UpdatePlayActions();
    bool OpenOutput();
    void CloseOutput();
    void PlayShort(uint8_t Status, uint8_t Data1, uint8_t Data2);
    void PlayLong(const uint8_t* Data, size_t Count);
    void EndMarker();
    TTimedMidiOutput* Output() const;

    TCvWindowHost& FHost;
    TWebSettings& FSettings;
    std::unique_ptr<TCvScore> FScore;
    TCvWindow FView;
    std::vector<TTimedMidiOutput*> FOutputs;
    int FDevice = -1;
    bool FOutputOpen = false;
    bool FTimerEnabled = false;
    bool FPlayEnabled = true;
    bool FStopEnabled = false;
    bool FRepeats = false;
    bool FPrinting = false;
    bool FEndPosted = false;
    bool FScoreShown = false;
    std::string FLanguage = "ENU";
    std::map<std::string, std::string> FCaptions; // property path -> UTF-8 text
    std::string FTitle;
};

// The language code ("ENU", "DEU", "FRA", "ITA", "RUS", "UKR") for the
// browser's languages in order of preference, chosen as from keyboard
// layouts: any Russian or Ukrainian gives "RUS", else German, French,
// Italian, else "ENU".
std::string LanguageFromBrowser(const std::vector<std::string>& Languages);
