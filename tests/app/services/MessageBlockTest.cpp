/*
 * Checks the size, text, pictures, buttons and answers of a modal message box. The size tests read
 * boxes that are not yet shown and measure their wrapped lines again on a separate screen canvas,
 * so the expected widths follow the font at hand instead of fixed numbers. Tests that depend on
 * focus or on the memo's scroll position show the box first. The last test goes through the
 * blocking call as a whole, with a timer that gives the answer from inside the box's event loop.
 */
#include "services/MessageBlock.h"

#include "platform/ScreenCanvas.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace MessageBlockTestCases {

namespace {

// The font is set here by hand, so the result agrees with the box only while the box measures with
// the same face and height.
int LineWidth(const QString& Line)
{
    std::unique_ptr<TCanvas> canvas = CreateScreenCanvas();
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    canvas->SetFont(font);
    return canvas->TextWidth(Line.toStdString());
}

// The memo's text holds the wrapped breaks as real \n characters, so each part of the split is one
// line on screen. An empty text gives 0.
int WidestLine(const TFMessageBlock& Box)
{
    int widest = 0;
    for (const QString& line : Box.MMessageBlock->toPlainText().split('\n')) widest = std::max(widest, LineWidth(line));
    return widest;
}

// Words of four letters and a blank, cut to Length characters.
std::string Words(int Length)
{
    std::string text;
    while (static_cast<int>(text.size()) < Length) text += "abcd ";
    // Length must be at least 1, because back() below needs a character.
    text.resize(static_cast<size_t>(Length));
    // The text has to end in a letter to keep its full length visible. A Length of 50 is ten whole
    // groups, so the last blank becomes 'e'; 51 already ends in 'a' and stays as it is.
    if (text.back() == ' ') text.back() = 'e';
    return text;
}

TEST(MessageBlock, TheWidthLimitFollowsTheTextsLength)
{
    // The lengths stand on both sides of each step: 50 characters wrap at 200 pixels and 51 at
    // 300, 100 still at 300 and 101 at 400.
    struct {
        int Length;
        int Limit;
    } cases[] = {{50, 200}, {51, 300}, {100, 300}, {101, 400}, {300, 400}};
    for (const auto& c : cases) {
        TFMessageBlock box("Caption", Words(c.Length), 1, TFMessageBlock::mbOk);
        const int widest = WidestLine(box);
        EXPECT_LE(widest, c.Limit) << c.Length;
        // The upper bound alone would also pass with too small a limit. For 51 characters the
        // widest line must therefore exceed 200; the 200 step has no smaller one to rule out.
        if (c.Limit > 200) {
            EXPECT_GT(widest, c.Limit - 100) << c.Length; // the lower limit would break sooner
        }
        // The memo is 10 pixels wider than its widest line but never under 114, a floor that takes
        // over once the line is narrower than 104.
        EXPECT_EQ(box.MMessageBlock->width(), std::max(widest + 10, 114)) << c.Length;
        EXPECT_EQ(box.width(), box.MMessageBlock->width() + 80) << c.Length;
    }
}

TEST(MessageBlock, LinesAndPictures)
{
    // One line: the memo 10 pixels lower, pictures 48 high, the box 116 high.
    TFMessageBlock one("Caption", "Save the changes?", 1, TFMessageBlock::mbYes | TFMessageBlock::mbNo);
    EXPECT_EQ(one.MMessageBlock->y(), 20);
    EXPECT_EQ(one.IQuestion->height(), 48);
    EXPECT_EQ(one.IWarning->height(), 48);
    EXPECT_EQ(one.height(), 116);
    EXPECT_EQ(one.MMessageBlock->toPlainText().count('\n'), 0);

    // A word longer than the limit stands alone on its line, and the box grows to it.
    const std::string word(60, 'w');
    // The text has 64 characters and so falls under the 300 limit, which the single word of 60
    // exceeds.
    TFMessageBlock wide("Caption", "a " + word + " b", 0, TFMessageBlock::mbOk);
    const QStringList lines = wide.MMessageBlock->toPlainText().split('\n');
    EXPECT_TRUE(lines.contains(QString::fromStdString(word))) << lines.join('|').toStdString();
    EXPECT_GT(WidestLine(wide), 300);
    EXPECT_EQ(wide.width(), WidestLine(wide) + 10 + 80);

    // Several lines: the pictures as high as the text.
    TFMessageBlock tall("Caption", Words(300), 0, TFMessageBlock::mbOk);
    const int lineCount = static_cast<int>(tall.MMessageBlock->toPlainText().split('\n').size());
    ASSERT_GE(lineCount, 4);
    EXPECT_EQ(tall.MMessageBlock->y(), 10);
    EXPECT_EQ(tall.IWarning->height(), tall.MMessageBlock->height());
    EXPECT_EQ(tall.height(), tall.MMessageBlock->height() + 80);

    // The text's own line breaks end lines, and the box is as high as all of them.
    TFMessageBlock broken("Caption", "The page was written.\n\rCopy it to your site.\r\n\n" + Words(120), 1,
                          TFMessageBlock::mbOk);
    // The pairs \n\r and \r\n each end one line, and the single \n after them makes the empty
    // third part. The 120 characters that follow need at least two lines, hence five parts or
    // more.
    const QStringList parts = broken.MMessageBlock->toPlainText().split('\n');
    ASSERT_GE(parts.size(), 5);
    EXPECT_EQ(parts[0], "The page was written.");
    EXPECT_EQ(parts[1], "Copy it to your site.");
    EXPECT_EQ(parts[2], "");
    EXPECT_FALSE(broken.MMessageBlock->toPlainText().contains('\r'));
    // The memo of the one-line box serves as the height of a line, so no font height is written
    // down here.
    EXPECT_EQ(broken.MMessageBlock->height(), parts.size() * one.MMessageBlock->height())
        << parts.join('|').toStdString();

    struct {
        int Kind;
        bool Question, Warning;
    } icons[] = {{0, false, true}, {1, true, false}, {2, true, false}, {3, true, true}};
    for (const auto& i : icons) {
        TFMessageBlock box("Caption", "Text", i.Kind, TFMessageBlock::mbOk);
        // The box is not shown, so isVisible() would be false for both pictures. isVisibleTo()
        // tells whether a picture would appear once the box does.
        EXPECT_EQ(box.IQuestion->isVisibleTo(&box), i.Question) << i.Kind;
        EXPECT_EQ(box.IWarning->isVisibleTo(&box), i.Warning) << i.Kind;
    }
}

// Every line of a wrapped message stands whole in the memo, the last one too.
TEST(MessageBlock, TheMemoShowsEveryLineWhole)
{
    for (int length : {20, 120, 300, 600}) {
        TFMessageBlock box("Caption", Words(length), 0, TFMessageBlock::mbOk);
        box.show();
        // Pending layout and paint events have to run before the cursor rectangles below mean
        // anything.
        QApplication::processEvents();
        QPlainTextEdit& memo = *box.MMessageBlock;
        QTextCursor last(memo.document());
        last.movePosition(QTextCursor::End);
        QTextCursor first(memo.document());
        // Cursor rectangles are relative to the viewport: a negative top would mean that the memo
        // has scrolled and hidden its first line.
        EXPECT_GE(memo.cursorRect(first).top(), 0) << length;
        EXPECT_LE(memo.cursorRect(last).bottom(), memo.viewport()->height() - 1) << length;
        EXPECT_LE(memo.geometry().bottom(), box.Buttons()[0]->y()) << length;
        if (length == 300) {
            QDir().mkpath(CV_TEST_OUTPUT_DIR "/app");
            EXPECT_TRUE(box.grab().save(QString(CV_TEST_OUTPUT_DIR) + "/app/message-box-long.png"));
        }
    }
}

TEST(MessageBlock, ButtonsInTheirOrderAndPlace)
{
    TFMessageBlock box("Caption", "Save the changes?", 1, 0x34);
    box.show();
    ASSERT_EQ(box.Buttons().size(), 3u);
    // Sorted by position in a copy, because Buttons() runs from right to left, as the five-button
    // box below shows.
    std::vector<QPushButton*> onScreen = box.Buttons();
    std::sort(onScreen.begin(), onScreen.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    EXPECT_EQ(onScreen[0]->text(), "Yes");
    EXPECT_EQ(onScreen[1]->text(), "No");
    EXPECT_EQ(onScreen[2]->text(), "Cancel");
    // QRect::right() is the last pixel inside, so 1 is added to get the edge. A margin of 4 pixels
    // remains.
    EXPECT_EQ(onScreen[2]->geometry().right() + 1, box.ClientSize().width() - 4);
    for (size_t i = 1; i < onScreen.size(); ++i) EXPECT_EQ(onScreen[i]->x(), onScreen[i - 1]->x() + 80);
    EXPECT_EQ(onScreen[0]->y(), box.ClientSize().height() - 30);
    EXPECT_EQ(box.focusWidget(), onScreen[0]);
    // The Tab order follows the order on screen, not the order of Buttons().
    EXPECT_EQ(onScreen[0]->nextInFocusChain(), onScreen[1]);
    // A picture for a person to look at; every button lies inside the client area.
    QApplication::processEvents();
    const QRect client = box.ClientArea()->rect();
    for (QPushButton* b : onScreen) EXPECT_TRUE(client.contains(b->geometry())) << b->text().toStdString();
    const QString folder = QString(CV_TEST_OUTPUT_DIR) + "/app";
    QDir().mkpath(folder);
    EXPECT_TRUE(box.grab().save(folder + "/message-box.png"));

    // Five buttons on a narrow text widen the box: the leftmost starts 100 from the client's left.
    TFMessageBlock five("Caption", "Hi", 0, 0x76);
    five.show();
    ASSERT_EQ(five.Buttons().size(), 5u);
    // The last entry of Buttons() is the leftmost button. With the same step of 80, the first
    // entry, "More", starts at 100 + 4 * 80 = 420.
    EXPECT_EQ(five.Buttons().back()->x(), 100);
    EXPECT_EQ(five.Buttons().back()->text(), "Yes");
    EXPECT_EQ(five.Buttons().front()->text(), "More");
    EXPECT_EQ(five.Buttons().front()->geometry().right() + 1, five.ClientSize().width() - 4);
}

// Each case gives one answer and the number the call must return for it: 6 for Yes, 7 for No, and
// 2 for Cancel, Esc and closing the window.
TEST(MessageBlock, ShowReturnsTheAnswer)
{
    struct {
        const char* Case;
        std::function<void(QDialog*)> Answer;
        int Result;
    } cases[] = {
        {"Esc",
         [](QDialog* box) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &esc);
         },
         2},
        {"close", [](QDialog* box) { box->close(); }, 2},
        // Enter answers with the focused button: the leftmost at first, another after Tab.
        {"Enter",
         [](QDialog* box) {
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &enter);
         },
         6},
        {"keypad Enter on No",
         [](QDialog* box) {
             // findChildren lists the buttons from the right: 0 is Cancel, 1 is No, 2 is Yes.
             // Moving the focus to No first makes the key answer 7 instead of 6.
             box->findChildren<QPushButton*>()[1]->setFocus();
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
             QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &enter);
         },
         7},
        {"Yes", [](QDialog* box) { box->findChildren<QPushButton*>()[2]->click(); }, 6},
        {"No", [](QDialog* box) { box->findChildren<QPushButton*>()[1]->click(); }, 7},
        {"Cancel", [](QDialog* box) { box->findChildren<QPushButton*>()[0]->click(); }, 2},
    };
    for (const auto& c : cases) {
        int called = 0, userData = 42;
        // ShowMessageBlock blocks until the box closes, so the answer must be queued before the
        // call. The timer fires in the box's own event loop, while the locals captured by
        // reference are still alive.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            c.Answer(box);
        });
        // The callback must run exactly once per call, receive the caller's own pointer unchanged
        // and find the caption already set.
        const int result = MessageBlock::ShowMessageBlock(
            "Caption", "Save the changes?", 1,
            [&](void* data, TFMessageBlock* form) {
                ++called;
                EXPECT_EQ(data, &userData);
                EXPECT_EQ(form->windowTitle(), "Caption");
            },
            &userData, 0x34);
        EXPECT_EQ(result, c.Result) << c.Case;
        EXPECT_EQ(called, 1);
    }
}

} // namespace

} // namespace MessageBlockTestCases
