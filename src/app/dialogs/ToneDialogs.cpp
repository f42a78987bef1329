/*
 * Lets the user edit a library of key signatures: a list dialog manages the stored ones, and a
 * second dialog edits one signature's two names and seven accidental slots. The list keeps its
 * rows in the same order as the library, so a row index doubles as a library index. Adding and
 * editing both open the editor on a copy of the accidentals and write back only when it is
 * accepted. Inside the editor, buttons, clicks and keys all change the same 14-byte block and
 * current slot, after which the staff widget is repainted from them. The staff widget holds no
 * music data and hands painting, clicks and keys back to its owner.
 */
#include "dialogs/ToneDialogs.h"

#include "controls/ECFormLanguage.h"
#include "dialogs/LibraryListDialog.h"
#include "libraries/DialogText.h"
#include "libraries/Tones.h"
#include "palettes/ButtonGlyphs.h"
#include "platform/Canvas.h"
#include "platform/qt/QtCanvas.h"
#include "platform/SymbolFont.h"
#include "platform/Text.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

// An entry packs three values into 16 bits: kind in the low byte, step in bits 8-11, octave in
// bits 12-15. For example 0x6203 is kind 3, step 2, octave 6. Kind 0 marks an empty slot, whatever
// step and octave it still carries.
int Kind(uint16_t Entry) { return Entry & 0xFF; }
int EntryStep(uint16_t Entry) { return (Entry >> 8) & 0x0F; }
int Octave(uint16_t Entry) { return Entry >> 12; }

// Draws with the canvas of a widget's paint event.
class TPaintPanel : public QWidget {
public:
    // Takes the drawing code as a callback, so a dialog can paint a child panel from its own state
    // without a widget subclass for each one. The callback runs at every paint, so whatever it
    // refers to must live as long as the panel.
    TPaintPanel(std::function<void(TCanvas&)> Paint, QWidget* AParent) : QWidget(AParent), FPaint(std::move(Paint)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        TQtCanvas canvas(&painter);
        FPaint(canvas);
    }

private:
    std::function<void(TCanvas&)> FPaint;
};

} // namespace

// ---- TToneSample ----

TToneSample::TToneSample(TFToneProperties* Owner, QWidget* AParent) : QWidget(AParent), FOwner(Owner)
{
    // Strong focus lets both Tab and a click reach the staff; without focus no key would arrive at
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void TToneSample::paintEvent(QPaintEvent*)
{
    // Painted on an image so that the cursor's XOR line has a raster to work on.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    {
        // The inner block ends the canvas's life before the finished image is copied to the
        // widget. The image is at least 1 by 1 because a QImage of zero size is null and cannot be
        // painted on.
        TQtCanvas canvas(&image);
        FOwner->PaintSample(canvas, hasFocus());
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void TToneSample::mousePressEvent(QMouseEvent* Event)
{
    setFocus(Qt::MouseFocusReason);
    // The position is relative to this widget, which is the coordinate system PaintSample draws
    // in, so SampleClick can invert its slot formula directly.
    FOwner->SampleClick(static_cast<int>(Event->position().x()));
}

void TToneSample::keyPressEvent(QKeyEvent* Event)
{
    // Keys the editor does not use go to the base class, which ignores them so that they travel on
    // to the dialog; Enter and Escape keep working while the staff has the focus.
    if (!FOwner->SampleKey(Event->key())) QWidget::keyPressEvent(Event);
}

// Gaining or losing the focus changes the colour of the slot cursor, so both events ask for a
// repaint.
void TToneSample::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    update();
}

void TToneSample::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    update();
}

// ---- TFToneProperties ----

TFToneProperties::TFToneProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FToneProperties");
    setWindowTitle("Key signature properties");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 250, 196);
    FLToneProperties = new TECFormLanguage(this);
    FLToneProperties->setObjectName("FLToneProperties");
    FLToneProperties->SetLanguage("ENU");

    auto label = [client](const char* Name, const char* Text, int X) {
        auto* l = new QLabel(Text, client);
        l->setObjectName(Name);
        l->setGeometry(X, 4, 113, 16);
    };
    label("LMajor", "Major", 8);
    EMajor = new QLineEdit(client);
    EMajor->setObjectName("EMajor");
    EMajor->setGeometry(8, 20, 113, 22);
    label("LMinor", "Minor", 129);
    EMinor = new QLineEdit(client);
    EMinor->setObjectName("EMinor");
    EMinor->setGeometry(129, 20, 113, 22);
    SPSample = new TToneSample(this, client);
    SPSample->setObjectName("SPSample");
    SPSample->setGeometry(8, 48, 234, 84);

    auto button = [&](const char* Name, const QString& Text, int X, int Y) {
        auto* b = new QPushButton(Text, client);
        b->setObjectName(Name);
        b->setGeometry(X, Y, 25, 25);
        // The buttons refuse the focus, so clicking one leaves it on the staff and the editor's
        // keys stay usable.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    CBLeft = button("CBLeft", QString::fromUtf8("\u25C0"), 8, 136);
    CBRight = button("CBRight", QString::fromUtf8("\u25B6"), 35, 136);
    CBUp = button("CBUp", QString::fromUtf8("\u25B2"), 62, 136);
    CBDown = button("CBDown", QString::fromUtf8("\u25BC"), 89, 136);
    CBMoveLeft = button("CBMoveLeft", QString::fromUtf8("\u21E4"), 116, 136);
    CBMoveRight = button("CBMoveRight", QString::fromUtf8("\u21E5"), 143, 136);
    connect(CBLeft, &QPushButton::clicked, this, [this] { SetSlot(FSlot - 1); });
    connect(CBRight, &QPushButton::clicked, this, [this] { SetSlot(FSlot + 1); });
    connect(CBUp, &QPushButton::clicked, this, [this] { MoveStep(1); });
    connect(CBDown, &QPushButton::clicked, this, [this] { MoveStep(-1); });
    connect(CBMoveLeft, &QPushButton::clicked, this, [this] { MoveSlot(-1); });
    connect(CBMoveRight, &QPushButton::clicked, this, [this] { MoveSlot(1); });
    // Ties each accidental button to its kind number. The kind also sets the place: 27 pixels
    // apart from x = 8, so kind 1 sits at 8 and kind 5 at 116.
    struct {
        QPushButton** Button;
        const char* Name;
        int Kind;
        const char* Caption;
    } kinds[] = {{&CBBemol, "CBBemol", 1, "♭"},
                 {&CBDoubleBemol, "CBDoubleBemol", 2, "♭♭"},
                 {&CBDiesis, "CBDiesis", 3, "♯"},
                 {&CBDoubleDiesis, "CBDoubleDiesis", 4, "x"},
                 {&CBBecarre, "CBBecarre", 5, "♮"}};
    for (const auto& k : kinds) {
        QPushButton* b = button(k.Name, QString::fromUtf8(k.Caption), 8 + 27 * (k.Kind - 1), 166);
        b->setCheckable(true);
        // Connected to clicked, which setChecked does not emit. UpdateButtons can therefore set
        // the check marks without running AccidentalClick and changing the entry. The kind is
        // captured by value because the table is gone once the constructor returns.
        connect(b, &QPushButton::clicked, this, [this, kind = k.Kind](bool Down) { AccidentalClick(kind, Down); });
        *k.Button = b;
    }
    BBOk = new QPushButton("&Ok", client);
    BBOk->setObjectName("BBOk");
    BBOk->setGeometry(167, 166, 75, 25);
    BBOk->setDefault(true);
    connect(BBOk, &QPushButton::clicked, this, &TFToneProperties::BBOkClick);
    FLToneProperties->Translate();
    // Has to follow the loop above, since it uses all five accidental buttons through KindButton.
    UpdateButtons();
    LibraryList::CentreOnScreen(this);
    FormPlace::ReadBounds(this, "TonePropertiesForm", false);
    FormPlace::KeepBounds(this, "TonePropertiesForm");
}

// Slot must be 0-6; it is not checked here. Each entry takes two bytes, low byte first, so slot 2
// is read from bytes 4 and 5. SetEntry writes the same layout.
uint16_t TFToneProperties::Entry(int Slot) const
{
    return static_cast<uint16_t>(FBlock[2 * Slot] | FBlock[2 * Slot + 1] << 8);
}

void TFToneProperties::SetEntry(int Slot, uint16_t Entry)
{
    FBlock[2 * Slot] = static_cast<uint8_t>(Entry & 0xFF);
    FBlock[2 * Slot + 1] = static_cast<uint8_t>(Entry >> 8);
}

// Replaces the whole block but leaves the current slot where it is, so the buttons must be set
// again for that slot's new kind.
void TFToneProperties::SetAccidentals(const TBlock& Block)
{
    FBlock = Block;
    UpdateButtons();
    SPSample->update();
}

void TFToneProperties::GetAccidentals(TBlock& Block) const { Block = FBlock; }

QPushButton* TFToneProperties::KindButton(int Kind) const
{
    switch (Kind) {
    case 1: return CBBemol;
    case 2: return CBDoubleBemol;
    case 3: return CBDiesis;
    case 4: return CBDoubleDiesis;
    case 5: return CBBecarre;
    default: return nullptr;
    }
}

// Checks the button of the current slot's kind and clears the others. An empty slot, kind 0,
// leaves all five unchecked.
void TFToneProperties::UpdateButtons()
{
    const int kind = Kind(Entry(FSlot));
    for (int k = 1; k <= 5; ++k) KindButton(k)->setChecked(k == kind);
}

void TFToneProperties::SetSlot(int Slot)
{
    // Callers may pass a slot outside the range, as the left and right buttons do at the ends; it
    // stops at 0 or 6.
    FSlot = std::clamp(Slot, 0, 6);
    UpdateButtons();
    SPSample->update();
}

// Three cases: releasing a button empties the slot, pressing another one on a filled slot changes
// only the kind, and pressing one on an empty slot also picks a place. The final UpdateButtons
// unchecks the button of the previous kind, as the buttons do not exclude each other.
void TFToneProperties::AccidentalClick(int Kind, bool Down)
{
    const uint16_t entry = Entry(FSlot);
    if (!Down) {
        // Step and octave stay in the emptied entry, but a later press does not reuse them: kind 0
        // leads to the search for a free step.
        SetEntry(FSlot,
                 ToneEntry::Make(0, static_cast<uint8_t>(EntryStep(entry)), static_cast<uint8_t>(Octave(entry))));
    } else if (::Kind(entry) != 0) {
        SetEntry(FSlot,
                 ToneEntry::Make(static_cast<uint8_t>(Kind), static_cast<uint8_t>(EntryStep(entry)),
                                 static_cast<uint8_t>(Octave(entry))));
    } else {
        // Finds the lowest step no other filled slot uses, so that a new accidental does not break
        // the rule BBOkClick checks. With steps 0, 1 and 3 taken, it gets step 2 in octave 6.
        int step = 0;
        for (; step < 7; ++step) {
            bool used = false;
            for (int s = 0; s < 7; ++s)
                if (s != FSlot && ::Kind(Entry(s)) != 0 && EntryStep(Entry(s)) == step) used = true;
            if (!used) break;
        }
        // Seven used steps cannot happen with the slot itself empty.
        SetEntry(FSlot, ToneEntry::Make(static_cast<uint8_t>(Kind), static_cast<uint8_t>(std::min(step, 6)), 6));
    }
    UpdateButtons();
    SPSample->update();
}

// Moves the accidental one staff place up or down; Delta is 1 or -1. Passing either end of the
// seven steps changes the octave: step 6 of octave 5 moved up becomes step 0 of octave 6. Empty
// slots have no place to move.
void TFToneProperties::MoveStep(int Delta)
{
    const uint16_t entry = Entry(FSlot);
    if (Kind(entry) == 0) return;
    int step = EntryStep(entry) + Delta, octave = Octave(entry);
    if (step > 6) {
        step = 0;
        ++octave;
    } else if (step < 0) {
        step = 6;
        --octave;
    }
    // The octave has four bits: the place stops at its ends instead of wrapping round.
    if (octave < 0 || octave > 15) return;
    SetEntry(
        FSlot,
        ToneEntry::Make(static_cast<uint8_t>(Kind(entry)), static_cast<uint8_t>(step), static_cast<uint8_t>(octave)));
    SPSample->update();
}

// Swaps the current entry with its neighbour, empty or not, and lets the cursor follow, so
// repeated presses carry the same accidental along. At the first or last slot an outward move does
// nothing.
void TFToneProperties::MoveSlot(int Delta)
{
    const int other = FSlot + Delta;
    if (other < 0 || other > 6) return;
    const uint16_t a = Entry(FSlot), b = Entry(other);
    SetEntry(FSlot, b);
    SetEntry(other, a);
    SetSlot(other);
}

// Gathers all complaints into one message and closes the dialog only when there are none. A name
// of blanks alone counts as empty.
void TFToneProperties::BBOkClick()
{
    std::string collected;
    auto collect = [&](int Message) {
        if (!collected.empty()) collected += "\n";
        collected += FLToneProperties->GetMessage(Message);
    };
    if (EMajor->text().trimmed().isEmpty()) collect(0);
    if (EMinor->text().trimmed().isEmpty()) collect(0);
    bool shared = false;
    // Compares every pair of filled slots by step alone. The octave does not count, so step 3 in
    // octave 5 and step 3 in octave 6 still clash.
    for (int a = 0; a < 7; ++a)
        for (int b = a + 1; b < 7; ++b)
            if (Kind(Entry(a)) != 0 && Kind(Entry(b)) != 0 && EntryStep(Entry(a)) == EntryStep(Entry(b))) shared = true;
    if (shared) collect(2);
    if (!collected.empty()) {
        MessageBlock::ShowMessageBlock(FLToneProperties->GetMessage(1), collected + "!", 0, nullptr, nullptr,
                                       TFMessageBlock::mbOk);
        return;
    }
    accept();
}

void TFToneProperties::PaintSample(TCanvas& Canvas, bool Focused) const
{
    const int w = SPSample->width(), h = SPSample->height();
    Canvas.SetBrushStyle(bsSolid);
    Canvas.SetBrushColor(clWhite);
    Canvas.SetPenStyle(psClear);
    // The extra pixel makes up for the outline that the clear pen does not draw, so the white
    // reaches the right and bottom edges.
    Canvas.Rectangle(0, 0, w + 1, h + 1);
    Canvas.SetPenStyle(psSolid);
    Canvas.SetPenWidth(1);
    Canvas.SetPenMode(pmCopy);
    Canvas.SetPenColor(clGray);
    Canvas.MoveTo(4, 30);
    Canvas.LineTo(4, 54);
    for (int y = 30; y <= 54; y += 6) {
        Canvas.MoveTo(4, y);
        Canvas.LineTo(w - 4, y);
    }
    Canvas.SetFontName(SymbolFont::SymbolsFamily);
    Canvas.SetFontSize(16);
    Canvas.SetFontStyle(0);
    Canvas.SetFontColor(clBlack);
    Canvas.SetTextAlign(taLeft | taBaseline);
    ProgramModule::TextOutQuality(Canvas, 4, 54, fqAntialiased, SymbolFont::SymbolText(34));
    for (int slot = 0; slot < 7; ++slot) {
        const uint16_t entry = Entry(slot);
        if (Kind(entry) == 0) continue;
        // Slots are 8 pixels apart from x = 24. Height falls by 3 per step and 21 per octave,
        // which is seven steps: octave 6, step 2 gives 165 - 126 - 6 = 33. Kinds 1-5 select
        // symbols 64-68.
        ProgramModule::TextOutQuality(Canvas, 24 + 8 * slot, 165 - 21 * Octave(entry) - 3 * EntryStep(entry),
                                      fqAntialiased, SymbolFont::SymbolText(63 + Kind(entry)));
    }
    // The slot cursor is drawn last and in XOR mode, so an accidental beneath it stays visible.
    // Its colour on screen is the inverse of the pen's over the white ground: yellow, used with
    // the focus, appears blue.
    Canvas.SetPenMode(pmXor);
    Canvas.SetPenWidth(2);
    Canvas.SetPenColor(Focused ? clYellow : clTeal);
    Canvas.MoveTo(27 + 8 * FSlot, 30);
    Canvas.LineTo(27 + 8 * FSlot, 54);
    // Puts the pen back to normal copying, so later drawing on this canvas is not XORed.
    Canvas.SetPenMode(pmCopy);
}

void TFToneProperties::SampleClick(int X)
{
    // Rounded toward zero, as the slot rule takes it.
    SetSlot((X - 24) / 8);
}

bool TFToneProperties::SampleKey(int Key)
{
    // Imitates a mouse click on a checkable button: setChecked does not emit clicked, so
    // AccidentalClick has to be called by hand with the new state.
    auto toggle = [this](QPushButton* Button, int Kind) {
        Button->setChecked(!Button->isChecked());
        AccidentalClick(Kind, Button->isChecked());
    };
    switch (Key) {
    case Qt::Key_Left: SetSlot(FSlot - 1); return true;
    case Qt::Key_Right: SetSlot(FSlot + 1); return true;
    case Qt::Key_B: toggle(CBBemol, 1); return true;
    case Qt::Key_D: toggle(CBDiesis, 3); return true;
    case Qt::Key_R: toggle(CBBecarre, 5); return true;
    default: return false;
    }
}

// ---- TFToneList ----

TFToneList::TFToneList(TCvTones& Library, QWidget* AParent) : TLibraryListDialog(AParent), FLibrary(Library)
{
    QWidget* client = BuildForm("ToneList", "Key signature list", 330, 280, FLToneList);

    LVNames = LibraryList::MakeList(client, "LVNames", {"Name", "Minor"});
    LVNames->setGeometry(0, 0, 240, 210);
    LVNames->setColumnWidth(0, 110);
    // Safe to connect before SPSample exists, because the member is read only when the selection
    // changes, and the rows come later.
    connect(LVNames, &QTreeWidget::itemSelectionChanged, this, [this] { SPSample->update(); });
    SPSample = new TPaintPanel([this](TCanvas& Canvas) { PaintSample(Canvas); }, client);
    SPSample->setObjectName("SPSample");
    SPSample->setGeometry(0, 214, 240, 66);
    LibraryList::AddButtons<TFToneList>(this, client, 248, 80,
                                        {{&BBAdd, "BBAdd", "Add", &TFToneList::BBAddClick},
                                         {&BBEdit, "BBEdit", "Edit", &TFToneList::BBEditClick},
                                         {&BBDelete, "BBDelete", "Remove", &TFToneList::BBDeleteClick},
                                         {&BBUp, "BBUp", "Move up", &TFToneList::BBUpClick},
                                         {&BBDown, "BBDown", "Move down", &TFToneList::BBDownClick},
                                         {&BBOk, "BBOk", "Close", nullptr},
                                         {&BBHelp, "BBHelp", "Help", &TFToneList::BBHelpClick}});
    OpenForm(BBOk, true);
}

void TFToneList::SaveLibrary() { FLibrary.Save(); }

// Builds the row from the library entry at Index, so that entry must already be in its final
// place. Row and library index must stay equal, as editing, moving and painting find the entry by
// its row.
QTreeWidgetItem* TFToneList::InsertRow(int Index)
{
    const TCvToneDescription* tone = FLibrary.Get(Index);
    auto* item = new QTreeWidgetItem({LibraryList::FromAnsi(tone->MajorName), LibraryList::FromAnsi(tone->MinorName)});
    // The const_cast is needed because a QVariant carries a plain void pointer. The row only
    // refers to the entry; the library owns it.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(const_cast<TCvToneDescription*>(tone))));
    LVNames->insertTopLevelItem(Index, item);
    return item;
}

void TFToneList::FillList()
{
    LVNames->clear();
    for (int i = 0; i < FLibrary.Count(); ++i) InsertRow(i);
    LibraryList::SelectFirst(LVNames);
}

void TFToneList::PaintSample(TCanvas& Canvas) const
{
    Canvas.SetBrushStyle(bsSolid);
    Canvas.SetBrushColor(clBtnFace);
    Canvas.SetPenStyle(psClear);
    Canvas.Rectangle(0, 0, SPSample->width() + 1, SPSample->height() + 1);
    Canvas.SetPenStyle(psSolid);
    QTreeWidgetItem* item = LVNames->currentItem();
    // A tree can have a current row that is not selected; then only the background is painted.
    if (!item || !item->isSelected()) return;
    const TRect r{4, 0, SPSample->width() - 4, SPSample->height()};
    // User signatures are numbered from FirstUserCode on, so the row index plus that value is the
    // code to draw, looked up in the library passed along.
    ProgramModule::DrawKeySignatureGlyph(Canvas, r, false, 0, false,
                                         LVNames->indexOfTopLevelItem(item) + ToneEntry::FirstUserCode, &FLibrary);
}

void TFToneList::BBAddClick()
{
    TCvToneDescription tone;
    TFToneProperties properties(this);
    properties.SetAccidentals(tone.Accidentals);
    // The new signature is still a local object here, so cancelling leaves the library untouched.
    if (properties.exec() != QDialog::Accepted) return;
    properties.GetAccidentals(tone.Accidentals);
    tone.MajorName = LibraryList::ToAnsi(properties.EMajor->text());
    tone.MinorName = LibraryList::ToAnsi(properties.EMinor->text());
    *FLibrary.Add() = std::move(tone);
    LVNames->clearSelection();
    // Relies on Add having appended the entry: the last library index becomes the last row.
    QTreeWidgetItem* row = InsertRow(FLibrary.Count() - 1);
    LVNames->setCurrentItem(row);
    row->setSelected(true);
    FModified = true;
}

void TFToneList::BBEditClick()
{
    QTreeWidgetItem* item = LibraryList::ChosenRow(LVNames);
    if (!item) return;
    TCvToneDescription* tone = FLibrary.Get(LVNames->indexOfTopLevelItem(item));
    if (!tone) return;
    TFToneProperties properties(this);
    properties.SetAccidentals(tone->Accidentals);
    properties.EMajor->setText(LibraryList::FromAnsi(tone->MajorName));
    properties.EMinor->setText(LibraryList::FromAnsi(tone->MinorName));
    if (properties.exec() != QDialog::Accepted) return;
    properties.GetAccidentals(tone->Accidentals);
    tone->MajorName = LibraryList::ToAnsi(properties.EMajor->text());
    tone->MinorName = LibraryList::ToAnsi(properties.EMinor->text());
    item->setText(0, LibraryList::FromAnsi(tone->MajorName));
    item->setText(1, LibraryList::FromAnsi(tone->MinorName));
    // The selection has not changed, so no signal repaints the preview; it has to be asked for.
    SPSample->update();
    FModified = true;
}

void TFToneList::BBDeleteClick()
{
    // The callback removes the library entry that belongs to each row taken out, which keeps both
    // lists aligned.
    RemoveSelected(LVNames, FLToneList, [this](QTreeWidgetItem*, int Index) { FLibrary.Delete(Index); });
    SPSample->update();
}

void TFToneList::Move(int Delta)
{
    QTreeWidgetItem* item = LVNames->currentItem();
    if (!item || !item->isSelected()) return;
    const int from = LVNames->indexOfTopLevelItem(item), to = from + Delta;
    if (to < 0 || to >= FLibrary.Count()) return;
    // The library moves first, because InsertRow reads the entry at the target index. The old row
    // is taken out before the new one goes in, so the index needs no correction: moving row 0 of
    // three down removes it and inserts at 1, between the other two.
    FLibrary.Move(from, to);
    // Taking an item out of the tree hands its ownership to the caller, hence the delete; item
    // must not be used after this.
    delete LVNames->takeTopLevelItem(from);
    QTreeWidgetItem* row = InsertRow(to);
    LVNames->clearSelection();
    LVNames->setCurrentItem(row);
    row->setSelected(true);
    FModified = true;
}

void TFToneList::BBUpClick() { Move(-1); }
void TFToneList::BBDownClick() { Move(1); }

void TFToneList::BBHelpClick() { BrevantInterface::ShowHelpTopic("ToneTemplates"); }
