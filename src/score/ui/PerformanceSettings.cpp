/*
 * Holds the default of each performance setting and turns a score item's kind and sub-kind into a
 * number, reading the current values through TPerformanceSettings.
 */
#include "score/ui/PerformanceSettings.h"

#include "score/model/ItemKinds.h"

#include <algorithm>

int PerformanceDefault(TPerformanceSetting Setting)
{
    // Indexed by the enumerators, so the numbers must stay in the order of TPerformanceSetting:
    // pfStaccato gives 4, pfBracket -20.
    static constexpr int Defaults[pfCount] = {4,  2,  1,  44, 49, 54,  59, 64, 69, 74, 79,
                                              84, 54, 74, 84, 94, -20, 20, 20, 20, -20};
    return Setting >= 0 && Setting < pfCount ? Defaults[Setting] : 0;
}

int PerformanceAnswer(const TPerformanceSettings& Settings, int ItemType, int Kind)
{
    // Sub-kinds 0-12 of a dynamic sign, in the order the signs are numbered.
    static constexpr TPerformanceSetting Levels[13] = {
        pfPiano,      pfPianissimo,      pfPianoPianissimo, pfMezzoPiano,   pfFortePiano, pfMezzoForte, pfForte,
        pfFortissimo, pfForteFortissimo, pfSForzato,        pfExtraForzato, pfForzando,   pfSForzando};
    auto value = [&](TPerformanceSetting Setting) { return Settings.PerformanceValue(Setting); };
    switch (ItemType) {
    case ikDynamic:
        // Levels is needed because the sub-kinds do not follow the enum: sub-kind 0 is pfPiano,
        // which is 5 there.
        if (Kind >= 0 && Kind <= 12) return value(Levels[Kind]);
        if (Kind == 50) return value(pfCrechendo);
        if (Kind == 51) return value(pfDiminuendo);
        return 64;
    case ikAccent: return Kind == 0 || Kind == 3 ? value(pfAccentus) : 64;
    case ikSlur: return value(pfBracket);
    case ikArpeggio: return value(pfArpeggio);
    case ikFermata: return value(pfFermata);
    case ikStaccato: {
        // A damaged setting must not shift past the integer.
        const int staccato = std::min(value(pfStaccato), 31);
        // The setting is an exponent plus one: 4 gives 1 << 3 = 8, and anything below 2 gives 1.
        return staccato < 2 ? 1 : 1 << (staccato - 1);
    }
    case ikTremolo: return value(pfTremolo);
    default: return 64;
    }
}
