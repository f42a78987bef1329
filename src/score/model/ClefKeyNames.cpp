#include "score/model/ClefKeyNames.h"

namespace CvTypes {

const std::array<const char*, 15> ClefNames = {
    "Violin",        "Bass",         "Alt",         "Violin octava", "Violin octava basso", "Bass octava basso",
    "Bariton(Bass)", "Tenor",        "Soprano",     "Mezzosoprano",  "Bariton(C)",          "Violin",
    "Tablature",     "Percussion 1", "Percussion 2"};

const std::array<const char*, 18> MajorKeyNames = {
    "C major", "G major", "D major", "A major",  "E major",  "B major",  "F# major", "C# major", "",
    "",        "",        "F major", "Bb major", "Eb major", "Ab major", "Db major", "Gb major", "Cb major"};

const std::array<const char*, 18> MinorKeyNames = {
    "A minor", "E minor", "B minor", "F# minor", "C# minor", "G# minor", "D# minor", "A# minor", "",
    "",        "",        "D minor", "G minor",  "C minor",  "F minor",  "Bb minor", "Eb minor", "Ab minor"};

} // namespace CvTypes
