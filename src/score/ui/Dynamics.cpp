/*
 * Builds the dynamics pop-up and keeps its tracks, value labels and settings in step. The
 * constructor makes the tracks from tables, loads their positions from the settings and connects
 * the handlers last. From then on a moved track leads to LevelChange or AmountChange, which writes
 * the setting and renews the label; the Default button just moves tracks and leaves the writing to
 * those handlers. Level tracks run upside down, with position = 127 - level, while amount tracks
 * hold their value directly. The terms page is added at the first show.
 */
#include "score/ui/Dynamics.h"

#include "controls/ECImageTrack.h"
#include "controls/ECPageControl.h"
#include "platform/SymbolFont.h"
#include "score/ui/FormSkin.h"
#include "score/ui/TermList.h"
#include "score/ui/TermSettings.h"

#include <QLabel>
#include <QPushButton>

#include <tuple>

namespace {

constexpr int ClientWidth = 440, ClientHeight = 430;
// The pop-up's colour, given to the expression page.
constexpr TColor PopupColor = 210 | (216 << 8) | (238 << 16);

// One row of the level table: the object names of the track and its value label, the sign drawn
// above them and the setting the track edits.
struct TLevel {
    const char* Track;
    const char* Label;
    char Mark; // its character in the music symbol font
    TPerformanceSetting Setting;
};

// The row index is also the track index: LevelTracks, LevelLabels and DefaultPositions follow this
// order, so a row moved here has to move in DefaultPositions too.
constexpr TLevel Levels[TFDynamics::LevelCount] = {
    {"ITPianoPianissimo", "LPianoPianissimo", 'k', pfPianoPianissimo},
    {"ITPianissimo", "LPianissimo", 'j', pfPianissimo},
    {"ITPiano", "LPiano", 'i', pfPiano},
    {"ITMezzoPiano", "LMezzoPiano", 'l', pfMezzoPiano},
    {"ITFortePiano", "LFortePiano", 'm', pfFortePiano},
    {"ITMezzoForte", "LMezzoForte", 'n', pfMezzoForte},
    {"ITForte", "LForte", 'o', pfForte},
    {"ITFortissimo", "LFortissimo", 'p', pfFortissimo},
    {"ITForteFortissimo", "LForteFortissimo", 'q', pfForteFortissimo},
    {"ITForzando", "LForzando", 't', pfForzando},
    {"ITSforzando", "LSforzando", 'u', pfSForzando},
    {"ITSforzato", "LSforzato", 'r', pfSForzato},
    {"ITExtraforzato", "LExtraforzato", 's', pfExtraForzato},
};

// Positions of "Default", left to right.
constexpr int DefaultPositions[TFDynamics::LevelCount] = {83, 78, 73, 68, 63, 58, 53, 48, 43, 43, 33, 73, 53};

} // namespace

// There is no range check; Track has to lie between 0 and LevelCount - 1.
TPerformanceSetting TFDynamics::LevelSetting(int Track) { return Levels[Track].Setting; }

TFDynamics::TFDynamics(TPerformanceSettings& Settings, TECTermList* Terms, QWidget* AOwner, TIniFile* ProgramSettings)
    : TFSettingsPopup(AOwner),
      FSettings(Settings),
      FTerms(Terms),
      FProgramSettings(ProgramSettings)
{
    setObjectName("FDynamics");
    setWindowTitle("Dynamic");
    FSkin = ScoreUi::ApplyFormSkin(this, ScoreUi::skNormal);
    QWidget* client = ScoreUi::FormClient(this, FSkin);
    ScoreUi::SetClientSize(this, FSkin, ClientWidth, ClientHeight);

    PCDynamics = new TECPageControl(client);
    PCDynamics->setObjectName("PCDynamics");
    PCDynamics->PageSetting().SetDoubleSheet(false);
    PCDynamics->PageSetting().SetOrientation(poTop);
    PCDynamics->setGeometry(0, 0, ClientWidth, ClientHeight);
    // Needed for showEvent, which docks the terms page into this control.
    PCDynamics->SetDockSite(true);
    TSSymbols = new TECTabSheet(PCDynamics);
    TSSymbols->setObjectName("TSSymbols");
    TSSymbols->SetCaption("Symbols");
    QWidget* page = TSSymbols;

    for (const char* caption : {"Max", "Avg", "Min"}) {
        auto* label = new QLabel(caption, page);
        // The letters pick the row: Max 0, Avg 1, Min 2. Max stands at the top because position 0
        // of the tracks means level 127.
        const int row = caption[0] == 'M' && caption[1] == 'a' ? 0 : caption[0] == 'A' ? 1 : 2;
        label->setGeometry(6, 48 + row * 58, 30, 16);
    }
    QFont symbols(SymbolFont::SymbolsFamily);
    symbols.setPixelSize(22);
    for (int i = 0; i < LevelCount; ++i) {
        const int x = 40 + i * 28;
        auto* mark = new QLabel(QString::fromStdString(SymbolFont::SymbolText(Levels[i].Mark)), page);
        mark->setFont(symbols);
        mark->setAlignment(Qt::AlignCenter);
        // The sign and the value label are 28 wide and start 4 pixels left of the 20-pixel track,
        // so the three share one centre line.
        mark->setGeometry(x - 4, 0, 28, 44);
        LevelTracks[i] = NewSettingsTrack(page, true, 0, 127);
        LevelTracks[i]->setObjectName(Levels[i].Track);
        LevelTracks[i]->setGeometry(x, 46, 20, 136);
        LevelLabels[i] = new QLabel(page);
        LevelLabels[i]->setObjectName(Levels[i].Label);
        LevelLabels[i]->setAlignment(Qt::AlignHCenter);
        LevelLabels[i]->setGeometry(x - 4, 184, 28, 16);
    }

    // Field and Value refer to the pop-up's own pointers, so filling a row in the loop below sets
    // ITTremolo, LTremolo and the other members.
    struct TAmount {
        const char* Caption;
        const char* Track;
        const char* Label;
        int Min, Max;
        TECImageTrack*& Field;
        QLabel*& Value;
    };
    TAmount amounts[] = {
        {"Tremolo", "ITTremolo", "LTremolo", -63, 63, ITTremolo, LTremolo},
        {"Crescendo", "ITCrechendo", "LVCrechendo", 0, 63, ITCrechendo, LVCrechendo},
        {"Diminuendo", "ITDiminuendo", "LVDiminuendo", 0, 63, ITDiminuendo, LVDiminuendo},
        {"Accentus", "ITAccentus", "LVAccentus", 0, 63, ITAccentus, LVAccentus},
        {"Bracket", "ITBracket", "LBracket", -64, 100, ITBracket, LBracket},
    };
    int y = 208;
    for (TAmount& a : amounts) {
        auto* caption = new QLabel(a.Caption, page);
        caption->setGeometry(8, y + 3, 72, 16);
        a.Field = NewSettingsTrack(page, false, a.Min, a.Max);
        a.Field->setObjectName(a.Track);
        a.Field->setGeometry(84, y, 220, 22);
        a.Value = new QLabel(page);
        a.Value->setObjectName(a.Label);
        a.Value->setGeometry(310, y + 3, 30, 16);
        y += 24;
    }
    BBDefault = new QPushButton("Default", page);
    BBDefault->setObjectName("BBDefault");
    // y has already moved past the last row; going back 24 puts the button at 304, beside the
    // Bracket track.
    BBDefault->setGeometry(348, y - 24, 75, 24);

    for (int i = 0; i < LevelCount; ++i) {
        // A stored level of 44 puts the track at 83, and the label turns that back into 44.
        LevelTracks[i]->SetPosition(127 - FSettings.PerformanceValue(Levels[i].Setting));
        LevelLabels[i]->setText(QString::number(127 - LevelTracks[i]->Position()));
    }
    const std::pair<TECImageTrack*, TPerformanceSetting> values[] = {{ITTremolo, pfTremolo},
                                                                     {ITCrechendo, pfCrechendo},
                                                                     {ITDiminuendo, pfDiminuendo},
                                                                     {ITAccentus, pfAccentus},
                                                                     {ITBracket, pfBracket}};
    // These values go in as they are, without the reversal used for the levels.
    for (const auto& [track, setting] : values) track->SetPosition(FSettings.PerformanceValue(setting));
    // The form keeps 100 as the bracket's maximum; no bracket makes a note louder.
    ITBracket->SetMax(0);
    // Read from the tracks after SetMax, so the texts show the positions the tracks really ended
    // up with.
    for (const TAmount& a : amounts) a.Value->setText(QString::number(a.Field->Position()));

    // Wired after the positions, so that opening the pop-up writes nothing.
    for (int i = 0; i < LevelCount; ++i) LevelTracks[i]->OnChange = [this, i](TObject*) { LevelChange(i); };
    for (const TAmount& a : amounts) {
        // The handler gets its own copy of the pointer, because the local table is gone once the
        // constructor returns.
        TECImageTrack* track = a.Field;
        track->OnChange = [this, track](TObject*) { AmountChange(track); };
    }
    connect(BBDefault, &QPushButton::clicked, this, [this] { BBDefaultClick(); });
}

void TFDynamics::LevelChange(int Track)
{
    // Undoes the reversal: a track moved to position 27 stores and shows level 100.
    const int level = 127 - LevelTracks[Track]->Position();
    FSettings.SetPerformanceValue(Levels[Track].Setting, level);
    LevelLabels[Track]->setText(QString::number(level));
}

void TFDynamics::AmountChange(TECImageTrack* Track)
{
    const std::tuple<TECImageTrack*, TPerformanceSetting, QLabel*> amounts[] = {
        {ITTremolo, pfTremolo, LTremolo},
        {ITCrechendo, pfCrechendo, LVCrechendo},
        {ITDiminuendo, pfDiminuendo, LVDiminuendo},
        {ITAccentus, pfAccentus, LVAccentus},
        {ITBracket, pfBracket, LBracket}};
    // The track's address finds its setting and its label. A track that isn't in the table changes
    // nothing.
    for (const auto& [track, setting, label] : amounts)
        if (track == Track) {
            FSettings.SetPerformanceValue(setting, track->Position());
            label->setText(QString::number(track->Position()));
        }
}

void TFDynamics::BBDefaultClick()
{
    // These are positions, not levels: 83 on the first track is level 44, and 43 on
    // ITForteFortissimo is level 84. Settings and labels follow through the tracks' OnChange
    // handlers.
    for (int i = 0; i < LevelCount; ++i) LevelTracks[i]->SetPosition(DefaultPositions[i]);
    ITTremolo->SetPosition(-20);
    ITCrechendo->SetPosition(20);
    ITDiminuendo->SetPosition(20);
    ITAccentus->SetPosition(20);
    ITBracket->SetPosition(-20);
}

void TFDynamics::showEvent(QShowEvent* Event)
{
    TFSettingsPopup::showEvent(Event);
    // The event comes with each show, but the terms page is made and docked once.
    if (FTermSettings) return;
    FTermSettings = new TFTermSettings(FTerms, this, FProgramSettings);
    FTermSettings->Mode = 1;
    const QRect area = PCDynamics->rect();
    PCDynamics->DockClient(FTermSettings, Bounds(area.left(), area.top(), area.width(), area.height()));
    // Makes the pop-up open on the symbols, whatever page the docking left active.
    PCDynamics->SetActivePage(TSSymbols);
    FTermSettings->show();
    // The docked form sits on the last page, which gets the pop-up's colour on both sheet and tab.
    // Another page added after the docking would take that place.
    TECTabSheet* page = PCDynamics->GetPage(PCDynamics->GetPageCount() - 1);
    page->SetBrush(TBrush{PopupColor, bsSolid});
    page->SetTabBrush(TBrush{PopupColor, bsSolid});
}

void TFDynamics::closeEvent(QCloseEvent* Event)
{
    // The expression page may have changed terms.
    if (FTerms) FTerms->SaveTerms();
    TFSettingsPopup::closeEvent(Event);
}
