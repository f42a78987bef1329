#pragma once

#include "services/ProgramSettingTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QObject;
class QWidget;
class TCanvas;
class TCustomAction;
class TCvGuitarDescription;
class TCvScore;
class TCvWindow;
class TECCharButton;
class TECTabSheet;
class TMidiOutput;
class TTicherThread;
struct TPoint;
struct TRect;

// A document window as the palettes and dialogs use it; the document window
// implements it.
class TDocumentServices {
public:
    virtual TCvScore& DocumentScore() = 0;
    virtual TCvWindow& DocumentView() = 0;
    // Enters the armed palette tool at the view's cursor.
    virtual void InsertPaletteItem(bool FromViewClick, bool PitchFromCursor, bool Advance) = 0;
    // Applies a palette button to the selected items.
    virtual void ApplyButtonToSelection(TECCharButton* Button) = 0;
    // The note-value tool of the document's playback editors.
    virtual void SetPlaybackEditorsTool(int Ticks) = 0;
    // The main window's note style and text font to the score.
    virtual void ApplyTextStyle() = 0;
    // Sounds key Offset at the cursor part for Duration ticks (modes 0..3).
    virtual void PlayCursorNote(int Offset, int Duration, int Mode) = 0;
    // The document's full file name.
    virtual std::string DocumentFileName() const = 0;
    // Writes the pages as pictures to FileName in the format its extension
    // names (".bmp", ".gif", ".jpg", ".wmf"), after asking for the export
    // settings; false when nothing was written. FirstFile: the file that took
    // the first page.
    virtual bool ExportPictures(const std::string& FileName, std::string& FirstFile) = 0;

protected:
    ~TDocumentServices() = default;
};

// The measure alignment the Modify palette keeps and its pop-up edits.
struct TMeasureAlignment {
    bool Active = false;
    int Style = 0;
    int NoteInterval = 0;
    int MeasureCount = 0;
};

// How the mail sender protects its connection: TLS from the start, STARTTLS
// after the greeting, or none.
enum class TMailSecurity { Tls, StartTls, None };

// [Mail] "Security": "TLS", "STARTTLS" or "None" (any case); anything else is TLS.
TMailSecurity MailSecurityFromText(const std::string& Text);
const char* MailSecurityText(TMailSecurity Security);

// The mail account the mail sender uses, from the program settings (the
// password from the secret store).
struct TMailAccount {
    std::string Server;
    int Port = 25;
    bool Authentication = false;
    std::string UserId;
    std::string Password;
    std::string Address;
    std::string Name;
    TMailSecurity Security = TMailSecurity::Tls;
};

// The main window's services as the palettes, dialogs, library and help
// windows see them. The main window makes those windows, so they reach it only
// through this interface, which it implements.
class TProgramServices {
public:
    // The document window in front, or null.
    virtual TDocumentServices* ActiveDocument() = 0;
    virtual QWidget* MainWindow() = 0;

    virtual int IntSetting(TProgramSettingId Id) const = 0;
    virtual bool BoolSetting(TProgramSettingId Id) const = 0;
    virtual const std::string& StrSetting(TProgramSettingId Id) const = 0;
    virtual void SetBoolSetting(TProgramSettingId Id, bool Value) = 0;
    virtual void SetIntSetting(TProgramSettingId Id, int Value) = 0;
    virtual void SetNews(bool Value) = 0;
    // Without an SMTP server of the program's own, takes the desktop's default
    // mail account (server, address, name) into the settings.
    virtual void ReadMailAccount() = 0;
    virtual TMailAccount MailAccount() const = 0;
    virtual const std::array<std::string, 12>& NoteNames() const = 0;
    virtual const std::string& NaturalNoteLetters() const = 0;
    virtual int FrameOrientation() const = 0;
    // The code of the interface language ("ENU").
    virtual std::string InterfaceLanguage() const = 0;
    virtual TCustomAction* Action(const std::string& Name) const = 0;
    // Runs a main-menu item's command ("MIPlaybackEditor").
    virtual void MenuItemClick(const std::string& Name) = 0;
    // The main window's own key handler (Modifiers: Qt's keyboard modifiers).
    virtual bool MainKeyDown(int Key, int Modifiers) = 0;
    // The dynamics pop-up (Effects: the effects pop-up) of the performance settings under Control.
    virtual void ShowPerformancePopup(QWidget* Control, bool Effects) = 0;

    virtual TMidiOutput* MidiOutputDevice() const = 0;
    virtual bool OpenMidiOutput() = 0;
    virtual void CloseMidiOutput() = 0;
    // One short message on the output, opened first; false when it stays closed.
    virtual bool SendMidiShort(uint8_t Status, uint8_t Data1, uint8_t Data2) = 0;
    // The MIDI devices of the system (Input: the inputs, else the outputs):
    // their names, the number of the one in use, and choosing one by number
    // (false, and no change, for a number out of range). Choosing writes no
    // key; WriteMidiDevices writes [Devices] "OutputDevice" and "InputDevice".
    virtual std::vector<std::string> MidiDeviceNames(bool Input) const = 0;
    virtual int MidiDevice(bool Input) const = 0;
    virtual bool SelectMidiDevice(bool Input, int Index) = 0;
    virtual void WriteMidiDevices() = 0;
    virtual void PlayPreviewNote(int Channel, int Key, int Velocity, bool KeepTimer, int Duration) = 0;
    virtual void PrintScore(TCvScore& Score) = 0;

    // The palette area: the page shown, whether a palette's page is docked
    // there, its height, the tool's pointer and level.
    virtual void SetActiveToolSheet(TECTabSheet* Sheet) = 0;
    virtual bool ToolSheetAttached(const TECTabSheet* Sheet) const = 0;
    // Docks (true) or floats the palette of Sheet through its attach setter.
    virtual void SetToolSheetAttached(const TECTabSheet* Sheet, bool Value) = 0;
    virtual int ToolAreaHeight() const = 0;
    virtual void SetToolCursor(const std::string& Name) = 0;
    virtual void ApplyToolLevelToViews() = 0;
    // The helper window's topics back from the active document and palette.
    virtual void UpdateHelperContext() = 0;
    // The popup of all user chords, placed under Under.
    virtual void ShowAllChords(QWidget* Under) = 0;
    // The Modify palette's pop-ups under Control, loaded with the values
    // given: each reports every change through OnChange and closes, and frees
    // itself, when it loses the focus. The pop-up is returned so that its
    // opener can close it.
    // Transposition: a count of semitones (Direct, else reverse).
    virtual QWidget* ShowTransposePopup(QWidget* Control, bool Direct, int Semitones,
                                        std::function<void(int Semitones)> OnChange) = 0;
    // Beaming: on or off, and the style (0 none, 1 one group, 2 by the time signature, n + 1 n groups).
    virtual QWidget* ShowBeamingPopup(QWidget* Control, bool Active, int Style,
                                      std::function<void(bool Active, int Style)> OnChange) = 0;
    // Alignment: on or off, the style (0 evenly, 1 proportionally, 2 by position), the note interval and the
    // measure count.
    virtual QWidget* ShowAlignmentPopup(QWidget* Control, const TMeasureAlignment& Alignment,
                                        std::function<void(const TMeasureAlignment& Alignment)> OnChange) = 0;
    // Asks the empty pages that follow a page break; false when cancelled.
    virtual bool AskEmptyPages(QWidget* Parent, int& Count) = 0;
    // The frame editor filled with the chord frame at the active view's
    // cursor; on OK the frame is added to Guitar. False without such a frame
    // or when cancelled.
    virtual bool SaveCursorFrame(TCvGuitarDescription& Guitar) = 0;
    // A palette form's window became active or inactive.
    virtual void SetPaletteActive(const TECTabSheet* Sheet, bool Active) = 0;
    // Checks or unchecks a check item of the main menu ("MIPlaying").
    virtual void SetMenuItemChecked(const std::string& Name, bool Checked) = 0;
    // The recording position moves on to the active view's cursor.
    virtual void SyncRecordPosition() = 0;

    // The style buttons' pictures and painters (false: no pictures yet).
    virtual bool HasStyleButtonImages() const = 0;
    virtual void DrawAlignStyleButton(TECCharButton* Button, TCanvas& Canvas, bool StyleEnabled, int Style,
                                      const TRect& R) = 0;
    virtual void DrawBeamStyleButton(TECCharButton* Button, TCanvas& Canvas, bool StyleEnabled, int Style,
                                     const TRect& R) = 0;

    // Lessons. The form of a name: a document window, a palette form, any
    // window (letter case aside); nil when none. A form's component of a name.
    virtual QWidget* FindFormByName(const std::string& Name) = 0;
    virtual QObject* FindFormComponent(QWidget* Form, const std::string& Name) = 0;
    // The lesson's sample document, made when it is not open; Mode 10 adds a
    // drum part, 20 a tablature part, when it has none.
    virtual void OpenLessonScore(const std::string& FormName, int Mode) = 0;
    // The point of a key when Control is an on-screen music keyboard.
    virtual bool MusicKeyboardPoint(QWidget* Control, int Octave, int Step, int Row, bool Black, TPoint& Point) = 0;
    // The name the next new document takes (and the sample's file name).
    virtual void SetLessonDocumentName(const std::string& Name) = 0;
    // The step window's "Continue without stop".
    virtual bool ContinueWithoutStop() const = 0;
    virtual void SetContinueWithoutStop(bool Value) = 0;
    // A lesson ended (the lessons list is asked for); a lesson's thread goes.
    virtual void LessonEnded(TTicherThread* Lesson) = 0;
    virtual void LessonGone(TTicherThread* Lesson) = 0;

protected:
    ~TProgramServices() = default;
};

// The main window while it lives, else null.
TProgramServices* ProgramServices();
// The document window in front; null without one or without a main window.
TDocumentServices* ActiveEditor();
void SetProgramServices(TProgramServices* Services);
// The main window's interface language, "ENU" without one.
std::string ProgramLanguage();
