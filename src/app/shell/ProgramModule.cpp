/*
 * Builds and runs the main window. FormCreate makes menus, tool bars and notebooks in a fixed
 * order, and later steps look up by name what earlier ones put into the action and item maps.
 * Commands travel from a menu item, a tool button or a key caught by the application-wide event
 * filter to handlers that work on the active document or the palettes. Places and palette states
 * are read from the settings at the start and written back by FormDestroy, which does its work
 * once, from the close event or the destructor, after ending the window's threads.
 */
#include "shell/ProgramModule.h"
#include "platform/Midi.h"
#include "shell/PreviewNotes.h"

#include "controls/Action.h"
#include "controls/DockDrag.h"
#include "controls/ECCharButton.h"
#include "controls/ECContextMenu.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECImageTrack.h"
#include "controls/ECLanguage.h"
#include "controls/ECMenu.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "controls/ECSubMenu.h"
#include "controls/ImageList.h"
#include "controls/QtColor.h"
#include "dialogs/DrumMap.h"
#include "help/HelpViewer.h"
#include "help/NewsModule.h"
#include "help/ShowModule.h"
#include "help/TicherModule.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/DrumStyles.h"
#include "palettes/Palette.h"
#include "platform/Paths.h"
#include "platform/qt/QtStrings.h"
#include "score/ui/FormSkin.h"
#include "score/ui/TermList.h"
#include "services/BrevantInterface.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"
#include "shell/CoolBar.h"
#include "shell/FileEditor.h"
#include "shell/MainThreads.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QStyleHints>
#include <QVBoxLayout>

#include <filesystem>

// Set at the very start of the constructor, so code that runs while the window is still being
// built finds it already, with parts of the window not yet made.
TFProgramModule* FProgramModule = nullptr;

namespace {

// Indexed by TPalette, so the order must follow that enumeration. The names also form the object
// names of pages and buttons and the settings keys, such as "NotesVisible"; renaming one loses the
// saved state of that palette.
const char* const PaletteNames[] = {"Notes", "Symbols", "Expanded", "Terms",  "Chords",    "Intervals", "Design",
                                    "Piano", "Guitar",  "Keyboard", "Modify", "Navigator", "Playing",   "Recording"};
// Captions of the palettes' pages and tool-bar buttons.
const char* const PaletteCaptions[] = {"Notes",     "Symbols",   "Expanded", "Expressions", "Chords",
                                       "Intervals", "Design",    "Piano",    "Guitar",      "Keyboard",
                                       "Modify",    "Navigator", "Playing",  "Recording"};
// In the same order as the names above. An empty string marks a palette without an Alt key;
// Playing and Recording have none.
const char* const PaletteKeys[] = {"N", "S", "E", "T", "C", "I", "D", "P", "G", "K", "M", "V", "", ""};

// A palette's page and tool-bar button hint: its caption and its Alt key.
QString PaletteHint(int Palette)
{
    // Palette 0 gives "Notes <Alt+N>", while Playing gives its bare caption because the first
    // character of its key is the terminating zero.
    return QString(PaletteCaptions[Palette]) +
        (PaletteKeys[Palette][0] ? QString(" <Alt+") + PaletteKeys[Palette] + ">" : QString());
}

// The entries of a menu: an item name, its caption, its action ("" none) and sub-entries.
struct TMenuEntry {
    // Becomes the key in the item map and the object name; when empty, the item cannot be found by
    // name later.
    const char* Name;
    // A single "-" makes the entry a separator.
    const char* Caption;
    // Entries that name the same action share one action object, so its handler and its state
    // serve them together.
    const char* Action;
    // Nested entries become the submenu. An empty list can also belong to a menu that has no fixed
    // entries, such as "MIReopen" or "MIPlugins".
    std::vector<TMenuEntry> Items;
};

const TMenuEntry Separator{"", "-", "", {}};

// The whole menu tree as data, returned by value and walked once by BuildMenus. The names are
// looked up again as plain strings, often without a test for null, so an entry renamed or removed
// here must be changed in those places too.
std::vector<TMenuEntry> MainMenu()
{
    return {
        {"MIFile",
         "File",
         "",
         {{"MINew", "New", "ANew", {}},
          {"MIOpen", "Open", "AOpen", {}},
          {"MIReopen", "Reopen", "", {}},
          Separator,
          {"MIClose", "Close", "AClose", {}},
          {"MICloseAll", "Close all", "ACloseAll", {}},
          Separator,
          {"MISave", "Save", "ASave", {}},
          {"MISaveAs", "Save as..", "ASaveAs", {}},
          {"MIExport",
           "Export",
           "",
           {{"MIExportImage", "to Image", "AExportImage", {}},
            {"MIExportPDF", "to PDF", "AExportPDF", {}},
            {"MIExportWave", "to Wave", "AExportWave", {}}}},
          {"MIMailTo", "Mail to..", "AMailTo", {}},
          {"MIPublish",
           "Publish in WEB",
           "",
           {{"MIPublishSite", "Publish on your site", "APublishSite", {}},
            {"MIPublishCorvantide", "Publish on Corvantide site", "APublishCorvantide", {}}}},
          Separator,
          {"MIPrint", "Print", "APrint", {}},
          {"MIPreview", "Preview", "APreview", {}},
          Separator,
          {"MIExit", "Exit", "AExit", {}}}},
        {"MIEdit",
         "Edit",
         "",
         {{"MIUndo", "Undo", "AUndo", {}},
          {"MIRedo", "Redo", "ARedo", {}},
          Separator,
          {"MISelectSymbols",
           "Select staff symbols",
           "",
           {{"MISelectAll", "All", "ASelectSymbolsAll", {}},
            {"MISelectPiece", "Section symbols", "ASelectSymbolsPiece", {}},
            {"MISelectPart", "Part symbols", "ASelectSymbolsPart", {}},
            {"MISelectStaff", "Staff symbols", "ASelectSymbolsStaff", {}},
            {"MISelectVoice", "Voice symbols", "ASelectSymbolsVoice", {}}}},
          {"MISelectDesign",
           "Select design items",
           "",
           {{"MISelectAllPages", "All pages", "ASelectDesignAll", {}},
            {"MISelectActivePage", "Active page only", "ASelectDesignPage", {}}}},
          Separator,
          {"MICut", "Cut", "ACut", {}},
          {"MICopy", "Copy", "ACopy", {}},
          {"MICopyMeasure", "Copy measure", "ACopyMeasure", {}},
          {"MICopyPicture", "Copy picture", "ACopyPicture", {}},
          {"MIPaste", "Paste", "APaste", {}},
          {"MISpecialPaste",
           "Special paste",
           "",
           {{"MIToActiveStaff", "to active staff", "AToActiveStaff", {}},
            {"MIToActiveVoice", "to active voice", "AToActiveVoice", {}}}},
          Separator,
          {"MIDelete", "Delete", "ADelete", {}},
          {"MIHide", "Hide/Show rests", "AHide", {}},
          Separator,
          {"MIBringToFront", "Bring to front", "ABringToFront", {}},
          {"MISendToBack", "Send to back", "ASendToBack", {}}}},
        {"MIComposition",
         "Composition",
         "",
         {{"MIPiece",
           "Section",
           "",
           {{"MIAddPiece", "Add section", "AAddPiece", {}},
            {"MIDeletePiece", "Delete section", "ADeletePiece", {}},
            {"MIPieceProperties", "Section properties", "APieceProperties", {}},
            {"MICopyPiece", "Copy section", "ACopyPiece", {}},
            {"MIPastePiece", "Paste section", "APastePiece", {}}}},
          {"MIPart",
           "Part",
           "",
           {{"MIAddPart", "Add part", "AAddPart", {}},
            {"MIDeletePart", "Delete part", "ADeletePart", {}},
            {"MIPartProperties", "Part properties", "APartProperties", {}}}},
          {"MIStaff",
           "Staff",
           "",
           {{"MIAddStaff", "Add staff", "AAddStaff", {}},
            {"MIDeleteStaff", "Delete staff", "ADeleteStaff", {}},
            {"MIStaffProperties", "Staff properties", "AStaffProperties", {}},
            Separator,
            {"MIHideEmptyStaves", "Hide empty staves", "AHideEmptyStaves", {}},
            {"MIShowEmptyStaves", "Show empty staves", "AShowEmptyStaves", {}}}},
          {"MIVoice",
           "Voice",
           "",
           {{"MIAddVoice", "Add voice", "AAddVoice", {}},
            {"MIDeleteVoice", "Delete voice", "ADeleteVoice", {}},
            {"MIVoiceProperties", "Voice properties", "AVoiceProperties", {}}}},
          {"MIMeasure",
           "Measure",
           "",
           {{"MIAddMeasure", "Add measure", "AAddMeasure", {}},
            {"MIDeleteMeasure", "Delete measure", "ADeleteMeasure", {}},
            {"MIMeasureProperties", "Measure properties", "AMeasureProperties", {}},
            {"MIJoinStyle", "Join notes style", "AMeasureUnion", {}}}},
          Separator,
          {"MIIncPageCount", "Increase page count", "AAddPage", {}},
          {"MIDecPageCount", "Decrease page count", "ADeletePage", {}},
          Separator,
          {"MICompositionProperties", "Composition properties", "ACompositionProperties", {}}}},
        {"MIFormat",
         "Format",
         "",
         {{"MIFormatSymbols",
           "Symbols",
           "",
           {{"MIStemUp", "Stem up", "ALineUp", {}},
            {"MIStemDown", "Stem down", "ALineDown", {}},
            Separator,
            {"MIJoinNotes", "Join notes", "AUnionNotes", {}},
            {"MIUnjoin", "Unjoin", "ASplitNotes", {}},
            Separator,
            {"MIChangeBeam", "Change beam length", "AChangeBeam", {}},
            Separator,
            {"MISplitPair", "Split notes to pair", "ASplitNote", {}},
            {"MIJoinPair", "Join pair of notes", "AUnionNote", {}},
            Separator,
            {"MIHorzAlign", "Horizontal align", "AHorzAlign", {}},
            {"MIVertAlign", "Vertical align", "AVertAlign", {}}}},
          {"MILayout",
           "Layout",
           "",
           {{"MINoteSpace", "Space before note", "ADoleOffset", {}},
            {"MIMeasureSpace", "Space after measure", "AMeasureOffset", {}},
            {"MIDefaultSpace", "Default space", "ADefaultSpace", {}},
            {"MIStaffTop", "Top offset of staff", "AStaffTopOffset", {}},
            {"MIStaffLeft", "Left offset of staff", "AStaffLeftOffset", {}},
            {"MIStaffRight", "Right offset of staff", "AStaffRightOffset", {}},
            {"MIDefaultOffset", "Default offset", "ADefaultOffset", {}},
            Separator,
            {"MIMeasureAlign", "Set align measures horizontally", "AMeasureAlign", {}},
            {"MIDeleteMeasureAlign", "Reset align measures horizontally", "ADeleteMeasureAlign", {}},
            Separator,
            {"MIStaffAlign", "Set align staves vertically", "AStaffAlign", {}},
            {"MIDeleteStaffAlign", "Set align staves vertically", "ADeleteStaffAlign", {}},
            Separator,
            {"MIDefaultPosition", "Default position", "ADefaultPosition", {}}}},
          {"MIBreaks",
           "Breaks",
           "",
           {{"MIAddStaffBreak", "Add staff break", "AAddStaffBreak", {}},
            {"MIDeleteStaffBreak", "Delete staff break", "ADeleteStaffBreak", {}},
            Separator,
            {"MIAddPageBreak", "Add page break", "AAddPageBreak", {}},
            {"MIDeletePageBreak", "Delete page break", "ADeletePageBreak", {}}}},
          {"MICalculation", "Calculation", "", {}}}},
        {"MITools",
         "Tools",
         "",
         {{"MIPlay", "Play", "APlay", {}},
          {"MIStop", "Stop", "AStop", {}},
          {"MIRecord", "Record", "ARecord", {}},
          {"MIGotoBegin", "Go to beginning", "AGotoBegin", {}},
          {"MIGotoEnd", "Go to end", "AGotoEnd", {}},
          {"MIReverce", "Repeat", "AReverce", {}},
          Separator,
          {"MIZoomIn", "Zoom In", "AZoomIn", {}},
          {"MIZoomOut", "Zoom Out", "AZoomOut", {}},
          {"MIActualScale", "Actual scale", "AActualScale", {}}}},
        {"MITemplates",
         "Templates",
         "",
         {{"MISymbolTemplates",
           "Symbols",
           "",
           {{"MISaveSymbol", "Save", "ASaveSymbol", {}},
            {"MISaveSymbolAs", "Save as..", "ASaveSymbolAs", {}},
            Separator,
            {"MISymbolList", "Symbol list", "ASymbolList", {}}}},
          {"MIExpressions",
           "Expressions",
           "",
           {{"MITermList", "Expression list", "ATermList", {}},
            Separator,
            {"MITermDynamic", "Dynamic", "ADynamic", {}},
            {"MITermTempo", "Tempo", "ATempo", {}},
            {"MITermEvents", "MIDI Events", "AEvent", {}},
            {"MITermRepeat", "Repeat", "ARepeat", {}}}},
          {"MIChordTemplates",
           "Chords",
           "",
           {{"MISaveChord", "Save", "ASaveChord", {}},
            {"MISaveChordAs", "Save as..", "ASaveChordAs", {}},
            Separator,
            {"MIChordList", "Chord list", "AChordList", {}}}},
          {"MIDrumMap", "Drum Map", "ADrumMap", {}},
          {"MIGuitarList", "Guitar list", "AGuitars", {}},
          {"MITransports", "Transpositions", "ATransports", {}},
          {"MIInstruments", "Instruments", "AInstruments", {}},
          {"MITones", "Key signatures", "ATones", {}}}},
        {"MIService",
         "Service",
         "",
         {{"MISettings", "Settings", "ASettings", {}},
          Separator,
          {"MIEnglish", "English", "AEnglish", {}},
          {"MIDeutsch", "Deutsch", "ADeutsch", {}},
          {"MIFrench", "French", "AFrench", {}},
          {"MIItalian", "Italian", "AItalian", {}},
          {"MIRussian", "Russian", "ARussian", {}},
          {"MIUkranian", "Ukrainian", "AUkranian", {}}}},
        {"MIPlugins", "Plugins", "", {}},
        {"MIVST", "VST", "", {{"MIVSTList", "VST list", "AVSTList", {}}, Separator}},
        {"MIWindows",
         "Windows",
         "",
         {{"MIToolWindows",
           "Tools",
           "",
           {{"MINotes", "Notes", "", {}},
            {"MISymbols", "Symbols", "", {}},
            {"MIExpanded", "Expanded", "", {}},
            {"MITerms", "Expressions", "", {}},
            {"MIChords", "Chords", "", {}},
            {"MIIntervals", "Intervals", "", {}},
            {"MIDesign", "Design", "", {}},
            {"MIPiano", "Piano", "", {}},
            {"MIGuitar", "Guitar", "", {}},
            {"MIModify", "Modify", "", {}},
            {"MINavigator", "Navigator", "", {}},
            {"MIRecording", "Recording", "", {}},
            {"MIPlaying", "Playing", "", {}},
            {"MIKeyboard", "Keyboard", "", {}}}},
          {"MIEditors",
           "Editors",
           "",
           {{"MIVelocityEditor", "Voice note editor", "", {}},
            {"MIPlayBackEditor", "Playback editor", "", {}},
            {"MIMIDIEventEditor", "MIDI Events editor", "", {}},
            {"MILyricEditor", "Lyric editor", "", {}},
            {"MISplit", "Split window", "", {}}}},
          Separator,
          {"MICloseAllTools", "Close all tools", "ACloseAllTools", {}},
          {"MIAttachAllTools", "Attach all tools", "AAttachAllTools", {}},
          {"MIShowAllTools", "Show all tools", "AShowAllTools", {}},
          {"MIFiles", "Files", "", {}}}},
        {"MIHelp",
         "Help",
         "",
         {{"MIContents", "Contents", "AContents", {}},
          {"MIReferences", "References", "AReferences", {}},
          {"MIQuickTour", "Quick tour", "AQuickTour", {}},
          {"MIHelper", "Helper", "AHelper", {}},
          {"MINews", "Last news", "ANews", {}},
          {"MIForum", "Forum", "AForum", {}},
          Separator,
          {"MIAbout", "About...", "AAbout", {}}}},
    };
}

// Pictures of the tool-bar buttons, by image index.
enum {
    // The order must match the picture array in BuildToolBars, where a picture's position is its
    // index. A new picture goes into both lists at the same place, before imPalettes.
    imNew,
    imOpen,
    imSave,
    imPrint,
    imPreview,
    imUndo,
    imRedo,
    imCut,
    imCopy,
    imPaste,
    imDelete,
    imGotoBegin,
    imPlay,
    imStop,
    imGotoEnd,
    imRecord,
    imRepeat,
    imZoomIn,
    imZoomOut,
    imReferences,
    imNews,
    imExit,
    imColor,
    // Not a picture itself but the index of the first palette picture: 23 pictures come before it,
    // so palette p uses image 23 + p.
    imPalettes
};

QImage StandardPicture(QStyle::StandardPixmap Which)
{
    // The current widget style supplies the picture, so it can look different from one desktop to
    // another; the format is made the same as that of the drawn pictures.
    return QApplication::style()->standardIcon(Which).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage TextPicture(const QString& Text, const QColor& Color, bool Bold = true, int Pixels = 13)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it has to be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font("Liberation Sans");
    // The size is given in pixels rather than points, so the text fits the 16-pixel square at any
    // screen resolution setting.
    font.setPixelSize(Pixels);
    font.setBold(Bold);
    painter.setFont(font);
    painter.setPen(Color);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, Text);
    return image;
}

// Draws only the kinds that have a case below; another index gives a fully transparent picture.
// The shapes are painted back to front, each covering part of the one before.
QImage ShapePicture(int Kind)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(40, 40, 90));
    switch (Kind) {
    case imPrint:
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 6);
        p.setBrush(QColor(150, 150, 170));
        p.drawRect(1, 6, 14, 6);
        // Painted after the body, so the lower sheet covers its bottom edge and seems to come out
        // of it.
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 8, 5);
        break;
    case imCopy:
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 8, 10);
        p.drawRect(6, 5, 8, 10);
        break;
    case imPaste:
        p.setBrush(QColor(200, 160, 90));
        p.drawRect(2, 2, 11, 13);
        p.setBrush(Qt::white);
        p.drawRect(5, 5, 9, 10);
        break;
    case imRecord:
        p.setBrush(QColor(210, 30, 30));
        p.drawEllipse(3, 3, 10, 10);
        break;
    case imColor:
        p.setBrush(Qt::black);
        p.drawRect(2, 11, 12, 3);
        p.setFont(QFont("Liberation Sans", 8, QFont::Bold));
        p.drawText(QRect(0, 0, 16, 11), Qt::AlignCenter, "A");
        break;
    }
    return image;
}

} // namespace

const char* TFProgramModule::PaletteName(TPalette Palette) { return PaletteNames[Palette]; }

TFProgramModule::TFProgramModule(const std::vector<std::string>& Arguments, QWidget* AParent)
    : QWidget(AParent),
      FArguments(Arguments)
{
    // The global pointer and the program services are set before FormCreate, because the palettes,
    // libraries and dialogs built there belong to code that reaches the main window through them.
    // The preview notes are also made first.
    setObjectName("FProgramModule");
    FProgramModule = this;
    SetProgramServices(this);
    HelpLinks::StartLesson = [this](const std::string& Name) { StartLesson(Name); };
    connect(qApp, &QApplication::focusChanged, this, [this] { ActiveFormChange(); });
    CreatePreviewNotes();
    FormCreate();
    // What another program puts on the clipboard can be pasted at once.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateActionStates(); });
}

TFProgramModule::~TFProgramModule()
{
    // Focus changes while the window goes no longer reach it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Does nothing when the close event has already run it; a window destroyed without being
    // closed still saves its settings and ends its threads here.
    FormDestroy();
    FreePaletteForms();
    // The documents go before the notebook that shows them.
    while (!FEditors.empty()) FreeDocument(FEditors.back());
    // Both globals are cleared only when they still point to this window, so one that has been set
    // to another object since is left alone.
    if (FProgramModule == this) FProgramModule = nullptr;
    if (ProgramServices() == this) SetProgramServices(nullptr);
    // The function stored there holds this window's pointer and must not outlive it.
    HelpLinks::StartLesson = nullptr;
}

TDocumentServices* TFProgramModule::ActiveDocument() { return GetActiveEditor(); }

// Empty until FormCreate has made the language object.
std::string TFProgramModule::InterfaceLanguage() const { return LMain ? LMain->GetLanguage() : std::string(); }

bool TFProgramModule::ToolSheetAttached(const TECTabSheet* Sheet) const
{
    if (!Sheet) return false;
    // Pages are recognised by pointer, so a page that belongs to another notebook counts as not
    // attached.
    for (int p = 0; p < tpCount; ++p)
        if (ToolSheets[static_cast<size_t>(p)] == Sheet) return Attached(static_cast<TPalette>(p));
    return false;
}

void TFProgramModule::SetToolSheetAttached(const TECTabSheet* Sheet, bool Value)
{
    for (int p = 0; p < tpCount; ++p)
        if (Sheet && ToolSheets[static_cast<size_t>(p)] == Sheet) SetAttached(static_cast<TPalette>(p), Value);
}

int TFProgramModule::ToolAreaHeight() const { return PCTools ? PCTools->height() : 0; }

TCustomAction* TFProgramModule::Action(const std::string& Name) const
{
    // Uses find because the index operator would add an empty entry for an unknown name. The
    // result is null then, and callers that use it directly rely on the name being in the menu
    // table.
    auto it = FActions.find(Name);
    return it == FActions.end() ? nullptr : it->second;
}

TECMenuItem* TFProgramModule::MenuItem(const std::string& Name) const
{
    auto it = FItems.find(Name);
    return it == FItems.end() ? nullptr : it->second;
}

TCustomAction* TFProgramModule::NewAction(const std::string& Name, const QString& Caption)
{
    // The first caller decides the caption. The menus are built first, with captions, so the tool
    // buttons, which pass an empty one, get the finished action and leave its text as it is.
    if (TCustomAction* existing = Action(Name)) return existing;
    auto* action = new TCustomAction(this);
    action->setObjectName(QString::fromStdString(Name));
    action->SetCaption(Caption);
    FActions[Name] = action;
    return action;
}

// Adds an item to Parent and enters it in the map under Name. A second item with the same name
// would replace the first in the map while both stay in the menu, which is why menu entries and
// tool buttons have different names, such as "MINew" and "TBNew".
TECMenuItem* TFProgramModule::NewItem(TECMenuItem* Parent, const std::string& Name, const QString& Caption,
                                      const std::string& ActionName)
{
    TECMenuItem* item = Parent->AddItem(Caption == "-" ? QString() : Caption);
    if (Caption == "-") item->SetKind(ikSeparator);
    if (!Name.empty()) {
        item->setObjectName(QString::fromStdString(Name));
        FItems[Name] = item;
    }
    // Without an action name the item has no action; its click handler, if it needs one, is set
    // separately.
    if (!ActionName.empty()) item->SetAction(NewAction(ActionName, Caption));
    return item;
}

// Creates the menu tree from the table, then sets item kinds, shortcuts and handlers by name. It
// has to run before BuildToolBars, which attaches its buttons to the actions made here.
void TFProgramModule::BuildMenus()
{
    MMProgramModule = new TECMenu(this);
    MMProgramModule->setObjectName("MMProgramModule");
    TECMenuItem* root = MMProgramModule->Item();
    root->SetOrientation(ioHorizontal);
    root->SetButtonHeight(22);
    root->SetColor(clBtnFace);
    MMProgramModule->resize(792, 22);
    // Held in a std::function because the lambda calls itself for the sub-entries and needs a name
    // it can capture.
    std::function<void(TECMenuItem*, const std::vector<TMenuEntry>&)> add = [&](TECMenuItem* parent,
                                                                                const std::vector<TMenuEntry>& list) {
        for (const TMenuEntry& e : list) {
            TECMenuItem* item = NewItem(parent, e.Name, e.Caption, e.Action);
            // Only the entries of the horizontal bar lose the arrow; deeper submenus keep theirs.
            if (parent == root) item->SetMenuArrow(false);
            add(item, e.Items);
        }
    };
    add(root, MainMenu());
    // Check items of the Windows menu and the language commands.
    for (const char* name : {"MINotes", "MISymbols", "MIExpanded", "MITerms", "MIChords", "MIIntervals", "MIDesign",
                             "MIPiano", "MIGuitar", "MIModify", "MINavigator", "MIRecording", "MIPlaying", "MIKeyboard",
                             "MIVelocityEditor", "MIPlayBackEditor", "MISplit"})
        MenuItem(name)->SetKind(ikCheckBox);
    // A check item takes its mark from its action where it has one: "AReverce" is checked from the
    // settings in FormCreate.
    for (const char* name : {"MIEnglish", "MIDeutsch", "MIFrench", "MIItalian", "MIRussian", "MIUkranian", "MIReverce"})
        MenuItem(name)->SetKind(ikCheckBox);
    // A key with an empty item name has no menu entry to show its text and is passed over. The
    // text here is display only; the key itself is handled in the event filter.
    for (const TCommandKey& k : CommandKeys())
        if (*k.Item) MenuItem(k.Item)->SetShortCutText(k.Text);
    // The marks of the Windows menu are worked out each time it opens, so code that shows or hides
    // a palette need not update them.
    MenuItem("MIWindows")->OnMenuShow = [this](TObject*) { MIWindowMenuShow(); };
    Action("AExit")->SetOnExecute([this](TObject*) { close(); });
    Action("AForum")->SetOnExecute([this](TObject*) { MIForumClick(); });
    Action("ANews")->SetOnExecute([this](TObject*) { ANewsExecute(); });
    Action("AContents")->SetOnExecute([this](TObject*) { AContentsExecute(); });
    Action("AReferences")->SetOnExecute([this](TObject*) { AReferencesExecute(); });
    Action("AHelper")->SetOnExecute([this](TObject*) { AHelperExecute(); });
    Action("AQuickTour")->SetOnExecute([this](TObject*) { AQuickTourExecute(); });
    Action("AAbout")->SetOnExecute([this](TObject*) { AAboutExecute(); });
    Action("ASettings")->SetOnExecute([this](TObject*) { ASettingsExecute(); });
    Action("ADrumMap")->SetOnExecute([](TObject*) {
        TFDrumMap dialog;
        dialog.exec();
    });
    // The number is passed to the shared handler, which serves the four commands. It is copied
    // into the lambda, since the loop variable is gone by the time the command runs.
    const std::pair<const char*, int> termCommands[] = {{"ADynamic", 1}, {"ATempo", 2}, {"AEvent", 3}, {"ARepeat", 4}};
    for (const auto& [name, mode] : termCommands)
        Action(name)->SetOnExecute([this, mode = mode](TObject*) { ATermSettingsExecute(mode); });
    // Document commands.
    const std::pair<const char*, void (TFProgramModule::*)()> commands[] = {
        {"AClose", &TFProgramModule::ACloseExecute},
        {"ACloseAll", &TFProgramModule::ACloseAllExecute},
        {"AOpen", &TFProgramModule::AOpenExecute},
        {"APrint", &TFProgramModule::APrintExecute},
        {"AExportImage", &TFProgramModule::AExportImageExecute},
        {"AExportPDF", &TFProgramModule::AExportPDFExecute},
        {"AExportWave", &TFProgramModule::AExportWaveExecute},
        {"AMailTo", &TFProgramModule::AMailToExecute},
        {"APublishCorvantide", &TFProgramModule::APublishCorvantideExecute},
        {"APublishSite", &TFProgramModule::APublishSiteExecute},
        {"APreview", &TFProgramModule::APreviewExecute},
        {"ASave", &TFProgramModule::ASaveExecute},
        {"ASaveAs", &TFProgramModule::ASaveAsExecute},
        {"APlay", &TFProgramModule::APlayExecute},
        {"AStop", &TFProgramModule::AStopExecute},
        {"ARecord", &TFProgramModule::ARecordExecute},
        {"AGotoBegin", &TFProgramModule::AGotoBeginExecute},
        {"AGotoEnd", &TFProgramModule::AGotoEndExecute},
        {"AReverce", &TFProgramModule::AReverceExecute},
        {"AZoomIn", &TFProgramModule::AZoomInExecute},
        {"AZoomOut", &TFProgramModule::AZoomOutExecute},
        {"AActualScale", &TFProgramModule::AActualScaleExecute},
        {"AAddPart", &TFProgramModule::AAddPartExecute},
        {"APieceProperties", &TFProgramModule::APiecePropertiesExecute},
        {"APartProperties", &TFProgramModule::APartPropertiesExecute},
        {"AStaffProperties", &TFProgramModule::AStaffPropertiesExecute},
        {"AVoiceProperties", &TFProgramModule::AVoicePropertiesExecute}};
    // Each lambda keeps its own copy of the member pointer, because the table is local and ends
    // with this method.
    for (const auto& [name, handler] : commands)
        Action(name)->SetOnExecute([this, handler = handler](TObject*) { (this->*handler)(); });
    // The editor items have no action, so they take a click handler. The active document is asked
    // for at the click, and with none open nothing happens.
    MenuItem("MIVelocityEditor")->SetOnClick([this](TObject*) {
        if (TFFileEditor* editor = GetActiveEditor()) editor->ToggleVelocityStrip();
    });
    MenuItem("MIPlayBackEditor")->SetOnClick([this](TObject*) {
        if (TFFileEditor* editor = GetActiveEditor()) editor->TogglePlaybackStrip();
    });
    MenuItem("MIMIDIEventEditor")->SetOnClick([this](TObject*) {
        if (TFFileEditor* editor = GetActiveEditor()) editor->ToggleEventStrip();
    });
    MenuItem("MILyricEditor")->SetOnClick([this](TObject*) {
        if (TFFileEditor* editor = GetActiveEditor()) editor->ToggleLyricStrip();
    });
    MenuItem("MISplit")->SetOnClick([this](TObject*) {
        if (TFFileEditor* editor = GetActiveEditor()) editor->ToggleSecondView();
    });
}

void TFProgramModule::AddToolButton(TECMenu* Bar, const std::string& Name, const QString& Caption,
                                    const std::string& ActionName, int Image)
{
    // The caption becomes the hint rather than the item's text, so the button shows just its
    // picture. A separator passes "-" through so that NewItem gives it the right kind.
    TECMenuItem* item = NewItem(Bar->Item(), Name, Caption == "-" ? "-" : QString(), ActionName);
    if (Caption == "-") {
        // On a horizontal bar an item's height is its extent along the bar, that is, its width on
        // the screen; the separator takes 8 pixels.
        item->SetHeight(8);
        return;
    }
    item->SetHint(Caption);
    item->SetShowHint(true);
    item->SetImage(Image);
}

// Makes the image lists first, because each bar is given its list when it is created, then the six
// bars and the drop-down menus. The bars get their final widths later in FitToolBarWidths.
void TFProgramModule::BuildToolBars()
{
    FToolImages = new TCustomImageList(this, 16, 16);
    // Position in this array is the image index used by the buttons: the first is imNew and the
    // last, at 22, is imColor.
    const QImage pictures[] = {StandardPicture(QStyle::SP_FileIcon),
                               StandardPicture(QStyle::SP_DialogOpenButton),
                               StandardPicture(QStyle::SP_DialogSaveButton),
                               ShapePicture(imPrint),
                               StandardPicture(QStyle::SP_FileDialogContentsView),
                               StandardPicture(QStyle::SP_ArrowBack),
                               StandardPicture(QStyle::SP_ArrowForward),
                               TextPicture(QString::fromUtf8("\u2702"), QColor(40, 40, 90), false, 14),
                               ShapePicture(imCopy),
                               ShapePicture(imPaste),
                               StandardPicture(QStyle::SP_TrashIcon),
                               StandardPicture(QStyle::SP_MediaSkipBackward),
                               StandardPicture(QStyle::SP_MediaPlay),
                               StandardPicture(QStyle::SP_MediaStop),
                               StandardPicture(QStyle::SP_MediaSkipForward),
                               ShapePicture(imRecord),
                               StandardPicture(QStyle::SP_BrowserReload),
                               TextPicture("+", QColor(40, 40, 90)),
                               TextPicture(QString::fromUtf8("\u2212"), QColor(40, 40, 90)),
                               StandardPicture(QStyle::SP_DialogHelpButton),
                               StandardPicture(QStyle::SP_MessageBoxInformation),
                               StandardPicture(QStyle::SP_DialogCloseButton),
                               ShapePicture(imColor)};
    for (const QImage& picture : pictures) FToolImages->Add(picture);
    // Starts with the same 23 pictures and then goes on with the tree images, where the tool list
    // goes on with the palettes. Indexes up to imColor therefore mean the same in both lists,
    // those from 23 on do not.
    ILProgram = new TCustomImageList(this, 16, 16);
    for (const QImage& picture : pictures) ILProgram->Add(picture);
    ProgramModule::AddTreeImages(*ILProgram);
    // Each palette's picture is the first letter of its caption, added in palette order so that
    // imPalettes + p finds it. Two palettes can show the same letter, as Expanded and Expressions
    // do; the hint tells them apart.
    for (int p = 0; p < tpCount; ++p)
        FToolImages->Add(TextPicture(QString(PaletteCaptions[p][0]), QColor(30, 60, 140)));

    auto newBar = [this](const char* Name) {
        auto* bar = new TECMenu(this);
        bar->setObjectName(Name);
        TECMenuItem* root = bar->Item();
        root->SetOrientation(ioHorizontal);
        root->SetMenuStyle(msToolbar);
        root->SetButtonHeight(24);
        root->SetColor(clBtnFace);
        bar->SetImages(FToolImages);
        bar->resize(100, 24);
        return bar;
    };
    MTFile = newBar("MTFile");
    AddToolButton(MTFile, "TBNew", "New", "ANew", imNew);
    AddToolButton(MTFile, "TBOpen", "Open", "AOpen", imOpen);
    // The arrow part opens a list while the button part runs the action, so the item gets
    // DropWidth more than the 24 pixels of a plain button.
    MenuItem("TBOpen")->SetKind(ikDropDown);
    MenuItem("TBOpen")->SetHeight(24 + TECMenuItem::DropWidth);
    AddToolButton(MTFile, "TBSave", "Save", "ASave", imSave);
    AddToolButton(MTFile, "", "-", "", -1);
    AddToolButton(MTFile, "TBPrint", "Print", "APrint", imPrint);
    AddToolButton(MTFile, "TBPreview", "Preview", "APreview", imPreview);

    MTEdit = newBar("MTEdit");
    AddToolButton(MTEdit, "MITUndo", "Undo", "AUndo", imUndo);
    AddToolButton(MTEdit, "MITRedo", "Redo", "ARedo", imRedo);
    // Both buttons are reached through the item map, where AddToolButton has just entered them.
    for (const char* name : {"MITUndo", "MITRedo"}) {
        MenuItem(name)->SetKind(ikDropDown);
        MenuItem(name)->SetHeight(24 + TECMenuItem::DropWidth);
    }
    AddToolButton(MTEdit, "", "-", "", -1);
    AddToolButton(MTEdit, "TBCut", "Cut", "ACut", imCut);
    AddToolButton(MTEdit, "TBCopy", "Copy", "ACopy", imCopy);
    AddToolButton(MTEdit, "TBPaste", "Paste", "APaste", imPaste);
    AddToolButton(MTEdit, "", "-", "", -1);
    AddToolButton(MTEdit, "TBDelete", "Delete", "ADelete", imDelete);

    MTTools = newBar("MTTools");
    AddToolButton(MTTools, "TBGotoBegin", "Go to beginning", "AGotoBegin", imGotoBegin);
    AddToolButton(MTTools, "TBPlay", "Play", "APlay", imPlay);
    AddToolButton(MTTools, "TBStop", "Stop", "AStop", imStop);
    AddToolButton(MTTools, "TBGotoEnd", "Go to end", "AGotoEnd", imGotoEnd);
    AddToolButton(MTTools, "TBRecord", "Record", "ARecord", imRecord);
    AddToolButton(MTTools, "TBReverce", "Repeat", "AReverce", imRepeat);
    AddToolButton(MTTools, "", "-", "", -1);
    TBVolume = new TECImageTrack(MTTools);
    TBVolume->setObjectName("TBVolume");
    TBVolume->setToolTip("Volume");
    // The position covers the full 16-bit range, the same range in which TBVolumeChange passes it
    // to the MIDI output.
    TBVolume->SetMax(65535);
    TBVolume->FirstTrackPicture().SetImage(QImage(":/controls/TRACKFIRST.png"));
    TBVolume->CenterTrackPicture().SetImage(QImage(":/controls/TRACKCENTER.png"));
    TBVolume->LastTrackPicture().SetImage(QImage(":/controls/TRACKLAST.png"));
    TBVolume->ButtonPicture().SetImage(QImage(":/controls/TRACKTHUMB.png"));
    // The thumb picture is a strip of 11-pixel frames.
    TBVolume->SetButtonWidth(11);
    TBVolume->SetButtonHeight(19);
    TBVolume->resize(70, 20);
    TBVolume->OnChange = [this](TObject*) { TBVolumeChange(); };
    TBVolume->OnMouseDown = [this](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
        TBVolumeMouseDown(X, Y);
    };
    TECMenuItem* volume = NewItem(MTTools->Item(), "MIVolume", "");
    // The item holds the track bar as an embedded control, and its extent along the bar is set
    // from the control's width so that the next button starts after it.
    volume->SetControl(TBVolume);
    volume->SetHeight(TBVolume->width());
    AddToolButton(MTTools, "TBZoomIn", "Zoom In", "AZoomIn", imZoomIn);
    EZoom = new QLineEdit("100", MTTools);
    EZoom->setObjectName("EZoom");
    EZoom->setToolTip("Zoom");
    EZoom->resize(40, 20);
    TECMenuItem* zoom = NewItem(MTTools->Item(), "MIZoom", "");
    zoom->SetControl(EZoom);
    zoom->SetKind(ikDropDown);
    zoom->SetHeight(EZoom->width() + TECMenuItem::DropWidth);
    // Connected after the initial "100" was set, so EZoomChange does not run while the bars are
    // still being built.
    connect(EZoom, &QLineEdit::textChanged, this, [this] { EZoomChange(); });
    AddToolButton(MTTools, "TBZoomOut", "Zoom Out", "AZoomOut", imZoomOut);

    MTProgram = newBar("MTProgram");
    AddToolButton(MTProgram, "TBReferences", "References", "AReferences", imReferences);
    AddToolButton(MTProgram, "MITNews", "Last news", "ANews", imNews);
    AddToolButton(MTProgram, "TBExit", "Exit", "AExit", imExit);

    MTSettings = newBar("MTSettings");
    // Makes a text box and the drop-down item that carries it. The item is wider than the box by
    // DropWidth, which leaves room for the arrow.
    auto edit = [this](const char* Name, const char* ItemName, int Width) {
        auto* e = new QLineEdit(MTSettings);
        e->setObjectName(Name);
        e->resize(Width, 20);
        TECMenuItem* item = NewItem(MTSettings->Item(), ItemName, "");
        item->SetControl(e);
        item->SetKind(ikDropDown);
        item->SetHeight(Width + TECMenuItem::DropWidth);
        return e;
    };
    ENoteStyle = edit("ENoteStyle", "MINoteStyle", 60);
    // The note style can only be one of the entries of CMNoteStyle, so its box shows the choice
    // but takes no typing.
    ENoteStyle->setReadOnly(true);
    EFontName = edit("EFontName", "MIFontName", 120);
    EFontSize = edit("EFontSize", "MIFontSize", 30);
    // Makes a check item whose letter is drawn in the style it stands for. The font is copied,
    // changed and set back as a whole.
    auto style = [this](const char* Name, const char* Caption, TFontStyles Style) {
        TECMenuItem* item = NewItem(MTSettings->Item(), Name, Caption);
        item->SetKind(ikCheckBox);
        TFont font = item->Font();
        font.Style = Style;
        font.Name = "Liberation Serif";
        item->SetFont(font);
        return item;
    };
    MIBold = style("MIBold", "B", fsBold);
    MIItalic = style("MIItalic", "I", fsItalic);
    MIUnderline = style("MIUnderline", "U", fsUnderline);
    MIStrikeOut = style("MIStrikeOut", "S", fsStrikeOut);
    for (TECMenuItem* item : {MIBold, MIItalic, MIUnderline, MIStrikeOut}) item->SetHeight(24);
    MITextColor = NewItem(MTSettings->Item(), "MITextColor", "");
    MITextColor->SetImage(imColor);
    MITextColor->SetKind(ikDropDown);
    MITextColor->SetHeight(24 + TECMenuItem::DropWidth);

    MTEditors = newBar("MTEditors");
    // Every palette gets a button here, also one whose page is visible; UpdatePaletteToolBar
    // decides later which of them show.
    for (int p = 0; p < tpCount; ++p) {
        const QString hint = PaletteHint(p);
        TECMenuItem* item = NewItem(MTEditors->Item(), std::string("TB") + PaletteNames[p], "");
        item->SetHint(hint);
        item->SetShowHint(true);
        item->SetImage(imPalettes + p);
        item->SetHeight(24);
        PaletteButtons[static_cast<size_t>(p)] = item;
    }

    CMZoom = new TECContextMenu(this);
    for (const char* z : {"25 %", "50 %", "75 %", "100 %", "125 %", "150 %", "175 %", "200 %", "225 %", "250 %",
                          "300 %", "400 %", "600 %", "900 %"}) {
        TECMenuItem* item = CMZoom->Item()->AddItem(z);
        // The item is captured by value, so each entry reads its own caption when clicked: "125 %"
        // loses its last two characters and gives 125. A text that is no number would give 100.
        item->SetOnClick([this, item](TObject*) {
            // The caption without " %".
            SetActiveZoom(Routins::ParseIntDefault(item->Caption().chopped(2).toStdString(), 100));
        });
    }
    // The drop-down part of the zoom box has its own event, separate from typing in the box, which
    // goes to EZoomChange.
    zoom->OnDropDownClick = [this](TObject*) { MIZoomDropDownClick(); };
    CMNoteStyle = new TECContextMenu(this);
    CMNoteStyle->Item()->AddItem("Classic");
    CMNoteStyle->Item()->AddItem("Jass");
    CMFiles = new TECContextMenu(this);
    for (const char* c : {"Close", "-", "Save", "Save as..", "-", "Print", "Preview"}) {
        TECMenuItem* item = CMFiles->Item()->AddItem(QString(c) == "-" ? QString() : QString(c));
        if (QString(c) == "-") item->SetKind(ikSeparator);
    }
}

void TFProgramModule::BuildFrame()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    CBProgram = new TCoolBar(this);
    CBProgram->setObjectName("CBProgram");
    // The order of these calls gives the band numbers used elsewhere: 0 is the menu, 1 to 3 the
    // file, edit and tools bars, 4 the program bar, 5 the settings bar and 6 the palette buttons.
    // A band inserted in between would shift those numbers.
    CBProgram->AddBand(MMProgramModule, 792);
    CBProgram->AddBand(MTFile, 128);
    CBProgram->AddBand(MTEdit, 168);
    CBProgram->AddBand(MTTools, 267);
    CBProgram->AddBand(MTProgram, 140);
    CBProgram->AddBand(MTSettings, 369);
    // Starts with no width; UpdatePaletteToolBar sets it from the number of buttons shown.
    CBProgram->AddBand(MTEditors, 0);
    layout->addWidget(CBProgram);
    auto* splitter1 = new QFrame(this);
    splitter1->setObjectName("Splitter1");
    splitter1->setFixedHeight(3);
    layout->addWidget(splitter1);

    SBottom = new QSplitter(Qt::Vertical, this);
    SBottom->setObjectName("SBottom");
    SBottom->setHandleWidth(3);
    // Without this, dragging the divider could fold either notebook away completely.
    SBottom->setChildrenCollapsible(false);
    PCFiles = new TECPageControl(SBottom);
    PCFiles->setObjectName("PCFiles");
    PCFiles->TabSetting().SetHeight(24);
    PCTools = new TECPageControl(SBottom);
    PCTools->setObjectName("PCTools");
    PCTools->TabSetting().SetHeight(36);
    // No binding strip: the palette area's default height holds both rows of palette buttons.
    PCTools->SetSpiralVisible(false);
    for (TECPageControl* notebook : {PCFiles, PCTools}) {
        notebook->PageSetting().SetDoubleSheet(false);
        notebook->PageSetting().SetOrientation(poTop);
    }
    PCTools->SetImages(FToolImages);
    SBottom->addWidget(PCFiles);
    SBottom->addWidget(PCTools);
    // The documents take the space when the window grows, while the palette area keeps its height.
    SBottom->setStretchFactor(0, 1);
    SBottom->setStretchFactor(1, 0);
    layout->addWidget(SBottom, 1);
    for (int p = 0; p < tpCount; ++p) {
        // Pages are made in palette order and kept in ToolSheets, which lets a palette number find
        // its page and, by comparing pointers, a page its palette.
        auto* sheet = new TECTabSheet(PCTools);
        sheet->setObjectName(QString("TS") + PaletteNames[p]);
        sheet->SetCaption(PaletteCaptions[p]);
        sheet->SetImage(imPalettes + p);
        sheet->SetHint(PaletteHint(p));
        sheet->SetPageControl(PCTools);
        ToolSheets[static_cast<size_t>(p)] = sheet;
    }

    QWidget* client = this;
    auto button = [](QWidget* Parent, const char* Name, const char* Hint, const QString& Text) {
        auto* b = new TECCharButton(Parent);
        b->setObjectName(Name);
        b->setToolTip(Hint);
        b->SetFlat(true);
        b->SetCaption(Text);
        b->resize(16, 16);
        return b;
    };
    // The two small buttons belong to the palette area. The panel starts as a child of the window
    // and PlaceToolButtons puts it in its place later. FormResize also takes a non-null PTools as
    // the sign that the frame is built.
    PTools = new QWidget(client);
    PTools->setObjectName("PTools");
    PTools->resize(16, 34);
    SBUnttachTool = button(PTools, "SBUnttachTool", "Window", QString::fromUtf8("\u2197"));
    SBCloseTool = button(PTools, "SBCloseTool", "Close", QString::fromUtf8("\u00d7"));
    SBCloseTool->move(0, 17);
    PTopHide = new QWidget(client);
    PTopHide->setObjectName("PTopHide");
    PTopHide->resize(32, 21);
    SBHideTools = button(PTopHide, "SBHideTools", "Hide tools panel", QString::fromUtf8("\u25b4"));
    SBShowTools = button(PTopHide, "SBShowTools", "Show tools panel", QString::fromUtf8("\u25be"));
    CBFullScreen = button(PTopHide, "CBFullScreen", "Full screen", QString::fromUtf8("\u25a1"));
    CBNormalScreen = button(PTopHide, "CBNormalScreen", "Normal screen", QString::fromUtf8("\u25a3"));
    // Each pair shares one place, so exactly one of the two may be visible. The click handlers
    // swap them, and ToolBarsHidden reads the state from which one shows.
    for (TECCharButton* b : {SBHideTools, SBShowTools}) b->move(0, 2);
    for (TECCharButton* b : {CBFullScreen, CBNormalScreen}) b->move(16, 2);
    SBShowTools->hide();
    CBNormalScreen->hide();
    SBHideTools->SetOnClick([this](TObject*) { SBHideToolsClick(); });
    SBShowTools->SetOnClick([this](TObject*) { SBShowToolsClick(); });
    CBFullScreen->SetOnClick([this](TObject*) { CBFullScreenClick(); });
    CBNormalScreen->SetOnClick([this](TObject*) { CBNormalScreenClick(); });
}

void TFProgramModule::ReadWindowPlace()
{
    TIniFile* ini = ProgramSettings();
    const std::string state = ini->ReadString("FProgramModule", "WindowState", "wsMaximized");
    // A window without a saved state opens maximized. The saved bounds are read only for the other
    // states.
    if (state != "wsMaximized") {
        TBounds b{x(), y(), width(), height()};
        ApplyBoundsText(ini->ReadString("FProgramModule", "Bounds", ""), b);
        // A left edge further out than the width means that nothing of the window would be on the
        // screen: with a width of 1000, -1200 becomes 0, while -300 stays since part of the window
        // can still be seen. The top edge follows the same rule.
        if (b.Left < -b.Width) b.Left = 0;
        if (b.Top < -b.Height) b.Top = 0;
        setGeometry(b.Left, b.Top, b.Width, b.Height);
        // In Qt setGeometry places the area inside the frame, while move places the frame itself;
        // the second call makes the saved point the corner of the frame.
        move(b.Left, b.Top);
        if (state == "wsMinimized") setWindowState(Qt::WindowMinimized);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
}

// The numbered steps depend on their order. The menus come before the tool bars and both before
// the frame, which puts them into bands; the settings are read before the controls that show them;
// the palettes come after the pages that hold them; and the news thread starts only when the
// window's parts exist.
void TFProgramModule::FormCreate()
{
    // 2-4: the skin, the drag threshold, the caption buttons.
    FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skMain);
    // The engine's windows take the program's skins.
    ScoreUi::SetFormSkinHook(BrevantInterface::ApplyFormSkin);
    installEventFilter(this); // sees clicks on the frame before the skin takes them
    // A press must move 20 pixels before Qt takes it as a drag, so a slightly unsteady click does
    // not start one.
    QApplication::setStartDragDistance(20);
    SetBorderIcons(this, biSystemMenu | biMinimize | biMaximize);
    // The size a window without saved bounds starts from, as ReadWindowPlace begins with the
    // present geometry.
    resize(1000, 700);
    LMain = new TECLanguage(this);
    LMain->setObjectName("LMain");
    BrevantInterface::LoadHtmlHelp();
    BuildMenus();
    BuildToolBars();
    BuildFrame();
    ILButtons = new TCustomImageList(this, 24, 24);
    ProgramModule::AddStyleButtonImages(*ILButtons);
    FLProgramModule = new TECFormLanguage(this);
    FLProgramModule->setObjectName("FLProgramModule");
    FLProgramModule->SetLanguage("ENU");
    // 5: window state and place.
    ReadWindowPlace();
    // 6: the caption. 7: the symbol fonts are registered with the application by main.
    setWindowTitle("Corvantide Brevant (5.0)");
    // 8: the palette pages' indexes.
    for (int p = 0; p < tpCount; ++p) ToolSheets[static_cast<size_t>(p)]->SetPageIndex(p);
    // 9: the quick tour, relative to the resources.
    Action("AQuickTour")->SetVisible(std::filesystem::exists(QuickTourPage("ENU")));
    // 10: the settings, and the term list the documents' term questions read.
    ReadSettings();
    Terms();
    PCTools->setMinimumHeight(0);
    // Splits the height between documents and palettes. With a height of 700 and 150 for the tools
    // the documents get 550; they are given at least 100 even when the saved tools height is
    // larger than the window.
    SBottom->setSizes({std::max(100, height() - IntSetting(psToolsHeight)), IntSetting(psToolsHeight)});
    FNoteStyleIndex = IntSetting(psNoteStyle);
    const int styles = CMNoteStyle->Item()->Count();
    // The saved index is brought into the range of the list, here 0 to 1, because it is used
    // further down to fetch an item.
    if (FNoteStyleIndex < 0) FNoteStyleIndex = 0;
    if (FNoteStyleIndex >= styles) FNoteStyleIndex = styles - 1;
    EFontName->setText(QString::fromStdString(StrSetting(psTextFontName)));
    QFont font(QString::fromStdString(StrSetting(psTextFontName)));
    EFontName->setFont(font);
    EFontSize->setText(QString::number(IntSetting(psTextFontSize)));
    // The style is a set of bits, so the four marks are independent: a value of 5 checks bold and
    // underline.
    MIBold->SetChecked((FTextFontStyle & 1) != 0);
    MIItalic->SetChecked((FTextFontStyle & 2) != 0);
    MIUnderline->SetChecked((FTextFontStyle & 4) != 0);
    MIStrikeOut->SetChecked((FTextFontStyle & 8) != 0);
    // The colour item carries the chosen text colour in its font, so the font is fetched, changed
    // and set back.
    TFont colour = MITextColor->Font();
    colour.Color = static_cast<TColor>(IntSetting(psTextColor));
    MITextColor->SetFont(colour);
    // 11: the mail account.
    ReadMailAccount();
    // 12: the repeat switch.
    Action("AReverce")->SetChecked(BoolSetting(psReverce));
    // 14: note names. 15: the libraries.
    LoadNoteNames();
    CreateLibraries();
    InstallScoreDialogCommands();
    InstallScoreCommands();
    // 16: the palettes, docked or floating.
    BuildDocking();
    // While this is set, UpdatePaletteToolBar returns at once, so the calls made for single
    // palettes do not lay out the bar again and again. It is called once after the flag is
    // cleared.
    FPaletteCreation = true;
    MakePaletteForms();
    CreatePalettes();
    TBVolume->SetPosition(IntSetting(psVolume));
    ApplyAttached(tpPlaying, true);
    const int activeTool = ProgramSettings()->ReadInteger("FProgramModule", "ActiveTool", 0);
    // The saved page number is checked against the pages, so a value from an edited settings file
    // leaves the present page active.
    if (activeTool >= 0 && activeTool < PCTools->GetPageCount()) PCTools->SetActivePage(PCTools->GetPage(activeTool));
    FPaletteCreation = false;
    // The page handlers are set only now, so that choosing the starting pages above does not run
    // them. That is why the tool buttons are placed by hand two lines further on.
    PCFiles->OnPageChange = [this](TObject*) { PCFilesPageChange(); };
    PCTools->OnPageChange = [this](TObject*) { PCToolsPageChange(); };
    PlaceToolButtons(PCTools->ActivePage());
    connect(SBottom, &QSplitter::splitterMoved, this, [this] { PCToolsResize(); });
    // From here the filter sees the events of the whole program, and those of this window through
    // both installations. The key handling below is written so that a key event seen again does
    // not act twice.
    qApp->installEventFilter(this); // the window's keys come first (key preview)
    // 17: the language.
    ChooseLanguage();
    LoadReopenList();
    // 18: the palette buttons, the created flag. 19: the news thread.
    UpdatePaletteToolBar();
    FCreated = true;
    StartNewsThread();
    // 20: the playing and recording pages are hidden.
    ToolSheets[tpRecording]->SetTabVisible(false);
    // Hiding the two pages changes which palettes need a tool button, so the bar is worked out
    // again after it.
    ToolSheets[tpPlaying]->SetTabVisible(false);
    UpdatePaletteToolBar();
    // 21: the helper command; the helper opens with the window when wanted.
    UpdateHelperAction();
    if (Action("AHelper")->Visible() && BoolSetting(psShowHelper)) {
        UpdateHelperContext();
        AHelperExecute();
    }
    UpdateNewsAction();
    // 22, 23: tool-bar widths and the note style's caption.
    FitToolBarWidths();
    // The clamped index makes sure the item exists.
    ENoteStyle->setText(CMNoteStyle->Item()->GetItem(FNoteStyleIndex)->Caption());
    BuildTextStyleBar();
    StartMainTimer();
}

// Both functions given to the thread hold this window's pointer, so the thread must have ended
// before the window goes; EndThreads sees to that.
void TFProgramModule::StartNewsThread()
{
    // "StartModule" is read here, on the window thread: the settings object has no lock.
    const bool firstStart = ProgramSettings()->ReadBool("Tools", "StartModule", true);
    FNewsThread = std::make_unique<TMainThread>(
        this, firstStart, [this] { DownloadNews(); }, [this] { UpdateNewsAction(); });
    // When the thread ends by itself, its notification frees the thread object.
    FNewsThread->SetOnTerminate([this] { FNewsThread.reset(); });
    FNewsThread->Start();
}

// Ends everything that could still call into the window: the lesson and its module, the news
// thread, then the print threads. FormDestroy calls it before the window's settings are written
// and its parts are freed.
void TFProgramModule::EndThreads()
{
    // A running lesson ends without its end notification.
    delete FLesson;
    FLesson = nullptr;
    TFShowModule::Free();
    // The news thread's end notification goes first: it must not touch the window.
    if (FNewsThread) {
        // The notification would reset the same pointer that is used in the next lines, so it is
        // taken away before the thread is told to stop.
        FNewsThread->SetOnTerminate({});
        FNewsThread->Terminate();
        // The thread looks at its termination flag between sleeps of 1000 ms and only after a
        // running download has returned, so closing can wait here for a while.
        FNewsThread->WaitFor();
        FNewsThread.reset();
    }
    FPrintThreads.clear(); // each is terminated and waited for
    // A print view that no thread has printed yet is printed now, on this thread, so that a job
    // started just before closing is not lost.
    if (FPrintView) PrintNow();
}

// Runs at the first showing only, when the contents rectangle has its real size.
void TFProgramModule::FormShow()
{
    FormResize();
    BuildPluginsMenu();
}

void TFProgramModule::FormDestroy()
{
    // Both the close event and the destructor come here, and closeEvent reads the flag too, so
    // that a second close does not ask the user again.
    if (FDestroyed) return;
    FDestroyed = true;
    // Stops the timer first, so that its ticks do not run against parts that are being shut down.
    if (TMain) TMain->stop();
    // The sounding preview notes are switched off while the output is open;
    // then playback or recording stops, also when no close query ran.
    EndPreviewNotes();
    if (FPlaying || FRecording) AStopExecute();
    EndThreads();
    BrevantInterface::FreeHtmlHelp();
    // The filter would otherwise go on receiving the program's events while the window is being
    // taken apart.
    qApp->removeEventFilter(this);
    SaveVSTList();
    TIniFile* ini = ProgramSettings();
    // A settings file that was not read is not written either (said at the
    // start); one that became unreadable since refuses the writes, reported.
    if (!ini || ProgramSettingsUnreadAtStart()) return;
    SaveReopenList();
    SaveToolBarLayout();
    // The palettes' and the helper's places, while every window is whole.
    for (const QPointer<QWidget>& form : FPaletteForms)
        if (auto* palette = dynamic_cast<TFPalette*>(form.data())) palette->WriteBounds();
    if (TFHelperModule* helper = TFHelperModule::Instance()) helper->WriteBounds();
    const TWindowState state = GetWindowState(this);
    // For a maximized or minimized window the bounds it returns to are saved, not the present
    // ones, so a later start can restore its normal size.
    const QRect place = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    ini->WriteString("FProgramModule", "Bounds", BoundsToText({place.x(), place.y(), place.width(), place.height()}));
    ini->WriteString("FProgramModule", "WindowState",
                     state == TWindowState::wsMaximized       ? "wsMaximized"
                         : state == TWindowState::wsMinimized ? "wsMinimized"
                                                              : "wsNormal");
    ini->WriteString("Tools", "Language", LMain->GetLanguage());
    // The fixed list sets only the order in which the settings keys are written; each key is built
    // from the palette's name, for example "PianoVisible".
    const TPalette order[] = {tpNotes, tpSymbols, tpExpanded, tpTerms,  tpChords,    tpIntervals, tpDesign,
                              tpPiano, tpGuitar,  tpKeyboard, tpModify, tpNavigator, tpPlaying,   tpRecording};
    for (TPalette p : order)
        ini->WriteBool("FProgramModule", std::string(PaletteNames[p]) + "Visible", PaletteShown(p));
    if (TECTabSheet* active = PCTools->ActivePage())
        ini->WriteInteger("FProgramModule", "ActiveTool", active->GetPageIndex());
}

void TFProgramModule::FormResize()
{
    // Size events can arrive before BuildFrame has made the corner panel.
    if (!PTools) return;
    // The corner panel lies over the client area, in the form's coordinates.
    const QRect client = contentsRect();
    // Puts the panel flush with the right edge: in a client area 1000 wide starting at 4, with the
    // panel's 32 pixels, its left edge is at 972.
    PTopHide->move(client.left() + client.width() - PTopHide->width(), client.top());
    // The cool bar lies under the same corner and would cover the panel.
    PTopHide->raise();
}

void TFProgramModule::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    FormResize();
}

void TFProgramModule::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // A window is shown again after being minimized or hidden; the plug-in menu is to be built
    // just once.
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
    }
}

void TFProgramModule::closeEvent(QCloseEvent* Event)
{
    // An ignored event keeps the window open. Nothing has been shut down at that moment, so work
    // can go on as before.
    if (!FDestroyed && !FormCloseQuery()) {
        Event->ignore();
        return;
    }
    FormDestroy();
    Event->accept();
}

bool TFProgramModule::event(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::WindowActivate:
        // Kept up to date by these two events, and the helper's topics follow it.
        FMainActive = true;
        UpdateHelperContext();
        break;
    case QEvent::WindowDeactivate:
        FMainActive = false;
        // A window of the program taking the activation (a dialog, a popup)
        // has named its own helper topics when it showed: they stay.
        if (!QApplication::activeWindow()) UpdateHelperContext();
        break;
    case QEvent::LayoutRequest:
    // A layout request can change the contents rectangle without a change of size, so the corner
    // panel is placed again for both.
    case QEvent::Resize: FormResize(); break;
    default: break;
    }
    return QWidget::event(Event);
}

namespace {

// The key press the window's keys ran for, while it goes on to the parents of
// the control that ignored it.
struct TKeySeen {
    // The address alone does not identify a key press, as a later event can be created at the same
    // place; key, modifiers and time are therefore compared as well.
    const QEvent* Event = nullptr;
    int Key = 0, Modifiers = 0;
    uint64_t Time = 0;
    bool operator==(const TKeySeen&) const = default;
};
// Shared by the two key blocks of the filter, so a press handled by one is known to the other.
TKeySeen KeySeen;

} // namespace

// Handles the end of a palette drag, the place of the palette buttons, clicks on the frame, the
// text style boxes and the keys, in that order. Returning true takes the event away from its
// receiver; the other branches let it pass on.
bool TFProgramModule::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == TEndDockEvent::EventType() && Watched->isWidgetType()) {
        // The result tpCount means that the widget is no palette; the event then goes its usual
        // way.
        const TPalette palette = PaletteOf(static_cast<QWidget*>(Watched));
        if (palette != tpCount) {
            const auto* end = static_cast<TEndDockEvent*>(Event);
            PaletteEndDock(palette, end->X, end->Y);
            return true;
        }
    }
    // The palette page's buttons stay at the right edge of the page that holds them.
    if (Event->type() == QEvent::Resize && PTools && Watched == PTools->parentWidget())
        PlaceToolButtons(PTools->parentWidget());
    // A click on the frame (caption or border) closes the open menus of the
    // main menu and of the File tool bar.
    if (Watched == this && Event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
        !contentsRect().contains(static_cast<QMouseEvent*>(Event)->position().toPoint())) {
        // Either bar may still be null, since the filter is installed on the window before the
        // menus are built.
        if (MMProgramModule) MMProgramModule->Item()->CloseMenu();
        if (MTFile) MTFile->Item()->CloseMenu();
    }
    if (Watched == ENoteStyle || Watched == EFontName || Watched == EFontSize) TextStyleBoxEvent(Watched, Event);
    // After a release the next press counts as new, even when it matches the last one.
    if (Event->type() == QEvent::KeyRelease) KeySeen = {};
    // A key the control ignores goes on to its parents, and this filter sees the
    // same event again for each of them: the window's keys run once, for the first.
    // Keys that reach the window while no window is active (the focus was
    // left on the desktop, as after a dialog without a window manager) are
    // the window's too.
    if (Event->type() == QEvent::KeyPress && (isActiveWindow() || !QApplication::activeWindow())) {
        auto* widget = qobject_cast<QWidget*>(Watched);
        auto* key = static_cast<QKeyEvent*>(Event);
        const TKeySeen seen{Event, key->key(), static_cast<int>(key->modifiers()), key->timestamp()};
        if (widget && widget->window() == this && !(seen == KeySeen)) {
            // Recorded before the keys run, so the record also stands when no command takes the
            // key and the event goes on to the parent widgets.
            KeySeen = seen;
            // The text box flag tells the handler that the key comes from a box where it may be
            // meant as typing. A result of true ends the event here.
            if (FormKeyDown(CommandKey(key->key(), key->modifiers(), key->nativeScanCode()), key->modifiers(),
                            IsTextBox(widget)))
                return true;
        }
    }
    // The File and Edit commands' keys work from a floating palette and from
    // the helper as from the window itself (neither takes them); text boxes
    // keep theirs.
    if (Event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(Watched);
        auto* key = static_cast<QKeyEvent*>(Event);
        const TKeySeen seen{Event, key->key(), static_cast<int>(key->modifiers()), key->timestamp()};
        QWidget* window = widget ? widget->window() : nullptr;
        // Only a floating palette or the helper qualifies; dialogs and other windows keep their
        // keys to themselves, and the main window was dealt with above.
        const bool companion =
            window && window != this && (PaletteOf(window) != tpCount || window == TFHelperModule::Instance());
        if (companion && !(seen == KeySeen)) {
            KeySeen = seen;
            // The text box is tested first, so that Copy or Delete in a palette's box works on its
            // text and not on the document.
            if (!IsTextBox(widget) && RunCommandKey(key->key(), key->modifiers())) return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// Each open document has one page in this notebook, so the pages are the count. It is 0 before the
// frame is built.
int TFProgramModule::DocumentCount() const { return PCFiles ? PCFiles->GetPageCount() : 0; }

// Asks whether the button would show if its panel did, so the answer is right also while the main
// window is hidden or minimized.
bool TFProgramModule::ToolBarsHidden() const { return SBShowTools->isVisibleTo(PTopHide); }

void TFProgramModule::SBHideToolsClick()
{
    SBHideTools->hide();
    SBShowTools->show();
    // Band 0, the menu, is left out and stays visible; otherwise the commands could no longer be
    // reached by mouse.
    for (int band = 1; band <= 6; ++band) CBProgram->SetBandVisible(band, false);
    FormResize();
}

void TFProgramModule::SBShowToolsClick()
{
    SBShowTools->hide();
    SBHideTools->show();
    for (int band = 1; band <= 6; ++band) CBProgram->SetBandVisible(band, true);
    FormResize();
}

// Puts away the tool bars and each document's own side panels as well as the window frame.
// CBNormalScreenClick undoes the same steps, so a change to one belongs in the other.
void TFProgramModule::CBFullScreenClick()
{
    CBNormalScreen->show();
    CBFullScreen->hide();
    SBHideToolsClick();
    if (FDesigner) FDesigner->SetFullScreen(true);
    for (TFFileEditor* editor : Editors()) {
        editor->SBHideInstrumentsClick();
        editor->SBHideToolsClick();
    }
    if (isMaximized()) {
        // A window that is already maximized gets no change of state from showMaximized, so the
        // frame has to be refreshed directly.
        FDesigner ? FDesigner->RefreshFrame() : void();
    } else {
        showMaximized();
    }
}

void TFProgramModule::CBNormalScreenClick()
{
    CBFullScreen->show();
    CBNormalScreen->hide();
    SBShowToolsClick();
    if (FDesigner) FDesigner->SetFullScreen(false);
    for (TFFileEditor* editor : Editors()) {
        editor->SBShowInstrumentsClick();
        editor->SBShowToolsClick();
    }
    // The same reasoning in the other direction: a window already in its normal state needs its
    // frame refreshed, if it has a skin.
    if (windowState() != Qt::WindowNoState) {
        showNormal();
    } else if (FDesigner) {
        FDesigner->RefreshFrame();
    }
}

void TFProgramModule::MIWindowMenuShow()
{
    // Paired by position with the palette list below, so both must keep the same order and length.
    // The order in which the menu shows the items does not matter here.
    const char* items[] = {"MINotes",     "MISymbols",   "MIExpanded", "MITerms",    "MIChords",
                           "MIIntervals", "MIDesign",    "MIPiano",    "MIGuitar",   "MIKeyboard",
                           "MIModify",    "MINavigator", "MIPlaying",  "MIRecording"};
    const TPalette palettes[] = {tpNotes, tpSymbols, tpExpanded, tpTerms,  tpChords,    tpIntervals, tpDesign,
                                 tpPiano, tpGuitar,  tpKeyboard, tpModify, tpNavigator, tpPlaying,   tpRecording};
    for (size_t i = 0; i < 14; ++i) MenuItem(items[i])->SetChecked(PaletteShown(palettes[i]));
    TFFileEditor* active = GetActiveEditor();
    for (const char* name : {"MIVelocityEditor", "MIPlayBackEditor", "MIMIDIEventEditor", "MILyricEditor", "MISplit"})
        MenuItem(name)->SetEnabled(active != nullptr);
    // The editor items and the document entries show the active document's state.
    if (active) {
        // Only the three items made check boxes in BuildMenus take a mark; the event and lyric
        // items are plain commands.
        MenuItem("MIVelocityEditor")->SetChecked(active->IsVelocityStripOpen());
        MenuItem("MIPlayBackEditor")->SetChecked(active->IsPlaybackStripOpen());
        MenuItem("MISplit")->SetChecked(active->SecondView() != nullptr);
        // Marks the active document's entry and clears the others. A document can be without an
        // entry, so the pointer is tested.
        for (TFFileEditor* editor : Editors())
            if (editor->FWindowMenuItem) editor->FWindowMenuItem->SetChecked(editor == active);
    }
    TECMenuItem* windows = MenuItem("MIWindows");
    MenuItem("MIFiles")->SetVisible(windows->Count() > 3);
}

void TFProgramModule::UpdatePaletteToolBar()
{
    if (FPaletteCreation) return;
    int width = 0;
    for (int p = 0; p < tpCount; ++p) {
        const bool hidden = !ToolSheets[static_cast<size_t>(p)]->TabVisible();
        // A button stands for a palette whose page is not shown. With three hidden pages the bar
        // becomes 3 times 24, or 72 pixels wide.
        PaletteButtons[static_cast<size_t>(p)]->SetVisible(hidden);
        if (hidden) width += 24;
    }
    MTEditors->resize(width, MTEditors->height());
    // The band follows the bar, otherwise it would cut off new buttons or leave a gap.
    CBProgram->SetMinWidth(6, width);
}

void TFProgramModule::FitToolBarWidths()
{
    // The program and settings bars fill their bands.
    MTProgram->resize(CBProgram->MinWidth(4), MTProgram->height());
    MTSettings->resize(CBProgram->MinWidth(5), MTSettings->height());
    for (TECMenu* bar : {MTFile, MTEdit, MTTools, MTEditors}) {
        int width = 0;
        TECMenuItem* root = bar->Item();
        for (int i = 0; i < root->Count(); ++i) {
            // Every button counts, shown or hidden.
            const int h = root->GetItem(i)->Height();
            // The heights add up to the width because an item's height is its extent along a
            // horizontal bar. An item without a height of its own counts with the bar's button
            // width.
            width += h > 0 ? h : root->ButtonWidth();
        }
        bar->resize(width, bar->height());
    }
}

// Copies the saved drum map into Score, one entry for each key that has a line in the file. A key
// without a line keeps what the score already has.
void TFProgramModule::LoadDrumMap(TCvScore& Score)
{
    // A field that is no byte value takes its default.
    const auto byteOr = [](const std::string& Text, int Default) {
        char* end = nullptr;
        const long value = std::strtol(Text.c_str(), &end, 10);
        // The whole text must be a number from 0 to 255: "64" gives 64, while an empty text, "12x"
        // and "300" give the default.
        return static_cast<uint8_t>(Text.empty() || *end || value < 0 || value > 255 ? Default : value);
    };
    // The drum styles first: the map's heads index them.
    DrumStyles::PaletteStyles().AddToScore(Score);
    TIniFile file(DrumMap::FileName());
    // While locked, the entries can be set one after another; the lookup is then rebuilt once at
    // the end instead of for each key.
    Score.DrumLookupLocked = true;
    for (int n = DrumMap::FirstKey; n <= DrumMap::LastKey; ++n) {
        const std::string key = "Pitch" + std::to_string(n);
        if (!file.ValueExists("Drums", key)) continue;
        const DrumMap::TEntry entry = DrumMap::ParseEntry(file.ReadString("Drums", key, ""));
        // Only the exact text "1" switches an entry on. A bad position becomes 64 and a bad head
        // 255.
        Score.SetDrumMapEntry(static_cast<uint8_t>(n), entry.Name, entry.Use == "1", byteOr(entry.Pos, 64),
                              byteOr(entry.Head, 255));
    }
    Score.DrumLookupLocked = false;
    Score.RebuildDrumLookup();
}

void TFProgramModule::EnsureDrumInstruments(TCvScore& Score)
{
    TDrumStyles& styles = DrumStyles::PaletteStyles();
    const int count = Score.DrumInstruments.Count();
    // A score that has drum instruments, but no more than the palette has styles, is left as it
    // is. With 10 styles, 1 to 10 instruments stay, while 0 or 11 lead to a new list.
    if (count > 0 && count <= styles.Count()) return;
    Score.ClearDrumInstruments();
    styles.AddToScore(Score);
    // The score is recalculated after its instruments were replaced, and only then.
    Score.Recalculate(0);
}

void TFProgramModule::TBVolumeChange()
{
    // Keeps the low 16 bits, the same range as the track bar's maximum, so 65535 passes unchanged.
    // The same value goes to both arguments of the output.
    const auto volume = static_cast<uint16_t>(TBVolume->Position() & 0xFFFF);
    if (TMidiOutput* output = MidiOutputDevice()) output->SetVolume(volume, volume);
    // The setting is stored also when no output is open, so the position is not lost.
    SetIntSetting(psVolume, TBVolume->Position());
}

void TFProgramModule::TBVolumeMouseDown(int X, int Y)
{
    // Only clicks below the first rows of pixels choose a step; higher ones are left to the track
    // bar.
    if (Y <= 16) return;
    // At least 1, because a very narrow bar would otherwise lead to a division by zero.
    const int step = std::max(TBVolume->contentsRect().width() / 6, 1);
    // For a contents width of 70 the step is 11 pixels. A click at X = 25 gives 36 / 11 - 1 = 2 in
    // whole numbers, so the position becomes 2 times 8800 plus 30000, or 47600; a click at the
    // left edge gives 30000.
    TBVolume->SetPosition(((X + step) / step - 1) * 8800 + 30000);
}
