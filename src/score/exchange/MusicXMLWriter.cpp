// The MusicXML writer: the document frame, the part list, the measures with
// their attributes, tempi and barlines, and the order of voices and items.

#include "score/exchange/MusicXMLWriter.h"

#include "platform/Text.h"
#include "score/exchange/MusicXMLNames.h"
#include "score/exchange/MusicXMLValues.h"
#include "score/layout/TimeSignature.h"
#include "score/model/Column.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/MarkFlags.h"
#include "score/model/items/Note.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace CvTypes;

namespace CvExchange {

namespace {

// The words of a text's lines, joined by spaces.
std::string Words(const TCvText& Text)
{
    std::string joined;
    for (const std::string& line : Text.Lines())
        if (!line.empty()) joined += (joined.empty() ? "" : " ") + line;
    return joined;
}

// The texts of the first page that say something, from the top down.
std::vector<const TCvText*> FirstPageTexts(const TCvScore& Score)
{
    std::vector<const TCvText*> firstPage;
    for (const TCvItem* item : Score.Items()) {
        const auto* text = dynamic_cast<const TCvText*>(item);
        if (text && text->Kind() == ikText && !Words(*text).empty() && text->GetU16(TextBlock::Page) == 1)
            firstPage.push_back(text);
    }
    std::stable_sort(firstPage.begin(), firstPage.end(), [](const TCvText* A, const TCvText* B) {
        return A->GetI16(TextBlock::Y) < B->GetI16(TextBlock::Y);
    });
    return firstPage;
}

} // namespace

const TCvText* TitleText(const TCvScore& Score)
{
    const TCvText* title = nullptr;
    for (const TCvText* text : FirstPageTexts(Score)) {
        const std::string& first = text->Lines().front();
        if (first == Text::AnsiToUtf8(Score.Composer) || first == Text::AnsiToUtf8(Score.Poet) ||
            first == Text::AnsiToUtf8(Score.Rights))
            continue;
        auto size = [](const TCvText* t) { return t->GetU8(TextBlock::FontSize) ? t->GetU8(TextBlock::FontSize) : 8; };
        if (!title || size(text) > size(title)) title = text;
    }
    return title;
}

namespace {

constexpr size_t FlushSize = 1 << 16;
constexpr int TicksPerQuarter = 128;

std::string Open(TMusicXMLName Name) { return std::string("<") + MusicXMLNames[Name]; }
std::string Tag(TMusicXMLName Name) { return std::string("<") + MusicXMLNames[Name] + ">"; }
std::string End(TMusicXMLName Name) { return std::string("</") + MusicXMLNames[Name] + ">"; }
std::string Element(TMusicXMLName Name, const std::string& Value) { return Tag(Name) + Value + End(Name); }

} // namespace

std::string XmlText(const std::string& Utf8)
{
    std::string out;
    out.reserve(Utf8.size());
    for (char32_t c : Text::Utf8ToUtf32(Utf8)) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) break;
            Text::AppendUtf8(out, c);
        }
    }
    return out;
}

TMusicXMLWriter::TMusicXMLWriter(TCvScore& S, TStream& Target) : Score(S), Stream(Target) {}

void TMusicXMLWriter::Line(const std::string& Text, int Tabs)
{
    Out.append(static_cast<size_t>(std::clamp(Tabs, 0, 14)), '\t');
    Out += Text;
    Out += "\r\n";
    if (Out.size() >= FlushSize && !Holding) Flush();
}

void TMusicXMLWriter::Flush()
{
    Stream.WriteBuffer(Out.data(), static_cast<int64_t>(Out.size()));
    Out.clear();
}

int TMusicXMLWriter::ColumnLength() const
{
    return MeasureIndex >= 0 && MeasureIndex < static_cast<int>(Lengths.size())
        ? Lengths[static_cast<size_t>(MeasureIndex)]
        : CvTime::Length(CvTime::Common);
}

void TMusicXMLWriter::FindLengths()
{
    Lengths.clear();
    const auto& records = Piece->MeasureLayouts;
    // A time signature in a column sets the measures from there on, and that
    // measure too unless the column fixes its own; a pickup sets the first.
    uint16_t next = CvTime::Common;
    // The piece's measures: its columns and its parts' measures (the layout
    // keeps records of filler measures past them too).
    int count = Piece->ColumnCount();
    for (const TCvPart* part : Piece->Parts()) count = std::max(count, part->MeasureCount());
    count = std::min(count, 0x10000); // measure indexes end at $FFFF
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        const TCvMeasureLayout* record = at < records.size() ? records[at].get() : nullptr;
        if (record && (record->Flags & mlSpaced)) {
            Lengths.push_back(record->Length);
            next = record->NextSignature;
            continue;
        }
        const TCvColumn* column = Piece->GetColumn(i);
        uint16_t fixed = column ? column->TimeSignature() : 0;
        if (i == 0 && Piece->Pickup() >= 256) fixed = Piece->Pickup();
        uint16_t signature = fixed ? fixed : next;
        if (column)
            for (const TCvItem* item : column->Items())
                if (item->Kind() == ikTimeSignature) {
                    next = CvTime::Checked(item->GetU16(MarkBlock::Length));
                    if (!fixed) signature = next;
                }
        Lengths.push_back(CvTime::Length(signature));
    }
}

void TMusicXMLWriter::Write()
{
    // Without a view the first piece is the active one.
    Piece = Score.ActivePiece();
    if (!Piece) Piece = Score.GetPiece(0);
    if (Piece) {
        DivisionsPerTick = FindDivisionsPerTick();
        FindLengths();
        long long tick = 0;
        for (int length : Lengths) {
            MeasureStarts.push_back(tick);
            tick += length;
        }
    }
    // Where each volta ends: the last measure it spans.
    if (Piece)
        for (const TCvColumn* column : Piece->Columns())
            for (const TCvItem* item : column->Items())
                if (item->Kind() == ikVolta)
                    VoltaEnds[column->Index + std::max<int>(item->GetU16(MarkBlock::Length), 1) - 1] =
                        static_cast<const TCvMark*>(item);
    // What each rehearsal mark shows: its own count, else one more than the
    // mark before; letters unless it counts in numbers.
    if (Piece) {
        int counter = 0;
        for (const TCvColumn* column : Piece->Columns())
            for (const TCvItem* item : column->Items())
                if (item->Kind() == ikRehearsal) {
                    const int own = item->GetU16(MarkBlock::Length);
                    counter = own != 0 ? own : counter + 1;
                    const int flags = item->GetU8(MarkBlock::Flags);
                    const int frame = (flags >> 2) & 3;
                    Rehearsals[column->Index] = {((flags >> 6) & 3) == 2 ? std::to_string(counter)
                                                                         : CvRoutins::IntToLetters(counter - 1),
                                                 frame == 0       ? "none"
                                                     : frame == 2 ? "circle"
                                                                  : "square"};
                }
    }
    Line(R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)", 0);
    Line(R"(<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 1.1 Partwise//EN" )"
         R"("http://www.musicxml.org/dtds/partwise.dtd">)",
         0);
    Line("<score-partwise>", 0);
    const std::vector<const TCvText*> firstPage = FirstPageTexts(Score);
    const TCvText* title = TitleText(Score);
    // Without the score's own composer and poet, the texts of the first page
    // say them where a page puts them: the composer's right of the middle, the
    // poet's left of it, each the highest there but the title.
    std::string composer = Text::AnsiToUtf8(Score.Composer), poet = Text::AnsiToUtf8(Score.Poet);
    if (TCvPage* page = Score.Page(); page && (composer.empty() || poet.empty())) {
        page->PushMetrix(rmPixels);
        const double middle = page->GetDimension(TCvPage::diWidth) * 8 / 2;
        page->PopMetrix();
        std::string right, left;
        for (const TCvText* text : firstPage) {
            if (text == title) continue;
            const int align = (text->GetU8(TextBlock::Flags) >> 4) & 3;
            const double x = text->GetI16(TextBlock::X), width = text->GetI16(TextBlock::Width);
            const double centre = align == 1 ? x : align == 2 ? x - width / 2 : x + width / 2;
            const bool isRight = align == 2 || centre > middle * 1.2, isLeft = !isRight && centre < middle * 0.8;
            if (isRight && right.empty())
                right = Words(*text);
            else if (isLeft && left.empty())
                left = Words(*text);
        }
        if (composer.empty()) composer = right;
        if (poet.empty()) poet = left;
    }
    if (title) {
        Line(Tag(xnWork), 1);
        Line(Element(xnWorkTitle, XmlText(Words(*title))), 2);
        Line(End(xnWork), 1);
    }
    Line(Tag(xnIdentification), 1);
    if (!composer.empty())
        Line("<" + std::string(MusicXMLNames[xnCreator]) + R"( type="composer">)" + XmlText(composer) + End(xnCreator),
             2);
    if (!poet.empty())
        Line("<" + std::string(MusicXMLNames[xnCreator]) + R"( type="lyricist">)" + XmlText(poet) + End(xnCreator), 2);
    if (!Score.Rights.empty()) Line(Element(xnRights, XmlText(Text::AnsiToUtf8(Score.Rights))), 2);
    Line(Tag(xnEncoding), 2);
    Line(Element(xnSoftware, "Corvantide"), 3);
    Line(End(xnEncoding), 2);
    Line(End(xnIdentification), 1);
    Line(Tag(xnPartList), 1);
    if (Piece) WritePartList();
    Line(End(xnPartList), 1);
    if (Piece)
        for (int n = 1; n <= Piece->PartCount(); ++n) WritePart(n);
    Line("</score-partwise>", 0);
    Flush();
}

void TMusicXMLWriter::WritePartList()
{
    DrumKeys.clear();
    // The groups the accolades make: those that join parts, and those of one
    // part of one staff (a part's own staves are joined by its staves element).
    struct TGroup {
        int First, Last, Number;
        const char* Symbol;
        bool Barline = false;
    };
    // Whether a part's barlines run on from the part before it.
    auto joined = [&](int Part) {
        const TCvPart* above = Part > 0 ? Piece->GetPart(Part - 1) : nullptr;
        const TCvPart* part = Piece->GetPart(Part);
        return above && above->StaffCount() > 0 && part->StaffCount() > 0 &&
            above->Staves().back()->Interval() == part->Staves().front()->Interval();
    };
    std::vector<TGroup> groups;
    for (int n = 0; n < Piece->PartCount(); ++n) {
        const TCvPart* part = Piece->GetPart(n);
        const TCvMeasure* first = part->GetMeasure(0);
        if (!first) continue;
        for (const TCvItem* item : first->Items()) {
            if (item->Kind() != ikAccolade) continue;
            const int span = item->GetU16(MarkBlock::Length);
            if (span == 0 && part->StaffCount() > 1) continue;
            const int value = item->GetU8(MarkBlock::Value);
            TGroup group{n, std::min(n + span, Piece->PartCount() - 1), static_cast<int>(groups.size()) + 1,
                         value == 1       ? "bracket"
                             : value == 2 ? "square"
                                          : "brace"};
            group.Barline = true;
            for (int p = group.First + 1; p <= group.Last; ++p) group.Barline = group.Barline && joined(p);
            groups.push_back(group);
        }
    }
    // Parts joined by their barlines: a group without a sign for each run of
    // them that a group with its barlines does not say already. Groups nest
    // or follow each other: a run is cut where a group crosses it, and a join
    // no nesting group can hold (a part of a group with the part after the
    // group) is left out.
    const size_t withSign = groups.size();
    auto crosses = [](int First, int Last, const TGroup& G) {
        return (First < G.First && G.First <= Last && Last < G.Last) ||
            (G.First < First && First <= G.Last && G.Last < Last);
    };
    for (int p = 1; p < Piece->PartCount(); ++p) {
        if (!joined(p)) continue;
        const int first = p - 1;
        while (p + 1 < Piece->PartCount() && joined(p + 1)) ++p;
        std::vector<std::pair<int, int>> runs{{first, p}}, pieces;
        while (!runs.empty()) {
            const int a = runs.back().first, b = runs.back().second;
            runs.pop_back();
            if (b <= a) continue;
            const auto cross = std::find_if(groups.begin(), groups.begin() + static_cast<long>(withSign),
                                            [&](const TGroup& G) { return crosses(a, b, G); });
            if (cross == groups.begin() + static_cast<long>(withSign)) {
                pieces.emplace_back(a, b);
                continue;
            }
            const int cut = cross->First > a ? cross->First : cross->Last + 1;
            runs.emplace_back(a, cut - 1);
            runs.emplace_back(cut, b);
        }
        for (const auto& piece : pieces) {
            const int a = piece.first, b = piece.second;
            const bool said = std::any_of(groups.begin(), groups.begin() + static_cast<long>(withSign),
                                          [&](const TGroup& G) { return G.Barline && G.First == a && G.Last == b; });
            if (!said) groups.push_back({a, b, 0, "none", true});
        }
    }
    // Outer groups first; numbered in the order they start.
    std::stable_sort(groups.begin(), groups.end(), [](const TGroup& A, const TGroup& B) {
        return A.First != B.First ? A.First < B.First : A.Last > B.Last;
    });
    for (size_t g = 0; g < groups.size(); ++g) groups[g].Number = static_cast<int>(g) + 1;
    for (int n = 1; n <= Piece->PartCount(); ++n) {
        const TCvPart* part = Piece->GetPart(n - 1);
        const std::string id = "P" + std::to_string(n);
        const std::string instrument = id + "-I" + std::to_string(n);
        for (const TGroup& g : groups)
            if (g.First == n - 1) {
                Line("<part-group type=\"start\" number=\"" + std::to_string(g.Number) + "\">", 2);
                Line("<group-symbol>" + std::string(g.Symbol) + "</group-symbol>", 3);
                Line(std::string("<group-barline>") + (g.Barline ? "yes" : "no") + "</group-barline>", 3);
                Line("</part-group>", 2);
            }
        // The part's name, and the name its first measure shows (the first
        // line of its last voice text) where that differs; its short name from
        // the last short one. A part without a name drawn at the first system
        // keeps its name unprinted.
        const std::string name = Text::AnsiToUtf8(part->Name());
        std::string shown, brief;
        bool drawn = false;
        if (const TCvMeasure* first = part->GetMeasure(0))
            for (const TCvItem* item : first->Items())
                if (item->Kind() == ikInstrumentName) {
                    const auto& lines = static_cast<const TCvLyric*>(item)->Lines();
                    if (lines.empty()) continue;
                    const bool isBrief = item->GetU8(LyricBlock::Byte3) & 1;
                    (isBrief ? brief : shown) = lines.front();
                    drawn = drawn || !isBrief;
                }
        Line("<" + std::string(MusicXMLNames[xnScorePart]) + " " + MusicXMLNames[xnId] + "=\"" + id + "\">", 2);
        if (!drawn)
            Line("<" + std::string(MusicXMLNames[xnPartName]) + R"( print-object="no">)" + XmlText(name) +
                     End(xnPartName),
                 3);
        else if (shown == name || name.empty())
            Line(Element(xnPartName, XmlText(shown)), 3);
        else {
            Line(Element(xnPartName, XmlText(name)), 3);
            Line("<part-name-display><display-text>" + XmlText(shown) + "</display-text></part-name-display>", 3);
        }
        if (!brief.empty()) Line("<part-abbreviation>" + XmlText(brief) + "</part-abbreviation>", 3);
        Line("<" + std::string(MusicXMLNames[xnScoreInstrument]) + " " + MusicXMLNames[xnId] + "=\"" + instrument +
                 "\">",
             3);
        Line(Element(xnInstrumentName, XmlText(Text::AnsiToUtf8(part->Name()))), 4);
        Line(End(xnScoreInstrument), 3);
        // Each drum the part's notes play is an instrument of its own, on the
        // percussion channel at the drum's key.
        const std::set<int> drums = FindDrumKeys(part);
        for (int key : drums) {
            Line("<" + std::string(MusicXMLNames[xnScoreInstrument]) + " " + MusicXMLNames[xnId] + "=\"" + id + "-D" +
                     std::to_string(key) + "\">",
                 3);
            const TCvDrumMapEntry* entry = Score.DrumEntryForKey(key);
            Line(Element(xnInstrumentName, XmlText(Text::AnsiToUtf8(entry ? entry->Name : std::to_string(key)))), 4);
            Line(End(xnScoreInstrument), 3);
        }
        Line("<" + std::string(MusicXMLNames[xnMidiInstrument]) + " " + MusicXMLNames[xnId] + "=\"" + instrument +
                 "\">",
             3);
        Line(Element(xnMidiChannel, std::to_string(part->Channel() + 1)), 4);
        Line(Element(xnMidiProgram, std::to_string(part->Instrument() + 1)), 4);
        Line(End(xnMidiInstrument), 3);
        for (int key : drums) {
            Line("<" + std::string(MusicXMLNames[xnMidiInstrument]) + " " + MusicXMLNames[xnId] + "=\"" + id + "-D" +
                     std::to_string(key) + "\">",
                 3);
            Line(Element(xnMidiChannel, "10"), 4);
            Line(Element(xnMidiUnpitched, std::to_string(key + 1)), 4);
            Line(End(xnMidiInstrument), 3);
        }
        Line(End(xnScorePart), 2);
        for (auto g = groups.rbegin(); g != groups.rend(); ++g)
            if (g->Last == n - 1) Line("<part-group type=\"stop\" number=\"" + std::to_string(g->Number) + "\"/>", 2);
    }
}

void TMusicXMLWriter::WritePart(int Number)
{
    Part = Piece->GetPart(Number - 1);
    PartNumber = Number;
    Line("<" + std::string(MusicXMLNames[xnPart]) + " " + MusicXMLNames[xnId] + "=\"P" + std::to_string(Number) + "\">",
         1);
    OpenSpanners.clear();
    OpenTrills.clear();
    Notations.clear();
    WrittenLyrics.clear();
    Ligas.clear();
    KeyTable = {};
    TempoInForce = Piece->Tempo();
    FindLyricLinks();
    FindOctaveLines();
    StaffClefs.assign(static_cast<size_t>(std::max(Part->StaffCount(), 0)), 1);
    // Every measure, also those past the pages the layout reached.
    for (MeasureIndex = 0; MeasureIndex < static_cast<int>(Lengths.size()); ++MeasureIndex) {
        WriteMeasure(MeasureIndex);
        for (size_t s = 0; s < StaffClefs.size(); ++s) StaffClefs[s] = ClefAt(static_cast<int>(s), INT_MAX);
    }
    Line(End(xnPart), 1);
}

void TMusicXMLWriter::WriteMeasure(int Index)
{
    const TCvMeasure* m = Part->GetMeasure(Index);
    const TCvColumn* column = Piece->GetColumn(Index);
    Measure = m;
    IndexMeasure();
    // A first measure left out of the count (the numbers start at the second) is implicit.
    const bool uncounted = FirstUncounted();
    Line("<" + std::string(MusicXMLNames[xnMeasure]) + " number=\"" + std::to_string(uncounted ? Index : Index + 1) +
             (uncounted && Index == 0 ? "\" implicit=\"yes\">" : "\">"),
         2);
    WriteAttributes(Index, m, column);
    // The piece's tempo, unless a metronome mark at the start shows it; the
    // tempo belongs to the score, written once, in the first part.
    const bool tempi = PartNumber == 1;
    if (Index == 0 && tempi) {
        bool shown = false;
        if (column)
            for (const TCvItem* item : column->Items())
                if (item->Kind() == ikTempo && item->GetU16(MarkBlock::Position) == 0 &&
                    std::lround(TempoQuarters(*item)) == Piece->Tempo())
                    shown = true;
        if (!shown)
            Line("<" + std::string(MusicXMLNames[xnSound]) + " tempo=\"" + std::to_string(Piece->Tempo()) + "\"/>", 3);
    }
    if (column)
        for (const TCvItem* item : column->Items())
            if (item->Kind() == ikTempo) {
                if (tempi)
                    WriteMetronome(*item);
                else
                    TempoInForce = TempoQuarters(*item);
            }
    // A rehearsal mark belongs to the score, written once, in the first part.
    if (const auto mark = Rehearsals.find(Index); tempi && mark != Rehearsals.end() && !mark->second.first.empty()) {
        Line(Open(xnDirection) + R"( placement="above">)", 3);
        Line(Tag(xnDirectionType), 4);
        Line(Open(xnRehearsal) + " enclosure=\"" + mark->second.second + "\">" + mark->second.first + End(xnRehearsal),
             5);
        Line(End(xnDirectionType), 4);
        Line(End(xnDirection), 3);
    }
    // The left barline: a start repeat or heavy-light bar, and the start of an ending.
    {
        const TCvItem* bar = nullptr;
        const TCvMark* volta = nullptr;
        if (column)
            for (const TCvItem* item : column->Items()) {
                if (item->Kind() == ikBeginRepeat ||
                    (item->Kind() == ikHeavyLight && item->GetU16(MarkBlock::Position) == 0))
                    bar = item;
                if (item->Kind() == ikVolta) volta = static_cast<const TCvMark*>(item);
            }
        if (bar || volta) {
            Line("<" + std::string(MusicXMLNames[xnBarline]) + " location=\"left\">", 3);
            if (bar) Line(Element(xnBarStyle, "heavy-light"), 4);
            if (volta) WriteEnding(*volta, true, false);
            if (bar && bar->Kind() == ikBeginRepeat)
                Line("<" + std::string(MusicXMLNames[xnRepeat]) + " direction=\"forward\"/>", 4);
            Line(End(xnBarline), 3);
        }
    }
    FindOctaveEvents();
    if (m) {
        FindAlterations(m);
        Cursor = CursorTicks = 0;
        for (int s = 0; s < Part->StaffCount(); ++s) {
            // A voice placed in two staves is one document voice: its notes on
            // both staves are written together, each with its own staff.
            const TCvStaff* staff = Part->GetStaff(s);
            bool first = true;
            for (int v = 0; v < staff->VoiceCount(); ++v) {
                const TCvVoice* voice = staff->GetVoice(v);
                if (voice->Staff() != staff) continue; // written with its own staff
                const TCvStaff* second = voice->SecondStaff();
                int there = -1;
                for (int k = 0; second && k < second->VoiceCount(); ++k)
                    if (second->GetVoice(k) == voice) there = second->Index * 16 + k;
                WriteVoice(m, s * 16 + v, there, first);
                first = false;
            }
            CloseWedges(s * 16, ColumnLength());
            WriteOctaveEvents(s, INT_MAX, CursorKey);
        }
    } else {
        // A measure the part has no notes in (nor a measure of its own) rests
        // whole on each staff.
        Cursor = CursorTicks = 0;
        for (int s = 0; s < Part->StaffCount(); ++s)
            if (Part->GetStaff(s)->VoiceCount() > 0) {
                WriteMeasureRest(s * 16);
                WriteOctaveEvents(s, INT_MAX, s * 16);
            }
    }
    // Barlines at the end (or, for bars placed there, the start), the end of
    // an ending in the last right one.
    std::vector<const TCvItem*> bars;
    if (column)
        for (const TCvItem* item : column->Items()) {
            // A barline stands at the end of the measure unless it stands at its start.
            const uint8_t kind = item->Kind();
            const bool start = item->GetU16(MarkBlock::Position) == 0;
            if (kind == ikHeavyLight ? start : kind != ikEndRepeat && kind != ikFinalBar && kind != ikDoubleBar)
                continue;
            bars.push_back(item);
        }
    const TCvMark* ending = nullptr;
    if (auto it = VoltaEnds.find(Index); it != VoltaEnds.end()) ending = it->second;
    const TCvItem* lastRight = nullptr;
    for (const TCvItem* item : bars)
        if (item->Kind() == ikEndRepeat || item->GetU16(MarkBlock::Position) != 0) lastRight = item;
    // A measure whose column draws no barline (line style 5) ends invisibly.
    const bool invisible = column && column->Block()[17] == 5;
    auto barline = [&](const TCvItem* item) {
        const uint8_t kind = item ? item->Kind() : 0;
        const bool left = item && kind != ikEndRepeat && item->GetU16(MarkBlock::Position) == 0;
        Line("<" + std::string(MusicXMLNames[xnBarline]) + (left ? " location=\"left\">" : " location=\"right\">"), 3);
        if (item)
            Line(Element(xnBarStyle,
                         kind == ikDoubleBar        ? "light-light"
                             : kind == ikHeavyLight ? "heavy-light"
                                                    : "light-heavy"),
                 4);
        else if (invisible)
            Line(Element(xnBarStyle, "none"), 4);
        // An ending drawn with its hook stops; an open one is discontinued.
        if (ending && item == lastRight)
            WriteEnding(*ending, false, !(ending->GetU8(MarkBlock::Flags) & MarkBlock::VoltaOpen));
        if (kind == ikEndRepeat) Line("<" + std::string(MusicXMLNames[xnRepeat]) + " direction=\"backward\"/>", 4);
        Line(End(xnBarline), 3);
    };
    for (const TCvItem* item : bars) barline(item);
    if ((ending || invisible) && !lastRight) barline(nullptr);
    Line(End(xnMeasure), 2);
}

// The pass numbers of a volta ("1, 2"), drawn as its pass list or its number.
void TMusicXMLWriter::WriteEnding(const TCvMark& Volta, bool Start, bool Closed)
{
    std::string numbers, digits;
    const std::string list = Volta.PassList().empty() ? std::to_string(Volta.GetU8(MarkBlock::Value)) + "."
                                                      : Text::AnsiToUtf8(Volta.PassList());
    // Ranges ("1-3") are spelled out, as MusicXML lists its numbers.
    int from = -1;
    for (size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] >= '0' && list[i] <= '9') {
            digits += list[i];
            continue;
        }
        if (!digits.empty()) {
            const int n = std::min(IntOf(digits, 0), 1000);
            for (int k = from >= 0 && from < n ? from + 1 : n; k <= n; ++k)
                numbers += (numbers.empty() ? "" : ", ") + std::to_string(k);
            from = i < list.size() && list[i] == '-' ? n : -1;
            digits.clear();
        }
    }
    if (numbers.empty()) numbers = "1";
    const std::string head = "<" + std::string(MusicXMLNames[xnEnding]) + " number=\"" + numbers + "\" type=\"";
    if (Start)
        Line(head + "start\">" + XmlText(list) + End(xnEnding), 4);
    else
        Line(head + (Closed ? "stop" : "discontinue") + "\"/>", 4);
}

// A metronome mark: its beat note and number, the tempo it sounds, and its
// place in the measure.
void TMusicXMLWriter::WriteMetronome(const TCvItem& Mark)
{
    const int unit = Mark.GetU8(MarkBlock::Value);
    const char* type = unit <= 8 ? NoteTypeName(512 >> unit) : nullptr;
    TempoInForce = TempoQuarters(Mark);
    Line(Open(xnDirection) + R"( placement="above">)", 3);
    Line(Tag(xnDirectionType), 4);
    if (type) {
        Line(Mark.GetU8(MarkBlock::Flags) & MarkBlock::TempoBrackets ? R"(<metronome parentheses="yes">)"
                                                                     : "<metronome>",
             5);
        Line("<beat-unit>" + std::string(type) + "</beat-unit>", 6);
        Line("<per-minute>" + std::to_string(Mark.GetU16(MarkBlock::Length)) + "</per-minute>", 6);
        Line("</metronome>", 5);
    } else {
        Line(Element(xnWords, ""), 5);
    }
    Line(End(xnDirectionType), 4);
    if (const int position = Mark.GetU16(MarkBlock::Position))
        Line("<offset>" + std::to_string(Divisions(position)) + "</offset>", 4);
    Line(Open(xnSound) + " tempo=\"" + std::to_string(std::lround(std::clamp(TempoInForce, 1.0, 32767.0))) + "\"/>", 4);
    Line(End(xnDirection), 3);
}

bool TMusicXMLWriter::FirstUncounted() const
{
    auto number = [&](int Index) -> const TCvItem* {
        if (const TCvColumn* column = Piece->GetColumn(Index))
            for (const TCvItem* item : column->Items())
                if (item->Kind() == ikMeasureNumber) return item;
        return nullptr;
    };
    const TCvItem* second = number(1);
    return !number(0) && second && second->GetU16(MarkBlock::Length) == 1;
}

void TMusicXMLWriter::WriteAttributes(int Index, const TCvMeasure* M, const TCvColumn* C)
{
    // The element is written only when something goes into it.
    std::string before;
    before.swap(Out);
    Holding = true;
    WriteAttributeContent(Index, M, C);
    Holding = false;
    std::string content;
    content.swap(Out);
    Out.swap(before);
    if (content.empty()) return;
    Line(Tag(xnAttributes), 3);
    Out += content;
    Line(End(xnAttributes), 3);
}

void TMusicXMLWriter::WriteAttributeContent(int Index, const TCvMeasure* M, const TCvColumn* C)
{
    if (Index == 0) Line(Element(xnDivisions, std::to_string(Divisions(TicksPerQuarter))), 4);
    if (M)
        for (const TCvItem* item : M->Items())
            if (item->Kind() == ikKeySignature && item->GetU16(MarkBlock::Position) == 0) WriteKey(*item, 4);
    if (C)
        for (const TCvItem* item : C->Items()) {
            if (item->Kind() != ikTimeSignature) continue;
            const uint16_t w = item->GetU16(MarkBlock::Length);
            const uint8_t symbol = item->GetU8(MarkBlock::Flags);
            const std::string time = MusicXMLNames[xnTime];
            if (w == 0x0404 && symbol == 1)
                Line("<" + time + " symbol=\"common\">", 4);
            else if ((w == 0x0404 || w == 0x0204 || w == 0x0202) && symbol == 2)
                Line("<" + time + " symbol=\"cut\">", 4);
            else
                Line(Tag(xnTime), 4);
            Line(Element(xnBeats, std::to_string(w >> 8)), 5);
            Line(Element(xnBeatType, std::to_string(w & 0xFF)), 5);
            Line(End(xnTime), 4);
        }
    if (Index == 0 && Part->StaffCount() >= 2) Line(Element(xnStaves, std::to_string(Part->StaffCount())), 4);
    if (M)
        for (const TCvItem* item : M->Items())
            if (item->Kind() == ikClef && item->GetU16(MarkBlock::Position) == 0)
                WriteClef(*static_cast<const TCvMark*>(item), 4);
    WriteStaffDetails();
    if (Index == 0) WriteTranspose();
}

// A transposing part sounds its transposition away from its written notes: the
// octaves apart, the semitones within the octave and the steps they span.
void TMusicXMLWriter::WriteTranspose()
{
    const int shift = Part->TransportShift();
    if (shift == 0) return;
    const int octaves = shift / 12, chromatic = shift % 12;
    static const int steps[12] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
    const int diatonic = chromatic < 0 ? -steps[-chromatic] : steps[chromatic];
    Line(Tag(xnTranspose), 4);
    Line("<diatonic>" + std::to_string(diatonic) + "</diatonic>", 5);
    Line("<chromatic>" + std::to_string(chromatic) + "</chromatic>", 5);
    if (octaves != 0) Line("<octave-change>" + std::to_string(octaves) + "</octave-change>", 5);
    Line(End(xnTranspose), 4);
}

// The clef code in force on a staff of the measure in hand at a time: its
// latest clef there, else the one the measure starts with (treble without any).
int TMusicXMLWriter::ClefAt(int Staff, int Position) const
{
    int code =
        Staff >= 0 && static_cast<size_t>(Staff) < StaffClefs.size() ? StaffClefs[static_cast<size_t>(Staff)] : 1;
    int at = -1;
    if (Measure)
        for (const TCvItem* item : Measure->Items()) {
            if (item->Kind() != ikClef || item->GetU8(MarkBlock::VoiceKey) / 16 != Staff) continue;
            const int p = item->GetU16(MarkBlock::Position);
            if (p > Position || p < at) continue;
            at = p;
            code = item->GetU8(MarkBlock::Value);
        }
    return code;
}

void TMusicXMLWriter::WriteClef(const TCvMark& Clef, int Tabs)
{
    if (Part->StaffCount() == 1)
        Line(Tag(xnClef), Tabs);
    else
        Line("<" + std::string(MusicXMLNames[xnClef]) + " number=\"" +
                 std::to_string(Clef.GetU8(MarkBlock::VoiceKey) / 16 + 1) + "\">",
             Tabs);
    const char* sign = "";
    const char* line = nullptr;
    const char* octaveChange = nullptr; // the octave clefs sound an octave above or below their lines
    switch (Clef.GetU8(MarkBlock::Value)) {
    case 1:
    case 4:
    case 5:
    case 12:
        sign = "G";
        line = "2";
        if (Clef.GetU8(MarkBlock::Value) == 4) octaveChange = "1";
        if (Clef.GetU8(MarkBlock::Value) == 5) octaveChange = "-1";
        break;
    case 2:
    case 6:
        sign = "F";
        line = "4";
        if (Clef.GetU8(MarkBlock::Value) == 6) octaveChange = "-1";
        break;
    case 7: // the baritone F clef
        sign = "F";
        line = "3";
        break;
    case 3:
    case 8:
    case 9:
    case 10:
    case 11: {
        // The line of each C clef: alto, tenor, soprano, mezzo-soprano, baritone.
        static const char* const lines[] = {"3", "4", "1", "2", "5"};
        const int value = Clef.GetU8(MarkBlock::Value);
        sign = "C";
        line = lines[value == 3 ? 0 : value - 7];
        break;
    }
    case 13:
        sign = "TAB";
        line = "5";
        break;
    case 14:
    case 15: sign = "percussion"; break;
    default: break;
    }
    Line(Element(xnSign, sign), Tabs + 1);
    if (line) Line(Element(xnLine, line), Tabs + 1);
    if (octaveChange) Line(Element(xnClefOctaveChange, octaveChange), Tabs + 1);
    Line(End(xnClef), Tabs);
}

void TMusicXMLWriter::WriteStaffDetails()
{
    static const int steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    bool open = false;
    auto openOnce = [&](int k) {
        if (open) return;
        open = true;
        if (Part->StaffCount() == 1)
            Line(Tag(xnStaffDetails), 4);
        else
            Line("<" + std::string(MusicXMLNames[xnStaffDetails]) + " number=\"" + std::to_string(k + 1) + "\">", 4);
    };
    for (int k = 0; k < Part->StaffCount(); ++k) {
        const TCvStaff* staff = Part->GetStaff(k);
        if (staff->LineCount() != 5) {
            openOnce(k);
            Line(Element(xnStaffLines, std::to_string(staff->LineCount())), 5);
        }
        if (staff->Tablature()) {
            openOnce(k);
            for (int j = 0; j < staff->LineCount(); ++j) {
                const int t = staff->GetTuning(j);
                Line("<" + std::string(MusicXMLNames[xnStaffTuning]) + " line=\"" + std::to_string(j + 1) + "\">", 5);
                Line(Element(xnTuningStep, std::string(1, StepLetters[steps[t % 12]])), 6);
                Line(Element(xnTuningOctave, std::to_string(t / 12)), 6);
                Line(End(xnStaffTuning), 5);
            }
        }
    }
    if (open) Line(End(xnStaffDetails), 4);
}

void TMusicXMLWriter::WriteVoice(const TCvMeasure* M, int Key, int SecondKey, bool FirstOfStaff)
{
    if (Cursor != 0) {
        Line(Tag(xnBackup), 3);
        Line(Element(xnDuration, std::to_string(Cursor)), 4);
        Line(End(xnBackup), 3);
    }
    Cursor = CursorTicks = 0;
    CursorKey = Key;
    OpenBeams.fill(false);
    PrevChordNote = nullptr;
    // The voice's items by time; at one time what stands before the notes in
    // MusicXML (attributes and directions, then grace notes) comes first.
    std::vector<TCvItem*> items;
    for (TCvItem* item : M->Items())
        if (CvEditor::ItemVoiceKey(*item) == Key || (SecondKey >= 0 && CvEditor::ItemVoiceKey(*item) == SecondKey))
            items.push_back(item);
    auto rank = [](const TCvItem* item) {
        return item->Kind() == ikNote || item->Kind() == ikPause ? 2 : item->Kind() == ikGraceGroup ? 1 : 0;
    };
    std::stable_sort(items.begin(), items.end(), [&](const TCvItem* a, const TCvItem* b) {
        const int ta = CvEditor::ItemTime(*a), tb = CvEditor::ItemTime(*b);
        return ta != tb ? ta < tb : rank(a) < rank(b);
    });
    for (TCvItem* item : items) {
        const uint8_t kind = item->Kind();
        // A direction stands at its time: the voice goes forward to it.
        const bool direction = kind == ikGraceGroup || kind == ikChordSymbol || kind == ikInscription ||
            kind == ikDynamic || kind == ikPedal;
        const int key = CvEditor::ItemVoiceKey(*item);
        if (direction && CvEditor::ItemTime(*item) > CursorTicks) MoveTo(CvEditor::ItemTime(*item), key);
        if (kind == ikNote || kind == ikPause || kind == ikGraceGroup)
            WriteOctaveEvents(key / 16, CvEditor::ItemTime(*item), key);
        switch (kind) {
        case ikNote: WriteNote(static_cast<TCvNote*>(item), key); break;
        case ikPause: WriteRest(item, key); break;
        case ikGraceGroup: WriteGraceGroup(item); break;
        case ikChordSymbol: WriteHarmony(item); break;
        case ikInscription: WriteWords(item); break;
        case ikDynamic: WriteDynamics(item); break;
        case ikPedal: WritePedal(item); break;
        case ikClef:
        case ikKeySignature: WriteMidMeasureAttribute(item, key); break;
        default: break;
        }
    }
    // A measure with nothing in time rests whole, on each staff in its first
    // voice (a voice may write on another staff: only an empty measure is known empty).
    if (!FirstOfStaff) return;
    for (const TCvItem* item : M->Items())
        if (item->Kind() == ikNote || item->Kind() == ikPause || item->Kind() == ikGraceGroup ||
            item->Kind() == ikSlash || item->Kind() == ikMeasureRepeat)
            return;
    WriteMeasureRest(Key);
}

// A rest for the whole measure in a voice, from the measure's start.
void TMusicXMLWriter::WriteMeasureRest(int Key)
{
    if (Cursor != 0) {
        Line(Tag(xnBackup), 3);
        Line(Element(xnDuration, std::to_string(Cursor)), 4);
        Line(End(xnBackup), 3);
    }
    Line(Tag(xnNote), 3);
    Line("<" + std::string(MusicXMLNames[xnRest]) + R"( measure="yes"/>)", 4);
    Line(Element(xnDuration, std::to_string(Divisions(ColumnLength()))), 4);
    const TCvStaff* staff = Part->GetStaff(Key / 16);
    const TCvVoice* voice = staff ? staff->GetVoice(Key & 15) : nullptr;
    Line(Element(xnVoice, std::to_string((voice ? voice->Number : 0) + 1)), 4);
    if (Part->StaffCount() >= 2) Line(Element(xnStaff, std::to_string(Key / 16 + 1)), 4);
    Line(End(xnNote), 3);
    Cursor = Divisions(ColumnLength());
    CursorTicks = ColumnLength();
    CursorKey = Key;
}

// A key or clef change inside the measure stands where it applies, in an
// attributes element of its own.
void TMusicXMLWriter::WriteMidMeasureAttribute(const TCvItem* Item, int Key)
{
    const int position = CvEditor::ItemTime(*Item);
    if (position == 0) return; // written with the measure's attributes
    MoveTo(position, Key);
    Line(Tag(xnAttributes), 3);
    if (Item->Kind() == ikClef) {
        WriteClef(*static_cast<const TCvMark*>(Item), 4);
    } else {
        WriteKey(*Item, 4);
    }
    Line(End(xnAttributes), 3);
}

// A key by its fifths (seven sharps or flats at most), or a key of its own by
// its steps and their alterations.
void TMusicXMLWriter::WriteKey(const TCvItem& Key, int Tabs)
{
    const int value = Key.GetU8(MarkBlock::Value);
    Line(Tag(xnKey), Tabs);
    std::vector<std::pair<int, int>> steps;
    if (value == OwnKeyCode)
        if (const auto* mark = dynamic_cast<const TCvMark*>(&Key))
            for (uint16_t word : mark->Table()) {
                const int step = (word >> 8) & 0x0F;
                int alter;
                if (step < 7 && OwnKeyAlteration(word & 0xFF, alter) && alter != 0) steps.emplace_back(step, alter);
            }
    if (!steps.empty()) {
        for (const auto& [step, alter] : steps) {
            Line(Element(xnKeyStep, std::string(1, StepLetters[step])), Tabs + 1);
            Line(Element(xnKeyAlter, std::to_string(alter)), Tabs + 1);
        }
    } else {
        const int fifths = value == OwnKeyCode ? 0 : value < 10 ? std::min(value, 7) : -std::min(value - 10, 7);
        Line(Element(xnFifths, std::to_string(fifths)), Tabs + 1);
        Line(Element(xnMode, Key.GetU8(MarkBlock::Flags) == 1 ? "minor" : "major"), Tabs + 1);
    }
    Line(End(xnKey), Tabs);
}

} // namespace CvExchange

void TCvScore::WriteMusicXML(TStream& Stream) { CvExchange::TMusicXMLWriter(*this, Stream).Write(); }
