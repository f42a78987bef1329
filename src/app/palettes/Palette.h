#pragma once

#include "platform/Colors.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

class TCvScore;
struct TFont;
class QPainter;
class TECCharButton;
class TECFormLanguage;
class TECFormDesigner;
class TECTabSheet;
class TUpDown;

// What every tool palette shares: its tool is the set of its pressed
// buttons, shown by the tool cursor and an insert kind on every view of the
// active document; the main window routes activation, keys and the Point tool
// through this interface. A palette form and its sheet of the main window's
// palette area know each other.
class TFPalette : public QWidget {
public:
    // FormName names the form's ini section ("FNotes"), Section the palette's
    // tool settings ("Notes"), RegimeKey its input-mode key ("NotesRegime").
    TFPalette(const std::string& FormName, const std::string& Section, const std::string& RegimeKey,
              QWidget* AParent = nullptr);

    const std::string& FormName() const { return FFormName; }
    const std::string& Section() const { return FSection; }
    TECTabSheet* Sheet() const { return FSheet; }
    void SetSheet(TECTabSheet* Value) { FSheet = Value; }

    // The protocol. SelectTool names the armed tool's cursor, ActivateTool
    // gives the tool to the active document's views, ResetTool returns to the
    // start state, FormKeyDown is the palette's keyboard.
    virtual void SelectTool() {}
    virtual void ActivateTool() {}
    virtual void ResetTool() {}
    virtual void FormKeyDown(int /*Key*/, Qt::KeyboardModifiers /*Shift*/) {}
    // The main window's keys: FormKeyDown, true when the palette took the key
    // (it goes no further, the score view does not see it). A key held with
    // Ctrl reaches FormKeyDown only when TakesCtrlKey names it.
    bool RouteKey(int Key, Qt::KeyboardModifiers Shift);
    // The keys of FormKeyDown that are meant with Ctrl held.
    virtual bool TakesCtrlKey(int /*Key*/, Qt::KeyboardModifiers /*Shift*/) const { return false; }
    // While the palette floats, the keys typed into its form reach RouteKey
    // before the control with the focus sees them; a key taken goes no further.
    void PreviewKeys();
    // The main window's hook after it docked or floated the palette.
    virtual void UpdateAttached() {}
    // The vertical insertion level the palette gives the views, when it has one.
    virtual bool HasLevel() const { return false; }
    virtual int Level() const { return 0; }
    // A level set in a view, for a palette that has one.
    virtual void SetLevel(int /*Value*/) {}

    // Loads the cursor resource Name into the tool cursor slot and gives
    // every view of the active document (only its active view with
    // ActiveViewOnly) the tool cursor; nothing without a document.
    void SetToolCursor(const std::string& Name, bool ActiveViewOnly = false);
    // The score of the active document; nil without one.
    static TCvScore* ActiveScore();
    // A flat palette button with a black border on Parent, in radio group
    // Group (0: none), that all-up may release.
    // Paints the pictures every palette's tool panel shares ("point", "erase",
    // and the mode buttons "single", "multiply", "quick") on a 20 x 20 image;
    // false for any other name.
    static bool DrawStandardPicture(QPainter& Painter, const std::string& Name);
    // Character Byte of the symbol font Font on Button, its ink in the middle of the face.
    static void CentreGlyph(TECCharButton& Button, const TFont& Font, int Byte);
    static TECCharButton* NewButton(QWidget* Parent, const QString& Name, const char* Hint, int Group,
                                    bool AllowAllUp = true);

    // The palette's texts: its record [FormName] of the interface language,
    // applied to the form and its client panel wherever that is docked.
    TECFormLanguage* Language() const { return FLanguage; }

    // The border of the palettes' drawn buttons.
    static constexpr TColor ButtonBorder = 4210754;

    // The standard buttons; nil for a palette without a tool panel.
    TECCharButton *CBPoint = nullptr, *CBErase = nullptr;
    TECCharButton *CBSingle = nullptr, *CBMultiply = nullptr, *CBQuick = nullptr;
    // Where a tool panel's input head stands and how its buttons look.
    struct TInputHead {
        int Group;  // radio group of Point and Erase
        int EraseX; // Point stands at x 2
        int UpperY, LowerY;
        int Width, Height;
        bool Border;                             // ButtonBorder, not black
        QImage (*Face)(const std::string& Name); // draws "point", "erase" and the mode pictures
    };
    // Point and Erase on the upper row of Client, the three input-mode buttons
    // stacked at the left of its lower row, named after the standard buttons
    // with Suffix; the named fields and the standard ones both get them. Point
    // is pressed, a mode button's click is ModeButtonClick.
    void BuildInputHead(QWidget* Client, const char* Suffix, const TInputHead& Head, TECCharButton*& Point,
                        TECCharButton*& Erase, TECCharButton*& Single, TECCharButton*& Multiply, TECCharButton*& Quick);
    // The input mode of the visible mode button: 0 single, 1 multiple, 2 quick.
    enum { imSingle, imMultiple, imQuick };
    int InputMode() const;
    // Shows only the mode button of Mode (a value outside 0..2 counts as 0).
    void ShowInputMode(int Mode);
    // The visible mode button's click: the next mode, written to the ini;
    // the step into quick input presses Point; then ActivateTool.
    void ModeButtonClick();
    // Reads the stored input mode and shows it.
    void LoadInputMode(int Default);
    bool IsPointDown() const;
    // Presses Point and runs its click.
    virtual void PressPoint() {}

    // Activation and closing are reported to the main window.
    void FormActivate();
    void FormClose();
    // The floating window's skin and place, at creation: the tool-window skin
    // (its second caption button docks the palette again) with the client
    // panel "PClient" inside its frame, then [FormName] "Bounds" (moved back
    // onto the screen). The place is written unless the palette is docked,
    // when the palette closes and when the main window goes, never from a
    // destructor.
    void ReadBounds();
    virtual void WriteBounds();
    bool Docked() const;
    // The floating form's skin; nil when none could be made.
    TECFormDesigner* Designer() const { return FDesigner; }

protected:
    // Applies the palette's record once its controls exist.
    void TranslateTexts();
    TECFormLanguage* FLanguage = nullptr;
    // True while the form is being built: ActivateTool does nothing.
    bool FLoading = true;
    // ActivateTool of a palette whose tool is an insert kind: the kind to
    // the active document's views, no note value to its playback editors, and
    // the level to the views.
    void ActivateInsertKind(int Kind);
    // FormKeyDown acted on its key: the key goes no further.
    void TakeKey() { FKeyTaken = true; }
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    std::string FFormName, FSection, FRegimeKey;
    TECTabSheet* FSheet = nullptr;
    TECFormDesigner* FDesigner = nullptr;
    bool FKeyTaken = false;
    bool FPreviewKeys = false;
    // The key press last previewed: it passes the filter again for each
    // control it is offered to on its way up to the form.
    const QEvent* FPreviewed = nullptr;
    bool FUnplaced = false;
    QPoint FUnplacedAt;
    void ApplySkin();
};

// The up-down beside a palette button that counts (the notes of a tuplet, the
// strokes of a tremolo): Min..Max, wrapping when Wrap, 12 pixels wide and
// Height high; a click repaints Button and hands the new count to Changed.
TUpDown* ButtonUpDown(QWidget* Parent, const char* Name, int Min, int Max, bool Wrap, int Height, TECCharButton* Button,
                      std::function<void(int Count)> Changed);
