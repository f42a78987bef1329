// The items of a staff or voice taken out of the measures of its part.

#include "score/edit/KeyedItems.h"
#include "score/model/ItemKinds.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

using namespace CvKeyed;

void TCvScore::RemoveStaffItems(TCvStaff* Staff)
{
    if (!Staff || !Staff->Part()) return;
    const int s = Staff->Index;
    ForKeyedItems(Staff->Part(), [&](TCvItem*, uint8_t& Key) {
        const int staff = Key >> 4;
        if (staff == s) return false;
        if (staff > s) Key = static_cast<uint8_t>(((staff - 1) << 4) | (Key & 0x0F));
        return true;
    });
    // The staff's staff-voice byte goes with it: each measure's bytes keep
    // describing the part's staves, as an inserted staff gives its byte.
    for (TCvMeasure* measure : Staff->Part()->Measures())
        if (s < static_cast<int>(measure->StaffVoices.size()))
            measure->StaffVoices.erase(measure->StaffVoices.begin() + s);
}

void TCvScore::RemoveVoiceItems(TCvVoice* Voice)
{
    if (!Voice || !Voice->Staff() || !Voice->Staff()->Part()) return;
    const int s = Voice->Staff()->Index;
    const int v = Voice->Index;
    ForKeyedItems(Voice->Staff()->Part(), [&](TCvItem* Item, uint8_t& Key) {
        if ((Key >> 4) != s) return true;
        const int voice = Key & 0x0F;
        // Chord symbols and the staff's own marks (clefs, terms, dynamics,
        // pedals, octave lines) belong to the staff: they stay, on a voice
        // that is left, so that the other voices sound as before.
        if (Item->Kind() == ikChordSymbol || !HasFamily(Item->Kind(), kfVoiceItem)) {
            if (voice >= v && voice > 0) --Key;
            return true;
        }
        if (voice == v) return false;
        if (voice > v) --Key;
        return true;
    });
}
