// The lesson player on a test window: the pointer's path, the clicks, keys
// and texts it sends, the step window; the main window's lesson services
// (start, the sample document, Esc); the shipped lesson run through.

#include "help/NewsModule.h"
#include "help/ShowModule.h"
#include "help/TicherModule.h"

#include "app/shell/HostsFixture.h"
#include "controls/Action.h"
#include "controls/ECPageControl.h"
#include "controls/SpeedButton.h"
#include "palettes/Guitar.h"
#include "platform/Paths.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"
#include "services/BrevantInterface.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace LessonPlayerTestCases {

namespace {

namespace fs = std::filesystem;

// The pointer's path and a clock that moves only when the lesson waits.
struct TFakeScreen {
    // Covers Path and Pointer, which the lesson changes through its host while the window thread
    // may read them.
    std::mutex Lock;
    std::vector<TPoint> Path;
    // The start position matters: a lesson puts the pointer back when it ends, and the script test
    // expects 5, 5 as the last point.
    TPoint Pointer{5, 5};
    // Atomic, so tests read it without the lock. They compare differences, not the starting value.
    std::atomic<uint32_t> Clock{1000};
    std::vector<TPoint> PathCopy()
    {
        // The copy is made under the lock, so the caller can walk it without holding anything.
        std::lock_guard<std::mutex> lock(Lock);
        return Path;
    }
};

// Stands in for the real pointer and clock. The screen is shared, not owned, so the recorded path
// outlives the host, which belongs to whoever called the factory.
class TFakeHost : public TLessonHost {
public:
    explicit TFakeHost(std::shared_ptr<TFakeScreen> Screen) : FScreen(std::move(Screen)) {}
    TPoint PointerPos() override
    {
        std::lock_guard<std::mutex> lock(FScreen->Lock);
        return FScreen->Pointer;
    }
    void SetPointerPos(const TPoint& P) override
    {
        std::lock_guard<std::mutex> lock(FScreen->Lock);
        FScreen->Pointer = P;
        // Only moves are recorded. The starting position is not in the path, so its first entry is
        // the first point the lesson set.
        FScreen->Path.push_back(P);
    }
    uint32_t TickCount() override { return FScreen->Clock; }
    // Returns at once and only moves the clock on, so a lesson's ten seconds cost almost no real
    // time and its timing comes out the same on each run.
    void Wait(TTicherThread&, int Milliseconds) override { FScreen->Clock += static_cast<uint32_t>(Milliseconds); }

private:
    std::shared_ptr<TFakeScreen> FScreen;
};

// Mouse buttons a widget was sent, with their points.
struct TPress {
    QEvent::Type Type;
    Qt::MouseButton Button;
    QPoint Pos;
};
class TPressLog : public QObject {
public:
    std::vector<TPress> Presses;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(Event);
            // The point is in the coordinates of the widget that is watched.
            Presses.push_back({Event->type(), m->button(), m->position().toPoint()});
        }
        // False lets the event go on to the widget, so logging a click does not swallow it.
        return false;
    }
};

class LessonPlayer : public HostsTest {
protected:
    LessonPlayer()
    {
        Main = std::make_unique<TFProgramModule>();
        // Each host made for a lesson gets the same Screen, so several lessons in one test add to
        // one path and one clock. A test that needs the real clock sets the factory to null before
        // it starts the lesson.
        Main->LessonHostFactory = [this] { return std::make_unique<TFakeHost>(Screen); };
        // Script writes into this folder and an output stream does not create folders.
        fs::create_directories(TicherModule::TeacherFolder());
    }
    ~LessonPlayer() override
    {
        for (const std::string& s : Scripts) fs::remove(s);
        // The helper is a single shared instance, so one left open would be carried into the next
        // test.
        if (TFHelperModule::Instance()) delete TFHelperModule::Instance();
        Main.reset();
        // Delivers the deletions still waiting, as no event loop will run to do it after the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Writes a lesson script of this test into the lessons folder; its name.
    std::string Script(const std::string& Text)
    {
        // The number of scripts so far makes names unique within a test: the second script of a
        // test called Abc is TestAbc1.
        const std::string name = std::string("Test") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            std::to_string(Scripts.size());
        const std::string path = TicherModule::TeacherFolder() + name + ".xml";
        std::ofstream(path) << Text;
        // The full path is kept for the destructor to remove; the caller gets the bare name, which
        // is the form StartLesson takes.
        Scripts.push_back(path);
        return name;
    }
    // Runs the window thread until the lesson has ended (at most 20 s).
    bool RunToEnd()
    {
        // This limit is real time, not the lesson's clock. Events must be processed here because
        // the lesson's clicks, keys and step windows are served by this thread; just sleeping
        // would stall it.
        QElapsedTimer timer;
        timer.start();
        while (Main->Lesson() && timer.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // One more pass serves what the lesson posted as it ended. The result is false if the time
        // ran out first.
        QCoreApplication::processEvents();
        return !Main->Lesson();
    }
    // Whole-number halves in screen coordinates: for the 80 by 24 Ok button this is 40 right of
    // and 12 below its corner.
    static QPoint Centre(QWidget* W) { return W->mapToGlobal(QPoint(W->width() / 2, W->height() / 2)); }
    static TPoint T(const QPoint& P) { return {P.x(), P.y()}; }

    std::shared_ptr<TFakeScreen> Screen = std::make_shared<TFakeScreen>();
    std::unique_ptr<TFProgramModule> Main;
    std::vector<std::string> Scripts;
};

// A window of the test with the kinds of controls a lesson points at.
struct TTestWindow {
    TTestWindow()
    {
        // The object names are what the scripts look for, so renaming one here means changing the
        // scripts below.
        Form.setObjectName("FLessonTest");
        Form.setGeometry(100, 80, 400, 300);
        Ok = new QPushButton("Ok", &Form);
        Ok->setObjectName("BOk");
        Ok->setGeometry(20, 20, 80, 24);
        Name = new QLineEdit(&Form);
        Name->setObjectName("EName");
        Name->setGeometry(20, 60, 160, 24);
        Items = new QListWidget(&Form);
        Items->setObjectName("LBItems");
        Items->setGeometry(200, 20, 150, 120);
        // Rows count from 0, so index 2 in a script is "three".
        Items->addItems({"one", "two", "three", "four"});
        Count = new QSpinBox(&Form);
        Count->setObjectName("UDCount");
        Count->setGeometry(20, 100, 60, 40);
        Step = new TUpDown(&Form);
        Step->setObjectName("UDStep");
        Step->setGeometry(100, 100, 17, 40);
        // One step up from here gives 6, which the script test expects.
        Step->SetPosition(5);
        // The filter sits on the list itself, not on its viewport, so logged points are in the
        // list's coordinates.
        Items->installEventFilter(&ListLog);
        Form.show();
        Form.activateWindow();
        // Activation normally waits for the window system; setting it here makes the form active
        // for steps that look at the active window.
        QApplication::setActiveWindow(&Form);
        QCoreApplication::processEvents();
    }
    QWidget Form;
    // The controls belong to Form as its Qt children; these pointers do not own them.
    QPushButton* Ok;
    QLineEdit* Name;
    QListWidget* Items;
    QSpinBox* Count;
    TUpDown* Step;
    // Declared last, so destroyed before Form; Qt drops a destroyed filter object from the widgets
    // it watched.
    TPressLog ListLog;
};

} // namespace

TEST(LessonKeywords, Table)
{
    // The case of letters does not matter, but the whole word must match: one letter or blank too
    // many gives 0, the answer for an unknown word, as does an empty one.
    const std::pair<const char*, int> cases[] = {
        {"xml", 1},     {"NAME", 2}, {"MoveTo", 8},     {"control", 9},  {"doubleclick", 11},
        {"state", 20},  {"n", 21},   {"createnew", 24}, {"tmpfile", 39}, {"ok", 40},
        {"scroll", 43}, {"", 0},     {"movetoo", 0},    {"moveto ", 0},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(TicherModule::FindKeyword(name), code) << name;
}

TEST(LessonKeywords, EveryInterfaceLanguageReachesALessonHelpFileThatShips)
{
    for (const char* lang : {"ENU", "DEU", "FRA", "ITA", "RUS", "UKR"}) {
        const std::string file = TicherModule::LessonHelpFile(TicherModule::TeacherFolder(), "Lessons", lang);
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << lang << ": " << file;
    }
}

TEST_F(LessonPlayer, AScriptDrivesATestWindow)
{
    TTestWindow w;
    ASSERT_EQ(QApplication::activeWindow(), &w.Form);
    int clicked = 0;
    QObject::connect(w.Ok, &QPushButton::clicked, [&] { ++clicked; });
    // The steps leave marks that are checked in order below: points in the path, clicks counted or
    // logged, the typed text, the up-down's position and the step window's topic.
    const std::string lesson = Script("<xml>"
                                      "<moveto><time>1000</time><control><name>BOk</name></control></moveto>"
                                      "<click/>"
                                      "<moveto><control><name>LBItems</name><index>2</index></control></moveto>"
                                      "<click><button>right</button></click>"
                                      // 1-9 ms: a jump, not a division by zero
                                      "<moveto><time>5</time><control><name>EName</name></control></moveto>"
                                      "<type><time>90</time>abc</type>"
                                      "<moveto><offset><x>10</x><y>-5</y></offset></moveto>"
                                      "<n>a comment</n>"
                                      // other editions only: skipped
                                      "<moveto><context>Lite</context><control><name>UDCount</name></control></moveto>"
                                      "<moveto><control><name>UDCount</name><button>Down</button></control></moveto>"
                                      // the program's own up-down: its upper half steps up
                                      "<moveto><control><name>UDStep</name><button>Up</button></control></moveto>"
                                      "<click/>"
                                      "<help>Lessons</help>"
                                      "<show><time>2000</time>Welcome.xml</show>"
                                      "</xml>");
    Main->StartLesson(lesson);
    ASSERT_NE(Main->Lesson(), nullptr);
    // The lesson counts as running as soon as StartLesson returns.
    EXPECT_TRUE(BrevantInterface::LessonRunning());
    // Wait for the step window while the lesson runs, then let it end.
    TFShowModule* step = nullptr;
    QElapsedTimer timer;
    timer.start();
    while (Main->Lesson() && !(step = TFShowModule::Instance()) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(RunToEnd());
    // Asked for again because the lesson can end between two looks of the loop above. The window
    // is hidden at the end but still exists, so its contents can be checked.
    step = TFShowModule::Instance();

    // Taken after the lesson has ended, so the path is complete.
    const std::vector<TPoint> path = Screen->PathCopy();
    const QPoint ok = Centre(w.Ok);
    // The first move: about 100 steps of 10 ms, each closer, the last within 2 pixels.
    size_t first = 0;
    // Looks for the first point within 2 pixels of the button's centre on both axes; everything
    // before it belongs to the first move.
    while (first < path.size() && !(std::abs(path[first].X - ok.x()) <= 2 && std::abs(path[first].Y - ok.y()) <= 2))
        ++first;
    ASSERT_LT(first, path.size());
    // 1000 ms in steps of 10 ms make 100 points. The pointer may come within 2 pixels before the
    // last of them, hence a lower bound as well.
    EXPECT_GE(first + 1, 60u);
    EXPECT_LE(first + 1, 100u);
    // The distance, taken as the sum of both axes, may stay the same from one point to the next
    // but must not grow.
    for (size_t i = 1; i <= first; ++i)
        EXPECT_LE(std::abs(path[i].X - ok.x()) + std::abs(path[i].Y - ok.y()),
                  std::abs(path[i - 1].X - ok.x()) + std::abs(path[i - 1].Y - ok.y()));
    EXPECT_EQ(clicked, 1);
    // The right click on the third row, at the pointer.
    ASSERT_EQ(w.ListLog.Presses.size(), 2u);
    // The row's rectangle is given in the viewport's coordinates and is shifted to the list's,
    // which the log uses.
    const QRect row = w.Items->visualItemRect(w.Items->item(2)).translated(w.Items->viewport()->pos());
    EXPECT_EQ(w.ListLog.Presses[0].Button, Qt::RightButton);
    // QRect's bottom is the last row of pixels, hence the 1. A row at 10 of height 20 has its
    // bottom at 29, and (10 + 29 + 1) / 2 gives the middle, 20.
    EXPECT_EQ(w.ListLog.Presses[0].Pos, QPoint(w.Items->width() / 2, (row.top() + row.bottom() + 1) / 2));
    // The jump to the edit, the text typed, the offset; the skipped step; the spin box's lower half.
    const QPoint name = Centre(w.Name);
    // An exact match is asked for, since the 5 ms move jumps straight to the centre.
    auto at =
        std::find_if(path.begin(), path.end(), [&](const TPoint& P) { return P.X == name.x() && P.Y == name.y(); });
    ASSERT_NE(at, path.end());
    EXPECT_EQ(w.Name->text(), "abc");
    ASSERT_GE(path.end() - at, 3);
    // The offset counts from where the pointer is, not from a control or the screen's corner.
    EXPECT_EQ(at[1].X, name.x() + 10);
    EXPECT_EQ(at[1].Y, name.y() - 5);
    // Three quarters down is the middle of the lower half: 30, 30 in the 60 by 40 box. This point
    // follows the offset directly, so the step with the other context added none.
    const QPoint down = w.Count->mapToGlobal(QPoint(w.Count->width() / 2, w.Count->height() * 3 / 4));
    EXPECT_EQ(at[2].X, down.x());
    EXPECT_EQ(at[2].Y, down.y());
    EXPECT_EQ(w.Step->Position(), 6);
    // The step window showed the topic of the lesson's help.
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->HShow->Topics(), std::vector<std::string>{"Welcome.xml"});
    // The help step gives only the base name; the language and extension are added to it.
    EXPECT_EQ(step->HShow->FileName(), TicherModule::TeacherFolder() + "Lessons.ENU.xcf");
    EXPECT_FALSE(step->HShow->Nodes().empty());
    // The end: the step window closed, the pointer back, the lessons list asked for.
    EXPECT_FALSE(step->isVisible());
    EXPECT_EQ(path.back().X, 5);
    EXPECT_EQ(path.back().Y, 5);
    EXPECT_FALSE(BrevantInterface::LessonRunning());
    // (the main timer may have served the request already)
    Main->TMainTimer();
    // Serving the request clears it, so the lessons list is opened once for an ended lesson.
    EXPECT_FALSE(Main->LessonsListRequest());
    ASSERT_NE(TFHelperModule::Instance(), nullptr);
    EXPECT_EQ(BrevantInterface::HelperTopics(), std::vector<std::string>{"Lessons"});
}

TEST_F(LessonPlayer, AWindowStepGivesUpAfterTenSeconds)
{
    TTestWindow w;
    const uint32_t start = Screen->Clock;
    Main->StartLesson(Script("<xml><window>FNeverThere</window></xml>"));
    ASSERT_TRUE(RunToEnd());
    // Exact equality works because the clock moves only by the lesson's own waits: from 1000 it
    // must reach 11100, the ten seconds and 100 ms more.
    EXPECT_EQ(Screen->Clock - start, 10100u);
    // A window that is active ends the wait at once.
    const uint32_t again = Screen->Clock;
    Main->StartLesson(Script("<xml><window>flessontest</window></xml>"));
    ASSERT_TRUE(RunToEnd());
    // No time at all passed on the lesson's clock, and the lower-case name still found
    // FLessonTest.
    EXPECT_EQ(Screen->Clock - again, 0u);
}

TEST_F(LessonPlayer, ModalAndStopStepsWaitForTheUser)
{
    TTestWindow w;
    // Next goes on; Stop after a modal step ends the lesson; Stop of a stop step does not.
    struct TCase {
        // State goes into the script's show step. Key is sent while the step waits, 0 meaning
        // none. Waits says whether a key was asked for, and Continues whether the click after the
        // step took place.
        const char* State;
        int Key;
        bool NotStop;
        bool Waits, Continues;
    } cases[] = {
        {"modal", Qt::Key_Space, false, true, true},
        {"modal", Qt::Key_Escape, false, true, false},
        {"stop", Qt::Key_Escape, false, true, true},
        {"modal", 0, true, false, true}, // continue without stop
    };
    for (const TCase& c : cases) {
        int clicked = 0;
        // The lambda refers to this pass's counter while the button outlives the pass, so the
        // connection is cut at the end of the loop body.
        auto connection = QObject::connect(w.Ok, &QPushButton::clicked, [&] { ++clicked; });
        const std::string lesson = Script(std::string("<xml><help>Lessons</help><show><state>") + c.State +
                                          "</state>Welcome.xml</show>"
                                          "<moveto><control><name>FLessonTest.BOk</name></control></moveto><click/>"
                                          "</xml>");
        Main->StartLesson(lesson);
        ASSERT_NE(Main->Lesson(), nullptr);
        // Set for each case, so none runs with the flag of the one before.
        Main->SetContinueWithoutStop(c.NotStop);
        int waited = 0;
        // RunToEnd holds this thread, so the user's answer has to come from a timer that fires
        // while events are processed.
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            TFShowModule* step = TFShowModule::Instance();
            // Without a key nothing is sent. If the last case did wait, no one would answer it and
            // RunToEnd would run out of time.
            if (!step || !step->ShownModally() || !c.Key) return;
            ++waited;
            EXPECT_EQ(step->BBNext->isVisible(), std::string(c.State) == "modal");
            EXPECT_TRUE(step->BBStop->isVisible());
            QKeyEvent key(QEvent::KeyPress, c.Key, Qt::NoModifier);
            // The key is sent to the Stop button on purpose: Space must mean Next even there and
            // not press the button.
            QCoreApplication::sendEvent(step->BBStop, &key);
        });
        answer.start();
        ASSERT_TRUE(RunToEnd()) << c.State;
        EXPECT_EQ(waited > 0, c.Waits) << c.State << c.Key;
        // The click stands after the show step, so it is counted only if the lesson went on.
        EXPECT_EQ(clicked, c.Continues ? 1 : 0) << c.State << c.Key;
        QObject::disconnect(connection);
    }
}

TEST_F(LessonPlayer, StartingWhileOneRunsOrWithoutAScript)
{
    // A lesson that waits in its modal step; the show's own text comes after the tmpfile's.
    const std::string lesson = Script("<xml><help>Lessons</help>"
                                      "<show><state>modal</state><tmpfile>pic.bmp</tmpfile>Welcome.xml</show></xml>");
    TFGuitar* guitar = Main->Guitar();
    ASSERT_NE(guitar, nullptr);
    Main->StartLesson(lesson);
    TTicherThread* running = Main->Lesson();
    ASSERT_NE(running, nullptr);
    // Started again while the step waits: nothing happens, the helper stays.
    bool checked = false;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        TFShowModule* step = TFShowModule::Instance();
        if (checked || !step || !step->ShownModally()) return;
        checked = true;
        EXPECT_EQ(running->PictureFile(), "pic.bmp");
        EXPECT_EQ(step->HShow->Topics(), std::vector<std::string>{"Welcome.xml"});
        Main->Action("AHelper")->Execute();
        // A marker: starting a lesson resets the palettes, which would turn 16 into 64, as at the
        // end of this test. Still finding 16 shows that the second start did nothing.
        guitar->GuitarDuration = 16;
        Main->StartLesson(lesson);
        EXPECT_EQ(Main->Lesson(), running);
        EXPECT_NE(TFHelperModule::Instance(), nullptr);
        EXPECT_EQ(guitar->GuitarDuration, 16);
        // Next ends the step. Without it the lesson would wait on and RunToEnd would fail.
        step->FormKeyDown(Qt::Key_Space);
    });
    answer.start();
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(checked);
    // A lesson without its script: the palettes reset, the helper closed, nothing started.
    Main->Action("AHelper")->Execute();
    QCoreApplication::processEvents();
    ASSERT_NE(TFHelperModule::Instance(), nullptr);
    Main->StartLesson("NoSuchLesson");
    // The helper's window may be waiting for its deferred delete, so this comes before the
    // instance is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Main->Lesson(), nullptr);
    EXPECT_EQ(TFHelperModule::Instance(), nullptr);
    EXPECT_EQ(guitar->GuitarDuration, 64);
    EXPECT_FALSE(BrevantInterface::LessonRunning());
}

TEST_F(LessonPlayer, EscInTheMainWindowEndsTheLesson)
{
    Main->LessonHostFactory = nullptr; // the real clock: the wait would take a minute
    // Esc must break into a wait under way, since the full minute is longer than RunToEnd allows.
    Main->StartLesson(Script("<xml><wait><time>60000</time></wait><exit/></xml>"));
    ASSERT_NE(Main->Lesson(), nullptr);
    QElapsedTimer timer;
    timer.start();
    Main->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(RunToEnd());
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST_F(LessonPlayer, TheSampleScoreIsMadeOnceAndTakesTheModes)
{
    Main->OpenLessonScore("SampleForm", 0);
    ASSERT_EQ(Main->DocumentCount(), 1);
    TFFileEditor* editor = Main->GetActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), "SampleForm");
    // The file name carries the extension, the sheet's caption does not.
    EXPECT_EQ(editor->FileName(), "BCv Corvantide sample.sfd");
    EXPECT_EQ(editor->Sheet()->Caption(), "BCv Corvantide sample");
    const TCvPiece* piece = editor->CvScore.GetPiece(0);
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->PartCount(), 3);
    // Packs each clef of the first measure into one number, voice key times 100 plus clef value.
    // So 1602 is value 2 at voice key 16, and a plain 1 is value 1 at voice key 0.
    auto clefs = [](const TCvPart* Part) {
        std::vector<int> found;
        for (const TCvItem* item : Part->GetMeasure(0)->Items())
            if (item->Kind() == ikClef)
                found.push_back(item->GetU8(MarkBlock::VoiceKey) * 100 + item->GetU8(MarkBlock::Value));
        return found;
    };
    // Treble and bass staves; a percussion part on channel 9; a guitar in tablature.
    EXPECT_EQ(clefs(piece->GetPart(0)), (std::vector<int>{1, 1602}));
    EXPECT_EQ(clefs(piece->GetPart(1)), std::vector<int>{14});
    EXPECT_EQ(piece->GetPart(1)->Channel(), 9);
    EXPECT_EQ(clefs(piece->GetPart(2)), std::vector<int>{13});
    EXPECT_EQ(piece->GetPart(2)->Instrument(), 25);
    EXPECT_TRUE(piece->GetPart(2)->GetStaff(0)->Tablature());
    EXPECT_EQ(piece->GetPart(2)->GetStaff(0)->LineCount(), 6);

    // Open already: no second document; a mode that finds its part adds nothing.
    Main->OpenLessonScore("Other", 10);
    // With a document open the name is not used for a new one; only the mode counts. Mode 10 finds
    // the percussion part and mode 20 the tablature part.
    Main->OpenLessonScore("Other", 20);
    EXPECT_EQ(Main->DocumentCount(), 1);
    EXPECT_EQ(piece->PartCount(), 3);
    // Without a tablature staff mode 20 adds a tablature part and makes it active.
    piece->GetPart(2)->GetStaff(0)->SetTablature(false);
    // The third part no longer has a tablature staff, so the same call that changed nothing before
    // now makes a fourth part.
    Main->OpenLessonScore("Other", 20);
    EXPECT_EQ(Main->DocumentCount(), 1);
    ASSERT_EQ(piece->PartCount(), 4);
    EXPECT_TRUE(piece->GetPart(3)->GetStaff(0)->Tablature());
    EXPECT_EQ(clefs(piece->GetPart(3)), std::vector<int>{13});
    // Parts count from 0, so 3 is the part just added.
    EXPECT_EQ(editor->CvWindow().FCursorPart, 3);
    // A lesson's New: the next new document takes the lesson's name.
    Main->SetLessonDocumentName("SampleForm");
    // Taking the name also clears it, so only one new document gets it; the second call finds it
    // empty.
    EXPECT_EQ(Main->TakeLessonDocumentName(), "SampleForm");
    EXPECT_EQ(Main->TakeLessonDocumentName(), "");
    // The forms by name: a document window, a palette form, any window.
    EXPECT_EQ(Main->FindFormByName("sampleform"), editor);
    // The main window itself can be found by name too. The search above ignores case, and an
    // unknown name gives null.
    EXPECT_EQ(Main->FindFormByName("FProgramModule"), Main.get());
    EXPECT_EQ(Main->FindFormByName("FNothing"), nullptr);
    EXPECT_NE(Main->FindFormComponent(editor, "CvWindow"), nullptr);
}

TEST_F(LessonPlayer, TheStepWindowsFormsAndPicture)
{
    // Passing true makes the window if there is none; no lesson runs here to do it.
    TFShowModule* step = TFShowModule::Instance(true);
    step->HShow->BeginUpdate();
    step->HShow->SetFileName(TicherModule::TeacherFolder() + "Lessons.ENU.xcf");
    step->HShow->ClearTopics();
    step->HShow->AddTopic("Welcome.xml");
    step->HShow->EndUpdate();
    const int cw = step->HShow->ContentWidth(), ch = step->HShow->ContentHeight();
    ASSERT_GT(cw, 0);
    // The missing topic below is laid out as if it were 20 high, so a taller page keeps these
    // cases apart from the smallest sizes.
    ASSERT_GT(ch, 20);
    // W and H are worked out from the page. Content of 200 by 100 gives a plain window of 216 by
    // 116; with buttons the width rises to the least, 240, and the height is 165 for the modal
    // form and 145 for the stop form.
    struct TCase {
        bool Modal, Stop;
        int W, H;
        bool Next, Stop_;
    } cases[] = {
        {false, false, cw + 16, ch + 16, false, false},
        {true, false, std::max(cw + 16, 240), ch + 65, true, true},
        {false, true, std::max(cw + 16, 240), ch + 45, false, true},
    };
    for (const TCase& c : cases) {
        step->SetForm(c.Modal, c.Stop);
        step->ShowPlain();
        EXPECT_EQ(step->width(), c.W);
        EXPECT_EQ(step->height(), c.H);
        EXPECT_EQ(step->BBNext->isVisible(), c.Next);
        EXPECT_EQ(step->BBStop->isVisible(), c.Stop_);
        EXPECT_EQ(step->CBNotStop->isVisible(), c.Modal);
        EXPECT_EQ(step->SShow->isVisible(), c.Modal);
    }
    // A missing topic shows nothing: the smallest modal and stop windows.
    step->HShow->BeginUpdate();
    step->HShow->ClearTopics();
    step->HShow->AddTopic("NoSuchTopic.xml");
    step->HShow->EndUpdate();
    step->SetForm(true, false);
    // Only lays the window out, without showing it; the sizes must already be right.
    step->ArrangeStep();
    EXPECT_EQ(step->width(), 240);
    // The least content height of 20 plus the modal form's 65; the stop form below adds 45 and
    // comes to 65.
    EXPECT_EQ(step->height(), 85);
    step->SetForm(false, true);
    step->ArrangeStep();
    EXPECT_EQ(step->height(), 65);
    // The box writes the main window's flag.
    step->CBNotStop->click();
    EXPECT_TRUE(Main->ContinueWithoutStop());

    // Brings the page back, since the checks above left the window with a missing topic.
    step->HShow->BeginUpdate();
    step->HShow->ClearTopics();
    step->HShow->AddTopic("Welcome.xml");
    step->HShow->EndUpdate();
    step->SetForm(true, false);
    step->ShowPlain();
    QCoreApplication::processEvents();
    const QImage image = step->grab().toImage();
    const fs::path file = fs::path(CV_TEST_OUTPUT_DIR) / "app" / "lesson-step.png";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
    // Cream inside, the dark rounded border.
    EXPECT_EQ(image.pixelColor(image.width() / 2, 4), QColor(255, 251, 240));
    // One pixel from the top lies in the border and four pixels lie inside it, so the border is
    // thinner than that.
    EXPECT_LT(image.pixelColor(image.width() / 2, 1).lightness(), 80);
    // The corner pixel is cut out of the window's mask, which is what rounds the shape.
    EXPECT_FALSE(step->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(step->mask().contains(QPoint(5, 5)));
    // The step window is a shared instance, so it is freed here and not left to the next test.
    TFShowModule::Free();
}

TEST_F(LessonPlayer, TheShippedLessonRunsThrough)
{
    // The lesson clicks in the main window itself, so it has to be visible and active before the
    // start.
    Main->show();
    Main->activateWindow();
    QApplication::setActiveWindow(Main.get());
    QCoreApplication::processEvents();
    // Next on the welcome step, Stop on the last one.
    QTimer answer;
    answer.setInterval(5);
    int answered = 0;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        TFShowModule* step = TFShowModule::Instance();
        if (!step || !step->ShownModally()) return;
        ++answered;
        // Each kind of step gets the key that moves the lesson on: Space for Next, and Esc on a
        // stop step, which has only the Stop button.
        step->FormKeyDown(step->Stop() ? Qt::Key_Escape : Qt::Key_Space);
    });
    answer.start();
    // Starts on another page, so that finding the Notes page active at the end proves the lesson's
    // click.
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpDesign]);
    Main->StartLesson("FirstSteps");
    ASSERT_NE(Main->Lesson(), nullptr);
    ASSERT_TRUE(RunToEnd());
    // One answer for each of the two waiting steps; a step that did not close on its key would be
    // counted again.
    EXPECT_EQ(answered, 2);
    // The sample score opened, the Notes palette's tab clicked last.
    ASSERT_EQ(Main->DocumentCount(), 1);
    EXPECT_EQ(Main->GetActiveEditor()->objectName(), "SampleForm");
    EXPECT_EQ(Main->PCTools->ActivePage(), Main->ToolSheets[TFProgramModule::tpNotes]);
    const std::vector<TPoint> path = Screen->PathCopy();
    // The pointer must really have travelled: lone jumps to the controls would leave far fewer
    // points.
    EXPECT_GT(path.size(), 100u);
}

} // namespace LessonPlayerTestCases
