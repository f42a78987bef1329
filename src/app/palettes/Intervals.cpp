/*
 * Enters notes at a chosen interval from a note at the score cursor. Each of the 25 interval
 * buttons stands for a number of semitones; a click adds it to or subtracts it from the reference
 * key, spells the resulting pitch as step and sign, and inserts it with the current duration and
 * the pressed marks. The other buttons and the keys handled in FormKeyDown only change the state
 * that IntervalClick reads at the next click. Duration, direction, chord mode and the up-down
 * positions are kept in the program settings and read back by LoadSettings.
 */
#include "palettes/Intervals.h"

#include "controls/ECCharButton.h"
#include "controls/SpeedButton.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/NoteChoosers.h"
#include "palettes/PaletteEntry.h"
#include "palettes/PaletteViews.h"
#include "platform/SymbolFont.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

constexpr const char* IntervalsSection = "Intervals";
// The tops of the three button rows: 18 pixel buttons with a 1 pixel gap, the last ending at 42 +
// 18 = 60 in the 66 pixel high window.
constexpr int Row[3] = {4, 23, 42};
constexpr int BtnH = 18, BtnW = 24, UpDownWidth = 12;
constexpr int IntervalW = 35, ColumnStep = 37;

// The index is the interval in semitones, so the order matters: entry 7 is "5" and entry 12 is
// "8". A missing entry would be a null pointer, from which IntervalName can't build a string.
const char* const Names[TFIntervals::IntervalCount] = {
    "1",   "s.2", "b.2",  "s.3",  "b.3", "4",    "s.5", "5",    "s.6",  "b.6",  "s.7",  "b.7", "8",
    "s.9", "b.9", "s.10", "b.10", "11",  "s.12", "12",  "s.13", "b.13", "s.14", "b.14", "15"};

// The step (0 = C) and the alteration of each pitch class.
const int Steps[12] = {0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6};
// Read together with Steps at the same index. Pitch classes 1, 6 and 8 are spelled as raised
// steps, 3 and 10 as lowered ones: 3 gives step 2 with -1. No spelling crosses an octave border,
// which lets IntervalClick take the octave as pitch / 12.
const int Alterations[12] = {0, 1, 0, -1, 0, 0, 1, 0, 1, 0, -1, 0};

// An arrow up or down over a note head.
QImage ArrowPicture(bool Up)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.4));
    p.setBrush(Qt::black);
    // The down arrow is the up arrow mirrored in the 16 pixel height: 16 - 1.5 = 14.5 and 16 - 6.5
    // = 9.5.
    const double tip = Up ? 1.5 : 14.5, base = Up ? 6.5 : 9.5;
    p.drawLine(QPointF(8, Up ? 14 : 2), QPointF(8, tip));
    p.drawPolygon(QPolygonF({QPointF(8, tip), QPointF(4.5, base), QPointF(11.5, base)}));
    return image;
}

// Two note heads on one stem: a note added to a chord.
QImage ChordPicture()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    for (int y : {8, 12}) p.drawEllipse(QPointF(6.5, y), 3, 2.1);
    // The stem stands just inside the right edge of the heads, which is at 6.5 + 3 = 9.5.
    p.drawLine(QPointF(9.3, 12), QPointF(9.3, 1));
    return image;
}

} // namespace

std::string TFIntervals::IntervalName(int N) { return N >= 0 && N < IntervalCount ? Names[N] : std::string(); }

// Gives the interval in whole tones, two semitones each: 7 becomes "3 1/2" and 4 becomes "2". One
// semitone is handled apart because the general form would give "0 1/2".
std::string TFIntervals::IntervalHint(int N)
{
    if (N == 1) return "1/2";
    return std::to_string(N / 2) + (N % 2 ? " 1/2" : "");
}

TFIntervals::TFIntervals(QWidget* AParent) : TFPalette("FIntervals", IntervalsSection, "", AParent)
{
    setWindowTitle("Intervals");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The size is set before BuildForm, which copies it to PClient.
    resize(640, 66);
    BuildForm();
    ReadBounds();
    // Needs the controls from BuildForm. It also has to run before FLoading is cleared, or
    // SetDuration would write the value just read back to the settings.
    LoadSettings();
    PreviewKeys();
    TranslateTexts();
    FLoading = false;
    ArrangeControls();
}

void TFIntervals::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    // ArrangeControls uses every button through its pointer, so a resize may reach this filter
    // only once BuildForm has created them all.
    PClient->installEventFilter(this);

    auto make = [&](TECCharButton*& Field, const char* Name, const char* Hint, int Group, bool AllUp, int Width) {
        Field = NewButton(PClient, Name, Hint, Group, AllUp);
        Field->resize(Width, BtnH);
    };
    make(CBIntervalDuration, "CBIntervalDuration", "Duration <+,->", 0, true, BtnW + UpDownWidth);
    // Higher and Lower share group 1 and can't both be up, so pressing one releases the other. The
    // key handler relies on this and only ever calls SetDown(true) on them; the two dot buttons
    // share group 5 but may both be up.
    make(CBUp, "CBUp", "Higher <N>", 1, false, BtnW + UpDownWidth);
    make(CBDown, "CBDown", "Lower <N>", 1, false, BtnW + UpDownWidth);
    make(CBChordAddition, "CBChordAddition", "Chord <R>", 2, true, BtnW);
    make(CBOctave, "CBOctave", "Octave <O>", 0, true, BtnW);
    make(CBTreole, "CBTreole", "Duplet, Triplet, Quadruplet .. <J>", 3, true, BtnW);
    make(CBTremolo, "CBTremolo", "Tremolo <T>", 4, true, BtnW);
    make(CBDot, "CBDot", "Dot <U>", 5, true, BtnW);
    make(CBDoubleDot, "CBDoubleDot", "Double Dot <U>", 5, true, BtnW);
    CBUp->SetDown(true);

    TFont symbols;
    symbols.Name = SymbolFont::SymbolsFamily;
    symbols.SetSize(14);
    CBIntervalDuration->SetParentFont(false);
    CBIntervalDuration->SetFont(symbols);
    // The drop part is as wide as the up-down controls, so the face keeps the 24 pixels of the
    // other buttons. A click on the face halves the duration, one on the drop part opens the list.
    CBIntervalDuration->SetDropWidth(UpDownWidth);
    CBIntervalDuration->SetOnClick([this](TObject*) { CBIntervalDurationClick(); });
    CBIntervalDuration->OnButtonClick = [this](TObject*) { ShowDurations(); };
    CBUp->SetGlyph(ArrowPicture(true));
    CBDown->SetGlyph(ArrowPicture(false));
    CBChordAddition->SetGlyph(ChordPicture());
    CBUp->SetOnClick([this](TObject*) { WriteUp(); });
    CBDown->SetOnClick([this](TObject*) { WriteUp(); });
    CBChordAddition->SetOnClick([this](TObject*) { WriteInt("IntervalChord", CBChordAddition->Down() ? 1 : 0); });
    // Steps through 0 to 5 and wraps from 5 back to 0, like the O key.
    CBOctave->SetOnClick([this](TObject*) { SetOctave(UDOctave->Position() >= 5 ? 0 : UDOctave->Position() + 1); });
    for (TECCharButton* b : {CBTreole, CBTremolo, CBDot, CBDoubleDot}) {
        b->SetCustomDraw(true);
        // The button is captured by value because the handler outlives the loop variable.
        b->OnDrawCharButton = [this, b](TObject*, TCanvas& Canvas, TRect R) {
            ProgramModule::DrawRaisedFace(b->Down(), R,
                                          [&](const TRect& Face, bool Grey) { PaintFace(b, Canvas, Face, Grey); });
        };
    }
    auto upDown = [&](TUpDown*& Field, const char* Name, int Min, int Max) {
        Field = new TUpDown(PClient);
        Field->setObjectName(Name);
        Field->Min = Min;
        Field->Max = Max;
        Field->resize(UpDownWidth, BtnH);
    };
    upDown(UDOctave, "UDOctave", 0, 5);
    upDown(UDTreole, "UDTreole", 2, 10);
    upDown(UDTremolo, "UDTremolo", 1, 4);
    UDOctave->OnClick = [this](TObject*, TUpDown::TUDBtnType) { SetOctave(UDOctave->Position()); };
    // The tuplet number is part of the button's face, so a new position needs a repaint as well as
    // saving. The tremolo control below works the same way.
    UDTreole->OnClick = [this](TObject*, TUpDown::TUDBtnType) {
        CBTreole->update();
        WriteInt("Treole", UDTreole->Position());
    };
    UDTremolo->OnClick = [this](TObject*, TUpDown::TUDBtnType) {
        CBTremolo->update();
        WriteInt("Tremolo", UDTremolo->Position());
    };

    for (int n = 0; n < IntervalCount; ++n) {
        const std::string name = "CBInterval" + std::to_string(n);
        TECCharButton* b = NewButton(PClient, QString::fromStdString(name), "", 0);
        b->setToolTip(QString::fromStdString(IntervalHint(n)));
        b->SetBorderColor(static_cast<TColor>(4210754));
        b->SetCaption(QString::fromStdString(IntervalName(n)));
        b->resize(IntervalW, BtnH);
        // The loop index is captured by value and is the semitone count that IntervalClick
        // receives.
        b->SetOnClick([this, n](TObject*) { IntervalClick(n); });
        IntervalButtons.push_back(b);
    }
}

void TFIntervals::WriteInt(const char* Key, int Value)
{
    ProgramSettings()->WriteInteger(IntervalsSection, Key, Value);
}

// One flag covers both buttons, since exactly one of the pair is down.
void TFIntervals::WriteUp() { ProgramSettings()->WriteBool(IntervalsSection, "IntervalUp", CBUp->Down()); }

void TFIntervals::LoadSettings()
{
    TIniFile* ini = ProgramSettings();
    const int duration = ini->ReadInteger(IntervalsSection, "IntervalDuration", 64);
    // A stored duration outside 8 to 512 falls back to 64, so 600 is read as 64.
    SetDuration(duration >= 8 && duration <= 512 ? duration : 64);
    if (ini->ReadBool(IntervalsSection, "IntervalUp", true))
        CBUp->SetDown(true);
    else
        CBDown->SetDown(true);
    CBChordAddition->SetDown(ini->ReadBool(IntervalsSection, "IntervalChord", false));
    UDOctave->SetPosition(ini->ReadInteger(IntervalsSection, "IntervalOctave", 0));
    // The caption is taken from the control rather than from the stored number, so both show the
    // same value.
    CBOctave->SetCaption(QString::number(UDOctave->Position()));
    UDTreole->SetPosition(ini->ReadInteger(IntervalsSection, "Treole", 3));
    UDTremolo->SetPosition(ini->ReadInteger(IntervalsSection, "Tremolo", 1));
}

// The protocol ------------------------------------------------------------------------------

void TFIntervals::SelectTool()
{
    if (ProgramServices()) ProgramServices()->SetToolCursor("");
}

void TFIntervals::ActivateTool()
{
    // While the constructor is still running, neither the cursor nor the editor's tool is touched.
    if (FLoading) return;
    SelectTool();
    if (TDocumentServices* editor = ActiveEditor()) editor->SetPlaybackEditorsTool(0);
}

void TFIntervals::Toggle(TECCharButton* Button)
{
    Button->SetDown(!Button->Down());
    Button->update();
}

void TFIntervals::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    const bool keypad = Shift & Qt::KeypadModifier;
    switch (Key) {
    case Qt::Key_Escape:
        // Escape releases the chord, dot, tuplet and tremolo buttons and returns to Higher;
        // duration and octave stay as they are.
        CBChordAddition->SetDown(false);
        CBUp->SetDown(true);
        WriteUp();
        for (TECCharButton* b : {CBDot, CBDoubleDot, CBTreole, CBTremolo}) b->SetDown(false);
        break;
    case Qt::Key_R:
        Toggle(CBChordAddition);
        WriteInt("IntervalChord", CBChordAddition->Down() ? 1 : 0);
        break;
    case Qt::Key_N:
        (CBUp->Down() ? CBDown : CBUp)->SetDown(true);
        WriteUp();
        break;
    case Qt::Key_Plus:
        // Only the keypad's plus counts. It doubles the duration, 64 to 128, and goes from 512
        // back to 8.
        if (keypad) SetDuration(IntervalDuration >= 512 ? 8 : IntervalDuration * 2);
        break;
    case Qt::Key_Minus:
        if (keypad) CBIntervalDurationClick();
        break;
    case Qt::Key_O: SetOctave(UDOctave->Position() >= 5 ? 0 : UDOctave->Position() + 1); break;
    case Qt::Key_D: CBIntervalDurationClick(); break;
    case Qt::Key_U:
        // Cycles through no dot, dot and double dot. Pressing the double dot releases the single
        // one through their group, so the first branch need not do it.
        if (CBDot->Down())
            CBDoubleDot->SetDown(true);
        else if (CBDoubleDot->Down())
            CBDoubleDot->SetDown(false);
        else
            CBDot->SetDown(true);
        break;
    case Qt::Key_J: Toggle(CBTreole); break;
    case Qt::Key_T: Toggle(CBTremolo); break;
    // Keys without a meaning here leave before the repaint below.
    default: return;
    }
    for (TECCharButton* b : {CBChordAddition, CBUp, CBDown, CBDot, CBDoubleDot, CBTreole, CBTremolo}) b->update();
}

// Duration and octave -------------------------------------------------------------------------

void TFIntervals::SetDuration(int Ticks)
{
    IntervalDuration = Ticks;
    const ProgramModule::TDurationGlyph glyph = ProgramModule::DurationGlyph(Ticks);
    CBIntervalDuration->SetByte(glyph.Byte);
    CBIntervalDuration->SetPosX(glyph.X);
    CBIntervalDuration->SetPosY(glyph.Y);
    // During loading the value comes from the settings, so it isn't written back.
    if (!FLoading) WriteInt("IntervalDuration", Ticks);
}

void TFIntervals::CBIntervalDurationClick()
{
    const int half = IntervalDuration / 2;
    // Halves 64 to 32; from 16 the half would be 8, which is below 9, so the duration jumps to
    // 512.
    SetDuration(half < 9 ? 512 : half);
}

void TFIntervals::ShowDurations()
{
    auto* popup = new TFDuration(window());
    BrevantInterface::PlacePopupUnder(CBIntervalDuration, popup);
    popup->SetDuration(IntervalDuration);
    // The choice goes through SetDuration, so the glyph, the field and the setting change
    // together.
    popup->OnChoose = [this](TObject*, int Ticks) { SetDuration(Ticks); };
    popup->show();
}

void TFIntervals::SetOctave(int Count)
{
    UDOctave->SetPosition(Count);
    CBOctave->SetCaption(QString::number(UDOctave->Position()));
    WriteInt("IntervalOctave", UDOctave->Position());
}

// Entry ----------------------------------------------------------------------------------------

void TFIntervals::IntervalClick(int N)
{
    // Without an active editor a click does nothing.
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    TCvScore& score = editor->DocumentScore();
    const bool chord = CBChordAddition->Down(), higher = CBUp->Down();
    int pitch = 60;
    PaletteEntry::Run(score, false, [&] {
        int measure = -1, time = -1;
        // The returns inside this lambda leave only the lambda. The position is read before the
        // insertion because AdvanceCursor needs the place where the note was entered.
        if (!PaletteViews::CursorPosition(score, measure, time)) return;
        // A negative key means there is no note to count from. Chord mode and direction both take
        // part in choosing the reference.
        const int reference = PaletteViews::CursorNoteKey(score, !chord, higher);
        std::vector<int> marks;
        if (CBDot->Down())
            marks.push_back(45);
        else if (CBDoubleDot->Down())
            marks.push_back(46);
        // The up-down position is added to a base number: tremolo 1 gives mark 144, and a tuplet
        // of 3 gives 85 + 3 = 88.
        if (CBTremolo->Down()) marks.push_back(143 + UDTremolo->Position());
        if (CBTreole->Down()) marks.push_back(85 + UDTreole->Position());
        bool entered = false;
        if (reference >= 0) {
            // Within the keys a note can be entered at, so that what sounds is what is entered.
            pitch = std::clamp(reference + (higher ? N : -N), CvRoutins::LowestEntryKey, CvRoutins::HighestEntryKey);
            // From key 60, one semitone higher is 61: pitch class 1, step 0, wanted alteration 1.
            // If the alteration in force is 0, mark 52 is added; if it is already 1, no mark is
            // needed.
            const int step = Steps[pitch % 12], wanted = Alterations[pitch % 12];
            // A sign only where the alteration in force differs from the wanted one.
            if (PaletteViews::AccidentalAtCursor(score, step) != wanted)
                marks.push_back(wanted == 0 ? 54 : wanted > 0 ? 52 : 50);
            // The octave is the pitch divided by 12, so 61 goes in as octave 5, step 0. A null
            // result means that nothing was entered.
            entered = score.InsertNote(pitch / 12, step, IntervalDuration, &marks, 0, 0, false) != nullptr;
        } else {
            // A C with no sign of its own: as the key and the measure alter it.
            pitch = CvRoutins::EnteredKey(5, 0, PaletteViews::AccidentalAtCursor(score, 0));
            entered = score.InsertNote(5, 0, IntervalDuration, &marks, 0, 0, false) != nullptr;
        }
        // After a failed insertion the cursor stays and nothing sounds.
        if (!entered) return;
        // In chord mode the cursor stays, so further notes go to the same position. The advance
        // uses the duration the score recorded for this entry, not IntervalDuration.
        if (!chord) PaletteViews::AdvanceCursor(score, score.FLastEntryDuration, measure, time, true);
        if (ProgramServices() && ProgramServices()->BoolSetting(psPlayMouse))
            editor->PlayCursorNote(pitch, score.FLastEntryDuration, 0);
    });
}

// Faces and layout ----------------------------------------------------------------------------

void TFIntervals::PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey)
{
    const TColor ink = Grey ? RGB(128, 128, 128) : clBlack;
    // Saved and restored around the drawing so that the pen and brush set here don't carry over to
    // whatever is drawn next on this canvas.
    const int saved = Canvas.SaveDC();
    Canvas.SetPen({ink, 1, psSolid});
    Canvas.SetBrush({ink, bsSolid});
    if (Button == CBTreole) {
        ProgramModule::DrawTupletGlyph(Canvas, R, ink, UDTreole->Position());
    } else if (Button == CBTremolo) {
        ProgramModule::DrawTremoloGlyph(Canvas, R, ink, UDTremolo->Position());
    } else if (Button == CBDot) {
        Canvas.Ellipse(R.Left + 9 - 2, R.Top + 10 - 2, R.Left + 9 + 3, R.Top + 10 + 3);
    } else if (Button == CBDoubleDot) {
        // The dots are centred at 6 and 12, evenly to both sides of the single dot's centre at 9.
        for (int x : {6, 12}) Canvas.Ellipse(R.Left + x - 2, R.Top + 10 - 2, R.Left + x + 3, R.Top + 10 + 3);
    }
    Canvas.RestoreDC(saved);
}

void TFIntervals::ArrangeControls()
{
    // Left edges of the three control columns, one pixel apart: a = 4, b = 4 + 24 + 12 + 1 = 41, c
    // = 78.
    const int a = 4, b = a + BtnW + UpDownWidth + 1, c = b + BtnW + UpDownWidth + 1;
    CBIntervalDuration->move(a, Row[0]);
    CBUp->move(a, Row[1]);
    CBDown->move(a, Row[2]);
    CBOctave->move(b, Row[0]);
    UDOctave->move(b + BtnW, Row[0]);
    CBTreole->move(b, Row[1]);
    UDTreole->move(b + BtnW, Row[1]);
    CBTremolo->move(b, Row[2]);
    UDTremolo->move(b + BtnW, Row[2]);
    CBChordAddition->move(c, Row[0]);
    CBDot->move(c, Row[1]);
    CBDoubleDot->move(c, Row[2]);
    // With the dot buttons at 78 and 24 wide, the interval buttons start at 78 + 24 + 2 = 104.
    const int left = CBDot->x() + CBDot->width() + 2;
    // Fills column by column, three to a column: interval 7 goes to column 2, row 1, at x = 104 +
    // 2 * 37 = 178 and y = 23.
    for (int n = 0; n < IntervalCount; ++n)
        IntervalButtons[static_cast<size_t>(n)]->move(left + (n / 3) * ColumnStep, Row[n % 3]);
}

bool TFIntervals::eventFilter(QObject* Watched, QEvent* Event)
{
    // The event isn't consumed here; the base class still gets it and decides the result.
    if (Watched == PClient && Event->type() == QEvent::Resize) ArrangeControls();
    return TFPalette::eventFilter(Watched, Event);
}
