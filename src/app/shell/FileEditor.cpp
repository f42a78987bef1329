/*
 * Builds and runs one score document's window: a project tree beside the score view, with small
 * button panels floating over them. The constructor creates the controls, then puts the language's
 * texts on them, then applies saved settings, and each stage needs the one before. SetFileName
 * leads to LoadScore, which fills CvScore; later changes pass through CvScoreChanged, whose
 * modified mark CloseQuery asks about. The main window, FProgramModule, may be absent, so it is
 * tested before settings, palettes or actions are reached through it.
 */
#include "shell/FileEditor.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECPageControl.h"
#include "controls/ECPropertyView.h"
#include "palettes/Notes.h"
#include "palettes/Playing.h"
#include "palettes/PlayViews.h"
#include "platform/CaseFold.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "score/model/Page.h"
#include "score/model/Piece.h"
#include "score/model/UndoStep.h"
#include "score/play/RecordInput.h"
#include "services/BrevantInterface.h"
#include "services/FileIdentity.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"
#include "shell/ProgramModule.h"

#include <QEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <map>
#include <string>

namespace {

constexpr int DesignTreeWidth = 252;

TECCharButton* NewButton(QWidget* Parent, const char* Name, const char* Hint, const QString& Face, int Width = 16)
{
    auto* b = new TECCharButton(Parent);
    b->setObjectName(Name);
    b->setToolTip(Hint);
    b->SetFlat(true);
    b->SetCaption(Face);
    b->resize(Width, 16);
    return b;
}

// Lays the buttons of a panel out from left to right and sizes the panel.
void PackPanel(QWidget* Panel, std::initializer_list<QWidget*> Buttons)
{
    // One pixel separates the buttons, and the panel's width includes the one after the last: five
    // buttons of 16 give 5 * 17 = 85.
    int x = 0;
    for (QWidget* b : Buttons) {
        b->move(x, 0);
        x += b->width() + 1;
    }
    Panel->resize(x, 16);
}

} // namespace

TFFileEditor::TFFileEditor(QWidget* AParent) : QWidget(AParent)
{
    // The form's own score defaults, before any handler of the score is set.
    CvScore.MaxUndo = 32;
    CvScore.SetAlign(11);
    // The claimed section name also becomes the object name; the destructor gives it back with
    // ReleaseSection.
    FSection = ClaimSection();
    setObjectName(QString::fromStdString(FSection));
    BrevantInterface::ApplyFormSkin(this, 0);
    FLFileEditor = new TECFormLanguage(this);
    FLFileEditor->setObjectName("FLFileEditor");
    // Every document window reads the texts of the one form, whatever section it keeps its settings in.
    FLFileEditor->SetFormName("FFileEditor");
    FLFileEditor->SetLanguage("ENU");
    BuildForm();
    SetUpContextMenu();
    SetUpTree();
    FLClient = new TECFormLanguage(PClient);
    FLClient->setObjectName("FLClient");
    FLClient->SetFormName("FFileEditor");
    // The controls exist now: the chosen language's texts go on them.
    FLClient->SetLanguage("ENU");
    // The view's insert or overwrite mark speaks the chosen language too.
    FLFileEditor->OnTranslated = [this] {
        CvScore.SetInsertName(FLFileEditor->GetMessage(81));
        CvScore.SetOverwriteName(FLFileEditor->GetMessage(82));
        ShowCaption();
        SyncTree(); // the rows named by messages
    };
    // SetLanguage ran before OnTranslated was set, so this pass comes after it, for the score's
    // mark names, the caption and the tree rows.
    FLFileEditor->Translate();

    ReadPanelSettings();
    // Without a main window the tools count as shown. Just one of the two buttons is visible, as
    // they share one place on the panel.
    const bool tools = !FProgramModule || FProgramModule->IntSetting(psToolsHeight) > 0;
    SBHideTools->setVisible(tools);
    SBShowTools->setVisible(!tools);

    // A MIDI file gives no page: what it opens prints on a new score's page.
    CvScore.Page()->PutNewScorePage();
    // Score settings from the main window.
    if (FProgramModule) {
        // These override the score's own defaults; a document without a main window keeps those.
        CvScore.SetNoteNames(FProgramModule->NaturalNoteLetters());
        CvScore.SetFlazholetName(FProgramModule->StrSetting(psFlazholetName));
        // The mask keeps the stored number within 0 to 3 before it becomes an enum value, so a
        // stray 5 is read as 1.
        CvScore.SetFrameOrientation(
            static_cast<TCvFrameOrientation>(FProgramModule->IntSetting(psFrameOrientation) & 3));
        CvScore.SetTabulatureStyle(FProgramModule->IntSetting(psTabulatureStyle) ? tsStandard : tsSpecial);
        CvScore.SetAddState(static_cast<TCvAddState>(FProgramModule->IntSetting(psAddState) ? 1 : 0));
        // The key-signature regime of note entry is the Notes palette's.
        if (const TFNotes* notes = FProgramModule->Notes())
            CvScore.ToneModify = notes->ToneModify;
        else if (TIniFile* ini = ProgramSettings())
            CvScore.ToneModify = ini->ReadBool("Notes", "ToneModify", true);
    }
    // The strip kind opened last comes back.
    RestoreStrip();
}

TFFileEditor::~TFFileEditor()
{
    // Set before anything is taken down, so code reached from the steps below can tell that the
    // window is going.
    FDestroying = true;
    // A close stops playback and tells the windows; playback that still runs
    // (a document freed without a close) stops here without a word to them.
    HaltPlayback();
    // The item handlers go before the view is torn down, so changes to the score from here on no
    // longer call into this half-destroyed window.
    CvScore.OnAddItem = CvScore.OnDeleteItem = CvScore.OnItemChanged = CvScore.OnItemMoved = nullptr;
    TearDownView();
    delete PClient; // it lives on the tab sheet
    ReleaseSection(FSection);
}

// Only switches the two buttons to match the tools area. It does not call ShowToolsArea as the
// click handlers do, so the main window can use it without being called back.
void TFFileEditor::SetToolsButtons(bool Shown)
{
    SBHideTools->setVisible(Shown);
    SBShowTools->setVisible(!Shown);
}

// Creates the controls parents first, then connects the buttons, the event filters and the timer.
// The steps after it in the constructor use the members it fills.
void TFFileEditor::BuildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    layout->addWidget(PClient);
    auto* client = new QVBoxLayout(PClient);
    client->setContentsMargins(0, 0, 0, 0);
    SLeft = new QSplitter(Qt::Horizontal, PClient);
    SLeft->setObjectName("SLeft");
    SLeft->setChildrenCollapsible(true);
    client->addWidget(SLeft);
    PVTracks = new TECPropertyView(SLeft);
    PVTracks->setObjectName("PVTracks");
    PVTracks->resize(DesignTreeWidth, PVTracks->height());
    PEditor = new QWidget(SLeft);
    PEditor->setObjectName("PEditor");
    SLeft->addWidget(PVTracks);
    SLeft->addWidget(PEditor);
    // Index 1 is the editor side: it takes the extra width when the window grows, while the tree
    // keeps its own.
    SLeft->setStretchFactor(1, 1);
    FEditorLayout = new QVBoxLayout(PEditor);
    FEditorLayout->setContentsMargins(0, 0, 0, 0);
    FEditorLayout->setSpacing(0);
    SetUpView();
    BuildStripPanels();

    // The button panels float over the view.
    PBottomHide = new QWidget(PEditor);
    PBottomHide->setObjectName("PBottomHide");
    SBShowTools = NewButton(PBottomHide, "SBShowTools", "Show tools panel", QString::fromUtf8("\u25b4"));
    CBPiece = NewButton(PBottomHide, "CBPiece", "Entire composition", QString::fromUtf8("\u25a4"));
    CBPart = NewButton(PBottomHide, "CBPart", "Active part only", QString::fromUtf8("\u25a5"));
    // CBPiece and CBPart share a group because they are alternatives. CBSelecting and CBNoteShow
    // get a group each and may be up, so they switch independently.
    for (TECCharButton* b : {CBPiece, CBPart}) b->SetGroupIndex(1);
    CBPiece->SetDown(true);
    SBHideTools = NewButton(PBottomHide, "SBHideTools", "Hide tools panel", QString::fromUtf8("\u25be"));
    CBSelecting = NewButton(PBottomHide, "CBSelecting", "Gray inactive items", QString::fromUtf8("\u2b1a"));
    CBNoteShow = NewButton(PBottomHide, "CBNoteShow", "Show notes with name", QString::fromUtf8("\u266a"));
    for (TECCharButton* b : {CBSelecting, CBNoteShow}) b->SetAllowAllUp(true);
    CBSelecting->SetGroupIndex(2);
    CBNoteShow->SetGroupIndex(3);
    PackPanel(PBottomHide, {SBShowTools, CBPiece, CBPart, CBSelecting, CBNoteShow});
    // Left out of PackPanel on purpose: it lies exactly over SBShowTools, and only one of them is
    // shown at a time.
    SBHideTools->move(SBShowTools->pos());
    PLeftHide = new QWidget(PEditor);
    PLeftHide->setObjectName("PLeftHide");
    SBShowInstruments = NewButton(PLeftHide, "SBShowInstruments", "Show project tree", QString::fromUtf8("\u25b8"));
    SBHideInstruments = NewButton(PLeftHide, "SBHideInstruments", "Hide project tree", QString::fromUtf8("\u25c2"));
    PackPanel(PLeftHide, {SBShowInstruments});
    PTopRight = new QWidget(PEditor);
    PTopRight->setObjectName("PTopRight");
    CBClose = NewButton(PTopRight, "CBClose", "Close", QString::fromUtf8("\u00d7"));
    PackPanel(PTopRight, {CBClose});

    SBShowTools->SetOnClick([this](TObject*) { SBShowToolsClick(); });
    SBHideTools->SetOnClick([this](TObject*) { SBHideToolsClick(); });
    SBShowInstruments->SetOnClick([this](TObject*) { SBShowInstrumentsClick(); });
    SBHideInstruments->SetOnClick([this](TObject*) { SBHideInstrumentsClick(); });
    CBPiece->SetOnClick([this](TObject*) { CBPieceClick(); });
    CBPart->SetOnClick([this](TObject*) { CBPartClick(); });
    CBSelecting->SetOnClick([this](TObject*) { CBSelectingClick(); });
    CBNoteShow->SetOnClick([this](TObject*) { CBNoteShowClick(); });
    CBClose->SetOnClick([this](TObject*) { CBCloseClick(); });
    PEditor->installEventFilter(this);
    PVTracks->installEventFilter(this);
    connect(SLeft, &QSplitter::splitterMoved, this, [this] { SLeftMoved(); });

    // The playback tick; the views' own step comes from the main window's timer.
    TFileEditor = new QTimer(this);
    // Only the interval is set here, 10 ms; the timer is not started by building the form.
    TFileEditor->setInterval(10);
    connect(TFileEditor, &QTimer::timeout, this, [this] { TimerTick(); });
}

// Only watches: the event is passed on to the base class, so the tree and the editor still handle
// their own resizing.
bool TFFileEditor::eventFilter(QObject* Watched, QEvent* Event)
{
    if ((Watched == PEditor || Watched == PVTracks) &&
        (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
        ArrangeButtonPanels();
    return QWidget::eventFilter(Watched, Event);
}

// Loading ---------------------------------------------------------------------------

void TFFileEditor::SetFileName(const std::string& File)
{
    const std::string Path = FileIdentity::Absolute(File);
    // Asking again for the file that is already open does nothing, which keeps unsaved edits from
    // being replaced by a reload.
    if (FHasFile && FileIdentity::SameFile(Path, FFileName)) return;
    // Set before LoadScore, which takes the path from this member.
    FFileName = Path;
    ShowCaption();
    LoadScore();
}

void TFFileEditor::SetNewFileName(const std::string& Name)
{
    // Gives the document a name without reading a file: the score stays as it is.
    FFileName = Name;
    ShowCaption();
}

QString TFFileEditor::DocumentCaption() const
{
    // An untitled document shows a translated message; otherwise "/music/Song.mid" becomes "Song".
    if (Untitled()) return QString::fromStdString(FLFileEditor->GetMessage(85));
    return QString::fromStdString(ChangeFileExt(ExtractFileName(FFileName), ""));
}

std::string TFFileEditor::OfferedName() const
{
    // Unlike the caption, a named document keeps its folder here: "/music/Song.mid" gives
    // "/music/Song".
    return Untitled() ? DocumentCaption().toStdString() : ChangeFileExt(FFileName, "");
}

void TFFileEditor::ShowCaption()
{
    const QString caption = DocumentCaption();
    setWindowTitle(caption);
    // The tab sheet and the window menu item may not exist yet, as when the constructor's
    // translation calls this.
    if (FSheet) FSheet->SetCaption(caption);
    if (FWindowMenuItem) FWindowMenuItem->SetCaption(caption);
}

void TFFileEditor::LoadScore()
{
    // A file read in part opens with what was read; the caller tells the rest.
    std::exception_ptr partly;
    try {
        // Only EPartlyRead is held back. Any other exception leaves at once, so the steps below,
        // from the new name to the tree, are skipped.
        CvScore.LoadFromFile(FFileName);
    } catch (const EPartlyRead&) {
        partly = std::current_exception();
    }
    // From here on the document carries the program's own extension: "Song.mid" becomes
    // "Song.sfd", so a save does not aim at the imported file.
    FFileName = ChangeFileExt(FFileName, ".sfd");
    // Cleared after the load, so whatever marked the document while it was being read does not
    // count as an edit.
    FModified = false;
    FSaveTick = GetTickCount();
    // The file decides the view style; only the buttons are brought into line with it, without
    // setting the style again.
    if (CvScore.ViewStyle() == vsComposition) CBPiece->SetDown(true);
    if (CvScore.ViewStyle() == vsPart) CBPart->SetDown(true);
    SyncTree();
    RefreshTreeEnabled();
    if (FProgramModule) FProgramModule->UpdateActionStates();
    // Thrown last, when the name, tree and actions already fit the part that was read, so the
    // caller can report it and keep the document.
    if (partly) std::rethrow_exception(partly);
}

void TFFileEditor::CvScoreChanged()
{
    FModified = true;
    if (FProgramModule) FProgramModule->UpdateActionStates();
    RefreshTreeEnabled();
    // The playing time may change with any edit. PlayingPalette returns null unless this is the
    // active document, so background documents do not overwrite the display.
    if (TFPlaying* playing = PlayingPalette()) playing->SetFullTime(PlayViews::PlayDuration(CvScore));
}

TFPlaying* TFFileEditor::PlayingPalette()
{
    // Another document's times are not shown.
    return FProgramModule && FProgramModule->GetActiveEditor() == this ? FProgramModule->PlayingPalette() : nullptr;
}

// True means the window may close. Cancel returns before StopPlaying, so the music goes on. No
// drops the edits and closes. Yes gives Save's result, so a save that returns false keeps the
// window open, though playback has stopped by then.
bool TFFileEditor::CloseQuery()
{
    bool result = true;
    if (FModified) {
        const int answer = MessageBlock::ShowMessageBlock(
            FLFileEditor->GetMessage(26), Routins::ReplacePlaceholder(FLFileEditor->GetMessage(25), FFileName), 1, {},
            nullptr, TFMessageBlock::mbYes | TFMessageBlock::mbNo | TFMessageBlock::mbCancel);
        if (answer == TFMessageBlock::mrCancel) return false;
        if (answer == TFMessageBlock::mrYes) result = Save();
    }
    StopPlaying();
    return result;
}

// Undo captions ---------------------------------------------------------------------

int TFFileEditor::UndoCaptionMessage(int Kind)
{
    // Maps an undo step's Kind to a message number of the form's language texts. Several kinds may
    // share a text (2, 8 and 12 all use message 2), and a kind not listed, such as 11, gets
    // message 24. A new kind of step needs an entry here to have its own caption.
    static const std::map<int, int> messages = {
        {1, 0},   {2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},   {7, 6},    {8, 2},    {9, 39},
        {10, 40}, {12, 2},  {15, 7},  {16, 8},  {17, 9},  {18, 48}, {19, 10},  {20, 11},  {21, 12},
        {22, 13}, {24, 14}, {25, 15}, {27, 29}, {28, 32}, {29, 12}, {30, 16},  {31, 17},  {32, 38},
        {33, 56}, {35, 37}, {36, 49}, {37, 69}, {40, 18}, {41, 19}, {50, 20},  {51, 21},  {60, 46},
        {61, 50}, {70, 47}, {71, 51}, {80, 23}, {81, 22}, {90, 70}, {100, 57}, {101, 35}, {102, 15}};
    const auto found = messages.find(Kind);
    return found == messages.end() ? 24 : found->second;
}

void TFFileEditor::FillUndoList(std::vector<std::string>& List)
{
    List.clear();
    // Runs from the highest index down, so the step stored last heads the list; FillRedoList does
    // the same.
    for (int i = CvScore.GetUndoCount() - 1; i >= 0; --i)
        List.push_back(FLFileEditor->GetMessage(UndoCaptionMessage(CvScore.GetUndoStep(i)->Kind)));
}

void TFFileEditor::FillRedoList(std::vector<std::string>& List)
{
    List.clear();
    for (int i = CvScore.GetRedoCount() - 1; i >= 0; --i)
        List.push_back(FLFileEditor->GetMessage(UndoCaptionMessage(CvScore.GetRedoStep(i)->Kind)));
}

// Panels ----------------------------------------------------------------------------

void TFFileEditor::SBShowToolsClick()
{
    SBShowTools->hide();
    SBHideTools->show();
    if (FProgramModule) FProgramModule->ShowToolsArea(true);
}

void TFFileEditor::SBHideToolsClick()
{
    SBHideTools->hide();
    SBShowTools->show();
    if (FProgramModule) FProgramModule->ShowToolsArea(false);
}

// Hides or shows only tree rows of sections whose SeparatedStaves() is exactly 1. Sections without
// a row yet are passed over.
void TFFileEditor::ShowSeparatedPieceNodes(bool Shown)
{
    for (int p = 0; p < CvScore.PieceCount(); ++p) {
        TCvPiece* piece = CvScore.GetPiece(p);
        if (piece->SeparatedStaves() != 1) continue;
        if (TECPropertyNode* node = TreeNodeOf(piece)) node->SetVisible(Shown);
    }
}

void TFFileEditor::CBPieceClick()
{
    // Pressed here as well, so the button is right even when this is called by something other
    // than a click.
    CBPiece->SetDown(true);
    ShowSeparatedPieceNodes(true);
    CvScore.SetViewStyle(vsComposition);
}

void TFFileEditor::CBPartClick()
{
    CBPart->SetDown(true);
    // The part view leaves the separated sections out: so does the tree.
    ShowSeparatedPieceNodes(false);
    // The tree rows are switched before the view style, as in CBPieceClick, which brings the rows
    // back.
    CvScore.SetViewStyle(vsPart);
}
