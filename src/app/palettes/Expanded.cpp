/*
 * Keeps a library of user symbols and shows it as a scrolling strip of buttons, two rows high,
 * beside the point, erase and save tools. Library owns the descriptions, and its order is both the
 * button order and the order of the list file; FButtons maps a description to its button and
 * FChosen remembers the one clicked. The click handlers set FChosen and the button states first,
 * then call ActivateTool, which derives the cursor and the score's insert kind from them. A listed
 * symbol's drawing is read late, when its button is laid out.
 */
#include "palettes/Expanded.h"

#include "controls/Action.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECScrollPanel.h"
#include "libraries/DialogText.h"
#include "libraries/SymbolDescription.h"
#include "libraries/Template.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/PaletteViews.h"
#include "platform/CaseFold.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "score/model/Score.h"
#include "services/BrevantInterface.h"
#include "services/Failures.h"
#include "services/FileDialogs.h"
#include "services/MessageBlock.h"
#include "services/ProgramServices.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <filesystem>

TFExpanded* FExpanded = nullptr;

namespace {

// The tops of the two button rows. They lie 27 pixels apart, which leaves one pixel between
// buttons 26 high.
constexpr int ExpandedUp = 5, ExpandedLow = 32;

// The pictures of the tool column, 20 by 20.
QImage ExpandedPicture(const std::string& Name)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    TFPalette::DrawStandardPicture(p, Name);
    return image;
}

// Without a primary screen a width of 1024 is assumed, so that LayoutButtons still has a limit to
// work with.
int ScreenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

// Resolves links and dot segments before comparing, so that two spellings of one path count as the
// same file. weakly_canonical accepts a path whose last parts do not exist yet, as the target of a
// first import does not.
bool SamePath(const std::string& A, const std::string& B)
{
    std::error_code error;
    const std::string a = std::filesystem::weakly_canonical(A, error).string();
    const std::string b = std::filesystem::weakly_canonical(B, error).string();
    return AnsiSameText(a, b);
}

} // namespace

// The list must be read before LayoutButtons, which makes buttons from Library. FLoading is
// cleared only after the buttons stand, because ActivateTool does nothing while it is set and so
// leaves the score and cursor alone during construction.
TFExpanded::TFExpanded(QWidget* AParent) : TFPalette("FExpanded", "Expanded", "ExpandedRegime", AParent)
{
    setObjectName("FExpanded");
    setWindowTitle("Expanded");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(716, 72);
    BuildForm();
    ReadBounds();
    LoadInputMode(1);
    LoadSymbolList();
    LayoutButtons();
    if (!FExpanded) FExpanded = this;
    FLoading = false;
    TranslateTexts();
}

// Only the registered palette tells the library's users. FExpanded is cleared first, so a user
// that looks it up while being told finds none; Library itself is destroyed after this body has
// run.
TFExpanded::~TFExpanded()
{
    if (FExpanded != this) return;
    FExpanded = nullptr;
    // The library's users let go of its symbols before they are freed.
    SymbolLibrary::Notice().Tell();
}

void TFExpanded::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    PClient->installEventFilter(this);
    BuildInputHead(PClient, "Expanded", {1, 28, ExpandedUp, ExpandedLow, 25, 26, true, ExpandedPicture},
                   CBPointExpanded, CBEraseExpanded, CBSingleExpanded, CBMultiplyExpanded, CBQuickExpanded);
    CBSaveSymbol = NewButton(PClient, "CBSaveSymbol", "Save symbol", 0);
    CBSaveSymbol->SetBorderColor(ButtonBorder);
    CBSaveSymbol->SetGlyph(ExpandedPicture("save"));
    CBSaveSymbol->setGeometry(28, ExpandedLow, 25, 26);
    CBPointExpanded->SetOnClick([this](TObject*) { CBPointExpandedClick(); });
    CBEraseExpanded->SetOnClick([this](TObject*) { CBEraseExpandedClick(); });
    CBSaveSymbol->SetOnClick([this](TObject*) { CBSaveSymbolClick(); });
    CBSymbols = NewButton(PClient, "CBSymbols", "All symbols", 0);
    CBSymbols->SetBorderColor(ButtonBorder);
    CBSymbols->setGeometry(52, ExpandedUp, 12, 54);
    CBSymbols->SetDropWidth(12);
    CBSymbols->OnButtonClick = [this](TObject*) { CBSymbolsButtonClick(); };

    SPExpanded = new TECScrollPanel(PClient);
    SPExpanded->setObjectName("SPExpanded");
    SPExpanded->SetStep(27);
    SPExpanded->SetBevelOuter(bvNone);
    PClientResize();
}

// The library ------------------------------------------------------------------------

std::string TFExpanded::ListFileName() { return Paths::SettingsDir() + "Symbols.ini"; }

// Only file names are filled in here; Loaded stays unset, so that EnsureLoaded reads the drawing
// later.
void TFExpanded::LoadSymbolList()
{
    for (const std::string& name :
         Template::ReadList(ListFileName(), "Symbols", "SymbolMax", "Symbol", Template::SymbolFile.Extension)) {
        Library.push_back(std::make_unique<TCvSymbolDescription>());
        Library.back()->FileName = name;
    }
}

void TFExpanded::SaveSymbolList() const
{
    std::vector<std::string> names;
    for (const auto& symbol : Library) names.push_back(symbol->FileName);
    Failures::Reporting([&] { Template::WriteList(ListFileName(), "Symbols", "SymbolMax", "Symbol", names); });
}

// The symbol must be in Library before LayoutButtons runs, since the button is made from the entry
// there. Being first, it gets the upper left place and pushes the others along.
void TFExpanded::AddSymbol(std::unique_ptr<TCvSymbolDescription> Symbol)
{
    Library.insert(Library.begin(), std::move(Symbol));
    LayoutButtons();
    SaveSymbolList();
}

bool TFExpanded::ImportSymbols()
{
    TOpenDialog dialog(this);
    dialog.Filter = FLanguage->GetMessage(0);
    if (!dialog.Execute() || dialog.Files.empty()) return false;
    return ImportSymbolFile(dialog.Files.front());
}

// Reads and checks the source, asks before overwriting another file, copies the bytes to the
// symbol's own path and then swaps the library entry. Each early return leaves Library as it was.
bool TFExpanded::ImportSymbolFile(const std::string& Source)
{
    const std::string caption = FLanguage->GetMessage(1);
    std::error_code error;
    if (!std::filesystem::is_regular_file(Source, error)) {
        MessageBlock::ShowMessageBlock(caption, DialogText::Format(FLanguage->GetMessage(2), Source), 0, nullptr,
                                       nullptr, TFMessageBlock::mbOk);
        return false;
    }
    auto symbol = std::make_unique<TCvSymbolDescription>();
    std::string bytes;
    try {
        // Parsing comes first, so a file that cannot be read as a symbol is refused before
        // anything is written. The raw bytes are fetched as well, because the copy is made from
        // them and not from the parsed description.
        symbol->LoadFromFile(Source);
        TFileStream stream(Source, fmOpenRead);
        bytes.resize(static_cast<size_t>(stream.GetSize()));
        stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } catch (const Exception&) {
        MessageBlock::ShowMessageBlock(caption, DialogText::Format(FLanguage->GetMessage(3), Source), 0, nullptr,
                                       nullptr, TFMessageBlock::mbOk);
        return false;
    }
    const std::string target = symbol->Path();
    // When the source already is the library's own file there is nothing to overwrite or copy, so
    // both the question and the write are skipped and only the entry is renewed.
    const bool itself = SamePath(Source, target);
    if (std::filesystem::exists(target, error) && !itself &&
        MessageBlock::ShowMessageBlock(caption, DialogText::Format(FLanguage->GetMessage(4), symbol->Name), 1, nullptr,
                                       nullptr, TFMessageBlock::mbYes | TFMessageBlock::mbNo) != TFMessageBlock::mrYes)
        return false;
    // The file first: a symbol enters the library only with its file in place.
    if (!itself) {
        const auto write = [&](TStream& Stream) {
            Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        };
        if (!Failures::Reporting([&] { Template::SaveFile(target, write); }, caption)) return false;
    }
    // An entry of the same file is replaced, not doubled.
    std::vector<TCvSymbolDescription*> same;
    // The matches are collected before removal because RemoveSymbol erases from Library, which
    // would invalidate the iterators of this loop.
    for (const auto& s : Library)
        if (AnsiSameText(s->FileName, symbol->FileName)) same.push_back(s.get());
    // False keeps the file, which by now is the one the new entry refers to.
    for (TCvSymbolDescription* s : same) RemoveSymbol(s, false);
    // LoadFromFile has already filled this description, so EnsureLoaded need not read it again.
    symbol->Loaded = true;
    AddSymbol(std::move(symbol));
    return true;
}

// The map entry must go together with the button, or SymbolButton would hand out a pointer to a
// deleted widget. A symbol beyond the laid out strip has no button and is passed over.
void TFExpanded::FreeButton(const TCvSymbolDescription* Symbol)
{
    const auto it = FButtons.find(Symbol);
    if (it == FButtons.end()) return;
    delete it->second;
    FButtons.erase(it);
}

// A symbol that is not in Library is ignored. After the call the caller's pointer is dead, and a
// failure to delete the file is not reported.
void TFExpanded::RemoveSymbol(TCvSymbolDescription* Symbol, bool DeleteFile)
{
    const auto it = std::find_if(Library.begin(), Library.end(), [&](const auto& S) { return S.get() == Symbol; });
    if (it == Library.end()) return;
    if (DeleteFile) {
        std::error_code error;
        std::filesystem::remove(Symbol->Path(), error);
    }
    // Ownership moves to a local, so the description outlives its library entry: FreeButton and
    // the users told below still get a valid address, and it is freed on return.
    const std::unique_ptr<TCvSymbolDescription> taken = std::move(*it);
    Library.erase(it);
    FreeButton(taken.get());
    SymbolLibrary::Notice().Tell(taken.get());
}

// The rotation shifts the entries before the symbol back by one and keeps their order: A, B, C
// with C moved becomes C, A, B. The buttons keep their old places until LayoutButtons runs.
void TFExpanded::MoveToFront(TCvSymbolDescription* Symbol)
{
    const auto it = std::find_if(Library.begin(), Library.end(), [&](const auto& S) { return S.get() == Symbol; });
    if (it != Library.end()) std::rotate(Library.begin(), it, it + 1);
}

void TFExpanded::EnsureLoaded(TCvSymbolDescription& Symbol)
{
    if (Symbol.Loaded) return;
    // Set before reading, so a file that fails is tried once and not again at each layout.
    Symbol.Loaded = true;
    try {
        Symbol.Load();
    } catch (const Exception&) {
        // An unreadable file shows an empty face.
    }
}

TECCharButton* TFExpanded::SymbolButton(const TCvSymbolDescription* Symbol) const
{
    const auto it = FButtons.find(Symbol);
    return it == FButtons.end() ? nullptr : it->second;
}

// Searches the map backwards from button to symbol. The const_cast is sound because LayoutButtons
// fills the keys from the non-const entries of Library.
TCvSymbolDescription* TFExpanded::ButtonSymbol(const TECCharButton* Button) const
{
    if (!Button) return nullptr;
    for (const auto& [symbol, button] : FButtons)
        if (button == Button) return const_cast<TCvSymbolDescription*>(symbol);
    return nullptr;
}

bool TFExpanded::Down(const TECCharButton* Button) const { return Button && Button->Down(); }

// The cast holds because FChosen is only ever given a TECCharButton or null.
TECCharButton* TFExpanded::ChosenButton() const { return static_cast<TECCharButton*>(FChosen.data()); }

TCvSymbolDescription* TFExpanded::ChosenSymbol() const { return ButtonSymbol(ChosenButton()); }

// Fills column by column: symbol 0 goes to (0, 5), symbol 1 to (0, 32), symbol 2 to (27, 5).
// Existing buttons are moved and not remade, so a chosen button survives a new layout. With a
// screen width of 1024 the limit is 964, the last column starts at 945, and 36 columns hold 72
// symbols.
void TFExpanded::LayoutButtons()
{
    const int limit = ScreenWidth() - 60;
    int x = 0, y = ExpandedUp;
    size_t i = 0;
    for (; i < Library.size() && x < limit; ++i) {
        TCvSymbolDescription* symbol = Library[i].get();
        EnsureLoaded(*symbol);
        TECCharButton* button = SymbolButton(symbol);
        if (!button) {
            button = NewButton(SPExpanded, "", "", 1);
            button->SetBorderColor(ButtonBorder);
            button->SetCustomDraw(true);
            button->OnDrawCharButton = [this](TObject* Sender, TCanvas& Canvas, TRect R) {
                DrawSymbolButton(Sender, Canvas, R);
            };
            button->SetOnClick([this, button](TObject*) { SymbolButtonClick(button); });
            FButtons[symbol] = button;
        }
        button->setToolTip(QString::fromStdString(symbol->Name));
        button->setGeometry(x, y, 26, 26);
        button->show();
        if (i % 2 == 1) x += 27;
        y = i % 2 == 0 ? ExpandedLow : ExpandedUp;
    }
    // Symbols past the limit lose their button but stay in Library; if the button was the chosen
    // one, ChosenSymbol then gives null.
    for (; i < Library.size(); ++i) FreeButton(Library[i].get());
    SPExpanded->UpdateButtons();
}

// Scales the longer side to the button size less 3 pixels and centres the result. The scale is in
// 800ths: a 400 by 200 symbol on a 26 by 26 button gets 23 * 800 / 400 = 46, which makes it 23 by
// 11 pixels at offset (1, 7). The check for a zero side also guards the divisions.
void TFExpanded::DrawSymbol(const TCvSymbolDescription* Symbol, int W, int H, TCanvas& Canvas, const TRect& R,
                            bool Raised)
{
    if (!Symbol || Symbol->Width == 0 || Symbol->Height == 0) return;
    const int scale = Symbol->Width < Symbol->Height ? (H - 3) * 800 / Symbol->Height : (W - 3) * 800 / Symbol->Width;
    const int w = Symbol->Width * scale / 100 / 8, h = Symbol->Height * scale / 100 / 8;
    const TPoint origin{R.Left + (W - w) / 2, R.Top + (H - h) / 2};
    // The origin is added to the viewport already set by the caller, and that one is put back at
    // the end.
    const TPoint before = Canvas.ViewportOrg();
    auto pass = [&](int D, bool Grey) {
        Canvas.SetViewportOrg({before.X + origin.X + D, before.Y + origin.Y + D});
        ProgramModule::DrawUserSymbol(Canvas, *Symbol, Grey, scale);
    };
    // The raised look is a grey copy one pixel down and right, with the normal drawing over it one
    // pixel up and left.
    if (Raised) {
        pass(1, true);
        pass(-1, false);
    } else {
        pass(0, false);
    }
    Canvas.SetViewportOrg(before);
}

void TFExpanded::DrawSymbolButton(TObject* Sender, TCanvas& Canvas, TRect Rect)
{
    auto* button = dynamic_cast<TECCharButton*>(Sender);
    if (!button) return;
    DrawSymbol(ButtonSymbol(button), button->width(), button->height(), Canvas, Rect,
               button->MouseInside() && button->State() != bsDown);
}

// The tool ---------------------------------------------------------------------------

void TFExpanded::SelectTool()
{
    if (CBEraseExpanded->Down()) {
        if (ProgramServices()) ProgramServices()->SetToolCursor("ERASE");
    } else if (CBPointExpanded->Down() || InputMode() == imQuick) {
        if (ProgramServices()) ProgramServices()->SetToolCursor("");
    } else {
        SetToolCursor("USERSYMBOL");
    }
}

void TFExpanded::ActivateTool()
{
    if (FLoading) return;
    SelectTool();
    const bool none = CBPointExpanded->Down() || CBEraseExpanded->Down() || InputMode() == imQuick;
    ActivateInsertKind(none ? 0 : 6);
}

void TFExpanded::ResetTool()
{
    ShowInputMode(imMultiple);
    PressPoint();
}

void TFExpanded::PressPoint()
{
    CBPointExpanded->SetDown(true);
    CBPointExpandedClick();
}

void TFExpanded::FormKeyDown(int Key, Qt::KeyboardModifiers)
{
    switch (Key) {
    case Qt::Key_Escape:
    case Qt::Key_Q: PressPoint(); break;
    case Qt::Key_W: ModeButtonClick(); break;
    case Qt::Key_E:
        CBEraseExpanded->SetDown(true);
        CBEraseExpandedClick();
        break;
    default: break;
    }
}

// A click on the button while it is down may release it, so it is pressed again: this tool is left
// by choosing another, not by a second click. Dropping FChosen disarms the symbol.
void TFExpanded::CBPointExpandedClick()
{
    if (!CBPointExpanded->Down()) CBPointExpanded->SetDown(true);
    FChosen = nullptr;
    ActivateTool();
}

void TFExpanded::CBEraseExpandedClick()
{
    if (!CBEraseExpanded->Down()) CBEraseExpanded->SetDown(true);
    FChosen = nullptr;
    ActivateTool();
}

// In quick mode the symbol is inserted straight away and PressPoint then clears the choice, also
// when no editor is active. Otherwise a button that went down arms its symbol, and one released by
// a second click falls back to the point tool.
void TFExpanded::SymbolButtonClick(TECCharButton* Sender)
{
    FChosen = Sender;
    if (InputMode() == imQuick) {
        if (TDocumentServices* editor = ActiveEditor()) {
            PaletteViews::SetActivePartOffset(editor->DocumentScore(), -240);
            editor->InsertPaletteItem(false, false, false);
        }
        PressPoint();
        return;
    }
    if (Sender->Down()) {
        // Both tools must be up before ActivateTool runs, since either one being down makes it
        // choose insert kind 0.
        CBPointExpanded->SetDown(false);
        CBEraseExpanded->SetDown(false);
    } else {
        PressPoint();
    }
    ActivateTool();
}

void TFExpanded::SetSaveEnabled(bool Enabled)
{
    if (CBSaveSymbol) CBSaveSymbol->setEnabled(Enabled);
}

void TFExpanded::CBSaveSymbolClick()
{
    if (TCustomAction* action = ProgramServices() ? ProgramServices()->Action("ASaveSymbol") : nullptr)
        action->Execute();
}

void TFExpanded::CBSymbolsButtonClick()
{
    if (OnShowAllSymbols) OnShowAllSymbols(*this);
}

void TFExpanded::PClientResize()
{
    // The lower bound of zero covers a client narrower than the tool column.
    SPExpanded->setGeometry(65, 0, std::max(0, PClient->width() - (CBSymbols->x() + CBSymbols->width()) - 2),
                            PClient->height());
    SPExpanded->UpdateButtons();
}

bool TFExpanded::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PClient && Event->type() == QEvent::Resize) PClientResize();
    return TFPalette::eventFilter(Watched, Event);
}
