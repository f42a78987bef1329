#include "score/exchange/MidiImport.h"

#include "platform/ScreenCanvas.h"
#include "platform/Text.h"
#include "score/exchange/ImportLimits.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/TimbreNames.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <set>
#include <vector>

using namespace CvMidiImport;

namespace {

enum : uint8_t { TrebleClef = 1, BassClef = 2, HighTrebleClef = 4, PercussionClef = 15 };
constexpr uint8_t MaxPianoProgram = 7;
constexpr int MiddleC = 35; // the pitch index of key 60
constexpr int16_t TempoLevel = -128;
constexpr size_t LyricFontSizeAt = 8;
constexpr uint8_t TrackNameSize = 10;
constexpr const char* TrackNameFont = "Arial";

bool IsLyricKind(uint8_t Kind) { return HasFamily(Kind, kfLyric); }

// The first piece's column, made when missing; nil when the piece takes no more columns.
TCvColumn* FirstPieceColumn(TCvScore& Score, int Index)
{
    TCvPiece* piece = Score.GetPiece(0);
    return piece ? piece->NeedColumn(Index) : nullptr;
}

int16_t PageUnits(int V) { return static_cast<int16_t>(std::clamp(V, INT16_MIN, INT16_MAX)); }

// The vertical offset of a syllable's first lyric line and the step to the
// next line: two staff spaces.
constexpr int SyllableLineLevel = 256;
constexpr int SyllableLineStep = 128;
constexpr size_t MostStackedLines = 100;

bool WordCharacter(char C)
{
    const auto c = static_cast<unsigned char>(C);
    return c >= 0x80 || std::isalnum(c);
}

// The whole words the names begin with alike ("Piano" of "Piano RH" and
// "Piano LH"), without the spaces and signs after them; names left empty
// take no part.
std::string CommonWords(const std::vector<std::string>& Names)
{
    std::string common;
    bool first = true;
    for (const std::string& name : Names) {
        if (name.empty()) continue;
        if (first) {
            common = name;
            first = false;
            continue;
        }
        size_t n = 0;
        while (n < common.size() && n < name.size() && common[n] == name[n]) ++n;
        while (n > 0 &&
               ((n < common.size() && WordCharacter(common[n])) || (n < name.size() && WordCharacter(name[n]))))
            --n;
        while (n > 0 && !WordCharacter(common[n - 1])) --n;
        common.resize(n);
    }
    return common;
}

// A syllable is one word: a text with a space inside it is a text of the file.
bool OneWord(const TCvItem& Lyric)
{
    const auto& lines = static_cast<const TCvLyric&>(Lyric).Lines();
    return lines.empty() || lines[0].find_first_of(" \t\r\n") == std::string::npos;
}

// Lyrics at one time of a measure take a line each: the syllables first, so
// that the lyric line goes on, and the texts of the file below them.
void StackLyricsAtOneTime(TCvImportEvents& List)
{
    std::map<int32_t, std::vector<TCvItem*>> atTime;
    for (const auto& event : List)
        if (event->Item->Kind() == ikLyric) atTime[event->Time].push_back(event->Item.get());
    for (auto& [time, lyrics] : atTime) {
        std::stable_partition(lyrics.begin(), lyrics.end(), [](const TCvItem* L) { return OneWord(*L); });
        for (size_t k = 1; k < lyrics.size(); ++k) {
            const int line = static_cast<int>(std::min(k, MostStackedLines));
            lyrics[k]->PutU8(LyricBlock::Line, static_cast<uint8_t>(line));
            lyrics[k]->PutI16(LyricBlock::OffsetY, static_cast<int16_t>(SyllableLineLevel + line * SyllableLineStep));
        }
    }
}

} // namespace

int64_t CvMidiImport::RoundHalfEven(int64_t A, int64_t B)
{
    int64_t q = A / B;
    const int64_t twice = 2 * (A % B);
    if (twice > B || (twice == B && (q & 1))) ++q;
    return q;
}

void TCvMidiImport::JoinKeyboardTracks()
{
    if (FFormat != 1 || FScore.OneStaff) return;
    auto keyboard = [](const TCvImportPart& Lists) {
        return Lists.Part && !Lists.Tracks.empty() && Lists.Part->Channel() != DrumChannel &&
            Lists.Part->Instrument() <= MaxPianoProgram;
    };
    for (auto& into : FParts) {
        if (!keyboard(*into)) continue;
        std::vector<std::string> names{into->Part->Name()};
        for (auto& from : FParts) {
            if (from == into || !keyboard(*from) || from->Part->Channel() != into->Part->Channel() ||
                from->Part->Index < into->Part->Index ||
                into->Tracks.size() + from->Tracks.size() > static_cast<size_t>(MaxTrackStaves))
                continue;
            // The part made later gives its lists to the first; left empty, it leaves the piece.
            for (auto& event : from->Finished)
                if (event->Item->Kind() == ikKeySignature)
                    InsertKey(*into, std::move(event));
                else
                    into->Finished.push_back(std::move(event));
            from->Finished.clear();
            for (auto& event : from->Open) into->Open.push_back(std::move(event));
            from->Open.clear();
            into->Tracks.insert(into->Tracks.end(), from->Tracks.begin(), from->Tracks.end());
            std::sort(into->Tracks.begin(), into->Tracks.end());
            from->Tracks.clear();
            into->LowNotes = into->LowNotes || from->LowNotes;
            names.push_back(from->Part->Name());
        }
        // The part is named for all its tracks: by the words their names
        // share, else by its instrument.
        if (names.size() < 2) continue;
        std::string name = CommonWords(names);
        if (name.empty() && std::any_of(names.begin(), names.end(), [](const auto& N) { return !N.empty(); }))
            name = Text::Utf8ToAnsi(CvTypes::TimbreName(into->Part->Instrument()));
        into->Part->SetName(name);
    }
}

void TCvMidiImport::ApplyConductorKeys()
{
    // A key signature of a track without notes holds for every part but the drums'.
    for (const auto& lists : FParts) {
        if (!lists->Part || lists->Part->Channel() == DrumChannel) continue;
        if (std::none_of(lists->Finished.begin(), lists->Finished.end(),
                         [](const auto& e) { return e->Item->Kind() == ikNote; }))
            continue;
        for (const auto& key : FConductorKeys) {
            auto copy = std::make_unique<TCvImportEvent>();
            copy->Time = key->Time;
            auto mark = std::make_unique<TCvMark>(nullptr);
            mark->SetKind(ikKeySignature);
            mark->Assign(*key->Item);
            copy->Item = std::move(mark);
            InsertKey(*lists, std::move(copy));
        }
    }
    FConductorKeys.clear();
}

void TCvMidiImport::BuildScore()
{
    JoinKeyboardTracks();
    ApplyConductorKeys();
    // Every part a score builds fills the measures of the whole piece, up to
    // the measure of the last event's end.
    int64_t parts = 0, end = 0;
    for (const auto& lists : FParts) {
        if (lists->Finished.empty()) continue;
        ++parts;
        for (const auto& event : lists->Finished) end = std::max<int64_t>(end, int64_t{event->Time} + event->Length);
    }
    int measure = MaxMeasures - 1, offset = 0;
    if (FSignatures.Count() > 0)
        FSignatures.Locate(static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX)), measure, offset);
    CvExchange::CheckPartMeasures(parts, std::max(measure + 1, FSignatures.Count()), CvExchange::ifMidi);
    WriteColumnMarks();
    // The parts entered the piece in the order their lists were made.
    int64_t built = 0;
    for (auto lists = FParts.rbegin(); lists != FParts.rend(); ++lists) {
        BuildPart(**lists);
        Progress(FFileSize + FFileSize * ++built / static_cast<int64_t>(FParts.size()));
    }
    AlignTrackNames();
    const TCvPage& page = *FScore.Page();
    const int x = 4 * page.PixelWidth() - 36;
    const int y = 8 * (page.PixelHeight() - page.PixelBottomMargin()) - 96;
    FScore.AddPageMark(0, 1, 0, PageUnits(x), PageUnits(y), TrackNameFont, 8, 0, 0, 0);
    if (FPiece->PartCount() == 0) AddEmptyPart();
}

// A file without notes gives one empty part, as a new score has, so that the
// score can be written and read again. It is made here: the score's own
// insertion needs a view, which an import may not have.
void TCvMidiImport::AddEmptyPart()
{
    TCvPart* part = FPiece->AddPart();
    part->Block()[TCvPart::TSettings::Channel] = static_cast<uint8_t>(FPiece->FindFreeChannel());
    const int measures = std::max(FPiece->ColumnCount(), 1);
    for (int i = 0; i < measures; ++i) {
        auto* measure = new TCvMeasure(part);
        if (i == 0) {
            CvEditor::CreateItem(ikKeySignature, measure);
            CvEditor::CreateItem(ikClef, measure)->PutU8(MarkBlock::Value, TrebleClef);
        }
    }
    part->AddStaff()->AddVoice();
    const std::vector<int> lastMeasures = CvRhythm::LastMeasuresOfStaves(*part);
    for (int i = 0; i < measures; ++i) {
        TCvMeasure* measure = part->GetMeasure(i);
        measure->StaffVoices.resize(1, 0);
        CvRhythm::FillWithRests(*measure, FSignatures.Length(i), lastMeasures);
    }
    FScore.DoItemChangedSafe(part, nullptr);
    if (FScore.OnGetInstrument) FScore.OnGetInstrument(&FScore, part);
}

void TCvMidiImport::WriteColumnMarks()
{
    if (TCvColumn* column = FirstPieceColumn(FScore, 0))
        CvEditor::CreateItem(ikMeasureNumber, column)->PutU16(MarkBlock::Length, 1);
    for (int i = 0; i < FSignatures.Count(); ++i) {
        if (i > 0 && FSignatures.Word(i) == FSignatures.Word(i - 1)) continue;
        TCvColumn* column = FirstPieceColumn(FScore, i);
        if (!column) break;
        CvEditor::CreateItem(ikTimeSignature, column)->PutU16(MarkBlock::Length, FSignatures.Word(i));
        CvEditor::CreateItem(ikSlantedBars, column);
    }
    const int quantum = std::max<int>(FScore.Quantize, 1);
    for (auto& event : FTempi) {
        const int64_t t = quantum * RoundHalfEven(std::max(event->Time, 0), quantum);
        int measure, offset;
        if (!FSignatures.Locate(static_cast<int32_t>(std::min<int64_t>(t, INT32_MAX)), measure, offset)) continue;
        TCvColumn* column = FirstPieceColumn(FScore, measure);
        if (!column) continue;
        const uint16_t tempo = event->Item->GetU16(MarkBlock::Length);
        // The tempo at the start is the piece's.
        if (measure == 0 && offset == 0) FPiece->SetTempo(static_cast<int16_t>(std::min<int>(tempo, INT16_MAX)));
        const auto same = std::find_if(column->Items().begin(), column->Items().end(), [&](const TCvItem* item) {
            return item->Kind() == ikTempo && item->GetU16(MarkBlock::Position) == offset;
        });
        if (same != column->Items().end()) {
            (*same)->PutU16(MarkBlock::Length, tempo);
            continue;
        }
        TCvItem* mark = CvEditor::CreateItem(ikTempo, column);
        mark->Assign(*event->Item);
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(offset));
        mark->PutI16(MarkBlock::OffsetY, TempoLevel);
    }
    FTempi.clear();
}

void TCvMidiImport::BuildPart(TCvImportPart& Lists)
{
    TCvPart* part = FPart = Lists.Part;
    auto* first = new TCvMeasure(part);
    CvEditor::CreateItem(ikKeySignature, first);
    const int trackStaves = AssignTrackStaves(Lists);
    const bool twoStaves =
        trackStaves == 0 && !FScore.OneStaff && part->Instrument() <= MaxPianoProgram && Lists.LowNotes;
    const int staves = trackStaves ? trackStaves : twoStaves ? 2 : 1;
    if (staves > 1)
        CvEditor::CreateItem(ikAccolade, first);
    else
        Lists.LowNotes = false;
    // A track's staff takes the bass clef when its notes lie below middle C on the whole.
    std::vector<int64_t> pitchSums(static_cast<size_t>(staves)), noteCounts(static_cast<size_t>(staves));
    for (const auto& event : Lists.Finished)
        if (event->Staff >= 0 && event->Item->Kind() == ikNote) {
            pitchSums[static_cast<size_t>(event->Staff)] += CvRhythm::Diatonic(*event->Item);
            ++noteCounts[static_cast<size_t>(event->Staff)];
        }
    for (int s = 0; s < staves; ++s) {
        const size_t k = static_cast<size_t>(s);
        const bool bass = trackStaves ? noteCounts[k] > 0 && pitchSums[k] < int64_t{MiddleC} * noteCounts[k]
                                      : s > 0 && part->Instrument() <= MaxPianoProgram;
        TCvItem* clef = CvEditor::CreateItem(ikClef, first);
        clef->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(s * 16));
        clef->PutU8(MarkBlock::Value, part->Channel() == DrumChannel ? PercussionClef : bass ? BassClef : TrebleClef);
        part->AddStaff()->AddVoice();
    }
    if (Lists.Finished.empty()) {
        Lists.Part = nullptr;
        Lists.Open.clear();
        FPart = nullptr;
        delete part;
        return;
    }
    DistributeEvents(Lists, trackStaves > 0);
    Lists.Open.clear(); // notes without a note-off
    FinishMeasures();
    if (FScore.AutoClefs && part->Channel() != DrumChannel && part->StaffCount() == 1) PlaceClefChanges();
    if (part->Channel() == UnknownChannel) part->Block()[TCvPart::TSettings::Channel] = 0;
    FScore.DoItemChangedSafe(part, nullptr);
    AddTrackName();
    if (FScore.OnGetInstrument) FScore.OnGetInstrument(&FScore, part);
}

int TCvMidiImport::AssignTrackStaves(TCvImportPart& Lists) const
{
    // Keyboard parts only: the hands of a piano; other instruments' tracks on
    // one channel share their staff's voices.
    if (FFormat != 1 || FScore.OneStaff || Lists.Tracks.size() < 2 || Lists.Part->Channel() == DrumChannel ||
        Lists.Part->Instrument() > MaxPianoProgram)
        return 0;
    for (const auto& event : Lists.Finished) {
        if (event->Item->Kind() != ikNote) continue;
        const auto at = std::find(Lists.Tracks.begin(), Lists.Tracks.end(), event->Track);
        event->Staff = static_cast<int8_t>(std::min<long>(at - Lists.Tracks.begin(), MaxTrackStaves - 1));
    }
    return std::min<int>(static_cast<int>(Lists.Tracks.size()), MaxTrackStaves);
}

TCvImportEvents& TCvMidiImport::MeasureList(int Index)
{
    if (static_cast<int>(FMeasureLists.size()) <= Index) FMeasureLists.resize(static_cast<size_t>(Index) + 1);
    return FMeasureLists[static_cast<size_t>(Index)];
}

TCvMeasure* TCvMidiImport::NeedMeasure(int Index) { return Index < MaxMeasures ? FPart->NeedMeasure(Index) : nullptr; }

void TCvMidiImport::DistributeEvents(TCvImportPart& Lists, bool TrackStaves)
{
    FMeasureLists.clear();
    FKeyInForce = nullptr;
    FPlacedKeys.clear();
    FPlaced.clear();
    std::set<int32_t> keyTimes; // tracks that share a part may each give its key
    for (auto& event : Lists.Finished) {
        if (event->Item->Kind() == ikKeySignature && !keyTimes.insert(event->Time).second) continue;
        int measure, offset;
        if (!FSignatures.Locate(event->Time, measure, offset)) {
            // Past the measures an import fills: counted, and told.
            if (event->Item && event->Item->Kind() == ikNote) ++FNotesLeftOut;
            continue;
        }
        TCvItem& item = *event->Item;
        if (IsLyricKind(item.Kind()))
            item.PutU16(LyricBlock::Position, static_cast<uint16_t>(offset));
        else {
            item.PutU16(NoteBlock::Position, static_cast<uint16_t>(offset));
            item.PutU16(NoteBlock::Length, event->Length);
        }
        event->Time = offset;
        MeasureList(measure).push_back(std::move(event));
    }
    Lists.Finished.clear();

    // Every note goes through one quantising pass: by its track's staff when
    // the tracks gave the staves (a part of several tracks may still split by
    // pitch, as the drums or a format-2 file do), else by its pitch.
    const bool twoStaves = !TrackStaves && FPart->StaffCount() > 1;
    for (size_t i = 0; i < FMeasureLists.size(); ++i) {
        const int index = static_cast<int>(i);
        if (TrackStaves) {
            for (int s = 0; s < FPart->StaffCount(); ++s) QuantizeMeasure(index, sfTrackStaff, s);
        } else if (twoStaves) {
            QuantizeMeasure(index, sfUpper, 0);
            QuantizeMeasure(index, sfLower, 1);
        } else
            QuantizeMeasure(index, sfAll, 0);
        TCvImportEvents list = std::move(FMeasureLists[i]);
        StackLyricsAtOneTime(list);
        // Quantising made the measure's tuplet marks; placing its notes adds none.
        FTuplets.clear();
        if (const TCvMeasure* measure = FPart->GetMeasure(index))
            for (TCvItem* item : measure->Items())
                if (item->Kind() == ikTuplet) FTuplets.push_back(item);
        for (auto& event : list) {
            TCvMeasure* measure = NeedMeasure(index);
            if (!measure) break;
            const uint8_t kind = event->Item->Kind();
            if (kind == ikNote)
                PlaceNote(*event, index);
            else if (IsLyricKind(kind))
                PlaceLyric(*event, measure);
            else {
                // A key at the start takes the place of the key every part starts with.
                TCvItem* mark = nullptr;
                if (kind == ikKeySignature && index == 0 && event->Time == 0)
                    for (TCvItem* item : measure->Items())
                        if (item->Kind() == ikKeySignature && item->GetU16(MarkBlock::Position) == 0) mark = item;
                if (!mark) mark = CvEditor::CreateItem(kind, measure);
                mark->Assign(*event->Item);
                FKeyInForce = mark;
            }
        }
    }
    FMeasureLists.clear();
    FPlaced.clear();
    FTuplets.clear();
}

void TCvMidiImport::PlaceLyric(TCvImportEvent& Event, TCvMeasure* Measure)
{
    TCvItem* lyric = Measure->NewUnlistedItem(Event.Item->Kind());
    lyric->Assign(*Event.Item);
    const int index =
        FScore.FindItemInsertIndex(Measure, lyric->GetU8(LyricBlock::VoiceKey), 0, lyric->GetU16(LyricBlock::Position));
    Measure->InsertItem(std::min(index, Measure->ItemCount()), lyric);
}

void TCvMidiImport::FinishMeasures()
{
    for (const auto& [index, key, position] : FChords)
        if (TCvMeasure* measure = FPart->GetMeasure(index)) measure->SortChord(key, position, true);
    FChords.clear();
    // A measure's filling changes no other measure: which measures use a
    // staff is known before the first.
    const std::vector<int> lastMeasures = CvRhythm::LastMeasuresOfStaves(*FPart);
    const TCvItem* key = nullptr;
    for (int i = 0; i < FPart->MeasureCount(); ++i) {
        TCvMeasure* measure = FPart->GetMeasure(i);
        // The layout alters a measure's steps by its last key signature.
        for (const TCvItem* item : measure->Items())
            if (item->Kind() == ikKeySignature) key = item;
        SpellMeasure(*measure, key, i > 0 ? FPart->GetMeasure(i - 1) : nullptr);
        const uint16_t word = FSignatures.Word(i);
        const int denominator = std::max(word & 0xFF, 1);
        std::vector<TCvNote*> notes;
        for (TCvItem* item : measure->Items())
            if (item->Kind() == ikNote) notes.push_back(static_cast<TCvNote*>(item));
        // Joining a note depends on its voice key, position and duration
        // only, and notes alike in these give the same result: among the
        // notes of one voice key and position, each duration is joined once.
        std::vector<int> joined;
        for (size_t k = 0; k < notes.size(); ++k) {
            const TCvNote& note = *notes[k];
            const int duration = CvRhythm::Duration(note);
            if (k == 0 || CvRhythm::Key(note) != CvRhythm::Key(*notes[k - 1]) ||
                CvRhythm::Start(note) != CvRhythm::Start(*notes[k - 1]))
                joined.clear();
            if (std::find(joined.begin(), joined.end(), duration) != joined.end()) continue;
            joined.push_back(duration);
            measure->JoinNote(notes[k], WholeNote / denominator);
        }
        measure->UpdateBeams(0, true);
        CvRhythm::FillWithRests(*measure, FSignatures.Length(i), lastMeasures);
        for (int s = 0; s < FPart->StaffCount(); ++s) {
            const bool used = std::any_of(measure->Items().begin(), measure->Items().end(), [&](const TCvItem* item) {
                return (item->Kind() == ikNote && item->GetU8(NoteBlock::VoiceKey) / 16 == s) ||
                    (item->Kind() == ikPause && item->GetU8(PauseBlock::VoiceKey) == s * 16);
            });
            // An empty staff may hold the whole rest that filling gave it already.
            if (used) continue;
            TCvItem* rest = measure->NewUnlistedItem(ikPause);
            rest->PutU16(PauseBlock::Length, WholeNote);
            rest->PutU16(PauseBlock::Duration, WholeNote);
            rest->PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(s * 16));
            measure->InsertItem(std::min(FScore.FindItemInsertIndex(measure, s * 16, 0, 0), measure->ItemCount()),
                                rest);
        }
    }
}

void TCvMidiImport::PlaceClefChanges()
{
    int state = TrebleClef, written = 0;
    int spanMeasure = 0, spanTime = 0;
    bool firstNote = true;
    auto writeSpan = [&] {
        TCvMeasure* measure = FPart->GetMeasure(spanMeasure);
        if (!measure) return;
        if (spanMeasure == 0 && spanTime == 0) {
            const auto clef = std::find_if(measure->Items().begin(), measure->Items().end(),
                                           [](const TCvItem* item) { return item->Kind() == ikClef; });
            if (clef != measure->Items().end()) (*clef)->PutU8(MarkBlock::Value, static_cast<uint8_t>(state));
        } else {
            TCvItem* clef = measure->NewUnlistedItem(ikClef);
            clef->PutU8(MarkBlock::Value, static_cast<uint8_t>(state));
            clef->PutU16(MarkBlock::Position, static_cast<uint16_t>(spanTime));
            int at = measure->ItemCount();
            for (int k = 0; k < measure->ItemCount(); ++k) {
                const TCvItem* item = measure->GetItem(k);
                const int position = item->Kind() == ikNote ? item->GetU16(NoteBlock::Position)
                    : item->Kind() == ikPause               ? item->GetU16(PauseBlock::Position)
                                                            : -1;
                if (position >= spanTime) {
                    at = k;
                    break;
                }
            }
            measure->InsertItem(at, clef);
        }
        written = state;
    };
    for (int m = 0; m < FPart->MeasureCount(); ++m) {
        const std::vector<TCvItem*> items = FPart->GetMeasure(m)->Items();
        for (const TCvItem* item : items) {
            if (item->Kind() != ikNote) continue;
            const int p = CvRhythm::Diatonic(*item);
            int next = state;
            switch (state) {
            case TrebleClef: next = p > 56 ? HighTrebleClef : p < 35 ? BassClef : state; break;
            case BassClef: next = p > 56 ? HighTrebleClef : p > 42 ? TrebleClef : state; break;
            default: next = p < 35 ? BassClef : p < 42 ? TrebleClef : state; break;
            }
            if (next != state) {
                const int t = item->GetU16(NoteBlock::Position);
                if (!firstNote) {
                    if (m != spanMeasure || (t != spanTime && written != state)) writeSpan();
                    spanMeasure = m;
                    spanTime = t;
                }
                state = next;
            }
            firstNote = false;
        }
    }
    writeSpan();
}

void TCvMidiImport::AddTrackName()
{
    if (!FScore.TrackNames || FPart->Name().empty()) return;
    TCvMeasure* measure = FPart->GetMeasure(0);
    auto* text = static_cast<TCvLyric*>(measure->NewUnlistedItem(ikInstrumentName));
    text->PutU8(LyricFontSizeAt, TrackNameSize);
    text->SetText(TrackNameFont);
    text->Lines().assign(1, Text::AnsiToUtf8(FPart->Name()));
    measure->InsertItem(0, text);
    FTrackNames.push_back(text);
}

void TCvMidiImport::AlignTrackNames()
{
    if (FTrackNames.empty()) return;
    std::unique_ptr<TCanvas> canvas = CreateScreenCanvas();
    int widest = 0;
    for (const TCvLyric* text : FTrackNames) {
        TFont font;
        font.Name = text->Text();
        const int size = text->GetU8(LyricFontSizeAt);
        font.SetSize(8 * (size == 0 ? 8 : size));
        canvas->SetFont(font);
        widest = std::max(widest, canvas->TextWidth(text->Lines().empty() ? std::string() : text->Lines()[0]));
    }
    for (TCvLyric* text : FTrackNames) text->PutI16(LyricBlock::OffsetX, static_cast<int16_t>(-widest));
}
