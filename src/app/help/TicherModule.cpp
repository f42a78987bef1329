// The lesson player: the script reader, the steps, the pointer's moves and
// the end of a lesson.

#include "help/TicherModule.h"

#include "help/MarkupView.h"
#include "help/ShowModule.h"

#include "controls/ECCharButton.h"
#include "controls/ECMenu.h"
#include "controls/ECMenuComponent.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "controls/SpeedButton.h"
#include "libraries/ECFrameEditor.h"
#include "libraries/ECGuitar.h"
#include "platform/CaseFold.h"
#include "platform/FormatSettings.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace TicherModule;

namespace {

// RunScript looks for the Inside codes along the whole chain of outer levels, not just at the
// direct parent, so "name" is accepted at any depth below a "control" or a "button".
struct TKeywordRow {
    const char* Name;
    std::vector<int> Inside; // one of these at an outer level; empty: anywhere
};

// A row's position is its TKeyword code: FindKeyword returns the index and RunScript indexes the
// table with it, so a row and its enum value must be added or moved together. "moveto" is row 8,
// as kwMoveTo is 8. Row 0 stands for an unknown name.
const std::array<TKeywordRow, 44>& Keywords()
{
    static const std::array<TKeywordRow, 44> rows{{
        {"", {}},
        {"xml", {}},
        {"name", {kwControl, kwButton}},
        {"time", {kwMoveTo, kwClick, kwDown, kwUp, kwShow, kwType, kwWait}},
        {"x", {kwOffset, kwControl}},
        {"y", {kwOffset, kwControl}},
        {"index", {kwControl, kwClick}},
        {"button", {kwControl, kwClick, kwMoveTo}},
        {"moveto", {}},
        {"control", {kwMoveTo}},
        {"click", {}},
        {"doubleclick", {}},
        {"down", {}},
        {"up", {}},
        {"type", {}},
        {"press", {}},
        {"help", {}},
        {"show", {}},
        {"wait", {}},
        {"window", {}},
        {"state", {kwClick, kwShow}},
        {"n", {}},
        {"offset", {kwMoveTo}},
        {"position", {kwMoveTo}},
        {"createnew", {}},
        {"measure", {kwControl}},
        {"dole", {kwControl}},
        {"height", {kwControl}},
        {"page", {kwControl}},
        {"piece", {kwControl}},
        {"part", {kwControl}},
        {"staff", {kwControl}},
        {"string", {}},
        {"fret", {}},
        {"octave", {}},
        {"note", {}},
        {"tone", {}},
        {"rule", {kwControl}},
        {"kind", {kwCreateNew}},
        {"tmpfile", {}},
        {"ok", {}},
        {"context", {}},
        {"exit", {}},
        {"scroll", {kwControl}},
    }};
    return rows;
}

// Keywords whose value the script reader takes.
bool TakesValue(int Code)
{
    // Keywords left out of this list, such as kwControl, kwMoveTo and kwClick, let their text pass
    // on to an enclosing keyword that is in it.
    switch (Code) {
    case kwName:
    case kwTime:
    case kwX:
    case kwY:
    case kwIndex:
    case kwButton:
    case kwType:
    case kwPress:
    case kwHelp:
    case kwShow:
    case kwWindow:
    case kwState:
    case kwCreateNew:
    case kwMeasure:
    case kwDole:
    case kwHeight:
    case kwPage:
    case kwPiece:
    case kwPart:
    case kwStaff:
    case kwString:
    case kwFret:
    case kwOctave:
    case kwNote:
    case kwTone:
    case kwRule:
    case kwKind:
    case kwTmpFile:
    case kwContext:
    case kwScroll: return true;
    default: return false;
    }
}

// Empty or unreadable text gives 0 and no error. For a coordinate that equals a missing value, but
// an index is -1 when missing, so unreadable text there selects the first item.
int Number(const std::string& Text) { return StrToIntDef(Trim(Text), 0); }

// The pointer in a test-free program: QCursor's, and the system's clock.
class TScreenHost : public TLessonHost {
public:
    TPoint PointerPos() override
    {
        const QPoint p = QCursor::pos();
        return {p.x(), p.y()};
    }
    void SetPointerPos(const TPoint& P) override { QCursor::setPos(P.X, P.Y); }
    uint32_t TickCount() override
    {
        using namespace std::chrono;
        // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Two counts
        // therefore have to be compared by unsigned subtraction, not by size.
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void Wait(TTicherThread& Lesson, int Milliseconds) override { Lesson.Pause(Milliseconds); }
};

QPoint ToQ(const TPoint& P) { return {P.X, P.Y}; }
TPoint FromQ(const QPoint& P) { return {P.x(), P.y()}; }

// The control that shows a menu item: its parent's open list, or the menu bar of a root item.
QWidget* MenuControlOf(const TECMenuItem* Item)
{
    // A menu item is no widget, so a pointer position or a mouse event needs the widget that draws
    // it. The result is null for an item without a parent, and for an item in a submenu whose list
    // is closed.
    const TECMenuItem* parent = Item ? Item->Parent() : nullptr;
    if (!parent) return nullptr;
    if (parent->Window()) return parent->Window();
    if (!parent->Parent() && parent->Menu()) return qobject_cast<QWidget*>(parent->Menu()->MenuObject());
    return nullptr;
}

// A form's component by name: its children, the first shown one first.
QObject* ChildByName(QWidget* Form, const std::string& Name)
{
    if (!Form) return nullptr;
    if (TProgramServices* main = ProgramServices())
        if (QObject* found = main->FindFormComponent(Form, Name)) return found;
    return nullptr;
}

} // namespace

std::unique_ptr<TLessonHost> NewScreenLessonHost() { return std::make_unique<TScreenHost>(); }

int TicherModule::FindKeyword(const std::string& Name)
{
    const auto& rows = Keywords();
    // Row 0 is skipped because its name is empty; an empty or unknown name ends at the 0 below.
    for (size_t i = 1; i < rows.size(); ++i)
        if (AnsiSameText(Name, rows[i].Name)) return static_cast<int>(i);
    return 0;
}

std::string TicherModule::TeacherFolder() { return Paths::ProgramDir() + "Teacher/"; }

std::string TicherModule::LessonHelpFile(const std::string& Folder, const std::string& Name,
                                         const std::string& Language)
{
    return BrevantInterface::LanguageFile(Folder, Name, Language, ".xcf");
}

// Step parameters, reset after every step.
struct TTicherThread::TParams {
    // Index -1 means that no item was asked for, which ControlPoint tells apart from item 0 for
    // menus and trees.
    int X = 0, Y = 0, Index = -1, MoveTarget = mtNone;
    int Piece = 0, Part = 0, Staff = 0, Measure = 0, Dole = 0, Height = 0;
    std::string Page;
    int String = 0, Fret = 0, Octave = 5, Note = 0, Tone = 0;
    std::string Rule, Context, Scroll;
};

TTicherThread::TTicherThread(QWidget* MainWindow, TProgramServices* Main, const std::string& Language,
                             const std::string& ScriptFile, std::unique_ptr<TLessonHost> Host)
    : TWindowThread(MainWindow),
      FMainWindow(MainWindow),
      FMain(Main),
      FScriptFile(ScriptFile),
      FLanguage(Language),
      FParams(std::make_unique<TParams>()),
      FHost(Host ? std::move(Host) : NewScreenLessonHost())
{
    // The handler has to be in place before Start, since a short script may end at once. It
    // deletes the object, so a lesson must be made with new, and pointers to it are dead after the
    // handler has run.
    SetOnTerminate([this] {
        Finished();
        delete this;
    });
    Start();
}

TTicherThread::~TTicherThread()
{
    End();
    if (FMain) FMain->LessonGone(this);
}

std::string TTicherThread::PictureFile() const { return FPictureFile; }

void TTicherThread::Execute() { RunScript(); }

// Called from the terminate handler just before the object is deleted, so the host and the start
// pointer that RunScript saved can still be used.
void TTicherThread::Finished()
{
    if (TFShowModule* step = TFShowModule::Instance()) step->close();
    if (FMain) FMain->LessonEnded(this);
    FHost->SetPointerPos(FStartPointer);
    // Takes one cursor off Qt's override stack and does nothing when the stack is empty.
    QApplication::restoreOverrideCursor();
    if (FMainWindow) FMainWindow->unsetCursor();
}

// The target, its form, the typed text, the help name, the last move target and the drag state are
// left alone on purpose of the step order: a click or a type step acts on what an earlier "moveto"
// found, and a "show" without a "help" uses the last one named.
void TTicherThread::ResetStep()
{
    *FParams = TParams();
    FTime = 0;
    FModal = FStop = false;
    FStepText.clear();
    FButton.clear();
    FScoreKind = 0;
    FAction = acNone;
}

void TTicherThread::RunScript()
{
    // 1: the pointer remembered, the script read, the next new document's name.
    OnWindow([this] {
        FStartPointer = FHost->PointerPos();
        if (FMain) FMain->SetLessonDocumentName("SampleForm");
    });
    // The whole script is tokenised and its stream destroyed before the first step runs, so a long
    // lesson works from memory.
    std::vector<TECXMLToken> tokens;
    {
        TFileStream stream(FScriptFile, fmOpenRead);
        int32_t depth = 0;
        ECXMLHelp::TokenizeMarkup(stream, 10000000, 0, depth, tokens);
    }
    // 2: one keyword per level.
    std::vector<int> codes;
    // A level outside the list reads as 0, the code of an unknown keyword, so callers need no
    // range check.
    auto codeAt = [&](int Level) { return Level >= 0 && Level < static_cast<int>(codes.size()) ? codes[Level] : 0; };
    auto encloses = [&](int Level, const std::vector<int>& Wanted) {
        // The search starts one level out, so a keyword never counts as enclosing itself.
        for (int l = Level - 1; l >= 0; --l)
            for (int w : Wanted)
                if (codeAt(l) == w) return true;
        return false;
    };
    ResetStep();
    int previous = -1;
    for (const TECXMLToken& token : tokens) {
        // For tokens at levels 0, 1, 2, 3, 1, the first 1 runs nothing because the level before it
        // was 0. The second 1 follows a 3, so the step gathered so far runs before the new element
        // is applied. No element follows the last step, which is why ExecuteStep is called once
        // more after the loop.
        const int level = token.Level;
        // a: a step ends where the next element inside the root begins.
        if (level < 2 && previous >= level) ExecuteStep();
        previous = level;
        if (static_cast<int>(codes.size()) <= level) codes.resize(static_cast<size_t>(level) + 1, 0);
        if (token.Kind == tkElement || token.Kind == tkAttribute || token.Kind == tkEmpty) {
            // b: the keyword, where it may stand.
            const int code = FindKeyword(token.Text);
            // "ok" is a complete step by itself: it sets the action and leaves the code of its
            // level untouched.
            if (code == kwOk) {
                FAction = acOk;
            } else if (Keywords()[static_cast<size_t>(code)].Inside.empty() ||
                       encloses(level, Keywords()[static_cast<size_t>(code)].Inside)) {
                // An unknown name arrives here with code 0, whose row has no Inside limit. That
                // clears the level, so values below it are not given to an earlier sibling's
                // keyword.
                codes[static_cast<size_t>(level)] = code;
                ApplyElement(code, level > 0 ? codeAt(level - 1) : 0);
            }
        } else if (token.Kind == tkValue) {
            // c: the value goes to the nearest enclosing keyword that takes one.
            for (int l = level - 1; l >= 0; --l) {
                const int code = codeAt(l);
                if (!TakesValue(code)) continue;
                // These three count only below a "control"; elsewhere the search goes on outwards
                // for another keyword that takes the value.
                if (code == kwPiece || code == kwPart || code == kwStaff) {
                    if (encloses(l, {kwControl})) {
                        ApplyValue(code, token.Text);
                        break;
                    }
                    continue;
                }
                ApplyValue(code, token.Text);
                // A value of these three is stored and also handed on to the next outer keyword
                // that takes one. Text in a "context" inside a "show" sets both the context and
                // the step's text.
                if (code != kwTmpFile && code != kwContext && code != kwScroll) break;
            }
        }
        // d
        if (Stopped()) break;
    }
    // 4
    ExecuteStep();
}

// Sets only the kind of step and of move target; the values arrive later through ApplyValue. When
// several action keywords stand in one step, the last one read decides.
void TTicherThread::ApplyElement(int Code, int Outer)
{
    switch (Code) {
    case kwMoveTo: FAction = acMove; break;
    case kwClick: FAction = acClick; break;
    case kwDoubleClick: FAction = acDoubleClick; break;
    case kwDown: FAction = acDown; break;
    case kwUp: FAction = acUp; break;
    case kwType: FAction = acType; break;
    case kwPress: FAction = acPress; break;
    case kwShow: FAction = acShow; break;
    case kwWait: FAction = acWait; break;
    case kwWindow: FAction = acWindow; break;
    case kwN: FAction = acComment; break;
    case kwCreateNew: FAction = acCreateNew; break;
    case kwExit: FAction = acExit; break;
    case kwControl: FParams->MoveTarget = mtControl; break;
    case kwOffset: FParams->MoveTarget = mtOffset; break;
    case kwPosition: FParams->MoveTarget = mtPosition; break;
    case kwButton:
        // Directly under "moveto" a button means one in a window's caption. Under "control" or
        // "click" the keyword only supplies FButton and must not replace the move target.
        if (Outer == kwMoveTo) FParams->MoveTarget = mtCaptionButton;
        break;
    default: break;
    }
}

void TTicherThread::ApplyValue(int Code, const std::string& Raw)
{
    const std::string text = Trim(Raw);
    TParams& p = *FParams;
    switch (Code) {
    // The name is resolved while the script is being read, before the step runs. The move target
    // must be known by then, because ResolveName chooses its meaning by it.
    case kwName: ResolveName(text); break;
    case kwTime: FTime = Number(text); break;
    case kwX: p.X = Number(text); break;
    case kwY: p.Y = Number(text); break;
    case kwIndex: p.Index = Number(text); break;
    case kwButton: FButton = text; break;
    case kwType:
    case kwPress: FTypedText = text; break;
    case kwHelp: FHelpName = text; break;
    case kwShow:
    case kwWindow:
    case kwCreateNew: FStepText = text; break;
    case kwState:
        // Both words are searched for separately and with exact letter case, so "modal stop" sets
        // both flags.
        FModal = text.find("modal") != std::string::npos;
        FStop = text.find("stop") != std::string::npos;
        break;
    case kwMeasure: p.Measure = Number(text); break;
    case kwDole: p.Dole = Number(text); break;
    case kwHeight: p.Height = Number(text); break;
    // The page name is kept untrimmed, unlike the other texts, so that spaces at its ends still
    // count when the tab is looked up.
    case kwPage: p.Page = Raw; break;
    case kwPiece: p.Piece = Number(text); break;
    case kwPart: p.Part = Number(text); break;
    case kwStaff: p.Staff = Number(text); break;
    case kwString: p.String = Number(text); break;
    case kwFret: p.Fret = Number(text); break;
    case kwOctave: p.Octave = Number(text); break;
    case kwNote: p.Note = Number(text); break;
    case kwTone: p.Tone = Number(text); break;
    case kwRule: p.Rule = text; break;
    case kwKind:
        if (AnsiSameText(text, "normal"))
            FScoreKind = 0;
        else if (AnsiSameText(text, "drum"))
            FScoreKind = 10;
        else if (AnsiSameText(text, "tabulature"))
            FScoreKind = 20;
        break;
    case kwTmpFile: FPictureFile = text; break;
    case kwContext: p.Context = text; break;
    case kwScroll: p.Scroll = text; break;
    default: break;
    }
}

// The first dot parts the form from the component: "A.B" looks for B in form A, while plain "B" is
// looked for in the active window. For a caption button the second part is the button, such as
// "Close".
void TTicherThread::ResolveName(const std::string& Value)
{
    const size_t dot = Value.find('.');
    const std::string form = dot == std::string::npos ? std::string() : Value.substr(0, dot);
    const std::string name = dot == std::string::npos ? Value : Value.substr(dot + 1, 1000);
    if (FParams->MoveTarget == mtCaptionButton) {
        // A caption button of a form: no component, the form and the button.
        FButton = name;
        OnWindow([&] {
            FTarget = nullptr;
            // Without a dot the form found earlier stays the target, so only the button changes.
            if (dot != std::string::npos) FTargetForm = FMain ? FMain->FindFormByName(form) : nullptr;
        });
        return;
    }
    OnWindow([&] {
        QWidget* owner = nullptr;
        if (dot == std::string::npos)
            owner = QApplication::activeWindow();
        else if (FMain)
            owner = FMain->FindFormByName(form);
        // With no such form the previous target is kept; a form without the component sets the
        // target to null instead.
        if (!owner) return;
        FTarget = ChildByName(owner, name);
    });
}

void TTicherThread::ExecuteStep()
{
    const TParams& p = *FParams;
    // A step without a context runs everywhere; one with a context runs only if its text contains
    // this name. A skipped step is still reset below, so nothing of it leaks into the next one.
    if (p.Context.empty() || p.Context.find("Brevant") != std::string::npos) {
        switch (FAction) {
        case acMove: MoveStep(); break;
        case acClick: ButtonStep(true, true); break;
        case acDown: ButtonStep(true, false); break;
        case acUp: ButtonStep(false, true); break;
        case acPress: PressStep(); break;
        case acType: TypeStep(); break;
        case acShow: ShowStep(); break;
        // A "wait" without a time, or with one below 1, lasts a second.
        case acWait: FHost->Wait(*this, FTime < 1 ? 1000 : FTime); break;
        case acWindow: WindowStep(); break;
        case acCreateNew: {
            const std::string name = FStepText;
            const int kind = FScoreKind;
            OnWindow([&] {
                if (FMain) FMain->OpenLessonScore(name, kind);
            });
            break;
        }
        case acOk:
            OnWindow([] {
                // The close is queued, so it happens from the event loop after this work has
                // returned, and the lesson thread is not held up by what closing sets off.
                if (QWidget* active = QApplication::activeWindow())
                    QMetaObject::invokeMethod(active, "close", Qt::QueuedConnection);
            });
            break;
        case acExit: Stop(); break;
        default: break;
        }
    }
    ResetStep();
}

// ---- Pointer moves ----

namespace {

// The point of a control for a move, in its client coordinates; Control may
// change to the widget that shows the point (a menu item's menu), Target to a scroll bar.
bool ControlPoint(QPointer<QObject>& Target, const TPointQuery& Q, QWidget*& Control, TPoint& Point)
{
    Control = qobject_cast<QWidget*>(Target.data());
    auto centre = [](const QRect& R) { return TPoint{(R.left() + R.right() + 1) / 2, (R.top() + R.bottom() + 1) / 2}; };
    // Menu items come first because they are no widgets: the cast above gives null for them, and
    // the visibility test further down would reject them.
    if (auto* item = qobject_cast<TECMenuItem*>(Target.data())) {
        if (Q.Index >= 0 && Q.Index < item->Count()) {
            item = item->GetItem(Q.Index);
            // The target moves to the chosen child as well, so the click that follows goes to the
            // same item as the pointer.
            Target = item;
        }
        Control = MenuControlOf(item);
        if (!Control) return false;
        const TRect r = item->ItemRect();
        // The item's rectangle ignores the scrolling of its parent's list, so the scroll position
        // is taken off its height on the screen.
        const int scroll = item->Parent() ? item->Parent()->ScrollPosition() : 0;
        Point = AnsiSameText(Q.Button, "DropDown") ? TPoint{r.Right - 4, (r.Top + r.Bottom) / 2 - scroll}
                                                   : TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 - scroll};
        return true;
    }
    if (!Control || !Control->isVisible()) return false;
    const int w = Control->width(), h = Control->height();
    if (auto* list = qobject_cast<QListView*>(Control)) {
        const QModelIndex index = list->model() ? list->model()->index(std::max(Q.Index, 0), 0) : QModelIndex();
        // visualRect answers in viewport coordinates, and the shift turns them into the list's
        // own. QRect's bottom is the last row inside, hence the 1 in the middle: top 20 and bottom
        // 39 give 30.
        const QRect r = list->visualRect(index).translated(list->viewport()->pos());
        Point = {w / 2, (r.top() + r.bottom() + 1) / 2};
        return true;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(Control)) {
        QTreeWidgetItem* node = nullptr;
        int n = 0;
        // Index counts the nodes in the iterator's order, parents before their children, with the
        // children of closed nodes included.
        for (QTreeWidgetItemIterator it(tree); *it; ++it, ++n)
            if (n == Q.Index) node = *it;
        QRect r = tree->rect();
        if (Q.Index >= 0 && node) {
            r = tree->visualItemRect(node).translated(tree->viewport()->pos());
            // "extract" starts the rectangle at the tree's left edge, so the point lies 10 pixels
            // from that edge rather than 10 pixels into the node.
            if (AnsiSameText(Q.Button, "extract")) r = QRect(0, r.top(), w, r.height());
        }
        Point = {r.left() + 10, (r.top() + r.bottom() + 1) / 2};
        return true;
    }
    if (auto* pages = dynamic_cast<TECPageControl*>(Control)) {
        TRect r{0, 0, w, h};
        // Without a page name the rectangle stays the whole control, and the pointer goes to its
        // middle.
        if (!Q.Page.empty()) pages->GetTabRectByName(Q.Page, r);
        Point = {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
        return true;
    }
    QObject* bar = nullptr;
    if (ScoreViewPoint(Control, Q, Point, bar)) {
        // The scroll bar becomes the target so that the next press is sent to it instead of the
        // score view.
        if (bar) Target = bar;
        return true;
    }
    if (TProgramServices* main = ProgramServices())
        if (main->MusicKeyboardPoint(Control, Q.Octave, Q.Note, Q.Tone, Q.Height != 0, Point)) return true;
    if (auto* frame = dynamic_cast<TECFrameEditor*>(Control)) {
        Point = frame->GetFretPoint(Q.String, Q.Fret);
        return true;
    }
    if (auto* guitar = dynamic_cast<TECGuitar*>(Control)) {
        Point = guitar->GetFretPoint(Q.String, Q.Fret);
        return true;
    }
    if (dynamic_cast<TECCharButton*>(Control) || qobject_cast<QComboBox*>(Control)) {
        Point = AnsiSameText(Q.Button, "DropDown") ? TPoint{w - 6, h / 2} : TPoint{w / 2, h / 2};
        return true;
    }
    if (qobject_cast<QAbstractSpinBox*>(Control) || dynamic_cast<TUpDown*>(Control)) {
        // The arrows lie one above the other, so a quarter of the height is the upper one: with h
        // 20, "Down" aims at 15 and anything else at 5.
        Point = AnsiSameText(Q.Button, "Down") ? TPoint{w / 2, h * 3 / 4} : TPoint{w / 2, h / 4};
        return true;
    }
    Point = {w / 2, h / 2};
    return true;
}

} // namespace

void TTicherThread::MoveStep()
{
    const TParams& p = *FParams;
    TPoint target;
    switch (p.MoveTarget) {
    case mtControl: {
        bool found = false;
        TPointQuery q;
        q.Index = p.Index;
        q.Button = FButton;
        q.Page = p.Page;
        q.Rule = p.Rule;
        q.Scroll = p.Scroll;
        q.Piece = p.Piece, q.Part = p.Part, q.Staff = p.Staff, q.Measure = p.Measure, q.Dole = p.Dole;
        q.Height = p.Height, q.String = p.String, q.Fret = p.Fret, q.Octave = p.Octave, q.Note = p.Note;
        q.Tone = p.Tone, q.X = p.X, q.Y = p.Y;
        OnWindow([&] {
            QWidget* control = nullptr;
            TPoint point;
            // The pointer is read here rather than with the other fields because the host's
            // pointer calls belong on the window thread.
            q.Pointer = FHost->PointerPos();
            // FTarget is passed by reference, since ControlPoint may replace it. A missing or
            // hidden control leaves found false; the step is then dropped, and the pointer and
            // FLastMoveTarget stay as they were.
            if (!FTarget || !ControlPoint(FTarget, q, control, point) || !control) return;
            const QPoint screen = control->mapToGlobal(ToQ(point));
            // The script's x and y shift the point found: a point at 350, 210 on the screen with x
            // 5 becomes 355, 210.
            target = {screen.x() + p.X, screen.y() + p.Y};
            found = true;
        });
        if (!found) return;
        break;
    }
    case mtOffset: {
        OnWindow([&] { target = FHost->PointerPos(); });
        target.X += p.X;
        target.Y += p.Y;
        break;
    }
    case mtCaptionButton: {
        bool found = false;
        OnWindow([&] {
            QWidget* form = FTargetForm;
            if (!form) return;
            // The frame's geometry is needed because it includes the caption, which the client
            // area does not. With left 100 and width 400, "Close" aims at x 490 and "Move" at x
            // 300.
            const QRect g = form->frameGeometry();
            if (FButton == "Close") {
                target = {g.left() + g.width() - 10, g.top() + 10};
                found = true;
            } else if (FButton == "Move") {
                target = {g.left() + g.width() / 2, g.top() + 10};
                // 1 means that the pointer aims at the caption. A "down" step raises it to 2, and
                // from then on MovePointer carries FDragForm along.
                FWindowDrag = 1;
                FDragForm = form;
                found = true;
            }
        });
        if (!found) return;
        break;
    }
    default: FLastMoveTarget = p.MoveTarget; return;
    }
    MovePointer(target);
    FLastMoveTarget = p.MoveTarget;
}

void TTicherThread::MovePointer(const TPoint& Target)
{
    // Below 10 ms there is no step to take: the pointer jumps.
    if (FTime < 10) {
        OnWindow([&] { FHost->SetPointerPos(Target); });
        return;
    }
    // The number of steps, one for each 10 ms of the step's time; it is at least 1 here, so the
    // division below is defined.
    int n = FTime / 10;
    TPoint current;
    OnWindow([&] { current = FHost->PointerPos(); });
    // The loop ends within 2 pixels of the target on both axes, so the pointer may rest slightly
    // beside it. At the latest when n reaches 1, a step covers the whole remaining distance.
    while (std::abs(Target.X - current.X) > 2 || std::abs(Target.Y - current.Y) > 2) {
        const uint32_t start = FHost->TickCount();
        // Dividing what is left by the steps left keeps the speed even and makes up for rounding:
        // 100 pixels in 50 ms go 100/5, 80/4, 60/3, each 20.
        const TPoint step{(Target.X - current.X) / n, (Target.Y - current.Y) / n};
        // The position is kept here and not read back from the screen, so a user moving the mouse
        // does not bend the path.
        current.X += step.X;
        current.Y += step.Y;
        const bool drag = FWindowDrag == 2;
        if (!OnWindow([&] {
                FHost->SetPointerPos(current);
                if (drag && FDragForm) FDragForm->move(FDragForm->pos() + QPoint(step.X, step.Y));
            }))
            return;
        FHost->Wait(*this, 10 + static_cast<int>(FHost->TickCount() - start));
        if (n > 1) --n;
    }
}

// ---- Clicks, keys and texts ----

void TTicherThread::ButtonStep(bool Down, bool Up)
{
    const bool caption = FLastMoveTarget == mtCaptionButton;
    const bool right = AnsiSameText(FButton, "right");
    // A "modal" state marks a click that opens a dialog. Such events are posted, because a sent
    // one would return only when the dialog closes, and the lesson could not go on inside it.
    const bool post = FModal;
    // Guarded, because the press may destroy the control before the release is sent; the release
    // then finds null and does nothing.
    QPointer<QWidget> control;
    OnWindow([&] {
        if (caption) {
            control = FTargetForm;
        } else if (auto* item = qobject_cast<TECMenuItem*>(FTarget.data())) {
            control = MenuControlOf(item);
        } else {
            control = qobject_cast<QWidget*>(FTarget.data());
        }
        FWindowControl = control;
    });
    auto send = [&](bool Press) {
        OnWindow([&] {
            QWidget* c = control;
            if (!c || !c->isVisible()) return;
            const QPoint global = ToQ(FHost->PointerPos());
            const QPoint local = c->mapFromGlobal(global);
            const Qt::MouseButton button = right && !caption ? Qt::RightButton : Qt::LeftButton;
            // Qt expects the buttons still held after the event, so a release reports none.
            auto* event = new QMouseEvent(Press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local, global,
                                          button, Press ? button : Qt::NoButton, Qt::NoModifier);
            if (post) {
                // postEvent takes ownership of the event, so it is deleted only on the other
                // branch, where sendEvent leaves it to the caller.
                QCoreApplication::postEvent(c, event);
            } else {
                QCoreApplication::sendEvent(c, event);
                delete event;
                QCoreApplication::processEvents();
            }
        });
    };
    if (Down) {
        send(true);
        // In a full click the time passes between press and release. An "up" alone waits after its
        // release, and the test on Down there keeps a click from waiting twice.
        if (FTime > 0) FHost->Wait(*this, FTime);
        FHeldButtons |= 1;
        if (!Up && caption && FWindowDrag == 1) FWindowDrag = 2;
    }
    if (Up) {
        send(false);
        if (!Down && FTime > 0) FHost->Wait(*this, FTime);
        FHeldButtons &= ~1;
        if (!Down && caption) FWindowDrag = 0;
    }
}

void TTicherThread::PressStep()
{
    if (!AnsiSameText(FTypedText, "Esc")) return;
    OnWindow([&] {
        auto* control = qobject_cast<QWidget*>(FTarget.data());
        if (!control || !control->isVisible()) return;
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &event);
    });
}

void TTicherThread::TypeStep()
{
    const QString text = QString::fromStdString(Text::AnsiToUtf8(FTypedText));
    if (text.isEmpty()) return;
    // One key event for each character, each in its own visit to the window thread, so the window
    // can work between them.
    for (const QChar c : text) {
        const uint32_t start = FHost->TickCount();
        bool shown = false;
        OnWindow([&] {
            auto* control = qobject_cast<QWidget*>(FTarget.data());
            if (!control || !control->isVisible()) return;
            shown = true;
            // The key code is 0 and the character travels as the event's text, so this reaches
            // controls that insert the text and not those that look at key codes.
            QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(control, &event);
        });
        // Ends the typing when the control has gone or is hidden, and also when the lesson ended
        // before the work could run.
        if (!shown) return;
        if (FTime > 0) {
            // The step's time is meant for the whole text: 1000 ms for five characters gives each
            // a share of 200.
            FHost->Wait(*this, FTime / static_cast<int>(text.size()) + static_cast<int>(FHost->TickCount() - start));
            OnWindow([] { QCoreApplication::processEvents(); });
        }
    }
}

// ---- The step window ----

void TTicherThread::ShowStep()
{
    const std::string topic = FStepText;
    const bool modal = FModal, stop = FStop;
    const int time = FTime;
    bool cancelled = false;
    OnWindow([&] {
        QWidget* before = QApplication::activeWindow();
        TFShowModule* step = TFShowModule::Instance(true);
        const std::string folder = TeacherFolder();
        const std::string file = LessonHelpFile(folder, FHelpName, FLanguage);
        step->HShow->BeginUpdate();
        step->HShow->SetFileName(file);
        step->HShow->ClearTopics();
        step->HShow->AddTopic(topic);
        step->HShow->EndUpdate();
        // The deadline is set before the window appears, so CloseStepWhenDue cannot close the new
        // step by the previous one's time. A step without a time gets a second.
        FStepDeadline = static_cast<int64_t>(FHost->TickCount() + static_cast<uint32_t>(time > 0 ? time : 1000));
        // "stop" waits whatever the user chose; "modal" waits only while continuing without a stop
        // is off.
        const bool waits = stop || (modal && !(FMain && FMain->ContinueWithoutStop()));
        if (waits) {
            // A plain step may still be on the screen; it is closed first so that the modal
            // showing starts from a hidden window.
            if (step->isVisible()) step->close();
            step->SetForm(modal, stop);
            // The lesson thread stays inside OnWindow until the user answers. Cancel ends the
            // lesson for a modal step, but a "stop" step offers no Next, so its Stop button does
            // not count as a cancel.
            cancelled = !step->ShowModalStep() && !stop;
        } else {
            step->SetForm(false, false);
            step->ShowPlain();
        }
        // ResolveName and WindowStep go by the active window, so activation is handed back to the
        // one that had it.
        if (before && before != step) before->activateWindow();
    });
    if (cancelled) Stop();
}

void TTicherThread::CloseStepWhenDue()
{
    TFShowModule* step = TFShowModule::Instance();
    if (!step || !step->isVisible() || step->ShownModally()) return;
    const int64_t deadline = FStepDeadline;
    // The signed difference stays right when the clock wraps: with a start of 4294967290 and 1000
    // ms the deadline is stored as 994, and at tick 4294967295 the difference is -995, so it is
    // not yet due.
    if (deadline < 0 || static_cast<int32_t>(FHost->TickCount() - static_cast<uint32_t>(deadline)) >= 0) step->close();
}

void TTicherThread::WindowStep()
{
    const std::string name = FStepText;
    // Looks up to 101 times with 100 ms between, about ten seconds. If the window never becomes
    // active, the lesson simply goes on with the next step.
    for (int i = 0; i < 101; ++i) {
        bool active = false;
        if (!OnWindow([&] {
                QWidget* form = QApplication::activeWindow();
                active = form && AnsiSameText(form->objectName().toStdString(), name);
            }))
            return;
        if (active) return;
        FHost->Wait(*this, 100);
    }
}
