/*
 * Shows a term library as a panel of buttons and turns a click on one into an insertion tool for
 * the score. BuildForm makes the widgets, LoadTerms fills the library and RebuildButtons lays out
 * the buttons, in that order, since the layout needs both the panel and the terms. FButtons and
 * the name tree both refer to terms by address, so a change in the library must reach
 * LibraryChanged before either is used again. Clicks set FChosen and the states of the pointer and
 * eraser buttons, and ActivateTool derives the cursor and the insert kind from these and the input
 * mode.
 */
#include "palettes/Terms.h"

#include "controls/ECCharButton.h"
#include "controls/ECScrollPanel.h"
#include "palettes/PaletteViews.h"
#include "palettes/Term.h"
#include "platform/CaseFold.h"
#include "platform/Exception.h"
#include "score/ui/TermList.h"
#include "services/BrevantInterface.h"
#include "services/MessageBlock.h"
#include "services/ProgramServices.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <unordered_set>

namespace {

// Tops of the two button rows in the input head; TermsUp is also the top of the first row of term
// buttons.
constexpr int TermsUp = 4, TermsLow = 32;

TFont TermsNarrowFont()
{
    TFont font;
    font.Name = "Arial narrow";
    font.SetSize(8);
    return font;
}

QImage TermsPicture(const std::string& Name)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.2));
    TFPalette::DrawStandardPicture(p, Name);
    return image;
}

// Falls back to 1024 when there is no primary screen, so that the layout still has a width to
// fill.
int TermsScreenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

} // namespace

// The library notice is subscribed to after the first load and layout, so nothing raised by that
// load runs LibraryChanged on a half-built palette.
TFTerms::TFTerms(TECTermList* Library, QWidget* AParent)
    : TFPalette("FTerms", "Terms", "TermsRegime", AParent),
      FLibrary(Library)
{
    setWindowTitle("Expression");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(715, 72);
    BuildForm();
    ReadBounds();
    LoadInputMode(imMultiple);
    LoadTerms();
    RebuildButtons();
    if (FLibrary) FLibraryUse = FLibrary->Notice().Subscribe([this](const void*) { LibraryChanged(); });
    FLoading = false;
    TranslateTexts();
}

TFTerms::~TFTerms()
{
    if (FTree) Term::FreeNameTree(FTree);
}

void TFTerms::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    PClient->setAutoFillBackground(true);
    PClient->installEventFilter(this);
    // Sets the five button pointers passed to it, so it must run before the click handlers below
    // are attached.
    BuildInputHead(PClient, "Terms", {2, 28, TermsUp, TermsLow, 25, 26, false, TermsPicture}, CBPointTerms,
                   CBEraseTerms, CBSingleTerms, CBMultiplyTerms, CBQuickTerms);
    CBPointTerms->SetOnClick([this](TObject*) { CBPointTermsClick(); });
    CBEraseTerms->SetOnClick([this](TObject*) { CBEraseTermsClick(); });
    // A drop part only: the whole button opens the popup.
    CBTerms = NewButton(PClient, "CBTerms", "All Expressions", 0);
    CBTerms->setGeometry(58, TermsUp, 12, 56);
    CBTerms->SetDropWidth(12);
    CBTerms->OnButtonClick = [this](TObject*) { CBTermsButtonClick(); };
    CBTerms->SetOnClick([this](TObject*) { CBTermsButtonClick(); });

    SPTerms = new TECScrollPanel(PClient);
    SPTerms->setObjectName("SPTerms");
    SPTerms->SetStep(27);
    SPTerms->SetBevelOuter(bvNone);
    SPTerms->setAutoFillBackground(true);
    PClientResize();
}

// The panel starts just right of CBTerms, which ends at 58 + 12 = 70. A client 715 wide gives a
// panel 715 - 70 - 2 = 643 wide; a very narrow one gives 0, never a negative width.
void TFTerms::PClientResize()
{
    // The event filter is installed on PClient before the panel exists, so a resize may arrive too
    // early; BuildForm calls this once more at its end.
    if (!SPTerms) return;
    const int left = 71;
    const int right = CBTerms->x() + CBTerms->width();
    SPTerms->setGeometry(left, 0, std::max(0, PClient->width() - right - 2), PClient->height());
    SPTerms->UpdateButtons();
}

bool TFTerms::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PClient && Event->type() == QEvent::Resize) PClientResize();
    return TFPalette::eventFilter(Watched, Event);
}

// The library ------------------------------------------------------------------

TECTermDescription* TFTerms::FindTerm(const std::string& Text) const
{
    return static_cast<TECTermDescription*>(Term::FindName(FTree, AnsiUpperCase(Text)));
}

void TFTerms::SaveTerms()
{
    if (FLibrary) FLibrary->SaveTerms();
}

// Leaves the palette without term buttons, so RebuildButtons has to follow.
void TFTerms::LoadTerms()
{
    if (!FLibrary) return;
    // The buttons go before the library is read again because they are keyed by term addresses,
    // which the reload may make stale. Deleting them also clears FChosen.
    for (const auto& [term, button] : FButtons) delete button;
    FButtons.clear();
    FLibrary->LoadTerms();
    ShowDuplicates(BuildNameTree());
}

// Starts from an empty tree each time. With the texts "Dolce" and "dolce", both of a kind other
// than 0, the first is found under DOLCE and the second comes back as the duplicate "DOLCE".
std::vector<std::string> TFTerms::BuildNameTree()
{
    if (FTree) Term::FreeNameTree(FTree);
    FTree = Term::NewNameTree();
    std::vector<std::string> duplicates;
    if (!FLibrary) return duplicates;
    for (int i = 0; i < FLibrary->Count(); ++i) {
        TECTermDescription& term = FLibrary->Items(i);
        if (term.Kind == 0) continue;
        try {
            Term::InsertName(FTree, AnsiUpperCase(term.Text), &term);
        } catch (const Exception&) {
            // The first term of a name keeps it; the palette stays whole.
            duplicates.push_back(AnsiUpperCase(term.Text));
        }
    }
    return duplicates;
}

void TFTerms::ShowDuplicates(const std::vector<std::string>& Duplicates)
{
    if (Duplicates.empty()) return;
    std::string text;
    for (const std::string& name : Duplicates) text += (text.empty() ? "" : "\n") + ("Duplicate name: " + name);
    MessageBlock::ShowMessageBlock(windowTitle().toStdString(), text, 0, nullptr, nullptr, TFMessageBlock::mbOk);
}

// Drops the returned duplicates, so a new layout shows no message; LoadTerms does the reporting.
void TFTerms::RebuildButtons() { RebuildButtons(TermsScreenWidth()); }

// Fills columns of three from top to bottom, at y 4, 23 and 42, then moves 102 to the right. A
// column is begun while x is below ScreenWidth - 78: for 1024 the last one starts at 918, which
// makes ten columns and room for 30 terms.
std::vector<std::string> TFTerms::RebuildButtons(int ScreenWidth)
{
    if (!FLibrary) return {};
    int x = 0, y = TermsUp;
    int placed = 0;
    for (int i = 0; i < FLibrary->Count() && x < ScreenWidth - 78; ++i, ++placed) {
        TECTermDescription* term = &FLibrary->Items(i);
        TECCharButton* button = TermButton(term);
        // A term that already has a button keeps it and is only moved and recaptioned, so its
        // pressed state and FChosen survive a new order of the library.
        if (!button) {
            button = NewButton(SPTerms, QString("CBTerm%1").arg(i), "", 1);
            button->SetBorderColor(ButtonBorder);
            button->SetParentFont(false);
            button->SetFont(TermsNarrowFont());
            button->SetOnClick([this](TObject* Sender) { TermButtonClick(static_cast<TECCharButton*>(Sender)); });
            FButtons[term] = button;
        }
        button->SetCaption(QString::fromStdString(term->Text));
        button->setGeometry(x, y, 100, 18);
        button->show();
        if (i % 3 == 2) {
            y = TermsUp;
            x += 102;
        } else {
            y = i % 3 == 0 ? 23 : 42;
        }
    }
    // Terms past the last column lose any button left from an earlier layout, when they stood
    // further forward.
    for (int i = placed; i < FLibrary->Count(); ++i) FreeTermButton(&FLibrary->Items(i));
    SPTerms->UpdateButtons();
    return BuildNameTree();
}

TECCharButton* TFTerms::TermButton(const TECTermDescription* Term) const
{
    const auto it = FButtons.find(Term);
    return it == FButtons.end() ? nullptr : it->second;
}

// Searches the map by value, so the cost grows with the number of buttons. The map's keys are
// const, hence the cast for callers that edit the term.
TECTermDescription* TFTerms::ButtonTerm(const TECCharButton* Button) const
{
    if (!Button) return nullptr;
    for (const auto& [term, button] : FButtons)
        if (button == Button) return const_cast<TECTermDescription*>(term);
    return nullptr;
}

TECCharButton* TFTerms::ChosenButton() const { return FChosen.data(); }

bool TFTerms::EraseDown() const { return CBEraseTerms->Down(); }

// Goes through the button rather than a stored term, so the answer turns null as soon as the
// button is deleted.
TECTermDescription* TFTerms::ChosenTerm() const { return ButtonTerm(FChosen.data()); }

// Compares addresses only and never reads through an old key, since a removed term may already be
// gone. RebuildButtons then makes buttons for new terms and renews the tree. FLibrary is set here,
// as the subscription is made only with a library.
void TFTerms::LibraryChanged()
{
    std::unordered_set<const TECTermDescription*> present;
    for (int i = 0; i < FLibrary->Count(); ++i) present.insert(&FLibrary->Items(i));
    for (auto it = FButtons.begin(); it != FButtons.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = FButtons.erase(it);
    }
    RebuildButtons();
}

void TFTerms::FreeTermButton(const TECTermDescription* Term)
{
    const auto it = FButtons.find(Term);
    if (it == FButtons.end()) return;
    delete it->second;
    FButtons.erase(it);
}

// The tool ------------------------------------------------------------------------

void TFTerms::SelectTool()
{
    if (CBEraseTerms->Down()) {
        if (ProgramServices()) ProgramServices()->SetToolCursor("ERASE");
    } else if (CBPointTerms->Down()) {
        if (ProgramServices()) ProgramServices()->SetToolCursor("");
    } else {
        SetToolCursor("EXPRESSION");
    }
}

// Passes 6 while a term button is armed and 0 for the pointer, the eraser and quick mode; in quick
// mode TermButtonClick inserts at once, so nothing stays armed for a click in the score.
void TFTerms::ActivateTool()
{
    if (FLoading) return;
    SelectTool();
    const bool none = CBPointTerms->Down() || CBEraseTerms->Down() || InputMode() == imQuick;
    ActivateInsertKind(none ? 0 : 6);
}

void TFTerms::ReleaseTermButtons()
{
    for (const auto& [term, button] : FButtons) button->SetDown(false);
}

void TFTerms::CBPointTermsClick()
{
    // A click on the button while it is pressed may release it; it is put down again so that a
    // tool stays selected.
    if (!CBPointTerms->Down()) CBPointTerms->SetDown(true);
    FChosen = nullptr;
    ReleaseTermButtons();
    ActivateTool();
}

void TFTerms::CBEraseTermsClick()
{
    if (!CBEraseTerms->Down()) CBEraseTerms->SetDown(true);
    FChosen = nullptr;
    ReleaseTermButtons();
    ActivateTool();
}

void TFTerms::PressPoint()
{
    CBPointTerms->SetDown(true);
    CBPointTermsClick();
}

// In quick mode FChosen is set before InsertPaletteItem, so ChosenTerm answers the clicked term
// during the insertion, and PressPoint clears it afterwards. Without an active editor nothing is
// inserted, but the pointer still comes back.
void TFTerms::TermButtonClick(TECCharButton* Sender)
{
    if (!Sender) return;
    FChosen = Sender;
    if (InputMode() == imQuick) {
        TDocumentServices* document = ActiveEditor();
        if (document) {
            PaletteViews::SetActivePartOffset(document->DocumentScore(), -120);
            document->InsertPaletteItem(false, false, false);
        }
        PressPoint();
        return;
    }
    // A second click on the armed button releases it, and PressPoint then drops the choice and
    // returns to the pointer.
    if (Sender->Down()) {
        CBPointTerms->SetDown(false);
        CBEraseTerms->SetDown(false);
    } else {
        PressPoint();
    }
    ActivateTool();
}

void TFTerms::ResetTool()
{
    ShowInputMode(imMultiple);
    PressPoint();
}

void TFTerms::FormKeyDown(int Key, Qt::KeyboardModifiers)
{
    switch (Key) {
    case Qt::Key_Escape:
    case Qt::Key_Q: PressPoint(); return;
    case Qt::Key_W: ModeButtonClick(); return;
    case Qt::Key_E:
        // The click handler is called directly because the key press does not go through the
        // button itself.
        CBEraseTerms->SetDown(true);
        CBEraseTermsClick();
        return;
    default: return;
    }
}

void TFTerms::CBTermsButtonClick()
{
    auto* popup = new TFAllTerms(this);
    // Placed before it is shown, so that it appears under the button at once.
    BrevantInterface::PlacePopupUnder(CBTerms, popup);
    popup->show();
}
