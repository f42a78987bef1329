#include "palettes/Chords.h"
#include "palettes/UserFrame.h"
#include "score/render/Window.h"
#include "services/ProgramServices.h"

// What the chord palette enters at the cursor of the active document.

void TFChords::InsertUserChord(const TCvChordDescription& Chord)
{
    TDocumentServices* window = ProgramServices() ? ProgramServices()->ActiveDocument() : nullptr;
    if (!window) return;
    static const char Letters[] = "CDEFGAB";
    TCvChordRecord root;
    std::string text(1, Letters[Choice.Letter % 7]);
    if (Choice.Bemol)
        text += "b";
    else if (Choice.Diesis)
        text += "#";
    root.Text = text;
    std::vector<TCvChordRecord> tokens{root};
    tokens.insert(tokens.end(), Chord.Tokens.begin(), Chord.Tokens.end());
    const uint8_t empty[2] = {0, 0};
    window->DocumentScore().SetChordSymbol(empty, 2, &tokens, window->DocumentView().FObjectLevel);
}

void TFChords::FrameChanged(TFUserFrame* Popup)
{
    if (FillingFrame || !Popup) return;
    TDocumentServices* window = ProgramServices() ? ProgramServices()->ActiveDocument() : nullptr;
    if (!window) return;
    const std::vector<uint8_t> code = Chord::PaletteChordCode(Choice);
    const int strings = Popup->StringCount();
    const int rows = Popup->UsedFretCount();
    std::vector<uint8_t> flags(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) flags[static_cast<size_t>(r)] = Popup->GetFretFlag(r);
    std::vector<uint8_t> marks(static_cast<size_t>(strings) * 3);
    for (int s = 0; s < strings; ++s) {
        const int32_t mark = Popup->GetStringMark(s);
        for (int b = 0; b < 3; ++b) marks[static_cast<size_t>(s * 3 + b)] = static_cast<uint8_t>(mark >> (8 * b));
    }
    window->DocumentScore().SetChordFrame(code.data(), code.size(), flags.data(), marks.data(), strings,
                                          Popup->FretCount(), rows, Popup->StartFret(),
                                          window->DocumentView().FObjectLevel);
}
