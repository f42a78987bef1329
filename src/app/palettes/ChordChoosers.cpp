/*
 * Builds the small pop-ups from which one part of a chord, or a finger, is picked. A caller
 * creates a chooser, presets it with its setter, assigns a handler and shows it; a click calls
 * Choose, and the handler reads the result back through the getter. The single-column choosers
 * share one constructor and keep no value of their own, so the pressed button is the value. The
 * added-tone chooser also has style pages, which relabel its buttons without making a choice, and
 * the finger chooser stores its result in a field.
 */
#include "palettes/ChordChoosers.h"

#include "controls/ECCharButton.h"
#include "controls/ECPageControl.h"

#include <algorithm>

namespace {

// Button i starts at 4 + 25 * i and is 22 high, which leaves 3 pixels between buttons; seven
// letters need a client height of 4 + 7 * 25 = 179.
constexpr int ButtonTop = 4, ButtonStep = 25, ButtonHeight = 22;

TECCharButton* NewButton(QWidget* Parent, const std::string& Caption, int Group, QRect Place)
{
    auto* button = new TECCharButton(Parent);
    button->SetCaption(QString::fromStdString(Caption));
    button->SetGroupIndex(Group);
    button->setGeometry(Place);
    return button;
}

} // namespace

// ---- one column of choices ----

TFChordPartChooser::TFChordPartChooser(const char* Name, const QString& Caption, int Width,
                                       const std::vector<std::string>& Captions, QWidget* AParent)
    : TFChooserPopup(Caption, true, AParent)
{
    setObjectName(Name);
    const int count = static_cast<int>(Captions.size());
    SetClientSize(Width, ButtonTop + count * ButtonStep);
    for (int i = 0; i < count; ++i) {
        TECCharButton* button = NewButton(Client(), Captions[static_cast<size_t>(i)], 1,
                                          QRect(4, ButtonTop + i * ButtonStep, Width - 8, ButtonHeight));
        // The handler passes no index: the getters find the choice by looking for the pressed
        // button.
        button->SetOnClick([this](TObject*) { Choose(); });
        FButtons.push_back(button);
    }
    TranslateTexts();
}

void TFChordPartChooser::Press(int Index)
{
    // Checked first because Button uses at(), which throws outside the vector. An unusable stored
    // value therefore just leaves the column unpressed.
    if (Index >= 0 && Index < ButtonCount()) Button(Index)->SetDown(true);
}

int TFChordPartChooser::FirstDown(int Count) const
{
    // Count may be larger than the column, so the button count bounds the loop too.
    for (int i = 0; i < Count && i < ButtonCount(); ++i)
        if (Button(i)->Down()) return i;
    return -1;
}

TFChooseChordNote::TFChooseChordNote(QWidget* AParent)
    : TFChordPartChooser("FChooseChordNote", "Note", 44, {"C", "D", "E", "F", "G", "A", "B"}, AParent)
{
}

int TFChooseChordNote::GetNote() const
{
    // Only C to A are tested, so 6 stands both for a pressed "B" and for no pressed button.
    const int i = FirstDown(6);
    return i < 0 ? 6 : i;
}

TFChooseChordBase::TFChooseChordBase(QWidget* AParent)
    : TFChordPartChooser("FChooseChordBase", "Base", 44, {"5", "6", "7", "9", "11", "13"}, AParent)
{
}

int TFChooseChordBase::GetBase() const
{
    // The last button is not tested: "13" and an unpressed column both give 5.
    const int i = FirstDown(5);
    return i < 0 ? 5 : i;
}

TFChooseChordMinor::TFChooseChordMinor(QWidget* AParent)
    : TFChordPartChooser("FChooseChordMinor", "Minor", 46, {"m", "mi", "min"}, AParent)
{
}

int TFChooseChordMinor::GetStyle() const
{
    const int i = FirstDown(2);
    return i < 0 ? 2 : i;
}

TFChooseChordMajor::TFChooseChordMajor(QWidget* AParent)
    : TFChordPartChooser("FChooseChordMajor", "Major", 46, {"maj", "M"}, AParent)
{
}

// Only "maj" is tested, so an unpressed column reads as 1.
int TFChooseChordMajor::GetStyle() const { return FirstDown(1) == 0 ? 0 : 1; }

TFChooseChordSus::TFChooseChordSus(QWidget* AParent)
    : TFChordPartChooser("FChooseChordSus", "Sus", 46, {"sus", "sus4"}, AParent)
{
}

void TFChooseChordSus::SetStyle(int Style)
{
    // Style numbers are not button indexes here: 2 / 2 = 1 is the "sus4" button, while style 1 has
    // no button.
    if (Style == 0 || Style == 2) Press(Style / 2);
}

int TFChooseChordSus::GetStyle() const { return FirstDown(1) == 0 ? 0 : 2; }

TFChooseChordOmit::TFChooseChordOmit(QWidget* AParent)
    : TFChordPartChooser("FChooseChordOmit", "Omit", 56, {"omit3", "omit5", "no3", "no5"}, AParent)
{
}

int TFChooseChordOmit::GetStyle() const
{
    const int i = FirstDown(3);
    return i < 0 ? 3 : i;
}

// ---- added tone ----

TFChooseChordAdd::TFChooseChordAdd(QWidget* AParent) : TFChooserPopup("Add", true, AParent)
{
    setObjectName("FChooseChordAdd");
    constexpr int width = 96;
    // 4 + 3 * 25 + 26 = 105: three button rows, then the 24 pixel page control at 79.
    SetClientSize(width, ButtonTop + 3 * ButtonStep + 26);
    // Addresses of the fields, since the loop has yet to fill them.
    TECCharButton** buttons[] = {&CBAdd, &CBDiesis, &CBBemol};
    for (int i = 0; i < 3; ++i) {
        TECCharButton* button =
            NewButton(Client(), "", 1, QRect(4, ButtonTop + i * ButtonStep, width - 8, ButtonHeight));
        button->SetAllowAllUp(true);
        button->SetOnClick([this, button](TObject*) { AlterationClick(button); });
        *buttons[i] = button;
    }
    PCStyles = new TECPageControl(Client());
    PCStyles->setGeometry(2, ButtonTop + 3 * ButtonStep, width - 4, 24);
    PCStyles->TabSetting().SetHeight(20);
    PCStyles->PageSetting().SetDoubleSheet(false);
    PCStyles->SetSpiralVisible(false);
    PCStyles->PageSetting().SetOrientation(poTop);
    for (int i = 0; i < 4; ++i) {
        auto* sheet = new TECTabSheet(PCStyles);
        sheet->SetCaption(QString::number(i + 1));
        sheet->SetPageControl(PCStyles);
    }
    // Selected before OnPageChange is assigned, so the handler does not run during construction.
    PCStyles->SetActivePage(PCStyles->GetPage(0));
    PCStyles->OnPageChange = [this](TObject*) {
        UpdateLabels();
        // A page set by SetStyle only relabels the buttons; a page turned by the user is also
        // reported.
        if (!FSettingStyle && OnStyleChange) OnStyleChange(this);
    };
    UpdateLabels();
    TranslateTexts();
}

void TFChooseChordAdd::AlterationClick(TECCharButton* Button)
{
    for (TECCharButton* other : {CBAdd, CBDiesis, CBBemol})
        if (other != Button) other->SetDown(false);
    // Pressed again explicitly, so clicking the button that is already down still leaves a choice.
    Button->SetDown(true);
    Choose();
}

void TFChooseChordAdd::SetStyle(int Style)
{
    const int pages = PCStyles->GetPageCount();
    int page = Style;
    // With four pages, 5 hides the other tabs and selects page 0, 4 falls to the next branch and
    // gives page 3, and -1 gives page 0.
    if (Style > pages) {
        for (int i = 1; i < pages; ++i) PCStyles->GetPage(i)->SetTabVisible(false);
        page = 0;
    } else if (Style > pages - 1) {
        page = pages - 1;
    } else if (Style < 0) {
        page = 0;
    }
    FSettingStyle = true;
    PCStyles->SetActivePage(PCStyles->GetPage(page));
    FSettingStyle = false;
    // Needed when the requested page was already active and no page change follows.
    UpdateLabels();
}

int TFChooseChordAdd::GetStyle() const { return PCStyles->ActivePage() ? PCStyles->ActivePage()->GetPageIndex() : 0; }

void TFChooseChordAdd::SetAlteration(int Alteration)
{
    TECCharButton* button = Alteration == 1 ? CBDiesis : Alteration == 2 ? CBBemol : CBAdd;
    button->SetDown(true);
}

int TFChooseChordAdd::GetAlteration() const { return CBDiesis->Down() ? 1 : CBBemol->Down() ? 2 : 0; }

void TFChooseChordAdd::SetDegree(int Degree)
{
    FDegree = Degree;
    UpdateLabels();
}

void TFChooseChordAdd::UpdateLabels()
{
    static const char* const raised[] = {"%d+", "+%d", "#%d", "aug%d"};
    static const char* const lowered[] = {"%d-", "-%d", "b%d", "dim%d"};
    // Keeps the index inside the four formats. Style 2 with degree 9 gives "9", "#9" and "b9".
    const int style = std::clamp(GetStyle(), 0, 3);
    CBAdd->SetCaption(QString::number(FDegree));
    CBDiesis->SetCaption(QString::asprintf(raised[style], FDegree));
    CBBemol->SetCaption(QString::asprintf(lowered[style], FDegree));
}

// ---- finger ----

TFChooseFinger::TFChooseFinger(QWidget* AParent) : TFChooserPopup("Line style", false, AParent)
{
    setObjectName("FChooseFinger");
    // The client area covers the caption: no caption shows.
    setWindowFlag(Qt::FramelessWindowHint, true);
    constexpr int width = 29, step = 15;
    static const char* const captions[] = {"1", "2", "3", "4", "T"};
    SetClientSize(width, 5 * step);
    for (int i = 0; i < 5; ++i) {
        TECCharButton* button = NewButton(Client(), captions[i], 0, QRect(0, i * step, width, step));
        button->SetOnClick([this, i](TObject*) {
            // Stored before Choose so that a choice handler can read it; "T", at index 4, gives 5.
            Finger = i + 1;
            Choose();
        });
        FButtons[static_cast<size_t>(i)] = button;
    }
    TranslateTexts();
}
