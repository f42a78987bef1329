/*
 * Builds three chooser popups in code and turns the user's clicks into reports to their owner. In
 * the first two, radio buttons hold the state themselves: setters check a button without
 * reporting, and a click goes to Choose unless Setup is on or no OnChoose is set. These two also
 * share one stored position, read at the end of construction and written at close. The colour
 * popup keeps its current colour in a field, reports through its own OnChoose, and uses flags to
 * stay open and skip painting while it is moved or the colour dialog runs.
 */
#include "palettes/SymbolPopups.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "controls/QtColor.h"
#include "services/FormPlace.h"
#include "services/ProgramSettings.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr const char* PlaceSection = "RehearsalMarkForm";

// Left and top from the shared place of the two popups.
void ReadPlace(QWidget& Form)
{
    TBounds b{Form.x(), Form.y(), Form.width(), Form.height()};
    ApplyBoundsText(ProgramSettings()->ReadString(PlaceSection, "Bounds", ""), b);
    // Needs the final size, so the constructors call SetClientSize first. With a form 218 wide, a
    // left of -219 becomes 0 while -218 is kept.
    if (b.Left < -Form.width()) b.Left = 0;
    if (b.Top < -Form.height()) b.Top = 0;
    // Only the position is used; the stored width and height are dropped, as each popup sets its
    // own size.
    Form.move(b.Left, b.Top);
}

void WritePlace(const QWidget& Form)
{
    ProgramSettings()->WriteString(PlaceSection, "Bounds",
                                   BoundsToText({Form.x(), Form.y(), Form.width(), Form.height()}));
}

// The index in Items becomes the button's id, so the id is also the value that getters and setters
// exchange. The button group belongs to the box and goes with it.
QGroupBox* RadioGroup(QWidget* Parent, const char* Name, const char* Caption, const QStringList& Items,
                      QButtonGroup*& Group, const QRect& Place)
{
    auto* box = new QGroupBox(Caption, Parent);
    box->setObjectName(Name);
    box->setGeometry(Place);
    Group = new QButtonGroup(box);
    for (int i = 0; i < Items.size(); ++i) {
        auto* b = new QRadioButton(Items[i], box);
        // The first two letters are swapped and the index appended: "RGKind" gives "RBKind0" and
        // "RBKind1".
        b->setObjectName(QString(Name).replace(0, 2, "RB") + QString::number(i));
        b->setGeometry(8, 16 + i * 18, Place.width() - 14, 17);
        Group->addButton(b, i);
    }
    return box;
}

// Gives -1 while no button is checked, which is the state after construction.
int Checked(const QButtonGroup* Group) { return Group->checkedId(); }

// An index without a button, such as -1, leaves the selection as it is. Checking from code does
// not raise idClicked, so the setters report nothing.
void Check(QButtonGroup* Group, int Index)
{
    if (QAbstractButton* b = Group->button(Index)) b->setChecked(true);
}

} // namespace

// TFRehearsalMark ------------------------------------------------------------------------

TFRehearsalMark::TFRehearsalMark(QWidget* AParent) : TFChooserPopup("Rehearsal marks settings", true, AParent)
{
    setObjectName("FRehearsalMark");
    SetBorderIcons(this, 0); // no caption buttons
    RGNumeration =
        RadioGroup(Client(), "RGNumeration", " Numeration ", {"Auto", "Custom"}, FNumeration, QRect(6, 4, 100, 56));
    RGKind = RadioGroup(Client(), "RGKind", " Kind", {"Letters", "Digits"}, FKind, QRect(6, 64, 100, 56));
    RGBorder =
        RadioGroup(Client(), "RGBorder", " Border ", {"None", "Rectangle", "Circle"}, FBorder, QRect(112, 4, 100, 74));
    for (QButtonGroup* group : {FNumeration, FKind, FBorder})
        connect(group, &QButtonGroup::idClicked, this, [this] {
            if (!Setup && TFChooserPopup::OnChoose) Choose(false);
        });
    SetClientSize(218, 126);
    ReadPlace(*this);
    FormPlace::AtClose(this, [this] { WritePlace(*this); });
    TranslateTexts();
}

QRadioButton* TFRehearsalMark::Item(const QGroupBox* Group, int Index) const
{
    // Any box other than the first two, null included, selects the border group. The cast holds
    // because RadioGroup adds only radio buttons; an index out of range gives null.
    const QButtonGroup* g = Group == RGNumeration ? FNumeration : Group == RGKind ? FKind : FBorder;
    return static_cast<QRadioButton*>(g->button(Index));
}

int TFRehearsalMark::GetNumeration() const { return Checked(FNumeration); }
void TFRehearsalMark::SetNumeration(int Value) { Check(FNumeration, Value); }
int TFRehearsalMark::GetKind() const { return Checked(FKind); }
void TFRehearsalMark::SetKind(int Value) { Check(FKind, Value); }
int TFRehearsalMark::GetBorder() const { return Checked(FBorder); }
void TFRehearsalMark::SetBorder(int Value) { Check(FBorder, Value); }

// TFNumber -------------------------------------------------------------------------------

TFNumber::TFNumber(QWidget* AParent) : TFChooserPopup("Measure numeration", true, AParent)
{
    setObjectName("FNumber");
    SetBorderIcons(this, 0);
    // The four buttons share one parent, and Qt's auto-exclusivity makes them a single set without
    // a button group.
    auto radio = [this](QRadioButton*& Field, const char* Name, const char* Caption, int Y) {
        Field = new QRadioButton(Caption, Client());
        Field->setObjectName(Name);
        Field->setGeometry(8, Y, 176, 17);
        connect(Field, &QRadioButton::clicked, this, [this] { RBBarClick(); });
    };
    radio(RBBar, "RBBar", "On each measure", 6);
    radio(RBRow, "RBRow", "On first measure of line", 26);
    radio(RBPage, "RBPage", "On first measure of page", 46);
    radio(RBTen, "RBTen", "On each 10 measure", 66);
    SetClientSize(190, 90);
    ReadPlace(*this);
    FormPlace::AtClose(this, [this] { WritePlace(*this); });
    TranslateTexts();
}

int TFNumber::GetStyle() const
{
    if (RBTen->isChecked()) return 3;
    if (RBPage->isChecked()) return 2;
    if (RBRow->isChecked()) return 1;
    // Also the answer when no button is checked, as before the first SetStyle.
    return 0;
}

void TFNumber::SetStyle(int Style)
{
    // One exclusive set: unchecking needs the exclusivity off for a moment.
    for (QRadioButton* b : {RBBar, RBRow, RBPage, RBTen}) b->setAutoExclusive(false);
    // A style outside 0 to 3 unchecks all four, and GetStyle then returns 0.
    RBTen->setChecked(Style == 3);
    RBPage->setChecked(Style == 2);
    RBRow->setChecked(Style == 1);
    RBBar->setChecked(Style == 0);
    for (QRadioButton* b : {RBBar, RBRow, RBPage, RBTen}) b->setAutoExclusive(true);
}

void TFNumber::RBBarClick()
{
    if (Setup || !TFChooserPopup::OnChoose) return;
    Choose(true);
}

// TFColors -------------------------------------------------------------------------------

const TColor TFColors::Palette[16] = {clBlack, clMaroon, clGreen, clOlive, clSilver, clRed,     clLime, clYellow,
                                      clNavy,  clPurple, clTeal,  clGray,  clBlue,   clFuchsia, clAqua, clWhite};

TFColors::TFColors(QWidget* AParent) : TFChooserPopup("Colors", true, AParent)
{
    setObjectName("FColors");
    constexpr TColor back = 15653074;
    for (int i = 0; i < 16; ++i) {
        auto* b = new TECCharButton(Client());
        Buttons[i] = b;
        b->setObjectName(QString("ECCharButton%1").arg(i + 1));
        // Fills row by row, four to a row: index 5, red, lands in column 1 of row 1, at 35, 22.
        b->setGeometry(14 + 21 * (i % 4), 2 + 20 * (i / 4), 21, 20);
        b->SetFlat(true);
        b->SetBlackBorder(true);
        b->SetBorderColor(back);
        b->SetGroupIndex(1);
        b->SetCustomDraw(true);
        b->SetColor(Palette[i]);
        b->OnDrawCharButton = [this, b](TObject*, TCanvas& Canvas, TRect R) {
            if (FBusy) return;
            Canvas.SetPen({0x808080, 1, psSolid});
            Canvas.SetBrush({b->Color(), bsSolid});
            Canvas.Rectangle(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
        };
        b->SetOnClick([this, b](TObject*) { ECCharButton1Click(b); });
    }
    // SetColor returns early when the value equals FColor, so the button pressed here has to match
    // the starting colour 0.
    Buttons[0]->SetDown(true);
    Bevel = new QFrame(Client());
    Bevel->setObjectName("Bevel1");
    Bevel->setFrameShape(QFrame::HLine);
    Bevel->setFrameShadow(QFrame::Sunken);
    Bevel->setGeometry(15, 86, 79, 2);
    CBOther = new QPushButton("Other colors", Client());
    CBOther->setObjectName("CBOther");
    CBOther->setGeometry(15, 95, 85, 17);
    connect(CBOther, &QPushButton::clicked, this, [this] { CBOtherClick(); });
    SetClientSize(115, 117);
    FColor = 0;
    TranslateTexts();
}

void TFColors::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    for (TECCharButton* b : Buttons)
        if (b->Color() == Value) {
            b->SetDown(true);
            return;
        }
}

// FColor is left alone here: after construction only SetColor changes it, so the owner passes the
// pick back if Color() is to follow.
void TFColors::ECCharButton1Click(TECCharButton* Sender)
{
    if (OnChoose) OnChoose(this, Sender->Color());
    if (FMoved) close();
}

// Both flags go up before the popup hides and stay up until the dialog has ended and the pick is
// reported, so Busy() is true inside OnChoose. The popup then closes even after a cancel, whether
// or not it was moved.
void TFColors::CBOtherClick()
{
    FBusy = true;
    HoldOpen = true;
    hide();
    QColorDialog dialog(ToQColor(FColor), nullptr);
    dialog.setObjectName("CDOther");
    if (dialog.exec() == QDialog::Accepted && OnChoose) {
        const QColor c = dialog.selectedColor();
        OnChoose(this, RGB(c.red(), c.green(), c.blue()));
    }
    HoldOpen = false;
    FBusy = false;
    close();
}

bool TFColors::event(QEvent* Event)
{
    if (Event->type() != QEvent::Move) return TFChooserPopup::event(Event);
    // Moves before the first show are mere placement; a later one makes the next colour click
    // close the popup.
    if (FShown) FMoved = true;
    const bool busy = FBusy;
    FBusy = true;
    HoldOpen = true;
    const bool result = TFChooserPopup::event(Event);
    // Restores the earlier state instead of clearing it: a move during the colour dialog must
    // leave both flags up, since CBOtherClick still relies on them.
    FBusy = busy;
    HoldOpen = busy;
    return result;
}

void TFColors::showEvent(QShowEvent* Event)
{
    TFChooserPopup::showEvent(Event);
    // Set after the inherited handler, so a move delivered during that handler on first show does
    // not count.
    FShown = true;
}
