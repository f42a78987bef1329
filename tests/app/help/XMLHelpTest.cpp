// The help viewer control: lines that wrap at its width, gaps between runs,
// collapsible sections and the scroll that shows them, links and history,
// the update bracket, the wheel, and a painted page.

#include "help/XMLHelp.h"
#include "../../controls/ControlTestSupport.h"
#include "../../TestSupport.h"
#include "platform/qt/QtCanvas.h"
#include "platform/RecordingCanvas.h"
#include "platform/Text.h"

#include <QBuffer>
#include <QImage>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace XMLHelpTestCases {

namespace {

// The process id in the name keeps test processes that run at the same time out of each other's
// files. Creating a directory that already exists is no error, so each caller may simply call this
// again.
std::filesystem::path Folder()
{
    const auto dir = std::filesystem::temp_directory_path() / ("cv-helpview-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Binary mode leaves the bytes as given, which the container in LinksAndHistory needs because its
// lengths and offsets count bytes. The stream is a temporary, so the file is flushed and closed
// before the path is returned. A second call with the same name overwrites the first file.
std::string Write(const std::string& Name, const std::string& Data)
{
    const auto path = Folder() / Name;
    std::ofstream(path, std::ios::binary) << Data;
    return path.string();
}

// A viewer of Width x Height showing Markup.
struct TView {
    TECXMLHelp Help;
    TView(const std::string& Markup, int Width = 300, int Height = 200, const std::string& Name = "page.xml")
    {
        // The font is set before the file is loaded and matches the one TextWidth() measures with;
        // otherwise the expected widths would not agree with the layout.
        Help.Font().Name = "Arial";
        Help.Font().Size = 10;
        Help.resize(Width, Height);
        Help.SetFileName(Write(Name, Markup));
    }
    std::vector<const TECXMLLine*> Items() const { return Help.Items(); }
    // Finds the first run whose text matches exactly, including a leading space, or returns
    // nullptr. Tests look a run up again after a click, because opening a section or following a
    // link changes the list.
    const TECXMLLine* Item(const std::string& Text) const
    {
        for (const TECXMLLine* i : Help.Items())
            if (i->Text == Text) return i;
        return nullptr;
    }
};

// Width of a text in a font of the page, as the layout measures it.
int TextWidth(const std::string& Text, int Size = 10)
{
    // The one-pixel image only gives the canvas a device to measure on; nothing is drawn to it.
    QImage scratch(1, 1, QImage::Format_RGB32);
    TQtCanvas canvas(&scratch);
    TFont f = canvas.Font();
    f.Name = "Arial";
    f.SetSize(Size);
    canvas.SetFont(f);
    return canvas.TextWidth(Text);
}

// Delta is in Qt's eighths of a degree, so 120 is one notch; a negative value scrolls towards the
// end. sendEvent() delivers before it returns, so the caller can read the new offset at once.
void Wheel(QWidget* W, int Delta)
{
    QWheelEvent event(QPointF(10, 10), W->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, Delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(W, &event);
}

} // namespace

TEST(XMLHelp, RunsStandFourPixelsApartButAfterAnOpeningBracket)
{
    TView v("<text>one<font>two</font>f(<font>x</font></text>");
    const TECXMLLine *one = v.Item("one"), *two = v.Item("two"), *f = v.Item("f("), *x = v.Item("x");
    ASSERT_TRUE(one && two && f && x);
    EXPECT_EQ(one->Rect.Left, 0);
    EXPECT_EQ(one->Rect.Width(), TextWidth("one"));
    EXPECT_EQ(two->Rect.Left, one->Rect.Right + 4);
    EXPECT_EQ(f->Rect.Left, two->Rect.Right + 4);
    // No gap here: the bracket closes up to what follows it, while the other neighbours keep their
    // four pixels.
    EXPECT_EQ(x->Rect.Left, f->Rect.Right);
    EXPECT_EQ(x->Rect.Top, one->Rect.Top);
}

TEST(XMLHelp, LinesWrapAtTheWidthAndAWrappedPieceBeginsWithItsBreak)
{
    // The first node is a text element the layout passes over; the second
    // starts its own line at its level's indent.
    const std::string text = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
    TView v("<xml><text>title</text><text>" + text + "</text></xml>", 120);
    std::vector<const TECXMLLine*> items;
    for (const TECXMLLine* i : v.Items())
        if (i->Text != "title" && !i->Text.empty()) items.push_back(i);
    ASSERT_GT(items.size(), 3u);
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        joined += items[i]->Text;
        EXPECT_EQ(items[i]->Rect.Left, i == 0 ? 4 : 0) << i; // after the empty run of its element
        // The space at which a line breaks travels to the front of the next piece. That is why the
        // pieces, joined without separators, give back the source text below.
        if (i > 0) {
            EXPECT_EQ(items[i]->Text.front(), ' ') << items[i]->Text;
            EXPECT_GT(items[i]->Rect.Top, items[i - 1]->Rect.Top);
        }
    }
    EXPECT_EQ(joined, text);
    // The first line ends at least four pixels short of the control's width.
    EXPECT_LE(items[0]->Rect.Right, 120 - 4);

    // a word longer than the line is moved to a line of its own and kept whole
    TView w("<xml><text>ab abcdefghijklmnopqrstuvwxyz</text></xml>", 80);
    // The search text starts with a space because the break moves down together with the word.
    const TECXMLLine* word = w.Item(" abcdefghijklmnopqrstuvwxyz");
    ASSERT_TRUE(word);
    EXPECT_GT(word->Rect.Right, 80);
    EXPECT_GT(word->Rect.Top, w.Item("ab")->Rect.Top);

    // without wrapping the content is as wide as the widest line
    TView a("<xml><text>" + text + "</text><br/><text>short</text></xml>", 120);
    a.Help.SetAutosize(true);
    // Two non-empty runs mean that neither text was split, although the long one is far wider than
    // the 120 pixels of the control.
    int runs = 0;
    for (const TECXMLLine* i : a.Items()) runs += !i->Text.empty();
    EXPECT_EQ(runs, 2);
    // The extra 4 is the gap between the empty run of the element and its text, the same offset
    // the first wrapped piece has above.
    EXPECT_EQ(a.Help.ContentWidth(), TextWidth(text) + 4);
}

TEST(XMLHelp, ALineBreakOnAnEmptyLineAddsThirteenPixels)
{
    TView v("<text>a</text><br/><br/>");
    const int h = v.Item("a")->Rect.Height();
    // The first break ends the line holding "a", which costs only that line's height h. The second
    // finds an empty line and adds 13, so the total is h + 13.
    EXPECT_EQ(v.Help.ContentHeight(), h + 13);
}

TEST(XMLHelp, ASectionOpensOnAClickAndScrollsIntoView)
{
    std::string body;
    for (int i = 0; i < 12; ++i) body += "<text>line " + std::to_string(i) + "</text>";
    TView v("<xml><text>top</text><more><open>Show</open><close>Hide</close>" + body +
                "</more><text>after</text></xml>",
            300, 60);
    EXPECT_TRUE(v.Item("Show"));
    EXPECT_FALSE(v.Item("line 0"));
    const TECXMLLine* caption = v.Item("Show");
    // Runs are placed in document coordinates. They equal window coordinates here only because the
    // view has not scrolled yet.
    TestInput::Click(&v.Help, caption->Rect.Left + 1, caption->Rect.Top + 1);
    ASSERT_TRUE(v.Item("Hide"));
    ASSERT_TRUE(v.Item("line 11"));
    // the opened section is taller than the view: its caption goes to the top
    EXPECT_EQ(v.Help.VertOffset(), v.Item("Hide")->Rect.Top);
    // closed again, the content is gone and the view clamps
    const TECXMLLine* hide = v.Item("Hide");
    // The view has scrolled by now, so the offset must be taken off to get a window position. With
    // the caption at the top edge this clicks at y = 1.
    TestInput::Click(&v.Help, hide->Rect.Left + 1, hide->Rect.Top - v.Help.VertOffset() + 1);
    EXPECT_FALSE(v.Item("line 0"));
    EXPECT_EQ(v.Help.VertOffset(), 0);

    // a short section ends at the view's bottom edge
    TView s("<xml><text>1</text><text>2</text><text>3</text><more><open>Show</open>inner</more></xml>", 300, 40);
    const TECXMLLine* open = s.Item("Show");
    TestInput::Click(&s.Help, open->Rect.Left + 1, open->Rect.Top + 1);
    ASSERT_TRUE(s.Item("inner"));
    // The view moves only as far as needed: the last line's bottom meets the lower edge of the 40
    // pixel window.
    EXPECT_EQ(s.Help.VertOffset(), s.Item("inner")->Rect.Bottom - 40);
}

TEST(XMLHelp, TheWheelScrollsWithinTheContent)
{
    std::string body;
    for (int i = 0; i < 30; ++i) body += "<text>line " + std::to_string(i) + "</text>";
    TView v(body, 200, 100);
    // A notch upwards at the very top must not make the offset negative.
    Wheel(&v.Help, 120);
    EXPECT_EQ(v.Help.VertOffset(), 0);
    Wheel(&v.Help, -120);
    // One unit of wheel delta moves the content by one pixel.
    EXPECT_EQ(v.Help.VertOffset(), 120);
    // With the notch before, this asks for 21 * 120 = 2520 pixels, more than the page has, so the
    // offset must stop where the last 100 pixels are showing.
    for (int i = 0; i < 20; ++i) Wheel(&v.Help, -120);
    EXPECT_EQ(v.Help.VertOffset(), v.Help.ContentHeight() - 100);
    // dragging moves the other way
    TestInput::Press(&v.Help, 50, 95);
    TestInput::Move(&v.Help, 50, 100, Qt::LeftButton);
    TestInput::Release(&v.Help, 50, 100);
    // The pointer went down by 5, from 95 to 100, so the offset falls by 5: from the height less
    // 100 to the height less 105.
    EXPECT_EQ(v.Help.VertOffset(), v.Help.ContentHeight() - 105);
}

TEST(XMLHelp, LinksAndHistory)
{
    // Both helpers append the low byte first, whatever the byte order of the machine.
    auto u16 = [](std::string& s, int x) { s += static_cast<char>(x & 0xFF), s += static_cast<char>(x >> 8); };
    auto i32 = [](std::string& s, int x) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((x >> (8 * i)) & 0xFF);
    };
    const std::vector<std::pair<std::string, std::string>> topics = {
        {"a", "<text>page a <gref><url>b</url>to b</gref> <href><url>web</url>out</href></text>"},
        {"b", "<text>page b <gref><url>c</url>to c</gref></text>"},
        {"c", "<text>page c</text>"}};
    std::string head(1, '\xF0'), body;
    u16(head, 3);
    // Topic offsets count from the start of the file, so the header's size must be known before
    // its first entry is written. The fixed part is 3 bytes in front and 1 + 2 behind. Each entry
    // adds a 2-byte length, the name and a 4-byte offset: with three one-letter names that is 6 +
    // 3 * 7 = 27.
    size_t headSize = 3 + 1 + 2;
    for (const auto& t : topics) headSize += 2 + t.first.size() + 4;
    for (const auto& t : topics) {
        u16(head, static_cast<int>(t.first.size()));
        head += t.first;
        // The body so far is the distance past the header: the first topic lies at 27, the next
        // one 5 bytes plus the first topic's markup further on.
        i32(head, static_cast<int>(headSize + body.size()));
        body += '\xF1';
        i32(body, static_cast<int>(t.second.size()));
        body += t.second;
    }
    head += '\xF2';
    u16(head, 0);
    TView v(head + body, 400, 200, "links.xcf");
    std::vector<std::string> clicked;
    int changes = 0;
    v.Help.OnClickRef = [&](TObject*, const std::string& Target) { clicked.push_back(Target); };
    v.Help.OnHistory = [&](TObject*) { ++changes; };
    EXPECT_EQ(v.Help.HistoryCount(), 1u);
    v.Help.Back(); // one snapshot: nothing
    EXPECT_TRUE(v.Item("page a"));

    auto click = [&](const std::string& Text) {
        const TECXMLLine* item = v.Item(Text);
        // A failed ASSERT in a lambda leaves only the lambda, so the test itself would run on
        // after a missing link.
        ASSERT_TRUE(item) << Text;
        TestInput::Click(&v.Help, item->Rect.Left + 1, item->Rect.Top + 1);
    };
    // An href hands its target to OnClickRef and the page stays, whereas the gref links below
    // change the page within the file.
    click("out");
    EXPECT_EQ(clicked, std::vector<std::string>{"web"});
    click("to b");
    EXPECT_TRUE(v.Item("page b"));
    click("to c");
    EXPECT_TRUE(v.Item("page c"));
    EXPECT_EQ(v.Help.HistoryCount(), 3u);
    v.Help.Back();
    v.Help.Back();
    EXPECT_TRUE(v.Item("page a"));
    v.Help.Forward();
    EXPECT_TRUE(v.Item("page b"));
    v.Help.Back();
    // following a link after going back replaces what lay ahead
    changes = 0;
    click("to b");
    // The history held a, b, c with the view back on a. The click writes b in second place and
    // drops c, which leaves two entries.
    EXPECT_EQ(v.Help.HistoryCount(), 2u);
    EXPECT_EQ(v.Help.HistoryPosition(), 2u);
    EXPECT_EQ(changes, 2); // the snapshot written, one dropped
    // Position 2 of 2 is the last entry, so there is nothing to go forward to and page b stays.
    v.Help.Forward();
    EXPECT_TRUE(v.Item("page b"));
}

TEST(XMLHelp, AnUpdateBracketLoadsAndLaysOutOnceAtItsEnd)
{
    // TView is not used here because its constructor loads the file outside any bracket.
    TECXMLHelp help;
    help.resize(200, 100);
    const std::string file = Write("bracket.xml", "<text>inside</text>");
    help.BeginUpdate();
    help.SetFileName(file);
    help.SetParagraph(12);
    EXPECT_TRUE(help.Nodes().empty());
    EXPECT_TRUE(help.Items().empty());
    help.EndUpdate();
    ASSERT_EQ(help.Items().size(), 1u);
    EXPECT_EQ(help.Items()[0]->Text, "inside");
}

TEST(XMLHelp, APaintedPage)
{
    QImage red(24, 16, QImage::Format_RGB32);
    red.fill(Qt::white); // the bottom-left colour is transparent
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 22; ++x) red.setPixelColor(x, y, Qt::red);
    // The picture must lie in the folder the page is written to, as the markup names it without a
    // path, and it must exist before the page is loaded.
    red.save(QString::fromStdString((Folder() / "red.bmp").string()), "BMP");
    TView v("<xml><text><font size=14 style=bold color=#000080>Help page</font></text><line/>"
            "<p>A paragraph of plain text that wraps at the width of the control, with a picture "
            "<image>red.bmp</image> inside it.</p>"
            "<ul><li>first item</li><li>second item</li></ul>"
            "<more><open>More...</open><close>Less</close>hidden text</more></xml>",
            260, 220);
    v.Help.SetColor(0xFFFFFF);
    const QImage page = v.Help.grab().toImage();
    const auto out = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app";
    std::filesystem::create_directories(out);
    page.save(QString::fromStdString((out / "help-page.png").string()));

    const TECXMLLine* picture = nullptr;
    for (const TECXMLLine* i : v.Items())
        if (i->Node->Kind == nkPicture) picture = i;
    ASSERT_TRUE(picture);
    // The picture starts one pixel below the top of its run. Its point (5, 5) lies within the red
    // area, which spans 2 to 21 across and 2 to 13 down.
    EXPECT_EQ(page.pixelColor(picture->Rect.Left + 5, picture->Rect.Top + 1 + 5), QColor(Qt::red));
    // the title is drawn in its navy bold face
    const TECXMLLine* title = v.Item("Help page");
    ASSERT_TRUE(title);
    int navy = 0;
    // Only pixels of the exact colour count, so blended glyph edges add nothing to the sum.
    for (int y = title->Rect.Top; y < title->Rect.Bottom; ++y)
        for (int x = title->Rect.Left; x < title->Rect.Right; ++x) navy += page.pixelColor(x, y) == QColor(0, 0, 0x80);
    EXPECT_GT(navy, 20);
    EXPECT_TRUE(v.Item("More..."));
    EXPECT_FALSE(v.Item("hidden text"));
}

// Links are drawn blue and underlined; a link's own colour stays, plain text is untouched.
TEST(XMLHelp, LinksAreBlueAndUnderlined)
{
    TView v("<xml><p>plain <gref><url>a.htm</url>link</gref> "
            "<lref><url>b</url><font><color>FF0000</color>red link</font></lref></p></xml>");
    TRecordingCanvas canvas;
    v.Help.DrawPage(canvas);
    std::map<std::string, const TCanvasCall*> runs;
    for (const TCanvasCall* c : canvas.Find("TextOut")) {
        // Runs keep the spaces around their words, so the text is trimmed before it serves as a
        // key, and runs of blanks alone are skipped.
        const size_t first = c->Text.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        runs[c->Text.substr(first, c->Text.find_last_not_of(' ') + 1 - first)] = c;
    }
    ASSERT_TRUE(runs.count("plain") && runs.count("link") && runs.count("red link")) << runs.size();
    EXPECT_FALSE(runs["plain"]->Font.Style & fsUnderline);
    EXPECT_NE(runs["plain"]->Font.Color, clBlue);
    EXPECT_TRUE(runs["link"]->Font.Style & fsUnderline);
    EXPECT_EQ(runs["link"]->Font.Color, clBlue);
    EXPECT_TRUE(runs["red link"]->Font.Style & fsUnderline);
    // TColor holds red in its low byte, so FF0000 in the markup becomes 0x0000FF here.
    EXPECT_EQ(runs["red link"]->Font.Color, static_cast<TColor>(0x0000FF));
}

// A paint draws the lines the window shows, not the whole document: 2,000
// lines in a window of 200 pixels draw a window's worth, wherever it scrolls.
TEST(XMLHelp, APaintDrawsOnlyTheLinesInTheWindow)
{
    std::string markup = "<xml>";
    for (int i = 0; i < 2000; ++i) markup += "<p>line " + std::to_string(i) + "</p>";
    TView v(markup + "</xml>", 300, 200, "long.xml");
    size_t runs = 0;
    for (const TECXMLLine* i : v.Items()) runs += !i->Text.empty();
    ASSERT_EQ(runs, 2000u); // a run a paragraph
    // The last value lies beyond the largest offset the view can reach, so it stands for the end
    // of the document.
    for (const int top : {0, 10000, v.Help.ContentHeight()}) {
        SCOPED_TRACE(top);
        // Scrolls by notches until top is reached or a notch no longer moves the view. For 10000
        // that takes 84 notches and ends at 10080; for the content height only the comparison with
        // last ends the loop.
        for (int last = -1; v.Help.VertOffset() < top && v.Help.VertOffset() != last;) {
            last = v.Help.VertOffset();
            Wheel(&v.Help, -120);
        }
        TRecordingCanvas canvas;
        v.Help.DrawPage(canvas);
        const auto drawn = canvas.Find("TextOut");
        EXPECT_GT(drawn.size(), 10u);
        // 200 / 13 + 2 is 17 lines, and two calls are allowed for each, so the limit is 34 however
        // long the document is.
        EXPECT_LE(drawn.size(), 2u * (200 / 13 + 2)); // at most the lines reaching the window
        for (const TCanvasCall* call : drawn) {
            // The recorded y is in document coordinates. The 20 pixels of slack admit a line that
            // begins above the window and reaches into it.
            EXPECT_GE(call->Args[1], v.Help.VertOffset() - 20);
            EXPECT_LE(call->Args[1], v.Help.VertOffset() + 200);
        }
    }
}

} // namespace XMLHelpTestCases
