#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QScrollArea;
class TECEditor;
class TECFormDesigner;
class TECFormLanguage;
class TECImageTrack;
class TECTermList;
class TFEventProperties;
class TIniFile;
struct TECTermDescription;

// The expression settings dialog: the playback values of every term of one
// kind (Mode: 1 dynamic, 2 tempo, 3 MIDI event, 4 repeat), one row per term.
// Values go into the terms at once; closing writes the list file.
class TFTermSettings : public QDialog {
public:
    // Terms is the term library (nil when there is none); Settings the
    // program's settings file, for the event dialog's place.
    TFTermSettings(TECTermList* Terms, QWidget* AParent = nullptr, TIniFile* Settings = nullptr);

    TECImageTrack* ITPattern = nullptr;
    QScrollArea* SBTermSettings = nullptr;
    TECFormLanguage* FLTerms = nullptr;
    int Mode = 1;

    // One row of the dialog: the term, its controls (nil where its mode has none).
    struct TRow {
        TECTermDescription* Term = nullptr;
        int Index = 0; // in the whole list
        QLabel* Caption = nullptr;
        QLabel* ValueLabel = nullptr;
        QCheckBox* Check = nullptr;
        TECImageTrack* Track = nullptr;
        TECEditor* Editor = nullptr;
        QLabel* RepeatLabel = nullptr;
        std::vector<QWidget*> Ticks;
    };
    const std::vector<TRow>& Rows() const { return FRows; }
    QWidget* RowArea() const { return FArea; }

    void BuildRows();
    // The rows' texts from the window's messages: the check boxes' hints and
    // the repeat rows' label.
    void ShowMessages();
    void TrackChange(TRow& Row);
    void CheckClick(TRow& Row);
    // The event dialog of a MIDI-event row, on its edit button.
    void EditorButtonClick(TRow& Row);
    // Writes the term list to its file (when there is a list).
    void SaveTerms();

    // Set up a new event dialog before it shows (the program's choosers).
    std::function<void(TFEventProperties& Dialog)> OnEventDialog;

    void done(int Result) override;

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    TECTermList* FTerms;
    TIniFile* FSettings;
    TECFormDesigner* FSkin = nullptr;
    QWidget* FArea = nullptr;
    std::vector<TRow> FRows;
    bool FSaved = false;
};
