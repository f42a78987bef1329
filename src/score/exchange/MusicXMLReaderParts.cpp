// The MusicXML reader: the part list and its groups, the parts, and the
// measures with their attributes (divisions, keys, times, clefs, staves).

#include "score/exchange/MusicXMLReader.h"

#include "platform/Bytes.h"
#include "platform/CaseFold.h"
#include "platform/Text.h"
#include "score/exchange/ImportLimits.h"
#include "score/exchange/MusicXMLValues.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreMessages.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cstring>

using namespace CvTypes;

namespace CvExchange {

namespace {

// A part's name in the model's code page: the flat and sharp signs of names
// such as B-flat Trumpet become the letters the code page has ("Bb", "F#").
std::string PartNameText(std::string Name)
{
    static const char* const signs[][2] = {{"\u266d", "b"}, {"\u266f", "#"}};
    for (const auto& sign : signs)
        for (size_t at; (at = Name.find(sign[0])) != std::string::npos;)
            Name.replace(at, std::strlen(sign[0]), sign[1]);
    return Text::Utf8ToAnsi(Name);
}

constexpr int MaxTuningOctave = 11;  // keys 0..127
constexpr int OwnKeyInForce = -1000; // no fifths and mode give it

int ClefKind(const std::string& Sign)
{
    if (SameText(Sign, "G")) return 1;
    if (SameText(Sign, "F")) return 2;
    if (SameText(Sign, "C") || SameText(Sign, "A")) return 3;
    if (SameText(Sign, "TAB")) return 13;
    if (SameText(Sign, "Percussion")) return 14;
    return 1;
}

int AdditiveBeats(const std::string& Text)
{
    int sum = 0;
    size_t from = 0;
    while (true) {
        const size_t plus = Text.find('+', from);
        const int beats = IntOf(Text.substr(from, plus == std::string::npos ? std::string::npos : plus - from), -1);
        if (beats < 0 || beats > 255 || sum > 255) return 4;
        sum += beats;
        if (plus == std::string::npos) return sum;
        from = plus + 1;
    }
}

} // namespace

// Part list and parts ---------------------------------------------------------

void TMusicXMLReader::PartElement(size_t Index, int Name, int Parent, bool& Open)
{
    const TCvTag& Tag = (*Doc)[Index];
    switch (Name) {
    case xnPartList: ReadPartList(Index); break;
    case xnScorePart:
        if (!Is(Parent, xnPartList)) break;
        Open = true;
        Part = NewPart();
        Staff = Part->AddStaff();
        Voice = Staff->AddVoice();
        Bindings[Voice] = -1;
        break;
    case xnId:
        if (Is(Parent, xnScorePart) && Part)
            SetPartId(Part, Tag.Text);
        else if (Is(Parent, xnPart)) {
            Part = FindPart(Tag.Text);
            OpenWedges.clear();
        }
        break;
    case xnPartName:
        if (Is(Parent, xnScorePart) && Part) Part->SetName(PartNameText(Tag.Text));
        break;
    case xnScoreInstrument: Open = Is(Parent, xnScorePart); break;
    case xnMidiInstrument:
        Open = Is(Parent, xnScorePart);
        MidiInstrumentId.clear();
        for (size_t k = Index + 1; Open && Doc->Has(k) && (*Doc)[k].IsAttribute; ++k)
            if (SameText((*Doc)[k].Name, "id")) MidiInstrumentId = Trimmed((*Doc)[k].Text);
        break;
    case xnMidiUnpitched: {
        // The key (1..128) an instrument of the part plays on the percussion channel.
        const int key = IntOf(Tag.Text, 0);
        if (Is(Parent, xnMidiInstrument) && Part && key >= 1 && key <= 128)
            DrumInstrumentKeys[{Part, MidiInstrumentId}] = key - 1;
        break;
    }
    case xnMidiChannel: {
        // Channels 1..16; anything else leaves the part's channel.
        const int channel = IntOf(Tag.Text, 1);
        if (Is(Parent, xnMidiInstrument) && Part && channel >= 1 && channel <= 16)
            Part->Block()[TCvPart::TSettings::Channel] = static_cast<uint8_t>(channel - 1);
        break;
    }
    case xnMidiProgram: {
        const int program = IntOf(Tag.Text, 1);
        if (Is(Parent, xnMidiInstrument) && Part && program >= 1 && program <= 128)
            Part->Block()[TCvPart::TSettings::Instrument] = static_cast<uint8_t>(program - 1);
        break;
    }
    default: break;
    }
}

// What the part list says beside its parts: the names and short names each
// part shows at the systems, and the groups of parts with their signs.
void TMusicXMLReader::ReadPartList(size_t Index)
{
    const int level = (*Doc)[Index].Level;
    TPartGroup* group = nullptr;
    TPartNames* names = nullptr;
    std::string* display = nullptr; // the text a name display is building
    std::string element;            // the element whose attributes follow
    int parts = 0;
    for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].Level > level; ++k) {
        const TCvTag& t = (*Doc)[k];
        const std::string name = Trimmed(t.Name);
        const int depth = t.Level - level;
        if (!t.IsAttribute) element = name;
        if (t.IsAttribute) {
            // Attributes stand one deeper than their element, right after it.
            if (depth == 2 && group && SameText(name, "number")) group->Number = Trimmed(t.Text);
            if (depth == 2 && group && SameText(name, "type")) group->Type = Trimmed(t.Text);
            if (depth == 3 && names && SameText(name, "print-object")) {
                if (SameText(element, "part-name")) names->FullShown = !SameText(t.Text, "no");
                if (SameText(element, "part-abbreviation")) names->ShortShown = !SameText(t.Text, "no");
            }
            continue;
        }
        if (depth == 1) {
            group = nullptr;
            names = nullptr;
            if (SameText(name, "score-part")) {
                PartNames.emplace_back();
                names = &PartNames.back();
                ++parts;
            } else if (SameText(name, "part-group")) {
                Groups.push_back({});
                group = &Groups.back();
                group->First = parts;
            }
        } else if (group && depth == 2 && SameText(name, "group-symbol")) {
            group->Symbol = Trimmed(t.Text);
        } else if (group && depth == 2 && SameText(name, "group-barline")) {
            // "Mensurstrich" (between the staves only) joins them too.
            group->Barline = !SameText(Trimmed(t.Text), "no");
        } else if (names && depth == 2) {
            display = nullptr;
            if (SameText(name, "part-name")) names->Full = t.Text;
            if (SameText(name, "part-abbreviation")) names->Short = t.Text;
            if (SameText(name, "part-name-display")) display = &names->FullDisplay;
            if (SameText(name, "part-abbreviation-display")) display = &names->ShortDisplay;
        } else if (names && display && depth == 3) {
            if (SameText(name, "display-text")) *display += t.Text;
            if (SameText(name, "accidental-text"))
                *display += SameText(Trimmed(t.Text), "flat") ? "b" : SameText(Trimmed(t.Text), "sharp") ? "#" : "";
        }
    }
    // A group spans the parts from its start to its stop of the same number.
    std::vector<TPartGroup> starts, groups;
    for (TPartGroup& g : Groups) {
        if (SameText(g.Type, "start")) {
            starts.push_back(g);
        } else if (SameText(g.Type, "stop")) {
            for (auto it = starts.rbegin(); it != starts.rend(); ++it)
                if (it->Number == g.Number) {
                    TPartGroup done = *it;
                    done.Last = g.First - 1;
                    if (done.Last >= done.First) groups.push_back(done);
                    starts.erase(std::next(it).base());
                    break;
                }
        }
    }
    Groups = groups;
}

// Names at the first measure of each part (the full name for the first
// system, the short one for the others) and an accolade for each group.
void TMusicXMLReader::PlaceNamesAndGroups()
{
    const TCvPage& page = *Score.Page();
    const int middle = PageUnits(2 * page.Tenths(TCvPage::diLineSpace)) - 40;
    for (size_t i = 0; i < PartNames.size() && static_cast<int>(i) < Piece->PartCount(); ++i) {
        TCvPart* part = Piece->GetPart(static_cast<int>(i));
        const TPartNames& n = PartNames[i];
        if (part->MeasureCount() == 0) continue;
        TCvMeasure* first = part->GetMeasure(0);
        const std::string full = Trimmed(n.FullDisplay.empty() ? n.Full : n.FullDisplay);
        const std::string brief = Trimmed(n.ShortDisplay.empty() ? n.Short : n.ShortDisplay);
        if (!brief.empty()) part->SetBriefName(PartNameText(brief));
        auto add = [&](const std::string& Line, uint8_t Flags) {
            auto* text = NewItem<TCvLyric>(ikInstrumentName, first);
            text->Lines().push_back(Line);
            text->PutU8(LyricBlock::Byte3, Flags);
            text->PutU8(LyricBlock::FontSize, 10);
            text->PutI16(LyricBlock::OffsetY, static_cast<int16_t>(middle));
        };
        // A name's display form is what the part shows, also of a name not printed.
        if (!full.empty() && (n.FullShown || !n.FullDisplay.empty())) add(full, 0);
        if (!brief.empty() && (n.ShortShown || !n.ShortDisplay.empty())) add(brief, 1);
    }
    // Each part has barlines of its own through its staves, unless a group
    // joins them with the parts before it.
    std::vector<bool> joined(static_cast<size_t>(Piece->PartCount()), false);
    for (const TPartGroup& g : Groups)
        if (g.Barline)
            for (int p = g.First + 1; p <= g.Last && p < Piece->PartCount(); ++p) joined[static_cast<size_t>(p)] = true;
    int16_t word = 0;
    for (int p = 0; p < Piece->PartCount(); ++p) {
        if (p > 0 && !joined[static_cast<size_t>(p)]) ++word;
        for (TCvStaff* staff : Piece->GetPart(p)->Staves())
            Bytes::PutI16(&staff->Block()[TCvStaff::TSettings::Interval], word);
    }
    for (const TPartGroup& g : Groups) {
        if (SameText(g.Symbol, "none") || g.First >= Piece->PartCount()) continue;
        TCvPart* part = Piece->GetPart(g.First);
        if (part->MeasureCount() == 0) part->AddMeasure();
        // A group of one part whose staves have their accolade already adds none.
        const auto& items = part->GetMeasure(0)->Items();
        if (g.Last <= g.First &&
            std::any_of(items.begin(), items.end(), [](const TCvItem* item) { return item->Kind() == ikAccolade; }))
            continue;
        auto* accolade = NewItem<TCvMark>(ikAccolade, part->GetMeasure(0));
        // Brackets, square brackets (a plain line too) and braces.
        accolade->PutU8(MarkBlock::Value,
                        SameText(g.Symbol, "brace")        ? 0
                            : SameText(g.Symbol, "square") ? 2
                            : SameText(g.Symbol, "line")   ? 2
                                                           : 1);
        accolade->PutU16(MarkBlock::Length, static_cast<uint16_t>(std::min(g.Last, Piece->PartCount() - 1) - g.First));
    }
}

// Measures and attributes -----------------------------------------------------

void TMusicXMLReader::MeasureElement(size_t Index, int Name, int Parent, bool& Open)
{
    const TCvTag& tag = (*Doc)[Index];
    switch (Name) {
    case xnMeasure:
        if (!Is(Parent, xnPart)) break;
        Open = true;
        // Refused at once: the rest of a document this long would only cost
        // time and memory for a score that cannot be saved.
        if (Part && Part->MeasureCount() >= static_cast<int>(CvRoutins::MaxStoredLength))
            throw ScoreMessages::Error(ScoreMessages::smMusicXMLTooManyMeasures);
        if (Part) {
            if (Part->MeasureCount() + 1 > MostMeasures) {
                CheckPartMeasures(Piece->PartCount(), Part->MeasureCount() + 1, CvExchange::ifMusicXML);
                MostMeasures = Part->MeasureCount() + 1;
            }
            Measure = Part->AddMeasure();
        }
        // A first measure the document does not count (a pickup) is not
        // numbered; after one later in the piece the count goes on from the
        // number the document gives the next measure.
        if (Part && Measure && Part->Index == 0) {
            bool uncounted = false;
            int number = -1;
            for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k) {
                if (SameText((*Doc)[k].Name, "implicit")) uncounted = SameText((*Doc)[k].Text, "yes");
                if (SameText((*Doc)[k].Name, "number")) number = IntOf((*Doc)[k].Text, -1);
            }
            if (Measure->Index == 0) FirstUncounted = uncounted;
            if (LastUncounted && Measure->Index > 1 && number > 0 && number <= 0xFFFF)
                Renumbered.emplace_back(Measure->Index, number);
            LastUncounted = uncounted;
        }
        RestartTime(0);
        MeasureReach = 0;
        LastStart = 0; // nothing of the measure before starts here
        LastStartDivs = 0;
        OpenBeams.clear();
        NewStretch(true);
        if (Measure) Lengths[Measure] = MeasureLen;
        Tracker.Start = 0;
        break;
    case xnAttributes: Open = Is(Parent, xnMeasure); break;
    case xnDivisions: {
        // A divisor below 1 would divide by zero or turn time back: refused.
        const int divisions = IntOf(tag.Text, 1);
        if (Is(Parent, xnAttributes) && divisions >= 1 && divisions != Divisions) {
            // Counting goes on in the new divisions from where the time stands.
            const int lastStart = LastStart;
            RestartTime(CurrentTime);
            Divisions = divisions;
            LastStartDivs = (static_cast<long long>(lastStart) - TimeBase) * Divisions / 128;
        }
        break;
    }
    case xnKey:
        Open = Is(Parent, xnAttributes);
        KeyOfElement = nullptr;
        KeySteps = 0;
        break;
    case xnFifths:
        if (Is(Parent, xnKey) && Measure) {
            // The key codes hold seven sharps (1..7) or flats (11..17) at most;
            // a key changed inside the measure stands where it was read.
            const int fifths = std::clamp(IntOf(tag.Text, 1), -7, 7);
            // A key repeated unchanged in a later measure is no key change.
            KeyMark = nullptr;
            bool minor = false;
            for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].Level >= tag.Level; ++k)
                if ((*Doc)[k].Level == tag.Level && SameText((*Doc)[k].Name, "mode"))
                    minor = SameText((*Doc)[k].Text, "minor");
            const int key = fifths * 2 + (minor ? 1 : 0);
            const auto inForce = KeysInForce.find(Part);
            if (inForce != KeysInForce.end() && inForce->second == key) break;
            KeysInForce[Part] = key;
            KeyMark = KeyOfElement = NewItem<TCvMark>(ikKeySignature, Measure);
            KeyMark->PutU8(MarkBlock::Value, static_cast<uint8_t>(fifths >= 0 ? fifths : 10 - fifths));
            KeyMark->PutU16(MarkBlock::Position, ToU16(CurrentTime));
        }
        break;
    case xnKeyStep:
    case xnKeyAlter:
        // A key of its own: steps with their alterations, seven at most.
        if (Is(Parent, xnKey) && Measure) {
            if (!KeyOfElement) {
                KeyMark = KeyOfElement = NewItem<TCvMark>(ikKeySignature, Measure);
                KeyMark->PutU8(MarkBlock::Value, OwnKeyCode);
                KeysInForce[Part] = OwnKeyInForce;
                KeyMark->PutU16(MarkBlock::Position, ToU16(CurrentTime));
            }
            std::vector<uint16_t>& table = KeyOfElement->Table();
            if (KeyOfElement->GetU8(MarkBlock::Value) != OwnKeyCode) break;
            if (Name == xnKeyStep) {
                if (KeySteps >= static_cast<int>(TCvMark::KeyTableWords)) break;
                if (KeySteps == 0) table.assign(TCvMark::KeyTableWords, 0);
                table[static_cast<size_t>(KeySteps++)] = static_cast<uint16_t>(StepIndex(tag.Text) << 8 | 5);
            } else if (KeySteps > 0) {
                uint16_t& word = table[static_cast<size_t>(KeySteps - 1)];
                word = static_cast<uint16_t>((word & 0xFF00) | OwnKeyAlterationCode(AlterOf(tag.Text)));
            }
        }
        break;
    case xnMode:
        if (Is(Parent, xnKey) && KeyMark) KeyMark->PutU8(MarkBlock::Flags, SameText(tag.Text, "minor") ? 1 : 0);
        break;
    case xnTime:
        if (!Is(Parent, xnAttributes)) break;
        Open = true;
        TimeMarkMade = false;
        TimeBeats = TimeNumerator = TimeDenominator = 0;
        if (!Measure) TimeMark = nullptr;
        // The sign drawn for the time: 1 common time, 2 cut time.
        TimeSymbol = 0;
        for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k)
            if (SameText((*Doc)[k].Name, "symbol"))
                TimeSymbol = SameText((*Doc)[k].Text, "common") ? 1 : SameText((*Doc)[k].Text, "cut") ? 2 : 0;
        break;
    case xnBeats:
        if (Is(Parent, xnTime) && Measure) {
            // Additive beats ("3+2") count as their sum; zero and numerators
            // beyond a byte are no time signature: 4 instead.
            TimeBeats = AdditiveBeats(tag.Text);
            if (TimeBeats < 1 || TimeBeats > 255) TimeBeats = 4;
            if (TimeDenominator > 0) break; // a further pair of the same signature
            TCvColumn* column = ColumnAt(Measure->Index);
            TimeMark = nullptr;
            for (TCvItem* item : column->Items())
                if (item->Kind() == ikTimeSignature) {
                    TimeMark = static_cast<TCvMark*>(item);
                    break;
                }
            if (!TimeMark) {
                TimeMark = NewItem<TCvMark>(ikTimeSignature, column);
                TimeMark->PutU16(MarkBlock::Length, static_cast<uint16_t>(TimeBeats * 256 + 4));
                TimeMarkMade = true;
            }
        }
        break;
    case xnBeatType:
        if (Is(Parent, xnTime) && TimeMark) {
            int beatType = IntOf(tag.Text, 4);
            if (beatType < 1 || beatType > 255) beatType = 4;
            uint16_t word;
            if (TimeMarkMade && TimeDenominator > 0) {
                // A composite signature ("3/8+2/8") counts as the sum of its pairs.
                const int denominator = std::max(TimeDenominator, beatType);
                const long long numerator = static_cast<long long>(TimeNumerator) * denominator / TimeDenominator +
                    static_cast<long long>(TimeBeats) * denominator / beatType;
                if (numerator > 255 || denominator % TimeDenominator || denominator % beatType) break;
                TimeNumerator = static_cast<int>(numerator);
                TimeDenominator = denominator;
                word = static_cast<uint16_t>(TimeNumerator << 8 | TimeDenominator);
            } else if (TimeDenominator > 0) {
                break; // the pairs after the first of a signature another part made
            } else {
                word = static_cast<uint16_t>((TimeMark->GetU16(MarkBlock::Length) & 0xFF00) | beatType);
                TimeNumerator = word >> 8;
                TimeDenominator = beatType;
            }
            TimeMark->PutU16(MarkBlock::Length, word);
            if (TimeMarkMade &&
                ((TimeSymbol == 1 && word == 0x0404) ||
                 (TimeSymbol == 2 && (word == 0x0404 || word == 0x0204 || word == 0x0202))))
                TimeMark->PutU8(MarkBlock::Flags, static_cast<uint8_t>(TimeSymbol));
            if (Measure && Measure->Index == 0) FirstTimeWord = word;
            if ((word >> 8) == 0) break; // a mark of another column that holds no numerator
            MeasureLen = (word >> 8) * 512 / (word & 0xFF);
            if (Measure) Lengths[Measure] = MeasureLen;
        }
        break;
    case xnStaves:
        if (Is(Parent, xnAttributes) && Part) {
            const int n = std::clamp(IntOf(tag.Text, 1), 1, MaxStaves);
            while (Part->StaffCount() < n) {
                Staff = Part->AddStaff();
                Bindings[Staff->AddVoice()] = -1;
            }
            if (n >= 2) {
                if (Part->MeasureCount() == 0) Part->AddMeasure();
                TCvMeasure* first = Part->GetMeasure(0);
                TCvItem* accolade = nullptr;
                for (TCvItem* item : first->Items())
                    if (item->Kind() == ikAccolade) {
                        accolade = item;
                        break;
                    }
                if (!accolade) MarkInHand = NewItem<TCvMark>(ikAccolade, first);
            }
        }
        break;
    case xnClef:
        if (!Is(Parent, xnAttributes) && !Is(Parent, xnMeasure)) break;
        Open = true;
        ClefMark = nullptr;
        if (Measure) {
            ClefMark = NewItem<TCvMark>(ikClef, Measure);
            ClefMark->PutU8(MarkBlock::Value, 1);
            ClefMark->PutU16(MarkBlock::Position, ToU16(CurrentTime));
        }
        break;
    case xnSign:
        if (Is(Parent, xnClef) && ClefMark) ClefMark->PutU8(MarkBlock::Value, static_cast<uint8_t>(ClefKind(tag.Text)));
        break;
    case xnNumber:
        if (Is(Parent, xnStaffDetails) && Part) {
            const int staff = IntOf(tag.Text, 1);
            if (staff >= 1 && staff <= MaxStaves) Staff = EnsureStaff(staff - 1);
        }
        if (Is(Parent, xnClef) && ClefMark) {
            // Staves 1..16 only; another number leaves the clef on the first.
            const int staff = IntOf(tag.Text, 0);
            if (staff >= 1 && staff <= MaxStaves)
                ClefMark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>((staff - 1) * 16));
        }
        break;
    case xnTranspose:
        // A transposing part sounds its semitones and octaves away from its
        // written notes: one transposition step for every note, as the
        // library's transpositions are. The part keeps the first it is given.
        if (Is(Parent, xnAttributes) && Part && TransposedParts.insert(Part).second) {
            int chromatic = 0, octaves = 0;
            for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].Level > tag.Level; ++k) {
                const TCvTag& t = (*Doc)[k];
                if (t.IsAttribute || t.Level != tag.Level + 1) continue;
                if (SameText(Trimmed(t.Name), "chromatic")) chromatic = std::clamp(IntOf(t.Text, 0), -127, 127);
                if (SameText(Trimmed(t.Name), "octave-change")) octaves = std::clamp(IntOf(t.Text, 0), -10, 10);
            }
            const int shift = std::clamp(chromatic + 12 * octaves, -127, 127);
            constexpr uint32_t EveryNote = 0xFF; // the step's note selector
            if (shift != 0)
                Part->Transport.assign(1, EveryNote | static_cast<uint32_t>(static_cast<uint16_t>(shift)) << 16);
        }
        break;
    case xnStaffDetails:
        // The details apply to the staff their number attribute names (the first by default).
        if (!Is(Parent, xnAttributes)) break;
        Open = true;
        if (Part) Staff = EnsureStaff(0);
        break;
    case xnStaffLines:
        if (Is(Parent, xnStaffDetails) && Staff)
            Staff->SetLineCount(static_cast<uint8_t>(std::clamp(IntOf(tag.Text, 5), 0, 255)));
        break;
    case xnStaffTuning:
        if (!Is(Parent, xnStaffDetails)) break;
        Open = true;
        TuningIndex = 0;
        if (Staff) Staff->SetTablature(true);
        break;
    case xnLine:
        if (Is(Parent, xnStaffTuning)) TuningIndex = std::clamp(IntOf(tag.Text, 1), 0, 255) - 1;
        if (Is(Parent, xnClef) && ClefMark && ClefMark->GetU8(MarkBlock::Value) == 3) {
            // A C clef by its line: soprano, mezzo-soprano, alto, tenor, baritone.
            static const uint8_t cClefs[5] = {9, 10, 3, 8, 11};
            const int line = IntOf(tag.Text, 3);
            if (line >= 1 && line <= 5) ClefMark->PutU8(MarkBlock::Value, cClefs[line - 1]);
        }
        if (Is(Parent, xnClef) && ClefMark && ClefMark->GetU8(MarkBlock::Value) == 2 && IntOf(tag.Text, 4) == 3)
            ClefMark->PutU8(MarkBlock::Value, 7); // the baritone F clef
        break;
    case xnClefOctaveChange:
        // The treble clef an octave up or down and the bass clef an octave down;
        // other clefs have no octave form and keep their lines.
        if (Is(Parent, xnClef) && ClefMark) {
            const int change = IntOf(tag.Text, 0);
            const int value = ClefMark->GetU8(MarkBlock::Value);
            if (value == 1 && change == 1) ClefMark->PutU8(MarkBlock::Value, 4);
            if (value == 1 && change == -1) ClefMark->PutU8(MarkBlock::Value, 5);
            if (value == 2 && change == -1) ClefMark->PutU8(MarkBlock::Value, 6);
        }
        break;
    case xnTuningStep:
        if (Is(Parent, xnStaffTuning) && Staff) {
            static const int semitones[7] = {0, 2, 4, 5, 7, 9, 11};
            Staff->SetTuning(TuningIndex, static_cast<uint8_t>(semitones[StepIndex(tag.Text)]));
        }
        break;
    case xnTuningOctave:
        if (Is(Parent, xnStaffTuning) && Staff) {
            // Octaves beyond the key range are kept to it before the arithmetic.
            const int octave = std::clamp(IntOf(tag.Text, 0), -MaxTuningOctave, MaxTuningOctave);
            const int key = Staff->GetTuning(TuningIndex) + octave * 12;
            Staff->SetTuning(TuningIndex, static_cast<uint8_t>(std::clamp(key, 0, 127)));
        }
        break;
    default: break;
    }
}

} // namespace CvExchange
