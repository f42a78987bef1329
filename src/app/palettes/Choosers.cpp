#include "palettes/Choosers.h"

#include "controls/ECFormLanguage.h"
#include "libraries/DialogServices.h"
#include "libraries/Guitars.h"
#include "palettes/ChooseTembr.h"
#include "palettes/GuitarName.h"
#include "palettes/NoteChoosers.h"
#include "platform/Text.h"
#include "score/model/TimbreNames.h"
#include "services/BrevantInterface.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>

#include <array>

namespace Choosers {

namespace {

// Shows a chooser popup under the button that opened it; the popup is the
// owner's, so that it takes clicks while the owner is modal.
template <class TPopup> TPopup* ShowUnder(TPopup* Popup, QWidget* Button)
{
    BrevantInterface::PlacePopupUnder(Button, Popup);
    Popup->show();
    Popup->raise();
    Popup->activateWindow();
    return Popup;
}

// The built-in keys: code, major name, minor name.
struct TKey {
    uint8_t Code;
    const char* Major;
    const char* Minor;
};
constexpr std::array<TKey, 15> Keys{{{0, "C major", "A minor"},
                                     {1, "G major", "E minor"},
                                     {2, "D major", "B minor"},
                                     {3, "A major", "F# minor"},
                                     {4, "E major", "C# minor"},
                                     {5, "B major", "G# minor"},
                                     {6, "F# major", "D# minor"},
                                     {7, "C# major", "A# minor"},
                                     {11, "F major", "D minor"},
                                     {12, "Bb major", "G minor"},
                                     {13, "Eb major", "C minor"},
                                     {14, "Ab major", "F minor"},
                                     {15, "Db major", "Bb minor"},
                                     {16, "Gb major", "Eb minor"},
                                     {17, "Cb major", "Ab minor"}}};

// The clefs by code minus 1, as the English language file names them.
constexpr std::array<const char*, 15> ClefNames{
    "Treble",  "Bass",          "Alto",         "Treble 8va",    "Treble 8vb", "Bass 8vb",     "Baritone (F)", "Tenor",
    "Soprano", "Mezzo-soprano", "Baritone (C)", "Double treble", "Tablature",  "Percussion 1", "Percussion 2"};

// Message Index of the window Form in the interface language, English when it has none.
std::string Translated(const char* Form, int Index, const char* English)
{
    std::string text = TECFormLanguage::FormMessage(Form, Index);
    return text.empty() ? English : text;
}

} // namespace

std::string ClefName(int Code)
{
    if (Code < 1 || Code > static_cast<int>(ClefNames.size())) return {};
    return Translated("FChooseClef", Code - 1, ClefNames[static_cast<size_t>(Code - 1)]);
}

std::string KeyName(int Code, bool Minor)
{
    // The chooser's messages: the major names in button order, then the minor names.
    for (size_t i = 0; i < Keys.size(); ++i)
        if (Keys[i].Code == Code)
            return Minor ? Translated("FChooseTone", static_cast<int>(i + Keys.size()), Keys[i].Minor)
                         : Translated("FChooseTone", static_cast<int>(i), Keys[i].Major);
    return {};
}

TFChooserPopup* ShowAccolades(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t)> Chosen)
{
    auto* popup = new TFChooseAccolade(Owner);
    popup->ShowNoneButton();
    popup->SetAccolade(Current);
    popup->OnChoose = [popup, Chosen = std::move(Chosen)](TObject*) {
        Chosen(static_cast<uint8_t>(popup->GetAccolade()));
    };
    return ShowUnder(popup, Button);
}

TFChooserPopup* ShowKeys(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t, bool)> Chosen)
{
    auto* popup = new TFChooseTone(&DialogServices::Tones(), Owner);
    // The new-score dialogs write the key mark only; they change no notes.
    popup->CBModify->hide();
    popup->SetTone(Current);
    popup->OnChoose = [popup, Chosen = std::move(Chosen)](TObject*) {
        Chosen(static_cast<uint8_t>(popup->GetTone()), popup->IsMinor());
    };
    return ShowUnder(popup, Button);
}

TFChooserPopup* ShowClefs(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t)> Chosen)
{
    auto* popup = new TFChooseClef(Owner);
    popup->SetClef(Current);
    popup->OnChoose = [Chosen = std::move(Chosen)](TObject*, int Clef) { Chosen(static_cast<uint8_t>(Clef)); };
    return ShowUnder(popup, Button);
}

TFChooserPopup* ShowGuitars(QWidget* Owner, QWidget* Button, std::function<void(int)> Chosen)
{
    auto* popup = new TFGuitarName(Owner);
    std::vector<std::string> names;
    if (const auto* guitars = DialogServices::Guitars())
        for (const auto& guitar : *guitars) names.push_back(Text::AnsiToUtf8(guitar->Name));
    popup->SetNames(names);
    popup->ShowStyles(false);
    popup->OnGuitar = [Chosen = std::move(Chosen)](TObject*, int Index, int) {
        if (Index >= 0) Chosen(Index);
    };
    return ShowUnder(popup, Button);
}

bool ChooseTimbre(QWidget* Owner, uint8_t& Program, uint16_t& Bank)
{
    TFChooseTembr dialog(Owner);
    dialog.ShowNoneItem(false);
    dialog.SetProgram(Program);
    dialog.SetBank(static_cast<int16_t>(Bank));
    if (dialog.exec() != QDialog::Accepted) return false;
    const int program = dialog.GetProgram();
    if (program < 0 || program > 254) return false;
    Program = static_cast<uint8_t>(program);
    Bank = dialog.GetBank();
    return true;
}

bool AskName(QWidget* Owner, std::string& Name)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(Owner, "Name", QString(), QLineEdit::Normal, QString::fromStdString(Name), &ok);
    if (!ok) return false;
    Name = text.toStdString();
    return true;
}

} // namespace Choosers
