/*
 * Holds constant name tables for clefs and keys, which callers index by code.
 */
#include "score/model/ClefKeyNames.h"

namespace CvTypes {

// Clef code 14 is index 13, "Percussion 1". "Violin" stands at both 0 and 11, so a name does not
// identify its code.
const std::array<const char*, 15> ClefNames = {
    "Violin",        "Bass",         "Alt",         "Violin octava", "Violin octava basso", "Bass octava basso",
    "Bariton(Bass)", "Tenor",        "Soprano",     "Mezzosoprano",  "Bariton(C)",          "Violin",
    "Tablature",     "Percussion 1", "Percussion 2"};

// Codes 1 to 7 count sharps and 11 to 17 count one to seven flats.
const std::array<const char*, 18> MajorKeyNames = {"C-dur",   "G-dur",   "D-dur",  "A-dur",   "E-dur",   "H-dur",
                                                   "Fis-dur", "Cis-dur", "",       "",        "",        "F-dur",
                                                   "B-dur",   "Es-dur",  "As-dur", "Des-dur", "Ges-dur", "Ces-dur"};

// The same code gives the relative minor: 2 is D-dur and h-moll.
const std::array<const char*, 18> MinorKeyNames = {"a-moll",   "e-moll",   "h-moll", "fis-moll", "cis-moll", "gis-moll",
                                                   "dis-moll", "ais-moll", "",       "",         "",         "d-moll",
                                                   "g-moll",   "c-moll",   "f-moll", "b-moll",   "es-moll",  "as-moll"};

} // namespace CvTypes
