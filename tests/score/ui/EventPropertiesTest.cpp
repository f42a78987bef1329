// The event properties dialog: hex text to fields and fields to hex text,
// the hex values, OK, the program limit, the stored place, and a picture.

#include "score/ui/EventProperties.h"
#include "controls/ECCharButton.h"
#include "controls/ECEditor.h"
#include "platform/IniFile.h"
#include "score/ui/ChoosePitch.h"
#include "TestSupport.h"
#include "WindowLanguage.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace EventPropertiesTestCases {

namespace {

// The dialog opens in the loaded language and follows a change of it: its
// labels and buttons, and the kinds and value labels made of its messages.
TEST(EventProperties, ItsTextsStandInTheChosenLanguage)
{
    // The engine is a child of owner but lives on the stack, so owner must be declared first. The
    // engine is then destroyed before it and leaves its parent; the other way round, owner would
    // delete a stack object.
    QObject owner;
    TECLanguage engine(&owner);
    // Loaded before the dialog is built, to cover opening in a language; the later loads cover a
    // change while the dialog exists.
    engine.LoadLanguage("DEU");
    TFEventProperties d(nullptr, nullptr);
    // 90 is a note-on on the first channel, 3C the key 60 and 40 the velocity 64, the number in
    // the label checked below.
    d.SetEventText("903C40");
    EXPECT_EQ(d.LVEvents->topLevelItem(2)->text(1).toStdString(), "Note an");
    EXPECT_EQ(d.LVelocity->text().toStdString(), "Anschlagst\u00e4rke = 64");
    WindowLanguage::ExpectTexts(
        engine, d, *d.FLEvent,
        {{"DEU", {{"LChannel.Caption", "Kanal"}, {"BBCancel.Caption", "Abbrechen"}}},
         {"RUS",
          {{"Caption", "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430 \u0441\u043e\u0431\u044b\u0442\u0438\u044f"},
           {"LNote.Caption", "\u041d\u043e\u0442\u0430"}}},
         {"ITA", {{"LProgram.Caption", "Programma"}}},
         {"UKR", {{"LControl.Caption", "\u041a\u043e\u043d\u0442\u0440\u043e\u043b\u0435\u0440"}}}});
    // Ukrainian, the last language in the list above, is still loaded here. These texts are made
    // from messages rather than captions, so they have to be rebuilt on a change.
    EXPECT_EQ(d.LVEvents->topLevelItem(2)->text(1).toStdString(),
              "\u041d\u043e\u0442\u0430 \u0443\u0432\u0456\u043c\u043a.");
    EXPECT_EQ(d.LVelocity->text().toStdString(), "\u0413\u0443\u0447\u043d\u0456\u0441\u0442\u044c = 64");
    engine.LoadLanguage("ENU");
    EXPECT_EQ(d.windowTitle().toStdString(), "Event properties");
    EXPECT_EQ(d.LVEvents->topLevelItem(7)->text(1).toStdString(), "Pitch bend");
    EXPECT_EQ(d.LVelocity->text().toStdString(), "Velocity = 64");
}

TEST(EventProperties, TheTextSetsTheFields)
{
    // The row follows from the first hex digit: 8 is row 1, 9 row 2, up to E as row 7, and an
    // empty text is row 0. The second digit is the channel counted from 0, so 8A selects index 10.
    // Fields the text does not reach keep their defaults, such as velocity 127 and value 8191.
    struct {
        const char* Text;
        int Row, Channel;
        const char* Note;
        // Value joins two 7-bit bytes, low one first: E07F7F gives 127 + 127 * 128 = 16383, and
        // E00040 gives 0 + 64 * 128 = 8192. A data byte above 7F fits no field: the note or
        // program goes empty, and the controller stays at its default.
        int Velocity, Value;
        const char* Program;
        const char* Control;
    } const cases[] = {
        // Typing 9 shows the note-on fields and leaves the text.
        {"9", 2, 0, "", 127, 8191, "0.Acoustic Grand Piano", "0.Bank Select MSB"},
        {"903C7F", 2, 0, "5 C", 127, 8191, "0.Acoustic Grand Piano", "0.Bank Select MSB"},
        {"8A4020", 1, 10, "5 E", 32, 8191, "0.Acoustic Grand Piano", "0.Bank Select MSB"},
        {"A2FF10", 3, 2, "", 16, 8191, "0.Acoustic Grand Piano", "0.Bank Select MSB"},
        {"B0075A", 4, 0, "", 90, 8191, "0.Acoustic Grand Piano", "7.Main Volume"},
        {"B0FF5A", 4, 0, "", 90, 8191, "0.Acoustic Grand Piano", "0.Bank Select MSB"},
        {"C505", 5, 5, "", 127, 8191, "5.Electric Piano 2", "0.Bank Select MSB"},
        {"C580", 5, 5, "", 127, 8191, "", "0.Bank Select MSB"},
        {"D340", 6, 3, "", 64, 8191, "0.Acoustic Grand Piano", "0.Bank Select MSB"},
        {"E07F7F", 7, 0, "", 127, 16383, "0.Acoustic Grand Piano", "0.Bank Select MSB"},
        {"E00040", 7, 0, "", 127, 8192, "0.Acoustic Grand Piano", "0.Bank Select MSB"},
        {"", 0, 0, "", 127, 8191, "0.Acoustic Grand Piano", "0.Bank Select MSB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TFEventProperties dialog;
        dialog.EEvent->setText(c.Text);
        // Setting the fields from the text must not write them back into it, or a half-typed "9"
        // would at once grow into a full message.
        EXPECT_EQ(dialog.EEvent->text().toStdString(), c.Text);
        EXPECT_EQ(dialog.SelectedKind(), c.Row);
        EXPECT_EQ(dialog.CBChannel->currentIndex(), c.Channel);
        EXPECT_EQ(dialog.ENote->text().toStdString(), c.Note);
        EXPECT_EQ(dialog.TBVelocity->value(), c.Velocity);
        EXPECT_EQ(dialog.TBValue->value(), c.Value);
        EXPECT_EQ(dialog.EProgram->text().toStdString(), c.Program);
        EXPECT_EQ(dialog.EControl->text().toStdString(), c.Control);
        // The fields of the kind show.
        EXPECT_EQ(!dialog.CBChannel->isHidden(), c.Row > 0);
        // The dialog is never shown here, so isVisible would be false for every child; isHidden
        // tells whether the field itself was hidden.
        EXPECT_EQ(!dialog.ENote->isHidden(), c.Row >= 1 && c.Row <= 3);
        EXPECT_EQ(!dialog.EProgram->isHidden(), c.Row == 5);
        EXPECT_EQ(!dialog.EControl->isHidden(), c.Row == 4);
        EXPECT_EQ(!dialog.TBValue->isHidden(), c.Row == 7);
    }
    // A system message keeps the row and passes on unchanged.
    TFEventProperties dialog;
    // This puts the dialog on row 5 first, so that the check after the system message can tell a
    // kept row from a reset one.
    dialog.EEvent->setText("C3");
    dialog.EEvent->setText("F07E7F");
    EXPECT_EQ(dialog.SelectedKind(), 5);
    EXPECT_EQ(dialog.EEvent->text().toStdString(), "F07E7F");
    // Typed lower case turns upper.
    dialog.EEvent->setText("b00a");
    EXPECT_EQ(dialog.EEvent->text().toStdString(), "B00A");
    EXPECT_EQ(dialog.EControl->text().toStdString(), "10.Pan");
}

TEST(EventProperties, TheFieldsWriteTheText)
{
    TFEventProperties dialog;
    dialog.SelectKind(2);
    // The empty note is written as 00, and the velocity slider starts at 127, which is 7F.
    EXPECT_EQ(dialog.EEvent->text().toStdString(), "90007F");
    dialog.ENote->setText("5 C");
    dialog.CBChannel->setCurrentIndex(9);
    dialog.TBVelocity->setValue(100);
    // Channel index 9 gives 99, "5 C" is 5 * 12 + 0 = 60 or 3C, and velocity 100 is 64 in hex.
    EXPECT_EQ(dialog.EEvent->text().toStdString(), "993C64");
    EXPECT_EQ(dialog.LVelocity->text().toStdString(), "Velocity = 100");
    dialog.SelectKind(0);
    EXPECT_EQ(dialog.EEvent->text().toStdString(), "");
    dialog.SelectKind(7);
    dialog.CBChannel->setCurrentIndex(0);
    dialog.TBValue->setValue(8192);
    // The value is split into 7-bit halves with the low one first: 8192 is 64 * 128 + 0, so the
    // bytes are 00 and 40.
    EXPECT_EQ(dialog.EEvent->text().toStdString(), "E00040");
    EXPECT_EQ(dialog.LValue->text().toStdString(), "Value = 8192");
    dialog.SelectKind(4);
    dialog.SetController(7);
    dialog.TBVelocity->setValue(90);
    // For a controller the velocity slider supplies the second data byte; 90 is 5A.
    EXPECT_EQ(dialog.EEvent->text().toStdString(), "B0075A");
    dialog.SelectKind(5);
    dialog.SetProgram(5);
    EXPECT_EQ(dialog.EEvent->text().toStdString(), "C005");
    // A chooser's number beyond the MIDI data bytes is no program.
    dialog.SetProgram(200);
    EXPECT_EQ(dialog.Program(), 5);
    EXPECT_EQ(dialog.EEvent->text().toStdString(), "C005");
    dialog.SelectKind(6);
    // The slider keeps its 90 from the controller step through the changes of kind, so the
    // pressure byte is 5A again.
    EXPECT_EQ(dialog.EEvent->text().toStdString(), "D05A");
}

TEST(EventProperties, HexValuesAndOk)
{
    EXPECT_EQ(TFEventProperties::HexValue("3c"), 0x3C);
    EXPECT_EQ(TFEventProperties::HexValue(" 7F "), 0x7F);
    EXPECT_EQ(TFEventProperties::HexValue("1234"), 0x1234);
    // Letters simply count on from A = 10, so G gives 16 instead of an error; it is up to the
    // callers to keep other letters out.
    EXPECT_EQ(TFEventProperties::HexValue("G"), 16);
    // The number before the letter is the key divided by 12, and the remainder picks the note: 60
    // is 5 and 0, a C; 127 is 10 and 7, a G.
    EXPECT_EQ(TFEventProperties::NoteName(60), "5 C");
    EXPECT_EQ(TFEventProperties::NoteName(127), "10 G");
    TFEventProperties dialog;
    dialog.EEvent->setText("9");
    dialog.BBOkClick();
    // A single digit makes no byte, so OK leaves the result at 0, the value before any closing.
    EXPECT_EQ(dialog.result(), 0);
    dialog.EEvent->setText("903C40");
    dialog.BBOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Only hexadecimal digits are typed.
    EXPECT_TRUE(dialog.EEvent->IsValidChar('a'));
    EXPECT_FALSE(dialog.EEvent->IsValidChar('g'));
}

// Bytes that are no whole message are refused with the dialog's message and
// the dialog stays open; a whole message closes it.
TEST(EventProperties, OkRefusesWhatIsNoWholeMessage)
{
    // The refused texts lack data bytes, have the status byte B0 where a data byte belongs, lack
    // the closing F7, or announce five bytes of meta data and bring none. FF2F00 is whole because
    // its length is 0, and in 903C405 the odd last digit is dropped, leaving 90 3C 40.
    struct {
        const char* Text;
        bool Accepted;
    } const cases[] = {{"90", false},      {"FF", false},     {"903C", false},  {"9003B040", false},
                       {"F07E", false},    {"FF0105", false}, {"903C40", true}, {"C005", true},
                       {"F07E7FF7", true}, {"FF2F00", true},  {"903C405", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TFEventProperties dialog;
        dialog.EEvent->setText(c.Text);
        QString shown;
        // Queued before OK is pressed, because the message box runs its own event loop and
        // BBOkClick does not return until the box is answered. The timer fires inside that loop,
        // reads the text and closes the box.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        dialog.BBOkClick();
        // When no box came up, the timer is still waiting. It has to fire now, while the variable
        // it captures by reference still exists.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Accepted);
        EXPECT_EQ(shown.isEmpty(), c.Accepted);
        if (!c.Accepted) {
            EXPECT_TRUE(shown.startsWith("This is no whole MIDI message")) << shown.toStdString();
        }
    }
}

// Whatever way text comes in, the box keeps hex digits only: the lane's own
// label pasted gives the message it names.
TEST(EventProperties, PastedTextKeepsItsHexDigits)
{
    TFEventProperties dialog;
    dialog.EEvent->setText("90 3C 40");
    EXPECT_EQ(dialog.EventText(), "903C40");
    EXPECT_EQ(dialog.ENote->text().toStdString(), "5 C");
    // The separators and both letters Z drop out, and the rest is turned to upper case.
    dialog.EEvent->setText("b0-07,Zz5a");
    EXPECT_EQ(dialog.EventText(), "B0075A");
    EXPECT_EQ(dialog.EControl->text().toStdString(), "7.Main Volume");
    using B = std::vector<uint8_t>;
    // Unlike the box, EventBytes does not filter: one character that is no hex digit, a space
    // included, empties the result. That check covers an odd last character too, so "C5Z" gives
    // nothing while "C55" merely loses its last digit.
    EXPECT_EQ(TFEventProperties::EventBytes("903c40"), (B{0x90, 0x3C, 0x40}));
    EXPECT_EQ(TFEventProperties::EventBytes("C55"), (B{0xC5}));
    EXPECT_EQ(TFEventProperties::EventBytes("90 3C 40"), B{});
    EXPECT_EQ(TFEventProperties::EventBytes("9G3C40"), B{});
    EXPECT_EQ(TFEventProperties::EventBytes("C5Z"), B{});
}

// The dialog's pitch chooser (the class has no meta-object of its own: no findChild).
TFChoosePitch* PitchChooserOf(QWidget& Dialog)
{
    // Only direct children are searched, and the first match is returned, or null if there is
    // none.
    for (QObject* child : Dialog.children())
        if (auto* chooser = dynamic_cast<TFChoosePitch*>(child)) return chooser;
    return nullptr;
}

// The pitch chooser belongs to the dialog: its choice sets the note, and it
// goes when the dialog goes.
TEST(EventProperties, ThePitchChooserIsTheDialogs)
{
    // Declared outside the block so that it can be asked after the dialog is gone; a QPointer
    // turns null when its object is destroyed.
    QPointer<TFChoosePitch> chooser;
    {
        TFEventProperties dialog;
        dialog.SelectKind(2);
        dialog.open(); // modal, as its callers show it
        dialog.ENoteButtonClick();
        chooser = PitchChooserOf(dialog);
        ASSERT_TRUE(chooser);
        EXPECT_TRUE(chooser->isVisible());
        EXPECT_EQ(chooser->window()->parentWidget(), &dialog);
        // Octave and note are pressed in first, and the click on the note then makes the choice.
        // Octave 5 and note 7 give 5 * 12 + 7 = 67, which is 43 in hex.
        chooser->CBOctave[5]->SetDown(true);
        chooser->CBNote[7]->SetDown(true);
        chooser->CBNote[7]->Click();
        EXPECT_EQ(dialog.ENote->text().toStdString(), "5 G");
        EXPECT_EQ(dialog.EventText(), "90437F");
        // A closed chooser is freed by a deferred delete, which a plain processEvents would not
        // carry out here, so these events are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(chooser); // closing frees it

        dialog.ENoteButtonClick();
        chooser = PitchChooserOf(dialog);
        ASSERT_TRUE(chooser);
        // This time the chooser is still open when the dialog is rejected and destroyed, so it has
        // to go along with its parent.
        dialog.reject();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(chooser);
}

TEST(EventProperties, EnterOrAltDownOpensTheProgramAndControllerChoosers)
{
    TFEventProperties dialog;
    int programs = 0;
    // The program chooser is left to the caller through this handler, so counting its calls is
    // enough. The controller chooser is opened by the dialog itself.
    dialog.OnChooseProgram = [&](TFEventProperties&) { ++programs; };
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool Opens;
    } keys[] = {
        {Qt::Key_Return, Qt::NoModifier, true}, {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Down, Qt::AltModifier, true},  {Qt::Key_Down, Qt::NoModifier, false},
        {Qt::Key_Up, Qt::AltModifier, false},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Key);
        const int before = programs;
        // Sent straight to the field, so neither a visible window nor the keyboard focus is
        // needed.
        QKeyEvent press(QEvent::KeyPress, k.Key, k.Modifiers);
        QApplication::sendEvent(dialog.EProgram, &press);
        EXPECT_EQ(programs, before + (k.Opens ? 1 : 0));
        // The controller chooser is modal: answered by closing it.
        bool shown = false;
        // Queued before the key, since a modal chooser blocks sendEvent until it is closed. For
        // keys that open nothing, the timer fires in processEvents below and finds no modal
        // widget.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &dialog) {
                shown = true;
                modal->close();
            }
        });
        QKeyEvent again(QEvent::KeyPress, k.Key, k.Modifiers);
        QApplication::sendEvent(dialog.EControl, &again);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, k.Opens);
    }
}

TEST(EventProperties, ThePlaceIsKeptInTheSettings)
{
    const std::string file = CV_TEST_OUTPUT_DIR "/score-ui/event-properties.ini";
    std::filesystem::create_directories(CV_TEST_OUTPUT_DIR "/score-ui");
    // The stored text is left, top, width and height. A place off the screen to the left or above
    // is drawn back to 0, each coordinate by itself, and a text with only the first two numbers
    // still sets the place.
    struct {
        const char* Stored;
        int Left, Top;
    } const cases[] = {{"-5000,10,600,240", 0, 10}, {"100,200", 100, 200}, {"30,-9999,420,240", 30, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        // Removed so that each case starts without the bounds the previous dialog wrote.
        std::filesystem::remove(file);
        {
            TIniFile settings(file);
            settings.WriteString("FEventProperties", "Bounds", c.Stored);
            // Declared after the settings, so it is destroyed before them and can still store its
            // place there. The block ends before the file is read again.
            TFEventProperties dialog(nullptr, &settings);
            EXPECT_EQ(dialog.x(), c.Left);
            EXPECT_EQ(dialog.y(), c.Top);
            dialog.move(40, 50);
        }
        TIniFile settings(file);
        // The place comes from the move, but the size is the dialog's own: even the stored width
        // of 600 comes back as 420.
        EXPECT_EQ(settings.ReadString("FEventProperties", "Bounds", ""), "40,50,420,240");
    }
}

TEST(EventProperties, Picture)
{
    TFEventProperties dialog;
    // Channel index 1, key 60 and velocity 100. The picture is only saved, not compared, so the
    // two text checks at the end are what can fail on content.
    dialog.EEvent->setText("913C64");
    dialog.show();
    const std::string folder = CV_TEST_OUTPUT_DIR "/score-ui";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(dialog.grab().save(QString::fromStdString(folder + "/event-properties.png")));
    EXPECT_EQ(dialog.LVEvents->topLevelItem(2)->text(1).toStdString(), "Note on");
    EXPECT_EQ(dialog.LVelocity->text().toStdString(), "Velocity = 100");
}

} // namespace

} // namespace EventPropertiesTestCases
