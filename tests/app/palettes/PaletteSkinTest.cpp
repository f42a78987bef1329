// The palettes' floating forms: the tool-window skin, whose second caption
// button docks the palette again, and the main window's hook after docking.
#include "PaletteTestSupport.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECPageControl.h"
#include "controls/QtColor.h"
#include "palettes/Palette.h"
#include "platform/IniFile.h"
#include "services/ProgramSettings.h"

#include <QImage>
#include <QVBoxLayout>

#include <string>

using namespace PaletteTest;

namespace PaletteSkinTestCases {

namespace {

using P = TFProgramModule::TPalette;

// A palette made as every palette makes itself: its controls on "PClient",
// then the creation's bounds step.
class TCountingPalette : public TFPalette {
public:
    explicit TCountingPalette(QWidget* AParent) : TFPalette("FCounting", "Counting", "", AParent)
    {
        setWindowTitle("Counting");
        setWindowFlag(Qt::Tool);
        resize(200, 60);
        PClient = new QWidget(this);
        PClient->setObjectName("PClient");
        ReadBounds();
    }
    void UpdateAttached() override { ++Updates; }
    QWidget* PClient;
    int Updates = 0;
};

class PaletteSkin : public TPaletteFixture {
protected:
    // A left click in the middle of caption button Index of a floating form.
    static void ClickCaptionButton(TFPalette& Form, int Index)
    {
        TECFormDesigner* skin = Form.Designer();
        ASSERT_NE(skin, nullptr);
        TECFormButton* button = skin->Buttons().Items(Index);
        ASSERT_TRUE(button->IsShown(TWindowState::wsNormal));
        const TRect r =
            button->ButtonRect({0, 0, Form.width(), skin->CaptionSetting().Height()}, TWindowState::wsNormal);
        const QPointF at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, Form.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Form.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&Form, &press);
        QApplication::sendEvent(&Form, &release);
    }
    std::string AttachedKey(P Palette)
    {
        return ProgramSettings()->ReadString("FProgramModule",
                                             std::string(TFProgramModule::PaletteName(Palette)) + "Attached", "?");
    }
};

TEST_F(PaletteSkin, EveryFloatingPaletteWearsTheToolSkinAndItsSecondButtonDocksIt)
{
    Main->resize(1000, 700);
    Main->show();
    int palettes = 0;
    for (int p = 0; p < TFProgramModule::tpCount; ++p) {
        const auto palette = static_cast<P>(p);
        TFPalette* form = Main->Palettes[static_cast<size_t>(p)];
        if (!form) continue;
        ++palettes;
        SCOPED_TRACE(TFProgramModule::PaletteName(palette));
        const bool wasAttached = Main->Attached(palette);
        TECFormDesigner* skin = form->Designer();
        ASSERT_NE(skin, nullptr);
        EXPECT_TRUE(skin->Active());
        EXPECT_EQ(skin->CaptionSetting().Height(), 17);
        EXPECT_EQ(skin->CaptionSetting().Color(), clBlack);
        ASSERT_EQ(skin->Buttons().Count(), 2);
        EXPECT_EQ(skin->Buttons().Items(1)->Style(), bsCustom);
        EXPECT_EQ(form->palette().color(QPalette::Window), ToQColor(15855340));

        // Floating: the skinned window holds the palette's controls inside its frame.
        // (Playing and Recording start floating and hidden: shown as by their tool-bar buttons.)
        Main->SetAttached(palette, false);
        if (!wasAttached) form->show();
        QApplication::processEvents();
        QWidget* client = form->findChild<QWidget*>("PClient");
        ASSERT_NE(client, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(skin->IsSkinned());
        EXPECT_EQ(client->parentWidget(), form);
        EXPECT_EQ(client->geometry(), form->contentsRect());
        EXPECT_EQ(client->y(), 17);
        if (wasAttached) EXPECT_EQ(AttachedKey(palette), "0");

        // The second caption button docks it through its attach setter.
        ClickCaptionButton(*form, 1);
        EXPECT_TRUE(Main->Attached(palette));
        EXPECT_EQ(AttachedKey(palette), "1");
        EXPECT_EQ(client->parentWidget()->window(), Main.get());
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(Main->PCTools->ActivePage(), Main->ToolSheets[static_cast<size_t>(p)]);
        if (!wasAttached) Main->SetAttached(palette, false);
    }
    EXPECT_GE(palettes, 6); // Notes, Symbols, Chords, Design, Piano, Keyboard and those added since
}

TEST_F(PaletteSkin, TheFloatingNotesPaletteShowsTheSkinnedCaption)
{
    Main->resize(1000, 700);
    Main->show();
    TFNotes& notes = Notes();
    Main->SetNotesAttached(false);
    QApplication::processEvents();
    const QImage image = notes.grab().toImage();
    EXPECT_TRUE(
        image.save(QString::fromStdString((DialogTest::OutputFolder() / "notes-palette-skinned.png").string())));
    // The dark caption band 17 pixels high with the caption in white; the palette's controls below it.
    int dark = 0, white = 0;
    for (int y = 1; y < 16; ++y)
        for (int x = 0; x < image.width() - 40; ++x) {
            const int grey = qGray(image.pixel(x, y));
            dark += grey < 130;
            white += grey > 200;
        }
    const int band = 15 * (image.width() - 40);
    EXPECT_GT(dark, band * 9 / 10);
    EXPECT_GT(white, 20);
    int light = 0;
    for (int x = 0; x < image.width(); ++x) light += qGray(image.pixel(x, 17)) > 150;
    EXPECT_GT(light, image.width() / 2);
    EXPECT_EQ(notes.PClient->mapTo(&notes, QPoint(0, 0)), QPoint(notes.contentsMargins().left(), 17));
    Main->SetNotesAttached(true);
}

TEST_F(PaletteSkin, APaletteMadeLikeTheOthersGetsTheSkinAndTheDockingHook)
{
    // A slot no palette fills yet.
    int slot = -1;
    for (int p = TFProgramModule::tpCount - 1; p >= 0 && slot < 0; --p)
        if (!Main->Palettes[static_cast<size_t>(p)] && !Main->PaletteForm(static_cast<P>(p))) slot = p;
    if (slot < 0) GTEST_SKIP() << "every palette exists";
    const auto palette = static_cast<P>(slot);
    auto* form = new TCountingPalette(Main.get());
    ASSERT_NE(form->Designer(), nullptr);
    EXPECT_EQ(form->layout()->indexOf(form->PClient), 0);
    form->SetSheet(Main->ToolSheets[static_cast<size_t>(slot)]);
    Main->Palettes[static_cast<size_t>(slot)] = form;
    Main->SetPaletteForm(palette, form, {});
    Main->SetAttached(palette, true);
    const int before = form->Updates;
    Main->SetAttached(palette, false);
    EXPECT_EQ(form->Updates, before + 1);
    EXPECT_TRUE(form->isVisible());
    ClickCaptionButton(*form, 1);
    EXPECT_TRUE(Main->Attached(palette));
    EXPECT_EQ(form->Updates, before + 2);
    // Its controls back on the form before it goes.
    Main->SetAttached(palette, false);
    Main->Palettes[static_cast<size_t>(slot)] = nullptr;
    Main->SetPaletteForm(palette, nullptr, {});
    delete form;
}

} // namespace

} // namespace PaletteSkinTestCases
