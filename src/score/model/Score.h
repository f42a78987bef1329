#pragma once

#include "platform/Bytes.h"
#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/Object.h"
#include "platform/Stream.h"
#include "platform/StringList.h"
#include "score/model/Drums.h"
#include "score/model/FrameOrientation.h"
#include "score/model/ItemList.h"
#include "score/model/ItemOwner.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TCvColumn;
struct TCvFormatPlan;
class TCvItem;
class TCvBend;
class TCvLiga;
class TCvMark;
class TCvMIDIEvent;
class TCvLyric;
class TCvMeasure;
class TCvNote;
class TCvPause;
class TCvPage;
class TCvPart;
class TCvPiece;
class TCvStaff;
class TCvUserSymbol;
class TCvVoice;
class TCvScoreView;
struct TCvCalcItem;
struct TCvLayoutPage;
struct TCvMeasureLayout;
using PCvCalcItem = TCvCalcItem*;
struct TCvUndoStep;
struct TCvGraphic;
struct TCvTreeMove;
struct TCvChordRecord;

// One note of a chord that the chord and guitar palettes enter.
struct TCvChordNote {
    int16_t Key = 0;      // MIDI key; 0 = none
    uint8_t Step = 0;     // step + 1 (1 = C .. 7 = B); 0 = from the key
    uint8_t String = 0;   // tablature string (key notes)
    uint8_t Fret = 0;     // tablature fret + 1 (key notes)
    uint8_t Octave = 0;   // step notes
    uint8_t Modifier = 0; // a note-entry code, 0 = none (step notes)
};

// A piece, part, staff or voice entered, left, changed or moved in its owner's
// list; Owner is the second staff when the event concerns a voice shown there.
using TCvOnChangeItem = std::function<void(TObject* Sender, TObject* Owner)>;
using TCvGetChordTextEvent = std::function<void(TObject* Sender, const uint8_t* Flags, void* Text)>;
using TCvGetChordLevelEvent = std::function<int(TObject* Sender)>;
// A file read is damaged: Report says where and what the reading skips.
// True opens what could be read; false leaves the score as it was.
using TCvDamagedFileEvent = std::function<bool(TObject* Sender, const std::string& Report)>;
using TCvOnGetDinamicsEvent = std::function<int(TObject* Sender, int ItemType, int Kind)>;
using TCvOnGetTermsEvent =
    std::function<int(TObject* Sender, int Kind, void* Text, int& Value1, int& Value2, std::string& Data)>;
using TCvOnGetInstrument = std::function<void(TObject* Sender, TCvPart* Part)>;
using TCvOnGetVSTHandle = std::function<intptr_t(TObject* Sender, const std::string& Name)>;

enum TCvAddState : uint8_t { asOverwrite, asInsert };

// A performance value of a note or of an effect item (kind 22) as the
// performance lanes set it: the velocity of either, a note's played start
// offset and played length, an effect item's start and length.
enum class TCvPerformanceField : uint8_t { Velocity, PlayOffset, PlayLength, EffectStart, EffectLength };
struct TCvPerformanceValue {
    TCvItem* Item = nullptr;
    TCvPerformanceField Field = TCvPerformanceField::Velocity;
    int Value = 0;
};
enum TCvAutoFillMeasure : uint8_t { fmNone, fmFirst, fmAll, fmAuto };
enum TCvViewStyle : uint8_t { vsComposition, vsPart };
enum TCvTabulatureStyle : uint8_t { tsSpecial, tsStandard };

// The score document: root of the score tree. It owns the pieces, the
// score-level items and the layout pages, keeps the views attached to it and
// the active one, and owns the update bracket that defers recalculation and
// repainting while a compound change is made.
class TCvScore : public TObject, public TCvItemListOwner {
public:
    // Byte offsets of the settings block.
    struct TSettings {
        static constexpr size_t Scale = 0;         // i32
        static constexpr size_t Optimization = 4;  // byte
        static constexpr size_t NoteInterval = 16; // i32
        static constexpr size_t StemLength = 20;   // i32
        static constexpr size_t ViewStyle = 24;    // byte
        static constexpr size_t Align = 25;        // byte
        static constexpr size_t AutoJoin = 26;     // byte
        static constexpr size_t HorzAlign = 27;    // byte
        static constexpr size_t VertAlign = 28;    // byte
        static constexpr size_t PrintEmptyMeasures = 29;
        static constexpr size_t PrintEmptyLines = 30;
        static constexpr size_t PrintMeasureNumbers = 31;
        static constexpr size_t MinPageCount = 32;     // i32
        static constexpr size_t EmptyPagesBefore = 38; // i16
        static constexpr size_t UnreadWord = 40;       // i16, 192
        static constexpr size_t DefaultWidth = 42;     // u16
        static constexpr size_t DefaultStartDole = 44; // i16
        static constexpr size_t MinContentWidth = 46;  // i16
        static constexpr size_t DefaultEndDole = 48;   // u16
        static constexpr size_t ExtraDataSize = 50;    // u16
        static constexpr size_t OffsetAfterSize = 56;  // i16
        static constexpr size_t OffsetAfterClef = 58;  // u16
        static constexpr size_t OffsetAfterTone = 60;  // u16
        static constexpr size_t OffsetAfterStart = 62; // i16
        static constexpr size_t OffsetStem = 64;       // i16
        static constexpr size_t Size = 68;
    };
    static constexpr uint16_t CurrentVersion = 1027;

    TCvScore();
    ~TCvScore() override;

    // Copies another score: settings, pieces (without their names), extra data
    // and score items.
    void Assign(const TCvScore& Source);
    // Fires OnChanged with the score as sender.
    virtual void Changed();

    // Views.
    void AttachWindow(TCvScoreView* W);
    void DetachWindow(TCvScoreView* W);
    int WindowCount() const { return static_cast<int>(FWindows.size()); }
    TCvScoreView* GetWindow(int Index) const;
    TCvScoreView* ActiveWindow();
    void SetActiveWindow(TCvScoreView* W);
    void TickWindows();
    // The bookmarks of the active view; nothing (false) without one. Toggling
    // always sets: a set bookmark moves to the cursor.
    bool IsBookmarkSet(uint16_t N);
    void ToggleBookmark(uint16_t N);
    void GotoBookmark(uint16_t N);
    // Selection through the views: every view's selection cleared; the
    // symbols of a scope (remembered in FSelectScope) or the page objects
    // selected in the active view.
    void ClearAllSelections();
    void SelectSymbols(uint8_t Scope);
    void SelectDesignObjects(bool AllPages);
    uint8_t FSelectScope = 0;
    // The largest fret count of all staves; 255 when no staff has one.
    uint8_t GetMaxFretCount() const;
    // Every attached view repaints its page area (deferred inside a bracket).
    void InvalidateWindows();
    // Every attached view repaints its rulers (deferred inside a bracket).
    void InvalidateRules();
    // Every attached view fits its scroll bars to the pages.
    void UpdateScrollBars();

    // Update bracket.
    void BeginUpdate() { ++UpdateCount; }
    void EndUpdate();
    // The edit frames open: from the first item an edit frees to the end of
    // its recalculation the views paint no page; a paint asked for meanwhile
    // is kept and carried out when the last frame ends.
    void BeginEdit() { ++EditDepth; }
    void EndEdit();
    bool PaintsDeferred() const { return UpdateCount > 0 || EditDepth > 0; }
    // Runs Body inside the update bracket, which ends on every path; BeforeEnd
    // runs just before it ends. The bracket never ends in a destructor, so what
    // a handler raises in EndUpdate reaches the caller.
    template <class F> void Bracketed(F&& Body)
    {
        Bracketed(std::forward<F>(Body), [] {});
    }
    template <class F, class G> void Bracketed(F&& Body, G&& BeforeEnd)
    {
        BeginUpdate();
        TryFinally(std::forward<F>(Body), [&] {
            BeforeEnd();
            EndUpdate();
        });
    }

    // The objects at the active view's cursor; nil when there is none.
    TCvPiece* ActivePiece();
    TCvPart* ActivePart();
    TCvStaff* ActiveStaff();
    TCvVoice* ActiveVoice();
    TCvColumn* ActiveColumn();
    TCvMeasure* ActiveMeasure();
    TCvMeasure* NeedMeasure(int N);
    TCvColumn* NeedColumn(int N);

    // Pieces.
    int PieceCount() const { return static_cast<int>(FPieces.size()); }
    TCvPiece* GetPiece(int Index) const;
    TCvPiece* AddPiece();
    void RegisterPiece(TCvPiece* Piece);
    // Puts a piece made while the lists were locked at Index (past the end: last).
    void InsertPieceAt(TCvPiece* Piece, int Index);
    void RemovePiece(TCvPiece* Piece);
    void RenumberPieces();
    void ClearPieces();

    // Score-level items.
    int ScoreItemCount() const { return ItemCount(); }
    TCvItem* GetScoreItem(int Index) const { return GetItem(Index); }
    const std::vector<TCvItem*>& ScoreItems() const { return Items(); }
    // Index outside the list appends.
    void InsertScoreItem(int Index, TCvItem* Item) { FItems.Insert(Index < 0 ? ItemCount() : Index, Item); }
    void ClearScoreItems() { ClearItems(); }

    // Page settings; SetPage assigns into the score's own page.
    TCvPage* Page() const { return FPage.get(); }
    void SetPage(const TCvPage& Value);

    // Drum instruments (names with owned TCvDrumInstrument records), the drum
    // map, the user symbols (names with owned TCvUserSymbol objects) and the
    // lookups derived from the map.
    TStringList DrumInstruments;
    std::vector<std::unique_ptr<TCvDrumMapEntry>> DrumMap;
    TStringList UserSymbols;
    bool DrumLookupLocked = false;
    std::array<std::vector<TCvDrumMapEntry*>, 128> DrumByPitch; // by key, then instrument
    std::array<TCvDrumMapEntry*, 128> DrumByKey{};
    TCvDrumInstrument* GetDrumInstrument(int Index) const;
    TCvUserSymbol* GetUserSymbol(int Index) const;
    // The index of the instrument of that name (compared without regard to case),
    // appended when there is none.
    int AddDrumInstrument(const std::string& Name, int16_t StemOffsetDown, int16_t StemOffsetUp, uint8_t StyleFlags,
                          uint16_t HeadChar, const std::string& HeadFont, uint8_t HeadSize, uint8_t StyleByte);
    // Replaces the instruments by copies of Lines' records.
    void AssignDrumInstruments(const TStringList& Lines);
    void ClearDrumInstruments();
    void ClearDrumMap();
    void ClearUserSymbols();
    // Updates the first entry of Key, or appends one; then rebuilds the lookups.
    void SetDrumMapEntry(uint8_t Key, const std::string& Name, bool Play, uint8_t StaffPosition,
                         uint8_t DrumInstrument);
    void RebuildDrumLookup();
    TCvDrumMapEntry* DrumEntryForKey(int Key) const;
    // A note sounded at the active view's cursor on a percussion staff plays on
    // channel 9 with the key of its drum; elsewhere nothing changes.
    void MapDrumNote(uint8_t DrumInstrument, int& Channel, int& Pitch);
    // File sections of the three lists; the readers append.
    void ReadDrumInstruments(TStream& Stream);
    void WriteDrumInstruments(TStream& Stream) const;
    void ReadDrumMap(TStream& Stream);
    void WriteDrumMap(TStream& Stream) const;
    void ReadUserSymbols(TStream& Stream);
    void WriteUserSymbols(TStream& Stream) const;

    // The score file. LoadFromFile chooses the reader by the extension (MIDI,
    // MusicXML ".xml" and ".musicxml", else the native reader) and refuses
    // compressed MusicXML (".mxl"); SaveToFile writes the native file
    // whatever the name (WriteMidiFile and WriteMusicXML export), and
    // replaces the file whole or leaves it as it was. Both raise what fails.
    void LoadFromFile(const std::string& FileName);
    // The bytes of a score file named FileName, whose extension chooses the
    // reader as LoadFromFile chooses it.
    void LoadFromStream(TStream& Stream, const std::string& FileName);
    void SaveToFile(const std::string& FileName);
    // The native file; the reader hands files of older versions (first byte
    // 245 or 250) to ReadLegacy.
    void ReadScoreStream(TStream& Stream);
    void WriteScoreStream(TStream& Stream);
    void ReadLegacy(TStream& Stream, uint8_t FirstByte);
    // The importers and exporters of the exchange formats. ReadMidiFile reads
    // a Standard MIDI File into one new piece with the import options above.
    void ReadMidiFile(TStream& Stream);
    // The performance as a Standard MIDI File (format 1) at the stream's
    // position, from the layout as it stands.
    void WriteMidiFile(TStream& Stream);
    // ReadMusicXML raises "This is not MusicXML file!" for what is no partwise
    // document, and refuses one without a part, before it changes anything;
    // BeforeBuild runs once the document is known to hold a part, before the
    // score is touched. The answer lists what the score was read without
    // (notes' strings and frets their staff does not have), one line each.
    std::vector<std::string> ReadMusicXML(TStream& Stream, const std::function<void()>& BeforeBuild = nullptr);
    void WriteMusicXML(TStream& Stream);

    // Layout pages and undo.
    std::vector<std::unique_ptr<TCvLayoutPage>>& PageRecords() { return FPageRecords; }
    void ClearLayoutPages();
    std::vector<std::unique_ptr<TCvUndoStep>>& UndoList() { return FUndoList; }
    std::vector<std::unique_ptr<TCvUndoStep>>& RedoList() { return FRedoList; }
    void ClearUndo();
    void ClearRedo();

    // Recalculation (score/layout): formats, lays out and tells the views.
    void Recalculate(int FromPage, int Reserved = -1);
    void RecalculatePiece(int PieceIndex);
    void RecalculateAllMeasures();
    // Formats measure MeasureIndex of a piece into its layout record; false
    // when the index lies past the piece's columns and formatted measures.
    bool FormatMeasure(int PieceIndex, int MeasureIndex);
    // Breaks systems and pages from a page on; rebuilds the play order. With
    // a plan, the measures it leaves to the layout are formatted as reached.
    void LayoutPages(int FromPage, TCvFormatPlan* Plan = nullptr);
    // A layout of every page may go a page at a time: while PagedLayout is
    // set, a recalculation of the whole score (not of an import, nor of the
    // part view) lays out the first page and leaves the others pending, the
    // measures formatted as the pages reach them. LayOutMorePages lays out
    // up to Pages more (false once none is pending), FinishLayout all of
    // them; the layout then ends as a whole one does (play order, the event
    // OnRecalculate). The views show the pages laid out so far. Any other
    // recalculation finishes the pending one first; the score's end drops it.
    bool PagedLayout = false;
    bool LayoutPending() const { return FPendingLayout != nullptr; }
    bool LayOutMorePages(int Pages);
    void FinishLayout();
    // The first page of a paged layout from page 0 by Plan (Recalculate).
    void LayOutFirstPage(std::unique_ptr<TCvFormatPlan> Plan);
    // What the edits since the last layout changed, from their undo records:
    // a recalculation may end where the layout stops changing only when every
    // change lies in the measures listed here.
    struct TLayoutChanges {
        bool Tracking = false; // an undo step was opened since the last layout
        bool Other = false;    // something outside the listed measures changed
        std::set<std::pair<const TCvPiece*, int>> Measures;
        uint64_t Inputs = 0; // fingerprint of what the last layout read besides the measures
    };
    TLayoutChanges LayoutChanges;
    // Records a change of a measure index of a piece, of the measure an item
    // belongs to, or of anything else.
    void NoteMeasureChange(const TCvPiece* Piece, int Index);
    void NoteItemChange(const TCvItem* Item);
    void NoteOtherChange() { LayoutChanges.Other = true; }
    int BuildPlayOrder();
    // Dynamic levels of every piece, and the note velocities made from them
    // (score/layout/ScoreVelocities.cpp).
    void RebuildDynamics();
    // Ticks of measures First..Last of the active piece; 0 without one.
    int ActivePieceDuration(int First, int Last);
    // Velocity adjusted for a bracketed note head (Flags: the beam and bracket byte).
    int BracketedHeadVelocity(uint8_t Flags, int Velocity);
    // The velocity the dynamics give a note; -1 when it stands in no measure.
    int NoteVelocity(const TCvItem& Note);
    // Writes NoteVelocity into a note; items of other kinds are ignored.
    void CalcNoteVelocity(TCvItem* Item);
    void CalcAllVelocities();
    // The notes selected in the active view; notifies when any changed.
    void CalcSelectedVelocities();
    // The next pooled element of Record, set up for Item on Staff's row.
    PCvCalcItem NewMeasureElement(TCvMeasureLayout& Record, TCvItem* Item, bool ClearRow, const TCvStaff* Staff);

    // Playback effects: play offsets, play lengths and effect notes of a note
    // or grace group from its marks; true when something changed. CalcAllEffects
    // does every note and grace group of the score, CalcSelectedEffects those of
    // the active view's selection (then recalculates and notifies).
    bool CalcEffects(TCvItem* Item);
    void CalcAllEffects();
    void CalcSelectedEffects();
    // Performance values of notes and effect items (score/edit/PerformanceValues.cpp).
    // The value a field holds; 0 for a field the item's kind lacks.
    static int PerformanceValue(const TCvItem& Item, TCvPerformanceField Field);
    // Stores the values, each kept within its field (velocity 0..127, played
    // start offset a signed word, the others 0..32767 or 0..65535), in one undo
    // step that records each changed item's measure once; nothing is
    // recalculated or notified (the caller reports the change). A field the
    // item's kind lacks is skipped. Returns whether any value changed.
    bool SetPerformanceValues(const std::vector<TCvPerformanceValue>& Values);
    // Names the chords of the selected notes (or of the cursor) in chord symbols.
    void CalcSelectedChords();
    // Names the chords of the notes (grace notes aside); when none gets a name,
    // the chord of the voice key at the position in the measure.
    void NameChords(const std::vector<TCvNote*>& Notes, TCvMeasure* Measure, int VoiceKey, int Position);
    // The distinct notes of the active view's selection, in the order first met.
    std::vector<TCvNote*> SelectedNotes();

    // Commands on the active view's selection, one undo step each
    // (edit/SelectionMoves.cpp, edit/SelectionPitch.cpp). Direction -1 goes
    // left or up, +1 right or down; MoveSelectionUpDown also takes -7 and +7
    // for an octave. TransposeSelection takes semitones, positive up.
    void MoveSelectionInTime(int Direction);
    void MoveSymbolsToNote(int Direction);
    // Does nothing.
    void MoveSelectionAlt(int Direction);
    void MoveSelectionUpDown(int Direction);
    void TransposeSelection(int Interval);
    void HalfToneSelection();
    void StepTabFret(bool Up);

    // Entry at the active view's cursor, one undo step each (edit/NoteEntry.cpp,
    // edit/RestEntry.cpp). Duration is the written value in ticks; Modifiers
    // lists palette codes (dots, ties, tuplets, accidentals, marks) and loses
    // its dot and tie codes when the value is split at a bar line. Both return
    // the last item made, nil when nothing was entered.
    TCvNote* InsertNote(int Octave, int Step, int Duration, std::vector<int>* Modifiers, uint8_t Bracket, int HeadStyle,
                        bool Tablature);
    TCvPause* InsertRest(int Duration, std::vector<int>* Modifiers, uint8_t Bracket);
    // A tuplet mark of Count notes of value Unit, inserted in Measure's list.
    TCvMark* InsertTuplet(TCvMeasure* Measure, uint8_t Count, uint8_t VoiceKey, uint16_t Time, uint16_t Unit);
    // A mark of the measure at the cursor, or the equal one already there,
    // made like the given values; nil without an active view or measure.
    TCvMark* InsertMark(uint8_t Kind, uint8_t SubCode, uint16_t Value, uint8_t Flags, int16_t OffsetY,
                        uint8_t Placement);
    // A string bend (kind 119) at the cursor, or the equal one re-used; one
    // undo step. BendType 0..5 sets which of the three bend points rise.
    TCvBend* InsertBend(uint8_t Kind, uint8_t BendType, uint16_t OffsetY);
    // A palette code applied to Item (a note, rest or accidental), or with
    // Item nil to every selected note and rest of the active view; one step.
    // Returns the mark made or re-used last, nil when none.
    TCvMark* ApplyNoteSymbol(TCvItem* Item, uint8_t Code, int Variant, int Extra, int Bracket);
    // A slur or tie attached to Note; nil without an active view.
    TCvLiga* AddLiga(TCvItem* Note, uint8_t Flags, uint16_t Span, uint8_t VoiceKey, int16_t Offset);
    // The user symbol Name at the cursor, defined from Items when the score
    // does not know it yet (a known definition is re-used unchanged).
    TCvMark* InsertUserSymbol(const std::string& Name, const std::vector<TCvItem*>& Items, uint16_t Value1,
                              uint16_t Value2, int16_t Offset);
    // Removes a clicked item (a rest is hidden or shown instead, unrecorded).
    void EraseItem(TCvItem* Item);
    // A grace note added to the group of the cursor voice at the cursor time
    // (made when missing; Flags bit 0 after the main note, bit 4 short
    // style); one step. Always 0: the cursor stays.
    int InsertGraceNote(int Octave, int Step, uint16_t Duration, uint8_t Flags, uint8_t Spacing,
                        uint16_t DurationSetting, uint8_t Slur, const std::vector<int>* Modifiers, uint8_t Bracket,
                        uint8_t HeadStyle);
    // The duration of the last note or rest entered, before any split.
    uint16_t FLastEntryDuration = 0;
    // Set by the piano palette around its entries: they overwrite even in insert mode.
    uint8_t FForceOverwrite = 0;

    // Chords, chord symbols, guitar frames and breaks at the active view's
    // cursor (edit/ChordEntry.cpp, edit/Breaks.cpp). InsertChordNotes enters
    // Count records of Notes as one chord of Duration in one undo step.
    void InsertChordNotes(int Count, const TCvChordNote* Notes, bool Spell, int Duration);
    // Data: a counted chord buffer (2 + a + b bytes); Texts nil or empty asks
    // GetChordText for the symbol's texts.
    void SetChordSymbol(const uint8_t* Data, size_t DataSize, const std::vector<TCvChordRecord>* Texts, int Offset);
    // FretFlags: UsedFretCount bytes; Strings: StringCount three-byte records.
    void SetChordFrame(const uint8_t* Data, size_t DataSize, const uint8_t* FretFlags, const uint8_t* Strings,
                       int StringCount, int FretCount, int UsedFretCount, int StartFret, int Offset);
    // Length not 0: the chord notes of the cursor voice from the cursor time
    // to Length ticks later; 0: the first chord symbol or frame at the cursor
    // time, from the end of the list. One undo step when anything went.
    void RemoveChord(int Length);
    // The page-break value or staff-break flag of the cursor measure (vsPart)
    // or column (vsComposition); an equal value changes nothing.
    void SetPageBreak(int16_t Value);
    void SetStaffBreak(int16_t Value);
    // The first lines of the inscriptions of the measures before the cursor,
    // nearest first.
    void GetPrecedingInscriptions(TStringList& Strings);

    // Recorded entry (edit/RecordedEntry.cpp): a played note or rest of the
    // active part, quantised to FRecordQuantize and put in as overwrite entry
    // does, split into tied pieces at bar lines. No undo step.
    void RecordNote(uint16_t MeasureIndex, uint16_t Time, int Octave, int Step, int Duration,
                    std::vector<int>* Modifiers, uint8_t Velocity, uint8_t HeadStyle);
    void RecordRest(uint16_t MeasureIndex, uint16_t Time, int Duration, std::vector<int>* Modifiers);
    // The recording grid in ticks (below 1 counts as 1).
    uint16_t FRecordQuantize = 32;
    // Notes below the G below middle C go to the lower staff of a two-staff part.
    bool FRecordTwoHands = false;

    // The placed element of a text object or lyric-class item on a laid-out
    // page (every page, first to last, when Page is out of range); nil for any other kind.
    PCvCalcItem FindItemPlacement(const TCvItem* Item, int Page) const;
    // Where an item of a voice key and position belongs in a measure's list.
    int FindItemInsertIndex(const TCvMeasure* Measure, int VoiceKey, int StartIndex, int Position) const;
    // Undo recording is locked while the counter is above 0.
    void LockUndo(bool Lock) { UndoLockCount += Lock ? 1 : -1; }
    // While set, the editing frames of nested operations record into this
    // step of an enclosing operation instead of opening their own.
    TCvUndoStep* UndoJoinStep = nullptr;
    bool IsUndoLocked() const { return UndoLockCount > 0 || Viewer; }
    // A new step on the undo list (the redo list is cleared); nil while
    // recording is locked or MaxUndo is 0 or less. BeginRedoStep serves Undo.
    TCvUndoStep* BeginUndoStep(uint8_t Kind, const std::string& Caption);
    TCvUndoStep* BeginRedoStep(uint8_t Kind, const std::string& Caption);
    // Every change that records no step calls this: the redo steps would
    // restore states it overwrites, so they go (OnUndoChanged fires when
    // there were any).
    void DropRedoSteps();
    // The step of the recording run under way: its entries record into it
    // while it is the newest step. Recording's start and undo clear it.
    TCvUndoStep* RecordingStep = nullptr;
    // Snapshot records: the state of an object before it changes, written once
    // per object and step; nothing for a nil step or without an active view.
    void SnapshotPiece(TCvUndoStep* Step, TCvPiece* Piece);
    void SnapshotPart(TCvUndoStep* Step, TCvPart* Part);
    void SnapshotStaff(TCvUndoStep* Step, TCvStaff* Staff);
    // A staff's settings block and tuning alone, put back in place by a step of any kind.
    void SnapshotStaffSettings(TCvUndoStep* Step, TCvStaff* Staff);
    // The score's properties as ScorePropertyBytes gave them.
    void SnapshotScoreProperties(TCvUndoStep* Step, const std::vector<uint8_t>& Properties);
    // The whole user-symbol table.
    void SnapshotUserSymbols(TCvUndoStep* Step);
    // The settings of a piece (block, name), part (block, names,
    // transposition), staff (block, tuning) or voice (block), put back in
    // place by a step of any kind; nothing for another object.
    void SnapshotSettings(TCvUndoStep* Step, TObject* Object);
    // Runs Change, which sets the settings of Object (a piece, part, staff or
    // voice) through its setters; when they changed, one step of kind
    // ukSettings records them as they were, also when Change raises.
    void ChangeSettings(TObject* Object, const std::function<void()>& Change);
    void SnapshotVoice(TCvUndoStep* Step, TCvVoice* Voice);
    // Index -1 = the object's own.
    void SnapshotMeasure(TCvUndoStep* Step, TCvMeasure* Measure, int Index);
    void SnapshotColumn(TCvUndoStep* Step, TCvColumn* Column, int Index);
    // Runs Change, which may alter any measure of the score but adds or frees
    // none, and records into Step every measure it altered, as it stood before.
    void RecordMeasuresChangedBy(TCvUndoStep* Step, const std::function<void()>& Change);
    // A design object of a part or of the score.
    void SnapshotItem(TCvUndoStep* Step, TCvItem* Item);
    // The whole design-object list of a part or of the score, in order: the
    // record of an edit that moves objects within the list.
    void SnapshotObjectList(TCvUndoStep* Step, TCvItemListOwner* List);
    // The present value of one spacing entry (tags 230 to 235).
    void SnapshotSpacing(TCvUndoStep* Step, uint8_t Tag, int Index);
    // The text or lyric being typed into, with the view's caret and text selection.
    void SnapshotTextEdit(TCvUndoStep* Step, PCvCalcItem Element);
    void EndTextEditUndo() {}
    // Layout records: a measure or column inserted (80) or deleted (81).
    void RecordColumnLayout(TCvUndoStep* Step, TCvColumn* Column, uint8_t Action);
    void RecordMeasureLayout(TCvUndoStep* Step, TCvMeasure* Measure, uint8_t Action);
    // The spacing entry a tag 230 to 235 names at the active view's cursor
    // (index: line, row slot or measure; the note space is at the cursor
    // time); nil without one. Grow makes the entry when it lies past the array.
    int16_t* SpacingEntry(uint8_t Tag, int Index, bool Grow);
    uint8_t* EmptyStavesEntry(int Index, bool Grow);
    // Puts the array Tag addresses back to Count entries and its entry at
    // Index to Value (undo and redo of spacing records).
    void RestoreSpacing(uint8_t Tag, int Index, uint32_t Count, int Value);
    // Manual spacing at the active view's cursor, in the piece's arrays in
    // vsComposition and the part's in vsPart. Index -1 = the cursor's staff
    // row slot or system line; the value is set when Absolute, else added;
    // the old value is recorded into Step when it is not nil.
    void ApplyStaffTopOffset(int32_t Value, int Index, TCvUndoStep* Step, bool Absolute);
    void ApplyStaffLeftOffset(int32_t Value, int Index, TCvUndoStep* Step, bool Absolute);
    void ApplyStaffRightOffset(int32_t Value, int Index, TCvUndoStep* Step, bool Absolute);
    // The space after the cursor measure; a relative change stops at 0.
    void ApplyMeasureOffset(int32_t Value, bool Absolute, TCvUndoStep* Step);
    // The space before the note at the cursor time; below 0 only when allowed.
    void ApplyDoleOffset(int32_t Value, bool AllowNegative, TCvUndoStep* Step, bool Absolute);
    // Delta added, in one undo step, to a spacing value at the cursor: the
    // space before the note (below 0 allowed), the staff row's top offset,
    // the system line's left or right offset, the space after the measure.
    enum TCvSpacingKind { skNoteSpace, skStaffTop, skStaffLeft, skStaffRight, skMeasureSpace };
    void OffsetSpacing(TCvSpacingKind Kind, int32_t Delta);
    // Switch bytes := Set or (old and Keep): empty staves of a staff row,
    // measure alignment of the cursor's system line, staff alignment of a
    // page (-1 = the cursor page; the score's in vsComposition).
    void SetEmptyStaffs(uint8_t Set, uint8_t Keep, TCvUndoStep* Step, int Index);
    void SetMeasureAlign(uint8_t Set, uint8_t Keep);
    void SetStaffAlign(uint8_t Set, uint8_t Keep, int Unused, int Page);
    // The values at the cursor; 0 without an active view or past the array.
    int16_t GetStaffTopOffset();
    int16_t GetStaffLeftOffset();
    int16_t GetStaffRightOffset();
    int16_t GetMeasureOffset();
    int16_t GetDoleOffset();
    uint8_t GetMeasureAlign();
    uint8_t GetStaffAlign();
    // One spacing step each: the value set at the cursor (the space before a
    // note never below 0); the spaces or the offsets back to 0.
    void SetStaffTopOffset(int16_t Value);
    void SetStaffLeftOffset(int16_t Value);
    void SetStaffRightOffset(int16_t Value);
    void SetMeasureOffset(int16_t Value);
    void SetDoleOffset(int16_t Value);
    void DefaultSpace();
    void DefaultOffset();
    // The manual positions of the selected items and measure columns reset
    // (without a selection: the rests at the cursor time), one step.
    void DefaultPosition();
    // Size, vertical place and alignment of the selected items
    // (edit/SelectionShape.cpp), one step each; Direction -1 or +1.
    void ResizeSelection(int Direction);
    void NudgeSelectionVertically(int Direction);
    void AlignSelectionHorizontally();
    void AlignSelectionVertically();
    // Stems, beams, hidden rests and note pairs of the selected notes
    // (edit/SelectionStems.cpp), one step each.
    void SetSelectionUpDown(int Direction);
    void ToggleHidden();
    void JoinNotes(bool Unjoin);
    void ChangeBeam(int Amount, bool ByStem);
    void OffsetNotes();
    void SplitNotePairs(bool Split);
    // Undo and redo (Count steps, newest first).
    void Undo(int Count);
    void Redo(int Count);
    bool CanUndo() const { return !FUndoList.empty(); }
    bool CanRedo() const { return !FRedoList.empty(); }
    int GetUndoCount() const { return static_cast<int>(FUndoList.size()); }
    int GetRedoCount() const { return static_cast<int>(FRedoList.size()); }
    TCvUndoStep* GetUndoStep(int Index) const;
    TCvUndoStep* GetRedoStep(int Index) const;
    // Reordering at the active view's cursor, one undo step each: the piece,
    // part, staff or voice moved Delta places within its list (clamped to
    // it); the voice keys of the part's items follow moved staves and voices.
    void MovePiece(int32_t Delta);
    void MovePart(int32_t Delta);
    void MoveStaff(int32_t Delta);
    void MoveVoice(int32_t Delta);
    // The active part, staff or voice moved into another piece, part or staff
    // at Index (-1 or past the end: the end); the moved staff's or voice's
    // items go with it, each at its own time.
    void MovePartToPiece(TCvPiece* Target, int32_t Index);
    void MoveStaffToPart(TCvPart* Target, int32_t Index);
    void MoveVoiceToStaff(TCvStaff* Target, int32_t Index);
    // Moves the entry a move names from its old place to its new one, in
    // its list or into another owner's; false when either place is missing.
    bool MoveTreeEntry(const TCvTreeMove& Move);
    // The record of a move (tag 242): replaying it moves the entry back.
    void SnapshotMove(TCvUndoStep* Step, const TCvTreeMove& Move);
    // Every item of a staff or voice taken out of its part's measures; the
    // items of later staves or voices renumbered.
    void RemoveStaffItems(TCvStaff* Staff);
    void RemoveVoiceItems(TCvVoice* Voice);
    // Structure edits at the active view's cursor, one undo step each.
    // Count measures after the cursor measure (before it when Before) in the
    // active part, or in every part of the active piece with their columns.
    void InsertMeasures(int Count, bool ActivePartOnly, bool Before);
    // Count measures from the cursor measure on, or as many as there are.
    void DeleteMeasures(int Count, bool ActivePartOnly);
    // A piece (4/4) or part appended with one staff, one voice and a measure
    // holding a key signature and a clef; a staff appended to the active part
    // with its clef, a voice to the active staff. The cursor moves onto the
    // new object; nil when it could not be made (or without an active view).
    TCvPiece* InsertPiece();
    TCvPart* InsertPart();
    TCvStaff* InsertStaff();
    TCvVoice* InsertVoice();
    // The active piece, part, staff or voice; never the last of its owner.
    void DeletePiece();
    void DeletePart();
    void DeleteStaff();
    void DeleteVoice();
    // Asks OnGetVSTHandle for the plug-in handle of every part that names an
    // instrument plug-in (0 for the others); nothing without the handler.
    void UpdateVSTHandles();
    // Design objects placed on the active view's cursor page, in page order in
    // the design-object list of the view style (the active part's in
    // vsPart), one undo step each; nothing without an active view. A new text
    // is entered for editing. Positions and sizes in 1/8 layout units.
    void AddText(int16_t X, int16_t Y, const std::vector<std::string>& Lines, const std::string& FontName,
                 uint8_t FontSize, uint8_t FontStyle, int32_t Color, uint8_t Flags);
    void AddLine(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, uint8_t LineWidth, int32_t LineColor,
                 uint8_t LineStyle, uint8_t PointStyles);
    // Kind 203 rectangle, 204 ellipse; AddArc: 205 arc, 206 pie, 207 segment.
    void AddRectangle(uint8_t Kind, int16_t X, int16_t Y, int16_t Width, int16_t Height, uint8_t LineWidth,
                      int32_t LineColor, uint8_t LineStyle, int32_t BrushColor, uint8_t BrushStyle);
    void AddArc(uint8_t Kind, int16_t X, int16_t Y, int16_t Width, int16_t Height, uint8_t LineWidth, int32_t LineColor,
                uint8_t LineStyle, int32_t BrushColor, uint8_t BrushStyle);
    void AddImage(int16_t X, int16_t Y, int16_t Width, int16_t Height, const TCvGraphic& Picture, bool Centred,
                  bool Stretched, bool Transparent);
    // Runs the insert-object dialog of a new container (CreateOleContainer);
    // a width or height of 0 takes the container's size. What the dialog
    // raises passes to the caller, with nothing changed.
    void AddOleObject(int16_t X, int16_t Y, int16_t Width, int16_t Height);
    // A piece of one part, staff, voice and 4/4 measure laid out on its own
    // at (X, Y) of the cursor page; the cursor moves onto it.
    void AddMusicalInsertion(int16_t X, int16_t Y);
    // The selected design objects (page-number marks aside) put on every page
    // or, from every page, on the cursor page; one undo step.
    void SetObjectsPage(bool OnEveryPage);
    // A page mark (kind 215) on the active view's page (every page for a page
    // number, type 0); nothing without an active view.
    void AddPageMark(uint8_t Type, uint8_t Format, uint8_t Placement, int16_t X, int16_t Y, const std::string& FontName,
                     uint8_t FontSize, uint8_t FontStyle, int32_t Color, uint16_t NumberOffset);
    // The key signature of the cursor measure set to Code (Table: the seven
    // words of a custom key, nil for the built-in codes); with ToneModify the
    // following notes keep their pitches. Nil without an active view or measure.
    TCvMark* InsertKeySignature(uint8_t Code, const uint16_t* Table, uint8_t Style);
    // Rewrites the accidentals of the active part from StartMeasure on, up to
    // the next key signature, so that every note sounds as under the old key.
    // StartMeasure is recorded by the caller, later measures here.
    void UpdateAccidentals(int StartMeasure, uint8_t OldCode, uint8_t NewCode, const uint16_t* OldTable,
                           const uint16_t* NewTable, TCvUndoStep* Step);
    // Long-short playback of equal eighth or sixteenth pairs under the triplet-feel
    // marks, from StartMeasure of the active piece up to the next measure that
    // carries its own mark. Needs a current layout.
    void ApplySwingPairs(int StartMeasure, TCvUndoStep* Step);
    // A mark of a whole measure column at the cursor measure, created or the
    // first of its kind updated; a time signature of another measure length
    // re-bars the piece first. Nil without an active view or column.
    TCvMark* InsertColumnMark(uint8_t Kind, uint8_t SubCode, uint16_t Value, uint8_t Flags, int16_t OffsetY,
                              const std::string& Text);
    // Moves the music of the cursor piece from StartMeasure up to the next
    // time signature into measures of Signature's length, splitting notes at
    // the new bar lines into tied pieces and refilling the rests.
    void RebarMeasures(TCvUndoStep* Step, int StartMeasure, uint16_t Signature);
    // In the part view, lays out each other part of Piece once and then the
    // shown part again: a re-barring makes notes and ties in every part, and
    // their frets and slur control points are filled by the layout.
    void LayOutPartsNotShown(TCvPiece* Piece);
    // A raw MIDI event at Time of the cursor measure's column; nil without one.
    TCvMIDIEvent* InsertMIDIEvent(uint16_t Time, const uint8_t* Data, int Length);
    // The MIDI-event lane's edits (score/edit/MIDIEventEdits.cpp), each one undo
    // step recording the columns it changes; no OnChanged (the lane reports).
    // DeleteMIDIEvents frees the raw MIDI-event items given (others and
    // repeats are skipped) and recalculates, since the layout's time slots
    // hold them; returns how many were freed. SetMIDIEventData replaces an
    // item's message; false when it is no raw MIDI event or unchanged.
    int DeleteMIDIEvents(const std::vector<TCvItem*>& Events);
    bool SetMIDIEventData(TCvItem* Event, const uint8_t* Data, int Count);
    // A lyric (kind 33) or inscription (34) at the cursor, on voice 0 of the
    // cursor staff, one line number above the lyrics standing there, in the
    // score's text font; Enter starts text entry on it. Nil without an active
    // view or a cursor measure.
    TCvLyric* AddLyric(uint8_t Kind, const std::vector<std::string>* Lines, bool Enter, uint8_t Flags, int16_t OffsetX,
                       int16_t OffsetY);
    // An instrument name (kind 35; ShortName 1 for the short one) in the first
    // measure of the active part, at the cursor time.
    TCvLyric* AddVoiceText(const std::vector<std::string>* Lines, const std::string& FontName, int16_t OffsetY,
                           uint8_t ShortName, uint8_t FontSize, uint8_t FontStyle, int32_t Color);
    // The lyric of line Line under the next (previous) note of VoiceKey after
    // (before) Time of the active part's measure Measure, found or made with one
    // empty line; measures are appended as needed. What changes is recorded
    // into Step (nil: nothing); nil without an active part, and for the
    // previous note when measure 0 has none.
    TCvLyric* LyricAtNextNote(int32_t Measure, int32_t Time, uint8_t VoiceKey, uint8_t Line, TCvUndoStep* Step);
    TCvLyric* LyricAtPreviousNote(int32_t Measure, int32_t Time, uint8_t VoiceKey, uint8_t Line, TCvUndoStep* Step);
    // The first mark of Kind at the cursor time of the active measure, any
    // staff or voice; nil for kinds that are no marks.
    TCvItem* FindMarkAtCursor(uint8_t Kind);

    // Text style and drawing attributes (edit/SelectionAttributes.cpp): of the
    // text or lyric being typed into where the setter serves text entry, else
    // of every selected item that has the attribute; one undo step at the
    // first change, nothing when no field differs (the line style and width
    // of music items and barlines are written whatever they hold). The colour
    // setters repaint without recalculating. Fonts changed are measured anew.
    void SetTextColor(int32_t Color);
    void SetTextStyle(uint8_t Style);
    void SetTextFont(const std::string& FontName);
    void SetTextSize(uint8_t Size);
    // 0 left, 16 centre, 32 right, 48 full width: bits 4-5 of the flag byte.
    void SetTextAlignment(uint8_t Alignment);
    void SetTextRotation(uint16_t Angle);
    void SetSelectionSymbolFont(uint8_t Index);
    void SetLineStyle(uint8_t Style);
    void SetLineWidth(uint8_t Width);
    void SetPointStyles(uint8_t Styles);
    void SetLineColor(int32_t Color);
    void SetBrushColor(int32_t Color);
    void SetBrushStyle(uint8_t Style);
    // The text attribute the toolbar shows: of the text being typed into
    // (true even when it has none), else of the last selected item that has
    // it (false when none has); false without an active view.
    bool GetSelectionTextColor(int32_t& Color);
    bool GetSelectionTextStyle(uint8_t& Style);
    bool GetSelectionFontName(std::string& FontName);
    bool GetSelectionFontSize(int32_t& Size);
    // Whether the active view's selection holds an item of a kind in Low..High.
    bool SelectionHasKind(int Low, int High);

    // The property dialogs' pairs (edit/ItemProperties.cpp): a get routine
    // reads one selected item (the variables stay as they were when there is
    // none); an apply routine writes every selected item of its kind without
    // comparing, one undo step, and recalculates from the lowest page.
    // Texts and pictures come from the selected page objects.
    void GetTextProperties(std::vector<std::string>& Lines, std::string& FontName, int32_t& Size, uint8_t& Style,
                           uint8_t& Flags, int32_t& Color);
    void ApplyTextProperties(const std::vector<std::string>& Lines, const std::string& FontName, uint8_t Size,
                             uint8_t Style, uint8_t Flags, int32_t Color);
    // Lyrics: flag bits 0 and 3; inscriptions and instrument names: bit 0.
    void GetLyricProperties(std::vector<std::string>& Lines, std::string& FontName, int32_t& Size, uint8_t& Style,
                            uint8_t& Flags, int32_t& Color);
    void ApplyLyricProperties(const std::vector<std::string>& Lines, const std::string& FontName, uint8_t Size,
                              uint8_t Style, uint8_t Flags, int32_t Color);
    void GetInscriptionProperties(std::vector<std::string>& Lines, std::string& FontName, int32_t& Size, uint8_t& Style,
                                  uint8_t& Flags, int32_t& Color);
    void ApplyInscriptionProperties(const std::vector<std::string>& Lines, const std::string& FontName, uint8_t Size,
                                    uint8_t Style, uint8_t Flags, int32_t Color);
    // The action of an inscription or user symbol; type 0 has none.
    void GetItemAction(uint8_t& Type, uint16_t& Origin, uint16_t& Value, std::string& Data);
    void ApplyItemAction(uint8_t Type, uint16_t Origin, uint16_t Value, const std::string& Data);
    void GetImageProperties(int32_t& Width, int32_t& Height, TCvGraphic& Picture, uint8_t& Flags);
    void ApplyImageProperties(uint16_t Width, uint16_t Height, const TCvGraphic& Picture, uint8_t Flags);
    // Get appends copies of the chord symbol's tokens to List.
    void GetChordSymbolTokens(std::vector<TCvChordRecord>& List);
    void ApplyChordSymbolTokens(const std::vector<TCvChordRecord>& List);
    void GetTempoMark(uint8_t& Note, uint16_t& Tempo);
    void ApplyTempoMark(uint8_t Note, uint16_t Tempo);
    // The grace-note group of a selected note.
    void GetVorschlagProperties(uint8_t& Flags, int16_t& Duration, uint8_t& Interval);
    void ApplyVorschlagProperties(uint8_t Flags, int16_t Duration, uint8_t Interval);
    void GetBarreProperties(uint8_t& Fret, uint8_t& Style, uint8_t& LineStyle);
    void ApplyBarreProperties(uint8_t Fret, uint8_t Style, uint8_t LineStyle);
    void GetFlajoletProperties(uint8_t& Button, uint8_t& Continue, uint8_t& LineStyle);
    void ApplyFlajoletProperties(uint8_t Button, uint8_t Continue, uint8_t LineStyle);

    // The cursor measure's own beaming rule (edit/MeasureProperties.cpp):
    // On nonzero puts Style in place of the score's AutoJoin. The getters
    // give 0 for what is missing.
    void GetMeasureUnion(uint8_t& On, uint8_t& Style);
    void SetMeasureUnion(uint8_t On, uint8_t Style);
    // With the time signature, staff break and page break of its column; a
    // new time signature cuts or fills the measure of every part to its
    // length. One undo step.
    void GetMeasureProperties(uint16_t& TimeSignature, uint16_t& StaffBreak, uint16_t& PageBreak, uint8_t& On,
                              uint8_t& Style);
    void ApplyMeasureProperties(uint16_t TimeSignature, uint16_t StaffBreak, uint16_t PageBreak, uint8_t On,
                                uint8_t Style);

    // Events fired by the tree.
    void DoAddItem(TObject* Sender, TObject* Owner);
    void DoDeleteItem(TObject* Sender, TObject* Owner); // handler errors swallowed
    void DoItemChanged(TObject* Sender, TObject* Owner);
    void DoItemChangedSafe(TObject* Sender, TObject* Owner); // handler errors swallowed
    void DoChanged(TObject* Sender);

    // Settings block.
    std::vector<uint8_t>& Settings() { return FSettings; }
    const std::vector<uint8_t>& Settings() const { return FSettings; }
    int32_t Scale() const { return GetI32(TSettings::Scale); }
    void SetScale(int32_t Value);
    bool Optimization() const { return FSettings[TSettings::Optimization] != 0; }
    void SetOptimization(bool Value) { FSettings[TSettings::Optimization] = Value ? 1 : 0; }
    int32_t NoteInterval() const { return GetI32(TSettings::NoteInterval); }
    int32_t StemLength() const { return GetI32(TSettings::StemLength); }
    TCvViewStyle ViewStyle() const { return static_cast<TCvViewStyle>(FSettings[TSettings::ViewStyle]); }
    uint8_t Align() const { return FSettings[TSettings::Align]; }
    uint8_t AutoJoin() const { return FSettings[TSettings::AutoJoin]; }
    uint8_t HorzAlign() const { return FSettings[TSettings::HorzAlign]; }
    uint8_t VertAlign() const { return FSettings[TSettings::VertAlign]; }
    uint8_t PrintEmptyMeasures() const { return FSettings[TSettings::PrintEmptyMeasures]; }
    uint8_t PrintEmptyLines() const { return FSettings[TSettings::PrintEmptyLines]; }
    uint8_t PrintMeasureNumbers() const { return FSettings[TSettings::PrintMeasureNumbers]; }
    int32_t MinPageCount() const { return GetI32(TSettings::MinPageCount); }
    int16_t EmptyPagesBefore() const { return GetI16(TSettings::EmptyPagesBefore); }
    uint16_t DefaultWidth() const { return GetU16(TSettings::DefaultWidth); }
    int16_t DefaultStartDole() const { return GetI16(TSettings::DefaultStartDole); }
    int16_t MinContentWidth() const { return GetI16(TSettings::MinContentWidth); }
    uint16_t DefaultEndDole() const { return GetU16(TSettings::DefaultEndDole); }
    uint16_t ExtraDataSize() const { return GetU16(TSettings::ExtraDataSize); }
    int16_t OffsetAfterSize() const { return GetI16(TSettings::OffsetAfterSize); }
    uint16_t OffsetAfterClef() const { return GetU16(TSettings::OffsetAfterClef); }
    uint16_t OffsetAfterTone() const { return GetU16(TSettings::OffsetAfterTone); }
    int16_t OffsetAfterStart() const { return GetI16(TSettings::OffsetAfterStart); }
    int16_t OffsetStem() const { return GetI16(TSettings::OffsetStem); }

    // The layout's default widths, from UnreadWord to DefaultEndDole, as a new
    // score and a file older than them take them.
    void ApplyLayoutDefaults();

    // Setters of the settings: nothing happens for an unchanged value; else the
    // value is stored and the score recalculated, repainted and OnChanged fired
    // as the setting requires.
    void SetNoteInterval(int32_t Value);
    void SetStemLength(int32_t Value) { Bytes::PutI32(&FSettings[TSettings::StemLength], Value); }
    void SetViewStyle(TCvViewStyle Value);
    void SetAlign(uint8_t Value);
    void SetAutoJoin(uint8_t Value);
    void SetHorzAlign(bool Value);
    void SetVertAlign(bool Value);
    void SetEmptyPagesBefore(int16_t Value);
    void SetDefaultWidth(int16_t Value);
    void SetDefaultStartDole(int16_t Value);
    void SetDefaultEndDole(int16_t Value);
    void SetOffsetAfterStart(int16_t Value);
    void SetOffsetStem(int16_t Value);
    void SetOffsetAfterSize(int16_t Value);
    void SetOffsetAfterClef(int16_t Value);
    void SetOffsetAfterTone(int16_t Value);
    // The score's minimum page count, or the active part's in vsPart.
    int32_t GetMinPageCount();
    void SetMinPageCount(int32_t Value);
    void SetNoteNames(const std::string& Value);
    void SetFlazholetName(const std::string& Value);
    void SetFrameOrientation(TCvFrameOrientation Value);
    void SetTabulatureStyle(TCvTabulatureStyle Value);
    void SetInsertName(const std::string& Value);
    void SetOverwriteName(const std::string& Value);
    void SetAutoLyric(bool Value);
    void SetAutoFillPage(bool Value);
    void SetAddState(TCvAddState Value);
    void SetDescription(const std::vector<std::string>& Lines) { Description = Lines; }
    // Composition properties (edit/ScoreProperties.cpp): Change runs inside one
    // update bracket, and what it changed of the texts, the page, the layout
    // settings, print flags and distances and the drum map is one undo step of
    // kind ukScoreProperties (none when nothing changed or without a view).
    void ChangeScoreProperties(const std::function<void()>& Change);
    // Those properties as the undo record holds them, and put back from it.
    std::vector<uint8_t> ScorePropertyBytes() const;
    void ReadScoreProperties(TStream& Stream);
    // Clamped to the symbol fonts; new items take the index.
    void SetSymbolFontIndex(int Value);
    // Every attached view repaints its insert/overwrite indicator.
    void InvalidateAddState();
    // Measures the glyphs of SymbolFont that the measure formatter reads.
    void MeasureGlyphs();

    // Texts.
    std::string Composer, Poet, Rights;
    std::vector<std::string> Description;

    // One byte per layout page (ExtraDataSize of them): bit 0 spreads the page's rows.
    std::vector<uint8_t> ExtraData;

    bool AutoPages = false;
    bool AutoEffect = false;
    bool AutoVelocity = true;
    bool AutoLyric = true;
    // A new key signature rewrites the accidentals after it ("ToneModify").
    bool ToneModify = false;
    TCvAutoFillMeasure AutoFillMeasure = fmFirst;
    bool AutoFillPage = false;
    uint8_t AutoFillPageExtra = 0; // copied by Assign, read by the layout
    uint8_t SymbolsMenuIndex = 0;

    uint16_t Version = CurrentVersion;

    TCvAddState AddState = asOverwrite;
    uint8_t InputFlag = 0;
    int32_t MaxUndo = 16;
    // The score of the web viewer: it records no undo steps, and its layout
    // neither selects the placed elements of marked items and objects nor
    // clears their marks.
    bool Viewer = false;
    int32_t ActiveWindowIndex = -1;

    // Text style copied into every new text.
    std::string TextFontName;
    int32_t TextFontSize = 0;
    uint8_t TextFontStyle = 0; // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    uint32_t TextColor = 0;

    std::string TextFont = "Arial";
    int32_t SymbolFontIndex = 0;
    std::vector<std::string> SymbolFonts{"Brevant Symbols", "Brevant Jass Symbols"};
    std::string SymbolFont = "Brevant Symbols";
    std::string BarreFont = "Modern No. 20";
    std::string FingeringFont = "Monotype Corsiva";
    std::string HarmonicFont = "Monotype Corsiva";
    std::string NoteNames = "CDEFGAB";
    std::string FlazholetName = "FL.";
    TCvFrameOrientation FrameOrientation = foTop;
    TCvTabulatureStyle TabulatureStyle = tsSpecial;
    std::string InsertName = "Insert";
    std::string OverwriteName = "Overwrite";

    // Events, all optional.
    TNotifyEvent OnChanged;
    TCvOnChangeItem OnAddItem;
    TCvOnChangeItem OnDeleteItem;
    TCvOnChangeItem OnItemChanged;
    TCvOnChangeItem OnItemMoved;
    TCvGetChordTextEvent GetChordText;
    TCvGetChordLevelEvent GetChordLevel;
    TNotifyEvent OnUndoChanged;
    TNotifyEvent OnRecalculate;
    // Asked before a damaged file is read; unassigned, what can be read is opened.
    TCvDamagedFileEvent OnDamagedFile;
    TCvOnGetDinamicsEvent OnGetDinamics;
    TCvOnGetTermsEvent OnGetTerms;
    TNotifyEvent OnActiveWindowChanged;
    TCvOnGetInstrument OnGetInstrument;
    TCvOnGetVSTHandle OnGetVSTHandle;

    uint16_t SettingsSize = TSettings::Size;
    // Advance widths of SymbolFont's signs and its metrics at size 144 (96 pixels
    // per inch, so in 1/8 layout units): slots 0..9 code 64, "A".."F", "*", "4",
    // "5" at 144; 10..12 "*", "4", "5" at 112; 13..18 "M".."R" at 144.
    int32_t GlyphWidths[19] = {};
    TTextMetric SymbolMetrics;

    // While set (the score's properties are being streamed in), SetAlign only stores.
    bool Loading = false;

    bool Importing = false;
    // Set by a layout of an import that gave marks offsets of their own in
    // place of the file's (the layout is then run again).
    bool ImportOffsetsTaken = false;
    // Fired now and then while a MIDI or MusicXML file is read, with the part
    // of the work done (Done of Total); a handler that raises ends the import
    // (EAbort when the user cancels it).
    std::function<void(int64_t Done, int64_t Total)> OnImportProgress;
    bool FullPassPending = false;
    int32_t UpdateCount = 0;
    int32_t EditDepth = 0;
    int32_t UndoLockCount = 0;
    bool NoRecalcEvent = false;
    int32_t PendingPage = -1; // lowest page asked for inside a bracket, -1 = none

    // Results of the last layout.
    int32_t PageCount = 0;
    int32_t LaidOutMeasures = 0;
    int32_t RealMeasures = 0;
    // The last layout reached the page limit and left the rest of the music
    // unplaced; the host tells the user.
    bool LayoutTruncated = false;

    // While set, new pieces and score items are not registered.
    bool LockLists = false;

    // MIDI import options, set by the host before a MIDI file is opened.
    bool OneStaff = false;   // every part gets one staff
    bool TrackNames = false; // a text with the part's name before its first measure
    bool Triplet = false;    // the quantiser may choose triplet grids
    uint16_t Quantize = 32;  // quantisation unit in ticks (also the recording's)
    bool AutoClefs = false;  // clef changes placed by pitch range
    bool HideEmpty = false;
    uint8_t ImportTwoHands = 0;
    uint8_t ImportReaderFlag = 0; // HideEmpty of the last MIDI import

    uint16_t NoteLength = 0; // shared by the palettes and note insertion

    // Navigator time line: its panel (nil until the time line is shown) and the
    // nesting count of its cursor mark (9999 = never shown).
    void* NavigatorPanel = nullptr;
    double TimelinePixelsPerMeasure = 0;
    int32_t TimelineCursorCount = 9999;

    double ScoreTime = 0; // milliseconds of the joined pieces' plays
    // Held while a new play order is swapped in; readers on other threads take it too.
    mutable std::mutex PlayOrderLock;
    int32_t PlayOrderValue1 = 0;
    int32_t PlayOrderValue2 = 0;
    bool LayoutDone = false;

protected:
    // Score items (TCvItemListOwner) do not enter the list while it is locked.
    bool ItemsLocked() const override { return LockLists; }

private:
    // An import's systems taller than the page: the score is made smaller.
    void FitSystemsToPage();
    int32_t GetI32(size_t O) const { return Bytes::GetI32(&FSettings[O]); }
    // Stores a little-endian settings word; false when it held that value.
    template <class T> bool PutSetting(size_t Offset, T Value);
    // Recalculation, repaint and OnChanged as a changed setting asks.
    void SettingChanged(bool Recalc, bool Repaint, bool Change);
    int16_t GetI16(size_t O) const { return Bytes::GetI16(&FSettings[O]); }
    uint16_t GetU16(size_t O) const { return Bytes::GetU16(&FSettings[O]); }

    std::vector<uint8_t> FSettings;
    std::unique_ptr<TCvPage> FPage;
    std::vector<TCvPiece*> FPieces;      // owned
    std::vector<TCvScoreView*> FWindows; // not owned
    std::vector<std::unique_ptr<TCvLayoutPage>> FPageRecords;
    // The pages a paged layout has still to lay out (Recalculate.cpp).
    struct TPendingLayout;
    struct TPendingLayoutDelete {
        void operator()(TPendingLayout* P) const;
    };
    std::unique_ptr<TPendingLayout, TPendingLayoutDelete> FPendingLayout;
    // A view that leaves the score is no longer the pending layout's.
    void PendingLayoutLosesView(const TCvScoreView* W);
    // Lays out up to Pages pending pages; false when the layout ended.
    bool StepPendingLayout(int Pages);
    // Ends a paged layout as LayoutPages and Recalculate end a whole one.
    void EndPagedLayout();
    // What a recalculation does once its pages are laid out.
    void RecalculateDone();
    std::vector<std::unique_ptr<TCvUndoStep>> FUndoList;
    std::vector<std::unique_ptr<TCvUndoStep>> FRedoList;

    // Opening a step on either list; the replay of one step.
    TCvUndoStep* OpenStep(bool OnRedoList, uint8_t Kind, const std::string& Caption);
    void ReplaySteps(bool FromRedo, int Count);
};
