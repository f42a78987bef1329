// Undo and redo of random editing operations on a fixture score: as many
// undos as steps give back the score's saved bytes, as many redos the bytes
// after the operations. Every editing operation has a row (UndoOperations.h).

#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Line.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "TestSupport.h"
#include "UndoOperations.h"
#include "VerseFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace UndoRows {

namespace {

std::vector<TOperation>& Registered()
{
    static std::vector<TOperation> rows;
    return rows;
}

} // namespace

TUndoRows::TUndoRows(std::vector<TOperation> Rows)
{
    for (TOperation& row : Rows) Registered().push_back(std::move(row));
}

const std::vector<TOperation>& Operations()
{
    static const std::vector<TOperation> sorted = [] {
        std::vector<TOperation> rows = Registered();
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TOperation& a, const TOperation& b) { return std::string(a.Name) < b.Name; });
        return rows;
    }();
    return sorted;
}

} // namespace UndoRows

namespace {

using namespace UndoRows;

// A spacing setter at a random cursor, time 0.
TOperation Setter(const char* Name, void (TCvScore::*Set)(int16_t))
{
    return {Name, ukSpacing, [Set](TUndoScore& t, TRandom& r) {
                RandomCursor(t, r);
                (t.Score.*Set)(static_cast<int16_t>(Pick(r, -64, 64)));
            }};
}

// The notes a lane can show, and the effect items attached to them: those of
// the present layout (the shown part in the part view).
std::vector<TCvItem*> PerformanceItems(TUndoScore& t)
{
    std::vector<TCvItem*> items;
    const TCvPart* shown = t.Score.ViewStyle() == vsPart ? t.Score.ActivePart() : nullptr;
    for (int pc = 0; pc < t.Score.PieceCount(); ++pc)
        for (TCvPart* part : t.Score.GetPiece(pc)->Parts()) {
            if (t.Score.GetPiece(pc)->OutdatedRecords || (shown && part != shown)) continue;
            for (TCvMeasure* measure : part->Measures())
                for (TCvItem* item : measure->Items())
                    if (item->Kind() == ikNote) {
                        items.push_back(item);
                        for (TCvItem* attached : static_cast<TCvNote*>(item)->Items())
                            if (attached->Kind() == ikEffect) items.push_back(attached);
                    }
        }
    return items;
}

// What a lane does to a few random notes: Field of each moved by 1 to Spread
// either way.
TOperation PerformanceRow(const char* Name, TCvPerformanceField Field, int Spread)
{
    return {Name, 19, [Field, Spread](TUndoScore& t, TRandom& r) {
                const std::vector<TCvItem*> items = PerformanceItems(t);
                if (items.empty()) return;
                std::vector<TCvPerformanceValue> values;
                for (int k = Pick(r, 1, 3); k > 0; --k) {
                    TCvItem* item = items[static_cast<size_t>(Pick(r, 0, static_cast<int>(items.size()) - 1))];
                    const int now = TCvScore::PerformanceValue(*item, Field);
                    const int step = Pick(r, 1, Spread) * (Pick(r, 0, 1) ? 1 : -1);
                    // Within the field: velocities wrap, lengths turn back at 0.
                    int value = now + step;
                    if (Field == TCvPerformanceField::Velocity) value = (value + 128) % 128;
                    if (Field == TCvPerformanceField::PlayLength && value < 0) value = now - step;
                    values.push_back({item, Field, value});
                }
                t.Score.SetPerformanceValues(values);
            }};
}

// The raw MIDI events of the active piece's columns.
std::vector<TCvItem*> MIDIEvents(TUndoScore& t)
{
    std::vector<TCvItem*> events;
    if (TCvPiece* piece = t.Score.ActivePiece())
        for (int c = 0; c < piece->ColumnCount(); ++c)
            for (TCvItem* item : piece->GetColumn(c)->Items())
                if (item->Kind() == ikMIDIEvent) events.push_back(item);
    return events;
}

const TUndoRows MIDIEventRows({
    {"DeleteMIDIEvents", 3,
     [](TUndoScore& t, TRandom& r) {
         std::vector<TCvItem*> events = MIDIEvents(t);
         std::vector<TCvItem*> doomed;
         for (TCvItem* event : events)
             if (Pick(r, 0, 1) == 1 || doomed.empty()) doomed.push_back(event);
         t.Score.DeleteMIDIEvents(doomed);
     }},
    {"SetMIDIEventData", 3,
     [](TUndoScore& t, TRandom& r) {
         std::vector<TCvItem*> events = MIDIEvents(t);
         if (events.empty()) return;
         const uint8_t data[] = {0x90, static_cast<uint8_t>(Pick(r, 0, 127)), 0x40, 0x45};
         t.Score.SetMIDIEventData(events[static_cast<size_t>(Pick(r, 0, static_cast<int>(events.size()) - 1))], data,
                                  Pick(r, 3, 4));
     }},
});

// The cursor on a random verse with syllables (its voice, a measure of it)
// and the verse filled with a random caret; false when the score has none.
bool RandomVerse(TUndoScore& t, TRandom& R, TTestVerse& Verse)
{
    struct TPlace {
        int Piece, Part, Measure, Staff, Voice, Line;
    };
    std::vector<TPlace> places;
    const TCvPart* shown = t.Score.ViewStyle() == vsPart ? t.Score.ActivePart() : nullptr;
    for (int pc = 0; pc < t.Score.PieceCount(); ++pc)
        for (int pt = 0; pt < t.Score.GetPiece(pc)->PartCount(); ++pt) {
            TCvPart* part = t.Score.GetPiece(pc)->GetPart(pt);
            if (shown && part != shown) continue;
            for (int m = 0; m < part->MeasureCount(); ++m)
                for (TCvItem* item : part->GetMeasure(m)->Items()) {
                    const int key = item->GetU8(LyricBlock::VoiceKey);
                    const TCvStaff* staff = item->Kind() == ikLyric ? part->GetStaff(key >> 4) : nullptr;
                    if (staff && (key & 15) < staff->VoiceCount())
                        places.push_back({pc, pt, m, key >> 4, key & 15, item->GetU8(LyricBlock::Line)});
                }
        }
    if (places.empty()) return false;
    const TPlace& p = places[static_cast<size_t>(Pick(R, 0, static_cast<int>(places.size()) - 1))];
    t.Cursor(p.Piece, p.Part, p.Measure, p.Staff, p.Voice, 0);
    Verse.Fill(t.Score, p.Line);
    if (Verse.SyllableCount() == 0) return false;
    Verse.Place(RandomPlace(Verse, R));
    return true;
}

// Runs Command on a random verse; without one, types into an empty verse
// at a random cursor instead.
template <class F> void OnRandomVerse(TUndoScore& t, TRandom& R, F&& Command)
{
    TTestVerse verse;
    if (RandomVerse(t, R, verse)) {
        Command(verse);
        return;
    }
    RandomCursor(t, R);
    verse.Fill(t.Score, Pick(R, 0, 3));
    verse.TypeChar(U'x');
}

// A selection of at least one character, when the verse has one.
void RandomSelection(TTestVerse& Verse, TRandom& R)
{
    for (int tries = 0; tries < 8 && !Verse.HasSelection(); ++tries)
        Verse.Place(RandomPlace(Verse, R), RandomPlace(Verse, R));
}

const TUndoRows LyricVerseRows({
    {"Lyric lane: typing a letter", TCvLyricVerse::ukLyricTyped,
     [](TUndoScore& t, TRandom& r) {
         OnRandomVerse(t, r, [&](TTestVerse& v) { v.TypeChar(Pick(r, 0, 1) ? U'é' : U'日'); });
     }},
    {"Lyric lane: typing into an empty verse", TCvLyricVerse::ukLyricTyped,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.View.FCursorTime = Pick(r, 0, 3) * 128;
         TTestVerse verse;
         verse.Fill(t.Score, 9);
         verse.TypeChar(U'a');
     }},
    {"Lyric lane: typing over a selection", TCvLyricVerse::ukLyricMoved,
     [](TUndoScore& t, TRandom& r) {
         OnRandomVerse(t, r, [&](TTestVerse& v) {
             RandomSelection(v, r);
             v.TypeChar(U'q');
         });
     }},
    {"Lyric lane: a space splits a syllable", TCvLyricVerse::ukLyricMoved,
     [](TUndoScore& t, TRandom& r) { OnRandomVerse(t, r, [&](TTestVerse& v) { v.TypeChar(U' '); }); }},
    {"Lyric lane: a hyphen splits a syllable", TCvLyricVerse::ukLyricMoved,
     [](TUndoScore& t, TRandom& r) { OnRandomVerse(t, r, [&](TTestVerse& v) { v.TypeChar(U'-'); }); }},
    {"Lyric lane: Backspace", TCvLyricVerse::ukLyricMoved,
     [](TUndoScore& t, TRandom& r) { OnRandomVerse(t, r, [&](TTestVerse& v) { v.DeleteChar(true); }); }},
    {"Lyric lane: Delete", TCvLyricVerse::ukLyricMoved,
     [](TUndoScore& t, TRandom& r) {
         OnRandomVerse(t, r, [&](TTestVerse& v) {
             // Not at the very end, where Delete has nothing to take.
             const int last = v.SyllableCount() - 1;
             if (v.Caret().Syllable == last &&
                 v.Caret().Char >= static_cast<int>(TCvLyricVerse::TextOf(*v.Syllable(last)).size()))
                 v.Place({0, 0});
             v.DeleteChar(false);
         });
     }},
    {"Lyric lane: cutting a selection", TCvLyricVerse::ukLyricMoved,
     [](TUndoScore& t, TRandom& r) {
         OnRandomVerse(t, r, [&](TTestVerse& v) {
             RandomSelection(v, r);
             v.CutToClipboard();
         });
     }},
    {"Lyric lane: pasting words", TCvLyricVerse::ukLyricMoved,
     [](TUndoScore& t, TRandom& r) {
         OnRandomVerse(t, r, [&](TTestVerse& v) {
             const char* texts[] = {"ka", "ka ri-na", "ñu  x", "a b c d"};
             PutClipboardText(texts[Pick(r, 0, 3)]);
             if (Pick(r, 0, 1)) RandomSelection(v, r);
             v.PasteFromClipboard();
         });
     }},
    {"Lyric lane: font size of the selected syllables", TCvLyricVerse::ukLyricFont,
     [](TUndoScore& t, TRandom& r) {
         OnRandomVerse(t, r, [&](TTestVerse& v) {
             RandomSelection(v, r);
             v.SetFontSize(static_cast<uint8_t>(Pick(r, 6, 30)));
         });
     }},
    {"Lyric lane: font colour of the selected syllables", TCvLyricVerse::ukLyricFont,
     [](TUndoScore& t, TRandom& r) {
         OnRandomVerse(t, r, [&](TTestVerse& v) { v.SetFontColor(static_cast<uint32_t>(Pick(r, 1, 0xFFFFFF))); });
     }},
});

const TUndoRows PerformanceRows({
    PerformanceRow("SetPerformanceValues velocity", TCvPerformanceField::Velocity, 40),
    PerformanceRow("SetPerformanceValues played start", TCvPerformanceField::PlayOffset, 64),
    PerformanceRow("SetPerformanceValues played length", TCvPerformanceField::PlayLength, 200),
});

const TUndoRows EditingRows({
    Setter("SetStaffTopOffset", &TCvScore::SetStaffTopOffset),
    Setter("SetStaffLeftOffset", &TCvScore::SetStaffLeftOffset),
    Setter("SetStaffRightOffset", &TCvScore::SetStaffRightOffset),
    Setter("SetMeasureOffset", &TCvScore::SetMeasureOffset),
    Setter("SetDoleOffset", &TCvScore::SetDoleOffset),
    // The Modify palette's spacing buttons: 8 more or less of one value.
    {"OffsetSpacing", ukSpacing,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.OffsetSpacing(static_cast<TCvScore::TCvSpacingKind>(Pick(r, 0, 4)), Pick(r, 0, 1) ? 8 : -8);
     }},
    {"SetEmptyStaffs", ukSpacing,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.SetEmptyStaffs(static_cast<uint8_t>(Pick(r, 0, 1)), 254, t.Score.BeginUndoStep(ukSpacing, ""), -1);
     }},
    // The empty-staves dialog: several staff rows in one step.
    {"SetEmptyStaffs of several staff rows", ukSpacing,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.Bracketed([&] {
             TCvUndoStep* step = t.Score.BeginUndoStep(ukSpacing, "");
             const int first = Pick(r, 0, 2);
             for (int row : {first, first + Pick(r, 1, 2)})
                 t.Score.SetEmptyStaffs(static_cast<uint8_t>(Pick(r, 0, 1)), 254, step, row);
         });
     }},
    // The composition properties dialog's Apply.
    {"ChangeScoreProperties", ukScoreProperties,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.ChangeScoreProperties([&] {
             t.Score.Composer += static_cast<char>('a' + Pick(r, 0, 25));
             if (Pick(r, 0, 1)) t.Score.SetDescription({"one", std::string(Pick(r, 0, 3), 'x')});
             TCvPage page(nullptr);
             page.Assign(*t.Score.Page());
             page.SetOrientation(Pick(r, 0, 1) ? poLandscape : poPortrait);
             page.SetPaperSize(static_cast<TCvPaperSize>(Pick(r, 0, 27)));
             page.SetDimension(TCvPage::diLeftMargin, Pick(r, 5, 30));
             t.Score.Page()->Assign(page);
             t.Score.Settings()[TCvScore::TSettings::PrintEmptyLines] = static_cast<uint8_t>(Pick(r, 0, 1));
             t.Score.SetAlign(static_cast<uint8_t>(Pick(r, 0, 1) ? 10 + Pick(r, 0, 39) : 101 + Pick(r, 0, 5)));
             t.Score.SetAutoJoin(static_cast<uint8_t>(Pick(r, 0, 8)));
             t.Score.SetHorzAlign(Pick(r, 0, 1) != 0);
             t.Score.SetEmptyPagesBefore(static_cast<int16_t>(Pick(r, 0, 1)));
             t.Score.SetScale(Pick(r, 5, 20) * 10);
             t.Score.SetDefaultWidth(static_cast<int16_t>(Pick(r, 0, 1000)));
             t.Score.SetOffsetStem(static_cast<int16_t>(Pick(r, -100, 100)));
             if (Pick(r, 0, 1)) t.Score.ClearDrumMap();
             t.Score.SetDrumMapEntry(static_cast<uint8_t>(Pick(r, 20, 90)), "Drum", Pick(r, 0, 1) != 0,
                                     static_cast<uint8_t>(Pick(r, 56, 74)), 255);
         });
     }},
    {"DefaultSpace", ukSpacing,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.DefaultSpace();
     }},
    {"DefaultOffset", ukSpacing,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.DefaultOffset();
     }},
    {"DefaultPosition of the rests at the cursor", 21,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.View.FCursorTime = 256;
         t.Score.DefaultPosition();
     }},
    {"InsertPart", 50,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.InsertPart();
     }},
    // A property dialog's OK: the settings it writes through the setters.
    {"ChangeSettings of a section", ukSettings,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         TCvPiece* piece = t.Score.ActivePiece();
         t.Score.ChangeSettings(piece, [&] {
             piece->SetName(piece->Name() + static_cast<char>('a' + Pick(r, 0, 25)));
             piece->SetTempo(static_cast<int16_t>(Pick(r, 1, 512)));
             piece->SetPickup(static_cast<uint16_t>(Pick(r, 0, 1) ? 4 : Pick(r, 0, 12) * 256 + (2 << Pick(r, 0, 3))));
         });
     }},
    {"ChangeSettings of a part", ukSettings,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         TCvPart* part = t.Score.ActivePart();
         auto unset = [&](int Most) { return static_cast<uint8_t>(Pick(r, 0, 1) ? 255 : Pick(r, 0, Most)); };
         t.Score.ChangeSettings(part, [&] {
             part->SetName(part->Name() + static_cast<char>('a' + Pick(r, 0, 25)));
             part->SetInstrument(static_cast<uint8_t>(Pick(r, 0, 127)));
             part->SetBank(static_cast<int16_t>(Pick(r, 0, 1) ? 0 : 0x8000 | Pick(r, 0, 127) << 8));
             part->SetVSTName(Pick(r, 0, 1) ? "" : "urn:synth");
             part->SetChannel(static_cast<uint8_t>(Pick(r, 0, 15)));
             part->SetVolume(unset(127));
             part->SetPan(unset(127));
             part->SetMute(Pick(r, 0, 1) == 1);
             const uint32_t steps[] = {static_cast<uint32_t>(Pick(r, -12, 12)) << 16 | 3, 0x00020001};
             part->SetTransport(Pick(r, 0, 2), steps);
             part->SetStaffInterval(Pick(r, 0, 1) ? 0 : Pick(r, 50, 300) / 10.0);
         });
     }},
    {"ChangeSettings of a staff", ukSettings,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         TCvStaff* staff = t.Score.ActiveStaff();
         static const uint8_t lines[] = {0, 1, 2, 3, 4, 5, 6, 7, 12};
         t.Score.ChangeSettings(staff, [&] {
             t.Score.Bracketed([&] {
                 const uint8_t count = lines[Pick(r, 0, 8)];
                 const bool tab = Pick(r, 0, 1) == 1;
                 staff->SetLineCount(count);
                 staff->SetTablature(tab);
                 staff->SetFretCount(static_cast<uint8_t>(Pick(r, 3, 48)));
                 staff->SetShowDuration(Pick(r, 0, 1) == 1);
                 staff->SetMute(!staff->Mute());
                 if (tab)
                     for (int i = 0; i < count; ++i)
                         staff->SetTuning(i, static_cast<uint8_t>(Pick(r, 0, 1) ? 255 : Pick(r, 30, 90)));
                 staff->SetScale(static_cast<uint8_t>(Pick(r, 0, 1) ? 100 : Pick(r, 5, 15) * 10));
             });
         });
     }},
    {"ChangeSettings of a voice", ukSettings,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         TCvVoice* voice = t.Score.ActiveVoice();
         auto unset = [&](int Most) { return static_cast<uint8_t>(Pick(r, 0, 1) ? 255 : Pick(r, 0, Most)); };
         t.Score.ChangeSettings(voice, [&] {
             t.Score.Bracketed([&] {
                 voice->SetInstrument(unset(128));
                 voice->SetBank(static_cast<uint16_t>(Pick(r, 0, 1) ? 0 : 0x80 | Pick(r, 0, 127)));
                 voice->SetChannel(static_cast<uint8_t>(Pick(r, 0, 15)));
                 voice->SetMute(!voice->Mute());
                 voice->SetVolume(unset(127));
                 voice->SetPan(unset(127));
                 voice->SetTwoStaves(voice->SecondStaff() != nullptr);
             });
         });
     }},
    {"InsertMeasures", 80,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.InsertMeasures(Pick(r, 1, 3), Pick(r, 0, 1) == 1, Pick(r, 0, 1) == 1);
     }},
    {"DeleteMeasures", 81,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.DeleteMeasures(Pick(r, 1, 3), Pick(r, 0, 1) == 1);
     }},
    // A count past the end from the first measure: all but the first measures go.
    {"DeleteMeasures of every measure", 81,
     [](TUndoScore& t, TRandom& r) {
         if (!RandomCursor(t, r,
                           [](const TCvPiece&, const TCvPart& p, const TCvStaff&) { return p.MeasureCount() > 1; }))
             return;
         t.Cursor(t.View.FCursorPiece, t.View.FCursorPart, 0, t.View.FCursorStaff, t.View.FCursorVoice, 0);
         t.Score.DeleteMeasures(Pick(r, 4, 500), Pick(r, 0, 1) == 1);
     }},
    {"InsertPiece", 40, [](TUndoScore& t, TRandom&) { t.Score.InsertPiece(); }},
    // "Add section": a new piece that takes a copy of a composed one (here one
    // of the score's own, through a score of its own), in one bracket.
    {"InsertPiece with a section copied in", 40,
     [](TUndoScore& t, TRandom& r) {
         TCvScore sample;
         TCvPiece* source = new TCvPiece(&sample);
         source->Assign(*t.Score.GetPiece(Pick(r, 0, t.Score.PieceCount() - 1)));
         t.Score.Bracketed([&] {
             if (TCvPiece* piece = t.Score.InsertPiece()) piece->Assign(*source);
         });
     }},
    // "Add part": a new part that takes a copy of a composed one (here one of
    // the score's own, through a score of its own), in one bracket.
    {"InsertPart with a part copied in", 50,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         TCvScore sample;
         TCvPart* source = new TCvPart(new TCvPiece(&sample));
         source->Assign(*t.Score.ActivePart());
         source->SetName("Horn");
         t.Score.Bracketed([&] {
             if (TCvPart* part = t.Score.InsertPart()) {
                 part->Assign(*source);
                 part->SetChannel(static_cast<uint8_t>(Pick(r, 0, 15)));
                 const uint32_t step = 0xFFFE0003;
                 part->SetTransport(Pick(r, 0, 1), &step);
             }
         });
     }},
    {"InsertStaff", 60,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.InsertStaff();
     }},
    {"InsertVoice", 70,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.InsertVoice();
     }},
    {"DeletePiece", 41,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.DeletePiece();
     }},
    {"DeletePart", 51,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r, [](const TCvPiece& p, const TCvPart&, const TCvStaff&) { return p.PartCount() > 1; });
         t.Score.DeletePart();
     }},
    {"DeleteStaff", 61,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r, [](const TCvPiece&, const TCvPart& p, const TCvStaff&) { return p.StaffCount() > 1; });
         t.Score.DeleteStaff();
     }},
    {"DeleteVoice", 71,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r, [](const TCvPiece&, const TCvPart&, const TCvStaff& s) { return s.VoiceCount() > 1; });
         t.Score.DeleteVoice();
     }},
    // A voice that carries dynamics or pedals, which stay with its staff.
    {"DeleteVoice of a voice with dynamics or pedals", 71,
     [](TUndoScore& t, TRandom& r) {
         struct TPlace {
             int Piece, Part, Measure, Staff, Voice;
         };
         std::vector<TPlace> places;
         for (int pc = 0; pc < t.Score.PieceCount(); ++pc)
             for (int pt = 0; pt < t.Score.GetPiece(pc)->PartCount(); ++pt) {
                 const TCvPart* part = t.Score.GetPiece(pc)->GetPart(pt);
                 for (int m = 0; m < part->MeasureCount(); ++m)
                     for (const TCvItem* item : part->GetMeasure(m)->Items()) {
                         if (item->Kind() != ikDynamic && item->Kind() != ikPedal) continue;
                         const int key = item->GetU8(MarkBlock::VoiceKey);
                         const TCvStaff* staff = part->GetStaff(key >> 4);
                         if (staff && staff->VoiceCount() > 1 && (key & 0x0F) < staff->VoiceCount())
                             places.push_back({pc, pt, m, key >> 4, key & 0x0F});
                     }
             }
         if (places.empty()) return;
         const TPlace& p = places[static_cast<size_t>(Pick(r, 0, static_cast<int>(places.size()) - 1))];
         t.Cursor(p.Piece, p.Part, p.Measure, p.Staff, p.Voice, 0);
         t.Score.DeleteVoice();
     }},
    {"AddPageMark", 10,
     [](TUndoScore& t, TRandom& r) {
         t.View.FCursorPage = 0;
         t.Score.AddPageMark(static_cast<uint8_t>(Pick(r, 0, 1)), 1, 0, static_cast<int16_t>(Pick(r, 0, 800)),
                             static_cast<int16_t>(Pick(r, 0, 800)), "Arial", 12, 0, 0, 1);
     }},
    {"InsertKeySignature", 3,
     [](TUndoScore& t, TRandom& r) {
         const TCvPiece* piece = t.Score.GetPiece(0); // t.Piece may have been deleted
         t.Cursor(0, Pick(r, 0, piece ? std::max(piece->PartCount() - 1, 0) : 0), Pick(r, 0, 3), 0, 0,
                  Pick(r, 0, 3) * 128);
         t.Score.ToneModify = Pick(r, 0, 1) != 0;
         t.Score.InsertKeySignature(static_cast<uint8_t>(Pick(r, 0, 17)), nullptr, static_cast<uint8_t>(Pick(r, 0, 2)));
     }},
    {"InsertColumnMark time signature", 3,
     [](TUndoScore& t, TRandom& r) {
         static const uint16_t meters[] = {0x0204, 0x0304, 0x0608, 0x0504, 0x0404, 0x0308, 0x0004};
         t.Cursor(0, 0, Pick(r, 0, 3), 0, 0, 0);
         t.Score.InsertColumnMark(4, 0, meters[Pick(r, 0, 6)], static_cast<uint8_t>(Pick(r, 0, 2)), 0, "");
     }},
    // A begin repeat at the start of a measure, then in the same step a time
    // signature of another length before it: the repeat moves with the re-barring.
    {"InsertColumnMark time signature over a begin repeat at 0", 3,
     [](TUndoScore& t, TRandom& r) {
         static const uint16_t meters[] = {0x0204, 0x0304, 0x0608, 0x0504};
         const int measure = Pick(r, 1, 3);
         t.Cursor(0, 0, measure, 0, 0, 0);
         const int steps = t.Score.GetUndoCount();
         t.Score.InsertColumnMark(ikBeginRepeat, 0, 0, 0, 0, "");
         if (t.Score.GetUndoCount() != steps + 1) return;
         t.Score.UndoJoinStep = t.Score.GetUndoStep(steps);
         t.Cursor(0, 0, Pick(r, 0, measure - 1), 0, 0, 0);
         t.Score.InsertColumnMark(4, 0, meters[Pick(r, 0, 3)], 0, 0, "");
         t.Score.UndoJoinStep = nullptr;
     }},
    {"InsertColumnMark", 3,
     [](TUndoScore& t, TRandom& r) {
         static const uint8_t kinds[] = {6, 8, 27, 28, 37, 42, 150, 151, 153, 156, 158, 171};
         const uint8_t kind = kinds[Pick(r, 0, 11)];
         t.Cursor(0, 0, Pick(r, 0, 3), 0, 0, Pick(r, 0, 3) * 128);
         t.Score.InsertColumnMark(kind, static_cast<uint8_t>(Pick(r, 0, 3)),
                                  static_cast<uint16_t>(kind == 8 ? 32 * Pick(r, 1, 2) : Pick(r, 1, 120)), 0,
                                  static_cast<int16_t>(Pick(r, -50, 50)), kind == 171 ? "1." : "");
     }},
    {"InsertMIDIEvent", 3,
     [](TUndoScore& t, TRandom& r) {
         const uint8_t data[] = {0xB0, static_cast<uint8_t>(Pick(r, 0, 127)), 64};
         t.Cursor(0, 0, Pick(r, 0, 3), 0, 0, 0);
         t.Score.InsertMIDIEvent(static_cast<uint16_t>(Pick(r, 0, 511)), data, Pick(r, 1, 3));
     }},
    {"Typing into a text and leaving it", ukTextTyped,
     [](TUndoScore& t, TRandom& r) {
         auto* text = t.Text();
         PCvCalcItem placed = text ? t.Score.FindItemPlacement(text, -1) : nullptr;
         if (!placed) return; // a deletion took the score's texts
         t.View.SetTextElement(placed);
         t.View.BeginTextUndo(ukTextTyped, "Typing");
         if (text->Lines().empty()) text->Lines().emplace_back();
         text->Lines()[0] += static_cast<char>('a' + Pick(r, 0, 25));
         t.View.FTextModified = true;
         t.View.SetTextElement(nullptr);
     }},
    {"CalcSelectedChords at the cursor", 5,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, Pick(r, 0, 1), 0, 0, 0);
         t.Score.CalcSelectedChords();
     }},
    {"InsertNote", 1,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, Pick(r, 0, 3), Pick(r, 0, 1), Pick(r, 0, 1), Pick(r, 0, 7) * 64);
         t.Score.AddState = Pick(r, 0, 1) ? asInsert : asOverwrite;
         std::vector<int> codes;
         for (int code : {45, 31, 88, 117, 52})
             if (Pick(r, 0, 3) == 0) codes.push_back(code);
         t.Score.InsertNote(4, Pick(r, 0, 6), 32 << Pick(r, 0, 4), &codes, 0, 0, false);
     }},
    {"InsertNote of a value past the bar line", 1,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, Pick(r, 0, 3), Pick(r, 0, 1), 0, Pick(r, 0, 7) * 64);
         t.Score.AddState = asOverwrite;
         t.Score.InsertNote(4, Pick(r, 0, 6), 256 << Pick(r, 0, 1), nullptr, 0, 0, false);
     }},
    {"InsertNote joining a dotted note as a chord, then the note after the chord", 1,
     [](TUndoScore& t, TRandom& r) {
         // One step: the chord's second note and the next note at the advanced cursor join the first's.
         const int measure = Pick(r, 0, 3), voice = Pick(r, 0, 1);
         t.Cursor(0, 0, measure, 0, voice, 0);
         t.Score.AddState = asOverwrite;
         const int steps = t.Score.GetUndoCount();
         std::vector<int> dotted{45};
         t.Score.InsertNote(4, Pick(r, 0, 6), 128, &dotted, 0, 0, false);
         if (t.Score.GetUndoCount() != steps + 1) return;
         t.Score.UndoJoinStep = t.Score.GetUndoStep(steps);
         t.Score.InsertNote(4, Pick(r, 0, 6), 128, nullptr, 0, 0, false);
         t.Cursor(0, 0, measure, 0, voice, t.Score.FLastEntryDuration);
         t.Score.InsertNote(4, Pick(r, 0, 6), 128, nullptr, 0, 0, false);
         t.Score.UndoJoinStep = nullptr;
     }},
    {"InsertNote of a tuplet past the bar line, refused, then of one within", 1,
     [](TUndoScore& t, TRandom& r) {
         const int measure = Pick(r, 0, 3), voice = Pick(r, 0, 1);
         t.Score.AddState = Pick(r, 0, 1) ? asInsert : asOverwrite;
         t.Cursor(0, 0, measure, 0, voice, 384);
         std::vector<int> codes{88};
         t.Score.InsertNote(4, Pick(r, 0, 6), 256, &codes, 0, 0, false);
         t.Cursor(0, 0, measure, 0, voice, 0);
         codes = {88};
         t.Score.InsertNote(4, Pick(r, 0, 6), 128, &codes, 0, 0, false);
     }},
    {"InsertMark of a hairpin drawn by a drag", 3,
     [](TUndoScore& t, TRandom& r) {
         // The press puts the hairpin in; the release gives it the drag's length in the same step.
         t.Cursor(0, 0, Pick(r, 0, 3), Pick(r, 0, 1), 0, Pick(r, 0, 3) * 128);
         const int steps = t.Score.GetUndoCount();
         const uint8_t kind = static_cast<uint8_t>(50 + Pick(r, 0, 1));
         t.Score.InsertMark(110, kind, 128, 2, -40, 2);
         if (t.Score.GetUndoCount() != steps + 1) return;
         t.Score.UndoJoinStep = t.Score.GetUndoStep(steps);
         t.Score.InsertMark(110, kind, static_cast<uint16_t>(Pick(r, 129, 1200)), 2, -40, 2);
         t.Score.UndoJoinStep = nullptr;
     }},
    {"InsertRest", 2,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, Pick(r, 0, 3), Pick(r, 0, 1), Pick(r, 0, 1), Pick(r, 0, 7) * 64);
         t.Score.AddState = Pick(r, 0, 1) ? asInsert : asOverwrite;
         std::vector<int> codes;
         for (int code : {45, 88})
             if (Pick(r, 0, 3) == 0) codes.push_back(code);
         t.Score.InsertRest(32 << Pick(r, 0, 4), &codes, 0);
     }},
    {"InsertRest of a tuplet past the bar line, refused, then of one within", 2,
     [](TUndoScore& t, TRandom& r) {
         const int measure = Pick(r, 0, 3), voice = Pick(r, 0, 1);
         t.Score.AddState = Pick(r, 0, 1) ? asInsert : asOverwrite;
         t.Cursor(0, 0, measure, 0, voice, 448);
         std::vector<int> codes{91};
         t.Score.InsertRest(32 << Pick(r, 0, 2), &codes, 0);
         t.Cursor(0, 0, measure, 0, voice, 0);
         codes = {91};
         t.Score.InsertRest(32, &codes, 0);
     }},
    {"RecordNote", ukNoteEntry,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, 0, Pick(r, 0, 1), Pick(r, 0, 1), 0);
         std::vector<int> codes;
         if (Pick(r, 0, 3) == 0) codes.push_back(45 + Pick(r, 0, 1));
         t.Score.RecordNote(static_cast<uint16_t>(Pick(r, 0, 3)), static_cast<uint16_t>(Pick(r, 0, 15) * 32), 4,
                            Pick(r, 0, 6), Pick(r, 16, 600), &codes, 80, 0);
     }},
    {"RecordRest", ukRestEntry,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, 0, Pick(r, 0, 1), Pick(r, 0, 1), 0);
         std::vector<int> codes;
         t.Score.RecordRest(static_cast<uint16_t>(Pick(r, 0, 3)), static_cast<uint16_t>(Pick(r, 0, 15) * 32),
                            Pick(r, 16, 600), &codes);
     }},
    {"A recording run of three keys", ukNoteEntry,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, 0, 0, 0, 0);
         t.Score.RecordingStep = nullptr;
         t.View.FRecording = true;
         std::vector<int> codes;
         for (int k = 0; k < 3; ++k)
             t.Score.RecordNote(static_cast<uint16_t>(Pick(r, 0, 3)), static_cast<uint16_t>(Pick(r, 0, 15) * 32), 4,
                                Pick(r, 0, 6), Pick(r, 16, 300), &codes, 80, 0);
         t.View.FRecording = false;
     }},
    {"InsertBend", 3,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.InsertBend(119, static_cast<uint8_t>(Pick(r, 0, 5)), static_cast<uint16_t>(Pick(r, 0, 200)));
     }},
    {"InsertMark", 3,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, Pick(r, 0, 3), Pick(r, 0, 1), Pick(r, 0, 1), Pick(r, 0, 7) * 64);
         static const uint8_t kinds[] = {110, 116, 40, 41, 122};
         const uint8_t kind = kinds[Pick(r, 0, 4)];
         t.View.FPointerBarline = kind == 41 ? Pick(r, -1, 3) : -1;
         t.Score.InsertMark(kind, static_cast<uint8_t>(Pick(r, 0, 2)), 0, 0, 0, 2);
     }},
    {"InsertMark of a Symbols palette mark", 3,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         static const uint8_t kinds[] = {169, 110, 111, 112, 113, 114, 115, 116, 117, 118, 120,
                                         121, 122, 123, 124, 125, 130, 133, 170, 172, 173};
         const uint8_t kind = kinds[Pick(r, 0, 20)];
         t.Score.InsertMark(kind, static_cast<uint8_t>(kind == 110 ? 50 + Pick(r, 0, 1) : Pick(r, 0, 8)),
                            static_cast<uint16_t>(Pick(r, 0, 1) * 128), static_cast<uint8_t>(Pick(r, 0, 2)),
                            static_cast<int16_t>(Pick(r, -200, 0)), static_cast<uint8_t>(Pick(r, 0, 2)));
     }},
    {"InsertMark of a Notes palette mark", 3,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         static const uint8_t kinds[] = {1, 2, 117, 131, 132, 141, 142, 143, 149};
         const uint8_t kind = kinds[Pick(r, 0, 8)];
         // An accolade's value is its kind (255 none) and its word the staves it spans less one.
         const int value = kind == 1 ? (Pick(r, 0, 3) == 3 ? 255 : Pick(r, 0, 2))
             : kind == 2             ? Pick(r, 1, 15)
                                     : Pick(r, 0, 3);
         t.Score.InsertMark(kind, static_cast<uint8_t>(value), static_cast<uint16_t>(Pick(r, 0, 3)), 0,
                            static_cast<int16_t>(Pick(r, -200, 0)), 2);
     }},
    {"InsertUserSymbol of a user symbols palette symbol", 8,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         // A drawing of one line; names repeat, so a known definition is used again.
         std::unique_ptr<TCvItem> line(CvEditor::CreateItem(ikLine, nullptr));
         line->PutI16(LineBlock::X2, static_cast<int16_t>(Pick(r, 0, 400)));
         t.Score.InsertUserSymbol("symbol" + std::to_string(Pick(r, 0, 2)), {line.get()},
                                  static_cast<uint16_t>(Pick(r, 1, 400)), static_cast<uint16_t>(Pick(r, 1, 200)),
                                  static_cast<int16_t>(Pick(r, -240, 0)));
     }},
    {"InsertKeySignature of a user key", 3,
     [](TUndoScore& t, TRandom& r) {
         RandomCursor(t, r);
         t.Score.ToneModify = Pick(r, 0, 1) != 0;
         uint16_t table[7];
         for (uint16_t& entry : table)
             entry = static_cast<uint16_t>(Pick(r, 0, 5) | Pick(r, 0, 6) << 8 | Pick(r, 3, 6) << 12);
         t.Score.InsertKeySignature(20, table, static_cast<uint8_t>(Pick(r, 0, 1)));
     }},
    {"InsertColumnMark of a structure mark", 3,
     [](TUndoScore& t, TRandom& r) {
         static const uint8_t kinds[] = {154, 155, 157, 159};
         t.Cursor(0, 0, Pick(r, 0, 3), 0, 0, 0);
         t.Score.InsertColumnMark(kinds[Pick(r, 0, 3)], 0, 0, 0, static_cast<int16_t>(Pick(r, -300, 0)), "");
     }},
});

TEST(UndoProperty, EachOperationRecordsOneStepOfItsKind)
{
    for (const TOperation& op : Operations()) {
        SCOPED_TRACE(op.Name);
        TUndoScore t;
        AddPieceAndPart(t);
        TRandom random(7);
        t.Score.BeginRedoStep(op.Kind, "");
        op.Run(t, random);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, op.Kind);
        EXPECT_GT(t.Score.GetUndoStep(0)->SnapshotCount + t.Score.GetUndoStep(0)->LayoutCount, 0);
        EXPECT_FALSE(t.Score.CanRedo());
    }
}

// What an undo or a redo leaves: the bytes, and the view style, text entry
// (kind of the item, caret and selection), the list lengths and the cursor.
struct TState {
    TBytes Bytes;
    std::vector<int> View;
};

TState StateOf(TUndoScore& t)
{
    const TCvWindow& v = t.View;
    const PCvCalcItem text = t.View.TextElement();
    std::vector<int> view = {t.Score.ViewStyle(),    text ? text->Item->Kind() : -1,
                             t.Score.GetUndoCount(), t.Score.GetRedoCount(),
                             v.FCursorPage,          v.FCursorPiece,
                             v.FCursorPart,          v.FCursorMeasure,
                             v.FCursorStaff,         v.FCursorVoice,
                             v.FCursorTime};
    if (text)
        for (int value : {v.FCaretChar, v.FCaretLine, v.FTextSelStartChar, v.FTextSelStartLine, v.FTextSelEndChar,
                          v.FTextSelEndLine})
            view.push_back(value);
    return {t.Saved(), view};
}

// One seed: random rows, then undo, redo, undo, redo, each step checked; half
// the seeds edit in the part view (every part laid out first), some keep
// MaxUndo 4, some go back part of the way, edit again and undo everything.
// False when the rows recorded nothing.
bool RunSeed(unsigned Seed, const std::vector<std::string>* Names = nullptr)
{
    size_t named = 0;
    TRandom random(Seed);
    TUndoScore t;
    if (Seed % 2 == 0) AddPieceAndPart(t);
    const bool partView = Seed / 2 % 2 == 1;
    if (partView) t.LayEveryPartInThePartView();
    const bool trimmed = Seed % 5 == 0;
    if (trimmed) t.Score.MaxUndo = 4;
    const TBytes before = t.Saved();
    std::string done;
    bool unrecorded = false;
    // The bytes before the step of each entry of the undo list; unknown for
    // the later steps of a row that records several (lyric entry moving on
    // to the next syllable, then typing into it).
    std::vector<std::optional<TBytes>> chain;
    auto edit = [&](int Count) {
        for (int k = 0; k < Count; ++k) {
            const TOperation* picked = &Operations()[Pick(random, 0, static_cast<int>(Operations().size()) - 1)];
            if (Names) {
                // A fixed sequence: the row by name, the draws as the run made them.
                if (named >= Names->size()) {
                    ADD_FAILURE() << "seed " << Seed << ": the sequence has no row " << named;
                    return;
                }
                const std::string& name = (*Names)[named++];
                const auto it = std::find_if(Operations().begin(), Operations().end(),
                                             [&](const TOperation& o) { return name == o.Name; });
                if (it == Operations().end()) {
                    ADD_FAILURE() << "no row " << name;
                    return;
                }
                picked = &*it;
            }
            const TOperation& op = *picked;
            done += std::string(op.Name) + "; ";
            TBytes bytes = t.Saved();
            const int count = t.Score.GetUndoCount();
            const TCvUndoStep* newest = count > 0 ? t.Score.GetUndoStep(count - 1) : nullptr;
            op.Run(t, random);
            const int now = t.Score.GetUndoCount();
            // The steps after the newest one before (all, when trimming took it).
            int added = now;
            for (int i = now - 1; i >= 0; --i)
                if (t.Score.GetUndoStep(i) == newest) {
                    added = now - 1 - i;
                    break;
                }
            if (added == 0) {
                // A change that records no step on purpose (a rest's hidden
                // bit at the cursor): the undos keep it, so the states before
                // are not met again.
                if (t.Saved() != bytes) {
                    unrecorded = true;
                    for (std::optional<TBytes>& known : chain) known.reset();
                }
                continue;
            }
            chain.push_back(std::move(bytes));
            chain.resize(chain.size() + static_cast<size_t>(added - 1));
            while (static_cast<int>(chain.size()) > now) chain.erase(chain.begin());
        }
    };
    edit(trimmed ? Pick(random, 4, 8) : Pick(random, 1, 6));
    SCOPED_TRACE(testing::Message() << "seed " << Seed << (partView ? " (part view)" : "") << ": " << done);
    const int steps = t.Score.GetUndoCount();
    EXPECT_EQ(static_cast<int>(chain.size()), steps);
    if (steps == 0) {
        // Operations that found nothing to do record nothing and change nothing.
        if (!unrecorded) EXPECT_EQ(t.Saved(), before);
        return false;
    }
    if (steps != static_cast<int>(chain.size())) return true;
    const TBytes after = t.Saved();
    // Equal to the bytes expected where they are known.
    auto fits = [](const TBytes& Bytes, const std::optional<TBytes>& Expected) {
        return !Expected || Bytes == *Expected;
    };
    std::vector<TState> undone[2], redone[2];
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        for (int k = 0; k < steps; ++k) {
            t.Score.Undo(1);
            undone[round].push_back(StateOf(t));
            EXPECT_EQ(t.Score.GetUndoCount(), steps - k - 1);
            EXPECT_EQ(t.Score.GetRedoCount(), k + 1);
            EXPECT_TRUE(fits(undone[round].back().Bytes, chain[static_cast<size_t>(steps - 1 - k)])) << "undo " << k;
        }
        for (int k = 0; k < steps; ++k) {
            t.Score.Redo(1);
            redone[round].push_back(StateOf(t));
            EXPECT_EQ(t.Score.GetUndoCount(), k + 1);
            EXPECT_EQ(t.Score.GetRedoCount(), steps - k - 1);
            const std::optional<TBytes>& expected = k + 1 < steps ? chain[static_cast<size_t>(k + 1)] : after;
            EXPECT_TRUE(fits(redone[round].back().Bytes, expected)) << "redo " << k;
        }
    }
    for (int k = 0; k < steps; ++k) {
        EXPECT_EQ(undone[0][k].View, undone[1][k].View) << "undo " << k;
        EXPECT_EQ(redone[0][k].View, redone[1][k].View) << "redo " << k;
    }
    if (Seed % 3 == 0) {
        // Part of the way back, new edits, then back to the start.
        const int back = Pick(random, 1, steps);
        for (int k = 0; k < back; ++k) {
            t.Score.Undo(1);
            chain.pop_back();
        }
        const std::string first = done;
        edit(Pick(random, 1, 3));
        SCOPED_TRACE(testing::Message() << "back " << back << ", then " << done.substr(first.size()));
        const int all = t.Score.GetUndoCount();
        EXPECT_EQ(static_cast<int>(chain.size()), all);
        if (all != static_cast<int>(chain.size())) return true;
        for (int k = 0; k < all; ++k) {
            t.Score.Undo(1);
            EXPECT_TRUE(fits(t.Saved(), chain[static_cast<size_t>(all - 1 - k)])) << "undo " << k;
        }
    }
    return true;
}

TEST(UndoProperty, UndoingAndRedoingRandomEditsGivesBackTheBytes)
{
    // CV_TEST_ROUNDS=17 makes a long run of some 5,000 seeds.
    // CV_TEST_SEED=N replays seed N alone.
    if (const unsigned one = CvTest::Seed()) {
        RunSeed(one);
        return;
    }
    const unsigned Seeds = static_cast<unsigned>(CvTest::Rounds(300));
    unsigned recorded = 0;
    for (unsigned seed = 1; seed <= Seeds; ++seed)
        if (RunSeed(seed)) ++recorded;
    EXPECT_GT(recorded, Seeds * 3 / 4);
}

// Runs of the long property run that changed the score: each seed's rows by
// name, with the draws the run made, so that new rows leave them as they were.
TEST(UndoProperty, SequencesOfLongRunsGiveBackTheBytes)
{
    const struct {
        unsigned Seed;
        std::vector<std::string> Rows;
    } cases[] = {
        // A string bend keyed to a staff that moves to another part.
        {870,
         {"InsertBend", "MoveStaffToPart", "AddLine", "InsertMark of a Notes palette mark", "SetPointStyles",
          "ResizeSelection larger at the cursor", "SetLineWidth", "SetChordFrame", "ChangeSettings of a part"}},
        // Typing into a text entered by a click: entering measures the text,
        // which its undo record and the replay's re-entry must not keep.
        {1705,
         {"DeleteMIDIEvents", "EraseItem", "Handle edit of a page object's box", "SetObjectsPage",
          "ApplyFlajoletProperties", "AddLyric", "Typing into a text and leaving it", "MovePartToPiece"}},
        {2508,
         {"InsertColumnMark of a structure mark", "SetMIDIEventData", "ResizeSelection larger at the cursor",
          "SetTextRotation of the Design palette", "SetTextFont", "Typing into a text and leaving it",
          "Lyric lane: Backspace"}},
        // The part view shows another part after the undo: laying out its
        // copied texts must leave their size words as they were.
        {3190,
         {"MovePart", "InsertBend", "InsertPiece with a section copied in", "Handle edit of a staff group's barline",
          "MoveStaff"}},
        // A new scale rescales the offsets of the texts beside the systems:
        // its undo gives them back as they were.
        {3507,
         {"Lyric lane: a space splits a syllable", "SetPerformanceValues velocity", "AddVoiceText", "SetMeasureUnion",
          "ChangeScoreProperties"}},
        {5657,
         {"AddVoiceText", "ApplySelectionMove re-anchoring", "ChangeScoreProperties", "Handle edit of a volta",
          "Lyric lane: font colour of the selected syllables", "Handle edit of a slur"}},
        // Deleting a time signature re-bars the measures into new objects:
        // the step keeps their places' states from before the deletion.
        {7705,
         {"DeleteMIDIEvents", "RecordNote", "SetMIDIEventData", "ChangeSettings of a staff", "DeleteSelection",
          "ResizeSelection larger at the cursor", "MovePiece", "SetEmptyStaffs"}},
        // A note recorded into a measure on a page before the cursor's is laid out:
        // its tie gets its shape as it does after the redo.
        {9220,
         {"SetPageBreak", "InsertVoice", "SetTextSize", "InsertPiece with a section copied in", "Lyric lane: Delete",
          "RecordNote"}},
        // Hiding the rests at the cursor records no step: the undos before keep them hidden.
        {2030,
         {"InsertChordNotes", "SetStaffLeftOffset", "PasteSectionFromClipboard of the copied piece",
          "Typing, Enter, Backspace, Delete and pasting in a text", "ToggleHidden"}},
        // A musical insertion's measure and a staff inserted into a part
        // the part view does not show: each measure has one staff-voice byte
        // per staff at once, as a replay of the measures makes them.
        {7086,
         {"AddMusicalInsertion", "MovePartToPiece", "SplitNotePairs join", "SetStaffLeftOffset",
          "Handle edit of mark 149", "SetDoleOffset"}},
        {11931,
         {"ResizeSelection larger of hairpins", "PasteSectionFromClipboard of the copied piece", "InsertStaff",
          "StepTabFret on the tablature staff", "ApplyChordSymbolTokens", "ResizeSelection larger of hairpins"}},
        // A staff inserted into a musical insertion and undone: its byte goes
        // with it, so the insertion's redo gives back its measure's one byte.
        {5858,
         {"Handle edit of a volta", "ApplyItemAction", "SetStaffTopOffset", "AddMusicalInsertion", "InsertStaff",
          "SetMIDIEventData"}},
        // A note entered at a cursor whose page the fixture left behind: the
        // cursor's page follows the cursor, as the view's setters keep it.
        {10541,
         {"ApplyTempoMark", "Typing into a text and leaving it", "ApplyMeasureProperties",
          "InsertUserSymbol of a user symbols palette symbol", "InsertNote", "DeleteVoice"}},
        // A part inserted into a musical insertion, whose layout does not
        // reach it: its first measure, made before its staff, has the staff's
        // byte at once, as the redo's replay of the part makes it.
        {5360,
         {"AddMusicalInsertion", "AddOleObject", "ApplyMeasureProperties", "SetChordSymbol", "InsertVoice",
          "InsertPart"}},
        // A pedal entered, then its voice deleted: the pedal stays with the staff.
        {872, {"InsertMark of a Symbols palette mark", "DeleteVoice of a voice with dynamics or pedals"}},
        // In the part view an object put on another page while selected,
        // then deleted with the selection.
        {11, {"SetObjectsPage of one selected object", "DeleteSelection"}},
        // A step that re-bars before a column it recorded: the column made in
        // the middle moves that one on, and the redo names it by its new place.
        {2324,
         {"InsertColumnMark time signature over a begin repeat at 0",
          "InsertColumnMark time signature over a begin repeat at 0", "ApplyVorschlagProperties"}},
        // A begin repeat past the last measure makes a column, the re-barring
        // in the same step takes it away again: the undo makes none.
        {5474,
         {"MoveVoice of the voice with its items", "AddArc", "DeletePiece",
          "InsertColumnMark time signature over a begin repeat at 0"}},
        // In the part view a time signature enters every part: its undo,
        // replayed from the records the redo wrote, shows the part the step
        // was made in, not the part of its last record.
        {10050,
         {"InsertColumnMark time signature", "Handle edit of a volta", "BringSelectionToFront", "RemoveChord",
          "SetTextColor", "InsertColumnMark time signature", "Handle edit of a lyric box"}},
        // A syllable turned by the Design palette, then left by lyric entry:
        // turning forgets its whole measured size, so leaving changes nothing
        // its step does not take back.
        {14835,
         {"SetTextRotation of the Design palette", "InsertColumnMark of a structure mark",
          "PasteFromClipboard of measures copied from every part", "InsertKeySignature of a user key",
          "InsertKeySignature of a user key", "InsertKeySignature of a user key",
          "Lyric entry moving on to the next syllable"}},
        // Undos in the part view show one part, then the other: the part not shown keeps no placement.
        {14934,
         {"InsertMark of a hairpin drawn by a drag", "PasteFromClipboard of copied notes", "NudgeSelectionVertically",
          "ApplySelectionMove re-anchoring", "AddMusicalInsertion", "StepTabFret on the tablature staff",
          "SetBrushColor", "Handle edit of an arc"}},
        // In the part view the staff above a slur's note goes to another part:
        // the slur's end moves up with its note, so laying out the old part
        // later changes nothing the steps do not take back.
        {16590,
         {"LyricAtNextNote and LyricAtPreviousNote", "DeleteMeasures",
          "PasteFromClipboard of measures copied from every part", "Typing into a text and leaving it",
          "MoveStaffToPart", "ApplyMeasureProperties", "Handle edit of a slur", "InsertMark",
          "ApplyVorschlagProperties"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Seed);
        EXPECT_TRUE(RunSeed(c.Seed, &c.Rows));
    }
}

} // namespace
