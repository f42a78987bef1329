#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;
class TFChooserPopup;

// The palettes' choosers as the new-score, new-section, new-part and staff
// dialogs use them under their drop buttons: the accolade, key, clef and
// guitar pop-ups (each reports a choice and closes on a choice, Esc or a
// click elsewhere) and the modal timbre dialog.
namespace Choosers {

// Each shows its pop-up under Button, a child of Owner, and returns it (it
// frees itself when closed). The key pop-up hides its "Modify notes"; the
// guitar pop-up its display styles.
TFChooserPopup* ShowAccolades(QWidget* Owner, QWidget* Button, uint8_t Current,
                              std::function<void(uint8_t Style)> Chosen);
TFChooserPopup* ShowKeys(QWidget* Owner, QWidget* Button, uint8_t Current,
                         std::function<void(uint8_t Code, bool Minor)> Chosen);
TFChooserPopup* ShowClefs(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t Code)> Chosen);
TFChooserPopup* ShowGuitars(QWidget* Owner, QWidget* Button, std::function<void(int Index)> Chosen);
// The modal timbre dialog without its "none" row, preset with Program and
// Bank; on OK true with both changed.
bool ChooseTimbre(QWidget* Owner, uint8_t& Program, uint16_t& Bank);

// A modal name dialog ("Name") preset with Name; false when cancelled.
bool AskName(QWidget* Owner, std::string& Name);

// Names of clef codes 1..15 and of the built-in key codes in the interface
// language; empty for other codes.
std::string ClefName(int Code);
std::string KeyName(int Code, bool Minor = false);

} // namespace Choosers
