#pragma once

// The lesson player: reads a lesson script and runs it on a thread of its
// own, moving the pointer to the program's controls, clicking, typing and
// showing the step window between the steps.

#include "platform/Geometry.h"
#include "services/WindowThread.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class QObject;
class QWidget;
class TECMenuItem;
class TProgramServices;
class TTicherThread;

// Where a lesson's pointer goes and the time it keeps. The program's host
// moves the screen's pointer and waits in real time; a test's host records
// the path and keeps a clock of its own. The pointer calls run on the window
// thread; TickCount and Wait on the lesson's thread (TickCount also on the
// window thread).
class TLessonHost {
public:
    virtual ~TLessonHost() = default;
    // The pointer's screen position.
    virtual TPoint PointerPos() = 0;
    virtual void SetPointerPos(const TPoint& P) = 0;
    // Milliseconds of a steady clock.
    virtual uint32_t TickCount() = 0;
    // Lets Milliseconds pass (the program's host returns early when the lesson ends).
    virtual void Wait(TTicherThread& Lesson, int Milliseconds) = 0;
};

// The host of the program: QCursor's pointer and the system's clock.
std::unique_ptr<TLessonHost> NewScreenLessonHost();

namespace TicherModule {

// Keyword codes of the lesson scripts.
enum TKeyword {
    kwNone,
    kwXml,
    kwName,
    kwTime,
    kwX,
    kwY,
    kwIndex,
    kwButton,
    kwMoveTo,
    kwControl,
    kwClick,
    kwDoubleClick,
    kwDown,
    kwUp,
    kwType,
    kwPress,
    kwHelp,
    kwShow,
    kwWait,
    kwWindow,
    kwState,
    kwN,
    kwOffset,
    kwPosition,
    kwCreateNew,
    kwMeasure,
    kwDole,
    kwHeight,
    kwPage,
    kwPiece,
    kwPart,
    kwStaff,
    kwString,
    kwFret,
    kwOctave,
    kwNote,
    kwTone,
    kwRule,
    kwKind,
    kwTmpFile,
    kwOk,
    kwContext,
    kwExit,
    kwScroll
};

// The code of a keyword (letter case aside); 0 for an unknown name.
int FindKeyword(const std::string& Name);

// The folder of the lessons beside the program.
std::string TeacherFolder();
// The help container of a lesson in Folder: BrevantInterface::LanguageFile
// of Name with the extension ".xcf".
std::string LessonHelpFile(const std::string& Folder, const std::string& Name, const std::string& Language);

// What a move's point depends on besides its control.
struct TPointQuery {
    int Index = -1;
    std::string Button, Page, Rule, Scroll;
    int Piece = 0, Part = 0, Staff = 0, Measure = 0, Dole = 0, Height = 0;
    int String = 0, Fret = 0, Octave = 5, Note = 0, Tone = 0, X = 0, Y = 0;
    TPoint Pointer; // the pointer now, on the screen
};
// The point of a score view (client coordinates); false when Control is no
// score view. Bar: the scroll bar that becomes the target, or nil.
bool ScoreViewPoint(QWidget* Control, const TPointQuery& Q, TPoint& Point, QObject*& Bar);

} // namespace TicherModule

// The lesson player. Made by the main window's StartLesson; starts at once
// and frees itself on the window thread when it ends.
class TTicherThread : public TWindowThread {
public:
    // Actions of a step.
    enum TAction {
        acNone = 0,
        acMove = 1,
        acClick = 2,
        acDoubleClick = 3,
        acDown = 4,
        acUp = 5,
        acPress = 6,
        acType = 7,
        acShow = 20,
        acWait = 21,
        acWindow = 22,
        acCreateNew = 25,
        acOk = 30,
        acExit = 50,
        acComment = 100
    };
    // Move targets.
    enum TMoveTarget { mtNone = 0, mtCaptionButton = 7, mtControl = 9, mtOffset = 22, mtPosition = 23 };

    // Main: the main window (its services); Host: nil for the screen's.
    TTicherThread(QWidget* MainWindow, TProgramServices* Main, const std::string& Language,
                  const std::string& ScriptFile, std::unique_ptr<TLessonHost> Host = nullptr);
    ~TTicherThread() override;

    // The main timer's call: closes a non-modal step window whose time is up.
    void CloseStepWhenDue();
    // Tells the lesson to end; it does after the token it reads.
    void Stop() { Terminate(); }
    bool Stopped() { return Terminated(); }
    // Waits, returning early when the lesson ends.
    void Pause(int Milliseconds) { Sleep(Milliseconds); }

    const std::string& ScriptFile() const { return FScriptFile; }
    const std::string& Language() const { return FLanguage; }
    // The picture file a "tmpfile" named; the picture dialog starts there.
    std::string PictureFile() const;
    TLessonHost& Host() { return *FHost; }

protected:
    void Execute() override;

private:
    struct TParams;
    void RunScript();
    void ResetStep();
    void ApplyElement(int Code, int Level);
    void ApplyValue(int Code, const std::string& Raw);
    void ExecuteStep();
    void ResolveName(const std::string& Value);
    void MoveStep();
    void MovePointer(const TPoint& Target);
    void ButtonStep(bool Down, bool Up);
    void PressStep();
    void TypeStep();
    void ShowStep();
    void WindowStep();
    // The end on the window thread: the step window closed, the lessons list
    // asked for, the pointer back, the normal cursor; then the thread goes.
    void Finished();
    // Runs on the window thread and waits; false when the lesson ended first.
    bool OnWindow(const std::function<void()>& Work) { return Synchronize(Work); }

    QPointer<QWidget> FMainWindow;
    TProgramServices* FMain;
    std::string FScriptFile;
    std::string FLanguage;
    std::atomic<int64_t> FStepDeadline{0};
    QPointer<QWidget> FWindowControl;
    int FTime = 0;
    bool FModal = false, FStop = false;
    std::string FHelpName;
    std::string FStepText;
    int FLastMoveTarget = mtNone;
    std::string FButton;
    int FScoreKind = 0;
    int FHeldButtons = 0;
    std::string FTypedText;
    int FWindowDrag = 0;
    std::string FPictureFile;
    int FAction = acNone;

    std::unique_ptr<TParams> FParams;
    std::unique_ptr<TLessonHost> FHost;
    // The step's target: a control, a menu item or a form (window thread only).
    QPointer<QObject> FTarget;
    QPointer<QWidget> FTargetForm;
    TPoint FStartPointer;
    // The form dragged by its caption.
    QPointer<QWidget> FDragForm;
};
