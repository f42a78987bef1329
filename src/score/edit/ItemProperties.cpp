// The read and apply pairs of the item property dialogs: each get routine
// reads the values of one selected item, each apply routine writes the
// dialog's values to every suitable selected item, one undo step.

#include "platform/Exception.h"
#include "score/edit/EditFrame.h"
#include "score/edit/SelectionWalk.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Image.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/TermRecord.h"
#include "score/model/items/Text.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace CvSelectionWalk;

namespace {

// The action type after which ApplyItemAction also updates the velocities, provided AutoVelocity
// is on.
constexpr uint8_t ActionDynamic = 1;

// Lyric-class flag bits the lyric and inscription pairs own.
constexpr uint8_t LyricFlags = 0x09;       // continue, invert text
constexpr uint8_t InscriptionFlags = 0x01; // continue (an instrument name's short name)
// The bit an image keeps from its old flags when the dialog's flags are written.
constexpr uint8_t ImageKeptFlags = 0x01;
constexpr size_t LyricMeasured = 18; // u16, measured again by the layout
constexpr size_t TextMeasured = TextBlock::Width;
// Grace-note group: the interval between its notes.
constexpr size_t GraceInterval = 7;

bool IsInscription(const TCvItem& Item) { return Item.Kind() == ikInscription || Item.Kind() == ikInstrumentName; }
// Not the same set as IsInscription: user symbols can carry an action, while instrument names are
// left out here.
bool HasAction(const TCvItem& Item) { return Item.Kind() == ikInscription || Item.Kind() == ikUserSymbol; }

// The grace-note group that owns a note; nil for any other item.
TCvVorschlag* GraceGroupOf(const TCvItem& Item)
{
    // A note placed directly in a measure also has an owner, so the cast decides whether that
    // owner is a grace group.
    if (Item.Kind() != ikNote || !Item.Owner()) return nullptr;
    return dynamic_cast<TCvVorschlag*>(Item.Owner()->AsItem());
}

// The item a get routine reads: the first or the last of the selection
// lists (or of the selected page objects) that Fits.
template <class Fits> TCvItem* FindInMeasures(TCvScoreView& View, bool Last, Fits&& F)
{
    // The walk goes on while the callback returns true. Returning Last therefore stops at the
    // first match when Last is false, and otherwise runs to the end with each match replacing the
    // one before. Null means that nothing fits.
    TCvItem* found = nullptr;
    EachMeasureItem(View, [&](PCvCalcItem, TCvItem* item) {
        if (!F(*item)) return true;
        found = item;
        return Last;
    });
    return found;
}

// Walks through every selected page object and keeps the latest one of the kind; null when there
// is none.
TCvItem* LastPageObject(TCvScoreView& View, uint8_t Kind)
{
    TCvItem* found = nullptr;
    EachPageObject(View, [&](PCvCalcItem, TCvItem* item) {
        if (item->Kind() == Kind) found = item;
    });
    return found;
}

// The common end of an apply routine: the step at the first record, the
// recalculation from the lowest page noted, repaint and OnChanged, also when
// the writing raises halfway. No value is compared: every match is written.
template <class Fits, class Change> void ApplyToMeasureItems(TCvScore& Score, Fits&& F, Change&& Write)
{
    // F picks the items and Write changes one of them. The callback returns true for each item, so
    // the walk covers the whole selection.
    TCvEditFrame frame(Score, ukAttributes, false);
    TCvScoreView* view = frame.View();
    if (!view) return;
    frame.KeepSelection();
    frame.Run([&] {
        EachMeasureItem(*view, [&](PCvCalcItem E, TCvItem* item) {
            if (!F(*item)) return true;
            // The owner must be recorded before Write runs, or the undo step would hold the new
            // values instead of the old ones.
            frame.RecordOwner(item);
            frame.Touch(view->ElementPage(E));
            Write(*item);
            return true;
        });
    });
}

// The counterpart for objects that stand on a page instead of in a measure: the object itself is
// recorded, not its owner, and its page comes from ObjectPage.
template <class Change> void ApplyToPageObjects(TCvScore& Score, uint8_t Kind, Change&& Write)
{
    TCvEditFrame frame(Score, ukAttributes, false);
    TCvScoreView* view = frame.View();
    if (!view) return;
    frame.KeepSelection();
    frame.Run([&] {
        EachPageObject(*view, [&](PCvCalcItem, TCvItem* item) {
            if (item->Kind() != Kind) return;
            frame.RecordObject(item);
            Write(*item);
            frame.Touch(ObjectPage(*item));
        });
    });
}

// In this class Text holds the font name, while the words themselves are in Lines. Only the flag
// bits in Mask are reported: byte 0x0B read with mask 0x09 gives 0x09.
void ReadLyricClass(const TCvLyric& Item, uint8_t Mask, std::vector<std::string>& Lines, std::string& FontName,
                    int32_t& Size, uint8_t& Style, uint8_t& Flags, int32_t& Color)
{
    Lines = Item.Lines();
    FontName = Item.Text();
    Size = Item.GetU8(LyricBlock::FontSize);
    Style = Item.GetU8(LyricBlock::FontStyle);
    Flags = Item.GetU8(LyricBlock::Byte3) & Mask;
    Color = Item.GetI32(LyricBlock::Color);
}

void WriteLyricClass(TCvLyric& Item, uint8_t Mask, const std::vector<std::string>& Lines, const std::string& FontName,
                     uint8_t Size, uint8_t Style, uint8_t Flags, int32_t Color)
{
    Item.SetText(FontName);
    Item.PutU8(LyricBlock::FontSize, Size);
    Item.PutU8(LyricBlock::FontStyle, Style);
    Item.PutI32(LyricBlock::Color, Color);
    // Bits outside Mask keep the item's own value: byte 0x0A with mask 0x01 and Flags 0x01 becomes
    // 0x0B. Flags itself is not masked, so callers must pass only bits that Mask covers.
    Item.PutU8(LyricBlock::Byte3, static_cast<uint8_t>((Item.GetU8(LyricBlock::Byte3) & ~Mask) | Flags));
    Item.Lines() = Lines;
    // The stored measurement belongs to the old words and font, so it is cleared whenever they are
    // written.
    Item.PutU16(LyricMeasured, 0);
}

// Reads the last fitting item of the selection, whereas the mark routines read the first. If there
// is no view or no fitting item, the output arguments keep what the caller put in them, so they
// must be set beforehand.
void GetLyricClass(TCvScore& Score, bool (*Fits)(const TCvItem&), uint8_t Mask, std::vector<std::string>& Lines,
                   std::string& FontName, int32_t& Size, uint8_t& Style, uint8_t& Flags, int32_t& Color)
{
    TCvScoreView* view = Score.ActiveWindow();
    if (!view) return;
    if (auto* lyric = dynamic_cast<TCvLyric*>(FindInMeasures(*view, true, Fits)))
        ReadLyricClass(*lyric, Mask, Lines, FontName, Size, Style, Flags, Color);
}

// The class check is part of the filter, so items of another class are neither recorded nor
// written, and the static_cast in the writer is valid.
void ApplyLyricClass(TCvScore& Score, bool (*Fits)(const TCvItem&), uint8_t Mask, const std::vector<std::string>& Lines,
                     const std::string& FontName, uint8_t Size, uint8_t Style, uint8_t Flags, int32_t Color)
{
    ApplyToMeasureItems(
        Score, [&](const TCvItem& item) { return Fits(item) && dynamic_cast<const TCvLyric*>(&item); },
        [&](TCvItem& item) {
            WriteLyricClass(static_cast<TCvLyric&>(item), Mask, Lines, FontName, Size, Style, Flags, Color);
        });
}

bool IsLyric(const TCvItem& Item) { return Item.Kind() == ikLyric; }

// The three bytes of the barre and harmonic pairs.
void GetMarkBytes(TCvScore& Score, uint8_t Kind, uint8_t& Value, uint8_t& Flags, uint8_t& Extra)
{
    TCvScoreView* view = Score.ActiveWindow();
    if (!view) return;
    TCvItem* mark = FindInMeasures(*view, false, [&](const TCvItem& item) { return item.Kind() == Kind; });
    if (!mark) return;
    Value = mark->GetU8(MarkBlock::Value);
    Flags = mark->GetU8(MarkBlock::Flags);
    Extra = mark->GetU8(MarkBlock::Extra);
}

// Needs no class check, unlike the lyric pair, because it touches only bytes of the item's block
// and the kind alone selects the items.
void ApplyMarkBytes(TCvScore& Score, uint8_t Kind, uint8_t Value, uint8_t Flags, uint8_t Extra)
{
    ApplyToMeasureItems(
        Score, [&](const TCvItem& item) { return item.Kind() == Kind; },
        [&](TCvItem& item) {
            item.PutU8(MarkBlock::Value, Value);
            item.PutU8(MarkBlock::Flags, Flags);
            item.PutU8(MarkBlock::Extra, Extra);
        });
}

// Two unrelated branches can carry an action, the lyric class and the mark class, so both are
// tried. Null means either that the item has no action or that its class can't hold one.
const TCvTermRecord* ActionOf(const TCvItem& Item)
{
    if (const auto* lyric = dynamic_cast<const TCvLyric*>(&Item)) return lyric->Term();
    if (const auto* mark = dynamic_cast<const TCvMark*>(&Item)) return mark->Term();
    return nullptr;
}

// ApplyItemAction passes null here for type 0. An item of neither class is left as it is.
void SetActionOf(TCvItem& Item, const TCvTermRecord* Action)
{
    if (auto* lyric = dynamic_cast<TCvLyric*>(&Item))
        lyric->SetTerm(Action);
    else if (auto* mark = dynamic_cast<TCvMark*>(&Item))
        mark->SetTerm(Action);
}

} // namespace

// Reads the last selected text object. Without one the arguments stay unchanged. Unlike the lyric
// pair it hands over the whole flag byte, with no mask.
void TCvScore::GetTextProperties(std::vector<std::string>& Lines, std::string& FontName, int32_t& Size, uint8_t& Style,
                                 uint8_t& Flags, int32_t& Color)
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    const auto* text = dynamic_cast<const TCvText*>(LastPageObject(*view, ikText));
    if (!text) return;
    Lines = text->Lines();
    FontName = text->FontName();
    Size = text->GetU8(TextBlock::FontSize);
    Style = text->GetU8(TextBlock::FontStyle);
    Flags = text->GetU8(TextBlock::Flags);
    Color = text->GetI32(TextBlock::Color);
}

void TCvScore::ApplyTextProperties(const std::vector<std::string>& Lines, const std::string& FontName, uint8_t Size,
                                   uint8_t Style, uint8_t Flags, int32_t Color)
{
    ApplyToPageObjects(*this, ikText, [&](TCvItem& item) {
        auto* text = dynamic_cast<TCvText*>(&item);
        if (!text) return;
        text->SetFontName(FontName);
        text->PutU8(TextBlock::FontSize, Size);
        text->PutU8(TextBlock::FontStyle, Style);
        // The whole byte is replaced, which fits the reader above: it returned every bit, so bits
        // the dialog does not change come back as they were.
        text->PutU8(TextBlock::Flags, Flags);
        text->PutI32(TextBlock::Color, Color);
        text->Lines() = Lines;
        // Words, font name and size may all have changed, so the stored width no longer holds.
        text->PutU16(TextMeasured, 0);
    });
}

void TCvScore::GetLyricProperties(std::vector<std::string>& Lines, std::string& FontName, int32_t& Size, uint8_t& Style,
                                  uint8_t& Flags, int32_t& Color)
{
    GetLyricClass(*this, IsLyric, LyricFlags, Lines, FontName, Size, Style, Flags, Color);
}

void TCvScore::ApplyLyricProperties(const std::vector<std::string>& Lines, const std::string& FontName, uint8_t Size,
                                    uint8_t Style, uint8_t Flags, int32_t Color)
{
    ApplyLyricClass(*this, IsLyric, LyricFlags, Lines, FontName, Size, Style, Flags, Color);
}

void TCvScore::GetInscriptionProperties(std::vector<std::string>& Lines, std::string& FontName, int32_t& Size,
                                        uint8_t& Style, uint8_t& Flags, int32_t& Color)
{
    GetLyricClass(*this, IsInscription, InscriptionFlags, Lines, FontName, Size, Style, Flags, Color);
}

void TCvScore::ApplyInscriptionProperties(const std::vector<std::string>& Lines, const std::string& FontName,
                                          uint8_t Size, uint8_t Style, uint8_t Flags, int32_t Color)
{
    ApplyLyricClass(*this, IsInscription, InscriptionFlags, Lines, FontName, Size, Style, Flags, Color);
}

// Two empty cases differ: without a fitting item the arguments stay as they were, but an item that
// has no action yet fills them with the defaults of a fresh record.
void TCvScore::GetItemAction(uint8_t& Type, uint16_t& Origin, uint16_t& Value, std::string& Data)
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    TCvItem* item = FindInMeasures(*view, false, HasAction);
    if (!item) return;
    const TCvTermRecord* action = ActionOf(*item);
    // Declared at function level because action may point to it until the last read below.
    const TCvTermRecord none;
    if (!action) action = &none;
    Type = action->TermKind;
    Origin = action->Mode;
    // The record holds a signed 16-bit value while the dialog works unsigned; 65535 is stored as
    // -1 and comes back here as 65535.
    Value = static_cast<uint16_t>(action->Value);
    Data = action->Data;
}

// Does not use ApplyToMeasureItems, because after the writing it may also have to update
// velocities in the measures it touched. It therefore tracks the lowest page and those measures
// itself and does the recalculation and notifications in its closing block.
void TCvScore::ApplyItemAction(uint8_t Type, uint16_t Origin, uint16_t Value, const std::string& Data)
{
    TCvEditFrame frame(*this, ukAttributes, false);
    TCvScoreView* view = frame.View();
    if (!view) return;
    // Stays at NoPage until an item matches, which is how the closing block knows whether there is
    // anything to do.
    int lowest = TCvEditFrame::NoPage;
    std::vector<TCvMeasure*> measures;
    // The second function runs even when the first raises, so items already changed by then are
    // still laid out and reported.
    TryFinally(
        [&] {
            frame.Run([&] {
                EachMeasureItem(*view, [&](PCvCalcItem E, TCvItem* item) {
                    if (!HasAction(*item)) return true;
                    frame.RecordOwner(item);
                    // Each measure is listed once, however many of its items are selected. Items
                    // owned by a column are left out, so they cause no velocity update.
                    if (TCvMeasure* m = item->GetMeasure(); m && !dynamic_cast<TCvColumn*>(item->Owner()))
                        if (std::find(measures.begin(), measures.end(), m) == measures.end()) measures.push_back(m);
                    // A negative page counts as page 0; otherwise -1 would become the lowest page
                    // and be passed on to the recalculation.
                    lowest = std::min(lowest, std::max(view->ElementPage(E), 0));
                    if (Type == 0) {
                        SetActionOf(*item, nullptr);
                    } else {
                        // Starts from a copy of the item's present record, so fields that the
                        // dialog doesn't carry keep their values; an item without an action starts
                        // from the defaults.
                        TCvTermRecord action = ActionOf(*item) ? *ActionOf(*item) : TCvTermRecord{};
                        action.TermKind = Type;
                        action.Mode = Origin;
                        action.Value = static_cast<int16_t>(Value);
                        action.Data = Data;
                        SetActionOf(*item, &action);
                    }
                    return true;
                });
            });
        },
        [&] {
            if (lowest == TCvEditFrame::NoPage) return;
            view->ReselectFromPage(lowest);
            Recalculate(lowest);
            InvalidateWindows();
            // Comes after the recalculation and only for the dynamic type. The callback hands each
            // measure the update changes to the frame, since these need not be among the measures
            // whose items were selected.
            if (Type == ActionDynamic && AutoVelocity)
                for (TCvMeasure* m : measures)
                    if (m->Part())
                        m->Part()->UpdateVelocities(m->Index, view->FCursorTime, true,
                                                    [&](TCvMeasure* Changed) { frame.Record(Changed); });
            Changed();
            if (OnRecalculate) OnRecalculate(this);
        });
}

// Reads the last selected image and leaves the arguments alone when there is none. The 16-bit
// sizes are widened, so Width and Height can't come back negative.
void TCvScore::GetImageProperties(int32_t& Width, int32_t& Height, TCvGraphic& Picture, uint8_t& Flags)
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    const auto* image = dynamic_cast<const TCvImage*>(LastPageObject(*view, ikImage));
    if (!image) return;
    Width = image->GetU16(ImageBlock::Width);
    Height = image->GetU16(ImageBlock::Height);
    Picture = TCvGraphic{image->GraphicClass(), image->GraphicData()};
    Flags = image->GetU8(ImageBlock::Flags);
}

void TCvScore::ApplyImageProperties(uint16_t Width, uint16_t Height, const TCvGraphic& Picture, uint8_t Flags)
{
    ApplyToPageObjects(*this, ikImage, [&](TCvItem& item) {
        auto* image = dynamic_cast<TCvImage*>(&item);
        if (!image) return;
        image->PutU16(ImageBlock::Width, Width);
        image->PutU16(ImageBlock::Height, Height);
        // Bit 0 is carried over from the image and the dialog's bits are added: old flags 0x03
        // with Flags 0x04 give 0x05. A set bit 0 thus stays set whatever the dialog passes.
        image->PutU8(ImageBlock::Flags,
                     static_cast<uint8_t>((image->GetU8(ImageBlock::Flags) & ImageKeptFlags) | Flags));
        image->SetGraphic(Picture.GraphicClass, Picture.Data);
    });
}

void TCvScore::GetChordSymbolTokens(std::vector<TCvChordRecord>& List)
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    const auto* chord = dynamic_cast<const TCvChord*>(
        FindInMeasures(*view, false, [](const TCvItem& item) { return item.Kind() == ikChordSymbol; }));
    if (!chord) return;
    // Tokens are appended, so entries already in List stay in front of them. Only Settings and
    // Text are taken over; other fields of the copy keep their defaults.
    for (const TCvChordRecord& token : chord->Records()) {
        TCvChordRecord copy;
        copy.Settings = token.Settings;
        copy.Text = token.Text;
        List.push_back(copy);
    }
}

void TCvScore::ApplyChordSymbolTokens(const std::vector<TCvChordRecord>& List)
{
    ApplyToMeasureItems(
        *this, [](const TCvItem& item) { return item.Kind() == ikChordSymbol && dynamic_cast<const TCvChord*>(&item); },
        [&](TCvItem& item) {
            std::vector<TCvChordRecord>& tokens = static_cast<TCvChord&>(item).Records();
            // Existing records are overwritten in place, which leaves their other fields alone,
            // and the list then takes the length of List. With three old tokens, two new ones
            // overwrite the first two and drop the third, while five overwrite three and add two.
            // An empty List removes them all.
            for (size_t i = 0; i < List.size(); ++i) {
                if (i >= tokens.size()) tokens.emplace_back();
                tokens[i].Settings = List[i].Settings;
                tokens[i].Text = List[i].Text;
            }
            if (tokens.size() > List.size()) tokens.resize(List.size());
        });
}

void TCvScore::GetTempoMark(uint8_t& Note, uint16_t& Tempo)
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    TCvItem* mark = FindInMeasures(*view, false, [](const TCvItem& item) { return item.Kind() == ikTempo; });
    if (!mark) return;
    Note = mark->GetU8(MarkBlock::Value);
    // A tempo mark keeps its tempo in the block's Length field and its note value in Value;
    // ApplyTempoMark must write the same two fields.
    Tempo = mark->GetU16(MarkBlock::Length);
}

void TCvScore::ApplyTempoMark(uint8_t Note, uint16_t Tempo)
{
    ApplyToMeasureItems(
        *this, [](const TCvItem& item) { return item.Kind() == ikTempo; },
        [&](TCvItem& item) {
            item.PutU8(MarkBlock::Value, Note);
            item.PutU16(MarkBlock::Length, Tempo);
        });
}

// The selection holds grace notes, but the values belong to their group, so the first selected
// grace note leads to the group that is read.
void TCvScore::GetVorschlagProperties(uint8_t& Flags, int16_t& Duration, uint8_t& Interval)
{
    TCvScoreView* view = ActiveWindow();
    if (!view) return;
    TCvItem* note = FindInMeasures(*view, false, [](const TCvItem& item) { return GraceGroupOf(item) != nullptr; });
    if (!note) return;
    const TCvVorschlag& group = *GraceGroupOf(*note);
    Flags = group.GetU8(GraceBlock::Flags);
    // The same field that InsertGraceNote fills from its DurationSetting argument.
    Duration = group.GetI16(GraceBlock::NoteLength);
    Interval = group.GetU8(GraceInterval);
}

void TCvScore::ApplyVorschlagProperties(uint8_t Flags, int16_t Duration, uint8_t Interval)
{
    ApplyToMeasureItems(
        *this, [](const TCvItem& item) { return GraceGroupOf(item) != nullptr; },
        [&](TCvItem& note) {
            // The filter has already proved that the note has a group, so the result can be
            // dereferenced. Several selected notes of one group simply write the same values to it
            // again.
            TCvVorschlag& group = *GraceGroupOf(note);
            group.PutU8(GraceBlock::Flags, Flags);
            group.PutI16(GraceBlock::NoteLength, Duration);
            group.PutU8(GraceInterval, Interval);
            // Must follow the three writes so that the update works with the new values; it starts
            // from the group's position and runs only with AutoEffect on.
            if (TCvMeasure* measure = note.GetMeasure(); measure && AutoEffect)
                measure->UpdatePerformance(group.GetU16(GraceBlock::Position), 0);
        });
}

void TCvScore::GetBarreProperties(uint8_t& Fret, uint8_t& Style, uint8_t& LineStyle)
{
    // The shared helper knows only Value, Flags and Extra. For a barre these hold the fret, the
    // style and the line style, and the apply routine must pass them in the same order.
    GetMarkBytes(*this, ikBarre, Fret, Style, LineStyle);
}

void TCvScore::ApplyBarreProperties(uint8_t Fret, uint8_t Style, uint8_t LineStyle)
{
    ApplyMarkBytes(*this, ikBarre, Fret, Style, LineStyle);
}

void TCvScore::GetFlajoletProperties(uint8_t& Button, uint8_t& Continue, uint8_t& LineStyle)
{
    // For a harmonic, Value holds Button, Flags holds Continue and Extra holds the line style.
    GetMarkBytes(*this, ikHarmonic, Button, Continue, LineStyle);
}

void TCvScore::ApplyFlajoletProperties(uint8_t Button, uint8_t Continue, uint8_t LineStyle)
{
    // Writes the three bytes to every selected harmonic in the order in which
    // GetFlajoletProperties reads them; swapping two would exchange their meaning.
    ApplyMarkBytes(*this, ikHarmonic, Button, Continue, LineStyle);
}
