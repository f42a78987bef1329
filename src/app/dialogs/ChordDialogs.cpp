/*
 * Editing of user chords in three windows: a properties dialog for one chord, a list dialog over
 * the chord palette's user chords, and a popup showing those chords as grouped buttons. They work
 * on the descriptions held in FChords->UserChords, passing plain pointers to them through row data
 * and a button map, so rows and buttons must be rebuilt after chords are removed. The popup opens
 * the list, the list opens the properties dialog, and changes travel back through RebuildButtons,
 * FillList and BuildButtons. A chord is written to disk from the properties dialog, and its
 * controls are copied into the description only after the checks on the file name have passed.
 */
#include "dialogs/ChordDialogs.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/SpeedButton.h"
#include "dialogs/LibraryListDialog.h"
#include "libraries/ChordDescription.h"
#include "libraries/DialogText.h"
#include "libraries/ECChordEditor.h"
#include "libraries/Template.h"
#include "palettes/Chords.h"
#include "platform/CaseFold.h"
#include "platform/Text.h"
#include "services/BrevantInterface.h"
#include "services/Failures.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

namespace {

// A small arrow (or a plus) for the token buttons.
QImage TokenGlyph(char Kind)
{
    QImage image(11, 11, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Without a pen the shapes are the brush fill alone; an outline would thicken them in an image
    // of only 11 by 11 pixels.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    QPolygon arrow;
    switch (Kind) {
    case 'u': arrow << QPoint(5, 2) << QPoint(9, 7) << QPoint(1, 7); break;
    case 'd': arrow << QPoint(1, 3) << QPoint(9, 3) << QPoint(5, 8); break;
    case 'l': arrow << QPoint(7, 1) << QPoint(7, 9) << QPoint(2, 5); break;
    case 'r': arrow << QPoint(3, 1) << QPoint(3, 9) << QPoint(8, 5); break;
    default:
        painter.drawRect(4, 1, 2, 9);
        painter.drawRect(1, 4, 9, 2);
        return image;
    }
    painter.drawPolygon(arrow);
    return image;
}

// A label of Width pixels, room for its text in every language.
QLabel* Caption(QWidget* Parent, const char* Name, const QString& Text, int X, int Y, int Width)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    label->move(X, Y);
    label->adjustSize();
    // adjustSize is called for the height that suits the font; its width, which fits only the
    // present text, is then replaced by the fixed one.
    label->resize(Width, label->height());
    return label;
}

// File names stay UTF-8, unlike the description and group, which go through LibraryList::ToAnsi.
std::string FileNameText(const QString& Text) { return Text.toStdString(); }

// Both kinds of slash count on every platform.
bool HasPathSeparator(const std::string& Name) { return Name.find_first_of("/\\") != std::string::npos; }

} // namespace

// ---- TFChordProperties ----

TFChordProperties::TFChordProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FChordProperties");
    setWindowTitle("Chord");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 264, 219);
    // Taken after SkinForm has sized the form, so the dialog is fixed at that size and not at the
    // widget's default.
    setFixedSize(size());
    FLChordProperties = new TECFormLanguage(this);
    FLChordProperties->setObjectName("FLChordProperties");
    FLChordProperties->SetLanguage("ENU");

    CEName = new TECChordEditor(client);
    CEName->setObjectName("CEName");
    CEName->setGeometry(8, 8, 248, 52);
    // One leading token is fixed: the "X" that SetChord puts in front and BBSaveClick leaves out
    // again. The three places have to agree on that count.
    CEName->FixCount = 1;
    struct {
        TSpeedButton** Button;
        char Glyph;
        void (TECChordEditor::*Action)();
    } tokenButtons[] = {{&SBNew, '+', &TECChordEditor::AddToken},
                        {&SBUp, 'u', &TECChordEditor::MoveTokenUp},
                        {&SBDown, 'd', &TECChordEditor::MoveTokenDown},
                        {&SBLeft, 'l', &TECChordEditor::MoveTokenLeft},
                        {&SBRight, 'r', &TECChordEditor::MoveTokenRight}};
    // Five buttons of 22 pixels at a step of 24, so their left edges are 8, 32, 56, 80 and 104.
    int x = 8;
    for (const auto& t : tokenButtons) {
        auto* button = new TSpeedButton(client);
        button->SetGlyph(TokenGlyph(t.Glyph));
        button->setGeometry(x, 64, 22, 22);
        // The action is captured by value because the table is local to the constructor and gone
        // when the button is clicked. Focus goes back to the editor so that typing can continue
        // after a click.
        button->OnClick = [this, action = t.Action](TObject*) {
            (CEName->*action)();
            CEName->setFocus();
        };
        *t.Button = button;
        x += 24;
    }

    Caption(client, "LGroup", "Group", 8, 96, 70);
    CBGroup = new QComboBox(client);
    CBGroup->setObjectName("CBGroup");
    CBGroup->setEditable(true);
    CBGroup->setGeometry(80, 92, 176, 22);
    Caption(client, "LDescription", "Description", 8, 122, 70);
    EDescription = new QLineEdit(client);
    EDescription->setObjectName("EDescription");
    EDescription->setGeometry(80, 118, 176, 22);
    LFileName = Caption(client, "LFileName", "File name", 8, 148, 70);
    EFileName = new QLineEdit(client);
    EFileName->setObjectName("EFileName");
    EFileName->setGeometry(80, 144, 152, 22);
    SBBrowse = new TSpeedButton(client);
    SBBrowse->SetCaption("...");
    SBBrowse->setGeometry(234, 144, 22, 22);
    SBBrowse->hide();
    SBBrowse->OnClick = [this](TObject*) { SBBrowseClick(); };
    CBFixedOctave = new QCheckBox("Fixed octave", client);
    CBFixedOctave->setObjectName("CBFixedOctave");
    // Nothing in this code shows the box, yet it carries FixedOctave from SetChord through to the
    // saved chord, so removing it would lose the value.
    CBFixedOctave->hide();

    BBSave = new QPushButton("Save", client);
    BBSave->setObjectName("BBSave");
    BBSave->setGeometry(100, 186, 75, 25);
    BBSave->setDefault(true);
    connect(BBSave, &QPushButton::clicked, this, &TFChordProperties::BBSaveClick);
    BBCancel = new QPushButton("Cancel", client);
    BBCancel->setObjectName("BBCancel");
    BBCancel->setGeometry(181, 186, 75, 25);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    FLChordProperties->Translate();

    LibraryList::CentreOnScreen(this);
    FormPlace::ReadBounds(this, "ChordProperties", false);
    FormPlace::KeepBounds(this, "ChordProperties");
    CEName->setFocus();
}

// Loads the controls from Chord and remembers it as the target for saving. Handing over the same
// pointer again returns at once, which keeps what the user has typed so far. Null is remembered
// too, but the controls stay as they are and BBSaveClick then saves nothing.
void TFChordProperties::SetChord(TCvChordDescription* Chord)
{
    if (Chord == FChord) return;
    FChord = Chord;
    if (!Chord) return;
    // The editor gets the fixed "X" followed by the chord's own tokens: three tokens make a list
    // of four. An empty chord gets one blank token, so index 1, made current below, exists in both
    // cases.
    std::vector<TCvChordRecord> tokens(1);
    tokens[0].Text = "X";
    if (Chord->Tokens.empty())
        tokens.emplace_back();
    else
        tokens.insert(tokens.end(), Chord->Tokens.begin(), Chord->Tokens.end());
    CEName->SetTokens(tokens);
    CEName->SetCurrentIndex(1);
    CEName->LayoutTokens();
    EDescription->setText(LibraryList::FromAnsi(Chord->Description));
    EFileName->setText(QString::fromStdString(Chord->FileName));
    CBGroup->setEditText(LibraryList::FromAnsi(Chord->Group));
    CBFixedOctave->setChecked(Chord->FixedOctave != 0);
    if (!FChords) return;
    for (const auto& c : FChords->UserChords) {
        const QString group = LibraryList::FromAnsi(c->Group);
        // MatchFixedString ignores case, so groups that differ only in case are offered once, in
        // the spelling met first.
        if (CBGroup->findText(group, Qt::MatchFixedString) < 0) CBGroup->addItem(group);
    }
    // Set a second time because adding the first item to an empty combo box makes it current and
    // overwrites the edit text with it.
    CBGroup->setEditText(LibraryList::FromAnsi(Chord->Group));
}

// More than appearance: BBSaveClick reads the visibility of EFileName to decide whether separators
// are refused and whether replacing a file is asked about.
void TFChordProperties::SetShowFileName(bool Show)
{
    LFileName->setVisible(Show);
    EFileName->setVisible(Show);
    SBBrowse->setVisible(Show);
}

// FBrowse also selects the way BBSaveClick works: on, the chord goes to a path of the user's
// choice; off, it goes to the library. SetShowFileName can show the same button without changing
// that mode.
void TFChordProperties::SetShowBrowse(bool On)
{
    if (On == FBrowse) return;
    FBrowse = On;
    SBBrowse->setVisible(On);
}

void TFChordProperties::SBBrowseClick()
{
    const QString file = QFileDialog::getSaveFileName(this, QString(), EFileName->text(),
                                                      QString::fromStdString(FLChordProperties->GetMessage(4)));
    // An empty result means the file dialog was cancelled; the name entered before is kept.
    if (!file.isEmpty()) EFileName->setText(file);
}

// Saves in one of two ways. With FBrowse on, the chord is written to the entered path and the
// dialog ends as rejected. Otherwise the text is a library name, and the dialog is accepted once
// the chord is saved. Each refusal, unanswered wish to replace or failed write returns early and
// leaves the dialog open.
void TFChordProperties::BBSaveClick()
{
    const std::string caption = FLChordProperties->GetMessage(0);
    const std::string fileName = FileNameText(EFileName->text());
    // This applies to a hidden field as well; there the text is the chord's own FileName, filled
    // in by SetChord.
    if (fileName.empty()) {
        MessageBlock::ShowMessageBlock(
            caption, DialogText::Format(FLChordProperties->GetMessage(2), LFileName->text().toStdString()), 0, nullptr,
            nullptr, TFMessageBlock::mbOk);
        return;
    }
    if (!FChord) return;
    auto takeValues = [this] {
        const std::vector<TCvChordRecord> tokens = CEName->GetTokens();
        FChord->ClearTokens();
        // Starts at 1 to leave out the "X" placeholder, which is part of the editor's display and
        // not of the chord.
        for (size_t i = 1; i < tokens.size(); ++i) FChord->Tokens.push_back(tokens[i]);
        FChord->Description = LibraryList::ToAnsi(EDescription->text());
        FChord->Group = LibraryList::ToAnsi(CBGroup->currentText());
        FChord->FixedOctave = CBFixedOctave->isChecked() ? 1 : 0;
    };
    if (FBrowse) {
        takeValues();
        // A chord that cannot be written leaves the dialog open, with the reason said.
        if (!Failures::Reporting(
                [&] {
                    // replace_extension exchanges a typed extension for the chord one and adds it
                    // where none was typed.
                    FChord->SaveToFile(
                        std::filesystem::path(fileName).replace_extension(Template::ChordFile.Extension).string());
                },
                caption))
            return;
        // Rejected although the file was written: a caller testing for Accepted, as BBEditClick
        // does, sees no change to a library entry.
        reject();
        return;
    }
    // A library chord lives in the Templates folder: its name is a file name, not a path.
    if (EFileName->isVisible() && HasPathSeparator(fileName)) {
        MessageBlock::ShowMessageBlock(caption, DialogText::Format(FLChordProperties->GetMessage(3), fileName), 0,
                                       nullptr, nullptr, TFMessageBlock::mbOk);
        return;
    }
    const std::string target = Template::PathFor(fileName, Template::ChordFile.Extension);
    // With an error code, exists reports failure as false instead of throwing, so a path that
    // cannot be examined counts as not there and any trouble shows up when saving.
    std::error_code error;
    // With the name field hidden, the chord is an existing one being saved over its own file.
    // Leaving replaces false then avoids the question, and also the RemoveUserChord call below,
    // which would look for the very name being edited.
    const bool replaces = EFileName->isVisible() && std::filesystem::exists(target, error);
    if (replaces &&
        MessageBlock::ShowMessageBlock(caption, DialogText::Format(FLChordProperties->GetMessage(1), target), 1,
                                       nullptr, nullptr,
                                       TFMessageBlock::mbYes | TFMessageBlock::mbNo) != TFMessageBlock::mrYes)
        return;
    // Taken only after the questions are settled, so answering No leaves the chord as it was.
    takeValues();
    FChord->FileName = fileName;
    if (!Failures::Reporting([&] { FChord->Save(); }, caption)) return;
    // The palette lets go of the chord it replaces only once the new file is written.
    if (replaces && FChords) FChords->RemoveUserChord(fileName);
    accept();
}

// ---- TFChordList ----

TFChordList::TFChordList(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FChordList");
    setWindowTitle("Chords list");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 370, 348);
    FLChordList = new TECFormLanguage(this);
    FLChordList->setObjectName("FLChordList");
    FLChordList->SetLanguage("ENU");

    LVChords = LibraryList::MakeList(client, "LVChords", {"Name", "Description"});
    LVChords->setColumnWidth(0, 123);
    LVChords->header()->setStretchLastSection(true);
    LibraryList::AddButtons<TFChordList>(this, client, 0, 75,
                                         {{&BBAdd, "BBAdd", "Add", &TFChordList::BBAddClick},
                                          {&BBEdit, "BBEdit", "Edit", &TFChordList::BBEditClick},
                                          {&BBDelete, "BBDelete", "Remove", &TFChordList::BBDeleteClick},
                                          {&BBOk, "BBOk", "Close", nullptr},
                                          {&BBHelp, "BBHelp", "Help", &TFChordList::BBHelpClick}});
    BBOk->setDefault(true);
    FLChordList->Translate();
    Arrange();
    FillList();
    LibraryList::CentreOnScreen(this);
    FormPlace::ReadBounds(this, "ChordList", false);
    FormPlace::KeepBounds(this, "ChordList");
}

void TFChordList::Arrange()
{
    // The check allows for a resize event that arrives before the constructor has made the list.
    if (LVChords) LibraryList::ArrangeBesideButtons(LVChords, {BBOk, BBAdd, BBEdit, BBDelete, BBHelp});
}

void TFChordList::resizeEvent(QResizeEvent* Event)
{
    QDialog::resizeEvent(Event);
    Arrange();
}

void TFChordList::keyPressEvent(QKeyEvent* Event)
{
    // F1 ends here and is not passed on; other keys keep the usual dialog handling, such as Escape
    // to close.
    if (Event->key() == Qt::Key_F1) {
        BBHelpClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

TCvChordDescription* TFChordList::ItemChord(const QTreeWidgetItem* Item) const
{
    // The row holds a bare pointer set by FillList. It does not keep the chord alive, so it may be
    // used only while the chord is still in UserChords.
    return Item ? static_cast<TCvChordDescription*>(Item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Rebuilds the rows and restores the selection by position, not by chord. If the last of five
// rows, index 4, was deleted, four remain and index 3 is selected. With no earlier selection the
// first row is taken, and an empty list leaves select at -1.
void TFChordList::FillList()
{
    // The position has to be read before clear, which deletes the items.
    const QTreeWidgetItem* current = LVChords->currentItem();
    const int remembered =
        current && current->isSelected() ? LVChords->indexOfTopLevelItem(LVChords->currentItem()) : -1;
    LVChords->clear();
    if (FChords)
        for (const auto& chord : FChords->UserChords) {
            auto* item = new QTreeWidgetItem(LVChords,
                                             {LibraryList::FromAnsi(Chord::ChordDescriptionText(*chord)),
                                              LibraryList::FromAnsi(chord->Description)});
            item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(chord.get())));
        }
    const int count = LVChords->topLevelItemCount();
    int select = -1;
    if (remembered >= 0)
        select = remembered < count ? remembered : count - 1;
    else if (count > 0)
        select = 0;
    if (select >= 0) {
        LVChords->setCurrentItem(LVChords->topLevelItem(select));
        LVChords->topLevelItem(select)->setSelected(true);
    }
}

void TFChordList::BBAddClick()
{
    // Refills only when the import reports success; otherwise the rows and the selection are left
    // alone.
    if (FChords && FChords->ImportUserChords()) FillList();
}

void TFChordList::BBEditClick()
{
    QTreeWidgetItem* item = LibraryList::ChosenRow(LVChords);
    TCvChordDescription* chord = ItemChord(item);
    if (!chord) return;
    auto* properties = new TFChordProperties(this);
    properties->SetChord(chord);
    // Hiding the name makes BBSaveClick write to the chord's present file without asking about
    // replacing it.
    properties->SetShowFileName(false);
    if (properties->exec() == QDialog::Accepted) {
        // The row is updated in place, so the selection stays put and the other rows need no
        // rebuilding. The palette's buttons are separate and have to be rebuilt as well.
        item->setText(0, LibraryList::FromAnsi(Chord::ChordDescriptionText(*chord)));
        item->setText(1, LibraryList::FromAnsi(chord->Description));
        if (FChords) FChords->RebuildButtons();
    }
    // Deleted here because its parent, the list dialog, would otherwise keep every used properties
    // dialog until it is destroyed itself.
    delete properties;
}

// Removes the selected chords from the palette and, if wanted, their files. A single chord is
// confirmed by its caption, then its file by name. Several chords share one confirmation and one
// question about files, so five chords need two answers, not ten. Answering No about files still
// removes the chords from the palette.
void TFChordList::BBDeleteClick()
{
    const QList<QTreeWidgetItem*> selected = LibraryList::SelectedRows(LVChords);
    if (selected.isEmpty() || !FChords) return;
    const std::string caption = FLChordList->GetMessage(0);
    const int yesNo = TFMessageBlock::mbYes | TFMessageBlock::mbNo;
    bool deleteFiles = false;
    if (selected.size() == 1) {
        if (MessageBlock::ShowMessageBlock(
                caption, DialogText::Format(FLChordList->GetMessage(1), selected.front()->text(0).toStdString()), 1,
                nullptr, nullptr, yesNo) != TFMessageBlock::mrYes)
            return;
    } else {
        if (MessageBlock::ShowMessageBlock(caption, FLChordList->GetMessage(2), 1, nullptr, nullptr, yesNo) !=
            TFMessageBlock::mrYes)
            return;
        deleteFiles = MessageBlock::ShowMessageBlock(caption, FLChordList->GetMessage(4), 1, nullptr, nullptr, yesNo) ==
            TFMessageBlock::mrYes;
    }
    bool removed = false;
    for (QTreeWidgetItem* item : selected) {
        TCvChordDescription* chord = ItemChord(item);
        if (!chord) continue;
        if (selected.size() == 1)
            deleteFiles =
                MessageBlock::ShowMessageBlock(caption, DialogText::Format(FLChordList->GetMessage(3), chord->FileName),
                                               1, nullptr, nullptr, yesNo) == TFMessageBlock::mrYes;
        if (deleteFiles) {
            // The error code keeps a missing or locked file from throwing, so the chord still
            // leaves the palette. The path is taken before DeleteUserChord, while the description
            // is still in the list.
            std::error_code error;
            std::filesystem::remove(chord->Path(), error);
        }
        FChords->DeleteUserChord(chord);
        removed = true;
    }
    if (!removed) return;
    // Done once after the loop, not per chord. FillList must follow because the old rows still
    // hold pointers to the chords just removed.
    FChords->RebuildButtons();
    FillList();
}

void TFChordList::BBHelpClick() { BrevantInterface::ShowHelpTopic("TermTemplates"); }

// ---- TFAllChords ----

TFAllChords::TFAllChords(QWidget* AParent)
    : TFLibraryPopup(
          "Chords", "FAllChords", 326, "Add chord", "Remove chord", [this] { CBPlusClick(); },
          [this] { CBMinusClick(); }, AParent)
{
    BuildButtons();
    // Later chord notices rebuild the buttons, so the popup follows changes made elsewhere.
    FLibraryUse = Chord::Notice().Subscribe([this](const void*) { BuildButtons(); });
}

TCvChordDescription* TFAllChords::ButtonChord(const TECCharButton* Button) const
{
    // find is used instead of the index operator, which would add an empty entry for an unknown
    // button.
    const auto it = FButtonChords.find(Button);
    return it == FButtonChords.end() ? nullptr : it->second;
}

// Lays out one button per user chord under group headings. Existing buttons are reused by index
// and given new chords, so a button has no lasting tie to a chord; FButtonChords holds the current
// pairing. The work runs in order: collect and sort, drop surplus buttons, place the rest, size
// the popup, then add headings at the final button positions.
void TFAllChords::BuildButtons()
{
    std::vector<TCvChordDescription*> chords;
    if (FChords)
        for (const auto& chord : ::FChords->UserChords) {
            // A description is loaded here if that has not happened yet, since caption, tooltip
            // and group are needed below.
            if (!chord->Loaded) {
                try {
                    chord->Load();
                } catch (const Exception&) {
                    // An unreadable chord shows with its empty name.
                }
            }
            chords.push_back(chord.get());
        }
    // Equal groups must lie next to each other for the headings to work. The stable sort keeps the
    // palette's own order within a group, and the comparison ignores case.
    std::stable_sort(chords.begin(), chords.end(), [](const TCvChordDescription* A, const TCvChordDescription* B) {
        return AnsiCompareText(A->Group, B->Group) < 0;
    });
    // Buttons stand 58 pixels apart: five take 290 of a 326 pixel popup, eight take 464 of 500.
    // Both leave room for the 25 pixel strip at the left. The wider form starts at exactly 40
    // chords.
    const int perRow = chords.size() >= 40 ? 8 : 5;
    const int width = chords.size() >= 40 ? 500 : 326;

    ClearLabels();
    while (FButtons.size() > chords.size()) {
        // The map entry goes first, because its key is the address of the button about to be
        // deleted.
        FButtonChords.erase(FButtons.back());
        delete FButtons.back();
        FButtons.pop_back();
    }
    int top = 0, left = 0, inRow = 0;
    const std::string* group = nullptr;
    auto endRow = [&] {
        top += 19;
        left = 0;
        inRow = 0;
    };
    for (size_t i = 0; i < chords.size(); ++i) {
        TCvChordDescription* chord = chords[i];
        if (!group || chord->Group != *group) {
            // Makes 16 pixels of room for a heading and, except before the first group, closes the
            // row above. With three chords in the first group, its buttons are at 16; the next
            // group starts at 16 + 16 + 19 = 51 with its heading at 35, just below the first row's
            // end at 34.
            top += 16;
            const bool first = !group;
            group = &chord->Group;
            if (!first) endRow();
        }
        if (i >= FButtons.size()) {
            auto* button = new TECCharButton(PButtons);
            button->SetFlat(true);
            button->SetBlackBorder(true);
            button->SetBorderColor(66 | 64 << 8 | 64 << 16);
            // Captures the button and not the chord, because a later rebuild may give the same
            // button another chord; ChordButtonClick looks it up at that moment.
            button->SetOnClick([this, button](TObject*) { ChordButtonClick(button); });
            FButtons.push_back(button);
        }
        TECCharButton* button = FButtons[i];
        FButtonChords[button] = chord;
        button->SetCaption(LibraryList::FromAnsi(Chord::ChordDescriptionText(*chord)));
        button->setToolTip(LibraryList::FromAnsi(chord->Description));
        button->setGeometry(left, top, 57, 18);
        button->show();
        left += 58;
        if (++inRow == perRow) endRow();
    }
    // Counts a partly filled last row, so that top becomes the full height of the contents.
    if (inRow > 0) endRow();

    // A single group with one row ends at 16 + 19 = 35, so it, like an empty list, keeps the
    // present height. Two rows end at 54 and give a height of 82.
    resize(width, top > 40 ? top + 28 : height());
    // Has to follow the resize, since it is worked out from the client area.
    SBButtons->setGeometry(25, 0, Client()->width() - 25, Client()->height());
    PButtons->resize(SBButtons->width() - 2, std::max(top, 1));

    // The headings come in a second pass that reads the placed buttons. Because current starts out
    // empty, leading chords without a group get no heading, although their 16 pixels stay
    // reserved.
    std::string current;
    for (TECCharButton* button : FButtons) {
        const TCvChordDescription* chord = ButtonChord(button);
        if (!chord || chord->Group == current) continue;
        current = chord->Group;
        QLabel* label = NewGroupHeading(LibraryList::FromAnsi(current), PButtons);
        label->adjustSize();
        label->move(8, button->y() - 16);
        label->show();
        FLabels.push_back(label);
    }
}

void TFAllChords::ChordButtonClick(TECCharButton* Button)
{
    // Looked up before anything is moved or rebuilt, since rebuilding can change which chord a
    // button stands for.
    TCvChordDescription* chord = ButtonChord(Button);
    if (!chord || !::FChords) return;
    ::FChords->MoveToFront(chord);
    ::FChords->RebuildButtons();
    close();
    // The choice is carried out by the palette's own button, looked up only after RebuildButtons
    // because earlier buttons may be gone. Without a button for the chord, nothing more happens.
    if (TECCharButton* own = ::FChords->ChordButton(chord)) own->Click();
}

void TFAllChords::CBPlusClick()
{
    // Held only while the import runs and dropped before the buttons are rebuilt.
    HoldOpen = true;
    const bool added = ::FChords && ::FChords->ImportUserChords();
    HoldOpen = false;
    if (added) BuildButtons();
}

void TFAllChords::CBMinusClick()
{
    HoldOpen = true;
    {
        // The inner block destroys the list dialog before HoldOpen is dropped.
        TFChordList list(this);
        list.exec();
    }
    HoldOpen = false;
    // Rebuilt whatever way the list was closed, because its result does not tell whether chords
    // were added, edited or removed.
    BuildButtons();
}
