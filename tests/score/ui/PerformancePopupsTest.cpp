// The effects and dynamics pop-ups: the tracks show the settings, each change
// goes to the settings once, "Default", the query answers, and pictures.

#include "controls/DockDrag.h"
#include "controls/ECImageTrack.h"
#include "controls/ECPageControl.h"
#include "score/model/ItemKinds.h"
#include "score/ui/Dynamics.h"
#include "score/ui/Effects.h"
#include "score/ui/TermList.h"
#include "score/ui/TermSettings.h"
#include "TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace PerformancePopupsTestCases {

namespace {

// Settings in memory that count the writes of changed values.
class TFakeSettings : public TPerformanceSettings {
public:
    // Values start at the defaults, so a test sets up only the ones it is about and Writes is
    // still 0 when a pop-up opens.
    TFakeSettings()
    {
        for (int i = 0; i < pfCount; ++i) Values[i] = PerformanceDefault(static_cast<TPerformanceSetting>(i));
    }
    int PerformanceValue(TPerformanceSetting Setting) const override { return Values[Setting]; }
    // An equal value returns before the counter, so Writes counts changes and not calls. The tests
    // of "Default" rely on this: a second click must leave the count as it was.
    void SetPerformanceValue(TPerformanceSetting Setting, int Value) override
    {
        if (Values[Setting] == Value) return;
        Values[Setting] = Value;
        ++Writes;
    }
    // Indexed by TPerformanceSetting. Tests assign to it directly to plant a starting value, even
    // a damaged one, without raising Writes.
    std::array<int, pfCount> Values{};
    int Writes = 0;
};

// Creates the directory on each call, because saving a picture does not create missing
// directories; an existing one is left as it is.
std::string Folder()
{
    const std::string folder = CV_TEST_OUTPUT_DIR "/score-ui";
    std::filesystem::create_directories(folder);
    return folder;
}

QString Text(QLabel* Label) { return Label->text(); }

// The planted values give answers that all differ from each other and from 64, so a code that
// reads the wrong setting shows up. Staccato and arpeggio both store 3, but the staccato answers
// 4.
TEST(PerformanceAnswer, EachCodeTakesItsSetting)
{
    TFakeSettings s;
    s.Values[pfStaccato] = 3;
    s.Values[pfPianoPianissimo] = 127;
    s.Values[pfPiano] = 50;
    s.Values[pfSForzando] = 99;
    s.Values[pfCrechendo] = 11;
    s.Values[pfDiminuendo] = 12;
    s.Values[pfAccentus] = 13;
    s.Values[pfBracket] = -7;
    s.Values[pfArpeggio] = 3;
    s.Values[pfFermata] = 2;
    s.Values[pfTremolo] = -9;
    // 64 is the answer wherever no setting applies: an unknown item type, a note, or a kind
    // outside the known ones. The dynamic kinds 13, 49 and 52 sit right beside the known 12, 50
    // and 51 to check those borders.
    const struct {
        int ItemType, Kind, Answer;
    } cases[] = {
        {ikStaccato, 0, 4},  {ikDynamic, 2, 127}, {ikDynamic, 0, 50},  {ikDynamic, 12, 99}, {ikDynamic, 13, 64},
        {ikDynamic, 49, 64}, {ikDynamic, 50, 11}, {ikDynamic, 51, 12}, {ikDynamic, 52, 64}, {ikDynamic, -1, 64},
        {ikAccent, 0, 13},   {ikAccent, 3, 13},   {ikAccent, 1, 64},   {ikSlur, 0, -7},     {ikSlur, 1, -7},
        {ikArpeggio, 5, 3},  {ikFermata, 0, 2},   {ikTremolo, 0, -9},  {ikTremolo, 2, -9},  {ikNote, 0, 64},
        {999, 0, 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PerformanceAnswer(s, c.ItemType, c.Kind), c.Answer) << c.ItemType << "/" << c.Kind;
    // Staccato below 2 answers 1; a damaged value never shifts past the integer.
    for (const auto& [staccato, answer] :
         std::initializer_list<std::pair<int, int>>{{1, 1}, {0, 1}, {-5, 1}, {2, 2}, {4, 8}, {40, 1 << 30}}) {
        // From 2 upwards the answer is 1 shifted left by the value less one: 4 gives 1 << 3 = 8.
        // For 40 the shift would be 39, so it is held at 30. This overwrites the planted 3, which
        // the table above needs, so it has to run after it.
        s.Values[pfStaccato] = staccato;
        EXPECT_EQ(PerformanceAnswer(s, ikStaccato, 0), answer) << staccato;
    }
}

TEST(EffectsPopup, TracksShowTheSettingsAndChangesGoToThem)
{
    TFakeSettings s;
    // The staccato track counts from 0 while its setting counts from 1, so 3 stands at position 2.
    // Arpeggio and fermata positions equal their settings.
    s.Values[pfStaccato] = 3;
    s.Values[pfArpeggio] = 0;
    s.Values[pfFermata] = 1;
    TFEffects popup(s);
    EXPECT_EQ(popup.windowTitle(), "Effects");
    EXPECT_EQ(popup.ITStaccato->Position(), 2);
    EXPECT_EQ(Text(popup.LStaccatoSize), "1/16");
    EXPECT_EQ(Text(popup.LArpeggioSize), "1");
    EXPECT_EQ(Text(popup.LFermataSize), "x 1.50");
    EXPECT_EQ(s.Writes, 0); // opening writes nothing

    // Member pointers let one loop drive all three tracks. The order of the rows matters: the last
    // row of each track leaves staccato 4, arpeggio 3 and fermata 3, which the count of writes
    // after "Default" builds on.
    const struct {
        TECImageTrack* TFEffects::*Track;
        int Position;
        TPerformanceSetting Setting;
        int Value;
        QLabel* TFEffects::*Label;
        const char* Shown;
    } cases[] = {
        {&TFEffects::ITStaccato, 0, pfStaccato, 1, &TFEffects::LStaccatoSize, "1/64"},
        {&TFEffects::ITStaccato, 3, pfStaccato, 4, &TFEffects::LStaccatoSize, "1/8"},
        {&TFEffects::ITArpeggio, 3, pfArpeggio, 3, &TFEffects::LArpeggioSize, "4"},
        {&TFEffects::ITFermata, 0, pfFermata, 0, &TFEffects::LFermataSize, "x 1.25"},
        {&TFEffects::ITFermata, 3, pfFermata, 3, &TFEffects::LFermataSize, "x 2.00"},
    };
    for (const auto& c : cases) {
        (popup.*c.Track)->SetPosition(c.Position);
        EXPECT_EQ(s.Values[c.Setting], c.Value) << c.Shown;
        EXPECT_EQ(Text(popup.*c.Label), c.Shown);
    }
    // Out of range positions stop at the ends.
    popup.ITStaccato->SetPosition(9);
    EXPECT_EQ(s.Values[pfStaccato], 4);

    const int before = s.Writes;
    // Only arpeggio (3 to 2) and fermata (3 to 1) change here, hence two writes.
    popup.BBDefaultClick();
    EXPECT_EQ(s.Values[pfStaccato], 4);
    EXPECT_EQ(s.Values[pfArpeggio], 2);
    EXPECT_EQ(s.Values[pfFermata], 1);
    EXPECT_EQ(s.Writes, before + 2); // the staccato was at its default already
    popup.BBDefaultClick();
    EXPECT_EQ(s.Writes, before + 2);
}

TEST(EffectsPopup, FermataTextUsesTheDecimalSeparator)
{
    // Each step adds a quarter to 1.25, so 1 gives 1.50 and 2 gives 1.75.
    EXPECT_EQ(TFEffects::FermataText(1), "x 1.50");
    EXPECT_EQ(TFEffects::FermataText(2), "x 1.75");
}

TEST(DynamicsPopup, LevelsStandLoudestAtTheTopAndAmountsAsStored)
{
    TFakeSettings s;
    // A level track runs upside down, its position being 127 less the setting: 40 stands at 87.
    // The amounts below, such as the tremolo's -20, are shown unchanged.
    s.Values[pfPianoPianissimo] = 40;
    s.Values[pfBracket] = 20; // damaged: no bracket makes a note louder
    TFDynamics popup(s, nullptr);
    EXPECT_EQ(popup.windowTitle(), "Dynamic");
    EXPECT_EQ(popup.LevelTracks[0]->Position(), 87);
    EXPECT_EQ(Text(popup.LevelLabels[0]), "40");
    EXPECT_EQ(popup.LevelTracks[12]->Position(), 127 - 74); // extra forzato
    EXPECT_EQ(popup.ITTremolo->Position(), -20);
    EXPECT_EQ(popup.ITBracket->Max(), 0);
    // The stored 20 is shown as 0, the track's maximum, yet opening must not write the corrected
    // value back; the check of Writes covers that.
    EXPECT_EQ(popup.ITBracket->Position(), 0);
    EXPECT_EQ(s.Writes, 0);

    popup.LevelTracks[0]->SetPosition(0);
    EXPECT_EQ(s.Values[pfPianoPianissimo], 127);
    EXPECT_EQ(PerformanceAnswer(s, ikDynamic, 2), 127);
    EXPECT_EQ(Text(popup.LevelLabels[0]), "127");
    popup.ITBracket->SetPosition(50);
    EXPECT_EQ(popup.ITBracket->Position(), 0);
    popup.ITBracket->SetPosition(-64);
    EXPECT_EQ(s.Values[pfBracket], -64);
    EXPECT_EQ(Text(popup.LBracket), "-64");
    popup.ITTremolo->SetPosition(63);
    EXPECT_EQ(s.Values[pfTremolo], 63);
    EXPECT_EQ(Text(popup.LTremolo), "63");
    popup.ITAccentus->SetPosition(5);
    EXPECT_EQ(Text(popup.LVAccentus), "5");

    popup.BBDefaultClick();
    // The range relies on the enum's order: the effects' settings must stay at or before
    // pfFermata, and those of this pop-up after it.
    for (int i = pfFermata + 1; i < pfCount; ++i) // the effects are not on this pop-up
        EXPECT_EQ(s.Values[i], PerformanceDefault(static_cast<TPerformanceSetting>(i))) << i;
    const int writes = s.Writes;
    popup.BBDefaultClick();
    EXPECT_EQ(s.Writes, writes);
}

TEST(DynamicsPopup, EveryTrackWritesItsOwnSetting)
{
    TFakeSettings s;
    TFDynamics popup(s, nullptr);
    for (int i = 0; i < TFDynamics::LevelCount; ++i) {
        // Position i + 1 gives 127 - (i + 1), so the first level becomes 126 and the last, at
        // index 12, becomes 114.
        popup.LevelTracks[i]->SetPosition(i + 1);
        EXPECT_EQ(s.Values[TFDynamics::LevelSetting(i)], 126 - i) << i;
    }
    // Thirteen tracks, thirteen settings.
    std::array<bool, pfCount> seen{};
    // The loop above checks each track right after its move and would miss two tracks sharing a
    // setting. Here a shared setting would leave another one unseen.
    for (int i = 0; i < TFDynamics::LevelCount; ++i) seen[TFDynamics::LevelSetting(i)] = true;
    for (int i = pfPianoPianissimo; i <= pfSForzando; ++i) EXPECT_TRUE(seen[i]) << i;
}

TEST(DynamicsPopup, ShowingDocksTheDynamicTermsAsASecondPage)
{
    const std::string file = Folder() + "/dynamics-terms.ini";
    // The terms are written to this file when the pop-up closes, so one left by an earlier run is
    // removed first.
    std::filesystem::remove(file);
    TECTermList terms(file);
    // Only "cresc." and "mf" have 1 as their first number, and the page is expected to show just
    // these two as rows. "rit." must still be in the file afterwards.
    terms.Add({"cresc.", 1, 1, 10, ""});
    terms.Add({"rit.", 2, 0, -20, ""});
    terms.Add({"mf", 1, 0, 70, ""});
    TFakeSettings s;
    // On the heap because closing frees it; the pointer must not be used after close(). The
    // settings and the term list are declared earlier and outlive it.
    auto* popup = new TFDynamics(s, &terms);
    popup->show();
    QApplication::processEvents();
    ASSERT_NE(popup->TermSettings(), nullptr);
    EXPECT_EQ(popup->PCDynamics->GetPageCount(), 2);
    EXPECT_EQ(popup->PCDynamics->ActivePage(), popup->TSSymbols);
    TECTabSheet* page = popup->PCDynamics->GetPage(1);
    EXPECT_EQ(page->Caption(), "Expressions");
    // A Windows colour with red in the low byte: red 210, green 216, blue 238.
    EXPECT_EQ(page->Brush().Color, 210 | (216 << 8) | (238 << 16));
    EXPECT_EQ(popup->TermSettings()->Rows().size(), 2u);
    EXPECT_TRUE(popup->PCDynamics->DockSite());
    EXPECT_EQ(DragKind(popup->TermSettings()), dkDock);

    ASSERT_TRUE(popup->grab().save(QString::fromStdString(Folder() + "/dynamics.png")));
    popup->PCDynamics->SetActivePage(page);
    QApplication::processEvents();
    ASSERT_TRUE(popup->grab().save(QString::fromStdString(Folder() + "/dynamics-expressions.png")));
    QImage picture = popup->grab().toImage();
    EXPECT_GT(picture.width(), 300);

    // Row 0 is "cresc.", whose second value goes from 10 to -5 while the first stays 1.
    popup->TermSettings()->Rows()[0].Track->SetPosition(-5);
    popup->close(); // freed, and the terms written
    QApplication::processEvents();
    // A second list reads the file afresh, so the checks prove what was saved and not what the
    // first list still holds in memory.
    TECTermList back(file);
    back.LoadTerms();
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Items(0).Value1, 1);
    EXPECT_EQ(back.Items(0).Value2, -5);
}

TEST(PerformancePopups, Pictures)
{
    TFakeSettings s;
    s.Values[pfStaccato] = 3;
    TFEffects effects(s);
    effects.show();
    QApplication::processEvents();
    const QImage picture = effects.grab().toImage();
    ASSERT_TRUE(picture.save(QString::fromStdString(Folder() + "/effects.png")));
    // The thumbs stand where the settings put them: the staccato's at two thirds.
    const TRect thumb = effects.ITStaccato->ThumbRect();
    // The thumb's centre travels the width less 6 pixels at either end, in three steps. At a width
    // of 132 a step is 40, so position 2 is expected at 6 + 80 = 86. The tolerance of 2 covers the
    // pixels lost in the integer division.
    const int third = (effects.ITStaccato->width() - 12) / 3;
    EXPECT_NEAR(thumb.Left + thumb.Width() / 2, 6 + 2 * third, 2);
}

} // namespace

} // namespace PerformancePopupsTestCases
