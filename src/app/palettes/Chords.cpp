/*
 * Runs the Chords palette: builds its buttons, keeps the chosen chord parts and stores them in the
 * program settings. Part choices, whether clicked, picked in a chooser or typed, end in
 * CBChordNoteClick, while PaletteChoice collects the pressed buttons and chosen variants into the
 * value from which the chord code is made. The addition mode decides which controls and which
 * strip show, and which level applies. The palette also owns the user chord list; strip buttons
 * are keyed by chord pointer, so a chord leaving the list must lose its button before it is freed.
 */
#include "palettes/Chords.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECScrollPanel.h"
#include "libraries/DialogText.h"
#include "libraries/Template.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/ChordChoosers.h"
#include "palettes/Guitar.h"
#include "palettes/PaletteViews.h"
#include "platform/CaseFold.h"
#include "platform/Stream.h"
#include "platform/SymbolFont.h"
#include "platform/Text.h"
#include "services/BrevantInterface.h"
#include "services/Failures.h"
#include "services/MessageBlock.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <filesystem>

// Set by the first palette constructed and cleared by that same one; a further instance leaves it
// alone.
TFChords* FChords = nullptr;

namespace {

constexpr const char* ChordsSection = "Chords";
// Up and Low are the tops of the two button rows: 5 + 26 = 31, so one pixel separates them.
constexpr int Up = 5, Low = 32, Btn = 26, Drop = 12;

const char Letters[] = "CDEFGAB";
const char* const BaseCaptions[] = {"5", "6", "7", "9", "11", "13"};
const char* const MinorCaptions[] = {"m", "mi", "min"};
const char* const MajorCaptions[] = {"maj", "M"};
// Index 1 has a caption here but no button in the sus chooser, which offers 0 and 2.
const char* const SusCaptions[] = {"sus", "sus2", "sus4"};
const char* const OmitCaptions[] = {"omit3", "omit5", "no3", "no5"};
// Degrees, AddKeys, ChordAddition and AddButtons share one order; index 2 is the ninth in all of
// them.
const int Degrees[] = {5, 7, 9, 11, 13};
const char* const AddKeys[] = {"ChordAdd5", "ChordAdd7", "ChordAdd9", "ChordAdd11", "ChordAdd13"};

// Falls back to the first caption, so a stored value outside the table can still be shown: 7 in
// BaseCaptions reads "5". Only the caption falls back; the value itself stays as it was.
template <size_t N> const char* Caption(const char* const (&Table)[N], int Index)
{
    return Index >= 0 && Index < static_cast<int>(N) ? Table[Index] : Table[0];
}

bool SameFile(const std::string& A, const std::string& B)
{
    std::error_code error;
    // Compares the files rather than the spelling of the paths, so two paths to one file are
    // equal. An error counts as different files.
    return std::filesystem::equivalent(A, B, error);
}

// One button of the palette: its place, face and group (0 a push button).
struct TButtonRow {
    // A pointer to the member, through which BuildForm stores the button it creates for the row.
    TECCharButton* TFChords::*Field;
    const char* Name;
    const char* Hint;
    int Group;
    int Left, Top, Width;
    bool Drop;
};

// Some rows share one place on purpose, such as the three addition buttons at 2 and the three at
// 462 in the upper row; visibility decides which of them is seen. Sharp and flat share group 2,
// and minor, major, sus and omit share group 3.
const TButtonRow Rows[] = {
    {&TFChords::CBDefChordAddition, "CBDefChordAddition", "Define chord addition <R>", 0, 2, Up, 24, false},
    {&TFChords::CBChordAddition, "CBChordAddition", "Chord addition <R>", 0, 2, Up, 24, false},
    {&TFChords::CBFrameAddition, "CBFrameAddition", "Frame addition <R>", 0, 2, Up, 24, false},
    {&TFChords::CBChordNote, "CBChordNote", "Note <N>", 0, 29, Up, 37, true},
    {&TFChords::CBChordBase, "CBChordBase", "Base <M>", 0, 29, Low, 37, true},
    {&TFChords::CBChordDiesis, "CBChordDiesis", "Sharp (Diesis) <D>", 2, 67, Up, 24, false},
    {&TFChords::CBChordBemol, "CBChordBemol", "Flat (Bemol) <B>", 2, 67, Low, 24, false},
    {&TFChords::CBChordMinor, "CBChordMinor", "Minor (Minore) <I>", 3, 92, Up, 44, true},
    {&TFChords::CBChordMajor, "CBChordMajor", "Major (Maggiore) <J>", 3, 92, Low, 44, true},
    {&TFChords::CBChordSus, "CBChordSus", "Sus <S>", 3, 137, Up, 52, true},
    {&TFChords::CBChordOmit, "CBChordOmit", "Omit <O>", 3, 137, Low, 52, true},
    {&TFChords::CBChordAdd, "CBChordAdd", "Add staff <A>", 4, 190, Up, 30, false},
    {&TFChords::CBChordBracket, "CBChordBracket", "Bracket", 5, 190, Low, 30, false},
    {&TFChords::CBChordPlace, "CBChordPlace", "Place", 6, 221, Up, 30, false},
    {&TFChords::CBNoChord, "CBNoChord", "No chord", 7, 221, Low, 30, false},
    {&TFChords::CBChordAdd5, "CBChordAdd5", "5 staff", 8, 252, Up, 48, true},
    {&TFChords::CBChordAdd7, "CBChordAdd7", "7 staff", 9, 252, Low, 48, true},
    {&TFChords::CBChordAdd9, "CBChordAdd9", "9 staff", 10, 301, Up, 48, true},
    {&TFChords::CBChordAdd11, "CBChordAdd11", "11 staff", 11, 301, Low, 48, true},
    {&TFChords::CBChordAdd13, "CBChordAdd13", "13 staff", 12, 350, Up, 48, true},
    {&TFChords::CBChordNote1, "CBChordNote1", "Note", 13, 350, Low, 48, true},
    {&TFChords::CBChordDiesis1, "CBChordDiesis1", "Sharp (Diesis)", 14, 399, Up, 24, false},
    {&TFChords::CBChordBemol1, "CBChordBemol1", "Flat (Bemol)", 14, 399, Low, 24, false},
    {&TFChords::CBChordDuration, "CBChordDuration", "Duration <+,->", 0, 424, Up, 37, true},
    {&TFChords::CBRemoveChord, "CBRemoveChord", "Remove chord", 0, 424, Low, 37, false},
    {&TFChords::CBChordAbove, "CBChordAbove", "Over/under note lines <U>", 0, 462, Up, 24, false},
    {&TFChords::CBChords, "CBChords", "", 0, 462, Up, 24, false},
    {&TFChords::CBUserFrame, "CBUserFrame", "", 0, 462, Up, 24, false},
    {&TFChords::CBGuitarKind, "CBGuitarKind", "", 0, 462, Low, 24, false},
    {&TFChords::CBSaveChord, "CBSaveChord", "Save chord", 0, 487, Low, 24, false},
};

// The drawn pictures of the buttons without a caption (20 by 20).
QImage Picture(const std::string& Name)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.2));
    // Names not drawn below, such as "save" or "single", depend on this call. A name neither place
    // knows gives a transparent picture.
    if (TFPalette::DrawStandardPicture(p, Name)) return image;
    if (Name == "notes") {
        // Three stacked heads on one stem.
        p.setBrush(Qt::black);
        // Each head is 4 high and the centres are 4 apart, so the three touch.
        for (int y : {15, 11, 7}) p.drawEllipse(QRectF(5, y - 2, 6, 4));
        p.drawLine(QPointF(11, 15), QPointF(11, 2));
    } else if (Name == "frame") {
        // A chord diagram: six strings, four frets, a dot.
        for (int s = 0; s < 6; ++s) p.drawLine(4 + 2 * s + s, 4, 4 + 2 * s + s, 17);
        // Lines at 4, 9, 13 and 17: the first gap is one pixel wider than the others.
        for (int f = 0; f < 4; ++f) p.drawLine(4, 4 + 4 * f + (f ? 1 : 0), 19, 4 + 4 * f + (f ? 1 : 0));
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(10, 11), 1.8, 1.8);
    } else if (Name == "remove") {
        p.setPen(QPen(Qt::black, 1.6));
        p.drawLine(5, 5, 15, 15);
        p.drawLine(15, 5, 5, 15);
    } else if (Name == "above" || Name == "below") {
        for (int y = 8; y <= 16; y += 2) p.drawLine(3, y, 17, y);
        p.setPen(QPen(Qt::red, 1.6));
        // The note lines run from 8 to 16, so the red mark lies clear of them at 4 or 19.
        const int y = Name == "above" ? 4 : 19;
        p.drawLine(6, y, 14, y);
    } else if (Name == "list") {
        for (int y = 5; y <= 15; y += 5) p.drawLine(4, y, 16, y);
    }
    return image;
}

} // namespace

TFChords::TFChords(QWidget* AParent) : TFPalette("FChords", ChordsSection, "ChordsRegime", AParent)
{
    setWindowTitle("Chords");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(700, 64);
    // The buttons must exist before LoadSettings, which sets their captions and pressed states.
    BuildForm();
    ReadBounds();
    LoadSettings();
    if (!FChords) FChords = this;
    // From here on a change in the guitar library reaches this palette, so the strip fields it
    // touches must be ready.
    FGuitarUse = Guitars::Notice().Subscribe([this](const void*) { GuitarLibraryChanged(); });
    PreviewKeys();
    // Until this point SetAdditionMode does not build a strip and ActivateTool returns at once.
    FLoading = false;
    TranslateTexts();
}

TFChords::~TFChords()
{
    // Only the instance that FChords points to sends the notice. The pointer is cleared first, so
    // a listener that consults it finds no palette, and UserChords is still alive because members
    // are destroyed after this body.
    if (FChords != this) return;
    FChords = nullptr;
    // The library's users let go of its chords before they are freed.
    Chord::Notice().Tell();
}

void TFChords::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    // Lets eventFilter see the client's resize and refit the strip panel.
    PClient->installEventFilter(this);
    TFont symbols;
    symbols.Name = SymbolFont::SymbolsFamily;
    symbols.SetSize(16);
    TFont bold;
    bold.Name = "Arial";
    bold.SetSize(8);
    bold.Style = fsBold;
    for (const TButtonRow& row : Rows) {
        auto* b = new TECCharButton(PClient);
        b->setObjectName(row.Name);
        b->setToolTip(row.Hint);
        b->SetFlat(true);
        b->SetBlackBorder(true);
        b->SetAllowAllUp(true);
        b->SetGroupIndex(row.Group);
        b->SetParentFont(false);
        b->SetFont(bold);
        b->setGeometry(row.Left, row.Top, row.Width, Btn);
        if (row.Drop) b->SetDropWidth(Drop);
        // Everything below uses the named fields, so the table has to be worked through first.
        this->*row.Field = b;
    }
    for (TECCharButton* b : {CBChordDiesis, CBChordBemol, CBChordDiesis1, CBChordBemol1}) {
        b->SetFont(symbols);
        b->SetByte(b == CBChordDiesis || b == CBChordDiesis1 ? 66 : 64);
        b->SetPosX(8);
        b->SetPosY(-14);
    }
    CBChordDuration->SetFont(symbols);
    CBChordAdd->SetCaption("add");
    CBChordBracket->SetCaption("(  )");
    CBChordPlace->SetCaption("^");
    CBNoChord->SetCaption("N.C.");
    CBDefChordAddition->SetCaption("Xm");
    CBChordAddition->SetGlyph(Picture("notes"));
    CBFrameAddition->SetGlyph(Picture("frame"));
    CBRemoveChord->SetGlyph(Picture("remove"));
    CBChords->SetGlyph(Picture("list"));
    CBUserFrame->SetGlyph(Picture("frame"));
    CBGuitarKind->SetCustomDraw(true);
    // The guitar is looked up at each paint, so an update of the button is enough after GuitarKind
    // changes.
    CBGuitarKind->OnDrawCharButton = [this](TObject*, TCanvas& Canvas, TRect R) {
        TFGuitar::PaintKindButton(Canvas, R, CurrentGuitar());
    };
    CBGuitarKind->SetOnClick([this](TObject*) { CBGuitarKindButtonClick(); });
    CBSaveChord->SetGlyph(Picture("save"));
    CBSaveChord->SetOnClick([this](TObject*) { CBSaveChordClick(); });
    // Creates one input mode button. The field is passed by reference to be filled, and all three
    // buttons take the same place under the addition buttons.
    auto mode = [&](TECCharButton*& Field, const char* Name, const char* Hint, const char* Pic) {
        Field = new TECCharButton(PClient);
        Field->setObjectName(Name);
        Field->setToolTip(Hint);
        Field->SetFlat(true);
        Field->SetBlackBorder(true);
        Field->SetGlyph(Picture(Pic));
        Field->setGeometry(2, Low, 24, Btn);
        Field->SetOnClick([this](TObject*) { InputModeClick(); });
    };
    mode(CBSingle, "CBSingle", "Single input <W>", "single");
    mode(CBMultiply, "CBMultiply", "Multiple input <W>", "multiply");
    mode(CBQuick, "CBQuick", "Quick input <W>", "quick");

    // A click on the face of a part applies the chord, while the drop part set up below opens its
    // chooser. CBChordNote and CBChordBase are not among the toggles and need their own handlers.
    for (TECCharButton* b : PartToggles()) b->SetOnClick([this](TObject*) { CBChordNoteClick(); });
    CBChordNote->SetOnClick([this](TObject*) { CBChordNoteClick(); });
    CBChordBase->SetOnClick([this](TObject*) { CBChordNoteClick(); });
    for (TECCharButton* b : {CBChordNote, CBChordBase, CBChordMinor, CBChordMajor, CBChordSus, CBChordOmit, CBChordAdd5,
                             CBChordAdd7, CBChordAdd9, CBChordAdd11, CBChordAdd13, CBChordNote1})
        b->OnButtonClick = [this, b](TObject*) { OpenChooser(b); };
    for (TECCharButton* b : {CBDefChordAddition, CBChordAddition, CBFrameAddition})
        b->SetOnClick([this](TObject*) { AdditionClick(); });
    CBNoChord->SetOnClick([this](TObject*) { CBNoChordClick(); });
    CBRemoveChord->SetOnClick([this](TObject*) { CBRemoveChordClick(); });
    CBChordDuration->SetOnClick([this](TObject*) { CBChordDurationClick(); });

    SPChords = new TECScrollPanel(PClient);
    SPChords->setObjectName("SPChords");
    SPChords->SetTimeOut(200);
    SPChords->SetStep(26);
    SPChords->SetBevelOuter(bvNone);
    // The strip panel takes what remains to the right of 514, less one pixel: 185 at the initial
    // width of 700. A narrower form gives 0, not a negative width.
    SPChords->setGeometry(514, 0, std::max(0, width() - 514 - 1), height());
    PChords = new QWidget(SPChords);
    PChords->setObjectName("PChords");
    PChords->setGeometry(2, 4, 0, 56);
    PFrames = new QWidget(SPChords);
    PFrames->setObjectName("PFrames");
    PFrames->setGeometry(2, 4, 0, 56);
    PFrames->hide();
    // Face and drop part do the same for these two buttons.
    for (TECCharButton* b : {CBChords, CBUserFrame}) {
        b->SetOnClick([this, b](TObject*) { CBChordsButtonClick(b); });
        b->OnButtonClick = [this, b](TObject*) { CBChordsButtonClick(b); };
    }
}

void TFChords::ArrangeClient()
{
    // Uses the panel's own left edge, so only its width and height follow the client. The buttons
    // are updated afterwards because they depend on the new size.
    SPChords->setGeometry(SPChords->x(), 0, std::max(0, PClient->width() - SPChords->x() - 1), PClient->height());
    SPChords->UpdateButtons();
}

bool TFChords::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PClient && Event->type() == QEvent::Resize) ArrangeClient();
    // Passed on even after a resize has been handled, so the base class sees each event too.
    return TFPalette::eventFilter(Watched, Event);
}

void TFChords::WriteInt(const char* Key, int Value) { ProgramSettings()->WriteInteger(ChordsSection, Key, Value); }

void TFChords::LoadSettings()
{
    TIniFile* ini = ProgramSettings();
    ChordNote = ini->ReadInteger(ChordsSection, "ChordNote", 0);
    // Checked here because it indexes Letters directly; the other variants reach their captions
    // through Caption, which has its own check.
    if (ChordNote < 0 || ChordNote > 6) ChordNote = 0;
    ChordBase = ini->ReadInteger(ChordsSection, "ChordBase", 0);
    ChordMinor = ini->ReadInteger(ChordsSection, "ChordMinor", 0);
    ChordMajor = ini->ReadInteger(ChordsSection, "ChordMajor", 0);
    ChordSus = ini->ReadInteger(ChordsSection, "ChordSus", 0);
    ChordOmit = ini->ReadInteger(ChordsSection, "ChordOmit", 0);
    // The alterations, 0 plain, 1 raised and 2 lowered; any other value is shown as plain.
    for (size_t i = 0; i < 5; ++i) ChordAddition[i] = ini->ReadInteger(ChordsSection, AddKeys[i], 0);
    ChordAddStyle = ini->ReadInteger(ChordsSection, "ChordAddStyle", 0);
    // The bass always starts at C.
    ChordNote1 = 0;
    CBChordBracket->SetDown(ini->ReadBool(ChordsSection, "ChordBracket", false));
    CBChordAdd->SetDown(ini->ReadBool(ChordsSection, "ChordAdd", false));
    ChordDuration = ini->ReadInteger(ChordsSection, "ChordDuration", 64);
    ChordAbove = ini->ReadBool(ChordsSection, "ChordAbove", false);
    GuitarKind = ini->ReadInteger(ChordsSection, "GuitarKind", 0);
    CBChordNote->SetCaption(QString(QChar(Letters[ChordNote])));
    CBChordBase->SetCaption(Caption(BaseCaptions, ChordBase));
    CBChordMinor->SetCaption(Caption(MinorCaptions, ChordMinor));
    CBChordMajor->SetCaption(Caption(MajorCaptions, ChordMajor));
    CBChordSus->SetCaption(Caption(SusCaptions, ChordSus));
    CBChordOmit->SetCaption(Caption(OmitCaptions, ChordOmit));
    CBChordNote1->SetCaption(QString(QChar(Letters[ChordNote1])));
    ShowAdditions();
    ShowDuration();
    CBChordAbove->SetGlyph(Picture(ChordAbove ? "above" : "below"));
    // The mode table's controls, by the stored mode; the above button stays hidden.
    const int mode = ini->ReadInteger(ChordsSection, "ChordAddition", 0);
    // A stored mode outside the known ones becomes the symbol mode, which also keeps FAddition a
    // valid index in SelectTool.
    SetAdditionMode(mode < amSymbol || mode > amFrame ? amSymbol : mode);
    CBChordAbove->hide();
    ShowInputMode(imQuick);
    ChordLevel = ini->ReadInteger(ChordsSection, "ChordLevel", DefaultChordLevel);
    FrameLevel = ini->ReadInteger(ChordsSection, "FrameLevel", -320);
}

void TFChords::SetAdditionMode(int Mode)
{
    // Set before anything else, because RebuildButtons picks the strip by this field.
    FAddition = Mode;
    CBDefChordAddition->setVisible(Mode == amSymbol);
    CBChordAddition->setVisible(Mode == amNotes);
    CBFrameAddition->setVisible(Mode == amFrame);
    CBUserFrame->setVisible(Mode == amFrame);
    CBChords->setVisible(Mode != amFrame);
    CBChordDuration->setVisible(Mode == amNotes);
    CBGuitarKind->setVisible(Mode == amFrame);
    CBNoChord->setVisible(Mode == amSymbol);
    for (TECCharButton* b : {CBChordAdd, CBChordBracket, CBChordPlace}) b->setEnabled(Mode == amSymbol);
    // The mode's strip, built first when it never was.
    PChords->setVisible(Mode != amFrame);
    PFrames->setVisible(Mode == amFrame);
    // A strip that was built before is only shown again. Frame mode without a current guitar
    // builds the chord strip instead, so the frame strip still counts as unbuilt and is tried
    // again the next time the mode is entered.
    if (!FLoading && !(Mode == amFrame ? FFrameStripBuilt : FChordStripBuilt)) RebuildButtons();
}

void TFChords::AdditionClick()
{
    // Goes 0, 1, 2 and back to 0. The level is applied to the views afterwards because GetLevel
    // depends on the mode.
    const int next = (FAddition + 1) % 3;
    SetAdditionMode(next);
    WriteInt("ChordAddition", next);
    SelectTool();
    if (ProgramServices()) ProgramServices()->ApplyToolLevelToViews();
}

void TFChords::InputModeClick()
{
    const int next = (InputMode() + 1) % 3;
    ShowInputMode(next);
    // Stored after the switch; next was computed beforehand, so it does not depend on what
    // ShowInputMode changes.
    WriteInt("ChordsRegime", next);
    SelectTool();
}

// The buttons whose pressed state is part of the chord. CBNoChord is left out, so ReleaseParts
// handles it separately.
std::vector<TECCharButton*> TFChords::PartToggles() const
{
    return {CBChordDiesis, CBChordBemol,   CBChordMinor, CBChordMajor,   CBChordSus,   CBChordOmit,
            CBChordAdd,    CBChordBracket, CBChordPlace, CBChordAdd5,    CBChordAdd7,  CBChordAdd9,
            CBChordAdd11,  CBChordAdd13,   CBChordNote1, CBChordDiesis1, CBChordBemol1};
}

std::array<TECCharButton*, 5> TFChords::AddButtons() const
{
    return {CBChordAdd5, CBChordAdd7, CBChordAdd9, CBChordAdd11, CBChordAdd13};
}

// Degree 9, lowered, in style 2 finds d = 2 and gives "b9". An alteration other than 1 or 2 gives
// the plain number, whatever the style.
const char* TFChords::AdditionCaption(int Degree, int Alteration, int Style)
{
    static const char* const Plain[] = {"5", "7", "9", "11", "13"};
    static const char* const Raised[4][5] = {{"5+", "7+", "9+", "11+", "13+"},
                                             {"+5", "+7", "+9", "+11", "+13"},
                                             {"#5", "#7", "#9", "#11", "#13"},
                                             {"aug5", "aug7", "aug9", "aug11", "aug13"}};
    static const char* const Lowered[4][5] = {{"5-", "7-", "9-", "11-", "13-"},
                                              {"-5", "-7", "-9", "-11", "-13"},
                                              {"b5", "b7", "b9", "b11", "b13"},
                                              {"dim5", "dim7", "dim9", "dim11", "dim13"}};
    // The search stops at the last column, so a degree that is not in the table is written as 13.
    int d = 0;
    while (d < 4 && Degrees[d] != Degree) ++d;
    // A style outside the four written forms uses the first.
    const int s = Style < 0 || Style > 3 ? 0 : Style;
    if (Alteration == 1) return Raised[s][d];
    if (Alteration == 2) return Lowered[s][d];
    return Plain[d];
}

void TFChords::ShowAdditions()
{
    const auto buttons = AddButtons();
    // All five captions are renewed together because they share one style.
    for (size_t i = 0; i < 5; ++i) buttons[i]->SetCaption(AdditionCaption(Degrees[i], ChordAddition[i], ChordAddStyle));
}

void TFChords::ShowDuration()
{
    const ProgramModule::TDurationGlyph glyph = ProgramModule::DurationGlyph(ChordDuration);
    CBChordDuration->SetByte(glyph.Byte);
    CBChordDuration->SetPosX(glyph.X);
    CBChordDuration->SetPosY(glyph.Y);
}

// Changes the value, the button's glyph and the stored setting together. ResetDefaults bypasses it
// to leave the setting as it was.
void TFChords::SetDuration(int Ticks)
{
    ChordDuration = Ticks;
    ShowDuration();
    WriteInt("ChordDuration", Ticks);
}

void TFChords::CBChordDurationClick()
{
    const int half = ChordDuration / 2;
    // Steps down 512, 256, 128, 64, 32, 16; half of 16 is 8, below 9, so the next step returns to
    // 512.
    SetDuration(half < 9 ? 512 : half);
}

void TFChords::SetChordNote(int Value)
{
    if (Value < 0 || Value > 6) Value = 0;
    // The caption is set even when the value is unchanged; only the settings write is skipped.
    CBChordNote->SetCaption(QString(QChar(Letters[Value])));
    if (Value == ChordNote) return;
    ChordNote = Value;
    WriteInt("ChordNote", Value);
}

void TFChords::SetChordNote1(int Value)
{
    if (Value < 0 || Value > 6) Value = 0;
    CBChordNote1->SetCaption(QString(QChar(Letters[Value])));
    if (Value == ChordNote1) return;
    ChordNote1 = Value;
    WriteInt("ChordNote1", Value);
}

void TFChords::SetChordBase(int Value)
{
    // The value is stored unchecked and only the caption falls back, so a value outside the table
    // stays in ChordBase until another is chosen.
    CBChordBase->SetCaption(Caption(BaseCaptions, Value));
    if (Value == ChordBase) return;
    ChordBase = Value;
    WriteInt("ChordBase", Value);
}

void TFChords::SetChordMinor(int Value)
{
    CBChordMinor->SetCaption(Caption(MinorCaptions, Value));
    if (Value == ChordMinor) return;
    ChordMinor = Value;
    WriteInt("ChordMinor", Value);
}

void TFChords::SetChordMajor(int Value)
{
    CBChordMajor->SetCaption(Caption(MajorCaptions, Value));
    if (Value == ChordMajor) return;
    ChordMajor = Value;
    WriteInt("ChordMajor", Value);
}

void TFChords::SetChordSus(int Value)
{
    CBChordSus->SetCaption(Caption(SusCaptions, Value));
    if (Value == ChordSus) return;
    ChordSus = Value;
    WriteInt("ChordSus", Value);
}

void TFChords::SetChordOmit(int Value)
{
    CBChordOmit->SetCaption(Caption(OmitCaptions, Value));
    if (Value == ChordOmit) return;
    ChordOmit = Value;
    WriteInt("ChordOmit", Value);
}

// Frames keep a level of their own; symbol and notes modes share the other.
int TFChords::GetLevel() const { return FAddition == amFrame ? FrameLevel : ChordLevel; }

void TFChords::SetLevel(int Value)
{
    // Compared with the current mode's level, so the other mode's level is neither consulted nor
    // changed.
    if (Value == GetLevel()) return;
    if (FAddition == amFrame) {
        FrameLevel = Value;
        WriteInt("FrameLevel", Value);
    } else {
        ChordLevel = Value;
        WriteInt("ChordLevel", Value);
    }
}

void TFChords::SelectTool()
{
    // Quick input enters on a click in the palette, so it clears the tool cursor instead of
    // choosing one.
    if (InputMode() == imQuick) {
        if (ProgramServices()) ProgramServices()->SetToolCursor("");
        return;
    }
    static const char* const Names[] = {"DEFCHORD", "CHORD", "FRAME"};
    // The names are indexed by the addition mode and must stay in its order.
    SetToolCursor(Names[FAddition], true);
}

void TFChords::ActivateTool()
{
    if (FLoading) return;
    SelectTool();
    if (TDocumentServices* editor = ActiveEditor()) {
        // Resets the insert kind in the score and the tool in the playback editors to 0, so that
        // the palette's own tool applies.
        PaletteViews::SetActiveInsertKind(editor->DocumentScore(), 0);
        editor->SetPlaybackEditorsTool(0);
    }
    if (ProgramServices()) ProgramServices()->ApplyToolLevelToViews();
}

// Creates the chooser that belongs to the button, presets it with the current value and shows it
// under the button. The result arrives later through the handlers, after this function has
// returned.
void TFChords::OpenChooser(TECCharButton* Button)
{
    TFChooserPopup* popup = nullptr;
    auto part = [&](auto* Chooser, auto&& Chosen) {
        // Captures by value, because the handler outlives this call; the outer lambda may use
        // references since it runs only here. The setter comes before CBChordNoteClick so that the
        // new value is the one applied.
        Chooser->OnChoose = [this, Chooser, Chosen](TObject*) {
            Chosen(Chooser);
            CBChordNoteClick();
        };
        popup = Chooser;
    };
    if (Button == CBChordNote || Button == CBChordNote1) {
        auto* c = new TFChooseChordNote(this);
        // One chooser class serves root and bass; this flag is copied into the handler to tell
        // them apart.
        const bool bass = Button == CBChordNote1;
        c->SetNote(bass ? ChordNote1 : ChordNote);
        part(c, [this, bass](TFChooseChordNote* C) {
            if (bass)
                SetChordNote1(C->GetNote());
            else
                SetChordNote(C->GetNote());
        });
    } else if (Button == CBChordBase) {
        auto* c = new TFChooseChordBase(this);
        c->SetBase(ChordBase);
        part(c, [this](TFChooseChordBase* C) { SetChordBase(C->GetBase()); });
    } else if (Button == CBChordMinor) {
        auto* c = new TFChooseChordMinor(this);
        c->SetStyle(ChordMinor);
        part(c, [this](TFChooseChordMinor* C) { SetChordMinor(C->GetStyle()); });
    } else if (Button == CBChordMajor) {
        auto* c = new TFChooseChordMajor(this);
        c->SetStyle(ChordMajor);
        part(c, [this](TFChooseChordMajor* C) { SetChordMajor(C->GetStyle()); });
    } else if (Button == CBChordSus) {
        auto* c = new TFChooseChordSus(this);
        c->SetStyle(ChordSus);
        part(c, [this](TFChooseChordSus* C) { SetChordSus(C->GetStyle()); });
    } else if (Button == CBChordOmit) {
        auto* c = new TFChooseChordOmit(this);
        c->SetStyle(ChordOmit);
        part(c, [this](TFChooseChordOmit* C) { SetChordOmit(C->GetStyle()); });
    } else {
        const auto buttons = AddButtons();
        size_t i = 0;
        while (i < 5 && buttons[i] != Button) ++i;
        // Returns before a pop-up is made, so a button without a chooser leaves nothing behind and
        // popup is not null below.
        if (i == 5) return;
        auto* c = new TFChooseChordAdd(this);
        c->SetStyle(ChordAddStyle);
        // The chooser labels its three buttons from this degree.
        c->SetDegree(Degrees[i]);
        c->SetAlteration(ChordAddition[i]);
        c->OnChoose = [this, c, i](TObject*) {
            ChordAddition[i] = c->GetAlteration();
            ShowAdditions();
            // Writes all five keys, though only entry i can have changed.
            for (size_t k = 0; k < 5; ++k) WriteInt(AddKeys[k], ChordAddition[k]);
            CBChordNoteClick();
        };
        // Assigned after SetStyle, and the pop-up stays open, so the user can turn pages and see
        // the palette's captions follow. The style is shared, so a page turned for the ninth also
        // rewrites the others.
        c->OnStyleChange = [this, c](TObject*) {
            ChordAddStyle = c->GetStyle();
            ShowAdditions();
            WriteInt("ChordAddStyle", ChordAddStyle);
            CBChordNoteClick();
        };
        popup = c;
    }
    BrevantInterface::PlacePopupUnder(Button, popup);
    popup->show();
}

void TFChords::ToggleAndApply(TECCharButton* Button)
{
    // Does by key what a mouse click does to a toggle, then applies the chord explicitly.
    Button->SetDown(!Button->Down());
    CBChordNoteClick();
}

void TFChords::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    // Plus and minus act only from the keypad; on the main keys they are consumed without effect.
    const bool keypad = (Shift & Qt::KeypadModifier) != 0;
    switch (Key) {
    case Qt::Key_Escape:
        CBNoChord->SetDown(false);
        // Releases every part, place and bracket included, but keeps the chosen variants.
        ReleaseParts(false, true);
        return;
    case Qt::Key_R: AdditionClick(); return;
    case Qt::Key_W: InputModeClick(); return;
    case Qt::Key_U:
        ChordAbove = !ChordAbove;
        CBChordAbove->SetGlyph(Picture(ChordAbove ? "above" : "below"));
        ProgramSettings()->WriteBool(ChordsSection, "ChordAbove", ChordAbove);
        return;
    case Qt::Key_Plus:
        // Doubles up to 512 and then wraps to 8: 64 gives 128, and 512 gives 8.
        if (keypad) SetDuration(ChordDuration >= 512 ? 8 : ChordDuration * 2);
        return;
    case Qt::Key_Minus:
        if (keypad) CBChordDurationClick();
        return;
    case Qt::Key_N:
        // Seven letters, so B (6) is followed by C (0).
        SetChordNote((ChordNote + 1) % 7);
        CBChordNoteClick();
        return;
    case Qt::Key_M:
        // Six numbers, so "13" (5) is followed by "5" (0).
        SetChordBase((ChordBase + 1) % 6);
        CBChordNoteClick();
        return;
    case Qt::Key_D: ToggleAndApply(CBChordDiesis); return;
    case Qt::Key_B: ToggleAndApply(CBChordBemol); return;
    case Qt::Key_I: ToggleAndApply(CBChordMinor); return;
    case Qt::Key_J: ToggleAndApply(CBChordMajor); return;
    case Qt::Key_S: ToggleAndApply(CBChordSus); return;
    case Qt::Key_O: ToggleAndApply(CBChordOmit); return;
    case Qt::Key_A: ToggleAndApply(CBChordAdd); return;
    default: return;
    }
}

// Lifts the part toggles. The flags spare CBNoChord, or the place and bracket buttons, which
// ResetDefaults wants kept.
void TFChords::ReleaseParts(bool KeepNoChord, bool WithPlaceAndBracket)
{
    if (!KeepNoChord) CBNoChord->SetDown(false);
    for (TECCharButton* b : PartToggles())
        if (WithPlaceAndBracket || (b != CBChordPlace && b != CBChordBracket)) b->SetDown(false);
}

void TFChords::ResetDefaults()
{
    // A lesson starts in chord-symbol mode.
    SetAdditionMode(amSymbol);
    ShowInputMode(InputMode());
    // Set directly rather than through SetDuration, so the user's stored duration is not
    // overwritten; the mode set above is not stored either.
    ChordDuration = 64;
    ShowDuration();
    ChordAbove = false;
    CBChordAbove->SetGlyph(Picture("below"));
    RebuildButtons();
    CBChordBase->SetCaption(Caption(BaseCaptions, ChordBase));
    // Leaves "No chord", place and bracket as they are.
    ReleaseParts(true, false);
}

// Takes a snapshot of the palette. Pressed states come from the buttons and variants from the
// fields; a variant is filled in even when its button is up, so the reader must check the flag
// first.
Chord::TPaletteChoice TFChords::PaletteChoice() const
{
    Chord::TPaletteChoice c;
    c.NoChord = CBNoChord->Down();
    c.Letter = static_cast<uint8_t>(ChordNote);
    c.Bemol = CBChordBemol->Down();
    c.Diesis = CBChordDiesis->Down();
    c.Minor = CBChordMinor->Down();
    c.MinorVariant = static_cast<uint8_t>(ChordMinor);
    c.Major = CBChordMajor->Down();
    c.MajorVariant = static_cast<uint8_t>(ChordMajor);
    c.Number = static_cast<uint8_t>(ChordBase);
    c.Sus = CBChordSus->Down();
    c.SusVariant = static_cast<uint8_t>(ChordSus);
    c.Omit = CBChordOmit->Down();
    c.OmitVariant = static_cast<uint8_t>(ChordOmit);
    c.Bracket = CBChordBracket->Down();
    c.Place = CBChordPlace->Down();
    c.Add = CBChordAdd->Down();
    const auto buttons = AddButtons();
    for (size_t i = 0; i < 5; ++i) {
        c.AddDown[i] = buttons[i]->Down();
        // One written style serves all five additions, so each entry gets the same page.
        c.AddPage[i] = static_cast<uint8_t>(ChordAddStyle);
        c.AddAlteration[i] = static_cast<uint8_t>(ChordAddition[i]);
    }
    c.Bass = CBChordNote1->Down();
    c.BassLetter = static_cast<uint8_t>(ChordNote1);
    c.BassBemol = CBChordBemol1->Down();
    c.BassDiesis = CBChordDiesis1->Down();
    return c;
}

std::vector<uint8_t> TFChords::BuildChordCode() const { return Chord::PaletteChordCode(PaletteChoice()); }

// This overload knows no buffer length: Code must be null, which gives 0, or point to at least two
// readable bytes. The vector overload also checks that the declared bytes are present.
size_t TFChords::CodeSize(const uint8_t* Code) { return Code ? 2u + Code[0] + Code[1] : 0; }

// The user chords ------------------------------------------------------------------

void TFChords::LoadChordList()
{
    // Loaded into a separate list first, so an exception here leaves the current chords untouched.
    std::vector<std::unique_ptr<TCvChordDescription>> old = Chord::LoadChordList(Chord::ListFileName());
    // After the swap old holds the previous chords. They stay alive until the function ends, so
    // their buttons can be found by pointer and listeners can let go of them at the notice.
    std::swap(UserChords, old);
    for (const auto& chord : old) FreeButton(chord.get());
    Chord::Notice().Tell();
}

void TFChords::SaveChordList() const
{
    // Hands the write to Failures::Reporting, so saving goes through the common failure reporting.
    Failures::Reporting([this] { Chord::SaveChordList(Chord::ListFileName(), UserChords); });
}

void TFChords::AddUserChord(std::unique_ptr<TCvChordDescription> Chord)
{
    // The newest chord goes first, which also gives it the first place in the strip.
    UserChords.insert(UserChords.begin(), std::move(Chord));
    RebuildButtons();
    SaveChordList();
}

// Does nothing for a chord without a button, as with one beyond the strip's limit. The map entry
// goes too, since a later chord could be allocated at the same address.
void TFChords::FreeButton(const TCvChordDescription* Chord)
{
    const auto it = FButtons.find(Chord);
    if (it == FButtons.end()) return;
    delete it->second;
    FButtons.erase(it);
}

// Takes out every chord with this file name, ignoring case. FileName must not refer to the name
// inside a listed chord: TakeOut frees that chord while the loop still compares.
void TFChords::RemoveUserChord(const std::string& FileName)
{
    // Runs backwards so that removing an entry does not shift those still to be checked.
    for (size_t i = UserChords.size(); i-- > 0;)
        if (AnsiSameText(UserChords[i]->FileName, FileName)) TakeOut(i);
}

// Finds the chord by identity, not by name, so another entry with the same file name stays.
void TFChords::DeleteUserChord(TCvChordDescription* Chord)
{
    for (size_t i = 0; i < UserChords.size(); ++i)
        if (UserChords[i].get() == Chord) {
            TakeOut(i);
            return;
        }
}

void TFChords::TakeOut(size_t Index)
{
    // Kept in a local so that the chord outlives its list entry: the button is found by its
    // address and listeners receive a pointer that is still valid. It is freed on return.
    const std::unique_ptr<TCvChordDescription> taken = std::move(UserChords[Index]);
    UserChords.erase(UserChords.begin() + static_cast<std::ptrdiff_t>(Index));
    FreeButton(taken.get());
    Chord::Notice().Tell(taken.get());
}

// Only changes the order. The chord object stays the same, so its button and outside pointers
// remain valid; the strip is not rebuilt and the list not saved here.
void TFChords::MoveToFront(TCvChordDescription* Chord)
{
    for (size_t i = 0; i < UserChords.size(); ++i)
        if (UserChords[i].get() == Chord) {
            std::unique_ptr<TCvChordDescription> taken = std::move(UserChords[i]);
            UserChords.erase(UserChords.begin() + static_cast<std::ptrdiff_t>(i));
            UserChords.insert(UserChords.begin(), std::move(taken));
            return;
        }
}

TECCharButton* TFChords::ChordButton(const TCvChordDescription* Chord) const
{
    const auto it = FButtons.find(Chord);
    return it == FButtons.end() ? nullptr : it->second;
}

bool TFChords::ImportUserChords()
{
    // A cancelled dialog gives an empty list, for which ImportChordFiles returns false.
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QString(), QString(), QString::fromStdString(FLanguage->GetMessage(0)));
    std::vector<std::string> names;
    for (const QString& file : files) names.push_back(file.toStdString());
    return ImportChordFiles(names);
}

// Copies each file to its place in the library and lists its chord. The first problem or refusal
// ends the whole run, but chords taken before it stay, so true means at least one was imported.
bool TFChords::ImportChordFiles(const std::vector<std::string>& Files)
{
    bool taken = false;
    for (const std::string& source : Files) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(source, error)) {
            MessageBlock::ShowMessageBlock(FLanguage->GetMessage(1),
                                           DialogText::Format(FLanguage->GetMessage(2), source), 0, nullptr, nullptr,
                                           TFMessageBlock::mbOk);
            break;
        }
        auto chord = std::make_unique<TCvChordDescription>();
        std::string bytes;
        try {
            // Reading it as a chord comes first, so a file that cannot be loaded is reported
            // before anything is written. The raw bytes are then read separately to make the copy
            // identical to the source.
            chord->LoadFromFile(source);
            TFileStream stream(source, fmOpenRead);
            bytes.resize(static_cast<size_t>(stream.GetSize()));
            stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        } catch (const Exception&) {
            MessageBlock::ShowMessageBlock(FLanguage->GetMessage(1),
                                           DialogText::Format(FLanguage->GetMessage(3), source), 0, nullptr, nullptr,
                                           TFMessageBlock::mbOk);
            break;
        }
        // The destination comes from the loaded chord, not from the name of the source file.
        const std::string target = chord->Path();
        const bool exists = std::filesystem::exists(target, error);
        const bool itself = exists && SameFile(source, target);
        // Asks only when a different file would be replaced. Any answer but yes ends the import,
        // including the files still waiting.
        if (exists && !itself) {
            const std::string question =
                DialogText::Format(FLanguage->GetMessage(4), Text::AnsiToUtf8(Chord::ChordDescriptionText(*chord)));
            if (MessageBlock::ShowMessageBlock(FLanguage->GetMessage(1), question, 1, nullptr, nullptr,
                                               TFMessageBlock::mbYes | TFMessageBlock::mbNo) != TFMessageBlock::mrYes)
                break;
        }
        // The file itself needs no copy onto itself; a copy that fails is reported and changes nothing.
        if (!itself &&
            !Failures::Reporting(
                [&] {
                    Template::SaveFile(target, [&](TStream& Stream) {
                        Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
                    });
                },
                FLanguage->GetMessage(1)))
            break;
        // This was determined before the copy, when it still told a new file from a replaced one;
        // checking again now would find the target in both cases.
        if (!exists) {
            AddUserChord(std::move(chord));
        } else if (!itself) {
            // The old entry goes first, otherwise the list would hold two chords for one file. The
            // replacement goes to the front like a new chord.
            RemoveUserChord(chord->FileName);
            AddUserChord(std::move(chord));
        } else {
            // The source is already the library's own file, so the chord is added only if the list
            // lacks it; a listed one keeps its place and its object.
            bool listed = false;
            for (const auto& c : UserChords) listed = listed || AnsiSameText(c->FileName, chord->FileName);
            if (!listed) AddUserChord(std::move(chord));
        }
        // Also set for a chord that was already listed, so importing it again counts as a success.
        taken = true;
    }
    return taken;
}
