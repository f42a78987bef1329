// The document window's settings section, its project tree shown, hidden and
// sized, and the small button panels over the editor area.
#include "controls/Action.h"
#include "controls/ECCharButton.h"
#include "controls/ECPropertyView.h"
#include "platform/IniFile.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <set>

namespace {

// Also the stem for further windows: the second one open uses FFileEditor_1.
constexpr const char* BaseSection = "FFileEditor";
// The tree's width when the settings hold no LeftPanel value or there is no settings file.
constexpr int DesignTreeWidth = 252;

// One set for all document windows, created at the first call. ClaimSection adds to it and
// ReleaseSection takes names out.
std::set<std::string>& SectionsInUse()
{
    static std::set<std::string> names;
    return names;
}

// The 5-pixel bar over a docked strip: dragging it gives the strip below more
// or less of the editor area.
class TEditorSplitter : public QWidget {
public:
    // Below is a function, not a widget, because the strip under the bar changes as strips are
    // opened, closed or detached; it is asked again at each press and move.
    TEditorSplitter(QWidget* Parent, std::function<QWidget*()> Below) : QWidget(Parent), FBelow(std::move(Below))
    {
        setFixedHeight(5);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* Event) override
    {
        QWidget* below = FBelow();
        if (Event->button() != Qt::LeftButton || !below) return;
        // Global coordinates are used because the bar itself moves as the strip is resized; a
        // position relative to the bar would shift during the drag.
        FStartY = Event->globalPosition().toPoint().y();
        FStartHeight = below->height();
        FDragging = true;
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        QWidget* below = FBelow();
        if (!FDragging || !below) return;
        // The strip may take the parent's height less the bar and 30 pixels left for the editor: a
        // parent 400 high gives 400 - 5 - 30 = 365. In a very low window this stops at 0, so the
        // clamp below keeps a valid range.
        const int room = std::max(parentWidget()->height() - height() - 30, 0);
        // Moving up makes the strip taller: with a start height of 120, a drag from y 500 to 460
        // gives 160. The height is reckoned from the press, not from the last move, so no rounding
        // or clamping error adds up.
        below->setFixedHeight(
            std::clamp(FStartHeight - (Event->globalPosition().toPoint().y() - FStartY), 0, std::max(room, 0)));
    }
    void mouseReleaseEvent(QMouseEvent*) override { FDragging = false; }

private:
    std::function<QWidget*()> FBelow;
    bool FDragging = false;
    int FStartY = 0, FStartHeight = 0;
};

// Adds a 16-pixel button to the right of those already in the panel. The panel's "packed" property
// holds the next free x and reads as 0 while unset, so three buttons land at 0, 17 and 34 and the
// panel ends up 50 wide. The order of the calls is thus the order on screen.
TECCharButton* PanelButton(QWidget* Panel, const char* Name, const char* Hint, const QString& Face)
{
    auto* b = new TECCharButton(Panel);
    b->setObjectName(Name);
    b->setToolTip(Hint);
    b->SetFlat(true);
    b->SetCaption(Face);
    const int x = Panel->property("packed").toInt();
    b->setGeometry(x, 0, 16, 16);
    Panel->setProperty("packed", x + 17);
    Panel->resize(x + 16, 16);
    return b;
}

// The panel starts hidden, and Parent owns it, so it is deleted along with the parent.
QWidget* NewPanel(QWidget* Parent, const char* Name)
{
    auto* panel = new QWidget(Parent);
    panel->setObjectName(Name);
    panel->hide();
    return panel;
}

} // namespace

// Takes the lowest free name, so a window opened after another has closed picks up the settings
// that one left. With FFileEditor and FFileEditor_2 in use, the result is FFileEditor_1. Each
// claimed name must go back through ReleaseSection, or it stays taken until the program ends.
std::string TFFileEditor::ClaimSection()
{
    std::string name = BaseSection;
    for (int n = 1; SectionsInUse().count(name); ++n) name = std::string(BaseSection) + "_" + std::to_string(n);
    SectionsInUse().insert(name);
    return name;
}

void TFFileEditor::ReleaseSection(const std::string& Name) { SectionsInUse().erase(Name); }

// A hidden tree counts as 0 wide, and callers use that 0 to mean hidden. The splitter's first size
// is the tree's; the widget's own width serves while the splitter has no sizes.
int TFFileEditor::TreeWidth() const
{
    if (PVTracks->isHidden()) return 0;
    const QList<int> sizes = SLeft->sizes();
    return sizes.isEmpty() ? PVTracks->width() : sizes.front();
}

// Two widths are kept: LeftPanel is the width now, with 0 for a hidden tree, and LeftWidth is the
// one to go back to when the tree is shown again.
void TFFileEditor::ReadPanelSettings()
{
    TIniFile* ini = ProgramSettings();
    const int tree = ini ? ini->ReadInteger(FSection, "LeftPanel", DesignTreeWidth) : DesignTreeWidth;
    FLeftWidth = ini ? ini->ReadInteger(FSection, "LeftWidth", 0) : 0;
    // The splitter may make the tree as narrow as the user drags it.
    PVTracks->setMinimumWidth(1);
    PVTracks->setVisible(tree > 0);
    if (tree > 0) {
        SLeft->setSizes({tree, 1000});
        // Makes the opening width the one to return to, so that hiding and showing the tree
        // restores it.
        SetLeftWidth(tree);
    }
    SBHideInstruments->setVisible(tree != 0);
    SBShowInstruments->setVisible(tree == 0);
    FAttachedEditors = ini ? ini->ReadBool(FSection, "AttachedEditors", true) : true;
}

// Writes to the settings only on a change. The field is updated even when there is no settings
// file.
void TFFileEditor::SetLeftWidth(int Width)
{
    if (Width == FLeftWidth) return;
    FLeftWidth = Width;
    if (TIniFile* ini = ProgramSettings()) ini->WriteInteger(FSection, "LeftWidth", FLeftWidth);
}

void TFFileEditor::WriteLeftPanel()
{
    if (TIniFile* ini = ProgramSettings()) ini->WriteInteger(FSection, "LeftPanel", TreeWidth());
}

void TFFileEditor::SBHideInstrumentsClick()
{
    // Must come before the hide: once PVTracks is hidden, TreeWidth returns 0 and the width to
    // return to would be lost.
    SetLeftWidth(TreeWidth());
    PVTracks->hide();
    SBHideInstruments->hide();
    SBShowInstruments->show();
    // The 0 keeps the tree hidden the next time this section is read, while LeftWidth still holds
    // the former width.
    if (TIniFile* ini = ProgramSettings()) ini->WriteInteger(FSection, "LeftPanel", 0);
}

void TFFileEditor::SBShowInstrumentsClick()
{
    // A width that was never stored is 0, and a very narrow tree would be hard to see or grab, so
    // the tree comes back at least 30 wide.
    if (FLeftWidth < 30) SetLeftWidth(30);
    PVTracks->show();
    // The editor side gets what is left: 1200 - 252 - 5 = 943 for a 5-pixel handle. The lower
    // bound of 1 covers a splitter narrower than the tree.
    SLeft->setSizes({FLeftWidth, std::max(SLeft->width() - FLeftWidth - SLeft->handleWidth(), 1)});
    SBShowInstruments->hide();
    SBHideInstruments->show();
    if (TIniFile* ini = ProgramSettings()) ini->WriteInteger(FSection, "LeftPanel", FLeftWidth);
    ArrangeButtonPanels();
}

// Dragging the tree shut swaps the two buttons just as hiding it does. LeftWidth is left alone
// here, so the show button returns to the width stored before the drag.
void TFFileEditor::SLeftMoved()
{
    WriteLeftPanel();
    const bool shown = TreeWidth() != 0;
    SBHideInstruments->setVisible(shown);
    SBShowInstruments->setVisible(!shown);
}

// The strip panels and PSplit are tested for null, so this may run before BuildStripPanels has
// made them; PBottomHide, PLeftHide and PTopRight must already exist.
void TFFileEditor::ArrangeButtonPanels()
{
    // In the editor area's own coordinates: its left edge is 0.
    const int left = 4;
    PBottomHide->move(left, PEditor->height() - 16);
    PLeftHide->move(left, 4);
    // The four strip panels share this one spot to the right of PBottomHide, so they would cover
    // each other if shown together. PSplit stands 200 pixels further along to leave them room.
    const int strips = PBottomHide->x() + PBottomHide->width() + 4;
    for (QWidget* panel : {PPlayback, PVelocity, PEvent, PLyric})
        if (panel) panel->move(strips, PBottomHide->y());
    if (PSplit) PSplit->move(PBottomHide->x() + PBottomHide->width() + 200, PBottomHide->y());
    PTopRight->move(PEditor->width() - PTopRight->width(), 0);
    // Raised after being placed, so that the panels lie above the other children of the editor
    // area.
    for (QWidget* panel : {PBottomHide, PLeftHide, PTopRight, PVelocity, PPlayback, PEvent, PLyric, PSplit})
        if (panel) panel->raise();
}

// A button that does not exist counts as up. The two setters below likewise ignore a null button,
// so callers need not test for one.
bool TFFileEditor::IsDown(const TECCharButton* Button) { return Button && Button->Down(); }

void TFFileEditor::SetButtonDown(TECCharButton* Button, bool Down)
{
    if (Button) Button->SetDown(Down);
}

void TFFileEditor::EnableButton(TECCharButton* Button, bool Enabled)
{
    if (Button) Button->setEnabled(Enabled);
}

// Gives an empty string when the program module or the named action is missing.
std::string TFFileEditor::ActionCaption(const char* Name)
{
    TCustomAction* action = FProgramModule ? FProgramModule->Action(Name) : nullptr;
    return action ? action->Caption().toStdString() : std::string();
}

// The strips' panels ----------------------------------------------------------------------------

void TFFileEditor::BuildStripPanels()
{
    // The bar works on the first strip in FStrips that has no host of its own. With detached
    // editors, or none left in the window, it gets null and a press on the bar does nothing.
    SEditor = new TEditorSplitter(PEditor, [this]() -> QWidget* {
        for (QWidget* strip : FStrips)
            if (FAttachedEditors && !HostOf(strip)) return strip;
        return nullptr;
    });
    SEditor->setObjectName("SEditor");
    SEditor->hide();
    FEditorLayout->addWidget(SEditor);

    const QString window = QString::fromUtf8("\u29c9"), close = QString::fromUtf8("\u2715");
    PVelocity = NewPanel(PEditor, "PVelocity");
    SBIncVelocity = PanelButton(PVelocity, "SBIncVelocity", "Increment velocity", QString::fromUtf8("\u25b4"));
    SBDecVelocity = PanelButton(PVelocity, "SBDecVelocity", "Decrement velocity", QString::fromUtf8("\u25be"));
    SBAlignVelocity = PanelButton(PVelocity, "SBAlignVelocity", "Align velocity", QString::fromUtf8("\u2261"));
    SBUnttachVelocity = PanelButton(PVelocity, "SBUnttachVelocity", "Window", window);
    SBCloseVelocity = PanelButton(PVelocity, "SBCloseVelocity", "Close editor", close);

    PPlayback = NewPanel(PEditor, "PPlayback");
    SBIncSize = PanelButton(PPlayback, "SBIncSize", "Increment size", QString::fromUtf8("\u21a6"));
    SBDecSize = PanelButton(PPlayback, "SBDecSize", "Decrement size", QString::fromUtf8("\u21a4"));
    SBShiftRight = PanelButton(PPlayback, "SBShiftRight", "Shift right", QString::fromUtf8("\u25b8"));
    SBShiftLeft = PanelButton(PPlayback, "SBShiftLeft", "Shift left", QString::fromUtf8("\u25c2"));
    SBUnttachPlayback = PanelButton(PPlayback, "SBUnttachPlayback", "Window", window);
    SBClosePlayback = PanelButton(PPlayback, "SBClosePlayback", "Close editor", close);

    PEvent = NewPanel(PEditor, "PEvent");
    CBAddEvent = PanelButton(PEvent, "CBAddEvent", "Add event", "+");
    CBEditEvent = PanelButton(PEvent, "CBEditEvent", "Edit event", QString::fromUtf8("\u270e"));
    CBDeleteEvent = PanelButton(PEvent, "CBDeleteEvent", "Delete event", QString::fromUtf8("\u00d7"));
    SBUnttachEvent = PanelButton(PEvent, "SBUnttachEvent", "Window", window);
    SBCloseEvent = PanelButton(PEvent, "SBCloseEvent", "Close editor", close);
    CBEditEvent->setEnabled(false);
    CBDeleteEvent->setEnabled(false);

    PLyric = NewPanel(PEditor, "PLyric");
    UDVerse = new QSpinBox(PLyric);
    UDVerse->setObjectName("UDVerse");
    // QSpinBox creates its inner line edit itself, so the search finds one here.
    UDVerse->findChild<QLineEdit*>()->setObjectName("EVerse");
    UDVerse->setRange(1, 16);
    UDVerse->setValue(1);
    UDVerse->setToolTip("Verse");
    UDVerse->setFocusPolicy(Qt::ClickFocus);
    UDVerse->setGeometry(0, 0, UDVerse->sizeHint().width(), 16);
    // The spin box is not made by PanelButton, so its room is entered by hand. With a width of 40
    // the next button starts at 41, the one after at 58, and the panel becomes 74 wide.
    PLyric->setProperty("packed", UDVerse->width() + 1);
    CBUnttachLyric = PanelButton(PLyric, "CBUnttachLyric", "Window", window);
    CBCloseLyric = PanelButton(PLyric, "CBCloseLyric", "Close editor", close);
    // Connected after the range and value are set, so that setting up the box does not refresh the
    // lyric strips.
    connect(UDVerse, &QSpinBox::valueChanged, this, [this](int) { RefreshLyricStrips(); });

    PSplit = NewPanel(PEditor, "PSplit");
    SBUnttachSplit = PanelButton(PSplit, "SBUnttachSplit", "Window", window);
    CBCloseSplit = PanelButton(PSplit, "CBCloseSplit", "Close editor", close);

    // All five window buttons do the same thing: detaching is one setting for the document window,
    // not one for each strip.
    for (TECCharButton* b : {SBUnttachVelocity, SBUnttachPlayback, SBUnttachEvent, CBUnttachLyric, SBUnttachSplit})
        b->SetOnClick([this](TObject*) { SetAttachedEditors(false); });
    SBCloseVelocity->SetOnClick([this](TObject*) { ToggleVelocityStrip(); });
    SBClosePlayback->SetOnClick([this](TObject*) { TogglePlaybackStrip(); });
    SBCloseEvent->SetOnClick([this](TObject*) { ToggleEventStrip(); });
    CBCloseLyric->SetOnClick([this](TObject*) { ToggleLyricStrip(); });
    CBCloseSplit->SetOnClick([this](TObject*) { ToggleSecondView(); });

    SBIncVelocity->SetOnClick([this](TObject*) { SBIncVelocityClick(); });
    SBDecVelocity->SetOnClick([this](TObject*) { SBDecVelocityClick(); });
    SBAlignVelocity->SetOnClick([this](TObject*) { SBAlignVelocityClick(); });
    // The two velocity buttons have press and release handlers besides the click, unlike the other
    // buttons here; both releases end in SBVelocityMouseUp.
    SBIncVelocity->OnMouseDown = [this](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        SBIncVelocityMouseDown();
    };
    SBDecVelocity->OnMouseDown = [this](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        SBDecVelocityMouseDown();
    };
    SBIncVelocity->OnMouseUp = [this](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        SBVelocityMouseUp();
    };
    SBDecVelocity->OnMouseUp = SBIncVelocity->OnMouseUp;
    SBIncSize->SetOnClick([this](TObject*) { SBIncSizeClick(); });
    SBDecSize->SetOnClick([this](TObject*) { SBDecSizeClick(); });
    SBShiftRight->SetOnClick([this](TObject*) { SBShiftRightClick(); });
    SBShiftLeft->SetOnClick([this](TObject*) { SBShiftLeftClick(); });
    CBAddEvent->SetOnClick([this](TObject*) { CBAddEventClick(); });
    CBEditEvent->SetOnClick([this](TObject*) { CBEditEventClick(); });
    CBDeleteEvent->SetOnClick([this](TObject*) { CBDeleteEventClick(); });

    // Only set up here, not started. While it runs, TClickTimer is called about every 100 ms, and
    // the window owns the timer.
    TClick = new QTimer(this);
    TClick->setInterval(100);
    connect(TClick, &QTimer::timeout, this, [this] { TClickTimer(); });
}
