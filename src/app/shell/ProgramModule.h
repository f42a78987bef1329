#pragma once

#include "platform/Canvas.h"
#include "platform/Printer.h"
#include "score/ui/PerformanceSettings.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettingTable.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QDate;
class QLineEdit;
class QSplitter;
class QTimer;
class TCoolBar;
class TCvScore;
class TCustomAction;
class TCvVSTDescription;
class TCustomImageList;
class TECCharButton;
class TECContextMenu;
class TECFormDesigner;
class TECFormLanguage;
class TECImageTrack;
class TECLanguage;
class TECMenu;
class TECMenuItem;
class TECPageControl;
class TECPopupMenu;
class TECTabSheet;
class TECTermList;
class TFGuitar;
class TFIntervals;
class TFKeyboard;
class TFModify;
class TFNavigator;
class TFPlaying;
class TFRecording;
class TFNotes;
class TFPiano;
class TFSymbols;
class TFExpanded;
class TFPalette;
class TIniFile;
class TCvScore;
class TCvWindow;
class TFFileEditor;
class TMidiDevices;
class TMidiInput;
class TMainThread;
class TMidiOutput;
class TLessonHost;
class TPreviewNotes;
class TTicherThread;
class TPrintThread;

// The main window: the menu and tool bars in a cool bar at the top, the
// document tabs in the middle, the palette area at the bottom and the view
// buttons at the top right.
class TFProgramModule : public QWidget, public TPerformanceSettings, public TProgramServices {
public:
    // The palettes, in the order of their tab sheets' page indexes.
    enum TPalette {
        tpNotes,
        tpSymbols,
        tpExpanded,
        tpTerms,
        tpChords,
        tpIntervals,
        tpDesign,
        tpPiano,
        tpGuitar,
        tpKeyboard,
        tpModify,
        tpNavigator,
        tpPlaying,
        tpRecording,
        tpCount
    };
    static const char* PaletteName(TPalette Palette); // "Notes", "Symbols" ...

    // Builds the window from the settings; Arguments is the command line
    // without the program's name.
    explicit TFProgramModule(const std::vector<std::string>& Arguments = {}, QWidget* AParent = nullptr);
    ~TFProgramModule() override;

    // Called by main when the window shows and when it goes.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FormResize();

    // The frame's controls.
    TECFormDesigner* Designer() const { return FDesigner; }
    TCoolBar* CBProgram = nullptr;
    TECMenu* MMProgramModule = nullptr;
    TECMenu *MTFile = nullptr, *MTEdit = nullptr, *MTTools = nullptr, *MTProgram = nullptr, *MTSettings = nullptr,
            *MTEditors = nullptr;
    TECPageControl* PCFiles = nullptr;
    TECPageControl* PCTools = nullptr;
    QSplitter* SBottom = nullptr;
    QWidget* PTools = nullptr;
    TECCharButton *SBUnttachTool = nullptr, *SBCloseTool = nullptr;
    QWidget* PTopHide = nullptr;
    TECCharButton *SBHideTools = nullptr, *SBShowTools = nullptr, *CBFullScreen = nullptr, *CBNormalScreen = nullptr;
    TECImageTrack* TBVolume = nullptr;
    QLineEdit *EZoom = nullptr, *ENoteStyle = nullptr, *EFontName = nullptr, *EFontSize = nullptr;
    TECMenuItem *MIBold = nullptr, *MIItalic = nullptr, *MIUnderline = nullptr, *MIStrikeOut = nullptr,
                *MITextColor = nullptr;
    TECContextMenu *CMFiles = nullptr, *CMZoom = nullptr, *CMNoteStyle = nullptr;
    TECLanguage* LMain = nullptr;
    TECFormLanguage* FLProgramModule = nullptr;
    std::array<TECTabSheet*, tpCount> ToolSheets{};
    std::array<TECMenuItem*, tpCount> PaletteButtons{}; // the buttons of MTEditors

    // The actions and menu items by name ("ANew", "MIWindows" ...); nil when none.
    TCustomAction* Action(const std::string& Name) const override;

    // The services the palettes, dialogs and library windows reach.
    TDocumentServices* ActiveDocument() override;
    QWidget* MainWindow() override { return this; }
    std::string InterfaceLanguage() const override;
    bool ToolSheetAttached(const TECTabSheet* Sheet) const override;
    void SetToolSheetAttached(const TECTabSheet* Sheet, bool Value) override;
    int ToolAreaHeight() const override;
    bool HasStyleButtonImages() const override { return ILButtons != nullptr; }
    TECMenuItem* MenuItem(const std::string& Name) const;
    void MenuItemClick(const std::string& Name) override;
    bool MainKeyDown(int Key, int Modifiers) override;
    void ShowPerformancePopup(QWidget* Control, bool Effects) override;

    // Palette docking. A palette's form is registered once; its child widget
    // "PClient" carries the palette's controls and moves between the form and
    // the palette's sheet; Relayout (may be empty) re-arranges the controls
    // after each move. A palette is docked (attached) or floats as its form.
    void SetPaletteForm(TPalette Palette, QWidget* Form, std::function<void()> Relayout = {});
    QWidget* PaletteForm(TPalette Palette) const { return FPaletteForms[static_cast<size_t>(Palette)]; }
    // The palette whose sheet or form that is; tpCount when none.
    TPalette PaletteOf(const QWidget* SheetOrForm) const;
    bool Attached(TPalette Palette) const { return FAttached[static_cast<size_t>(Palette)]; }
    // Stores the flag and its "<Name>Attached" key, then docks or floats; no change does nothing.
    void SetAttached(TPalette Palette, bool Value);
    // Docks or floats the palette by its flag; with RestoreVisible the
    // "<Name>Visible" key shows or hides it.
    void ApplyAttached(TPalette Palette, bool RestoreVisible);
    void SetNotesAttached(bool Value) { SetAttached(tpNotes, Value); }
    void SetSymbolsAttached(bool Value) { SetAttached(tpSymbols, Value); }
    void SetExpandedAttached(bool Value) { SetAttached(tpExpanded, Value); }
    void SetTermsAttached(bool Value) { SetAttached(tpTerms, Value); }
    void SetChordsAttached(bool Value) { SetAttached(tpChords, Value); }
    void SetIntervalsAttached(bool Value) { SetAttached(tpIntervals, Value); }
    void SetDesignAttached(bool Value) { SetAttached(tpDesign, Value); }
    void SetPianoAttached(bool Value) { SetAttached(tpPiano, Value); }
    void SetGuitarAttached(bool Value) { SetAttached(tpGuitar, Value); }
    void SetKeyboardAttached(bool Value) { SetAttached(tpKeyboard, Value); }
    void SetModifyAttached(bool Value) { SetAttached(tpModify, Value); }
    void SetNavigatorAttached(bool Value) { SetAttached(tpNavigator, Value); }
    void SetPlayingAttached(bool Value) { SetAttached(tpPlaying, Value); }
    void SetRecordingAttached(bool Value) { SetAttached(tpRecording, Value); }
    // The screen point where the last drag of a palette tab started.
    QPoint ToolDragStart() const { return FToolDragStart; }
    // The end of a palette form's drag at a drop point (screen coordinates):
    // more than 40 pixels from the drag's start in either direction floats
    // the palette with its bottom-left corner there. Every registered form's
    // end of drag comes here.
    void PaletteEndDock(TPalette Palette, int X, int Y);
    // A press on the palette notebook drags the active page's palette form.
    void PCToolsMouseDown(int X, int Y);
    void PCToolsPageChange();
    // The "Window" and "Close" buttons of the palette pages.
    void SBUnttachToolClick();
    void SBCloseToolClick();
    // The palette's check item of the Windows menu and its button on MTEditors.
    void PaletteMenuClick(TPalette Palette);
    void PaletteButtonClick(TPalette Palette);
    void ACloseAllToolsExecute();
    void AAttachAllToolsExecute();
    void AShowAllToolsExecute();
    // Whether the palette shows: its sheet or its form.
    bool PaletteShown(TPalette Palette) const;

    // The 24 x 24 pictures of the style buttons, and their painters: the
    // alignment or beaming style's picture, raised while the mouse is over
    // the button and not pressing it, crossed out when the style is off.
    TCustomImageList* ILButtons = nullptr;
    void DrawAlignStyleButton(TECCharButton* Button, TCanvas& Canvas, bool StyleEnabled, int Style,
                              const TRect& R) override;
    void DrawBeamStyleButton(TECCharButton* Button, TCanvas& Canvas, bool StyleEnabled, int Style,
                             const TRect& R) override;

    // Program settings: the value of each (by id) and its setter, which writes
    // the key when the value changes.
    int IntSetting(TProgramSettingId Id) const override { return FInts[Id]; }
    bool BoolSetting(TProgramSettingId Id) const override { return FInts[Id] != 0; }
    const std::string& StrSetting(TProgramSettingId Id) const override { return FStrings[Id]; }
    void SetIntSetting(TProgramSettingId Id, int Value) override;
    void SetBoolSetting(TProgramSettingId Id, bool Value) override { SetIntSetting(Id, Value ? 1 : 0); }
    void SetStrSetting(TProgramSettingId Id, const std::string& Value);
    // The effect and dynamics settings, through the setters above.
    int PerformanceValue(TPerformanceSetting Setting) const override;
    void SetPerformanceValue(TPerformanceSetting Setting, int Value) override;
    // The term library, read from its file when the window is made.
    TECTermList* Terms();
    // The expression settings dialog for terms of one kind (1-4), modal.
    void ATermSettingsExecute(int Mode);
    // The text style byte: bold 1, italic 2, underline 4, strike-out 8.
    int TextFontStyle() const { return FTextFontStyle; }
    void SetTextFontStyle(int Style);
    void SetNews(bool Value) override;
    void UpdateNewsAction();

    // Note names.
    const std::array<std::string, 12>& NoteNames() const override { return FNoteNames; }
    void SetNoteName(int Index, const std::string& Name) { FNoteNames.at(static_cast<size_t>(Index)) = Name; }
    const std::string& NaturalNoteLetters() const override { return FNaturalLetters; }
    void LoadNoteNames();
    void SaveNoteNames();
    // The natural-note letters from the note names (an empty name keeps its default letter).
    void RebuildNaturalLetters();
    // The note names, flageolet name, diagram orientation and tablature style to every open score.
    void ApplyMusicSettingsToScores();
    // The settings dialog, modal.
    void ASettingsExecute();

    // Frame commands.
    void SBHideToolsClick();
    void SBShowToolsClick();
    void CBFullScreenClick();
    void CBNormalScreenClick();
    void MIWindowMenuShow();
    void UpdatePaletteToolBar();
    void FitToolBarWidths();
    // The first character of the note style menu's chosen item; the language chosen at start.
    int NoteStyleIndex() const { return FNoteStyleIndex; }
    bool Created() const { return FCreated; }
    bool PaletteCreation() const { return FPaletteCreation; }
    bool ToolBarsHidden() const;

    // Documents: the number of open ones (tabs of PCFiles).
    int DocumentCount() const;

    // Routing. The document windows of the tabs, in tab order.
    std::vector<TFFileEditor*> Editors() const;
    // The document of the active tab (page 0 is made active when no tab is
    // but pages exist); nil when there is none.
    TFFileEditor* GetActiveEditor();
    // The active view of the active tab's score; nil when no tab is active.
    TCvWindow* GetActiveView();
    // The active view of the active document (its second view while that has
    // the focus); nil without a document.
    TCvWindow* ActiveViewOfDocument();
    // Puts a document window into a new tab of PCFiles and makes it the active one.
    void AddDocumentTab(TFFileEditor* Editor);
    // Closes a document after its close query: false when it stays open.
    bool CloseDocument(TFFileEditor* Editor);
    void ACloseExecute();
    void ACloseAllExecute();
    void ASaveExecute();
    void ASaveAsExecute();
    // Whether the program may close: asks about every modified document.
    bool FormCloseQuery();

    // Opens a file into a new document tab; an open document of the same file
    // makes no second tab (with Ask the user may reload it). False when no tab
    // was made; raises what the file's reader raises.
    bool OpenFile(const std::string& Path, bool Ask);
    // Registers the drum styles as drum instruments, sets the entries of the
    // default drum map file into the score's drum map and rebuilds its drum
    // lookup; for a new document, and for one before a file is loaded into it.
    static void LoadDrumMap(TCvScore& Score);
    // After a file is opened: a score without drum instruments, or with more
    // than the palette has styles, gets the palette's styles in their place.
    static void EnsureDrumInstruments(TCvScore& Score);
    // The same, showing a failure in the message box.
    void OpenFileReporting(const std::string& Path, bool Ask);
    void AOpenExecute();
    // The command line: score files (".sfd") open, "/a" plays and "/p" prints
    // afterwards (the later one wins). What is not opened goes to Errors.
    int HandleCommandLine(const std::vector<std::string>& Arguments, std::string& Errors);
    void APrintExecute();
    // Exports of the active document; the preview of its score.
    void AExportImageExecute();
    void AExportPDFExecute();
    void AExportWaveExecute();
    void APublishSiteExecute();
    void APreviewExecute();
    // Mails the active document's file: to whom the mail dialog names, or to
    // the publishing service's address ([Mail] "PublishAddress", off when empty).
    void AMailToExecute();
    void APublishCorvantideExecute();
    // The active document's file when it has one on disk, else empty.
    std::string ActiveDocumentFile();
    // Prints the score through the print dialog's printer.
    void PrintScore(TCvScore& Score) override;
    // What the print dialog hands over, on Printer: a print view bound to the
    // score, printed by a print thread on the window thread.
    void StartPrint(TCvScore& Score, const TPrintDialog& Dialog, std::unique_ptr<TPrinter> Printer);
    // The print thread's work on the window thread: prints the print view (a
    // failure is shown), frees it, clears the print thread and updates the
    // action states.
    void PrintNow();
    TCvWindow* PrintView() const { return FPrintView; }
    TPrintThread* PrintThread() const { return FPrintThread; }
    // The news thread of this run; nil once it has ended.
    TMainThread* NewsThread() const { return FNewsThread.get(); }
    // The news download, run by the news thread on a start that is not the
    // first: at most once a run and once a day, from NewsServer, into
    // NewsFolder's news file; new content marks the news unread.
    void DownloadNews();
    std::string NewsServer = "https://news.corvantide.example";
    // The news address of an interface language.
    std::string NewsAddress(const std::string& Language) const;
    static std::string NewsFolder();
    bool NewsTried() const { return FNewsTried; }
    // Without an SMTP server of its own, the mail account from the user's
    // settings store.
    void ReadMailAccount() override;
    TMailAccount MailAccount() const override;
    void SetSMTPServer(const std::string& Value) { SetStrSetting(psSMTPServer, Value); }
    void SetMailAddress(const std::string& Value) { SetStrSetting(psMailAddress, Value); }
    void SetMailName(const std::string& Value) { SetStrSetting(psMailName, Value); }
    void SetMailUserId(const std::string& Value) { SetStrSetting(psMailUserId, Value); }
    // Kept in the secret store; SecretError tells why the last store failed.
    void SetMailPassword(const std::string& Value) { SetStrSetting(psMailPassword, Value); }
    void SetMailSecurity(TMailSecurity Value) { SetStrSetting(psMailSecurity, MailSecurityText(Value)); }
    const std::string& SecretError() const { return FSecretError; }
    // Web pages: the address item's caption, the forum, the editions (0-2).
    void MITInternetClick();
    void MIForumClick();
    // Last news: the news is marked read and the news window shows the news
    // file, when there is one.
    void ANewsExecute();
    void MIEditionClick(int Edition);
    // Hands an http or https address to the desktop's opener; other addresses open nothing.
    static bool OpenWebPage(const std::string& Address);
    // The reopen list, newest first, at most 20 entries.
    struct TReopenEntry {
        std::string Path;
        double Date = 0;
    };
    const std::vector<TReopenEntry>& ReopenList() const { return FReopen; }
    void AddToReopen(const std::string& Path);
    void RemoveFromReopen(const std::string& Path);
    void ReopenClick(const std::string& Path);
    void LoadReopenList();
    void SaveReopenList();
    // Makes a document's tab the active one (its Windows-menu entry).
    void SelectDocumentTab(TECTabSheet* Sheet);

    // What the enabled states of the document actions depend on.
    struct TActionStateInput {
        bool Document = false, Modified = false, CanUndo = false, CanRedo = false, CanCopy = false, CanPaste = false;
        bool View = false, SelectionRect = false, CanPasteSection = false, ViewPlaying = false;
        bool Recording = false;
        int PieceCount = 0, PartCount = 0, StaffCount = 0, VoiceCount = 0;
        bool SaveSymbol = false, SaveChord = false;
    };
    // Enabled state by action or menu item name.
    static std::map<std::string, bool> ActionStates(const TActionStateInput& In);
    void UpdateActionStates();
    // The helper window's topic path from the active document, palette and
    // lane strip; without a document the tip of the day (ProgramModuleHelper.cpp).
    void UpdateHelperContext() override;
    // The Help menu: the help's contents, the references page, the helper
    // window (made when there is none) and the quick tour of the language.
    void AContentsExecute();
    void AReferencesExecute();
    void AHelperExecute();
    // The About box, modal; a click or key closes it.
    void AAboutExecute();
    void AQuickTourExecute();
    // The quick tour's first page for a language: its folder's, else the English one.
    static std::string QuickTourPage(const std::string& Language);
    // The tip shown on Today: the next one on a new day (1 to 51 in turn).
    int NextTip(const QDate& Today);

    // Lessons (ProgramModuleLessons.cpp). Starts the lesson Name of the
    // "Teacher" folder unless one runs; the helper goes and the palettes are
    // reset even when the lesson has no script.
    void StartLesson(const std::string& Name);
    TTicherThread* Lesson() const { return FLesson; }
    // The helper window on the lessons page.
    void ShowLessonsHelper();
    // The window that became active, remembered unless it is the helper window.
    void ActiveFormChange();
    QWidget* LastActiveForm() const { return FLastActiveForm; }
    QWidget* FindFormByName(const std::string& Name) override;
    QObject* FindFormComponent(QWidget* Form, const std::string& Name) override;
    void OpenLessonScore(const std::string& FormName, int Mode) override;
    bool MusicKeyboardPoint(QWidget* Control, int Octave, int Step, int Row, bool Black, TPoint& Point) override;
    void SetLessonDocumentName(const std::string& Name) override { FLessonDocumentName = Name; }
    // The name a lesson gave the next new document, cleared.
    std::string TakeLessonDocumentName();
    bool ContinueWithoutStop() const override { return FContinueWithoutStop; }
    void SetContinueWithoutStop(bool Value) override { FContinueWithoutStop = Value; }
    void LessonEnded(TTicherThread* Lesson) override;
    void LessonGone(TTicherThread* Lesson) override;
    bool LessonsListRequest() const { return FLessonsListRequest; }
    // Makes the pointer host of the next lesson (nil: the screen's).
    std::function<std::unique_ptr<TLessonHost>()> LessonHostFactory;
    // The file name of the lesson's sample document.
    static const char* const LessonSampleFile;

    // The palette area of the window: its remembered height back, or none.
    void ShowToolsArea(bool Show);

    // MIDI devices (the main window's output and input, chosen by the settings).
    void SetMidiDevices(TMidiDevices* Devices) { FMidiDevices = Devices; }
    TMidiOutput* MidiOutputDevice() const override;
    TMidiInput* MidiInputDevice() const;
    bool OpenMidiOutput() override;
    void CloseMidiOutput() override;
    std::vector<std::string> MidiDeviceNames(bool Input) const override;
    int MidiDevice(bool Input) const override;
    bool SelectMidiDevice(bool Input, int Index) override;
    void WriteMidiDevices() override;
    bool OpenMidiInput();
    void CloseMidiInput();
    // Whether the output is open. Opening, closing and sending on it hold one lock.
    bool MidiOutputOpen();
    // One short message on the output, opened first when it is not open;
    // false when it stays closed (the message is dropped).
    bool SendMidiShort(uint8_t Status, uint8_t Data1, uint8_t Data2) override;
    // Sounds Key on Channel through the opened output (nothing when it cannot
    // be opened); the preview-note thread sends its note-off after Duration
    // ticks (128 a second). KeepTimer starts the keyboard timer anew, which
    // closes the output 3 s later; otherwise the timer is stopped.
    void PlayPreviewNote(int Channel, int Key, int Velocity, bool KeepTimer, int Duration) override;
    // The keyboard timer's event: closes the output when no preview note sounds.
    void TKeyboardTimer();
    QTimer* TKeyboard = nullptr;
    // The preview-note queue and its thread, for the window's whole life.
    TPreviewNotes& PreviewNotes() { return *FPreviewNotes; }
    bool Playing() const { return FPlaying; }
    // The recording position moves on (the Recording palette's call).
    void SyncRecordPosition() override;
    // A played message on the palettes, on the window thread: the end of
    // track releases every key of the Piano palette's keyboard; with [Effects]
    // "ShowPianoNote" on and the Piano page active or its form shown, a
    // note-on presses and a note-off (or a note-on of velocity 0) releases the
    // key. Nothing while the window is destroyed.
    void ShowMidiOnPalettes(uint8_t Status, uint8_t Key, uint8_t Value);
    // Every key of the Piano palette's keyboard released.
    void ReleasePianoKeys();
    // The keyboard key of a MIDI key: octave key div 12, letter C = 0 .. B = 6
    // and whether it is the black key right of that letter.
    struct TPianoKey {
        int Octave = 0, Letter = 0;
        bool Black = false;
        bool operator==(const TPianoKey&) const = default;
    };
    static TPianoKey PianoKeyOf(int Key);
    bool Recording() const { return FRecording; }
    // Tools commands.
    void APlayExecute();
    void AStopExecute();
    void ARecordExecute();
    void AGotoBeginExecute();
    void AGotoEndExecute();
    void AReverceExecute();
    void AZoomInExecute();
    void AZoomOutExecute();
    void AActualScaleExecute();
    void EZoomChange();
    void MIZoomDropDownClick();
    // The volume bar: the output's volume, left and right, and [Play] "Volume";
    // a press on its lower part jumps to one of six steps.
    void TBVolumeChange();
    void TBVolumeMouseDown(int X, int Y);
    // A zoom menu item's value on the active view.
    void SetActiveZoom(int Zoom);
    // The palette sheet activated last.
    TECTabSheet* GetActiveToolSheet();
    void SetActiveToolSheet(TECTabSheet* Sheet) override;
    // Palette routing (ProgramModulePalettes.cpp). The palette forms by
    // page, nil for a palette not built; the form linked with a sheet.
    std::array<TFPalette*, tpCount> Palettes{};
    // The program's 16 x 16 pictures: the tool bar's 0-22, the score's
    // structure and MIDI settings 23-34.
    TCustomImageList* ILProgram = nullptr;
    TFPalette* PaletteOfSheet(const TECTabSheet* Sheet) const;
    TFNotes* Notes() const;
    TFPiano* Piano() const;
    TFKeyboard* Keyboard() const;
    // The seven natural-note letters to the Piano palette's keyboard.
    void ApplyNoteNamesToPiano();
    // Repaints the Guitar palette's fretboard.
    void RefreshGuitarPalette();
    TFSymbols* Symbols() const;
    TFExpanded* Expanded() const;
    TFGuitar* Guitar() const;
    TFIntervals* Intervals() const;
    TFModify* Modify() const;
    // The Modify palette's toggles from the active score.
    void UpdateModifyButtons();
    TFPlaying* PlayingPalette() const;
    TFRecording* RecordingPalette() const;
    TFNavigator* NavigatorPalette() const;
    void SetPaletteActive(const TECTabSheet* Sheet, bool Active) override;
    // Whether the palette's own window is the active one.
    bool PaletteActive(TPalette Palette) const { return FPaletteActive[static_cast<size_t>(Palette)]; }
    void SetMenuItemChecked(const std::string& Name, bool Checked) override;
    // Makes the palette forms that exist and registers each for docking.
    void MakePaletteForms();
    // With an active document: Name into the tool cursor slot and every view
    // to the tool cursor; an empty name gives every view the normal pointer.
    void SetToolCursor(const std::string& Name) override;
    // The active palette's tool to the views again.
    void ReapplyActiveTool();
    bool IsPointToolDown();
    void PressPointTool();
    int GetNotesDuration();
    void SetNotesDuration(int Ticks);
    // The drum note of the active palette's drum-note tool; 255 for none.
    int GetActiveDrumNote();
    void ApplyToolLevelToViews() override;
    void ShowAllChords(QWidget* Under) override;
    QWidget* ShowTransposePopup(QWidget* Control, bool Direct, int Semitones,
                                std::function<void(int Semitones)> OnChange) override;
    QWidget* ShowBeamingPopup(QWidget* Control, bool Active, int Style,
                              std::function<void(bool Active, int Style)> OnChange) override;
    QWidget* ShowAlignmentPopup(QWidget* Control, const TMeasureAlignment& Alignment,
                                std::function<void(const TMeasureAlignment& Alignment)> OnChange) override;
    bool AskEmptyPages(QWidget* Parent, int& Count) override;
    bool SaveCursorFrame(TCvGuitarDescription& Guitar) override;
    // A level set in a view: to the Chords palette while Chords is the active
    // page, to the Design palette while Design is, else to the Symbols palette.
    void SetToolLevel(int Value);
    // The palettes that show the cursor's selection read it again.
    void RefreshSelectionPalettes();
    // The key handler of the active palette; true when the palette took the key.
    bool PaletteKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void SetToolsHeight(int Pixels);
    void PCToolsResize();
    // The active document's tools-panel buttons follow the palette area.
    void UpdateToolsButtons();
    // Insert (1) or overwrite (0) mode of every score.
    void SetAddState(int State);
    void PCFilesPageChange();
    // The automatic switches of the settings (velocities, effects, pages,
    // filled measures and pages) on a document's score.
    void ApplyScoreSwitches(TCvScore& Score);
    // The window's keys before the control with the focus gets them; true when used.
    // Keys typed into a text box (TextBox) keep their meaning there: they run
    // the window's global keys but neither Undo nor a palette's tools.
    bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift, bool TextBox = false);
    // The key a press names for the window's keys: with Ctrl or Shift held, a
    // key of the digit row is its digit whatever Shift makes of it (Shift+3
    // types "#" on many layouts), found by its scan code (X11 and Wayland key codes).
    static int CommandKey(int Key, Qt::KeyboardModifiers Shift, quint32 ScanCode);
    // A control that takes typed text and has its own undo (line edit, spin
    // box, text edit not read-only, the editor of a tree cell).
    static bool IsTextBox(const QWidget* Widget);
    // The File and Edit commands on Ctrl+letter: the key, with Shift, the
    // action, its menu item and the shortcut the item shows.
    struct TCommandKey {
        int Key;
        bool Shift;
        const char *Action, *Item, *Text;
    };
    static const std::vector<TCommandKey>& CommandKeys();
    // Runs the command of a Ctrl key of CommandKeys (when its action is
    // enabled); true when the key is one of them.
    bool RunCommandKey(int Key, Qt::KeyboardModifiers Shift);

    // Chooses the interface language at start.
    void ChooseLanguage();
    // The installed keyboard layouts' primary languages (Windows numbers).
    static std::vector<int> KeyboardLayoutLanguages();
    static std::string LanguageFromLayouts(const std::vector<int>& PrimaryLanguages);

    // The chord-frame orientation: 0 vertical, 1 horizontal ([Music] "FrameOrientation").
    int FrameOrientation() const override;
    // Library commands: the chord list and the guitar list (which saves the guitars afterwards).
    void AChordListExecute();
    // The score dialogs' commands (ProgramModuleDialogs.cpp), given to their actions.
    void InstallScoreDialogCommands();
    // The edit, structure, page and layout commands (ProgramModuleScoreCommands.cpp)
    // given to their actions; the names of those actions.
    void InstallScoreCommands();
    static std::vector<std::string> ScoreCommandNames();
    void ACompositionPropertiesExecute();
    void AMeasurePropertiesExecute();
    void AMeasureUnionExecute();
    void AAddPageBreakExecute();
    void AHideEmptyStavesExecute();
    void AShowEmptyStavesExecute();
    void AStaffTopOffsetExecute();
    void AStaffRightOffsetExecute();
    void AMeasureOffsetExecute();
    void AStaffLeftOffsetExecute();
    void ADoleOffsetExecute();
    void AChangeBeamExecute();
    void AAddMeasureExecute();
    void ADeleteMeasureExecute();
    void ACopyMeasureExecute();
    void AGuitarsExecute();
    void ATransportsExecute();
    void ATonesExecute();
    void AInstrumentsExecute();
    void AVSTListExecute();
    // The VST menu: "VST list", a separator, a sub-menu per group with its
    // entries, then the entries without a group.
    void BuildVSTMenu();
    // Writes the plug-in list when it changed, telling a refusal.
    void SaveVSTList();
    // Shows the entry's plug-in window, made first when it has none.
    void OpenVSTEditor(TCvVSTDescription* Entry);
    // Makes and binds the entry's window (hidden) when it has none.
    void EnsureVSTEditor(TCvVSTDescription* Entry);
    // The "Plugins" menu from the description files of the plug-in folder;
    // the menu is visible only with items.
    void BuildPluginsMenu();
    // Runs the plug-in whose description the clicked item keeps; a failure of
    // the plug-in is shown in the message box.
    void RunPlugin(TECMenuItem* Sender);
    // "Add part" and the section, part, staff and voice properties of the
    // active document's cursor; nothing without a document.
    void AAddPartExecute();
    void APiecePropertiesExecute();
    void APartPropertiesExecute();
    void AStaffPropertiesExecute();
    void AVoicePropertiesExecute();

    // The main timer (ProgramModuleTimer.cpp), 20 ms for the whole run: the
    // news item's blink, the active document's view step, autosave and the
    // splash's closing.
    QTimer* TMain = nullptr;
    void TMainTimer();
    // Set by the news command: the next tick shows the news item's visible phase.
    bool NewsBlinkReset = false;
    // The autosave interval (ms) of an [Editor] "IntervalAutosave" value.
    static uint32_t AutosaveInterval(int Value);
    // Whether a layout of the list has that primary language (low 10 bits).
    static bool HasLayout(const std::vector<int>& Layouts, int Primary);
    static bool HasRussianLayout() { return HasLayout(KeyboardLayoutLanguages(), 0x19); }
    static bool HasGermanLayout() { return HasLayout(KeyboardLayoutLanguages(), 0x07); }
    static bool HasFrenchLayout() { return HasLayout(KeyboardLayoutLanguages(), 0x0C); }
    static bool HasItalianLayout() { return HasLayout(KeyboardLayoutLanguages(), 0x10); }
    // Checks the language command of Code, hands Code to the engine and
    // writes the engine's language as [Tools] "Language".
    void SetInterfaceLanguage(const std::string& Code);
    void LMainLanguageChange();
    // The Helper command shows when the help container of the language, or the English one, exists.
    void UpdateHelperAction();

    // Tool-bar lists and the text-style bar (ProgramModuleTextStyle.cpp).
    TECContextMenu* CMFontName = nullptr;
    // The list of undo (redo) steps under the Edit tool bar; choosing item i
    // undoes (redoes) i + 1 steps. The list open now, nil when none.
    void MITUndoDropDownClick();
    void MITRedoDropDownClick();
    TECPopupMenu* StepList() const;
    void ENoteStyleClick();
    void MINoteStyleDropDownClick();
    void MINormalClick(int Index);
    void SetNoteStyle(int Index);
    void EFontNameClick();
    void EFontNameExit();
    void MIFontNameDropDownClick();
    void FontMenuItemClick(TECMenuItem* Item);
    void SetTextFontName(const std::string& Name);
    // The font menu's names of the enumerated faces: sorted, each once
    // (letter case aside), none beginning with "@".
    static std::vector<std::string> FontMenuNames(const std::vector<std::string>& Faces);
    void FillFontMenu(const std::vector<std::string>& Names);
    void EFontSizeChange();
    void EFontSizeClick();
    void MIFontSizeDropDownClick();
    void SetTextFontSize(int Size);
    void MIBoldClick();
    void MITextColorClick();
    void MITextColorDropDownClick();
    void MITextColorDrawItem(TCanvas& Canvas, const TRect& R);
    void SetTextColor(int Color);
    // A right click on the document tabs pops up their context menu there.
    void PCFilesMouseDown(Qt::MouseButton Button, int X, int Y);
    void SaveToolBarLayout();
    // The palette commands (ANotes ...): check the palette's Windows-menu item and run its click.
    void APaletteExecute(TPalette Palette);

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Creates the chord and guitar lists of the palettes, loaded (load errors
    // ignored), and connects the library commands.
    void CreateLibraries();
    void BuildActions();
    void BuildMenus();
    void BuildToolBars();
    void BuildFrame();
    void ReadSettings();
    void ReadWindowPlace();
    TCustomAction* NewAction(const std::string& Name, const QString& Caption);
    TECMenuItem* NewItem(TECMenuItem* Parent, const std::string& Name, const QString& Caption,
                         const std::string& ActionName = {});
    void AddToolButton(TECMenu* Bar, const std::string& Name, const QString& Caption, const std::string& ActionName,
                       int Image);
    void WriteSetting(TProgramSettingId Id);
    TFFileEditor* EditorOfSheet(const TECTabSheet* Sheet) const;
    // Takes a document out of the list and frees it with its tab sheet.
    void FreeDocument(TFFileEditor* Editor);

    std::vector<std::string> FArguments;
    TECFormDesigner* FDesigner = nullptr;
    std::unique_ptr<TECTermList> FTerms;
    TCustomImageList* FToolImages = nullptr;
    std::map<std::string, TCustomAction*> FActions;
    std::map<std::string, TECMenuItem*> FItems;
    std::array<int, psCount> FInts{};
    std::array<std::string, psCount> FStrings;
    std::string FSecretError;
    int FTextFontStyle = 0;
    std::array<std::string, 12> FNoteNames{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    std::string FNaturalLetters = "CDEFGAB";
    int FNoteStyleIndex = 0;
    bool FCreated = false;
    bool FPaletteCreation = false;
    bool FShownOnce = false;
    bool FDestroyed = false;
    bool FMainActive = false;
    TECTabSheet* FActiveToolSheet = nullptr;
    std::vector<TFFileEditor*> FEditors; // owned, as children of the window
    std::vector<TReopenEntry> FReopen;
    QString FPrintTitle;
    TCvWindow* FPrintView = nullptr; // owned
    std::unique_ptr<TPrinter> FPrintPrinter;
    TPrintDialog FPrintDialog;
    TPrintThread* FPrintThread = nullptr;
    // Print threads until their end notification frees them.
    std::vector<std::unique_ptr<TPrintThread>> FPrintThreads;
    std::unique_ptr<TMainThread> FNewsThread;
    std::atomic<bool> FNewsTried{false};
    // Runs Work on the window thread (at once when called there); false when
    // the news thread was terminated first.
    bool OnWindowThread(std::function<void()> Work);
    void StartNewsThread();
    // Ends the print and news threads at shutdown; a pending print is printed.
    void EndThreads();
    void SyncReopenMenus();
    TMidiDevices* FMidiDevices = nullptr;
    bool FOutputOpen = false, FInputOpen = false;
    // Guards the output's open flag, its opening, closing and every message sent.
    std::recursive_mutex FMidiOutputLock;
    std::unique_ptr<TPreviewNotes> FPreviewNotes;
    void CreatePreviewNotes();
    // Switches off the preview notes still sounding and closes the output.
    void EndPreviewNotes();
    bool FPlaying = false, FRecording = false;
    TECTabSheet* FPageBeforePlay = nullptr;
    // The palette page active before Play or Record becomes active again.
    void RestorePageBeforePlay();
    // A changed recording or playback setting to the active document and view.
    void ApplyPlaySetting(TProgramSettingId Id, int Value);
    int FRememberedToolsHeight = 0;
    bool FUpdatingZoom = false;
    // Palette docking.
    void BuildDocking();
    void CreatePalettes();
    void PlaceToolButtons(QWidget* Sheet);
    void ReturnClientHome(TPalette Palette);
    void FreePaletteForms();
    QWidget* PaletteClient(TPalette Palette) const;
    std::array<QPointer<QWidget>, tpCount> FPaletteForms{};
    std::array<QPointer<QWidget>, tpCount> FClients{};     // each form's "PClient"
    std::array<QPointer<QWidget>, tpCount> FClientHomes{}; // the client panel's parent on its form
    std::array<std::function<void()>, tpCount> FRelayouts;
    std::array<bool, tpCount> FAttached{};
    std::array<bool, tpCount> FPaletteActive{};
    QPoint FToolDragStart;
    uint32_t FStartTick = 0, FLastAutosaveCheck = 0;
    bool FAutoSaving = false;
    QPointer<QWidget> FStepList;      // a TECPopupMenu
    TTicherThread* FLesson = nullptr; // frees itself when it ends
    bool FLessonsListRequest = false;
    bool FContinueWithoutStop = false;
    std::string FLessonDocumentName;
    QPointer<QWidget> FLastActiveForm;
    void ShowStepList(bool Redo);
    void BuildTextStyleBar();
    // A click on the boxes of the text-style bar; the event goes on.
    bool TextStyleBoxEvent(QObject* Watched, QEvent* Event);
    void StartMainTimer();
};

// The one main window, nil while none exists.
extern TFProgramModule* FProgramModule;
