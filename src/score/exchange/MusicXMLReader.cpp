// The MusicXML reader: set-up, the walk over the document that hands each
// element to the reader of its kind, and the lookups of parts and columns
// they share.

#include "score/exchange/MusicXMLReader.h"

#include "platform/Bytes.h"
#include "platform/CaseFold.h"
#include "platform/Text.h"
#include "score/exchange/ImportLimits.h"
#include "score/exchange/MusicXMLHarmony.h"
#include "score/exchange/MusicXMLValues.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Liga.h"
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

#include <string>
#include <vector>

using namespace CvTypes;

namespace CvExchange {

namespace {

constexpr size_t ProgressTags = 4096; // tags walked between two progress reports

// Whether the root element at Root holds a part: a part element with its id,
// whose measures the walk reads into a part. The tags read on to find one
// stay for the walk.
bool HoldsPart(TCvTagStream& Tags, size_t Root)
{
    const int level = Tags[Root].Level;
    for (size_t i = Root + 1; Tags.Has(i) && Tags[i].Level > level; ++i) {
        if (Tags[i].IsAttribute || !SameText(Tags[i].Name, "part")) continue;
        for (size_t k = i + 1; Tags.Has(k) && Tags[k].IsAttribute; ++k)
            if (SameText(Tags[k].Name, "id")) return true;
    }
    return false;
}

} // namespace

TMusicXMLReader::TMusicXMLReader(TCvScore& S) : Score(S) {}

TMusicXMLReader::~TMusicXMLReader() = default;

TCvColumn* TMusicXMLReader::ColumnAt(int Index)
{
    while (Piece->ColumnCount() <= Index) Piece->AddColumn();
    return Piece->GetColumn(Index);
}

// A new part at the piece's end; refused once the piece holds as many parts
// as a score file stores.
TCvPart* TMusicXMLReader::NewPart()
{
    if (Piece->PartCount() >= static_cast<int>(CvRoutins::MaxStoredLength))
        throw ScoreMessages::Error(ScoreMessages::smMusicXMLTooManyParts);
    // Every part fills the measures of the whole piece.
    CheckPartMeasures(Piece->PartCount() + 1, MostMeasures, CvExchange::ifMusicXML);
    return Piece->AddPart();
}

// A part the part list does not declare becomes a part of its own, never a
// continuation of another.
TCvPart* TMusicXMLReader::FindPart(const std::string& Id)
{
    const auto known = PartIds.find(AnsiLowerCase(Id));
    if (known != PartIds.end()) return known->second;
    TCvPart* part = NewPart();
    SetPartId(part, Id);
    part->SetName(Text::Utf8ToAnsi(Id));
    Staff = part->AddStaff();
    Voice = Staff->AddVoice();
    Bindings[Voice] = -1;
    return part;
}

// The part takes the id as its brief name (until the names are placed); the
// first part of an id is the one its measures go to.
void TMusicXMLReader::SetPartId(TCvPart* Part, const std::string& Id)
{
    Part->SetBriefName(Text::Utf8ToAnsi(Id));
    PartIds.emplace(AnsiLowerCase(Text::AnsiToUtf8(Part->BriefName())), Part);
}

int TMusicXMLReader::MeasureLength(const TCvMeasure* M) const
{
    const int* length = Lengths.Find(M);
    return length ? *length : 0;
}

int TMusicXMLReader::SpanTicks(TCvMeasure* From, int Start, TCvMeasure* To, int End)
{
    int ticks;
    if (From == To) {
        ticks = End - Start;
    } else {
        ticks = MeasureLength(From) - Start + End;
        if (From && To && From->Part())
            for (int i = From->Index + 1; i < To->Index; ++i) ticks += MeasureLength(From->Part()->GetMeasure(i));
    }
    return static_cast<int16_t>(ticks); // a 16-bit word, as the length field stores it
}

// Set-up ----------------------------------------------------------------------

void TMusicXMLReader::Read(TStream& Stream, const std::function<void()>& BeforeBuild)
{
    // What is no partwise document is refused before anything changes.
    Doc = std::make_unique<TCvTagStream>(Stream);
    if (!Doc->Has(0) || !SameText((*Doc)[0].Name, "?xml")) throw ScoreMessages::Error(ScoreMessages::smNotMusicXML);
    size_t first = 1;
    for (; Doc->Has(first) && !SameText((*Doc)[first].Name, "score-partwise"); ++first) Doc->Release(first);
    if (!Doc->Has(first)) throw ScoreMessages::Error(ScoreMessages::smNotMusicXML);
    Doc->Release(first);
    // A document that is not well-formed opens only when the host agrees.
    if (!Doc->Problems().empty() && Score.OnDamagedFile) {
        std::string report;
        for (const std::string& problem : Doc->Problems()) report += problem + "\n";
        if (!Score.OnDamagedFile(&Score, report)) throw EAbort();
    }
    // Nor is a document without a part: it holds no score.
    if (!HoldsPart(*Doc, first)) throw ScoreMessages::Error(ScoreMessages::smMusicXMLNoPart);
    if (BeforeBuild) BeforeBuild();

    Score.Settings()[TCvScore::TSettings::VertAlign] = 0;
    // Systems but the last reach the right margin.
    Score.Settings()[TCvScore::TSettings::Align] |= 0x80;
    // A document without page layout prints on a new score's page.
    Score.Page()->PutNewScorePage();
    Piece = Score.AddPiece();
    Bytes::PutI16(&Piece->Block()[TCvPiece::TSettings::Tempo], 100);
    auto* number = NewItem<TCvMark>(ikMeasureNumber, ColumnAt(0));
    number->PutU16(MarkBlock::Length, 1);
    number->PutU8(MarkBlock::Flags, 1);
    Context.clear();

    if (Piece->StaffOffsets.empty()) Piece->StaffOffsets.push_back(0);
    Piece->StaffOffsets[0] = ToI16(Piece->StaffOffsets[0] + 160);

    Walk(first);
    Doc.reset();
    // (The second measure's column may hold nothing yet: a document without
    // time signatures or barlines.)
    if (FirstUncounted && MostMeasures > 1) {
        // The numbers count from the second measure.
        for (TCvItem* item : ColumnAt(0)->Items())
            if (item->Kind() == ikMeasureNumber) {
                DeleteItem(item);
                break;
            }
        auto* number = NewItem<TCvMark>(ikMeasureNumber, ColumnAt(1));
        number->PutU16(MarkBlock::Length, 1);
        number->PutU8(MarkBlock::Flags, 1);
    }
    for (const auto& [index, value] : Renumbered) {
        TCvColumn* column = ColumnAt(index);
        TCvItem* number = nullptr;
        for (TCvItem* item : column->Items())
            if (item->Kind() == ikMeasureNumber) number = item;
        if (!number) {
            number = NewItem<TCvMark>(ikMeasureNumber, column);
            number->PutU8(MarkBlock::Flags, 1);
        }
        number->PutU16(MarkBlock::Length, static_cast<uint16_t>(value));
    }
    PlaceTitles();
    PlaceNamesAndGroups();
    Finish();
    Canvas.reset();
}

void TMusicXMLReader::AddProblem(int Line, const std::string& Text)
{
    ReadProblems.Add("line " + std::to_string(Line) + ": " + Text);
}

void TMusicXMLReader::Walk(size_t First)
{
    TCvTagStream& tags = *Doc;
    // The document ends with its root element: what follows is not read.
    const int rootLevel = tags.Has(First) ? tags[First].Level : 0;
    for (size_t i = First; tags.Has(i); ++i) {
        if (i > First && tags[i].Level <= rootLevel) break;
        tags.Release(i);
        if (i % ProgressTags == 0 && Score.OnImportProgress)
            Score.OnImportProgress(static_cast<int64_t>(tags.Position()), static_cast<int64_t>(tags.Size()));
        // XML gives attribute order no meaning: an element's type and number
        // are taken first, so that its other attributes find what those made.
        // An element's attributes are read with it.
        if (!tags[i].IsAttribute) {
            size_t end = i + 1;
            while (tags.Has(end) && tags[end].IsAttribute) ++end;
            const auto typeOrNumber = [&tags](size_t k) {
                return SameText(tags[k].Name, "type") || SameText(tags[k].Name, "number");
            };
            // They move only when one of them follows another attribute.
            size_t firstOther = i + 1;
            while (firstOther < end && typeOrNumber(firstOther)) ++firstOther;
            size_t later = firstOther;
            while (later < end && !typeOrNumber(later)) ++later;
            if (later < end) {
                std::vector<TCvTag> attributes;
                for (size_t k = i + 1; k < end; ++k) attributes.push_back(std::move(tags[k]));
                std::stable_partition(attributes.begin(), attributes.end(), [](const TCvTag& t) {
                    return SameText(t.Name, "type") || SameText(t.Name, "number");
                });
                for (size_t k = i + 1; k < end; ++k) tags[k] = std::move(attributes[k - i - 1]);
            }
        }
        const int code = LookupName(tags[i].Name);
        const int level = tags[i].Level;
        if (Context.size() <= static_cast<size_t>(level)) Context.resize(static_cast<size_t>(level) + 1, 0);
        if (code == 0) {
            if (!tags[i].IsAttribute) Context[static_cast<size_t>(level)] = 0;
            continue;
        }
        const int parent = level > 0 ? Context[static_cast<size_t>(level - 1)] : 0;
        Element(i, code - 1, parent);
    }
}

void TMusicXMLReader::Element(size_t Index, int Name, int Parent)
{
    const TCvTag& tag = (*Doc)[Index];
    bool open = false;
    NoteElement(Index, Name, Parent, open);
    HeaderElement(tag, Name, Parent, open);
    PartElement(Index, Name, Parent, open);
    MeasureElement(Index, Name, Parent, open);
    ColumnElement(Index, Name, Parent, open);
    DefaultsElement(tag, Name, Parent, open);
    const size_t made = DirectionItems.size();
    DirectionElement(Index, Name, Parent, open);
    // What a direction does not print is not drawn; an octave shift's line
    // stays, as the notes under it are written by it.
    if (Is(Parent, xnDirectionType) && Name != xnOctaveShift && DirectionItems.size() > made) {
        bool hidden = false;
        for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k)
            if (SameText((*Doc)[k].Name, "print-object") && SameText(Trimmed((*Doc)[k].Text), "no")) hidden = true;
        if (hidden) {
            const std::vector<TCvItem*> gone(DirectionItems.begin() + static_cast<long>(made), DirectionItems.end());
            DirectionItems.resize(made);
            for (TCvItem* item : gone) DeleteItem(item);
        }
    }
    HarmonyElement(Index, Name, Parent, open);
    CreditElement(tag, Name, Parent, open);
    // An element that opens no context clears its level, so that its own
    // attributes and children never act under a container that has ended.
    Context[static_cast<size_t>(tag.Level)] = open ? Name + 1 : 0;
}

} // namespace CvExchange

std::vector<std::string> TCvScore::ReadMusicXML(TStream& Stream, const std::function<void()>& BeforeBuild)
{
    CvExchange::TMusicXMLReader reader(*this);
    reader.Read(Stream, BeforeBuild);
    CvExchange::FitToStore(*this, CvExchange::ifMusicXML);
    return reader.Problems();
}
