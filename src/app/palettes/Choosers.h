#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QMenu;
class QWidget;

// The choices the new-score and new-section dialogs offer under their drop
// buttons (accolade, key, clef, guitar, timbre): a pop-up list under the
// button, the current value checked, that reports the choice and closes on a
// choice, Esc or a click elsewhere.
namespace Choosers {

// Each shows its list under Button and returns it (it frees itself when closed).
QMenu* ShowAccolades(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t Style)> Chosen);
QMenu* ShowKeys(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t Code, bool Minor)> Chosen);
QMenu* ShowClefs(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t Code)> Chosen);
QMenu* ShowGuitars(QWidget* Owner, QWidget* Button, std::function<void(int Index)> Chosen);
QMenu* ShowTimbres(QWidget* Owner, QWidget* Button, uint8_t Current, std::function<void(uint8_t Program)> Chosen);

// A modal name dialog ("Name") preset with Name; false when cancelled.
bool AskName(QWidget* Owner, std::string& Name);

// Names of clef codes 1..15 and of the built-in key codes; empty for others.
std::string ClefName(int Code);
std::string KeyName(int Code, bool Minor = false);

} // namespace Choosers
