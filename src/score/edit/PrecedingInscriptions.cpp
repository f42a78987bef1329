/*
 * Gathers the first lines of inscriptions that stand before the cursor's measure, nearest measure
 * first, taking the parts in order within a measure and each part's items from last to first.
 */
#include "score/model/items/Lyric.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

namespace {
}

void TCvScore::GetPrecedingInscriptions(TStringList& Strings)
{
    TCvScoreView* view = ActiveWindow();
    TCvPiece* piece = ActivePiece();
    if (!view || !piece) return;
    for (int m = view->FCursorMeasure - 1; m >= 0; --m)
        for (int p = 0; p < piece->PartCount(); ++p) {
            const TCvMeasure* measure = piece->GetPart(p)->GetMeasure(m);
            // A part may have no measure at this index; the other parts are still searched.
            if (!measure) continue;
            for (int i = measure->ItemCount() - 1; i >= 0; --i) {
                const auto* lyric = dynamic_cast<const TCvLyric*>(measure->GetItem(i));
                // An inscription without lines has no first line to offer.
                if (lyric && lyric->Kind() == ikInscription && !lyric->Lines().empty())
                    Strings.Add(lyric->Lines().front());
            }
        }
}
