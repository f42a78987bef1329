#pragma once

#include "platform/Canvas.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TCvItem;
class TCvPart;
class TCvPiece;
class TCvScore;
class TCvScoreView;
class TCvStaff;
struct TCvLayoutArrays;
namespace CvPlaced {
class TSlurEndNotes;
struct TLyricPlace;
} // namespace CvPlaced

// How a recalculation after edits formats: measures as the page layout
// reaches them, so that the layout can stop at a page that starts as before
// when nothing from there on changed (TCvScore::LayoutPages).
struct TCvFormatPlan {
    struct TPiece {
        bool Lazy = false; // formatted as the layout reaches its measures
        int Next = 0;      // the next measure to format
        int End = 0;       // the measure count; End itself is prepared after End - 1
        int OldMeasureCount = 0;
    };
    std::vector<TPiece> Pieces; // by piece index
    // The layout may stop where the pages stay as the last layout left them.
    bool MayStop = true;
};

// One page layout of a score (TCvScore::LayoutPages): measures into systems,
// systems into pages, rows placed, page objects, system starts and page
// coordinates. The steps share the working values below; the spacing, the
// rows, the page objects, the system starts and the page coordinates are in
// files of their own.
class TCvPageLayouter {
public:
    // Where a system's marks stand in x, for the passes that move them
    // (PlaceSystemMarks): gathered at the first pass that looks, kept while
    // they only move boxes.
    struct TMarkAnchor {
        TCvCalcItem* Element;
        int Kind;
        int X;          // the slot or start x the box is from
        int HairpinEnd; // a hairpin's end x on the system
        uint8_t Form;
    };
    struct TMarkAnchors {
        std::vector<TMarkAnchor> List;
        bool Known = false;
    };

    explicit TCvPageLayouter(TCvScore& Score);
    ~TCvPageLayouter();
    TCvPageLayouter(const TCvPageLayouter&) = delete;
    TCvPageLayouter& operator=(const TCvPageLayouter&) = delete;

    // Prepares a layout from page FromPage on; false when the score is left
    // unlaid (no piece, or the part view without an active view).
    bool Start(int FromPage, TCvFormatPlan* Plan = nullptr);
    // Lays out the pages.
    void Run();
    // Lays out the next page; false once the layout has ended (the last
    // page laid out, or the rest found as the last layout left it). Run is
    // Step until it ends.
    bool Step();
    // A view that leaves the score between two steps (the layout selects in the active view).
    void LoseView(const TCvScoreView* View)
    {
        if (FView == View) FView = nullptr;
    }
    // Releases the measuring canvas and the pending page, also after Run
    // has raised.
    void Finish();

    // The nearest integer, an exact half to the even one, kept in range.
    static int Rnd(double V);
    // Tenths of a millimetre to eighths of a layout unit, and back.
    static int ToEighths(double Tenths);
    static double ToTenths(double Eighths);
    // The size of a placed text: its words, or for one the layout measures
    // (a word 0, not turned) the measured box without its margin.
    static TSize PlacedTextSize(const TCvCalcItem& E);

private:
    // Breaking (PageLayout.cpp).
    // One page; false when it is the last one, or the layout stopped before it.
    bool LayOutPage();
    // The counts of the layout once its pages are done.
    void End();
    bool FDone = false;
    void PageGeometry();
    TCvLayoutPage& NeedPageRecord();
    void StartPage();
    int NextJoinedPiece(int K) const;
    bool PieceFinished() const;
    void SystemLoop();
    void EstimatePartHeight(const TCvPart& Part);
    void NeedSystemRecord();
    void InitSystem();
    void SystemSpacing();
    TCvLayoutRow& NewRow();
    void AddStaffRows(TCvPart& Part);
    void AttachMeasure();
    void PlaceMeasure();
    // False when the system reaches past the bottom margin of a page that
    // holds systems already: it is undone, to begin the next page.
    bool FinishSystem();
    // The gap after a system's last row, tenths of a millimetre, unscaled.
    double SystemGap() const;
    void UndoSystem();
    // False when no joined piece follows (or in the part view).
    bool ContinueWithNextPiece();
    void LayoutSeparatedPieces();
    void EndPage();
    void StoreMeasureCount();
    // The parts laid out: every part of the current piece, or the cursor part.
    std::vector<TCvPart*> LaidParts() const;
    // The staff's running index among the laid-out staves of its piece.
    int RunningIndex(const TCvStaff& Staff) const;
    // The adjustment arrays in force: the piece's, or the cursor part's.
    const TCvLayoutArrays& Arrays() const;
    // A measure's page-break count and system-break flag.
    int PageBreakOf(int Measure) const;
    // Whether the piece (or the part the view shows) breaks a page anywhere,
    // a system anywhere.
    bool BreaksPages();
    bool BreaksSystems();
    // Whether the piece's own breaks lay out its systems and its pages, as an
    // imported file's do: it breaks both somewhere. Such a piece keeps the
    // systems its breaks give together and on their pages while the room
    // allows.
    bool OwnLayout() { return BreaksPages() && BreaksSystems(); }
    bool SystemBreakOf(int Measure) const;
    // The record of measure Index of the current piece, made when missing.
    TCvMeasureLayout& NeedRecord(int Index);

    // Formatting as the layout goes, and the early end (LayoutStop.cpp).
    // The running state a measure hands to the next, with the elements it
    // points at.
    struct TCarry {
        std::vector<uintptr_t> Values;
        bool operator==(const TCarry& O) const { return Values == O.Values; }
    };
    static TCarry CarryOf(const TCvMeasureLayout& R);
    // Formats measure I of the current piece when the plan leaves it to the
    // layout (and the next one when its key signature closes measure I).
    void FormatOnDemand();
    // Ahead: formatted before the layout reaches it.
    void FormatLazily(int Index, bool Ahead);
    // Whether the pages from the next one on stay as the last layout left
    // them; if so, the records tried past the stop are put back.
    bool RestStaysAsItWas();
    void RememberOldPages(int FromPage);
    // The fields of a formatted record that the page layout changes and the
    // next measure's formatting reads, as the formatter left them.
    struct TFresh {
        const TCvMeasureLayout* Record = nullptr;
        TCvCalcItem* NumberPlacement = nullptr;
        std::vector<TCvCalcItem*> Keys;
        std::vector<std::vector<TCvCalcItem*>> Clefs;
        std::vector<std::vector<std::vector<TCvCalcItem*>>> ClefLists;
    };
    static TFresh FreshOf(const TCvMeasureLayout& R);
    static void SwapFresh(TCvMeasureLayout& R, TFresh& F);
    // A record formatted again past a page start of the last layout, kept to
    // be put back.
    struct TTried {
        int Index = 0;
        std::unique_ptr<TCvMeasureLayout::TSaved> Record;
        std::vector<std::vector<TCvCalcItem*>> Beams; // per part: its measure's beam placements
    };
    TTried Try(int Index);
    void PutBack(TTried& Tried);
    struct TOldPage {
        uint16_t PieceIndex = 0, FirstMeasure = 0, RestartPiece = 0;
        int32_t LastMeasure = 0;
        uint16_t SystemNumber = 0, RowNumber = 0, RealMeasures = 0, AllMeasures = 0;
        uint8_t Empty = 0;
        int16_t PendingEmpty = 0;
    };
    static TOldPage PageKey(const TCvLayoutPage& P);
    TCvFormatPlan* FPlan = nullptr;
    int FFromPage = 0;
    int FOldPageCount = 0;
    bool FOldTruncated = false;
    bool FStopped = false;
    std::vector<TOldPage> FOldPages; // pages FFromPage.. of the last layout
    std::map<std::pair<int, int>, TCarry> FOldCarry;
    std::vector<TTried> FTried;
    std::map<int, int> FFormattedTo; // by piece: one past the last measure formatted in this pass
    TFresh FFresh;
    // Placements items had before this layout changed them.
    std::unordered_map<TCvItem*, TCvCalcItem*> FPlacements;

    // Spacing (SystemSpacing.cpp).
    void MeasureWidth();
    void CarryPrevious();
    void RaiseSlot(int Tick, int Before, int After);
    // The user's extra space after tick T of the current measure.
    int UserOffset(int T) const;
    void LyricSpacing();
    bool LyricGap(TCvCalcItem& E, TCvCalcItem& L, const CvPlaced::TLyricPlace& LPlace);
    // Chord symbols of a staff wider than the room between their notes
    // widen the slots between them, as syllables of a lyric line do, also
    // with measures per system (the measure then takes more of the system).
    void ChordSymbolSpacing();
    // Widens the current measure's slots up to L's position so that E's box,
    // placed at its measure and position, ends Gap before L's; with measures
    // per system an E in a measure placed before widens that measure after
    // it instead (its notes keep even steps).
    void WidenBetween(const TCvCalcItem& E, const TCvCalcItem& L, int EMeasure, int EPosition, int LMeasure,
                      int LPosition, int Gap);
    bool SlotCounts(const TCvMeasureLayout& M, int T, int T1, int EPosition) const;
    void SlotPositions();
    // Positions of the slots of M from its slot widths, each gap between
    // what stands at its ticks Elastic of the way from its least to its
    // natural width and then Uniform of that; returns the measure's width.
    int PlaceSlots(TCvMeasureLayout& M, double Elastic, double Uniform);
    // Squeezes the system's measures into its line when they reach past it.
    bool Squeeze(int Limit);
    void Justify();
    // Each measure of the system after the one before, by its placed width.
    void Reposition();
    // The last measure of the system the piece's own breaks give the system
    // that begins at measure From; -1 when the piece has no breaks of its
    // own or From follows none.
    int FileSystemEnd(int From) const;
    // The last measure of the piece (of the cursor part in a part view).
    int LastFileMeasure() const;
    // Width and height of a text in the canvas's 96 dpi, in eighths.
    int TextWidth(const std::string& Font, int Size, uint8_t Style, const std::string& Utf8);
    int TextHeight(const std::string& Font, int Size, uint8_t Style, const std::string& Utf8);
    // The width of the gap after a syllable, "- " before a continued word and
    // two spaces otherwise, measured once per font.
    int GapWidth(const std::string& Font, int Size, uint8_t Style, bool Hyphen);

    // Rows (RowPlacement.cpp).
    void RowPlacement();
    // The lyric lines of a staff in the system move as a whole away from
    // the staff until their syllables clear the notes, stems and marks of
    // their staff.
    void LyricLines();
    // A syllable wider than Width broken into lines no wider, at spaces where
    // it can be: the element's box takes their size and its text holds them.
    // Returns the new width, 0 for a syllable that fits.
    int WrapSyllable(TCvCalcItem& E, int Width);
    // Dynamics below a staff move down past the notes, stems and beams
    // above them, of every voice. While a file is read in, dynamics and
    // hairpins it put deeper under a staff with a staff of its part below it
    // rise to stand close under the ink above them, and their offsets keep
    // that place.
    void DynamicsBelowNotes();
    // The staff of Row of the system, nil past the page's rows.
    const TCvStaff* SystemRowStaff(int Row) const;
    // The y of a five-line staff's bottom line on Row of the system; INT_MIN
    // for another staff.
    int StaffBottomLine(int Row) const;
    // Texts and dynamic letters of a staff that meet an earlier one (from
    // the left) or a lyric of the system move away from the staff until clear.
    void StackTexts();
    // Texts move off the articulations at the notes they stand over or under.
    void TextsClearOfArticulations();
    // Texts above a staff stand half a line space over the stems and beams
    // of their row under them, texts below it a quarter of one under the
    // notes, stems and beams of their row over them: of every voice, across
    // the text's width.
    void TextsClearOfNotes();
    // Texts move away from their staff past the slurs and the tuplet
    // brackets and numbers of their row where they stand, as the page
    // coordinates will draw them (a slur past its measure as it will arch
    // to its end), and past the notes and marks they then meet.
    void TextsClearOfSlursAndTuplets();
    // A tempo or swing mark above a staff that meets a text standing at or
    // before it goes after the text, on its line (lifted with it when
    // something else is in the way there).
    void TempoAfterTexts();
    // The chord symbols above a staff stand on one line, the lowest at which
    // all of them clear the notes, stems and marks of their staff, the
    // measure numbers and the rehearsal marks; rehearsal marks clear
    // measure numbers. Chord symbols make room for each other across
    // (ChordSymbolSpacing).
    void ChordSymbolsClear();
    // Hairpins below a staff move down past the notes, stems and beams of
    // their span, taking the dynamics at their ends with them.
    void HairpinsBelowNotes();
    // Texts under the staff below the dynamics and hairpins they meet.
    void TextsBelowClearOfDynamics();
    // Octave lines stand clear of the notes, stems and signs at the notes
    // of their span: the lines up above them, the lines down below them.
    void OctaveLinesClearOfNotes();
    // Pedal marks below a staff move down past the notes, stems, beams,
    // dynamics, hairpins and octave lines of their row where they stand.
    void PedalsBelowMarks();
    // Volta brackets move up until their line and number clear the notes,
    // stems and marks of their span; one over a system's first measure
    // begins after the system's clef, key and time signature.
    void VoltasAboveNotes();
    // Slurs of the system that take the layout's shape (their control words
    // 0, or the default shape of their length) arch over the heads, stems
    // and accidentals between their ends, their pieces on later systems as
    // well: the shape goes to FSlurArches, which the row placement and the
    // page coordinates read. Run before the rows are placed for the slurs
    // within a measure, and once the spanners are placed for all.
    void SlursClearOfNotes();
    // The passes above and RowPlacement, in turn, on the system's elements.
    void PlaceSystemMarks();
    TMarkAnchors FMarkAnchors;
    void VerticalJustify();
    void HiddenRowGeometry();

    // Undo of what a measure's width step added when the measure is not
    // placed after all (the system was full): the elements it appended and
    // the pointers it moved.
    struct TRollback {
        TCvMeasureLayout* Record = nullptr;
        uint16_t CalcCount = 0;
        uint16_t ClefWidth = 0;
        uint16_t KeyWidth = 0;
        std::vector<std::pair<TCvCalcItem**, TCvCalcItem*>> Pointers;
        std::vector<std::pair<TCvItem*, TCvCalcItem*>> Placements;
        // Placed measures of the system widened after a tick for the
        // measure's chord symbols (WidenTail).
        struct TTail {
            TCvLayoutSystem* System;
            int Measure, From, Width;
        };
        std::vector<TTail> Tails;
    };
    // Widens the placed measure Measure of the system by Width, spread
    // evenly over its ticks after From, and moves the measures after it.
    static void WidenTail(TCvLayoutSystem& System, int Measure, int From, int Width);
    void BeginRollback();
    void Remember(TCvCalcItem*& Field);
    void RememberPlacement(TCvItem* Item);
    void Rollback();
    static void Undo(TRollback& R);
    // Where the current system began, to go back there when it does not fit
    // on its page: the page's running counts and the rollbacks of the
    // measures it placed.
    struct TSystemStart {
        int I = 0;
        bool NumberingContinues = false;
        double Y = 0;
        uint16_t MeasureCount = 0, AllMeasures = 0, RealMeasures = 0, SystemNumber = 0, RowNumber = 0, RowCount = 0;
        int32_t LastMeasure = 0;
        int16_t PendingEmpty = 0;
        std::vector<TRollback> Placed;
        bool Valid = false;
    } FSystemStart, FPreviousStart; // the current system's; the page's system before it
    // The elements the system before changed once it fit, as they were.
    std::vector<std::pair<TCvCalcItem*, TCvCalcItem>> FPreviousItems;
    // The lowest ink of the rows RowPlacement placed last, 1/8 units.
    int FInkBottom = 0;
    // How low the current system's ink may reach, 1/8 units: the bottom
    // margin, or above a page text that stands below its staves within
    // its width (a footer).
    int InkFloor() const;
    // The page's placed texts and page marks that have a box.
    std::vector<const TCvCalcItem*> PageTexts() const;
    // Moves the page's systems after its first, and the current one, up
    // into the room between the systems' ink beyond a least distance, so
    // that the current system's ink rises by Deficit; false, with nothing
    // moved, when the room is short of it or a page text stands between.
    bool SqueezeSystemsUp(int Deficit);

    // Page objects and page marks (PageObjects.cpp).
    void PlacePageObjects();
    // Places the objects of page Page (1-based) from the page's scan position on.
    void ScanPageItems(const std::vector<TCvItem*>& Items, int Page);
    TCvCalcItem& NewPageItem(TCvItem& Object);
    void PlaceEveryPageObject(TCvItem& Object);
    void PlaceObject(TCvCalcItem& E);
    void PlacePageMark(TCvCalcItem& E);
    // Pulls a box of W x H at (X, Y) back inside the page.
    void Fit(int& X, int& Y, int W, int H) const;
    // Turns the element's box by Angle degrees about its top left corner.
    static void Rotate(TCvCalcItem& E, int Angle);

public:
    // The text of a page mark on page PageIndex: its number or the date.
    static std::string PageMarkText(const TCvItem& Mark, int PageIndex);

private:
    // System starts, measure numbers and spanners (SystemStarts.cpp).
    void SystemStartElements();
    void MeasureNumber();
    void SystemMarks();
    // The pieces of spanners cut by system breaks. With HairpinStarts only
    // the hairpins, voltas and octave lines that go on from an earlier
    // system, made before the marks of the system are placed so that they
    // move clear of the notes, and the marks clear of them, as their first
    // pieces do; without, every other piece, once the rows stand.
    void Spanners(bool HairpinStarts);
    // A placed element of the current record on the current staff.
    TCvCalcItem* NewCalcItem(TCvItem* Item);
    // A box times the scale and the current staff's size, or the scale alone.
    TRect ScaledRect(int Left, int Top, int Right, int Bottom) const;
    TRect ScaledRect100(int Left, int Top, int Right, int Bottom) const;
    int SymbolWidth(int FontIndex, int Size, int Code);

    // Page coordinates (PageCoordinates.cpp).
    void PageCoordinates();
    // Measure numbers of the system move up clear of the key signatures and
    // the notes under them, before the passes that place the system's marks.
    void NumbersClearOfKeysAndNotes();
    // A segno, coda, D.C. or D.S. on a measure number moves on past it.
    void SignsClearOfNumbers(TCvMeasureLayout& M) const;
    // A slur from a grace note to its main note runs between their heads.
    void GraceSlurEnds(const TCvMeasureLayout& M, TCvCalcItem& E) const;
    // FSlurNotes when they are M's.
    CvPlaced::TSlurEndNotes* RecordNotes(const TCvMeasureLayout& M) const;
    // A hairpin starts after and ends before the dynamics it meets on its row.
    void HairpinsClearOfDynamics(TCvLayoutSystem& System) const;
    // The page row of an element's row index in a system; nil outside it.
    TCvLayoutRow* ElementRow(const TCvLayoutSystem& System, int FirstRow) const;
    // False when the element has no row on the page.
    bool PlaceElement(TCvLayoutSystem& System, TCvMeasureLayout& M, TCvCalcItem& E);
    void PlaceItem(TCvLayoutSystem& System, TCvMeasureLayout& M, TCvCalcItem& E, TCvLayoutRow& Row);
    void PlaceSlur(TCvMeasureLayout& M, TCvCalcItem& E, int Top);
    // A slur's end on another staff of its part, moved to that staff.
    void OtherStaffEnd(const TCvMeasureLayout& M, TCvCalcItem& E) const;
    void PlaceLine(TCvMeasureLayout& M, TCvCalcItem& E, int Top);
    void TupletBrackets();
    void TupletBracket(TCvMeasureLayout& M, TCvCalcItem& E, const TCvLayoutRow& Row, const TCvCalcItem* Twin = nullptr);
    // Puts the middle stems of a beam on the line between its outer stems.
    void JoinBeam(TCvCalcItem& Beam);
    void BeamAcrossRows(TCvCalcItem& Beam);
    void KeepOnPage(TCvCalcItem& E) const;
    const TCvCalcItem* PreviousSyllable(const TCvLayoutSystem& System, const TCvMeasureLayout& M,
                                        const TCvCalcItem& E) const;

    TCvScore& FScore;
    TCvScoreView* FView = nullptr;
    bool FPartView = false;
    // Running index of each part's first staff in the piece last asked, counted
    // once per piece and layout; the parts do not change while it runs.
    mutable const TCvPiece* FStaffStartsPiece = nullptr;
    mutable std::unordered_map<const TCvPart*, int> FStaffStarts;
    TCvPart* FCursorPart = nullptr; // the part view's part
    std::unique_ptr<TCanvas> FCanvas;
    std::map<std::tuple<std::string, int, uint8_t, bool>, int> FGapWidths;

    // Page geometry, tenths of a millimetre, and the page in eighths.
    double LeftMM = 0, TopMM = 0, RightMM = 0, BottomMM = 0;
    int PageWidth8 = 0, PageHeight8 = 0;
    double Interval = 0, LineSpaceMM = 0;
    int LineSpace8 = 0, TabLineSpace8 = 0;
    int S = 100;                           // the score's scale, percent
    int SDiv() const { return S ? S : 1; } // the scale as a divisor
    // The score's stem length at its scale, eighths of a pixel.
    int ScaledStem() const;
    int NoteInterval = 0;
    int MinGap = 0;
    int MinPages = 0;
    bool Ended = false;
    bool NumberingContinues = false;

    TCvPiece* FPiece = nullptr; // current piece, nil when none
    int FPieceIndex = 0;
    int I = 0; // current measure index
    TCvLayoutPage* FPage = nullptr;
    TCvLayoutSystem* FSystem = nullptr;
    TCvMeasureLayout* FRecord = nullptr;
    TCvStaff* FStaff = nullptr; // current staff: scales new elements
    double Y = 0, SystemHeight = 0;
    int X = 0, RightLimit = 0, Width = 0;
    // How much narrower the system's measures are squeezed fully, and the
    // last measure of the file's system being placed (-1: none); the first
    // measure of a system laid by widths alone, its file's system being too
    // wide even squeezed.
    int Saved = 0, FileEnd = -1, NaturalFrom = -1;
    // What the spacing of a measure keeps for a squeeze of its system: its
    // slot widths (Slots before the positions replace them), the units its
    // first and last ticks' elements need before and after them, and the
    // least width it is squeezed to (what stands at its ticks a unit
    // apart, its signs whole), 1/8 units.
    struct TSpacing {
        std::vector<uint16_t> SlotWidths;
        uint8_t LeadIn = 0, LeadOut = 0;
        int MinWidth = 0;
    };
    std::unordered_map<const TCvMeasureLayout*, TSpacing> FSpacing;
    uint8_t Spacing = 0;
    bool Stretch = false;
    bool OwnSpacing = false; // the system has a spacing of its own
    bool SystemBreak = false;
    TRollback FRollback;
    std::unordered_map<const TCvItem*, TCvCalcItem*> FPreviousPlaced;
    // Measure records already in page coordinates in this pass.
    std::unordered_set<const TCvMeasureLayout*> FPlacedRecords;
    // Tuplets of the page, bracketed once their members' stems reach their beams.
    struct TPendingTuplet {
        TCvMeasureLayout* M;
        TCvCalcItem* E;
        const TCvLayoutRow* Row;
    };
    std::vector<TPendingTuplet> FPendingTuplets;
    // The notes of the record whose elements PageCoordinates places, for its slurs' ends.
    CvPlaced::TSlurEndNotes* FSlurNotes = nullptr;
    // The last line element by part, kind and voice key.
    std::unordered_map<long long, TCvCalcItem*> FLastLines;
    // Control words (eighths at scale 100) of the slurs that take the
    // layout's shape, raised where notes are in their way, by slur.
    std::unordered_map<const TCvItem*, std::array<int, 4>> FSlurArches, FPreviousArches;
    // BreaksPages and BreaksSystems of the piece last asked about.
    const TCvPiece* FBreaksPiece = nullptr;
    bool FBreaksPages = false, FBreaksSystems = false;
    void FindBreaks();
};
