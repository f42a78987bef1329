#pragma once

#include "libraries/Chord.h"
#include "libraries/ChordDescription.h"
#include "libraries/Guitars.h"
#include "palettes/Palette.h"
#include "platform/LibraryNotice.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TCanvas;
class TECCharButton;
class TECScrollPanel;
class TFGuitarName;
class TFUserFrame;

// The Chords palette: a chord composed of parts (root, number, minor or
// major style, sus or omit, added and altered tones, bracket, placement,
// bass) entered as a chord symbol, as the chord's notes or as a guitar frame,
// and read back from the cursor. Its strip holds the user chords, each with a
// button that enters the chord at the cursor, kept in the list file
// "Chords.ini".
class TFChords : public TFPalette {
public:
    explicit TFChords(QWidget* AParent = nullptr);
    ~TFChords() override;

    // Addition modes.
    enum { amSymbol, amNotes, amFrame };

    QWidget* PClient = nullptr;
    TECCharButton *CBChordNote = nullptr, *CBChordBase = nullptr, *CBChordDiesis = nullptr, *CBChordBemol = nullptr;
    TECCharButton *CBChordMinor = nullptr, *CBChordMajor = nullptr, *CBChordSus = nullptr, *CBChordOmit = nullptr;
    TECCharButton *CBChordAdd = nullptr, *CBChordBracket = nullptr, *CBChordPlace = nullptr;
    TECCharButton *CBChordAdd5 = nullptr, *CBChordAdd7 = nullptr, *CBChordAdd9 = nullptr, *CBChordAdd11 = nullptr,
                  *CBChordAdd13 = nullptr;
    TECCharButton *CBChordNote1 = nullptr, *CBChordDiesis1 = nullptr, *CBChordBemol1 = nullptr;
    TECCharButton* CBNoChord = nullptr;
    TECCharButton *CBDefChordAddition = nullptr, *CBChordAddition = nullptr, *CBFrameAddition = nullptr;
    TECCharButton *CBChordDuration = nullptr, *CBRemoveChord = nullptr, *CBChordAbove = nullptr;
    // The strip's buttons and panels.
    TECCharButton *CBChords = nullptr, *CBUserFrame = nullptr, *CBGuitarKind = nullptr, *CBSaveChord = nullptr;
    TECScrollPanel* SPChords = nullptr;
    QWidget* PChords = nullptr;
    // The frame strip's panel.
    QWidget* PFrames = nullptr;

    // The palette's state ([Chords] keys).
    int ChordNote = 0, ChordBase = 0, ChordMinor = 0, ChordMajor = 0, ChordSus = 0, ChordOmit = 0;
    // Alterations of 5, 7, 9, 11, 13: 0 plain, 1 raised, 2 lowered.
    std::array<int, 5> ChordAddition{};
    int ChordAddStyle = 0, ChordNote1 = 0;
    int ChordDuration = 64;
    // Chord symbols stand above the staff, where the layout keeps them clear
    // of the notes and marks.
    static constexpr int DefaultChordLevel = -128;
    int ChordLevel = DefaultChordLevel, FrameLevel = -320;
    bool ChordAbove = false;
    int GuitarKind = 0;

    // The protocol.
    void SelectTool() override;
    void ActivateTool() override;
    void ResetTool() override { ResetDefaults(); }
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
    bool HasLevel() const override { return true; }
    int Level() const override { return GetLevel(); }
    void SetLevel(int Value) override;
    int GetLevel() const;
    // The lesson start.
    void ResetDefaults();

    int AdditionMode() const { return FAddition; }
    // The chord as the buttons compose it.
    Chord::TPaletteChoice PaletteChoice() const;
    // The packed code of the chord (20 bytes) and its length 2 + a + b.
    std::vector<uint8_t> BuildChordCode() const;
    static size_t CodeSize(const uint8_t* Code);

    // The part setters: each stores a changed value, relabels its button and
    // writes its key; letters outside 0..6 count as 0.
    void SetChordNote(int Value);
    void SetChordBase(int Value);
    void SetChordMinor(int Value);
    void SetChordMajor(int Value);
    void SetChordSus(int Value);
    void SetChordOmit(int Value);
    void SetChordNote1(int Value);
    void SetDuration(int Ticks);
    // Relabels the five added-tone buttons.
    void ShowAdditions();

    // Clicks.
    void CBChordNoteClick();
    void AdditionClick();
    void InputModeClick();
    void CBNoChordClick();
    void CBRemoveChordClick();
    void CBChordDurationClick();
    // The drop part of a part button opens its chooser.
    void OpenChooser(TECCharButton* Button);

    // A click in the view while the page is active.
    void InsertChord();
    // The palette from the chord at the cursor (quick input only).
    void ShowSelectedChord();
    // The palette from a packed code; nil: nothing at the cursor.
    void DecodeChord(const uint8_t* Code);

    // The chord-part toggles (sharp, flat, minor, major, sus, omit, add,
    // bracket, place, +5 .. +13, bass, bass sharp, bass flat).
    std::vector<TECCharButton*> PartToggles() const;
    std::array<TECCharButton*, 5> AddButtons() const;
    static const char* AdditionCaption(int Degree, int Alteration, int Style);

    // The user chords, owned, in strip order.
    std::vector<std::unique_ptr<TCvChordDescription>> UserChords;

    // Reads "Chords.ini": descriptions (not yet read) of the listed chords whose files exist.
    void LoadChordList();
    // Writes the count and every chord's file name.
    void SaveChordList() const;
    // Takes the chord at the front of the list, rebuilds the strip, writes the list file.
    void AddUserChord(std::unique_ptr<TCvChordDescription> Chord);
    // Frees every chord (and its button) whose file name equals FileName,
    // case-insensitively; neither rebuilds nor saves.
    void RemoveUserChord(const std::string& FileName);
    // Frees one chord and its button.
    void DeleteUserChord(TCvChordDescription* Chord);
    // Moves the chord to the front of the list.
    void MoveToFront(TCvChordDescription* Chord);
    // Lays the visible strip out for the screen: user chords in columns of
    // three, or in frame mode the current guitar's frames of the palette's
    // chord; Limit is the x at which no further button starts.
    void RebuildButtons();
    void RebuildButtons(int Limit);
    // The guitar kind's description in the Guitar palette's list; nil when none.
    TCvGuitarDescription* CurrentGuitar() const;
    // The frame's stored code equals Code over its 2 + a + b bytes (a shorter stored code never does).
    static bool FrameMatches(const Guitars::TCvFrame& Frame, const std::vector<uint8_t>& Code);
    // 2 + a + b of a code; 0 when the code is shorter than that.
    static size_t CodeSize(const std::vector<uint8_t>& Code);
    // The frame strip's buttons in strip order, and the frame each shows.
    const std::vector<TECCharButton*>& FrameButtons() const { return FFramePool; }
    Guitars::TCvFrame* ButtonFrame(const TECCharButton* Button) const;
    TCvChordDescription* ButtonChord(const TECCharButton* Button) const;
    // A strip button's click: in quick input it is released and its chord entered.
    void StripButtonClick(TECCharButton* Button);
    // The pressed button of the visible strip; nil when none.
    TECCharButton* DownStripButton() const;
    // Enters a strip button's user chord (as a symbol or as notes) or frame at the cursor.
    void InsertUserChordOrFrame(TECCharButton* Button);
    // The diagram popup in frame mode, else the popup of all chords, under Sender.
    void CBChordsButtonClick(TECCharButton* Sender);
    // Save chord: in frame mode the frame at the cursor goes to the current
    // guitar through the frame editor; otherwise the main window's "Save
    // chord" runs.
    void CBSaveChordClick();
    // The save button follows the main window's save-chord command.
    void SetSaveEnabled(bool Enabled);
    // The guitar-kind popup under its button, without the display styles; nil when none opened.
    TFGuitarName* CBGuitarKindButtonClick();
    // The popup's choice: the kind, the button's face, "GuitarKind" and the strip.
    void GuitarKindChosen(int Index);
    // A frame button's face: the frame's grid, fingers and marks in R.
    static void DrawFrameThumbnail(TCanvas& Canvas, const Guitars::TCvFrame& Frame, const TRect& R, bool Pressed);
    // Asks for chord files and imports them; true when one was taken.
    bool ImportUserChords();
    // Imports the files in order; stops at the first that fails (reported).
    bool ImportChordFiles(const std::vector<std::string>& Files);
    // The chord's strip button; nil when it has none.
    TECCharButton* ChordButton(const TCvChordDescription* Chord) const;
    // Enters the chord at the cursor of the active document as a chord symbol
    // on the palette's root.
    void InsertUserChord(const TCvChordDescription& Chord);
    // Takes the frame of the diagram popup into the score at the cursor.
    void ApplyUserFrame(TFUserFrame* Popup);
    // Set while the palette fills a diagram popup.
    bool FillingFrame = false;

    // The strip panel to the client's width right of its left edge.
    void ArrangeClient();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void LoadSettings();
    void WriteInt(const char* Key, int Value);
    void SetAdditionMode(int Mode);
    // Enters the chord's notes at the cursor with the palette duration.
    void EnterNotes(const uint8_t* Code);
    void ReleaseStrip();
    void ReleaseParts(bool KeepNoChord, bool WithPlaceAndBracket);
    void ToggleAndApply(TECCharButton* Button);
    void ShowDuration();
    void ShowCursorNotes();
    void FreeButton(const TCvChordDescription* Chord);
    // Takes the user chord at Index out of the list, frees its button, tells
    // the library's users and frees it.
    void TakeOut(size_t Index);
    // A guitar or frame left the guitar library: the frame strip lets go of
    // its frames and, in frame mode, shows the library as it is now.
    void GuitarLibraryChanged();
    void FreeFrameButtons();
    void RebuildFrameStrip(int Limit);
    void RebuildChordStrip(int Limit);
    std::map<const TCvChordDescription*, TECCharButton*> FButtons;
    std::vector<TECCharButton*> FFramePool;
    std::map<const TECCharButton*, Guitars::TCvFrame*> FButtonFrames;
    bool FChordStripBuilt = false, FFrameStripBuilt = false;
    TLibraryNotice::TUse FGuitarUse;
    int FAddition = amSymbol;
};

// The one chord palette; nil while none exists.
extern TFChords* FChords;
