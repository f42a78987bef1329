/*
 * Supplies what the tool palettes share: the head buttons, the input mode, the tool cursor, key
 * routing and the window's skin and place. Derived palettes build their forms with these helpers
 * and supply the tool behaviour through overrides such as FormKeyDown, PressPoint and
 * ActivateTool, which the code here calls. The input mode has no field of its own; it is read from
 * which mode button is shown. Mode and window bounds are kept in the program settings. While the
 * palette is a window of its own it skins itself and can preview keys; docked, it leaves its
 * stored bounds alone.
 */
#include "palettes/Palette.h"

#include "controls/ControlPaint.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECPageControl.h"
#include "controls/SpeedButton.h"
#include "palettes/PaletteViews.h"
#include "platform/Canvas.h"
#include "platform/ScreenCursors.h"
#include "platform/SymbolFont.h"
#include "score/model/Score.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygonF>
#include <QVBoxLayout>

#include <cmath>

TFPalette::TFPalette(const std::string& FormName, const std::string& Section, const std::string& RegimeKey,
                     QWidget* AParent)
    : QWidget(AParent),
      FFormName(FormName),
      FSection(Section),
      FRegimeKey(RegimeKey)
{
    setObjectName(QString::fromStdString(FormName));
    FLanguage = new TECFormLanguage(this);
    // The first letter gives way to "FL", so "FNotes" becomes "FLNotes". The name must not be
    // empty, or substr throws.
    FLanguage->setObjectName(QString::fromStdString("FL" + FormName.substr(1)));
    FLanguage->SetLanguage("ENU");
}

void TFPalette::TranslateTexts()
{
    // The panel is looked up by object name among the direct children, so it must already be built
    // and still belong to this widget; otherwise a null pointer is passed on.
    FLanguage->SetClientPanel(findChild<QWidget*>("PClient", Qt::FindDirectChildrenOnly));
    FLanguage->Translate();
}

// Gives null while no document is active, so callers must test the result.
TCvScore* TFPalette::ActiveScore()
{
    TDocumentServices* document = ActiveEditor();
    return document ? &document->DocumentScore() : nullptr;
}

// The pictures are laid out for a cell of 20 by 20. An unknown name draws nothing and returns
// false. Pen, brush and font stay changed afterwards, so a caller that goes on painting has to
// restore them.
bool TFPalette::DrawStandardPicture(QPainter& Painter, const std::string& Name)
{
    if (Name == "point") {
        Painter.setBrush(Qt::white);
        Painter.drawPolygon(QPolygonF({QPointF(6, 2), QPointF(6, 16), QPointF(9.5, 12.5), QPointF(12, 18),
                                       QPointF(14, 17), QPointF(11.5, 11.5), QPointF(16, 11.5)}));
    } else if (Name == "erase") {
        Painter.setBrush(QColor(230, 120, 140));
        Painter.drawPolygon(QPolygonF({QPointF(3, 13), QPointF(10, 4), QPointF(17, 9), QPointF(10, 18)}));
        Painter.drawLine(6, 9, 13, 14);
    } else if (Name == "single" || Name == "multiply" || Name == "quick") {
        QFont font("Arial");
        font.setPixelSize(11);
        font.setBold(true);
        Painter.setFont(font);
        Painter.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter,
                         Name == "single"         ? "1"
                             : Name == "multiply" ? "1+"
                                                  : "Q");
    } else if (Name == "save") {
        // A page with a down arrow into it.
        Painter.setPen(QPen(Qt::black, 1.2));
        Painter.drawRect(QRectF(4.5, 9.5, 11, 8));
        Painter.drawLine(QPointF(10, 2), QPointF(10, 13));
        Painter.setBrush(Qt::black);
        Painter.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(13, 10), QPointF(10, 14)}));
    } else {
        return false;
    }
    return true;
}

void TFPalette::CentreGlyph(TECCharButton& Button, const TFont& Font, int Byte)
{
    // The text cell's top left corner is the drawing point.
    const QFontMetricsF metrics(QFontFromFont(Font));
    const QRectF ink = metrics.tightBoundingRect(QString::fromStdString(SymbolFont::SymbolText(Byte)));
    Button.SetPosX(static_cast<int>(std::lround((Button.width() - ink.width()) / 2 - ink.left())));
    // The ink box is measured from the baseline, hence its top is usually negative, while the
    // drawing point lies one ascent above the baseline. With button height 20, ink height 8, ink
    // top -8 and ascent 12 the result is 6 + 8 - 12 = 2: the baseline falls on 14 and the ink
    // fills 6 to 14.
    Button.SetPosY(static_cast<int>(std::lround((Button.height() - ink.height()) / 2 - ink.top() - metrics.ascent())));
}

TECCharButton* TFPalette::NewButton(QWidget* Parent, const QString& Name, const char* Hint, int Group, bool AllowAllUp)
{
    auto* b = new TECCharButton(Parent);
    b->setObjectName(Name);
    b->setToolTip(Hint);
    b->SetFlat(true);
    b->SetBlackBorder(true);
    b->SetAllowAllUp(AllowAllUp);
    b->SetGroupIndex(Group);
    return b;
}

void TFPalette::BuildInputHead(QWidget* Client, const char* Suffix, const TInputHead& Head, TECCharButton*& Point,
                               TECCharButton*& Erase, TECCharButton*& Single, TECCharButton*& Multiply,
                               TECCharButton*& Quick)
{
    auto make = [&](TECCharButton*& Field, const char* Name, const char* Hint, int Group, const char* Face, int X,
                    int Y) {
        Field = NewButton(Client, QString(Name) + Suffix, Hint, Group);
        if (Head.Border) Field->SetBorderColor(ButtonBorder);
        Field->SetGlyph(Head.Face(Face));
        Field->setGeometry(X, Y, Head.Width, Head.Height);
    };
    make(Point, "CBPoint", "Point <Q>", Head.Group, "point", 2, Head.UpperY);
    make(Erase, "CBErase", "Erase <E>", Head.Group, "erase", Head.EraseX, Head.UpperY);
    // The three mode buttons lie on the same spot; ShowInputMode leaves just one of them showing.
    make(Single, "CBSingle", "Single input <W>", 0, "single", 2, Head.LowerY);
    make(Multiply, "CBMultiply", "Multiple input <W>", 0, "multiply", 2, Head.LowerY);
    make(Quick, "CBQuick", "Quick input <W>", 0, "quick", 2, Head.LowerY);
    Point->SetDown(true);
    for (TECCharButton* b : {Single, Multiply, Quick}) b->SetOnClick([this](TObject*) { ModeButtonClick(); });
    // The references are the caller's own fields. The base keeps the same pointers so that its
    // mode and point functions work without knowing the derived class.
    CBPoint = Point;
    CBErase = Erase;
    CBSingle = Single;
    CBMultiply = Multiply;
    CBQuick = Quick;
}

void TFPalette::ActivateInsertKind(int Kind)
{
    TDocumentServices* document = ActiveEditor();
    if (document) {
        PaletteViews::SetInsertKind(document->DocumentScore(), Kind);
        document->SetPlaybackEditorsTool(0);
    }
    // Runs without a document as well, so the views are told of the tool level in either case.
    if (ProgramServices()) ProgramServices()->ApplyToolLevelToViews();
}

void TFPalette::SetToolCursor(const std::string& Name, bool ActiveViewOnly)
{
    TCvScore* score = ActiveScore();
    if (!score) return;
    ScreenCursors::Load(crToolCursor, Name);
    PaletteViews::SetToolCursor(*score, 5, ActiveViewOnly);
}

int TFPalette::InputMode() const
{
    // isHidden looks at the button's own state. isVisible would also be false while the palette
    // itself is not shown, and the mode would then read as imMultiple.
    if (CBQuick && !CBQuick->isHidden()) return imQuick;
    if (CBSingle && !CBSingle->isHidden()) return imSingle;
    return imMultiple;
}

void TFPalette::ShowInputMode(int Mode)
{
    // The mode may come straight from the settings, so a value out of range falls back to single
    // input.
    if (Mode < imSingle || Mode > imQuick) Mode = imSingle;
    if (CBSingle) CBSingle->setVisible(Mode == imSingle);
    if (CBMultiply) CBMultiply->setVisible(Mode == imMultiple);
    if (CBQuick) CBQuick->setVisible(Mode == imQuick);
}

void TFPalette::LoadInputMode(int Default)
{
    ShowInputMode(ProgramSettings()->ReadInteger(FSection, FRegimeKey, Default));
}

void TFPalette::ModeButtonClick()
{
    // The remainder keeps the mode within 0 to 2, so a click on the last mode leads back to the
    // first.
    const int next = (InputMode() + 1) % 3;
    ShowInputMode(next);
    ProgramSettings()->WriteInteger(FSection, FRegimeKey, next);
    // The point button is pressed before ActivateTool runs, so that the tool is activated from the
    // new button state.
    if (next == imQuick) PressPoint();
    ActivateTool();
}

bool TFPalette::IsPointDown() const { return CBPoint && CBPoint->Down(); }

void TFPalette::FormActivate()
{
    if (ProgramServices()) ProgramServices()->SetActiveToolSheet(FSheet);
}

void TFPalette::FormClose()
{
    if (ProgramServices()) ProgramServices()->SetActiveToolSheet(nullptr);
}

bool TFPalette::Docked() const { return ProgramServices() && ProgramServices()->ToolSheetAttached(FSheet); }

bool TFPalette::RouteKey(int Key, Qt::KeyboardModifiers Shift)
{
    // Ctrl+letters are the window's commands, not the palette's tools.
    if ((Shift & Qt::ControlModifier) && !TakesCtrlKey(Key, Shift)) return false;
    // FormKeyDown returns nothing; a handler reports a used key through this flag. It is cleared
    // before the call and again after it, so no old answer carries over to the next key.
    FKeyTaken = false;
    FormKeyDown(Key, Shift);
    const bool taken = FKeyTaken;
    FKeyTaken = false;
    return taken;
}

void TFPalette::PreviewKeys()
{
    if (FPreviewKeys) return;
    FPreviewKeys = true;
    // On the application the filter sees a key before the focused child does; eventFilter narrows
    // this to the palette's own window.
    qApp->installEventFilter(this);
}

bool TFPalette::eventFilter(QObject* Watched, QEvent* Event)
{
    // A key press that a child ignores travels on to its parents and meets this filter again.
    // FPreviewed remembers the event's address so that it is routed once; the release clears it,
    // because a later event may lie at the same address.
    if (FPreviewKeys && Event->type() == QEvent::KeyRelease) FPreviewed = nullptr;
    if (FPreviewKeys && Event->type() == QEvent::KeyPress && Event != FPreviewed && isWindow()) {
        // Docked, the client panel is the main window's and the main window hands the keys on.
        auto* widget = qobject_cast<QWidget*>(Watched);
        // Qt also sends the key to the window handle, which is not a widget and drops out here.
        if (widget && widget->window() == this) {
            FPreviewed = Event;
            const auto* key = static_cast<QKeyEvent*>(Event);
            if (RouteKey(key->key(), key->modifiers())) return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TFPalette::ApplySkin()
{
    // A skin is applied once and only to a free window; for a docked palette the work waits for a
    // later call.
    if (FDesigner || !isWindow()) return;
    FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skTools);
    if (!FDesigner) return;
    // The frame's second button docks the palette again.
    if (FDesigner->Buttons().Count() > 1)
        FDesigner->Buttons().Items(1)->OnClick = [this](TObject*) {
            if (ProgramServices()) ProgramServices()->SetToolSheetAttached(FSheet, true);
        };
    // The client panel fills the client area inside the frame.
    QWidget* client = findChild<QWidget*>("PClient", Qt::FindDirectChildrenOnly);
    if (client && !layout()) {
        auto* place = new QVBoxLayout(this);
        place->setContentsMargins(0, 0, 0, 0);
        place->addWidget(client);
    }
}

void TFPalette::ReadBounds()
{
    ApplySkin();
    TBounds b{x(), y(), width(), height()};
    const std::string stored = ProgramSettings()->ReadString(FFormName, "Bounds", "");
    // Without a stored place the window opens over the main window's middle.
    FUnplaced = stored.empty();
    ApplyBoundsText(stored, b);
    // Only a window lying wholly beyond the edge is brought back: with width 200 a left of -250
    // becomes 0, while -150 stays.
    if (b.Left < -b.Width) b.Left = 0;
    if (b.Top < -b.Height) b.Top = 0;
    setGeometry(b.Left, b.Top, b.Width, b.Height);
    // Read after setGeometry, because showEvent compares it with the position at that time to tell
    // whether the window was moved in between.
    FUnplacedAt = pos();
}

void TFPalette::WriteBounds()
{
    // Skipping the docked state keeps the place stored for the free window.
    if (Docked()) return;
    ProgramSettings()->WriteString(FFormName, "Bounds", BoundsToText({x(), y(), width(), height()}));
}

void TFPalette::showEvent(QShowEvent* Event)
{
    // A window the program placed meanwhile (a drop point) keeps that place.
    if (FUnplaced && isWindow() && pos() == FUnplacedAt && ProgramServices()) {
        // Cleared so that the centring happens once; later shows keep the place the user chose.
        FUnplaced = false;
        FormPlace::CentreOn(this, ProgramServices()->MainWindow());
    }
    QWidget::showEvent(Event);
}

void TFPalette::changeEvent(QEvent* Event)
{
    // The event comes on losing activation too; isActiveWindow lets only the gain through.
    if (Event->type() == QEvent::ActivationChange && isWindow() && isActiveWindow()) FormActivate();
    QWidget::changeEvent(Event);
}

void TFPalette::closeEvent(QCloseEvent* Event)
{
    WriteBounds();
    FormClose();
    QWidget::closeEvent(Event);
}

TUpDown* ButtonUpDown(QWidget* Parent, const char* Name, int Min, int Max, bool Wrap, int Height, TECCharButton* Button,
                      std::function<void(int Count)> Changed)
{
    auto* upDown = new TUpDown(Parent);
    upDown->setObjectName(Name);
    upDown->Min = Min;
    upDown->Max = Max;
    upDown->Wrap = Wrap;
    upDown->resize(12, Height);
    // The lambda holds Button as a plain pointer, so the button must outlive the clicks, and
    // Changed must not be empty, or the call throws. update only queues a repaint, so what Changed
    // sets is in place when the button is painted.
    upDown->OnClick = [upDown, Button, Changed = std::move(Changed)](TObject*, TUpDown::TUDBtnType) {
        Button->update();
        Changed(upDown->Position());
    };
    return upDown;
}
