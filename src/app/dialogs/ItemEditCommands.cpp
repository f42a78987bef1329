/*
 * Runs the modal round trip behind the item commands: values go from the score into locals, from
 * there into a dialog's controls, and back to the score only once the dialog is accepted. A
 * cancelled dialog returns false before any apply or add call, and the values typed go with the
 * dialog, which lives on the stack. The add commands read no existing item and start from defaults
 * or from the active part. Factors of 8 and flag bits are converted here, so the way in and the
 * way out have to stay mirror images.
 */
#include "dialogs/ItemEditCommands.h"

#include "dialogs/ItemDialogs.h"
#include "dialogs/MarkDialogs.h"
#include "dialogs/TextDialogs.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Image.h"
#include "score/model/items/Lyric.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/TimbreNames.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

namespace ItemEditCommands {

// Item picks one get routine and its matching apply routine, and both choices must go by the same
// test or one kind's values would be written to another. Flag bits that no visible choice covers
// go back as they were read.
bool EditText(TCvScore& Score, QWidget* Parent, TTextItem Item)
{
    std::vector<std::string> lines;
    std::string name;
    int32_t size = 0, color = 0;
    uint8_t style = 0, flags = 0;
    // An instrument name is of the inscription class (kinds 34 and 35): the
    // lyric pair would find no item to show or change.
    const bool inscriptionClass = Item == tiInscription || Item == tiInstrumentName;
    // The three routines share one signature, which the conditional expression needs to give a
    // single member pointer type.
    auto get = Item == tiText ? &TCvScore::GetTextProperties
        : inscriptionClass    ? &TCvScore::GetInscriptionProperties
                              : &TCvScore::GetLyricProperties;
    (Score.*get)(lines, name, size, style, flags, color);
    TFTextProperties dialog(Parent);
    dialog.CBAlignmentNote->hide();
    dialog.CBContinue->setVisible(Item == tiLyric);
    dialog.SetLines(lines);
    dialog.SetTextFont(name, size, style, color);
    if (Item == tiText || Item == tiLyric) dialog.CBInvertText->setChecked((flags & 8) != 0);
    if (Item == tiLyric) dialog.CBContinue->setChecked((flags & 1) != 0);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Only bit 8 is replaced here and only bit 1 below. For a lyric with flags 5, inverting and
    // clearing Continue gives 13 and then 12, so bit 4 survives.
    if (Item == tiText || Item == tiLyric)
        flags = static_cast<uint8_t>((flags & ~8) | (dialog.CBInvertText->isChecked() ? 8 : 0));
    if (Item == tiLyric) flags = static_cast<uint8_t>((flags & ~1) | (dialog.CBContinue->isChecked() ? 1 : 0));
    auto apply = Item == tiText ? &TCvScore::ApplyTextProperties
        : inscriptionClass      ? &TCvScore::ApplyInscriptionProperties
                                : &TCvScore::ApplyLyricProperties;
    (Score.*apply)(dialog.Lines(), dialog.FontName(), static_cast<uint8_t>(dialog.FontSize()), dialog.FontStyle(),
                   flags, dialog.FontColor());
    return true;
}

// With a click the dialog opens without lines and without Help; otherwise it is filled from the
// active part, and stays unfilled when there is none. The font starts from the score's text font
// either way.
bool AddInstrumentName(TCvScore& Score, QWidget* Parent, std::optional<int16_t> ClickOffset)
{
    TFNameProperties dialog(Parent);
    dialog.SetTextFont(Score.TextFontName, Score.TextFontSize, Score.TextFontStyle,
                       static_cast<int32_t>(Score.TextColor));
    if (ClickOffset)
        dialog.BBHelp->hide();
    else if (const TCvPart* part = Score.ActivePart()) {
        // A part without a name of its own shows its timbre's name. The index is capped at 128, so
        // an instrument number of 200 reads entry 128 and not past it.
        const std::string full =
            !part->Name().empty() ? part->Name() : CvTypes::TimbreNames[std::min<size_t>(part->Instrument(), 128)];
        dialog.SetLines({full});
        if (!part->BriefName().empty()) dialog.SetBriefLines({part->BriefName()});
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    // A click at 200 gives an offset of 120; at the cursor the offset is 0.
    const int16_t offset = ClickOffset ? static_cast<int16_t>(*ClickOffset - 80) : 0;
    const std::vector<std::string> lines = dialog.Lines(), brief = dialog.BriefLines();
    const auto size = static_cast<uint8_t>(dialog.FontSize());
    // The fourth argument tells the two texts apart, 0 for the full name and 1 for the
    // abbreviation. The abbreviation is added only when it has lines, with the same offset and
    // font.
    Score.AddVoiceText(&lines, dialog.FontName(), offset, 0, size, dialog.FontStyle(), dialog.FontColor());
    if (!brief.empty())
        Score.AddVoiceText(&brief, dialog.FontName(), offset, 1, size, dialog.FontStyle(), dialog.FontColor());
    return true;
}

// The size editors work in units of 8: a stored width of 800 shows as 100 and is multiplied back
// to 800 on OK.
bool EditImage(TCvScore& Score, QWidget* Parent)
{
    int32_t width = 0, height = 0;
    TCvGraphic picture;
    uint8_t flags = 0;
    Score.GetImageProperties(width, height, picture, flags);
    TFImageProperties dialog(Parent);
    dialog.EWidth->setValue(width / 8);
    dialog.EHeight->setValue(height / 8);
    dialog.SetFlags(flags);
    dialog.SetPicture(picture);
    if (dialog.exec() != QDialog::Accepted) return false;
    Score.ApplyImageProperties(static_cast<uint16_t>(dialog.EWidth->value() * 8),
                               static_cast<uint16_t>(dialog.EHeight->value() * 8), dialog.Picture(), dialog.Flags());
    return true;
}

// Nothing is read from the score, so the dialog opens with its own defaults. The three options go
// over as separate booleans, not as the packed flag byte that EditImage passes.
bool AddImage(TCvScore& Score, QWidget* Parent, int16_t X, int16_t Y)
{
    TFImageProperties dialog(Parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    Score.AddImage(X, Y, static_cast<int16_t>(dialog.EWidth->value() * 8),
                   static_cast<int16_t>(dialog.EHeight->value() * 8), dialog.Picture(), dialog.CBCenter->isChecked(),
                   dialog.CBStretch->isChecked(), dialog.CBTransparent->isChecked());
    return true;
}

// The token list is replaced as a whole by what the dialog returns, not merged with the tokens
// read.
bool EditChord(TCvScore& Score, QWidget* Parent)
{
    std::vector<TCvChordRecord> tokens;
    Score.GetChordSymbolTokens(tokens);
    TFChordEditor dialog(Parent);
    dialog.SetTokens(tokens);
    if (dialog.exec() != QDialog::Accepted) return false;
    Score.ApplyChordSymbolTokens(dialog.GetTokens());
    return true;
}

// Gives an empty list without an active view or part. Measures run backwards, but the inscriptions
// within one measure keep the order of its items.
std::vector<std::string> InscriptionsBefore(TCvScore& Score)
{
    std::vector<std::string> lines;
    TCvScoreView* view = Score.ActiveWindow();
    TCvPart* part = Score.ActivePart();
    if (!view || !part) return lines;
    // The cursor may stand beyond the part's last measure, so the start is capped: cursor 5 in a
    // part of 3 measures starts at index 2. Cursor 0 starts at -1 and the loop does not run.
    for (int m = std::min(view->FCursorMeasure, part->MeasureCount()) - 1; m >= 0; --m)
        for (TCvItem* item : part->GetMeasure(m)->Items())
            if (item->Kind() == ikInscription) {
                // The kind test above is what justifies the cast. An inscription without text
                // still adds an empty string, so the list has one entry for each inscription.
                const auto& text = static_cast<TCvLyric*>(item)->Lines();
                lines.push_back(text.empty() ? std::string() : text.front());
            }
    return lines;
}

// The score's routines take the value before the data, the dialog's take the data before the
// value. Keep both orders in mind when changing the arguments.
bool EditAction(TCvScore& Score, QWidget* Parent)
{
    uint8_t type = 0;
    uint16_t origin = 0, value = 0;
    std::string data;
    Score.GetItemAction(type, origin, value, data);
    TFFunctionProperties dialog(Parent, InscriptionsBefore(Score));
    dialog.SetAction(type, origin, data, value);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.GetAction(type, origin, data, value);
    Score.ApplyItemAction(type, origin, value, data);
    return true;
}

// The note code is the index of the dialog's note button, 0 to 4. It starts at 2, the quarter
// note, which is also the dialog's own fallback.
bool EditTempo(TCvScore& Score, QWidget* Parent)
{
    uint8_t note = 2;
    uint16_t tempo = 0;
    Score.GetTempoMark(note, tempo);
    TFTempoProperties dialog(Parent);
    dialog.SetTempoNote(note);
    dialog.SetTempo(tempo);
    if (dialog.exec() != QDialog::Accepted) return false;
    Score.ApplyTempoMark(static_cast<uint8_t>(dialog.GetTempoNote()), dialog.GetTempo());
    return true;
}

// The dialog is made before the score is asked, because its constructor loads the last used
// settings. Those serve as starting values for the get routine, so whatever it leaves unwritten
// keeps the remembered setting.
bool EditBarre(TCvScore& Score, QWidget* Parent)
{
    TFBarreProperties dialog(Parent);
    uint8_t fret = dialog.GetFret(), style = dialog.GetBarreStyle(), line = dialog.GetLineStyle();
    Score.GetBarreProperties(fret, style, line);
    dialog.SetFret(fret);
    dialog.SetBarreStyle(style);
    dialog.SetLineStyle(line);
    if (dialog.exec() != QDialog::Accepted) return false;
    Score.ApplyBarreProperties(dialog.GetFret(), dialog.GetBarreStyle(), dialog.GetLineStyle());
    return true;
}

// Works like EditBarre, with the dialog's remembered values as the start. The button index counts
// from 0, so index 11 is the button labelled XII.
bool EditFlajolet(TCvScore& Score, QWidget* Parent)
{
    TFFlajoletProperties dialog(Parent);
    uint8_t button = static_cast<uint8_t>(dialog.GetButtonIndex()), go = dialog.GetContinue(),
            line = dialog.GetLineStyle();
    Score.GetFlajoletProperties(button, go, line);
    dialog.SetButtonIndex(button);
    dialog.SetContinue(go);
    dialog.SetLineStyle(line);
    if (dialog.exec() != QDialog::Accepted) return false;
    Score.ApplyFlajoletProperties(static_cast<uint8_t>(dialog.GetButtonIndex()), dialog.GetContinue(),
                                  dialog.GetLineStyle());
    return true;
}

// Bit 1 means after the note, so it is the reverse of the Before choice; bit 16 means short. A
// duration of 0 selects the dialog's Default button.
bool EditVorschlag(TCvScore& Score, QWidget* Parent)
{
    uint8_t flags = 0, interval = 0;
    int16_t duration = 0;
    Score.GetVorschlagProperties(flags, duration, interval);
    TFVorschlagProperties dialog(Parent);
    dialog.SetBefore((flags & 1) == 0);
    dialog.SetShort((flags & 16) != 0);
    dialog.SetDuration(duration);
    dialog.SetNoteInterval(interval);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The byte is built anew from the two choices and carries no other bits: after and short give
    // 17, before and long give 0.
    const uint8_t written = static_cast<uint8_t>((dialog.GetBefore() ? 0 : 1) + (dialog.GetShort() ? 16 : 0));
    Score.ApplyVorschlagProperties(written, dialog.GetDuration(), dialog.GetNoteInterval());
    return true;
}

} // namespace ItemEditCommands
