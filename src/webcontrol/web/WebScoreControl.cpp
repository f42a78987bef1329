// The web score control in a page: the browser's side of the view's window
// (canvas, scroll bars, pointer, focus, timers), the page's MIDI outputs and
// local storage, the browser's print, and the functions the page's script
// calls (bound with embind).

#include "platform/FontFileMetrics.h"
#include "platform/Pacer.h"
#include "platform/Printer.h"
#include "platform/ScreenCanvas.h"
#include "platform/ScrollBar.h"
#include "platform/web/WebCanvas.h"
#include "score/render/WindowHost.h"
#include "webcontrol/WebControl.h"

#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// clang-format off
EM_JS(void, cv_host_invalidate, (int id), { Module.cvCanvas.host(id).invalidate(); });
EM_JS(void, cv_host_posted, (int id), { Module.cvCanvas.host(id).posted(); });
EM_JS(void, cv_host_focus, (int id), { Module.cvCanvas.host(id).focus(); });
EM_JS(void, cv_host_cursor, (int id, int shape), { Module.cvCanvas.host(id).cursor(shape); });
EM_JS(void, cv_host_bar, (int id, int vertical, int max, int page, int position, int visible, int left, int top,
                          int width, int height), {
    Module.cvCanvas.host(id).bar(vertical, max, page, position, visible, left, top, width, height);
});
EM_JS(void, cv_host_message, (int id, const char* text), { Module.cvCanvas.host(id).message(UTF8ToString(text)); });
EM_JS(int, cv_storage_read, (const char* key, char* out, int size), {
    let v = null;
    try { v = window.localStorage.getItem('CorvantideWeb 4.x/' + UTF8ToString(key)); } catch (e) { v = null; }
    if (v === null) return -1;
    return stringToUTF8(v, out, size);
});
EM_JS(void, cv_storage_write, (const char* key, const char* value), {
    try { window.localStorage.setItem('CorvantideWeb 4.x/' + UTF8ToString(key), UTF8ToString(value)); } catch (e) {}
});
EM_JS(int, cv_midi_open, (int host, int index), { return Module.cvCanvas.host(host).midiOpen(index) ? 1 : 0; });
EM_JS(void, cv_midi_close, (int host, int index), { Module.cvCanvas.host(host).midiClose(index); });
EM_JS(void, cv_midi_send, (int host, int index, const uint8_t* data, int count, double time), {
    Module.cvCanvas.host(host).midiSend(index, HEAPU8.slice(data, data + count), time);
});
EM_JS(int, cv_print_begin, (int host, int width, int height, double widthMM, double heightMM), {
    return Module.cvCanvas.host(host).printBegin(width, height, widthMM, heightMM);
});
EM_JS(int, cv_print_page, (int host, int width, int height, double widthMM, double heightMM), {
    return Module.cvCanvas.host(host).printPage(width, height, widthMM, heightMM);
});
EM_JS(void, cv_print_end, (int host), { Module.cvCanvas.host(host).printEnd(); });
// clang-format on

namespace {

// The fonts the page hands over, measured as the desktop measures them.
TFontFileMetrics& Metrics()
{
    static TFontFileMetrics metrics;
    return metrics;
}

class TStorageSettings : public TWebSettings {
public:
    bool Read(const std::string& Key, std::string& Value) override
    {
        char buffer[256];
        if (cv_storage_read(Key.c_str(), buffer, sizeof buffer) < 0) return false;
        Value = buffer;
        return true;
    }
    void Write(const std::string& Key, const std::string& Value) override
    {
        cv_storage_write(Key.c_str(), Value.c_str());
    }
};

// One MIDI output of the page (a Web MIDI port, or the page's built-in synthesizer).
class TPageMidiOutput : public TTimedMidiOutput {
public:
    TPageMidiOutput(int Host, int Index, std::string Name) : FHost(Host), FIndex(Index), FName(std::move(Name)) {}
    std::string Name() const override { return FName; }

protected:
    bool DoOpen() override { return cv_midi_open(FHost, FIndex) != 0; }
    void DoClose() override { cv_midi_close(FHost, FIndex); }
    void DoSendShort(uint8_t Status, uint8_t Data1, uint8_t Data2) override
    {
        // Program changes and channel pressure carry one data byte.
        const int count = (Status & 0xF0) == 0xC0 || (Status & 0xF0) == 0xD0 ? 2 : 3;
        const uint8_t bytes[3] = {Status, Data1, Data2};
        cv_midi_send(FHost, FIndex, bytes, count, SendTime);
    }
    void DoSendLong(const uint8_t* Data, size_t Count) override
    {
        // Meta events of a score (0xFF ...) are no MIDI messages.
        if (Count == 0 || Data[0] == 0xFF) return;
        cv_midi_send(FHost, FIndex, Data, static_cast<int>(Count), SendTime);
    }

private:
    int FHost, FIndex;
    std::string FName;
};

// Print pages drawn on canvases of a print container the page shows to the
// browser's print.
class TPagePrinter : public TPrinter {
public:
    static constexpr int Dpi = 150;
    explicit TPagePrinter(int Host) : FHost(Host) {}
    std::string Name() const override { return "Browser"; }
    void SetLandscape(bool Landscape) override { FLandscape = Landscape; }
    void SetSheet(double WidthMM, double HeightMM) override
    {
        FWidthMM = WidthMM;
        FHeightMM = HeightMM;
        FWidth = static_cast<int>(WidthMM / 25.4 * Dpi + 0.5);
        FHeight = static_cast<int>(HeightMM / 25.4 * Dpi + 0.5);
    }
    // Each page is printed on a sheet of its own size (the page's @page rule).
    void BeginDoc() override { Open(cv_print_begin(FHost, FWidth, FHeight, FWidthMM, FHeightMM)); }
    void NewPage() override { Open(cv_print_page(FHost, FWidth, FHeight, FWidthMM, FHeightMM)); }
    void EndDoc() override
    {
        FCanvas.reset();
        cv_print_end(FHost);
    }
    TCanvas& Canvas() override { return *FCanvas; }
    TPrinterCaps Caps() const override
    {
        TPrinterCaps c;
        c.LogPixelsX = c.LogPixelsY = Dpi;
        c.PhysicalWidth = FWidth;
        c.PhysicalHeight = FHeight;
        return c;
    }

private:
    void Open(int Id) { FCanvas = std::make_unique<TWebCanvas>(Id, TSize{FWidth, FHeight}, &Metrics(), Dpi); }
    int FHost;
    bool FLandscape = false;
    int FWidth = 1754, FHeight = 2480;
    double FWidthMM = 297, FHeightMM = 420;
    std::unique_ptr<TWebCanvas> FCanvas;
};

std::string Escape(const std::string& S)
{
    std::string r;
    for (char c : S) {
        if (c == '"' || c == '\\')
            r += '\\', r += c;
        else if (static_cast<unsigned char>(c) < 0x20)
            r += ' ';
        else
            r += c;
    }
    return r;
}

std::string MenuJson(const TWebMenuItem& M)
{
    std::ostringstream s;
    s << "{\"name\":\"" << Escape(M.Name) << "\",\"caption\":\"" << Escape(M.Caption) << "\",\"shortCut\":\""
      << Escape(M.ShortCut) << "\",\"separator\":" << (M.Separator ? "true" : "false")
      << ",\"checked\":" << (M.Checked ? "true" : "false") << ",\"enabled\":" << (M.Enabled ? "true" : "false")
      << ",\"bold\":" << (M.Bold ? "true" : "false") << ",\"items\":[";
    for (size_t i = 0; i < M.Items.size(); ++i) s << (i ? "," : "") << MenuJson(M.Items[i]);
    s << "]}";
    return s.str();
}

std::vector<std::string> Split(const std::string& S, char By)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(S);
    while (std::getline(in, part, By))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

} // namespace

// The control in one element of the page: its window's backing canvas is
// Module.cvCanvas.context(Id).
class TWebScoreControl : public TCvWindowHost {
public:
    TWebScoreControl(int Id, int Width, int Height)
        : FId(Id),
          FWidth(Width),
          FHeight(Height),
          FForm(*this, FSettings),
          FPrinter(Id)
    {
        FForm.OnPopupMenu = [this](TPoint P) { Call("popupMenu", P.X, P.Y); };
        FForm.OnChoosePage = [this] { Call("choosePage", 0, 0); };
        FForm.OnAbout = [this] { Call("about", 0, 0); };
        FForm.OnPrint = [this] { Call("print", FForm.Score().PageCount, 0); };
        FForm.View().HorzScrollBar().OnChange = [this](TScrollBar& Bar) { ScrollBarChanged(Bar); };
        FForm.View().VertScrollBar().OnChange = [this](TScrollBar& Bar) { ScrollBarChanged(Bar); };
    }
    ~TWebScoreControl() override { FForm.View().SetHost(nullptr); }

    // TCvWindowHost
    int ClientWidth() const override { return FWidth; }
    int ClientHeight() const override { return FHeight; }
    void InvalidateRect(const TRect& R, bool) override
    {
        FInvalid = FInvalid.IsEmpty() ? R : UnionRect(FInvalid, R);
        cv_host_invalidate(FId);
    }
    void Update() override { Paint(); }
    void ScrollBarChanged(TScrollBar& Bar) override
    {
        cv_host_bar(FId, Bar.Kind() == sbVertical, Bar.Max(), Bar.PageSize(), Bar.Position(), Bar.Visible(), Bar.Left(),
                    Bar.Top(), Bar.Width(), Bar.Height());
    }
    void ShowScrollBarHint(TScrollBar&) override {}
    void SetShowHint(bool) override {}
    void SetFocus() override { cv_host_focus(FId); }
    void PostedCallsWaiting() override { cv_host_posted(FId); }
    void DrawOnWindow(const TRect&, const std::function<void(TCanvas&)>& Draw) override
    {
        TWebCanvas canvas(FId, {FWidth, FHeight}, &Metrics());
        Draw(canvas);
    }
    void SetPointerShape(TCursor Shape) override { cv_host_cursor(FId, Shape); }
    void ShowMessage(const std::string& Text, const TMessageRef& /*Ref*/) override
    {
        cv_host_message(FId, Text.c_str());
    }
    bool SchedulesPlayback() const override { return true; }

    // Called by the page.
    void Start(const std::string& Outputs, const std::string& Languages)
    {
        FOutputs = MakeOutputs(Outputs);
        FForm.Start(Pointers(FOutputs), Split(Languages, ','));
        FForm.View().WMSize();
    }
    // The old outputs live until the form has let go of them.
    void SetOutputs(const std::string& Outputs)
    {
        auto made = MakeOutputs(Outputs);
        FForm.SetOutputs(Pointers(made));
        FOutputs.swap(made);
    }
    void Resize(int Width, int Height)
    {
        FWidth = std::max(Width, 1);
        FHeight = std::max(Height, 1);
        FInvalid = TRect{0, 0, FWidth, FHeight};
        FForm.View().WMSize();
    }
    void Paint()
    {
        TRect r = FInvalid;
        FInvalid = TRect{};
        if (r.IsEmpty()) return;
        TWebCanvas canvas(FId, {FWidth, FHeight}, &Metrics());
        FForm.View().Paint(canvas, r);
    }
    void PaintAll()
    {
        FInvalid = TRect{0, 0, FWidth, FHeight};
        Paint();
    }
    // {error} when the score was not read, else {warning} (empty, or the
    // damage of a file opened as far as it could be read).
    emscripten::val LoadScore(const std::string& Name, const std::string& Bytes, bool Partial)
    {
        return Outcome(FForm.LoadScore(Name, Bytes, Partial));
    }
    // A downloaded score goes into the engine's memory once: the page writes
    // it into this buffer (a view on that memory) and reads it in place.
    emscripten::val Receive(int Size)
    {
        FReceived.assign(static_cast<size_t>(std::max(Size, 0)), 0);
        return emscripten::val(emscripten::typed_memory_view(FReceived.size(), FReceived.data()));
    }
    // Native: the bytes are what readAsNativeScore made of the file Name;
    // the score shows once its first page is laid out, and the page lays
    // out the others with LayOutMore between its turns.
    emscripten::val LoadReceived(const std::string& Name, bool Native, bool Partial)
    {
        const TWebLoadResult r = FForm.LoadScore(Name, std::move(FReceived), Native, Partial, true);
        FReceived = {};
        return Outcome(r);
    }
    // Lays out pending pages for about Budget milliseconds (one at least);
    // false once every page is laid out.
    bool LayOutMore(double Budget)
    {
        const double end = Pacer().Now() + Budget;
        while (FForm.LayOutMorePages(1))
            if (Pacer().Now() >= end) return true;
        return false;
    }
    std::string Title() const { return FForm.Title(); }
    bool Command(const std::string& Name)
    {
        Settle();
        return FForm.Command(Name);
    }
    std::string Menu()
    {
        Settle();
        return MenuJson(FForm.Menu());
    }
    std::string Text(const std::string& Key) const { return FForm.Text(Key); }
    void MouseDown(int Button, int Shift, int X, int Y)
    {
        Settle();
        FForm.View().MouseDown(static_cast<TMouseButton>(Button), static_cast<TShiftState>(Shift), X, Y);
    }
    void MouseMove(int Shift, int X, int Y) { FForm.View().MouseMove(static_cast<TShiftState>(Shift), X, Y); }
    void MouseUp(int Button, int Shift, int X, int Y)
    {
        Settle();
        FForm.View().MouseUp(static_cast<TMouseButton>(Button), static_cast<TShiftState>(Shift), X, Y);
    }
    bool Wheel(int Shift, int Delta, int X, int Y)
    {
        return FForm.View().DoMouseWheel(static_cast<TShiftState>(Shift), Delta, TPoint{X, Y});
    }
    bool KeyDown(int Key, int Shift)
    {
        Settle();
        return FForm.KeyDown(static_cast<uint16_t>(Key), static_cast<TShiftState>(Shift));
    }
    void SetKeyPreview(bool On) { FForm.KeyPreview = On; }
    int ToolsLeft() const { return FForm.ToolsLeft(); }
    std::string PageSize() const
    {
        const TSize s = FForm.AutoSizeExtent();
        return "{\"width\":" + std::to_string(s.cx) + ",\"height\":" + std::to_string(s.cy) + "}";
    }
    void KeyPress(int Char)
    {
        Settle();
        FForm.View().WMChar(static_cast<uint16_t>(Char), false);
    }
    void Focus(bool In)
    {
        if (In)
            FForm.View().WMSetFocus();
        else
            FForm.View().WMKillFocus();
    }
    void Scroll(bool Vertical, int Code, int Position)
    {
        TScrollBar& bar = Vertical ? FForm.View().VertScrollBar() : FForm.View().HorzScrollBar();
        bar.Scroll(static_cast<TScrollCode>(Code), Position);
    }
    void Tick(double Now)
    {
        Settle();
        FForm.Tick(Now);
    }
    void ProcessPosted() { FForm.View().ProcessPosted(); }
    bool Playing() const { return FForm.Playing(); }
    bool TimerEnabled() const { return FForm.TimerEnabled(); }
    bool PlayEnabled() const { return FForm.PlayEnabled(); }
    bool StopEnabled() const { return FForm.StopEnabled(); }
    int Zoom() { return FForm.View().Zoom(); }
    int PageCount()
    {
        Settle();
        return FForm.Score().PageCount;
    }
    int ActivePage()
    {
        Settle();
        return FForm.View().FCursorPage;
    }
    void ChoosePage(int Page)
    {
        Settle();
        FForm.ChoosePage(Page);
    }
    std::string PageChooser()
    {
        Settle();
        const TPageChooser c = FForm.PageChooser();
        std::ostringstream s;
        s << "{\"count\":" << c.Count << ",\"page\":" << c.Page << ",\"columns\":" << c.Columns
          << ",\"width\":" << c.Width << ",\"height\":" << c.Height << ",\"buttonRight\":" << c.ButtonRight << "}";
        return s.str();
    }
    // The page's print job draws the pages one at a time (PrintPage, from 1),
    // each on a sheet of its own, with a view of its own, and ends with
    // PrintDone; one job at a time. False for a page the score lacks or one
    // that could not be drawn.
    bool PrintPage(int Page)
    {
        Settle();
        if (Page < 1 || Page > FForm.Score().PageCount) return false;
        TPrinter* previous = SetPrinter(&FPrinter);
        bool printed = true;
        try {
            TCvWindow view;
            view.SetScore(&FForm.Score());
            TPrintDialog dialog;
            dialog.PrintRange = prPageNums;
            dialog.FromPage = dialog.ToPage = Page;
            view.Print(dialog);
            view.SetScore(nullptr);
        } catch (...) {
            printed = false;
        }
        FForm.Score().SetActiveWindow(&FForm.View());
        SetPrinter(previous);
        return printed;
    }

    std::string Language() const { return FForm.Language(); }
    void PrintDone() { FForm.PrintDone(); }
    double Now() const { return Pacer().Now(); }

private:
    // What reads or changes more than the pages shown (the page count, the
    // play order, a command, a click, a key, printing) finishes the layout
    // of the pages still pending first; painting, scrolling, the wheel,
    // pointer moves and resizing take the pages laid out so far, and the
    // calls posted to the view come from playing, which finished it.
    void Settle()
    {
        if (FForm.LayingOut()) FForm.FinishLayout();
    }
    // The page's outputs by name, one a line.
    std::vector<std::unique_ptr<TPageMidiOutput>> MakeOutputs(const std::string& Names)
    {
        std::vector<std::unique_ptr<TPageMidiOutput>> made;
        int index = 0;
        for (const std::string& name : Split(Names, '\n'))
            made.push_back(std::make_unique<TPageMidiOutput>(FId, index++, name));
        return made;
    }
    static std::vector<TTimedMidiOutput*> Pointers(const std::vector<std::unique_ptr<TPageMidiOutput>>& Outputs)
    {
        std::vector<TTimedMidiOutput*> pointers;
        for (const auto& o : Outputs) pointers.push_back(o.get());
        return pointers;
    }
    static emscripten::val Outcome(const TWebLoadResult& R)
    {
        emscripten::val o = emscripten::val::object();
        if (!R.Ok)
            o.set("error", R.Error);
        else
            o.set("warning", R.Warning);
        return o;
    }
    void Call(const char* What, int X, int Y)
    {
        EM_ASM({ Module.cvCanvas.host($0).call(UTF8ToString($1), $2, $3); }, FId, What, X, Y);
    }
    int FId;
    int FWidth, FHeight;
    TRect FInvalid;
    TStorageSettings FSettings;
    TFCorvantideWeb4 FForm;
    TPagePrinter FPrinter;
    std::vector<std::unique_ptr<TPageMidiOutput>> FOutputs;
    std::vector<uint8_t> FReceived;
};

std::string CheckScoreHeader(const std::string& Name, const std::string& Head, bool Complete)
{
    return ScoreHeaderProblem(Name, reinterpret_cast<const uint8_t*>(Head.data()), Head.size(), Complete);
}

// The bytes of a Uint8Array, copied in one piece (a std::string parameter
// copies them one by one in JavaScript).
std::vector<uint8_t> BytesOf(const emscripten::val& Array)
{
    return emscripten::convertJSArrayToNumberVector<uint8_t>(Array);
}

// A Uint8Array of its own with Bytes, one a worker can hand over.
emscripten::val ArrayOf(const std::vector<uint8_t>& Bytes)
{
    return emscripten::val(emscripten::typed_memory_view(Bytes.size(), Bytes.data())).call<emscripten::val>("slice");
}

// For the page's reading worker: {bytes, warning} with the native score file
// and the damage of a file opened as far as it could be read, or {error}
// with the reader's message in the control's language Language.
emscripten::val ReadAsNative(const std::string& Name, const emscripten::val& Bytes, bool Partial,
                             const std::string& Language)
{
    TWebNativeScore r = ReadAsNativeScore(Name, BytesOf(Bytes), Partial, Language);
    emscripten::val result = emscripten::val::object();
    if (!r.Ok) {
        result.set("error", r.Error);
        return result;
    }
    result.set("bytes", ArrayOf(r.Bytes));
    result.set("warning", r.Warning);
    return result;
}

// The worker's reading of a large MusicXML file's opening, shown while the
// whole file is read: {bytes} of the native file, or {} where it has none.
emscripten::val ReadOpeningAsNative(const std::string& Name, const emscripten::val& Bytes, const std::string& Language)
{
    const TWebNativeScore r = ReadOpeningAsNativeScore(Name, BytesOf(Bytes), OpeningBytes, Language);
    emscripten::val result = emscripten::val::object();
    if (!r.Ok) return result;
    result.set("bytes", ArrayOf(r.Bytes));
    return result;
}

// The layout measures with the page's fonts (AddFont) from the start: a
// reading worker reads its warm-up measures while the fonts still come.
const bool MeasuresWithFontFiles = [] {
    SetScreenCanvasFactory([] { return std::make_unique<TWebCanvas>(-1, TSize{1000, 1000}, &Metrics()); });
    return true;
}();

bool AddFont(const std::string& Family, bool Bold, bool Italic, const emscripten::val& Bytes)
{
    return Metrics().AddFace(Family, Bold, Italic, BytesOf(Bytes));
}

EMSCRIPTEN_BINDINGS(corvantide_web)
{
    emscripten::function("addFont", &AddFont);
    emscripten::function("checkScoreHeader", &CheckScoreHeader);
    emscripten::function("readAsNativeScore", &ReadAsNative);
    emscripten::function("readOpeningAsNativeScore", &ReadOpeningAsNative);
    emscripten::constant("scoreHeaderBytes", static_cast<int>(ScoreHeaderBytes));
    emscripten::class_<TWebScoreControl>("ScoreControl")
        .constructor<int, int, int>()
        .function("start", &TWebScoreControl::Start)
        .function("setOutputs", &TWebScoreControl::SetOutputs)
        .function("resize", &TWebScoreControl::Resize)
        .function("paint", &TWebScoreControl::Paint)
        .function("paintAll", &TWebScoreControl::PaintAll)
        .function("loadScore", &TWebScoreControl::LoadScore)
        .function("receive", &TWebScoreControl::Receive)
        .function("loadReceived", &TWebScoreControl::LoadReceived)
        .function("layOutMore", &TWebScoreControl::LayOutMore)
        .function("setKeyPreview", &TWebScoreControl::SetKeyPreview)
        .function("toolsLeft", &TWebScoreControl::ToolsLeft)
        .function("pageSize", &TWebScoreControl::PageSize)
        .function("title", &TWebScoreControl::Title)
        .function("command", &TWebScoreControl::Command)
        .function("menu", &TWebScoreControl::Menu)
        .function("text", &TWebScoreControl::Text)
        .function("mouseDown", &TWebScoreControl::MouseDown)
        .function("mouseMove", &TWebScoreControl::MouseMove)
        .function("mouseUp", &TWebScoreControl::MouseUp)
        .function("wheel", &TWebScoreControl::Wheel)
        .function("keyDown", &TWebScoreControl::KeyDown)
        .function("keyPress", &TWebScoreControl::KeyPress)
        .function("focus", &TWebScoreControl::Focus)
        .function("scroll", &TWebScoreControl::Scroll)
        .function("tick", &TWebScoreControl::Tick)
        .function("processPosted", &TWebScoreControl::ProcessPosted)
        .function("playing", &TWebScoreControl::Playing)
        .function("timerEnabled", &TWebScoreControl::TimerEnabled)
        .function("playEnabled", &TWebScoreControl::PlayEnabled)
        .function("stopEnabled", &TWebScoreControl::StopEnabled)
        .function("zoom", &TWebScoreControl::Zoom)
        .function("pageCount", &TWebScoreControl::PageCount)
        .function("activePage", &TWebScoreControl::ActivePage)
        .function("choosePage", &TWebScoreControl::ChoosePage)
        .function("pageChooser", &TWebScoreControl::PageChooser)
        .function("printPage", &TWebScoreControl::PrintPage)
        .function("language", &TWebScoreControl::Language)
        .function("printDone", &TWebScoreControl::PrintDone)
        .function("now", &TWebScoreControl::Now);
}
