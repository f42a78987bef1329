#pragma once

// The state of one reading of a MusicXML partwise document, shared by the
// document walk, the note elements and the finishing pass.

#include "platform/Canvas.h"
#include "platform/PointerMap.h"
#include "score/exchange/MusicXMLNames.h"
#include "score/exchange/MusicXMLTokenizer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TCvChord;
class TCvColumn;
class TCvItem;
class TCvLiga;
class TCvLyric;
class TCvMark;
class TCvMeasure;
class TCvNote;
class TCvPart;
class TCvPause;
class TCvPiece;
class TCvScore;
class TCvStaff;
class TCvText;
class TCvVoice;

namespace CvExchange {

class TMusicXMLReader {
public:
    explicit TMusicXMLReader(TCvScore& Score);
    ~TMusicXMLReader();
    TMusicXMLReader(const TMusicXMLReader&) = delete;
    TMusicXMLReader& operator=(const TMusicXMLReader&) = delete;

    void Read(TStream& Stream, const std::function<void()>& BeforeBuild);
    // What the reading left out of the score, one line each ("line 12: ..."):
    // at most ten, then a count of the rest.
    std::vector<std::string> Problems() const { return ReadProblems.Lines(); }

private:
    // What the walk notes about a note or rest until the finishing pass;
    // narrow, as a large score holds one for each of its notes.
    struct TReadFlags {
        bool Grace = false;
        bool OwnChord = false;           // the note carried its own chord element
        bool Timed = false;              // its duration element gave its time
        bool Unpitched = false;          // placed by its display step and octave
        bool Hidden = false;             // the document does not print it
        bool Octave = false;             // its pitch gave its octave
        bool NoBracket = false;          // the tuplet it starts shows its number alone
        bool TupletStart = false;        // a tuplet starts at it
        uint8_t Tuplet = 0;              // actual-notes of its time modification
        uint8_t Normal = 0;              // normal-notes of it (up to 255), 0 when not given
        int16_t NormalType = 0;          // ticks of its normal-type (up to 2048), 0 when not given
        int8_t Alter = 0;                // chromatic alteration from the pitch (-63 to 63)
        int8_t Stem = -1;                // its stem element: 0 up, 1 down, -1 none
        int8_t BeamLevel = 0;            // the number of the beam element that joins it (1 to 8), 0 none yet
        int8_t Accidental = -1;          // the accidental the document prints (model code 0 to 6), -1 none
        bool AccidentalBrackets = false; // printed in parentheses or brackets
        int8_t RestStep = -1;            // a rest's display step (0..6), -1 none or unreadable
        int8_t RestOctave = -1;          // a rest's display octave (0..9), -1 none or unreadable
        int16_t DrumKey = -1;            // the key of its instrument's drum (midi-unpitched), -1 none
    };
    // A note's string (1 the highest) and fret elements as written, and the
    // document lines they are written on (0 when not given).
    struct TStringFret {
        int String = 0, StringLine = 0;
        int Fret = 0, FretLine = 0;
    };
    // What the walk notes about a slur.
    struct TSlurState {
        TCvNote* EndNote = nullptr;
        bool Start = false;
        int Number = 0;
    };
    struct TTupletTracker {
        bool Exists = false;
        int Count = 0;
        int Start = 0;
        int Reference = 0;
        std::vector<int> Slots;
    };

    // The walk (document level).
    void Walk(size_t First);
    void Element(size_t Index, int Name, int Parent);
    void HeaderElement(const CvTypes::TCvTag& Tag, int Name, int Parent, bool& Open);
    void PartElement(size_t Index, int Name, int Parent, bool& Open);
    void ReadPartList(size_t Index);
    void PlaceNamesAndGroups();
    void MeasureElement(size_t Index, int Name, int Parent, bool& Open);
    void ColumnElement(size_t Index, int Name, int Parent, bool& Open);
    void Ending(size_t Index);
    void Metronome(size_t Index);
    void Rehearsal(size_t Index);
    // The staff direction Index names (1 when none), and the number of
    // wedge Index (1 when none).
    int DirectionStaff(size_t Index) const;
    int WedgeNumber(size_t Index) const;
    void DefaultsElement(const CvTypes::TCvTag& Tag, int Name, int Parent, bool& Open);
    void DirectionElement(size_t Index, int Name, int Parent, bool& Open);
    // The height of element Index in tenths above its staff's top line:
    // its default-y and relative-y; Given says whether it has either.
    double Height(size_t Index, bool& Given) const;
    // A segno or coda (Kind) of the measure's column where the direction
    // stands, at the height element Index gives; nil when none is made.
    TCvMark* ColumnSign(size_t Index, uint8_t Kind);
    // A D.C. or D.S. of the sound Index in place of the direction's words,
    // when those are the jump's own.
    void Jump(size_t Index);
    // The sign the words in hand name beside them takes its place from theirs.
    void KeepSignBesideWords();
    void OctaveShift(size_t Index);
    void HarmonyElement(size_t Index, int Name, int Parent, bool& Open);
    // The note level (notes, rests, backup and forward).
    void NoteElement(size_t Index, int Name, int Parent, bool& Open);
    TCvMark* NoteMark(uint8_t Kind);
    // The chord's mark of Kind at the current note (a wedge's staccato dot:
    // one in WedgeDots), nil when it has none.
    TCvMark* ChordMark(uint8_t Kind, bool WedgeDot = false);
    // A wedge of the current note, Below or above it: joined with its tenuto
    // or accent into the mark of both; alone, the staccato it plays as, which
    // is returned (nil for a joined wedge).
    TCvMark* NoteWedge(bool Below);
    // The lyric in hand's verse: its line, and the offset that places it lower.
    void SetLyricNumber(int Number);

    // Title texts and their measuring.
    TCvText* AddTitleText(const std::string& Text, int Size, int X, int Y);
    int TextWidth(const std::string& Text, int Size);
    void WorkText(const std::string& Text, bool Title, bool Movement);
    void CreditElement(const CvTypes::TCvTag& Tag, int Name, int Parent, bool& Open);
    // Places the title texts and the credits of the first page on the page
    // the document ends with.
    void PlaceTitles();
    int PageUnits(double Tenths) const;

    // Nested operations.
    TCvColumn* ColumnAt(int Index);
    TCvPart* NewPart();
    TCvPart* FindPart(const std::string& Id);
    void SetPartId(TCvPart* Part, const std::string& Id);
    int SpanTicks(TCvMeasure* From, int Start, TCvMeasure* To, int End);
    TCvStaff* EnsureStaff(int Index);
    void ClaimVoice(int Key);
    int MapVoiceKey(int Key) const;
    // The voice number a note or rest (or a Forward's rest) of document voice
    // Voice takes on staff StaffIndex in the stretch of the measure in hand
    // (see TPartVoices); Index is the element that gives its staff.
    int StretchVoice(TCvItem* Item, size_t Index, int StaffIndex, int Voice, bool Forward);
    // The times (start, end) and staves of the notes of document voice Voice
    // the stretch holds after element Index of a note or rest.
    struct TStretchSpan {
        int Start, End, Staff;
    };
    std::vector<TStretchSpan> StretchSpans(size_t Index, int Voice);
    // A new stretch of the measure begins (at its start and at each backup).
    void NewStretch(bool NewMeasure);
    void JoinOpenBeam();
    int Binding(const TCvVoice* Voice) const;
    void MatchSlur();
    void TupletStep(int Count);
    int Duration(const CvTypes::TCvTag& Tag) const;
    // The time in ticks of a time in divisions since TimeBase; Advance moves
    // the current time by divisions (backwards for a backup).
    long long TicksAt(long long Divs) const;
    void Advance(long long Divs);
    void RestartTime(int Ticks);
    // Drops every reference of the reader to an item about to be freed.
    void Forget(TCvItem* Item);
    void DeleteItem(TCvItem* Item);

    // The finishing pass.
    void Finish();
    void FinishPart(TCvPart* Part);
    void LinkCrossingVoices(TCvPart* Part);
    void FinishItems(TCvMeasure* M);
    // The notes of M the document does not print become hidden rests.
    void HideNotes(TCvMeasure* M);
    // Pedal and dynamics marks of M that the document's offsets carry far
    // from their staff stand where the layout puts marks of their kind.
    void PlaceStrayMarks(TCvMeasure* M);
    // The notes of M under an octave shift, written an octave or two from
    // the pitch the document gives them (their sound).
    void ShiftOctaves(TCvMeasure* M);
    struct TOctaveSpan;
    void PlaceOctaveLine(TOctaveSpan& Span, int Staff);
    void SetAccidentals(TCvMeasure* M, std::array<int, 7>& Key);
    void FitMeasureLengths();
    // The lengths of octave, hairpin and trill lines, in the measures' final lengths.
    void MeasureLines();
    void GatherGraceNotes(TCvMeasure* M);
    void SetStems(TCvMeasure* M);
    void PlaceRests(TCvPart* P);
    struct TTupletGroup {
        int Start = 0;
        bool NoBracket = false;
    };
    std::map<const TCvItem*, TTupletGroup> TupletGroups(const TCvMeasure* M) const;
    void AddTupletMark(TCvMeasure* M, TCvItem* Item, const TReadFlags& F, const TTupletGroup& Group);
    // Places a note of a drum by its key where the drum map draws that drum;
    // false when the map places no drum of that key.
    bool MapDrum(TCvNote* Note, int Key);
    // Places a note of a tablature staff on the string and fret the document gives it.
    void PlaceOnString(TCvItem* Note, const TStringFret& Given, const TCvStaff& Staff);
    // Notes a problem of the document at Line, to be told once the score is read.
    void AddProblem(int Line, const std::string& Text);
    void DetectPickup();
    void PlaceSpanners(TCvNote* Note, int Position);
    void PlaceBarlines();
    int MeasureLength(const TCvMeasure* M) const;
    int AbsolutePosition(const TCvNote* Note) const;

    TCvScore& Score;
    std::unique_ptr<CvTypes::TCvTagStream> Doc; // the document, read on as the walk goes
    std::vector<int> Context;
    std::unique_ptr<TCanvas> Canvas;

    TCvPiece* Piece = nullptr;
    TCvPart* Part = nullptr;
    TCvStaff* Staff = nullptr;
    TCvVoice* Voice = nullptr;
    TCvMeasure* Measure = nullptr;
    TCvNote* Note = nullptr;
    TCvNote* PrevNote = nullptr;
    TCvPause* Rest = nullptr;
    int RestLevel = -1; // the level of the rest element in hand: its content is one deeper
    TCvMark* MarkInHand = nullptr;
    // Staccatos read from wedges, by whether they stand below: a later tenuto
    // or accent of the chord joins them.
    std::map<const TCvItem*, bool> WedgeDots;
    // Pedal and dynamics marks whose offset the document gives.
    std::unordered_set<const TCvItem*> FileOffsets;
    // Texts of a direction whose placement the document gives: above (true) or below.
    std::unordered_map<const TCvItem*, bool> TextSides;
    int DirectionSide = 0; // the direction in hand's placement: 1 above, -1 below, 0 none given
    TCvMark* KeyMark = nullptr;
    TCvMark* KeyOfElement = nullptr; // the mark the key element being read made
    int KeySteps = 0;                // steps of a key of its own read so far
    bool TimeMarkMade = false;       // the time element being read made its mark
    int TimeBeats = 0, TimeNumerator = 0, TimeDenominator = 0;
    int TimeSymbol = 0;          // the time element's sign: 1 common, 2 cut
    bool FirstUncounted = false; // the first measure is implicit: a pickup
    bool LastUncounted = false;  // the first part's measure read last is implicit
    // Measures of the first part after an implicit one later in the piece, with
    // the numbers the document gives them.
    std::vector<std::pair<int, int>> Renumbered;
    int MostMeasures = 0; // the measures of the longest part so far
    TCvMark* TimeMark = nullptr;
    TCvMark* ClefMark = nullptr;
    TCvMark* WedgeMark = nullptr;
    // The part's hairpins not stopped yet, by wedge number and staff: a stop
    // ends the one of its own number and staff.
    std::map<std::pair<int, int>, TCvMark*> OpenWedges;
    int DirectionStaffNumber = 1;         // the staff the direction being read names
    int WedgeNumberInHand = 1;            // the number of the wedge being read
    std::vector<TCvItem*> DirectionItems; // the marks and texts of the direction being read
    TCvMark* Volta = nullptr;             // the volta whose ending has not stopped yet
    // An octave shift of a part: its line; the staff of its direction and
    // the voice key of the notes beside it on another staff (-1 none); where
    // it starts and stops (measure index and ticks); the octaves its notes
    // are written below their sound (above when negative).
    struct TOctaveSpan {
        TCvMark* Line = nullptr;
        const TCvPart* Part = nullptr;
        int Staff = 0, VoiceKey = -1;
        int FromMeasure = 0, From = 0, ToMeasure = 0xFFFF, To = 0;
        int Octaves = 0;
        bool Measured = false; // its height is the document's, from the direction's staff
        bool Placed = false;   // the line stands on the staff of its first note
    };
    std::vector<TOctaveSpan> OctaveSpans;
    // The index of a span not stopped yet, by its part, number and staff.
    std::map<std::tuple<const TCvPart*, int, int>, size_t> OpenOctaveSpans;
    int VoltaStart = 0; // the index of its first measure
    // A title text and how it stands on the page: centred on its line
    // (LineWidth wide, InLine from the line's start), at the right or left
    // margin, or centred at the foot (the rights).
    enum TTitleAnchor { taCentred, taRight, taLeft, taFoot };
    struct TTitle {
        TCvText* Text;
        TTitleAnchor Anchor;
        int LineWidth;
        int InLine;
    };
    std::vector<TTitle> Titles;
    // The names of a part of the part list, as written and as displayed (UTF-8).
    struct TPartNames {
        std::string Full, Short, FullDisplay, ShortDisplay;
        bool FullShown = true, ShortShown = true;
    };
    std::vector<TPartNames> PartNames;
    // A group of parts: its first and last part, its sign; while reading its
    // type and number.
    struct TPartGroup {
        int First = 0, Last = -1;
        std::string Symbol = "bracket", Type, Number;
        bool Barline = false; // the barlines run through the group's staves
    };
    std::vector<TPartGroup> Groups;
    // A credit's words: position in document tenths from the page's bottom
    // left, justify and valign.
    struct TCredit {
        std::string Text;
        double X = 0, Y = 0;
        bool Placed = false, HasX = false, HasY = false;
        std::string Justify, Halign, Valign;
        int Size = 0;
    };
    std::vector<TCredit> Credits;
    int CreditPage = 1;
    // Words read in the current credit, and where the words in hand begin
    // in its text when they go on from earlier words (npos otherwise).
    int CreditRuns = 0;
    size_t RunStart = std::string::npos;
    TCvText* WorkTextInHand = nullptr;
    bool WorkTextInHandIsTitle = false;
    bool WorkFlag = false;
    bool MovementFlag = false;
    TCvLyric* LyricInHand = nullptr;
    TCvChord* ChordInHand = nullptr;
    // Chord symbols named by the document's text: how many items of the code
    // the text names, and the text (bytes).
    std::unordered_map<const TCvChord*, std::pair<size_t, std::string>> ChordTexts;
    TCvLiga* SlurInHand = nullptr;
    TCvMark* TrillOfNote = nullptr;     // the trill of the note being read
    bool BarlineLeft = false;           // the barline being read stands at its measure's start
    std::map<int, TCvMark*> OpenTrills; // trills whose wavy line has not stopped, by number
    std::string MidiInstrumentId;       // the id of the part list's midi-instrument being read
    // The key each instrument of a part plays on the percussion channel, by part and instrument id.
    std::map<std::pair<const TCvPart*, std::string>, int> DrumInstrumentKeys;
    // Where a hairpin or trill line stops (its measure and time there), and
    // the ticks its length keeps short of that: measured once the measures'
    // lengths are final.
    struct TLineEnd {
        TCvMeasure* To = nullptr;
        int End = 0, Less = 0;
    };
    TPointerMap<TCvItem*, TLineEnd> LineEnds;
    int Divisions = 1;
    int CurrentTime = 0;
    int LastStart = 0;
    // The time kept in the document's divisions, so that durations that are
    // no whole number of ticks add up without drift.
    int TimeBase = 0;            // ticks where the count in divisions starts
    long long TimeDivs = 0;      // divisions since TimeBase: CurrentTime
    long long LastStartDivs = 0; // the same for LastStart
    int MeasureLen = 512;
    int MeasureReach = 0; // the latest end of a note or rest of the measure so far
    uint16_t FirstTimeWord = 0x0404;
    std::set<int> OpenBeams;                            // the document voices (0..15) whose beam is open in the measure
    std::unordered_set<const TCvPart*> BeamedParts;     // parts with a beam element
    std::unordered_set<const TCvPart*> AccidentalParts; // parts with an accidental element
    TPointerMap<const TCvLiga*, bool> SidesGiven;       // ties and slurs whose side the document gives
    std::vector<int> ClefCodes;                         // the clef in force on each staff of the part in hand
    // A document voice written in two stretches of a measure (between
    // backups) whose notes sound at once, but as chords across the staves, is two
    // lines of music, as when a file gives both hands voice 1: in each
    // stretch a document voice takes one number, its own or a further number
    // of the part for each further line. A line takes the number its staff
    // took first where that number is free.
    struct TPartVoices {
        uint16_t Used = 1;                             // numbers the document or a further line took
        std::map<std::pair<int, int>, int> Numbers;    // by document voice and line (1..): the number taken
        std::map<std::pair<int, int>, int> FirstLines; // by document voice and staff: the line taken first
    };
    std::unordered_map<const TCvPart*, TPartVoices> PartVoices;
    // The spans (start, end; start < end) of the notes of the measure that
    // took one number, for questions in log time: the least and
    // greatest end of the spans starting at each time, and the union of the
    // open spans as disjoint runs (start -> end).
    struct TNumberSpans {
        std::map<int, std::pair<int, int>> Ends;
        std::map<int, int> Runs;
        std::set<std::pair<int, int>> Heads; // the notes' starts and staves
        void Add(int Start, int End, int Staff);
        // Whether a span sounds during (From, To), or from From but not as one chord with it.
        bool Meets(int From, int To) const;
    };
    std::map<int, TNumberSpans> MeasureSpans;             // by number
    std::map<int, int> StretchVoices;                     // the stretch in hand's document voices: the number taken
    std::vector<std::pair<TCvItem*, int>> UndecidedRests; // forwards of the stretch before a note of their voice
    bool Above = false;
    bool SlurStart = true;
    bool SlurTypeSeen = false;
    bool SlurNumberSeen = false;
    int SlurNumber = 1;
    bool FirstTempoSeen = false;
    int TempoInForce = 0;               // quarters per minute where the document stands, 0 before any
    bool DirectionMetronome = false;    // the direction being read shows a metronome mark
    bool SoundInDirection = false;      // the sound being read stands in a direction
    TCvLyric* DirectionWords = nullptr; // the words of the direction being read
    // The dynamic sign the words in hand name beside their other words, and
    // its x from theirs.
    TCvMark* WordsSign = nullptr;
    int WordsSignX = 0;
    std::string CreatorText;
    // The document's scaling as read, and as used once both its values are
    // taken: that of the score's line distance for a staff size no page shows.
    double FileMillimeters = 1.0;
    double FileTenths = 10.0;
    double Millimeters = 1.0;
    double Tenths = 10.0;
    int ScalingGiven = 0;               // 1: millimeters taken, 2: tenths taken
    int StaffLayoutNumber = 1;          // the staff a <staff-layout> gives the distance above
    bool LayoutInDefaults = false;      // the open <system-layout> or <staff-layout> is the defaults' one
    bool DefaultSystemDistance = false; // the defaults gave the distance between systems
    bool DefaultStaffDistance = false;  // the defaults gave the distance between staves
    double PrintSystemDistance = 0;     // the smallest a <print> gave, 0 before any
    double PrintStaffDistance = 0;
    int TuningIndex = 0;
    TTupletTracker Tracker;

    TPointerMap<const TCvItem*, TReadFlags> Flags;
    TPointerMap<const TCvItem*, TStringFret> StringFrets;
    CvTypes::TCvProblemList ReadProblems;
    std::unordered_map<const TCvVoice*, int> Bindings;
    std::unordered_map<std::string, TCvPart*> PartIds;   // folded id: the first part of that id
    std::unordered_map<const TCvPart*, int> KeysInForce; // fifths * 2 + minor of the last key read
    std::unordered_set<const TCvPart*> TransposedParts;  // parts whose transposition has been read
    TPointerMap<const TCvMeasure*, int> Lengths;
    TPointerMap<const TCvLiga*, TSlurState> Slurs;
    std::vector<TCvLiga*> OpenSlurs;
    TPointerMap<const TCvItem*, bool> EndNotes;       // notes that end a slur
    std::vector<std::unique_ptr<TCvLiga>> LooseSlurs; // stops read before any start
};

} // namespace CvExchange
