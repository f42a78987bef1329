/*
 * Edits guitar descriptions in place: a changed control writes straight into the selected
 * description, so closing the dialog has no separate apply step. The palette behind FGuitar owns
 * the descriptions, while the rows of the two lists carry plain pointers to guitars and chord
 * frames that Guitar() and Frame() read back. Selecting a guitar runs ShowGuitar, which loads the
 * controls with FShowing set, so that rename and tuning handlers ignore changes made by the
 * program. The pitch names must be filled before a tuning is shown, because they serve both as
 * cell texts and as the table that turns a text back into a pitch. Chord frames are edited in a
 * separate modal dialog and copied back after OK.
 */
#include "dialogs/GuitarList.h"

#include "controls/ECFormLanguage.h"
#include "controls/ECStringGrid.h"
#include "controls/SpeedButton.h"
#include "dialogs/FrameDialogs.h"
#include "libraries/Chord.h"
#include "libraries/DialogServices.h"
#include "libraries/DialogText.h"
#include "libraries/Guitars.h"
#include "libraries/Transports.h"
#include "palettes/ChooseTembr.h"
#include "palettes/GetName.h"
#include "palettes/Guitar.h"
#include "platform/CaseFold.h"
#include "platform/Text.h"
#include "score/ui/ChoosePitch.h"
#include "score/ui/MidiNames.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"
#include "services/ProgramServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

namespace {

// Stands in when no program services are present. The index is the pitch modulo 12, so C has to
// come first: pitch 69 gives 9, which is "A".
const char* const DefaultNoteNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

// Names are kept in the ANSI code page and Qt wants Unicode. The language messages skip this step,
// as they go to Qt as UTF-8 directly.
QString FromAnsi(const std::string& Text) { return QString::fromStdString(Text::AnsiToUtf8(Text)); }

// A label as wide as the field under it, room for its text in every language.
QLabel* Caption(QWidget* Parent, const char* Name, const QString& Text, int X, int Y, int Width)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    label->move(X, Y);
    // Sizing to the text first yields the right height for the font; the resize then replaces just
    // the width.
    label->adjustSize();
    label->resize(Width, label->height());
    return label;
}

// The pointers are borrowed from the palette, so the list is good until a guitar is removed.
// Without a palette it is empty, which lets callers loop without a check of their own.
std::vector<TCvGuitarDescription*> GuitarList()
{
    std::vector<TCvGuitarDescription*> list;
    if (FGuitar)
        for (const auto& g : FGuitar->Guitars) list.push_back(g.get());
    return list;
}

// Builds a two-column grid: a read-only string number, and a pitch with a drop-down list and a
// "..." button. Both tuning grids come from here, so that FillGrid and the handlers can treat them
// alike.
TECStringGrid* TuningGrid(QWidget* Parent, QRect Place)
{
    auto* grid = new TECStringGrid(Parent);
    grid->SetColCount(2);
    grid->SetFixedCols(1);
    grid->SetFixedRows(0);
    grid->SetDefaultRowHeight(18);
    grid->SetColWidths(0, 30);
    // Takes what the 30-pixel number column leaves, less 6 pixels: a grid 148 wide gets a pitch
    // column of 112.
    grid->SetColWidths(1, Place.width() - 36);
    grid->SetOptions(goDefaultOptions | goEditing);
    TECStringColumn* number = grid->Columns().Add();
    number->SetEditStyle(ECStringGrid::esReadOnly);
    TECStringColumn* pitch = grid->Columns().Add();
    pitch->SetEditStyle(ECStringGrid::esChooseEllipsis);
    grid->setGeometry(Place);
    return grid;
}

} // namespace

TFGuitarList::TFGuitarList(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FGuitarList");
    setWindowTitle("Guitar list");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 518, 355);
    FormPlace::ReadBounds(this, "FGuitarList", true);
    FormPlace::KeepBounds(this, "FGuitarList");
    FLGuitarList = new TECFormLanguage(this);
    FLGuitarList->setObjectName("FLGuitarList");
    FLGuitarList->SetLanguage("ENU");

    Caption(client, "LGuitars", "Guitars", 8, 4, 142);
    LVGuitars = new QTreeWidget(client);
    LVGuitars->setObjectName("LVGuitars");
    LVGuitars->setHeaderLabels({"Guitars"});
    LVGuitars->setRootIsDecorated(false);
    LVGuitars->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    LVGuitars->setGeometry(8, 20, 142, 292);

    Caption(client, "LStringCount", "String count", 158, 4, 80);
    EStringCount = new QLineEdit(client);
    EStringCount->setGeometry(158, 20, 50, 22);
    UDStringCount = new TUpDown(client);
    UDStringCount->setGeometry(208, 20, 16, 22);
    UDStringCount->Min = 3;
    UDStringCount->Max = 24;
    Caption(client, "LFretCount", "Fret count", 240, 4, 80);
    EFretCount = new QLineEdit(client);
    EFretCount->setGeometry(240, 20, 50, 22);
    UDFretCount = new TUpDown(client);
    UDFretCount->setGeometry(290, 20, 16, 22);
    UDFretCount->Min = 3;
    UDFretCount->Max = 48;
    // The two counts differ just in their widgets and in the method that stores the value, so one
    // loop wires both.
    for (auto [edit, upDown, changed] : {std::tuple{EStringCount, UDStringCount, &TFGuitarList::StringCountChanged},
                                         {EFretCount, UDFretCount, &TFGuitarList::FretCountChanged}}) {
        // The loop variables are structured bindings, copied by init capture so that the handlers
        // keep their own pointers after the loop ends.
        upDown->OnClick = [this, edit = edit, upDown = upDown, changed = changed](TObject*, TUpDown::TUDBtnType) {
            edit->setText(QString::number(upDown->Position()));
            (this->*changed)(upDown->Position());
        };
        connect(edit, &QLineEdit::editingFinished, this, [this, edit = edit, upDown = upDown, changed = changed] {
            bool ok = false;
            const int v = edit->text().toInt(&ok);
            // A number out of range is pulled to the nearest limit, so 30 strings become 24. Text
            // that isn't a number leaves the position alone, and the next line puts the old value
            // back in the field.
            if (ok) upDown->SetPosition(std::clamp(v, upDown->Min, upDown->Max));
            edit->setText(QString::number(upDown->Position()));
            if (ok) (this->*changed)(upDown->Position());
        });
    }

    Caption(client, "LInstrument", "Timbre", 158, 48, 148);
    EInstrument = new QLineEdit(client);
    EInstrument->setReadOnly(true);
    EInstrument->setGeometry(158, 64, 124, 22);
    SBInstrument = new TSpeedButton(client);
    SBInstrument->SetCaption("...");
    SBInstrument->setGeometry(284, 64, 22, 22);
    SBInstrument->OnClick = [this](TObject*) { SBInstrumentClick(); };

    Caption(client, "LTransport", "Transposition", 158, 92, 148);
    CBTransport = new QComboBox(client);
    CBTransport->setGeometry(158, 108, 148, 22);

    Caption(client, "LTuning", "Tuning", 158, 136, 148);
    SGTuning = TuningGrid(client, {158, 152, 148, 160});
    SGTuning->setObjectName("SGTuning");
    CBDouble = new QCheckBox("Second pair", client);
    CBDouble->setObjectName("CBDouble");
    CBDouble->setGeometry(326, 134, 120, 18);
    connect(CBDouble, &QCheckBox::clicked, this, &TFGuitarList::CBDoubleClick);
    SGSTuning = TuningGrid(client, {326, 152, 148, 160});
    SGSTuning->setObjectName("SGSTuning");
    for (TECStringGrid* grid : {SGTuning, SGSTuning}) {
        // The grid is captured with the handler because TuningChanged and PitchButtonClick tell
        // the first tuning from the second by comparing grid pointers.
        grid->OnChangeData = [this, grid](TObject*) { TuningChanged(grid); };
        grid->OnEditButtonClick = [this, grid](TObject*) { PitchButtonClick(grid); };
    }

    Caption(client, "LChords", "Chords", 326, 4, 160);
    LVChords = new QTreeWidget(client);
    LVChords->setObjectName("LVChords");
    LVChords->setHeaderHidden(true);
    LVChords->setRootIsDecorated(false);
    LVChords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVChords->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVChords->setGeometry(326, 20, 160, 108);
    // Button is the address of the member pointer, so that the loop below can both create the
    // button and store it in its member.
    struct {
        TSpeedButton** Button;
        const char* Name;
        const char* Caption;
        const char* Hint;
        void (TFGuitarList::*Click)();
    } chordButtons[] = {{&SBAddChord, "SBAddChord", "+", "Add chord", &TFGuitarList::SBAddChordClick},
                        {&SBEditChord, "SBEditChord", "...", "Edit chord", &TFGuitarList::SBEditChordClick},
                        {&SBDeleteChord, "SBDeleteChord", "-", "Delete chord", &TFGuitarList::SBDeleteChordClick}};
    int top = 20;
    for (const auto& b : chordButtons) {
        auto* button = new TSpeedButton(client);
        button->setObjectName(b.Name);
        button->SetCaption(b.Caption);
        button->setToolTip(b.Hint);
        button->setGeometry(490, top, 22, 22);
        button->OnClick = [this, click = b.Click](TObject*) { (this->*click)(); };
        *b.Button = button;
        // Rows of 26 pixels put the three buttons at 20, 46 and 72.
        top += 26;
    }

    struct {
        QPushButton** Button;
        const char* Name;
        const char* Caption;
        int Left;
        void (TFGuitarList::*Click)();
    } buttons[] = {{&BBHelp, "BBHelp", "Help", 8, &TFGuitarList::BBHelpClick},
                   {&BBAdd, "BBAdd", "Add", 275, &TFGuitarList::BBAddClick},
                   {&BBDelete, "BBDelete", "Delete", 356, &TFGuitarList::BBDeleteClick},
                   {&BBClose, "BBClose", "Close", 437, nullptr}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.Caption, client);
        button->setObjectName(b.Name);
        button->setGeometry(b.Left, 322, 75, 25);
        // A null Click marks the button that just closes the dialog. It accepts, since the changes
        // are already in the guitars.
        if (b.Click)
            connect(button, &QPushButton::clicked, this, b.Click);
        else
            connect(button, &QPushButton::clicked, this, &QDialog::accept);
        *b.Button = button;
    }
    BBClose->setDefault(true);
    FLGuitarList->Translate();

    // Connected before the fill, so that selecting the first guitar in FillGuitars already runs
    // ShowGuitar.
    connect(LVGuitars, &QTreeWidget::currentItemChanged, this, [this] { ShowGuitar(); });
    connect(LVGuitars, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item) { GuitarRenamed(Item); });

    // Must precede FillGuitars: selecting a guitar fills the grids, and FillGrid indexes the pitch
    // names.
    FillPitchLists();
    FillGuitars();
    // ShowGuitar returns early without a guitar, so the empty state of the grids is set up here:
    // no rows, and the second grid hidden.
    if (!Guitar()) {
        FillGrid(SGTuning, false);
        FillGrid(SGSTuning, true);
        SGSTuning->hide();
    }
    // Item 0 stands for no transposition, which shifts the library by one: entry i is item i + 1.
    // ShowGuitar and CBTransportChange both count on this.
    CBTransport->addItem(QString::fromStdString(FLGuitarList->GetMessage(5)));
    CBTransport->setCurrentIndex(0);
    // Item 0 is the one text here that comes from the language messages, so a language change has
    // to replace it; the other items are names from the library.
    FLGuitarList->OnTranslated = [this] {
        CBTransport->setItemText(0, QString::fromStdString(FLGuitarList->GetMessage(5)));
    };
    const TCvTransports& transports = DialogServices::Transports();
    for (int i = 0; i < transports.Count(); ++i) CBTransport->addItem(FromAnsi(transports.Get(i)->Name));
    // The guitar was first shown while the transposition list was still empty, so it is shown
    // again now that its item can be selected.
    ShowGuitar();
    // The activated signal reports a user's choice, not setCurrentIndex, so ShowGuitar can set the
    // item without writing to the guitar.
    connect(CBTransport, &QComboBox::activated, this, [this] { CBTransportChange(); });
}

void TFGuitarList::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        BBHelpClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFGuitarList::FillPitchLists()
{
    // Rebuilds the table in which the position is the pitch: entry 60 is "5 C" and entry 69 is "5
    // A", with the default names. TuningChanged searches it by text and takes the first match, so
    // the texts have to differ from one another.
    FPitchNames.clear();
    for (int p = 0; p < 128; ++p) {
        const std::string name =
            ProgramServices() ? ProgramServices()->NoteNames()[static_cast<size_t>(p % 12)] : DefaultNoteNames[p % 12];
        FPitchNames.push_back(std::to_string(p / 12) + " " + name);
    }
    for (TECStringGrid* grid : {SGTuning, SGSTuning}) grid->ColumnOf(1)->SetDropDownList(FPitchNames);
}

void TFGuitarList::FillGuitars()
{
    // Setting flags and data on an item already in the tree emits itemChanged, which GuitarRenamed
    // would otherwise take for a rename.
    FShowing = true;
    LVGuitars->clear();
    for (TCvGuitarDescription* guitar : GuitarList()) {
        auto* item = new QTreeWidgetItem(LVGuitars, {FromAnsi(guitar->Name)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // The row carries the description itself rather than an index, so adding or removing other
        // guitars doesn't disturb it.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(guitar)));
    }
    FShowing = false;
    // Done after the flag is cleared. The change of the current item runs ShowGuitar, which sets
    // and clears the flag itself.
    if (LVGuitars->topLevelItemCount() > 0) LVGuitars->setCurrentItem(LVGuitars->topLevelItem(0));
}

// Reads the pointer stored by FillGuitars or BBAddClick. It is null without a current row, and the
// handlers test for that before they write.
TCvGuitarDescription* TFGuitarList::Guitar() const
{
    const QTreeWidgetItem* item = LVGuitars->currentItem();
    return item ? static_cast<TCvGuitarDescription*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

Guitars::TCvFrame* TFGuitarList::Frame() const
{
    const QTreeWidgetItem* item = LVChords->currentItem();
    return item ? static_cast<Guitars::TCvFrame*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

std::string TFGuitarList::FrameCaption(const Guitars::TCvFrame& Frame)
{
    // Bytes 0 and 1 are counts and the full code is their sum plus 2 bytes: counts of 3 and 1 make
    // 6. A shorter code is padded with zeros, a longer one keeps its length.
    std::vector<uint8_t> code = Frame.ChordCode();
    // The token maker reads the code's stated length: give it room.
    if (code.size() >= 2) code.resize(std::max(code.size(), size_t{code[0]} + code[1] + 2), 0);
    // A code without room for its two counts becomes one whose counts are zero, so that the reader
    // finds both bytes.
    if (code.size() < 2) code.resize(2, 0);
    std::vector<TCvChordRecord> tokens;
    CvElements::ChordCodeToTokens(code.data(), tokens);
    std::string caption;
    for (const TCvChordRecord& token : tokens) caption += token.Text;
    return caption;
}

void TFGuitarList::FillGrid(TECStringGrid* Grid, bool Second)
{
    const TCvGuitarDescription* guitar = Guitar();
    const int strings = guitar ? guitar->StringCount() : 0;
    // With no guitar the count is 0, which empties the grid and skips the loop, so the null
    // pointer isn't used.
    Grid->SetRowCount(strings);
    for (int r = 0; r < strings; ++r) {
        // Rows run against the string index, with the highest string on top: of 6 strings, row 0
        // is string 5 and is labelled "6", and row 5 is string 0, labelled "1".
        const int string = strings - r - 1;
        const int pitch = Second ? guitar->GetSecondTuning(string) : guitar->GetTuning(string);
        Grid->SetCells(0, r, std::to_string(strings - r));
        // The name table ends at 127, so a higher stored pitch shows as an empty cell instead of
        // indexing past the table.
        Grid->SetCells(1, r, pitch < 128 ? FPitchNames[static_cast<size_t>(pitch)] : "");
    }
}

// The row just points at the frame. Frame() returns this pointer, and the edit and delete handlers
// work on the frame through it.
QTreeWidgetItem* TFGuitarList::AddChordItem(Guitars::TCvFrame* Frame)
{
    auto* item = new QTreeWidgetItem(LVChords, {FromAnsi(FrameCaption(*Frame))});
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(Frame)));
    return item;
}

void TFGuitarList::ShowGuitar()
{
    TCvGuitarDescription* guitar = Guitar();
    // Without a guitar the controls keep their last contents; BBDeleteClick therefore clears the
    // chord list itself once the last guitar is gone.
    if (!guitar) return;
    // Holds off the rename and tuning handlers while the controls are loaded. The flag is a plain
    // bool, not a counter, so a caller that had set it finds it cleared afterwards.
    FShowing = true;
    UDStringCount->SetPosition(guitar->StringCount());
    // Taken from the up-down rather than from the guitar, so that the field and its arrows agree.
    EStringCount->setText(QString::number(UDStringCount->Position()));
    UDFretCount->SetPosition(guitar->FretCount());
    EFretCount->setText(QString::number(UDFretCount->Position()));
    CBDouble->setChecked(guitar->SecondPair());
    SGSTuning->setVisible(guitar->SecondPair());
    EInstrument->setText(QString::fromStdString(MidiNames::Program(guitar->Timbre())));
    FillGrid(SGTuning, false);
    FillGrid(SGSTuning, true);
    LVChords->clear();
    for (int i = 0; i < guitar->FrameCount(); ++i) AddChordItem(guitar->GetFrame(i));
    if (LVChords->topLevelItemCount() > 0 && !LVChords->currentItem())
        LVChords->setCurrentItem(LVChords->topLevelItem(0));
    // A guitar keeps offsets, not the name of a transposition, so the library entry is found by
    // comparing offsets. Entry 2 selects item 3, and an index of -1 lands on item 0, no
    // transposition.
    const int index =
        DialogServices::Transports().IndexOfOffsets(guitar->TransposeCount(), guitar->Transposition().data());
    CBTransport->setCurrentIndex(index + 1);
    FShowing = false;
}

void TFGuitarList::StringCountChanged(int Value)
{
    TCvGuitarDescription* guitar = Guitar();
    if (!guitar) return;
    guitar->SetStringCount(Value);
    // Both grids are rebuilt, as their rows depend on the count: going from 6 strings to 7 moves
    // string 0 from row 5 to row 6.
    FillGrid(SGTuning, false);
    FillGrid(SGSTuning, true);
}

void TFGuitarList::FretCountChanged(int Value)
{
    if (TCvGuitarDescription* guitar = Guitar()) guitar->SetFretCount(Value);
}

void TFGuitarList::TuningChanged(TECStringGrid* Grid)
{
    TCvGuitarDescription* guitar = Guitar();
    // FillGrid writes cells too; under FShowing those writes are not an edit.
    if (!guitar || FShowing) return;
    const int row = Grid->Row();
    // Reverses the row order of FillGrid: with 6 strings, row 0 is string 5. A row beyond the
    // strings comes out negative and is dropped.
    const int string = guitar->StringCount() - row - 1;
    if (string < 0) return;
    const std::string text = Grid->Cells(1, row);
    const auto it = std::find(FPitchNames.begin(), FPitchNames.end(), text);
    if (it == FPitchNames.end()) return; // not a pitch: the tuning stays until a pitch is given
    // The position in the table is the pitch, so "5 C" found at 60 stores 60.
    const auto pitch = static_cast<uint8_t>(it - FPitchNames.begin());
    if (Grid == SGTuning)
        guitar->SetTuning(string, pitch);
    else
        guitar->SetSecondTuning(string, pitch);
}

// Takes the pitch from the chooser for the first tuning. Unlike TuningChanged it gets a number, so
// it stores that and then writes the matching text into the cell.
void TFGuitarList::TuningChosen(int Row, int Pitch)
{
    TCvGuitarDescription* guitar = Guitar();
    // The range check covers both the cast to a byte and the index into the 128 names.
    if (!guitar || Pitch < 0 || Pitch > 127) return;
    // The row dates from the opening of the chooser, but the string count is read now. Should the
    // guitar have just 4 strings by then, row 5 gives -2 and the choice is dropped.
    const int string = guitar->StringCount() - Row - 1;
    if (string < 0) return;
    guitar->SetTuning(string, static_cast<uint8_t>(Pitch));
    SGTuning->SetCells(1, Row, FPitchNames[static_cast<size_t>(Pitch)]);
}

// The counterpart of TuningChosen for the second tuning, with the same limits and row order.
void TFGuitarList::SecondTuningChosen(int Row, int Pitch)
{
    TCvGuitarDescription* guitar = Guitar();
    if (!guitar || Pitch < 0 || Pitch > 127) return;
    const int string = guitar->StringCount() - Row - 1;
    if (string < 0) return;
    guitar->SetSecondTuning(string, static_cast<uint8_t>(Pitch));
    SGSTuning->SetCells(1, Row, FPitchNames[static_cast<size_t>(Pitch)]);
}

void TFGuitarList::PitchButtonClick(TECStringGrid* Grid)
{
    if (!Guitar()) return;
    const int row = Grid->Row();
    const std::string text = Grid->Cells(1, row);
    const auto it = std::find(FPitchNames.begin(), FPitchNames.end(), text);
    auto* chooser = new TFChoosePitch(this);
    // A cell text that is not in the table, such as an empty cell, opens the chooser at pitch 0.
    chooser->SetPitch(it == FPitchNames.end() ? 0 : static_cast<int>(it - FPitchNames.begin()));
    const TRect cell = Grid->CellRect(1, row);
    const QPoint corner = Grid->viewport()->mapToGlobal(QPoint(cell.Right, cell.Bottom));
    // Lines up the right edges of chooser and cell: with the corner at x 700 and a chooser 200
    // wide, it opens at 500, just below the cell.
    chooser->move(corner.x() - chooser->width(), corner.y());
    const bool second = Grid == SGSTuning;
    // The callback runs after this method has returned, so the row and the choice of grid are
    // copied. The dialog is the chooser's parent, which keeps "this" valid for it.
    chooser->OnChoose = [this, second, row](TObject*, uint8_t Pitch) {
        if (second)
            SecondTuningChosen(row, Pitch);
        else
            TuningChosen(row, Pitch);
    };
    chooser->show();
    chooser->activateWindow();
}

void TFGuitarList::CBDoubleClick()
{
    TCvGuitarDescription* guitar = Guitar();
    if (!guitar) return;
    // Runs for a user's click but not for the setChecked in ShowGuitar. The tuning values are not
    // touched here, just the pair setting and the grid's visibility.
    guitar->SetSecondPair(CBDouble->isChecked());
    SGSTuning->setVisible(CBDouble->isChecked());
}

void TFGuitarList::SBInstrumentClick()
{
    TCvGuitarDescription* guitar = Guitar();
    if (!guitar) return;
    TFChooseTembr chooser(this);
    chooser.SetProgram(guitar->Timbre());
    chooser.ShowNoneItem(false);
    if (chooser.exec() != QDialog::Accepted) return;
    const int program = chooser.GetProgram();
    // The timbre is stored as a byte and shown by its program name; a result outside 0 to 127
    // leaves the old one in place, as Cancel does.
    if (program < 0 || program > 127) return;
    guitar->SetTimbre(static_cast<uint8_t>(program));
    EInstrument->setText(QString::fromStdString(MidiNames::Program(program)));
}

void TFGuitarList::CBTransportChange()
{
    TCvGuitarDescription* guitar = Guitar();
    if (!guitar) return;
    const int index = CBTransport->currentIndex();
    // Undoes the shift made by item 0: item 3 is library entry 2. Item 0, or no item, leaves entry
    // null, and the guitar then gets an empty transposition.
    const TCvTransportDescription* entry = index > 0 ? DialogServices::Transports().Get(index - 1) : nullptr;
    if (entry)
        guitar->SetTransposition(entry->EntryCount(), entry->Entries().data());
    else
        guitar->SetTransposition(0, nullptr);
}

void TFGuitarList::GuitarRenamed(QTreeWidgetItem* Item)
{
    // The tree reports each change of an item, including those made by code, so the flag decides
    // whether this is a user's rename.
    if (FShowing || !Item) return;
    auto* guitar = static_cast<TCvGuitarDescription*>(Item->data(0, Qt::UserRole).value<void*>());
    // Only the displayed name changes; the guitar keeps its FileName.
    if (guitar) guitar->Name = Text::Utf8ToAnsi(Item->text(0).toStdString());
}

bool TFGuitarList::CheckName(TFGetName* Sender)
{
    // Trimmed, so that blanks alone count as empty, and converted to ANSI to be compared with the
    // stored names in their own encoding.
    const std::string name = Text::Utf8ToAnsi(Sender->EName->text().trimmed().toStdString());
    if (name.empty()) {
        MessageBlock::ShowMessageBlock(FLGuitarList->GetMessage(6), FLGuitarList->GetMessage(0), 0, nullptr, nullptr,
                                       TFMessageBlock::mbOk);
        return false;
    }
    // Letter case is ignored: with "Bass" in the list, "bass" is refused. The false result tells
    // the name dialog that the name won't do.
    for (const TCvGuitarDescription* guitar : GuitarList())
        if (AnsiSameText(guitar->Name, name)) {
            MessageBlock::ShowMessageBlock(FLGuitarList->GetMessage(6),
                                           DialogText::Format(FLGuitarList->GetMessage(1), Text::AnsiToUtf8(name)), 0,
                                           nullptr, nullptr, TFMessageBlock::mbOk);
            return false;
        }
    return true;
}

std::string TFGuitarList::NewFileName(const std::string& Name) const
{
    std::string base = Name;
    // A separator in the name would point into another folder, so "a/b" becomes "a_b".
    for (char& c : base)
        if (c == '/' || c == '\\') c = '_';
    // A name is taken if another guitar in the list claims it, even one with no file on disk yet,
    // or if such a file exists. Both sides go through PathFor, so that they are compared in the
    // same form.
    auto used = [](const std::string& FileName) {
        const std::string file = Template::PathFor(FileName, Template::GuitarFile.Extension);
        for (const TCvGuitarDescription* guitar : GuitarList())
            if (AnsiSameText(Template::PathFor(guitar->FileName, Template::GuitarFile.Extension), file)) return true;
        // With an error code, exists reports failure instead of throwing; a path that can't be
        // examined then counts as unused.
        std::error_code error;
        return std::filesystem::exists(file, error);
    };
    std::string name = base + Template::GuitarFile.Extension;
    // Numbering starts at 2 and stops at the first free name: the plain name, then the name with
    // 2, then with 3.
    for (int n = 2; used(name); ++n) name = base + std::to_string(n) + Template::GuitarFile.Extension;
    return name;
}

void TFGuitarList::BBAddClick()
{
    if (!FGuitar) return;
    TFGetName dialog(this);
    dialog.OnCheck = [this](TFGetName* Sender) { return CheckName(Sender); };
    if (dialog.exec() != QDialog::Accepted) return;
    auto guitar = std::make_unique<TCvGuitarDescription>();
    const std::string typed = dialog.EName->text().toStdString();
    guitar->Name = Text::Utf8ToAnsi(typed);
    // Chosen before the guitar joins the list, so that it isn't compared with itself.
    guitar->FileName = NewFileName(typed);
    // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
    TCvGuitarDescription* added = guitar.get();
    FGuitar->Guitars.push_back(std::move(guitar));
    FShowing = true;
    auto* item = new QTreeWidgetItem(LVGuitars, {QString::fromStdString(typed)});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(added)));
    FShowing = false;
    // Outside the guard: the new current row runs ShowGuitar, which loads the controls from the
    // fresh description.
    LVGuitars->setCurrentItem(item);
}

void TFGuitarList::BBDeleteClick()
{
    QTreeWidgetItem* item = LVGuitars->currentItem();
    TCvGuitarDescription* guitar = Guitar();
    if (!guitar || !FGuitar) return;
    if (MessageBlock::ShowMessageBlock(
            FLGuitarList->GetMessage(2), DialogText::Format(FLGuitarList->GetMessage(3), item->text(0).toStdString()),
            1, nullptr, nullptr, TFMessageBlock::mbYes | TFMessageBlock::mbNo) != TFMessageBlock::mrYes)
        return;
    // Read while the row still exists, as it decides which row is selected next.
    const int index = LVGuitars->indexOfTopLevelItem(item);
    // From here on neither the local pointer nor the one stored in the row may be used; the row
    // itself is still needed to remove it from the tree.
    Guitars::DeleteGuitar(FGuitar->Guitars, guitar);
    FShowing = true;
    delete item;
    FShowing = false;
    // The row above the deleted one is selected: 3 gives 2, while 0 stays at 0. With no guitar
    // left, the frames of the deleted one must leave the chord list, and ShowGuitar wouldn't do
    // that.
    if (LVGuitars->topLevelItemCount() > 0)
        LVGuitars->setCurrentItem(LVGuitars->topLevelItem(std::max(index - 1, 0)));
    else
        LVChords->clear();
}

void TFGuitarList::TakeFrame(Guitars::TCvFrame& Frame, const TFFrameEditor& Editor) const
{
    // Needs a selected guitar, because the result of Guitar() is used unchecked; both chord
    // handlers test it before they call.
    FrameDialogs::TakeFrame(Frame, Editor, Guitar()->StringCount());
}

void TFGuitarList::SBAddChordClick()
{
    TCvGuitarDescription* guitar = Guitar();
    if (!guitar) return;
    TFFrameEditor editor(this);
    editor.SetStringCount(guitar->StringCount());
    editor.SetFretCount(guitar->FretCount());
    // A new diagram starts from the guitar's own tuning, one mark for each string.
    for (int i = 0; i < guitar->StringCount(); ++i) editor.SetStringMark(i, guitar->GetTuning(i));
    if (editor.exec() != QDialog::Accepted) return;
    // The frame is created after OK, so that Cancel leaves no empty frame in the guitar.
    Guitars::TCvFrame* frame = guitar->AddFrame();
    TakeFrame(*frame, editor);
    LVChords->setCurrentItem(AddChordItem(frame));
}

void TFGuitarList::SBEditChordClick()
{
    TCvGuitarDescription* guitar = Guitar();
    Guitars::TCvFrame* frame = Frame();
    if (!guitar || !frame) return;
    TFFrameEditor editor(this);
    editor.SetStringCount(guitar->StringCount());
    editor.SetFretCount(guitar->FretCount());
    editor.SetStartFret(frame->StartFret());
    editor.SetChordCode(frame->ChordCode());
    editor.SetUsedFretCount(frame->FretRows());
    for (int r = 0; r < frame->FretRows(); ++r) editor.SetFretFlag(r, frame->GetFretFlag(r));
    for (int i = 0; i < guitar->StringCount(); ++i) {
        // Starts zeroed, so that its fields are defined before the frame fills them.
        Guitars::TStringMark mark{};
        frame->GetStringMark(i, mark);
        // Element 0 takes the guitar's present tuning in place of the one saved with the frame, so
        // that a frame made before a retuning opens with the current pitches.
        mark[0] = guitar->GetTuning(i);
        editor.SetStringMark(i, PackStringMark(mark));
    }
    if (editor.exec() != QDialog::Accepted) return;
    TakeFrame(*frame, editor);
    // The frame is another now: the library's users show it anew.
    Guitars::Notice().Tell(frame);
    // The frame was changed in place, so the row and its pointer stay and just the caption is
    // rebuilt from the new code.
    LVChords->currentItem()->setText(0, FromAnsi(FrameCaption(*frame)));
}

void TFGuitarList::SBDeleteChordClick()
{
    TCvGuitarDescription* guitar = Guitar();
    Guitars::TCvFrame* frame = Frame();
    if (!guitar || !frame) return;
    QTreeWidgetItem* item = LVChords->currentItem();
    if (MessageBlock::ShowMessageBlock(
            FLGuitarList->GetMessage(2), DialogText::Format(FLGuitarList->GetMessage(4), item->text(0).toStdString()),
            1, nullptr, nullptr, TFMessageBlock::mbYes | TFMessageBlock::mbNo) != TFMessageBlock::mrYes)
        return;
    // Both the index and the caption shown in the question need the row, so they are read before
    // it is deleted.
    const int index = LVChords->indexOfTopLevelItem(item);
    guitar->RemoveFrame(frame);
    delete item;
    const int count = LVChords->topLevelItemCount();
    // Selects the row above, but wraps at the top: deleting row 0 with 3 rows left selects row 2.
    // With none left Frame() is null, and editing or deleting a chord does nothing.
    if (count > 0) LVChords->setCurrentItem(LVChords->topLevelItem(index > 0 ? index - 1 : count - 1));
}

void TFGuitarList::BBHelpClick() { BrevantInterface::ShowHelpTopic("GuitarProp"); }
