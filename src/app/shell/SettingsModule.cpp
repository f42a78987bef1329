/*
 * Builds a settings dialog of seven pages in code, fills it from the program's settings and writes
 * the controls back on Ok. The constructor runs the Build methods first and then FormCreate, which
 * reads the settings into the finished controls and calls several handlers by hand to bring
 * visibility and labels in line. Edits stay in the controls until BBOkClick hands them to FMain;
 * the output device is the exception, as it changes at once so that a test can be heard on it.
 * Each ending passes through done, which puts the old devices back unless the result is Accepted.
 * FormDestroy keeps the window's place and page for the next time.
 */
#include "shell/SettingsModule.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "palettes/ChooseTembr.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "services/BrevantInterface.h"
#include "services/MessageBlock.h"
#include "services/MidiDeviceTest.h"
#include "services/ProgramSettings.h"
#include "services/RadioGroup.h"
#include "services/Routins.h"
#include "shell/ProgramModule.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolButton>

#include <cstdio>
#include <filesystem>

namespace {

const char* const SettingsSection = "SettingsForm";

// Ticks of a note value, with 512 for a whole note, so 1/16 is 32. The three quantize arrays and
// CBNotes share one index and must keep the same order.
const int QuantizeTicks[7] = {512, 256, 128, 64, 32, 16, 8};
const char* const QuantizeNames[7] = {"CBNote", "CBNote2", "CBNote4", "CBNote8", "CBNote16", "CBNote32", "CBNote64"};
const char* const QuantizeCaptions[7] = {"1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"};
// From the quarter (128) down to 1/64 (8). The buttons take their captions from QuantizeCaptions
// two places further on, so both lists must keep that distance.
const int SettingsDurationTicks[5] = {128, 64, 32, 16, 8};
const char* const DurationNames[5] = {"CBDur4", "CBDur8", "CBDur16", "CBDur32", "CBDur64"};

const char* const Variant1[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
// Differs from Variant1 in the last two names only.
const char* const Variant2[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Hb", "H"};

// Each track with the setting it shows (found by name, never by list place),
// its component name, range, and whether its position is 127 - velocity.
struct TTrackInfo {
    const char* Name;
    const char* Component;
    TProgramSettingId Setting;
    bool Dynamic;
    int Min, Max;
    int Default; // the position "Default" gives
};

// Indexed by TTrack, so the rows must stand in the order of that enum. BuildMusic also counts on
// the 13 velocity rows coming first. For those rows Default is a position and not a velocity: 83
// in the first row stands for 127 - 83 = 44, and each of the next eight rows is 5 louder, up to 84
// for ForteFortissimo.
const TTrackInfo TrackTable[TFSettingsModule::tkCount] = {
    {"PianoPianissimo", "ITPianoPianissimo", psDynamicPianoPianissimo, true, 0, 127, 83},
    {"Pianissimo", "ITPianissimo", psDynamicPianissimo, true, 0, 127, 78},
    {"Piano", "ITPiano", psDynamicPiano, true, 0, 127, 73},
    {"MezzoPiano", "ITMezzoPiano", psDynamicMezzoPiano, true, 0, 127, 68},
    {"FortePiano", "ITFortePiano", psDynamicFortePiano, true, 0, 127, 63},
    {"MezzoForte", "ITMezzoForte", psDynamicMezzoForte, true, 0, 127, 58},
    {"Forte", "ITForte", psDynamicForte, true, 0, 127, 53},
    {"Fortissimo", "ITFortissimo", psDynamicFortissimo, true, 0, 127, 48},
    {"ForteFortissimo", "ITForteFortissimo", psDynamicForteFortissimo, true, 0, 127, 43},
    {"SForzato", "ITSforzato", psDynamicSForzato, true, 0, 127, 73},
    {"ExtraForzato", "ITExtraforzato", psDynamicExtraForzato, true, 0, 127, 53},
    {"Forzando", "ITForzando", psDynamicForzando, true, 0, 127, 43},
    {"SForzando", "ITSforzando", psDynamicSForzando, true, 0, 127, 33},
    {"Crechendo", "ITCrechendo", psDynamicCrechendo, false, 0, 63, 20},
    {"Diminuendo", "ITDiminuendo", psDynamicDiminuendo, false, 0, 63, 20},
    {"Accentus", "ITAccentus", psDynamicAccentus, false, 0, 63, 20},
    {"Bracket", "ITBracket", psDynamicBracket, false, -64, 0, -20},
    {"Staccato", "ITStaccato", psEffectStaccato, false, 0, 3, 3},
    {"Fermata", "ITFermata", psEffectFermata, false, 0, 3, 1},
    {"Arpeggio", "ITArpeggio", psEffectArpeggio, false, 0, 3, 2},
};

// As with the other New helpers, the widget belongs to Parent; callers keep the pointer only where
// they need it later.
QLabel* NewLabel(const char* Name, const char* Caption, QWidget* Parent, QRect Place)
{
    auto* l = new QLabel(Caption, Parent);
    l->setObjectName(Name);
    l->setGeometry(Place);
    return l;
}

QCheckBox* NewCheck(const char* Name, const char* Caption, QWidget* Parent, QRect Place)
{
    auto* c = new QCheckBox(Caption, Parent);
    c->setObjectName(Name);
    c->setGeometry(Place);
    return c;
}

QLineEdit* NewEdit(const char* Name, QWidget* Parent, QRect Place)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(Name);
    e->setGeometry(Place);
    return e;
}

QSpinBox* NewUpDown(const char* Name, QWidget* Parent, QRect Place, int Min, int Max, int Value)
{
    auto* s = new QSpinBox(Parent);
    s->setObjectName(Name);
    s->setGeometry(Place);
    // The range goes before the value, because a spin box starts with 0 to 99 and clamps: 127 for
    // UDFirstVelocity would otherwise become 99.
    s->setRange(Min, Max);
    s->setValue(Value);
    return s;
}

QPushButton* NewButton(const char* Name, const char* Caption, QWidget* Parent, QRect Place)
{
    auto* b = new QPushButton(Caption, Parent);
    b->setObjectName(Name);
    b->setGeometry(Place);
    // In a dialog push buttons are auto-default and would take the Enter key when focused;
    // switched off, Enter stays with the one default button.
    b->setAutoDefault(false);
    return b;
}

QGroupBox* NewGroup(const char* Name, const char* Caption, QWidget* Parent, QRect Place)
{
    auto* g = new QGroupBox(Caption, Parent);
    g->setObjectName(Name);
    g->setGeometry(Place);
    return g;
}

// Names the radio buttons of a group, in the order of its items, for the language data.
// A number typed into an edit; Default when it is none.
int EditNumber(const QLineEdit* Edit, int Default)
{
    bool ok = false;
    // toInt fails on an empty text, on letters and on numbers too large for int, and Default is
    // taken then. The range is not checked: " 40 " gives 40, and so would 4000 give 4000.
    const int value = Edit->text().trimmed().toInt(&ok);
    return ok ? value : Default;
}

// The ticks of the first pressed button; 0 when none is pressed.
template <size_t N> int PressedDurationTicks(const std::array<QToolButton*, N>& Buttons, const int (&Ticks)[N])
{
    // The 0 at the end is no valid tick count; BBOkClick takes it as a sign to leave the stored
    // setting as it is.
    for (size_t i = 0; i < N; ++i)
        if (Buttons[i]->isChecked()) return Ticks[i];
    return 0;
}

// Presses the button whose ticks equal Value: 64 in SettingsDurationTicks presses the second one,
// 1/8. The buttons sit in an exclusive group, which does not let its pressed button be released,
// so the old one goes up when the new one goes down. A value that is not in Ticks therefore
// changes nothing.
template <size_t N>
void PressDurationTicks(const std::array<QToolButton*, N>& Buttons, const int (&Ticks)[N], int Value)
{
    for (size_t i = 0; i < N; ++i) Buttons[i]->setChecked(Ticks[i] == Value);
}

} // namespace

// The steps depend on each other: the skin supplies the client area that holds the controls, the
// pages must exist before the Build methods fill them, and FormCreate needs all the controls.
TFSettingsModule::TFSettingsModule(TFProgramModule& Main, QWidget* AParent) : QDialog(AParent), FMain(Main)
{
    setObjectName("FSettingsModule");
    setWindowTitle("Settings");
    FLSettingsModule = new TECFormLanguage(this);
    FLSettingsModule->setObjectName("FLSettingsModule");
    setModal(true);
    QFont font(QString::fromStdString(SubstituteFontFace("MS Sans Serif")));
    font.setPixelSize(11);
    setFont(font);
    // 1: skin kind 0.
    TECFormDesigner* designer = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    const QMargins frame = designer ? designer->FrameMargins() : QMargins();
    // The client area is 422 by 468, and a skin's frame is added around it: margins of 5 left and
    // right make the dialog 432 wide. Without a designer the margins are 0 and the controls lie
    // directly on the dialog.
    setFixedSize(422 + frame.left() + frame.right(), 468 + frame.top() + frame.bottom());
    QWidget* client = designer ? designer->Client() : this;

    PCSettings = new QTabWidget(client);
    PCSettings->setObjectName("PCSettings");
    PCSettings->setTabPosition(QTabWidget::South);
    PCSettings->setGeometry(6, 6, 410, 420);
    // The seven tabs in one row without scroll buttons.
    PCSettings->tabBar()->setStyleSheet("QTabBar::tab { padding: 3px 6px; }");
    PCSettings->tabBar()->setUsesScrollButtons(false);
    auto page = [&](QWidget*& Page, const char* Name, const char* Caption) {
        Page = new QWidget;
        Page->setObjectName(Name);
        PCSettings->addTab(Page, Caption);
    };
    // The order of these calls fixes each page's index. FormDestroy stores that index and
    // FormCreate reads it back, so moving a page makes an already stored index open a different
    // one.
    page(TSKeys, "TSKeys", "Keys");
    page(TSLayout, "TSLayout", "Layout");
    page(TSMail, "TSMail", "Mail");
    page(TSDevices, "TSDevices", "Devices");
    page(TSRecord, "TSRecord", "Record/Play");
    page(TSGeneral, "TSGeneral", "General");
    page(TSMusic, "TSMusic", "Music");
    BuildKeys();
    BuildLayout();
    BuildMail();
    BuildDevices();
    BuildRecord();
    BuildGeneral();
    BuildMusic();

    BBOk = NewButton("BBOk", "&Ok", client, QRect(6, 436, 96, 26));
    BBOk->setDefault(true);
    BBCancel = NewButton("BBCancel", "Cancel", client, QRect(110, 436, 96, 26));
    BBHelp = NewButton("BBHelp", "Help", client, QRect(214, 436, 96, 26));
    BBDefault = NewButton("BBDefault", "Default", client, QRect(318, 436, 98, 26));
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(BBHelp, &QPushButton::clicked, this, [this] { BBHelpClick(); });
    connect(BBDefault, &QPushButton::clicked, this, [this] { BBDefaultClick(); });

    // Centred on the screen; the kept place moves it after.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // Comes after the centring, because x() and y() are the defaults for a kept place that lacks a
    // number.
    FormCreate();
    // The key table's headers and tools are messages.
    FLSettingsModule->OnTranslated = [this] {
        auto message = [this](int N) { return QString::fromStdString(FLSettingsModule->GetMessage(N)); };
        SGNotes->setHorizontalHeaderLabels({message(0), message(1)});
        // Messages 2 to 18 name rows 0 to 16; the other 14 of the 31 rows get no text here.
        for (int row = 0; row < 17; ++row) SGNotes->item(row, 0)->setText(message(2 + row));
    };
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLSettingsModule->SetLanguage("ENU");
    // Connected last, so the page selected inside FormCreate does not fire it; FormCreate calls
    // the handler itself at its end.
    connect(PCSettings, &QTabWidget::currentChanged, this, [this] { PCSettingsPageChange(); });
}

// Runs while the child widgets still exist, as FormDestroy reads the current page from PCSettings.
TFSettingsModule::~TFSettingsModule() { FormDestroy(); }

void TFSettingsModule::BuildKeys()
{
    auto* inner = new QTabWidget(TSKeys);
    inner->setGeometry(6, 6, 392, 370);
    auto* notes = new QWidget;
    notes->setObjectName("TSNotes");
    inner->addTab(notes, "Notes");
    auto* symbols = new QWidget;
    symbols->setObjectName("TSSymbols");
    inner->addTab(symbols, "Symbols");
    SGNotes = new QTableWidget(31, 2, notes);
    SGNotes->setObjectName("SGNotes");
    SGNotes->setGeometry(4, 4, 378, 334);
    SGNotes->setHorizontalHeaderLabels({"Tools", "Keys"});
    SGNotes->verticalHeader()->hide();
    SGNotes->horizontalHeader()->setStretchLastSection(true);
    SGNotes->setColumnWidth(0, 180);
    // A blank entry first, then Shift with the ten digits and the 26 letters: 37 entries. Each
    // combo box starts on the blank one.
    QStringList keys{QString()};
    for (char c = '0'; c <= '9'; ++c) keys << QString("Shift+%1").arg(c);
    for (char c = 'A'; c <= 'Z'; ++c) keys << QString("Shift+%1").arg(c);
    for (int row = 0; row < SGNotes->rowCount(); ++row) {
        auto* tool = new QTableWidgetItem; // the tool's name comes with the language
        // Only the editable flag is removed, so the tool cell can still be selected.
        tool->setFlags(tool->flags() & ~Qt::ItemIsEditable);
        SGNotes->setItem(row, 0, tool);
        auto* key = new QComboBox;
        key->addItems(keys);
        SGNotes->setCellWidget(row, 1, key);
        SGNotes->setRowHeight(row, 20);
    }
}

void TFSettingsModule::BuildLayout()
{
    QGroupBox* group = NewGroup("GBDefault", " Default ", TSLayout, QRect(8, 8, 390, 60));
    NewLabel("LStemLength", "Stem length", group, QRect(12, 26, 100, 16));
    SEStemLength = NewUpDown("SEStemLength", group, QRect(120, 22, 80, 22), 0, 1000, 0);
}

void TFSettingsModule::BuildMail()
{
    QGroupBox* from = NewGroup("GBFrom", " Information for field From ", TSMail, QRect(8, 8, 390, 84));
    NewLabel("LAddress", "Address", from, QRect(12, 26, 90, 16));
    EAddress = NewEdit("EAddress", from, QRect(110, 22, 266, 22));
    NewLabel("LMailName", "Name", from, QRect(12, 54, 90, 16));
    EMailName = NewEdit("EMailName", from, QRect(110, 50, 266, 22));

    // This local name hides QObject's connect for the rest of the method, which is why the call at
    // the end is written QObject::connect.
    QGroupBox* connect = NewGroup("GBConnect", " Connect information ", TSMail, QRect(8, 100, 390, 230));
    NewLabel("LSMTPServer", "SMTP-server", connect, QRect(12, 26, 90, 16));
    ESMTPserver = NewEdit("ESMTPserver", connect, QRect(110, 22, 266, 22));
    NewLabel("LPort", "Port", connect, QRect(12, 54, 90, 16));
    ESMTPPort = NewEdit("ESMTPPort", connect, QRect(110, 50, 70, 22));
    // The validator limits typing, but the field can still be left empty; BBOkClick then stores
    // 25.
    ESMTPPort->setValidator(new QIntValidator(1, 65535, ESMTPPort));
    NewLabel("LSecurity", "Security", connect, QRect(196, 54, 60, 16));
    CBSecurity = new QComboBox(connect);
    CBSecurity->setObjectName("CBSecurity");
    CBSecurity->setGeometry(260, 50, 116, 22);
    // The list order must equal the numeric values of TMailSecurity, because FormCreate and
    // BBOkClick cast between the enum and the index.
    for (TMailSecurity s : {TMailSecurity::Tls, TMailSecurity::StartTls, TMailSecurity::None})
        CBSecurity->addItem(MailSecurityText(s));
    CBAuthentication = NewCheck("CBAuthentication", "Authentication", connect, QRect(12, 82, 200, 20));
    GBAuthentication = NewGroup("GBAuthentication", "", connect, QRect(12, 106, 364, 84));
    LUserId = NewLabel("LUserId", "User", GBAuthentication, QRect(12, 22, 84, 16));
    EUserId = NewEdit("EUserId", GBAuthentication, QRect(98, 18, 254, 22));
    LPassword = NewLabel("LPassword", "Password", GBAuthentication, QRect(12, 50, 84, 16));
    EPassword = NewEdit("EPassword", GBAuthentication, QRect(98, 46, 254, 22));
    EPassword->setEchoMode(QLineEdit::Password);
    QObject::connect(CBAuthentication, &QCheckBox::clicked, this, [this] { CBAuthenticationClick(); });
}

void TFSettingsModule::BuildDevices()
{
    NewLabel("LInput", "Input", TSDevices, QRect(12, 22, 60, 16));
    CBInput = new QComboBox(TSDevices);
    CBInput->setObjectName("CBInput");
    CBInput->setGeometry(76, 18, 312, 24);
    NewLabel("LOutput", "Output", TSDevices, QRect(12, 58, 60, 16));
    CBOutput = new QComboBox(TSDevices);
    CBOutput->setObjectName("CBOutput");
    CBOutput->setGeometry(76, 54, 312, 24);
    BBTest = NewButton("BBTest", "Test", TSDevices, QRect(76, 92, 100, 25));
    // Lies exactly on top of BBTest; one of the two is shown at a time, depending on whether a
    // test runs.
    BBStop = NewButton("BBStop", "Stop", TSDevices, QRect(76, 92, 100, 25));
    BBStop->hide();
    BBVolume = NewButton("BBVolume", "Volume control", TSDevices, QRect(228, 92, 160, 25));
    // activated comes from a choice by the user and not from setCurrentIndex or from filling the
    // list, so FormCreate can load the devices without closing the output. The input list has no
    // such handler: its choice is taken on Ok.
    connect(CBOutput, qOverload<int>(&QComboBox::activated), this, [this] { CBOutputChange(); });
    connect(BBTest, &QPushButton::clicked, this, [this] { BBTestClick(); });
    connect(BBStop, &QPushButton::clicked, this, [this] { BBStopClick(); });
    connect(BBVolume, &QPushButton::clicked, this, [this] { BBVolumeClick(); });
}

void TFSettingsModule::BuildRecord()
{
    QGroupBox* record = NewGroup("GBRecord", " Record ", TSRecord, QRect(8, 8, 390, 140));
    NewLabel("LQuantize", "Quantize", record, QRect(12, 24, 70, 16));
    // A QButtonGroup is exclusive by default, so at most one quantize button is pressed; none is
    // pressed until a stored value matches.
    auto* quantize = new QButtonGroup(this);
    for (size_t i = 0; i < CBNotes.size(); ++i) {
        CBNotes[i] = new QToolButton(record);
        CBNotes[i]->setObjectName(QuantizeNames[i]);
        CBNotes[i]->setText(QuantizeCaptions[i]);
        CBNotes[i]->setCheckable(true);
        // Steps of 42 for buttons 40 wide: the seventh starts at 86 + 6 * 42 = 338 and ends at
        // 378, inside the group's 390.
        CBNotes[i]->setGeometry(86 + static_cast<int>(i) * 42, 20, 40, 24);
        quantize->addButton(CBNotes[i]);
    }
    CBRealTime = NewCheck("CBRealTime", "Real time", record, QRect(12, 52, 180, 20));
    CBTrim = NewCheck("CBTrim", "Trim / exact playback", record, QRect(12, 76, 200, 20));
    CBDefaultVelocity = NewCheck("CBDefaultVelocity", "Default velocity", record, QRect(12, 104, 150, 20));
    UDDefaultVelocity = NewUpDown("UDDefaultVelocity", record, QRect(170, 102, 70, 22), 0, 127, 64);
    connect(CBDefaultVelocity, &QCheckBox::clicked, this, [this] { CBDefaultVelocityClick(); });

    QGroupBox* metronome = NewGroup("GBMetronome", " Metronome ", TSRecord, QRect(8, 156, 390, 224));
    NewLabel("LDuration", "Duration", metronome, QRect(12, 24, 70, 16));
    auto* durations = new QButtonGroup(this);
    for (size_t i = 0; i < CBDurs.size(); ++i) {
        CBDurs[i] = new QToolButton(metronome);
        CBDurs[i]->setObjectName(DurationNames[i]);
        CBDurs[i]->setText(QuantizeCaptions[i + 2]);
        CBDurs[i]->setCheckable(true);
        CBDurs[i]->setGeometry(86 + static_cast<int>(i) * 42, 20, 40, 24);
        durations->addButton(CBDurs[i]);
    }
    NewLabel("LFirstVelocity", "First velocity", metronome, QRect(12, 60, 100, 16));
    UDFirstVelocity = NewUpDown("UDFirstVelocity", metronome, QRect(12, 78, 70, 22), 0, 127, 127);
    NewLabel("LOtherVelocity", "Other velocity", metronome, QRect(200, 60, 100, 16));
    UDOtherVelocity = NewUpDown("UDOtherVelocity", metronome, QRect(200, 78, 70, 22), 0, 127, 100);
    NewLabel("LFirstTembr", "Timbre", metronome, QRect(12, 108, 100, 16));
    EFirstTembr = NewEdit("EFirstTembr", metronome, QRect(12, 126, 70, 22));
    SBFirstTembr = NewButton("SBFirstTembr", "...", metronome, QRect(84, 126, 26, 22));
    NewLabel("LOtherTembr", "Timbre", metronome, QRect(200, 108, 100, 16));
    EOtherTembr = NewEdit("EOtherTembr", metronome, QRect(200, 126, 70, 22));
    SBOtherTembr = NewButton("SBOtherTembr", "...", metronome, QRect(272, 126, 26, 22));
    for (QLineEdit* e : {EFirstTembr, EOtherTembr}) e->setValidator(new QIntValidator(0, 255, e));
    NewLabel("LFirstChannel", "Channel", metronome, QRect(12, 156, 100, 16));
    NewLabel("LOtherChannel", "Channel", metronome, QRect(200, 156, 100, 16));
    CBFirstChannel = new QComboBox(metronome);
    CBFirstChannel->setObjectName("CBFirstChannel");
    CBFirstChannel->setGeometry(12, 174, 70, 22);
    CBOtherChannel = new QComboBox(metronome);
    CBOtherChannel->setObjectName("CBOtherChannel");
    CBOtherChannel->setGeometry(200, 174, 70, 22);
    // The channels are shown as 0 to 15, so an item's index is the channel number and is stored as
    // it stands.
    for (int c = 0; c < 16; ++c) {
        CBFirstChannel->addItem(QString::number(c));
        CBOtherChannel->addItem(QString::number(c));
    }
    CBRecordMetronome = NewCheck("CBRecordMetronome", "When record", metronome, QRect(12, 200, 150, 20));
    CBPlayMetronome = NewCheck("CBPlayMetronome", "When play", metronome, QRect(200, 200, 150, 20));
    connect(SBFirstTembr, &QPushButton::clicked, this, [this] { SBFirstTembrClick(); });
    connect(SBOtherTembr, &QPushButton::clicked, this, [this] { SBOtherTembrClick(); });
}

void TFSettingsModule::BuildGeneral()
{
    QGroupBox* save = NewGroup("GBSave", " Save ", TSGeneral, QRect(8, 4, 390, 76));
    CBSaveBackUp = NewCheck("CBSaveBackUp", "Save backup files", save, QRect(12, 20, 160, 20));
    CBCountBackUp = NewCheck("CBCountBackUp", "Count", save, QRect(200, 20, 80, 20));
    UDCountBackUp = NewUpDown("UDCountBackUp", save, QRect(290, 18, 70, 22), 1, 99, 1);
    CBAutosave = NewCheck("CBAutosave", "Autosave files", save, QRect(12, 46, 160, 20));
    LIntervalAutosave = NewLabel("LIntervalAutosave", "Interval", save, QRect(200, 48, 60, 16));
    CBIntervalAutosave = new QComboBox(save);
    CBIntervalAutosave->setObjectName("CBIntervalAutosave");
    CBIntervalAutosave->setGeometry(262, 44, 100, 22);
    // The setting holds the index in this list and not the minutes: 2 means 20 minutes. A new
    // entry in the middle would change what stored values mean.
    CBIntervalAutosave->addItems({"  5 min", "10 min", "20 min", "30 min", "  1 hour"});
    // clicked is emitted for the user's clicks and not for setChecked. Code that sets these boxes
    // has to call the handlers afterwards, as FormCreate and BBDefaultClick do.
    connect(CBSaveBackUp, &QCheckBox::clicked, this, [this] { CBSaveBackUpClick(); });
    connect(CBCountBackUp, &QCheckBox::clicked, this, [this] { CBCountBackUpClick(); });
    connect(CBAutosave, &QCheckBox::clicked, this, [this] { CBAutosaveClick(); });

    QGroupBox* effects = NewGroup("GBEffects", " Effects ", TSGeneral, QRect(8, 84, 390, 122));
    CBPlayMouse = NewCheck("CBPlayMouse", "Playback when entered", effects, QRect(12, 18, 180, 20));
    CBPlayPiano = NewCheck("CBPlayPiano", "Playback for Piano input", effects, QRect(12, 42, 180, 20));
    CBShowNoteHint = NewCheck("CBShowNoteHint", "Show note pitch tip when entered", effects, QRect(12, 66, 190, 20));
    CBShowPianoNote =
        NewCheck("CBShowPianoNote", "Highlight played note on Piano board", effects, QRect(12, 90, 220, 20));
    CBPlayGuitar = NewCheck("CBPlayGuitar", "Playback for Guitar input", effects, QRect(232, 18, 156, 20));
    CBPlayMIDI = NewCheck("CBPlayMIDI", "Playback for MIDI input", effects, QRect(232, 42, 156, 20));
    CBPlayDrag = NewCheck("CBPlayDrag", "Play on drag note", effects, QRect(232, 66, 156, 20));
    for (QCheckBox* c :
         {CBPlayMouse, CBPlayPiano, CBShowNoteHint, CBShowPianoNote, CBPlayGuitar, CBPlayMIDI, CBPlayDrag})
        connect(c, &QCheckBox::clicked, this, [this] { CBAutosaveClick(); });

    QGroupBox* calculate = NewGroup("GBCalculate", " Calculate ", TSGeneral, QRect(8, 210, 390, 76));
    CBAutoEffect = NewCheck("CBAutoEffect", "Auto Playback of Effect Symbols", calculate, QRect(12, 18, 220, 20));
    CBAutovelocity = NewCheck("CBAutovelocity", "Auto Playback of Dynamics Symbols", calculate, QRect(12, 42, 230, 20));
    CBAutoMeasure = NewCheck("CBAutoMeasure", "Auto fill page", calculate, QRect(250, 18, 130, 20));
    for (QCheckBox* c : {CBAutoEffect, CBAutovelocity, CBAutoMeasure})
        connect(c, &QCheckBox::clicked, this, [this] { CBNewsClick(); });

    CBNews = NewCheck("CBNews", "Get news", TSGeneral, QRect(20, 292, 170, 20));
    CBOptimization = NewCheck("CBOptimization", "Paint optimization", TSGeneral, QRect(20, 316, 170, 20));
    CBDisplayNews = NewCheck("CBDisplayNews", "Display News at Startup", TSGeneral, QRect(20, 340, 180, 20));
    CBInvertText = NewCheck("CBInvertText", "Text from Right to Left", TSGeneral, QRect(20, 364, 180, 20));
    connect(CBNews, &QCheckBox::clicked, this, [this] { CBNewsClick(); });
    // The item's index is the stored value; FormCreate replaces the starting choice 1.
    RGAutoFill = new TRadioGroup(" Auto fill measure ", {"None", "First voice only", "All voices"}, 1, TSGeneral);
    RGAutoFill->setObjectName("RGAutoFill");
    RGAutoFill->NameItems({"RBAutoFillNone", "RBAutoFillFirst", "RBAutoFillAll"});
    RGAutoFill->setGeometry(232, 290, 166, 96);
}

void TFSettingsModule::BuildMusic()
{
    QGroupBox* notes = NewGroup("GBNotes", " Notes ", TSMusic, QRect(4, 2, 398, 52));
    // Twelve edits, 28 apart: the last one begins at 6 + 11 * 28 = 314 and ends at 340, just
    // before the two variant buttons.
    for (size_t i = 0; i < ENs.size(); ++i) {
        ENs[i] =
            NewEdit(("EN" + std::to_string(i + 1)).c_str(), notes, QRect(6 + static_cast<int>(i) * 28, 20, 26, 22));
        ENs[i]->setAlignment(Qt::AlignCenter);
    }
    SBVariant1 = NewButton("SBVariant1", "1", notes, QRect(346, 20, 22, 22));
    SBVariant1->setToolTip("Variant 1");
    SBVariant2 = NewButton("SBVariant2", "2", notes, QRect(370, 20, 22, 22));
    SBVariant2->setToolTip("Variant 2");
    connect(SBVariant1, &QPushButton::clicked, this, [this] { SBVariant1Click(); });
    connect(SBVariant2, &QPushButton::clicked, this, [this] { SBVariant2Click(); });

    QGroupBox* flazholet = NewGroup("GBFlazholet", " Harmonic ", TSMusic, QRect(4, 56, 100, 48));
    EFlazholetName = NewEdit("EFlazholetName", flazholet, QRect(8, 18, 84, 22));

    QGroupBox* dynamic = NewGroup("GBDynamic", " Dynamic ", TSMusic, QRect(4, 106, 398, 196));
    // In the order of the first 13 rows of TrackTable, which share the index t.
    static const char* const DynamicCaptions[13] = {"ppp", "pp",  "p",  "mp",  "fp", "mf",  "f",
                                                    "ff",  "fff", "sf", "sfz", "fz", "sffz"};
    for (int t = 0; t < tkCount; ++t) {
        const TTrackInfo& info = TrackTable[t];
        // Created without a parent, since the right one depends on the kind of track. The three
        // effect tracks get theirs in the later loop, after their group has been made.
        auto* track = new QSlider(info.Dynamic ? Qt::Vertical : Qt::Horizontal);
        track->setObjectName(info.Component);
        track->setRange(info.Min, t == tkBracket ? 63 : info.Max); // the bracket's maximum becomes 0 once read
        track->setInvertedAppearance(info.Dynamic);                // position 0 (velocity 127) on top
        auto* label = new QLabel;
        // Skips the leading IT of the component name, so ITPiano gets the label LPiano.
        label->setObjectName(QString("L%1").arg(info.Component + 2));
        label->setAlignment(Qt::AlignCenter);
        if (t < 13) {
            track->setParent(dynamic);
            track->setGeometry(6 + t * 30, 34, 26, 126);
            label->setParent(dynamic);
            label->setGeometry(2 + t * 30, 160, 34, 14);
            NewLabel("", DynamicCaptions[t], dynamic, QRect(2 + t * 30, 18, 34, 14))->setAlignment(Qt::AlignCenter);
        } else if (t <= tkBracket) {
            const int row = t - tkCrechendo;
            const char* caption[4] = {"Crescendo", "Diminuendo", "Accentus", "Bracket"};
            const char* captionName[4] = {"LTitleCrechendo", "LTitleDiminuendo", "LTitleAccentus", "LTitleBracket"};
            QWidget* parent = TSMusic;
            NewLabel(captionName[row], caption[row], parent, QRect(112 + (row % 2) * 146, 58 + (row / 2) * 24, 70, 16));
            track->setParent(parent);
            track->setGeometry(178 + (row % 2) * 146, 58 + (row / 2) * 24, 56, 18);
            label->setParent(parent);
            label->setGeometry(236 + (row % 2) * 146, 58 + (row / 2) * 24, 24, 16);
        }
        Tracks[static_cast<size_t>(t)] = track;
        TrackLabels[static_cast<size_t>(t)] = label;
        // Connected after the slider and its label are stored, because TrackChange finds both by
        // t.
        connect(track, &QSlider::valueChanged, this, [this, t] { TrackChange(static_cast<TTrack>(t)); });
    }
    QGroupBox* effects = NewGroup("GBMusicEffects", " Effects ", TSMusic, QRect(4, 304, 190, 86));
    const char* effectCaptions[3] = {"Staccato", "Fermata", "Arpeggio"};
    const char* effectNames[3] = {"LTitleStaccato", "LTitleFermata", "LTitleArpeggio"};
    for (int i = 0; i < 3; ++i) {
        // Relies on Staccato, Fermata and Arpeggio following each other in TTrack.
        const auto t = static_cast<size_t>(tkStaccato + i);
        NewLabel(effectNames[i], effectCaptions[i], effects, QRect(8, 18 + i * 22, 60, 16));
        Tracks[t]->setParent(effects);
        Tracks[t]->setGeometry(70, 18 + i * 22, 70, 18);
        TrackLabels[t]->setParent(effects);
        TrackLabels[t]->setGeometry(142, 18 + i * 22, 44, 16);
    }
    RGOrientation = new TRadioGroup(" Diagram orientation ", {"Vertical", "Horizontal"}, 1, TSMusic);
    RGOrientation->setObjectName("RGOrientation");
    RGOrientation->NameItems({"RBVertical", "RBHorizontal"});
    RGOrientation->setGeometry(200, 304, 98, 86);
    RGTabulature = new TRadioGroup(" Tablature view ", {"Special", "Standard"}, 1, TSMusic);
    RGTabulature->setObjectName("RGTabulature");
    RGTabulature->NameItems({"RBTabulatureSpecial", "RBTabulatureStandard"});
    RGTabulature->setGeometry(302, 304, 100, 86);
}

const char* TFSettingsModule::TrackName(TTrack Track) { return TrackTable[Track].Name; }

// Copies the settings into the controls. setChecked and setValue emit no clicked signal, so the
// handlers that show, hide or enable dependent controls are called here after the values they look
// at are in place.
void TFSettingsModule::FormCreate()
{
    // 3: the devices, each list with the device in use.
    FOldInput = FMain.MidiDevice(true);
    // Both devices are remembered before the user can choose others; done returns to them on
    // Cancel.
    FOldOutput = FMain.MidiDevice(false);
    MidiDeviceChoice::FillDeviceList(CBInput, true);
    MidiDeviceChoice::FillDeviceList(CBOutput, false);

    // 4: Record/Play.
    PressDurationTicks(CBNotes, QuantizeTicks, FMain.IntSetting(psRecordQuantize));
    CBRealTime->setChecked(FMain.BoolSetting(psRecordRealTime));
    CBTrim->setChecked(FMain.BoolSetting(psRecordTrim));
    CBRecordMetronome->setChecked(FMain.BoolSetting(psRecordMetronome));
    PressDurationTicks(CBDurs, SettingsDurationTicks, FMain.IntSetting(psMetronomeDuration));
    UDFirstVelocity->setValue(FMain.IntSetting(psFirstVelocity));
    UDOtherVelocity->setValue(FMain.IntSetting(psOtherVelocity));
    EFirstTembr->setText(QString::number(FMain.IntSetting(psFirstTembr)));
    EOtherTembr->setText(QString::number(FMain.IntSetting(psOtherTembr)));
    CBFirstChannel->setCurrentIndex(FMain.IntSetting(psFirstChannel));
    CBOtherChannel->setCurrentIndex(FMain.IntSetting(psOtherChannel));
    // A negative setting means that no default velocity is used. The number field then keeps its
    // starting value 64, ready for the user to tick the box.
    CBDefaultVelocity->setChecked(FMain.IntSetting(psDefaultVelocity) >= 0);
    if (CBDefaultVelocity->isChecked()) UDDefaultVelocity->setValue(FMain.IntSetting(psDefaultVelocity));
    CBPlayMetronome->setChecked(FMain.BoolSetting(psPlayMetronome));

    // 5: the kept place (left and top only) and page.
    TIniFile* ini = ProgramSettings();
    std::string bounds = ini ? ini->ReadString(SettingsSection, "Bounds", "") : "";
    if (!bounds.empty()) {
        // Each call cuts the next number off the front of the text, so left must be read before
        // top, the order in which FormDestroy writes them. An entry without a number leaves the
        // centred place.
        int left = Routins::CutIntToken(',', bounds, x());
        int top = Routins::CutIntToken(',', bounds, y());
        // Only a window lying wholly beyond the left edge is brought back: at a width of 422, -500
        // becomes 0 while -100 stays. The line below does the same for the top.
        if (left < -width()) left = 0;
        if (top < -height()) top = 0;
        move(left, top);
    }
    const int page = ini ? ini->ReadInteger(SettingsSection, "PageIndex", 0) : 0;
    // With seven pages, a stored index below 0 or above 6 is ignored and the first page stays
    // open.
    if (page >= 0 && page < PCSettings->count()) PCSettings->setCurrentIndex(page);

    // 6: General.
    CBSaveBackUp->setChecked(FMain.BoolSetting(psSaveBackUp));
    CBCountBackUp->setChecked(FMain.BoolSetting(psLimitBackUp));
    UDCountBackUp->setValue(FMain.IntSetting(psCountBackUp));
    CBAutosave->setChecked(FMain.BoolSetting(psAutoSave));
    CBIntervalAutosave->setCurrentIndex(FMain.IntSetting(psIntervalAutosave));
    // These three calls bring the backup and autosave fields in line with the boxes just set.
    CBSaveBackUpClick();
    CBCountBackUpClick();
    CBAutosaveClick();
    CBPlayMouse->setChecked(FMain.BoolSetting(psPlayMouse));
    CBPlayDrag->setChecked(FMain.BoolSetting(psPlayDrag));
    CBPlayPiano->setChecked(FMain.BoolSetting(psPlayPiano));
    CBPlayGuitar->setChecked(FMain.BoolSetting(psPlayGuitar));
    CBPlayMIDI->setChecked(FMain.BoolSetting(psPlayMIDI));
    CBShowNoteHint->setChecked(FMain.BoolSetting(psShowNoteHint));
    CBShowPianoNote->setChecked(FMain.BoolSetting(psShowPianoNote));
    CBOptimization->setChecked(false);
    CBNews->setChecked(FMain.BoolSetting(psNews));
    CBDisplayNews->setChecked(FMain.BoolSetting(psDisplayNews));
    CBNewsClick();
    CBAutoMeasure->setChecked(FMain.BoolSetting(psAutoMeasure));
    CBAutoEffect->setChecked(FMain.BoolSetting(psAutoEffect));
    CBAutovelocity->setChecked(FMain.BoolSetting(psAutoVelocity));
    const int fill = FMain.IntSetting(psAutoFillMeasure);
    // Any stored value other than 1 and 2 selects the first item, so one button is always pressed.
    RGAutoFill->SetItemIndex(fill == 1 || fill == 2 ? fill : 0);
    CBInvertText->setChecked(FMain.BoolSetting(psInvertText));

    // 7: Mail.
    ESMTPserver->setText(QString::fromStdString(FMain.StrSetting(psSMTPServer)));
    ESMTPPort->setText(QString::number(FMain.IntSetting(psMailPort)));
    EUserId->setText(QString::fromStdString(FMain.StrSetting(psMailUserId)));
    EPassword->setText(QString::fromStdString(FMain.StrSetting(psMailPassword)));
    EAddress->setText(QString::fromStdString(FMain.StrSetting(psMailAddress)));
    EMailName->setText(QString::fromStdString(FMain.StrSetting(psMailName)));
    // The setting is kept as a text; it is turned into the enum, whose number is the index in the
    // list.
    CBSecurity->setCurrentIndex(static_cast<int>(MailSecurityFromText(FMain.StrSetting(psMailSecurity))));
    CBAuthentication->setChecked(FMain.BoolSetting(psMailAuthentication));
    CBAuthenticationClick();

    // 8: Music, the test and volume buttons, the tracks.
    RGOrientation->SetItemIndex(FMain.IntSetting(psFrameOrientation));
    RGTabulature->SetItemIndex(FMain.IntSetting(psTabulatureStyle));
    for (size_t i = 0; i < ENs.size(); ++i) ENs[i]->setText(QString::fromStdString(FMain.NoteNames()[i]));
    EFlazholetName->setText(QString::fromStdString(FMain.StrSetting(psFlazholetName)));
    std::error_code error;
    // The overload with an error code does not throw: an empty or unreadable path gives false, and
    // the Test button is hidden.
    BBTest->setVisible(std::filesystem::is_regular_file(FMain.StrSetting(psTestFile), error));
    FVolumeProgram = MidiDeviceChoice::VolumeControlProgram();
    // BBVolumeClick starts this program, so without one there is no button for it.
    BBVolume->setVisible(!FVolumeProgram.empty());
    ReadTracks();
    // The bracket's slider goes up to 63 while the settings are read. Lowering the maximum now
    // clamps a positive stored value to 0, and a negative one such as -20 stays.
    Tracks[tkBracket]->setMaximum(0);
    // A slider set to the value it already has emits no signal: velocity 127 gives position 0,
    // where a new slider stands, and its label would stay empty. So each label is written once by
    // hand.
    for (int t = 0; t < tkCount; ++t) TrackChange(static_cast<TTrack>(t));
    CBDefaultVelocityClick();
    PCSettingsPageChange();
}

void TFSettingsModule::ReadTracks()
{
    for (int t = 0; t < tkCount; ++t) {
        const TTrackInfo& info = TrackTable[t];
        const int value = FMain.IntSetting(info.Setting);
        // Turns a setting into a position: the velocity tracks run backwards, so 74 becomes 53,
        // and Staccato counts from 1 in the settings but from 0 on the slider. BBOkClick does the
        // reverse, and the two formulas must be changed together. A slider clamps what lies
        // outside its range.
        Tracks[static_cast<size_t>(t)]->setValue(info.Dynamic ? 127 - value : t == tkStaccato ? value - 1 : value);
    }
}

// Writes the value a position stands for beside the slider. It runs on each move and once for each
// track at the end of FormCreate.
void TFSettingsModule::TrackChange(TTrack Track)
{
    const int position = Tracks[Track]->value();
    QString text;
    // The position halves the divisor: 0 shows 1/64, and 3 shows 1/8, since 64 >> 3 is 8.
    if (Track == tkStaccato)
        text = QString("1/%1").arg(64 >> position);
    else if (Track == tkFermata) {
        char number[32];
        // Positions 0 to 3 give the factors 1.25, 1.50, 1.75 and 2.00; the default 1 shows x 1.50.
        std::snprintf(number, sizeof number, "%.2f", (position + 5) / 4.0);
        std::string fermata = number;
        // snprintf writes a point in the C locale, so it is replaced by the separator the program
        // uses elsewhere.
        for (char& c : fermata)
            if (c == '.') c = FormatSettings().DecimalSeparator;
        text = QString::fromStdString("x " + fermata);
    } else if (Track == tkArpeggio)
        text = QString::number(position + 1);
    else
        text = QString::number(TrackTable[Track].Dynamic ? 127 - position : position);
    TrackLabels[Track]->setText(text);
}

// Disabled fields keep their text, and BBOkClick stores the user and password whether or not the
// box is ticked.
void TFSettingsModule::CBAuthenticationClick()
{
    const bool on = CBAuthentication->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{GBAuthentication, LUserId, LPassword, EUserId, EPassword})
        w->setEnabled(on);
}

// Hides the backup count with its box. The hidden values remain and are stored on Ok like the
// others.
void TFSettingsModule::CBSaveBackUpClick()
{
    const bool on = CBSaveBackUp->isChecked();
    CBCountBackUp->setVisible(on);
    UDCountBackUp->setVisible(on);
}

void TFSettingsModule::CBCountBackUpClick() { UDCountBackUp->setEnabled(CBCountBackUp->isChecked()); }

void TFSettingsModule::CBAutosaveClick()
{
    const bool on = CBAutosave->isChecked();
    LIntervalAutosave->setVisible(on);
    CBIntervalAutosave->setVisible(on);
}

// The box keeps its tick while disabled, so switching the news on again brings the earlier choice
// back.
void TFSettingsModule::CBNewsClick() { CBDisplayNews->setEnabled(CBNews->isChecked()); }

// While the field is hidden BBOkClick stores -1, whatever number it holds.
void TFSettingsModule::CBDefaultVelocityClick() { UDDefaultVelocity->setVisible(CBDefaultVelocity->isChecked()); }

void TFSettingsModule::PCSettingsPageChange()
{
    QWidget* page = PCSettings->currentWidget();
    // The three pages for which BBDefaultClick has a branch; a new branch there needs its page
    // named here too.
    BBDefault->setEnabled(page == TSGeneral || page == TSRecord || page == TSMusic);
}

// Names must hold a text for each edit, as no length is passed. Only the edits change; the program
// gets the names on Ok.
void TFSettingsModule::SetNoteEdits(const char* const* Names)
{
    for (size_t i = 0; i < ENs.size(); ++i) ENs[i]->setText(Names[i]);
}

void TFSettingsModule::SBVariant1Click() { SetNoteEdits(Variant1); }

void TFSettingsModule::SBVariant2Click() { SetNoteEdits(Variant2); }

void TFSettingsModule::SBFirstTembrClick()
{
    TFChooseTembr chooser(this);
    // The chooser opens on the typed number, or on 33 when the field holds none. The field changes
    // only if the chooser is accepted.
    chooser.SetProgram(EditNumber(EFirstTembr, 33));
    chooser.ShowNoneItem(false);
    if (chooser.exec() == QDialog::Accepted) EFirstTembr->setText(QString::number(chooser.GetProgram()));
}

// Works like SBFirstTembrClick, for the other timbre's field.
void TFSettingsModule::SBOtherTembrClick()
{
    TFChooseTembr chooser(this);
    chooser.SetProgram(EditNumber(EOtherTembr, 33));
    chooser.ShowNoneItem(false);
    if (chooser.exec() == QDialog::Accepted) EOtherTembr->setText(QString::number(chooser.GetProgram()));
}

// Resets the controls of the page in front and leaves other pages as they are. No setting is
// written here, so Cancel still discards the defaults.
void TFSettingsModule::BBDefaultClick()
{
    QWidget* page = PCSettings->currentWidget();
    if (page == TSGeneral) {
        CBSaveBackUp->setChecked(true);
        CBAutosave->setChecked(false);
        CBCountBackUp->setChecked(true);
        UDCountBackUp->setValue(1);
        CBIntervalAutosave->setCurrentIndex(0);
        for (QCheckBox* c :
             {CBPlayMouse, CBPlayPiano, CBShowNoteHint, CBShowPianoNote, CBPlayGuitar, CBPlayMIDI, CBPlayDrag})
            c->setChecked(true);
        CBAutoMeasure->setChecked(false);
        CBAutoEffect->setChecked(true);
        CBAutovelocity->setChecked(true);
        CBNews->setChecked(true);
        CBDisplayNews->setChecked(false);
        // setChecked has called none of these handlers, so the dependent fields are updated by
        // hand.
        CBSaveBackUpClick();
        CBCountBackUpClick();
        CBAutosaveClick();
        CBNewsClick();
    } else if (page == TSRecord) {
        PressDurationTicks(CBNotes, QuantizeTicks, 32); // 1/16
        for (QCheckBox* c : {CBRealTime, CBTrim, CBRecordMetronome, CBPlayMetronome}) c->setChecked(false);
        PressDurationTicks(CBDurs, SettingsDurationTicks, 64); // 1/8
        UDFirstVelocity->setValue(127);
        UDOtherVelocity->setValue(100);
    } else if (page == TSMusic) {
        // Default is already a position and needs no turning round: 53 for Forte shows 74. A
        // slider that moves updates its label through TrackChange.
        for (int t = 0; t < tkCount; ++t) Tracks[static_cast<size_t>(t)]->setValue(TrackTable[t].Default);
        EFlazholetName->setText("Fl.");
        RGOrientation->SetItemIndex(0);
        SBVariant1Click();
    }
}

// The order counts: devices first, then the single settings, the music block if it changed and the
// track values. A password error is reported last, and then accept closes the dialog through done.
void TFSettingsModule::BBOkClick()
{
    // 1: the devices; their keys are written with the numbers in use.
    FMain.SelectMidiDevice(false, CBOutput->currentIndex());
    FMain.SelectMidiDevice(true, CBInput->currentIndex());
    // A failure to write the device keys is dropped here, so the settings that follow are still
    // stored.
    try {
        FMain.WriteMidiDevices();
    } catch (const std::exception&) {
    }

    // 2: the setters.
    if (const int ticks = PressedDurationTicks(CBNotes, QuantizeTicks)) FMain.SetIntSetting(psRecordQuantize, ticks);
    FMain.SetBoolSetting(psRecordRealTime, CBRealTime->isChecked());
    FMain.SetBoolSetting(psRecordTrim, CBTrim->isChecked());
    FMain.SetBoolSetting(psRecordMetronome, CBRecordMetronome->isChecked());
    // With no button pressed the ticks are 0 and the stored duration stays.
    if (const int ticks = PressedDurationTicks(CBDurs, SettingsDurationTicks))
        FMain.SetIntSetting(psMetronomeDuration, ticks);
    FMain.SetIntSetting(psFirstVelocity, UDFirstVelocity->value());
    FMain.SetIntSetting(psOtherVelocity, UDOtherVelocity->value());
    FMain.SetIntSetting(psFirstTembr, EditNumber(EFirstTembr, 33));
    FMain.SetIntSetting(psOtherTembr, EditNumber(EOtherTembr, 33));
    FMain.SetIntSetting(psFirstChannel, CBFirstChannel->currentIndex());
    FMain.SetIntSetting(psOtherChannel, CBOtherChannel->currentIndex());
    // The box and the number share one setting: -1 for unticked, otherwise 0 to 127. FormCreate
    // splits them again by the sign.
    FMain.SetIntSetting(psDefaultVelocity, CBDefaultVelocity->isChecked() ? UDDefaultVelocity->value() : -1);
    FMain.SetBoolSetting(psPlayMetronome, CBPlayMetronome->isChecked());
    FMain.SetBoolSetting(psSaveBackUp, CBSaveBackUp->isChecked());
    FMain.SetBoolSetting(psLimitBackUp, CBCountBackUp->isChecked());
    FMain.SetIntSetting(psCountBackUp, UDCountBackUp->value());
    FMain.SetBoolSetting(psAutoSave, CBAutosave->isChecked());
    FMain.SetIntSetting(psIntervalAutosave, CBIntervalAutosave->currentIndex());
    FMain.SetBoolSetting(psAutoEffect, CBAutoEffect->isChecked());
    FMain.SetBoolSetting(psAutoVelocity, CBAutovelocity->isChecked());
    FMain.SetBoolSetting(psAutoMeasure, CBAutoMeasure->isChecked());
    const int fill = RGAutoFill->ItemIndex();
    FMain.SetIntSetting(psAutoFillMeasure, fill == 0 ? 0 : fill == 1 ? 1 : 2);
    FMain.SetBoolSetting(psInvertText, CBInvertText->isChecked());
    FMain.SetBoolSetting(psPlayMouse, CBPlayMouse->isChecked());
    FMain.SetBoolSetting(psPlayDrag, CBPlayDrag->isChecked());
    FMain.SetBoolSetting(psPlayPiano, CBPlayPiano->isChecked());
    FMain.SetBoolSetting(psPlayGuitar, CBPlayGuitar->isChecked());
    FMain.SetBoolSetting(psPlayMIDI, CBPlayMIDI->isChecked());
    FMain.SetBoolSetting(psShowNoteHint, CBShowNoteHint->isChecked());
    FMain.SetBoolSetting(psShowPianoNote, CBShowPianoNote->isChecked());
    FMain.SetNews(CBNews->isChecked());
    FMain.SetBoolSetting(psDisplayNews, CBDisplayNews->isChecked());
    FMain.SetSMTPServer(ESMTPserver->text().toStdString());
    // An empty port field gives 25.
    FMain.SetIntSetting(psMailPort, EditNumber(ESMTPPort, 25));
    FMain.SetBoolSetting(psMailAuthentication, CBAuthentication->isChecked());
    FMain.SetMailSecurity(static_cast<TMailSecurity>(CBSecurity->currentIndex()));
    FMain.SetMailUserId(EUserId->text().toStdString());
    FMain.SetMailPassword(EPassword->text().toStdString());
    // Fetched right after the user and password are handed over but shown only at the end, so a
    // password that could not be stored does not hold back the other settings.
    const std::string secretError = FMain.SecretError();
    FMain.SetMailAddress(EAddress->text().toStdString());
    FMain.SetMailName(EMailName->text().toStdString());

    // 3: the music block, only when something of it changed.
    std::array<std::string, 12> names;
    // Becomes false with the first difference and then stays so. The comparison reads the old
    // settings, so it has to be finished before the block below overwrites them.
    bool same = true;
    for (size_t i = 0; i < names.size(); ++i) {
        names[i] = Trim(ENs[i]->text().toStdString());
        // Compared without blanks on both sides: a stored name with blanks is no change.
        same = same && names[i] == Trim(FMain.NoteNames()[i]);
    }
    const std::string flazholet = EFlazholetName->text().toStdString();
    // The harmonic's name is compared and stored as typed, blanks included, unlike the twelve note
    // names.
    same = same && flazholet == FMain.StrSetting(psFlazholetName) &&
        RGOrientation->ItemIndex() == FMain.IntSetting(psFrameOrientation) &&
        RGTabulature->ItemIndex() == FMain.IntSetting(psTabulatureStyle);
    // The steps in here reach the piano, the guitar palette and the scores, so they are skipped
    // when nothing changed. All twelve names are set before the letters are rebuilt, and the
    // names, orientation and tablature style are in place before they are applied and saved.
    if (!same) {
        for (size_t i = 0; i < names.size(); ++i) FMain.SetNoteName(static_cast<int>(i), names[i]);
        FMain.RebuildNaturalLetters();
        FMain.SetStrSetting(psFlazholetName, flazholet);
        FMain.SetIntSetting(psFrameOrientation, RGOrientation->ItemIndex());
        FMain.SetIntSetting(psTabulatureStyle, RGTabulature->ItemIndex());
        FMain.ApplyNoteNamesToPiano();
        FMain.RefreshGuitarPalette();
        FMain.ApplyMusicSettingsToScores();
        FMain.SaveNoteNames();
    }

    // 4: the performance values, each track to the setting of its own name.
    for (int t = 0; t < tkCount; ++t) {
        const TTrackInfo& info = TrackTable[t];
        const int position = Tracks[static_cast<size_t>(t)]->value();
        // The reverse of ReadTracks: position 53 of a velocity track is stored as 74, and
        // Staccato's position 3 as 4.
        FMain.SetIntSetting(info.Setting, info.Dynamic ? 127 - position : t == tkStaccato ? position + 1 : position);
    }

    if (!secretError.empty())
        MessageBlock::ShowMessageBlock(windowTitle().toStdString(),
                                       "The mail password could not be stored: " + secretError, 0, {}, nullptr,
                                       TFMessageBlock::mbOk);
    accept();
}

// accept, reject and the close button all end here, so the devices are restored in one place.
void TFSettingsModule::done(int Result)
{
    if (Result != QDialog::Accepted) {
        // Cancel leaves the devices as they were: a test on another output ends first.
        FTest.reset();
        // Compared first, so an output that was never changed is not closed. A changed one is
        // closed before the old device is selected.
        if (FMain.MidiDevice(false) != FOldOutput) {
            FMain.CloseMidiOutput();
            FMain.SelectMidiDevice(false, FOldOutput);
        }
        if (FMain.MidiDevice(true) != FOldInput) FMain.SelectMidiDevice(true, FOldInput);
    }
    // Runs after Ok as well as Cancel and before the base class hides the dialog.
    FormClose();
    QDialog::done(Result);
}

// Takes effect at once, so a test started next uses the chosen device. The output in use is closed
// before the new one is selected; done undoes the choice on Cancel.
void TFSettingsModule::CBOutputChange()
{
    FMain.CloseMidiOutput();
    FMain.SelectMidiDevice(false, CBOutput->currentIndex());
}

void TFSettingsModule::BBTestClick()
{
    // The test is kept in FTest, and TestStopped is handed over as the callback that brings the
    // Test button back.
    MidiDeviceChoice::StartTest(
        FTest, [this] { TestStopped(); }, FMain.StrSetting(psTestFile), BBTest, BBStop, windowTitle().toStdString());
}

void TFSettingsModule::TestStopped()
{
    // The test has closed the main window's output.
    BBTest->show();
    BBStop->hide();
}

// The buttons are swapped before the stop. TestStopped may set them again, which changes nothing,
// and without a test there is nothing to stop.
void TFSettingsModule::BBStopClick()
{
    BBTest->show();
    BBStop->hide();
    if (FTest) FTest->Stop();
}

void TFSettingsModule::BBVolumeClick()
{
    // StartProgram can be unset, so it is tested like the program's name before the call.
    if (!FVolumeProgram.empty() && MidiDeviceChoice::StartProgram) MidiDeviceChoice::StartProgram(FVolumeProgram);
}

void TFSettingsModule::BBHelpClick() { BrevantInterface::ShowHelpTopic("ProgSettings"); }

// Escape goes through reject and so through done, which gives it the same effect as Cancel.
void TFSettingsModule::FormKeyDown(int Key)
{
    if (Key == Qt::Key_Escape) reject();
    if (Key == Qt::Key_F1) BBHelpClick();
}

// Escape and F1 are handled here and do not reach QDialog. The other keys do, so Enter still
// presses Ok.
void TFSettingsModule::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape || Event->key() == Qt::Key_F1)
        FormKeyDown(Event->key());
    else
        QDialog::keyPressEvent(Event);
}

void TFSettingsModule::FormShow()
{
    const QRect r = frameGeometry();
    // Hands the help its topic together with the dialog's outer rectangle, frame included.
    // FormClose lets the main module set the help context again.
    BrevantInterface::SetHelperTopics({"Settings"}, false, r.left(), r.top(), r.width(), r.height());
    activateWindow();
    setFocus();
}

void TFSettingsModule::showEvent(QShowEvent* Event)
{
    // The base class goes first, and FormShow then reads the frame's rectangle and takes the
    // focus.
    QDialog::showEvent(Event);
    FormShow();
}

void TFSettingsModule::FormClose() { FMain.UpdateHelperContext(); }

// The flag makes a second call do nothing. Place and page are kept after Cancel too, since they
// are no settings of the program.
void TFSettingsModule::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    if (TIniFile* ini = ProgramSettings()) {
        // All four numbers are written, though FormCreate takes only the first two because the
        // size is fixed.
        ini->WriteString(SettingsSection, "Bounds", BoundsToText({x(), y(), width(), height()}));
        ini->WriteInteger(SettingsSection, "PageIndex", PCSettings->currentIndex());
    }
    // Ends a test that outlived the dialog's closing, while the two buttons its callback touches
    // still exist.
    FTest.reset();
}
