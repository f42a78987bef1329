#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/render/Window.h"

#include <cstdlib>

namespace {

constexpr uint8_t ikChordSymbol = 31;

// Start tick of a note, rest or chord symbol of a voice key; -1 for other items.
int VoiceItemTime(const TCvItem& Item, int VoiceKey)
{
    switch (Item.Kind()) {
    case ikNote:
        return Item.GetU8(NoteBlock::VoiceKey) == VoiceKey ? Item.GetU16(NoteBlock::Position) : -1;
    case ikPause:
        return Item.GetU8(PauseBlock::VoiceKey) == VoiceKey ? Item.GetU16(PauseBlock::Position) : -1;
    case ikChordSymbol:
        return Item.GetU8(8) == VoiceKey ? Item.GetU16(0) : -1;
    default:
        return -1;
    }
}

} // namespace

// The measure of the cursor's part at an index; nil when there is none.
static TCvMeasure* CursorPartMeasure(TCvScore* Score, int Piece, int Part, int Measure)
{
    TCvPiece* piece = Score ? Score->GetPiece(Piece) : nullptr;
    TCvPart* part = piece ? piece->GetPart(Part) : nullptr;
    return part ? part->GetMeasure(Measure) : nullptr;
}

void TCvWindow::CursorRight()
{
    const int key = FCursorStaff * 16 + FCursorVoice;
    if (const TCvMeasure* m = CursorPartMeasure(FScore, FCursorPiece, FCursorPart, FCursorMeasure)) {
        int next = -1;
        for (const TCvItem* item : m->Items()) {
            const int t = VoiceItemTime(*item, key);
            if (t > FCursorTime && (next < 0 || t < next))
                next = t;
        }
        if (next >= 0)
            FCursorTime = next;
        else if (CursorPartMeasure(FScore, FCursorPiece, FCursorPart, FCursorMeasure + 1)) {
            ++FCursorMeasure;
            FCursorTime = 0;
        }
    }
    ScrollToCursor(-1, false);
    DoActiveChanged(this);
}
