/*
 * Builds a floating tool palette from a table of buttons and turns presses into edits of the
 * active score. Repeating buttons run through a timer to RepeatAction, the others through
 * ButtonClick; both paths look the score up at the moment of the action and do nothing without
 * one. The drop parts for transposition, beaming and measure alignment open a popup whose callback
 * stores the choice in a field, repaints the button and writes the setting, so the next press uses
 * it. UpdateButtons carries state the other way, from the score to the toggles.
 */
#include "palettes/Modify.h"

#include "controls/ControlPaint.h"
#include "controls/ECCharButton.h"
#include "palettes/ButtonGlyphs.h"
#include "score/model/Column.h"
#include "score/model/Score.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

namespace {

constexpr const char* ModifySection = "Modify";
// Pixels: the side of a plain button and the extra width of a drop part, so a button with a drop
// part is 23 + 12 = 35 wide.
constexpr int Btn = 23, Drop = 12;

// The kind decides the wiring in BuildForm: bkRepeat listens to mouse down and up, the other three
// share ButtonClick. bkHidden buttons are created too, but take no place in the layout.
enum TButtonKind { bkRepeat, bkClick, bkToggle, bkHidden };

// One row describes one button completely, so a new button needs a row here and a branch in
// RepeatAction or ButtonClick.
struct TButtonRow {
    // A pointer to member, so the loop in BuildForm can store the created button in the right
    // field of the form.
    TECCharButton* TFModify::*Field;
    const char* Name;
    const char* Hint;
    const char* Caption;
    TButtonKind Kind;
    // Handed on for bkToggle rows only; BuildForm passes 0 for the other kinds whatever stands
    // here.
    int Group; // radio group of the editor buttons; toggles get their own
    bool Drop;
};

// In palette order: columns of three.
const TButtonRow Rows[] = {
    {&TFModify::CBMoveUp, "CBMoveUp", "Move up", "\u2191", bkRepeat, 0, false},
    {&TFModify::CBMoveDown, "CBMoveDown", "Move down", "\u2193", bkRepeat, 0, false},
    {&TFModify::CBMoveLeft, "CBMoveLeft", "Move left", "\u2190", bkRepeat, 0, false},
    {&TFModify::CBMoveRight, "CBMoveRight", "Move right", "\u2192", bkRepeat, 0, false},
    {&TFModify::CBOctaveUp, "CBOctaveUp", "Move up by octave", "8\u2191", bkRepeat, 0, false},
    {&TFModify::CBOctaveDown, "CBOctaveDown", "Move down by octave", "8\u2193", bkRepeat, 0, false},
    {&TFModify::CBPitchUp, "CBPitchUp", "Direct transpose", "", bkRepeat, 0, true},
    {&TFModify::CBPitchDown, "CBPitchDown", "Reverce transpose", "", bkRepeat, 0, true},
    {&TFModify::CBHalfTone, "CBHalfTone", "Change halftone", "#\u266d", bkClick, 0, false},
    {&TFModify::CBSizeIncrease, "CBSizeIncrease", "Size increase", "A+", bkRepeat, 0, false},
    {&TFModify::CBSizeDecrease, "CBSizeDecrease", "Size decrease", "A-", bkRepeat, 0, false},
    {&TFModify::CBNotesOffset, "CBNotesOffset", "Offset note", "\u2194", bkClick, 0, false},
    {&TFModify::CBLineUp, "CBLineUp", "Stem up", "|\u2191", bkClick, 0, false},
    {&TFModify::CBLineDown, "CBLineDown", "Stem down", "|\u2193", bkClick, 0, false},
    {&TFModify::CBBeamUp, "CBBeamUp", "Beam up", "=\u2191", bkClick, 0, false},
    {&TFModify::CBBeamDown, "CBBeamDown", "Beam down", "=\u2193", bkClick, 0, false},
    {&TFModify::CBUnionNotes, "CBUnionNotes", "Join notes", "\u2040", bkClick, 0, false},
    {&TFModify::CBSplitNotes, "CBSplitNotes", "Unjoin", "\u2040/", bkClick, 0, false},
    {&TFModify::CBSplitNote, "CBSplitNote", "Split notes to pair", "1:2", bkClick, 0, false},
    {&TFModify::CBUnionNote, "CBUnionNote", "Join pair of notes", "2:1", bkClick, 0, false},
    {&TFModify::CBHorzAlign, "CBHorzAlign", "Horizontal align", "\u2550", bkClick, 0, false},
    {&TFModify::CBVertAlign, "CBVertAlign", "Vertical align", "\u2551", bkClick, 0, false},
    {&TFModify::CBDecOffDole, "CBDecOffDole", "Decrease space before", "\u2190|", bkRepeat, 0, false},
    {&TFModify::CBIncOffDole, "CBIncOffDole", "Increase space before", "\u2192|", bkRepeat, 0, false},
    {&TFModify::CBStaffUp, "CBStaffUp", "Move staff up", "\u2261\u2191", bkRepeat, 0, false},
    {&TFModify::CBStaffDown, "CBStaffDown", "Move staff down", "\u2261\u2193", bkRepeat, 0, false},
    {&TFModify::CBIncLeftStaff, "CBIncLeftStaff", "Increase left offset of staff", "\u2192\u2261", bkRepeat, 0, false},
    {&TFModify::CBDecLeftStaff, "CBDecLeftStaff", "Decrease left offset of staff", "\u2190\u2261", bkRepeat, 0, false},
    {&TFModify::CBIncRightStaff, "CBIncRightStaff", "Increase right offset of staff", "\u2261\u2190", bkRepeat, 0,
     false},
    {&TFModify::CBDecRightStaff, "CBDecRightStaff", "Decrease right offset of staff", "\u2261\u2192", bkRepeat, 0,
     false},
    {&TFModify::CBIncOffsetMeasure, "CBIncOffsetMeasure", "Increase space after measure", "|\u2192", bkRepeat, 0,
     false},
    {&TFModify::CBDecOffsetMeasure, "CBDecOffsetMeasure", "Decrease space after measure", "|\u2190", bkRepeat, 0,
     false},
    {&TFModify::CBMeasureAlign, "CBMeasureAlign", "Measures align", "|=|", bkToggle, 11, false},
    {&TFModify::CBStaffAlign, "CBStaffAlign", "Staffs align", "\u2261=", bkToggle, 12, false},
    {&TFModify::CBAddStaffBreak, "CBAddStaffBreak", "Staff break", "\u21b5", bkToggle, 13, false},
    {&TFModify::CBAddPageBreak, "CBAddPageBreak", "Page break", "\u21a1", bkToggle, 14, false},
    {&TFModify::CBBarUnionStyle, "CBBarUnionStyle", "Beaming note style", "", bkClick, 0, true},
    {&TFModify::CBMeasureAlignStyle, "CBMeasureAlignStyle", "Measure align style", "", bkClick, 0, true},
    {&TFModify::CBCalcVelocity, "CBCalcVelocity", "Velocity calculate", "f", bkClick, 0, true},
    {&TFModify::CBCalcEffects, "CBCalcEffects", "Effects calculate", "\u00b7", bkClick, 0, true},
    {&TFModify::CBCalcChords, "CBCalcChords", "Calculate chords", "C7", bkClick, 0, false},
    {&TFModify::CBPlaybackEditor, "CBPlaybackEditor", "Playback editor", "\u25ad", bkToggle, 15, false},
    {&TFModify::CBVelocityEditor, "CBVelocityEditor", "Voice note editor", "\u2590", bkToggle, 15, false},
    {&TFModify::CBDeleteStaffBreak, "CBDeleteStaffBreak", "Delete staff break", "", bkHidden, 0, false},
    {&TFModify::CBDeletePageBreak, "CBDeletePageBreak", "Delete page break", "", bkHidden, 0, false},
    {&TFModify::CBUnionRow, "CBUnionRow", "Union row", "", bkHidden, 0, false},
    {&TFModify::CBSplitRow, "CBSplitRow", "Split staff", "", bkHidden, 0, false},
};

// The transposition picture: a note with an arrow beside it.
QImage TransposePicture()
{
    // The size is repeated in PaintPitchButton, where the grey copy must be 24 by 24 as well to
    // hold the whole picture.
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and the shadow in PaintPitchButton relies on the
    // alpha around the note being zero.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(6, 18), 3.2, 2.3);
    p.drawLine(QPointF(9, 18), QPointF(9, 6));
    p.drawLine(QPointF(14, 20), QPointF(14, 8));
    p.drawPolygon(QPolygonF({QPointF(14, 5), QPointF(11.5, 9), QPointF(16.5, 9)}));
    return image;
}

} // namespace

// Packs the alignment choice into one byte whose range tells the style: 0 is off, 10..49 style 0,
// 50..99 style 1, 100..127 style 2. Clamping keeps a large value from sliding into the next style:
// style 0 with interval 45 would be 55, but becomes 49. No code reaches 128, which leaves the top
// bit to the CBMeasureAlign toggle.
uint8_t TFModify::AlignmentCode(bool Active, int Style, int Interval, int Count)
{
    if (!Active) return 0;
    switch (Style) {
    case 0: return static_cast<uint8_t>(std::clamp(10 + Interval, 10, 49));
    case 1: return static_cast<uint8_t>(std::clamp(50 + Interval, 50, 99));
    case 2: return static_cast<uint8_t>(std::clamp(100 + Count, 100, 127));
    // An unknown style, for instance one read from the settings, counts as no alignment.
    default: return 0;
    }
}

// BuildForm has to run before ArrangeControls, which reaches the buttons through the fields that
// BuildForm fills.
TFModify::TFModify(QWidget* AParent) : TFPalette("FModify", ModifySection, "", AParent)
{
    setWindowTitle("Modify");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Three full rows; as rows overlap by one pixel, the buttons themselves take 67 of the 69.
    resize(560, 3 * Btn);
    BuildForm();
    ReadBounds();
    LoadSettings();
    TranslateTexts();
    FLoading = false;
    ArrangeControls();
}

// The popup's callbacks capture this form, so an open popup is closed before the form goes.
TFModify::~TFModify()
{
    if (FPopup) FPopup->close();
}

void TFModify::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    // Lets eventFilter see the panel's resize events and lay the buttons out again.
    PClient->installEventFilter(this);
    TClick = new QTimer(this);
    // In milliseconds: a held button acts about ten times a second, the first time 100 ms after
    // the press.
    TClick->setInterval(100);
    connect(TClick, &QTimer::timeout, this, [this] { TClickTimer(); });

    for (const TButtonRow& row : Rows) {
        TECCharButton* b = NewButton(PClient, row.Name, row.Hint, row.Kind == bkToggle ? row.Group : 0, true);
        b->resize(row.Drop ? Btn + Drop : Btn, Btn);
        if (row.Drop) b->SetDropWidth(Drop);
        b->SetCaption(QString::fromUtf8(row.Caption));
        // From here on the handlers can compare a clicked button with the named fields.
        this->*row.Field = b;
        switch (row.Kind) {
        // These use the raw mouse events instead of a click, because the action has to start while
        // the button is still held. Only the left button counts.
        case bkRepeat:
            b->OnMouseDown = [this, b](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int) {
                if (Button == Qt::LeftButton) CBMoveUpMouseDown(b, X);
            };
            b->OnMouseUp = [this](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int, int) {
                if (Button == Qt::LeftButton) CBMoveUpMouseUp();
            };
            break;
        case bkClick:
        case bkToggle: b->SetOnClick([this, b](TObject*) { ButtonClick(b); }); break;
        // The click handler is set although the button is not shown, so its branch in ButtonClick,
        // if it has one, stays reachable.
        case bkHidden:
            b->hide();
            b->SetOnClick([this, b](TObject*) { ButtonClick(b); });
            break;
        }
    }
    // Each lambda captures its own copy of b; the loop variable is gone by the time the button is
    // painted.
    for (TECCharButton* b : {CBPitchUp, CBPitchDown}) {
        b->SetCustomDraw(true);
        b->OnDrawCharButton = [this, b](TObject*, TCanvas& Canvas, TRect R) { PaintPitchButton(b, Canvas, R); };
    }
    CBPitchUp->OnButtonClick = [this](TObject*) { ShowTranspose(true); };
    CBPitchDown->OnButtonClick = [this](TObject*) { ShowTranspose(false); };
    CBBarUnionStyle->SetCustomDraw(true);
    CBBarUnionStyle->OnDrawCharButton = [this](TObject*, TCanvas& Canvas, TRect R) {
        // The services draw the face when they have the style images; otherwise ProgramModule
        // draws it from the count. The fields are read at paint time, so a change needs only an
        // update() of the button.
        if (ProgramServices() && ProgramServices()->HasStyleButtonImages())
            ProgramServices()->DrawBeamStyleButton(CBBarUnionStyle, Canvas, BarUnionActive, BarUnionCount, R);
        else
            ProgramModule::PaintStyleButton(CBBarUnionStyle, Canvas, true, BarUnionCount, R);
    };
    CBBarUnionStyle->OnButtonClick = [this](TObject*) { ShowBarUnion(); };
    CBMeasureAlignStyle->SetCustomDraw(true);
    CBMeasureAlignStyle->OnDrawCharButton = [this](TObject*, TCanvas& Canvas, TRect R) {
        // Same choice of painter as for the beaming button, here with the alignment fields.
        if (ProgramServices() && ProgramServices()->HasStyleButtonImages())
            ProgramServices()->DrawAlignStyleButton(CBMeasureAlignStyle, Canvas, HorzAlign, HorzAlignStyle, R);
        else
            ProgramModule::PaintStyleButton(CBMeasureAlignStyle, Canvas, false, HorzAlignStyle, R);
    };
    CBMeasureAlignStyle->OnButtonClick = [this](TObject*) { ShowAlignMeasure(); };
    // This popup and the effects one below are opened directly and not kept in FPopup; the last
    // argument tells the two apart.
    CBCalcVelocity->OnButtonClick = [this](TObject*) {
        if (ProgramServices()) ProgramServices()->ShowPerformancePopup(CBCalcVelocity, false);
    };
    CBCalcEffects->OnButtonClick = [this](TObject*) {
        if (ProgramServices()) ProgramServices()->ShowPerformancePopup(CBCalcEffects, true);
    };
}

// Fills the fields the popups start from, with defaults for a first run. Values are taken as
// stored; AlignmentCode later clamps the interval and the count.
void TFModify::LoadSettings()
{
    TIniFile* ini = ProgramSettings();
    PitchUp = ini->ReadInteger(ModifySection, "PitchUp", 1);
    // Held as a positive amount; the minus sign is added where it is shown or applied.
    PitchDown = ini->ReadInteger(ModifySection, "PitchDown", 1);
    BarUnionActive = ini->ReadBool(ModifySection, "BarUnionActive", false);
    BarUnionCount = ini->ReadInteger(ModifySection, "BarUnionCount", 0);
    HorzAlign = ini->ReadBool(ModifySection, "HorzAlign", false);
    HorzAlignStyle = ini->ReadInteger(ModifySection, "HorzAlignStyle", 0);
    NoteInterval = ini->ReadInteger(ModifySection, "NoteInterval", 0);
    AlignMeasureCount = ini->ReadInteger(ModifySection, "AlignMeasureCount", 3);
}

// The score's toggles ---------------------------------------------------------------------------

void TFModify::UpdateButtons()
{
    TCvScore* score = ActiveScore();
    // Without a score the toggles keep the state they had.
    if (!score) return;
    // The top bit is the toggle; the lower seven bits hold the code from AlignmentCode and do not
    // matter here.
    CBMeasureAlign->SetDown((score->GetMeasureAlign() & 0x80) != 0);
    CBStaffAlign->SetDown((score->GetStaffAlign() & 1) != 0);
    const TCvColumn* column = score->ActiveColumn();
    // No active column counts as no break, here and for the page break.
    CBAddStaffBreak->SetDown(column && column->StaffBreak() != 0);
    // The stored value is the number of empty pages plus one, so every nonzero value means a
    // break.
    CBAddPageBreak->SetDown(column && column->PageBreak() != 0);
    for (TECCharButton* b : {CBMeasureAlign, CBStaffAlign, CBAddStaffBreak, CBAddPageBreak}) b->update();
}

// Hands the key to the program's main key handling, so the keyboard goes on working while the
// palette has the focus.
void TFModify::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    if (ProgramServices()) ProgramServices()->MainKeyDown(Key, static_cast<int>(Shift));
}

// The base handler is not called and Qt delivers key events already accepted, so the key does not
// travel on to a parent widget.
void TFModify::keyPressEvent(QKeyEvent* Event) { FormKeyDown(Event->key(), Event->modifiers()); }

// Hold-to-repeat --------------------------------------------------------------------------------

void TFModify::CBMoveUpMouseDown(TECCharButton* Button, int X)
{
    // A press on the drop part must not edit the score. On a 35 pixel wide transpose button with a
    // drop part of 12, X from 23 upwards is ignored.
    if (X >= Button->width() - Button->DropWidth()) return;
    FRepeated = Button;
    // Records whether the timer has acted during this hold; the release reads it.
    FTicked = false;
    TClick->start();
}

void TFModify::CBMoveUpMouseUp()
{
    TClick->stop();
    // The field is cleared before the action runs, so a late tick or a second release finds no
    // button. After a press on the drop part it is null already and nothing happens.
    TECCharButton* button = FRepeated;
    FRepeated = nullptr;
    // A press shorter than one interval acts once, on release. A hold with ticks at 100, 200 and
    // 300 ms has acted three times, and the release adds no fourth.
    if (button && !FTicked) RepeatAction(button);
}

void TFModify::TClickTimer()
{
    if (!FRepeated) return;
    // Set even if there turns out to be no score, so the release does not try again.
    FTicked = true;
    RepeatAction(FRepeated);
}

bool TFModify::Repeating() const { return TClick->isActive(); }

// Performs one step of a repeating button, called for each tick or once for a short press. A
// button without a branch here does nothing.
void TFModify::RepeatAction(TECCharButton* Button)
{
    TCvScore* score = ActiveScore();
    if (!score) return;
    TCvScore& s = *score;
    // Signs differ by call. MoveSelectionUpDown takes negative steps for up, with seven steps to
    // the octave, while TransposeSelection takes positive values for up. With PitchDown at 2,
    // CBPitchDown transposes by -2. Increasing the right offset of a staff passes -8, the opposite
    // of the left offset, because the right edge moves inwards.
    if (Button == CBMoveUp)
        s.MoveSelectionUpDown(-1);
    else if (Button == CBMoveDown)
        s.MoveSelectionUpDown(1);
    else if (Button == CBOctaveUp)
        s.MoveSelectionUpDown(-7);
    else if (Button == CBOctaveDown)
        s.MoveSelectionUpDown(7);
    else if (Button == CBPitchUp)
        s.TransposeSelection(PitchUp);
    else if (Button == CBPitchDown)
        s.TransposeSelection(-PitchDown);
    else if (Button == CBMoveLeft)
        s.MoveSelectionInTime(-1);
    else if (Button == CBMoveRight)
        s.MoveSelectionInTime(1);
    else if (Button == CBSizeIncrease)
        s.ResizeSelection(1);
    else if (Button == CBSizeDecrease)
        s.ResizeSelection(-1);
    else if (Button == CBDecOffDole)
        s.OffsetSpacing(TCvScore::skNoteSpace, -8);
    else if (Button == CBIncOffDole)
        s.OffsetSpacing(TCvScore::skNoteSpace, 8);
    else if (Button == CBStaffUp)
        s.OffsetSpacing(TCvScore::skStaffTop, -8);
    else if (Button == CBStaffDown)
        s.OffsetSpacing(TCvScore::skStaffTop, 8);
    else if (Button == CBIncLeftStaff)
        s.OffsetSpacing(TCvScore::skStaffLeft, 8);
    else if (Button == CBDecLeftStaff)
        s.OffsetSpacing(TCvScore::skStaffLeft, -8);
    else if (Button == CBIncRightStaff)
        s.OffsetSpacing(TCvScore::skStaffRight, -8);
    else if (Button == CBDecRightStaff)
        s.OffsetSpacing(TCvScore::skStaffRight, 8);
    else if (Button == CBIncOffsetMeasure)
        s.OffsetSpacing(TCvScore::skMeasureSpace, 8);
    else if (Button == CBDecOffsetMeasure)
        s.OffsetSpacing(TCvScore::skMeasureSpace, -8);
}

// Click buttons ---------------------------------------------------------------------------------

void TFModify::ButtonClick(TECCharButton* Button)
{
    // The editors are opened by the program's menu commands, so these two buttons only trigger the
    // menu item, and only when a score is active.
    if (Button == CBPlaybackEditor || Button == CBVelocityEditor) {
        if (ActiveScore() && ProgramServices())
            ProgramServices()->MenuItemClick(Button == CBPlaybackEditor ? "MIPlaybackEditor" : "MIVelocityEditor");
        return;
    }
    // This button and the next have methods of their own that look up the score themselves, so
    // they leave before the common lookup.
    if (Button == CBAddPageBreak) {
        AddPageBreakClick();
        return;
    }
    if (Button == CBMeasureAlignStyle) {
        ApplyAlignment();
        return;
    }
    TCvScore* score = ActiveScore();
    if (!score) return;
    TCvScore& s = *score;
    // The toggles read Down() as the state wanted after the click. For the align toggles the
    // second argument is the complement of the bit being written: 127 goes with bit 128, and 254
    // with bit 1. The beaming button applies the choice last made in its popup.
    if (Button == CBLineUp)
        s.SetSelectionUpDown(-1);
    else if (Button == CBLineDown)
        s.SetSelectionUpDown(1);
    else if (Button == CBBeamUp)
        s.ChangeBeam(-1, true);
    else if (Button == CBBeamDown)
        s.ChangeBeam(1, true);
    else if (Button == CBUnionNotes)
        s.JoinNotes(false);
    else if (Button == CBSplitNotes)
        s.JoinNotes(true);
    else if (Button == CBSplitNote)
        s.SplitNotePairs(true);
    else if (Button == CBUnionNote)
        s.SplitNotePairs(false);
    else if (Button == CBNotesOffset)
        s.OffsetNotes();
    else if (Button == CBHalfTone)
        s.HalfToneSelection();
    else if (Button == CBHorzAlign)
        s.AlignSelectionHorizontally();
    else if (Button == CBVertAlign)
        s.AlignSelectionVertically();
    else if (Button == CBCalcVelocity)
        s.CalcSelectedVelocities();
    else if (Button == CBCalcEffects)
        s.CalcSelectedEffects();
    else if (Button == CBCalcChords)
        s.CalcSelectedChords();
    else if (Button == CBMeasureAlign)
        s.SetMeasureAlign(CBMeasureAlign->Down() ? 128 : 0, 127);
    else if (Button == CBStaffAlign)
        s.SetStaffAlign(CBStaffAlign->Down() ? 1 : 0, 254, 0, -1);
    else if (Button == CBAddStaffBreak)
        s.SetStaffBreak(CBAddStaffBreak->Down() ? 1 : 0);
    else if (Button == CBDeleteStaffBreak)
        s.SetStaffBreak(0);
    else if (Button == CBDeletePageBreak)
        s.SetPageBreak(0);
    else if (Button == CBBarUnionStyle)
        s.SetMeasureUnion(BarUnionActive ? 1 : 0, static_cast<uint8_t>(BarUnionCount));
}

// Releasing the toggle removes the break at once; pressing it first asks for the number of empty
// pages.
void TFModify::AddPageBreakClick()
{
    TCvScore* score = ActiveScore();
    if (!score) return;
    if (!CBAddPageBreak->Down()) {
        score->SetPageBreak(0);
        return;
    }
    // The score receives this number plus one, because 0 already means no break: no empty pages is
    // passed as 1, two empty pages as 3.
    int pages = 0;
    // Without services, or when the question is not confirmed, the score stays as it was.
    if (!ProgramServices() || !ProgramServices()->AskEmptyPages(window(), pages)) return;
    // The score may have gone while the dialog was open.
    if (TCvScore* now = ActiveScore()) now->SetPageBreak(static_cast<int16_t>(pages + 1));
}

// Shared by a click on the style button and by a change in its popup, so both send the same code.
void TFModify::ApplyAlignment()
{
    TCvScore* score = ActiveScore();
    if (!score) return;
    // Goes with 128, the one bit AlignmentCode never uses, just as the CBMeasureAlign toggle
    // passes 127. An active style 2 with a count of 3 sends 103.
    score->SetMeasureAlign(AlignmentCode(HorzAlign, HorzAlignStyle, NoteInterval, AlignMeasureCount), 128);
}

// Drop parts ------------------------------------------------------------------------------------

QWidget* TFModify::ShowTranspose(bool Direct)
{
    // The three Show methods share FPopup, so opening one popup closes the previous one.
    if (FPopup) FPopup->close();
    if (!ProgramServices()) return nullptr;
    // The popup works with signed values, hence the minus for the downward button. The lambda
    // keeps Direct, so the answer reaches the right field.
    FPopup =
        ProgramServices()->ShowTransposePopup(Direct ? CBPitchUp : CBPitchDown, Direct, Direct ? PitchUp : -PitchDown,
                                              [this, Direct](int Value) { TransposeChanged(Direct, Value); });
    return FPopup;
}

// Stores the new interval and repaints the button, but leaves the score alone; the next press of
// the button transposes by it.
void TFModify::TransposeChanged(bool Direct, int Value)
{
    if (Direct) {
        PitchUp = Value;
        CBPitchUp->update();
        ProgramSettings()->WriteInteger(ModifySection, "PitchUp", PitchUp);
    } else {
        // Drops the sign of the popup's value: -3 is stored as 3, painted as "-3" and applied as
        // -3 by RepeatAction.
        PitchDown = std::abs(Value);
        CBPitchDown->update();
        ProgramSettings()->WriteInteger(ModifySection, "PitchDown", PitchDown);
    }
}

QWidget* TFModify::ShowBarUnion()
{
    if (FPopup) FPopup->close();
    if (!ProgramServices()) return nullptr;
    FPopup = ProgramServices()->ShowBeamingPopup(CBBarUnionStyle, BarUnionActive, BarUnionCount,
                                                 [this](bool Active, int Style) { BarUnionChanged(Active, Style); });
    return FPopup;
}

// Unlike a new transposition interval, a new beaming style is applied to the active score at once,
// with the same call a click on the button makes.
void TFModify::BarUnionChanged(bool Active, int Style)
{
    BarUnionActive = Active;
    BarUnionCount = Style;
    CBBarUnionStyle->update();
    ProgramSettings()->WriteBool(ModifySection, "BarUnionActive", BarUnionActive);
    ProgramSettings()->WriteInteger(ModifySection, "BarUnionCount", BarUnionCount);
    if (TCvScore* score = ActiveScore())
        score->SetMeasureUnion(BarUnionActive ? 1 : 0, static_cast<uint8_t>(BarUnionCount));
}

QWidget* TFModify::ShowAlignMeasure()
{
    if (FPopup) FPopup->close();
    if (!ProgramServices()) return nullptr;
    FPopup = ProgramServices()->ShowAlignmentPopup(
        CBMeasureAlignStyle, {HorzAlign, HorzAlignStyle, NoteInterval, AlignMeasureCount},
        [this](const TMeasureAlignment& Alignment) { AlignMeasureChanged(Alignment); });
    return FPopup;
}

// The fields are set first because both the repaint and ApplyAlignment at the end read them. The
// settings are written even when no score is open.
void TFModify::AlignMeasureChanged(const TMeasureAlignment& Alignment)
{
    HorzAlign = Alignment.Active;
    HorzAlignStyle = Alignment.Style;
    NoteInterval = Alignment.NoteInterval;
    AlignMeasureCount = Alignment.MeasureCount;
    CBMeasureAlignStyle->update();
    TIniFile* ini = ProgramSettings();
    ini->WriteBool(ModifySection, "HorzAlign", HorzAlign);
    ini->WriteInteger(ModifySection, "HorzAlignStyle", HorzAlignStyle);
    ini->WriteInteger(ModifySection, "NoteInterval", NoteInterval);
    ini->WriteInteger(ModifySection, "AlignMeasureCount", AlignMeasureCount);
    ApplyAlignment();
}

// Faces and layout ------------------------------------------------------------------------------

void TFModify::PaintPitchButton(TECCharButton* Button, TCanvas& Canvas, const TRect& R)
{
    // Drawn on the first paint only and then shared by both buttons.
    static const QImage picture = TransposePicture();
    const bool up = Button == CBPitchUp;
    const std::string text = up ? "+" + std::to_string(PitchUp) : "-" + std::to_string(PitchDown);
    // Each pass changes the canvas font and brush; the matching RestoreDC gives the caller its own
    // back.
    const int saved = Canvas.SaveDC();
    // Draws the picture and the number once, shifted by D pixels both ways, either in colour or as
    // a grey shadow.
    auto pass = [&](bool Shadow, int D) {
        if (Shadow) {
            QImage grey(24, 24, QImage::Format_ARGB32_Premultiplied);
            grey.fill(Qt::transparent);
            QPainter p(&grey);
            p.drawImage(0, 0, picture);
            // SourceIn keeps the alpha already drawn and replaces the colour, so the fill turns
            // just the note and the arrow grey.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(grey.rect(), QColor(128, 128, 128));
            // The painter has to be finished before the image it paints on is used.
            p.end();
            DrawImage(Canvas, R.Left + D, R.Top + D, grey);
        } else {
            DrawImage(Canvas, R.Left + D, R.Top + D, picture);
        }
        TFont font = Canvas.Font();
        font.Name = "Arial";
        font.SetSize(6);
        font.Style = 0;
        font.Color = Shadow ? clGray : clGreen;
        Canvas.SetFont(font);
        // Keeps the text from filling its background over the picture.
        Canvas.SetBrushStyle(bsClear);
        const TSize extent = Canvas.TextExtent(text);
        // Right-aligned with a one pixel gap: a text 10 wide in a rectangle ending at 35 starts at
        // 24. The downward number sits 7 pixels lower, near the other end of the arrow.
        Canvas.TextOut(R.Right - extent.cx - 1 + D, R.Top + (up ? 0 : 7) + D, text);
    };
    // The shadow goes first so that the coloured pass, two pixels up and to the left of it, lies
    // on top.
    if (Button->Down() || Button->State() == bsDown) {
        pass(true, 1);
        pass(false, -1);
    } else {
        pass(false, 0);
    }
    Canvas.RestoreDC(saved);
}

// Returns the buttons in table order, which fixes their places in the grid. It is valid only after
// BuildForm has filled the fields.
std::vector<TECCharButton*> TFModify::VisibleButtons() const
{
    std::vector<TECCharButton*> buttons;
    for (const TButtonRow& row : Rows)
        if (row.Kind != bkHidden) buttons.push_back(this->*row.Field);
    return buttons;
}

void TFModify::ArrangeControls()
{
    // Columns of three, as wide as their widest button; neighbours share their border.
    const std::vector<TECCharButton*> buttons = VisibleButtons();
    int x = 0;
    for (size_t i = 0; i < buttons.size(); i += 3) {
        int width = 0;
        // The second test covers a last column with fewer than three buttons.
        for (size_t r = 0; r < 3 && i + r < buttons.size(); ++r) {
            // Rows are 22 apart for buttons 23 high, giving tops at 0, 22 and 44.
            buttons[i + r]->move(x, static_cast<int>(r) * (Btn - 1));
            width = std::max(width, buttons[i + r]->width());
        }
        // The first columns start at 0, 22 and 44; the third holds the 35 wide transpose buttons,
        // so the fourth starts at 78.
        x += width - 1;
    }
}

// Only reacts to the resize and never consumes it; the base class decides the result for every
// event.
bool TFModify::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PClient && Event->type() == QEvent::Resize) ArrangeControls();
    return TFPalette::eventFilter(Watched, Event);
}
