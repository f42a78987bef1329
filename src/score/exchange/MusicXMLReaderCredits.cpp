// The MusicXML reader: the score header, the credits and the titles they
// place, and the defaults that set the page and the staff size.

#include "score/exchange/MusicXMLReader.h"

#include "platform/Bytes.h"
#include "platform/CaseFold.h"
#include "platform/Exception.h"
#include "platform/Extended.h"
#include "platform/Geometry.h"
#include "platform/ScreenCanvas.h"
#include "platform/Text.h"
#include "score/exchange/MusicXMLValues.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Text.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/model/ScoreMessages.h"
#include "score/model/Staff.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

using namespace CvTypes;

namespace CvExchange {

namespace {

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

constexpr int LayoutPixelsPerInch = 96;

// The staff line distances a document's scaling may set, tenths of a
// millimetre: staves 2 to 16 mm high. Others keep a new score's distance.
constexpr double MinScaledLineSpace = 5;
constexpr double MaxScaledLineSpace = 40;

// A document's text as a message shows it: its first characters.
std::string Clipped(const std::string& Text)
{
    constexpr size_t Shown = 40;
    if (Text.size() <= Shown) return Text;
    size_t end = Shown;
    while (end > 0 && (static_cast<unsigned char>(Text[end]) & 0xC0) == 0x80) --end; // whole characters
    return Text.substr(0, end) + "...";
}

// A tenths value of the document in tenths of a millimetre, within what the page holds.
bool PageLength(double Value, double Millimeters, double Tenths, double& Result)
{
    const double v = Value * Millimeters * 10 / Tenths;
    if (!std::isfinite(v)) return false;
    Result = std::clamp(v, -TCvPage::MaxDimension, TCvPage::MaxDimension);
    return true;
}

} // namespace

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
            credit.HasY = credit.HasY || Name == xnDefaultY;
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
    // Credits with a height first; those without one (no place, or only an
    // x) then stand under what stands in the page's upper half, between the
    // margins by their alignment. A credit without a place that repeats a
    // header text leaves it where it stands.
    bool placedTaken = false;
    for (int pass = 0; pass < 2; ++pass)
        for (const TCredit& credit : Credits) {
            if (credit.HasY != (pass == 0)) continue;
            // Each line of the words is a line of the text.
            std::vector<std::string> lines = TextLines(credit.Text);
            if (lines.empty()) continue;
            TCvText* text = nullptr;
            for (const TTitle& t : Titles)
                if (!taken.count(t.Text) && !t.Text->Lines().empty() &&
                    Trimmed(t.Text->Lines().front()) == lines.front()) {
                    text = t.Text;
                    break;
                }
            if (text && !credit.Placed) {
                taken.insert(text);
                continue;
            }
            if (pass == 1 && placed.empty() && !placedTaken) {
                // Under the header's texts, which stay.
                for (const TTitle& t : Titles) {
                    if (t.Anchor == taFoot || t.Text->Lines().empty()) continue;
                    const int size = t.Text->GetU8(TextBlock::FontSize);
                    int w = 0;
                    for (const std::string& line : t.Text->Lines()) w = std::max(w, TextWidth(line, size));
                    TextWidth(t.Text->Lines().front(), size); // selects its font
                    const int x0 = t.Text->GetI16(TextBlock::X), y0 = t.Text->GetI16(TextBlock::Y);
                    placed.push_back({x0, y0, x0 + w,
                                      y0 + Canvas->GetTextMetrics().Height * static_cast<int>(t.Text->Lines().size())});
                }
            }
            placedTaken = placedTaken || credit.Placed;
            if (!text) text = AddTitleText(lines.front(), credit.Size > 0 ? credit.Size : 10, 0, 0);
            text->Lines() = lines;
            taken.insert(text);
            if (credit.Size > 0) text->PutU8(TextBlock::FontSize, static_cast<uint8_t>(credit.Size));
            int size = text->GetU8(TextBlock::FontSize);
            int width = 0;
            for (const std::string& line : lines) width = std::max(width, TextWidth(line, size));
            const int leftMargin = PageUnits(page.Tenths(TCvPage::diLeftMargin)),
                      rightMargin = PageUnits(page.Tenths(TCvPage::diWidth) - page.Tenths(TCvPage::diRightMargin));
            // Words wider than the room between the margins are set smaller until they fit.
            if (width > rightMargin - leftMargin && width > 0) {
                size = std::max(1, size * (rightMargin - leftMargin) / width);
                for (;; --size) {
                    width = 0;
                    for (const std::string& line : lines) width = std::max(width, TextWidth(line, size));
                    if (width <= rightMargin - leftMargin || size <= 1) break;
                }
                text->PutU8(TextBlock::FontSize, static_cast<uint8_t>(size));
            }
            // The credit stands by its horizontal alignment (its justification
            // when it has none) about its x, or between the margins without
            // one; each line stands within it by the justification.
            const std::string& halign = credit.Halign.empty() ? credit.Justify : credit.Halign;
            // Words with no place nor alignment stand as the titles do, centred.
            const bool centre = SameText(halign, "center") || (!credit.Placed && halign.empty()),
                       right = SameText(halign, "right");
            int x = PageUnits(credit.X * Millimeters * 10 / Tenths);
            if (!credit.HasX)
                x = centre  ? PageUnits(page.Tenths(TCvPage::diWidth) / 2)
                    : right ? PageUnits(page.Tenths(TCvPage::diWidth) - page.Tenths(TCvPage::diRightMargin))
                            : PageUnits(page.Tenths(TCvPage::diLeftMargin));
            if (centre) x -= width / 2;
            if (right) x -= width;
            // Within the page's margins; one wider than the room between them
            // (at the smallest size) is centred on it.
            if (width > rightMargin - leftMargin)
                x = leftMargin + (rightMargin - leftMargin - width) / 2;
            else
                x = std::clamp(x, leftMargin, rightMargin - width);
            const int lineAlign = SameText(credit.Justify, "center") ? 0x10
                : SameText(credit.Justify, "right")                  ? 0x20
                                                                     : 0;
            text->PutU8(TextBlock::Flags, static_cast<uint8_t>((text->GetU8(TextBlock::Flags) & ~0x30) | lineAlign));
            TextWidth(lines.front(), size); // selects the text's font for its metrics
            const TTextMetric metric = Canvas->GetTextMetrics();
            const int height = metric.Height * static_cast<int>(lines.size());
            int y = PageUnits(page.Tenths(TCvPage::diHeight) - credit.Y * Millimeters * 10 / Tenths);
            if (!credit.HasY) {
                y = PageUnits(page.Tenths(TCvPage::diTopMargin));
                const int half = PageUnits(page.Tenths(TCvPage::diHeight) / 2);
                for (const TRect& r : placed)
                    if (r.Top < half) y = std::max(y, r.Bottom);
            } else if (SameText(credit.Valign, "middle"))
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
    if (!placedTaken) return;
    for (const TTitle& t : Titles)
        if (!taken.count(t.Text)) DeleteItem(t.Text);
    Titles.clear();
}

// Defaults ---------------------------------------------------------------------

void TMusicXMLReader::DefaultsElement(const TCvTag& Tag, int Name, int Parent, bool& Open)
{
    // Distances between staves and systems, which the layout takes at the
    // score's scale, keep the document's size.
    const double unscaled = Score.Scale() > 0 ? 100.0 / Score.Scale() : 1.0;
    // A length that is no number ends the reading, naming its element and line.
    auto decimal = [&Tag] {
        try {
            return DecimalOf(Tag.Text);
        } catch (const Exception&) {
            throw ScoreMessages::Error(ScoreMessages::smMusicXMLNotANumber,
                                       {Clipped(Tag.Text), Tag.Name, std::to_string(Tag.Line)});
        }
    };
    auto store = [&](int Dimension) {
        double v;
        if (PageLength(decimal() * (Dimension == TCvPage::diInterval ? unscaled : 1.0), Millimeters, Tenths, v)) {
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
            // A scale of zero or less would make every length infinite: such a
            // value is refused, as if not given. The scaling is the ratio of
            // the two: it takes effect once both are taken.
            const double v = decimal();
            if (!(v > 0 && std::isfinite(v))) break;
            (Name == xnMillimeters ? FileMillimeters : FileTenths) = v;
            ScalingGiven |= Name == xnMillimeters ? 1 : 2;
            if (ScalingGiven != 3) break;
            Tenths = FileTenths;
            // Forty tenths are the height of a staff: the staff lines stand
            // ten tenths apart, at a size a page can show. The score's scale
            // takes the document's staff size, so that heads, stems and signs
            // are drawn to the staff's size as the lines are; the line distance
            // keeps the rest. A scale past it keeps the score's line distance,
            // and the page's lengths in tenths are taken at that size too.
            const double space = FileMillimeters * 100 / Tenths;
            if (space >= MinScaledLineSpace && space <= MaxScaledLineSpace) {
                Millimeters = FileMillimeters;
                const int scale = std::max(1, static_cast<int>(std::lround(100 * space / TCvPage::NewLineSpace)));
                Score.SetScale(scale);
                Extended::FromDouble(space * 100 / scale, &Score.Page()->Block()[TCvPage::TBlock::LineSpace]);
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
        if (!Is(Parent, xnSystemLayout) || !PageLength(decimal() * unscaled, Millimeters, Tenths, v)) break;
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
        if (!Is(Parent, xnStaffLayout) || !PageLength(decimal() * unscaled, Millimeters, Tenths, v) || v <= 0) break;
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

} // namespace CvExchange
