#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class TCvScore;
class TECCharButton;
class TIniFile;

// The MIDI import dialog: the quantisation unit as five note buttons of which
// one is down, and the import switches. The caller copies the choices into
// the score that reads the file. With a settings file the dialog starts from
// its section "ImportMIDIForm" and writes its choices back there when it goes.
class TFImportMIDI : public QDialog {
public:
    explicit TFImportMIDI(QWidget* AParent = nullptr, TIniFile* Settings = nullptr);
    ~TFImportMIDI() override;

    // The unit of the button that is down, in ticks: 128 (quarter) to 8 (64th).
    int GetQuantize() const;
    // Presses the button of 8, 16, 32, 64 or 128 ticks; other values change nothing.
    void SetQuantize(int Value);
    // The choices into the score's import options.
    void CopyOptions(TCvScore& Score) const;

    QLabel* LQuantize;
    TECCharButton* CBNote4;
    TECCharButton* CBNote8;
    TECCharButton* CBNote16;
    TECCharButton* CBNote32;
    TECCharButton* CBNote64;
    QCheckBox* CBOneStaff;
    QCheckBox* CBTrackNames;
    QCheckBox* CBTriplet;
    QCheckBox* CBAutoClefs;
    QCheckBox* CBHideEmptyStaffs;
    QPushButton* BBOk;
    QPushButton* BBCancel;

private:
    void ReadSettings();
    void WriteSettings();

    TIniFile* FSettings;
};

// Whether opening the file asks for the import options first: ".mid", ".midi",
// ".kar" and ".rmi" files (the case of the extension does not matter).
bool AsksImportOptions(const std::string& FileName);

// Whether the file's chunks reach a MIDI header chunk (or it is a RIFF MIDI
// file): false for an empty, unreadable or foreign file.
bool HoldsMidiHeader(const std::string& FileName);

// Opens a file the user chose: a file that asks for import options and holds
// a MIDI header shows the dialog modally first. On OK Open runs with the
// dialog, whose choices it copies into the new score before reading; on Cancel
// nothing is opened and the result is False. Other files go to Open at once,
// with nil (the reader reports a file that is no MIDI file).
bool OpenAskingImportOptions(const std::string& FileName, TIniFile* Settings, QWidget* Parent,
                             const std::function<void(const TFImportMIDI* Choices)>& Open);
