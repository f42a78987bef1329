#pragma once

#include "platform/Canvas.h"
#include "score/model/MeasureLayout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TCvColumn;
class TCvItem;
class TCvMark;
class TCvMeasure;
class TCvNote;
class TCvPart;
class TCvPiece;
class TCvScore;
class TCvStaff;
class TCvVorschlag;

// One formatting of one measure index of a piece (TCvScore::FormatMeasure):
// the steps share the state below. The column items, the notes and rests and
// the marks are measured in files of their own.
class TCvMeasureFormatter {
public:
    TCvMeasureFormatter(TCvScore& Score, TCvPiece& Piece, int MeasureIndex);
    ~TCvMeasureFormatter();
    TCvMeasureFormatter(const TCvMeasureFormatter&) = delete;
    TCvMeasureFormatter& operator=(const TCvMeasureFormatter&) = delete;

    // False when the measure index exists neither as a column nor as a
    // measure of a formatted part.
    bool Run();

private:
    // Measure formatting (MeasureFormat.cpp).
    void BuildStaffList();
    void PrepareRecord();
    void CarryRepeats();
    void PartPass();
    void StaffPass(int J);
    // Makes staff J of the current part the current staff.
    void SelectStaff(int J);
    void MinimumSpaces();
    void BuildKeyTable();
    void Join(PCvCalcItem Element, int Position);
    void Flush();
    void PlaceAccidentals();
    std::array<uint8_t, 3>& Occupy(int Step);
    void ClearOccupancy();
    void FinishGroup(int M);
    void CopyMeasure(int K, int PartIndex, int VoiceKey);
    void CopyWindow(const std::vector<TCvTimeSlot>& Source, int VoiceKey, int Target, int End, int Start);
    // Hands the new time slots to the record under the player's lock.
    void PublishSlots();
    void BeatRepeat(const TCvItem& Mark);
    void TempoChange(int Position, double NewMsPerTick);
    void CloseTempo(int Position);

    // Column items, accolades, key signatures, clefs (ColumnItems.cpp).
    void ColumnPass(TCvColumn& Column);
    void ColumnTempo(TCvMark& Mark);
    void ColumnRehearsal(TCvMark& Mark);
    void ColumnBarline(const TCvMark& Mark);
    void PartItems();
    void Accolade(TCvItem& Mark, bool& First);
    void KeySignature(TCvMark& Key);
    void PlaceKey(TCvMeasureLayout& Record, TCvMark& Key, int Width, int Shift, PCvCalcItem Cancelled,
                  std::vector<PCvCalcItem>* Reuse);
    void Clef(TCvMark& Clef);
    void ClefInGroup(PCvCalcItem Element, int M);
    void EndPass(TCvColumn* Column);
    void EndTimeSignature(TCvMark& Mark);
    void EndMultiRest(TCvMark& Mark);
    void EndBarline(TCvMark& Mark);
    void DefaultBarlines();
    std::vector<std::pair<size_t, size_t>> StaffGroups() const;
    int TimeSignatureWidth(int Code, int Style);

    // Notes, rests and the other timed elements of a staff (NoteMetrics.cpp).
    void Note(TCvNote& Note);
    void TablatureHead(TCvNote& Note, PCvCalcItem Head);
    void Stem(TCvNote& Note, int W, int Shift, int Dy, int E1, int E2);
    int FlagRoom(const TCvItem& Note) const;
    void Attachments(TCvItem& Owner, PCvCalcItem Head, int& ExtraRight, int FlagShown);
    void Tie(TCvNote& Note, TCvItem& Tie, PCvCalcItem Head);
    void Dot(TCvItem& Owner, TCvItem& Dot, PCvCalcItem Head, int& ExtraRight, int FlagShown);
    void Accidental(TCvNote& Note, TCvItem& Accidental);
    void SideMark(TCvItem& Mark, PCvCalcItem Head, int& ExtraRight, int FlagShown);
    void PlaybackValues(TCvNote& Note);
    // The y shift of a rest of a staff with several voices: up or down as
    // its voice's stems go, and on until it clears the other voices' notes.
    int RestShift(const TCvItem& Rest, int Length, bool Whole);
    void Rest(TCvItem& Rest);
    void GraceGroup(TCvVorschlag& Group);
    void PlaceGrace(PCvCalcItem Element, int M);
    void RepeatSign(TCvMark& Mark);
    void Tuplet(TCvMark& Mark);
    void OctaveLine(TCvMark& Mark);
    // The sound of the part's notes under its octave lines.
    void OctaveSounds();
    // The tick after an octave line, counted from its measure's start.
    static int OctaveLineEnd(const TCvItem& Line);
    void GroupMark(TCvMark& Mark);
    void BoxAccidental(PCvCalcItem Element, int L, int Dy, int B);
    int GraceKey(const TCvNote& Note) const;
    void GraceSound(TCvVorschlag& Group, TCvNote& Note, int Position);
    void SetPlayValues(TCvNote& Note, int Sounding, int Voice);
    void ChooseString(TCvNote& Note, int Pitch);
    // The drum key of a written pitch on a percussion staff; Fallback without one.
    int DrumKey(int DiatonicValue, int HeadStyle, int Fallback) const;

    // Marks (MarkMetrics.cpp).
    void MarkPass();
    void ClearOfNotes(int First);
    void TempoClearOfNotes();
    void StackAtNotes(int First);
    void FingeringsByNotes(int First);
    void TrillsOverNotes(int First);
    // Moves element Index (and a line's Box2.Top) out past the staff's lines and the ink
    // of its row from From to To (notes, grace notes, stems, marks at notes,
    // line marks already placed): up, or down when Below.
    void ClearOfInk(int Index, int From, int To, bool Below, int First);
    // Whether Mark stands below its notes: a lower voice where voices share
    // the staff, else (LowStaff) a part's lowest staff.
    bool MarkBelow(const TCvItem& Mark, bool LowStaff) const;
    void Mark(TCvItem& Item);
    void ChordSymbol(TCvItem& Chord, PCvCalcItem E);
    void Lyric(TCvItem& Lyric, PCvCalcItem E);
    void Frame(TCvItem& Frame, PCvCalcItem E);
    void Term(TCvItem& Item, int Position);
    const TCvCalcItem* NotePlacement(const TCvItem& Mark) const;
    // The top and bottom of the heads of Note's chord (its voice's notes at
    // its position), from the formatter's boxes.
    void ChordHeads(const TCvCalcItem& Note, int& Top, int& Bottom) const;
    // Places a mark beside its note; false when it has none and stands by its offsets.
    bool NoteAttached(const TCvItem& Mark, PCvCalcItem E, int W, int H);
    // Whether an articulation stands above its note: on the side its file
    // placed it; in a staff of voices in the measure by its voice; else on
    // the heads' side. Stem is the note's stem when it stands on that side.
    bool ArticulationAbove(const TCvItem& Mark, const TCvCalcItem& Note, const TCvCalcItem*& Stem) const;
    // How far a head's glyph reaches past its box, a line distance high,
    // where the lines stand closer than the glyph is high.
    int HeadOverhang() const;
    // Y below the staff's top line in half line distances, rounded.
    int HalfSpaces(int Y) const;
    void LineMark(const TCvItem& Mark, PCvCalcItem E, int Position);
    void Spanning(const TCvItem& Mark, PCvCalcItem E, int F, int L, int W);
    void FixedSpan(const TCvItem& Mark, PCvCalcItem E, int Height);
    void BelowAboveMark(const TCvItem& Mark, PCvCalcItem E, int W, int H);
    // The outer lines of the current staff down from its top line; false on
    // a tablature staff.
    bool StaffLines(int& Top, int& Bottom) const;

public:
    // Shared helpers of the three metric files.
    PCvCalcItem NewElement(TCvItem* Item, bool ClearRow = true);
    // The staff's size percent (0 reads as 100).
    static int StaffPercent(const TCvStaff* Staff);
    // v x S x P / 10000, unchanged when both are 100.
    int Scaled(int V) const;
    TRect Scaled(int Left, int Top, int Right, int Bottom) const;
    // v x S / 100.
    int ByScale(int V) const;
    // Top and Bottom grow by the y offset, Left by the x offset, scaled by S.
    void MoveByOffsets(TRect& Box, int X, int Y) const;
    // Widths measured on the formatting canvas.
    int SymbolWidth(int FontIndex, int Size, int Code);
    int TextWidth(const std::string& Font, int Size, TFontStyles Style, const std::string& Utf8);
    int TextHeight(const std::string& Font, int Size, TFontStyles Style);
    // The clef offset in force at a position of the current staff; sets the
    // percussion mark when a clef is found.
    int ClefOffset(int Position);
    // Whether a percussion clef is in force at a position of the current staff.
    bool PercussionAt(int Position);
    // A time slot in the formatted measure; the slots are built aside and
    // published when the measure is done.
    TCvTimeSlot& AddSlot(TCvItem* Item, int Position)
    {
        return TCvMeasureLayout::InsertTimeSlot(FSlots, Item, Position);
    }
    void SetContent(bool Rest);

private:
    // Voice state of the staff pass: the stem of the chord being built.
    struct TStemLink {
        PCvCalcItem Stem = nullptr;
        int Position = -1;
    };

    TCvScore& FScore;
    TCvPiece& FPiece;
    int FIndex;                    // the measure index
    int FPartFirst = 0;            // the first element of the part's pass
    TCvMeasureLayout* R = nullptr; // its record
    TCvMeasureLayout* Q = nullptr; // the previous record, nil for measure 0
    std::unique_ptr<TCanvas> FCanvas;
    std::vector<TCvStaff*> FStaves; // the formatted staves, parts in order
    std::vector<TCvPart*> FParts;   // the formatted parts
    TCvPart* FPart = nullptr;       // current part
    TCvStaff* FStaff = nullptr;     // current staff
    int FStaffIndex = 0;            // its index in its part
    TCvMeasure* FMeasure = nullptr; // the current part's measure
    int FLastTempoTick = 0;
    std::vector<TCvTimeSlot> FSlots; // the time slots being built
    int FGraceSpacing = 0;
    bool FResult = false;
    int S = 100;       // score scale
    int P = 100;       // current staff size
    int D = 0, DT = 0; // line distances of the current staff
    bool FPercussion = false;
    std::array<int, 7> FAlter{};     // alteration by step
    std::vector<PCvCalcItem> FGroup; // pending group
    int FGroupPosition = -1;
    std::array<std::array<uint8_t, 3>, 128> FOccupancy{}; // head, inner, outer per diatonic step
    int FOccupiedLow = 128, FOccupiedHigh = -1;           // the steps written since the last clear
    std::array<TStemLink, 16> FStemLinks{};
    int FNoteAlteration = 0; // of the note being formatted
    bool FNoteNatural = false;
};
