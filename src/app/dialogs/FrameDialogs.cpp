/*
 * Runs the chord diagram dialog: a row of chord part buttons above a drawn chord name and a fret
 * editor. The chord's state is split: which parts are pressed lives in the buttons, while the
 * chosen note, base, variants and alterations live in FParts, and ButtonParts merges both. A click
 * or a popup choice leads to RebuildChordName, which encodes that merged state and draws it.
 * ChordCode is the stored result: SetChordCode fills it and loads the buttons from it, and
 * BBSaveClick rewrites it. TakeFrame then copies the chord, string marks and frets into a frame,
 * so it belongs after the dialog was accepted.
 */
#include "dialogs/FrameDialogs.h"
#include "libraries/Guitars.h"

#include "controls/ECCharButton.h"
#include "libraries/Chord.h"
#include "libraries/ECChordEditor.h"
#include "palettes/ChordChoosers.h"
#include "platform/SymbolFont.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/ProgramServices.h"

#include <QPushButton>

#include <algorithm>

namespace {

// The key under which the window's bounds are both read and kept; the two calls must use the same
// one.
const char* const Section = "FrameEditor";
const char NoteLetters[] = "CDEFGAB";
// The order is shared: index i here is also index i of CBChordAdd and of the Add and Alteration
// arrays in FParts.
const int Degrees[] = {5, 7, 9, 11, 13};

// The letter for a note step 0 .. 6, taken from the program's own naming when the services exist
// and from NoteLetters otherwise. A step out of range falls back to 0, so 7 or -1 shows the same
// letter as 0, and the index stays inside both tables.
std::string LetterCaption(int Value)
{
    if (Value < 0 || Value > 6) Value = 0;
    if (ProgramServices()) return std::string(1, ProgramServices()->NaturalNoteLetters()[static_cast<size_t>(Value)]);
    return std::string(1, NoteLetters[Value]);
}

// Group 0 is for buttons that only act. With any other group the button may also be released,
// leaving its whole group up, so a chord can have neither sharp nor flat. Drop adds a 12 pixel
// arrow part, whose press arrives through OnButtonClick rather than the click handler.
TECCharButton* PartButton(QWidget* Parent, const char* Name, const QString& Caption, const QString& Hint, int Group,
                          QRect Place, bool Drop = false)
{
    auto* button = new TECCharButton(Parent);
    button->setObjectName(Name);
    button->SetCaption(Caption);
    button->setToolTip(Hint);
    button->SetGroupIndex(Group);
    button->SetAllowAllUp(Group != 0);
    if (Drop) button->SetDropWidth(12);
    button->setGeometry(Place);
    return button;
}

// The sharp (66) or flat (64) of the symbol font.
void SymbolFace(TECCharButton* Button, int Symbol)
{
    TFont font;
    font.Name = SymbolFont::SymbolsFamily;
    font.SetSize(16);
    Button->SetParentFont(false);
    Button->SetFont(font);
    Button->SetByte(Symbol);
    Button->SetPosX(8);
    Button->SetPosY(-14);
}

} // namespace

// ---- TFFrameEditor ----

TFFrameEditor::TFFrameEditor(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FFrameEditor");
    setWindowTitle("Diagram");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The controls are placed on the client widget SkinForm returns, not on the dialog. The size
    // is fixed only afterwards, so that it takes in what SkinForm did to the window.
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 283, 353, &FDesigner);
    setFixedSize(size());

    CBChordNote = PartButton(client, "CBChordNote", "C", "Note <N>", 0, {4, 4, 40, 22}, true);
    CBChordBase = PartButton(client, "CBChordBase", "5", "Base <M>", 0, {46, 4, 40, 22}, true);
    CBChordDiesis = PartButton(client, "CBChordDiesis", "", "Sharp (Diesis) <D>", 2, {88, 4, 22, 22});
    CBChordBemol = PartButton(client, "CBChordBemol", "", "Flat (Bemol) <B>", 2, {112, 4, 22, 22});
    CBChordMinor = PartButton(client, "CBChordMinor", "min", "Minor (Minore) <I>", 3, {138, 4, 34, 22});
    CBChordMajor = PartButton(client, "CBChordMajor", "maj", "Major (Maggiore) <J>", 3, {174, 4, 34, 22});
    CBChordSus = PartButton(client, "CBChordSus", "sus", "Sus <S>", 3, {210, 4, 34, 22});
    CBChordOmit = PartButton(client, "CBChordOmit", "omit3", "Omit <O>", 3, {246, 4, 34, 22});
    // One button per degree, each with a group of its own (5 .. 9), so additions combine freely.
    // For i = 1: degree 9, name CBChordAdd9, caption "+9", group 6, left edge 4 + 50 = 54. The
    // handler captures i by value, since the loop variable is gone when it runs.
    for (int i = 0; i < 5; ++i) {
        const QString name = QString("CBChordAdd%1").arg(Degrees[i]);
        CBChordAdd[static_cast<size_t>(i)] =
            PartButton(client, name.toLatin1().constData(), QString("+%1").arg(Degrees[i]),
                       QString("%1 stave").arg(Degrees[i]), 5 + i, {4 + i * 50, 30, 48, 22}, true);
        CBChordAdd[static_cast<size_t>(i)]->OnButtonClick = [this, i](TObject*) { CBChordAddButtonClick(i); };
    }
    CBChordNote1 = PartButton(client, "CBChordNote1", "C", "Note", 15, {4, 56, 40, 22}, true);
    CBChordDiesis1 = PartButton(client, "CBChordDiesis1", "", "Sharp (Diesis)", 16, {46, 56, 22, 22});
    CBChordBemol1 = PartButton(client, "CBChordBemol1", "", "Flat (Bemol)", 16, {70, 56, 22, 22});
    SymbolFace(CBChordDiesis, 66);
    SymbolFace(CBChordBemol, 64);
    SymbolFace(CBChordDiesis1, 66);
    SymbolFace(CBChordBemol1, 64);
    for (TECCharButton* b : {CBChordNote, CBChordBase, CBChordDiesis, CBChordBemol, CBChordMinor, CBChordMajor,
                             CBChordSus, CBChordOmit, CBChordNote1, CBChordDiesis1, CBChordBemol1})
        b->SetOnClick([this](TObject*) { RebuildChordName(); });
    for (TECCharButton* b : CBChordAdd) b->SetOnClick([this](TObject*) { RebuildChordName(); });
    CBChordNote->OnButtonClick = [this](TObject*) { CBChordNoteButtonClick(); };
    CBChordBase->OnButtonClick = [this](TObject*) { CBChordBaseButtonClick(); };
    CBChordNote1->OnButtonClick = [this](TObject*) { CBChordNote1ButtonClick(); };

    CEChord = new TECChordEditor(client);
    CEChord->setObjectName("CEChord");
    CEChord->setGeometry(96, 56, 183, 44);
    // Disabled, as it only displays the name built from the buttons and takes no input.
    CEChord->setEnabled(false);

    FEFrame = new TECFrameEditor(client);
    FEFrame->setObjectName("FEFrame");
    FEFrame->setGeometry(4, 104, 275, 212);
    SetupFrameEditor(FEFrame);

    BBSave = new QPushButton("Ok", client);
    BBSave->setObjectName("BBSave");
    BBSave->setGeometry(122, 322, 75, 25);
    BBSave->setDefault(true);
    connect(BBSave, &QPushButton::clicked, this, &TFFrameEditor::BBSaveClick);
    BBCancel = new QPushButton("Cancel", client);
    BBCancel->setObjectName("BBCancel");
    BBCancel->setGeometry(204, 322, 75, 25);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormPlace::ReadBounds(this, Section, false);
    FormPlace::KeepBounds(this, Section);
    // Draws the name for the initial button state. It reads the part buttons and writes to
    // CEChord, so it has to come after all of them are created.
    RebuildChordName();
    FEFrame->SetOrientation(ProgramFrameOrientation());
}

// The mark starts zeroed, so nothing undefined is packed should the editor leave it unfilled.
int32_t TFFrameEditor::GetStringMark(int Index) const
{
    Guitars::TStringMark mark{};
    FEFrame->GetStringMark(Index, mark);
    return PackStringMark(mark);
}

// Unpacks three bytes, lowest first: 0x030201 becomes the fields 1, 2, 3. The top byte is ignored.
void TFFrameEditor::SetStringMark(int Index, int32_t Packed)
{
    FEFrame->SetStringMark(
        Index, {static_cast<uint8_t>(Packed), static_cast<uint8_t>(Packed >> 8), static_cast<uint8_t>(Packed >> 16)});
}

// Starts from a copy of FParts for the values no button holds (root, base, variants, alterations,
// bass), then overwrites the pressed flags from the buttons. The flags in FParts itself may be
// stale after a click, so read them through here.
TFrameChordParts TFFrameEditor::ButtonParts() const
{
    TFrameChordParts parts = FParts;
    parts.Flat = CBChordBemol->Down();
    parts.Sharp = CBChordDiesis->Down();
    parts.Minor = CBChordMinor->Down();
    parts.Major = CBChordMajor->Down();
    parts.Sus = CBChordSus->Down();
    parts.Omit = CBChordOmit->Down();
    for (size_t i = 0; i < 5; ++i) parts.Add[i] = CBChordAdd[i]->Down();
    parts.BassDown = CBChordNote1->Down();
    parts.BassFlat = CBChordBemol1->Down();
    parts.BassSharp = CBChordDiesis1->Down();
    return parts;
}

// Shows FParts on the buttons, pressed flags first, then captions. The additions and CBChordNote1
// need no second pass below, because each is alone in its group.
void TFFrameEditor::ApplyParts()
{
    CBChordBemol->SetDown(FParts.Flat);
    CBChordDiesis->SetDown(FParts.Sharp);
    CBChordMinor->SetDown(FParts.Minor);
    CBChordMajor->SetDown(FParts.Major);
    CBChordSus->SetDown(FParts.Sus);
    CBChordOmit->SetDown(FParts.Omit);
    for (size_t i = 0; i < 5; ++i) CBChordAdd[i]->SetDown(FParts.Add[i]);
    CBChordNote1->SetDown(FParts.BassDown);
    CBChordBemol1->SetDown(FParts.BassFlat);
    CBChordDiesis1->SetDown(FParts.BassSharp);
    // A group's last button down stays down while raising the others.
    for (auto [button, down] : {std::pair{CBChordBemol, FParts.Flat},
                                {CBChordDiesis, FParts.Sharp},
                                {CBChordMinor, FParts.Minor},
                                {CBChordMajor, FParts.Major},
                                {CBChordSus, FParts.Sus},
                                {CBChordOmit, FParts.Omit},
                                {CBChordBemol1, FParts.BassFlat},
                                {CBChordDiesis1, FParts.BassSharp}})
        if (down) button->SetDown(true);
    CBChordNote->SetCaption(QString::fromStdString(LetterCaption(FParts.Root)));
    CBChordBase->SetCaption(QString::fromStdString(TFrameChordParts::BaseCaption(FParts.Base)));
    CBChordSus->SetCaption(QString::fromStdString(TFrameChordParts::SusCaption(FParts.SusVariant)));
    CBChordOmit->SetCaption(QString::fromStdString(TFrameChordParts::OmitCaption(FParts.OmitVariant)));
    CBChordNote1->SetCaption(QString::fromStdString(LetterCaption(FParts.Bass)));
}

std::vector<uint8_t> TFFrameEditor::BuildChordCode() const { return ButtonParts().BuildChordCode(); }

// Decodes the ChordCode field, which must be set beforehand. FParts is first refreshed from the
// buttons, so anything the decoding leaves untouched keeps what is shown now.
void TFFrameEditor::LoadChordCode()
{
    FParts = ButtonParts();
    FParts.LoadChordCode(ChordCode);
    ApplyParts();
}

// Changes the parts and buttons only; ChordCode stays as it was, and a caller wanting the name
// redrawn calls RebuildChordName.
void TFFrameEditor::ClearChordButtons()
{
    FParts = ButtonParts();
    FParts.ClearChordButtons();
    ApplyParts();
}

void TFFrameEditor::SetChordCode(const std::vector<uint8_t>& Code)
{
    // The first two bytes are counts of what follows them, so the code's length is their sum plus
    // 2. With counts 3 and 1 in a 10 byte buffer, 6 bytes are kept; a buffer shorter than its
    // counts claim is kept whole. Below 2 bytes there are no counts to read.
    const size_t length = Code.size() < 2 ? Code.size() : std::min(Code.size(), size_t{Code[0]} + Code[1] + 2);
    ChordCode.assign(Code.begin(), Code.begin() + static_cast<std::ptrdiff_t>(length));
    LoadChordCode();
    RebuildChordName();
}

void TFFrameEditor::RebuildChordName()
{
    const std::vector<uint8_t> code = BuildChordCode();
    std::vector<TCvChordRecord> tokens;
    // Only a pointer is passed, with no size, so the code must carry valid counts in its first
    // bytes.
    Chord::ChordCodeToTokens(code.data(), tokens);
    CEChord->ClearTokens();
    CEChord->SetTokens(tokens);
    CEChord->update();
}

void TFFrameEditor::CaptionAdditions()
{
    for (int i = 0; i < 5; ++i)
        CBChordAdd[static_cast<size_t>(i)]->SetCaption(QString::fromStdString(FParts.AdditionCaption(i)));
}

// Like the setters below, updates FParts and the caption but not the drawn name; the popup
// handlers call RebuildChordName after it.
void TFFrameEditor::SetRoot(int Value)
{
    if (Value == FParts.Root) return;
    FParts.Root = static_cast<uint8_t>(Value);
    CBChordNote->SetCaption(QString::fromStdString(LetterCaption(Value)));
}

void TFFrameEditor::SetBase(int Value)
{
    if (Value == FParts.Base) return;
    FParts.Base = static_cast<uint8_t>(Value);
    CBChordBase->SetCaption(QString::fromStdString(TFrameChordParts::BaseCaption(Value)));
}

void TFFrameEditor::SetSus(int Value)
{
    if (Value == FParts.SusVariant) return;
    FParts.SusVariant = static_cast<uint8_t>(Value);
    CBChordSus->SetCaption(QString::fromStdString(TFrameChordParts::SusCaption(Value)));
}

void TFFrameEditor::SetOmit(int Value)
{
    if (Value == FParts.OmitVariant) return;
    FParts.OmitVariant = static_cast<uint8_t>(Value);
    CBChordOmit->SetCaption(QString::fromStdString(TFrameChordParts::OmitCaption(Value)));
}

void TFFrameEditor::SetBass(int Value)
{
    if (Value == FParts.Bass) return;
    FParts.Bass = static_cast<uint8_t>(Value);
    CBChordNote1->SetCaption(QString::fromStdString(LetterCaption(Value)));
}

// The popup is shown without blocking, so the choice comes back later through OnChoose. The
// current note is set before the handler is attached, so presetting it cannot count as a choice.
void TFFrameEditor::CBChordNoteButtonClick()
{
    auto* chooser = new TFChooseChordNote(this);
    BrevantInterface::PlacePopupUnder(CBChordNote, chooser);
    chooser->SetNote(FParts.Root);
    chooser->OnChoose = [this](TObject* Sender) {
        SetRoot(static_cast<TFChooseChordNote*>(Sender)->GetNote());
        RebuildChordName();
    };
    chooser->show();
}

void TFFrameEditor::CBChordNote1ButtonClick()
{
    auto* chooser = new TFChooseChordNote(this);
    BrevantInterface::PlacePopupUnder(CBChordNote1, chooser);
    chooser->SetNote(FParts.Bass);
    chooser->OnChoose = [this](TObject* Sender) {
        SetBass(static_cast<TFChooseChordNote*>(Sender)->GetNote());
        RebuildChordName();
    };
    chooser->show();
}

void TFFrameEditor::CBChordBaseButtonClick()
{
    auto* chooser = new TFChooseChordBase(this);
    BrevantInterface::PlacePopupUnder(CBChordBase, chooser);
    chooser->SetBase(FParts.Base);
    chooser->OnChoose = [this](TObject* Sender) {
        SetBase(static_cast<TFChooseChordBase*>(Sender)->GetBase());
        RebuildChordName();
    };
    chooser->show();
}

void TFFrameEditor::CBChordAddButtonClick(int Index)
{
    auto* chooser = new TFChooseChordAdd(this);
    BrevantInterface::PlacePopupUnder(CBChordAdd[static_cast<size_t>(Index)], chooser);
    chooser->SetStyle(255);
    chooser->SetAlteration(FParts.Alteration[static_cast<size_t>(Index)]);
    chooser->SetDegree(Degrees[Index]);
    chooser->OnChoose = [this](TObject* Sender) {
        auto* popup = static_cast<TFChooseChordAdd*>(Sender);
        // The target is looked up by the degree the popup reports, not by Index: degree 9 writes
        // Alteration[1]. A degree outside the table changes nothing.
        for (size_t i = 0; i < 5; ++i)
            if (Degrees[i] == popup->Degree()) FParts.Alteration[i] = static_cast<uint8_t>(popup->GetAlteration());
        CaptionAdditions();
        RebuildChordName();
    };
    chooser->show();
}

void TFFrameEditor::BBSaveClick()
{
    // Apart from SetChordCode, the only place that writes ChordCode; cancelling therefore leaves
    // the code that was loaded.
    ChordCode = BuildChordCode();
    accept();
}

namespace FrameDialogs {

void TakeFrame(Guitars::TCvFrame& Frame, const TFFrameEditor& Editor, int StringCount)
{
    const std::vector<uint8_t>& code = Editor.ChordCode;
    // The frame gets at least the two count bytes, even for an empty code. The copy below is
    // bounded by the source too, so a short code is not read past its end.
    const size_t size = code.size() < 2 ? 2 : std::min(code.size(), size_t{code[0]} + code[1] + 2);
    // Must precede the copy, which writes into the frame's own buffer and needs room for size
    // bytes.
    Frame.SetChordSize(size);
    std::copy(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(std::min(size, code.size())),
              Frame.ChordCode().begin());
    for (int i = 0; i < StringCount; ++i) Frame.SetStringMark(i, Editor.GetStringMark(i));
    Frame.SetStartFret(Editor.StartFret());
    // The row count is set before the flags, so the rows exist when their flags are written.
    Frame.SetFretRowCount(Editor.UsedFretCount());
    for (int r = 0; r < Editor.UsedFretCount(); ++r) Frame.SetFretFlag(r, Editor.GetFretFlag(r));
}

} // namespace FrameDialogs
