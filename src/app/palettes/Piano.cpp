/*
 * Shows a piano keyboard with a block of symbol buttons and turns each key click into a note or
 * rest in the active score. The pressed buttons, the two up-downs, the keyboard's duration
 * position and DrumStyle are the whole tool state; MKKeyboardKeyClick reads them at the click,
 * gathers the symbols as numbers in a list and inserts through PaletteEntry::Run. It then moves
 * the cursor on, or in chord mode leaves it and remembers the place, from which ChordToggled later
 * steps on. Changed settings go to the ini at once, and ArrangeControls lays the same controls out
 * differently for the docked and the floating form.
 */
#include "palettes/Piano.h"

#include "controls/ECCharButton.h"
#include "controls/SpeedButton.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/ChooseDrum.h"
#include "palettes/DrumStyles.h"
#include "palettes/ECMusicKeyboard.h"
#include "palettes/PaletteEntry.h"
#include "palettes/PaletteViews.h"
#include "platform/Canvas.h"
#include "platform/qt/QtCursors.h"
#include "platform/ScreenCursors.h"
#include "platform/SymbolFont.h"
#include "score/model/Drums.h"
#include "score/model/Score.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

constexpr const char* PianoSection = "Piano";
constexpr int PianoBtn = 23;         // the buttons' size; neighbours overlap by one pixel
constexpr int PianoUpDownWidth = 12; // the narrow fourth column
// Three overlapping columns of 22 pixels, the last border and the narrow column: 3 * 22 + 1 + 12 =
// 79.
constexpr int BlockWidth = 3 * (PianoBtn - 1) + 1 + PianoUpDownWidth;
// Semitones of the seven natural steps above the start of the octave; the index is Tone - 1.
const int PianoSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

// Rounds down where C++ division rounds towards zero, for B above 0: FloorDiv(-3, 7) is -((3 + 6)
// / 7) = -1, which leaves the remainder 4 and not -3.
int FloorDiv(int A, int B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

} // namespace

QImage TFPiano::ChordPicture()
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it has to be cleared before anything is painted on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    for (int y : {5, 10, 15}) p.drawEllipse(QPointF(9, y), 3.2, 2.3);
    p.drawLine(QPointF(12, 15), QPointF(12, 1));
    return image;
}

QImage TFPiano::BlankNotePicture()
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.2));
    p.drawPolygon(QPolygonF({QPointF(10, 5), QPointF(15, 10), QPointF(10, 15), QPointF(5, 10)}));
    return image;
}

QImage TFPiano::DrumNotePicture()
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.4));
    p.drawLine(6, 6, 14, 14);
    p.drawLine(14, 6, 6, 14);
    p.drawLine(14, 10, 14, 2);
    return image;
}

// The order matters: BuildForm makes the controls that the settings, the key letters and the texts
// are applied to. FLoading stays true until they are all in place, which keeps ActivateTool from
// acting on a half-built form.
TFPiano::TFPiano(QWidget* AParent) : TFPalette("FPiano", PianoSection, "", AParent)
{
    setWindowTitle("Piano");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(760, 100);
    BuildForm();
    ReadBounds();
    LoadSettings();
    if (ProgramServices()) MKKeyboard->SetKeys(ProgramServices()->NaturalNoteLetters());
    TranslateTexts();
    FLoading = false;
    ArrangeControls();
}

TFPiano::~TFPiano()
{
    // Closing also disposes of the popup, because ShowDrumStyles gives it WA_DeleteOnClose.
    if (FPopup) FPopup->close();
}

void TFPiano::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    // The panel is watched rather than the form, since docking places it elsewhere; its resize is
    // what runs ArrangeControls.
    PClient->installEventFilter(this);

    MKKeyboard = new TECMusicKeyboard(PClient);
    MKKeyboard->setObjectName("MKKeyboard");
    MKKeyboard->SetStyle(msAll);
    MKKeyboard->SetDurationWidth(6);
    MKKeyboard->SetMaxDuration(7);
    // The value pressed in the duration column is the one a clicked key
    // enters: the pointer's height on its way there changes nothing.
    MKKeyboard->SetMouseTrack(false);
    MKKeyboard->SetCtrlMove(false);
    MKKeyboard->OnKeyClick = [this](TObject*, int Octave, int Note, int Tone) {
        MKKeyboardKeyClick(Octave, Note, Tone);
    };
    MKKeyboard->OnTrackMouse = [this](TObject*, bool Keys) { MKKeyboardTrackMouse(Keys); };
    MKKeyboard->installEventFilter(this);
    MKKeyboard->OnOffsetChanged = [this](TObject*) {
        // Without this test a report during LoadSettings would store both offsets when only the
        // first had been read, and so overwrite the stored octave before it is loaded.
        if (FSettingsLoading) return;
        WriteInt("OffsetDuration", MKKeyboard->OffsetDuration());
        WriteInt("OffsetOctave", MKKeyboard->OffsetOctave());
    };
    MKKeyboard->OnDurationChanged = [this](TObject*) {
        WriteInt("DurationPosition", MKKeyboard->DurationPosition());
        ShowValue();
    };
    // The form sees the keys typed into the keyboard first; docked, the main
    // window has already handed them to the palette.
    MKKeyboard->OnKeyDown = [this](TObject*, int& Key, Qt::KeyboardModifiers Shift) {
        if (MKKeyboard->window() == this) FormKeyDown(Key, Shift);
    };

    PPianoSymbols = new QWidget(PClient);
    PPianoSymbols->setObjectName("PPianoSymbols");
    auto make = [&](TECCharButton*& Field, const char* Name, const char* Hint, int Group, bool AllUp) {
        TECCharButton* b = NewButton(PPianoSymbols, Name, Hint, Group, AllUp);
        b->resize(PianoBtn, PianoBtn);
        Field = b;
    };
    // Note and Rest share group 1 without all-up, so one of them stays pressed. The two dots
    // (group 2) and Blank and Drum note (group 5) exclude each other but may both be up.
    // CBDrumStyles has group 0 because it only opens the popup.
    make(CBNote, "CBNote", "Note <N>", 1, false);
    make(CBPause, "CBPause", "Rest <P>", 1, false);
    make(CBDot, "CBDot", "Dot <U>", 2, true);
    make(CBDoubleDot, "CBDoubleDot", "Double Dot <U>", 2, true);
    make(CBTreole, "CBTreole", "Duplet, Triplet, Quadruplet .. <J>", 3, true);
    make(CBTremolo, "CBTremolo", "Tremolo <T>", 4, true);
    make(CBBlankNote, "CBBlankNote", "Blank note <K>", 5, true);
    make(CBDrumNote, "CBDrumNote", "Drum note <M>", 5, true);
    make(CBDrumStyles, "CBDrumStyles", "Drum note", 0, true);
    make(CBChord, "CBChord", "Chord <R>", 6, true);
    CBNote->SetDown(true);

    TFont symbols;
    symbols.Name = SymbolFont::SymbolsFamily;
    symbols.SetSize(16);
    // The 44 is just a start value: ShowValue below puts the glyph of the current duration on
    // CBNote, while CBPause keeps its 77.
    for (auto [b, code] : {std::pair{CBNote, 44}, std::pair{CBPause, 77}}) {
        b->SetParentFont(false);
        b->SetFont(symbols);
        b->SetByte(code);
        b->SetPosX(7);
        b->SetPosY(code == 77 ? -20 : -16);
    }
    ShowValue();
    CBChord->SetGlyph(ChordPicture());
    CBChord->SetOnClick([this](TObject*) { ChordToggled(); });
    CBBlankNote->SetGlyph(BlankNotePicture());
    CBDrumNote->SetGlyph(DrumNotePicture());
    CBDrumStyles->resize(PianoUpDownWidth, PianoBtn);
    CBDrumStyles->SetDropWidth(PianoUpDownWidth);
    CBDrumStyles->OnButtonClick = [this](TObject*) { ShowDrumStyles(); };
    // The style is passed as a function, not as a value, so the drum button's face can follow
    // later changes of DrumStyle.
    DrumStyles::SetSymbolFaces(
        {CBDot, CBDoubleDot, CBTreole, CBTremolo}, CBDrumNote, [this] { return DrumStyle; }, false,
        [this](TECCharButton* b, TCanvas& Canvas, const TRect& R, bool Grey) { PaintFace(b, Canvas, R, Grey); });
    // The ranges of the two up-downs also bound the numbers a key click sends: 87 to 95 for the
    // tuplets and 144 to 147 for the tremolos.
    UDTreole = ButtonUpDown(PPianoSymbols, "UDTreole", 2, 10, true, PianoBtn, CBTreole,
                            [this](int Count) { WriteInt("Treole", Count); });
    UDTremolo = ButtonUpDown(PPianoSymbols, "UDTremolo", 1, 4, true, PianoBtn, CBTremolo,
                             [this](int Count) { WriteInt("Tremolo", Count); });
}

// The buttons that hold a pressed state. They are repainted together because pressing one can
// release another of its group.
std::vector<TECCharButton*> TFPiano::Buttons() const
{
    return {CBChord, CBNote, CBPause, CBDot, CBDoubleDot, CBBlankNote, CBTreole, CBTremolo, CBDrumNote};
}

void TFPiano::WriteInt(const char* Key, int Value) { ProgramSettings()->WriteInteger(PianoSection, Key, Value); }

void TFPiano::LoadSettings()
{
    TIniFile* ini = ProgramSettings();
    // Held up while the controls are filled so that the offset handler writes nothing back. The
    // defaults below are the values ResetTool sets, and the two lists have to agree.
    FSettingsLoading = true;
    DrumStyle = ini->ReadInteger(PianoSection, "DrumStyle", 0);
    UDTreole->SetPosition(ini->ReadInteger(PianoSection, "Treole", 3));
    UDTremolo->SetPosition(ini->ReadInteger(PianoSection, "Tremolo", 1));
    MKKeyboard->SetOffsetDuration(ini->ReadInteger(PianoSection, "OffsetDuration", 2));
    MKKeyboard->SetOffsetOctave(ini->ReadInteger(PianoSection, "OffsetOctave", 2));
    MKKeyboard->SetDurationPosition(ini->ReadInteger(PianoSection, "DurationPosition", 3));
    FSettingsLoading = false;
}

// The protocol ------------------------------------------------------------------------------

void TFPiano::ActivateTool()
{
    if (FLoading) return;
    if (ProgramServices()) ProgramServices()->SetToolCursor("");
    // Notes come from clicks on this palette's own keys, not from clicks in the score, so the
    // views get insert kind 0.
    if (TCvScore* score = ActiveScore()) PaletteViews::SetInsertKind(*score, 0);
    MKKeyboard->setFocus(Qt::OtherFocusReason);
}

void TFPiano::ResetTool()
{
    FSettingsLoading = true;
    DrumStyle = 0;
    UDTreole->SetPosition(3);
    UDTremolo->SetPosition(1);
    MKKeyboard->SetOffsetDuration(2);
    MKKeyboard->SetOffsetOctave(2);
    MKKeyboard->SetDurationPosition(3);
    FSettingsLoading = false;
    // Pressing Note releases Rest through their common group, which is why CBPause is not in the
    // list below.
    CBNote->SetDown(true);
    for (TECCharButton* b : {CBChord, CBDot, CBDoubleDot, CBBlankNote, CBTreole, CBTremolo, CBDrumNote})
        b->SetDown(false);
    // Forgets an open chord, so a later release of the Chord button does not move the cursor.
    FChordMeasure = FChordTime = -1;
    for (TECCharButton* b : Buttons()) b->update();
}

void TFPiano::SetKeyboardCursor(const std::string& Name)
{
    if (Name.empty()) {
        MKKeyboard->unsetCursor();
        FKeyboardCursor.clear();
        return;
    }
    // Mouse moves ask for the same cursor again and again; only a new name is loaded. The empty
    // name above clears the stored one, so that the next request loads again.
    if (Name == FKeyboardCursor) return;
    FKeyboardCursor = Name;
    ScreenCursors::Load(crToolCursor, Name);
    MKKeyboard->setCursor(QtCursorOf(crToolCursor));
}

void TFPiano::MKKeyboardTrackMouse(bool Keys)
{
    if (!Keys) {
        SetKeyboardCursor("");
        return;
    }
    static const char* const notes[] = {"KNOTE", "KNOTE2", "KNOTE4", "KNOTE8", "KNOTE16", "KNOTE32", "KNOTE64"};
    static const char* const rests[] = {"KPAUSE", "KPAUSE2", "KPAUSE4", "KPAUSE8", "KPAUSE16", "KPAUSE32", "KPAUSE64"};
    const int position = MKKeyboard->DurationPosition();
    // Both tables have seven entries, for positions 0 to 6; at another position the pointer keeps
    // its present shape.
    if (position < 0 || position > 6) return;
    if (CBNote->Down())
        SetKeyboardCursor(notes[position]);
    else if (CBPause->Down())
        SetKeyboardCursor(rests[position]);
}

void TFPiano::ChordToggled()
{
    // The place is copied first because a toggle in either direction clears it. A negative measure
    // means that no chord note was entered, and then there is nothing to step past.
    const int measure = FChordMeasure, time = FChordTime;
    FChordMeasure = FChordTime = -1;
    if (CBChord->Down() || measure < 0) return;
    // Closing a chord steps past it, unless the cursor has left it.
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    TCvScore& score = editor->DocumentScore();
    int m = -1, t = -1;
    if (!PaletteViews::CursorPosition(score, m, t) || m != measure || t != time) return;
    // In chord mode the key clicks left the cursor where it was, so the step by the last entry's
    // length is made up for here.
    PaletteViews::AdvanceCursor(score, score.FLastEntryDuration, m, t, true);
}

void TFPiano::ShowValue()
{
    // The note characters of the symbol font from the whole note (42) to the 1/64 (48).
    if (!CBNote || !MKKeyboard) return;
    // Position 3 gives 45, the eighth; a position above 6 still shows the 1/64.
    CBNote->SetByte(static_cast<uint8_t>(42 + std::clamp(MKKeyboard->DurationPosition(), 0, 6)));
    CBNote->update();
}

void TFPiano::Toggle(TECCharButton* Button)
{
    Button->SetDown(!Button->Down());
    Button->update();
}

void TFPiano::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    TDocumentServices* editor = ActiveEditor();
    // While a text is being edited, letters such as N or R belong to that text and must not switch
    // buttons.
    if (editor && PaletteViews::ActiveEditsText(editor->DocumentScore())) return;
    // With Ctrl the arrow and delete keys work on the score view although the focus is on the
    // palette; a key ViewEditKey declines falls through to the symbols.
    if ((Shift & Qt::ControlModifier) && editor && PaletteViews::ViewEditKey(editor->DocumentScore(), Key)) {
        TakeKey();
        return;
    }
    if (Key == Qt::Key_R) {
        Toggle(CBChord);
        // The key has to do what the button's click handler does, or closing a chord from the
        // keyboard would not step past it.
        ChordToggled();
    } else if (!SymbolKey(Key,
                          {CBNote, CBPause, CBChord, CBDot, CBDoubleDot, CBTreole, CBTremolo, CBBlankNote, CBDrumNote}))
        return;
    for (TECCharButton* b : Buttons()) b->update();
}

bool TFPiano::SymbolKey(int Key, const TSymbolButtons& B)
{
    switch (Key) {
    case Qt::Key_Escape:
        // Note and Rest are left out: Escape drops the additions but keeps the kind of entry.
        for (TECCharButton* b : {B.Chord, B.Dot, B.DoubleDot, B.Treole, B.Tremolo, B.BlankNote, B.DrumNote})
            b->SetDown(false);
        return true;
    case Qt::Key_N: B.Note->SetDown(true); return true;
    case Qt::Key_P: B.Pause->SetDown(true); return true;
    case Qt::Key_U:
        // Repeated presses go from no dot to one dot, to two and back to none. The step to two
        // relies on group 2 to release the single dot.
        if (B.Dot->Down())
            B.DoubleDot->SetDown(true);
        else if (B.DoubleDot->Down())
            B.DoubleDot->SetDown(false);
        else
            B.Dot->SetDown(true);
        return true;
    case Qt::Key_T: Toggle(B.Tremolo); return true;
    case Qt::Key_J: Toggle(B.Treole); return true;
    case Qt::Key_K: Toggle(B.BlankNote); return true;
    case Qt::Key_M: Toggle(B.DrumNote); return true;
    default: return false;
    }
}

// Entry ----------------------------------------------------------------------------------------

void TFPiano::MKKeyboardKeyClick(int Octave, int Note, int Tone)
{
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    TCvScore& score = editor->DocumentScore();
    editor->ApplyTextStyle();
    PaletteEntry::Run(score, true, [&] {
        int measure = -1, time = -1;
        // Read before the insertion, because the advance at the end counts from this place. When
        // it fails, the entry is still made but the cursor is not moved.
        const bool view = PaletteViews::CursorPosition(score, measure, time);
        std::vector<int> list;
        // Symbols go to the score as numbers in this list: 45 a dot, 46 a double dot, 85 plus the
        // count a tuplet, so a triplet is 88.
        if (CBDot->Down())
            list.push_back(45);
        else if (CBDoubleDot->Down())
            list.push_back(46);
        if (CBTreole->Down()) list.push_back(85 + UDTreole->Position());
        // Each position halves the value: 0 is the whole note with 512 ticks, 3 the eighth with
        // 64.
        const int duration = 512 >> MKKeyboard->DurationPosition();
        bool entered = false;
        // A Tone outside 1..7 is entered as a rest, which also keeps the table index below in
        // range.
        if (CBPause->Down() || Tone < 1 || Tone > 7) {
            entered = score.InsertRest(duration, &list, 0) != nullptr;
        } else {
            const int step = Tone - 1;
            // Note is the alteration in semitones: Octave 5, Tone 4 and Note 1 give 5 + 60 + 1 =
            // 66.
            const int key = PianoSemitones[step] + 12 * Octave + Note;
            // Style 255 takes staff place and drum instrument from the score's drum map for the
            // clicked key. Without an entry the clicked octave and step remain, with code 0.
            if (CBDrumNote->Down() && DrumStyle == 255) {
                int octave = Octave, noteStep = step, code = 0;
                if (const TCvDrumMapEntry* entry = score.DrumEntryForKey(key)) {
                    // Staff positions are split into octave and step with 23 as the zero point: 60
                    // gives p = 37, octave 5 and step 2; 20 gives p = -3, octave -1 and step 4.
                    const int p = entry->StaffPosition() - 23;
                    octave = FloorDiv(p, 7);
                    noteStep = p - 7 * octave;
                    const int s = entry->DrumInstrument();
                    code = s == 255 ? 255 : s + 5;
                }
                if (CBTremolo->Down()) list.push_back(143 + UDTremolo->Position());
                if (CBBlankNote->Down()) list.push_back(41);
                entered = score.InsertNote(octave, noteStep, duration, &list, 0, code, false) != nullptr;
            } else {
                const int inForce = PaletteViews::AccidentalAtCursor(score, step);
                // An accidental is added only where the key differs from what is in force: 54
                // cancels, 52 raises, 50 lowers. With a sharp in force, the unaltered key adds 54
                // and the raised key adds nothing.
                if (inForce != 0 && Note != inForce)
                    list.push_back(Note == 0 ? 54 : Note > 0 ? 52 : 50);
                else if (inForce == 0 && Note != 0)
                    list.push_back(Note > 0 ? 52 : 50);
                if (CBTremolo->Down()) list.push_back(143 + UDTremolo->Position());
                if (CBDrumNote->Down())
                    list.push_back(40);
                else if (CBBlankNote->Down())
                    list.push_back(41);
                int code = 0;
                if (CBDrumNote->Down()) {
                    TDrumStyles& styles = DrumStyles::PaletteStyles();
                    // Styles are added to the score only for an index inside the palette's list,
                    // and before the insertion that refers to one.
                    if (DrumStyle >= 0 && DrumStyle < styles.Count()) {
                        for (int i = 0; i < styles.Count(); ++i) styles.Ensure(i);
                        styles.AddToScore(score);
                    }
                    // Drum styles are passed shifted by 5, as in the map branch above; 0 remains
                    // for a note without one.
                    code = DrumStyle + 5;
                }
                entered = score.InsertNote(Octave, step, duration, &list, 0, code, false) != nullptr;
            }
            // Sounds the clicked key before the cursor moves on, and only after a successful
            // insertion; rests never get here.
            if (entered && ProgramServices() && ProgramServices()->BoolSetting(psPlayPiano))
                editor->PlayCursorNote(key, score.FLastEntryDuration, 0);
        }
        // Steps by the length the score recorded, not by duration, which is the bare value without
        // dots or tuplet.
        if (entered && view && !CBChord->Down())
            PaletteViews::AdvanceCursor(score, score.FLastEntryDuration, measure, time, true);
        else if (entered && view && !CBPause->Down() && Tone >= 1 && Tone <= 7) {
            // In chord mode the cursor stays, so the next key is entered at the same time;
            // ChordToggled compares this place with the cursor when the chord is closed.
            FChordMeasure = measure;
            FChordTime = time;
        }
    });
}

// Drum style ---------------------------------------------------------------------------------

TFChooseDrum* TFPiano::ShowDrumStyles()
{
    if (!FPopup) {
        FPopup = new TFChooseDrum(window());
        FPopup->setAttribute(Qt::WA_DeleteOnClose);
        // The popup deletes itself on closing, so the pointer is cleared here and the next call
        // builds a new one; while it is open, the same popup is reused.
        connect(FPopup, &QObject::destroyed, this, [this] { FPopup = nullptr; });
    }
    FPopup->Standard = true;
    FPopup->BuildButtons();
    BrevantInterface::PlacePopupUnder(CBDrumStyles, FPopup);
    FPopup->SetDrumStyle(DrumStyle);
    FPopup->OnChoose = [this](TObject*, int Index) { DrumStyleChosen(Index); };
    FPopup->show();
    return FPopup;
}

void TFPiano::DrumStyleChosen(int Style)
{
    if (Style != DrumStyle) {
        DrumStyle = Style;
        CBDrumNote->SetCustomDraw(true);
        CBDrumNote->update();
        WriteInt("DrumStyle", DrumStyle);
    }
    // Choosing a style also arms the drum note, even when the style is the old one, and releases
    // Blank note through their group.
    CBDrumNote->SetDown(true);
    CBDrumNote->update();
    WriteInt("DrumStyle", DrumStyle);
}

// Faces and layout ----------------------------------------------------------------------------

void TFPiano::PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey)
{
    const TColor ink = Grey ? RGB(128, 128, 128) : clBlack;
    // Pen and brush are changed for the symbol, so the canvas state is saved and put back at the
    // end.
    const int saved = Canvas.SaveDC();
    Canvas.SetPen({ink, 1, psSolid});
    Canvas.SetBrush({ink, bsSolid});
    const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
    if (Button == CBTreole) {
        // Draws the count of the up-down that a key click will use, so face and entry agree.
        ProgramModule::DrawTupletGlyph(Canvas, R, ink, UDTreole->Position());
    } else if (Button == CBTremolo) {
        ProgramModule::DrawTremoloGlyph(Canvas, R, ink, UDTremolo->Position());
    } else if (Button == CBDot) {
        Canvas.Ellipse(cx - 2, cy - 2, cx + 2, cy + 2);
    } else if (Button == CBDoubleDot) {
        Canvas.Ellipse(cx - 5, cy - 2, cx - 1, cy + 2);
        Canvas.Ellipse(cx + 1, cy - 2, cx + 5, cy + 2);
    }
    Canvas.RestoreDC(saved);
}

void TFPiano::ArrangeControls()
{
    const int w = PClient->width(), h = PClient->height();
    const int step = PianoBtn - 1;
    if (Docked()) {
        MKKeyboard->setGeometry(0, 0, std::max(0, w - BlockWidth), h);
        // The block follows the keys directly when the panel is wide and is held at the right edge
        // when it is narrow: at w = 600 it stands at 521 at most, and 521 + 79 = 600.
        const int x = std::min(MKKeyboard->PreferredWidth(), std::max(0, w - BlockWidth));
        PPianoSymbols->setGeometry(x, 0, BlockWidth, 3 * step + 1);
        TECCharButton* const columns[3][3] = {
            {CBChord, CBNote, CBPause}, {CBDot, CBDoubleDot, CBBlankNote}, {CBTreole, CBTremolo, CBDrumNote}};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) columns[c][r]->move(c * step, r * step);
        UDTreole->move(3 * step + 1, 0);
        UDTremolo->move(3 * step + 1, step);
        CBDrumStyles->move(3 * step + 1, 2 * step);
    } else {
        int x = 0;
        auto place = [&](QWidget* Control) {
            Control->move(x, 0);
            // Full-size buttons share a border pixel with their neighbour, the 12 pixel controls
            // do not: nine steps of 22 and three of 12 make 234.
            x += Control->width() - (Control->width() == PianoBtn ? 1 : 0);
        };
        for (QWidget* c :
             std::initializer_list<QWidget*>{CBChord, CBNote, CBPause, CBDot, CBDoubleDot, CBBlankNote, CBTreole,
                                             UDTreole, CBTremolo, UDTremolo, CBDrumNote, CBDrumStyles})
            place(c);
        PPianoSymbols->setGeometry(0, 0, x + 1, PianoBtn);
        MKKeyboard->setGeometry(0, PianoBtn, w, std::max(0, h - PianoBtn));
    }
}

bool TFPiano::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PClient && Event->type() == QEvent::Resize) ArrangeControls();
    // The pointer height does not choose the value here, so the keyboard
    // reports no pointer over its keys: the pointer there still shows the
    // note or rest a key enters, the scroll buttons the default pointer.
    if (Watched == MKKeyboard && Event->type() == QEvent::MouseMove && !MKKeyboard->MouseTrack()) {
        const int x = static_cast<int>(static_cast<QMouseEvent*>(Event)->position().x());
        const bool scrolls = (MKKeyboard->Style() & msScrollOctave) != 0;
        const int keysEnd = MKKeyboard->KeyboardEnd() - MKKeyboard->SettingWidth();
        const int left = scrolls ? TECMusicKeyboard::ButtonWidth : 0;
        const int right = keysEnd - (scrolls ? TECMusicKeyboard::ButtonWidth : 0);
        // Three zones: over the keys the note or rest cursor, over the scroll buttons the default
        // pointer, and from keysEnd on the pointer is left as it is.
        if (x >= left && x < right)
            MKKeyboardTrackMouse(true);
        else if (x >= 0 && x < keysEnd)
            SetKeyboardCursor("");
    }
    // Nothing is consumed here; the base class still has to see the event, since its key preview
    // works through the same filter.
    return TFPalette::eventFilter(Watched, Event);
}

// A null button counts as not pressed.
bool TFPiano::Down(const TECCharButton* Button) const { return Button && Button->Down(); }
