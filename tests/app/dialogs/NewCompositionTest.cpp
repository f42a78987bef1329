#include "DialogFixture.h"

#include "../shell/ModalAnswer.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "controls/SpeedButton.h"
#include "dialogs/NewComposition.h"
#include "libraries/Template.h"
#include "platform/Bytes.h"
#include "platform/Stream.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Text.h"
#include "score/model/Page.h"
#include "score/model/Voice.h"
#include "services/BrevantInterface.h"
#include "services/MessageBlock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>

using namespace DialogTest;

namespace NewCompositionTestCases {

namespace {

class NewScore : public TDialogFixture {
protected:
    std::unique_ptr<TFNewComposition> Open()
    {
        auto d = std::make_unique<TFNewComposition>();
        d->AskReplace = [this](const std::string&, const std::string& Text) {
            Asked = Text;
            return Replace;
        };
        d->AskTemplateName = [this](std::string& Name) {
            Name = TypedName;
            return true;
        };
        return d;
    }
    std::vector<uint8_t> FileBytes(const std::filesystem::path& Path)
    {
        std::ifstream in(Path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void WriteFile(const std::filesystem::path& Path, const std::vector<uint8_t>& Bytes)
    {
        std::filesystem::create_directories(Path.parent_path());
        std::ofstream out(Path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    }

    std::string Asked;
    bool Replace = false;
    std::string TypedName = "Mine";
};

TCvPiece& SectionOf(TFNewComposition& D) { return *D.Section(); }

// The default score as a template: header, no title or author, one part of one
// staff, and the 22 settings fields.
std::vector<uint8_t> DefaultTemplate()
{
    TMemoryStream s;
    s.WriteU8(252);
    s.WriteU16(21);
    for (char c : std::string("Brevant template file")) s.WriteU8(static_cast<uint8_t>(c));
    s.WriteU16(1027);
    s.WriteU16(25);
    s.WriteU16(0);
    s.WriteU16(0);
    s.WriteU16(1);                                      // parts
    s.WriteU16(6);                                      // part fields
    s.WriteU16(0);                                      // name
    s.WriteU16(0);                                      // brief name
    s.WriteU8(0);                                       // timbre
    s.WriteU8(0);                                       // key
    s.WriteU16(1);                                      // staves
    s.WriteU16(4);                                      // staff fields
    s.WriteU8(1);                                       // clef
    s.WriteU16(1);                                      // voices
    s.WriteU16(5);                                      // lines
    s.WriteU8(0);                                       // tablature
    s.WriteU16(0);                                      // accolades
    for (int v : {60, 4, 1}) s.WriteI32(v);             // tempo, numerator, size entry "4"
    s.WriteU8(0);                                       // upbeat
    for (int v : {0, 1, 12, 100, 12, 2}) s.WriteI32(v); // upbeat notes, size, interval, scale, spacing, join
    s.WriteU8(1);
    s.WriteU8(1);
    for (int v : {9, 10, 10, 10, 10, 210, 297}) s.WriteI32(v); // A4, margins, width, length
    s.WriteU8(1);                                              // portrait
    s.WriteI32(0);                                             // millimetres
    s.WriteU8(0);                                              // part names
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

TEST_F(NewScore, AFirstStartGivesTheDefaultScoreAndItsTemplateBytes)
{
    auto d = Open();
    TCvPiece& piece = SectionOf(*d);
    TCvPage& page = *d->CvSimple.Page();
    ASSERT_EQ(piece.PartCount(), 1);
    TCvPart& part = *piece.GetPart(0);
    ASSERT_EQ(part.StaffCount(), 1);
    EXPECT_EQ(part.GetStaff(0)->VoiceCount(), 1);
    EXPECT_EQ(part.GetStaff(0)->LineCount(), 5);
    EXPECT_EQ(TFSectionForm::StaffClef(part.GetStaff(0)), 1);
    EXPECT_EQ(ItemsOf(piece.GetColumn(0), ikTimeSignature)[0]->GetU16(MarkBlock::Length), 1028);
    EXPECT_EQ(piece.Tempo(), 60);
    EXPECT_EQ(piece.Pickup(), 4);
    EXPECT_EQ(page.PaperSize(), A4);
    EXPECT_EQ(page.Orientation(), poPortrait);
    EXPECT_DOUBLE_EQ(page.GetDimension(TCvPage::diLeftMargin), 10);
    EXPECT_DOUBLE_EQ(page.GetDimension(TCvPage::diInterval), 12);
    EXPECT_EQ(d->CvSimple.AutoJoin(), 2);
    EXPECT_EQ(d->CvSimple.HorzAlign(), 1);
    EXPECT_EQ(d->CvSimple.VertAlign(), 1);
    EXPECT_TRUE(d->RBEvenly->isChecked());
    EXPECT_EQ(d->CvSimple.Align(), 12);
    EXPECT_EQ(d->EWidthPaper->text(), "210.0mm");
    EXPECT_FALSE(d->EWidthPaper->isEnabledTo(d->TSPage));
    // Saved as a template, the default score gives these bytes.
    d->SaveTemplateAs();
    EXPECT_EQ(FileBytes(Templates() / "Mine.ctf"), DefaultTemplate());
    EXPECT_EQ(d->CBTemplates->currentText(), "Mine");
    EXPECT_FALSE(std::filesystem::exists(Templates() / "Mine.tmp"));
}

TEST_F(NewScore, CancelKeepsPartZerosLayoutForTheNextWizard)
{
    {
        auto d = Open();
        d->SelectNode(SectionOf(*d).GetPart(0)->GetStaff(0)->TreeNode);
        d->AddSelected();
        d->SelectNode(SectionOf(*d).GetPart(0)->TreeNode);
        d->AddSelected();
        d->AddSelected();
        d->reject();
    }
    EXPECT_EQ(Ini().ReadInteger("FNewComposition", "PartCount", 0), 3);
    for (const char* key : {"StaffCount0", "StaffCount1", "StaffCount2"})
        EXPECT_TRUE(Ini().ValueExists("FNewComposition", key)) << key;
    auto d = Open();
    ASSERT_EQ(SectionOf(*d).PartCount(), 1);
    TCvPart& part = *SectionOf(*d).GetPart(0);
    EXPECT_EQ(part.StaffCount(), 2);
    EXPECT_EQ(ItemsOf(part.GetMeasure(0), ikAccolade).size(), 1u);
    // While a lesson plays the wizard starts from the default.
    d.reset();
    BrevantInterface::SetLessonRunning(true);
    auto lesson = Open();
    BrevantInterface::SetLessonRunning(false);
    EXPECT_EQ(SectionOf(*lesson).GetPart(0)->StaffCount(), 1);
}

// The wizard's Add stops at a staff of 16 voices, and the next wizard opens
// that staff with its 16 voices.
TEST_F(NewScore, SixteenVoicesStopAddAndOpenAgainAsSixteen)
{
    {
        auto d = Open();
        TCvStaff& staff = *SectionOf(*d).GetPart(0)->GetStaff(0);
        d->SelectNode(staff.GetVoice(0)->TreeNode);
        for (int v = 1; v < 16; ++v) {
            ASSERT_TRUE(d->SBAdd->isEnabled()) << v;
            d->AddSelected();
        }
        ASSERT_EQ(staff.VoiceCount(), 16);
        EXPECT_FALSE(d->SBAdd->isEnabled());
        d->AddSelected();
        EXPECT_EQ(staff.VoiceCount(), 16);
        d->reject();
    }
    EXPECT_EQ(Ini().ReadInteger("FNewComposition", "VoiceCount00", 0), 16);
    auto d = Open();
    EXPECT_EQ(SectionOf(*d).GetPart(0)->GetStaff(0)->VoiceCount(), 16);
}

TEST_F(NewScore, TitleAndAuthorStandAtTheTopMarginAndOkAddsThePageNumber)
{
    auto d = Open();
    d->MTitle->setPlainText("Sonata\nin C");
    d->MAuthor->setPlainText("Composer");
    TCvPage& page = *d->CvSimple.Page();
    page.PushMetrix(rmPixels);
    const int top = static_cast<int>(std::lround(page.GetDimension(TCvPage::diTopMargin)));
    const int right =
        static_cast<int>(std::lround(page.GetDimension(TCvPage::diWidth) - page.GetDimension(TCvPage::diRightMargin)));
    const long width = std::lround(page.GetDimension(TCvPage::diWidth));
    const long bottom = std::lround(page.GetDimension(TCvPage::diHeight) - page.GetDimension(TCvPage::diBottomMargin));
    page.PopMetrix();
    std::vector<TCvItem*> texts = ItemsOf(&d->CvSimple, ikText);
    ASSERT_EQ(texts.size(), 2u);
    auto* title = static_cast<TCvText*>(texts[0]);
    auto* author = static_cast<TCvText*>(texts[1]);
    EXPECT_EQ(title->Lines(), (std::vector<std::string>{"Sonata", "in C"}));
    EXPECT_EQ(title->GetI16(TextBlock::Y), top * 8);
    EXPECT_EQ(title->GetU8(TextBlock::Flags), 16);
    EXPECT_EQ(title->GetU8(TextBlock::FontSize), 12);
    EXPECT_EQ(author->GetI16(TextBlock::Y), (top + 20) * 8);
    EXPECT_LT(author->GetI16(TextBlock::X), right * 8);
    EXPECT_GT(author->GetI16(TextBlock::X), (right - 200) * 8);
    d->SetBook(true);
    d->AddSelected();
    d->BBOkClick();
    EXPECT_EQ(d->CvSimple.MinPageCount(), 0);
    std::vector<TCvItem*> marks = ItemsOf(&d->CvSimple, ikPageMark);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->GetI16(PageMarkBlock::Y), bottom * 8 - 96);
    // The layout centres the field on the place it was given.
    EXPECT_NEAR(marks[0]->GetI16(PageMarkBlock::X), width * 8 / 2 - 36, 64);
    for (TCvPart* part : SectionOf(*d).Parts()) EXPECT_EQ(ItemsOf(part, ikText).size(), 2u);
    // The document's copy takes everything.
    TCvScore copy;
    copy.Assign(d->CvSimple);
    EXPECT_EQ(copy.GetPiece(0)->PartCount(), 2);
    EXPECT_EQ(ItemsOf(&copy, ikText).size(), 2u);
}

TEST_F(NewScore, PageValuesTheirTextsAndUnits)
{
    auto d = Open();
    struct {
        const char* Text;
        std::optional<double> Value;
    } parsed[] = {{"25", 25.0}, {"12.5mm", 12.5}, {"", 0.0}, {"mm", 0.0}, {"1.2.3", std::nullopt}};
    for (const auto& c : parsed) EXPECT_EQ(TFNewComposition::ParsePageValue(c.Text), c.Value) << c.Text;
    d->SetMetric(1);
    EXPECT_EQ(d->EWidthPaper->text(), "8.268in");
    d->SetMetric(2);
    EXPECT_EQ(d->EWidthPaper->text().toStdString(),
              std::to_string(std::lround(d->CvSimple.Page()->GetDimension(TCvPage::diWidth))) + "p");
    d->SetMetric(0);
    d->ELeftMargin->setText("10.4");
    d->UDLeftMargin->Click(TUpDown::btNext);
    EXPECT_EQ(d->ELeftMargin->text(), "11.4mm");
    EXPECT_NEAR(d->CvSimple.Page()->GetDimension(TCvPage::diLeftMargin), 11.4, 1e-9);
    d->ELeftMargin->setText("1.2.3"); // no number: the page keeps its value
    EXPECT_NEAR(d->CvSimple.Page()->GetDimension(TCvPage::diLeftMargin), 11.4, 1e-9);
    d->RBLandscape->setChecked(true);
    d->ApplyOrientation();
    EXPECT_EQ(d->EWidthPaper->text(), "297.0mm");
    EXPECT_EQ(d->ELengthPaper->text(), "210.0mm");
    EXPECT_FALSE(d->EWidthPaper->isEnabledTo(d->TSPage));
    d->SetPaperSize(27);
    EXPECT_TRUE(d->EWidthPaper->isEnabledTo(d->TSPage));
    EXPECT_EQ(d->EWidthPaper->text(), "297.0mm");
    // A restored margin of 12.26 mm reaches the page through its text form.
    d.reset();
    Ini().WriteFloat("FNewComposition", "LeftMargin", 12.26);
    auto restored = Open();
    EXPECT_NEAR(restored->CvSimple.Page()->GetDimension(TCvPage::diLeftMargin), 12.3, 1e-9);
}

// Under a comma locale a restored margin of 12.3 shows as "12,3mm", reaches
// the page whole and is written back as it was; a comma typed into the staff
// interval counts as the separator, as a point does.
TEST_F(NewScore, PageValuesKeepTheirFractionsUnderACommaLocale)
{
    TDefaultLocale german(QLocale(QLocale::German));
    Ini().WriteFloat("FNewComposition", "LeftMargin", 12.3);
    {
        auto d = Open();
        EXPECT_EQ(d->ELeftMargin->text(), "12,3mm");
        EXPECT_DOUBLE_EQ(d->CvSimple.Page()->GetDimension(TCvPage::diLeftMargin), 12.3);
        EXPECT_EQ(TFNewComposition::ParsePageValue("12,5mm"), 12.5);
        EXPECT_EQ(TFNewComposition::ParsePageValue("12.5mm"), 12.5);
        d->EInterval->clear();
        EXPECT_EQ(TypeKeys(d->EInterval, "7,5x"), "7,5");
        EXPECT_DOUBLE_EQ(d->CvSimple.Page()->GetDimension(TCvPage::diInterval), 7.5);
        d->BBOkClick();
    }
    EXPECT_DOUBLE_EQ(Ini().ReadFloat("FNewComposition", "LeftMargin", 0), 12.3);
    EXPECT_DOUBLE_EQ(Ini().ReadFloat("FNewComposition", "Interval", 0), 7.5);
    auto again = Open();
    EXPECT_DOUBLE_EQ(again->CvSimple.Page()->GetDimension(TCvPage::diLeftMargin), 12.3);
}

// The saved keys keep a part's layout but not its instrument and channel: a
// percussion clef, which needs its percussion part, gives the restored part
// its own clef; every other clef comes back with the layout it was saved in.
TEST_F(NewScore, APercussionClefComesBackOnlyWithItsPart)
{
    struct {
        const char* Name;
        std::vector<std::pair<const char*, int>> Keys;
        std::vector<int> Clefs;
    } cases[] = {
        {"a percussion clef alone", {{"Clef00", 14}}, {1}},
        {"a percussion clef with its staff", {{"PartCount", 1}, {"StaffCount0", 1}, {"Clef00", 15}}, {1}},
        {"a bass clef", {{"PartCount", 1}, {"StaffCount0", 1}, {"Clef00", 2}}, {2}},
        {"two staves", {{"StaffCount0", 2}, {"Clef00", 2}, {"Clef01", 14}}, {2, 1}},
        {"a tablature", {{"StaffCount0", 1}, {"Clef00", 13}, {"Tab00", 1}, {"LineCount00", 6}}, {13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Ini().EraseSection("FNewComposition");
        for (const auto& [key, value] : c.Keys) Ini().WriteInteger("FNewComposition", key, value);
        auto d = Open();
        TCvPart& part = *SectionOf(*d).GetPart(0);
        std::vector<int> clefs;
        for (TCvStaff* staff : part.Staves()) clefs.push_back(TFSectionForm::StaffClef(staff));
        EXPECT_EQ(clefs, c.Clefs);
        EXPECT_NE(part.Channel(), 9);
    }
    // The road a user takes: the percussion clef chosen in one wizard, a bass
    // clef in the next.
    Ini().EraseSection("FNewComposition");
    for (const auto& [chosen, next] : {std::pair{14, 1}, std::pair{2, 2}}) {
        {
            auto d = Open();
            TCvStaff& staff = *SectionOf(*d).GetPart(0)->GetStaff(0);
            d->SelectNode(staff.TreeNode);
            d->ClefChosen(static_cast<uint8_t>(chosen));
            EXPECT_EQ(TFSectionForm::StaffClef(&staff), chosen);
            d->BBOkClick();
        }
        EXPECT_EQ(Ini().ReadInteger("FNewComposition", "Clef00", 0), chosen);
        auto d = Open();
        EXPECT_EQ(TFSectionForm::StaffClef(SectionOf(*d).GetPart(0)->GetStaff(0)), next) << chosen;
        EXPECT_NE(SectionOf(*d).GetPart(0)->Channel(), 9) << chosen;
    }
}

TEST_F(NewScore, SpacingAndJoinCodesComeBackAsTheyWereSaved)
{
    struct {
        int Code;
        bool Evenly, Proportional, Position;
        int Applied; // the code the controls give back
    } cases[] = {
        {10, true, false, false, 10}, {49, true, false, false, 49},   {50, false, true, false, 50},
        {89, false, true, false, 89}, {103, false, false, true, 103}, {100, false, false, true, 101},
    };
    for (const auto& c : cases) {
        Ini().WriteInteger("FNewComposition", "NoteInterval", c.Code);
        auto d = Open();
        EXPECT_EQ(d->RBEvenly->isChecked(), c.Evenly) << c.Code;
        EXPECT_EQ(d->RBProportional->isChecked(), c.Proportional) << c.Code;
        EXPECT_EQ(d->RBPositional->isChecked(), c.Position) << c.Code;
        EXPECT_EQ(d->CvSimple.Align(), c.Applied) << c.Code;
    }
    // The evenly spaced interval stops at 39, so that it never reads back as proportional.
    auto d = Open();
    d->RBEvenly->setChecked(true);
    d->ApplySpacing();
    for (int i = 0; i < 50; ++i) d->UDNoteInterval->Click(TUpDown::btNext);
    EXPECT_EQ(d->CvSimple.Align(), 49);
    d->FJoinButtons->button(3)->setChecked(true);
    d->ApplyJoinStyle();
    d->UDUnionCount->SetPosition(4);
    d->UDUnionCount->Click(TUpDown::btNext);
    EXPECT_EQ(d->CvSimple.AutoJoin(), 6);
    d.reset();
    EXPECT_EQ(Ini().ReadInteger("FNewComposition", "NoteInterval", 0), 49);
    EXPECT_EQ(Ini().ReadInteger("FNewComposition", "AutoJoin", 0), 6);
    auto again = Open();
    EXPECT_TRUE(again->RBEvenly->isChecked());
    EXPECT_EQ(again->FJoinButtons->checkedId(), 3);
    EXPECT_EQ(again->UDUnionCount->Position(), 5);
}

// The General sheet takes the user's choices: the scale, the beaming, the
// spacing, and the measure count only while spacing by position.
TEST_F(NewScore, TheGeneralSheetTakesInput)
{
    auto d = Open();
    d->PCSheets->setCurrentWidget(d->TSGeneral);
    EXPECT_TRUE(d->TSGeneral->isEnabled());
    d->RBPositional->click();
    EXPECT_TRUE(d->UDMeasureCount->isEnabled());
    EXPECT_FALSE(d->UDNoteInterval->isEnabled());
    d->UDMeasureCount->Click(TUpDown::btNext);
    EXPECT_EQ(d->CvSimple.Align(), 100 + d->UDMeasureCount->Position());
    EXPECT_EQ(d->EMeasureCount->text(), QString::number(d->UDMeasureCount->Position()));
    d->RBProportional->click();
    EXPECT_FALSE(d->UDMeasureCount->isEnabled());
    EXPECT_EQ(d->CvSimple.Align(), 50 + d->UDNoteInterval->Position());
    d->TBScale->setValue(150);
    EXPECT_EQ(d->CvSimple.Scale(), 150);
    d->FJoinButtons->button(0)->click();
    EXPECT_EQ(d->CvSimple.AutoJoin(), 0);
    d->CBHorzAlign->click();
    EXPECT_EQ(d->CvSimple.HorzAlign(), d->CBHorzAlign->isChecked() ? 1 : 0);
}

// A template of three parts: two staves with percussion first, one
// percussion staff, a plain part with a tablature staff.
std::vector<uint8_t> PercussionTemplate()
{
    std::vector<uint8_t> bytes = DefaultTemplate();
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), 28);
    s.WriteU16(0);
    s.WriteU16(0);
    s.WriteU16(3);
    auto part = [&](std::initializer_list<std::pair<int, int>> Staves) { // clef, tablature
        s.WriteU16(6);
        s.WriteU16(0);
        s.WriteU16(0);
        s.WriteU8(33);
        s.WriteU8(2);
        s.WriteU16(static_cast<uint16_t>(Staves.size()));
        for (auto [clef, tab] : Staves) {
            s.WriteU16(4);
            s.WriteU8(static_cast<uint8_t>(clef));
            s.WriteU16(1);
            s.WriteU16(5);
            s.WriteU8(static_cast<uint8_t>(tab));
        }
        s.WriteU16(1);
        s.WriteU8(1);
        s.WriteU16(0);
    };
    part({{14, 0}, {2, 0}});
    part({{14, 0}});
    part({{1, 1}});
    // Fields 4 on, as the default's.
    const size_t settings = 28 + 4 + 2 + 20;
    s.WriteBuffer(bytes.data() + settings, static_cast<int64_t>(bytes.size() - settings));
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

TEST_F(NewScore, TemplatesLoadWithTheirChannelsAndBadOnesLeaveTheLastSettings)
{
    WriteFile(Templates() / "Drums.ctf", PercussionTemplate());
    std::vector<uint8_t> tones = DefaultTemplate();
    const std::string other = "Brevant tones  file01"; // another kind's header string, same length
    std::copy(other.begin(), other.end(), tones.begin() + 3);
    WriteFile(Templates() / "Tones.ctf", tones);
    std::vector<uint8_t> cut = PercussionTemplate();
    cut.resize(60);
    WriteFile(Templates() / "Cut.ctf", cut);
    auto d = Open();
    ASSERT_EQ(d->CBTemplates->count(), 4);
    d->CBTemplates->setCurrentIndex(d->CBTemplates->findText("Drums"));
    TCvPiece& piece = SectionOf(*d);
    ASSERT_EQ(piece.PartCount(), 3);
    EXPECT_EQ(piece.GetPart(0)->Channel(), 0);
    EXPECT_EQ(piece.GetPart(0)->GetStaff(0)->GetVoice(0)->Channel(), 9);
    EXPECT_EQ(piece.GetPart(0)->GetStaff(0)->GetVoice(0)->Instrument(), 33);
    EXPECT_EQ(piece.GetPart(1)->Channel(), 9);
    EXPECT_EQ(piece.GetPart(2)->Channel(), 1);
    EXPECT_TRUE(piece.GetPart(2)->GetStaff(0)->Tablature());
    EXPECT_EQ(TFSectionForm::KeyCode(piece.GetPart(0)), 2);
    EXPECT_EQ(ItemsOf(piece.GetPart(0)->GetMeasure(0), ikAccolade).size(), 1u);
    EXPECT_EQ(d->TVParts->topLevelItemCount(), 3);
    // The first entry changes nothing.
    d->CBTemplates->setCurrentIndex(0);
    EXPECT_EQ(SectionOf(*d).PartCount(), 3);
    for (const char* bad : {"Tones", "Cut"}) {
        d->CBTemplates->setCurrentIndex(d->CBTemplates->findText(bad));
        EXPECT_EQ(SectionOf(*d).PartCount(), 1) << bad;
        EXPECT_EQ(d->TVParts->topLevelItemCount(), 1) << bad;
    }
}

// The header with three fields, empty title and author, then one part whose
// record is Part (its field count first).
std::vector<uint8_t> OnePartTemplate(std::initializer_list<uint8_t> Part)
{
    std::vector<uint8_t> bytes = DefaultTemplate();
    bytes.resize(28);
    bytes[26] = 3;
    bytes.insert(bytes.end(), {0, 0, 0, 0, 1, 0});
    bytes.insert(bytes.end(), Part);
    return bytes;
}

TEST_F(NewScore, TemplateCountsBeyondWhatAStaffAddressesOrTheBytesHoldAreRefused)
{
    // Part fields 5: name, brief name, timbre, key, then the staves.
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Voices; // of the one staff read; 0: refused
    } cases[] = {
        // 49 bytes: 65535 voices of a staff; this froze the wizard.
        {"Voices65535", OnePartTemplate({5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 1, 0xFF, 0xFF}), 0},
        {"Voices17", OnePartTemplate({5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 1, 17, 0}), 0},
        {"Voices16", OnePartTemplate({5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 1, 16, 0}), 16},
        {"Staves17", OnePartTemplate({5, 0, 0, 0, 0, 0, 0, 0, 17, 0}), 0},
        {"StavesPastTheEnd", OnePartTemplate({5, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}), 0},
        {"Accolades", OnePartTemplate({6, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 1, 1, 0, 0xFF, 0xFF, 1, 1, 0}), 0},
    };
    for (const auto& c : cases) WriteFile(Templates() / (std::string(c.Name) + ".ctf"), c.Bytes);
    std::vector<uint8_t> parts = OnePartTemplate({});
    parts[parts.size() - 2] = 0xFF; // 65535 parts and no record
    parts[parts.size() - 1] = 0xFF;
    WriteFile(Templates() / "Parts.ctf", parts);
    auto d = Open();
    for (const auto& c : cases) {
        d->CBTemplates->setCurrentIndex(d->CBTemplates->findText(c.Name));
        TCvPiece& piece = SectionOf(*d);
        ASSERT_EQ(piece.PartCount(), 1) << c.Name;
        TCvPart& part = *piece.GetPart(0);
        ASSERT_EQ(part.StaffCount(), 1) << c.Name;
        // A refused template leaves the last settings: one staff of one voice.
        EXPECT_EQ(part.GetStaff(0)->VoiceCount(), c.Voices ? c.Voices : 1) << c.Name;
        EXPECT_EQ(part.VoiceCount(), part.GetStaff(0)->VoiceCount()) << c.Name;
        if (c.Voices) EXPECT_EQ(part.GetVoice(c.Voices - 1)->Number, c.Voices - 1) << c.Name;
        d->CBTemplates->setCurrentIndex(0);
    }
    d->CBTemplates->setCurrentIndex(d->CBTemplates->findText("Parts"));
    EXPECT_EQ(SectionOf(*d).PartCount(), 1);
}

// A template of one part with Staves staves of Voices voices each.
std::vector<uint8_t> ManyStavesTemplate(int Staves, int Voices)
{
    std::vector<uint8_t> bytes = DefaultTemplate();
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), 28);
    s.WriteU16(0);
    s.WriteU16(0);
    s.WriteU16(1);
    s.WriteU16(5);
    s.WriteU16(0);
    s.WriteU16(0);
    s.WriteU8(0);
    s.WriteU8(0);
    s.WriteU16(static_cast<uint16_t>(Staves));
    for (int j = 0; j < Staves; ++j) {
        s.WriteU16(2);
        s.WriteU8(1);
        s.WriteU16(static_cast<uint16_t>(Voices));
    }
    const size_t settings = 28 + 4 + 2 + 20;
    s.WriteBuffer(bytes.data() + settings, static_cast<int64_t>(bytes.size() - settings));
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

// A voice key holds 16 staves and 16 voices: a template with more is refused
// whole and leaves the last settings.
TEST_F(NewScore, TemplatesBeyondTheStaffAndVoiceLimitsAreRefused)
{
    WriteFile(Templates() / "Full.ctf", ManyStavesTemplate(16, 16));
    WriteFile(Templates() / "Staves.ctf", ManyStavesTemplate(17, 1));
    WriteFile(Templates() / "Voices.ctf", ManyStavesTemplate(2, 17));
    auto d = Open();
    d->CBTemplates->setCurrentIndex(d->CBTemplates->findText("Full"));
    ASSERT_EQ(SectionOf(*d).PartCount(), 1);
    ASSERT_EQ(SectionOf(*d).GetPart(0)->StaffCount(), 16);
    EXPECT_EQ(SectionOf(*d).GetPart(0)->GetStaff(15)->VoiceCount(), 16);
    for (const char* bad : {"Staves", "Voices"}) {
        d->CBTemplates->setCurrentIndex(0);
        d->CBTemplates->setCurrentIndex(d->CBTemplates->findText(bad));
        for (const TCvPart* part : SectionOf(*d).Parts()) {
            EXPECT_LE(part->StaffCount(), 16) << bad;
            for (const TCvStaff* staff : part->Staves()) EXPECT_LE(staff->VoiceCount(), 16) << bad;
        }
    }
}

// The default template with its page fields set: the staff interval, the
// margins (left, top, right, bottom) and the unit (0 mm, 2 pixels).
std::vector<uint8_t> PageTemplate(int Interval, std::array<int, 4> Margins, int Metric)
{
    std::vector<uint8_t> bytes = DefaultTemplate();
    auto put = [&](size_t FromEnd, int V) { Bytes::PutI32(&bytes[bytes.size() - FromEnd], V); };
    put(52, Interval);
    for (size_t k = 0; k < 4; ++k) put(30 - 4 * k, Margins[k]);
    put(5, Metric);
    return bytes;
}

// Spacing codes at the ends of their 32 bits take the nearest spacing the
// controls give.
TEST_F(NewScore, TemplateSpacingCodesOfAnyValueGiveASpacing)
{
    std::vector<uint8_t> low = DefaultTemplate(), high = DefaultTemplate();
    Bytes::PutI32(&low[low.size() - 44], INT32_MIN);
    Bytes::PutI32(&high[high.size() - 44], INT32_MAX);
    WriteFile(Templates() / "Low.ctf", low);
    WriteFile(Templates() / "High.ctf", high);
    auto d = Open();
    d->CBTemplates->setCurrentIndex(d->CBTemplates->findText("Low"));
    EXPECT_TRUE(d->RBEvenly->isChecked());
    EXPECT_EQ(d->CvSimple.Align(), 10);
    d->CBTemplates->setCurrentIndex(d->CBTemplates->findText("High"));
    EXPECT_TRUE(d->RBPositional->isChecked());
    EXPECT_EQ(d->CvSimple.Align(), 200);
}

// A page filled with empty measures whose last system does not fit ends the
// fill: the wizard's score keeps one page, as with the default template.
TEST_F(NewScore, ATemplatePageFilledToItsBottomStaysOnePage)
{
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"Default", DefaultTemplate()},
        {"Interval3mm", PageTemplate(3, {10, 10, 10, 10}, 0)},
        {"Interval4mm", PageTemplate(4, {10, 10, 10, 10}, 0)},
        // As a mutated template had it: 12 pixels, margins past the page.
        {"Pixels", PageTemplate(12, {67331436, 25, 65536, 6}, 2)},
    };
    for (const auto& c : cases) WriteFile(Templates() / (std::string(c.Name) + ".ctf"), c.Bytes);
    auto d = Open();
    for (const auto& c : cases) {
        d->CBTemplates->setCurrentIndex(0);
        d->CBTemplates->setCurrentIndex(d->CBTemplates->findText(c.Name));
        EXPECT_EQ(d->CvSimple.PageCount, 1) << c.Name;
        EXPECT_LT(SectionOf(*d).MeasureCount, 500) << c.Name;
    }
    // The margins were bounded to the unit's range as the page took them.
    EXPECT_EQ(d->UDLeftMargin->Position(), 10000);
    EXPECT_EQ(d->UDRightMargin->Position(), 10000);
    EXPECT_NEAR(d->CvSimple.Page()->GetDimension(TCvPage::diLeftMargin), 10000, 1e-6);
}

// A template name that is a path (a separator, "..") or only blanks is
// refused before anything is written; a folder that refuses the file is reported.
TEST_F(NewScore, TemplateNamesStayInTheTemplatesFolder)
{
    for (const char* name : {"../../x", "a/b", "..", "   ", "", "x\\y"})
        EXPECT_FALSE(TFNewComposition::IsTemplateName(name)) << name;
    for (const char* name : {"Mine", "Quartet 2", "a.b"}) EXPECT_TRUE(TFNewComposition::IsTemplateName(name)) << name;
    auto d = Open();
    TModalAnswers answers;
    std::vector<std::string> texts;
    for (int i = 0; i < 2; ++i)
        answers.Add([&](QWidget* box) {
            texts.push_back(static_cast<TFMessageBlock*>(box)->MMessageBlock->toPlainText().toStdString());
            static_cast<QDialog*>(box)->done(TFMessageBlock::mrOk);
        });
    TypedName = "../../Escaped";
    d->SaveTemplateAs();
    EXPECT_FALSE(std::filesystem::exists(FFolder / "Escaped.ctf"));
    EXPECT_FALSE(std::filesystem::exists(Templates().parent_path().parent_path() / "Escaped.ctf"));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("../../Escaped"), std::string::npos) << texts[0];
    // The Templates folder is a plain file: the save says why and the program goes on.
    std::filesystem::remove_all(Templates());
    std::filesystem::create_directories(Templates().parent_path());
    std::ofstream(Templates()) << "a file";
    TypedName = "Mine";
    EXPECT_NO_THROW(d->SaveTemplateAs());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find((Templates() / "Mine.ctf").string()), std::string::npos) << texts[1];
    std::filesystem::remove(Templates());
}

TEST_F(NewScore, SavingOverATemplateAsksFirst)
{
    auto d = Open();
    d->SaveTemplateAs();
    const std::vector<uint8_t> first = FileBytes(Templates() / "Mine.ctf");
    d->AddSelected();
    Replace = false;
    d->SaveTemplateAs();
    EXPECT_NE(Asked.find((Templates() / "Mine.ctf").string()), std::string::npos);
    EXPECT_EQ(FileBytes(Templates() / "Mine.ctf"), first);
    Replace = true;
    d->SaveTemplateAs();
    EXPECT_NE(FileBytes(Templates() / "Mine.ctf"), first);
    TypedName = "Other.txt";
    d->SaveTemplateAs();
    EXPECT_TRUE(std::filesystem::exists(Templates() / "Other.ctf"));
    EXPECT_EQ(d->CBTemplates->count(), 3);
    EXPECT_EQ(d->CBTemplates->currentIndex(), -1); // the typed name carried an extension
}

// The wizard opens in the loaded language and follows a change of it, every
// entry of its record reaching a control: its own sheets and the panels it
// shares with the part dialogs.
TEST_F(NewScore, ItsTextsStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    auto d = Open();
    const struct {
        const char* Code;
        const char* Title;
        const char* PageTab;
        const char* Custom;
        const char* Add;
        const char* Left;
    } cases[] = {{"DEU", "Neue Komposition", "Seite", "Eigene Teilung", "Hinzuf\u00fcgen", "Links"},
                 {"FRA", "Nouvelle composition", "Page", "Division personnalis\u00e9e", "Ajouter", "Gauche"},
                 {"RUS", "\u041d\u043e\u0432\u0430\u044f \u043a\u043e\u043c\u043f\u043e\u0437\u0438\u0446\u0438\u044f",
                  "\u0421\u0442\u0440\u0430\u043d\u0438\u0446\u0430",
                  "\u0421\u0432\u043e\u0451 \u0434\u0435\u043b\u0435\u043d\u0438\u0435",
                  "\u0414\u043e\u0431\u0430\u0432\u0438\u0442\u044c", "\u0421\u043b\u0435\u0432\u0430"},
                 {"ENU", "New composition", "Page", "Custom division", "Add", "Left"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        engine.LoadLanguage(c.Code);
        const std::optional<TLanguageRecord> record = engine.FindFormRecord("FNewComposition");
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->Entries().size(), 65u);
        EXPECT_TRUE(d->FLanguage->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(d->windowTitle().toStdString(), c.Title);
        auto* sheets = d->findChild<QTabWidget*>("PCSheets");
        ASSERT_NE(sheets, nullptr);
        EXPECT_EQ(sheets->tabText(2).toStdString(), c.PageTab);
        EXPECT_EQ(d->findChild<QRadioButton*>("RBJoinCustom")->text().toStdString(), c.Custom);
        EXPECT_EQ(d->findChild<QPushButton*>("SBAdd")->text().toStdString(), c.Add);
        EXPECT_EQ(d->findChild<QLabel*>("LLeftMargin")->text().toStdString(), c.Left);
    }
    // A wizard opened in a language starts in it.
    engine.LoadLanguage("ITA");
    auto later = Open();
    EXPECT_EQ(later->windowTitle().toStdString(), "Nuova composizione");
    EXPECT_EQ(later->findChild<QLabel*>("LLeftMargin")->text().toStdString(), "Sinistro");
}

TEST_F(NewScore, PicturesOfTheThreeSheets)
{
    auto d = Open();
    d->MTitle->setPlainText("Sonata");
    d->MAuthor->setPlainText("Composer");
    const char* names[] = {"new-score-data.png", "new-score-general.png", "new-score-page.png"};
    for (int i = 0; i < 3; ++i) {
        d->PCSheets->setCurrentIndex(i);
        EXPECT_TRUE(SavePicture(*d, names[i])) << names[i];
    }
}

} // namespace

} // namespace NewCompositionTestCases
