// The document window's editor strips: opened and closed by their toggles,
// docked under the view or floating on their host windows, their heights and
// the last kind opened kept in the window's settings section, their contents
// rebuilt from the score.
#include "palettes/Navigator.h"
#include "score/render/Window.h"
#include "score/ui/EventEditor.h"
#include "score/ui/LyricEditor.h"
#include "score/ui/PlayBackEditor.h"
#include "score/ui/QtCvWindow.h"
#include "score/ui/QtLaneStrip.h"
#include "score/ui/VelocityEditor.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One row ties a strip kind to the key, in the window's own settings section, that holds its
// docked height.
struct TKindInfo {
    TFFileEditor::TStripKind Kind;
    const char* HeightKey;
    int Height; // when opened docked without a stored height
};

// Each kind that CreateStrip builds needs a row here: ToggleKind and SetAttachedEditors use the
// row InfoOf finds without testing it for null.
constexpr TKindInfo KindInfos[] = {{TFFileEditor::skVelocity, "VelocityHeight", 164},
                                   {TFFileEditor::skPlayback, "PlaybackHeight", 200},
                                   {TFFileEditor::skEvent, "EventHeight", 200},
                                   {TFFileEditor::skLyric, "LyricHeight", 200},
                                   {TFFileEditor::skSecondView, "SplitHeight", 200}};

// Null for skNone, which has no row; WriteStripHeight relies on this to skip a widget that is not
// an open strip.
const TKindInfo* InfoOf(TFFileEditor::TStripKind Kind)
{
    for (const TKindInfo& info : KindInfos)
        if (info.Kind == Kind) return &info;
    return nullptr;
}

// The second view is another score view and not a TQtLaneStrip, so it follows rules of its own
// when strips replace each other.
bool IsLane(TFFileEditor::TStripKind Kind)
{
    return Kind != TFFileEditor::skNone && Kind != TFFileEditor::skSecondView;
}

} // namespace

// Runs the toggle of the stored kind, so it must be called while that strip is closed: an open one
// would be closed instead. The stored number is the enum's value as ToggleKind wrote it, so
// reordering TStripKind would change what existing settings mean. CloseStrip stores 0 for no
// strip.
void TFFileEditor::RestoreStrip()
{
    TIniFile* ini = ProgramSettings();
    switch (ini ? ini->ReadInteger(FSection, "Editor", 0) : 0) {
    case skVelocity: ToggleVelocityStrip(); break;
    case skPlayback: TogglePlaybackStrip(); break;
    case skEvent: ToggleEventStrip(); break;
    case skLyric: ToggleLyricStrip(); break;
    case skSecondView: ToggleSecondView(); break;
    default: break;
    }
}

// Kinds -------------------------------------------------------------------------------

TFFileEditor::TStripKind TFFileEditor::StripKindOf(const QWidget* Strip) const
{
    // Null is answered first, as the member of a strip that is not open is null too and would
    // match below.
    if (!Strip) return skNone;
    if (Strip == FVelocityStrip) return skVelocity;
    if (Strip == FPlaybackStrip) return skPlayback;
    if (Strip == FEventStrip) return skEvent;
    if (Strip == FLyricStrip) return skLyric;
    if (Strip == FSecondView) return skSecondView;
    return skNone;
}

QWidget* TFFileEditor::PanelOf(TStripKind Kind) const
{
    switch (Kind) {
    case skVelocity: return PVelocity;
    case skPlayback: return PPlayback;
    case skEvent: return PEvent;
    case skLyric: return PLyric;
    case skSecondView: return PSplit;
    default: return nullptr;
    }
}

// Null for a strip that has never floated. A host stays listed after its strip is docked, so a
// host found here does not prove that the strip floats now.
TFLaneHost* TFFileEditor::HostOf(QWidget* Strip) const
{
    auto it = FHosts.find(Strip);
    return it == FHosts.end() ? nullptr : it->second;
}

// Toggles -----------------------------------------------------------------------------

void TFFileEditor::ToggleVelocityStrip() { ToggleKind(skVelocity); }
void TFFileEditor::TogglePlaybackStrip() { ToggleKind(skPlayback); }
void TFFileEditor::ToggleEventStrip() { ToggleKind(skEvent); }
void TFFileEditor::ToggleLyricStrip() { ToggleKind(skLyric); }
void TFFileEditor::ToggleSecondView() { ToggleKind(skSecondView); }

void TFFileEditor::ToggleKind(TStripKind Kind)
{
    // The loop runs over a copy, because CloseStrip erases from FStrips.
    for (QWidget* entry : std::vector<QWidget*>(FStrips)) {
        const TStripKind kind = StripKindOf(entry);
        if (kind == Kind) {
            CloseStrip(entry, true);
            return;
        }
        // Docked lanes share one place, so opening anything else closes the docked lane. Floating
        // lanes stay open beside each other and beside a new second view, but opening a lane
        // closes the second view whether it is docked or floating.
        const bool closes = Kind == skSecondView ? IsLane(kind) && FAttachedEditors
                                                 : (IsLane(kind) && FAttachedEditors) || kind == skSecondView;
        if (closes) {
            // The stored kind is left alone here, as the end of this method overwrites it with the
            // kind being opened.
            CloseStrip(entry, false);
            break;
        }
    }
    // CreateStrip also sets the strip's member, which DockStrip and FloatStrip need, since they
    // learn the kind by comparing pointers.
    QWidget* strip = CreateStrip(Kind);
    TIniFile* ini = ProgramSettings();
    if (FAttachedEditors) {
        const TKindInfo* info = InfoOf(Kind);
        DockStrip(strip, ini ? ini->ReadInteger(FSection, info->HeightKey, info->Height) : info->Height);
    } else {
        FloatStrip(strip);
    }
    if (Kind == skEvent) static_cast<TCvEventEditor&>(FEventStrip->Control()).SetScore(&CvScore);
    if (Kind == skSecondView) FSecondView->View().SetScore(&CvScore);
    // The newest strip stands last; SetAttachedEditors reads the list from the back to choose the
    // one it keeps.
    FStrips.push_back(strip);
    // Only the velocity, playback and lyric lanes are refreshed here; the event lane and the
    // second view were given the score just above.
    switch (Kind) {
    case skVelocity: RefreshVelocityStrips(); break;
    case skPlayback:
        RefreshPlaybackStrips();
        if (FProgramModule) FProgramModule->ReapplyActiveTool();
        break;
    case skLyric:
        RefreshLyricStrips();
        if (isVisible()) strip->setFocus(Qt::OtherFocusReason);
        break;
    case skSecondView:
        if (FProgramModule) FProgramModule->ReapplyActiveTool();
        break;
    default: break;
    }
    if (IsLane(Kind) && FProgramModule) FProgramModule->UpdateHelperContext();
    if (ini) ini->WriteInteger(FSection, "Editor", Kind);
}

// Builds the strip as a child of PEditor and stores it in its member, but neither places it nor
// adds it to FStrips; ToggleKind does both. DestroyStrip later deletes it.
QWidget* TFFileEditor::CreateStrip(TStripKind Kind)
{
    if (Kind == skSecondView) {
        FSecondView = new TQtCvWindow(PEditor);
        FSecondView->setObjectName("SecondView");
        // The handlers are copied once, so one assigned to the main view later does not reach a
        // second view already open.
        TCvWindow& main = CvWindow();
        TCvWindow& view = FSecondView->View();
        view.OnActiveChanged = main.OnActiveChanged;
        view.OnChoosePage = main.OnChoosePage;
        view.OnItemClick = main.OnItemClick;
        view.OnMouseDown = main.OnMouseDown;
        view.OnMouseUp = main.OnMouseUp;
        view.OnPasteChanged = main.OnPasteChanged;
        view.OnPlayShort = main.OnPlayShort;
        view.OnPlayLong = main.OnPlayLong;
        view.OnPlayNote = main.OnPlayNote;
        view.OnAddState = main.OnAddState;
        view.OnChangeLevel = main.OnChangeLevel;
        view.OnCursorChanged = main.OnCursorChanged;
        view.OnScoreClick = main.OnScoreClick;
        view.OnSelectedChanged = main.OnSelectedChanged;
        view.OnStopPlay = main.OnStopPlay;
        view.OnZoomChanged = main.OnZoomChanged;
        view.SetCursorColor(main.CursorColor());
        view.SetButtonsOffset(main.ButtonsOffset());
        return FSecondView;
    }
    std::unique_ptr<TCvStripControl> control;
    switch (Kind) {
    case skVelocity: control = std::make_unique<TCvVelocityEditor>(); break;
    case skPlayback: {
        auto lane = std::make_unique<TCvPlaybackEditor>();
        // The lane reports position before note, while PlaybackStripNote takes the key before the
        // offset, so the two change places in the call.
        lane->OnPlaybackNote = [this](TObject*, int Measure, int Position, uint8_t Note) {
            PlaybackStripNote(Measure, Note, Position);
        };
        control = std::move(lane);
        break;
    }
    case skEvent: {
        auto lane = std::make_unique<TCvEventEditor>();
        lane->OnAddEvent = [this](TObject*) { CBAddEventClick(); };
        lane->OnEditEvent = [this](TObject*) { CBEditEventClick(); };
        lane->OnDeleteEvent = [this](TObject*) { CBDeleteEventClick(); };
        lane->OnEventMouseDown = [this](TObject*, TMouseButton, TShiftState Shift, int, int) {
            EventStripMouse(Shift);
        };
        lane->OnSelectionChange = [this](TObject*) { UpdateEventButtons(); };
        control = std::move(lane);
        break;
    }
    // Any kind without a case of its own becomes a lyric lane, here and in the switch below, so a
    // new lane needs a case in both.
    default: {
        auto lane = std::make_unique<TCvLyricEditor>();
        lane->SetScore(&CvScore);
        // New syllables take the main window's text settings.
        lane->OnGetTextSettings = [] {
            TCvTextSettings settings;
            // Read at every call, so a changed font applies to the next syllable. Without the
            // program module the defaults of TCvTextSettings stand.
            if (FProgramModule) {
                settings.FontName = FProgramModule->StrSetting(psTextFontName);
                settings.FontSize = FProgramModule->IntSetting(psTextFontSize);
                settings.FontStyle = static_cast<uint8_t>(FProgramModule->TextFontStyle());
                settings.Color = static_cast<uint32_t>(FProgramModule->IntSetting(psTextColor));
            }
            return settings;
        };
        // FLyricStrip is read when the focus arrives; at this point it is not yet set.
        lane->OnSetFocus = [this](TObject*) { LyricStripFocused(FLyricStrip); };
        lane->OnSelected = [this](TObject*) { LyricStripSelected(); };
        control = std::move(lane);
        break;
    }
    }
    auto* strip = new TQtLaneStrip(std::move(control), PEditor);
    strip->SetBevelOuter(bvNone);
    switch (Kind) {
    case skVelocity: FVelocityStrip = strip; break;
    case skPlayback: FPlaybackStrip = strip; break;
    case skEvent: FEventStrip = strip; break;
    default: FLyricStrip = strip; break;
    }
    return strip;
}

void TFFileEditor::WriteStripHeight(QWidget* Strip)
{
    const TKindInfo* info = InfoOf(StripKindOf(Strip));
    if (TIniFile* ini = ProgramSettings(); ini && info) ini->WriteInteger(FSection, info->HeightKey, Strip->height());
}

void TFFileEditor::CloseStrip(QWidget* Strip, bool ClearEditor)
{
    // The kind is taken before DestroyStrip, which clears the member that StripKindOf compares
    // with.
    const TStripKind kind = StripKindOf(Strip);
    // The height has to be stored while the widget still exists and its member still names it.
    WriteStripHeight(Strip);
    DestroyStrip(Strip, false);
    SEditor->hide();
    if (QWidget* panel = PanelOf(kind)) panel->hide();
    if (ClearEditor)
        if (TIniFile* ini = ProgramSettings()) ini->WriteInteger(FSection, "Editor", 0);
}

// Takes the strip out of every list and member before deleting it, so that nothing called
// meanwhile finds a dying widget, then disposes of its host, and tells the rest of the program
// last. Later is for a host that is in the middle of its own close and must outlive this call.
void TFFileEditor::DestroyStrip(QWidget* Strip, bool Later)
{
    const TStripKind kind = StripKindOf(Strip);
    // A second view that plays or records stops before it goes.
    if (kind == skSecondView && FPlayView == &FSecondView->View()) {
        // The program module's stop is used only while this window is its active editor;
        // otherwise, and during teardown, the window stops its own playing.
        if (!FTearingDown && FProgramModule && FProgramModule->GetActiveEditor() == this)
            FProgramModule->AStopExecute();
        else
            StopPlaying();
    }
    FStrips.erase(std::remove(FStrips.begin(), FStrips.end(), Strip), FStrips.end());
    // The host is looked up before its entry goes, as it is still needed below.
    TFLaneHost* host = HostOf(Strip);
    FHosts.erase(Strip);
    // The host lets go of the strip before either of them is deleted.
    if (host) host->SetHostedControl(nullptr);
    switch (kind) {
    case skVelocity: FVelocityStrip = nullptr; break;
    case skPlayback: FPlaybackStrip = nullptr; break;
    case skEvent: FEventStrip = nullptr; break;
    case skLyric: FLyricStrip = nullptr; break;
    case skSecondView:
        FSecondView = nullptr;
        // The main view is the score's active view again.
        CvScore.SetActiveWindow(&CvWindow());
        break;
    default: break;
    }
    if (FFocusedControl == Strip) FFocusedControl = nullptr;
    delete Strip;
    if (host) {
        // With Later the host lives on after this call, so its link to the document is cut first.
        host->DocumentWindow = nullptr;
        // A host closing itself is freed once its close is over.
        if (Later) {
            host->hide();
            host->deleteLater();
        } else {
            delete host;
        }
    }
    // What the closing changes is told once the strip and its host are gone (their
    // destructors tell nothing); a closing document leaves that to the main window.
    if (FTearingDown) return;
    if (kind == skLyric) LyricStripDestroyed();
    // The helper's topics name the open lane strips.
    if (FProgramModule && (kind == skVelocity || kind == skPlayback || kind == skEvent))
        FProgramModule->UpdateHelperContext();
}

// Docking and floating -----------------------------------------------------------------

void TFFileEditor::FloatStrip(QWidget* Strip)
{
    const TStripKind kind = StripKindOf(Strip);
    TFLaneHost* host = HostOf(Strip);
    // Docking leaves the host in FHosts, so a strip that floats again gets its earlier host back.
    if (!host) {
        TIniFile* ini = ProgramSettings();
        switch (kind) {
        case skVelocity: host = new TFVelocity(this, ini); break;
        case skPlayback: host = new TFPlayback(this, ini); break;
        case skEvent: host = new TFEvent(this, ini); break;
        case skLyric: {
            auto* lyric = new TFLyric(this, ini);
            lyric->UDVerse->setValue(UDVerse->value());
            host = lyric;
            break;
        }
        default: host = new TFWindow(this, ini); break;
        }
        FHosts[Strip] = host;
    }
    // UpdateEventButtons passes over the host while strips are docked, so a host used again may
    // show an old state until it is set here.
    if (auto* events = dynamic_cast<TFEvent*>(host))
        events->EnableEventButtons(static_cast<TCvEventEditor&>(FEventStrip->Control()).HasSelection());
    FEditorLayout->removeWidget(Strip);
    // Lifts the fixed height set by DockStrip, which would otherwise hold the strip at, say, 200
    // pixels however large its host is made.
    Strip->setMinimumHeight(0);
    Strip->setMaximumHeight(QWIDGETSIZE_MAX);
    host->DocumentWindow = this;
    host->SetHostedControl(Strip);
    host->show();
    if (QWidget* panel = PanelOf(kind)) panel->hide();
    SEditor->hide();
}

void TFFileEditor::DockStrip(QWidget* Strip, int Height)
{
    if (TFLaneHost* host = HostOf(Strip)) host->SetHostedControl(nullptr);
    // Qt hides a widget when its parent is set, hence the show() below.
    Strip->setParent(PEditor);
    // A negative stored height counts as 0.
    Strip->setFixedHeight(std::max(Height, 0));
    FEditorLayout->addWidget(Strip);
    Strip->show();
    SEditor->show();
    if (QWidget* panel = PanelOf(StripKindOf(Strip))) panel->show();
    ArrangeButtonPanels();
}

void TFFileEditor::SetAttachedEditors(bool Attached)
{
    if (Attached == FAttachedEditors) return;
    FAttachedEditors = Attached;
    // A reversed copy: newest first, and unaffected when DestroyStrip erases from FStrips. With
    // velocity, playback and event opened in that order, docking keeps event and destroys playback
    // and velocity; detaching floats whatever is open.
    const std::vector<QWidget*> strips(FStrips.rbegin(), FStrips.rend());
    bool kept = false;
    for (QWidget* strip : strips) {
        if (!Attached) {
            FloatStrip(strip);
        } else if (!kept) {
            // The most recent strip comes back under the view.
            kept = true;
            if (TFLaneHost* host = HostOf(strip)) {
                // While this flag is set RemoveStrip returns at once, so closing the host does not
                // destroy the strip about to be docked.
                FRedocking = true;
                host->close();
                FRedocking = false;
            }
            const TKindInfo* info = InfoOf(StripKindOf(strip));
            TIniFile* ini = ProgramSettings();
            DockStrip(strip, ini ? ini->ReadInteger(FSection, info->HeightKey, info->Height) : info->Height);
        } else {
            const TStripKind kind = StripKindOf(strip);
            // CloseStrip would not do here: it hides SEditor, which the strip docked just before
            // needs.
            DestroyStrip(strip, false);
            if (QWidget* panel = PanelOf(kind)) panel->hide();
        }
    }
    if (TIniFile* ini = ProgramSettings()) ini->WriteBool(FSection, "AttachedEditors", FAttachedEditors);
}

// Moves the strip to the end of FStrips, which makes it the one kept when the strips are docked. A
// widget not in the list is ignored.
void TFFileEditor::MakeStripCurrent(QWidget* Strip)
{
    auto it = std::find(FStrips.begin(), FStrips.end(), Strip);
    if (it == FStrips.end()) return;
    FStrips.erase(it);
    FStrips.push_back(Strip);
}

void TFFileEditor::RemoveStrip(QWidget* Strip)
{
    // SetAttachedEditors is closing the host only to dock its strip, which must survive.
    if (FRedocking) return;
    // The strip goes at once; its closing host is freed after its close.
    if (Strip && HostOf(Strip)) DestroyStrip(Strip, true);
}

bool TFFileEditor::HostKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    return FProgramModule && FProgramModule->FormKeyDown(Key, Shift);
}

// UDVerse holds the current verse: RefreshLyricStrips and a newly made lyric host both read it
// from there.
void TFFileEditor::SetVerse(int Verse) { UDVerse->setValue(Verse); }

// Contents ----------------------------------------------------------------------------

void TFFileEditor::RefreshVelocityStrips()
{
    if (FVelocityStrip) RefreshLaneStrip(FVelocityStrip->Strip(), CvScore);
}

void TFFileEditor::RefreshPlaybackStrips()
{
    if (FPlaybackStrip) RefreshLaneStrip(FPlaybackStrip->Strip(), CvScore);
}

void TFFileEditor::RefreshLyricStrips()
{
    if (FLyricStrip) static_cast<TCvLyricEditor&>(FLyricStrip->Control()).Refresh(UDVerse->value());
}

void TFFileEditor::CvScoreRecalculate()
{
    if (TFNavigator* navigator = FProgramModule ? FProgramModule->NavigatorPalette() : nullptr)
        navigator->InvalidateTimeline();
    const TCvWindow& v = CvWindow();
    // Notes the part, staff and voice of the main view's cursor, even when a second view is open,
    // at the moment the lanes are rebuilt.
    FStripVoice[0] = v.FCursorPart;
    FStripVoice[1] = v.FCursorStaff;
    FStripVoice[2] = v.FCursorVoice;
    RefreshVelocityStrips();
    RefreshPlaybackStrips();
    RefreshLyricStrips();
    // The event lane's labels name the items of the last layout.
    if (FEventStrip) static_cast<TCvEventEditor&>(FEventStrip->Control()).Refresh();
}

void TFFileEditor::StripsFollowCursor()
{
    // FStrips holds docked and floating strips alike, so both kinds follow. Velocity and playback
    // go through their shared Strip(), while the event and lyric lanes have a FollowCursor of
    // their own; the second view is passed over.
    for (QWidget* strip : FStrips) switch (StripKindOf(strip)) {
        case skVelocity:
        case skPlayback: static_cast<TQtLaneStrip*>(strip)->Strip().FollowCursor(); break;
        case skEvent: static_cast<TCvEventEditor&>(FEventStrip->Control()).FollowCursor(); break;
        case skLyric: static_cast<TCvLyricEditor&>(FLyricStrip->Control()).FollowCursor(); break;
        default: break;
        }
}
