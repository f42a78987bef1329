/*
 * Offers the choosers to dialogs as plain function calls. The popup functions create a popup owned
 * by the caller's window, preset it, connect its event to the caller's callback and return at
 * once; the choice arrives later through that callback. ChooseTimbre and AskName are modal
 * instead: they block, and write their reference arguments only when the user accepts. The name
 * functions turn stored codes into texts of the interface language.
 */
#include "palettes/Choosers.h"

#include "controls/ECFormLanguage.h"
#include "libraries/DialogServices.h"
#include "libraries/Guitars.h"
#include "palettes/ChooseTembr.h"
#include "palettes/GetName.h"
#include "palettes/GuitarName.h"
#include "palettes/NoteChoosers.h"
#include "platform/Text.h"
#include "score/model/ClefKeyNames.h"
#include "score/model/TimbreNames.h"
#include "services/BrevantInterface.h"

#include <QCheckBox>
#include <QLineEdit>

namespace Choosers {

namespace {

// Shows a chooser popup under the button that opened it; the popup is the
// owner's, so that it takes clicks while the owner is modal.
template <class TPopup> TPopup* ShowUnder(TPopup* Popup, QWidget* Button)
{
    // Placed before it is shown, so that it does not appear elsewhere first. The returned pointer
    // is good only until the popup closes, as closing frees it.
    BrevantInterface::PlacePopupUnder(Button, Popup);
    Popup->show();
    Popup->raise();
    Popup->activateWindow();
    return Popup;
}

} // namespace

// Clef codes start at 1 and messages at 0, so code 1 reads message 0. A code outside the table
// gives an empty string.
std::string ClefName(int Code)
{
    if (Code < 1 || Code > static_cast<int>(CvTypes::ClefNames.size())) return {};
    return TECFormLanguage::FormMessage("FChooseClef", Code - 1);
}

// Code 7 reads message 7 and code 11 reads message 8; in minor they read 22 and 23. A code outside
// the table, or one whose entry is empty, gives an empty string.
std::string KeyName(int Code, bool Minor)
{
    if (Code < 0 || Code >= static_cast<int>(CvTypes::MajorKeyNames.size()) || !*CvTypes::MajorKeyNames[Code])
        return {};
    // Codes 8 to 10 name no key: the messages run on past them.
    const int index = Code < 8 ? Code : Code - 3;
    return TECFormLanguage::FormMessage("FChooseTone", Minor ? index + 15 : index);
}

TFChooserPopup* ShowAccolades(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t)> Chosen)
{
    auto* popup = new TFChooseAccolade(Owner);
    popup->ShowNoneButton();
    popup->SetAccolade(Current);
    // The handler may hold the bare popup pointer because it is stored in that popup and goes away
    // with it.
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
    // Key and mode are both read at the moment of the choice, so the callback gets the minor
    // setting as it stands then.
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

// One name is added per guitar in library order, so the reported index is also the index in the
// library. With no library the list is empty, and a negative index is not passed on.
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

// Program 255 selects the first family here, as the none row is taken out first; accepting that
// unchanged gives program 0. On Cancel both arguments keep their values.
bool ChooseTimbre(QWidget* Owner, uint8_t& Program, uint16_t& Bank)
{
    TFChooseTembr dialog(Owner);
    dialog.ShowNoneItem(false);
    dialog.SetProgram(Program);
    // The cast only suits the parameter type: SetBank turns the word back to unsigned, so no bits
    // are lost.
    dialog.SetBank(static_cast<int16_t>(Bank));
    if (dialog.exec() != QDialog::Accepted) return false;
    const int program = dialog.GetProgram();
    if (program < 0 || program > 254) return false;
    Program = static_cast<uint8_t>(program);
    Bank = dialog.GetBank();
    return true;
}

// The current name is offered for editing, and the accepted text replaces it as it stands; Cancel
// leaves Name untouched.
bool AskName(QWidget* Owner, std::string& Name)
{
    TFGetName dialog(Owner);
    dialog.EName->setText(QString::fromStdString(Name));
    if (dialog.exec() != QDialog::Accepted) return false;
    Name = dialog.EName->text().toStdString();
    return true;
}

} // namespace Choosers
