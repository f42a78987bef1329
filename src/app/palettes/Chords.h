#pragma once

#include "libraries/Chord.h"
#include "libraries/ChordDescription.h"

#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class TECCharButton;
class TECFormLanguage;
class TFUserFrame;

// The chord palette as the libraries use it: its list of user chords, each
// with a strip button that enters the chord at the cursor, the chord parts of
// its buttons, the list file "Chords.ini" and the import of chord files.
class TFChords : public QWidget {
public:
    explicit TFChords(QWidget* AParent = nullptr);
    ~TFChords() override;

    // The user chords, owned, in strip order.
    std::vector<std::unique_ptr<TCvChordDescription>> UserChords;
    // The palette's chord parts.
    Chord::TPaletteChoice Choice;
    QWidget* PChords = nullptr;
    TECFormLanguage* FLChords = nullptr;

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
    // Lays the strip out: columns of three buttons, as many as the screen takes.
    void RebuildButtons();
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
    void FrameChanged(TFUserFrame* Popup);
    // Set while the palette fills a diagram popup.
    bool FillingFrame = false;

private:
    void FreeButton(const TCvChordDescription* Chord);
    std::map<const TCvChordDescription*, TECCharButton*> FButtons;
};

// The one chord palette; nil while none exists.
extern TFChords* FChords;
