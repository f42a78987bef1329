// The main window's tool-bar lists (undo and redo steps), the text-style bar,
// the document tabs' context menu and the tool-bar layout written at the end.
#include "controls/Action.h"
#include "controls/ECContextMenu.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECMenu.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "controls/ECPopupMenu.h"
#include "controls/ECSubMenu.h"
#include "palettes/SymbolPopups.h"
#include "score/model/Score.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"
#include "shell/CoolBar.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QEvent>
#include <QFontDatabase>
#include <QLineEdit>

#include <algorithm>

namespace {

// Equality test for std::unique in FontMenuNames. It has to fold case just as the sort there does,
// because unique drops only neighbours that compare equal.
bool SameName(const std::string& A, const std::string& B)
{
    return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

// Gives the widget's position inside its parent as "x,y", so a bar at x 120 and y 0 yields
// "120,0". SaveToolBarLayout writes this form to the settings.
std::string Place(QWidget* Widget) { return std::to_string(Widget->x()) + "," + std::to_string(Widget->y()); }

} // namespace

// Connects the items, boxes and menus to their handlers. Apart from CMFontName, created here, they
// are used without a null test, so they must exist before this runs.
void TFProgramModule::BuildTextStyleBar()
{
    MenuItem("MITUndo")->OnDropDownClick = [this](TObject*) { MITUndoDropDownClick(); };
    MenuItem("MITRedo")->OnDropDownClick = [this](TObject*) { MITRedoDropDownClick(); };
    // The note-style menu.
    const char* const styleNames[] = {"MINormal", "MIJass"};
    // The limit of 2 is the length of styleNames. Each handler captures its own i, and that index
    // later becomes the value of psNoteStyle.
    for (int i = 0; i < CMNoteStyle->Item()->Count() && i < 2; ++i) {
        TECMenuItem* item = CMNoteStyle->Item()->GetItem(i);
        item->setObjectName(styleNames[i]);
        FItems[styleNames[i]] = item;
        item->SetOnClick([this, i](TObject*) { MINormalClick(i); });
    }
    MenuItem("MINoteStyle")->OnDropDownClick = [this](TObject*) { MINoteStyleDropDownClick(); };
    MenuItem("MIFontName")->OnDropDownClick = [this](TObject*) { MIFontNameDropDownClick(); };
    TECMenuItem* size = MenuItem("MIFontSize");
    size->SetKind(ikUpDown);
    size->OnDropDownClick = [this](TObject*) { MIFontSizeDropDownClick(); };
    CMFontName = new TECContextMenu(this);
    CMFontName->setObjectName("CMFontName");
    // The boxes take a click (TextStyleBoxEvent), their exit and Enter.
    connect(EFontName, &QLineEdit::editingFinished, this, [this] { EFontNameExit(); });
    // textChanged also fires when the program itself sets the text, so SetTextFontSize comes back
    // through EFontSizeChange. Typing only stores the size; the document gets it on
    // editingFinished or a click in the box.
    connect(EFontSize, &QLineEdit::textChanged, this, [this] { EFontSizeChange(); });
    connect(EFontSize, &QLineEdit::editingFinished, this, [this] { EFontSizeClick(); });
    // One handler serves all four items, since MIBoldClick reads every check mark again instead of
    // asking which item was clicked.
    for (TECMenuItem* style : {MIBold, MIItalic, MIUnderline, MIStrikeOut})
        style->SetOnClick([this](TObject*) { MIBoldClick(); });
    MITextColor->SetImage(-1);
    MITextColor->SetOnClick([this](TObject*) { MITextColorClick(); });
    MITextColor->OnDropDownClick = [this](TObject*) { MITextColorDropDownClick(); };
    MITextColor->OnDrawItem = [this](TObject*, TCanvas& Canvas, TRect R) { MITextColorDrawItem(Canvas, R); };
    // The band holds every item of the bar, the colour item's drop part too.
    int width = 0;
    for (int i = 0; i < MTSettings->Item()->Count(); ++i) width += MTSettings->Item()->GetItem(i)->Height();
    // The minimum is only ever raised here: a band already wide enough keeps its width, and the
    // bar then takes whichever value is in force.
    if (width > CBProgram->MinWidth(5)) CBProgram->SetMinWidth(5, width);
    MTSettings->resize(CBProgram->MinWidth(5), MTSettings->height());
    // The document tabs' context menu runs the document commands.
    const char* const fileActions[] = {"AClose", "", "ASave", "ASaveAs", "", "APrint", "APreview"};
    // The action names go by position in the menu, so the two lists must stay in step. Positions 1
    // and 4 have an empty name and get no action.
    for (int i = 0; i < CMFiles->Item()->Count() && i < 7; ++i)
        if (*fileActions[i]) CMFiles->Item()->GetItem(i)->SetAction(Action(fileActions[i]));
    PCFiles->OnMouseDown = [this](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        PCFilesMouseDown(Button, X, Y);
    };
}

bool TFProgramModule::TextStyleBoxEvent(QObject* Watched, QEvent* Event)
{
    // Exit and Enter come through the boxes' editingFinished.
    if (Event->type() == QEvent::MouseButtonPress) {
        if (Watched == ENoteStyle) ENoteStyleClick();
        if (Watched == EFontName) EFontNameClick();
        if (Watched == EFontSize) EFontSizeClick();
    }
    // By Qt's event filter convention false means the event is not consumed, so the box can still
    // handle the click and place its cursor.
    return false;
}

// Undo and redo lists -----------------------------------------------------------------

void TFProgramModule::MITUndoDropDownClick() { ShowStepList(false); }

void TFProgramModule::MITRedoDropDownClick() { ShowStepList(true); }

// The static cast holds because ShowStepList stores a TECPopupMenu in FStepList. Putting another
// kind of object there would break it.
TECPopupMenu* TFProgramModule::StepList() const { return static_cast<TECPopupMenu*>(FStepList.data()); }

void TFProgramModule::ShowStepList(bool Redo)
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    // A list still open from an earlier click is closed before FStepList is pointed at the new
    // one; afterwards StepList() could no longer reach it.
    if (TECPopupMenu* open = StepList()) open->Close();
    std::vector<std::string> steps;
    if (Redo)
        editor->FillRedoList(steps);
    else
        editor->FillUndoList(steps);
    auto* list = new TECPopupMenu(this);
    list->setObjectName(Redo ? "RedoList" : "UndoList");
    QStringList lines;
    for (const std::string& step : steps) lines << QString::fromStdString(step);
    list->SetItems(lines);
    // Builds the hint for the row under the pointer, with a step count one above the row index:
    // row 2 reads as 3 steps. A negative index means no row, and the text is left as it came.
    list->OnGetMessage = [this, list](TObject*, QString& Text) {
        if (list->HotIndex() < 0) return;
        Text = QString::fromStdString(FLProgramModule->GetMessage(28)) + " " + QString::number(list->HotIndex() + 1) +
            " " + QString::fromStdString(FLProgramModule->GetMessage(15));
    };
    list->OnClick = [this, Redo](TObject*, int Index) {
        // The active editor is looked up again at the click, not captured when the list opened,
        // because the document may have changed or closed in between. Row 0 runs one step and row
        // 2 runs three.
        if (TFFileEditor* target = GetActiveEditor()) {
            if (Redo)
                target->CvScore.Redo(Index + 1);
            else
                target->CvScore.Undo(Index + 1);
        }
        UpdateActionStates();
    };
    FStepList = list;
    const QPoint corner = MTEdit->mapToGlobal(QPoint(0, MTEdit->height()));
    list->Popup(corner.x(), corner.y());
}

// Note style ---------------------------------------------------------------------------

void TFProgramModule::SetNoteStyle(int Index)
{
    FNoteStyleIndex = Index;
    SetIntSetting(psNoteStyle, Index);
}

void TFProgramModule::ENoteStyleClick()
{
    if (TFFileEditor* editor = GetActiveEditor())
        editor->CvScore.SetSelectionSymbolFont(static_cast<uint8_t>(IntSetting(psNoteStyle)));
}

void TFProgramModule::MINoteStyleDropDownClick()
{
    const QPoint corner = ENoteStyle->mapToGlobal(QPoint(0, ENoteStyle->height()));
    CMNoteStyle->Popup(corner.x(), corner.y(), nullptr, true);
}

void TFProgramModule::MINormalClick(int Index)
{
    ENoteStyle->setText(CMNoteStyle->Item()->GetItem(Index)->Caption());
    // The setting must be stored before ENoteStyleClick, which takes the style for the selection
    // from psNoteStyle and not from the index.
    SetNoteStyle(Index);
    ENoteStyleClick();
}

// Font name ----------------------------------------------------------------------------

void TFProgramModule::SetTextFontName(const std::string& Name)
{
    SetStrSetting(psTextFontName, Name);
    const QString name = QString::fromStdString(Name);
    // The text is set only when it differs, because QLineEdit::setText moves the cursor to the end
    // and clears the box's undo history.
    if (EFontName->text() != name) EFontName->setText(name);
    EFontName->setFont(QFont(name));
}

void TFProgramModule::EFontNameClick()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->SetTextFontName(StrSetting(psTextFontName));
}

void TFProgramModule::EFontNameExit()
{
    // The typed name is stored too, so that what the box shows is what the text gets.
    const std::string typed = EFontName->text().trimmed().toStdString();
    // A blank box does not overwrite the stored name; the document then gets the name stored
    // before.
    if (!typed.empty()) SetTextFontName(typed);
    EFontNameClick();
}

// Turns the raw family list into menu entries: empty names and names starting with '@' (the
// vertical variants on Windows) go, the rest are sorted and doubles removed without regard to
// case. "Times", "arial", "@Batang", "Arial" become "arial", "Times".
std::vector<std::string> TFProgramModule::FontMenuNames(const std::vector<std::string>& Faces)
{
    std::vector<std::string> names;
    for (const std::string& face : Faces)
        if (!face.empty() && face[0] != '@') names.push_back(face);
    // The sort is stable so that, of names differing only in case, the one that came first in
    // Faces stays first and is the one unique keeps.
    std::stable_sort(names.begin(), names.end(), [](const std::string& A, const std::string& B) {
        return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) < 0;
    });
    names.erase(std::unique(names.begin(), names.end(), SameName), names.end());
    return names;
}

// Makes the menu match Names while reusing the items it has. With five items and three names, the
// first three are rewritten and the last two deleted.
void TFProgramModule::FillFontMenu(const std::vector<std::string>& Names)
{
    TECMenuItem* root = CMFontName->Item();
    root->BeginUpdate();
    for (size_t i = 0; i < Names.size(); ++i) {
        const QString name = QString::fromStdString(Names[i]);
        TECMenuItem* item = static_cast<int>(i) < root->Count() ? root->GetItem(static_cast<int>(i)) : nullptr;
        if (!item) {
            item = root->AddItem(name);
            // Set only when the item is created. The handler reads the caption at the click, so an
            // item reused for another font needs no new handler.
            item->SetOnClick([this, item](TObject*) { FontMenuItemClick(item); });
        }
        item->SetCaption(name);
        // Changing a copy of the item's font replaces only the face name and keeps its other
        // attributes.
        TFont font = item->Font();
        font.Name = Names[i];
        item->SetFont(font);
    }
    while (root->Count() > static_cast<int>(Names.size())) root->Delete(root->Count() - 1);
    root->EndUpdate();
}

void TFProgramModule::MIFontNameDropDownClick()
{
    std::vector<std::string> faces;
    for (const QString& family : QFontDatabase::families()) faces.push_back(family.toStdString());
    // The menu is filled at each opening, so it follows the font families Qt reports at that
    // moment.
    FillFontMenu(FontMenuNames(faces));
    const QPoint corner = EFontName->mapToGlobal(QPoint(0, EFontName->height()));
    CMFontName->Popup(corner.x(), corner.y(), nullptr, true);
}

void TFProgramModule::FontMenuItemClick(TECMenuItem* Item)
{
    SetTextFontName(Item->Caption().toStdString());
    EFontNameClick();
}

// Font size ----------------------------------------------------------------------------

void TFProgramModule::SetTextFontSize(int Size)
{
    if (Size < 1 || Size > 255) Size = IntSetting(psTextFontSize); // no size a text can have
    // Stored before the box is written: setText calls EFontSizeChange at once, which then finds
    // the size equal to the setting and does nothing.
    SetIntSetting(psTextFontSize, Size);
    if (Routins::ParseIntDefault(EFontSize->text().toStdString(), 10) != Size)
        EFontSize->setText(QString::number(Size));
}

// Stores each valid size while it is being typed, so "24" passes through 2 first. A number outside
// 1 to 255 leaves the last valid size in the setting.
void TFProgramModule::EFontSizeChange()
{
    const int size = Routins::ParseIntDefault(EFontSize->text().toStdString(), 10);
    if (size >= 1 && size <= 255 && size != IntSetting(psTextFontSize)) SetIntSetting(psTextFontSize, size);
}

void TFProgramModule::EFontSizeClick()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->SetTextFontSize(IntSetting(psTextFontSize));
}

void TFProgramModule::MIFontSizeDropDownClick()
{
    const int step = MenuItem("MIFontSize")->UpDownLower() ? -1 : 1;
    // No range test is needed here: a step from 255 to 256 or from 1 to 0 is refused by
    // SetTextFontSize, which keeps the stored size.
    SetTextFontSize(IntSetting(psTextFontSize) + step);
    EFontSizeClick();
}

// Font style and colour ----------------------------------------------------------------

void TFProgramModule::MIBoldClick()
{
    // Packs the checks into the bits SetTextFontStyle expects; bold with underline gives 1 + 4 =
    // 5.
    const int style = (MIBold->Checked() ? 1 : 0) | (MIItalic->Checked() ? 2 : 0) | (MIUnderline->Checked() ? 4 : 0) |
        (MIStrikeOut->Checked() ? 8 : 0);
    SetTextFontStyle(style);
    // Applied even when SetTextFontStyle returned early on an unchanged style, since the
    // document's text may have a different one.
    if (TFFileEditor* editor = GetActiveEditor()) editor->SetTextFontStyle(style);
}

void TFProgramModule::SetTextColor(int Color)
{
    // The setting comes first because MITextColorDrawItem paints the swatch from psTextColor when
    // the bar is redrawn.
    SetIntSetting(psTextColor, Color);
    TFont font = MITextColor->Font();
    font.Color = static_cast<TColor>(Color);
    MITextColor->SetFont(font);
    MTSettings->update();
}

void TFProgramModule::MITextColorClick()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->SetTextColor(IntSetting(psTextColor));
}

void TFProgramModule::MITextColorDropDownClick()
{
    auto* colors = new TFColors(this);
    colors->setObjectName("TextColors");
    colors->SetColor(static_cast<TColor>(IntSetting(psTextColor)));
    colors->OnChoose = [this](TObject*, TColor Chosen) {
        // SetTextColor must precede MITextColorClick, which sends the stored colour to the
        // document.
        SetTextColor(static_cast<int>(Chosen));
        MITextColorClick();
    };
    // The popup's top-right corner at the item's bottom-right corner.
    const TRect& r = MITextColor->ItemRect();
    const QPoint corner = MTSettings->mapToGlobal(QPoint(r.Right, r.Bottom));
    colors->move(corner.x() - colors->width(), corner.y());
    colors->show();
}

void TFProgramModule::MITextColorDrawItem(TCanvas& Canvas, const TRect& R)
{
    // The clear brush draws the letter without a filled background. The solid one set afterwards
    // is needed for Rectangle to fill the swatch, 12 wide and 4 high, with the text colour.
    Canvas.SetBrushStyle(bsClear);
    Canvas.SetFontColor(clBlack);
    Canvas.TextOut(R.Left + 4, R.Top + 4, "A");
    Canvas.SetBrushStyle(bsSolid);
    Canvas.SetBrushColor(static_cast<TColor>(IntSetting(psTextColor)));
    Canvas.SetPenColor(clBlack);
    Canvas.Rectangle(R.Left + 2, R.Bottom - 8, R.Left + 14, R.Bottom - 4);
}

// Document tabs and layout -------------------------------------------------------------

void TFProgramModule::PCFilesMouseDown(Qt::MouseButton Button, int X, int Y)
{
    if (Button != Qt::RightButton) return;
    // X and Y are relative to PCFiles, while Popup is given screen coordinates.
    const QPoint at = PCFiles->mapToGlobal(QPoint(X, Y));
    CMFiles->Popup(at.x(), at.y(), nullptr, true);
}

// Stores the height of the whole CBProgram as a number and each bar's place as "x,y". It reads
// live widgets, so it must run before they are destroyed; without a settings file nothing is
// saved.
void TFProgramModule::SaveToolBarLayout()
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    ini->WriteInteger("FProgramModule", "ToolBar", CBProgram->height());
    ini->WriteString("FProgramModule", "ToolBarMenu", Place(MMProgramModule));
    ini->WriteString("FProgramModule", "ToolBarFile", Place(MTFile));
    ini->WriteString("FProgramModule", "ToolBarEdit", Place(MTEdit));
    ini->WriteString("FProgramModule", "ToolBarTools", Place(MTTools));
    ini->WriteString("FProgramModule", "ToolBarProgram", Place(MTProgram));
}
