/*
 * Builds the small pop-up choosers for notation values: clef, key signature, accolade, duration,
 * time signature, tempo, grace notes, microtones, bracket style and note head style. A constructor
 * lays its controls out on Client() and hooks their signals to Report; one-click choices pass true
 * as its first argument, gradual adjustments pass false. The chosen value is not stored
 * separately: getters derive it from the pressed button or the state of the controls, and setters
 * press the matching control. For the button choosers the creation order is therefore part of the
 * value mapping and must change together with the getters and setters. The time signature, tempo
 * and grace note choosers also raise FUpdating while a setter runs, so that values set by the
 * program are not reported as the user's.
 */
#include "palettes/NoteChoosers.h"

#include "controls/ECCharButton.h"
#include "controls/ECEditor.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECPageControl.h"
#include "controls/SpeedButton.h"
#include "libraries/Tones.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/Choosers.h"
#include "platform/StringList.h"
#include "platform/SymbolFont.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"
#include "services/Routins.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <array>

namespace {

// The client width of a popup whose form is Width wide.
int NoteClientWidth(const TFChooserPopup* Popup, int Width)
{
    // Without a designer the margins are zero, so the client area is as wide as the form.
    const QMargins frame = Popup->Designer() ? Popup->Designer()->FrameMargins() : QMargins();
    return Width - frame.left() - frame.right();
}

// Sizes the form to Width with a client area Height high.
void SetFormWidth(TFChooserPopup* Popup, int Width, int Height)
{
    Popup->SetClientSize(NoteClientWidth(Popup, Width), Height);
}

// Makes a button of an exclusive group; its place in the caller's vector then stands for a value.
// The tempo row passes group 2, the other callers stay in group 1.
TECCharButton* ChoiceButton(QWidget* Parent, const QRect& Place, int Group = 1)
{
    auto* button = new TECCharButton(Parent);
    button->SetGroupIndex(Group);
    button->setGeometry(Place);
    return button;
}

// A button showing one character of the music symbol font.
void SymbolFace(TECCharButton* Button, int Code, int Size, int X, int Y)
{
    // The parent font is switched off before the button gets its own, so that the symbol character
    // is not shown in the font of the form.
    TFont font;
    font.Name = SymbolFont::SymbolsFamily;
    font.SetSize(Size);
    Button->SetParentFont(false);
    Button->SetFont(font);
    Button->SetAntialiased(true);
    Button->SetByte(Code);
    Button->SetPosX(X);
    Button->SetPosY(Y);
}

// An owner-drawn flat button with a black border.
TECCharButton* DrawnButton(QWidget* Parent, const QRect& Place,
                           std::function<void(TECCharButton*, TCanvas&, TRect, bool)> Painter)
{
    // The handler captures the raw button pointer, which is sound because the button itself holds
    // the handler. The painter's last argument is true only while the mouse is over a button that
    // is not pressed, and it selects the two-pass hover look.
    TECCharButton* button = ChoiceButton(Parent, Place);
    button->SetFlat(true);
    button->SetBlackBorder(true);
    button->SetCustomDraw(true);
    button->OnDrawCharButton = [button, Painter](TObject*, TCanvas& Canvas, TRect R) {
        Painter(button, Canvas, R, button->MouseInside() && button->State() != bsDown);
    };
    return button;
}

// Returns -1 when nothing is pressed. The getters turn that into their own default, for example 0
// for a clef, 8 for a duration and 2 for a tempo note.
int FirstDown(const std::vector<TECCharButton*>& Buttons)
{
    for (size_t i = 0; i < Buttons.size(); ++i)
        if (Buttons[i]->Down()) return static_cast<int>(i);
    return -1;
}

// Presses button Index (the group lets the others up); other values nothing.
void PressOnly(const std::vector<TECCharButton*>& Buttons, int Index)
{
    if (Index >= 0 && Index < static_cast<int>(Buttons.size())) Buttons[static_cast<size_t>(Index)]->SetDown(true);
}

void NoteLine(TCanvas& Canvas, int X1, int Y1, int X2, int Y2)
{
    Canvas.MoveTo(X1, Y1);
    Canvas.LineTo(X2, Y2);
}

// Besides the font this resets the brush to clear and the text alignment to left and top. Code
// that fills a shape after writing text must therefore set a solid brush again. The resolution
// goes in before SetSize, because a size in points only has a pixel height relative to a
// resolution.
void UseFont(TCanvas& Canvas, const char* Name, int Points, TFontStyles Style, TColor Color)
{
    TFont font = Canvas.Font();
    font.Name = Name;
    font.PixelsPerInch = 96;
    font.SetSize(Points);
    font.Style = Style;
    font.Escapement = 0;
    font.Color = Color;
    Canvas.SetFont(font);
    Canvas.SetBrushStyle(bsClear);
    Canvas.SetTextAlign(taLeft | taTop);
}

// Leaves the symbol font selected, so ordinary text after it needs another UseFont.
void Symbol(TCanvas& Canvas, int X, int Baseline, int Code, int Points, TColor Color)
{
    UseFont(Canvas, SymbolFont::SymbolsFamily, Points, 0, Color);
    ProgramModule::TextOutQuality(Canvas, X, Baseline, fqAntialiased, SymbolFont::SymbolText(Code));
}

// Paints a face once, or twice (grey +1, black -1) for a hovered button.
template <class TPass> void Passes(TCanvas& Canvas, const TRect& R, bool TwoPass, TPass Pass)
{
    // The saved state undoes the pens, brushes and fonts a pass selects, so faces need no cleanup
    // of their own. Grey goes first so that black covers it: a face at 10,10 is drawn in grey from
    // 11,11 and in black from 9,9. Pass must draw relative to the origin it is given, not to R, or
    // the two copies would coincide.
    const int level = Canvas.SaveDC();
    if (TwoPass) {
        Pass(R.Left + 1, R.Top + 1, clGray);
        Pass(R.Left - 1, R.Top - 1, clBlack);
    } else {
        Pass(R.Left, R.Top, clBlack);
    }
    Canvas.RestoreDC(level);
}

} // namespace

// ---- faces ----

namespace NoteChoosers {

// Draws five lines, the wrapped clef name below them and then the sign. Codes 1 to 12 take a font
// glyph, 13 three stacked letters, 14 and 15 filled bars; any other code shows just the lines and
// whatever name ClefName gives.
void DrawClefFace(TCanvas& Canvas, int Clef, const TRect& R, bool TwoPass)
{
    struct TGlyph {
        int Code, Baseline;
    };
    // Indexed by Clef - 1, with the vertical offset counted from the top of the face. Clefs 1, 4,
    // 5 and 12 share one entry and differ in what is added below: an 8 above for 4, an 8
    // underneath for 5, and the glyph drawn twice for 12. Clef 6 is likewise clef 2 with an 8.
    static const std::array<TGlyph, 12> glyphs{{{34, 36},
                                                {35, 19},
                                                {36, 25},
                                                {34, 36},
                                                {34, 36},
                                                {35, 19},
                                                {35, 25},
                                                {36, 19},
                                                {36, 36},
                                                {36, 30},
                                                {36, 13},
                                                {34, 36}}};
    Passes(Canvas, R, TwoPass, [&](int X, int Y, TColor Color) {
        const int right = X + R.Width(), bottom = Y + R.Height();
        Canvas.SetPen(TPen{Color, 1, psSolid, pmCopy});
        // The lines lie at 13, 19, 25, 31 and 37 below the top; the glyph offsets in the table are
        // matched to these positions.
        for (int i = 0; i < 5; ++i) NoteLine(Canvas, X + 1, Y + 13 + 6 * i, right - 1, Y + 13 + 6 * i);
        UseFont(Canvas, "Arial", 8, fsItalic, Color);
        TStringList lines;
        Routins::WrapTextLines(Canvas, Choosers::ClefName(Clef), R.Width(), lines);
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string& line = lines.Strings(i);
            // Centres the line: a text 40 wide on a face 76 wide starts 18 from the left. On a
            // face 78 high the first line starts at 50 and the second at 62, clear of the lowest
            // of the five lines.
            Canvas.TextOut(X + (R.Width() - Canvas.TextWidth(line)) / 2, bottom - 28 + 12 * i, line);
        }
        if (Clef >= 1 && Clef <= 12) {
            const TGlyph g = glyphs[static_cast<size_t>(Clef - 1)];
            Symbol(Canvas, X + 3, Y + g.Baseline, g.Code, 16, Color);
            if (Clef == 12) Symbol(Canvas, X + 11, Y + g.Baseline, g.Code, 16, Color);
            // Symbol has switched to the symbol font, in which an 8 would come out as a different
            // sign, so Arial is selected again.
            UseFont(Canvas, "Arial", 8, fsItalic, Color);
            if (Clef == 4) Canvas.TextOut(X + 18, Y + 4, "8");
            if (Clef == 5) Canvas.TextOut(X + 18, Y + 38, "8");
            if (Clef == 6) Canvas.TextOut(X + 15, Y + 34, "8");
        } else if (Clef == 13) {
            UseFont(Canvas, "Arial", 8, fsBold, Color);
            Canvas.TextOut(X + 3, Y + 7, "T");
            Canvas.TextOut(X + 3, Y + 18, "A");
            Canvas.TextOut(X + 3, Y + 29, "B");
        } else if (Clef == 14 || Clef == 15) {
            // UseFont left the brush clear, and FillRect needs a solid one. Clef 14 becomes a
            // hollow box, 6 wide and 19 high, made of four thin bars; clef 15 becomes two upright
            // bars, 2 wide and 12 high.
            Canvas.SetBrush(TBrush{Color, bsSolid});
            const std::vector<TRect> bars = Clef == 14
                ? std::vector<TRect>{{X + 5, Y + 16, X + 11, Y + 18},
                                     {X + 5, Y + 16, X + 6, Y + 35},
                                     {X + 5, Y + 33, X + 11, Y + 35},
                                     {X + 10, Y + 16, X + 11, Y + 35}}
                : std::vector<TRect>{{X + 5, Y + 20, X + 7, Y + 32}, {X + 9, Y + 20, X + 11, Y + 32}};
            for (const TRect& bar : bars) Canvas.FillRect(bar);
        }
    });
}

// Styles outside 1 to 4 return before the canvas is touched. Styles 1 and 3 combine stems with
// font glyphs, styles 2 and 4 draw their heads as polygons, which take the solid brush set before
// the switch.
void DrawHeadStyleGlyph(TCanvas& Canvas, int Style, const TRect& R, bool TwoPass)
{
    if (Style < 1 || Style > 4) return;
    Passes(Canvas, R, TwoPass, [&](int x, int y, TColor Color) {
        Canvas.SetPen(TPen{Color, 1, psSolid, pmCopy});
        Canvas.SetBrush(TBrush{Color, bsSolid});
        switch (Style) {
        case 1:
            NoteLine(Canvas, x + 9, y + 4, x + 9, y + 16);
            NoteLine(Canvas, x + 17, y + 4, x + 17, y + 16);
            Symbol(Canvas, x + 5, y + 16, '4', 10, Color);
            Symbol(Canvas, x + 13, y + 16, '5', 10, Color);
            break;
        case 2:
            NoteLine(Canvas, x + 10, y + 2, x + 10, y + 9);
            Canvas.Polygon({{x + 8, y + 22}, {x + 8, y + 12}, {x + 10, y + 10}, {x + 10, y + 20}});
            break;
        case 3:
            NoteLine(Canvas, x + 9, y + 4, x + 9, y + 16);
            NoteLine(Canvas, x + 17, y + 4, x + 17, y + 16);
            Symbol(Canvas, x + 2, y + 16, 'e', 18, Color);
            Symbol(Canvas, x + 10, y + 16, 'f', 18, Color);
            break;
        case 4:
            NoteLine(Canvas, x + 17, y + 2, x + 17, y + 9);
            NoteLine(Canvas, x + 9, y + 2, x + 9, y + 9);
            Canvas.Polygon({{x + 12, y + 22}, {x + 16, y + 10}, {x + 17, y + 10}, {x + 13, y + 22}});
            // The first head is already filled; with the brush cleared, the second is drawn as an
            // outline only.
            Canvas.SetBrushStyle(bsClear);
            Canvas.Polygon({{x + 4, y + 22}, {x + 8, y + 10}, {x + 10, y + 10}, {x + 6, y + 22}});
            break;
        default: break;
        }
    });
}

} // namespace NoteChoosers

// ---- clef ----

TFChooseClef::TFChooseClef(QWidget* AParent) : TFValueChooser("Clef", true, AParent)
{
    // Fifteen buttons in three columns and five rows, stepped by one pixel less than their size so
    // that neighbours share a border. This gives a client width of 2 * 2 + 3 * 75 + 1 = 230: the
    // last column ends at 228 and leaves the margin of 2.
    setObjectName("FChooseClef");
    constexpr int w = 76, h = 78, margin = 2;
    SetClientSize(margin * 2 + 3 * (w - 1) + 1, margin * 2 + 5 * (h - 1) + 1);
    for (int i = 0; i < 15; ++i) {
        // Captured by value, so button i keeps painting clef i + 1, the same offset GetClef and
        // SetClef use.
        const int clef = i + 1;
        TECCharButton* button = DrawnButton(Client(), QRect(margin + i % 3 * (w - 1), margin + i / 3 * (h - 1), w, h),
                                            [clef](TECCharButton*, TCanvas& Canvas, TRect R, bool Two) {
                                                NoteChoosers::DrawClefFace(Canvas, clef, R, Two);
                                            });
        // The clef is read back from the pressed state, so the button has to be down by the time
        // its click handler runs.
        button->SetOnClick([this](TObject*) { Report(true, GetClef()); });
        FButtons.push_back(button);
    }
    TranslateTexts();
}

// With no button down FirstDown gives -1, so the result is 0, which is not a clef code of this
// chooser.
int TFChooseClef::GetClef() const { return FirstDown(FButtons) + 1; }

// A code outside 1 to 15 leaves the present choice as it is.
void TFChooseClef::SetClef(int Clef)
{
    if (Clef >= 1 && Clef <= static_cast<int>(FButtons.size())) FButtons[static_cast<size_t>(Clef - 1)]->SetDown(true);
}

// Goes straight to QWidget, so whatever the chooser base classes do with keys does not apply here.
void TFChooseClef::keyPressEvent(QKeyEvent* Event) { QWidget::keyPressEvent(Event); }

// ---- key signature ----

namespace {
// Shared by the constructor and AddUserKeyButtons, so that the user columns line up with the
// built-in ones.
constexpr int KeyW = 44, KeyH = 50, KeyLeft = 4, KeyTop = 4;
}

TFChooseTone::TFChooseTone(const TCvTones* Tones, QWidget* AParent)
    : TFNotifyChooser("Key signature", true, AParent),
      FTones(Tones)
{
    // Codes 0 to 7 fill the first column and 11 to 17 the second, which starts one row lower, so
    // that code 11 stands beside code 1. User keys follow. GetTone and SetTone calculate with
    // exactly this order of creation, so a button added in between would shift the codes after it.
    setObjectName("FChooseTone");
    for (int i = 0; i < 8; ++i) NewKeyButton(i, KeyLeft, KeyTop + i * (KeyH - 1));
    for (int i = 0; i < 7; ++i) NewKeyButton(11 + i, KeyLeft + KeyW - 1, KeyTop + (i + 1) * (KeyH - 1));
    const int below = KeyTop + 8 * (KeyH - 1) + 4;
    RBMajor = new QRadioButton("Major", Client());
    RBMajor->setObjectName("RBMajor");
    RBMajor->setGeometry(KeyLeft, below, 70, 18);
    RBMajor->setChecked(true);
    RBMinor = new QRadioButton("Minor", Client());
    RBMinor->setObjectName("RBMinor");
    RBMinor->setGeometry(KeyLeft, below + 18, 70, 18);
    CBModify = new QCheckBox("Modify notes", Client());
    CBModify->setObjectName("CBModify");
    CBModify->setGeometry(KeyLeft, below + 38, 100, 18);
    FClientHeight = below + 60;
    SetClientSize(KeyLeft + 2 * KeyW - 1 + 4, FClientHeight);
    // Must follow SetClientSize, because it widens the form when there are user keys and the plain
    // size would undo that.
    AddUserKeyButtons();
    // A switch toggles both radio buttons; only the one turned on does the work, so it is done
    // once. The faces are painted for the current mode and need a repaint, and the user keys have
    // a separate name for each mode.
    for (QRadioButton* radio : {RBMajor, RBMinor})
        connect(radio, &QRadioButton::toggled, this, [this](bool On) {
            if (!On) return;
            for (TECCharButton* button : FButtons) button->update();
            UpdateHints();
        });
    connect(CBModify, &QCheckBox::toggled, this, [this] { Report(false); });
    UpdateHints();
    TranslateTexts();
}

TECCharButton* TFChooseTone::NewKeyButton(int Code, int X, int Y)
{
    // The mode and the tone list are read while painting, not when the button is made, so a mode
    // change needs no new buttons. FTones is a plain pointer and has to stay valid as long as the
    // popup can paint. A colour other than black marks the grey hover pass for the glyph routine.
    TECCharButton* button = DrawnButton(
        Client(), QRect(X, Y, KeyW, KeyH), [this, Code](TECCharButton*, TCanvas& Canvas, TRect R, bool Two) {
            Passes(Canvas, R, Two, [&](int x, int y, TColor Color) {
                ProgramModule::DrawKeySignatureGlyph(Canvas, TRect{x, y, x + R.Width(), y + R.Height()},
                                                     Color != clBlack, y, IsMinor(), Code, FTones);
            });
        });
    button->SetOnClick([this](TObject*) { Report(true); });
    FButtons.push_back(button);
    // Pushed together with the button, since UpdateHints looks up a button's code under the same
    // index.
    FCodes.push_back(Code);
    return button;
}

void TFChooseTone::AddUserKeyButtons()
{
    // Fills columns of seven from top to bottom, then left to right. Key 8, for instance, has 8 /
    // 7 = 1 and 8 % 7 = 1, so it stands in the second user column, second row, at x = 92 + 43 =
    // 135 and y = 53 + 49 = 102. The last button is always in the rightmost column, so its right
    // edge decides the new width; an empty list keeps the old one.
    if (!FTones) return;
    const int left = KeyLeft + 2 * KeyW - 1 + 1, top = KeyTop + KeyH - 1;
    int right = 0;
    for (int k = 0; k < FTones->Count(); ++k) {
        const int x = left + k / 7 * (KeyW - 1), y = top + k % 7 * (KeyH - 1);
        NewKeyButton(ToneEntry::FirstUserCode + k, x, y);
        right = x + KeyW;
    }
    if (FTones->Count() > 0) SetClientSize(right + 4, FClientHeight);
}

void TFChooseTone::UpdateHints()
{
    for (size_t i = 0; i < FButtons.size(); ++i) {
        const int code = FCodes[i];
        // Built-in keys get no hint here. The test also protects the lookup below: without a tone
        // list the buttons carry just the built-in codes, so FTones is not used.
        if (code < ToneEntry::FirstUserCode) continue;
        const TCvToneDescription* tone = FTones->Get(code - ToneEntry::FirstUserCode);
        FButtons[i]->setToolTip(QString::fromStdString(IsMinor() ? tone->MinorName : tone->MajorName));
    }
}

// Turns the button position into a tone code by undoing the gaps in the numbering. Position 5 is
// code 5, position 9 is 9 + 3 = 12, and position 16, the second user key, is 16 + 5 = 21. Nothing
// pressed reads as code 0. The user part relies on FirstUserCode matching the offset of 5 after
// position 15.
int TFChooseTone::GetTone() const
{
    const int p = FirstDown(FButtons);
    if (p < 0) return 0;
    return p < 8 ? p : p < 15 ? p + 3 : p + 5;
}

void TFChooseTone::Press(int Position)
{
    if (Position >= 0 && Position < static_cast<int>(FButtons.size()))
        FButtons[static_cast<size_t>(Position)]->SetDown(true);
}

// The inverse of GetTone for the codes it returns: 12 goes back to position 9 and 21 to position
// 16. A position without a button, such as a user key that is not in the list, changes nothing.
void TFChooseTone::SetTone(int Tone) { Press(Tone <= 7 ? Tone : Tone <= 19 ? Tone - 3 : Tone - 5); }

bool TFChooseTone::IsMinor() const { return !RBMajor->isChecked(); }
// Turning on a radio that was off fires its toggled handler, so faces and hints follow without a
// further call.
void TFChooseTone::SetMinor(bool Minor) { (Minor ? RBMinor : RBMajor)->setChecked(true); }
bool TFChooseTone::GetModify() const { return CBModify->isChecked(); }

// The signals are blocked because the toggled handler would otherwise report the program's own
// change.
void TFChooseTone::SetModify(bool Modify)
{
    const QSignalBlocker block(CBModify);
    CBModify->setChecked(Modify);
}

void TFChooseTone::keyPressEvent(QKeyEvent* Event)
{
    // The digit of the key, also when Shift turned it into a sign: by the
    // digit row's key codes (10 for 1 to 19 for 0), else by the US signs.
    static const QString shifted = ")!@#$%^&*(";
    // Scan code 12 gives (12 - 9) % 10 = 3, and 19 gives 0. In the last branch the position in the
    // string is the digit, so # also gives 3; a sign that is not in it gives -1, which neither
    // test below accepts.
    const quint32 scan = Event->nativeScanCode();
    int digit = -1;
    if (Event->key() >= Qt::Key_0 && Event->key() <= Qt::Key_9)
        digit = Event->key() - Qt::Key_0;
    else if (scan >= 10 && scan <= 19)
        digit = static_cast<int>((scan - 9) % 10);
    else if (Event->modifiers() & Qt::ShiftModifier)
        digit = static_cast<int>(shifted.indexOf(QChar(Event->key())));
    // Shift with 0 to 7 picks the first column, Alt with 1 to 7 the second, where Alt and 3 gives
    // code 13. Shift is tested first and so wins when both are held. A key used here is not passed
    // on to the base class.
    if (Event->modifiers() & Qt::ShiftModifier && digit >= 0 && digit <= 7) {
        SetTone(digit);
        return;
    }
    if (Event->modifiers() & Qt::AltModifier && digit >= 1 && digit <= 7) {
        SetTone(10 + digit);
        return;
    }
    TFNotifyChooser::keyPressEvent(Event);
}

// ---- accolade ----

TFChooseAccolade::TFChooseAccolade(QWidget* AParent) : TFNotifyChooser("Accolade", true, AParent)
{
    // The first three buttons stand for kinds 0 to 2. The fourth, blank one stands for 255 and
    // stays hidden until ShowNoneButton. It has to be the last in FButtons, because GetAccolade
    // recognises it by position 3.
    setObjectName("FChooseAccolade");
    constexpr int w = 18, h = 48;
    for (int kind = 0; kind < 3; ++kind) {
        TECCharButton* button = DrawnButton(
            Client(), QRect(4 + kind * w, 4, w, h), [kind](TECCharButton*, TCanvas& Canvas, TRect R, bool Two) {
                // The hover look is made by hand here, shade first and glyph over it, because the
                // glyph routine takes a rectangle and a shade flag and not the shifted origin and
                // colour that Passes hands out.
                if (Two) ProgramModule::DrawAccoladeGlyph(Canvas, OffsetRect(R, 1, 1), true, kind);
                ProgramModule::DrawAccoladeGlyph(Canvas, Two ? OffsetRect(R, -1, -1) : R, false, kind);
            });
        button->SetOnClick([this](TObject*) { Report(true); });
        FButtons.push_back(button);
    }
    CBAccolade0 = DrawnButton(Client(), QRect(4 + 3 * w, 4, w, h), [](TECCharButton*, TCanvas&, TRect, bool) {});
    CBAccolade0->setObjectName("CBAccolade0");
    CBAccolade0->SetOnClick([this](TObject*) { Report(true); });
    CBAccolade0->hide();
    FButtons.push_back(CBAccolade0);
    SetFormWidth(this, 68, h + 8);
    TranslateTexts();
}

// Nothing pressed reads as kind 0, the same as the first button.
int TFChooseAccolade::GetAccolade() const
{
    const int p = FirstDown(FButtons);
    return p == 3 ? 255 : std::max(p, 0);
}

void TFChooseAccolade::SetAccolade(int Kind)
{
    if (Kind == 255)
        CBAccolade0->SetDown(true);
    else if (Kind >= 0 && Kind < static_cast<int>(FButtons.size()))
        FButtons[static_cast<size_t>(Kind)]->SetDown(true);
}

// The fourth button ends at 4 + 4 * 18 = 76, beyond the original form width of 68, so the form has
// to grow for it to be seen.
void TFChooseAccolade::ShowNoneButton()
{
    CBAccolade0->show();
    SetFormWidth(this, 88, 48 + 8);
}

void TFChooseAccolade::keyPressEvent(QKeyEvent* Event) { QWidget::keyPressEvent(Event); }

// ---- duration ----

namespace {
// The order is that of the buttons from top to bottom and also that of the symbol codes counted up
// from 42, so a change to the list affects all three.
constexpr std::array<int, 6> DurationTicks{512, 256, 128, 64, 32, 16};
}

TFDuration::TFDuration(QWidget* AParent) : TFValueChooser("Duration", true, AParent)
{
    setObjectName("FDuration");
    // The button width comes from the final form width of 40, less 2 on either side, and is worked
    // out before the form itself is sized. With no frame that is 36, and the symbol stands at 36 /
    // 2 - 5 = 13.
    const int w = NoteClientWidth(this, 40) - 4, h = 30;
    for (size_t i = 0; i < DurationTicks.size(); ++i) {
        TECCharButton* button = ChoiceButton(Client(), QRect(2, 2 + static_cast<int>(i) * h, w, h));
        button->SetFlat(true);
        SymbolFace(button, 42 + static_cast<int>(i), 14, w / 2 - 5, i == 0 ? -12 : -16);
        button->SetOnClick([this](TObject*) { Report(true, GetDuration()); });
        FButtons.push_back(button);
    }
    SetFormWidth(this, 40, 4 + static_cast<int>(DurationTicks.size()) * h);
    TranslateTexts();
}

// Gives 8 when nothing is pressed, a value none of the buttons has, so a caller can tell it from a
// real choice.
int TFDuration::GetDuration() const
{
    const int p = FirstDown(FButtons);
    return p < 0 ? 8 : DurationTicks[static_cast<size_t>(p)];
}

void TFDuration::SetDuration(int Ticks)
{
    // A duration that is not in the table presses nothing and leaves the earlier choice standing.
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (DurationTicks[i] == Ticks) FButtons[i]->SetDown(true);
}

// ---- time signature ----

TFChooseSize::TFChooseSize(QWidget* AParent) : TFValueChooser("Time Signature", true, AParent)
{
    setObjectName("FChooseSize");
    ENumerator = new QLineEdit("4", Client());
    ENumerator->setGeometry(6, 6, 34, 22);
    ENumerator->setReadOnly(true);
    UDNumerator = new TUpDown(Client());
    UDNumerator->setGeometry(40, 6, 16, 22);
    UDNumerator->Min = 1;
    UDNumerator->Max = 12;
    UDNumerator->Wrap = false;
    UDNumerator->SetPosition(4);
    UDNumerator->OnClick = [this](TObject*, TUpDown::TUDBtnType) {
        ENumerator->setText(QString::number(UDNumerator->Position()));
        Changed();
    };
    LBDenominator = new QListWidget(Client());
    LBDenominator->setGeometry(6, 34, 50, 100);
    for (const char* d : {"2", "4", "8", "16", "32", "64"}) LBDenominator->addItem(d);
    LBDenominator->setCurrentRow(1);
    // Connected only after the first row is selected: Changed updates the two symbol buttons, and
    // these are created further down.
    connect(LBDenominator, &QListWidget::currentRowChanged, this, [this] { Changed(); });
    CBCommon = ChoiceButton(Client(), QRect(64, 6, 30, 40));
    CBCut = ChoiceButton(Client(), QRect(64, 50, 30, 40));
    for (auto [button, code] : {std::pair{CBCommon, 39}, {CBCut, 40}}) {
        // Lets the user release a pressed symbol by clicking it again, which is how the plain
        // figures are chosen once more.
        button->SetAllowAllUp(true);
        SymbolFace(button, code, 16, 8, -18);
        button->SetOnClick([this](TObject*) { Changed(); });
    }
    SetClientSize(100, 140);
    UpdateSymbolButtons();
    TranslateTexts();
}

int TFChooseSize::Numerator() const { return UDNumerator->Position(); }

// Packs the numerator above the low byte and the denominator into it: 6/8 gives 6 * 256 + 8 =
// 1544. When no denominator is selected the row with 4 is chosen first, which is why the method is
// not const. The list's signals are blocked meanwhile, or the new row would call Changed, which
// itself calls GetSize.
int TFChooseSize::GetSize()
{
    if (LBDenominator->currentRow() < 0) {
        const QSignalBlocker block(LBDenominator);
        LBDenominator->setCurrentRow(1);
    }
    return Numerator() << 8 | LBDenominator->currentItem()->text().toInt();
}

// Unpacks what GetSize packs: 1544 becomes 6 and 8. A denominator that is not in the list clears
// the selection, and the next GetSize then falls back to 4. FUpdating makes Changed return early,
// so the symbol buttons are brought up to date by hand at the end.
void TFChooseSize::SetSize(int Size)
{
    FUpdating = true;
    UDNumerator->SetPosition(Size >> 8);
    ENumerator->setText(QString::number(UDNumerator->Position()));
    const QString text = QString::number(Size & 0xFF);
    const auto found = LBDenominator->findItems(text, Qt::MatchExactly);
    LBDenominator->setCurrentRow(found.isEmpty() ? -1 : LBDenominator->row(found.first()));
    FUpdating = false;
    UpdateSymbolButtons();
}

// Only enables or disables; a pressed button stays pressed. At 4/4 both are available, at 2/4 only
// the second. A missing denominator counts as 0 and disables both.
void TFChooseSize::UpdateSymbolButtons()
{
    const int numerator = Numerator();
    const int row = LBDenominator->currentRow();
    const int denominator = row < 0 ? 0 : LBDenominator->item(row)->text().toInt();
    CBCommon->setEnabled(numerator == 4 && denominator == 4);
    CBCut->setEnabled(denominator == 4 && (numerator == 2 || numerator == 4));
}

// Returns 1 or 2 for the symbol in use and 0 for plain figures, judged by the size and not just by
// the buttons. With the second button down at 4/4 the result is 2; going to 3/4 gives 0, and
// returning to 4/4 gives 2 again, because the button was never released.
int TFChooseSize::GetSymbol() const
{
    const int numerator = Numerator();
    const int row = LBDenominator->currentRow();
    const int denominator = row < 0 ? 0 : LBDenominator->item(row)->text().toInt();
    // A disabled button keeps its state and counts: 2/2 takes a symbol left
    // down at 4/4.
    const bool common = CBCommon->Down();
    const bool cut = CBCut->Down();
    if ((numerator == 4 && denominator == 4) || (numerator == 2 && denominator == 2)) return common ? 1 : cut ? 2 : 0;
    if (numerator == 2 && denominator == 4) return cut ? 2 : 0;
    return 0;
}

// Any value other than 1 or 2 asks both buttons to come up.
void TFChooseSize::SetSymbol(int Symbol)
{
    CBCommon->SetDown(Symbol == 1);
    CBCut->SetDown(Symbol == 2);
}

void TFChooseSize::Changed()
{
    if (FUpdating) return;
    UpdateSymbolButtons();
    // Read into a variable before GetSymbol is called, because GetSize may still select a
    // denominator that GetSymbol looks at, and C++ does not fix the order in which call arguments
    // are evaluated.
    const int size = GetSize();
    Report(false, size, GetSymbol());
}

// ---- tempo ----

TFChooseTempo::TFChooseTempo(QWidget* AParent) : TFNotifyChooser("Tempo", true, AParent)
{
    setObjectName("FChooseTempo");
    for (int i = 0; i < 5; ++i) {
        TECCharButton* button = ChoiceButton(Client(), QRect(4 + i * 25, 4, 24, 30), 2);
        button->SetFlat(true);
        SymbolFace(button, 42 + i, 14, 7, i == 0 ? -12 : -16);
        button->SetOnClick([this](TObject*) {
            if (!FUpdating) Report(false);
        });
        FButtons.push_back(button);
    }
    ETempo = new TECEditor(Client());
    ETempo->setObjectName("ETempo");
    ETempo->SetEditType(ECEditor::etInteger);
    ETempo->setGeometry(4, 40, 60, 22);
    // The starting text is set before textChanged is connected, so it is not reported.
    ETempo->SetText("120");
    connect(ETempo, &QLineEdit::textChanged, this, [this] {
        if (!FUpdating) Report(false);
    });
    SetClientSize(4 + 5 * 25 + 3, 68);
    SetTempoNote(2);
    TranslateTexts();
}

// The position in the row is the value, 0 to 4; with nothing pressed it is 2, the note the
// constructor also starts with.
int TFChooseTempo::GetTempoNote() const
{
    const int p = FirstDown(FButtons);
    return p < 0 ? 2 : p;
}

// A value outside 0 to 4 falls back to 2, so one note is always asked for, unlike the setters that
// ignore unknown values.
void TFChooseTempo::SetTempoNote(int Note)
{
    FUpdating = true;
    PressOnly(FButtons, Note == 0 || Note == 1 || Note == 3 || Note == 4 ? Note : 2);
    FUpdating = false;
}

// An empty or unreadable text counts as 0. Since a report goes out with every change of the text,
// clearing the field and typing 96 yields 0, 9 and 96, and receivers have to cope with the values
// in between.
int TFChooseTempo::GetTempo() const
{
    bool ok = false;
    const int value = ETempo->text().toInt(&ok);
    return ok ? value : 0;
}

void TFChooseTempo::SetTempo(int Tempo)
{
    FUpdating = true;
    ETempo->SetText(std::to_string(Tempo));
    FUpdating = false;
}

// ---- grace notes ----

TFChooseVorschlag::TFChooseVorschlag(QWidget* AParent) : TFNotifyChooser("Grace notes", true, AParent)
{
    setObjectName("FChooseVorschlag");
    QWidget* c = Client();
    auto* place = new QLabel("Place", c);
    place->setObjectName("LPlace");
    place->setGeometry(6, 4, 80, 16);
    // Radio buttons exclude one another among the children of one parent. The place and the style
    // pair therefore get a parent of their own; on a common one, choosing Long would release
    // Before.
    auto* placeGroup = new QWidget(c);
    placeGroup->setGeometry(6, 20, 80, 36);
    RBBefore = new QRadioButton("Before", placeGroup);
    RBBefore->setObjectName("RBBefore");
    RBBefore->setGeometry(0, 0, 80, 18);
    RBBefore->setChecked(true);
    RBAfter = new QRadioButton("After", placeGroup);
    RBAfter->setObjectName("RBAfter");
    RBAfter->setGeometry(0, 18, 80, 18);
    auto* style = new QLabel("Style", c);
    style->setObjectName("LStyle");
    style->setGeometry(96, 4, 80, 16);
    auto* styleGroup = new QWidget(c);
    styleGroup->setGeometry(96, 20, 80, 36);
    RBShort = new QRadioButton("Short", styleGroup);
    RBShort->setObjectName("RBShort");
    RBShort->setGeometry(0, 0, 80, 18);
    RBShort->setChecked(true);
    RBLong = new QRadioButton("Long", styleGroup);
    RBLong->setObjectName("RBLong");
    RBLong->setGeometry(0, 18, 80, 18);
    CBDefault = new QCheckBox("Default", c);
    CBDefault->setObjectName("CBDefault");
    CBDefault->setGeometry(6, 62, 100, 18);
    CBDefault->setChecked(true);
    TBDuration = new QSlider(Qt::Horizontal, c);
    TBDuration->setGeometry(6, 82, 190, 22);
    // The scale runs backwards: the duration is 72 minus the track position, so the left end, 8,
    // means 64 and the right end, 64, means 8. That is why the labels below go from 1/8 to 1/64.
    TBDuration->setRange(8, 64);
    TBDuration->setSingleStep(8);
    TBDuration->setPageStep(8);
    TBDuration->setTickInterval(8);
    TBDuration->setTickPosition(QSlider::TicksBelow);
    TBDuration->setValue(8);
    const struct {
        const char* Text;
        int X;
    } marks[] = {{"1/8", 6}, {"1/16", 88}, {"1/64", 170}};
    for (const auto& m : marks) (new QLabel(m.Text, c))->setGeometry(m.X, 104, 30, 14);
    CBSlur = new QCheckBox("Slur (Liga)", c);
    CBSlur->setObjectName("CBSlur");
    CBSlur->setGeometry(6, 122, 120, 18);
    auto* space = new QLabel("Space between notes", c);
    space->setObjectName("LSpace");
    space->setGeometry(6, 146, 140, 18);
    EInterval = new QLineEdit("0", c);
    EInterval->setGeometry(148, 144, 34, 22);
    EInterval->setReadOnly(true);
    UDInterval = new TUpDown(c);
    UDInterval->setGeometry(182, 144, 16, 22);
    UDInterval->Min = 0;
    UDInterval->Max = 100;
    UDInterval->Wrap = false;
    UDInterval->OnClick = [this](TObject*, TUpDown::TUDBtnType) {
        EInterval->setText(QString::number(UDInterval->Position()));
        Changed();
    };
    SetClientSize(204, 172);
    // The signals are connected after the starting values are set, so building the form reports
    // nothing and the first slider value does not clear the default box.
    for (QRadioButton* radio : {RBBefore, RBAfter, RBShort, RBLong})
        connect(radio, &QRadioButton::toggled, this, [this](bool On) {
            // Both buttons of a pair toggle; reacting only to the one turned on gives a single
            // report, sent when the new state is in place.
            if (On) Changed();
        });
    for (QCheckBox* box : {CBDefault, CBSlur}) connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
    connect(TBDuration, &QSlider::valueChanged, this, [this] {
        if (FUpdating) return;
        // Moving the track leaves the default duration.
        {
            // Blocked so that one move of the track leads to one report and not a second one from
            // the check box.
            const QSignalBlocker block(CBDefault);
            CBDefault->setChecked(false);
        }
        Changed();
    });
    TranslateTexts();
}

bool TFChooseVorschlag::IsBefore() const { return RBBefore->isChecked(); }
bool TFChooseVorschlag::IsShort() const { return RBShort->isChecked(); }
// 0 stands for the default duration, whatever the track shows; otherwise position 40, for example,
// gives 72 - 40 = 32.
int TFChooseVorschlag::GetDuration() const { return CBDefault->isChecked() ? 0 : 72 - TBDuration->value(); }
bool TFChooseVorschlag::GetSlur() const { return CBSlur->isChecked(); }
int TFChooseVorschlag::GetInterval() const { return UDInterval->Position(); }

void TFChooseVorschlag::SetBefore(bool Before)
{
    // setChecked emits toggled before it returns, so FUpdating has to be raised around it to keep
    // the change from being reported.
    FUpdating = true;
    (Before ? RBBefore : RBAfter)->setChecked(true);
    FUpdating = false;
}

void TFChooseVorschlag::SetShort(bool Short)
{
    FUpdating = true;
    (Short ? RBShort : RBLong)->setChecked(true);
    FUpdating = false;
}

// Zero ticks the default box and leaves the track where it was. Other values go through the same
// mirror as GetDuration, and the slider keeps them within 8 to 64: a duration of 100 would be
// position -28, ends up at 8 and reads back as 64.
void TFChooseVorschlag::SetDuration(int Duration)
{
    FUpdating = true;
    if (Duration == 0) {
        CBDefault->setChecked(true);
    } else {
        CBDefault->setChecked(false);
        TBDuration->setValue(72 - Duration);
    }
    FUpdating = false;
}

void TFChooseVorschlag::SetSlur(bool Slur)
{
    FUpdating = true;
    CBSlur->setChecked(Slur);
    FUpdating = false;
}

void TFChooseVorschlag::SetInterval(int Interval)
{
    // Held to the range of the arrows; the field then shows the position actually taken, not the
    // number passed in.
    UDInterval->SetPosition(std::clamp(Interval, 0, 100));
    EInterval->setText(QString::number(UDInterval->Position()));
}

void TFChooseVorschlag::Changed()
{
    if (!FUpdating) Report(false);
}

void TFChooseVorschlag::showEvent(QShowEvent* Event)
{
    TFNotifyChooser::showEvent(Event);
    const QRect r = frameGeometry();
    // Sent after the base class has handled the show event, with the frame rectangle the window
    // has at that moment.
    BrevantInterface::SetHelperTopics({"Vorschlag"}, false, r.left(), r.top(), r.width(), r.height());
}

void TFChooseVorschlag::closeEvent(QCloseEvent* Event)
{
    TFNotifyChooser::closeEvent(Event);
    // Undoes the topic set in showEvent by having the helper context worked out afresh. The check
    // covers closing while no program services are available.
    if (ProgramServices()) ProgramServices()->UpdateHelperContext();
}

// ---- microtones ----

TFMicrotone::TFMicrotone(QWidget* AParent) : TFValueChooser("Microtones", true, AParent)
{
    // Spreads ten signs over two tab pages, four on the first and six on the second. FEntries
    // keeps button, code and page together, because the pressed button alone does not settle the
    // value: the active page matters too.
    setObjectName("FMicrotone");
    const int width = NoteClientWidth(this, 106);
    PCPages = new TECPageControl(Client());
    PCPages->setGeometry(0, 0, width, 96);
    PCPages->TabSetting().SetHeight(18);
    PCPages->PageSetting().SetDoubleSheet(false);
    PCPages->SetSpiralVisible(false);
    PCPages->PageSetting().SetOrientation(poTop);
    std::array<TECTabSheet*, 2> sheets{};
    for (int i = 0; i < 2; ++i) {
        sheets[static_cast<size_t>(i)] = new TECTabSheet(PCPages);
        sheets[static_cast<size_t>(i)]->SetCaption(QString::number(i + 1));
        sheets[static_cast<size_t>(i)]->SetPageControl(PCPages);
    }
    const struct {
        const char* Name;
        const char* Hint;
        int Code;
    } entries[] = {{"CB1Bemol14", "- 1/4", 101},  {"CB1Diesis14", "+ 1/4", 102}, {"CB1Bemol34", "- 3/4", 103},
                   {"CB1Diesis34", "+ 3/4", 104}, {"CB2Bemol18", "-1/8", 133},   {"CB2Diesis18", "+1/8", 134},
                   {"CB2Bemol14", "-1/4", 135},   {"CB2Diesis14", "+1/4", 136},  {"CB2Bemol38", "-3/8", 137},
                   {"CB2Diesis38", "+3/8", 138}};
    int slot = 0, page = 1;
    for (size_t i = 0; i < std::size(entries); ++i) {
        // The code decides the page, and the slot count restarts when the page changes. The table
        // must therefore keep the entries of a page together; mixed ones would land on top of each
        // other. Slot 4 stands in the second row, second column, at 34, 36.
        const int thisPage = entries[i].Code > 132 ? 2 : 1;
        if (thisPage != page) {
            page = thisPage;
            slot = 0;
        }
        TECCharButton* button =
            ChoiceButton(sheets[static_cast<size_t>(page - 1)], QRect(4 + slot % 3 * 30, 4 + slot / 3 * 32, 28, 30));
        ++slot;
        button->setObjectName(entries[i].Name);
        button->setToolTip(entries[i].Hint);
        button->SetFlat(true);
        // The symbol code follows the position in the table, from 230 to 239, so reordering the
        // entries also changes their faces.
        SymbolFace(button, 230 + static_cast<int>(i), 16, 9, -20);
        const int code = entries[i].Code;
        button->SetOnClick([this](TObject*) { Report(true, GetMicrotone()); });
        FEntries.push_back({button, code, page});
    }
    PCPages->SetActivePage(sheets[0]);
    SetFormWidth(this, 106, 96);
    TranslateTexts();
}

// Gives null for a code that is not in the table, which callers have to check.
TECCharButton* TFMicrotone::Button(int Code) const
{
    for (const TEntry& e : FEntries)
        if (e.Code == Code) return e.Button;
    return nullptr;
}

// Page indexes start at 0 and the stored pages at 1, hence the addition. A button left down on the
// hidden page does not count. With no active page, or nothing down on it, the result is 0.
int TFMicrotone::GetMicrotone() const
{
    const int page = PCPages->ActivePage() ? PCPages->ActivePage()->GetPageIndex() + 1 : 0;
    for (const TEntry& e : FEntries)
        if (e.Page == page && e.Button->Down()) return e.Code;
    return 0;
}

void TFMicrotone::SetMicrotone(int Code)
{
    for (const TEntry& e : FEntries)
        if (e.Code == Code) e.Button->SetDown(true);
    // Also needed for the value itself, since GetMicrotone looks only at the active page: for 135
    // the second page must be in front. An unknown code presses nothing but still selects a page
    // by the same limit.
    PCPages->SetActivePage(PCPages->GetPage(Code > 132 ? 1 : 0));
}

// ---- bracket styles ----

TFBracketStyles::TFBracketStyles(QWidget* AParent) : TFValueChooser("Bracket style", true, AParent)
{
    setObjectName("FBracketStyles");
    const int width = NoteClientWidth(this, 95);
    // Three equal widths inside a margin of 4 on either side; without a frame that is (95 - 8) / 3
    // = 29.
    const int w = (width - 8) / 3;
    const char* const captions[] = {"(  )", "[  ]", "{  }"};
    TFont bold;
    bold.Name = "MS Sans Serif";
    bold.SetSize(8);
    bold.Style = fsBold;
    for (int i = 0; i < 3; ++i) {
        TECCharButton* button = ChoiceButton(Client(), QRect(4 + i * w, 4, w, 24));
        button->SetCaption(captions[i]);
        button->SetParentFont(false);
        button->SetFont(bold);
        button->SetOnClick([this](TObject*) { Report(true, GetBracketStyle()); });
        FButtons.push_back(button);
    }
    SetFormWidth(this, 95, 32);
    TranslateTexts();
}

// Nothing pressed reads as style 0, the round brackets.
int TFBracketStyles::GetBracketStyle() const { return std::max(FirstDown(FButtons), 0); }

void TFBracketStyles::SetBracketStyle(int Style) { PressOnly(FButtons, Style); }

// ---- head styles ----

TFHeadStyles::TFHeadStyles(QWidget* AParent) : TFValueChooser("Head Styles", true, AParent)
{
    setObjectName("FHeadStyles");
    const char* const hints[] = {"Small note", "Blank note", "Flajolet note", "Rhythmic note"};
    const char* const names[] = {"CBSmallNote", "CBBlankNote", "CBFlajoletNote", "CBRhythmicNote"};
    for (int i = 0; i < 4; ++i) {
        // Styles count from 1, so that GetHeadStyle can give 0 for no button down.
        const int style = i + 1;
        TECCharButton* button = DrawnButton(Client(), QRect(4 + i * 27, 4, 26, 26),
                                            [style](TECCharButton*, TCanvas& Canvas, TRect R, bool Two) {
                                                NoteChoosers::DrawHeadStyleGlyph(Canvas, style, R, Two);
                                            });
        button->setObjectName(names[i]);
        button->setToolTip(hints[i]);
        button->SetOnClick([this](TObject*) { Report(true, GetHeadStyle()); });
        FButtons.push_back(button);
    }
    SetClientSize(4 + 4 * 27 + 3, 34);
    TranslateTexts();
}

int TFHeadStyles::GetHeadStyle() const { return FirstDown(FButtons) + 1; }

// Style 0 becomes index -1, which PressOnly ignores, so it does not release a button that is
// already down.
void TFHeadStyles::SetHeadStyle(int Style) { PressOnly(FButtons, Style - 1); }
