// The MusicXML reader: barlines, breaks, endings and tempo of the columns,
// the directions (words, dynamics, wedges, pedals, octave shifts, jumps)
// and the chord symbols.

#include "score/exchange/MusicXMLReader.h"

#include "platform/Bytes.h"
#include "platform/CaseFold.h"
#include "platform/Text.h"
#include "score/exchange/MusicXMLHarmony.h"
#include "score/exchange/MusicXMLValues.h"
#include "score/model/Column.h"
#include "score/model/items/Chord.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/MarkFlags.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace CvTypes;

namespace CvExchange {

namespace {

constexpr size_t ColumnLineStyle = 17; // column byte: the barline's line style (5: none)

constexpr uint8_t DynamicCrescendo = 50, DynamicDiminuendo = 51;

} // namespace

// Barlines, breaks and tempo --------------------------------------------------

void TMusicXMLReader::ColumnElement(size_t Index, int Name, int Parent, bool& Open)
{
    const TCvTag& Tag = (*Doc)[Index];
    auto barline = [&]() -> TCvMark* {
        return MarkInHand && MarkInHand->Kind() >= ikBeginRepeat && MarkInHand->Kind() <= ikHeavyLight ? MarkInHand
                                                                                                       : nullptr;
    };
    switch (Name) {
    case xnBarline:
        if (!Is(Parent, xnMeasure)) break;
        // One that creates nothing leaves no earlier mark in hand either.
        MarkInHand = nullptr;
        BarlineLeft = false;
        for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k)
            if (SameText((*Doc)[k].Name, "location")) BarlineLeft = SameText((*Doc)[k].Text, "left");
        if (Measure && Part && Part->Index == 0) {
            Open = true;
            // A barline that only carries an ending draws no bar of its own.
            bool drawn = false;
            for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].Level > Tag.Level; ++k)
                if (!(*Doc)[k].IsAttribute &&
                    (SameText(Trimmed((*Doc)[k].Name), "bar-style") || SameText(Trimmed((*Doc)[k].Name), "repeat")))
                    drawn = true;
            if (drawn) {
                // A barline stands at the measure's end unless it says left.
                MarkInHand = NewItem<TCvMark>(ikDoubleBar, ColumnAt(Measure->Index));
                MarkInHand->PutU16(MarkBlock::Position, BarlineLeft ? 0 : ToU16(MeasureLen));
            }
        }
        break;
    case xnBarStyle:
        if (Is(Parent, xnBarline) && barline()) {
            TCvMark* mark = barline();
            if (SameText(Tag.Text, "light-heavy"))
                mark->SetKind(ikFinalBar);
            else if (SameText(Tag.Text, "light-light") || SameText(Tag.Text, "heavy-heavy"))
                mark->SetKind(ikDoubleBar);
            else if (SameText(Tag.Text, "heavy-light"))
                mark->SetKind(ikHeavyLight);
            else {
                // An invisible barline: its measure's column draws none (line style 5).
                const int at = Measure->Index - (BarlineLeft ? 1 : 0);
                if (SameText(Tag.Text, "none") && at >= 0) ColumnAt(at)->Block()[ColumnLineStyle] = 5;
                DeleteItem(mark);
                MarkInHand = nullptr;
            }
        }
        break;
    case xnRepeat: Open = Is(Parent, xnBarline); break;
    case xnDirection:
        if (Is(Parent, xnRepeat) && barline())
            barline()->SetKind(SameText(Tag.Text, "backward") ? ikEndRepeat : ikBeginRepeat);
        break;
    case xnEnding:
        if (Is(Parent, xnBarline) && Measure && Part && Part->Index == 0) Ending(Index);
        break;
    case xnLocation:
        if (Is(Parent, xnBarline) && barline())
            barline()->PutU16(MarkBlock::Position, SameText(Tag.Text, "right") ? ToU16(MeasureLen) : 0);
        break;
    case xnPrint: Open = Is(Parent, xnMeasure); break;
    case xnNewSystem:
        if (Is(Parent, xnPrint) && Measure && SameText(Tag.Text, "yes") && Measure->Index > 0)
            ColumnAt(Measure->Index - 1)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
        break;
    case xnNewPage:
        // The measure begins a page: the page breaks after the one before it.
        if (Is(Parent, xnPrint) && Measure && SameText(Tag.Text, "yes") && Measure->Index > 0)
            Bytes::PutU16(&ColumnAt(Measure->Index - 1)->Block()[TCvColumn::TSettings::PageBreak], 1);
        break;
    case xnSound:
        Open = Is(Parent, xnMeasure) || Is(Parent, xnDirection);
        SoundInDirection = Is(Parent, xnDirection);
        break;
    case xnTempo:
        if (Is(Parent, xnSound)) {
            // A decimal tempo is rounded; tempi below 1 are none: the default.
            double tempo = 60;
            try {
                tempo = DecimalOf(Tag.Text);
            } catch (const Exception&) {
            }
            const int value = tempo >= 0.5 && tempo < 32767.5 ? static_cast<int>(Round(tempo)) : 60;
            if (!FirstTempoSeen) {
                FirstTempoSeen = true;
                Bytes::PutI16(&Piece->Block()[TCvPiece::TSettings::Tempo], static_cast<int16_t>(value));
            } else if (!(DirectionMetronome && SoundInDirection) && Measure && Part && Part->Index == 0 &&
                       TempoInForce > 0 && value != TempoInForce) {
                // A tempo the document does not show changes the playback only:
                // a tempo term of its words, or of a text without words.
                TCvLyric* term = SoundInDirection ? DirectionWords : nullptr;
                if (!term) {
                    term = NewItem<TCvLyric>(ikInscription, Measure);
                    term->PutU16(LyricBlock::Position, ToU16(CurrentTime));
                }
                TCvTermRecord record;
                record.TermKind = TermKindTempo;
                // The layout takes the term as a change of the tick period by per cent.
                record.Value = static_cast<int16_t>(
                    std::clamp<long long>(Round(100.0 * (1.0 - static_cast<double>(TempoInForce) / value)), -9900, 99));
                term->SetTerm(&record);
            }
            TempoInForce = value;
        }
        break;
    default: break;
    }
}

// An ending: its start makes the volta over its measures with its pass
// numbers, its stop or discontinue says where it ends.
void TMusicXMLReader::Ending(size_t Index)
{
    std::string number, type;
    for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k) {
        if (SameText((*Doc)[k].Name, "number")) number = (*Doc)[k].Text;
        if (SameText((*Doc)[k].Name, "type")) type = (*Doc)[k].Text;
    }
    if (SameText(type, "start")) {
        // The passes as numbers: "1, 2" is drawn "1, 2.".
        std::string passes, digits;
        for (size_t i = 0; i <= number.size(); ++i) {
            if (i < number.size() && number[i] >= '0' && number[i] <= '9') {
                digits += number[i];
            } else if (!digits.empty()) {
                passes += (passes.empty() ? "" : ", ") + digits;
                digits.clear();
            }
        }
        if (passes.empty()) return;
        const int first = IntOf(passes.substr(0, passes.find(',')), 1);
        Volta = NewItem<TCvMark>(ikVolta, ColumnAt(Measure->Index));
        VoltaStart = Measure->Index;
        Volta->SetPassList(Text::Utf8ToAnsi(passes + "."));
        Volta->PutU8(MarkBlock::Value, static_cast<uint8_t>(std::clamp(first, 0, 255)));
        Volta->PutU16(MarkBlock::Length, 1);
        // No offset of its own: the layout sets it just above its staff's notes.
    } else if ((SameText(type, "stop") || SameText(type, "discontinue")) && Volta) {
        Volta->PutU16(MarkBlock::Length, ToU16(std::max(Measure->Index - VoltaStart + 1, 1)));
        // A discontinued ending (a last one) stays open at its end.
        if (SameText(type, "discontinue")) Volta->PutU8(MarkBlock::Flags, MarkBlock::VoltaOpen);
        Volta = nullptr;
    }
}

// A direction's metronome mark is a tempo mark of the first part's column:
// the beat's note and the beats per minute (a dotted beat as its thirds).
void TMusicXMLReader::Metronome(size_t Index)
{
    DirectionWords = nullptr;
    DirectionMetronome = false;
    const int level = (*Doc)[Index].Level;
    int unit = -1, perMinute = 0;
    bool dotted = false, brackets = false;
    std::string element; // the element whose attributes follow
    for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].Level > level; ++k) {
        const TCvTag& t = (*Doc)[k];
        const std::string name = Trimmed(t.Name);
        if (t.IsAttribute) {
            if (SameText(element, "metronome") && SameText(name, "parentheses"))
                brackets = SameText(Trimmed(t.Text), "yes");
            continue;
        }
        element = name;
        if (SameText(name, "beat-unit") && unit < 0) {
            const int ticks = NoteTypeTicks(Trimmed(t.Text));
            for (int v = 0; v <= 8 && ticks > 0; ++v)
                if (512 >> v == ticks) unit = v;
        } else if (SameText(name, "beat-unit-dot") && perMinute == 0) {
            dotted = true;
        } else if (SameText(name, "per-minute")) {
            perMinute = IntOf(t.Text, 0);
        }
    }
    if (unit < 0 || perMinute <= 0 || perMinute > 32767) return;
    DirectionMetronome = true;
    if (!Measure || !Part || Part->Index != 0) return;
    if (dotted && unit < 8) {
        ++unit;
        perMinute = std::min(perMinute * 3, 32767);
    }
    auto* mark = NewItem<TCvMark>(ikTempo, ColumnAt(Measure->Index));
    mark->PutU16(MarkBlock::Position, ToU16(CurrentTime));
    mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(unit));
    mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(perMinute));
    mark->PutI16(MarkBlock::OffsetY, -100);
    if (brackets) mark->PutU8(MarkBlock::Flags, MarkBlock::TempoBrackets);
    MarkInHand = mark;
    TempoInForce = static_cast<int>(std::lround(perMinute * std::ldexp(1.0, 2 - unit)));
}

// A rehearsal mark of the first part's column, as written: letters ("A",
// "AA") or a number, framed as its enclosure says (a box unless "none" or
// round). Another text stands as words above the staff.
void TMusicXMLReader::Rehearsal(size_t Index)
{
    const TCvTag& tag = (*Doc)[Index];
    if (!Measure || !Part || Part->Index != 0) return;
    const std::string text = Trimmed(tag.Text);
    std::string enclosure = "square";
    for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k)
        if (SameText((*Doc)[k].Name, "enclosure")) enclosure = Trimmed((*Doc)[k].Text);
    // The counter the text shows, 1 for "A"; 0 for a text of neither kind.
    long long value = 0;
    const bool digits = !text.empty() && text.size() <= 5 &&
        std::all_of(text.begin(), text.end(), [](char C) { return C >= '0' && C <= '9'; });
    const bool letters = !text.empty() && text.size() <= 3 &&
        std::all_of(text.begin(), text.end(), [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); });
    if (digits) {
        value = std::stoll(text);
    } else if (letters) {
        for (char c : text) value = value * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
    }
    TCvColumn* column = ColumnAt(Measure->Index);
    const bool taken = std::any_of(column->Items().begin(), column->Items().end(),
                                   [](const TCvItem* I) { return I->Kind() == ikRehearsal; });
    if (value >= 1 && value <= 0xFFFF && !taken) {
        auto* mark = NewItem<TCvMark>(ikRehearsal, column);
        const int frame = SameText(enclosure, "none")                      ? 0
            : SameText(enclosure, "circle") || SameText(enclosure, "oval") ? 2
                                                                           : 1;
        mark->PutU8(MarkBlock::Flags, static_cast<uint8_t>((digits ? 0x80 : 0x40) | frame << 2 | 1));
        mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(value));
        MarkInHand = nullptr;
        return;
    }
    if (text.empty()) return;
    LyricInHand = NewItem<TCvLyric>(ikInscription, Measure);
    DirectionItems.push_back(LyricInHand);
    LyricInHand->Lines().push_back(tag.Text);
    LyricInHand->PutU16(LyricBlock::Position, ToU16(CurrentTime));
    LyricInHand->PutI16(LyricBlock::OffsetY, -160);
    LyricInHand->PutU8(LyricBlock::FontStyle, 1);
    MarkInHand = nullptr;
}

int TMusicXMLReader::DirectionStaff(size_t Index) const
{
    const int level = (*Doc)[Index].Level;
    for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].Level > level; ++k)
        if ((*Doc)[k].Level == level + 1 && !(*Doc)[k].IsAttribute && SameText(Trimmed((*Doc)[k].Name), "staff"))
            return IntOf((*Doc)[k].Text, 1);
    return 1;
}

int TMusicXMLReader::WedgeNumber(size_t Index) const
{
    for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k)
        if (SameText((*Doc)[k].Name, "number")) return IntOf((*Doc)[k].Text, 1);
    return 1;
}

// Directions -------------------------------------------------------------------

namespace {

// The segno or coda words show when they are that symbol's character of the
// music fonts' private use area alone; 0 for other words.
int SignOfWords(const std::string& Text)
{
    const std::u32string t = Text::Utf8ToUtf32(Trimmed(Text));
    if (t.size() != 1) return 0;
    switch (t.front()) {
    case 0xE047: // segno
    case 0xE04A: // serpent segni
    case 0xE04B: return ikSegno;
    case 0xE048: // coda, square coda
    case 0xE049: return ikCoda;
    default: return 0;
    }
}

// The letters of a music font's dynamic symbol named in words as
// "<sym>name</sym>"; empty for other symbols.
std::string SymbolLetters(const std::string& Name)
{
    static const std::pair<const char*, const char*> Dynamics[] = {{"dynamicPiano", "p"},
                                                                   {"dynamicMezzo", "m"},
                                                                   {"dynamicForte", "f"},
                                                                   {"dynamicRinforzando", "r"},
                                                                   {"dynamicSforzando", "s"},
                                                                   {"dynamicZ", "z"},
                                                                   {"dynamicNiente", "n"},
                                                                   {"dynamicPPPPPP", "pppppp"},
                                                                   {"dynamicPPPPP", "ppppp"},
                                                                   {"dynamicPPPP", "pppp"},
                                                                   {"dynamicPPP", "ppp"},
                                                                   {"dynamicPP", "pp"},
                                                                   {"dynamicMP", "mp"},
                                                                   {"dynamicMF", "mf"},
                                                                   {"dynamicPF", "pf"},
                                                                   {"dynamicFF", "ff"},
                                                                   {"dynamicFFF", "fff"},
                                                                   {"dynamicFFFF", "ffff"},
                                                                   {"dynamicFFFFF", "fffff"},
                                                                   {"dynamicFFFFFF", "ffffff"},
                                                                   {"dynamicFortePiano", "fp"},
                                                                   {"dynamicForzando", "fz"},
                                                                   {"dynamicSforzando1", "sf"},
                                                                   {"dynamicSforzandoPiano", "sfp"},
                                                                   {"dynamicSforzandoPianissimo", "sfpp"},
                                                                   {"dynamicSforzato", "sfz"},
                                                                   {"dynamicSforzatoPiano", "sfzp"},
                                                                   {"dynamicSforzatoFF", "sffz"},
                                                                   {"dynamicRinforzando1", "rf"},
                                                                   {"dynamicRinforzando2", "rfz"}};
    for (const auto& [name, letters] : Dynamics)
        if (Name == name) return letters;
    return {};
}

// Words as the text fonts draw them: the music fonts' dynamic letters as
// letters, their other characters (of the private use area) left out; a
// symbol named in the text ("<sym>dynamicPiano</sym>") likewise.
std::string PrintableWords(const std::string& Words)
{
    std::string text;
    for (size_t at = 0; at < Words.size();) {
        const size_t open = Words.find("<sym>", at);
        const size_t close = open == std::string::npos ? open : Words.find("</sym>", open + 5);
        if (close == std::string::npos) {
            text += Words.substr(at);
            break;
        }
        text += Words.substr(at, open - at) + SymbolLetters(Trimmed(Words.substr(open + 5, close - open - 5)));
        at = close + 6;
    }
    std::u32string out;
    for (const char32_t c : Text::Utf8ToUtf32(text)) {
        if (c < 0xE000 || c > 0xF8FF)
            out += c;
        else if (c >= 0xE520 && c <= 0xE526)
            out += static_cast<char32_t>("pmfrszn"[c - 0xE520]);
    }
    return Text::Utf32ToUtf8(out);
}

// Whether words are only named symbols ("<sym>dynamicPiano</sym>"), blanks between them.
bool OnlySymbols(const std::string& Words)
{
    bool any = false;
    for (size_t at = 0; at < Words.size();) {
        const size_t open = Words.find("<sym>", at);
        const std::string between = Words.substr(at, open == std::string::npos ? std::string::npos : open - at);
        if (!Trimmed(between).empty()) return false;
        if (open == std::string::npos) break;
        const size_t close = Words.find("</sym>", open + 5);
        if (close == std::string::npos) return false;
        any = true;
        at = close + 6;
    }
    return any;
}

// Words that name one run of a dynamic's symbols beside other words
// ("sempre <sym>dynamicPiano</sym>", "<sym>dynamicMF</sym> dolce"): the
// dynamic's value, the other words, and whether they stand before the
// symbols; -1 for other words.
int DynamicBesideWords(const std::string& Words, std::string& Rest, bool& Before)
{
    const size_t open = Words.find("<sym>");
    if (open == std::string::npos) return -1;
    std::string letters;
    size_t end = open;
    for (size_t at = open; at != std::string::npos;) {
        const size_t close = Words.find("</sym>", at + 5);
        if (close == std::string::npos) return -1;
        const std::string sign = SymbolLetters(Trimmed(Words.substr(at + 5, close - at - 5)));
        if (sign.empty()) return -1;
        letters += sign;
        end = close + 6;
        const size_t next = Words.find_first_not_of(" \t\r\n", end);
        at = next != std::string::npos && Words.compare(next, 5, "<sym>") == 0 ? next : std::string::npos;
    }
    const std::string before = Trimmed(Words.substr(0, open)), after = Trimmed(Words.substr(end));
    if (before.empty() == after.empty() || after.find("<sym>") != std::string::npos) return -1;
    Rest = before.empty() ? after : before;
    Before = !before.empty();
    return DynamicSignValue(letters);
}

} // namespace

void TMusicXMLReader::DirectionElement(size_t Index, int Name, int Parent, bool& Open)
{
    const TCvTag& Tag = (*Doc)[Index];
    const TCvPage& page = *Score.Page();
    const int below = PageUnits(4 * page.Tenths(TCvPage::diLineSpace)) + 48;
    // A mark's offset is its middle, a line space above and below it: it
    // stands half a line space clear of the staff on its side.
    const int space = PageUnits(page.Tenths(TCvPage::diLineSpace));
    auto placeMark = [&](TCvMark* mark) {
        mark->PutU16(MarkBlock::Position, ToU16(CurrentTime));
        mark->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(Above ? -space - space / 2 : below + space / 2));
    };
    // A position in tenths: a pedal's decimal one rounded, others whole.
    auto tenths = [&](bool Decimal) {
        return Decimal ? Round(std::clamp(DecimalOr(Tag.Text, 0), -1e6, 1e6))
                       : static_cast<long long>(IntOf(Tag.Text, 0));
    };
    // A dynamics or pedal mark in hand, where the direction stands; none without a measure.
    auto markInHand = [&](uint8_t Kind) {
        MarkInHand = Measure ? NewItem<TCvMark>(Kind, Measure) : nullptr;
        if (MarkInHand) placeMark(MarkInHand), DirectionItems.push_back(MarkInHand);
        return MarkInHand != nullptr;
    };
    switch (Name) {
    case xnDirection:
        Open = Is(Parent, xnMeasure);
        DirectionItems.clear();
        WordsSign = nullptr;
        Above = false;
        DirectionSide = 0;
        DirectionStaffNumber = Open ? DirectionStaff(Index) : 1;
        if (Open) Metronome(Index);
        break;
    case xnPlacement:
        if (Is(Parent, xnDirection)) {
            Above = SameText(Tag.Text, "above");
            DirectionSide = Above ? 1 : SameText(Tag.Text, "below") ? -1 : 0;
        }
        break;
    case xnDirectionType: Open = Is(Parent, xnDirection); break;
    case xnStaff: {
        if (!Is(Parent, xnDirection)) break;
        // A staff of the part: the marks and texts stand on it.
        const int staff = IntOf(Tag.Text, 0);
        if (staff >= 2 && Part && staff <= Part->StaffCount()) {
            for (TCvItem* item : DirectionItems)
                item->PutU8(item->Kind() == ikInscription || item->Kind() == ikLyric ? LyricBlock::VoiceKey
                                                                                     : MarkBlock::VoiceKey,
                            static_cast<uint8_t>((staff - 1) * 16));
        } else if (staff == 2) {
            const int down = PageUnits(4 * page.Tenths(TCvPage::diLineSpace) + page.Tenths(TCvPage::diInterval));
            if (MarkInHand)
                AddToI16(MarkInHand, MarkBlock::OffsetY, down);
            else if (LyricInHand)
                AddToI16(LyricInHand, LyricBlock::OffsetY, down);
        }
        break;
    }
    case xnDynamics: {
        if (!Is(Parent, xnDirectionType)) break;
        Open = true;
        // The signs the model draws are dynamic marks; the others ("sfpp",
        // "rfz", other-dynamics) are their letters as a text of the staff.
        std::string sign;
        for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].Level > Tag.Level; ++k)
            if (!(*Doc)[k].IsAttribute && (*Doc)[k].Level == Tag.Level + 1) {
                sign = Trimmed((*Doc)[k].Name);
                if (SameText(sign, "other-dynamics")) sign = Trimmed((*Doc)[k].Text);
                break;
            }
        if (sign.empty() || DynamicSignValue(sign) >= 0) {
            markInHand(ikDynamic);
            break;
        }
        MarkInHand = nullptr;
        LyricInHand = nullptr;
        if (!Measure) break;
        LyricInHand = NewItem<TCvLyric>(ikInscription, Measure);
        DirectionItems.push_back(LyricInHand);
        LyricInHand->Lines().push_back(sign);
        LyricInHand->PutU16(LyricBlock::Position, ToU16(CurrentTime));
        LyricInHand->PutI16(LyricBlock::OffsetY, static_cast<int16_t>(Above ? -160 : below));
        LyricInHand->PutU8(LyricBlock::FontStyle, DynamicTextStyle);
        break;
    }
    case xnFFF:
    case xnFF:
    case xnF:
    case xnFP:
    case xnP:
    case xnPP:
    case xnPPP:
    case xnMP:
    case xnMF:
    case xnSF:
    case xnESF:
    case xnFZ:
    case xnSFZ:
        if (Is(Parent, xnDynamics) && MarkInHand && MarkInHand->Kind() == ikDynamic) {
            uint8_t value;
            switch (Name) {
            case xnFFF: value = 8; break;
            case xnFF: value = 7; break;
            case xnF: value = 6; break;
            case xnFP: value = 4; break;
            case xnP: value = 0; break;
            case xnPP: value = 1; break;
            case xnPPP: value = 2; break;
            case xnMP: value = 3; break;
            case xnMF: value = 5; break;
            case xnSF: value = 9; break;
            case xnESF: value = 10; break;
            case xnFZ: value = 11; break;
            default: value = 12; break;
            }
            MarkInHand->PutU8(MarkBlock::Value, value);
        }
        break;
    case xnWedge:
        Open = Is(Parent, xnDirectionType);
        WedgeNumberInHand = WedgeNumber(Index);
        break;
    case xnType:
        if (Is(Parent, xnWedge)) {
            if (SameText(Tag.Text, "crescendo") || SameText(Tag.Text, "diminuendo")) {
                if (!Measure) break;
                WedgeMark = NewItem<TCvMark>(ikDynamic, Measure);
                DirectionItems.push_back(WedgeMark);
                WedgeMark->PutU8(MarkBlock::Value,
                                 SameText(Tag.Text, "crescendo") ? DynamicCrescendo : DynamicDiminuendo);
                placeMark(WedgeMark);
                OpenWedges[{WedgeNumberInHand, DirectionStaffNumber}] = WedgeMark;
            } else if (SameText(Tag.Text, "stop")) {
                // The one of this number and staff, else the last of this number.
                const int number = WedgeNumberInHand;
                auto open = OpenWedges.find({number, DirectionStaffNumber});
                if (open == OpenWedges.end())
                    for (auto k = OpenWedges.begin(); k != OpenWedges.end(); ++k)
                        if (k->first.first == number && (open == OpenWedges.end() || k->second == WedgeMark)) open = k;
                if (open == OpenWedges.end()) break;
                TCvMark* wedge = open->second;
                OpenWedges.erase(open);
                LineEnds[wedge] = {Measure, CurrentTime, 2};
            }
        } else if (Is(Parent, xnPedal) && MarkInHand && MarkInHand->Kind() == ikPedal) {
            MarkInHand->PutU8(MarkBlock::Value, SameText(Tag.Text, "start") ? 1 : 0);
        }
        break;
    case xnRehearsal:
        if (Is(Parent, xnDirectionType)) Rehearsal(Index);
        break;
    case xnWords: {
        if (!Is(Parent, xnDirectionType)) break;
        // One that creates nothing leaves no earlier text in hand either.
        LyricInHand = nullptr;
        // Words of a segno's or coda's symbol alone are that sign.
        const int sign = SignOfWords(Tag.Text);
        if (sign) {
            ColumnSign(Index, static_cast<uint8_t>(sign));
            break;
        }
        const std::string text = PrintableWords(Tag.Text);
        // Words that name only a dynamic's symbols ("<sym>dynamicPiano</sym>")
        // are that dynamic sign.
        if (const int dynamic = DynamicSignValue(Trimmed(text));
            dynamic >= 0 && OnlySymbols(Tag.Text) && markInHand(ikDynamic)) {
            MarkInHand->PutU8(MarkBlock::Value, static_cast<uint8_t>(dynamic));
            break;
        }
        // A dynamic's symbols beside other words are that dynamic sign, on
        // the words' line after them or before them: the text fonts have no
        // glyph for it.
        std::string rest;
        bool wordsFirst = false;
        const int beside = DynamicBesideWords(Tag.Text, rest, wordsFirst);
        const std::string shown = beside >= 0 ? PrintableWords(rest) : text;
        if (Part && Part->Index == 0 && Measure && !Trimmed(shown).empty()) {
            Open = true;
            LyricInHand = DirectionWords = NewItem<TCvLyric>(ikInscription, Measure);
            DirectionItems.push_back(LyricInHand);
            LyricInHand->Lines().push_back(shown);
            LyricInHand->PutU16(LyricBlock::Position, ToU16(CurrentTime));
            LyricInHand->PutI16(LyricBlock::OffsetY, static_cast<int16_t>(Above ? -160 : below));
            if (DirectionSide != 0) TextSides[LyricInHand] = DirectionSide > 0;
            MarkInHand = nullptr;
            WordsSign = nullptr;
            if (beside >= 0) {
                TCvLyric* words = LyricInHand;
                if (markInHand(ikDynamic)) {
                    MarkInHand->PutU8(MarkBlock::Value, static_cast<uint8_t>(beside));
                    // The sign's middle at the words' top (its glyph reaches
                    // down as far as theirs), half a line space from their
                    // end, or their start as far from it: the words at their
                    // size (as the file gives it, 8 points without), whose
                    // width the score's scale leaves, and the sign about a
                    // line space wide for each letter.
                    int size = 8;
                    for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k)
                        if (SameText((*Doc)[k].Name, "font-size"))
                            size = static_cast<int>(Round(std::clamp(DecimalOr((*Doc)[k].Text, 8), 1.0, 255.0)));
                    const int64_t scale = Score.Scale() > 0 ? Score.Scale() : 100;
                    const int half = space / 2 + space * static_cast<int>(std::strlen(DynamicSigns[beside]));
                    WordsSignX =
                        wordsFirst ? static_cast<int>(int64_t{TextWidth(shown, size)} * 100 / scale) + half : -half;
                    WordsSign = MarkInHand;
                    KeepSignBesideWords();
                }
                LyricInHand = words;
                MarkInHand = nullptr;
            }
        }
        break;
    }
    case xnSegno:
    case xnCoda:
        if (Is(Parent, xnDirectionType)) ColumnSign(Index, Name == xnSegno ? ikSegno : ikCoda);
        break;
    case xnOctaveShift:
        if (Is(Parent, xnDirectionType)) OctaveShift(Index);
        break;
    case xnSound:
        if (Is(Parent, xnDirection)) Jump(Index);
        break;
    case xnFontStyle:
    case xnFontWeight:
        if (Is(Parent, xnWords) && LyricInHand) {
            const bool on = Name == xnFontStyle ? SameText(Tag.Text, "italic") : SameText(Tag.Text, "bold");
            if (on)
                LyricInHand->PutU8(
                    LyricBlock::FontStyle,
                    static_cast<uint8_t>(LyricInHand->GetU8(LyricBlock::FontStyle) | (Name == xnFontStyle ? 2 : 1)));
        }
        break;
    case xnFontSize:
        // Points, as the text's size byte holds them.
        if (Is(Parent, xnWords) && LyricInHand)
            LyricInHand->PutU8(LyricBlock::FontSize,
                               static_cast<uint8_t>(Round(std::clamp(DecimalOr(Tag.Text, 8), 1.0, 255.0))));
        break;
    case xnDefaultX:
    case xnDefaultY:
        if (Is(Parent, xnWords) && LyricInHand) {
            LyricInHand->PutI16(Name == xnDefaultX ? LyricBlock::OffsetX : LyricBlock::OffsetY,
                                ToI16(-static_cast<long long>(IntOf(Tag.Text, 0)) * 24 / 5));
            KeepSignBesideWords();
        }
        // The height of a mark's baseline above the top line of its staff:
        // its middle half a line space higher.
        if (Name == xnDefaultY && (Is(Parent, xnDynamics) || Is(Parent, xnPedal)) && MarkInHand) {
            MarkInHand->PutI16(MarkBlock::OffsetY, ToI16(-tenths(Is(Parent, xnPedal)) * 24 / 5 - space / 2));
            FileOffsets.insert(MarkInHand);
        }
        break;
    case xnPedal:
        if (!Is(Parent, xnDirectionType)) break;
        Open = true;
        if (markInHand(ikPedal))
            MarkInHand->PutU16(MarkBlock::Position, ToU16(CurrentTime < MeasureLen ? CurrentTime : MeasureLen - 1));
        break;
    case xnRelativeY:
    case xnRelativeX: {
        const bool y = Name == xnRelativeY;
        // The document counts heights upwards.
        const long long amount = tenths(Is(Parent, xnPedal)) * 24 / 5 * (y ? -1 : 1);
        if (Is(Parent, xnWedge) && WedgeMark)
            AddToI16(WedgeMark, y ? MarkBlock::OffsetY : MarkBlock::OffsetX, amount);
        else if ((Is(Parent, xnDynamics) || (y && Is(Parent, xnPedal))) && MarkInHand) {
            AddToI16(MarkInHand, y ? MarkBlock::OffsetY : MarkBlock::OffsetX, amount);
            if (y) FileOffsets.insert(MarkInHand);
        } else if (Is(Parent, xnWords) && LyricInHand) {
            AddToI16(LyricInHand, y ? LyricBlock::OffsetY : LyricBlock::OffsetX, amount);
            KeepSignBesideWords();
        }
        break;
    }
    case xnDirective:
        if (Is(Parent, xnMeasure) && Measure) {
            LyricInHand = NewItem<TCvLyric>(ikLyric, Measure);
            LyricInHand->Lines().push_back(Tag.Text);
            MarkInHand = nullptr;
        }
        break;
    default: break;
    }
}

// The document's offsets place a mark in its own program's layout, which
// may anchor a pedal of the lower staff to the upper one; past a few line
// spaces from its staff (and so past a neighbouring staff) the offset says
// nothing of ours. Such a pedal stands under the part's lowest staff, a
// dynamic on its side of its staff, between the staves for a piano. A text
// stands on the side its direction's placement gives: one whose offset puts
// its top on the other half of the staff stands just outside it.
void TMusicXMLReader::PlaceStrayMarks(TCvMeasure* M)
{
    const TCvPage& page = *Score.Page();
    const int space = PageUnits(page.Tenths(TCvPage::diLineSpace));
    const int below = PageUnits(4 * page.Tenths(TCvPage::diLineSpace)) + 48 + space / 2;
    const int above = -space - space / 2;
    const int reach = 5 * space; // past the staff's outer lines
    const int staves = M->Part() ? M->Part()->StaffCount() : 1;
    for (TCvItem* item : M->Items()) {
        if (const auto side = TextSides.find(item); side != TextSides.end()) {
            const int top = item->GetI16(LyricBlock::OffsetY);
            if (side->second && top >= 2 * space)
                item->PutI16(LyricBlock::OffsetY, -160);
            else if (!side->second && top < 2 * space)
                item->PutI16(LyricBlock::OffsetY, static_cast<int16_t>(below - space / 2));
            continue;
        }
        if ((item->Kind() != ikPedal && item->Kind() != ikDynamic) || !FileOffsets.count(item)) continue;
        const int y = item->GetI16(MarkBlock::OffsetY);
        if (y >= -reach && y <= 4 * space + reach) continue;
        if (item->Kind() == ikPedal) {
            item->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(std::max(staves - 1, 0) * 16));
            item->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(below));
        } else {
            item->PutI16(MarkBlock::OffsetY, static_cast<int16_t>(y < 0 ? above : below));
        }
    }
}

double TMusicXMLReader::Height(size_t Index, bool& Given) const
{
    double height = 0;
    Given = false;
    for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k)
        if (SameText((*Doc)[k].Name, "default-y") || SameText((*Doc)[k].Name, "relative-y")) {
            height += std::clamp(DecimalOr((*Doc)[k].Text, 0), -1e4, 1e4);
            Given = true;
        }
    return height;
}

TCvMark* TMusicXMLReader::ColumnSign(size_t Index, uint8_t Kind)
{
    MarkInHand = nullptr;
    if (!Measure) return nullptr;
    // One of a kind at one time, whichever part or staff gives it.
    const int position = std::clamp(CurrentTime, 0, MeasureLen);
    TCvColumn* column = ColumnAt(Measure->Index);
    for (const TCvItem* item : column->Items())
        if (item->Kind() == Kind && item->GetU16(MarkBlock::Position) == position) return nullptr;
    // Its foot above the top line as default-y and relative-y give it; a line space without them.
    bool given = false;
    const double height = Height(Index, given);
    auto* mark = NewItem<TCvMark>(Kind, column);
    mark->PutU16(MarkBlock::Position, ToU16(position));
    // A coda at the measure's end is the closing one, as the palette places it there.
    if (Kind == ikCoda) mark->PutU8(MarkBlock::Value, position >= MeasureLen ? 3 : 2);
    mark->PutI16(MarkBlock::OffsetY, ToI16(given ? Round(-height * 24 / 5) : -48));
    return mark;
}

void TMusicXMLReader::KeepSignBesideWords()
{
    if (!WordsSign || LyricInHand != DirectionWords || !LyricInHand) return;
    WordsSign->PutI16(MarkBlock::OffsetX,
                      ToI16(static_cast<long long>(LyricInHand->GetI16(LyricBlock::OffsetX)) + WordsSignX));
    WordsSign->PutI16(MarkBlock::OffsetY, LyricInHand->GetI16(LyricBlock::OffsetY));
}

void TMusicXMLReader::Jump(size_t Index)
{
    if (!DirectionWords || !Measure || DirectionWords->Lines().size() != 1) return;
    uint8_t kind = 0;
    for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k) {
        if (SameText((*Doc)[k].Name, "dacapo") && SameText(Trimmed((*Doc)[k].Text), "yes")) kind = ikDaCapo;
        if (SameText((*Doc)[k].Name, "dalsegno")) kind = ikDalSegno;
    }
    if (!kind) return;
    // The letters of the words: "D.C." or "Da capo", "D.S." or "Dal segno".
    std::string letters;
    for (char c : DirectionWords->Lines().front())
        if (std::isalpha(static_cast<unsigned char>(c))) letters += static_cast<char>(std::tolower(c));
    const bool own =
        kind == ikDaCapo ? letters == "dc" || letters == "dacapo" : letters == "ds" || letters == "dalsegno";
    if (!own) return;
    TCvColumn* column = ColumnAt(Measure->Index);
    if (std::none_of(column->Items().begin(), column->Items().end(),
                     [kind](const TCvItem* I) { return I->Kind() == kind; })) {
        auto* mark = NewItem<TCvMark>(kind, column);
        mark->PutU16(MarkBlock::Position, ToU16(MeasureLen));
        mark->PutI16(MarkBlock::OffsetY, -48);
    }
    TCvLyric* words = DirectionWords;
    DirectionItems.erase(std::remove(DirectionItems.begin(), DirectionItems.end(), words), DirectionItems.end());
    DeleteItem(words);
}

// An octave shift's start draws its line where the direction stands, over
// the notes that follow on the direction's staff, and over those of the
// voice in hand when it stands on another staff (the line then stands on
// theirs); its stop ends the line.
void TMusicXMLReader::OctaveShift(size_t Index)
{
    if (!Measure || !Part) return;
    std::string type;
    int size = 8, number = 1;
    for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k) {
        const TCvTag& a = (*Doc)[k];
        if (SameText(a.Name, "type")) type = Trimmed(a.Text);
        if (SameText(a.Name, "size")) size = IntOf(a.Text, 8);
        if (SameText(a.Name, "number")) number = IntOf(a.Text, 1);
    }
    bool given = false;
    const double height = Height(Index, given);
    // Where the measure ends is known once its length is fitted to its notes
    // (an overfull measure lasts beyond its signature): the line is measured then.
    const int time = std::max(CurrentTime, 0);
    const int staff = std::clamp(DirectionStaffNumber, 1, std::max(Part->StaffCount(), 1)) - 1;
    auto stop = [&](std::map<std::tuple<const TCvPart*, int, int>, size_t>::iterator Open) {
        TOctaveSpan& span = OctaveSpans[Open->second];
        OpenOctaveSpans.erase(Open);
        span.ToMeasure = Measure->Index;
        span.To = time;
    };
    // Lines of one number on two staves (each hand its own) stand apart: a
    // stop ends the line of its number on its staff, else the latest of its
    // number in the part.
    auto open = OpenOctaveSpans.find({Part, number, staff});
    if (SameText(type, "stop")) {
        if (open == OpenOctaveSpans.end())
            for (auto k = OpenOctaveSpans.begin(); k != OpenOctaveSpans.end(); ++k)
                if (std::get<0>(k->first) == Part && std::get<1>(k->first) == number &&
                    (open == OpenOctaveSpans.end() || k->second > open->second))
                    open = k;
        if (open != OpenOctaveSpans.end()) stop(open);
        return;
    }
    const bool down = SameText(type, "down");
    // The lines the model draws: an octave or two.
    if ((!down && !SameText(type, "up")) || (size != 8 && size != 15)) return;
    // A start of a number still open on the staff ends the line the document never stopped.
    if (open != OpenOctaveSpans.end()) stop(open);
    auto* line = NewItem<TCvMark>(ikOctaveLine, Measure);
    line->PutU8(MarkBlock::Value, static_cast<uint8_t>((size == 15 ? 2 : 0) + (down ? 0 : 1)));
    line->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(staff * 16));
    line->PutU16(MarkBlock::Position, ToU16(time));
    line->PutU8(MarkBlock::Extra, 2);
    const int space = PageUnits(Score.Page()->Tenths(TCvPage::diLineSpace));
    line->PutI16(MarkBlock::OffsetY, ToI16(given ? Round(-height * 24 / 5) : down ? -3 * space : 7 * space));
    TOctaveSpan span;
    span.Line = line;
    span.Part = Part;
    span.Staff = staff;
    span.Measured = given;
    // The note just before it in its stream, ending where it stands.
    if (Note && Note->GetMeasure() == Measure && Note->GetU8(NoteBlock::VoiceKey) / 16 != staff &&
        Note->GetU16(NoteBlock::Position) + Note->GetU16(NoteBlock::Duration) == CurrentTime)
        span.VoiceKey = Note->GetU8(NoteBlock::VoiceKey);
    span.FromMeasure = Measure->Index;
    span.From = time;
    span.Octaves = (size == 15 ? 2 : 1) * (down ? 1 : -1);
    OpenOctaveSpans[{Part, number, staff}] = OctaveSpans.size();
    OctaveSpans.push_back(span);
}

// Chord symbols ------------------------------------------------------------------

void TMusicXMLReader::HarmonyElement(size_t Index, int Name, int Parent, bool& Open)
{
    if (Name != xnHarmony || !Is(Parent, xnMeasure)) return;
    // A chord symbol is read whole where it starts: its time needs its
    // offset, its code the kind and every degree.
    Open = true;
    ChordInHand = nullptr;
    if (!Measure) return;
    const int level = (*Doc)[Index].Level;
    uint8_t root = 0, bass = 0;
    bool hasRoot = false, hasBass = false;
    std::string kind = "major", kindText;
    std::vector<THarmonyDegree> degrees;
    long long offset = 0;
    int staff = 1;
    auto alter = [](const std::string& Text) -> uint8_t {
        const int a = IntOf(Text, 0);
        return a > 0 ? 0x10 : a < 0 ? 0x20 : 0;
    };
    for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].Level > level; ++k) {
        const TCvTag& t = (*Doc)[k];
        const std::string name = Trimmed(t.Name);
        if (t.IsAttribute) {
            if (SameText(name, "text") && k > 0 && SameText((*Doc)[k - 1].Name, "kind")) kindText = t.Text;
            continue;
        }
        if (SameText(name, "root-step")) {
            root = static_cast<uint8_t>((root & 0xF0) | StepIndex(Trimmed(t.Text)));
            hasRoot = true;
        } else if (SameText(name, "root-alter")) {
            root = static_cast<uint8_t>((root & 0x0F) | alter(t.Text));
        } else if (SameText(name, "bass-step")) {
            bass = static_cast<uint8_t>((bass & 0xF0) | StepIndex(Trimmed(t.Text)));
            hasBass = true;
        } else if (SameText(name, "bass-alter")) {
            bass = static_cast<uint8_t>((bass & 0x0F) | alter(t.Text));
        } else if (SameText(name, "kind")) {
            kind = Trimmed(t.Text);
            // The text attribute may come before the kind's own record is complete.
            for (size_t j = k + 1; Doc->Has(j) && (*Doc)[j].IsAttribute; ++j)
                if (SameText((*Doc)[j].Name, "text")) kindText = (*Doc)[j].Text;
        } else if (SameText(name, "degree")) {
            degrees.emplace_back();
        } else if (!degrees.empty() && SameText(name, "degree-value")) {
            degrees.back().Value = IntOf(t.Text, 0);
        } else if (!degrees.empty() && SameText(name, "degree-alter")) {
            degrees.back().Alter = IntOf(t.Text, 0);
        } else if (!degrees.empty() && SameText(name, "degree-type")) {
            degrees.back().Type = Trimmed(t.Text);
        } else if (SameText(name, "offset") && t.Level == level + 1) {
            offset = IntOf(t.Text, 0);
        } else if (SameText(name, "staff") && t.Level == level + 1) {
            staff = std::clamp(IntOf(t.Text, 1), 1, MaxStaves);
        }
    }
    if (!hasRoot && !SameText(kind, "none")) return; // a function without a root names no chord of ours
    const THarmonyItems items = HarmonyItems(kind, degrees);
    std::vector<uint8_t> data;
    if (items.NoChord) {
        data = {0, 0};
    } else {
        data = {static_cast<uint8_t>(items.Items.size() + 1), static_cast<uint8_t>(hasBass ? 1 : 0), root};
        data.insert(data.end(), items.Items.begin(), items.Items.end());
        if (hasBass) data.push_back(bass);
    }
    ChordInHand = NewItem<TCvChord>(ikChordSymbol, Measure);
    ChordInHand->SetData(data.data(), data.size());
    const long long position = CurrentTime + offset * 128 / Divisions;
    ChordInHand->PutU16(ChordBlock::Position, ToU16(position));
    ChordInHand->PutI16(ChordBlock::Level, -128);
    ChordInHand->PutU8(ChordBlock::VoiceKey, static_cast<uint8_t>((staff - 1) * 16));
    // A kind without tokens of ours keeps the document's name for it.
    const std::string text = Trimmed(kindText).empty() ? items.Text : Trimmed(kindText);
    // No chord shows the document's text for it when it gives one (a function
    // of an analysis: "IV"), and sounds nothing.
    if ((!items.Named || items.NoChord) && !text.empty())
        ChordTexts[ChordInHand] = {items.Quality, Text::Utf8ToAnsi(text)};
}

} // namespace CvExchange
