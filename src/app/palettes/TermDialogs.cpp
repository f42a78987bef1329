// The Terms palette's popup of all terms and its editor of the term library.
#include "controls/DropDownInplaceEdit.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECScrollWinControl.h"
#include "controls/ECStringGrid.h"
#include "palettes/Terms.h"
#include "platform/CaseFold.h"
#include "score/ui/TermList.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"
#include "services/Routins.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

TFont NarrowFont()
{
    TFont font;
    font.Name = "Arial narrow";
    font.SetSize(8);
    return font;
}

// The first character of a text; none for an empty one.
QChar FirstChar(const std::string& Text) { return Text.empty() ? QChar() : QString::fromStdString(Text).at(0); }

} // namespace

// The popup of all terms --------------------------------------------------------------

TFAllTerms::TFAllTerms(TFTerms* Palette) : TFChooserPopup("Expressions", true, Palette), FPalette(Palette)
{
    setObjectName("FAllTerms");
    // Closing destroys the popup, so whatever has to outlive close() must be held outside it, as
    // TermChosen does with the palette.
    setAttribute(Qt::WA_DeleteOnClose);
    PLeft = new QWidget(Client());
    PLeft->setObjectName("PLeft");
    auto side = [&](TECCharButton*& Field, const char* Name, const char* Hint, const char* Caption, int Y) {
        Field = TFPalette::NewButton(PLeft, Name, Hint, 0);
        Field->SetCaption(Caption);
        Field->setGeometry(1, Y, 22, 22);
    };
    side(CBPlus, "CBPlus", "Add expression", "+", 2);
    side(CBMinus, "CBMinus", "Remove expression", "-", 26);
    CBPlus->SetOnClick([this](TObject*) { CBPlusClick(); });
    CBMinus->SetOnClick([this](TObject*) { CBMinusClick(); });
    SBTerms = new TECScrollWinControl(Client());
    SBTerms->setObjectName("SBTerms");
    SBTerms->SetBorderStyle(bsNone);
    BuildButtons();
    // The buttons map to pointers into the library, so each notice from it builds them anew.
    if (TECTermList* library = FPalette ? FPalette->Library() : nullptr)
        FLibraryUse = library->Notice().Subscribe([this](const void*) { BuildButtons(); });
    TranslateTexts();
}

// Rebuilds the whole popup from the library: old buttons and headings go, the terms are laid out
// row by row in sorted order, and the form is sized to the rows. A new first letter starts a new
// row. With adagio, allegro and dolce in three columns, the first two share row 0 and dolce opens
// row 1 at y 19.
void TFAllTerms::BuildButtons()
{
    for (TECCharButton* b : FButtonList) delete b;
    for (QLabel* l : FHeadings) delete l;
    FButtonList.clear();
    FHeadings.clear();
    FButtonTerms.clear();
    TECTermList* library = FPalette ? FPalette->Library() : nullptr;
    std::vector<TECTermDescription*> terms;
    if (library)
        for (int i = 0; i < library->Count(); ++i) terms.push_back(&library->Items(i));
    // Just the pointers are sorted, so the library keeps its own order, which TermChosen changes
    // by use. Terms that compare equal stay in library order.
    std::stable_sort(terms.begin(), terms.end(), [](const TECTermDescription* A, const TECTermDescription* B) {
        return AnsiCompareText(A->Text, B->Text) < 0;
    });
    // Ten terms are enough for the wide form. Its sixth column ends at 5 * 103 + 12 + 100 = 627
    // inside the scroll area, which itself starts at x 24.
    const int columns = terms.size() >= 10 ? 6 : 3;
    const int formWidth = terms.size() >= 10 ? 678 : 378;
    QWidget* area = SBTerms->viewport();
    int y = 0;
    QChar remembered;
    QChar heading;
    size_t next = 0;
    while (next < terms.size()) {
        for (int c = 0; c < columns && next < terms.size(); ++c) {
            TECTermDescription* term = terms[next];
            const QChar first = FirstChar(term->Text);
            // The first characters are compared exactly, so upper and lower case count as
            // different letters. A term with an empty text has no first character and neither
            // breaks a row nor gets a heading.
            if (!first.isNull() && !remembered.isNull() && first != remembered) {
                // The new letter is remembered before leaving the row although its term is not
                // placed yet. Otherwise the next row would break at the same term again and the
                // outer loop would never end.
                remembered = first;
                break;
            }
            auto* button = new TECCharButton(area);
            button->setObjectName(QString("CBTerm%1").arg(next));
            button->setGeometry(c * 103 + 12, y, 100, 18);
            button->SetCaption(QString::fromStdString(term->Text));
            button->SetFlat(true);
            button->SetParentFont(false);
            button->SetFont(NarrowFont());
            button->SetBlackBorder(true);
            button->SetOnClick([this](TObject* Sender) { TermChosen(static_cast<TECCharButton*>(Sender)); });
            button->show();
            FButtonList.push_back(button);
            FButtonTerms[button] = term;
            if (!first.isNull()) {
                remembered = first;
                // A letter is labelled once, beside its first button; further rows of the same
                // letter stay without a label.
                if (first != heading) {
                    heading = first;
                    auto* label = new QLabel(QString(first), area);
                    label->setGeometry(0, y + 2, 10, 18);
                    QFont font = label->font();
                    font.setBold(true);
                    label->setFont(font);
                    label->setStyleSheet("color: #800000;");
                    label->show();
                    FHeadings.push_back(label);
                }
            }
            ++next;
        }
        y += 19;
    }
    // The height follows the rows only for y from 41 to 499. Three rows give y 57 and a height of
    // 85; two rows (38) or twenty-seven (513) give the fixed 500.
    const int formHeight = y >= 500 || y <= 40 ? 500 : y + 28;
    resize(formWidth, formHeight);
    // The form size includes the designer's frame, so its margins come off before the side strip
    // and the scroll area share the client. Without a designer the margins are zero.
    const QMargins frame = Designer() ? Designer()->FrameMargins() : QMargins();
    const int clientWidth = formWidth - frame.left() - frame.right();
    const int clientHeight = formHeight - frame.top() - frame.bottom();
    PLeft->setGeometry(0, 0, 24, clientHeight);
    SBTerms->setGeometry(24, 0, std::max(0, clientWidth - 24), clientHeight);
    SBTerms->CalcAutoRange();
}

// Moves the chosen term to the front of the library, rebuilds the palette in that order, and then
// presses the term's button there as if it had been clicked. A button without a term, or a term no
// longer in the library, does nothing.
void TFAllTerms::TermChosen(TECCharButton* Sender)
{
    const auto it = FButtonTerms.find(Sender);
    TECTermList* library = FPalette ? FPalette->Library() : nullptr;
    if (it == FButtonTerms.end() || !library) return;
    TECTermDescription* term = it->second;
    const int index = library->IndexOf(term);
    if (index < 0) return;
    library->Move(index, 0);
    // Held in a local so that nothing after close() reads a member of this popup.
    TFTerms* palette = FPalette;
    palette->RebuildButtons();
    close();
    if (TECCharButton* button = palette->TermButton(term)) {
        button->SetDown(true);
        palette->TermButtonClick(button);
    }
}

// Runs the editor modally with HoldOpen set just for that time. The rebuild after OK is needed
// because BBOkClick writes texts into the terms after library->Assign, so buttons built on a
// notice sent during that call could not show them.
void TFAllTerms::EditTerms()
{
    HoldOpen = true;
    TFTermList editor(FPalette);
    const bool ok = editor.exec() == QDialog::Accepted;
    HoldOpen = false;
    if (ok) BuildButtons();
}

// Plus and minus open the same editor; adding and removing are done there on its rows.
void TFAllTerms::CBPlusClick() { EditTerms(); }

void TFAllTerms::CBMinusClick() { EditTerms(); }

// The term editor ----------------------------------------------------------------------

TFTermList::TFTermList(TFTerms* Palette, QWidget* AParent) : QDialog(AParent), FPalette(Palette)
{
    setObjectName("FTermList");
    setWindowTitle("Expression list");
    FClient = FormPlace::SkinForm(this, BrevantInterface::skNormal, 330, 300);
    SGTermList = new TECStringGrid(FClient);
    SGTermList->setObjectName("SGTermList");
    SGTermList->SetColCount(2);
    SGTermList->SetFixedCols(0);
    SGTermList->SetDefaultRowHeight(18);
    SGTermList->SetColWidths(0, 120);
    SGTermList->SetColWidths(1, 80);
    SGTermList->SetOptions(goDefaultOptions | goEditing | goAlwaysShowEditor);
    TECStringColumn* text = SGTermList->Columns().Add();
    text->SetEditStyle(ECStringGrid::esEdit);
    TECStringColumn* kind = SGTermList->Columns().Add();
    kind->SetEditStyle(ECStringGrid::esDropDownList);
    // The kind names of the language loaded now; the kind cells follow a change of language.
    FLTermList = new TECFormLanguage(this);
    FLTermList->setObjectName("FLTermList");
    FLTermList->OnTranslated = [this] { TranslateKinds(); };
    // Has to come after both columns exist, since it sets the second one's drop-down list, and
    // before the rows are filled, since they take their kind names from it.
    TranslateKinds();
    TECTermList* library = FPalette ? FPalette->Library() : nullptr;
    const int count = library ? library->Count() : 0;
    // The grid keeps one data row below its header.
    SGTermList->SetRowCount(std::max(2, count + 1));
    SGTermList->SetFixedRows(1);
    text->SetCaption("Text");
    kind->SetCaption("Kind");
    // One entry for each data row: four terms make five grid rows and four entries. An empty
    // library still leaves one blank row with a null entry.
    FRowTerms.assign(static_cast<size_t>(SGTermList->RowCount() - 1), nullptr);
    for (int i = 0; i < count; ++i) {
        TECTermDescription& term = library->Items(i);
        FRowTerms[static_cast<size_t>(i)] = &term;
        SGTermList->SetCells(0, i + 1, term.Text);
        // A kind outside the known names leaves its cell blank; BBOkClick then keeps the kind the
        // term already has.
        if (term.Kind >= 0 && term.Kind < static_cast<int>(KindNames().size()))
            SGTermList->SetCells(1, i + 1, KindNames()[static_cast<size_t>(term.Kind)]);
    }
    auto button = [&](QPushButton*& Field, const char* Name, const char* Caption, int Y, void (TFTermList::*Click)()) {
        Field = new QPushButton(Caption, FClient);
        Field->setObjectName(Name);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in
        // the grid could then trigger one of them.
        Field->setAutoDefault(false);
        Field->setGeometry(FClient->width() - 88, Y, 80, 25);
        if (Click) connect(Field, &QPushButton::clicked, this, [this, Click] { (this->*Click)(); });
    };
    button(BBAdd, "BBAdd", "Add", 8, &TFTermList::BBAddClick);
    button(BBRemove, "BBRemove", "Remove", 38, &TFTermList::BBRemoveClick);
    button(BBOk, "BBOk", "OK", 78, &TFTermList::BBOkClick);
    button(BBCancel, "BBCancel", "Cancel", 108, nullptr);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    button(BBHelp, "BBHelp", "Help", 148, &TFTermList::BBHelpClick);
    // Centred on the screen, then the stored place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    // Designed in English: the chosen language's texts go on the controls.
    FLTermList->SetLanguage("ENU");
    FormPlace::ReadBounds(this, "TermList", false);
    FormPlace::KeepBounds(this, "TermList");
    ArrangeClient();
}

void TFTermList::ArrangeClient()
{
    // The grid fills the client area's height inside a margin of its top.
    const int top = 8;
    SGTermList->setGeometry(8, top, 222, std::max(0, FClient->height() - 2 * top));
    // The buttons keep their heights and follow the right edge. Each is checked because a resize
    // may arrive while the constructor is still making them.
    for (QPushButton* b : {BBAdd, BBRemove, BBOk, BBCancel, BBHelp})
        if (b) b->move(FClient->width() - 88, b->y());
}

// Messages 0 to 4 are the kind names. The cells are matched against the old names first, and only
// then is FKindNames replaced; in the other order the old texts would no longer be recognised. On
// the first call there are no old names, so no cell changes.
void TFTermList::TranslateKinds()
{
    std::vector<std::string> names;
    for (int k = 0; k < 5; ++k) names.push_back(FLTermList->GetMessage(k));
    // Each kind cell names its kind anew; a text naming no kind stays.
    for (int r = SGTermList->FixedRows(); r < SGTermList->RowCount(); ++r)
        for (size_t k = 0; k < FKindNames.size(); ++k)
            if (AnsiSameText(FKindNames[k], SGTermList->Cells(1, r))) {
                // Stopping here keeps a cell from being renamed twice when its new name equals the
                // old name of another kind.
                SGTermList->SetCells(1, r, names[k]);
                break;
            }
    FKindNames = names;
    SGTermList->Columns().Items(1)->SetDropDownList(FKindNames);
}

void TFTermList::resizeEvent(QResizeEvent* Event)
{
    QDialog::resizeEvent(Event);
    if (SGTermList && FClient) ArrangeClient();
}

void TFTermList::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        BBHelpClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFTermList::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // The filter sits on the application so that it sees Escape before the focused cell editor
    // does. FPreviewing pairs each installation with one removal.
    if (!FPreviewing) qApp->installEventFilter(this);
    FPreviewing = true;
}

void TFTermList::hideEvent(QHideEvent* Event)
{
    QDialog::hideEvent(Event);
    if (FPreviewing) qApp->removeEventFilter(this);
    FPreviewing = false;
}

bool TFTermList::eventFilter(QObject* Watched, QEvent* Event)
{
    // Only keys bound for widgets inside this dialog count; those sent to the dialog itself take
    // the usual QDialog path. While a cell's list is dropped down, Escape is left to that cell
    // instead of cancelling the dialog.
    if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape &&
        Watched != this && Watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(Watched))) {
        const auto* cell = dynamic_cast<const TDropDownInplaceEdit*>(Watched);
        if (!cell || !cell->DroppedDown()) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

int TFTermList::DataRows() const { return SGTermList->RowCount() - SGTermList->FixedRows(); }

void TFTermList::BBAddClick()
{
    // The old row count is the index of the new last row. FRowTerms grows along with the grid, and
    // the null entry makes BBOkClick ask the library for a new term.
    const int row = SGTermList->RowCount();
    SGTermList->SetRowCount(row + 1);
    FRowTerms.push_back(nullptr);
    SGTermList->SetCells(0, row, "");
    SGTermList->SetCells(1, row, KindNames().front());
    SGTermList->SetRow(row);
    SGTermList->setFocus();
}

void TFTermList::BBRemoveClick()
{
    const int current = SGTermList->Row();
    const int last = SGTermList->RowCount() - 1;
    // No data row current: nothing to remove.
    if (current < SGTermList->FixedRows() || current > last) return;
    SGTermList->SetEditorMode(false);
    // The texts below move up one row. Removing row 2 of data rows 1 to 3 copies row 3 into row 2,
    // drops entry 1 of FRowTerms and cuts the row count from 4 to 3.
    for (int r = current; r < last; ++r) {
        SGTermList->SetCells(0, r, SGTermList->Cells(0, r + 1));
        SGTermList->SetCells(1, r, SGTermList->Cells(1, r + 1));
    }
    // The row's term leaves with it; the others keep theirs.
    FRowTerms.erase(FRowTerms.begin() + (current - SGTermList->FixedRows()));
    // The grid has not shrunk yet, so this still counts the removed row. If the last row was
    // current, the selection moves up before that row disappears.
    if (DataRows() > 1) {
        if (current == last) SGTermList->SetRow(current - 1);
        SGTermList->SetCells(0, last, "");
        SGTermList->SetCells(1, last, "");
        SGTermList->SetRowCount(last);
    } else {
        // The only data row is emptied instead of removed, and FRowTerms, empty after the erase,
        // gets back its one null entry.
        SGTermList->SetCells(0, last, "");
        SGTermList->SetCells(1, last, KindNames().front());
        FRowTerms.assign(1, nullptr);
    }
    SGTermList->SetEditorMode(true);
    SGTermList->setFocus();
}

// Works in two passes: the first only checks the rows and gathers every refusal, the second
// writes. One refused row therefore leaves the whole library untouched and the dialog open.
void TFTermList::BBOkClick()
{
    TECTermList* library = FPalette ? FPalette->Library() : nullptr;
    if (!library) return;
    const int rows = DataRows();
    // Texts the list file could not give back, and names the palette cannot tell apart.
    std::vector<std::string> refused;
    std::vector<std::string> names;
    for (int r = 1; r <= rows; ++r) {
        const std::string text = SGTermList->Cells(0, r);
        if (text.find(',') != std::string::npos)
            refused.push_back(Routins::ReplacePlaceholder(FLTermList->GetMessage(5), text));
        int kind = -1;
        for (size_t k = 0; k < KindNames().size(); ++k)
            if (AnsiSameText(KindNames()[k], SGTermList->Cells(1, r))) kind = static_cast<int>(k);
        const TECTermDescription* term = FRowTerms[static_cast<size_t>(r - 1)];
        // A cell that names no known kind falls back to the kind of the row's term, or to 0 for a
        // new row. The writing pass likewise leaves such a term's kind alone.
        if (kind < 0) kind = term ? term->Kind : 0;
        // Rows of kind 0 take no part in the duplicate check, so they may repeat a name.
        if (kind == 0) continue;
        // Names are compared in upper case: "Dolce" and "dolce" both become "DOLCE", and the
        // second is refused.
        const std::string name = AnsiUpperCase(text);
        if (std::find(names.begin(), names.end(), name) != names.end())
            refused.push_back(Routins::ReplacePlaceholder(FLTermList->GetMessage(6), name));
        else
            names.push_back(name);
    }
    if (!refused.empty()) {
        std::string message;
        for (const std::string& line : refused) message += (message.empty() ? "" : "\n") + line;
        MessageBlock::ShowMessageBlock(windowTitle().toStdString(), message, 0, nullptr, nullptr, TFMessageBlock::mbOk);
        return;
    }
    // The library in row order: each row's own term, or a new one; the terms
    // no row keeps leave the library, whose users are told.
    const std::vector<TECTermDescription*> terms =
        library->Assign({FRowTerms.begin(), FRowTerms.begin() + static_cast<std::ptrdiff_t>(rows)});
    // Texts and kinds can be written only now, since a new row has no term until Assign returns
    // one. Entry r - 1 of the result belongs to grid row r, as in FRowTerms.
    for (int r = 1; r <= rows; ++r) {
        TECTermDescription* term = terms[static_cast<size_t>(r - 1)];
        term->Text = SGTermList->Cells(0, r);
        for (size_t k = 0; k < KindNames().size(); ++k)
            if (AnsiSameText(KindNames()[k], SGTermList->Cells(1, r))) term->Kind = static_cast<int>(k);
    }
    // Comes after the loop so that the palette is rebuilt and saved with the new texts and kinds.
    FPalette->RebuildButtons();
    FPalette->SaveTerms();
    accept();
}

void TFTermList::BBHelpClick() { BrevantInterface::ShowHelpTopic("TermTemplates"); }
