#pragma once

#include "score/model/Score.h"
#include "score/play/RecordInput.h"
#include "score/ui/LaneHosts.h"
#include "services/ProgramServices.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QSpinBox;
class QSplitter;
class QTimer;
class QVBoxLayout;
class TCvWindow;
struct TCvUndoStep;
class TECCharButton;
class TFPlaying;
class TECFormLanguage;
class TECMenuItem;
class TECPropertyNode;
class TECPropertyView;
class TECContextMenu;
class TCustomAction;
class TCvNote;
class TCvScoreView;
class TCvItem;
class TCvSymbolDescription;
class TCvStaff;
class TCvMark;
struct TCvUndoStep;
enum TMouseButton : uint8_t;
class TECTabSheet;
class TQtCvWindow;
class TQtLaneStrip;

// The document window: one open score with its main view, the project tree
// beside it, the button panels over the view and the editor strips under it.
// The main window shows its client panel in a tab of its document notebook.
class TFFileEditor : public QWidget, public TLaneHostDocument, public TDocumentServices {
public:
    explicit TFFileEditor(QWidget* AParent = nullptr);
    ~TFFileEditor() override;

    // Components.
    QWidget* PClient = nullptr;
    TECPropertyView* PVTracks = nullptr;
    QSplitter* SLeft = nullptr;
    QWidget* PEditor = nullptr;
    TQtCvWindow* CvWindowHost = nullptr;
    QWidget *PBottomHide = nullptr, *PLeftHide = nullptr, *PTopRight = nullptr;
    TECCharButton *SBShowTools = nullptr, *CBPiece = nullptr, *CBPart = nullptr, *SBHideTools = nullptr,
                  *CBSelecting = nullptr, *CBNoteShow = nullptr;
    TECCharButton *SBShowInstruments = nullptr, *SBHideInstruments = nullptr;
    TECCharButton* CBClose = nullptr;
    TECFormLanguage* FLFileEditor = nullptr;
    // The client area goes onto a sheet of the main window: its own client
    // translates it there, from the same record.
    TECFormLanguage* FLClient = nullptr;
    TCvScore CvScore;
    TCvWindow& CvWindow();
    TCvScore& DocumentScore() override { return CvScore; }
    TCvWindow& DocumentView() override { return CvWindow(); }

    // Its entry in the main window's Windows menu; made and freed by the main window.
    TECMenuItem* FWindowMenuItem = nullptr;
    // The document's tab sheet in the main window; nil until it has one.
    TECTabSheet* Sheet() const { return FSheet; }
    void SetSheet(TECTabSheet* Value) { FSheet = Value; }

    const std::string& FileName() const { return FFileName; }
    // The name its tab, window and Windows menu entry show: the file's name
    // without extension; a new document's default name in the interface language.
    QString DocumentCaption() const;
    // A new document not saved yet (its file name the default one).
    bool Untitled() const { return FFileName == UntitledName; }
    // A path that differs (letter case aside) is stored, names the window and is loaded.
    void SetFileName(const std::string& Path);
    // The name of a document not read from a file (nothing is loaded).
    void SetNewFileName(const std::string& Name);
    bool HasFile() const { return FHasFile; }
    void SetHasFile(bool Value) { FHasFile = Value; }
    bool Imported() const { return FImported; }
    void SetImported(bool Value) { FImported = Value; }
    bool Modified() const { return FModified; }
    uint32_t SaveTick() const { return FSaveTick; }
    // Reads FFileName with the reader its extension chooses; the name then ends in ".sfd".
    void LoadScore();
    // Asks to save a modified document; false keeps it open. Stops playback.
    bool CloseQuery();

    // Saving: in place when the document has a file, else through Save as.
    bool Save();
    // The main timer's save: a failure is reported once; later tries stay
    // quiet (and ask nothing) until a save succeeds.
    bool AutoSave();
    bool AutoSaveFailed() const { return FAutoSaveFailed; }
    uint32_t AutoSaveTick() const { return FAutoSaveTick; }
    // Asks for a name and a kind (1 native, 2 MIDI, 3 karaoke MIDI, 4 MusicXML);
    // true when the document was saved natively under the new name.
    bool SaveAs(bool FromSave);
    // Writes the kind; true only for a native save. A failure is shown and gives false.
    bool SaveToPath(const std::string& Path, int Kind);
    // Copies the file about to be replaced to the next numbered backup, and
    // deletes the oldest ones beyond the settings' limit.
    void MakeBackup(const std::string& Path);
    // The name with the extension of the kind added unless it has one of the kind's own.
    static std::string NameForKind(const std::string& Name, int FilterIndex);
    // The kind a name is saved as: the chosen one, or with the native kind
    // chosen the kind whose extension the name was typed with.
    static int KindForName(const std::string& Name, int FilterIndex);
    // The numbers of the backups of Path present in its folder (0 for a name that is no number).
    static std::vector<int> BackupNumbers(const std::string& Path);
    // Exports: pages as pictures (asks for the file, then ExportImages), the
    // pages in the picture format last chosen, a PDF through a PDF printer,
    // the performance as a wave file (true when its dialog was shown).
    void ExportImage();
    // FirstFile, when given, receives the file that took the first page.
    bool ExportImages(const std::string& FileName, std::string* FirstFile = nullptr);
    bool ExportPictures(const std::string& FileName, std::string& FirstFile) override;
    std::string DocumentFileName() const override { return FFileName; }
    void ExportPDF();
    bool ExportWave();
    // The file of one page of a per-page picture export: Song.bmp, 7 -> Song.007.bmp.
    static std::string PageFileName(const std::string& FileName, int Page);
    // The name with the picture filter's extension when it has none.
    static std::string PictureName(const std::string& Name, int FilterIndex);
    int PictureFilterIndex() const { return FPictureFilterIndex; }
    void SetPictureFilterIndex(int Value) { FPictureFilterIndex = Value; }
    // The page chooser under the view's page button; nil when none is open.
    // View is the view whose page button was pressed.
    void CvWindowChoosePage(TCvWindow& View);
    QWidget* PageChooser() const { return FPageChooser; }
    // The document's own save-symbol and save-chord actions.
    bool SaveSymbolEnabled() const { return FSaveSymbolEnabled; }
    bool SaveChordEnabled() const { return FSaveChordEnabled; }

    // The captions of the undo (redo) steps, newest first.
    void FillUndoList(std::vector<std::string>& List);
    void FillRedoList(std::vector<std::string>& List);
    // The message number of an undo step kind's caption.
    static int UndoCaptionMessage(int Kind);

    // Clipboard state of the main view and whether it takes keys itself (a text is edited in it).
    bool CanCopy() const;
    bool CanPaste() const;
    bool TakesKeys() const;

    // Playback and recording of the score's active view (the split window's second
    // view when it has the focus) through the main window's MIDI devices.
    void StartPlaying();
    void StartRecording();
    void StopPlaying();
    // Playback or recording runs (from StartPlaying or StartRecording to StopPlaying).
    bool Plays() const { return FPlayView != nullptr; }
    bool StopRequested() const { return FStopRequested; }
    // The view that plays or records, else the score's active view.
    TCvWindow& PlayView();
    // The score's active view: the split window's second view when it has the focus.
    TCvWindow& FocusedView();
    // A message from the main window's MIDI input while recording: queued for
    // the timer and echoed to the output ([Effects] "PlayMIDI").
    void MidiInput(uint8_t Status, uint8_t Key, uint8_t Velocity);
    // The Recording palette's choices, read from its buttons by the timer
    // (ReadRecordChoices); the input's thread reads them under the lock.
    TCvRecordInput::TChoices FRecordChoices;
    std::mutex FRecordChoicesLock;
    void ReadRecordChoices();
    // The Playing palette while this is the main window's active document.
    TFPlaying* PlayingPalette();
    // The drum note of the Recording palette's drum-note button (its style
    // + 5, 0 while it is up or with the standard style); the palette's drum
    // styles are registered in the score first.
    int GetRecordingDrumNote();

    // The editor strips under the view (FileEditorStrips.cpp). The kinds by
    // their code in "Editor".
    enum TStripKind { skNone = 0, skVelocity = 1, skPlayback = 2, skEvent = 3, skLyric = 4, skSecondView = 20 };
    // Opens the strip of the kind, or closes the open one; docked, any other
    // strip closes first, floating only a second view (or, for a second
    // view, the lanes while docked).
    void ToggleVelocityStrip();
    void TogglePlaybackStrip();
    void ToggleEventStrip();
    void ToggleLyricStrip();
    void ToggleSecondView();
    bool IsVelocityStripOpen() const { return FVelocityStrip != nullptr; }
    bool IsPlaybackStripOpen() const { return FPlaybackStrip != nullptr; }
    bool IsEventStripOpen() const { return FEventStrip != nullptr; }
    bool IsLyricStripOpen() const { return FLyricStrip != nullptr; }
    TQtLaneStrip* VelocityStrip() const { return FVelocityStrip; }
    TQtLaneStrip* PlaybackStrip() const { return FPlaybackStrip; }
    TQtLaneStrip* EventStrip() const { return FEventStrip; }
    TQtLaneStrip* LyricStrip() const { return FLyricStrip; }
    TQtCvWindow* SecondView() const { return FSecondView; }
    TStripKind StripKindOf(const QWidget* Strip) const;
    // Docked strips lie under the view; floating ones on host windows. The
    // open strips in order, the most recent last.
    bool AttachedEditors() const { return FAttachedEditors; }
    const std::vector<QWidget*>& Strips() const { return FStrips; }
    // The host window of a strip, nil while it has none.
    TFLaneHost* HostOf(QWidget* Strip) const;
    void SetAttachedEditors(bool Attached) override;
    void MakeStripCurrent(QWidget* Strip) override;
    void RemoveStrip(QWidget* Strip) override;
    void StripCommand(TStripCommand Command, QWidget* Host) override;
    void StripButtonDown(TStripCommand Command, bool Down) override;
    bool HostKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    void SetVerse(int Verse) override;
    // The contents of the strips of a kind, from the active part and the
    // cursor's voice; the strips at the view's cursor.
    void RefreshVelocityStrips();
    void RefreshPlaybackStrips();
    void RefreshLyricStrips();
    void StripsFollowCursor();
    void CvScoreRecalculate();
    // The splitter over a docked strip and the strips' button panels.
    QWidget* SEditor = nullptr;
    QWidget *PVelocity = nullptr, *PPlayback = nullptr, *PEvent = nullptr, *PLyric = nullptr, *PSplit = nullptr;
    TECCharButton *SBUnttachVelocity = nullptr, *SBCloseVelocity = nullptr, *SBIncVelocity = nullptr,
                  *SBDecVelocity = nullptr, *SBAlignVelocity = nullptr;
    TECCharButton *SBUnttachPlayback = nullptr, *SBClosePlayback = nullptr, *SBIncSize = nullptr, *SBDecSize = nullptr,
                  *SBShiftRight = nullptr, *SBShiftLeft = nullptr;
    TECCharButton *SBUnttachEvent = nullptr, *SBCloseEvent = nullptr, *CBAddEvent = nullptr, *CBEditEvent = nullptr,
                  *CBDeleteEvent = nullptr;
    TECCharButton *CBUnttachLyric = nullptr, *CBCloseLyric = nullptr, *SBUnttachSplit = nullptr,
                  *CBCloseSplit = nullptr;
    // The lyric strips' verse (1 to 16): its edit EVerse with the up-down.
    QSpinBox* UDVerse = nullptr;
    // The settings section of this window: "FFileEditor", or with "_<n>"
    // while another window holds that name.
    const std::string& SettingsSection() const { return FSection; }
    // The project tree's width to come back to when it is shown again.
    int LeftWidth() const { return FLeftWidth; }
    void SetLeftWidth(int Width);
    void SLeftMoved();
    // The buttons and actions for the units that include the score view's
    // key types, which clash with the controls' (FileEditorPanels.cpp).
    static bool IsDown(const TECCharButton* Button);
    static void SetButtonDown(TECCharButton* Button, bool Down);
    static void EnableButton(TECCharButton* Button, bool Enabled);
    static std::string ActionCaption(const char* Name);

    // The strips' commands (FileEditorStripCommands.cpp), each on the first
    // strip of its kind.
    void SBIncVelocityClick();
    // One velocity step of the strip; Held joins it to the hold's undo step.
    void VelocityStep(bool Up, bool Held);
    void SBDecVelocityClick();
    void SBAlignVelocityClick();
    void SBIncSizeClick();
    void SBDecSizeClick();
    void SBShiftRightClick();
    void SBShiftLeftClick();
    // Holding a velocity button repeats its step from the second tick of TClick on.
    void SBIncVelocityMouseDown();
    void SBDecVelocityMouseDown();
    void SBVelocityMouseUp();
    void TClickTimer();
    QTimer* TClick = nullptr;
    // The MIDI-event strip's commands: the event properties dialog adds or
    // edits an event; deleting asks first.
    void CBAddEventClick();
    void CBEditEventClick();
    void CBDeleteEventClick();
    void UpdateEventButtons();
    void EventStripMouse(int Shift);
    // A click at Key in the playback strip while it enters notes.
    void PlaybackStripNote(int Measure, int Key, int Offset);
    // Event bytes from hex digits: two a byte, a lone last digit ignored;
    // nothing for a text with any other character.
    static std::vector<uint8_t> EventBytes(const std::string& Text);
    // Whether bytes make an event: one whole MIDI message.
    static bool ValidEventBytes(const std::vector<uint8_t>& Bytes);

    // The score's and views' questions and events (FileEditorEvents.cpp).
    // The score's performance query, from the main window's effect and
    // dynamics settings (their defaults without a main window).
    static int CvScoreGetDinamics(int ItemType, int Kind);
    // The score's term query: the kind of the term named by the first line
    // (0 for none, or when Kind is neither 0 nor its kind), with its values.
    static int CvScoreGetTerms(int Kind, const std::vector<std::string>* Lines, int& Value1, int& Value2,
                               std::string& Data);
    // The score's accolade query for a part made by an import: a bracket of
    // the instrument library's instrument of its timbre goes to its first measure.
    static void CvScoreGetInstrument(TCvPart* Part);
    // The handle of the plug-in that the VST list names Name, its window made
    // (and so the plug-in loaded) when it has none; 0 when none loads.
    static intptr_t CvScoreGetVSTHandle(const std::string& Name);
    // The Chords palette's chord level; 0 without the palette.
    static int CvScoreGetChordLevel();
    void CvScoreActiveWindowChanged();
    // A level set in a view: the main window hands it to the active page's palette.
    void CvWindowChangeLevel();
    // The cursor shown or hidden: the palettes that follow it read it when it
    // stands at another place (the event strip ignores the visibility).
    void CvWindowCursorChanged(bool Visible);
    void CBCloseClick();
    void CvWindowPlayNote(uint8_t Channel, uint8_t Program, uint8_t Key, int Duration, uint8_t Velocity);
    std::string CvWindowGetRuleButton(int Button);
    std::string CvWindowGetPageButton(int Button);
    // True when a note or rest duration of the Notes palette moved.
    bool CvWindowMouseWheel(int Delta);
    void CvWindowAddState();
    void CvWindowSetFocus(QWidget* Sender);
    void CBSelectingClick();
    void CBNoteShowClick();
    // The control that got the keyboard focus last: a view or a lyric strip.
    QWidget* FocusedControl() const { return FFocusedControl; }
    void LyricStripFocused(QWidget* Sender);
    void LyricStripSelected();
    // The lyric strip has been freed (called by the closer once it is gone).
    void LyricStripDestroyed();
    void UpdateTextStyleControls();
    // The main window's commands, to a focused lyric strip or else the view.
    void CutSelection();
    void CopySelection();
    void PasteClipboard();
    void DeleteSelection();
    void SelectAll();
    void SetTextFontName(const std::string& Name);
    void SetTextFontSize(int Size);
    void SetTextFontStyle(int Style);
    void SetTextColor(int Color);

    // The view's note names; the focus to the view.
    void SetShowNoteNames(bool Show);
    void FocusView();
    // The tools-panel buttons as the palette area is shown or not.
    void SetToolsButtons(bool Shown);

    // Buttons of the panels.
    void SBShowInstrumentsClick();
    void SBHideInstrumentsClick();
    void SBShowToolsClick();
    void SBHideToolsClick();
    void CBPieceClick();
    void CBPartClick();
    void ArrangeButtonPanels();
    // The score's events.
    void CvScoreChanged();

    // The insert routine (FileEditorInsert.cpp): the active palette's tool
    // at the cursor. FromViewClick: a click in the view (ignored in quick
    // input); PitchFromCursor: a note's pitch from the cursor, not the
    // pointer; Advance: the cursor moves on after a note or rest.
    void InsertPaletteItem(bool FromViewClick, bool PitchFromCursor, bool Advance) override;
    // The Design palette's lyric line, inscription or instrument name; false when none is armed.
    bool InsertDesignItem();
    // A note of Duration ticks; true when one was entered.
    bool InsertPaletteNote(int Duration, bool PitchFromCursor, bool Advance);
    // A Notes or Symbols palette button applied to the selected notes and rests.
    void ApplyButtonToSelection(TECCharButton* Button) override;
    void ApplyTextStyle() override;
    // The drum note of the Notes palette's drum-note tool; 0 while it is up.
    // The palette's drum styles are registered in the score first.
    int GetActiveDrumNote();
    // Sounds the key Offset above the cursor part's transposition for
    // Duration ticks (drum staves map it); modes 0 and 3 send the cursor
    // voice's program first, modes 2 and 3 keep the keyboard timer.
    void PlayCursorNote(int Offset, int Duration, int Mode) override;
    // A note length for the playback strips' insertion, 0 for none.
    void SetPlaybackEditorsTool(int Ticks) override;
    // The view's clicks: on the page and on an element.
    void CvWindowScoreClick();
    void CvWindowItemClick(PCvCalcItem Element);
    // The left mouse button released in View at client X, Y: the placed objects.
    void CvWindowMouseUp(TCvWindow& View, TMouseButton Button, int X, int Y);

    // The project tree (ProjectTree.cpp): a row per section, part, staff and
    // voice, kept in step by the score's item events; parts and voices show
    // their MIDI settings, edited in place.
    TECContextMenu* CMTracks = nullptr;
    void CvScoreAddItem(TObject* Sender, TObject* Owner);
    void CvScoreDeleteItem(TObject* Sender, TObject* Owner);
    void CvScoreItemChanged(TObject* Sender, TObject* Owner);
    void CvScoreItemMoved(TObject* Sender, TObject* Owner);
    void PVTracksSelectCell(int ACol, int ARow);
    // A value of a row changed (Index: the data column).
    void PVTracksChangeData(TECPropertyNode* Node, int Index);
    void PVTracksEditButtonClick();
    void PVTracksMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void PVTracksDblClick();
    // Drag and drop of rows: whether the tree's current row may go onto
    // TargetRow, and the move after the question.
    bool PVTracksDragOver(int TargetRow);
    void PVTracksDragDrop(int TargetRow);
    void RefreshTreeEnabled();
    // Brings every row in line with the score: rows for objects that have
    // none, order, captions and values (after loading, undo and redo, which
    // restore objects without item events).
    void SyncTree();
    // The tree follows the object that became current in the view.
    void TreeFollowCursor(TObject* Current);
    void AMoveUpExecute();
    void AMoveDownExecute();
    // The tree's node of a score object (of a voice's second staff when
    // OnStaff is that staff); nil when none.
    TECPropertyNode* TreeNodeOf(TObject* Object, TCvStaff* OnStaff = nullptr) const;
    // Shows or hides the tree nodes of the separated sections (the part view leaves them out).
    void ShowSeparatedPieceNodes(bool Shown);
    bool MuteToggle() const { return FMuteToggle; }
    int SelectedRow() const { return FSelectedRow; }
    // A program, volume or pan as the tree shows it: 255 is "--".
    static std::string TreeValueText(uint8_t Value);
    // A typed program, volume or pan: none for an empty text (the edit is
    // ignored), 255 for "-" and "--", else the number within 0..127; raises
    // for a text that is no number.
    static std::optional<uint8_t> TreeValueOf(const std::string& Text);

    // The view's context menu, the document's own actions and the item edit
    // commands (FileEditorContext.cpp).
    TECContextMenu* CMWindow = nullptr;
    TCustomAction* Action(const std::string& Name) const;
    TECMenuItem* MenuItem(const std::string& Name) const;
    // View is the view clicked: the document's own or the split window's second one.
    void CvWindowMouseDown(TCvWindow& View, TMouseButton Button, uint8_t Shift, int X, int Y);
    // Sets the entries' visibility and checks by the selection, then pops the
    // menu up at the screen point.
    void PopupWindowMenu(int ScreenX, int ScreenY);
    void BuildFretMenu();
    void FretItemClick(int Fret);
    void MIPointClick();
    void MINoteClick(int Ticks);
    void AEditTextExecute();
    void AEditLyricExecute();
    void AEditBarreExecute();
    void AEditTempoExecute();
    void AEditImageExecute();
    void AEditChordExecute();
    void AEditVorschlagExecute();
    void AEditFlajoletExecute();
    void AEditInstrumentNameExecute();
    void AEditInscriptionExecute();
    void AFunctionExecute();
    void ASoloExecute();
    // The save actions follow the selection.
    void RefreshSaveActions();
    // A user chord from the selected notes, shown in the chord properties
    // dialog; confirmed, it goes to the chord palette.
    void SaveChordFromSelection(bool SaveAs);
    // The notes of the selection a captured chord takes, in order.
    static std::vector<TCvNote*> ChordNotesOf(TCvScoreView& View);
    // Whether two selected notes of one voice stand at one time in one measure.
    static bool CanSaveAsChord(TCvScoreView& View);
    // A user symbol from the selected drawing objects, shown in the symbol
    // properties dialog; saved, it goes to the Expanded palette (Save as
    // writes it to a file of the user's choice only).
    void SaveSymbolFromSelection(bool SaveAs);
    // Whether the selected objects include a drawing object.
    static bool CanSaveAsSymbol(TCvScoreView& View);
    // Copies of the drawing objects among Items into Symbol, moved so that
    // their bounding box starts at the origin; the box's size becomes the
    // symbol's. Other kinds are left out. A text without a size of its own
    // spans its size in Measured (the layout's, TCvPageLayouter::PlacedTextSize).
    static void CaptureSymbol(const std::vector<TCvItem*>& Items, TCvSymbolDescription& Symbol,
                              const std::map<const TCvItem*, TSize>& Measured = {});

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void SetUpView();
    void TearDownView();
    // Playback or recording ended without a word to the views, the palettes
    // or the main window: the part of StopPlaying a closing document runs.
    void HaltPlayback();
    // Every short message of playback: to the part's plug-in, else to the MIDI output.
    void CvWindowPlayShort(uint8_t Status, uint8_t Data1, uint8_t Data2, int VST, bool Show);
    // The end marker of playback, on the window thread.
    void EndOfTrack();
    void CvWindowPlayLong(const void* Data, uint16_t Length);
    void TimerTick();
    void MidiInputMessage(const uint8_t* Data, size_t Count);
    // The score's and views' events of FileEditorEvents.cpp.
    void SetUpViewEvents();
    void TearDownViewEvents();
    // Strips (FileEditorStrips.cpp).
    void BuildStripPanels();
    void ReadPanelSettings();
    void RestoreStrip();
    void ToggleKind(TStripKind Kind);
    QWidget* CreateStrip(TStripKind Kind);
    void CloseStrip(QWidget* Strip, bool ClearEditor);
    void DestroyStrip(QWidget* Strip, bool Later);
    void FloatStrip(QWidget* Strip);
    void DockStrip(QWidget* Strip, int Height);
    QWidget* PanelOf(TStripKind Kind) const;
    void WriteStripHeight(QWidget* Strip);
    int TreeWidth() const;
    static std::string ClaimSection();
    static void ReleaseSection(const std::string& Name);
    void WriteLeftPanel();
    // The marks, alteration and bracket of the Notes palette for the cursor's staff.
    void PaletteMarks(std::vector<int>& Marks, int& Alteration, int& Bracket) const;
    void ApplyHeadStyle(TCvItem* Item);
    // The Symbols palette's part of the insert routine, the item click and
    // the selection (FileEditorInsertSymbols.cpp); false when the Symbols
    // palette is not the one to act.
    bool InsertSymbolsItem(bool FromViewClick);
    bool SymbolsItemClick(PCvCalcItem Element);
    // A line mark (a hairpin, an octave line ...) put in by a press in the
    // view spans the drag to the release: the mark and what made it, until
    // the release.
    struct TDrawnLine {
        TCvMark* Mark = nullptr;
        TCvUndoStep* Step = nullptr;
        int Measure = 0;
        int Kind = 0, Value = 0, Flags = 0, OffsetY = 0, Third = 0;
    };
    TDrawnLine FDrawnLine;
    void EndDrawnLine(TCvWindow& View, int X, int Y);
    // The user symbols palette's part of the insert routine and of the item click.
    bool InsertExpandedItem(bool FromViewClick);
    bool ExpandedItemClick(PCvCalcItem Element);
    // The Terms palette's chosen term at the click; false when its page is not active.
    bool InsertTermsItem(bool FromViewClick);
    bool TermsItemClick(PCvCalcItem Element);
    bool ApplySymbolToSelection(TECCharButton* Button);
    // The Design palette's part (FileEditorInsertDesign.cpp): the erase click,
    // a drawing tool's drag begun at a press in View, and the object placed
    // at a release; false when the Design palette is not the one to act.
    bool DesignItemClick(PCvCalcItem Element);
    void DesignMouseDown(TCvWindow& View, uint8_t Shift, int X, int Y);
    bool PlaceDesignObject(TCvWindow& View, int X, int Y);
    void PrintPDF(const std::vector<std::string>& Printers);
    void ShowExportError(const std::string& Reason);

    // Puts DocumentCaption on the window, its tab and its Windows menu entry.
    void ShowCaption();
    // The name the save and export dialogs offer: the file's without its
    // extension; a new document's as its tab shows it.
    std::string OfferedName() const;

    // The name of a new document until it is saved.
    static constexpr const char* UntitledName = "Untitled.sfd";
    TECTabSheet* FSheet = nullptr;
    int FPictureFilterIndex = 1; // the picture save dialog's file type
    QPointer<QWidget> FPageChooser;
    std::string FFileName = UntitledName;
    bool FHasFile = false;
    bool FImported = false;
    bool FModified = false;
    bool FSaveSymbolEnabled = false;
    bool FSaveChordEnabled = false;
    uint32_t FSaveTick = 0;
    bool FQuietSave = false, FAutoSaveFailed = false;
    uint32_t FAutoSaveTick = 0;
    int FLeftWidth = 0;
    std::atomic<bool> FStopRequested{false};
    QTimer* TFileEditor = nullptr; // playback and recording tick
    QVBoxLayout* FEditorLayout = nullptr;
    std::unique_ptr<TCvRecordInput> FRecordInput;
    TCvWindow* FPlayView = nullptr; // from StartPlaying or StartRecording to StopPlaying
    bool FInputOpen = false;
    TQtLaneStrip* FVelocityStrip = nullptr;
    TQtLaneStrip* FPlaybackStrip = nullptr;
    TQtLaneStrip* FEventStrip = nullptr;
    TQtLaneStrip* FLyricStrip = nullptr;
    TQtCvWindow* FSecondView = nullptr;
    std::vector<QWidget*> FStrips;
    std::map<QWidget*, TFLaneHost*> FHosts;
    bool FAttachedEditors = true;
    bool FRedocking = false;
    std::string FSection;
    TECCharButton* FRepeatButton = nullptr;
    bool FRepeating = false;
    // The undo step the clicks of a held velocity button join, and the undo
    // count when it was made; the click after a hold's release joins it too.
    TCvUndoStep* FHoldStep = nullptr;
    int FHoldCount = -1;
    bool FHoldRelease = false;
    QWidget* FFocusedControl = nullptr;
    // The cursor's part, staff and voice when the strips were last filled.
    int FStripVoice[3] = {-1, -1, -1};
    bool FTearingDown = false; // the view and its strips are going
    // Where the view's cursor stood when the palettes last read it.
    std::array<int32_t, 6> FCursorPlace{-1, -1, -1, -1, -1, -1};
    // Project tree and context menu.
    void SetUpTree();
    void SetUpContextMenu();
    TECPropertyNode* AddTreeNode(TObject* Object, TCvStaff* OnStaff);
    void FillTreeNode(TECPropertyNode* Node, TObject* Object, bool Adding);
    void MoveTreeRow(int Delta);
    void SetTreeMute(bool Mute);
    bool FTreeSelecting = false, FTreeUpdating = false, FMuteToggle = true, FDestroying = false;
    int FSelectedRow = 1;
    std::map<std::string, TCustomAction*> FActions;
    std::map<std::string, TECMenuItem*> FItems;
    // The tree's nodes by object and, for a voice's second node, its second staff.
    std::map<std::pair<TObject*, TCvStaff*>, TECPropertyNode*> FTreeNodes;
    // Parts whose captions follow the rule of adding ("Drums" for a nameless
    // part on channel 9) until they change; of them, those added since the
    // last SyncTree (their settings may still be arriving).
    std::set<TObject*> FAddRuleParts, FFreshParts;
    QPoint FTreePress;
    bool FTreeDragging = false;
    // View side of the tree (FileEditorContext.cpp): the main view's cursor
    // to a piece, part, staff and voice, keeping the rest; the staves of the
    // cursor's system with whether each is shown there (none when the system
    // is not on the view's page).
    void MoveCursorTo(int Piece, int Part, int Staff, int Voice);
    std::vector<std::pair<TCvStaff*, bool>> CursorSystemStaves();
};
