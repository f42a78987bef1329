// The document window's strips, docked under the view or floating on their
// host windows, and the commands the hosts' buttons run.
#include "score/ui/EventEditor.h"
#include "score/ui/PlayBackEditor.h"
#include "score/ui/QtLaneStrip.h"
#include "score/ui/VelocityEditor.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* Section = "FFileEditor";

} // namespace

// Returns the address of the member that holds the strip, so that DestroyStrip can clear it.
// Testing *p first keeps a null Strip from matching an empty member.
TQtLaneStrip** TFFileEditor::KindPointer(QWidget* Strip)
{
    for (TQtLaneStrip** p : {&FVelocityStrip, &FPlaybackStrip, &FEventStrip, &FLyricStrip})
        if (*p && *p == Strip) return p;
    return nullptr;
}

// Null means that the strip has no host window yet.
TFLaneHost* TFFileEditor::HostOf(QWidget* Strip) const
{
    auto it = FHosts.find(Strip);
    return it == FHosts.end() ? nullptr : it->second;
}

// The member for the strip's kind must be set before this call, because the kind is recognised by
// comparing pointers. New strips go to the end of FStrips, whose last entry counts as the most
// recent.
void TFFileEditor::AddStrip(TQtLaneStrip* Strip)
{
    FStrips.push_back(Strip);
    // The "Window" button in the strip's corner floats the strips; the lyric
    // strip's sits beside its verse box.
    const bool lyric = Strip == FLyricStrip;
    QWidget* panel = lyric && PLyric ? PLyric : new QWidget(Strip);
    const char* name = Strip == FVelocityStrip ? "SBUnttachVelocity"
        : Strip == FPlaybackStrip              ? "SBUnttachPlayback"
        : Strip == FEventStrip                 ? "SBUnttachEvent"
                                               : "CBUnttachLyric";
    AddUnttachButton(panel, name, lyric ? panel->width() : 0);
    FDockPanels[Strip] = panel;
    Strip->installEventFilter(this);
    PlaceDockPanel(Strip);
    panel->show();

    if (Strip == FEventStrip) {
        auto& lane = static_cast<TCvEventEditor&>(Strip->Control());
        // The host is looked up at each change, since the strip may gain one only later; without
        // one there are no buttons to enable.
        lane.OnSelectionChange = [this, Strip](TObject*) {
            if (auto* host = dynamic_cast<TFEvent*>(HostOf(Strip)))
                host->EnableEventButtons(static_cast<TCvEventEditor&>(Strip->Control()).HasSelection());
        };
    }
    // The dock panel has been made all the same; FloatStrip only hides it, so that docking can
    // show it again.
    if (!FAttachedEditors) FloatStrip(Strip);
}

void TFFileEditor::PlaceDockPanel(QWidget* Strip)
{
    auto it = FDockPanels.find(Strip);
    if (it == FDockPanels.end()) return;
    auto* strip = static_cast<TQtLaneStrip*>(Strip);
    QWidget* panel = it->second;
    // Bottom left inside the frame: a strip 200 high with a frame of 1 and a panel of 20 puts the
    // panel at y = 200 - 1 - 20 = 179.
    panel->move(strip->FrameWidth(), strip->height() - strip->FrameWidth() - panel->height());
    panel->raise();
}

// Removes the strip from every list and map before deleting it, so that no lookup can return a
// dead pointer. The host is fetched before its entry is erased and lets go of the strip before the
// delete.
void TFFileEditor::DestroyStrip(TQtLaneStrip* Strip, bool Later)
{
    FStrips.erase(std::remove(FStrips.begin(), FStrips.end(), Strip), FStrips.end());
    if (TQtLaneStrip** p = KindPointer(Strip)) *p = nullptr;
    if (FDockPanels[Strip] == PLyric) {
        PLyric = nullptr;
        UDVerse = nullptr;
    }
    FDockPanels.erase(Strip);
    Strip->removeEventFilter(this);
    TFLaneHost* host = HostOf(Strip);
    FHosts.erase(Strip);
    if (host) host->SetHostedControl(nullptr);
    delete Strip;
    if (!host) return;
    host->DocumentWindow = nullptr;
    // A host closing itself is freed once its close is over.
    if (Later) {
        host->hide();
        host->deleteLater();
    } else {
        delete host;
    }
}

// Moves a strip to its host window, which is created the first time and reused from FHosts later.
void TFFileEditor::FloatStrip(TQtLaneStrip* Strip)
{
    TFLaneHost* host = HostOf(Strip);
    if (!host) {
        TIniFile* ini = ProgramSettings();
        if (Strip == FVelocityStrip)
            host = new TFVelocity(this, ini);
        else if (Strip == FPlaybackStrip)
            host = new TFPlayback(this, ini);
        else if (Strip == FEventStrip)
            host = new TFEvent(this, ini);
        else {
            auto* lyric = new TFLyric(this, ini);
            // A new lyric host starts with the verse number chosen in the docked box.
            if (UDVerse) lyric->UDVerse->setValue(UDVerse->value());
            host = lyric;
        }
        FHosts[Strip] = host;
    }
    // Set here as well, because the selection handler runs only on a change and the strip may
    // already have a selection.
    if (auto* events = dynamic_cast<TFEvent*>(host))
        events->EnableEventButtons(static_cast<TCvEventEditor&>(Strip->Control()).HasSelection());
    if (QWidget* panel = FDockPanels.count(Strip) ? FDockPanels[Strip] : nullptr) panel->hide();
    // Lifts the fixed height set by DockStrip, which would otherwise stop the strip from growing
    // with its window.
    Strip->setMinimumHeight(0);
    Strip->setMaximumHeight(QWIDGETSIZE_MAX);
    host->DocumentWindow = this;
    host->SetHostedControl(Strip);
    host->show();
}

void TFFileEditor::DockStrip(TQtLaneStrip* Strip)
{
    // The host gives up the strip before it gets its new parent. Its entry in FHosts stays, so
    // floating the strip again finds the same window.
    if (TFLaneHost* host = HostOf(Strip)) host->SetHostedControl(nullptr);
    Strip->setParent(PEditor);
    Strip->setFixedHeight(Strip == FVelocityStrip ? 164 : 200);
    FEditorLayout->addWidget(Strip);
    Strip->show();
    if (QWidget* panel = FDockPanels.count(Strip) ? FDockPanels[Strip] : nullptr) {
        panel->show();
        PlaceDockPanel(Strip);
    }
}

void TFFileEditor::SetAttachedEditors(bool Attached)
{
    if (Attached == FAttachedEditors) return;
    FAttachedEditors = Attached;
    // A copy, newest first, because DestroyStrip removes entries from FStrips during the loop.
    // With velocity, event and lyric opened in that order, docking keeps lyric and destroys the
    // other two.
    const std::vector<TQtLaneStrip*> strips(FStrips.rbegin(), FStrips.rend());
    bool kept = false;
    for (TQtLaneStrip* strip : strips) {
        if (!Attached) {
            FloatStrip(strip);
        } else if (!kept) {
            // The most recent strip comes back under the view.
            kept = true;
            if (TFLaneHost* host = HostOf(strip)) {
                // Closing the host can lead to RemoveStrip, which would destroy the strip about to
                // be docked; the flag makes it return at once.
                FRedocking = true;
                host->close();
                FRedocking = false;
            }
            DockStrip(strip);
        } else {
            DestroyStrip(strip, false);
        }
    }
    if (TIniFile* ini = ProgramSettings()) ini->WriteBool(Section, "AttachedEditors", FAttachedEditors);
}

// Moves the strip to the end of FStrips, so that it is the one SetAttachedEditors keeps when
// docking.
void TFFileEditor::MakeStripCurrent(QWidget* Strip)
{
    auto it = std::find(FStrips.begin(), FStrips.end(), Strip);
    if (it == FStrips.end()) return;
    TQtLaneStrip* strip = *it;
    FStrips.erase(it);
    FStrips.push_back(strip);
}

void TFFileEditor::RemoveStrip(QWidget* Strip)
{
    // Docked strips have no business here either: without a host the call below does nothing.
    if (FRedocking) return;
    // The strip goes at once; its closing host is freed after its close.
    if (auto* strip = static_cast<TQtLaneStrip*>(Strip); strip && HostOf(strip)) DestroyStrip(strip, true);
}

// Runs a host button's command on the strip of the matching kind, whichever host sent it. The
// velocity and playback commands do nothing while their strip does not exist.
void TFFileEditor::StripCommand(TStripCommand Command, QWidget*)
{
    auto velocity = [this]() -> TCvVelocityEditor* {
        return FVelocityStrip ? &static_cast<TCvVelocityEditor&>(FVelocityStrip->Control()) : nullptr;
    };
    auto playback = [this]() -> TCvPlaybackEditor* {
        return FPlaybackStrip ? &static_cast<TCvPlaybackEditor&>(FPlaybackStrip->Control()) : nullptr;
    };
    switch (Command) {
    case scIncVelocity:
        if (auto* v = velocity()) v->IncVelocity();
        break;
    case scDecVelocity:
        if (auto* v = velocity()) v->DecVelocity();
        break;
    case scAlignVelocity:
        if (auto* v = velocity()) v->AlignVelocity();
        break;
    case scIncSize:
        if (auto* p = playback()) p->IncSize();
        break;
    case scDecSize:
        if (auto* p = playback()) p->DecSize();
        break;
    case scShiftRight:
        if (auto* p = playback()) p->ShiftRight();
        break;
    case scShiftLeft:
        if (auto* p = playback()) p->ShiftLeft();
        break;
    case scAddEvent: CBAddEventClick(); break;
    case scDeleteEvent: CBDeleteEventClick(); break;
    case scEditEvent: CBEditEventClick(); break;
    }
}

bool TFFileEditor::HostKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    return FProgramModule && FProgramModule->FormKeyDown(Key, Shift);
}

void TFFileEditor::SetVerse(int Verse)
{
    // The verse box goes away with the lyric strip, and DestroyStrip then clears the pointer,
    // hence the test.
    if (UDVerse) UDVerse->setValue(Verse);
}
