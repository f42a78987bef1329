/*
 * Reads and writes user chords as template files and keeps the list of their file names. Reading
 * accepts older layouts too: the header's marker, version and field count decide which fields are
 * present and how tokens and notes are stored. Writing produces one layout, with the fields in the
 * order the reader takes them. The list functions deal in file names alone, so a listed chord
 * stays empty until ReadFromStream is run on it.
 */
#include "libraries/ChordDescription.h"

#include "platform/Paths.h"
#include "score/model/file/LegacyReader.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"

namespace {

// The version from which a token stores its style bytes.
constexpr uint16_t StyledTokensVersion = 880;

// An older note's attached mark: its first byte names the accidental.
int OldAccidental(uint8_t Letter)
{
    switch (Letter) {
    case 'g': return 0;
    case 'h': return 1;
    case 'i': return 2;
    case 'j': return 3;
    case 'k': return 4;
    case 's': return 5;
    case 't': return 6;
    // Not an accidental; the reader drops such marks.
    default: return -1;
    }
}

} // namespace

void TCvChordDescription::AddItem(TCvItem* Note)
{
    // A null note is ignored, and a note already owned here keeps its place.
    if (Note && Note->Owner() != this) Note->MoveToOwner(this);
}

void TCvChordDescription::ReadFromStream(TStream& Stream)
{
    // Set before any reading, so it stays 1 even when the read fails partway.
    Loaded = 1;
    const Template::THeader header =
        Template::ReadHeader(Stream, Template::ChordFile, FileVersion, Template::OldChordMarker);
    const uint16_t count = header.FieldCount;
    const bool old = header.Marker == Template::OldChordMarker;
    Template::ReadFields([&] {
        // Fields are read in sequence as far as the count reaches; the rest keep their values. A
        // count of 3 leaves Group and FixedOctave as they were.
        if (count >= 1) {
            std::vector<TCvChordRecord> tokens;
            if (header.Version >= StyledTokensVersion) {
                const uint16_t n = Stream.ReadU16();
                for (unsigned i = 0; i < n; ++i) {
                    TCvChordRecord token;
                    Template::ReadSizedBlock(Stream, Stream.ReadU8(), token.Settings.data(), token.Settings.size());
                    token.Text = Template::ReadStoredString(Stream);
                    tokens.push_back(token);
                }
            } else {
                // Older files hold the whole name as one string, which becomes a single token with
                // default settings.
                TCvChordRecord token;
                token.Text = Template::ReadStoredString(Stream);
                tokens.push_back(token);
            }
            // Replaced only once the tokens have been read, so an exception among them leaves the
            // former ones in place.
            Tokens = std::move(tokens);
        }
        if (count >= 2) Description = Template::ReadStoredString(Stream);
        if (count >= 3) {
            const uint16_t notes = Stream.ReadU16();
            for (unsigned i = 0; i < notes; ++i) {
                if (!old) {
                    TCvItem* note = CvEditor::CreateItem(ikNote, this);
                    note->LoadFromStream(Stream);
                    continue;
                }
                const TCvLegacyRecord r = TCvLegacyRecord::Read8(Stream);
                const int step = r.U8(0) - 21;
                std::vector<int> accidentals;
                // The marks follow their note in the stream and must be consumed even if the note
                // is then skipped, or the next note would be read from the wrong place.
                const uint16_t marks = Stream.ReadU16();
                for (unsigned m = 0; m < marks; ++m) {
                    const TCvLegacyRecord mark = TCvLegacyRecord::Read8(Stream);
                    const int accidental = OldAccidental(mark.U8(0));
                    if (accidental >= 0) accidentals.push_back(accidental);
                }
                if (step < 0 || step > 6) continue; // no note of the scale
                auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, this));
                // The low four bits hold the step and the high four the record's second byte: 3
                // with step 2 gives 3 * 16 + 2 = 50.
                note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(r.U8(1) * 16 + step));
                for (int accidental : accidentals)
                    if (TCvItem* mark = CvEditor::CreateItem(ikAccidental, note))
                        mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(accidental));
            }
        }
        if (count >= 4) Group = Template::ReadStoredString(Stream);
        if (count >= 5) FixedOctave = Stream.ReadU8();
    });
}

void TCvChordDescription::WriteToStream(TStream& Stream) const
{
    // Both counts are stored in 16 bits. Checking them before the header means that an oversized
    // chord writes nothing.
    if (Tokens.size() > 0xFFFF || Items().size() > 0xFFFF) throw Exception("Chord too large to store");
    Template::WriteHeader(Stream, Template::ChordFile);
    Stream.WriteU16(static_cast<uint16_t>(Tokens.size()));
    for (const TCvChordRecord& token : Tokens) {
        // The length byte goes before the style bytes because the reader takes the block's size
        // from the stream.
        Stream.WriteU8(TCvChordRecord::SettingsSize);
        Stream.WriteBuffer(token.Settings.data(), TCvChordRecord::SettingsSize);
        Template::WriteStoredString(Stream, token.Text);
    }
    Template::WriteStoredString(Stream, Description);
    Stream.WriteU16(static_cast<uint16_t>(Items().size()));
    for (const TCvItem* note : Items()) note->SaveToStream(Stream);
    Template::WriteStoredString(Stream, Group);
    Stream.WriteU8(FixedOctave);
}

namespace Chord {

std::string ChordDescriptionText(const TCvChordDescription& Description)
{
    std::string text = "X";
    for (const TCvChordRecord& token : Description.Tokens) text += token.Text;
    return text;
}

std::string ListFileName() { return Paths::SettingsDir() + "Chords.ini"; }

std::vector<std::unique_ptr<TCvChordDescription>> LoadChordList(const std::string& IniFile)
{
    std::vector<std::unique_ptr<TCvChordDescription>> chords;
    for (const std::string& name :
         Template::ReadList(IniFile, "Chords", "ChordMax", "Chord", Template::ChordFile.Extension)) {
        chords.push_back(std::make_unique<TCvChordDescription>());
        chords.back()->FileName = name;
    }
    return chords;
}

void SaveChordList(const std::string& IniFile, const std::vector<std::unique_ptr<TCvChordDescription>>& Chords)
{
    std::vector<std::string> names;
    for (const auto& chord : Chords) names.push_back(chord->FileName);
    // Stores the names in list order; the chords' own files are not written here.
    Template::WriteList(IniFile, "Chords", "ChordMax", "Chord", names);
}

TLibraryNotice& Notice()
{
    // Created on the first call and shared by all callers from then on.
    static TLibraryNotice notice;
    return notice;
}

} // namespace Chord
