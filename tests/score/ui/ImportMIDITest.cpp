// The MIDI import dialog: its note buttons, its settings section, the copy of
// its choices into a score, the step of opening a file that shows it, and its
// picture.

#include "score/ui/ImportMIDI.h"
#include "controls/ECCharButton.h"
#include "platform/IniFile.h"
#include "score/model/Score.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ImportMIDITestCases {

namespace {

// Shared by the settings files, the header test's samples and the picture. The samples need the
// folder to exist already, since std::ofstream creates no directories; FreshSettings has made it
// by then.
const std::string Folder = CV_TEST_OUTPUT_DIR "/score-ui";

// A settings file of its own for each test, empty at the start.
std::string FreshSettings(const std::string& Name)
{
    // Does nothing if the folder is there already, and the remove below does not fail when there
    // is no file, so a first run and a repeated run start alike.
    std::filesystem::create_directories(Folder);
    const std::string file = Folder + "/" + Name + ".ini";
    std::filesystem::remove(file);
    return file;
}

// Sends press and release straight to the widget's centre. sendEvent delivers synchronously, so
// the effect can be checked on the next line without running the event loop. The release carries
// NoButton as the held buttons, because the left one is up by then.
void Click(QWidget* W)
{
    const QPointF at(W->width() / 2, W->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, W->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(W, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, W->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(W, &release);
}

// The note buttons in the order 4, 8, 16, 32, 64. The unit is 512 divided by the note's number, so
// the first place stands for 128 (512 / 4) and the last for 8 (512 / 64).
std::vector<bool> Downs(const TFImportMIDI& D)
{
    return {D.CBNote4->Down(), D.CBNote8->Down(), D.CBNote16->Down(), D.CBNote32->Down(), D.CBNote64->Down()};
}

// The check boxes in the order one staff, track names, triplet, automatic clefs, hide empty
// staffs; the expected lists below rely on it.
std::vector<bool> Checks(const TFImportMIDI& D)
{
    return {D.CBOneStaff->isChecked(), D.CBTrackNames->isChecked(), D.CBTriplet->isChecked(),
            D.CBAutoClefs->isChecked(), D.CBHideEmptyStaffs->isChecked()};
}

TEST(ImportMIDI, NoteButtonsGiveTheQuantisationUnit)
{
    TFImportMIDI d;
    EXPECT_EQ(d.windowTitle(), "Import MIDI");
    // Set goes in and Get must come out. A value that belongs to no button, such as 48 or 0, falls
    // back to the quarter and reads as 128.
    struct {
        int Set;
        int Get;
        std::vector<bool> Downs;
    } const cases[] = {
        {8, 8, {false, false, false, false, true}},     {16, 16, {false, false, false, true, false}},
        {32, 32, {false, false, true, false, false}},   {64, 64, {false, true, false, false, false}},
        {128, 128, {true, false, false, false, false}}, {48, 128, {true, false, false, false, false}},
        {0, 128, {true, false, false, false, false}},
    };
    for (const auto& c : cases) {
        // One dialog runs through all the cases, so each call also has to release the button the
        // case before it pressed. The last case leaves the quarter down.
        d.SetQuantize(c.Set);
        EXPECT_EQ(d.GetQuantize(), c.Get) << c.Set;
        EXPECT_EQ(Downs(d), c.Downs) << c.Set;
    }
    // A click presses another button; the one that is down stays down.
    Click(d.CBNote32);
    // 512 / 32 = 16: the click moved the choice from the quarter to the 32nd.
    EXPECT_EQ(d.GetQuantize(), 16);
    Click(d.CBNote32);
    EXPECT_EQ(Downs(d), (std::vector<bool>{false, false, false, true, false}));
}

TEST(ImportMIDI, SettingsSectionIsReadAtCreationAndWrittenWhenTheDialogGoes)
{
    {
        // No section: the defaults.
        TIniFile ini(FreshSettings("defaults"));
        // Declared after the settings and so destroyed before them: the dialog still writes its
        // section while it goes, and the TIniFile has to be alive then.
        TFImportMIDI d(nullptr, &ini);
        EXPECT_EQ(d.GetQuantize(), 32);
        EXPECT_EQ(Checks(d), (std::vector<bool>{false, false, true, true, true}));
    }
    // Bounds is stored as left, top, width, height. Left and Top are the expected place, unless
    // the matching Keep flag says that the coordinate stays where a dialog without settings has
    // it. Each axis is judged by itself: in "x,90,300,200" the left is kept and the top still
    // becomes 90.
    struct {
        const char* Bounds;
        int Left, Top;
        bool KeepLeft, KeepTop; // where it was
    } const cases[] = {
        {"120,80,300,200", 120, 80, false, false},
        {"-500,-300,300,200", 0, 0, false, false}, // beyond its own size off the screen
        {"-250,-150,300,200", -250, -150, false, false},
        {"70", 70, 0, false, true}, // a missing number keeps the place
        {"x,90,300,200", 0, 90, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bounds);
        const std::string file = FreshSettings("bounds");
        TIniFile ini(file);
        ini.WriteString("ImportMIDIForm", "Bounds", c.Bounds);
        ini.WriteInteger("ImportMIDIForm", "Quantize", 128);
        ini.WriteBool("ImportMIDIForm", "OneStaff", true);
        ini.WriteBool("ImportMIDIForm", "Triplet", false);
        ini.WriteBool("ImportMIDIForm", "HideEmpty", false);
        // A dialog made without settings shows the place a new one gets by itself, which is what
        // the Keep flags compare with.
        const QPoint before = TFImportMIDI().frameGeometry().topLeft();
        {
            // The inner block ends the dialog's life before the file is read again below; its
            // destruction is what writes the section.
            TFImportMIDI d(nullptr, &ini);
            EXPECT_EQ(d.frameGeometry().left(), c.KeepLeft ? before.x() : c.Left);
            EXPECT_EQ(d.frameGeometry().top(), c.KeepTop ? before.y() : c.Top);
            EXPECT_EQ(d.GetQuantize(), 128);
            EXPECT_EQ(Checks(d), (std::vector<bool>{true, false, false, true, false}));
            // From here on the state differs from what was read, so the checks after the block can
            // tell a fresh write from the old entries.
            d.SetQuantize(8);
            d.CBTrackNames->setChecked(true);
            d.move(40, 30);
        }
        // A second object on the same file, so the values must have reached the file and not just
        // the object the dialog was given.
        TIniFile back(file);
        // The stored 300 and 200 do not size the dialog: what is written back is the size a fresh
        // dialog has.
        const QSize size = TFImportMIDI().frameGeometry().size();
        EXPECT_EQ(back.ReadString("ImportMIDIForm", "Bounds", ""),
                  "40,30," + std::to_string(size.width()) + "," + std::to_string(size.height()));
        EXPECT_EQ(back.ReadInteger("ImportMIDIForm", "Quantize", 0), 8);
        // The defaults in these reads are the opposite of what is expected, so a missing key fails
        // the check instead of passing by chance.
        EXPECT_TRUE(back.ReadBool("ImportMIDIForm", "TrackNames", false));
        EXPECT_TRUE(back.ReadBool("ImportMIDIForm", "OneStaff", false));
        EXPECT_FALSE(back.ReadBool("ImportMIDIForm", "HideEmpty", true));
    }
}

TEST(ImportMIDI, ChoicesGoIntoTheScoresImportOptions)
{
    TFImportMIDI d;
    // 64 is not the default of 32, and the boxes alternate between on and off, so two neighbouring
    // options that were mixed up would show.
    d.SetQuantize(64);
    d.CBOneStaff->setChecked(true);
    d.CBTrackNames->setChecked(false);
    d.CBTriplet->setChecked(true);
    d.CBAutoClefs->setChecked(false);
    d.CBHideEmptyStaffs->setChecked(true);
    TCvScore score;
    d.CopyOptions(score);
    EXPECT_EQ(score.Quantize, 64);
    EXPECT_EQ(std::vector<bool>({score.OneStaff, score.TrackNames, score.Triplet, score.AutoClefs, score.HideEmpty}),
              (std::vector<bool>{true, false, true, false, true}));
}

TEST(ImportMIDI, OnlyMidiFilesTheUserOpensAskForOptions)
{
    // The name alone decides here. Case does not matter, the ending has to match in full ("mid2"
    // does not), a bare "mid" without a dot is no ending, and a dot in a folder's name does not
    // count.
    struct {
        const char* Name;
        bool Asks;
    } const cases[] = {{"song.mid", true},    {"SONG.MID", true},           {"a/b.midi", true},
                       {"karaoke.Kar", true}, {"song.rmi", true},           {"score.sfd", false},
                       {"mid", false},        {"dir.mid/score.xml", false}, {"song.mid2", false}};
    for (const auto& c : cases) EXPECT_EQ(AsksImportOptions(c.Name), c.Asks) << c.Name;
}

// The user answers the modal dialog with one of its buttons, after choosing a
// quantisation when Quantize is not 0.
void Answer(bool Ok, int Quantize = 0)
{
    // Has to be queued before the dialog opens, because the opening call blocks in the dialog's
    // own event loop, and that loop fires the timer. The values are captured by copy, since Answer
    // has returned by then.
    QTimer::singleShot(0, [=] {
        auto* d = dynamic_cast<TFImportMIDI*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        if (Quantize) d->SetQuantize(Quantize);
        Click(Ok ? d->BBOk : d->BBCancel);
    });
}

TEST(ImportMIDI, OpeningAMidiFileAsksFirstAndCancelLeavesItUnopened)
{
    const auto file = CvTest::CorpusFolder() / "midi" / "test-c-major-scale.mid";
    CV_NEED_CORPUS(file);
    TIniFile ini(FreshSettings("open"));
    int opened = 0;
    TCvScore score;
    // Stands for the caller's opening step. The choices are copied before the load, so the score
    // already holds them when the file is read.
    auto open = [&](const TFImportMIDI* Choices) {
        ++opened;
        ASSERT_NE(Choices, nullptr);
        Choices->CopyOptions(score);
        score.LoadFromFile(file.string());
    };
    Answer(false);
    EXPECT_FALSE(OpenAskingImportOptions(file.string(), &ini, nullptr, open));
    // After Cancel the step has not run at all, and the score is still empty.
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(score.PieceCount(), 0);

    // 128 differs from the default 32, so both the score and the settings show that the choice
    // came from this dialog.
    Answer(true, 128);
    EXPECT_TRUE(OpenAskingImportOptions(file.string(), &ini, nullptr, open));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(score.Quantize, 128);
    EXPECT_GT(score.PieceCount(), 0);
    // The choice is remembered for the next import.
    EXPECT_EQ(ini.ReadInteger("ImportMIDIForm", "Quantize", 0), 128);

    // Other files open at once.
    bool plain = false;
    // No answer is queued here: a dialog would wait for a user. The step runs with a null pointer
    // instead, which is how it learns that there are no choices.
    EXPECT_TRUE(OpenAskingImportOptions("score.sfd", &ini, nullptr,
                                        [&](const TFImportMIDI* Choices) { plain = Choices == nullptr; }));
    EXPECT_TRUE(plain);
}

// Files named as MIDI that hold no MIDI header go to the reader without the
// options dialog; a header after a foreign chunk or in a RIFF file still asks.
TEST(ImportMIDI, AFileWithoutAMidiHeaderIsNotAskedAbout)
{
    TIniFile ini(FreshSettings("header"));
    // The explicit length 14 is needed because the literal holds zero bytes. It is a whole header
    // chunk: the id, the big-endian length 6, then format 0, one track and the division 96 (0x60).
    const std::string header("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);
    // In "after-chunk.mid" the foreign chunk gives its length as 2, so the header is found at 8 +
    // 2 = 10. In "too-long.kar" the length 0x7F000000 runs far past the end of the file. A track
    // chunk in front is not skipped like a foreign one.
    struct TCase {
        const char* Name;
        std::string Bytes;
        bool Asks;
    } cases[] = {
        {"empty.mid", "", false},
        {"text.mid", "not a MIDI file at all, only words\n", false},
        {"short.midi", "MTh", false},
        {"track-first.mid", std::string("MTrk\0\0\0\0", 8) + header, false},
        {"too-long.kar", std::string("XXXX\x7F\0\0\0", 8) + header, false},
        {"header.mid", header, true},
        {"after-chunk.mid", std::string("XFIH\0\0\0\x02zz", 10) + header, true},
        {"wrapped.rmi", std::string("RIFF\x16\0\0\0RMIDdata\x0E\0\0\0", 20) + header, true},
        {"missing.mid", "", false},
    };
    for (const TCase& c : cases) {
        const std::string file = Folder + "/" + c.Name;
        std::filesystem::remove(file);
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before it is examined. The missing file is just removed, in case an earlier run left
        // one.
        if (std::string(c.Name) != "missing.mid") std::ofstream(file, std::ios::binary) << c.Bytes;
        EXPECT_EQ(HoldsMidiHeader(file), c.Asks) << c.Name;
        bool asked = false, plain = false;
        QTimer cancel; // closes the dialog if one shows; gone with the case
        cancel.setSingleShot(true);
        // A local timer rather than a static single shot: when no dialog opens, no event loop runs
        // here, and a pending shot would fire in a later case's dialog with references to
        // variables that are gone.
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            if (auto* d = dynamic_cast<TFImportMIDI*>(QApplication::activeModalWidget())) {
                asked = true;
                Click(d->BBCancel);
            }
        });
        cancel.start(0);
        // A dialog that shows is cancelled, so the call returns true exactly when nothing was
        // asked. That holds for the missing file too: it goes on to the opening step.
        const bool opened =
            OpenAskingImportOptions(file, &ini, nullptr, [&](const TFImportMIDI* Choices) { plain = !Choices; });
        EXPECT_EQ(asked, c.Asks) << c.Name;
        EXPECT_EQ(opened, !c.Asks) << c.Name;
        EXPECT_EQ(plain, !c.Asks) << c.Name;
    }
}

TEST(ImportMIDI, Picture)
{
    TFImportMIDI d;
    d.SetQuantize(16);
    d.show();
    const QImage image = d.grab().toImage();
    QDir().mkpath(QString::fromStdString(Folder));
    EXPECT_TRUE(image.save(QString::fromStdString(Folder + "/import-midi.png")));
    // Every control lies inside the dialog, none over another.
    const std::vector<QWidget*> controls = {
        d.LQuantize,    d.CBNote4,   d.CBNote8,     d.CBNote16,          d.CBNote32, d.CBNote64, d.CBOneStaff,
        d.CBTrackNames, d.CBTriplet, d.CBAutoClefs, d.CBHideEmptyStaffs, d.BBOk,     d.BBCancel};
    std::vector<QRect> places;
    for (QWidget* w : controls) {
        // Mapped into the dialog's coordinates, so controls with different parents can be
        // compared.
        const QRect r(w->mapTo(&d, QPoint(0, 0)), w->size());
        EXPECT_TRUE(d.rect().contains(r)) << w->metaObject()->className();
        // Compares with the controls already placed, so each pair is tested once. Edges that touch
        // do not count as an overlap.
        for (const QRect& other : places) EXPECT_FALSE(r.intersects(other));
        places.push_back(r);
    }
    // The note symbols are drawn: each button has dark ink, the one that is down as well.
    for (TECCharButton* b : {d.CBNote4, d.CBNote32}) {
        // The unit 16 set above has the 32nd down, so the loop covers one raised and one pressed
        // button. Widget coordinates serve as pixel positions in the picture, which holds at a
        // device pixel ratio of 1.
        const QRect r(b->mapTo(&d, QPoint(0, 0)), b->size());
        int dark = 0;
        // Leaves out a margin at the edges so that the button's border is not taken for ink. Dark
        // means a grey value below 64 of 255.
        for (int y = r.top() + 2; y < r.bottom() - 2; ++y)
            for (int x = r.left() + 2; x < r.right() - 2; ++x) dark += qGray(image.pixel(x, y)) < 64;
        EXPECT_GT(dark, 20) << (b == d.CBNote4 ? "quarter" : "32nd");
    }
}

} // namespace

} // namespace ImportMIDITestCases
