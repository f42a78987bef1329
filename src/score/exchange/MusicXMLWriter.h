#pragma once

// The state of one writing of a piece as a MusicXML partwise document, shared
// by the document and measure level and the item level.

#include "platform/Stream.h"
#include "score/model/TupletIndex.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TCvColumn;
class TCvItem;
class TCvLiga;
class TCvMark;
class TCvMeasure;
class TCvNote;
class TCvPart;
class TCvPiece;
class TCvScore;
class TCvText;

namespace CvExchange {

// Text of the score for XML: UTF-8, the five special characters escaped and
// characters XML 1.0 cannot hold left out.
std::string XmlText(const std::string& Utf8);

// The score's title: the largest text of the first page (the highest of
// equal ones) that is not the composer's, the poet's or the rights; nil
// without one.
const TCvText* TitleText(const TCvScore& Score);

class TMusicXMLWriter {
public:
    TMusicXMLWriter(TCvScore& Score, TStream& Stream);
    void Write();

private:
    struct TOpenSpanner {
        int Measure = 0;
        int End = 0;
        TCvItem* Item = nullptr;
    };
    struct TLigaState {
        bool Started = false;
        int Number = 0;
    };

    // Output.
    void Line(const std::string& Text, int Tabs);
    void Flush();

    // Document and measures.
    void WritePartList();
    void WritePart(int Number);
    void WriteMeasure(int Index);
    int Divisions(int Ticks) const { return Ticks * DivisionsPerTick; }
    int FindDivisionsPerTick();
    void WriteAttributes(int Index, const TCvMeasure* M, const TCvColumn* C);
    void WriteAttributeContent(int Index, const TCvMeasure* M, const TCvColumn* C);
    void WriteClef(const TCvMark& Clef, int Tabs);
    void WriteEnding(const TCvMark& Volta, bool Start, bool Closed);
    void WriteMetronome(const TCvItem& Mark);
    // The first measure is a pickup the numbers leave out.
    bool FirstUncounted() const;
    void WriteKey(const TCvItem& Key, int Tabs);
    void WriteStaffDetails();
    void WriteTranspose();
    // The items of a voice (of its keys on both staves when it is placed in two);
    // an empty measure rests whole in the first voice written on its staff.
    void WriteVoice(const TCvMeasure* M, int Key, int SecondKey, bool FirstOfStaff);
    void WriteMeasureRest(int Key);
    int ColumnLength() const;
    int ClefAt(int Staff, int Position) const;
    // Each measure's length in ticks: the layout's where it placed the
    // measure, else that of the time signature in force.
    void FindLengths();

    // Items of a voice.
    void WriteNote(TCvNote* Note, int Key);
    void WriteRest(TCvItem* Rest, int Key);
    void WriteGraceGroup(TCvItem* Group);
    void WriteHarmony(const TCvItem* Chord);
    void WriteWords(const TCvItem* Words);
    void WriteDynamics(TCvItem* Mark);
    void WritePedal(const TCvItem* Mark);
    void OpenDirection(const TCvItem* Item, size_t VerticalAt);
    std::string OffsetAttributes(const TCvItem* Item, size_t VerticalAt, size_t HorizontalAt) const;
    void WriteNoteBody(TCvNote* Note, int Key, int Position, bool Grace);
    // The ornaments, fingerings, fermatas and arpeggios of the chord at a time
    // of a voice, and the stops of wavy lines ending under it; Notations says
    // whether the notations element is open.
    void WriteNoteMarks(const TCvNote* Note, int Key, int Position, bool& Notations);
    void WriteLyrics(int Position, int Key);
    // Finds what ItemsAt, WriteLyrics and DurationOf look up in the measure in hand.
    void IndexMeasure();
    // The items, or the syllables, of the measure in hand at a time, in list order.
    const std::vector<const TCvItem*>& ItemsAt(int Position, bool Lyrics = false) const;
    void WriteBeams(const TCvNote* Note);
    void WriteAccidental(const TCvNote* Note);
    void WriteDots(const std::vector<TCvItem*>& Attached);
    void MoveTo(int Start, int Key);
    // Octave lines: the octaves the notes of a staff at a time are written
    // away from what the score shows; the starts and stops of the lines in the
    // measure in hand, and those of a staff that stand at Time (INT_MAX: all
    // that are left), written where the voice Key has got to.
    int OctavesAt(int Key, int Position) const;
    void FindOctaveLines();
    void FindOctaveEvents();
    void WriteOctaveEvents(int Staff, int Time, int Key);
    void WriteMidMeasureAttribute(const TCvItem* Item, int Key);
    int DurationOf(const TCvItem* Item, bool Grace);
    void OpenSpanner(TCvItem* Item);
    bool Reached(const TOpenSpanner& Open, int Position) const;
    void CloseLigas(int Key, int Position);
    void CloseWedges(int Key, int Position);
    void WriteStopNotations();
    void WriteTimeModification(const TCvItem* Item);
    int Notated(const TCvItem* Item) const;
    int NormalNotes(const TCvItem* Item) const;
    std::string VoiceLines(int Key) const;

    // What the notes sound and how syllables link, worked out per measure and part.
    void FindAlterations(const TCvMeasure* M);
    // The notes of a part the drum map places (on a percussion staff, at a
    // drum's place for its head) with their keys, into DrumKeys; the keys.
    std::set<int> FindDrumKeys(const TCvPart* P);
    void FindLyricLinks();

    TCvScore& Score;
    TStream& Stream;
    std::string Out;
    bool Holding = false; // no flush while an element's content is held back

    TCvPiece* Piece = nullptr;
    TCvPart* Part = nullptr;
    int PartNumber = 0;
    int MeasureIndex = 0;
    std::vector<int> Lengths; // of every measure of the piece, in ticks
    const TCvMeasure* Measure = nullptr;
    std::vector<int> StaffClefs; // the clef code in force on each staff of the part where the measure starts
    int Cursor = 0;              // divisions the document has reached in the measure
    int CursorKey = 0;           // the voice key written last
    int CursorTicks = 0;         // the same time in ticks, where the last note or rest ended
    int EndTicks = 0;            // where the duration last worked out ends, in ticks
    // Divisions per tick: 3 times the factor that makes every tuplet member's
    // notated value in its ratio a whole number of divisions.
    int DivisionsPerTick = 3;
    std::vector<TOpenSpanner> OpenSpanners;
    // A trill's wavy line not stopped yet: its number, voice key and the
    // measure and tick it ends at.
    struct TOpenTrill {
        int Number = 1, Key = 0, Measure = 0, End = 0;
    };
    std::vector<TOpenTrill> OpenTrills;
    // The octave lines of the part in hand: the staff each shifts, from and to
    // which tick of the piece (and measure and tick of the measure), by how
    // many octaves (up positive); the number it is written with while open.
    struct TOctaveLine {
        int Staff = 0, Octaves = 0, Size = 8, Key = 0;
        long long Start = 0, End = 0;
        int FromMeasure = 0, From = 0, ToMeasure = 0, To = 0;
        int Number = 0;
        bool Open = false;
    };
    std::vector<TOctaveLine> OctaveLines;
    std::vector<long long> MeasureStarts; // the tick of the piece where each measure starts
    // A start or stop of a line in the measure in hand: the time it stands at
    // (where a note or rest of its staff starts, or the measure's end), its own time.
    struct TOctaveEvent {
        int At = 0, Time = 0;
        bool Stop = false, Written = false;
        size_t Line = 0;
    };
    std::vector<TOctaveEvent> OctaveEvents;
    std::vector<TCvLiga*> Notations;
    std::unordered_set<const TCvItem*> WrittenLyrics;
    // The measure in hand's items and syllables by time, the voice keys and
    // times of its notes and rests, and its tuplets: found once per measure
    // for the look-ups of each note.
    std::unordered_map<int, std::vector<const TCvItem*>> MeasureItemsAt, MeasureLyricsAt;
    std::unordered_set<int64_t> NotesAndRestsAt;
    TCvTupletIndex MeasureTuplets{std::vector<TCvItem*>{}};
    std::array<bool, 8> OpenBeams{};
    const TCvNote* PrevChordNote = nullptr;
    const TCvMark* Tuplet = nullptr;
    std::array<int, 7> KeyTable{}; // alterations of the key in force
    std::unordered_map<const TCvLiga*, TLigaState> Ligas;
    std::unordered_map<const TCvItem*, int> Alterations;
    std::unordered_map<const TCvItem*, int> DrumKeys;     // notes written unpitched: the key of their drum
    std::unordered_map<const TCvItem*, bool> LyricLinks;  // joined to the next syllable of its verse
    std::unordered_map<const TCvItem*, bool> LyricJoined; // joined to the one before
    std::unordered_map<int, const TCvMark*> VoltaEnds;    // by the index of the last measure
    double TempoInForce = 0;                              // quarters per minute where the writing stands
    // The text and enclosure of the rehearsal mark of each measure that has one.
    std::unordered_map<int, std::pair<std::string, std::string>> Rehearsals;
};

} // namespace CvExchange
