#pragma once
// The edit commands of a selected item: each fills its dialog from the
// score's get routine and, on OK, hands the values to the apply routine
// (one undo step). They return whether the dialog was confirmed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class TCvScore;

namespace ItemEditCommands {

enum TTextItem { tiText, tiLyric, tiInstrumentName, tiInscription };

// "Edit text", "Edit lyric", "Edit instrument name", "Edit inscription".
bool EditText(TCvScore& Score, QWidget* Parent, TTextItem Item);
// A new instrument name (and abbreviation) for the active part: at the
// cursor, filled from the part; or clicked in the view, empty, at ClickOffset
// (the view's vertical offset of the click) less 80.
bool AddInstrumentName(TCvScore& Score, QWidget* Parent, std::optional<int16_t> ClickOffset);

// "Edit image", "Edit chord", "Action".
bool EditImage(TCvScore& Score, QWidget* Parent);
bool EditChord(TCvScore& Score, QWidget* Parent);
bool EditAction(TCvScore& Score, QWidget* Parent);
// The picture tool clicked at page position X, Y: a new picture object.
bool AddImage(TCvScore& Score, QWidget* Parent, int16_t X, int16_t Y);
// The first line of every inscription of the measures before the cursor's
// measure of the active part, nearest first.
std::vector<std::string> InscriptionsBefore(TCvScore& Score);

bool EditTempo(TCvScore& Score, QWidget* Parent);
bool EditBarre(TCvScore& Score, QWidget* Parent);
bool EditFlajolet(TCvScore& Score, QWidget* Parent);
bool EditVorschlag(TCvScore& Score, QWidget* Parent);

} // namespace ItemEditCommands
