// The host windows of floating strips: their panels and buttons, what they
// ask of the document window, their place in the settings.

#include "score/ui/LaneHosts.h"
#include "controls/ECCharButton.h"
#include "platform/IniFile.h"
#include "TestSupport.h"
#include "WindowLanguage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace LaneHostsTestCases {

namespace {

// Records what the hosts ask.
class TFakeDocument : public TLaneHostDocument {
public:
    // A widget other than Hosted is recorded with a question mark, so the one comparison of Calls
    // checks both the order of the requests and the strip they name.
    void MakeStripCurrent(QWidget* Strip) override { Calls.push_back(Strip == Hosted ? "current" : "current?"); }
    void SetAttachedEditors(bool Attached) override { Calls.push_back(Attached ? "dock" : "float"); }
    void RemoveStrip(QWidget* Strip) override { Calls.push_back(Strip == Hosted ? "remove" : "remove?"); }
    // Kept apart from Calls; the strip that comes with a command is not recorded.
    void StripCommand(TStripCommand Command, QWidget*) override { Commands.push_back(Command); }
    // Notes each key before answering. True means that the program has used the key, which it does
    // here for F5 alone, so a test can try both outcomes.
    bool HostKeyDown(int Key, Qt::KeyboardModifiers) override
    {
        Keys.push_back(Key);
        return Key == Qt::Key_F5;
    }
    void SetVerse(int Verse) override { Verses.push_back(Verse); }
    QWidget* Hosted = nullptr;
    std::vector<std::string> Calls;
    std::vector<TStripCommand> Commands;
    std::vector<int> Keys;
    std::vector<int> Verses;
};

// A control that counts the keys it gets.
class TKeyCounter : public QWidget {
public:
    int Keys = 0;

protected:
    // Does not call the base class, which would ignore the event; the key stays accepted and does
    // not travel on to the parent.
    void keyPressEvent(QKeyEvent*) override { ++Keys; }
};

// Removes what an earlier run left, so the test starts without stored bounds. The name is fixed,
// so a second call would delete the file of the first.
std::string SettingsFile()
{
    const std::string folder = CV_TEST_OUTPUT_DIR "/score-ui";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/lane-hosts.ini";
    std::filesystem::remove(file);
    return file;
}

// Each host opens in the loaded language and follows a change of it: its
// caption and its buttons' hints.
TEST(LaneHosts, TheirTextsStandInTheChosenLanguage)
{
    using WindowLanguage::TLanguageCase;
    QObject owner;
    TECLanguage engine(&owner);
    // Loaded before the hosts are built, and none of them is handed the engine: they have to find
    // the current language by themselves while being constructed.
    engine.LoadLanguage("DEU");
    TFWindow second(nullptr);
    TFVelocity velocity(nullptr);
    TFPlayback playback(nullptr);
    TFLyric lyric(nullptr);
    TFEvent events(nullptr);
    // Checked before any switch, so these texts come from construction and not from a later change
    // of language.
    EXPECT_EQ(velocity.windowTitle().toStdString(), "Anschlagst\u00e4rke-Editor");
    EXPECT_EQ(lyric.UDVerse->toolTip().toStdString(), "Strophe");
    // Each case names a language and the texts expected in it, as Caption or as a control's name
    // with Hint. The escapes match only if the compiler encodes narrow literals as UTF-8, since
    // toStdString gives UTF-8. Each list ends with ENU, so the first language of the next host is
    // a real change.
    const struct {
        TFLaneHost* Host;
        std::vector<TLanguageCase> Cases;
    } hosts[] = {
        {&second,
         {{"RUS", {{"Caption", "\u0412\u0442\u043e\u0440\u043e\u0435 \u043e\u043a\u043d\u043e"}}},
          {"ENU", {{"Caption", "Second window"}}}}},
        {&velocity,
         {{"DEU", {{"SBAlignVelocity.Hint", "Anschlagst\u00e4rke angleichen"}}},
          {"UKR",
           {{"SBIncVelocity.Hint",
             "\u0417\u0431\u0456\u043b\u044c\u0448\u0438\u0442\u0438 "
             "\u0433\u0443\u0447\u043d\u0456\u0441\u0442\u044c"}}},
          {"ENU", {{"Caption", "Velocity editor"}, {"SBDecVelocity.Hint", "Decrement velocity"}}}}},
        {&playback,
         {{"DEU", {{"SBShiftLeft.Hint", "Nach links verschieben"}}},
          {"RUS",
           {{"Caption",
             "\u0420\u0435\u0434\u0430\u043a\u0442\u043e\u0440 "
             "\u0432\u043e\u0441\u043f\u0440\u043e\u0438\u0437\u0432\u0435\u0434\u0435\u043d\u0438\u044f"},
            {"SBIncSize.Hint",
             "\u0423\u0432\u0435\u043b\u0438\u0447\u0438\u0442\u044c "
             "\u0434\u043b\u0438\u0442\u0435\u043b\u044c\u043d\u043e\u0441\u0442\u044c"}}},
          {"ENU", {{"SBShiftRight.Hint", "Shift right"}}}}},
        {&lyric,
         {{"UKR",
           {{"Caption",
             "\u0420\u0435\u0434\u0430\u043a\u0442\u043e\u0440 \u0442\u0435\u043a\u0441\u0442\u0443 "
             "\u043f\u0456\u0441\u043d\u0456"},
            {"UDVerse.Hint", "\u041a\u0443\u043f\u043b\u0435\u0442"}}},
          {"ENU", {{"UDVerse.Hint", "Verse"}}}}},
        {&events,
         {{"DEU", {{"Caption", "MIDI-Ereignis-Editor"}, {"CBDeleteEvent.Hint", "Ereignis l\u00f6schen"}}},
          {"RUS",
           {{"CBAddEvent.Hint",
             "\u0414\u043e\u0431\u0430\u0432\u0438\u0442\u044c \u0441\u043e\u0431\u044b\u0442\u0438\u0435"}}},
          {"ENU", {{"CBEditEvent.Hint", "Edit event"}}}}},
    };
    for (const auto& h : hosts) {
        // Names the host in a failure message, since the same check runs for all five.
        SCOPED_TRACE(h.Host->objectName().toStdString());
        WindowLanguage::ExpectTexts(engine, *h.Host, *h.Host->FLanguage, h.Cases);
    }
}

TEST(LaneHosts, CaptionsSectionsAndButtons)
{
    // Declared before its children: they are destroyed first and detach themselves. In the other
    // order the parent would delete objects that live on the stack.
    QWidget owner;
    TFWindow window(&owner);
    TFVelocity velocity(&owner);
    TFPlayback playback(&owner);
    TFLyric lyric(&owner);
    TFEvent event(&owner);
    // Panel is null for a host that has none, and Hints lists the panel's buttons from left to
    // right. The lyric host has a panel without buttons, as it holds the verse box instead.
    const struct {
        TFLaneHost* Host;
        const char* Caption;
        const char* Section;
        const char* Panel;
        std::vector<std::string> Hints;
        bool OnTop;
    } cases[] = {
        {&window, "Second window", "FWindow", nullptr, {}, true},
        {&velocity,
         "Velocity editor",
         "FVelocity",
         "PVelocity",
         {"Increment velocity", "Decrement velocity", "Align velocity"},
         true},
        {&playback,
         "Playback editor",
         "FPlayback",
         "PPlayback",
         {"Increment size", "Decrement size", "Shift right", "Shift left"},
         true},
        {&lyric, "Lyric editor", "FLyric", "PLyric", {}, true},
        {&event, "MIDI Events editor", "FEvent", "PEvent", {"Add event", "Edit event", "Delete event"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(c.Host->windowTitle(), c.Caption);
        EXPECT_EQ(c.Host->Section(), c.Section);
        EXPECT_EQ(c.Host->parentWidget(), &owner);
        // The event editor is the one host here that does not stay above other windows.
        EXPECT_EQ(c.Host->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.OnTop);
        if (!c.Panel) {
            EXPECT_EQ(c.Host->Panel(), nullptr);
            continue;
        }
        // Asserted rather than expected, because the lines below dereference the panel.
        ASSERT_NE(c.Host->Panel(), nullptr);
        EXPECT_EQ(c.Host->Panel()->objectName(), c.Panel);
        // The lyric panel is taller than the others, 21 against 16.
        EXPECT_EQ(c.Host->Panel()->height(), c.Host == &lyric ? 21 : 16);
        // findChildren lists children in the order they were created, so the creation order of the
        // buttons has to follow the order of the hints.
        const auto buttons = c.Host->Panel()->findChildren<TECCharButton*>();
        // Stops the test on a different count, so the loop below cannot index past the list.
        ASSERT_EQ(buttons.size(), static_cast<qsizetype>(c.Hints.size()));
        for (size_t i = 0; i < c.Hints.size(); ++i) {
            EXPECT_EQ(buttons[static_cast<qsizetype>(i)]->toolTip().toStdString(), c.Hints[i]);
            // The buttons stand side by side without a gap: "Shift left", at index 3, starts at 3
            // * 16 = 48.
            EXPECT_EQ(buttons[static_cast<qsizetype>(i)]->geometry(), QRect(16 * static_cast<int>(i), 0, 16, 16));
        }
    }
    // Adding is possible from the start, while editing and deleting begin disabled.
    EXPECT_FALSE(event.CBEditEvent->isEnabled());
    EXPECT_FALSE(event.CBDeleteEvent->isEnabled());
    EXPECT_TRUE(event.CBAddEvent->isEnabled());
    EXPECT_EQ(lyric.UDVerse->minimum(), 1);
    EXPECT_EQ(lyric.UDVerse->maximum(), 16);
    EXPECT_EQ(lyric.UDVerse->toolTip(), "Verse");
}

TEST(LaneHosts, ButtonsKeysVerseAndDockingGoToTheDocument)
{
    QWidget owner;
    TFakeDocument document;
    TFVelocity velocity(&owner);
    TFPlayback playback(&owner);
    TFEvent event(&owner);
    TFLyric lyric(&owner);
    // Without a document nothing is asked.
    velocity.SBIncVelocity->Click();
    velocity.DockBack();
    // The list type is spelled out because the pointers are of different classes, from which the
    // loop could deduce no common type.
    for (TFLaneHost* host : std::initializer_list<TFLaneHost*>{&velocity, &playback, &event, &lyric})
        host->DocumentWindow = &document;
    // The edit and delete buttons are still disabled at this point, yet their commands are
    // expected below: Click() works whatever the enabled state.
    for (TECCharButton* b : {velocity.SBIncVelocity, velocity.SBDecVelocity, velocity.SBAlignVelocity,
                             playback.SBIncSize, playback.SBDecSize, playback.SBShiftRight, playback.SBShiftLeft,
                             event.CBAddEvent, event.CBEditEvent, event.CBDeleteEvent})
        b->Click();
    EXPECT_EQ(document.Commands,
              (std::vector<TStripCommand>{scIncVelocity, scDecVelocity, scAlignVelocity, scIncSize, scDecSize,
                                          scShiftRight, scShiftLeft, scAddEvent, scEditEvent, scDeleteEvent}));
    // A spin box reports a value just when it changes, so 3 must differ from the verse it starts
    // with. The list then holds a single entry, which shows that attaching the document sent none.
    lyric.UDVerse->setValue(3);
    EXPECT_EQ(document.Verses, std::vector<int>{3});

    // The control fills the client area, the panel lies over its bottom-left corner.
    auto* control = new TKeyCounter;
    // Set before the control goes into the host, so that a request made from then on already finds
    // the strip it is compared with.
    document.Hosted = control;
    velocity.SetHostedControl(control);
    velocity.resize(400, 150);
    velocity.show();
    // Lets the pending show and resize events run before the geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(control->geometry(), velocity.Client()->rect());
    // QRect counts its last row as inside, so the bottom of a panel that touches the lower edge is
    // the client height minus 1.
    EXPECT_EQ(velocity.Panel()->geometry().bottomLeft(), QPoint(0, velocity.Client()->height() - 1));
    // Keys see the program first; one it takes never reaches the control.
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // Sent to the control itself, not to the window: the host has to step in before its child sees
    // the key.
    QApplication::sendEvent(control, &f5);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(control, &a);
    EXPECT_EQ(document.Keys, (std::vector<int>{Qt::Key_F5, Qt::Key_A}));
    // Both keys were offered to the document, but F5 was taken there, so A is the one key that
    // arrived.
    EXPECT_EQ(control->Keys, 1);

    velocity.DockBack();
    velocity.close();
    // The whole history: the strip was made current once, DockBack asked for docking, and closing
    // asked for the strip's removal.
    EXPECT_EQ(document.Calls, (std::vector<std::string>{"current", "dock", "remove"}));
    EXPECT_FALSE(velocity.isVisible());
}

TEST(LaneHosts, BoundsFromAndToTheSettings)
{
    const std::string file = SettingsFile();
    TIniFile settings(file);
    QWidget owner;
    // The numbers are left, top, width and height. At -5000 a host 600 wide lies wholly off the
    // screen, so its left becomes 0 while the top stays 10. At -500 and -200 there remain 100
    // columns and 40 rows inside, and the place is kept.
    const struct {
        const char* Stored;
        int Left, Top, Width, Height;
    } cases[] = {
        {"-5000,10,600,240", 0, 10, 600, 240},
        {"30,-9999,420,240", 30, 0, 420, 240},
        {"-500,-200,600,240", -500, -200, 600, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        settings.WriteString("FEvent", "Bounds", c.Stored);
        // Made anew for each case, after the section is written, because the constructor reads the
        // bounds.
        TFEvent host(&owner, &settings);
        EXPECT_EQ(host.geometry(), QRect(c.Left, c.Top, c.Width, c.Height));
    }
    // Partial values against a known place.
    TFEvent host(&owner, &settings);
    // Replaces the place read at construction with four different numbers, so each part that is
    // kept can be told from one that was read.
    host.setGeometry(5, 7, 300, 120);
    settings.WriteString("FEvent", "Bounds", "100,200");
    host.ReadBounds();
    // Of two numbers the first is the left and the last is the height: 100 and 200 are taken,
    // while the top 7 and the width 300 stay.
    EXPECT_EQ(host.geometry(), QRect(100, 7, 300, 200));
    settings.WriteString("FEvent", "Bounds", "x,12,y,z");
    host.ReadBounds();
    // Parts that are not numbers leave their side alone. The 100 and the 200 come from the read
    // before, so the order of these two steps matters.
    EXPECT_EQ(host.geometry(), QRect(100, 12, 300, 200));

    // Closing writes the place back when the host belongs to a document.
    TFakeDocument document;
    // Has to be set before the close below, since the place is written for a host with a document.
    host.DocumentWindow = &document;
    host.resize(320, 130);
    host.move(40, 50);
    host.show();
    host.close();
    // Read through a new object, so the value must have reached the file. The position is taken
    // from the host itself, and the check below pins its left to 40.
    EXPECT_EQ(TIniFile(file).ReadString("FEvent", "Bounds", ""),
              std::to_string(host.x()) + "," + std::to_string(host.y()) + ",320,130");
    EXPECT_EQ(host.x(), 40);
}

} // namespace

} // namespace LaneHostsTestCases
