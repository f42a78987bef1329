/*
 * Builds the effects pop-up, with one track for each of staccato, fermata and arpeggio, and passes
 * their changes on to the settings. The stored value, the track position and the label text are
 * three different scales, converted separately for each effect. The constructor fills tracks and
 * labels before it connects the handlers; afterwards a handler writes the setting and renews its
 * label whenever its track changes.
 */
#include "score/ui/Effects.h"

#include "controls/ECImageTrack.h"
#include "platform/FormatSettings.h"
#include "score/ui/FormSkin.h"

#include <QLabel>
#include <QPushButton>

#include <cstdio>

TFEffects::TFEffects(TPerformanceSettings& Settings, QWidget* AOwner) : TFSettingsPopup(AOwner), FSettings(Settings)
{
    setObjectName("FEffects");
    setWindowTitle("Effects");
    FSkin = ScoreUi::ApplyFormSkin(this, ScoreUi::skSmall);
    QWidget* client = ScoreUi::FormClient(this, FSkin);
    ScoreUi::SetClientSize(this, FSkin, 236, 120);

    // Value and Track refer to the pop-up's own pointers, so the loop below sets the members that
    // the later lines use.
    struct TRow {
        const char* Caption;
        QLabel*& Value;
        TECImageTrack*& Track;
    };
    TRow rows[] = {{"Staccato", LStaccatoSize, ITStaccato},
                   {"Fermata", LFermataSize, ITFermata},
                   {"Arpeggio", LArpeggioSize, ITArpeggio}};
    int y = 6;
    for (TRow& row : rows) {
        auto* caption = new QLabel(row.Caption, client);
        caption->setGeometry(8, y + 3, 64, 16);
        row.Value = new QLabel(client);
        row.Value->setGeometry(72, y + 3, 44, 16);
        row.Track = NewSettingsTrack(client, false, 0, 3);
        row.Track->setGeometry(120, y, 108, 22);
        y += 28;
    }
    ITStaccato->setObjectName("ITStaccato");
    ITFermata->setObjectName("ITFermata");
    ITArpeggio->setObjectName("ITArpeggio");
    LStaccatoSize->setObjectName("LStaccatoSize");
    LFermataSize->setObjectName("LFermataSize");
    LArpeggioSize->setObjectName("LArpeggioSize");
    BBDefault = new QPushButton("Default", client);
    BBDefault->setObjectName("BBDefault");
    BBDefault->setGeometry(153, y + 2, 75, 24);

    // Staccato is stored from 1 to 4 but the track runs from 0 to 3; the other two are stored as
    // the position itself.
    ITStaccato->SetPosition(FSettings.PerformanceValue(pfStaccato) - 1);
    ITArpeggio->SetPosition(FSettings.PerformanceValue(pfArpeggio));
    ITFermata->SetPosition(FSettings.PerformanceValue(pfFermata));
    // The labels show the tracks; the handlers are wired afterwards so that
    // opening the pop-up writes nothing.
    LStaccatoSize->setText(QString("1/%1").arg(64 >> ITStaccato->Position()));
    // Positions 0 to 3 are shown as 1 to 4, while the setting keeps the position. ITArpeggioChange
    // uses the same rule, so the two have to stay alike.
    LArpeggioSize->setText(QString::number(ITArpeggio->Position() + 1));
    LFermataSize->setText(QString::fromStdString(FermataText(ITFermata->Position())));
    ITStaccato->OnChange = [this](TObject*) { ITStaccatoChange(); };
    ITFermata->OnChange = [this](TObject*) { ITFermataChange(); };
    ITArpeggio->OnChange = [this](TObject*) { ITArpeggioChange(); };
    connect(BBDefault, &QPushButton::clicked, this, [this] { BBDefaultClick(); });
}

std::string TFEffects::FermataText(int Fermata)
{
    char text[64];
    // The factor grows in quarters: positions 0 to 3 give 1.25, 1.50, 1.75 and 2.00. The point is
    // then replaced by the separator from the format settings.
    std::snprintf(text, sizeof text, "x %.2f", (Fermata + 5) / 4.0);
    std::string result = text;
    for (char& c : result)
        if (c == '.') c = FormatSettings().DecimalSeparator;
    return result;
}

void TFEffects::ITStaccatoChange()
{
    const int p = ITStaccato->Position();
    FSettings.SetPerformanceValue(pfStaccato, p + 1);
    // Each step doubles the fraction: positions 0 to 3 show 1/64, 1/32, 1/16 and 1/8.
    LStaccatoSize->setText(QString("1/%1").arg(64 >> p));
}

void TFEffects::ITArpeggioChange()
{
    const int p = ITArpeggio->Position();
    FSettings.SetPerformanceValue(pfArpeggio, p);
    LArpeggioSize->setText(QString::number(p + 1));
}

void TFEffects::ITFermataChange()
{
    const int p = ITFermata->Position();
    FSettings.SetPerformanceValue(pfFermata, p);
    LFermataSize->setText(QString::fromStdString(FermataText(p)));
}

void TFEffects::BBDefaultClick()
{
    // These are positions: staccato 3 is stored as 4 and shows 1/8, arpeggio 2 shows 3, and
    // fermata 1 shows x 1.50. The OnChange handlers do the storing.
    ITStaccato->SetPosition(3);
    ITArpeggio->SetPosition(2);
    ITFermata->SetPosition(1);
}
