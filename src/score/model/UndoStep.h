#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Undo step kinds that the replay tells apart; the other kinds only name the
// operation.
enum : uint8_t {
    ukNoteEntry = 1,
    ukRestEntry = 2,
    ukInsertSymbol = 3,
    ukTextObject = 6,
    ukPicture = 9,
    ukDrawing = 10,
    ukObjectOrder = 11, // objects put on every page or on one, drawing order
    ukDeleteSelection = 16,
    ukErase = 17,
    ukInsertPiece = 40,
    ukDeletePiece = 41,
    ukInsertPart = 50,
    ukDeletePart = 51,
    ukInsertStaff = 60,
    ukDeleteStaff = 61,
    ukInsertVoice = 70,
    ukDeleteVoice = 71,
    ukScoreProperties = 39, // the composition properties dialog's Apply
    ukReorder = 45,
    ukSettings = 38, // a piece's, part's, staff's or voice's settings set in its property dialog
    ukInsertMeasures = 80,
    ukDeleteMeasures = 81,
    ukSpacing = 90,
    ukTextTyped = 100,
    ukTextDeleted = 101,
    ukTextInserted = 102,
};

// Record tags of a step's snapshots and layout records.
enum : uint8_t {
    utLeftOffset = 230,
    utRightOffset = 231,
    utTopOffset = 232,
    utMeasureSpace = 233,
    utNoteSpace = 234,
    utEmptyStaves = 235,
    utScoreProperties = 236, // the score's properties, restored whatever the step's kind
    utPieceSettings = 237,   // the settings records are restored in place whatever the step's kind
    utPartSettings = 238,
    utVoiceSettings = 239,
    utUserSymbols = 240,   // the score's user-symbol table, restored whatever the step's kind
    utStaffSettings = 241, // a staff's settings block, restored in place whatever the step's kind
    utMove = 242,
    utObjectList = 243, // a whole design-object list, whatever the step's kind
    utItem = 244,
    utColumn = 245,
    utMeasure = 246,
    utVoice = 247,
    utStaff = 248,
    utPart = 249,
    utPiece = 250,
};

// A piece, part, staff or voice moved in the tree: its level, and the owner
// (piece, part, staff indexes as the level needs them) and index it had and
// has.
struct TCvTreeMove {
    enum TLevel : uint8_t { tlPiece, tlPart, tlStaff, tlVoice };
    uint8_t Level = tlPiece;
    int32_t FromPiece = 0, FromPart = 0, FromStaff = 0, From = 0;
    int32_t ToPiece = 0, ToPart = 0, ToStaff = 0, To = 0;

    TCvTreeMove Reversed() const { return {Level, ToPiece, ToPart, ToStaff, To, FromPiece, FromPart, FromStaff, From}; }
};

// Actions of a layout record.
enum : uint8_t { laInserted = 80, laDeleted = 81 };

// One step of the score's undo or redo list: the records that take an edit
// back, written before the objects changed.
struct TCvUndoStep {
    uint8_t Kind = 0;
    int32_t SnapshotCount = 0;
    std::string Caption;
    std::unique_ptr<TMemoryStream> Snapshots = std::make_unique<TMemoryStream>();
    int32_t LayoutCount = 0;
    std::unique_ptr<TMemoryStream> LayoutRecords; // made at the first layout record
    // What the step has recorded already: an object with its tag, or a spacing
    // entry. A second record would win on replay over the first, older one.
    std::set<std::pair<const void*, int64_t>> Recorded;
    // Set while the replay records objects it removes: their records carry the
    // body even in a step of an insert kind, so that the other list can make
    // them again.
    bool KeepBodies = false;
    // The count of the array each spacing record's entry lies in, by the
    // record's offset: undo takes a growth back.
    std::map<int64_t, uint32_t> SpacingCounts;
    // The count each spacing array (by owner and tag) had when the step first
    // recorded an entry of it: every later record of that array takes it, so
    // that undo gives the array back its length whatever order the records replay in.
    std::map<std::pair<const void*, uint8_t>, uint32_t> SpacingFirstCounts;
    // The active view's cursor as the step was opened (page, piece, part,
    // measure, staff, voice, time); empty without a view. A replay starts
    // there, so that a step whose records carry no cursor puts it back too.
    std::vector<int32_t> Cursor;

    // Whether a record of an object that a step of InsertKind made leaves its body out.
    bool LeavesBodyOut(uint8_t InsertKind) const { return Kind == InsertKind && !KeepBodies; }
};
