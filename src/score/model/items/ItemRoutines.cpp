#include "score/model/items/ItemRoutines.h"

#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"

#include <algorithm>

namespace CvEditor {

int MatchPassNumber(const TCvMark& mark, int pass)
{
    const std::string& list = mark.PassList();
    if (list.empty()) {
        int value = mark.GetU8(MarkBlock::Value);
        return value == pass ? 0 : value < pass ? -1 : 1;
    }
    constexpr long Cap = 1L << 30; // digits beyond this cannot match an int pass
    long number = -1, rangeStart = -1;
    auto close = [&] {
        bool match = false;
        if (number >= 0)
            match = rangeStart >= 0 ? rangeStart <= pass && pass <= number : number == pass;
        else if (rangeStart >= 0)
            match = rangeStart == pass; // "3-" with no end: the number alone
        number = rangeStart = -1;
        return match;
    };
    for (char c : list) {
        if (c >= '0' && c <= '9') {
            number = std::min(Cap, (number < 0 ? 0 : number) * 10 + (c - '0'));
        } else if (c == '-' && number >= 0 && rangeStart < 0) {
            rangeStart = number;
            number = -1;
        } else if (close()) {
            return 0;
        }
    }
    return close() ? 0 : -1;
}

int KeyAltersStep(int step, int keyCode, const std::vector<uint16_t>& table)
{
    static const int sharpSteps[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
    static const int flatSteps[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
    if (keyCode == 20) {
        size_t n = std::min<size_t>(table.size(), 7);
        for (size_t i = 0; i < n; ++i)
            if (((table[i] >> 8) & 0x0F) == step) return 1;
        return 0;
    }
    const int* order = keyCode < 10 ? sharpSteps : flatSteps;
    int count = std::clamp(keyCode < 10 ? keyCode : keyCode - 10, 0, 7);
    for (int i = 0; i < count; ++i)
        if (order[i] == step) return 1;
    return 0;
}

int ItemTime(const TCvItem& item)
{
    const uint8_t kind = item.Kind();
    if (kind == ikNote || TCvMark::IsMarkKind(kind) || (kind >= 110 && kind <= 125)) return item.GetU16(2);
    switch (kind) {
    case 21: case 31: case 32: case 33: case 34: case 35: case 36: return item.GetU16(0);
    default: return -1;
    }
}

int ItemVoiceKey(const TCvItem& item)
{
    const uint8_t kind = item.Kind();
    switch (kind) {
    case ikNote: return item.GetU8(NoteBlock::VoiceKey);
    case 21: case 36: return item.GetU8(6);
    case 31: return item.GetU8(8);
    case 32: case 33: case 34: case 35: return item.GetU8(2);
    case 119: return item.GetU8(18);
    default: return TCvMark::IsMarkKind(kind) ? item.GetU8(MarkBlock::VoiceKey) : -1;
    }
}

} // namespace CvEditor
