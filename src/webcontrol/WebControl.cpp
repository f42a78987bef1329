/*
 * Runs a viewer and player for one score in a web page. Names and file bytes come in, are checked
 * by header, read into a fresh score and shown in the view only once reading succeeds. Commands
 * arrive by name from menus, buttons and keys and act on the view. While playing, Tick pumps the
 * view, whose MIDI messages come back through callbacks and go to the chosen output. Play, Stop
 * and the output share the state in FTimerEnabled, FOutputOpen and FDevice, and the device must be
 * closed before FDevice or the output list changes.
 */
#include "webcontrol/WebControl.h"

#include "controls/LanguageFile.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "score/model/Page.h"
#include "score/model/ScoreMessages.h"
#include "score/render/WindowHost.h"
#include "webcontrol/WebControlResources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr TColor PlayCursorColor = static_cast<TColor>(0xFF71FF);
// The zoom percentages the menu lists, and the only ones Command accepts after "MIScale".
const int Scales[] = {25, 50, 75, 100, 125, 150, 200};
const char* const Languages[] = {"ENU", "DEU", "FRA", "ITA", "RUS", "UKR"};

// The language items: component, code.
const struct {
    // Both the name Command matches and, with ".Caption" added, the key of the item's text.
    const char* Item;
    const char* Code;
} LanguageItems[] = {{"MIEnglish", "ENU"}, {"MIDeutsch", "DEU"}, {"MIRussian", "RUS"},
                     {"MIFrench", "FRA"},  {"MIItalian", "ITA"}, {"MIUkranian", "UKR"}};

std::string Upper(std::string S)
{
    for (char& c : S) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return S;
}

std::string Lower(std::string S)
{
    for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

// The comparison is case-sensitive, so Start upper-cases a stored code first. The loop's bound is
// the length of Languages and has to change together with it.
int LanguageIndex(const std::string& Code)
{
    for (int i = 0; i < 6; ++i)
        if (Code == Languages[i]) return i;
    return -1;
}

// A whole decimal number, or false.
bool ParseInt(const std::string& S, int& Value)
{
    // At most nine characters, so the largest value is 999999999 and atoi cannot overflow a 32-bit
    // int. Value stays unchanged whenever false is returned.
    if (S.empty() || S.size() > 9) return false;
    size_t i = S[0] == '-' ? 1 : 0;
    // A lone "-" has no digits and is refused.
    if (i == S.size()) return false;
    for (size_t k = i; k < S.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(S[k]))) return false;
    Value = std::atoi(S.c_str());
    return true;
}

std::string WithoutExtension(const std::string& Name)
{
    // Cuts at the last dot only: "a.b.mid" becomes "a.b".
    const size_t dot = Name.rfind('.');
    return dot == std::string::npos ? Name : Name.substr(0, dot);
}

// The name's extension in lower case, from its last "." after the last "/".
std::string Extension(const std::string& Name)
{
    const size_t slash = Name.find_last_of('/');
    const size_t dot = Name.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.b/song" has its dot at 1 and its slash
    // at 3, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Lower(Name.substr(dot));
}

bool StartsWith(const uint8_t* Head, size_t Size, const char* Text, size_t Offset = 0)
{
    // Text is measured up to its terminating zero, so a signature passed here cannot contain a
    // zero byte.
    const size_t n = std::char_traits<char>::length(Text);
    // The size is tested first, so the comparison never reads past Head. Both sides are compared
    // as unsigned bytes, because a signed char holding 0xEF would not equal the byte 239.
    return Size >= Offset + n &&
        std::equal(Text, Text + n, Head + Offset, [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// The root element's name of an XML document's beginning: empty when the
// beginning is no XML, "?" when the root is not reached within it.
std::string XmlRoot(const uint8_t* Head, size_t Size)
{
    // Steps over a UTF-8 byte order mark, which is three bytes long.
    size_t i = StartsWith(Head, Size, "\xEF\xBB\xBF") ? 3 : 0;
    auto blank = [](uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // Moves i just behind the next End and returns true. When End does not occur in the rest, it
    // returns false and the root counts as not reached.
    auto skipPast = [&](const char* End) {
        const size_t n = std::char_traits<char>::length(End);
        for (; i + n <= Size; ++i)
            if (std::equal(End, End + n, Head + i)) {
                i += n;
                return true;
            }
        return false;
    };
    while (true) {
        while (i < Size && blank(Head[i])) ++i;
        if (i >= Size) return "?";
        if (Head[i] != '<') return {};
        if (StartsWith(Head, Size, "<?", i)) {
            if (!skipPast("?>")) return "?";
        } else if (StartsWith(Head, Size, "<!--", i)) {
            if (!skipPast("-->")) return "?";
        } else if (StartsWith(Head, Size, "<!", i)) {
            // A document type declaration, with its internal subset in brackets.
            int depth = 0;
            // A ">" inside the brackets ends an inner declaration, not the whole one: in
            // "<!DOCTYPE a [<!ELEMENT b ANY>]>" the first ">" is met at depth 1 and passed, the
            // second at depth 0 ends it.
            for (++i; i < Size; ++i) {
                if (Head[i] == '[') ++depth;
                if (Head[i] == ']') --depth;
                if (Head[i] == '>' && depth <= 0) break;
            }
            if (i >= Size) return "?";
            ++i;
        } else {
            std::string name;
            for (++i; i < Size && !blank(Head[i]) && Head[i] != '>' && Head[i] != '/'; ++i) name += char(Head[i]);
            // The name counts only when the character ending it was seen. A beginning cut off
            // after "<score-part" would otherwise report a wrong root.
            return i < Size ? name : "?";
        }
    }
}

// The name a native file made of a score is read by.
constexpr const char* NativeScoreName = "score.sfd";

// MIDI and MusicXML files, which the score reads by importing them.
bool IsExchangeFileName(const std::string& Name)
{
    const std::string ext = Extension(Name);
    for (const char* e : {".mid", ".midi", ".kar", ".rmi", ".xml", ".musicxml", ".mxl"})
        if (ext == e) return true;
    return false;
}

} // namespace

// Returns the reason the file cannot be a score of its extension's kind, or an empty string. With
// Complete false, Head is only a beginning, and an empty result may also mean that more bytes are
// needed; callers that have the whole file pass true to get a decision.
std::string ScoreHeaderProblem(const std::string& Name, const uint8_t* Head, size_t Size, bool Complete)
{
    const std::string ext = Extension(Name);
    const std::string shown = Name.empty() ? std::string("The file") : "\"" + Name + "\"";
    // Too short to tell yet.
    auto pending = [&](size_t Need) { return !Complete && Size < Need; };
    if (ext == ".mxl") return {}; // the reader names what it cannot read
    if (ext == ".mid" || ext == ".midi" || ext == ".kar" || ext == ".rmi") {
        // Twelve bytes decide both cases below: "MThd" needs four, and "RMID" at offset 8 ends at
        // byte 12.
        if (pending(12)) return {};
        if (StartsWith(Head, Size, "MThd")) return {};
        if (ext == ".rmi" && StartsWith(Head, Size, "RIFF") && StartsWith(Head, Size, "RMID", 8)) return {};
        return shown + " is no MIDI file: it does not begin with a MIDI file's header.";
    }
    if (ext == ".xml" || ext == ".musicxml") {
        if (!Complete && Size < 4) return {};
        // The root search reads single bytes and cannot follow two-byte characters, so such a
        // document passes here and is left to the reader.
        if (StartsWith(Head, Size, "\xFF\xFE") || StartsWith(Head, Size, "\xFE\xFF")) return {}; // UTF-16
        const std::string root = XmlRoot(Head, Size);
        // An unreached root is undecided only for a partial beginning. For a complete file the "?"
        // goes on to the refusal below.
        if (root == "?" && !Complete) return {};
        if (root == "score-partwise") return {};
        if (root == "score-timewise")
            return shown + " is a timewise MusicXML document: only partwise MusicXML documents can be read.";
        if (root.empty() || root == "?") return shown + " is no MusicXML document: it is no XML.";
        return shown + " is no MusicXML document: its root element is <" + root + ">.";
    }
    // The longest header tested is 20 bytes: one signature byte, two length bytes and 17
    // characters of text.
    if (pending(20)) return {};
    // An empty file gives 0, which matches no signature, so it is refused without Head being read.
    const uint8_t first = Size ? Head[0] : 0;
    if (first == 245 || first == 250) return {}; // older score files
    // The signature byte, then the header text as a stored string (a 16-bit length and its bytes).
    if (first == 251 && Size >= 3 && Head[1] == 17 && Head[2] == 0 && StartsWith(Head, Size, "Brevant data file", 3))
        return {};
    return shown + " is no score file: it does not begin with a score file's header.";
}

// The order of the tests decides, not the browser's order of preference: "de, ru" gives RUS, and
// "en-US, de" gives DEU. Ukrainian browsers get Russian, and English is what remains when nothing
// matches.
std::string LanguageFromBrowser(const std::vector<std::string>& Languages)
{
    auto any = [&](std::initializer_list<const char*> Primaries) {
        for (const std::string& tag : Languages) {
            // Keeps the part before the region, so "de-AT" and "de_AT" both give "de". A tag
            // without a separator is kept whole, as substr then runs to its end.
            const std::string primary = Lower(tag.substr(0, tag.find_first_of("-_")));
            for (const char* p : Primaries)
                if (primary == p) return true;
        }
        return false;
    };
    if (any({"ru", "uk"})) return "RUS";
    if (any({"de"})) return "DEU";
    if (any({"fr"})) return "FRA";
    if (any({"it"})) return "ITA";
    return "ENU";
}

TFCorvantideWeb4::TFCorvantideWeb4(TCvWindowHost& Host, TWebSettings& Settings)
    : FHost(Host),
      FSettings(Settings),
      FScore(std::make_unique<TCvScore>())
{
    // The translation engine starts in English.
    LoadLanguage("ENU");
    // The score gets its defaults before the view is attached to it.
    SetUpScore(*FScore);
    FView.Rule().SetVisible(false);
    FView.SetCursorColor(clYellow);
    FView.FStyle = wsNormal;
    FView.SetDataStyle(dsAll);
    FView.SetHost(&FHost);
    FView.SetScore(FScore.get());
    // The handlers check the control's own callbacks when they are called, so OnPopupMenu and
    // OnChoosePage may be assigned after construction or left empty.
    FView.OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
        if (Button == mbRight && OnPopupMenu) OnPopupMenu(TPoint{X, Y});
    };
    FView.OnChoosePage = [this](TObject*) {
        if (OnChoosePage) OnChoosePage();
    };
    FView.OnPlayShort = [this](TObject*, uint8_t Status, uint8_t Data1, uint8_t Data2, int, bool) {
        PlayShort(Status, Data1, Data2);
    };
    FView.OnPlayLong = [this](TObject*, const void* Data, uint16_t Count, int) {
        PlayLong(static_cast<const uint8_t*>(Data), Count);
    };
    // Leads to StopPlay rather than Stop, so that a stop coming from the view does not call back
    // into FView.Stop.
    FView.OnStopPlay = [this](TObject*) { StopPlay(); };
    FView.WMSize();
}

TFCorvantideWeb4::~TFCorvantideWeb4()
{
    // The view is stopped before the output is closed, because PlayShort and PlayLong open a
    // closed output again for any message that still arrives. The score and the host are detached
    // last, before the members are destroyed.
    FView.Stop();
    CloseOutput();
    FView.SetScore(nullptr);
    FView.SetHost(nullptr);
}

// Gives a new score the control's defaults: an upright A3 page of 297 by 420 mm with margins of
// 10, and the layout and editing settings. Every score made here passes through it before a file
// is read into it, so scores converted outside the control start from the same values as the one
// shown.
void TFCorvantideWeb4::SetUpScore(TCvScore& S)
{
    S.Viewer = true;
    S.BeginUpdate();
    TCvPage& page = *S.Page();
    page.SetMetrix(rmMM);
    page.SetBook(false);
    page.SetOrientation(poPortrait);
    page.SetPaperSize(A3);
    page.SetDimension(TCvPage::diWidth, 297);
    page.SetDimension(TCvPage::diHeight, 420);
    for (int d : {TCvPage::diLeftMargin, TCvPage::diTopMargin, TCvPage::diRightMargin, TCvPage::diBottomMargin})
        page.SetDimension(d, 10);
    page.SetDimension(TCvPage::diInterval, 12);
    page.SetDimension(TCvPage::diLineSpace, 1.5875);
    S.SetScale(100);
    S.SetNoteInterval(0);
    S.SetStemLength(20);
    S.SetAlign(11);
    S.SetAutoJoin(2);
    S.NoteNames = "CDEFGAB";
    S.FlazholetName = "FL.";
    S.FrameOrientation = foTop;
    S.TabulatureStyle = tsSpecial;
    S.InsertName = "Insert";
    S.OverwriteName = "Overwrite";
    S.AutoVelocity = true;
    S.AutoFillMeasure = fmFirst;
    S.AddState = asOverwrite;
    S.EndUpdate();
}

void TFCorvantideWeb4::Start(std::vector<TTimedMidiOutput*> Outputs, const std::vector<std::string>& BrowserLanguages)
{
    // The outputs come first and do not depend on the language. Nothing is written to the settings
    // here: a language guessed from the browser is guessed again next time, until the user chooses
    // one.
    SetOutputs(std::move(Outputs));
    std::string code;
    if (!FSettings.Read("Language", code)) code.clear();
    code = Upper(code);
    // A stored code wins over the browser, in any case of letters: "deu" becomes "DEU". A missing
    // or unknown one falls back to the browser's languages.
    if (LanguageIndex(code) < 0) code = LanguageFromBrowser(BrowserLanguages);
    LoadLanguage(code);
}

void TFCorvantideWeb4::SetOutputs(std::vector<TTimedMidiOutput*> Outputs)
{
    // Playback and the output end while FOutputs and FDevice still belong together. CloseOutput
    // finds the open device through both, so replacing the list first would close another device
    // or none.
    if (Playing()) Stop();
    CloseOutput();
    FOutputs = std::move(Outputs);
    const int count = static_cast<int>(FOutputs.size());
    // A stored device that is missing, unreadable or out of range gives the
    // first output; without outputs there is none, and the control is silent.
    std::string stored;
    int device = 0;
    // ParseInt may have stored a number before the range test fails, so device is set back to 0:
    // with two outputs, a stored "5" or "-3" gives output 0. The stored setting itself is not
    // changed.
    if (!FSettings.Read("Device", stored) || !ParseInt(stored, device) || device < 0 || device >= count) device = 0;
    FDevice = count > 0 ? device : -1;
    UpdatePlayActions();
}

// Takes the file as a string of raw bytes and reads it under its own name, as no native
// conversion.
TWebLoadResult TFCorvantideWeb4::LoadScore(const std::string& Name, const std::string& Bytes, bool Partial)
{
    return LoadScore(Name, std::vector<uint8_t>(Bytes.begin(), Bytes.end()), false, Partial);
}

std::string DamagedFileMessage(const std::string& Name, const std::string& Report)
{
    // The first three problems; the reader lists at most ten and a count of the rest.
    std::string first;
    size_t from = 0;
    int lines = 0;
    while (from < Report.size() && lines < 3) {
        size_t end = Report.find('\n', from);
        if (end == std::string::npos) end = Report.size();
        // Empty lines are passed over and do not count among the three.
        if (end > from) {
            first += (lines ? "; " : "") + Report.substr(from, end - from);
            ++lines;
        }
        from = end + 1;
    }
    // Counts line breaks over the whole report: "a\nb\nc\nd\n" has four, so the text becomes "a;
    // b; c; and more".
    const size_t total = static_cast<size_t>(std::count(Report.begin(), Report.end(), '\n'));
    if (total > 3) first += "; and more";
    return "\"" + Name + "\" is damaged (not well-formed): " + first + ".";
}

namespace {

// The control's language data of the code Code: its own texts and the engine's messages.
std::optional<TLanguageBlock> ControlLanguage(const std::string& Code)
{
    // The resource's name is "LANGUAGE" and the code, such as "LANGUAGEDEU". A missing resource
    // and unreadable data give the same empty result, so callers need only one test.
    const std::optional<TWebControlResource> resource = WebControlResource("LANGUAGE" + Code);
    if (!resource) return std::nullopt;
    TMemoryStream stream(std::vector<uint8_t>(resource->Data, resource->Data + resource->Size));
    std::optional<std::vector<uint8_t>> block = ReadLanguageBlock(stream);
    if (!block) return std::nullopt;
    return TLanguageBlock(std::move(*block));
}

// Message Index of the record Record in the language Code, in UTF-8; English
// where that language lacks it, empty where English does too.
std::string ControlMessage(const std::string& Record, int Index, const std::string& Code)
{
    // Each text is decoded with the code page of the language it was found in. When the search
    // falls back to English, English's code page is used and not that of Code.
    for (const std::string& code : {Code, std::string("ENU")})
        if (const std::optional<TLanguageBlock> data = ControlLanguage(code))
            if (const std::optional<TLanguageRecord> record = data->FindFormRecord(Record))
                if (const std::optional<std::string> text = record->Message(Index))
                    return Text::CodePageToUtf8(*text, LanguageCodePage(code));
    return {};
}

// The reader's refusal of the file Name, in the language Code where the
// engine's messages have it, after the file's name.
std::string Refusal(const std::string& Name, const std::exception& E, const std::string& Code)
{
    std::string text = E.what();
    // Only the program's own exceptions with a message index of 0 or more can be translated.
    // Others, and those without a translation, keep the words of what().
    if (const auto* own = dynamic_cast<const Exception*>(&E); own && own->Ref().Index >= 0) {
        const std::string translated = ControlMessage(own->Ref().Record, own->Ref().Index, Code);
        if (!translated.empty()) text = ScoreMessages::FillPlaceholders(translated, own->Ref().Args);
    }
    if (text.empty()) return "The score could not be read.";
    return "\"" + Name + "\": " + text;
}

// Reads Bytes into Score by the reader of the name Reader. A damaged file is
// refused with its problems (Message names it by Name), or opened as far as
// it can be read with the problems as the warning when Partial is set.
// False with the reason in Error when the file is not read.
bool ReadScoreBytes(TCvScore& Score, const std::string& Name, const std::string& Reader, std::vector<uint8_t> Bytes,
                    bool Partial, const std::string& Language, std::string& Error, std::string& Warning)
{
    // Filled by the handler below, which refers to this local and to Partial. The score may
    // outlive this call, so every way out clears the handler first.
    std::string report;
    Score.OnDamagedFile = [&](TObject*, const std::string& Report) {
        report = Report;
        return Partial;
    };
    // Taken before Bytes is moved into the stream, because the message about an early end needs it
    // afterwards.
    const size_t size = Bytes.size();
    try {
        TMemoryStream stream(std::move(Bytes));
        stream.SetPosition(0);
        Score.LoadFromStream(stream, Reader);
    } catch (const EReadError& e) {
        // A read past the end: the file is cut off (a reader's own read
        // errors carry their own words).
        Score.OnDamagedFile = nullptr;
        // A read error still carrying the default words is a plain read past the end. Any other
        // text was written by a reader and is passed on as a refusal.
        const bool early = std::string(e.what()) == EReadError().what();
        // A damage report collected before the failure says more than the failure itself, so it
        // comes first.
        Error = !report.empty() ? DamagedFileMessage(Name, report)
            : early ? "\"" + Name + "\" is damaged: it ends early, after " + std::to_string(size) + " bytes."
                    : Refusal(Name, e, Language);
        return false;
    } catch (const EPartlyRead& e) {
        // The score holds what could be read: opened with the reason as
        // the warning when Partial is set, refused otherwise.
        Score.OnDamagedFile = nullptr;
        if (Partial) {
            Warning = Refusal(Name, e, Language);
        } else {
            // Refused: nothing of what was read is shown.
            Error = Refusal(Name, e, Language) + ". " + ControlMessage(TFCorvantideWeb4::FormName, 0, Language);
        }
        // The one failure that can still count as read: with Partial set, the score is kept along
        // with its warning.
        return Partial;
    } catch (const std::exception& e) {
        Score.OnDamagedFile = nullptr;
        Error = !report.empty() ? DamagedFileMessage(Name, report) : Refusal(Name, e, Language);
        return false;
    }
    Score.OnDamagedFile = nullptr;
    if (!report.empty()) Warning = DamagedFileMessage(Name, report);
    return true;
}

// The native score file of Score; throws where it cannot be written.
std::vector<uint8_t> NativeScoreBytes(TCvScore& Score)
{
    TMemoryStream native;
    Score.WriteScoreStream(native);
    // The bytes are copied out because the memory belongs to the local stream and goes with it.
    const auto* data = static_cast<const uint8_t*>(native.Memory());
    return {data, data + native.GetSize()};
}

} // namespace

// Reads into a separate score and exchanges it for the shown one only at the end, so a refused
// file leaves the current score, its title and its playback as they were. Native says that Bytes
// are a native file made from the score Name: the reader is then chosen by the native name, while
// titles and messages keep Name.
TWebLoadResult TFCorvantideWeb4::LoadScore(const std::string& Name, std::vector<uint8_t> Bytes, bool Native,
                                           bool Partial, bool FirstPageFirst)
{
    TWebLoadResult result;
    // A native file made of the score keeps the score's name, not its reader.
    const std::string reader = Native ? std::string(NativeScoreName) : Name;
    // Must come before reading, which moves Bytes away.
    result.Error = ScoreHeaderProblem(reader, Bytes.data(), Bytes.size(), true);
    if (!result.Error.empty()) return result;
    auto fresh = std::make_unique<TCvScore>();
    SetUpScore(*fresh);
    // An imported file's layout passes grow the page: it is laid out whole.
    fresh->PagedLayout = FirstPageFirst && !IsExchangeFileName(reader);
    const bool read =
        ReadScoreBytes(*fresh, Name, reader, std::move(Bytes), Partial, FLanguage, result.Error, result.Warning);
    // Later recalculations lay out every page at once.
    fresh->PagedLayout = false;
    if (!read) return result;
    // Playback of the old score ends before the view is given another one.
    Stop();
    // The view takes the new score while the old one still exists. The swap then leaves the old
    // score in fresh, which releases it on return, when the view no longer refers to it.
    FView.SetScore(fresh.get());
    std::swap(FScore, fresh);
    FView.GotoBegin();
    FTitle = WithoutExtension(Name);
    // Has to be set before UpdatePlayActions, which enables playing only once a score is shown.
    FScoreShown = true;
    UpdatePlayActions();
    result.Ok = true;
    return result;
}

// Converts a MIDI or MusicXML file to a native score file without needing a control. Other files
// come back unchanged after the header check alone, so damage further inside them shows only when
// they are loaded.
TWebNativeScore ReadAsNativeScore(const std::string& Name, std::vector<uint8_t> Bytes, bool Partial,
                                  const std::string& Language)
{
    TWebNativeScore result;
    result.Error = ScoreHeaderProblem(Name, Bytes.data(), Bytes.size(), true);
    if (!result.Error.empty()) return result;
    if (!IsExchangeFileName(Name)) {
        result.Ok = true;
        result.Bytes = std::move(Bytes);
        return result;
    }
    TCvScore score;
    TFCorvantideWeb4::SetUpScore(score);
    if (!ReadScoreBytes(score, Name, Name, std::move(Bytes), Partial, Language, result.Error, result.Warning))
        return result;
    try {
        result.Bytes = NativeScoreBytes(score);
    } catch (const std::exception& e) {
        // The score was read but could not be written: the result then carries an error and no
        // bytes, though a warning from reading may already be set.
        result.Error = e.what();
        if (result.Error.empty()) result.Error = "The score could not be read.";
        return result;
    }
    result.Ok = true;
    return result;
}

// Shortens a partwise MusicXML document to the first measures of every part, keeping everything
// outside the dropped measures, so that the normal reader can import it. One pass over the tags
// tracks the depth: 0 outside the root, 1 for its children, 2 for measures and part list entries.
// Returns nothing for broken markup, another root or a document with nothing to cut.
std::optional<std::string> MusicXmlOpening(std::string_view Document, size_t Budget)
{
    const std::string_view d = Document;
    const size_t n = d.size();
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // The '>' ending the markup that goes on at From, past quoted values and,
    // in a declaration, its internal subset; npos where none does.
    const auto markupEnd = [&](size_t From, bool Declaration) {
        // A ">" within quotes does not end a tag: in <a b="x>y"> the one after x is passed over
        // because quote is set.
        char quote = 0;
        int subset = 0;
        for (size_t k = From; k < n; ++k) {
            const char c = d[k];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (Declaration && (c == '[' || c == ']')) {
                subset += c == '[' ? 1 : -1;
            } else if (c == '>' && subset <= 0) {
                return k;
            }
        }
        return std::string_view::npos;
    };
    std::string out;
    std::string_view top;  // the element the root's child now open is
    size_t copied = 0;     // d[copied, the current tag) is still to be copied while not skipping
    bool skipping = false; // in a part, past its measures kept
    bool cut = false, root = false, ended = false;
    // Part is the index of the part now open, -1 before the first. Measures counts those begun in
    // that part.
    int depth = 0, parts = 0, part = -1, measures = 0;
    int limit = -1; // measures kept a part, once the first part has told
    size_t partBody = 0;
    size_t i = 0;
    while (!ended && (i = d.find('<', i)) != std::string_view::npos) {
        const size_t start = i;
        // Comments, character data, processing instructions and the document
        // type hold no element.
        for (const auto& [open, close] :
             {std::pair<std::string_view, std::string_view>{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}}) {
            if (d.compare(i, open.size(), open) != 0) continue;
            const size_t e = d.find(close, i + open.size());
            if (e == std::string_view::npos) return std::nullopt;
            i = e + close.size();
            break;
        }
        // One of the three kinds was stepped over, so the search goes on behind it.
        if (i != start) continue;
        if (d.compare(i, 2, "<!") == 0) {
            const size_t e = markupEnd(i + 2, true);
            // A declaration is accepted only before or after the root. One inside an element, or
            // without an end, gives the document up.
            if (depth > 0 || e == std::string_view::npos) return std::nullopt;
            i = e + 1;
            continue;
        }
        const bool closing = i + 1 < n && d[i + 1] == '/';
        const size_t nameStart = i + (closing ? 2 : 1);
        size_t k = nameStart;
        while (k < n && !space(d[k]) && d[k] != '>' && d[k] != '/') ++k;
        const std::string_view name = d.substr(nameStart, k - nameStart);
        k = markupEnd(k, false);
        if (k == std::string_view::npos || name.empty()) return std::nullopt;
        i = k + 1;
        if (closing) {
            if (--depth < 0) return std::nullopt;
            if (depth == 0) ended = true;
            if (depth == 1) {
                // Copying starts again at the "</part>" itself, so the shortened part is closed
                // properly and whatever follows it is kept.
                if (top == "part" && skipping) {
                    skipping = false;
                    copied = start;
                }
                top = {};
            }
            continue;
        }
        // An element closed in its own tag, such as "<measure/>", has no end tag to lower the
        // depth again, so it must not raise it.
        const bool empty = d[k - 1] == '/';
        if (depth == 0) {
            if (name != "score-partwise") return std::nullopt;
            root = true;
        } else if (depth == 1 && !empty) {
            top = name;
            if (name == "part") {
                ++part;
                measures = 0;
                partBody = i;
            }
        } else if (depth == 2 && top == "part-list" && name == "score-part") {
            ++parts;
        } else if (depth == 2 && top == "part" && name == "measure") {
            // The first part fixes the number of measures for all parts, which keeps them equally
            // long. With a budget of 100000 bytes and 4 parts, each has 25000; if the sixth
            // measure is the first to start beyond that, limit becomes 5. At least one measure is
            // kept, and the max avoids dividing by zero when the part list is empty.
            if (part == 0 && limit < 0 && measures > 0 && start - partBody > Budget / std::max(parts, 1))
                limit = measures;
            if (limit >= 0 && measures >= limit && !skipping) {
                // Copies up to the first measure dropped. From here on nothing is copied until the
                // part ends.
                out.append(d.substr(copied, start - copied));
                skipping = true;
                cut = true;
                // The last part of the part list: the rest of the document need not be read.
                if (part == parts - 1) return out + "</part>\n</score-partwise>\n";
            }
            ++measures;
        }
        if (!empty) ++depth;
    }
    // A document that was read through without a cut gives nothing, so a caller never mistakes the
    // whole document for a shortened one.
    if (!root || !ended || !cut || skipping) return std::nullopt;
    out.append(d.substr(copied));
    return out;
}

// Makes a native score from the opening of a large MusicXML file, for a first look before the
// whole is read. An empty result means there is no useful opening: another kind of file, an
// opening that is not small enough, or one that cannot be read or written.
TWebNativeScore ReadOpeningAsNativeScore(const std::string& Name, const std::vector<uint8_t>& Bytes, size_t Budget,
                                         const std::string& Language)
{
    const std::string ext = Extension(Name);
    if (ext != ".xml" && ext != ".musicxml") return {};
    const std::string_view document(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    // A budget that lays the opening out on one page only may not fill it.
    for (int attempt = 0; attempt < 4; ++attempt, Budget *= 2) {
        const std::optional<std::string> opening = MusicXmlOpening(document, Budget);
        // An opening over half the document is dropped: for 1000000 bytes, anything above 500000.
        // As the budget doubles with each attempt, this can also end the retries.
        if (!opening || opening->size() > Bytes.size() / 2) return {};
        TCvScore score;
        TFCorvantideWeb4::SetUpScore(score);
        std::string error, warning;
        if (!ReadScoreBytes(score, Name, Name, {opening->begin(), opening->end()}, false, Language, error, warning))
            return {};
        // Fewer than two pages means another try with twice the budget, at most four in all: a
        // budget of B is followed by 2B, 4B and 8B.
        if (score.PageCount < 2) continue;
        TWebNativeScore result;
        try {
            result.Bytes = NativeScoreBytes(score);
        } catch (const std::exception&) {
            return {};
        }
        result.Ok = true;
        return result;
    }
    return {};
}

std::string TFCorvantideWeb4::Text(const std::string& Key) const
{
    // An unknown key gives an empty text rather than an error, and is not added to the captions.
    const auto i = FCaptions.find(Key);
    return i == FCaptions.end() ? std::string() : i->second;
}

void TFCorvantideWeb4::LoadLanguage(const std::string& Code)
{
    // Set even when no data is found, so FLanguage tells the language chosen, which may differ
    // from that of the texts shown.
    FLanguage = Code;
    // A resource that is missing or not language data keeps the texts shown.
    const std::optional<TLanguageBlock> data = ControlLanguage(Code);
    if (!data) return;
    const std::optional<TLanguageRecord> record = data->FindFormRecord(FormName);
    if (!record) return;
    const int codePage = LanguageCodePage(Code);
    // Captions are replaced one by one, never cleared. A text missing in the new language keeps
    // the one loaded before, and the constructor's English load is the ground layer.
    for (const TLanguageEntry& entry : record->Entries())
        if (const auto* text = std::get_if<std::string>(&entry.Value))
            FCaptions[entry.Path] = Text::CodePageToUtf8(*text, codePage);
}

// Takes the names of both the actions and the menu items. The result tells whether the name is
// known, not whether anything happened: "APlay" returns true while playing is disabled.
bool TFCorvantideWeb4::Command(const std::string& Name)
{
    if (Name == "APlay" || Name == "MITPlay" || Name == "MIPlay") {
        if (FPlayEnabled) Play();
    } else if (Name == "AStop" || Name == "MITStop" || Name == "MIStop") {
        if (FStopEnabled) Stop();
    } else if (Name == "AGotoBegin" || Name == "MIGotoBegin") {
        FView.GotoBegin();
    } else if (Name == "AGotoEnd" || Name == "MIGotoEnd") {
        FView.GotoEnd();
    } else if (Name == "AReverce" || Name == "MIRepeats") {
        FRepeats = !FRepeats;
        FView.FLoopPlay = FRepeats;
    } else if (Name == "APrint" || Name == "MIPrint") {
        // One print at a time.
        if (FPrinting || !OnPrint) return true;
        // Set before the callback, so a print command given from within OnPrint is ignored and
        // Menu shows the item disabled.
        FPrinting = true;
        OnPrint();
    } else if (Name == "AZoomIn" || Name == "ECMenuItem8") {
        // Steps of 25 from 950 reach 975, and from there no further step is taken.
        if (FView.Zoom() < 975) FView.SetZoom(FView.Zoom() + 25);
    } else if (Name == "AZoomout" || Name == "ECMenuItem9") {
        FView.SetZoom(FView.Zoom() - 25);
    } else if (Name == "AAbout" || Name == "MIAbout") {
        if (OnAbout) OnAbout();
    } else if (Name.rfind("MIScale", 0) == 0 && Name.size() > 7) {
        int scale = 0;
        // Only the listed percentages are known names: "MIScale110" is refused, while the bare
        // heading "MIScale" never gets here because of its length.
        if (!ParseInt(Name.substr(7), scale) ||
            std::find(std::begin(Scales), std::end(Scales), scale) == std::end(Scales))
            return false;
        FView.SetZoom(scale);
    } else if (Name.rfind("MIDevice", 0) == 0 && Name != "MIDevices") {
        int device = -1;
        if (!ParseInt(Name.substr(8), device)) return false;
        // An index without an output is ignored there, yet the command still counts as known.
        DeviceItemClick(device);
    } else {
        for (const auto& l : LanguageItems)
            if (Name == l.Item) {
                ChooseLanguage(l.Code);
                return true;
            }
        return false;
    }
    return true;
}

// Builds the whole menu anew from the current state, so it has to be fetched again to show
// changes. Each item's Name is what the page hands back to Command, apart from the headings and
// the items that only hold a submenu.
TWebMenuItem TFCorvantideWeb4::Menu() const
{
    auto item = [&](const char* Name, const std::string& CaptionKey, const char* ShortCut = "") {
        TWebMenuItem i;
        i.Name = Name;
        i.Caption = Text(CaptionKey);
        i.ShortCut = ShortCut;
        return i;
    };
    auto heading = [&](const char* Name, const std::string& CaptionKey) {
        TWebMenuItem i = item(Name, CaptionKey);
        i.Separator = true;
        return i;
    };
    TWebMenuItem menu;
    menu.Name = "CMScore";
    menu.Items.push_back(heading("MIScore", "MIScore.Caption"));
    TWebMenuItem play = item("MIPlay", "APlay.Caption", "Ctrl+Space");
    play.Enabled = FPlayEnabled;
    menu.Items.push_back(play);
    TWebMenuItem stop = item("MIStop", "AStop.Caption", "Ctrl+Space");
    stop.Enabled = FStopEnabled;
    menu.Items.push_back(stop);
    menu.Items.push_back(item("MIGotoBegin", "AGotoBegin.Caption"));
    menu.Items.push_back(item("MIGotoEnd", "AGotoEnd.Caption"));
    TWebMenuItem repeats = item("MIRepeats", "AReverce.Caption");
    repeats.Checked = FRepeats;
    menu.Items.push_back(repeats);
    TWebMenuItem print = item("MIPrint", "APrint.Caption");
    print.Enabled = !FPrinting;
    menu.Items.push_back(print);
    menu.Items.push_back(heading("MIScale", "MIScale.Caption"));
    menu.Items.push_back(item("ECMenuItem8", "AZoomIn.Caption", "Ctrl+\"+\""));
    menu.Items.push_back(item("ECMenuItem9", "AZoomout.Caption", "Ctrl+\"-\""));
    TWebMenuItem zoom = item("MIZoom", "MIZoom.Caption");
    for (int s : Scales) {
        TWebMenuItem z;
        z.Name = "MIScale" + std::to_string(s);
        z.Caption = std::to_string(s) + "%";
        // A zoom between the listed ones, such as 110, leaves every item unchecked.
        z.Checked = FView.Zoom() == s;
        zoom.Items.push_back(z);
    }
    menu.Items.push_back(zoom);
    menu.Items.push_back(heading("MIService", "MIService.Caption"));
    TWebMenuItem devices = item("MIDevices", "MIDevices.Caption");
    for (size_t d = 0; d < FOutputs.size(); ++d) {
        TWebMenuItem i;
        // The number is the index in FOutputs, which Command reads back from behind "MIDevice".
        i.Name = "MIDevice" + std::to_string(d);
        i.Caption = FOutputs[d]->Name();
        i.Checked = static_cast<int>(d) == FDevice;
        devices.Items.push_back(i);
    }
    menu.Items.push_back(devices);
    TWebMenuItem languages = item("MILanguage", "MILanguage.Caption");
    for (const auto& l : LanguageItems) {
        TWebMenuItem i = item(l.Item, std::string(l.Item) + ".Caption");
        // French, Italian and Ukrainian are plain items: never checked.
        const std::string code = l.Code;
        i.Checked = (code == "ENU" || code == "DEU" || code == "RUS") && code == FLanguage;
        languages.Items.push_back(i);
    }
    menu.Items.push_back(languages);
    TWebMenuItem about = item("MIAbout", "AAbout.Caption");
    about.Bold = true;
    menu.Items.push_back(about);
    return menu;
}

// Returns whether the control uses the key. The tests run from the special Ctrl keys over the
// exact shortcuts to the view, and the first match ends the search.
bool TFCorvantideWeb4::KeyDown(uint16_t Key, TShiftState Shift)
{
    // Looks at Ctrl alone, so Ctrl+Shift+Space starts and stops as well. The shortcuts further
    // down need Ctrl without Alt and Shift.
    if (KeyPreview && (Shift & ssCtrl)) {
        if (Key == VKey::Space) {
            if (FTimerEnabled)
                Stop();
            else
                Play();
            return true;
        }
        if (Key == VKey::Add) {
            Command("AZoomIn");
            return true;
        }
        if (Key == VKey::Subtract) {
            Command("AZoomout");
            return true;
        }
    }
    // The actions' shortcuts.
    const bool ctrl = Shift & ssCtrl, alt = Shift & ssAlt, shift = Shift & ssShift;
    if (ctrl && !alt && !shift) {
        const std::map<uint16_t, const char*> shortcuts{
            {'P', "APrint"}, {'L', "APlay"}, {'T', "AStop"}, {'I', "AZoomIn"}, {'U', "AZoomout"}};
        if (auto i = shortcuts.find(Key); i != shortcuts.end()) {
            Command(i->second);
            return true;
        }
    }
    // Plain Home and End go to the beginning and end of the piece. With a modifier they go on to
    // the view.
    if (!ctrl && !alt && !shift && (Key == VKey::Home || Key == VKey::End)) {
        Command(Key == VKey::Home ? "AGotoBegin" : "AGotoEnd");
        return true;
    }
    // The keys the view acts on.
    bool own = false;
    switch (Key) {
    case VKey::Prior:
    case VKey::Next:
    case VKey::Home:
    case VKey::End: own = true; break;
    case VKey::Left:
    case VKey::Right: own = !ctrl && !alt; break;
    case VKey::Up:
    case VKey::Down: own = !ctrl && !alt && !shift; break;
    default: break;
    }
    // The view gets every key that reaches this point, even where own is false. It works on a
    // copy, apart from the Key judged above.
    uint16_t key = Key;
    FView.KeyDown(key, Shift);
    return own;
}

void TFCorvantideWeb4::Tick(double Now)
{
    // Sends ahead what falls due within LookAhead. PlayShort and PlayLong pass each message's due
    // time along, so the output can sound it at the right moment although ticks come unevenly.
    if (FTimerEnabled) FView.PumpPlayback(Now + LookAhead);
    FView.FollowPlayPosition();
}

void TFCorvantideWeb4::ChoosePage(int Page) { FView.SetActivePage(Page); }

TSize TFCorvantideWeb4::AutoSizeExtent() const
{
    const TRect page = FView.GetPageSize();
    return TSize{page.Width() + FView.VertScrollBar().Width(), page.Height() + FView.HorzScrollBar().Height() + 1};
}

// Where the page's tools may begin: two pixels behind the last page button, but not left of 109. A
// right edge of 120 gives 122, one of 100 gives 109.
int TFCorvantideWeb4::ToolsLeft() const
{
    // The view's page buttons 1 to 5: first, previous, choose, next, last.
    return std::max(109, FView.FPageButtonRects[5].Right + 2);
}

// Lays out a grid of page numbers in cells of 23 by 15 pixels. 30 pages take 12 columns and 3
// rows, so 284 by 49; 100 pages take 24 columns and 5 rows, so 560 by 79. From 34 rows on the
// height stays at 500, and it is also 500 when there are no pages.
TPageChooser PageChooserLayout(int PageCount)
{
    TPageChooser c;
    c.Count = std::max(PageCount, 0);
    c.Columns = c.Count >= 40 ? 24 : 12;
    const int rows = (c.Count + c.Columns - 1) / c.Columns;
    const int columnsUsed = std::min(c.Count, c.Columns);
    c.Width = columnsUsed * 23 + 8;
    c.Height = rows * 15 >= 500 || rows == 0 ? 500 : rows * 15 + 4;
    return c;
}

TPageChooser TFCorvantideWeb4::PageChooser() const
{
    TPageChooser c = PageChooserLayout(FScore->PageCount);
    c.Page = FView.FCursorPage;
    c.ButtonRight = FView.FPageButtonRects[3].Right;
    return c;
}

// The user's choice, and the only place the language is stored. Unknown codes are dropped before
// they can reach the settings.
void TFCorvantideWeb4::ChooseLanguage(const std::string& Code)
{
    if (LanguageIndex(Code) < 0) return;
    LoadLanguage(Code);
    FSettings.Write("Language", FLanguage);
}

void TFCorvantideWeb4::DeviceItemClick(int Device)
{
    if (Device < 0 || Device >= static_cast<int>(FOutputs.size())) return;
    // Choosing the current device again must not close it, which would interrupt playback.
    if (Device == FDevice) return;
    const bool wasOpen = FOutputOpen;
    // The old device is closed while FDevice still points to it. If it was open, the new one is
    // opened at once, so that playback goes on there.
    CloseOutput();
    FDevice = Device;
    if (wasOpen) OpenOutput();
    FSettings.Write("Device", std::to_string(FDevice));
}

// Null when there are no outputs, as FDevice is then -1.
TTimedMidiOutput* TFCorvantideWeb4::Output() const
{
    return FDevice >= 0 && FDevice < static_cast<int>(FOutputs.size()) ? FOutputs[FDevice] : nullptr;
}

bool TFCorvantideWeb4::OpenOutput()
{
    if (!FOutputOpen) {
        TTimedMidiOutput* out = Output();
        // A failed opening leaves the flag false, so the next message or start tries again.
        FOutputOpen = out && out->Open();
    }
    return FOutputOpen;
}

void TFCorvantideWeb4::CloseOutput()
{
    // The flag keeps Close from reaching an output that was not opened here.
    if (!FOutputOpen) return;
    if (TTimedMidiOutput* out = Output()) out->Close();
    FOutputOpen = false;
}

// Called after each change of playback or of the shown score, since Command and Menu read the two
// flags instead of working them out.
void TFCorvantideWeb4::UpdatePlayActions()
{
    // Nothing to play before a score is shown.
    FPlayEnabled = !Playing() && FScoreShown;
    FStopEnabled = Playing();
}

void TFCorvantideWeb4::Play()
{
    // Without a score or an output that opens, nothing changes: the cursor, the timer and the
    // actions stay as they were.
    if (!FScoreShown || !OpenOutput()) return;
    // Lets the end marker of this run stop it. The flag of the previous run would make EndMarker
    // ignore it.
    FEndPosted = false;
    FTimerEnabled = true;
    FView.Play();
    FView.SetCursorType(ctPiece);
    FView.SetCursorColor(PlayCursorColor);
    FView.FLoopPlay = FRepeats;
    UpdatePlayActions();
}

void TFCorvantideWeb4::Stop()
{
    // The timer goes off first, so no later tick pumps more messages. The output is closed only
    // after the view has stopped, since a message arriving later would open it again.
    FTimerEnabled = false;
    FView.SetCursorType(ctStaff);
    FView.SetCursorColor(clYellow);
    FView.Stop();
    CloseOutput();
    UpdatePlayActions();
}

// The view's own report that playing has stopped. It does what Stop does except for calling
// FView.Stop.
void TFCorvantideWeb4::StopPlay()
{
    FTimerEnabled = false;
    FView.SetCursorType(ctStaff);
    FView.SetCursorColor(clYellow);
    CloseOutput();
    UpdatePlayActions();
}

void TFCorvantideWeb4::PlayShort(uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    // The end marker is a signal to the control and is not sent to the output.
    if (Status == 255 && Data1 == 47) return EndMarker();
    if (!OpenOutput()) return;
    // Not null here: the flag becomes true only for an existing output, and the output is closed
    // before the device or the list changes.
    TTimedMidiOutput* out = Output();
    out->SendTime = FView.FPlay.FPlayDue;
    out->SendShort(Status, Data1, Data2);
}

void TFCorvantideWeb4::PlayLong(const uint8_t* Data, size_t Count)
{
    // The count is tested first, as a message of one byte has no second one to look at.
    if (Count > 1 && Data[0] == 255 && Data[1] == 47) return EndMarker();
    if (!OpenOutput()) return;
    TTimedMidiOutput* out = Output();
    out->SendTime = FView.FPlay.FPlayDue;
    out->SendLong(Data, Count);
}

// The end marker arrives while the play walk runs: stopping then would end
// the walk from inside itself, so the stop waits for the window's next turn.
void TFCorvantideWeb4::EndMarker()
{
    // Further markers in the same run post no second stop. Play clears the flag.
    if (FEndPosted) return;
    FEndPosted = true;
    FView.PostToWindow([this] {
        // By the time this runs, the user may have stopped already, and then there is nothing left
        // to do.
        if (Playing() || FTimerEnabled) Stop();
    });
}
