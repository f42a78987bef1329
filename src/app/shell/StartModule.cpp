/*
 * Runs the modal first-start dialog and hands each choice to the main window as it is made.
 * RunFirstStart is the way in: it checks the settings file, creates the dialog, runs it, then
 * deletes it and marks the first start as done. The constructor places the controls at fixed
 * pixels, lets FormCreate fill them from the main window, and connects the handlers last, so that
 * filling cannot reach them. The test buttons and FTest are shared by the click handlers and by
 * TestPlayEnd, which the test calls when it ends.
 */
#include "shell/StartModule.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "services/BrevantInterface.h"
#include "services/Failures.h"
#include "services/FileIdentity.h"
#include "services/MessageBlock.h"
#include "services/MidiDeviceTest.h"
#include "services/ProgramSettings.h"
#include "services/RadioGroup.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <filesystem>

namespace {

// Set and cleared by RunFirstStart alone, which owns the dialog; StartModule() hands it out
// without ownership.
TFStartModule* StartDialog = nullptr;

// The index is the radio item's index, so this order must match the names given to RGLanguage and
// the cases in Flag.
const char* const ItemCodes[] = {"ENU", "DEU", "FRA", "ITA", "RUS", "UKR"};

// A small flag for each language item: stripes, or the cross for English.
QPixmap Flag(int Item)
{
    QPixmap flag(21, 14);
    QPainter p(&flag);
    // Both edges of a stripe come from the same integer formula, so neighbours meet without a gap
    // whatever the rounding: three horizontal stripes start at 0, 4 and 9 and end at 14, which
    // makes them 4, 5 and 5 pixels high.
    auto stripes = [&](bool Vertical, std::initializer_list<QColor> Colors) {
        const int n = static_cast<int>(Colors.size());
        int i = 0;
        for (const QColor& c : Colors) {
            if (Vertical)
                p.fillRect(QRect(i * 21 / n, 0, (i + 1) * 21 / n - i * 21 / n, 14), c);
            else
                p.fillRect(QRect(0, i * 14 / n, 21, (i + 1) * 14 / n - i * 14 / n), c);
            ++i;
        }
    };
    switch (Item) {
    case 0:
        flag.fill(Qt::white);
        // The bars are centred: 8 pixels stay free left and right of the upright one, 5 above and
        // below the level one.
        p.fillRect(QRect(8, 0, 5, 14), QColor(200, 16, 46));
        p.fillRect(QRect(0, 5, 21, 4), QColor(200, 16, 46));
        break;
    case 1: stripes(false, {Qt::black, QColor(221, 0, 0), QColor(255, 206, 0)}); break;
    case 2: stripes(true, {QColor(0, 85, 164), Qt::white, QColor(239, 65, 53)}); break;
    case 3: stripes(true, {QColor(0, 146, 70), Qt::white, QColor(206, 43, 55)}); break;
    case 4: stripes(false, {Qt::white, QColor(0, 57, 166), QColor(213, 43, 30)}); break;
    default: stripes(false, {QColor(0, 87, 183), QColor(255, 215, 0)}); break;
    }
    p.setPen(Qt::gray);
    // An outline drawn with a one pixel pen covers one pixel more than its size, so 20 x 13 frames
    // the full 21 x 14.
    p.drawRect(0, 0, 20, 13);
    return flag;
}

} // namespace

TFStartModule::TFStartModule(TFProgramModule& Main) : QDialog(nullptr), FMain(Main)
{
    setObjectName("FStartModule");
    setWindowTitle("Main settings");
    FLStartModule = new TECFormLanguage(this);
    FLStartModule->setObjectName("FLStartModule");
    SetBorderIcons(this, biSystemMenu);
    QFont font(QString::fromStdString(SubstituteFontFace("MS Sans Serif")));
    font.setPixelSize(11);
    setFont(font);
    FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    // Without a designer there is no frame, and the dialog itself carries the controls. With one,
    // its margins are added to the size, so the client area stays 361 x 337 and the fixed
    // positions below hold in both cases.
    const QMargins frame = FDesigner ? FDesigner->FrameMargins() : QMargins();
    resize(361 + frame.left() + frame.right(), 337 + frame.top() + frame.bottom());
    QWidget* client = FDesigner ? FDesigner->Client() : this;

    GBDevices = new QGroupBox(" Devices ", client);
    GBDevices->setObjectName("GBDevices");
    GBDevices->setGeometry(8, 8, 345, 120);
    QFont list(QString::fromStdString(SubstituteFontFace("Arial")));
    list.setPixelSize(12);
    list.setBold(true);
    // Label and Box are references to the member pointers, so each call fills in one pair of
    // fields.
    auto device = [&](QLabel*& Label, QComboBox*& Box, const char* LabelName, const char* BoxName, const char* Caption,
                      int Top) {
        Label = new QLabel(Caption, GBDevices);
        Label->setObjectName(LabelName);
        Label->setGeometry(12, Top + 3, 50, 16);
        Box = new QComboBox(GBDevices);
        Box->setObjectName(BoxName);
        Box->setGeometry(64, Top, 268, 24);
        Box->setFont(list);
    };
    device(LInput, CBInput, "LInput", "CBInput", "Input", 22);
    device(LOutput, CBOutput, "LOutput", "CBOutput", "Output", 54);
    auto button = [&](QWidget* Parent, const char* Name, const char* Caption, QRect Place) {
        auto* b = new QPushButton(Caption, Parent);
        b->setObjectName(Name);
        b->setGeometry(Place);
        // An auto-default button that has the focus takes Enter as a click; these do not.
        b->setAutoDefault(false);
        return b;
    };
    BBTest = button(GBDevices, "BBTest", "Test", QRect(64, 86, 90, 25));
    // Stop lies exactly on Test; the handlers show one and hide the other.
    BBStop = button(GBDevices, "BBStop", "Stop", QRect(64, 86, 90, 25));
    BBStop->hide();
    BBVolume = button(GBDevices, "BBVolume", "Volume control", QRect(172, 86, 160, 25));
    BBVolume->hide();

    std::vector<std::string> items;
    // The eight blanks keep room for the flag that PlaceFlags lays over each item.
    for (const char* name : {"English", "Deutsch", "French", "Italian", "Russian", "Ukrainian"})
        items.push_back(std::string(8, ' ') + name);
    RGLanguage = new TRadioGroup(" Language ", items, 1, client);
    RGLanguage->setObjectName("RGLanguage");
    RGLanguage->setGeometry(8, 136, 170, 190);
    PFlags = new QWidget(RGLanguage);
    PFlags->setObjectName("PFlags");
    // The panel covers the whole group, so without this it would catch the clicks meant for the
    // radio buttons.
    PFlags->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (size_t i = 0; i < Images.size(); ++i) {
        Images[i] = new QLabel(PFlags);
        Images[i]->setObjectName(QString("Image%1").arg(i + 1));
        Images[i]->setPixmap(Flag(static_cast<int>(i)));
        Images[i]->resize(21, 14);
    }

    CBNews = new QCheckBox("Get news", client);
    CBNews->setObjectName("CBNews");
    CBNews->setGeometry(194, 146, 150, 20);
    CBShowExamples = new QCheckBox("Show examples", client);
    CBShowExamples->setObjectName("CBShowExamples");
    CBShowExamples->setGeometry(194, 172, 150, 20);
    CBShowExamples->setChecked(true);
    BBClose = button(client, "BBClose", "Ok", QRect(266, 300, 87, 26));

    FormCreate();
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLStartModule->SetLanguage("ENU");
    // activated comes only from a choice by the user, not from a change in code, so refilling the
    // lists in RGLanguageClick does not select a device.
    connect(CBInput, qOverload<int>(&QComboBox::activated), this, [this] { CBInputChange(); });
    connect(CBOutput, qOverload<int>(&QComboBox::activated), this, [this] { CBOutputChange(); });
    RGLanguage->OnClick = [this] { RGLanguageClick(); };
    connect(CBNews, &QCheckBox::clicked, this, [this] { CBNewsClick(); });
    connect(BBTest, &QPushButton::clicked, this, [this] { BBTestClick(); });
    connect(BBStop, &QPushButton::clicked, this, [this] { BBStopClick(); });
    connect(BBVolume, &QPushButton::clicked, this, [this] { BBVolumeClick(); });
    // Ok closes the same way as Escape. RunFirstStart does not look at the result, so both count
    // as finishing the dialog.
    connect(BBClose, &QPushButton::clicked, this, [this] { reject(); });

    // Centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

TFStartModule::~TFStartModule()
{
    // The test view stops and goes before its score.
    FTest.reset();
}

void TFStartModule::FormCreate()
{
    MidiDeviceChoice::FillDeviceList(CBInput, true);
    MidiDeviceChoice::FillDeviceList(CBOutput, false);
    RGLanguage->SetItemIndex(LanguageItem(FMain.InterfaceLanguage()));
    std::error_code error;
    // The error_code overload does not throw: a path that is empty, missing or cannot be examined
    // just hides the Test button.
    BBTest->setVisible(std::filesystem::is_regular_file(FMain.StrSetting(psTestFile), error));
    FVolumeProgram = MidiDeviceChoice::VolumeControlProgram();
    BBVolume->setVisible(!FVolumeProgram.empty());
    CBNews->setChecked(FMain.BoolSetting(psNews));
}

int TFStartModule::LanguageItem(const std::string& Code)
{
    // The loop leaves out the last entry: "UKR" and every code not in the table come out as item
    // 5.
    for (int i = 0; i < 5; ++i)
        if (Code == ItemCodes[i]) return i;
    return 5;
}

std::string TFStartModule::LanguageCode(int Item)
{
    // The range is checked before the table is indexed, so an item of -1, for no selection, gives
    // "DEU" too.
    if (Item == 1 || Item < 0 || Item > 5) return "DEU";
    return ItemCodes[Item];
}

void TFStartModule::CBInputChange()
{
    // The first argument tells input (true) from output (false). The focus then moves on to the
    // next control, here and in CBOutputChange.
    FMain.SelectMidiDevice(true, CBInput->currentIndex());
    CBOutput->setFocus();
}

void TFStartModule::CBOutputChange()
{
    FMain.CloseMidiOutput();
    FMain.SelectMidiDevice(false, CBOutput->currentIndex());
    RGLanguage->setFocus();
}

void TFStartModule::RGLanguageClick()
{
    // The language has to change before the lists are refilled, or they would show the device name
    // in the former language.
    if (FMain.LMain) FMain.LMain->SetLanguage(LanguageCode(RGLanguage->ItemIndex()));
    // The built-in synthesizer's name follows.
    MidiDeviceChoice::FillDeviceList(CBInput, true);
    MidiDeviceChoice::FillDeviceList(CBOutput, false);
}

void TFStartModule::CBNewsClick() { FMain.SetNews(CBNews->isChecked()); }

void TFStartModule::BBTestClick()
{
    // The test is kept in FTest, and its end callback uses this dialog; that is why the destructor
    // drops FTest first.
    MidiDeviceChoice::StartTest(
        FTest, [this] { TestPlayEnd(); }, FMain.StrSetting(psTestFile), BBTest, BBStop, windowTitle().toStdString());
}

void TFStartModule::BBStopClick()
{
    BBTest->show();
    BBStop->hide();
    // The buttons are already switched back here; if TestPlayEnd follows, it sets the same state
    // again. FTest is empty until a test has been created.
    if (FTest) FTest->Stop();
}

void TFStartModule::BBVolumeClick()
{
    if (!FVolumeProgram.empty() && MidiDeviceChoice::StartProgram) MidiDeviceChoice::StartProgram(FVolumeProgram);
}

void TFStartModule::FormKeyDown(int Key)
{
    if (Key == Qt::Key_Escape) reject();
}

// QDialog's own handler is not called, so Escape is the one key the dialog itself acts on.
void TFStartModule::keyPressEvent(QKeyEvent* Event) { FormKeyDown(Event->key()); }

void TFStartModule::TestPlayEnd()
{
    // The test has closed the main window's output.
    BBTest->show();
    BBStop->hide();
}

void TFStartModule::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // The flags follow the radio buttons' geometry, so they are placed at each showing and not in
    // the constructor.
    PlaceFlags();
}

void TFStartModule::PlaceFlags()
{
    // Each flag stands in the blanks before its item's name.
    if (RGLanguage->layout()) RGLanguage->layout()->activate();
    // The panel starts at the group's origin, so positions within the group serve for the flags
    // unchanged. The layout is activated first because the buttons may not have their final places
    // yet.
    PFlags->setGeometry(RGLanguage->rect());
    const QList<QRadioButton*> buttons = RGLanguage->findChildren<QRadioButton*>();
    for (size_t i = 0; i < Images.size() && i < static_cast<size_t>(buttons.size()); ++i) {
        const QRect r = buttons[static_cast<int>(i)]->geometry();
        // Centres the flag on its button: with a button 20 pixels high at 30, the flag's top is 30
        // + (20 - 14) / 2 = 33.
        Images[i]->move(r.left() + 22, r.top() + (r.height() - 14) / 2);
        Images[i]->raise();
    }
    PFlags->raise();
}

namespace ProgramModule {

TFStartModule* StartModule() { return StartDialog; }

// No separator is added, so ResourcesDir must end with one.
std::string ExamplesFile() { return Paths::ResourcesDir() + "DemoFiles/examples.sfd"; }

void RunFirstStart(TFProgramModule& Main)
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    // A settings file that was not read is reported; the first start waits
    // for one that can also store its end.
    if (const std::string unread = ini->ReadError(); !unread.empty()) {
        Failures::Report(unread + "\nThe program runs with its default settings and does not save them.",
                         Main.windowTitle().toStdString());
        // "StartModule" stays unwritten on this path, so the dialog is offered again at a later
        // start.
        return;
    }
    // A missing entry reads as true, so a new settings file counts as a first start.
    if (!ini->ReadBool("Tools", "StartModule", true)) return;
    StartDialog = new TFStartModule(Main);
    // Shown once, whatever happens in it; the mark is written outside any destructor.
    TryFinally(
        [&] {
            StartDialog->exec();
            // The devices chosen take effect at once; they stay for the next start too.
            Main.WriteMidiDevices();
            // No drive letters to bring in line on this system (the reopen list keeps full paths).
            std::error_code error;
            // The dialog is hidden again once exec returns, so isVisible would be false here;
            // isVisibleTo asks only whether the box itself was hidden within the dialog.
            if (StartDialog->CBShowExamples->isVisibleTo(StartDialog) && StartDialog->CBShowExamples->isChecked() &&
                std::filesystem::is_regular_file(ExamplesFile(), error)) {
                Main.OpenFileReporting(ExamplesFile(), false);
                // The example opens as a copy: Save asks where, never writing into the installation.
                TFFileEditor* example = Main.GetActiveEditor();
                // If the example did not open, the active editor may hold another score or be
                // absent; the comparison keeps that score's name and file state untouched.
                if (example && example->HasFile() && FileIdentity::SameFile(example->FileName(), ExamplesFile())) {
                    example->SetNewFileName(ExtractFileName(ExamplesFile()));
                    example->SetHasFile(false);
                }
            }
        },
        [&] {
            // The dialog goes and the pointer is cleared before the settings are written, so an
            // error in writing leaves no stale pointer for StartModule().
            delete StartDialog;
            StartDialog = nullptr;
            ini->WriteBool("Tools", "StartModule", false);
            // The keys go to the window again, not to a window the dialog covered.
            Main.activateWindow();
        });
}

} // namespace ProgramModule
