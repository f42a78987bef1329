/*
 * Enters notes, rests, clefs, dynamics and ornaments into the active score from on-screen buttons
 * laid out like the letter rows of a computer keyboard. Toggle buttons hold the state of the next
 * entry (duration, accidental, dot, brackets, tuplet); a click or key gathers it through Duration,
 * Attributes and BracketCode, inserts inside PaletteEntry::Run and then moves the cursor on. Style
 * 1 swaps two of the note rows for a panel of marks and a panel of repeated toggles; there the
 * original buttons stay the single source of state, although hidden, and SyncRepeats copies it to
 * their repeats. The constructor has to build the controls before it loads settings into them, and
 * arranges them last.
 */
#include "palettes/Keyboard.h"

#include "controls/ECCharButton.h"
#include "controls/ECScrollPanel.h"
#include "controls/SpeedButton.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/NoteChoosers.h"
#include "palettes/PaletteEntry.h"
#include "palettes/PaletteViews.h"
#include "platform/Canvas.h"
#include "platform/SymbolFont.h"
#include "score/model/Item.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Mark.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The settings section that LoadSettings reads and WriteInt writes; the constructor also hands it
// to the base palette.
constexpr const char* KeyboardSection = "Keyboard";
// Side of a square button in pixels. Neighbours are placed KeyboardBtn - 1 = 23 apart, so that
// their borders share a pixel column.
constexpr int KeyboardBtn = 24;
// Indexed by BracketStyle, 0 to 2; the code passed to the score is one higher, because 0 there
// stands for no brackets.
const char* const BracketCaptions[] = {"(  )", "[  ]", "{  }"};
// Has the same shape as RowKeys and NoteRows: row 0 is the lowest octave, and the second index
// runs from C to B. A key changed in one table must be changed in the other, or the tooltip names
// the wrong key.
const char* const RowHints[3][7] = {{"<Z>", "<X>", "<C>", "<V>", "<B>", "<N>", "<M>"},
                                    {"<A>", "<S>", "<D>", "<F>", "<G>", "<H>", "<J>"},
                                    {"<Q>", "<W>", "<E>", "<R>", "<T>", "<Y>", "<U>"}};
// Searched by FormKeyDown before its switch, so a letter used here can't also serve as a command
// there.
const int RowKeys[3][7] = {{Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_B, Qt::Key_N, Qt::Key_M},
                           {Qt::Key_A, Qt::Key_S, Qt::Key_D, Qt::Key_F, Qt::Key_G, Qt::Key_H, Qt::Key_J},
                           {Qt::Key_Q, Qt::Key_W, Qt::Key_E, Qt::Key_R, Qt::Key_T, Qt::Key_Y, Qt::Key_U}};
// Part of the object names of the note buttons ("CBNoteC1"), and the fallback captions when the
// program's own note letters are too few.
const char* const StepNames[7] = {"C", "D", "E", "F", "G", "A", "B"};

// The dynamics and ornaments panel (style 1): each button's symbol character
// (0: a drawn hairpin) and the mark it enters, of the length Word (-1: the
// default duration).
struct TSymbolMark {
    // A pointer to member rather than to a button, so that one constant table serves any instance:
    // BuildStylePanels stores the new button through it, and SymbolClick finds the clicked
    // button's row by comparing through it.
    TECCharButton* TFKeyboard::*Button;
    const char* Name;
    const char* Hint;
    int Char;
    int Kind, Value, Word;
};
// The order of the rows is the left-to-right order of the buttons in the panel.
const TSymbolMark SymbolMarks[] = {
    {&TFKeyboard::CBPianissimo, "CBPianissimo", "Pianissimo", 106, 110, 1, 0},
    {&TFKeyboard::CBPiano, "CBPiano", "Piano", 105, 110, 0, 0},
    {&TFKeyboard::CBMezzoPiano, "CBMezzoPiano", "Mezzopiano", 108, 110, 3, 0},
    {&TFKeyboard::CBMezzoForte, "CBMezzoForte", "Mezzoforte", 110, 110, 5, 0},
    {&TFKeyboard::CBForte, "CBForte", "Forte", 111, 110, 6, 0},
    {&TFKeyboard::CBFortissimo, "CBFortissimo", "Fortissimo", 112, 110, 7, 0},
    {&TFKeyboard::CBCrechendo, "CBCrechendo", "Crescendo", 0, 110, 50, -1},
    {&TFKeyboard::CBDiminuendo, "CBDiminuendo", "Diminuendo", 0, 110, 51, -1},
    {&TFKeyboard::CBTrill, "CBTrill", "Trill", 157, 113, 1, 0},
    {&TFKeyboard::CBMordent, "CBMordent", "Mordent", 134, 115, 0, 0},
    {&TFKeyboard::CBGruppetto, "CBGruppetto", "Gruppetto", 124, 114, 0, 0},
    {&TFKeyboard::CBFermata, "CBFermata", "Fermata", 140, 116, 0, 0},
    {&TFKeyboard::CBAccentTop, "CBAccentTop", "Accent (Accentus)", 164, 117, 0, 0},
    {&TFKeyboard::CBAccentRight, "CBAccentRight", "Accent (Accentus)", 165, 117, 3, 0},
};

// Draws a 20 x 20 glyph on a transparent ground. A name that matches no branch gives an empty
// picture, not an error.
QImage KeyboardPicture(const std::string& Name)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.4));
    if (Name == "staccato") {
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(10, 10), 2, 2);
    } else if (Name == "portamento") {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(5, 10, 15, 10);
    } else if (Name == "liga") {
        QPainterPath path;
        path.moveTo(3, 13);
        path.cubicTo(7, 6, 13, 6, 17, 13);
        p.drawPath(path);
    } else if (Name == "chord") {
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        for (int y : {5, 10, 15}) p.drawEllipse(QPointF(9, y), 3.2, 2.3);
        p.drawLine(QPointF(12, 15), QPointF(12, 1));
    } else if (Name == "down" || Name == "up") {
        const bool up = Name == "up";
        p.drawLine(10, 3, 10, 17);
        // The arms run back from the tip by d: up has its tip at y = 3 and arms ending at 3 + 5 =
        // 8, down has 17 and 17 - 5 = 12. The "8" goes beside the shaft at the end away from the
        // tip.
        const int tip = up ? 3 : 17, d = up ? 5 : -5;
        p.drawLine(10, tip, 6, tip + d);
        p.drawLine(10, tip, 14, tip + d);
        QFont font("Arial");
        font.setPixelSize(8);
        p.setFont(font);
        p.drawText(QRect(11, up ? 10 : 1, 9, 9), Qt::AlignCenter, "8");
    }
    return image;
}

} // namespace

// The order matters: LoadSettings writes to buttons and up-downs that BuildForm creates, and
// ArrangeControls needs both the controls and the Style just read. FLoading is cleared only after
// the settings and texts are in place, since ActivateTool does nothing while it is set.
TFKeyboard::TFKeyboard(QWidget* AParent) : TFPalette("FKeyboard", KeyboardSection, "", AParent)
{
    setWindowTitle("Keyboard");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(560, 110);
    BuildForm();
    ReadBounds();
    LoadSettings();
    TranslateTexts();
    FLoading = false;
    ArrangeControls();
}

// Creates the controls and their handlers but leaves positions to ArrangeControls. Captions of the
// note and bracket buttons are missing here too; they depend on settings and come with
// LoadSettings.
void TFKeyboard::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    // Lets eventFilter see the resizing of PClient and lay the controls out again.
    PClient->installEventFilter(this);
    SPKeyboard = new TECScrollPanel(PClient);
    SPKeyboard->setObjectName("SPKeyboard");
    SPKeyboard->SetTimeOut(200);
    SPKeyboard->SetStep(25);
    SPKeyboard->SetBevelOuter(bvNone);

    TFont symbols;
    symbols.Name = SymbolFont::SymbolsFamily;
    symbols.SetSize(16);
    // Stores the new button in the member passed by reference and also returns it, so a glyph or
    // symbol can be set in the same expression. Toggles that exclude each other get the same Group
    // number, such as 3 for flats and sharps.
    auto make = [&](TECCharButton*& Field, const QString& Name, const char* Hint, int Group, bool AllUp) {
        TECCharButton* b = NewButton(SPKeyboard, Name, Hint, Group, AllUp);
        b->resize(KeyboardBtn, KeyboardBtn);
        Field = b;
        return b;
    };
    auto symbol = [&](TECCharButton* b, int Code, int X, int Y) {
        b->SetParentFont(false);
        b->SetFont(symbols);
        b->SetByte(Code);
        b->SetPosX(X);
        b->SetPosY(Y);
    };
    const char* durationHints[] = {"Note <1>",      "1/2 Note <2>",  "1/4 Note <3>", "1/8 Note <4>",
                                   "1/16 Note <5>", "1/32 Note <6>", "1/64 Note <7>"};
    TECCharButton** durations[] = {&CBNote, &CBNote2, &CBNote4, &CBNote8, &CBNote16, &CBNote32, &CBNote64};
    const char* durationNames[] = {"CBNote", "CBNote2", "CBNote4", "CBNote8", "CBNote16", "CBNote32", "CBNote64"};
    // The index i ties three things together: the symbol code 42 + i, the digit key i + 1 and the
    // length 512 >> i. Reordering these arrays would break the agreement with DurationButtons.
    for (int i = 0; i < 7; ++i) {
        TECCharButton* b = make(*durations[i], durationNames[i], durationHints[i], 1, false);
        symbol(b, 42 + i, 8, -16);
        b->SetOnClick([this](TObject*) { WriteInt("Duration", Duration()); });
    }
    make(CBPause, "CBPause", "Rest <Space>", 0, false);
    symbol(CBPause, 77, 8, -20);
    CBPause->SetOnClick([this](TObject*) { CBPauseClick(); });
    make(CBClef, "CBClef", "Clef <`>", 0, false);
    CBClef->resize(KeyboardBtn + 6, KeyboardBtn);
    CBClef->SetOnClick([this](TObject*) { CBClefClick(); });
    // The positions 0 to 2 are the values of Clef itself, and Wrap lets the arrows go round the
    // three clefs.
    UDClef = new TUpDown(SPKeyboard);
    UDClef->setObjectName("UDClef");
    UDClef->Min = 0;
    UDClef->Max = 2;
    UDClef->Wrap = true;
    UDClef->resize(12, KeyboardBtn);
    UDClef->OnClick = [this](TObject*, TUpDown::TUDBtnType) { SetClef(UDClef->Position()); };

    for (int row = 0; row < 3; ++row)
        for (int step = 0; step < 7; ++step) {
            const QString name = QString("CBNote%1%2").arg(StepNames[step]).arg(row + 1);
            TECCharButton* b = make(NoteRows[static_cast<size_t>(row)][static_cast<size_t>(step)], name,
                                    RowHints[row][step], 0, false);
            b->SetOnClick([this, row, step](TObject*) { CBNoteC1Click(row, step); });
        }
    // Octave steps go through SetOctave, which ignores a step beyond 1 or 9, so the buttons need
    // no check of their own.
    make(CBOttavaDown, "CBOttavaDown", "Octave Down <<>", 0, false)->SetGlyph(KeyboardPicture("down"));
    make(CBOttavaUp, "CBOttavaUp", "Octave Up <>>", 0, false)->SetGlyph(KeyboardPicture("up"));
    CBOttavaDown->SetOnClick([this](TObject*) { SetOctave(Octave - 1); });
    CBOttavaUp->SetOnClick([this](TObject*) { SetOctave(Octave + 1); });
    make(CBChord, "CBChord", "Chord <?>", 2, true)->SetGlyph(KeyboardPicture("chord"));
    symbol(make(CBBemol, "CBBemol", "Flat (Bemol)<K>", 3, true), 64, 8, -14);
    symbol(make(CBDoubleBemol, "CBDoubleBemol", "Double-Flat (Bemol) <K>", 3, true), 65, 6, -14);
    symbol(make(CBDiesis, "CBDiesis", "Sharp (Diesis) <:>", 3, true), 66, 8, -14);
    symbol(make(CBDoubleDiesis, "CBDoubleDiesis", "Double-Shart (Diesis) <:>", 3, true), 67, 8, -14);
    symbol(make(CBBecarre, "CBBecarre", "Natural (Beccare) <L>", 4, true), 68, 8, -14);
    make(CBDot, "CBDot", "Dot <.>", 5, true);
    make(CBBracketStyle, "CBBracketStyle", "Brackets", 6, true);
    CBBracketStyle->resize(36, KeyboardBtn);
    CBBracketStyle->SetDropWidth(12);
    TFont bold;
    bold.Name = "Arial";
    bold.SetSize(8);
    bold.Style = fsBold;
    CBBracketStyle->SetParentFont(false);
    CBBracketStyle->SetFont(bold);
    // The drop-down part opens the choice of style, while the button's own down state says whether
    // brackets are entered at all.
    CBBracketStyle->OnButtonClick = [this](TObject*) { OpenBracketStyles(CBBracketStyle); };
    make(CBTreole, "CBTreole", "Duplet, Triplet, Quadruplet .. <I>", 7, true);
    make(CBLiga, "CBLiga", "Slur (Liga)<O>", 8, true)->SetGlyph(KeyboardPicture("liga"));
    make(CBStaccato, "CBStaccato", "Staccato <P>", 9, true)->SetGlyph(KeyboardPicture("staccato"));
    make(CBPortamento, "CBPortamento", "Portamento <{>", 10, true)->SetGlyph(KeyboardPicture("portamento"));
    make(CBTremolo, "CBTremolo", "Tremolo <}>", 11, true);
    // The limits 2 to 10 are repeated for UDTreoleRepeat in BuildStylePanels; the two must stay
    // equal, because each position is copied to the other.
    UDTreole = ButtonUpDown(SPKeyboard, "UDTreole", 2, 10, true, KeyboardBtn, CBTreole, [this](int Count) {
        WriteInt("Treole", Count);
        SyncRepeats();
    });
    UDTremolo = ButtonUpDown(SPKeyboard, "UDTremolo", 1, 4, true, KeyboardBtn, CBTremolo, [this](int Count) {
        WriteInt("Tremolo", Count);
        SyncRepeats();
    });
    // Must come after the toggles above, whose look and group it copies, and before the list
    // below, which takes in the two hairpin buttons and the repeats it creates.
    BuildStylePanels();
    std::vector<TECCharButton*> drawn = {CBClef, CBDot, CBTreole, CBTremolo, CBCrechendo, CBDiminuendo};
    // Only these two of the repeated buttons have painted faces; the others show a copied symbol,
    // glyph or caption.
    for (const auto& [repeat, original] : Repeats)
        if (original == CBDot || original == CBTreole) drawn.push_back(repeat);
    for (TECCharButton* b : drawn) {
        b->SetCustomDraw(true);
        b->OnDrawCharButton = [this, b](TObject*, TCanvas& Canvas, TRect R) {
            // Worked out at each painting, not when the handler is set, so the raised look follows
            // the mouse and the down state.
            const bool hover = b->Flat() && b->MouseInside() && !b->Down();
            ProgramModule::DrawRaisedFace(hover, R,
                                          [&](const TRect& Face, bool Grey) { PaintFace(b, Canvas, Face, Grey); });
        };
    }
}

// Builds the two panels whatever the style is; ArrangeControls decides whether they show.
// SyncRepeats therefore can rely on UDTreoleRepeat being there in either style.
void TFKeyboard::BuildStylePanels()
{
    TFont symbols;
    symbols.Name = SymbolFont::SymbolsFamily;
    symbols.SetSize(16);
    PSymbols = new QWidget(SPKeyboard);
    PSymbols->setObjectName("PSymbols");
    int x = 0;
    for (const TSymbolMark& m : SymbolMarks) {
        TECCharButton* b = NewButton(PSymbols, m.Name, m.Hint, 0, false);
        b->setGeometry(x, 0, KeyboardBtn, KeyboardBtn);
        x += KeyboardBtn - 1;
        if (m.Char) {
            b->SetParentFont(false);
            b->SetFont(symbols);
            b->SetByte(m.Char);
            CentreGlyph(*b, symbols, m.Char);
        }
        b->SetOnClick([this, b](TObject*) { SymbolClick(b); });
        this->*m.Button = b;
    }
    // After the loop x is one short of the last button's right edge, hence the + 1: 14 buttons
    // give x = 14 * 23 = 322 and a width of 323.
    PSymbols->resize(x + 1, KeyboardBtn);

    // The repeating buttons keep the groups of the buttons they repeat, in a panel of their own.
    PRepeat = new QWidget(SPKeyboard);
    PRepeat->setObjectName("PRepeat");
    x = 0;
    for (TECCharButton* original : {CBBemol, CBDoubleBemol, CBBecarre, CBDiesis, CBDoubleDiesis, CBStaccato,
                                    CBPortamento, CBDot, CBTreole, CBBracketStyle}) {
        TECCharButton* b = NewButton(PRepeat, original->objectName() + "Repeat", "", original->GroupIndex(), true);
        b->setToolTip(original->toolTip());
        b->setGeometry(x, 0, original->width(), KeyboardBtn);
        b->SetParentFont(original->ParentFont());
        b->SetFont(original->Font());
        b->SetByte(original->Byte());
        b->SetPosX(original->PosX());
        b->SetPosY(original->PosY());
        b->SetGlyph(original->Glyph());
        b->SetDropWidth(original->DropWidth());
        // The click goes to the original first and comes back through SyncRepeats. The round trip
        // also updates repeats whose originals changed because of this one, for example through
        // their common group.
        b->SetOnClick([this, b, original](TObject*) {
            original->SetDown(b->Down());
            SyncRepeats();
        });
        Repeats.emplace_back(b, original);
        x += b->width() - 1;
        if (original == CBTreole) {
            UDTreoleRepeat = new TUpDown(PRepeat);
            UDTreoleRepeat->setObjectName("UDTreoleRepeat");
            UDTreoleRepeat->Min = 2;
            UDTreoleRepeat->Max = 10;
            UDTreoleRepeat->Wrap = true;
            // x already includes the one-pixel overlap of the button before; x + 1 takes it back,
            // so the arrows start right at the button's edge.
            UDTreoleRepeat->setGeometry(x + 1, 0, 12, KeyboardBtn);
            // UDTreole holds the count that Attributes reads, so the new position is passed to it
            // before saving; SyncRepeats then refreshes the number painted on the repeat.
            UDTreoleRepeat->OnClick = [this](TObject*, TUpDown::TUDBtnType) {
                UDTreole->SetPosition(UDTreoleRepeat->Position());
                WriteInt("Treole", UDTreole->Position());
                SyncRepeats();
            };
            x += 12;
        }
        // Opens the same popup as the original, but placed under the repeat, as the original is
        // hidden while this panel shows.
        if (original == CBBracketStyle) b->OnButtonClick = [this, b](TObject*) { OpenBracketStyles(b); };
    }
    PRepeat->resize(x + 1, KeyboardBtn);
}

// Maps a repeat to its original and returns any other button unchanged, so PaintFace needs to
// compare with originals only.
TECCharButton* TFKeyboard::Repeated(TECCharButton* Button) const
{
    for (const auto& [repeat, original] : Repeats)
        if (repeat == Button) return original;
    return Button;
}

// Copies one way, from originals to repeats. Code that changes a repeated toggle, its caption or
// the tuplet count must call this afterwards, or the style 1 panel shows old state. The explicit
// update is for the painted faces, whose content isn't held in the caption.
void TFKeyboard::SyncRepeats()
{
    for (const auto& [repeat, original] : Repeats) {
        repeat->SetDown(original->Down());
        repeat->SetCaption(original->Caption());
        repeat->update();
    }
    UDTreoleRepeat->SetPosition(UDTreole->Position());
}

// The current style is passed in before the popup is shown, and the choice comes back through
// BracketStyleChosen, which checks and saves it.
void TFKeyboard::OpenBracketStyles(TECCharButton* Under)
{
    auto* popup = new TFBracketStyles(window());
    popup->SetBracketStyle(BracketStyle);
    popup->OnChoose = [this](TObject*, int Chosen) { BracketStyleChosen(Chosen); };
    BrevantInterface::PlacePopupUnder(Under, popup);
    popup->show();
}

void TFKeyboard::WriteInt(const char* Key, int Value) { ProgramSettings()->WriteInteger(KeyboardSection, Key, Value); }

// Needs the controls of BuildForm. Octave and Clef are clamped and an invalid BracketStyle becomes
// 0, because they are used as array indexes or in captions and entered values.
void TFKeyboard::LoadSettings()
{
    TIniFile* ini = ProgramSettings();
    Style = ini->ReadInteger(KeyboardSection, "Style", 0);
    Octave = std::clamp(ini->ReadInteger(KeyboardSection, "Octave", 5), 1, 9);
    BracketStyle = ini->ReadInteger(KeyboardSection, "BracketStyle", 0);
    if (BracketStyle < 0 || BracketStyle > 2) BracketStyle = 0;
    CBBracketStyle->SetCaption(BracketCaptions[BracketStyle]);
    UDTreole->SetPosition(ini->ReadInteger(KeyboardSection, "Treole", 3));
    UDTremolo->SetPosition(ini->ReadInteger(KeyboardSection, "Tremolo", 1));
    const int duration = ini->ReadInteger(KeyboardSection, "Duration", 64);
    const std::vector<TECCharButton*> durations = DurationButtons();
    // The lengths run 512, 256, 128, 64, 32, 16, 8 from the whole note to the 1/64, so the default
    // 64 presses the 1/8 button (i = 3). A stored value outside this list presses none.
    for (size_t i = 0; i < durations.size(); ++i)
        if (duration == 512 >> i) durations[i]->SetDown(true);
    Clef = std::clamp(ini->ReadInteger(KeyboardSection, "Clef", 0), 0, 2);
    UDClef->SetPosition(Clef);
    BuildCaptions();
    SyncRepeats();
}

// Longest first. LoadSettings, Duration and the keys all turn an index in this list into a length
// or back, so the order is fixed.
std::vector<TECCharButton*> TFKeyboard::DurationButtons() const
{
    return {CBNote, CBNote2, CBNote4, CBNote8, CBNote16, CBNote32, CBNote64};
}

// The middle row carries the octave Octave, the lowest one less and the top one more: with Octave
// = 5 the C buttons read C4, C5 and C6, given the letter C. CBNoteC1Click uses the same sum, so
// caption and entered note agree.
void TFKeyboard::BuildCaptions()
{
    const std::string letters = ProgramServices() ? ProgramServices()->NaturalNoteLetters() : "CDEFGAB";
    for (int row = 0; row < 3; ++row)
        for (int step = 0; step < 7; ++step) {
            const QString letter = step < static_cast<int>(letters.size())
                ? QString::fromLatin1(&letters[static_cast<size_t>(step)], 1)
                : QString(StepNames[step]);
            NoteRows[static_cast<size_t>(row)][static_cast<size_t>(step)]->SetCaption(
                letter + QString::number(Octave - 1 + row));
        }
}

// The protocol ------------------------------------------------------------------------------

void TFKeyboard::ActivateTool()
{
    // Without this check the tool could change the cursor and the score's insert kind while the
    // palette is still being built.
    if (FLoading) return;
    if (ProgramServices()) ProgramServices()->SetToolCursor("");
    if (TCvScore* score = ActiveScore()) PaletteViews::SetInsertKind(*score, 0);
}

// A value out of range is dropped rather than clamped, so stepping down from 1 leaves everything
// as it was and writes no setting.
void TFKeyboard::SetOctave(int Value)
{
    if (Value < 1 || Value > 9 || Value == Octave) return;
    Octave = Value;
    WriteInt("Octave", Octave);
    BuildCaptions();
}

// Called by the arrows and by CBClefClick alike. The up-down is set even when Clef is unchanged,
// which keeps the two equal; the face is repainted because PaintFace draws it from Clef.
void TFKeyboard::SetClef(int Value)
{
    if (Value < 0 || Value > 2) return;
    UDClef->SetPosition(Value);
    if (Value == Clef) return;
    Clef = Value;
    CBClef->update();
    WriteInt("Clef", Clef);
}

// Choosing a style also presses the bracket button, so the next note gets the brackets without a
// second click.
void TFKeyboard::BracketStyleChosen(int Chosen)
{
    if (Chosen < 0 || Chosen > 2) return;
    BracketStyle = Chosen;
    CBBracketStyle->SetCaption(BracketCaptions[Chosen]);
    CBBracketStyle->SetDown(true);
    WriteInt("BracketStyle", BracketStyle);
    SyncRepeats();
}

// The pressed button is the only record of the current duration. With none pressed the result is
// 64, the same 1/8 as the default setting.
int TFKeyboard::Duration() const
{
    const std::vector<TECCharButton*> durations = DurationButtons();
    for (size_t i = 0; i < durations.size(); ++i)
        if (durations[i]->Down()) return 512 >> i;
    return 64;
}

// Translates the pressed toggles into the attribute codes handed to the score. Alteration is the
// matching change in semitones, used by the caller only for the sound: a flat gives code 50 and
// -1.
std::vector<int> TFKeyboard::Attributes(int& Alteration) const
{
    std::vector<int> list;
    Alteration = 0;
    if (CBBemol->Down()) {
        list.push_back(50), Alteration = -1;
    } else if (CBDoubleBemol->Down()) {
        list.push_back(51), Alteration = -2;
    } else if (CBDiesis->Down()) {
        list.push_back(52), Alteration = 1;
    } else if (CBDoubleDiesis->Down()) {
        list.push_back(53), Alteration = 2;
    }
    // Not part of the chain above, since the natural has a group of its own; its code can follow
    // that of a flat or sharp and leaves Alteration alone.
    if (CBBecarre->Down()) list.push_back(54);
    if (CBDot->Down()) list.push_back(45);
    // Staccato and portamento are in different groups and may both be down; staccato then wins.
    if (CBStaccato->Down())
        list.push_back(141);
    else if (CBPortamento->Down())
        list.push_back(142);
    // The count is added to a base code: a tremolo of 1 gives 144, and a triplet in the next line
    // gives 85 + 3 = 88.
    if (CBTremolo->Down()) list.push_back(143 + UDTremolo->Position());
    if (CBTreole->Down()) list.push_back(85 + UDTreole->Position());
    if (CBLiga->Down()) list.push_back(30);
    return list;
}

// Shifts the style by one to leave 0 for no brackets, so style 2 gives code 3.
int TFKeyboard::BracketCode() const { return CBBracketStyle->Down() ? BracketStyle + 1 : 0; }

// Entry ----------------------------------------------------------------------------------------

void TFKeyboard::CBNoteC1Click(int Row, int Step)
{
    TDocumentServices* editor = ActiveEditor();
    if (!editor || Row < 0 || Row > 2 || Step < 0 || Step > 6) return;
    TCvScore& score = editor->DocumentScore();
    PaletteEntry::Run(score, false, [&] {
        const int octave = Octave - 1 + Row;
        int alteration = 0;
        std::vector<int> list = Attributes(alteration);
        // The note sounds as entered: clamped to the entry's range, and
        // without a sign of its own altered as the key and the measure say.
        int enteredOctave = octave, enteredStep = Step;
        // Works on copies: InsertNote below still gets the octave and step as clicked, while the
        // clamped pair serves to compute the key that is played.
        CvRoutins::ClampPitch(enteredOctave, enteredStep);
        // Has to run before the insertion, while the cursor is still where the note goes. A
        // pressed natural skips it too, so alteration stays 0 and the note sounds unaltered even
        // where the key signature has a sharp.
        if (!Down(CBBemol) && !Down(CBDoubleBemol) && !Down(CBDiesis) && !Down(CBDoubleDiesis) && !Down(CBBecarre))
            alteration = PaletteViews::AccidentalAtCursor(score, enteredStep);
        const int key = CvRoutins::EnteredKey(enteredOctave, enteredStep, alteration);
        const int duration = Duration();
        int measure = -1, time = -1;
        // Taken before InsertNote, so that AdvanceCursor counts from the place where the note was
        // entered.
        const bool view = PaletteViews::CursorPosition(score, measure, time);
        // A refused insertion leaves the lambda here, so the cursor stays and no note is played.
        if (!score.InsertNote(octave, Step, duration, &list, static_cast<uint8_t>(BracketCode()), 0, false)) return;
        // With the chord button down the cursor stays put, and the next note is entered at the
        // same position.
        if (view && !CBChord->Down())
            PaletteViews::AdvanceCursor(score, score.FLastEntryDuration, measure, time, false);
        if (ProgramServices() && ProgramServices()->BoolSetting(psPlayMouse))
            editor->PlayCursorNote(key, score.FLastEntryDuration, 3);
    });
}

// Takes the same duration, attributes and brackets as a note, but ignores the alteration and plays
// nothing. The cursor moves on even with the chord button down.
void TFKeyboard::CBPauseClick()
{
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    TCvScore& score = editor->DocumentScore();
    PaletteEntry::Run(score, false, [&] {
        int alteration = 0;
        std::vector<int> list = Attributes(alteration);
        int measure = -1, time = -1;
        const bool view = PaletteViews::CursorPosition(score, measure, time);
        if (score.InsertRest(Duration(), &list, static_cast<uint8_t>(BracketCode())) && view)
            PaletteViews::AdvanceCursor(score, score.FLastEntryDuration, measure, time, false);
    });
}

// Enters the selected clef. If the cursor already stands on one, the selection first goes to the
// next of the three, so repeated clicks run through them: a found value of 1 selects Clef 1, which
// is entered as value 2.
void TFKeyboard::CBClefClick()
{
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    TCvScore& score = editor->DocumentScore();
    PaletteEntry::Run(score, false, [&] {
        if (const TCvItem* found = score.FindMarkAtCursor(ikClef)) {
            switch (found->GetU8(MarkBlock::Value)) {
            case 1:
            case 4:
            case 5: SetClef(1); break;
            case 2:
            case 6:
            case 7: SetClef(2); break;
            case 3:
            case 8:
            case 9:
            case 10:
            case 11: SetClef(0); break;
            default: break;
            }
        }
        // Clef counts from 0 and the mark's value from 1. SetClef has already changed Clef when a
        // clef was found, so this line must stay after the switch.
        score.InsertMark(ikClef, static_cast<uint8_t>(Clef + 1), 0, 0, 0, 2);
    });
}

// Looks the button up in SymbolMarks and enters its mark. The cursor isn't moved, unlike after a
// note or rest.
void TFKeyboard::SymbolClick(TECCharButton* Button)
{
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    TCvScore& score = editor->DocumentScore();
    for (const TSymbolMark& m : SymbolMarks) {
        if (this->*m.Button != Button) continue;
        // The hairpins have Word = -1 and take the program's default duration, or 0 when no
        // program services are present; the other marks pass their 0 on.
        const int length =
            m.Word >= 0 ? m.Word : (ProgramServices() ? ProgramServices()->IntSetting(psDefaultDuration) : 0);
        // At the view's insertion level, as the Symbols palette's quick input enters its marks.
        const int level = PaletteViews::ObjectLevel(score);
        PaletteEntry::Run(score, false, [&] {
            score.InsertMark(static_cast<uint8_t>(m.Kind), static_cast<uint8_t>(m.Value), static_cast<uint16_t>(length),
                             0, static_cast<int16_t>(level), 2);
        });
        return;
    }
}

// Keys -----------------------------------------------------------------------------------------

void TFKeyboard::Toggle(TECCharButton* Button) { Button->SetDown(!Button->Down()); }

// Goes from none to First to Second and back to none, so pressing K three times gives flat, double
// flat and no sign. First isn't released here when Second goes down; that is left to the group
// they share.
void TFKeyboard::Cycle(TECCharButton* First, TECCharButton* Second)
{
    if (First->Down())
        Second->SetDown(true);
    else if (Second->Down())
        Second->SetDown(false);
    else
        First->SetDown(true);
}

// The key's counterpart to clicking a duration button: it presses the button and saves the length
// that Duration then reads from it.
void TFKeyboard::PressDuration(TECCharButton* Button)
{
    Button->SetDown(true);
    WriteInt("Duration", Duration());
}

// Text being edited in the score comes first, then the view's own editing keys, and only then the
// palette's. TakeKey is called just for keys that are used here; the others return without it.
void TFKeyboard::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    TDocumentServices* editor = ActiveEditor();
    if (editor && PaletteViews::ActiveEditsText(editor->DocumentScore())) return;
    if (editor && PaletteViews::ViewEditKey(editor->DocumentScore(), Key)) {
        TakeKey();
        return;
    }
    const std::vector<TECCharButton*> durations = DurationButtons();
    // Only the plus and minus of the numeric keypad count. With Ctrl they step the active fret
    // instead of the duration.
    if ((Key == Qt::Key_Plus || Key == Qt::Key_Minus) && (Shift & Qt::KeypadModifier)) {
        const int step = Key == Qt::Key_Plus ? 1 : -1;
        TakeKey();
        if (Shift & Qt::ControlModifier) {
            if (editor) PaletteViews::StepActiveFret(editor->DocumentScore(), step);
            return;
        }
        int down = -1;
        for (int i = 0; i < 7; ++i)
            if (durations[static_cast<size_t>(i)]->Down()) down = i;
        // + the next longer value (the whole note wraps to the 1/64), - the next shorter.
        const int next = down < 0 ? (step > 0 ? 6 : 0) : (down - step + 7) % 7;
        PressDuration(durations[static_cast<size_t>(next)]);
        return;
    }
    if (Key >= Qt::Key_1 && Key <= Qt::Key_7) {
        TakeKey();
        PressDuration(durations[static_cast<size_t>(Key - Qt::Key_1)]);
        return;
    }
    for (int row = 0; row < 3; ++row)
        for (int step = 0; step < 7; ++step)
            if (Key == RowKeys[row][step]) {
                TakeKey();
                CBNoteC1Click(row, step);
                return;
            }
    switch (Key) {
    case Qt::Key_QuoteLeft: CBClefClick(); break;
    case Qt::Key_Comma: SetOctave(Octave - 1); break;
    case Qt::Key_Period: SetOctave(Octave + 1); break;
    case Qt::Key_Slash: Toggle(CBChord); break;
    case Qt::Key_K: Cycle(CBBemol, CBDoubleBemol); break;
    case Qt::Key_Semicolon: Cycle(CBDiesis, CBDoubleDiesis); break;
    case Qt::Key_L: Toggle(CBBecarre); break;
    case Qt::Key_Apostrophe: Toggle(CBDot); break;
    case Qt::Key_Backslash: Toggle(CBBracketStyle); break;
    case Qt::Key_I: Toggle(CBTreole); break;
    case Qt::Key_O: Toggle(CBLiga); break;
    case Qt::Key_P: Toggle(CBStaccato); break;
    case Qt::Key_BracketLeft: Toggle(CBPortamento); break;
    case Qt::Key_BracketRight: Toggle(CBTremolo); break;
    case Qt::Key_Space: CBPauseClick(); break;
    default: return;
    }
    TakeKey();
    // The toggles above were changed on the originals, so their repeats are brought up to date
    // once for all the cases.
    SyncRepeats();
}

// Faces and layout ----------------------------------------------------------------------------

void TFKeyboard::PaintFace(TECCharButton* Button, TCanvas& Canvas, const TRect& R, bool Grey)
{
    // The tests below compare with the original buttons; without this step the repeats of the dot
    // and the tuplet would be painted blank.
    Button = Repeated(Button);
    const TColor ink = Grey ? RGB(128, 128, 128) : clBlack;
    // Pairs with RestoreDC at the end, so the pen, brush and font set here don't leak into later
    // painting. A branch that returned early would skip that.
    const int saved = Canvas.SaveDC();
    Canvas.SetPen({ink, 1, psSolid});
    Canvas.SetBrush({ink, bsSolid});
    const int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
    if (Button == CBClef) {
        TFont clef;
        clef.Name = SymbolFont::SymbolsFamily;
        clef.SetSize(14);
        clef.Color = ink;
        Canvas.SetFont(clef);
        Canvas.SetBrush({ink, bsClear});
        // Vertical correction for each clef, added to the common -16, since the three symbols
        // share a font size but need different heights on the button.
        static const int offsets[3] = {0, -10, -6};
        Canvas.TextOut(R.Left + 6, R.Top - 16 + offsets[std::clamp(Clef, 0, 2)], SymbolFont::SymbolText(34 + Clef));
    } else if (Button == CBTreole) {
        ProgramModule::DrawTupletGlyph(Canvas, R, ink, UDTreole->Position());
    } else if (Button == CBTremolo) {
        ProgramModule::DrawTremoloGlyph(Canvas, R, ink, UDTremolo->Position());
    } else if (Button == CBDot) {
        Canvas.Ellipse(cx - 2, cy - 2, cx + 2, cy + 2);
    } else if (Button == CBCrechendo || Button == CBDiminuendo) {
        // The hairpin's open end: right for crescendo, left for diminuendo.
        const int open = Button == CBCrechendo ? R.Right - 4 : R.Left + 4;
        const int tip = Button == CBCrechendo ? R.Left + 4 : R.Right - 4;
        Canvas.MoveTo(open, cy - 5);
        Canvas.LineTo(tip, cy);
        Canvas.LineTo(open, cy + 5);
    }
    Canvas.RestoreDC(saved);
}

// Places the controls for four cases: style 1 or not, docked or floating. Docked layouts use two
// lines and floating ones stack the rows below each other. It runs again at each resize of
// PClient, so it must not depend on earlier positions.
void TFKeyboard::ArrangeControls()
{
    const int step = KeyboardBtn - 1;
    // Places controls side by side and returns the x after the last one. Full-size buttons overlap
    // by a pixel, narrower up-downs don't: the clef button, 30 wide, puts UDClef at 29, and its 12
    // pixels put the first duration at 41.
    auto row = [&](const std::vector<QWidget*>& Controls, int X, int Y) {
        for (QWidget* c : Controls) {
            c->move(X, Y);
            X += c->width() - (c->width() >= KeyboardBtn ? 1 : 0);
        }
        return X;
    };
    auto rowButtons = [&](int Row) {
        const auto& r = NoteRows[static_cast<size_t>(Row)];
        return std::vector<QWidget*>{r[0], r[1], r[2], r[3], r[4], r[5], r[6]};
    };
    // Also does the placing of the first line, which is the same in the four layouts. With the
    // widths from BuildForm it ends at 41 + 7 * 23 = 202.
    const int durationsEnd =
        row({CBClef, UDClef, CBNote, CBNote2, CBNote4, CBNote8, CBNote16, CBNote32, CBNote64}, 0, 0);
    // Each row goes on with the keys beside it on a computer keyboard.
    auto row3 = [&](int X, int Y) {
        X = row(rowButtons(2), X, Y);
        return row({CBTreole, UDTreole, CBLiga, CBStaccato, CBPortamento, CBTremolo, UDTremolo}, X, Y);
    };
    auto row2 = [&](int X, int Y) {
        X = row(rowButtons(1), X, Y);
        return row({CBBemol, CBDoubleBemol, CBBecarre, CBDiesis, CBDoubleDiesis, CBDot, CBBracketStyle}, X, Y);
    };
    auto row1 = [&](int X, int Y) {
        X = row(rowButtons(0), X, Y);
        return row({CBOttavaDown, CBOttavaUp, CBChord}, X, Y);
    };
    // Style 1: rows 2 and 3 with their buttons give way to the two panels.
    const bool panels = Style == 1;
    // Row 0 is left out because it stays visible in both styles. Hidden toggles keep working as
    // state for their repeats and the keys.
    for (int r = 1; r < 3; ++r)
        for (QWidget* c : rowButtons(r)) c->setVisible(!panels);
    for (QWidget* c : std::initializer_list<QWidget*>{CBTreole, UDTreole, CBLiga, CBStaccato, CBPortamento, CBTremolo,
                                                      UDTremolo, CBBemol, CBDoubleBemol, CBBecarre, CBDiesis,
                                                      CBDoubleDiesis, CBDot, CBBracketStyle})
        c->setVisible(!panels);
    PSymbols->setVisible(panels);
    PRepeat->setVisible(panels);
    if (panels && Docked()) {
        PSymbols->move(durationsEnd + 8, 0);
        const int x = row({CBPause}, 0, step);
        // row1 runs first, as the argument, and its end decides where the panel goes; the same
        // nesting places row2 below.
        PRepeat->move(row1(x + 8, step) + 8, step);
    } else if (panels) {
        PSymbols->move(0, step);
        row1(row({CBPause}, 0, 2 * step) + 8, 2 * step);
        PRepeat->move(0, 3 * step);
    } else if (Docked()) {
        row3(durationsEnd + 8, 0);
        const int x = row({CBPause}, 0, step);
        row2(row1(x + 8, step) + 8, step);
    } else {
        // Each lower row starts 4 pixels further right, like the staggered rows of a computer
        // keyboard, with the rest button in the place of the space bar.
        row3(8, step);
        row2(12, 2 * step);
        row1(16, 3 * step);
        CBPause->move(86, 4 * step);
    }
    SPKeyboard->setGeometry(0, 0, PClient->width(), PClient->height());
    // Comes after the controls have been moved and the panel has its new size, since both bear on
    // what there is to scroll.
    SPKeyboard->UpdateButtons();
}

// Only reacts to the resize and then passes the event on, so the base palette still handles it.
bool TFKeyboard::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PClient && Event->type() == QEvent::Resize) ArrangeControls();
    return TFPalette::eventFilter(Watched, Event);
}

// Gives false for a null button, so the callers can test a toggle without checking that it exists.
bool TFKeyboard::Down(const TECCharButton* Button) const { return Button && Button->Down(); }
