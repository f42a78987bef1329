// Drum styles: the ".drm" reader, the list from "Drums.ini", the painter and
// the drum-style popup.

#include "palettes/DrumStyles.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "palettes/ChooseDrum.h"
#include "platform/Paths.h"
#include "platform/qt/QtCanvas.h"
#include "platform/Stream.h"
#include "score/model/Drums.h"
#include "score/model/Score.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace DrumStylesTestCases {

namespace {

namespace fs = std::filesystem;

// A ".drm" image: marker, header, version, field count and the fields given.
struct TDrmImage {
    uint8_t Marker = 40;
    uint16_t Version = 320;
    uint16_t Fields = 4;
    std::string Name = "Crash", Hint = "Crash cymbal";
    std::vector<uint8_t> Block = std::vector<uint8_t>(16, 0);
    std::string Font = "Brevant Jass Symbols";

    std::vector<uint8_t> Bytes() const
    {
        TMemoryStream s;
        auto str = [&](const std::string& t) {
            s.WriteU16(static_cast<uint16_t>(t.size()));
            if (!t.empty()) s.WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
        };
        s.WriteU8(Marker);
        str("Drum style");
        s.WriteU16(Version);
        s.WriteU16(Fields);
        str(Name);
        str(Hint);
        s.WriteU16(static_cast<uint16_t>(Block.size()));
        if (!Block.empty()) s.WriteBuffer(Block.data(), static_cast<int64_t>(Block.size()));
        str(Font);
        return s.Bytes();
    }
};

std::vector<uint8_t> CountingBlock(size_t Size)
{
    std::vector<uint8_t> block(Size);
    for (size_t i = 0; i < Size; ++i) block[i] = static_cast<uint8_t>(i + 1);
    return block;
}

// A folder with "Drums.ini" and a Templates folder for one test.
struct TStyleFolder {
    fs::path Root;
    explicit TStyleFolder(const std::string& Name) : Root(fs::path(CV_TEST_OUTPUT_DIR) / "palettes" / Name)
    {
        fs::remove_all(Root);
        fs::create_directories(Root / "Templates");
    }
    void Ini(const std::string& Text) const { std::ofstream(Root / "Drums.ini") << Text; }
    void Drm(const std::string& File, const std::vector<uint8_t>& Bytes) const
    {
        std::ofstream out(Root / "Templates" / File, std::ios::binary);
        out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    }
    // Count entries that all name one good style.
    void Many(int Count) const
    {
        std::string ini = "[Drums]\nDrumMax=" + std::to_string(Count) + "\n";
        for (int k = 0; k < Count; ++k) ini += "Drum" + std::to_string(k) + "=Cross\n";
        Ini(ini);
        Drm("Cross.drm", TDrmImage().Bytes());
    }
};

TEST(DrumStyles, ReaderTakesWhatTheFieldCountAnnounces)
{
    const struct {
        const char* Case;
        TDrmImage Image;
        std::string Error; // empty: read
        std::string Name, Font;
        uint8_t Block0; // the block's first byte after reading
        uint32_t Word8;
    } cases[] = {
        {"all four fields", {.Block = CountingBlock(16)}, "", "Crash", "Brevant Jass Symbols", 1, 0x0C0B0A09},
        {"two fields keep the defaults", {.Fields = 2}, "", "Crash", "Brevant Symbols", 0, 100},
        {"a longer block is cut, the rest skipped",
         {.Block = CountingBlock(20)},
         "",
         "Crash",
         "Brevant Jass Symbols",
         1,
         0x0C0B0A09},
        {"a short block fills its start", {.Block = CountingBlock(3)}, "", "Crash", "Brevant Jass Symbols", 1, 100},
        {"wrong marker", {.Marker = 41}, "File is not drum style", "", "Brevant Symbols", 0, 100},
        {"too new", {.Version = 801}, "Version of file is more then 3.2", "", "Brevant Symbols", 0, 100},
        {"version 800 is read", {.Version = 800}, "", "Crash", "Brevant Jass Symbols", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TMemoryStream stream(c.Image.Bytes());
        TECDrumDescription style;
        if (c.Error.empty()) {
            ASSERT_NO_THROW(style.ReadFromStream(stream));
            if (c.Image.Fields == 4) EXPECT_EQ(stream.GetPosition(), stream.GetSize());
        } else {
            try {
                style.ReadFromStream(stream);
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), c.Error);
            }
        }
        EXPECT_TRUE(style.Loaded);
        EXPECT_EQ(style.Name, c.Name);
        EXPECT_EQ(style.FontName, c.Font);
        EXPECT_EQ(style.Block[0], c.Block0);
        EXPECT_EQ(style.Word8(), c.Word8);
    }
}

TEST(DrumStyles, TruncatedFilesAreRefused)
{
    const std::vector<uint8_t> whole = TDrmImage{.Block = CountingBlock(16)}.Bytes();
    // Cut inside the name, inside the block and inside the font name.
    for (size_t cut : {size_t(20), size_t(45), whole.size() - 3}) {
        SCOPED_TRACE(cut);
        TMemoryStream stream(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        TECDrumDescription style;
        EXPECT_THROW(style.ReadFromStream(stream), EStreamError);
        EXPECT_TRUE(style.Loaded);
    }
    // A block that states more bytes than the file holds.
    std::vector<uint8_t> lying = TDrmImage{.Fields = 3}.Bytes();
    lying.resize(lying.size() - 22 - 4); // no font name, and only 12 of the 16 bytes
    TMemoryStream stream(lying);
    TECDrumDescription style;
    EXPECT_THROW(style.ReadFromStream(stream), EStreamError);
    EXPECT_EQ(style.Block, (std::array<uint8_t, 16>{0, 0, 0, 0, 0, 0, 0, 0, 100}));
}

TEST(DrumStyles, ListKeepsEntriesWhoseFilesExist)
{
    TStyleFolder folder("drum-list");
    folder.Ini("[Drums]\nDrumMax=5\nDrum0=Cross.drm\nDrum1=\nDrum2=Missing\nDrum3=Damaged.txt\nDrum4=Cross\n");
    folder.Drm("Cross.drm", TDrmImage().Bytes());
    folder.Drm("Damaged.drm", TDrmImage{.Marker = 0}.Bytes());
    TDrumStyles styles;
    styles.LoadDrumStyles(folder.Root.string());
    ASSERT_EQ(styles.Count(), 3);
    EXPECT_EQ(styles.Item(0)->FileName, "Cross.drm");
    EXPECT_EQ(styles.Item(1)->FileName, "Damaged.txt");
    EXPECT_EQ(styles.Item(2)->FileName, "Cross");
    EXPECT_FALSE(styles.Item(0)->Loaded); // not read yet
    EXPECT_EQ(styles.Item(3), nullptr);

    // A damaged file is reported once and never raises; the style keeps its defaults.
    std::vector<std::string> reports;
    const auto saved = DrumStyles::ReportError;
    DrumStyles::ReportError = [&](const std::string& Message) { reports.push_back(Message); };
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(styles.Ensure(1));
    DrumStyles::ReportError = saved;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("File is not drum style"), std::string::npos);
    EXPECT_TRUE(styles.Item(1)->Loaded);
    EXPECT_EQ(styles.Item(1)->Word8(), 100u);
    EXPECT_EQ(styles.Ensure(0)->Name, "Crash");

    // A file that went away leaves the flag clear, so it is looked for again.
    fs::remove(folder.Root / "Templates" / "Cross.drm");
    styles.Ensure(2);
    EXPECT_FALSE(styles.Item(2)->Loaded);

    // No list file: no styles.
    TStyleFolder empty("drum-none");
    styles.LoadDrumStyles(empty.Root.string());
    EXPECT_EQ(styles.Count(), 0);

    // Gaps in the numbering: every index up to the stated count is read.
    folder.Ini("[Drums]\nDrumMax=8\nDrum0=Cross.drm\nDrum7=Cross\nDrum8=Cross.drm\n");
    folder.Drm("Cross.drm", TDrmImage().Bytes());
    styles.LoadDrumStyles(folder.Root.string());
    ASSERT_EQ(styles.Count(), 2);
    EXPECT_EQ(styles.Item(1)->FileName, "Cross");
}

TEST(DrumStyles, ShippedStylesLoadAndRegisterInAScore)
{
    TDrumStyles styles;
    styles.LoadDrumStyles(Paths::ResourcesDir());
    ASSERT_GE(styles.Count(), 4);
    for (int i = 0; i < styles.Count(); ++i) {
        const TECDrumDescription* style = styles.Ensure(i);
        EXPECT_TRUE(style->Loaded);
        EXPECT_FALSE(style->Name.empty());
        EXPECT_FALSE(style->Hint.empty());
        EXPECT_GT(style->HeadChar(), 0);
    }
    EXPECT_EQ(styles.Item(0)->Name, "Cross");

    TCvScore score;
    styles.AddToScore(score);
    styles.AddToScore(score); // names already there are found, not added again
    ASSERT_EQ(score.DrumInstruments.Count(), styles.Count());
    const TCvDrumInstrument* cross = score.GetDrumInstrument(0);
    EXPECT_EQ(cross->HeadChar(), 102);
    EXPECT_EQ(cross->Data[TCvDrumInstrument::HeadSizeAt], 100);
    EXPECT_EQ(cross->HeadFont, "Brevant Symbols");
}

TEST(ChooseDrum, RowsAndHeightFollowTheStyleCount)
{
    const struct {
        int Styles;
        bool Extra;
        int Width, RowOffset, Height;
    } cases[] = {
        {40, false, 224, 135, 170},
        {39, false, 120, 270, 305},
        {4, true, 120, 54, 89},
        {60, true, 224, 243, 278},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Styles);
        TStyleFolder folder("drum-rows");
        folder.Many(c.Styles);
        TDrumStyles styles;
        styles.LoadDrumStyles(folder.Root.string());
        TFChooseDrum popup(nullptr, &styles);
        popup.Standard = c.Extra;
        popup.BuildButtons();
        EXPECT_EQ(popup.RowOffset(), c.RowOffset);
        EXPECT_EQ(popup.width(), c.Width);
        EXPECT_EQ(popup.height(), c.Height);
        const int perRow = c.Width == 224 ? 8 : 4;
        ASSERT_EQ(static_cast<int>(popup.Buttons().size()), c.Styles + (c.Extra ? 1 : 0));
        const TECCharButton* last = popup.Buttons()[static_cast<size_t>(c.Styles - 1)];
        EXPECT_EQ(last->geometry(), QRect((c.Styles - 1) % perRow * 27, c.RowOffset - 27, 26, 26));
        EXPECT_EQ(last->objectName(), "CBDrum" + QString::number(c.Styles - 1));
        if (c.Extra) {
            EXPECT_EQ(popup.ExtraButton(), popup.Buttons().back());
            EXPECT_EQ(popup.ExtraButton()->geometry(), QRect(0, 0, 26, 26));
            EXPECT_EQ(popup.ExtraButton()->toolTip(), "Standard");
            EXPECT_EQ(popup.Buttons()[0]->geometry().topLeft(), QPoint(0, 27));
        }
        // Fewer styles read: the popup builds anew at once, reusing the buttons and freeing the rest.
        popup.Standard = false;
        TStyleFolder fewer("drum-rows-fewer");
        fewer.Many(2);
        QPointer<TECCharButton> first = popup.Buttons()[0], third = popup.Buttons()[2];
        styles.LoadDrumStyles(fewer.Root.string());
        EXPECT_EQ(popup.Buttons().size(), 2u);
        EXPECT_EQ(popup.Buttons()[0], first.data());
        EXPECT_TRUE(third.isNull());
        EXPECT_EQ(popup.ExtraButton(), nullptr);
    }
}

void Click(QWidget* W)
{
    const QPointF p(W->width() / 2.0, W->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, W->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, W->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &release);
}

TEST(ChooseDrum, ClicksReportTheStyleOr255AndCloseUnlessTornOff)
{
    TStyleFolder folder("drum-click");
    folder.Many(3);
    TDrumStyles styles;
    styles.LoadDrumStyles(folder.Root.string());

    std::vector<int> chosen;
    QPointer<TFChooseDrum> popup = new TFChooseDrum(nullptr, &styles);
    popup->Auto = true;
    popup->BuildButtons();
    EXPECT_EQ(popup->ExtraButton()->toolTip(), "Auto");
    popup->OnChoose = [&](TObject*, int Index) { chosen.push_back(Index); };
    popup->SetDrumStyle(1);
    EXPECT_TRUE(popup->Buttons()[1]->Down());
    popup->SetDrumStyle(255);
    EXPECT_TRUE(popup->ExtraButton()->Down());
    EXPECT_FALSE(popup->Buttons()[1]->Down());
    popup->SetDrumStyle(7); // beyond the buttons: nothing changes
    EXPECT_TRUE(popup->ExtraButton()->Down());
    popup->show();
    Click(popup->ExtraButton());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(chosen, (std::vector<int>{255}));

    // The shared popup, moved after it was shown, stays open and reports every click.
    popup = new TFChooseDrum(nullptr, &styles);
    DrumStyles::SharedPopup() = popup;
    popup->BuildButtons();
    popup->OnChoose = [&](TObject*, int Index) { chosen.push_back(Index); };
    popup->show();
    popup->Shown = true;
    const QMargins smallFrame = popup->Designer()->FrameMargins();
    const QSize client = popup->Client()->size();
    popup->move(popup->pos() + QPoint(10, 0)); // placed by its owner or the window system
    EXPECT_FALSE(popup->TornOff());
    // The user drags it by its caption.
    const QPointF caption(smallFrame.left() + 5, smallFrame.top() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, caption, popup->mapToGlobal(caption), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(popup, &press);
    popup->move(popup->pos() + QPoint(30, 20));
    EXPECT_TRUE(popup->TornOff());
    // It wears the middle skin now, around the same client area.
    EXPECT_NE(popup->Designer()->FrameMargins(), smallFrame);
    EXPECT_EQ(popup->Client()->size(), client);
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/palettes");
    ASSERT_TRUE(popup->grab().save(CV_TEST_OUTPUT_DIR "/palettes/choose-drum-torn-off.png"));
    Click(popup->Buttons()[2]);
    Click(popup->Buttons()[0]);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(popup.isNull());
    EXPECT_EQ(chosen, (std::vector<int>{255, 2, 0}));
    popup->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(DrumStyles::SharedPopup(), nullptr);
}

// The Notes palette's side: one shared popup, and the drum-note button's face.
// The styles read anew while a popup shows them: the popup shows the new
// list, so repainting and clicking it touch no freed style.
TEST(ChooseDrum, AnOpenPopupFollowsTheStylesReadAnew)
{
    TStyleFolder folder("drum-reload");
    folder.Many(3);
    TDrumStyles styles;
    styles.LoadDrumStyles(folder.Root.string());
    QPointer<TFChooseDrum> popup = new TFChooseDrum(nullptr, &styles);
    popup->BuildButtons();
    std::vector<int> chosen;
    popup->OnChoose = [&](TObject*, int Index) { chosen.push_back(Index); };
    popup->show();
    ASSERT_EQ(popup->Buttons().size(), 3u);
    folder.Many(2);
    styles.LoadDrumStyles(folder.Root.string());
    ASSERT_EQ(popup->Buttons().size(), 2u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(popup->StyleOf(popup->Buttons()[static_cast<size_t>(k)]), styles.Item(k));
        EXPECT_FALSE(popup->Buttons()[static_cast<size_t>(k)]->grab().isNull());
    }
    styles.ClearDrumStyles();
    EXPECT_TRUE(popup->Buttons().empty());
    EXPECT_FALSE(popup->grab().isNull());
    styles.LoadDrumStyles(folder.Root.string());
    ASSERT_EQ(popup->Buttons().size(), 2u);
    Click(popup->Buttons()[1]);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(chosen, std::vector<int>{1});
}

TEST(ChooseDrum, ThePalettesSharedPopupAndDrumNoteButton)
{
    QWidget owner;
    owner.resize(200, 100);
    auto* drop = new TECCharButton(&owner);
    drop->setGeometry(10, 10, 30, 30);
    owner.show();
    std::vector<int> chosen;
    QPointer<TFChooseDrum> first = DrumStyles::ShowPalettePopup(drop, 1, [&](TObject*, int I) { chosen.push_back(I); });
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->Shown);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->Buttons()[1]->Down());
    EXPECT_EQ(first->Buttons().size(), static_cast<size_t>(DrumStyles::PaletteStyles().Count()));
    EXPECT_EQ(first->pos(), drop->mapToGlobal(QPoint(0, drop->height())));
    EXPECT_EQ(DrumStyles::ShowPalettePopup(drop, 3, [&](TObject*, int I) { chosen.push_back(-I); }), first.data());
    EXPECT_TRUE(first->Buttons()[3]->Down());
    first->DrumButtonClick(first->Buttons()[2]);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chosen, (std::vector<int>{-2}));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(DrumStyles::SharedPopup(), nullptr);

    drop->SetCustomDraw(true);
    QImage image(26, 26, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TQtCanvas canvas(&image);
        DrumStyles::DrawDrumNoteButton(*drop, 0, canvas, TRect{0, 0, 26, 26});
    }
    EXPECT_TRUE(drop->CustomDraw());
    EXPECT_EQ(image.pixel(14, 8), qRgb(0, 0, 0)); // the stem
    DrumStyles::DrawDrumNoteButton(*drop, DrumStyles::PaletteStyles().Count(), *std::make_unique<TQtCanvas>(&image),
                                   TRect{0, 0, 26, 26});
    EXPECT_FALSE(drop->CustomDraw()); // beyond the styles: its picture from now on
}

TEST(ChooseDrum, PictureShowsEveryShippedStyle)
{
    TDrumStyles styles;
    styles.LoadDrumStyles(Paths::ResourcesDir());
    TFChooseDrum popup(nullptr, &styles);
    popup.Standard = true;
    popup.BuildButtons();
    popup.SetDrumStyle(2);
    const QImage image = popup.grab().toImage();
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/palettes");
    ASSERT_TRUE(image.save(CV_TEST_OUTPUT_DIR "/palettes/choose-drum.png"));
    // Every button shows its stem: a dark column of pixels near x + 14 (or 12).
    for (TECCharButton* button : popup.Buttons()) {
        const QImage face = button->grab().toImage();
        int best = 0;
        for (int x = 11; x < 17; ++x) {
            int dark = 0;
            for (int y = 5; y < 17; ++y) dark += qGray(face.pixel(x, y)) < 100;
            best = std::max(best, dark);
        }
        EXPECT_GE(best, 10) << button->toolTip().toStdString();
    }

    // The painter itself: the auto figure's brackets at x + 2 and x + 18, the
    // stem at x + 14, and a style with flag bit 7 at x + 12, ending lower by
    // the stem adjustment / 8.
    auto paint = [](const TECDrumDescription* Style, bool Auto) {
        QImage image(26, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        TQtCanvas canvas(&image);
        DrumStyles::DrawDrumStyle(canvas, Style, Auto, TRect{0, 0, 26, 26}, false);
        return image;
    };
    auto column = [](const QImage& Image, int X, int From, int To) {
        int dark = 0;
        for (int y = From; y <= To; ++y) dark += qGray(Image.pixel(X, y)) < 100;
        return dark;
    };
    const QImage autoFace = paint(nullptr, true);
    EXPECT_EQ(column(autoFace, 2, 4, 19), 16);
    EXPECT_EQ(column(autoFace, 18, 4, 19), 16);
    EXPECT_GE(column(autoFace, 14, 4, 12), 9);
    TECDrumDescription left;
    left.Block[6] = 0x80;
    left.Block[2] = 24; // 3 pixels longer
    left.Block[4] = 102;
    const QImage leftFace = paint(&left, false);
    EXPECT_GE(column(leftFace, 12, 4, 19), 14);
    EXPECT_EQ(column(leftFace, 12, 21, 29), 0);
    ASSERT_TRUE(leftFace.save(CV_TEST_OUTPUT_DIR "/palettes/drum-style-left.png"));
    ASSERT_TRUE(autoFace.save(CV_TEST_OUTPUT_DIR "/palettes/choose-drum-auto.png"));
}

} // namespace

} // namespace DrumStylesTestCases
