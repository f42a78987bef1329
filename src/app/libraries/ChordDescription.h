#pragma once

#include "libraries/Template.h"
#include "platform/LibraryNotice.h"
#include "score/model/ItemList.h"
#include "score/model/items/Chord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A user chord: the tokens of its name after the root, a description, a
// group and its notes, kept as Templates/<FileName>.chd. Notes read from a
// file are the description's items.
class TCvChordDescription : public TCvItemListOwner, public Template::TNamedTemplate<TCvChordDescription> {
public:
    TCvChordDescription() = default;
    ~TCvChordDescription() override { ClearItems(); }
    TCvChordDescription(const TCvChordDescription&) = delete;
    TCvChordDescription& operator=(const TCvChordDescription&) = delete;

    std::vector<TCvChordRecord> Tokens;
    std::string Description;
    std::string Group;
    std::string FileName;
    uint8_t FixedOctave = 1;
    // 1 once ReadFromStream has run; a user that finds 0 loads the file first.
    uint8_t Loaded = 0;
    uint16_t FileVersion = 0;

    void ClearTokens() { Tokens.clear(); }
    // Appends a note; the description owns it from then on.
    void AddItem(TCvItem* Note);

    std::string Path() const { return Template::PathFor(FileName, Template::ChordFile.Extension); }
    void ReadFromStream(TStream& Stream);
    void WriteToStream(TStream& Stream) const;
};

namespace Chord {
// "X" followed by the texts of the tokens.
std::string ChordDescriptionText(const TCvChordDescription& Description);

// The list file of user chords: section "Chords", "ChordMax" and one key
// "Chord" + index per chord holding its file name.
std::string ListFileName();
// New descriptions (not yet read) for the listed chords whose files exist.
std::vector<std::unique_ptr<TCvChordDescription>> LoadChordList(const std::string& IniFile);
void SaveChordList(const std::string& IniFile, const std::vector<std::unique_ptr<TCvChordDescription>>& Chords);
// The user-chord library's change notice: told when a chord leaves the
// library and when the list is read anew.
TLibraryNotice& Notice();
} // namespace Chord
