// The MusicXML reader: set-up and the walk over the document's elements
// outside notes (header, part list, measures and attributes, barlines,
// defaults, directions and chord symbols).

#include "score/exchange/MusicXMLReader.h"

#include "platform/Bytes.h"
#include "platform/CaseFold.h"
#include "platform/Extended.h"
#include "platform/Geometry.h"
#include "platform/ScreenCanvas.h"
#include "platform/Text.h"
#include "score/exchange/ImportLimits.h"
#include "score/exchange/MusicXMLHarmony.h"
#include "score/exchange/MusicXMLValues.h"
#include "score/model/Column.h"
#include "score/model/items/Chord.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/MarkFlags.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Text.h"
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
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_set>

using namespace CvTypes;

namespace CvExchange {

namespace {

std::string Trimmed(const std::string& Text)
{
    const size_t first = Text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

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

// The words' lines, trimmed, without empty ones.
std::vector<std::string> TextLines(const std::string& Words)
{
    std::vector<std::string> lines;
    for (size_t from = 0; from <= Words.size();) {
        const size_t end = std::min(Words.find('\n', from), Words.size());
        std::string line = Trimmed(Words.substr(from, end - from));
        if (!line.empty()) lines.push_back(std::move(line));
        from = end + 1;
    }
    return lines;
}

constexpr size_t ProgressTags = 4096; // tags walked between two progress reports
constexpr int LayoutPixelsPerInch = 96;
constexpr int MaxStaves = 16;          // the staff nibble of a voice key
constexpr size_t ColumnLineStyle = 17; // column byte: the barline's line style (5: none)
constexpr int MaxTuningOctave = 11;    // keys 0..127
constexpr int OwnKeyInForce = -1000;   // no fifths and mode give it

constexpr uint8_t DynamicCrescendo = 50, DynamicDiminuendo = 51;

// Rounding of the layout: halves to the even neighbour.
long long Round(double v) { return std::llrint(v); }

void AddToI16(TCvItem* Item, size_t Offset, long long Amount)
{
    Item->PutI16(Offset, ToI16(Item->GetI16(Offset) + Amount));
}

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

// The staff line distances a document's scaling may set, tenths of a
// millimetre: staves 2 to 16 mm high. Others keep a new score's distance.
constexpr double MinScaledLineSpace = 5;
constexpr double MaxScaledLineSpace = 40;

// A tenths value of the document in tenths of a millimetre, within what the page holds.
bool PageLength(double Value, double Millimeters, double Tenths, double& Result)
{
    const double v = Value * Millimeters * 10 / Tenths;
    if (!std::isfinite(v)) return false;
    Result = std::clamp(v, -TCvPage::MaxDimension, TCvPage::MaxDimension);
    return true;
}

} // namespace

TMusicXMLReader::TMusicXMLReader(TCvScore& S) : Score(S) {}

TMusicXMLReader::~TMusicXMLReader() = default;

int TMusicXMLReader::PageUnits(double Length) const
{
    return static_cast<int>(Round(Length * LayoutPixelsPerInch / 254) * 8);
}

int TMusicXMLReader::TextWidth(const std::string& Text, int Size)
{
    if (!Canvas) {
        Canvas = CreateScreenCanvas();
        TFont font;
        font.PixelsPerInch = LayoutPixelsPerInch;
        Canvas->SetFont(font);
    }
    return Canvas->TextWidthIn("Arial", 8 * Size, 0, Text);
}

TCvText* TMusicXMLReader::AddTitleText(const std::string& Line, int Size, int X, int Y)
{
    auto* text = NewItem<TCvText>(200, &Score);
    text->SetFontName("Arial");
    text->Lines().push_back(Line);
    text->PutI16(TextBlock::X, ToI16(X));
    text->PutI16(TextBlock::Y, ToI16(Y));
    text->PutU16(TextBlock::Page, 1);
    text->PutU8(TextBlock::FontSize, static_cast<uint8_t>(Size));
    return text;
}

void TMusicXMLReader::WorkText(const std::string& Line, bool Title, bool Movement)
{
    bool& flag = Movement ? MovementFlag : WorkFlag;
    const int size = Movement ? 14 : 12, y = Movement ? 256 : 80;
    const int w = PageUnits(Score.Page()->Tenths(TCvPage::diWidth));
    if (!flag || !WorkTextInHand || WorkTextInHand->Lines().empty()) {
        WorkTextInHand = AddTitleText(Line, size, (w - TextWidth(Line, size)) / 2, y);
        Titles.push_back({WorkTextInHand, taCentred, TextWidth(Line, size), 0});
        WorkTextInHandIsTitle = Title;
        flag = true;
        return;
    }
    TCvText* previous = WorkTextInHand;
    TCvText* text = AddTitleText(Line, size, 0, y);
    TCvText* title = WorkTextInHandIsTitle ? previous : text;
    TCvText* number = title == previous ? text : previous;
    const std::string head = title->Lines().front() + " ";
    const int x = (w - TextWidth(head + number->Lines().front(), size)) / 2;
    title->PutI16(TextBlock::X, ToI16(x));
    number->PutI16(TextBlock::X, ToI16(x + TextWidth(head, size)));
    Titles.push_back({text, taCentred, 0, 0});
    for (TTitle& t : Titles)
        if (t.Text == title || t.Text == number) {
            t.LineWidth = TextWidth(head + number->Lines().front(), size);
            t.InLine = t.Text == title ? 0 : TextWidth(head, size);
        }
    WorkTextInHand = text;
    WorkTextInHandIsTitle = Title;
}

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
        if (Part && From && To)
            for (int i = From->Index + 1; i < To->Index; ++i) ticks += MeasureLength(Part->GetMeasure(i));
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
    PlaceTitles();
    PlaceNamesAndGroups();
    Finish();
    Canvas.reset();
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

// Score header ----------------------------------------------------------------

void TMusicXMLReader::HeaderElement(const TCvTag& Tag, int Name, int Parent, bool& Open)
{
    const TCvPage& page = *Score.Page();
    switch (Name) {
    case xnWork:
    case xnIdentification:
    case xnPartList:
    case xnPart:
    case xnDefaults: Open = true; break;
    case xnCreator:
        if (!Is(Parent, xnIdentification)) break;
        Open = true;
        CreatorText = Tag.Text;
        break;
    case xnType:
        if (!Is(Parent, xnCreator)) break;
        if (SameText(Tag.Text, "composer")) {
            Score.Composer = Text::Utf8ToAnsi(CreatorText);
            const int x = PageUnits(page.Tenths(TCvPage::diWidth) - page.Tenths(TCvPage::diRightMargin)) -
                TextWidth(CreatorText, 10);
            Titles.push_back({AddTitleText(CreatorText, 10, x, 512), taRight, TextWidth(CreatorText, 10), 0});
        } else if (SameText(Tag.Text, "poet") || SameText(Tag.Text, "lyricist")) {
            Score.Poet = Text::Utf8ToAnsi(CreatorText);
            Titles.push_back(
                {AddTitleText(CreatorText, 10, PageUnits(page.Tenths(TCvPage::diLeftMargin)), 512), taLeft, 0, 0});
        }
        break;
    case xnRights: {
        if (!Is(Parent, xnIdentification)) break;
        // Each line of the rights is a line of its text; the score's rights
        // field is one line.
        std::vector<std::string> lines = TextLines(Tag.Text);
        std::string joined;
        for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
        Score.Rights = Text::Utf8ToAnsi(joined);
        if (lines.empty()) break;
        int width = 0;
        for (const std::string& line : lines) width = std::max(width, TextWidth(line, 10));
        TCvText* text = AddTitleText(lines.front(), 10, (PageUnits(page.Tenths(TCvPage::diWidth)) - width) / 2, 0);
        text->Lines() = std::move(lines);
        Titles.push_back({text, taFoot, width, 0});
        break;
    }
    case xnEncoding: Open = Is(Parent, xnIdentification); break;
    case xnWorkNumber:
    case xnWorkTitle: WorkText(Tag.Text, Name == xnWorkTitle, false); break;
    case xnMovementNumber:
    case xnMovementTitle: WorkText(Tag.Text, Name == xnMovementTitle, true); break;
    default: break;
    }
}

// Credits ---------------------------------------------------------------------

void TMusicXMLReader::CreditElement(const TCvTag& Tag, int Name, int Parent, bool& Open)
{
    switch (Name) {
    case xnCredit:
        Open = true;
        CreditPage = 1;
        CreditRuns = 0;
        break;
    case xnPage:
        if (Is(Parent, xnCredit)) CreditPage = IntOf(Tag.Text, 1);
        break;
    case xnCreditWords:
        if (!Is(Parent, xnCredit)) break;
        Open = true;
        if (CreditPage != 1) break;
        // Later words of one credit go on from its first ("from: ", "The
        // Seasons" in italics, ", op. 37a"), unless they are placed themselves.
        if (CreditRuns++ > 0 && !Credits.empty()) {
            RunStart = Credits.back().Text.size();
            Credits.back().Text += Tag.Text;
        } else {
            RunStart = std::string::npos;
            Credits.push_back({Tag.Text});
        }
        break;
    case xnDefaultX:
    case xnDefaultY:
    case xnJustify:
    case xnHalign:
    case xnValign:
    case xnFontSize: {
        if (!Is(Parent, xnCreditWords) || CreditPage != 1 || Credits.empty()) break;
        if (RunStart != std::string::npos) {
            if (Name != xnDefaultX && Name != xnDefaultY) break;
            // Words with a place of their own are a credit of their own.
            std::string run = Credits.back().Text.substr(RunStart);
            Credits.back().Text.resize(RunStart);
            Credits.push_back({std::move(run)});
            RunStart = std::string::npos;
        }
        TCredit& credit = Credits.back();
        if (Name == xnDefaultX || Name == xnDefaultY) {
            (Name == xnDefaultX ? credit.X : credit.Y) = DecimalOr(Tag.Text, 0);
            credit.Placed = true;
            credit.HasX = credit.HasX || Name == xnDefaultX;
        } else if (Name == xnFontSize) {
            credit.Size = std::clamp(static_cast<int>(std::lround(DecimalOr(Tag.Text, 10))), 1, 255);
        } else {
            (Name == xnJustify ? credit.Justify : Name == xnHalign ? credit.Halign : credit.Valign) = Tag.Text;
        }
        break;
    }
    default: break;
    }
}

void TMusicXMLReader::PlaceTitles()
{
    const TCvPage& page = *Score.Page();
    const int width = PageUnits(page.Tenths(TCvPage::diWidth));
    // Several rights stand one above the other, the last line at the foot.
    int footLines = 0;
    for (const TTitle& t : Titles)
        if (t.Anchor == taFoot) footLines += static_cast<int>(t.Text->Lines().size());
    for (const TTitle& t : Titles) {
        int x = (width - t.LineWidth) / 2 + t.InLine;
        if (t.Anchor == taRight)
            x = PageUnits(page.Tenths(TCvPage::diWidth) - page.Tenths(TCvPage::diRightMargin)) - t.LineWidth;
        if (t.Anchor == taLeft) x = PageUnits(page.Tenths(TCvPage::diLeftMargin));
        if (t.Anchor == taFoot) {
            TextWidth(t.Text->Lines().front(), 10); // selects its font
            const int lines = static_cast<int>(t.Text->Lines().size());
            footLines -= lines;
            const int above = (footLines + lines - 1) * Canvas->GetTextMetrics().Height;
            t.Text->PutI16(
                TextBlock::Y,
                ToI16(PageUnits(page.Tenths(TCvPage::diHeight) - page.Tenths(TCvPage::diBottomMargin)) - 80 - above));
        }
        t.Text->PutI16(TextBlock::X, ToI16(x));
    }
    // The first page's credits place the title texts of the same words, or
    // texts of their own.
    std::unordered_set<const TCvText*> taken;
    std::vector<TRect> placed; // the credits' boxes so far
    for (const TCredit& credit : Credits) {
        if (!credit.Placed) continue;
        // Each line of the words is a line of the text.
        std::vector<std::string> lines = TextLines(credit.Text);
        if (lines.empty()) continue;
        TCvText* text = nullptr;
        for (const TTitle& t : Titles)
            if (!taken.count(t.Text) && !t.Text->Lines().empty() && Trimmed(t.Text->Lines().front()) == lines.front()) {
                text = t.Text;
                break;
            }
        if (!text) text = AddTitleText(lines.front(), credit.Size > 0 ? credit.Size : 10, 0, 0);
        text->Lines() = lines;
        taken.insert(text);
        if (credit.Size > 0) text->PutU8(TextBlock::FontSize, static_cast<uint8_t>(credit.Size));
        const int size = text->GetU8(TextBlock::FontSize);
        int width = 0;
        for (const std::string& line : lines) width = std::max(width, TextWidth(line, size));
        // The credit stands by its horizontal alignment (its justification
        // when it has none) about its x, or between the margins without
        // one; each line stands within it by the justification.
        const std::string& halign = credit.Halign.empty() ? credit.Justify : credit.Halign;
        const bool centre = SameText(halign, "center"), right = SameText(halign, "right");
        int x = PageUnits(credit.X * Millimeters * 10 / Tenths);
        if (!credit.HasX)
            x = centre  ? PageUnits(page.Tenths(TCvPage::diWidth) / 2)
                : right ? PageUnits(page.Tenths(TCvPage::diWidth) - page.Tenths(TCvPage::diRightMargin))
                        : PageUnits(page.Tenths(TCvPage::diLeftMargin));
        if (centre) x -= width / 2;
        if (right) x -= width;
        const int lineAlign = SameText(credit.Justify, "center") ? 0x10 : SameText(credit.Justify, "right") ? 0x20 : 0;
        text->PutU8(TextBlock::Flags, static_cast<uint8_t>((text->GetU8(TextBlock::Flags) & ~0x30) | lineAlign));
        TextWidth(lines.front(), size); // selects the text's font for its metrics
        const TTextMetric metric = Canvas->GetTextMetrics();
        const int height = metric.Height * static_cast<int>(lines.size());
        int y = PageUnits(page.Tenths(TCvPage::diHeight) - credit.Y * Millimeters * 10 / Tenths);
        if (SameText(credit.Valign, "middle"))
            y -= height / 2;
        else if (SameText(credit.Valign, "bottom"))
            y -= height;
        else if (!SameText(credit.Valign, "top"))
            y -= metric.Ascent; // the first line on the baseline
        // Credits the file puts at one spot stand one under the other.
        for (bool moved = true; moved;) {
            moved = false;
            for (const TRect& r : placed)
                if (x < r.Right && r.Left < x + width && y < r.Bottom && r.Top < y + height) {
                    y = r.Bottom;
                    moved = true;
                }
        }
        placed.push_back({x, y, x + width, y + height});
        text->PutI16(TextBlock::X, ToI16(x));
        text->PutI16(TextBlock::Y, ToI16(y));
    }
    // Where the first page's credits say what stands on it, the header's
    // texts that no credit shows are not printed: the score keeps them as its
    // composer, poet and rights.
    if (taken.empty()) return;
    for (const TTitle& t : Titles)
        if (!taken.count(t.Text)) DeleteItem(t.Text);
    Titles.clear();
}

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
    case xnScoreInstrument:
    case xnMidiInstrument: Open = Is(Parent, xnScorePart); break;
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
        // A first measure the document does not count (a pickup) is not numbered.
        if (Part && Measure && Measure->Index == 0 && Part->Index == 0)
            for (size_t k = Index + 1; Doc->Has(k) && (*Doc)[k].IsAttribute; ++k)
                if (SameText((*Doc)[k].Name, "implicit")) FirstUncounted = SameText((*Doc)[k].Text, "yes");
        RestartTime(0);
        MeasureReach = 0;
        LastStart = 0; // nothing of the measure before starts here
        LastStartDivs = 0;
        OpenBeams.clear();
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
                word = static_cast<uint16_t>((word & 0xFF00) | OwnKeyAlterationCode(IntOf(tag.Text, 0)));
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
        const TCvPage& page = *Score.Page();
        Volta->PutI16(MarkBlock::OffsetY, ToI16(-PageUnits(4 * page.Tenths(TCvPage::diLineSpace))));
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

// Defaults ---------------------------------------------------------------------

void TMusicXMLReader::DefaultsElement(const TCvTag& Tag, int Name, int Parent, bool& Open)
{
    // Distances between staves and systems, which the layout takes at the
    // score's scale, keep the document's size.
    const double unscaled = Score.Scale() > 0 ? 100.0 / Score.Scale() : 1.0;
    auto store = [&](int Dimension) {
        double v;
        if (PageLength(DecimalOf(Tag.Text) * (Dimension == TCvPage::diInterval ? unscaled : 1.0), Millimeters,
                       Tenths, v)) {
            static const size_t offsets[] = {TCvPage::TBlock::Width,       TCvPage::TBlock::Height,
                                             TCvPage::TBlock::LeftMargin,  TCvPage::TBlock::TopMargin,
                                             TCvPage::TBlock::RightMargin, TCvPage::TBlock::BottomMargin,
                                             TCvPage::TBlock::Interval};
            Extended::FromDouble(v, &Score.Page()->Block()[offsets[Dimension]]);
        }
    };
    switch (Name) {
    case xnScaling:
    case xnPageLayout: Open = Is(Parent, xnDefaults); break;
    case xnMillimeters:
    case xnTenths:
        if (Is(Parent, xnScaling)) {
            // A scale of zero or less would make every length infinite: refused.
            const double v = DecimalOf(Tag.Text);
            if (v > 0 && std::isfinite(v)) (Name == xnMillimeters ? FileMillimeters : Tenths) = v;
            ScalingGiven |= Name == xnMillimeters ? 1 : 2;
            // Forty tenths are the height of a staff: the staff lines stand
            // ten tenths apart, at a size a page can show. The score's scale
            // takes the document's staff size, so that heads, stems and signs
            // are drawn to the staff's size as the lines are; the line distance
            // keeps the rest. A scale past it keeps the score's line distance,
            // and the page's lengths in tenths are taken at that size too.
            const double space = FileMillimeters * 100 / Tenths;
            if (space >= MinScaledLineSpace && space <= MaxScaledLineSpace) {
                Millimeters = FileMillimeters;
                if (ScalingGiven == 3) {
                    const int scale = std::max(1, static_cast<int>(std::lround(100 * space / TCvPage::NewLineSpace)));
                    Score.SetScale(scale);
                    Extended::FromDouble(space * 100 / scale, &Score.Page()->Block()[TCvPage::TBlock::LineSpace]);
                }
            } else {
                Millimeters = Score.Page()->Tenths(TCvPage::diLineSpace) * Tenths / 100;
            }
        }
        break;
    case xnPageHeight:
    case xnPageWidth:
        if (Is(Parent, xnPageLayout)) store(Name == xnPageWidth ? TCvPage::diWidth : TCvPage::diHeight);
        break;
    case xnPageMargins: Open = Is(Parent, xnPageLayout); break;
    case xnLeftMargin:
    case xnTopMargin:
    case xnRightMargin:
    case xnBottomMargin:
        if (Is(Parent, xnPageMargins)) {
            const int dimension = Name == xnLeftMargin ? TCvPage::diLeftMargin
                : Name == xnTopMargin                  ? TCvPage::diTopMargin
                : Name == xnRightMargin                ? TCvPage::diRightMargin
                                                       : TCvPage::diBottomMargin;
            store(dimension);
        }
        break;
    // A <print>'s distances are those of its own system or page, often
    // stretched by the writing program to fill that page; the score keeps one
    // distance of each kind: the defaults' one, else the smallest a <print> gives.
    case xnSystemLayout:
        Open = Is(Parent, xnDefaults) || Is(Parent, xnPrint);
        LayoutInDefaults = Is(Parent, xnDefaults);
        break;
    case xnSystemDistance: {
        double v;
        if (!Is(Parent, xnSystemLayout) || !PageLength(DecimalOf(Tag.Text) * unscaled, Millimeters, Tenths, v)) break;
        if (LayoutInDefaults) {
            DefaultSystemDistance = true;
            Score.Page()->SetSystemInterval(v);
        } else if (!DefaultSystemDistance && (PrintSystemDistance <= 0 || v < PrintSystemDistance)) {
            PrintSystemDistance = v;
            Score.Page()->SetSystemInterval(v);
        }
        break;
    }
    case xnSystemMargins: Open = Is(Parent, xnSystemLayout); break;
    // The distance above a staff: between the staves of a part for its
    // second staff and on, else between the rows of a system.
    case xnStaffLayout:
        Open = Is(Parent, xnPrint) || Is(Parent, xnDefaults);
        LayoutInDefaults = Is(Parent, xnDefaults);
        StaffLayoutNumber = 1;
        break;
    case xnNumber:
        if (Is(Parent, xnStaffLayout)) StaffLayoutNumber = IntOf(Tag.Text, 1);
        break;
    case xnStaffDistance: {
        double v;
        if (!Is(Parent, xnStaffLayout) || !PageLength(DecimalOf(Tag.Text) * unscaled, Millimeters, Tenths, v) ||
            v <= 0)
            break;
        if (StaffLayoutNumber >= 2 && Part) {
            const double now = Part->StaffInterval();
            if (!(now > 0 && now <= v)) Extended::FromDouble(v, &Part->Block()[TCvPart::TSettings::StaffInterval]);
        } else if (LayoutInDefaults) {
            DefaultStaffDistance = true;
            store(TCvPage::diInterval);
        } else if (!DefaultStaffDistance && (PrintStaffDistance <= 0 || v < PrintStaffDistance)) {
            PrintStaffDistance = v;
            store(TCvPage::diInterval);
        }
        break;
    }
    default: break;
    }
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
                int span = SpanTicks(wedge->GetMeasure(), wedge->GetU16(MarkBlock::Position), Measure, CurrentTime);
                if (span != 0) span -= 2;
                wedge->PutU16(MarkBlock::Length, static_cast<uint16_t>(span));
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
        if (Part && Part->Index == 0 && Measure && !Trimmed(text).empty()) {
            Open = true;
            LyricInHand = DirectionWords = NewItem<TCvLyric>(ikInscription, Measure);
            DirectionItems.push_back(LyricInHand);
            LyricInHand->Lines().push_back(text);
            LyricInHand->PutU16(LyricBlock::Position, ToU16(CurrentTime));
            LyricInHand->PutI16(LyricBlock::OffsetY, static_cast<int16_t>(Above ? -160 : below));
            if (DirectionSide != 0) TextSides[LyricInHand] = DirectionSide > 0;
            MarkInHand = nullptr;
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
        if (Is(Parent, xnWords) && LyricInHand)
            LyricInHand->PutI16(Name == xnDefaultX ? LyricBlock::OffsetX : LyricBlock::OffsetY,
                                ToI16(-static_cast<long long>(IntOf(Tag.Text, 0)) * 24 / 5));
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
        } else if (Is(Parent, xnWords) && LyricInHand)
            AddToI16(LyricInHand, y ? LyricBlock::OffsetY : LyricBlock::OffsetX, amount);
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
    const int time = std::clamp(CurrentTime, 0, MeasureLen);
    const int staff = std::clamp(DirectionStaffNumber, 1, std::max(Part->StaffCount(), 1)) - 1;
    auto stop = [&](std::map<std::tuple<const TCvPart*, int, int>, size_t>::iterator Open) {
        TOctaveSpan& span = OctaveSpans[Open->second];
        OpenOctaveSpans.erase(Open);
        span.ToMeasure = Measure->Index;
        span.To = time;
        span.Line->PutU16(MarkBlock::Length, ToU16(SpanTicks(span.Line->GetMeasure(), span.From, Measure, span.To)));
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

void TCvScore::ReadMusicXML(TStream& Stream, const std::function<void()>& BeforeBuild)
{
    CvExchange::TMusicXMLReader(*this).Read(Stream, BeforeBuild);
    CvExchange::FitToStore(*this, CvExchange::ifMusicXML);
}
