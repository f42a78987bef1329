/*
 * Supplies note, controller and program names to the user interface. The note and controller names
 * are fixed tables in the code, while Program hands its number to the language layer, so only
 * program names can follow the interface language.
 */
#include "score/ui/MidiNames.h"

#include "controls/ECFormLanguage.h"
#include "score/model/TimbreNames.h"

#include <cstddef>
#include <utility>

namespace MidiNames {

const std::array<const char*, 12> Notes = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

namespace {

// Starts with an empty string under every number, then writes the listed names over it, so a
// number left out, such as 3, reads as "" and not as a null pointer.
std::array<const char*, 128> NamedControllers()
{
    std::array<const char*, 128> names{};
    names.fill("");
    const std::pair<int, const char*> named[] = {
        {0, "Bank Select MSB"},
        {1, "Modulation"},
        {2, "Breath Control"},
        {4, "Foot Pedal"},
        {5, "Portamento Time"},
        {6, "Data Entry MSB"},
        {7, "Main Volume"},
        {8, "Balance"},
        {10, "Pan"},
        {11, "Expression"},
        {16, "AC1 Assignable Controller"},
        {17, "AC2 Assignable Controller"},
        {18, "AC3 Assignable Controller"},
        {19, "AC4 Assignable Controller"},
        {32, "Bank Select LSB"},
        {38, "Data Entry LSB"},
        {64, "Sustain Pedal, Hold1"},
        {65, "Portamento"},
        {66, "Sostenuto Pedal"},
        {67, "Soft Pedal"},
        {80, "AC5 Assignable Controller"},
        {81, "AC6 Assignable Controller"},
        {82, "AC7 Assignable Controller"},
        {83, "AC8 Assignable Controller"},
        {91, "External Effects Depth"},
        {92, "Tremelo Depth"},
        {93, "Chorus Depth"},
        {94, "Detune Depth"},
        {95, "Phaser Depth"},
        {96, "Data Increment"},
        {97, "Data Decrement"},
        {98, "NRPN LSB"},
        {99, "NRPN MSB"},
        {100, "RPN LSB"},
        {101, "RPN MSB"},
        {120, "All Sounds Off"},
        {121, "Reset All Controllers"},
        {122, "Local Control"},
        {123, "All Notes Off"},
        {124, "Omni Off"},
        {125, "Omni On"},
        {126, "Mono"},
        {127, "Poly"},
    };
    for (const auto& [number, name] : named) names[static_cast<size_t>(number)] = name;
    return names;
}

} // namespace

// Filled by a function call at start-up, so a static initialiser in another source file must not
// count on it being ready.
const std::array<const char*, 128> Controllers = NamedControllers();

std::string Program(int Program)
{
    // Rejects numbers outside the table first, so FormMessage is asked only for indices that
    // TimbreNames has.
    if (Program < 0 || Program >= static_cast<int>(CvTypes::TimbreNames.size())) return {};
    return TECFormLanguage::FormMessage("TimbreNames", Program);
}

} // namespace MidiNames
