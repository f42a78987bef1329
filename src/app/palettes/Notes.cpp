/*
 * Builds the note-entry toolbar and turns its pressed buttons into the current tool. A static
 * table drives the creation of the buttons, and their Down states are the shared state from which
 * the cursor name, insert kind, note marks and duration are read back. A click, a shortcut key or
 * a choice in a popup presses a button and runs its handler, which releases the tools that may not
 * stay with it and calls ActivateTool. In quick input most handlers insert into the active editor
 * instead. Values chosen in popups live in members, are written to the settings at each change and
 * are loaded by the constructor after the controls exist.
 */
#include "palettes/Notes.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECScrollPanel.h"
#include "controls/SpeedButton.h"
#include "libraries/DialogServices.h"
#include "libraries/DialogText.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/ChooseDrum.h"
#include "palettes/Choosers.h"
#include "palettes/DrumStyles.h"
#include "palettes/NoteChoosers.h"
#include "palettes/PaletteViews.h"
#include "platform/Canvas.h"
#include "platform/Paths.h"
#include "platform/SymbolFont.h"
#include "score/model/Score.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

constexpr const char* NotesSection = "Notes";

// One button of the palette: where it is, its look and its group.
struct TNotesRow {
    // A pointer to member lets one loop create the button and store it in the palette's own field,
    // and lets ToolButtons find it again through this->*Field.
    TECCharButton* TFNotes::*Field;
    const char* Name;
    const char* Hint;
    int Group;
    int Byte;            // a character of the symbol font; 0 none
    const char* Picture; // a drawn picture; null none
    bool Owner;          // painted by the palette
    int Left, Top, Width, Height;
    bool Drop;
};

// The lower row starts one pixel under the upper one: 5 + 26 + 1 = 32. A button over both rows is
// 26 + 1 + 26 = 53 high.
constexpr int NotesUp = 5, NotesLow = 32, Both = 53, NotesBtn = 26;

// Fields are filled from this table, so a button missing here stays unset and is not seen by
// ToolButtons, which ReleaseOtherTools walks. Gaps in the columns hold the up-downs made in
// BuildForm: CBTreole spans 479 to 503, its up-down 503 to 515, and CBDot starts at 516. Moving a
// button therefore means moving the up-down beside it as well.
const TNotesRow NotesRows[] = {
    {&TFNotes::CBAccolade, "CBAccolade", "Accolade", 1, 0, nullptr, true, 0, NotesUp, 30, Both, true},
    {&TFNotes::CBClef, "CBClef", "Clef <C>", 1, 0, nullptr, true, 31, NotesUp, 39, Both, true},
    {&TFNotes::CBTone, "CBTone", "Key Signature (Tone) <X>", 1, 0, nullptr, true, 71, NotesUp, 64, Both, true},
    {&TFNotes::CBSize, "CBSize", "Time Signature <Z>", 1, 0, nullptr, true, 136, NotesUp, 31, Both, true},
    {&TFNotes::CBTempo, "CBTempo", "Tempo <I>", 1, 0, nullptr, true, 168, NotesUp, 36, NotesBtn, true},
    {&TFNotes::CBBluse, "CBBluse", "Triplet Feel <Y>", 1, 0, "bluse", false, 168, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBRepeatBar, "CBRepeatBar", "Repeat measure", 1, 0, nullptr, true, 205, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBRepeatNote, "CBRepeatNote", "Repeat Notes", 1, 0, nullptr, true, 205, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBVorschlag, "CBVorschlag", "Grace notes <V>", 10, 0, nullptr, true, 242, NotesUp, 36, NotesBtn, true},
    {&TFNotes::CBWholeNote, "CBWholeNote", "Double note", 1, 41, nullptr, false, 279, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBMeasurePause, "CBMeasurePause", "Measure rest", 1, 0, nullptr, true, 279, NotesLow, 24, NotesBtn,
     false},
    {&TFNotes::CBNote, "CBNote", "Note <N,1>", 1, 42, nullptr, false, 304, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBNote2, "CBNote2", "1/2 Note <N,2>", 1, 43, nullptr, false, 329, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBNote4, "CBNote4", "1/4 Note <N,3>", 1, 44, nullptr, false, 354, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBNote8, "CBNote8", "1/8 Note <N,4>", 1, 45, nullptr, false, 379, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBNote16, "CBNote16", "1/16 Note <N,5>", 1, 46, nullptr, false, 404, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBNote32, "CBNote32", "1/32 Note <N,6>", 1, 47, nullptr, false, 429, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBNote64, "CBNote64", "1/64 Note <N,7>", 1, 48, nullptr, false, 454, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBPause, "CBPause", "Rest <P,1>", 1, 0, "pause", false, 304, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBPause2, "CBPause2", "1/2 Rest <P,2>", 1, 0, "pause2", false, 329, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBPause4, "CBPause4", "1/4 Rest <P,3>", 1, 77, nullptr, false, 354, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBPause8, "CBPause8", "1/8 Rest <P,4>", 1, 78, nullptr, false, 379, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBPause16, "CBPause16", "1/16 Rest <P,5>", 1, 79, nullptr, false, 404, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBPause32, "CBPause32", "1/32 Rest <P,6>", 1, 80, nullptr, false, 429, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBPause64, "CBPause64", "1/64 Rest <P,7>", 1, 81, nullptr, false, 454, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBTreole, "CBTreole", "Duplet, Triplet, Quadruplet .. <J>", 7, 0, nullptr, true, 479, NotesUp, 24,
     NotesBtn, false},
    {&TFNotes::CBTremolo, "CBTremolo", "Tremolo <T>", 6, 0, nullptr, true, 479, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBDot, "CBDot", "Dot <U>", 3, 0, nullptr, true, 516, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBDoubleDot, "CBDoubleDot", "Double Dot <U>", 3, 0, nullptr, true, 516, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBDrumNote, "CBDrumNote", "Drum note <M>", 9, 0, "drumnote", false, 541, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBDrumStyles, "CBDrumStyles", "Drum note", 8, 0, nullptr, false, 565, NotesUp, 12, NotesBtn, true},
    {&TFNotes::CBBracketStyle, "CBBracketStyle", "Brackets", 8, 0, nullptr, false, 541, NotesLow, 36, NotesBtn, true},
    {&TFNotes::CBHeadStyle, "CBHeadStyle", "Head note <Y>", 9, 0, nullptr, true, 578, NotesUp, 36, NotesBtn, true},
    {&TFNotes::CBSlide, "CBSlide", "Slide", 11, 0, nullptr, true, 578, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBLigaUp, "CBLigaUp", "Slur (Liga)<L>", 11, 0, "ligaup", false, 615, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBLigaDown, "CBLigaDown", "Slur (Liga)<L>", 11, 0, "ligadown", false, 615, NotesLow, 24, NotesBtn,
     false},
    {&TFNotes::CBBemol, "CBBemol", "Flat (Bemol)<B>", 2, 64, nullptr, false, 640, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBDoubleBemol, "CBDoubleBemol", "Double-Flat (Bemol) <B>", 2, 65, nullptr, false, 640, NotesLow, 24,
     NotesBtn, false},
    {&TFNotes::CBDiesis, "CBDiesis", "Sharp (Diesis) <D>", 2, 66, nullptr, false, 665, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBDoubleDiesis, "CBDoubleDiesis", "Double-Shart (Diesis) <D>", 2, 67, nullptr, false, 665, NotesLow, 24,
     NotesBtn, false},
    {&TFNotes::CBBecarreBemol, "CBBecarreBemol", "Natural-Flat (Beccare-Bemol)<R>", 2, 69, nullptr, false, 690, NotesUp,
     24, NotesBtn, false},
    {&TFNotes::CBBecarreDiesis, "CBBecarreDiesis", "Natural-Sharp (Beccare-Diesis)<R>", 2, 70, nullptr, false, 690,
     NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBBecarre, "CBBecarre", "Natural (Beccare) <R>", 2, 68, nullptr, false, 715, NotesUp, 24, NotesBtn,
     false},
    {&TFNotes::CBMicrotone, "CBMicrotone", "MicroTone", 2, 230, nullptr, false, 715, NotesLow, 36, NotesBtn, true},
    {&TFNotes::CBLift, "CBLift", "Lift", 5, 0, "lift", false, 740, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBGlissandoUp, "CBGlissandoUp", "Glissando", 5, 0, "glissup", false, 765, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBGlissandoDown, "CBGlissandoDown", "Glissando", 5, 0, "glissdown", false, 765, NotesLow, 24, NotesBtn,
     false},
    {&TFNotes::CBFallUp, "CBFallUp", "Fall", 5, 0, "fallup", false, 790, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBFallDown, "CBFallDown", "Fall", 5, 0, "falldown", false, 790, NotesLow, 24, NotesBtn, false},
    {&TFNotes::CBStaccato, "CBStaccato", "Staccato <S>", 4, 0, "staccato", false, 815, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBPortamento, "CBPortamento", "Portamento <O>", 4, 0, "portamento", false, 815, NotesLow, 24, NotesBtn,
     false},
    {&TFNotes::CBAccentTop, "CBAccentTop", "Accent (Accentus)<A>", 4, 164, nullptr, false, 840, NotesUp, 25, NotesBtn,
     false},
    {&TFNotes::CBAccentRight, "CBAccentRight", "Accent (Accentus)<A>", 4, 165, nullptr, false, 840, NotesLow, 25,
     NotesBtn, false},
    {&TFNotes::CBOpenHat, "CBOpenHat", "Open hat <H>", 4, 0, "openhat", false, 866, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBHalfOpenHat, "CBHalfOpenHat", "Half-open hat <H>", 4, 0, "halfopenhat", false, 866, NotesLow, 24,
     NotesBtn, false},
    {&TFNotes::CBHandUp, "CBHandUp", "Hand direction", 4, 0, "handup", false, 891, NotesUp, 24, NotesBtn, false},
    {&TFNotes::CBHandDown, "CBHandDown", "Hand direction", 4, 0, "handdown", false, 891, NotesLow, 24, NotesBtn, false},
};

// The pictures of the buttons that show one (drawn, 20 by 20).
QImage NotesPicture(const std::string& Name)
{
    // The image starts transparent so that the button's own background shows around the strokes.
    // An unknown name gives back this empty image, not an error.
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.4));
    p.setBrush(Qt::NoBrush);
    // Both control points lie 7 pixels above or below the ends, so the curve reaches three
    // quarters of that, 5.25 pixels: arc(true, 13) peaks at 7.75.
    auto arc = [&](bool Above, int Y) {
        QPainterPath path;
        path.moveTo(3, Y);
        path.cubicTo(7, Above ? Y - 7 : Y + 7, 13, Above ? Y - 7 : Y + 7, 17, Y);
        p.drawPath(path);
    };
    auto arrow = [&](int X, bool Upward) {
        p.drawLine(X, 4, X, 16);
        // The tip is at y 4 or 16, and d leads from the tip back along the shaft, so the same two
        // lines draw the head for both directions.
        const int tip = Upward ? 4 : 16, d = Upward ? 4 : -4;
        p.drawLine(X, tip, X - 3, tip + d);
        p.drawLine(X, tip, X + 3, tip + d);
    };
    // The shared pictures are tried first, so a name drawn there does not reach the branches
    // below.
    if (TFPalette::DrawStandardPicture(p, Name)) return image;
    if (Name == "inserted") {
        p.drawRect(3, 5, 11, 11);
        p.drawLine(12, 2, 12, 8);
        p.drawLine(9, 5, 15, 5);
    } else if (Name == "pause" || Name == "pause2") {
        p.drawLine(3, 9, 17, 9);
        // The staff line is at y 9. The whole rest hangs below it, from 9 to 12.5, and the half
        // rest sits on it, from 5.5 to 9.
        p.fillRect(Name == "pause" ? QRectF(6, 9, 8, 3.5) : QRectF(6, 5.5, 8, 3.5), Qt::black);
    } else if (Name == "bluse") {
        QFont font("Arial");
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, "3");
        p.drawLine(3, 5, 3, 3);
        p.drawLine(3, 3, 17, 3);
        p.drawLine(17, 3, 17, 5);
    } else if (Name == "staccato") {
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(10, 10), 2, 2);
    } else if (Name == "portamento") {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(5, 10, 15, 10);
    } else if (Name == "openhat") {
        p.drawEllipse(QPointF(10, 10), 4, 4);
    } else if (Name == "halfopenhat") {
        p.drawEllipse(QPointF(10, 10), 4, 4);
        p.drawLine(5, 15, 15, 5);
    } else if (Name == "handup" || Name == "handdown") {
        arrow(10, Name == "handup");
    } else if (Name == "glissup" || Name == "glissdown") {
        QPainterPath wave;
        const bool up = Name == "glissup";
        wave.moveTo(3, up ? 16 : 4);
        // Four pieces, each 3.5 wide and 3 high, lead from (3, 16) to (17, 4), or from (3, 4) to
        // (17, 16) downwards. The control point swings 2 pixels to alternate sides, which makes
        // the line wavy.
        for (int i = 1; i <= 4; ++i) {
            const double x = 3 + i * 3.5, y = up ? 16 - i * 3 : 4 + i * 3;
            wave.quadTo(x - 1.75 + (i % 2 ? 2 : -2), y + (up ? 1.5 : -1.5), x, y);
        }
        p.drawPath(wave);
    } else if (Name == "fallup" || Name == "falldown") {
        QPainterPath path;
        const bool up = Name == "fallup";
        path.moveTo(4, 10);
        // The control point has the same height as the start, so the line leaves level and then
        // bends to y 3 or 17.
        path.quadTo(12, 10, 16, up ? 3 : 17);
        p.drawPath(path);
    } else if (Name == "lift") {
        QPainterPath path;
        path.moveTo(4, 16);
        path.quadTo(6, 8, 16, 6);
        p.drawPath(path);
    } else if (Name == "ligaup") {
        arc(true, 13);
    } else if (Name == "ligadown") {
        arc(false, 7);
    } else if (Name == "drumnote") {
        p.drawLine(6, 6, 14, 14);
        p.drawLine(14, 6, 6, 14);
        p.drawLine(14, 10, 14, 2);
    }
    return image;
}

// Indexed by BracketStyle, 0 to 2; users must check the range first.
const char* NotesBracketCaptions[] = {"(  )", "[  ]", "{  }"};

// Links a microtone's mark code to the way its button shows it: symbol font character, tooltip and
// glyph offset.
struct TMicrotoneFace {
    int Code, Char;
    const char* Hint;
    int X, Y;
};
// Odd codes lower the note and even codes raise it. ToolName and GetNoteMarks rely on this parity,
// so a new entry has to keep it.
const TMicrotoneFace MicrotoneFaces[] = {
    {101, 230, "-1/4", 7, -27}, {102, 231, "+1/4", 9, -32}, {103, 232, "-3/4", 6, -27}, {104, 233, "+3/4", 7, -32},
    {133, 234, "-1/8", 7, -27}, {134, 235, "+1/8", 7, -32}, {135, 236, "-1/4", 7, -27}, {136, 237, "+1/4", 7, -32},
    {137, 238, "-3/8", 7, -27}, {138, 239, "+3/8", 7, -32}};

} // namespace

// The order matters: LoadSettings sets up-down positions and button faces, so BuildForm must have
// made the controls before it runs.
TFNotes::TFNotes(QWidget* AParent) : TFPalette("FNotes", NotesSection, "NotesRegime", AParent)
{
    setWindowTitle("Notes");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(940, 90);
    BuildForm();
    ReadBounds();
    LoadSettings();
    PreviewKeys();
    // ActivateTool returns at once while this flag is set, so the palette touches no editor or
    // cursor before its values are loaded.
    FLoading = false;
    // Set ahead of TranslateTexts, so that the callback is in place when the texts are translated.
    // The repeat hints contain a number and have to be put together again in the new language.
    FLanguage->OnTranslated = [this] { UpdateRepeatHints(); };
    TranslateTexts();
}

// Creates the controls in dependency order: the head buttons, the scroll panel, the table's
// buttons, then their handlers and the up-downs. ToolButtons and the other button lists may be
// used only after the table loop, since that loop fills the fields they return.
void TFNotes::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    // Lets eventFilter fit the scroll panel when PClient changes size. ArrangeClient uses SPNotes
    // without a check, so the panel must exist before a resize event can arrive.
    PClient->installEventFilter(this);
    BuildInputHead(PClient, "Notes", {1, 29, NotesUp, NotesLow, 24, NotesBtn, false, NotesPicture}, CBPointNotes,
                   CBEraseNotes, CBSingleNotes, CBMultiplyNotes, CBQuickNotes);
    CBInserted = NewButton(PClient, "CBInserted", "Musical insertions", 1);
    CBInserted->SetGlyph(NotesPicture("inserted"));
    CBInserted->setGeometry(29, NotesLow, 24, NotesBtn);
    CBPointNotes->SetOnClick([this](TObject*) { CBPointNotesClick(); });
    CBEraseNotes->SetOnClick([this](TObject*) { CBEraseNotesClick(); });
    CBInserted->SetOnClick([this](TObject*) { CBInsertedClick(); });

    SPNotes = new TECScrollPanel(PClient);
    SPNotes->setObjectName("SPNotes");
    SPNotes->SetTimeOut(200);
    SPNotes->SetStep(25);
    SPNotes->SetBevelOuter(bvNone);
    // The panel starts 55 pixels in, to the right of the head buttons, and leaves 2 at the right
    // edge; at a width of 940 it gets 883. The lower bound of 0 guards against a negative width in
    // a very narrow window. ArrangeClient repeats the same numbers.
    SPNotes->setGeometry(55, 0, std::max(0, width() - 55 - 2), height());
    TFont symbols;
    symbols.Name = SymbolFont::SymbolsFamily;
    symbols.SetSize(16);
    for (const TNotesRow& row : NotesRows) {
        TECCharButton* b = NewButton(SPNotes, row.Name, row.Hint, row.Group);
        this->*row.Field = b;
        b->setGeometry(row.Left, row.Top, row.Width, row.Height);
        if (row.Byte) {
            b->SetParentFont(false);
            b->SetFont(symbols);
            b->SetByte(row.Byte);
            // The glyphs sit at different heights in their cells, so the offsets go by character
            // range. Accidentals 64 to 70 get (8, -14), rests 77 to 81 get (8, -20), characters
            // from 164 up get (6, -16) and the notes get (8, -16).
            b->SetPosX(row.Byte >= 64 && row.Byte <= 70 ? 8 : row.Byte >= 164 ? 6 : 8);
            b->SetPosY(row.Byte >= 64 && row.Byte <= 70 ? -14 : row.Byte >= 77 && row.Byte <= 81 ? -20 : -16);
        }
        if (row.Picture) b->SetGlyph(NotesPicture(row.Picture));
        if (row.Drop) b->SetDropWidth(12);
        if (row.Owner) {
            b->SetCustomDraw(true);
            // R is a copy, so the face can be shifted without changing the caller's rectangle. The
            // button is captured by value because the handler runs long after this loop has ended.
            b->OnDrawCharButton = [this, b](TObject*, TCanvas& Canvas, TRect R) {
                // Raised while the mouse is over it and not held down, pressed or not.
                if (DrumStyles::HoverFace(*b) && !b->DropPressed()) {
                    // The grey copy goes first so that the black one covers it. With one shifted
                    // by +1 and the other by -1, a shadow two pixels away shows at the lower
                    // right.
                    TRect grey = R;
                    grey.Left += 1, grey.Right += 1, grey.Top += 1, grey.Bottom += 1;
                    PaintFace(b, Canvas, grey, true);
                    TRect black = R;
                    black.Left -= 1, black.Right -= 1, black.Top -= 1, black.Bottom -= 1;
                    PaintFace(b, Canvas, black, false);
                } else {
                    PaintFace(b, Canvas, R, false);
                }
            };
        }
    }
    // The button is itself 12 wide, so the whole of it is drop part and a click on it opens the
    // chooser.
    CBDrumStyles->SetDropWidth(12);
    for (const TNotesRow& row : NotesRows)
        if (row.Drop) {
            // The drop part has its own callback, apart from the click handlers set below: it
            // opens a chooser, while the face arms the tool.
            TECCharButton* b = this->*row.Field;
            b->OnButtonClick = [this, b](TObject*) { DropClick(b); };
        }
    // The head style and the drum style paint their own raised look.
    CBHeadStyle->OnDrawCharButton = [this](TObject*, TCanvas& Canvas, TRect R) {
        // Takes off the drop part so that the head is placed within the face alone. This handler
        // replaces the one the table loop set, because PaintFace has no case for the head style.
        R.Right -= CBHeadStyle->DropWidth();
        DrawHeadStyleGlyph(Canvas, R, HeadStyle, DrumStyles::HoverFace(*CBHeadStyle));
    };
    // Custom drawing takes over from the picture in the table, so that the face can follow the
    // chosen DrumStyle.
    CBDrumNote->SetCustomDraw(true);
    CBDrumNote->OnDrawCharButton = [this](TObject*, TCanvas& Canvas, TRect R) {
        DrumStyles::DrawDrumNoteButton(*CBDrumNote, DrumStyle, Canvas, R);
    };
    // A starting caption, which stays if the stored style is outside 0 to 2, because
    // ShowBracketStyle then changes nothing.
    CBBracketStyle->SetCaption(NotesBracketCaptions[0]);
    TFont bold;
    bold.Name = "Arial";
    bold.SetSize(8);
    bold.Style = fsBold;
    CBBracketStyle->SetParentFont(false);
    CBBracketStyle->SetFont(bold);
    // Which handler each tool button runs.
    for (TECCharButton* b : NoteButtons()) b->SetOnClick([this, b](TObject*) { CBWholeNoteClick(b); });
    for (TECCharButton* b : RestButtons()) b->SetOnClick([this, b](TObject*) { CBPauseClick(b); });
    // These stand in the score by themselves, not on a note, so they share the handler that
    // releases the other tools.
    for (TECCharButton* b :
         {CBClef, CBTone, CBSize, CBTempo, CBBluse, CBRepeatBar, CBRepeatNote, CBAccolade, CBMeasurePause})
        b->SetOnClick([this, b](TObject*) { CBClefClick(b); });
    for (TECCharButton* b : {CBDot, CBDoubleDot}) b->SetOnClick([this, b](TObject*) { CBDotClick(b); });
    CBBracketStyle->SetOnClick([this](TObject*) { CBBracketStyleClick(CBBracketStyle); });
    for (TECCharButton* b : ToolButtons()) {
        // Catches the buttons that have no handler yet, such as accidentals, accents, slurs and
        // the tremolo. It must come after the assignments above, or it would claim their buttons
        // too. CBDrumStyles is left out because it only opens a chooser and is no tool itself.
        if (!b->OnClick() && b != CBDrumStyles) b->SetOnClick([this, b](TObject*) { CBVorschlagClick(b); });
    }
    // The up-downs beside their buttons.
    auto upDown = [&](TUpDown*& Field, const char* Name, int Min, int Max, int X, int Y, TECCharButton* Button,
                      const char* Key) {
        Field = new TUpDown(SPNotes);
        Field->setObjectName(Name);
        Field->Min = Min;
        Field->Max = Max;
        // A step past one end goes on at the other, as the J and T keys do in FormKeyDown.
        Field->Wrap = true;
        Field->setGeometry(X, Y, 12, NotesBtn);
        // The handler outlives this function, so it copies Button and Key and does not refer to
        // the parameters. Only the pointer of Key is kept, so the text must live as long as the
        // palette; the calls below pass literals.
        Field->OnClick = [this, Button, Key](TObject*, TUpDown::TUDBtnType) {
            Button->update();
            if (Button == CBRepeatBar || Button == CBRepeatNote) UpdateRepeatHints();
            // Finds the up-down from its button again. The last branch stands for CBRepeatNote, so
            // a fifth up-down would need its own case here.
            TUpDown* ud = Button == CBTreole ? UDTreole
                : Button == CBTremolo        ? UDTremolo
                : Button == CBRepeatBar      ? UDRepeatBar
                                             : UDRepeatNote;
            WriteInt(Key, ud->Position());
        };
    };
    // These ranges are relied on elsewhere: FormKeyDown wraps at the same limits, and GetNoteMarks
    // adds the position to a base code, which gives 87 to 95 for tuplets and 144 to 147 for
    // tremolos. Change them together.
    upDown(UDTreole, "UDTreole", 2, 10, 503, NotesUp, CBTreole, "Treole");
    upDown(UDTremolo, "UDTremolo", 1, 4, 503, NotesLow, CBTremolo, "Tremolo");
    upDown(UDRepeatBar, "UDRepeatBar", 0, 1, 229, NotesUp, CBRepeatBar, "RepeatBar");
    upDown(UDRepeatNote, "UDRepeatNote", 0, 2, 229, NotesLow, CBRepeatNote, "RepeatNote");
    // Comes last, when the buttons and up-downs are all in the panel.
    SPNotes->UpdateButtons();
}

// Values are written at the moment they change, not when the palette closes, so a choice is kept
// however the palette goes away.
void TFNotes::WriteInt(const char* Key, int Value) { ProgramSettings()->WriteInteger(NotesSection, Key, Value); }

void TFNotes::WriteBool(const char* Key, bool Value) { ProgramSettings()->WriteBool(NotesSection, Key, Value); }

// Fills the members and up-downs from the settings, with a default for each missing key. Most
// numbers are taken as they are, so the code that uses them has to cope with values out of range,
// as ToolName, ShowBracketStyle and GetDrumStyle do.
void TFNotes::LoadSettings()
{
    TIniFile* ini = ProgramSettings();
    LoadInputMode(1);
    Accolade = ini->ReadInteger(NotesSection, "Accolade", 1);
    Clef = ini->ReadInteger(NotesSection, "Clef", 1);
    Tone = ini->ReadInteger(NotesSection, "Tone", 0);
    ToneStyle = ini->ReadInteger(NotesSection, "ToneStyle", 0);
    ToneModify = ini->ReadBool(NotesSection, "ToneModify", true);
    // Numerator and denominator share one number, numerator * 256 + denominator, so the default
    // 1028 = 4 * 256 + 4 means 4/4.
    Size = ini->ReadInteger(NotesSection, "Size", 1028);
    SizeStyle = ini->ReadInteger(NotesSection, "SizeStyle", 0);
    TempoNote = ini->ReadInteger(NotesSection, "TempoNote", 2);
    TempoSize = ini->ReadInteger(NotesSection, "TempoSize", 120);
    VorschlagBefore = ini->ReadBool(NotesSection, "VorschlagBefore", true);
    VorschlagShort = ini->ReadBool(NotesSection, "VorschlagShort", true);
    VorschlagDuration = ini->ReadInteger(NotesSection, "VorschlagDuration", 0);
    // Masked to one byte, so a stored value outside 0 to 255 is cut to its low eight bits: 257
    // becomes 1.
    VorschlagInterval = ini->ReadInteger(NotesSection, "VorschlagInterval", 1) & 0xFF;
    VorschlagLiga = ini->ReadBool(NotesSection, "VorschlagLiga", true);
    UDTreole->SetPosition(ini->ReadInteger(NotesSection, "Treole", 3));
    UDTremolo->SetPosition(ini->ReadInteger(NotesSection, "Tremolo", 1));
    UDRepeatBar->SetPosition(ini->ReadInteger(NotesSection, "RepeatBar", 0));
    // The default of 10 is above the counts that PaintFace builds from blocks, so a fresh palette
    // shows the long bar with the number.
    MeasurePause = ini->ReadInteger(NotesSection, "MeasurePause", 10);
    UDRepeatNote->SetPosition(ini->ReadInteger(NotesSection, "RepeatNote", 0));
    // The hints contain the up-down positions, so they are renewed after both repeat positions
    // have been read.
    UpdateRepeatHints();
    HeadStyle = ini->ReadInteger(NotesSection, "HeadStyle", 1);
    DrumStyle = ini->ReadInteger(NotesSection, "DrumStyle", 0);
    DrumStyles::PaletteStyles().LoadDrumStyles(Paths::ResourcesDir());
    MicroTone = ini->ReadInteger(NotesSection, "MicroTone", 101);
    // The button was created with the table's general character; this gives it the glyph, tooltip
    // and offset of the stored code.
    ShowMicrotone();
    BracketStyle = ini->ReadInteger(NotesSection, "BracketStyle", 0);
    ShowBracketStyle();
}

// Looks up the face for MicroTone and puts it on the button. For a code not in the table nothing
// is touched, so the button keeps its previous look.
void TFNotes::ShowMicrotone()
{
    for (const TMicrotoneFace& f : MicrotoneFaces) {
        if (f.Code != MicroTone) continue;
        TFont symbols;
        symbols.Name = SymbolFont::SymbolsFamily;
        symbols.SetSize(16);
        CBMicrotone->SetParentFont(false);
        CBMicrotone->SetFont(symbols);
        CBMicrotone->SetByte(f.Char);
        CBMicrotone->setToolTip(f.Hint);
        // The offsets are the glyph's place on a font of 36 pixels' cell.
        CBMicrotone->SetPosX(f.X);
        // Moves the table's offset to the scale of this button: -27 + 13 = -14, the height the
        // other accidentals use, and -32 + 13 = -19.
        CBMicrotone->SetPosY(f.Y + 13);
        return;
    }
}

// A value outside 0 to 2 leaves the old caption in place and keeps the array access within bounds.
void TFNotes::ShowBracketStyle()
{
    if (BracketStyle >= 0 && BracketStyle <= 2) CBBracketStyle->SetCaption(NotesBracketCaptions[BracketStyle]);
}

// Shows the amounts behind the up-down positions. The bar position counts from 0, so 0 and 1 read
// as 1 and 2; the note position is a power, so 0, 1 and 2 read as 2 << 0 = 2, 4 and 8.
void TFNotes::UpdateRepeatHints()
{
    CBRepeatBar->setToolTip(QString::fromStdString(
        DialogText::Format(FLanguage->GetMessage(0), std::to_string(UDRepeatBar->Position() + 1))));
    CBRepeatNote->setToolTip(QString::fromStdString(
        DialogText::Format(FLanguage->GetMessage(1), std::to_string(2 << UDRepeatNote->Position()))));
}

// Button sets ------------------------------------------------------------------------

std::vector<TECCharButton*> TFNotes::NoteButtons() const
{
    // The order carries meaning: ActivateTool takes 1024 >> index as the ticks, and PaintFace
    // takes 41 + index as the symbol. Index 0 is CBWholeNote with 1024 ticks, and index 7 is
    // CBNote64 with 8.
    return {CBWholeNote, CBNote, CBNote2, CBNote4, CBNote8, CBNote16, CBNote32, CBNote64};
}

std::vector<TECCharButton*> TFNotes::RestButtons() const
{
    // Ordered from long to short like the value notes. CBMeasurePause is not among them, so it
    // does not count as a rest when a dot or bracket looks for something to stand on.
    return {CBPause, CBPause2, CBPause4, CBPause8, CBPause16, CBPause32, CBPause64};
}

std::vector<TECCharButton*> TFNotes::Accidentals() const
{
    // Used for two questions: what may stay pressed with a note, and whether a bracket has an
    // accidental to go with.
    return {CBBemol, CBDoubleBemol, CBDiesis, CBDoubleDiesis, CBBecarre, CBBecarreBemol, CBBecarreDiesis, CBMicrotone};
}

// Returns the table's buttons only. The pointer, eraser and insertion buttons are not in the
// table, so ReleaseOtherTools cannot lift them and ToolClick does that itself.
std::vector<TECCharButton*> TFNotes::ToolButtons() const
{
    std::vector<TECCharButton*> all;
    for (const TNotesRow& row : NotesRows) all.push_back(this->*row.Field);
    return all;
}

// False for an empty list.
bool TFNotes::AnyDown(const std::vector<TECCharButton*>& Buttons) const
{
    return std::any_of(Buttons.begin(), Buttons.end(), [](TECCharButton* b) { return b->Down(); });
}

// Leaves out CBWholeNote on purpose of its callers: grace notes and SetDuration work with the
// seven values from 512 down to 8 ticks.
bool TFNotes::ValueNoteDown() const
{
    return AnyDown({CBNote, CBNote2, CBNote4, CBNote8, CBNote16, CBNote32, CBNote64});
}

// Most click handlers branch on this: in quick input a click acts on the score at once, in the
// other modes it arms a tool for later clicks there.
bool TFNotes::Quick() const { return InputMode() == imQuick; }

// Exclusion rules and clicks -----------------------------------------------------------

void TFNotes::ReleaseOtherTools(TECCharButton* Clicked, int Rule)
{
    // Holds the buttons that may stay down; the loop at the end lifts the rest of the table's
    // buttons. Clicked is in it from the start, except under rule 0.
    std::vector<TECCharButton*> keep{Clicked};
    auto add = [&](const std::vector<TECCharButton*>& More) { keep.insert(keep.end(), More.begin(), More.end()); };
    switch (Rule) {
    // For pointer, eraser and insertions: no tool of the table stays pressed.
    case 0: keep.clear(); break;
    case 1: break;
    case 2:
        // For a note: the listed attributes stay and go into the same insert. Slurs, slides,
        // accents and staccato are not listed, so one that was pressed before the note is lifted.
        // Pressed after the note it stays, because rule 4 then releases nothing.
        add({CBVorschlag, CBTreole, CBTremolo, CBDot, CBDoubleDot, CBLift, CBGlissandoUp, CBGlissandoDown, CBFallUp,
             CBFallDown, CBHeadStyle, CBDrumNote, CBBracketStyle});
        add(Accidentals());
        break;
    // For a rest: only dots and the bracket can go with it, so accidentals and the other note
    // marks are lifted.
    case 3: add({CBDot, CBDoubleDot, CBBracketStyle}); break;
    case 4:
        // For a mark: if a note is pressed, the mark joins it and nothing is released. Otherwise
        // only a pressed rest may stay beside it, and other marks are lifted.
        if (AnyDown(NoteButtons())) return;
        add(NoteButtons());
        add(RestButtons());
        break;
    case 5:
        // For a dot: like rule 4, but a pressed rest is enough to leave everything as it is.
        if (AnyDown(NoteButtons()) || AnyDown(RestButtons())) return;
        add(NoteButtons());
        add(RestButtons());
        break;
    case 6:
        // For a bracket: a pressed accidental also counts as something to go with, so CBDiesis and
        // the bracket can be down together without a note.
        if (AnyDown(NoteButtons()) || AnyDown(RestButtons()) || AnyDown(Accidentals())) return;
        add(NoteButtons());
        add(RestButtons());
        add(Accidentals());
        break;
    default: return;
    }
    // Lifts buttons by state alone and runs none of their handlers, so the tool is not activated
    // once for each released button. The caller does it once afterwards.
    for (TECCharButton* b : ToolButtons())
        if (std::find(keep.begin(), keep.end(), b) == keep.end() && b->Down()) b->SetDown(false);
}

// The common end of the tool handlers outside quick input. It expects the button to be in its new
// state already: down means the tool was just chosen, up means it was just switched off.
void TFNotes::ToolClick(TECCharButton* Sender, int Rule, bool Stay)
{
    if (Sender->Down()) {
        // ReleaseOtherTools does not know these three, so they are lifted here; if one stayed
        // down, InsertKind would return 0 and the new tool would insert nothing.
        for (TECCharButton* b : {CBPointNotes, CBEraseNotes, CBInserted}) b->SetDown(false);
        ReleaseOtherTools(Sender, Rule);
        ActivateTool();
        return;
    }
    // Stay tells that another pressed tool still carries the insert. Lifting CBStaccato while
    // CBNote4 is down leaves the quarter note armed. Lifting CBNote4 itself passes false and falls
    // back to the pointer, whose rule 0 also clears the marks that are left.
    if (!Stay) {
        CBPointNotes->SetDown(true);
        CBPointNotesClick();
    }
    ActivateTool();
}

// Inserts what the pressed buttons describe into the active editor, and does nothing without one.
// Notes and rests pass true for both arguments; signatures and brackets pass false. The button
// must be down during the call, because the getters for the insert look at the Down states.
void TFNotes::RunInsert(bool PitchFromCursor, bool Advance)
{
    TDocumentServices* editor = ActiveEditor();
    if (editor) editor->InsertPaletteItem(false, PitchFromCursor, Advance);
}

void TFNotes::PressPoint()
{
    CBPointNotes->SetDown(true);
    CBPointNotesClick();
}

void TFNotes::CBPointNotesClick()
{
    // A click may have raised the button. Pressing it again means that the pointer cannot be
    // switched off by clicking it, only by choosing another tool.
    if (!CBPointNotes->Down()) CBPointNotes->SetDown(true);
    ReleaseOtherTools(CBPointNotes, 0);
    ActivateTool();
}

void TFNotes::CBEraseNotesClick()
{
    // As with the pointer, a second click leaves the eraser on.
    if (!CBEraseNotes->Down()) CBEraseNotes->SetDown(true);
    ReleaseOtherTools(CBEraseNotes, 0);
    ActivateTool();
}

void TFNotes::CBInsertedClick()
{
    // A second click leaves this tool on as well.
    if (!CBInserted->Down()) CBInserted->SetDown(true);
    ReleaseOtherTools(CBInserted, 0);
    ActivateTool();
}

void TFNotes::CBWholeNoteClick(TECCharButton* Sender)
{
    // The grace note button draws the value of the pressed note, so its face has to be renewed
    // when that value changes.
    CBVorschlag->update();
    if (Quick()) {
        // The note stays down after the insert, unlike a rest or a clef, so the chosen value
        // remains visible and GetDuration still finds it.
        Sender->SetDown(true);
        RunInsert(true, true);
        return;
    }
    ToolClick(Sender, 2, false);
}

void TFNotes::CBPauseClick(TECCharButton* Sender)
{
    // The rest is down only for the insert and is then lifted, so that a note value that was
    // pressed before is the only one left.
    if (Quick()) {
        Sender->SetDown(true);
        RunInsert(true, true);
        Sender->SetDown(false);
        return;
    }
    ToolClick(Sender, 3, false);
}

void TFNotes::CBClefClick(TECCharButton* Sender)
{
    // Pressed just long enough for the insert to see which item is meant. Both arguments are
    // false: neither the pitch under the cursor nor a step forward is asked for.
    if (Quick()) {
        Sender->SetDown(true);
        RunInsert(false, false);
        Sender->SetDown(false);
        return;
    }
    // Rule 1 keeps nothing but the clicked button, and with Stay false a second click leads back
    // to the pointer.
    ToolClick(Sender, 1, false);
}

void TFNotes::CBVorschlagClick(TECCharButton* Sender)
{
    // In quick input a mark is not inserted but applied to the notes already selected. Without an
    // editor or a fitting selection, nothing is applied and the button stays as the click left it.
    if (Quick()) {
        TDocumentServices* editor = ActiveEditor();
        if (editor && editor->DocumentScore().SelectionHasKind(20, 21)) {
            editor->ApplyButtonToSelection(Sender);
            Sender->SetDown(false);
        }
        return;
    }
    // Stay is worked out before ToolClick runs, so it reflects the notes that were down at the
    // moment of the click.
    ToolClick(Sender, 4, ValueNoteDown() || CBWholeNote->Down());
    // A grace note needs a note value. If none is pressed, the eighth is chosen, and rule 2 keeps
    // CBVorschlag down beside it. CBWholeNote does not count as a value here, so the eighth takes
    // its place.
    if (Sender == CBVorschlag && Sender->Down() && !ValueNoteDown()) {
        CBNote8->SetDown(true);
        CBWholeNoteClick(CBNote8);
    }
}

void TFNotes::CBDotClick(TECCharButton* Sender)
{
    // A dot changes a note or rest and cannot be inserted alone, so quick input ignores the click.
    if (Quick()) return;
    // Switching a dot off leaves the note or rest it belonged to armed.
    ToolClick(Sender, 5, AnyDown(NoteButtons()) || AnyDown(RestButtons()));
}

void TFNotes::CBBracketStyleClick(TECCharButton* Sender)
{
    // A bracket can be inserted by itself, so in quick input it acts like a clef: pressed,
    // inserted, lifted.
    if (Quick()) {
        Sender->SetDown(true);
        RunInsert(false, false);
        Sender->SetDown(false);
        return;
    }
    ToolClick(Sender, 6, AnyDown(NoteButtons()) || AnyDown(RestButtons()) || AnyDown(Accidentals()));
}

// Changes the note value without writing anything in quick input, where CBWholeNoteClick would
// insert a note. The keypad's plus and minus use it to step through the values.
void TFNotes::ClickNoteButton(TECCharButton* Button)
{
    Button->SetDown(true);
    if (!Quick()) CBWholeNoteClick(Button);
}

// The same for rests: in quick input only the pressed button changes, and no rest is inserted.
void TFNotes::ClickRestButton(TECCharButton* Button)
{
    Button->SetDown(true);
    if (!Quick()) CBPauseClick(Button);
}

// Inserts whatever the input mode is, without arming a tool. The button is lifted afterwards even
// if it was down before the call.
void TFNotes::InsertAtOnce(TECCharButton* Button)
{
    Button->SetDown(true);
    RunInsert(true, true);
    Button->SetDown(false);
}

// The tool -------------------------------------------------------------------------

std::string TFNotes::ToolName(bool& Changes) const
{
    // False tells SelectTool to leave the cursor alone; this happens only for a clef or head style
    // outside the known range.
    Changes = true;
    if (CBEraseNotes->Down()) return "ERASE";
    // The order is a priority: the first pressed button names the cursor. CBNote4 with CBDiesis
    // gives NOTE4, since notes stand before accidentals, while CBVorschlag stands before the notes
    // and wins over them. A null name means that the name depends on a chosen value and is worked
    // out in the loop.
    const std::pair<TECCharButton*, const char*> order[] = {{CBInserted, "INSERTED"},
                                                            {CBAccolade, nullptr},
                                                            {CBClef, nullptr},
                                                            {CBTone, nullptr},
                                                            {CBSize, nullptr},
                                                            {CBTempo, "TEMPO1"},
                                                            {CBBluse, "BLUSE"},
                                                            {CBVorschlag, nullptr},
                                                            {CBRepeatBar, "REPEATMEASURE"},
                                                            {CBRepeatNote, "REPEATNOTE"},
                                                            {CBWholeNote, "WHOLENOTE"},
                                                            {CBNote, "NOTE"},
                                                            {CBNote2, "NOTE2"},
                                                            {CBNote4, "NOTE4"},
                                                            {CBNote8, "NOTE8"},
                                                            {CBNote16, "NOTE16"},
                                                            {CBNote32, "NOTE32"},
                                                            {CBNote64, "NOTE64"},
                                                            {CBMeasurePause, "MEASUREPAUSE"},
                                                            {CBPause, "PAUSE"},
                                                            {CBPause2, "PAUSE2"},
                                                            {CBPause4, "PAUSE4"},
                                                            {CBPause8, "PAUSE8"},
                                                            {CBPause16, "PAUSE16"},
                                                            {CBPause32, "PAUSE32"},
                                                            {CBPause64, "PAUSE64"},
                                                            {CBDiesis, "DIESIS"},
                                                            {CBBecarreDiesis, "BECARREDIESIS"},
                                                            {CBDoubleDiesis, "DOUBLEDIESIS"},
                                                            {CBBemol, "BEMOL"},
                                                            {CBBecarreBemol, "BECARREBEMOL"},
                                                            {CBDoubleBemol, "DOUBLEBEMOL"},
                                                            {CBBecarre, "BECARRE"},
                                                            {CBMicrotone, nullptr},
                                                            {CBDot, "DOT"},
                                                            {CBDoubleDot, "DOUBLEDOT"},
                                                            {CBStaccato, "STACATTO"},
                                                            {CBPortamento, "PORTAMENTO"},
                                                            {CBAccentRight, "ACCEPTRIGHT"},
                                                            {CBAccentTop, "ACCEPTTOP"},
                                                            {CBOpenHat, "OPENHAT"},
                                                            {CBHalfOpenHat, "HALFOPENHAT"},
                                                            {CBHandUp, "HANDUP"},
                                                            {CBHandDown, "HANDDOWN"},
                                                            {CBGlissandoUp, "GLISSANDOUP"},
                                                            {CBGlissandoDown, "GLISSANDODOWN"},
                                                            {CBFallUp, "FALLUP"},
                                                            {CBFallDown, "FALLDOWN"},
                                                            {CBLift, "LIFT"},
                                                            {CBTremolo, "TREMOLO"},
                                                            {CBSlide, "SLIDE"},
                                                            {CBLigaUp, "LIGAUP"},
                                                            {CBLigaDown, "LIGADOWN"},
                                                            {CBHeadStyle, nullptr},
                                                            {CBDrumNote, "DRUMNOTE"},
                                                            {CBBracketStyle, "BRACKETSTYLE"}};
    for (const auto& [button, name] : order) {
        if (!button->Down()) continue;
        if (name) return name;
        if (button == CBAccolade) return Accolade == 0 ? "ACCOLADE" : "ACCOLADE1";
        if (button == CBClef) {
            if (Clef == 1 || Clef == 4 || Clef == 5 || Clef == 12) return "CLEFG";
            if (Clef == 2 || Clef == 6 || Clef == 7) return "CLEFF";
            if (Clef >= 8 && Clef <= 11) return "CLEFD";
            if (Clef == 3) return "CLEFD";
            if (Clef == 13) return "CLEFTAB";
            if (Clef == 14) return "CLEFP1";
            if (Clef == 15) return "CLEFP2";
            Changes = false;
            return {};
        }
        // Codes 0 to 7 are sharps, 11 to 17 flats and 20 upwards user keys, so the limit of 9
        // gives the sharps one cursor and the others the second.
        if (button == CBTone) return Tone <= 9 ? "TONE1" : "TONE2";
        if (button == CBSize) {
            // Undoes the packing: 772 = 3 * 256 + 4 gives n = 3 and d = 4.
            const int n = Size >> 8 & 0xFF, d = Size & 0xFF;
            // A symbol is shown only for a size it can stand for: both symbols for 1/1, 2/2 and
            // 4/4, the second also for 1/2 and 2/4. With 3/4 the style is ignored and the result
            // is SIZE.
            const bool common = (n == 1 && d == 1) || (n == 2 && d == 2) || (n == 4 && d == 4);
            if (SizeStyle == 1 && common) return "SIZE1";
            if (SizeStyle == 2 && (common || (n == 1 && d == 2) || (n == 2 && d == 4))) return "SIZE2";
            return "SIZE";
        }
        if (button == CBVorschlag)
            return VorschlagBefore ? (VorschlagShort ? "VORSCHLAG1" : "VORSCHLAG3")
                                   : (VorschlagShort ? "VORSCHLAG2" : "VORSCHLAG4");
        // Follows the parity of the codes: 101 (-1/4) shows the flat, 102 (+1/4) the sharp.
        if (button == CBMicrotone) return MicroTone % 2 ? "BEMOL" : "DIESIS";
        if (button == CBHeadStyle) {
            // Indexed by HeadStyle - 1, so the range check below has to come before the access.
            static const char* const heads[] = {"SMALLNOTE", "BLANKNOTE", "FLAZHOLETNOTE", "RHYTHMICNOTE"};
            if (HeadStyle >= 1 && HeadStyle <= 4) return heads[HeadStyle - 1];
            Changes = false;
            return {};
        }
    }
    return {};
}

// Turns the pressed buttons into a cursor. The eraser and the empty name, which stands for no
// tool, go straight to the program services, if there are any; the other names go through the
// palette's SetToolCursor.
void TFNotes::SelectTool()
{
    bool changes = true;
    const std::string name = ToolName(changes);
    if (!changes) return;
    if (name.empty() || name == "ERASE") {
        if (ProgramServices()) ProgramServices()->SetToolCursor(name);
        return;
    }
    SetToolCursor(name);
}

// The first match decides, so the order of the tests is part of the rule: CBNote4 with CBTreole
// gives 1, not 4, because a pressed note is tested first. The pointer, the eraser, insertions and
// quick input give 0 before anything else is looked at.
int TFNotes::InsertKind() const
{
    if (CBPointNotes->Down() || CBEraseNotes->Down() || CBInserted->Down() || Quick()) return 0;
    if (AnyDown(NoteButtons())) return 1;
    if (CBClef->Down() || AnyDown(RestButtons())) return 4;
    if (CBTreole->Down() || CBTremolo->Down() || CBRepeatNote->Down()) return 4;
    if (CBRepeatBar->Down()) return 5;
    if (CBAccolade->Down() || CBTone->Down()) return 6;
    if (CBMeasurePause->Down()) return 11;
    if (CBTempo->Down() || CBSize->Down()) return 8;
    if (CBDot->Down() || CBDoubleDot->Down()) return 3;
    // What is left are marks that belong to an existing note, such as accidentals, slurs and
    // accents.
    return 2;
}

// Passes the pressed state on to the cursor, the views and the playback editors. It keeps no state
// of its own, so it may be called again at any time, and must be called after a change of buttons
// that should take effect.
void TFNotes::ActivateTool()
{
    if (FLoading) return;
    // The cursor is set even when no editor is open.
    SelectTool();
    TDocumentServices* editor = ActiveEditor();
    if (editor) {
        const int kind = InsertKind();
        const bool snap = AnyDown(NoteButtons()) || AnyDown(RestButtons()) || CBClef->Down() || CBTreole->Down() ||
            CBTremolo->Down() || CBRepeatNote->Down();
        const bool hint = ProgramServices()->BoolSetting(psShowNoteHint);
        PaletteViews::SetTool(editor->DocumentScore(), kind, snap, hint);
        int ticks = 0;
        const std::vector<TECCharButton*> notes = NoteButtons();
        for (size_t i = 0; i < notes.size(); ++i)
            if (notes[i]->Down()) {
                // CBWholeNote gives 1024 >> 0 = 1024, CBNote4 at index 3 gives 128, and 0 remains
                // when no note is pressed.
                ticks = 1024 >> i;
                break;
            }
        editor->SetPlaybackEditorsTool(ticks);
    }
    // Comes after SetTool, so the active view has its new tool by then.
    if (ProgramServices()) ProgramServices()->ApplyToolLevelToViews();
}

void TFNotes::ResetTool()
{
    // The mode is changed first because InsertKind asks for it when the pointer click activates
    // the tool.
    ShowInputMode(imMultiple);
    PressPoint();
}

// What the insert routine reads ------------------------------------------------------

void TFNotes::GetNoteMarks(std::vector<int>& Marks, int& Alteration, int& Bracket) const
{
    // The alteration is reset, but Marks is only added to, so entries the caller already put there
    // stay. CBDiesis, CBDot and a tuplet of 3 add 52, 45 and 85 + 3 = 88, with an alteration of 1.
    Alteration = 0;
    // Adds the code of the first pressed button of a group and stops, so each group gives at most
    // one mark and the order in the list decides.
    auto first = [&](std::initializer_list<std::pair<TECCharButton*, int>> Group) {
        for (const auto& [b, code] : Group)
            if (b->Down()) {
                Marks.push_back(code);
                return true;
            }
        return false;
    };
    // One accidental at most is taken. The alteration is counted in semitone steps, flats
    // negative.
    if (CBBemol->Down()) {
        Marks.push_back(50), Alteration = -1;
    } else if (CBDoubleBemol->Down()) {
        Marks.push_back(51), Alteration = -2;
    } else if (CBDiesis->Down()) {
        Marks.push_back(52), Alteration = 1;
    } else if (CBDoubleDiesis->Down()) {
        Marks.push_back(53), Alteration = 2;
    } else if (CBMicrotone->Down()) {
        // A microtone passes its own code as the mark and only its direction as the alteration:
        // odd codes -1, even ones 1, whatever the size of the interval.
        Marks.push_back(MicroTone), Alteration = MicroTone % 2 ? -1 : 1;
    } else {
        // Naturals leave the alteration at 0, also the two combined signs.
        first({{CBBecarre, 54}, {CBBecarreBemol, 55}, {CBBecarreDiesis, 56}});
    }
    first({{CBDot, 45}, {CBDoubleDot, 46}});
    first({{CBGlissandoUp, 66}, {CBGlissandoDown, 67}, {CBFallUp, 68}, {CBFallDown, 69}, {CBLift, 72}});
    first({{CBHandUp, 148}, {CBHandDown, 149}});
    first({{CBStaccato, 141},
           {CBPortamento, 142},
           {CBAccentTop, 117},
           {CBAccentRight, 118},
           {CBOpenHat, 131},
           {CBHalfOpenHat, 132}});
    // Positions 1 to 4 become the marks 144 to 147.
    if (CBTremolo->Down()) Marks.push_back(143 + UDTremolo->Position());
    // Positions 2 to 10 become the marks 87 to 95.
    if (CBTreole->Down()) Marks.push_back(85 + UDTreole->Position());
    // The drum note, the slurs and the slide share one place, so only the first pressed of them is
    // passed on.
    first({{CBDrumNote, 40}, {CBLigaUp, 30}, {CBLigaDown, 31}, {CBSlide, 29}});
    // Shifted by one so that 0 can mean no bracket: styles 0 to 2 become 1 to 3.
    Bracket = CBBracketStyle->Down() ? BracketStyle + 1 : 0;
    if (CBHeadStyle->Down()) {
        // The mark codes do not follow the order of the styles: style 1 has 43 and style 2 has 41,
        // hence the table.
        static const int heads[] = {43, 41, 42, 44};
        if (HeadStyle >= 1 && HeadStyle <= 4) Marks.push_back(heads[HeadStyle - 1]);
    }
}

int TFNotes::GetDuration() const
{
    // Both lists must have the same order, because one index gives the ticks for both: CBNote or
    // CBPause 512, CBNote4 or CBPause4 512 >> 2 = 128, the last pair 8. CBWholeNote is in neither
    // list, so with it alone the result is 0.
    const TECCharButton* notes[] = {CBNote, CBNote2, CBNote4, CBNote8, CBNote16, CBNote32, CBNote64};
    const TECCharButton* rests[] = {CBPause, CBPause2, CBPause4, CBPause8, CBPause16, CBPause32, CBPause64};
    for (int i = 0; i < 7; ++i)
        if (notes[i]->Down() || rests[i]->Down()) return 512 >> i;
    return 0;
}

void TFNotes::SetDuration(int Ticks)
{
    TECCharButton* notes[] = {CBNote, CBNote2, CBNote4, CBNote8, CBNote16, CBNote32, CBNote64};
    TECCharButton* rests[] = {CBPause, CBPause2, CBPause4, CBPause8, CBPause16, CBPause32, CBPause64};
    int index = -1;
    for (int i = 0; i < 7; ++i)
        if (Ticks == 512 >> i) index = i;
    if (index < 0) return;
    // Keeps the kind that is in use: a pressed note is replaced by a note, anything else leads to
    // a rest. The click handler follows, so in quick input this call also inserts.
    if (ValueNoteDown()) {
        notes[index]->SetDown(true);
        CBWholeNoteClick(notes[index]);
    } else {
        rests[index]->SetDown(true);
        CBPauseClick(rests[index]);
    }
}

int TFNotes::GetTremolo() const { return UDTremolo->Position(); }
int TFNotes::GetTreole() const { return UDTreole->Position(); }
int TFNotes::GetRepeatBar() const { return UDRepeatBar->Position(); }
int TFNotes::GetRepeatNote() const { return UDRepeatNote->Position(); }

void TFNotes::SetMeasureRestCount(int Count)
{
    // An unchanged count causes neither a settings write nor a repaint.
    if (Count == MeasurePause) return;
    MeasurePause = Count;
    WriteInt("MeasurePause", Count);
    CBMeasurePause->update();
}

// Accepts null and treats it as not pressed.
bool TFNotes::Down(const TECCharButton* Button) const { return Button && Button->Down(); }

// 0 is kept for no drum note, so the styles start at 5: style 0 gives 5 and style 2 gives 7.
int TFNotes::ActiveDrumNote() const { return CBDrumNote->Down() ? DrumStyle + 5 : 0; }

TECDrumDescription* TFNotes::GetDrumStyle() const
{
    TDrumStyles& styles = DrumStyles::PaletteStyles();
    // The stored index may lie beyond the list that was loaded, so callers have to be ready for
    // null.
    return DrumStyle >= 0 && DrumStyle < styles.Count() ? styles.Ensure(DrumStyle) : nullptr;
}

void TFNotes::SetDrumStyleIndex(int Index)
{
    // Only sets the value and repaints; writing it to the settings is left to the caller, as the
    // drum chooser does.
    DrumStyle = Index;
    CBDrumNote->update();
}

// Choosers ------------------------------------------------------------------------------

void TFNotes::DropClick(TECCharButton* Button)
{
    // Presses a tool button after a choice and runs its click, so the tool is armed at once.
    auto arm = [this](TECCharButton* Target, void (TFNotes::*Click)(TECCharButton*)) {
        // The press has to come before the click: ToolClick takes a raised button as switched off
        // and would go back to the pointer.
        Target->SetDown(true);
        Target->update();
        (this->*Click)(Target);
    };
    // Called last in each branch, when the popup has its preset values and its callback.
    auto open = [Button](TFChooserPopup* Popup) {
        BrevantInterface::PlacePopupUnder(Button, Popup);
        Popup->show();
    };
    // In quick input a chooser that reports every change (key, time signature,
    // tempo) inserts once, after it closed with a value other than the one it
    // opened with; elsewhere each change arms the tool at once.
    auto armOnClose = [this, arm](TFChooserPopup* Popup, TECCharButton* Target, std::function<bool()> Changed) {
        // The popup may go while the palette itself is being destroyed: the
        // check runs later, and only while the palette still exists.
        QObject* palette = this;
        connect(Popup, &QObject::destroyed, palette, [this, palette, arm, Target, Changed = std::move(Changed)] {
            // Waits for the next turn of the event loop, so the popup's destruction is over before
            // the insert changes the score.
            QTimer::singleShot(0, palette, [this, arm, Target, Changed] {
                if (Quick() && Changed()) arm(Target, &TFNotes::CBClefClick);
            });
        });
    };
    // In quick input the click would insert at each small change, so nothing happens here and
    // armOnClose does it once at the end.
    auto live = [this, arm](TECCharButton* Target) {
        if (!Quick()) arm(Target, &TFNotes::CBClefClick);
    };
    QWidget* owner = window();
    if (Button == CBClef) {
        auto* popup = new TFChooseClef(owner);
        popup->SetClef(Clef);
        popup->OnChoose = [this, arm](TObject*, int Value) {
            // The member is set before arm is called, because the repaint and ToolName read the
            // new value from it. The other choosers keep to the same order.
            Clef = Value;
            CBClef->setToolTip(QString::fromStdString(Choosers::ClefName(Value)));
            WriteInt("Clef", Clef);
            arm(CBClef, &TFNotes::CBClefClick);
        };
        open(popup);
    } else if (Button == CBTone) {
        auto* popup = new TFChooseTone(&DialogServices::Tones(), owner);
        popup->SetTone(Tone);
        popup->SetMinor(ToneStyle != 0);
        popup->SetModify(ToneModify);
        // The popup can be captured as a plain pointer, since this callback is stored in the popup
        // itself and is called by it.
        popup->OnChoose = [this, live, popup](TObject*) {
            Tone = popup->GetTone();
            ToneStyle = popup->IsMinor() ? 1 : 0;
            ToneModify = popup->GetModify();
            WriteInt("Tone", Tone);
            WriteInt("ToneStyle", ToneStyle);
            WriteBool("ToneModify", ToneModify);
            live(CBTone);
            // The open score also gets the new setting, in quick input too, where live does
            // nothing.
            if (TCvScore* score = ActiveScore()) score->ToneModify = ToneModify;
        };
        // The old values are copied now, at opening time. A change that was taken back before
        // closing inserts nothing, and neither does a change of ToneModify alone.
        armOnClose(popup, CBTone,
                   [this, tone = Tone, style = ToneStyle] { return Tone != tone || ToneStyle != style; });
        open(popup);
    } else if (Button == CBSize) {
        auto* popup = new TFChooseSize(owner);
        popup->SetSize(Size);
        popup->SetSymbol(SizeStyle);
        popup->OnChoose = [this, live](TObject*, int NewSize, int Symbol) {
            Size = NewSize;
            SizeStyle = Symbol;
            WriteInt("Size", Size);
            WriteInt("SizeStyle", SizeStyle);
            live(CBSize);
        };
        // Changing only the symbol, with the same numbers, counts as a change too.
        armOnClose(popup, CBSize,
                   [this, size = Size, style = SizeStyle] { return Size != size || SizeStyle != style; });
        open(popup);
    } else if (Button == CBTempo) {
        auto* popup = new TFChooseTempo(owner);
        popup->SetTempoNote(TempoNote);
        popup->SetTempo(TempoSize);
        popup->OnChoose = [this, live, popup](TObject*) {
            TempoNote = popup->GetTempoNote();
            TempoSize = popup->GetTempo();
            WriteInt("TempoNote", TempoNote);
            WriteInt("TempoSize", TempoSize);
            live(CBTempo);
        };
        armOnClose(popup, CBTempo,
                   [this, note = TempoNote, size = TempoSize] { return TempoNote != note || TempoSize != size; });
        open(popup);
    } else if (Button == CBVorschlag) {
        auto* popup = new TFChooseVorschlag(owner);
        popup->SetBefore(VorschlagBefore);
        popup->SetShort(VorschlagShort);
        popup->SetDuration(VorschlagDuration);
        popup->SetSlur(VorschlagLiga);
        popup->SetInterval(VorschlagInterval);
        // Arms directly, in quick input as well: there CBVorschlagClick inserts nothing new but
        // applies the grace note to the selection, so each change shows at once.
        popup->OnChoose = [this, arm, popup](TObject*) {
            VorschlagBefore = popup->IsBefore();
            VorschlagShort = popup->IsShort();
            VorschlagDuration = popup->GetDuration();
            VorschlagLiga = popup->GetSlur();
            VorschlagInterval = popup->GetInterval();
            WriteBool("VorschlagBefore", VorschlagBefore);
            WriteBool("VorschlagShort", VorschlagShort);
            WriteInt("VorschlagDuration", VorschlagDuration);
            WriteBool("VorschlagLiga", VorschlagLiga);
            WriteInt("VorschlagInterval", VorschlagInterval);
            arm(CBVorschlag, &TFNotes::CBVorschlagClick);
        };
        open(popup);
    } else if (Button == CBAccolade) {
        auto* popup = new TFChooseAccolade(owner);
        // Comes before SetAccolade, so that a stored 255 finds the none button to press.
        popup->ShowNoneButton();
        popup->SetAccolade(Accolade);
        popup->OnChoose = [this, arm, popup](TObject*) {
            Accolade = popup->GetAccolade();
            WriteInt("Accolade", Accolade);
            arm(CBAccolade, &TFNotes::CBClefClick);
        };
        open(popup);
    } else if (Button == CBMicrotone) {
        auto* popup = new TFMicrotone(owner);
        popup->SetMicrotone(MicroTone);
        popup->OnChoose = [this, arm](TObject*, int Code) {
            MicroTone = Code;
            // Renews the face before arming, which repaints the button.
            ShowMicrotone();
            arm(CBMicrotone, &TFNotes::CBVorschlagClick);
            WriteInt("MicroTone", MicroTone);
        };
        open(popup);
    } else if (Button == CBBracketStyle) {
        auto* popup = new TFBracketStyles(owner);
        popup->SetBracketStyle(BracketStyle);
        popup->OnChoose = [this, arm](TObject*, int Style) {
            BracketStyle = Style;
            ShowBracketStyle();
            arm(CBBracketStyle, &TFNotes::CBBracketStyleClick);
            WriteInt("BracketStyle", BracketStyle);
        };
        open(popup);
    } else if (Button == CBHeadStyle) {
        auto* popup = new TFHeadStyles(owner);
        popup->SetHeadStyle(HeadStyle);
        popup->OnChoose = [this](TObject*, int Style) {
            // GetNoteMarks reads the pressed button itself, so the next insert can carry the head
            // mark although no handler runs here.
            HeadStyle = Style;
            // Only pressed: the tool stays as it was until the next tool change.
            CBHeadStyle->SetDown(true);
            CBHeadStyle->update();
            WriteInt("HeadStyle", HeadStyle);
        };
        open(popup);
    } else if (Button == CBDrumStyles) {
        // The popup belongs to the narrow button, but the tool that gets armed is CBDrumNote
        // beside it.
        DrumStyles::ShowPalettePopup(CBDrumStyles, DrumStyle, [this, arm](TObject*, int Index) {
            SetDrumStyleIndex(Index);
            arm(CBDrumNote, &TFNotes::CBVorschlagClick);
            WriteInt("DrumStyle", DrumStyle);
        });
    }
}

// Faces -------------------------------------------------------------------------------

void TFNotes::DrawHeadStyleGlyph(TCanvas& Canvas, const TRect& R, int Style, bool TwoPass)
{
    NoteChoosers::DrawHeadStyleGlyph(Canvas, Style, R, TwoPass);
}

// Draws the current value of a button. It is called twice for a raised button, first in grey and
// then in black with a shifted rectangle, so each position has to be taken from R and each colour
// from ink.
void TFNotes::PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey)
{
    const TColor ink = Grey ? RGB(128, 128, 128) : clBlack;
    // Saves pen, brush and font settings; the matching RestoreDC at the end is reached by each
    // branch, so no branch may return early.
    const int saved = Canvas.SaveDC();
    Canvas.SetPen({ink, 1, psSolid});
    Canvas.SetBrush({ink, bsSolid});
    const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
    TFont arial;
    arial.Name = "Arial";
    arial.SetSize(8);
    arial.Style = fsBold;
    arial.Color = ink;
    // Where the drop part begins; the glyphs of drop buttons are fitted to the left of it.
    const int faceRight = R.Right - Button->DropWidth();
    if (Button == CBClef) {
        ProgramModule::DrawClefGlyph(Canvas, {R.Left, R.Top, faceRight, R.Bottom}, Grey, Clef);
    } else if (Button == CBTone) {
        ProgramModule::DrawKeySignatureGlyph(Canvas, {R.Left, R.Top, faceRight, R.Bottom}, Grey, R.Top, ToneStyle != 0,
                                             Tone, &DialogServices::Tones());
    } else if (Button == CBSize) {
        ProgramModule::DrawTimeSignatureGlyph(Canvas, {R.Left, R.Top, faceRight, R.Bottom}, Grey, SizeStyle, Size);
    } else if (Button == CBAccolade) {
        ProgramModule::DrawAccoladeGlyph(Canvas, {R.Left, R.Top, faceRight, R.Bottom}, Grey, Accolade);
    } else if (Button == CBTreole) {
        ProgramModule::DrawTupletGlyph(Canvas, R, ink, UDTreole->Position());
    } else if (Button == CBTremolo) {
        ProgramModule::DrawTremoloGlyph(Canvas, R, ink, UDTremolo->Position());
    } else if (Button == CBRepeatBar || Button == CBRepeatNote) {
        // The position counts from 0, so the number of strokes is one more.
        const int count = (Button == CBRepeatBar ? UDRepeatBar : UDRepeatNote)->Position() + 1;
        // Strokes are 11 wide and overlap, each starting 4 after the last. One takes 11, two take
        // 22 - 7 = 15, three take 33 - 14 = 19, and x starts half of that left of the centre.
        const int width = 11, gap = 4, total = count * width - (count - 1) * (width - gap);
        int x = cx - total / 2;
        const int bottom = R.Bottom - 7, top = R.Top + 7;
        if (Button == CBRepeatBar) Canvas.Ellipse(x - 3, top, x, top + 3);
        for (int i = 0; i < count; ++i, x += gap)
            Canvas.Polygon({{x, bottom}, {x + 2, bottom}, {x + width, top}, {x + width - 2, top}});
        // After the loop x is one gap past the last stroke, so x + width - gap is that stroke's
        // right end, where the second dot goes.
        if (Button == CBRepeatBar) Canvas.Ellipse(x + width - gap, bottom - 3, x + width - gap + 3, bottom);
    } else if (Button == CBTempo) {
        TFont note;
        note.Name = SymbolFont::SymbolsFamily;
        note.SetSize(14);
        note.Color = ink;
        Canvas.SetFont(note);
        Canvas.SetBrush({ink, bsClear});
        // Note values 0 to 4 map to the characters 42 to 46, the same ones the note buttons use.
        Canvas.TextOut(R.Left + 1, R.Top - 14, SymbolFont::SymbolText(42 + TempoNote));
        // Two short lines at cy - 1 and cy + 1 form the equals sign between the note and the
        // number.
        Canvas.MoveTo(R.Left + 10, cy - 1), Canvas.LineTo(R.Left + 14, cy - 1);
        Canvas.MoveTo(R.Left + 10, cy + 1), Canvas.LineTo(R.Left + 14, cy + 1);
        TFont narrow;
        narrow.Name = "Arial";
        // Height 14 goes with the text's top at cy - 7, which centres the number on the button.
        narrow.Height = 14;
        narrow.Width = 4;
        narrow.Color = ink;
        Canvas.SetFont(narrow);
        Canvas.TextOut(R.Left + 15, cy - 7, std::to_string(TempoSize));
    } else if (Button == CBVorschlag) {
        // The eighth is the default, matching the note that CBVorschlagClick presses when none is
        // chosen.
        int value = 45;
        const std::vector<TECCharButton*> notes = NoteButtons();
        // Starts at 1 to skip CBWholeNote, which is no grace note value. CBNote4 at index 3 gives
        // 41 + 3 = 44, its own character.
        for (size_t i = 1; i < notes.size(); ++i)
            if (notes[i]->Down()) value = 41 + static_cast<int>(i);
        TFont note;
        note.Name = SymbolFont::SymbolsFamily;
        note.SetSize(12);
        note.Color = ink;
        Canvas.SetFont(note);
        Canvas.SetBrush({ink, bsClear});
        const int x = R.Left + (VorschlagBefore ? 2 : 10);
        Canvas.TextOut(x, R.Top - 12, SymbolFont::SymbolText(value));
        // The comma puts both the move and the line under the condition; the stroke through the
        // stem marks the short form.
        if (VorschlagShort) Canvas.MoveTo(x + 2, cy + 1), Canvas.LineTo(x + 10, cy - 5);
        Canvas.SetBrush({ink, bsClear});
        Canvas.Arc(x, cy, x + 16, R.Bottom - 2, x, cy + 4, x + 16, cy + 4);
    } else if (Button == CBDot) {
        Canvas.Ellipse(cx - 2, cy - 2, cx + 2, cy + 2);
    } else if (Button == CBDoubleDot) {
        Canvas.Ellipse(cx - 5, cy - 2, cx - 1, cy + 2);
        Canvas.Ellipse(cx + 1, cy - 2, cx + 5, cy + 2);
    } else if (Button == CBSlide) {
        Canvas.MoveTo(R.Left + 5, R.Bottom - 7);
        Canvas.LineTo(R.Right - 5, R.Top + 7);
    } else if (Button == CBMeasurePause) {
        const int line = R.Bottom - 13;
        const int count = MeasurePause;
        // Counts 2 to 9 are put together from blocks worth 4, 2 and 1, taken from the table at
        // count - 2: 7 is "421" and 9 is "441". The tall block stands for 4, the half-high one for
        // 2 and the flat one for 1, and x moves on by the block's width plus 2.
        if (count >= 2 && count <= 9) {
            static const char* const blocks[] = {"2", "21", "4", "41", "42", "421", "44", "441"};
            int x = R.Left + 4;
            for (const char* b = blocks[count - 2]; *b; ++b) {
                if (*b == '4') Canvas.FillRect({x, line, x + 3, line + 12}), x += 5;
                if (*b == '2') Canvas.FillRect({x, line, x + 3, line + 6}), x += 5;
                if (*b == '1') Canvas.FillRect({x, line, x + 6, line + 3}), x += 8;
            }
        } else {
            // Other counts, 1 as well as 10 and more, get one long bar with a stroke at each end,
            // and only the number tells them apart.
            Canvas.FillRect({R.Left + 3, line, R.Right - 3, line + 3});
            Canvas.MoveTo(R.Left + 3, line - 1), Canvas.LineTo(R.Left + 3, line + 4);
            Canvas.MoveTo(R.Right - 4, line - 1), Canvas.LineTo(R.Right - 4, line + 4);
        }
        Canvas.SetFont(arial);
        Canvas.SetBrush({ink, bsClear});
        const std::string n = std::to_string(count);
        // Centres the number on x 12, the middle of the 24 pixel wide button.
        Canvas.TextOut(R.Left + 12 - Canvas.TextWidth(n) / 2, R.Top, n);
    }
    Canvas.RestoreDC(saved);
}

void TFNotes::ArrangeClient()
{
    // Uses the same margins as BuildForm, so the two places have to be changed together.
    SPNotes->setGeometry(55, 0, std::max(0, PClient->width() - 55 - 2), PClient->height());
    SPNotes->UpdateButtons();
}

bool TFNotes::eventFilter(QObject* Watched, QEvent* Event)
{
    // Only reacts to the resize and passes the event on, so PClient still handles it itself.
    if (Watched == PClient && Event->type() == QEvent::Resize) ArrangeClient();
    return TFPalette::eventFilter(Watched, Event);
}

// Keys ----------------------------------------------------------------------------------

void TFNotes::RunHandler(TECCharButton* Button)
{
    // Gives a button pressed by key the handler that a mouse click would run. The groups repeat
    // those in BuildForm, so a tool moved to another handler there has to be moved here too.
    if (Button == CBPointNotes) return CBPointNotesClick();
    if (Button == CBEraseNotes) return CBEraseNotesClick();
    if (Button == CBInserted) return CBInsertedClick();
    const std::vector<TECCharButton*> notes = NoteButtons(), rests = RestButtons();
    if (std::find(notes.begin(), notes.end(), Button) != notes.end()) return CBWholeNoteClick(Button);
    if (std::find(rests.begin(), rests.end(), Button) != rests.end()) return CBPauseClick(Button);
    for (TECCharButton* b :
         {CBClef, CBTone, CBSize, CBTempo, CBBluse, CBRepeatBar, CBRepeatNote, CBAccolade, CBMeasurePause})
        if (b == Button) return CBClefClick(Button);
    if (Button == CBBracketStyle) return CBBracketStyleClick(Button);
    // The dots by key follow the note-mark rule.
    CBVorschlagClick(Button);
}

void TFNotes::Toggle(TECCharButton* Button)
{
    // The state changes first, since the handlers take the Down state as the result of the click.
    Button->SetDown(!Button->Down());
    RunHandler(Button);
}

// Unlike Toggle it leaves a pressed button down, so repeating it does not switch the tool off. In
// quick input the handler inserts.
void TFNotes::Press(TECCharButton* Button)
{
    Button->SetDown(true);
    RunHandler(Button);
}

void TFNotes::Cycle(const std::vector<TECCharButton*>& Buttons)
{
    // Moves from the pressed button to the next, from the last to none, and from none to the
    // first. With CBBemol and CBDoubleBemol, three presses of B give flat, double flat and
    // neither. The list must not be empty, because front() is taken without a check.
    for (size_t i = 0; i < Buttons.size(); ++i) {
        if (!Buttons[i]->Down()) continue;
        if (i + 1 < Buttons.size()) {
            Press(Buttons[i + 1]);
        } else {
            Buttons[i]->SetDown(false);
            RunHandler(Buttons[i]);
        }
        return;
    }
    Press(Buttons.front());
}

void TFNotes::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    // While text is being edited in the score, letters and digits belong to that text and must not
    // change tools.
    if (TCvScore* score = ActiveScore(); score && PaletteViews::ActiveEditsText(*score)) return;
    TECCharButton* notes[] = {CBNote, CBNote2, CBNote4, CBNote8, CBNote16, CBNote32, CBNote64};
    TECCharButton* rests[] = {CBPause, CBPause2, CBPause4, CBPause8, CBPause16, CBPause32, CBPause64};
    // Gives the index of the first pressed button or -1; the same index means the same value in
    // both sets.
    auto downIndex = [](TECCharButton* const(&Set)[7]) {
        for (int i = 0; i < 7; ++i)
            if (Set[i]->Down()) return i;
        return -1;
    };
    const int note = downIndex(notes), rest = downIndex(rests);
    const bool keypad = (Shift & Qt::KeypadModifier) != 0;
    // Only the plus and minus of the number pad step the value; those of the main keyboard go on
    // to the switch, which ignores them.
    if ((Key == Qt::Key_Plus || Key == Qt::Key_Minus) && keypad) {
        const int step = Key == Qt::Key_Plus ? 1 : -1;
        if (Shift & Qt::ControlModifier) {
            if (TCvScore* score = ActiveScore()) PaletteViews::StepActiveFret(*score, step);
        } else if (note >= 0) {
            // Adding 7 keeps the sum from being negative: from 0 a step of -1 gives 6, and from 6
            // a step of 1 gives 0. ClickNoteButton is used so that quick input changes the value
            // without inserting.
            ClickNoteButton(notes[(note + step + 7) % 7]);
        } else if (rest >= 0) {
            ClickRestButton(rests[(rest + step + 7) % 7]);
        }
        return;
    }
    if (Key >= Qt::Key_1 && Key <= Qt::Key_7) {
        const int i = Key - Qt::Key_1;
        // A digit keeps the kind that is pressed: with a rest down, 3 chooses rests[2], the
        // quarter rest.
        if (note >= 0)
            Press(notes[i]);
        else if (rest >= 0)
            Press(rests[i]);
        else
            CBWholeNoteClick(notes[i]);
        return;
    }
    switch (Key) {
    case Qt::Key_Escape:
    case Qt::Key_Q: Press(CBPointNotes); break;
    case Qt::Key_W: ModeButtonClick(); break;
    case Qt::Key_E: Press(CBEraseNotes); break;
    case Qt::Key_C: Toggle(CBClef); break;
    case Qt::Key_X: Toggle(CBTone); break;
    case Qt::Key_I: Toggle(CBTempo); break;
    case Qt::Key_Y: Toggle(CBBluse); break;
    case Qt::Key_Z: Toggle(CBSize); break;
    case Qt::Key_N:
        // Turns a pressed rest into the note of the same value. With a note already down it goes
        // to the next shorter one, from the 64th back to the whole note, and with neither it
        // starts at index 3, the eighth.
        if (rest >= 0)
            Press(notes[rest]);
        else
            Press(notes[note >= 0 ? (note + 1) % 7 : 3]);
        break;
    case Qt::Key_P:
        // The mirror image of N: a note becomes the rest of its value, otherwise the rests are
        // stepped through.
        if (note >= 0)
            Press(rests[note]);
        else
            Press(rests[rest >= 0 ? (rest + 1) % 7 : 3]);
        break;
    case Qt::Key_J:
        // With the button down, the key counts the tuplet number up, from 10 back to 2, and does
        // not switch the tool off.
        if (CBTreole->Down()) {
            UDTreole->SetPosition(UDTreole->Position() >= 10 ? 2 : UDTreole->Position() + 1);
            CBTreole->update();
        } else {
            Toggle(CBTreole);
        }
        break;
    case Qt::Key_T:
        // Works like J with the range 1 to 4. Press is enough in the other branch because the
        // button is known to be up.
        if (CBTremolo->Down()) {
            UDTremolo->SetPosition(UDTremolo->Position() >= 4 ? 1 : UDTremolo->Position() + 1);
            CBTremolo->update();
        } else {
            Press(CBTremolo);
        }
        break;
    case Qt::Key_V: Toggle(CBVorschlag); break;
    case Qt::Key_B: Cycle({CBBemol, CBDoubleBemol}); break;
    case Qt::Key_D: Cycle({CBDiesis, CBDoubleDiesis}); break;
    case Qt::Key_R: Cycle({CBBecarre, CBBecarreBemol, CBBecarreDiesis}); break;
    case Qt::Key_S: Toggle(CBStaccato); break;
    // Without Shift the key goes from the top accent to the right one and then to the pointer. The
    // last step differs from Cycle: the pointer's rule 0 also lifts the note that carried the
    // accent.
    case Qt::Key_A:
        if (Shift & Qt::ShiftModifier)
            CBAccentTop->SetDown(true);
        else if (CBAccentTop->Down())
            Press(CBAccentRight);
        else if (CBAccentRight->Down())
            Press(CBPointNotes);
        else
            Press(CBAccentTop);
        break;
    case Qt::Key_O: Toggle(CBPortamento); break;
    case Qt::Key_L: Cycle({CBLigaUp, CBLigaDown}); break;
    // By key the dots run CBVorschlagClick. Outside quick input, taking a dot off a rest this way
    // leads back to the pointer, because there only a note keeps the tool armed, while a mouse
    // click through CBDotClick leaves the rest pressed.
    case Qt::Key_U: Cycle({CBDot, CBDoubleDot}); break;
    case Qt::Key_H: Cycle({CBOpenHat, CBHalfOpenHat}); break;
    case Qt::Key_G: Cycle({CBGlissandoUp, CBGlissandoDown}); break;
    case Qt::Key_F: Cycle({CBFallUp, CBFallDown}); break;
    case Qt::Key_M: Toggle(CBDrumNote); break;
    default: break;
    }
}
