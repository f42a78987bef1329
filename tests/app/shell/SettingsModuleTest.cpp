// The settings dialog: the keys its "&Ok" writes on every page, that Cancel
// changes nothing (the devices included), what it shows, its "Default" button,
// its place, and a picture of each page.

#include "shell/SettingsModule.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "HostsFixture.h"
#include "ModalAnswer.h"
#include "palettes/ChooseTembr.h"
#include "platform/Midi.h"
#include "platform/SecretStore.h"
#include "platform/StringList.h"
#include "services/MessageBlock.h"
#include "services/RadioGroup.h"
#include "shell/ProgramModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace SettingsModuleTestCases {

namespace {

namespace fs = std::filesystem;

// Runs the settings dialog against a main window, an ini file and MIDI devices that send and
// receive nothing. The SettingsDialog fixture registers two outputs and two inputs, builds the
// window and opens the dialog on demand; tests that need stored settings write them first and then
// build the window again. The usual check takes a snapshot of the ini keys, confirms or cancels
// the dialog and looks at the difference. A modal window holds up the code that opens it, so its
// answer has to be queued before that step.
class TQuietOutput : public TMidiOutput {
public:
    explicit TQuietOutput(std::string Name) : FName(std::move(Name)) {}
    std::string Name() const override { return FName; }

protected:
    // Opening succeeds without hardware. The open state itself stays with the base class, since
    // this class has no IsOpen() of its own; the cancel test reads it through
    // Devices.Output(1)->IsOpen().
    bool DoOpen() override { return true; }
    void DoClose() override {}
    void DoSendShort(uint8_t, uint8_t, uint8_t) override {}
    void DoSendLong(const uint8_t*, size_t) override {}

private:
    std::string FName;
};

// An input that accepts Open() but drops the handler, so no note arrives from it. It keeps no
// state: IsOpen() answers false even after a successful Open(), so a test cannot use it to see
// whether an input was opened.
class TQuietInput : public TMidiInput {
public:
    explicit TQuietInput(std::string Name) : FName(std::move(Name)) {}
    std::string Name() const override { return FName; }
    bool Open(THandler) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return false; }

private:
    std::string FName;
};

// Two devices in each direction are the least that lets a test tell a chosen device (index 1) from
// the first one (index 0).
class TTwoByTwo : public TMidiBackend {
public:
    // Builds new objects on each call and hands their ownership to the caller. The order of the
    // names fixes the indexes the tests use: "Synth" is 0 and "Port 2" is 1.
    std::vector<std::unique_ptr<TMidiOutput>> Outputs() override
    {
        std::vector<std::unique_ptr<TMidiOutput>> r;
        for (const char* name : {"Synth", "Port 2"}) r.push_back(std::make_unique<TQuietOutput>(name));
        return r;
    }
    std::vector<std::unique_ptr<TMidiInput>> Inputs() override
    {
        std::vector<std::unique_ptr<TMidiInput>> r;
        for (const char* name : {"Keys A", "Keys B"}) r.push_back(std::make_unique<TQuietInput>(name));
        return r;
    }
};

using TKeys = std::map<std::string, std::string>; // "Section/Key" -> value

// Holds the three objects a test needs in the order of their dependence: the devices, the main
// window that is given their address, and the dialog built on that window. Members are destroyed
// in reverse order of declaration, so Devices has to stay declared first.
class SettingsDialog : public HostsTest {
protected:
    SettingsDialog()
    {
        // The backend is added before the window learns of the devices, so the window finds both
        // outputs and both inputs from the start.
        Devices.AddBackend(std::make_unique<TTwoByTwo>());
        Main = std::make_unique<TFProgramModule>();
        Main->SetMidiDevices(&Devices);
    }
    ~SettingsDialog() override
    {
        // The dialog was constructed with a reference to the main window, so it has to go first;
        // its closing keys are also written while that window still exists.
        Dialog.reset();
        Main.reset();
    }
    // Opens a dialog on the current Main and keeps it in the fixture. The returned reference holds
    // until the next Open() or Dialog.reset(). A test that replaces Main must do so before calling
    // this.
    TFSettingsModule& Open()
    {
        Dialog = std::make_unique<TFSettingsModule>(*Main);
        return *Dialog;
    }
    // Takes a snapshot of the whole ini file as one flat map, for example "Record/FirstTembr" ->
    // "12". Values are read as strings, so numbers and switches compare in the form in which they
    // were stored.
    TKeys Keys()
    {
        TKeys keys;
        TStringList sections, names;
        Ini().ReadSections(sections);
        for (int s = 0; s < sections.Count(); ++s) {
            Ini().ReadSection(sections.Strings(s), names);
            for (int k = 0; k < names.Count(); ++k)
                keys[sections.Strings(s) + "/" + names.Strings(k)] =
                    Ini().ReadString(sections.Strings(s), names.Strings(k), "");
        }
        return keys;
    }
    // The keys changed, but the helper's tip keys (the helper context is updated when the dialog closes).
    static TKeys Changes(TKeys Before, TKeys After)
    {
        // Both maps were passed by value, so erasing the tip keys here leaves the caller's
        // snapshots as they are.
        for (TKeys* keys : {&Before, &After})
            for (const char* tip : {"FProgramModule/Tip", "FProgramModule/TipDate"}) keys->erase(tip);
        TKeys changed;
        // A key counts as changed when it is new or has another value. From {A=1, B=2} to {A=1,
        // B=3, C=4} the result is {B=3, C=4}.
        for (const auto& [key, value] : After)
            if (!Before.count(key) || Before.at(key) != value) changed[key] = value;
        // Keys that vanished are reported too, under a marker instead of a value; without this
        // loop a deleted key would pass for an unchanged one.
        for (const auto& [key, value] : Before)
            if (!After.count(key)) changed[key] = "(removed)";
        return changed;
    }
    // Every control of every page away from its setting.
    static void ChangeEverything(TFSettingsModule& D)
    {
        // The stored number is a length in ticks, with 512 to the whole note: 1/64 gives 512 / 64
        // = 8 for RecordQuantize, and the 1/32 chosen below for the metronome gives 16 for
        // MetrDuration.
        D.CBNotes[6]->setChecked(true); // 1/64
        D.CBRealTime->setChecked(true);
        D.CBTrim->setChecked(true);
        D.CBRecordMetronome->setChecked(true);
        D.CBDurs[3]->setChecked(true); // 1/32
        D.UDFirstVelocity->setValue(90);
        D.UDOtherVelocity->setValue(80);
        D.EFirstTembr->setText("12");
        // The fallback 33 makes no difference to the file, which is why the expected map in the OK
        // test has no Record/OtherTembr entry.
        D.EOtherTembr->setText("x"); // not a number: 33
        D.CBFirstChannel->setCurrentIndex(3);
        D.CBOtherChannel->setCurrentIndex(4);
        D.CBDefaultVelocity->setChecked(true);
        D.UDDefaultVelocity->setValue(70);
        D.CBPlayMetronome->setChecked(true);
        D.CBSaveBackUp->setChecked(false);
        D.CBCountBackUp->setChecked(false);
        D.UDCountBackUp->setValue(5);
        D.CBAutosave->setChecked(true);
        D.CBIntervalAutosave->setCurrentIndex(3);
        D.CBAutoEffect->setChecked(false);
        D.CBAutovelocity->setChecked(false);
        D.CBAutoMeasure->setChecked(false);
        D.RGAutoFill->SetItemIndex(2);
        D.CBInvertText->setChecked(true);
        for (QCheckBox* c : {D.CBPlayMouse, D.CBPlayDrag, D.CBPlayPiano, D.CBPlayGuitar, D.CBPlayMIDI, D.CBShowNoteHint,
                             D.CBShowPianoNote})
            c->setChecked(false);
        D.CBNews->setChecked(false);
        D.CBDisplayNews->setChecked(true);
        D.ESMTPserver->setText("smtp.example.org");
        D.ESMTPPort->setText("587");
        D.CBAuthentication->setChecked(true);
        D.CBSecurity->setCurrentIndex(1);
        D.EUserId->setText("ann");
        D.EPassword->setText("s3cret");
        D.EAddress->setText("ann@example.org");
        D.EMailName->setText("Ann");
        // The blanks around the name are there to be trimmed: the OK test expects "Re" under
        // Notes/N3.
        D.ENs[2]->setText("  Re ");
        D.EFlazholetName->setText("Flag.");
        D.RGOrientation->SetItemIndex(1);
        D.RGTabulature->SetItemIndex(1);
        // Every track a value of its own, so a track given to another setting shows.
        for (int t = 0; t < TFSettingsModule::tkCount; ++t) {
            QSlider* track = D.Tracks[static_cast<size_t>(t)];
            // The first 13 tracks get 10 to 22. The later ones have ranges of their own, so the
            // modulo folds the offset into the range: for track 16, running from -64 to 0, it is
            // -64 + 4 % 65 = -60, the value expected for Dinamics/Bracket. The + 1 counts both
            // ends of the range.
            track->setValue(t < 13 ? 10 + t : track->minimum() + (t - 12) % (track->maximum() - track->minimum() + 1));
        }
        // Index 1 for both devices, because 0 is what an untouched dialog writes and would not
        // show that the choice was taken over.
        D.CBInput->setCurrentIndex(1);
        D.CBOutput->setCurrentIndex(1);
    }

    TMidiDevices Devices;
    std::unique_ptr<TFProgramModule> Main;
    std::unique_ptr<TFSettingsModule> Dialog;
};

TEST_F(SettingsDialog, OkWritesExactlyTheKeysOfEveryPage)
{
    TFSettingsModule& d = Open();
    ChangeEverything(d);
    // The palette page in use is remembered (and its index written) by the
    // first routing call, as in a running program: only the dialog's keys remain.
    Main->GetActiveToolSheet();
    // Taken after the controls were changed and just before OK, so the difference holds what
    // BBOkClick() writes and nothing from opening or filling in the dialog.
    const TKeys before = Keys();
    d.BBOkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    TKeys changed = Changes(before, Keys());
    // The keys that must differ, with their new values. All twelve note names are listed although
    // one edit was changed, because a change on that page writes the whole set. The mail password
    // is left out on purpose: finding it in the ini file would fail the second loop below.
    const TKeys expected = {
        {"Devices/OutputDevice", "1"},
        {"Devices/InputDevice", "1"},
        {"Record/RecordQuantize", "8"},
        {"Record/RecordRealTime", "1"},
        {"Record/RecordTrim", "1"},
        {"Record/RecordMetronome", "1"},
        {"Record/MetrDuration", "16"},
        {"Record/FirstVelocity", "90"},
        {"Record/OtherVelocity", "80"},
        {"Record/FirstTembr", "12"},
        {"Record/FirstChannel", "3"},
        {"Record/OtherChannel", "4"},
        {"Record/DefaultVelocity", "70"},
        {"Play/PlayMetronome", "1"},
        {"Editor/SaveBackUp", "0"},
        {"Editor/LimitBackUp", "0"},
        {"Editor/CountBackUp", "5"},
        {"Editor/AutoSave", "1"},
        {"Editor/IntervalAutosave", "3"},
        {"Effects/AutoEffect", "0"},
        {"Effects/AutoVelocity", "0"},
        {"Effects/AutoMeasure", "0"},
        {"Effects/AutoFillMeasure", "2"},
        {"Effects/InvertText", "1"},
        {"Effects/PlayMouse", "0"},
        {"Effects/PlayDrag", "0"},
        {"Effects/PlayPiano", "0"},
        {"Effects/PlayGuitar", "0"},
        {"Effects/PlayMIDI", "0"},
        {"Effects/ShowNoteHint", "0"},
        {"Effects/ShowPianoNote", "0"},
        {"MainForm/News", "0"},
        {"MainForm/DisplayNews", "1"},
        {"Mail/SMTPServer", "smtp.example.org"},
        {"Mail/Port", "587"},
        {"Mail/Authentication", "1"},
        {"Mail/Security", "STARTTLS"},
        {"Mail/UserId", "ann"},
        {"Mail/Address", "ann@example.org"},
        {"Mail/MailName", "Ann"},
        {"Music/FlazholetName", "Flag."},
        {"Music/FrameOrientation", "1"},
        {"Music/TabulatureStyle", "1"},
        {"Notes/N1", "C"},
        {"Notes/N2", "C#"},
        {"Notes/N3", "Re"},
        {"Notes/N4", "Eb"},
        {"Notes/N5", "E"},
        {"Notes/N6", "F"},
        {"Notes/N7", "F#"},
        {"Notes/N8", "G"},
        {"Notes/N9", "G#"},
        {"Notes/N10", "A"},
        {"Notes/N11", "Bb"},
        {"Notes/N12", "B"},
        // Each dynamic track by its name: velocity 127 - (10 + track number).
        {"Dinamics/PianoPianissimo", "117"},
        {"Dinamics/Pianissimo", "116"},
        {"Dinamics/Piano", "115"},
        {"Dinamics/MezzoPiano", "114"},
        {"Dinamics/FortePiano", "113"},
        {"Dinamics/MezzoForte", "112"},
        {"Dinamics/Forte", "111"},
        {"Dinamics/Fortissimo", "110"},
        {"Dinamics/ForteFortissimo", "109"},
        {"Dinamics/SForzato", "108"},
        {"Dinamics/ExtraForzato", "107"},
        {"Dinamics/Forzando", "106"},
        {"Dinamics/SForzando", "105"},
        {"Dinamics/Crechendo", "1"},
        {"Dinamics/Diminuendo", "2"},
        {"Dinamics/Accentus", "3"},
        {"Dinamics/Bracket", "-60"},
        {"Effects/Staccato", "2"}, // position 1 + 1
        {"Effects/Fermata", "2"},
        {"Effects/Arpeggio", "3"},
    };
    // Two loops instead of one comparison of maps, so that a failure names its key: this one finds
    // missing or wrong values, the next one finds keys nobody expected.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(changed.count(key) ? changed[key] : "(unchanged)", value) << key;
    for (const auto& [key, value] : changed) EXPECT_TRUE(expected.count(key)) << key << " = " << value;
    // The password went to the secret store only.
    std::string password;
    ASSERT_TRUE(SecretStore::Load("Mail/Password", password));
    EXPECT_EQ(password, "s3cret");
    EXPECT_EQ(Main->MailAccount().Security, TMailSecurity::StartTls);
    // One letter for each natural note, taken from the names just stored: C, Re, E, F, G, A, B.
    // The renamed D shows up as R.
    EXPECT_EQ(Main->NaturalNoteLetters(), "CREFGAB");
    // The argument picks the direction: false is the output, true is the input.
    EXPECT_EQ(Main->MidiDevice(false), 1);
    EXPECT_EQ(Main->MidiDevice(true), 1);

    // The dialog's own keys when it goes.
    Dialog.reset();
    // These keys are written when the dialog is destroyed, not by OK, so they are checked only
    // after the reset. The default -1 tells a missing key from the stored page 0.
    EXPECT_EQ(Ini().ReadInteger("SettingsForm", "PageIndex", -1), 0);
    EXPECT_FALSE(Ini().ReadString("SettingsForm", "Bounds", "").empty());
}

TEST_F(SettingsDialog, OkUntouchedWritesTheDeviceKeysAndSkipsTheMusicBlock)
{
    // Written after the fixture has already built its window, hence the new window below, which
    // starts from this value. The new one needs SetMidiDevices() again.
    Ini().WriteString("Notes", "N3", "  Re ");
    Main = std::make_unique<TFProgramModule>();
    Main->SetMidiDevices(&Devices);
    const TKeys before = Keys();
    // The device keys are written even when nothing was touched. The note names and the other
    // music settings are written only after a change, so a name stored with blanks is not trimmed
    // by merely pressing OK.
    Open().BBOkClick();
    // No note names written back (the stored " Re " with its blanks stays), no music key.
    EXPECT_EQ(Changes(before, Keys()), (TKeys{{"Devices/InputDevice", "0"}, {"Devices/OutputDevice", "0"}}));
}

TEST_F(SettingsDialog, CancelChangesNothingAndGivesTheOutputBack)
{
    // Gives the window a known output before the dialog opens, so that there is a choice for
    // Cancel to return to.
    ASSERT_TRUE(Main->SelectMidiDevice(false, 0));
    TFSettingsModule& d = Open();
    ChangeEverything(d);
    // A test on the other output: the device is chosen and opened at once.
    d.CBOutput->setCurrentIndex(1);
    // The handler is called directly: the index was already 1 after ChangeEverything(), so setting
    // it again emits no change signal.
    d.CBOutputChange();
    ASSERT_EQ(Main->MidiDevice(false), 1);
    ASSERT_TRUE(Main->OpenMidiOutput());
    // Taken after the output was switched and opened, so the comparison covers what reject() does
    // to the file.
    const TKeys before = Keys();
    d.reject();
    EXPECT_TRUE(Changes(before, Keys()).empty());
    EXPECT_EQ(Main->MidiDevice(false), 0);
    EXPECT_EQ(Main->MidiDevice(true), 0);
    // Going back to output 0 is not enough; the output opened for the test has to be closed as
    // well.
    EXPECT_FALSE(Devices.Output(1)->IsOpen());
    EXPECT_EQ(Main->StrSetting(psSMTPServer), "");
    std::string password;
    EXPECT_FALSE(SecretStore::Load("Mail/Password", password));
}

TEST_F(SettingsDialog, ShowsTheSettingsWithItsLabelsAndVisibility)
{
    Ini().WriteInteger("Effects", "Staccato", 4);
    Ini().WriteInteger("Effects", "Fermata", 1);
    // A default velocity of -1 stands for "off": the box is expected unchecked and its number
    // field hidden.
    Ini().WriteInteger("Record", "DefaultVelocity", -1);
    Ini().WriteBool("Editor", "SaveBackUp", false);
    Ini().WriteBool("Mail", "Authentication", false);
    Ini().WriteString("SettingsForm", "Bounds", "10,20,500,500");
    Ini().WriteInteger("SettingsForm", "PageIndex", 2);
    Main = std::make_unique<TFProgramModule>();
    Main->SetMidiDevices(&Devices);
    TFSettingsModule& d = Open();
    EXPECT_EQ(d.windowTitle(), "Settings");
    EXPECT_EQ(d.pos(), QPoint(10, 20));
    // The size is read from the dialog instead of assuming the stored 500 by 500. The last check
    // of the test compares against it, so showing and hiding controls and changing pages must not
    // resize the window.
    const QSize size = d.size();
    EXPECT_EQ(d.PCSettings->currentWidget(), d.TSMail);
    EXPECT_FALSE(d.BBDefault->isEnabled()); // not on "Mail"
    EXPECT_EQ(d.TrackLabels[TFSettingsModule::tkStaccato]->text(), "1/8");
    EXPECT_EQ(d.TrackLabels[TFSettingsModule::tkFermata]->text(), "x 1.50");
    EXPECT_EQ(d.TrackLabels[TFSettingsModule::tkPiano]->text(), "54");
    // The dynamics tracks run upside down: the position is 127 minus the velocity, so velocity 54
    // sits at 73. The label shows the velocity, not the position.
    EXPECT_EQ(d.Tracks[TFSettingsModule::tkPiano]->value(), 127 - 54);
    EXPECT_EQ(d.Tracks[TFSettingsModule::tkBracket]->minimum(), -64);
    EXPECT_EQ(d.Tracks[TFSettingsModule::tkBracket]->maximum(), 0);
    EXPECT_EQ(d.CBInput->count(), 2);
    EXPECT_EQ(d.CBOutput->currentText(), "Synth");
    EXPECT_EQ(d.CBSecurity->currentText(), "TLS");
    EXPECT_EQ(d.ESMTPPort->text(), "25");
    EXPECT_TRUE(d.CBNotes[4]->isChecked()); // 32 ticks: 1/16
    EXPECT_EQ(d.CBFirstChannel->currentIndex(), 9);
    EXPECT_EQ(d.EFirstTembr->text(), "33");
    EXPECT_FALSE(d.CBDefaultVelocity->isChecked());
    // The dialog is never shown in this test, so isVisible() would be false for every control.
    // isHidden() still tells which ones were hidden explicitly.
    EXPECT_TRUE(d.UDDefaultVelocity->isHidden());
    EXPECT_TRUE(d.CBCountBackUp->isHidden());
    EXPECT_TRUE(d.CBIntervalAutosave->isHidden());
    EXPECT_FALSE(d.EPassword->isEnabled());
    EXPECT_EQ(d.EPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d.CBDisplayNews->isEnabled());

    // The switches.
    d.CBAuthentication->click();
    EXPECT_TRUE(d.EUserId->isEnabled() && d.EPassword->isEnabled() && d.LUserId->isEnabled());
    d.CBSaveBackUp->click();
    EXPECT_TRUE(!d.CBCountBackUp->isHidden());
    d.CBNews->click();
    EXPECT_FALSE(d.CBDisplayNews->isEnabled());
    d.CBDefaultVelocity->click();
    EXPECT_TRUE(!d.UDDefaultVelocity->isHidden());
    // Fills in the German names, where B flat is Hb and B is H. It also gives "Default" on the
    // music page something to undo.
    d.SBVariant2->click();
    EXPECT_EQ(d.ENs[10]->text(), "Hb");
    EXPECT_EQ(d.ENs[11]->text(), "H");
    d.Tracks[TFSettingsModule::tkArpeggio]->setValue(3);
    EXPECT_EQ(d.TrackLabels[TFSettingsModule::tkArpeggio]->text(), "4");

    // "Default" of the three pages.
    d.PCSettings->setCurrentWidget(d.TSMusic);
    EXPECT_TRUE(d.BBDefault->isEnabled());
    // The button works on the page in view, so each page is made current before the click. Here
    // the default position 33 must read 127 - 33 = 94 on the label.
    d.BBDefault->click();
    EXPECT_EQ(d.ENs[11]->text(), "B");
    EXPECT_EQ(d.Tracks[TFSettingsModule::tkSforzando]->value(), 33);
    EXPECT_EQ(d.TrackLabels[TFSettingsModule::tkSforzando]->text(), "94");
    EXPECT_EQ(d.Tracks[TFSettingsModule::tkBracket]->value(), -20);
    EXPECT_EQ(d.Tracks[TFSettingsModule::tkStaccato]->value(), 3);
    EXPECT_EQ(d.EFlazholetName->text(), "Fl.");
    d.PCSettings->setCurrentWidget(d.TSRecord);
    // Moved away from its default first, so that the unchecked box below proves the button did
    // something.
    d.CBRealTime->setChecked(true);
    d.BBDefault->click();
    EXPECT_TRUE(d.CBNotes[4]->isChecked());
    EXPECT_TRUE(d.CBDurs[1]->isChecked());
    EXPECT_FALSE(d.CBRealTime->isChecked());
    d.PCSettings->setCurrentWidget(d.TSGeneral);
    d.BBDefault->click();
    EXPECT_TRUE(d.CBSaveBackUp->isChecked() && !d.CBCountBackUp->isHidden());
    EXPECT_TRUE(d.CBNews->isChecked() && d.CBDisplayNews->isEnabled() && !d.CBDisplayNews->isChecked());
    EXPECT_FALSE(d.CBAutoMeasure->isChecked());
    EXPECT_TRUE(d.CBPlayDrag->isChecked());
    EXPECT_EQ(d.size(), size);
}

TEST_F(SettingsDialog, AMailPasswordNoStoreTakesIsReportedAndNotWrittenInClear)
{
    SecretStore::SetFallbackFolder({}); // no secret service, no folder
    TFSettingsModule& d = Open();
    d.EPassword->setText("s3cret");
    TModalAnswers answers;
    std::string shown;
    answers.Add([&](QWidget* Modal) {
        // If another modal window appeared, the text stays empty and the search below fails. The
        // window is closed in either case, so the test does not hang.
        if (auto* box = dynamic_cast<TFMessageBlock*>(Modal)) shown = box->MMessageBlock->toPlainText().toStdString();
        Modal->close();
    });
    d.BBOkClick();
    EXPECT_EQ(answers.Seen, 1);
    EXPECT_NE(shown.find("The mail password could not be stored"), std::string::npos) << shown;
    EXPECT_FALSE(Ini().ValueExists("Mail", "Password"));
    // A password that cannot be stored does not hold the dialog open; the user is told and the OK
    // still goes through.
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(SettingsDialog, TheTimbreChooserStartsFromTheEditAndGivesItsChoiceBack)
{
    TFSettingsModule& d = Open();
    const struct {
        const char* Text;
        int Shown; // what the chooser starts from
        bool Ok;
        const char* After;
    } rows[] = {{"12", 12, true, "40"}, {"abc", 33, true, "40"}, {"7", 7, false, "7"}};
    for (const auto& row : rows) {
        d.EFirstTembr->setText(row.Text);
        // -1 is no program number, so it shows when the handler never ran.
        int shown = -1;
        TModalAnswers answers;
        answers.Add([&](QWidget* Modal) {
            auto* chooser = dynamic_cast<TFChooseTembr*>(Modal);
            ASSERT_NE(chooser, nullptr);
            shown = chooser->GetProgram();
            // Set in every row, also in the rejected one: the edit must then keep "7", which shows
            // that the choice is taken over on accept only.
            chooser->SetProgram(40);
            if (row.Ok)
                chooser->accept();
            else
                chooser->reject();
        });
        d.SBFirstTembr->click();
        EXPECT_EQ(shown, row.Shown) << row.Text;
        EXPECT_EQ(d.EFirstTembr->text().toStdString(), row.After) << row.Text;
    }
}

// Choosing a language puts its texts on the open dialog, every entry of its
// record reaching a control, with the chosen interval kept and every tab still
// in view; a dialog opened afterwards starts in it; English comes back.
TEST_F(SettingsDialog, ChoosingALanguageSwitchesTheDialogsTexts)
{
    TFSettingsModule& d = Open();
    // An index other than 0, because refilling the list with translated items could silently put
    // the selection back to the start.
    d.CBIntervalAutosave->setCurrentIndex(2);
    // Tab positions are measured below, and they are settled only once the dialog has been shown
    // and laid out.
    d.show();
    const struct {
        const char* Code;
        const char* Title;
        const char* RecordTab;
        const char* Cancel;
        const char* FirstVoice;
        const char* Hour;
    } cases[] = {{"DEU", "Einstellungen", "Aufnahme/Wiedergabe", "Abbrechen", "Nur erste Ebene", "  1 Stunde"},
                 {"ITA", "Impostazioni", "Registra/Riproduci", "Annulla", "Solo la prima voce", "  1 ora"},
                 {"UKR", "\u041d\u0430\u043b\u0430\u0448\u0442\u0443\u0432\u0430\u043d\u043d\u044f",
                  "\u0417\u0430\u043f\u0438\u0441/\u0412\u0456\u0434\u0442\u0432\u043e\u0440.",
                  "\u0421\u043a\u0430\u0441\u0443\u0432\u0430\u0442\u0438",
                  "\u041b\u0438\u0448\u0435 \u043f\u0435\u0440\u0448\u0438\u0439 \u0433\u043e\u043b\u043e\u0441",
                  "  1 \u0433\u043e\u0434\u0438\u043d\u0430"},
                 {"ENU", "Settings", "Record/Play", "Cancel", "First voice only", "  1 hour"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        Main->SetInterfaceLanguage(c.Code);
        const std::optional<TLanguageRecord> record = GlobalLanguage()->FindFormRecord("FSettingsModule");
        ASSERT_TRUE(record.has_value());
        // The same count in each language, so an entry lost from one record is noticed even though
        // the remaining ones all reach a control.
        EXPECT_EQ(record->Entries().size(), 91u);
        EXPECT_TRUE(d.FLSettingsModule->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(d.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(d.PCSettings->tabText(d.PCSettings->indexOf(d.TSRecord)).toStdString(), c.RecordTab);
        EXPECT_EQ(d.BBCancel->text().toStdString(), c.Cancel);
        EXPECT_EQ(d.RGAutoFill->findChild<QRadioButton*>("RBAutoFillFirst")->text().toStdString(), c.FirstVoice);
        ASSERT_EQ(d.CBIntervalAutosave->count(), 5);
        EXPECT_EQ(d.CBIntervalAutosave->itemText(4).toStdString(), c.Hour);
        EXPECT_EQ(d.CBIntervalAutosave->currentIndex(), 2);
        const QRect bar = d.PCSettings->tabBar()->geometry();
        for (int tab = 0; tab < d.PCSettings->count(); ++tab)
            EXPECT_LE(d.PCSettings->tabBar()->tabRect(tab).right(), bar.width()) << tab;
        // A second dialog, built after the switch, takes the path of construction in the current
        // language; d above takes the path of changing texts while open.
        TFSettingsModule later(*Main);
        EXPECT_EQ(later.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(later.BBCancel->text().toStdString(), c.Cancel);
    }
}

TEST_F(SettingsDialog, PictureOfEachPage)
{
    // Any file that exists shows the Test button.
    Ini().WriteString("Properties", "TestFile", (Folder / "ProgramSetting.ini").string());
    Main = std::make_unique<TFProgramModule>();
    Main->SetMidiDevices(&Devices);
    TFSettingsModule& d = Open();
    EXPECT_FALSE(d.BBTest->isHidden());
    d.show();
    const fs::path folder = fs::path(CV_TEST_OUTPUT_DIR) / "app";
    fs::create_directories(folder);
    for (int page = 0; page < d.PCSettings->count(); ++page) {
        d.PCSettings->setCurrentIndex(page);
        const QImage image = d.grab().toImage();
        const std::string name = d.PCSettings->currentWidget()->objectName().toStdString();
        ASSERT_TRUE(image.save(QString::fromStdString((folder / ("settings-" + name + ".png")).string()))) << name;
        EXPECT_GE(image.width(), 422);
        EXPECT_GE(image.height(), 468);
        // Every tab in view.
        const QRect bar = d.PCSettings->tabBar()->geometry();
        for (int tab = 0; tab < d.PCSettings->count(); ++tab)
            EXPECT_LE(d.PCSettings->tabBar()->tabRect(tab).right(), bar.width()) << tab;
        // Something of the page is drawn: more than a handful of colours.
        std::map<QRgb, int> colours;
        // Looking at each third pixel in both directions keeps the count quick, about a ninth of
        // the picture, and still finds far more than eight colours on a drawn page.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) ++colours[image.pixel(x, y)];
        EXPECT_GT(colours.size(), 8u) << name;
    }
}

} // namespace

} // namespace SettingsModuleTestCases
