#pragma once

#include "platform/Object.h"

#include <QWidget>

#include <string>

class QSpinBox;
class QVBoxLayout;
class TECCharButton;
class TECFormDesigner;
class TECFormLanguage;
class TIniFile;

// The commands of the hosts' buttons, run by the document window's handlers
// of the same names.
enum TStripCommand {
    scIncVelocity,
    scDecVelocity,
    scAlignVelocity,
    scIncSize,
    scDecSize,
    scShiftRight,
    scShiftLeft,
    scAddEvent,
    scDeleteEvent,
    scEditEvent
};

// What a host window asks of the document window whose strip it hosts.
class TLaneHostDocument {
public:
    virtual ~TLaneHostDocument() = default;
    // Makes the strip the most recent one of the document.
    virtual void MakeStripCurrent(QWidget* Strip) = 0;
    // Docks (true) or floats (false) all strips of the document.
    virtual void SetAttachedEditors(bool Attached) = 0;
    // Takes the strip out of the document's strip list.
    virtual void RemoveStrip(QWidget* Strip) = 0;
    virtual void StripCommand(TStripCommand Command, QWidget* Host) = 0;
    // A velocity button of a host went down or up (the document's auto-repeat).
    virtual void StripButtonDown(TStripCommand /*Command*/, bool /*Down*/) {}
    // The program's key handler; true when it took the key.
    virtual bool HostKeyDown(int Key, Qt::KeyboardModifiers Shift) = 0;
    // The verse the lyric strips show (1-16).
    virtual void SetVerse(int Verse) = 0;
};

// A floating window of a document's strip or second view: the hosted control
// over its whole client area, a small panel of buttons in the bottom-left
// corner, its place kept under "Bounds" of its section, and a caption button
// that docks everything back. Closing hides it and takes the control out of
// the document's strip list; the document window frees it.
class TFLaneHost : public QWidget, public TObject {
public:
    // Flags: the window's kind and hints; Settings: the program's settings file.
    TFLaneHost(QWidget* AOwner, const char* Name, const char* Caption, Qt::WindowFlags Flags, bool KeyPreview,
               TIniFile* Settings);

    TLaneHostDocument* DocumentWindow = nullptr;
    QWidget* HostedControl() const { return FHostedControl; }
    // Puts the control on the form, filling its client area.
    void SetHostedControl(QWidget* Control);
    QWidget* Client() const { return FClient; }
    TECFormDesigner* Skin() const { return FSkin; }
    // The button panel (nil for the second view's host).
    QWidget* Panel() const { return FPanel; }
    // The form's translation client, named "FL" and the form's name without its
    // "F"; each kind of host applies its language once its controls exist.
    TECFormLanguage* FLanguage = nullptr;

    // Makes the hosted control the most recent strip and docks all strips.
    void DockBack();
    // The place from "Bounds" (left, top, width, height; a missing or damaged
    // part keeps the form's value; a left below -width or a top below -height
    // becomes 0).
    void ReadBounds();
    void WriteBounds();
    std::string Section() const { return objectName().toStdString(); }

protected:
    // Adds a flat 16 x 16 character button to the panel, right of the last.
    TECCharButton* AddButton(const char* Name, const char* Hint, const QString& Face, TStripCommand Command);
    void MakePanel(const char* Name, int Height);
    void PlacePanel();

    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    QWidget* FPanel = nullptr;

private:
    TIniFile* FSettings;
    TECFormDesigner* FSkin = nullptr;
    QWidget* FClient = nullptr;
    QVBoxLayout* FLayout = nullptr;
    QWidget* FHostedControl = nullptr;
    bool FKeyPreview;
    int FPanelWidth = 0;
};

// The second score view's host.
class TFWindow : public TFLaneHost {
public:
    explicit TFWindow(QWidget* AOwner, TIniFile* Settings = nullptr);
};

class TFVelocity : public TFLaneHost {
public:
    explicit TFVelocity(QWidget* AOwner, TIniFile* Settings = nullptr);
    TECCharButton *SBIncVelocity = nullptr, *SBDecVelocity = nullptr, *SBAlignVelocity = nullptr;
};

class TFPlayback : public TFLaneHost {
public:
    explicit TFPlayback(QWidget* AOwner, TIniFile* Settings = nullptr);
    TECCharButton *SBIncSize = nullptr, *SBDecSize = nullptr, *SBShiftRight = nullptr, *SBShiftLeft = nullptr;
};

class TFLyric : public TFLaneHost {
public:
    explicit TFLyric(QWidget* AOwner, TIniFile* Settings = nullptr);
    // The verse box (its edit and up-down in one).
    QSpinBox* UDVerse = nullptr;
    void EVerseChange();
};

class TFEvent : public TFLaneHost {
public:
    explicit TFEvent(QWidget* AOwner, TIniFile* Settings = nullptr);
    TECCharButton *CBAddEvent = nullptr, *CBEditEvent = nullptr, *CBDeleteEvent = nullptr;
    // Edit and Delete act on the strip's selection.
    void EnableEventButtons(bool Selected);
};
