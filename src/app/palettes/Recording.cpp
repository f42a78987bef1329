/*
 * Lays out the recording palette in two rows of buttons and turns their states into recording
 * options. The duration buttons and the four switches store their values through ProgramServices
 * when clicked, while the note symbols are only collected when Choices() is called. Keys change
 * the same buttons and then call the same click handlers, so both ways store alike.
 * UpdateButtonStates has to run after each change of the real time or metronome switch, since
 * those two decide which symbols can be used. The tuplet count, tremolo count and drum style go
 * straight to the settings file.
 */
#include "palettes/Recording.h"

#include "controls/Action.h"
#include "controls/ECCharButton.h"
#include "controls/SpeedButton.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/ChooseDrum.h"
#include "palettes/DrumStyles.h"
#include "palettes/Piano.h"
#include "platform/Canvas.h"
#include "platform/SymbolFont.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr const char* RecordSection = "Record";
constexpr int RecordingBtn = 23;         // the buttons' size; neighbours overlap by one pixel
constexpr int RecordingUpDownWidth = 12; // the up-downs and the drop part
// Runs parallel to DurationButtons(): entry i is the value of button i, each half of the one
// before. CBNote4 at index 2 therefore means 128.
const int Durations[7] = {512, 256, 128, 64, 32, 16, 8};

// The pictures of the four switches.
QImage SwitchPicture(const char* Name)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.3));
    // Copied into a std::string so that == compares the text and not the pointers.
    const std::string name = Name;
    if (name == "realtime") {
        p.drawEllipse(QPointF(10, 10), 7, 7);
        p.drawLine(QPointF(10, 10), QPointF(10, 5));
        p.drawLine(QPointF(10, 10), QPointF(14, 12));
    } else if (name == "metronome") {
        p.drawPolygon(QPolygonF({QPointF(7, 3), QPointF(13, 3), QPointF(16, 17), QPointF(4, 17)}));
        p.drawLine(QPointF(10, 14), QPointF(14, 4));
    } else if (name == "twohands") {
        QFont font("Arial");
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, "2");
    } else {
        // The triangle is drawn for "play" and for any name not tested above.
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(16, 10), QPointF(6, 16)}));
    }
    return image;
}

} // namespace

TFRecording::TFRecording(QWidget* AParent) : TFPalette("FRecording", RecordSection, "", AParent)
{
    setWindowTitle("Recording");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Thirteen steps of 22 pixels and two rows, plus one pixel for the last border: 287 by 45.
    resize(13 * (RecordingBtn - 1) + 1, 2 * (RecordingBtn - 1) + 1);
    BuildForm();
    ReadBounds();
    TIniFile* ini = ProgramSettings();
    FDrumStyle = ini->ReadInteger(RecordSection, "DrumStyle", 0);
    // Both up-downs are created by BuildForm, so their stored counts can be loaded only after it.
    UDTreole->SetPosition(ini->ReadInteger(RecordSection, "Treole", 3));
    UDTremolo->SetPosition(ini->ReadInteger(RecordSection, "Tremolo", 1));
    if (TProgramServices* main = ProgramServices()) {
        CBRealTime->SetDown(main->BoolSetting(psRecordRealTime));
        CBMetronome->SetDown(main->BoolSetting(psRecordMetronome));
        CBTwoHands->SetDown(main->BoolSetting(psTwoHands));
        CBPlayRecord->SetDown(main->BoolSetting(psPlayRecord));
        // A stored 128 presses CBNote4. A value that is not in Durations leaves all seven buttons
        // up, and Quantize() then gives 0.
        const int quantize = main->IntSetting(psRecordQuantize);
        for (int i = 0; i < 7; ++i)
            if (Durations[i] == quantize) DurationButtons()[static_cast<size_t>(i)]->SetDown(true);
    }
    // Needs the switches loaded above: it derives from them which symbols are enabled.
    UpdateButtonStates();
    TranslateTexts();
    FLoading = false;
    ArrangeControls();
}

TFRecording::~TFRecording()
{
    // The chooser's OnChoose holds a pointer to this palette, so an open chooser must not outlast
    // it.
    if (FPopup) FPopup->close();
}

// Docked or floating, the place is kept.
void TFRecording::WriteBounds()
{
    ProgramSettings()->WriteString(FormName(), "Bounds", BoundsToText({x(), y(), width(), height()}));
}

void TFRecording::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    PClient->setAutoFillBackground(true);
    auto make = [&](TECCharButton*& Field, const char* Name, const char* Hint, int Group, bool AllUp) {
        Field = NewButton(PClient, Name, Hint, Group, AllUp);
        Field->resize(RecordingBtn, RecordingBtn);
    };
    make(CBWholeNote, "CBWholeNote", "Note <1>", 1, true);
    make(CBNote2, "CBNote2", "1/2 Note <2>", 1, true);
    make(CBNote4, "CBNote4", "1/4 Note <3>", 1, true);
    make(CBNote8, "CBNote8", "1/4 Note <4>", 1, true);
    make(CBNote16, "CBNote16", "1/16 Note <5>", 1, true);
    make(CBNote32, "CBNote32", "1/32 Note <6>", 1, true);
    make(CBNote64, "CBNote64", "1/64 Note <7>", 1, true);
    // Note and Rest share group 9 without the all-up option, so one of them stays down; CBNote is
    // pressed below to begin with. Dot and Double Dot share group 14 and exclude each other, but
    // may both be up.
    make(CBNote, "CBNote", "Note <N>", 9, false);
    make(CBPause, "CBPause", "Rest  (Pausis) <P>", 9, false);
    make(CBChord, "CBChord", "Chord <R>", 10, true);
    make(CBDot, "CBDot", "Dot <U>", 14, true);
    make(CBDoubleDot, "CBDoubleDot", "Double Dot <U>", 14, true);
    make(CBTreole, "CBTreole", "Duplet, Triplet, Quadruplet .. <J>", 5, true);
    make(CBTremolo, "CBTremolo", "Tremolo <T>", 4, true);
    make(CBBlankNote, "CBBlankNote", "Blank note <K>", 6, true);
    make(CBDrumNote, "CBDrumNote", "Drum note <M>", 6, true);
    make(CBDrumStyles, "CBDrumStyles", "", 8, true);
    make(CBRealTime, "CBRealTime", "Realtime <E>", 11, true);
    make(CBMetronome, "CBMetronome", "Metronome <O>", 12, true);
    make(CBTwoHands, "CBTwoHands", "Two hands <H>", 13, true);
    make(CBPlayRecord, "CBPlayRecord", "Play <L>", 15, true);
    CBNote->SetDown(true);

    TFont symbols;
    symbols.Name = SymbolFont::SymbolsFamily;
    symbols.SetSize(16);
    // In the order of DurationButtons(), which the loop below pairs with these codes by index.
    // CBNote shows the same character as CBNote4.
    const int codes[] = {42, 43, 44, 45, 46, 47, 48};
    std::vector<std::pair<TECCharButton*, int>> glyphs = {{CBNote, 44}, {CBPause, 77}};
    for (int i = 0; i < 7; ++i) glyphs.emplace_back(DurationButtons()[static_cast<size_t>(i)], codes[i]);
    for (auto [b, code] : glyphs) {
        b->SetParentFont(false);
        b->SetFont(symbols);
        b->SetByte(code);
        b->SetPosX(7);
        b->SetPosY(code == 77 ? -20 : -16);
    }
    CBChord->SetGlyph(TFPiano::ChordPicture());
    CBBlankNote->SetGlyph(TFPiano::BlankNotePicture());
    CBDrumNote->SetGlyph(TFPiano::DrumNotePicture());
    CBRealTime->SetGlyph(SwitchPicture("realtime"));
    CBMetronome->SetGlyph(SwitchPicture("metronome"));
    CBTwoHands->SetGlyph(SwitchPicture("twohands"));
    CBPlayRecord->SetGlyph(SwitchPicture("play"));
    CBDrumStyles->resize(RecordingUpDownWidth, RecordingBtn);
    CBDrumStyles->SetDropWidth(RecordingUpDownWidth);
    CBDrumStyles->OnButtonClick = [this](TObject*) { ShowDrumStyles(); };

    // One handler serves all seven: it asks Quantize() which button is down and does not look at
    // the sender.
    for (TECCharButton* b : DurationButtons()) b->SetOnClick([this](TObject*) { CBNote4Click(); });
    CBRealTime->SetOnClick([this](TObject*) { CBRealTimeClick(); });
    CBMetronome->SetOnClick([this](TObject*) { CBMetronomeClick(); });
    CBTwoHands->SetOnClick([this](TObject*) { CBTwoHandsClick(); });
    CBPlayRecord->SetOnClick([this](TObject*) { CBPlayRecordClick(); });
    CBChord->SetOnClick([this](TObject*) { CBChordClick(); });

    // The drum style is passed as a function that reads FDrumStyle when called, so a later choice
    // shows without setting the faces up again.
    DrumStyles::SetSymbolFaces(
        {CBDot, CBDoubleDot, CBTreole, CBTremolo}, CBDrumNote, [this] { return FDrumStyle; }, true,
        [this](TECCharButton* b, TCanvas& Canvas, const TRect& R, bool Grey) { PaintFace(b, Canvas, R, Grey); });
    // Each new count is stored at once under the key the constructor reads back.
    UDTreole = ButtonUpDown(PClient, "UDTreole", 2, 10, false, RecordingBtn, CBTreole,
                            [this](int Count) { WriteInt("Treole", Count); });
    UDTremolo = ButtonUpDown(PClient, "UDTremolo", 1, 4, false, RecordingBtn, CBTremolo,
                             [this](int Count) { WriteInt("Tremolo", Count); });
}

// The order is shared by Durations, the glyph codes in BuildForm and the keys 1 to 7; a change
// here has to be made in all of them.
std::vector<TECCharButton*> TFRecording::DurationButtons() const
{
    return {CBWholeNote, CBNote2, CBNote4, CBNote8, CBNote16, CBNote32, CBNote64};
}

void TFRecording::WriteInt(const char* Key, int Value) { ProgramSettings()->WriteInteger(RecordSection, Key, Value); }

// Places each row from left to right, with x carrying the position from one control to the next.
// Full-size buttons advance by 22 of their 23 pixels, so neighbours share a border line: the first
// row starts at 0, 22, 44. Narrower controls advance by their whole width.
void TFRecording::ArrangeControls()
{
    const int step = RecordingBtn - 1;
    int x = 0;
    auto place = [&](QWidget* Control, int Row) {
        Control->move(x, Row * step);
        x += Control->width() == RecordingBtn ? step : Control->width();
    };
    for (QWidget* c : std::initializer_list<QWidget*>{CBWholeNote, CBNote2, CBNote4, CBNote8, CBNote16, CBNote32,
                                                      CBNote64, CBNote, CBPause, CBChord, CBDot, CBDoubleDot})
        place(c, 0);
    // x is shared with the place lambda and has to go back to the left edge before the second row.
    x = 0;
    for (QWidget* c : std::initializer_list<QWidget*>{CBTreole, UDTreole, CBTremolo, UDTremolo, CBBlankNote, CBDrumNote,
                                                      CBDrumStyles, CBRealTime, CBMetronome, CBTwoHands, CBPlayRecord})
        place(c, 1);
}

// Switches ------------------------------------------------------------------------------------

int TFRecording::Quantize() const
{
    // Returns the value of the pressed button, or 0 when none is down, which callers must not take
    // for a duration.
    const std::vector<TECCharButton*> buttons = DurationButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->Down()) return Durations[i];
    return 0;
}

void TFRecording::CBNote4Click()
{
    const int quantize = Quantize();
    // The group lets all its buttons be up. Releasing the pressed one gives 0, and the setting
    // then keeps its last value.
    if (quantize && ProgramServices()) ProgramServices()->SetIntSetting(psRecordQuantize, quantize);
}

void TFRecording::CBRealTimeClick()
{
    if (ProgramServices()) ProgramServices()->SetBoolSetting(psRecordRealTime, CBRealTime->Down());
    UpdateButtonStates();
}

void TFRecording::CBMetronomeClick()
{
    if (ProgramServices()) ProgramServices()->SetBoolSetting(psRecordMetronome, CBMetronome->Down());
    UpdateButtonStates();
}

// Needs no UpdateButtonStates, as this switch has no part in what is enabled.
void TFRecording::CBTwoHandsClick()
{
    if (ProgramServices()) ProgramServices()->SetBoolSetting(psTwoHands, CBTwoHands->Down());
}

void TFRecording::CBPlayRecordClick()
{
    if (ProgramServices()) ProgramServices()->SetBoolSetting(psPlayRecord, CBPlayRecord->Down());
}

void TFRecording::CBChordClick()
{
    // Runs only when Chord is released, by mouse or by the R key; pressing it changes nothing but
    // the button.
    if (!CBChord->Down() && ProgramServices()) ProgramServices()->SyncRecordPosition();
}

// Real time disables Chord, Rest and both dots; the metronome alone disables just the dots. Only
// the enabled state changes and buttons stay down, which is why Choices() checks real time before
// it accepts a Rest.
void TFRecording::UpdateButtonStates()
{
    const bool realTime = CBRealTime->Down();
    CBChord->setEnabled(!realTime);
    CBPause->setEnabled(!realTime);
    CBDot->setEnabled(!realTime && !CBMetronome->Down());
    CBDoubleDot->setEnabled(CBDot->isEnabled());
    // The rest's sign is a character, which the button draws in its font's
    // colour whatever its state: a disabled Rest shows it greyed.
    TFont font = CBPause->Font();
    font.Color = CBPause->isEnabled() ? clWindowText : clBtnShadow;
    CBPause->SetFont(font);
}

// Takes a snapshot of the buttons for one entry; later clicks do not alter a TChoices already
// returned.
TFRecording::TChoices TFRecording::Choices() const
{
    TChoices c;
    // A Rest left down when real time went on is disabled: real time records notes.
    c.Note = !(CBPause->Down() && !CBRealTime->Down());
    c.Chord = CBChord->Down();
    c.Dot = CBDot->Down();
    c.DoubleDot = CBDoubleDot->Down();
    // Here 0 means no tuplet, while the tremolo below uses -1 for none. With the up-down at 3, a
    // pressed CBTreole gives 3 and a released one 0.
    c.Tuplet = CBTreole->Down() ? UDTreole->Position() : 0;
    c.Tremolo = CBTremolo->Down() ? UDTremolo->Position() : -1;
    c.BlankNote = CBBlankNote->Down();
    c.DrumNote = CBDrumNote->Down();
    c.DrumStyle = FDrumStyle;
    return c;
}

// Keys ----------------------------------------------------------------------------------------

void TFRecording::PressDuration(int Index)
{
    // Index must be 0 to 6, as it is not checked. The handler is called by hand so that the key
    // stores the quantize value as a click does.
    DurationButtons()[static_cast<size_t>(Index)]->SetDown(true);
    CBNote4Click();
}

// Tries the durations first, then the switches, then the symbol keys shared with the Piano
// palette. Digits map by their distance from 1: the key 3 gives index 2, CBNote4. An unknown key
// changes nothing.
void TFRecording::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    const std::vector<TECCharButton*> durations = DurationButtons();
    int current = -1;
    for (int i = 0; i < 7; ++i)
        if (durations[static_cast<size_t>(i)]->Down()) current = i;
    const bool keypad = Shift & Qt::KeypadModifier;
    if (Key >= Qt::Key_1 && Key <= Qt::Key_7) {
        PressDuration(Key - Qt::Key_1);
    } else if (Key == Qt::Key_Plus && keypad) {
        // Plus on the keypad goes to the next longer duration: from index 2 to 1. From the
        // longest, or with none pressed, it goes to the shortest at index 6.
        PressDuration(current <= 0 ? 6 : current - 1);
    } else if (Key == Qt::Key_Minus && keypad) {
        // Minus goes the other way, from index 2 to 3. After the shortest, or with none pressed,
        // it starts again at index 0.
        PressDuration(current < 0 || current == 6 ? 0 : current + 1);
    } else {
        switch (Key) {
        case Qt::Key_E:
            TFPiano::Toggle(CBRealTime);
            CBRealTimeClick();
            break;
        case Qt::Key_O:
            TFPiano::Toggle(CBMetronome);
            CBMetronomeClick();
            break;
        case Qt::Key_H:
            TFPiano::Toggle(CBTwoHands);
            CBTwoHandsClick();
            break;
        case Qt::Key_L:
            TFPiano::Toggle(CBPlayRecord);
            CBPlayRecordClick();
            break;
        case Qt::Key_R:
            TFPiano::Toggle(CBChord);
            CBChordClick();
            break;
        case Qt::Key_MediaStop:
        case Qt::Key_MediaTogglePlayPause:
        case Qt::Key_MediaPlay:
            if (ProgramServices())
                if (TCustomAction* stop = ProgramServices()->Action("AStop")) stop->Execute();
            // Playback keys change no button, so the repainting at the end is skipped.
            return;
        default:
            if (!TFPiano::SymbolKey(
                    Key, {CBNote, CBPause, CBChord, CBDot, CBDoubleDot, CBTreole, CBTremolo, CBBlankNote, CBDrumNote}))
                return;
        }
    }
    // One key can change several symbols, as Esc does, so all nine are repainted without asking
    // which of them changed.
    for (TECCharButton* b : std::vector<TECCharButton*>{CBNote, CBPause, CBChord, CBDot, CBDoubleDot, CBTreole,
                                                        CBTremolo, CBBlankNote, CBDrumNote})
        b->update();
}

// Drum style ---------------------------------------------------------------------------------

TFChooseDrum* TFRecording::ShowDrumStyles()
{
    // A chooser that is still there is used again; its buttons, place, style and callback are set
    // afresh on each call.
    if (!FPopup) {
        FPopup = new TFChooseDrum(window());
        FPopup->setAttribute(Qt::WA_DeleteOnClose);
    }
    FPopup->Standard = true;
    FPopup->BuildButtons();
    BrevantInterface::PlacePopupUnder(CBDrumStyles, FPopup);
    FPopup->SetDrumStyle(FDrumStyle);
    FPopup->OnChoose = [this](TObject*, int Index) { DrumStyleChosen(Index); };
    FPopup->show();
    return FPopup;
}

void TFRecording::SetDrumStyle(int Style)
{
    // The style already in use causes neither a repaint nor a write to the settings.
    if (Style == FDrumStyle) return;
    FDrumStyle = Style;
    CBDrumNote->SetCustomDraw(true);
    CBDrumNote->update();
    WriteInt("DrumStyle", FDrumStyle);
}

// Choosing a style also presses the drum-note button. That is done here because SetDrumStyle
// returns early for an unchanged style, and choosing the same one again should still press the
// button.
void TFRecording::DrumStyleChosen(int Style)
{
    SetDrumStyle(Style);
    CBDrumNote->SetDown(true);
    CBDrumNote->update();
    WriteInt("DrumStyle", FDrumStyle);
}

// Faces ---------------------------------------------------------------------------------------

void TFRecording::PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey)
{
    // Draws the sign of one button in a given ink, so the caller can lay two inks over each other.
    // The pen is clear, so the dots are plain filled discs without an outline, and the saved
    // canvas state keeps pen and brush from leaking into later painting.
    const auto draw = [&](const TRect& At, TColor Ink) {
        const int saved = Canvas.SaveDC();
        Canvas.SetPen({Ink, 1, psClear});
        Canvas.SetBrush({Ink, bsSolid});
        if (Button == CBTreole) {
            ProgramModule::DrawTupletGlyph(Canvas, At, Ink, UDTreole->Position());
        } else if (Button == CBTremolo) {
            ProgramModule::DrawTremoloGlyph(Canvas, At, Ink, UDTremolo->Position());
        } else if (Button == CBDot) {
            Canvas.Ellipse(At.Left + 9, At.Top + 10, At.Left + 14, At.Top + 15);
        } else if (Button == CBDoubleDot) {
            Canvas.Ellipse(At.Left + 6, At.Top + 10, At.Left + 11, At.Top + 15);
            Canvas.Ellipse(At.Left + 12, At.Top + 10, At.Left + 17, At.Top + 15);
        }
        Canvas.RestoreDC(saved);
    };
    // A disabled face is embossed, as a disabled caption is.
    if (!Button->isEnabled()) {
        // The light copy, one pixel right and down, has to be drawn first so that the
        // shadow-coloured sign lies on top of it.
        draw(OffsetRect(R, 1, 1), clBtnHighlight);
        draw(R, clBtnShadow);
        return;
    }
    draw(R, Grey ? RGB(128, 128, 128) : clBlack);
}

void TFRecording::keyPressEvent(QKeyEvent* Event)
{
    // The palette handles the key first; the base class gets the event afterwards whether or not
    // it was used here.
    FormKeyDown(Event->key(), Event->modifiers());
    TFPalette::keyPressEvent(Event);
}

void TFRecording::closeEvent(QCloseEvent* Event)
{
    // Docking closes the form too; only the user's close unchecks the menu item.
    if (!Docked() && ProgramServices()) ProgramServices()->SetMenuItemChecked("MIRecording", false);
    TFPalette::closeEvent(Event);
}

void TFRecording::changeEvent(QEvent* Event)
{
    // Applies to the floating form only: once docked it is not a window and has no activation of
    // its own to report.
    if (Event->type() == QEvent::ActivationChange && isWindow() && ProgramServices())
        ProgramServices()->SetPaletteActive(Sheet(), isActiveWindow());
    TFPalette::changeEvent(Event);
}
