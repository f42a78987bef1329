// The score-wide properties the composition dialog edits, changed as one
// undoable step: texts, page, layout settings, print flags, layout distances
// and the drum map.

#include "platform/Exception.h"
#include "platform/Stream.h"
#include "score/model/Item.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Lyric.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/UndoStep.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

using TSettings = TCvScore::TSettings;

// The ranges of the settings block those properties occupy; the view style,
// note interval, stem length and the other settings between them stay out.
constexpr std::pair<size_t, size_t> PropertyRanges[] = {
    {TSettings::Scale, 4},
    {TSettings::Align, TSettings::PrintMeasureNumbers + 1 - TSettings::Align},
    {TSettings::EmptyPagesBefore, 2},
    {TSettings::DefaultWidth, 4}, // and DefaultStartDole
    {TSettings::DefaultEndDole, 2},
    {TSettings::OffsetAfterSize, TSettings::OffsetStem + 2 - TSettings::OffsetAfterSize},
};

// The page-object lists the layout fits into the page (the score's and each
// part's): a smaller page moves their objects, which undo puts back.
std::vector<const TCvItemListOwner*> PageObjectLists(const TCvScore& Score)
{
    std::vector<const TCvItemListOwner*> lists = {&Score};
    for (int pc = 0; pc < Score.PieceCount(); ++pc)
        for (const TCvPart* part : Score.GetPiece(pc)->Parts()) lists.push_back(part);
    return lists;
}

} // namespace

std::vector<uint8_t> TCvScore::ScorePropertyBytes() const
{
    TMemoryStream s;
    for (const auto& [at, size] : PropertyRanges) s.WriteBuffer(&FSettings[at], static_cast<int64_t>(size));
    FPage->SaveToStream(s);
    for (const std::string* text : {&Composer, &Poet, &Rights}) CvRoutins::WriteString(s, *text);
    CvRoutins::WriteStrings(s, Description);
    WriteDrumMap(s);
    for (const TCvItemListOwner* list : PageObjectLists(*this)) {
        s.WriteU32(static_cast<uint32_t>(list->Items().size()));
        for (const TCvItem* item : list->Items()) {
            TMemoryStream body;
            item->SaveToStream(body);
            s.WriteU8(item->Kind());
            s.WriteU32(static_cast<uint32_t>(body.GetSize()));
            s.WriteBuffer(body.Memory(), body.GetSize());
        }
    }
    return s.TakeBytes();
}

void TCvScore::ReadScoreProperties(TStream& Stream)
{
    // Everything is read before anything changes: a damaged record changes nothing.
    std::vector<uint8_t> settings = FSettings;
    for (const auto& [at, size] : PropertyRanges) Stream.ReadBuffer(&settings[at], static_cast<int64_t>(size));
    TCvPage page(nullptr);
    page.LoadFromStream(Stream);
    std::string texts[3];
    for (std::string& text : texts) CvRoutins::ReadString(Stream, text);
    std::vector<std::string> description;
    CvRoutins::ReadStrings(Stream, description);
    std::vector<std::unique_ptr<TCvDrumMapEntry>> old;
    old.swap(DrumMap);
    // The page objects as they stood: each list's kinds and bodies.
    std::vector<std::vector<std::pair<uint8_t, std::vector<uint8_t>>>> objects;
    try {
        ReadDrumMap(Stream);
        for (size_t list = PageObjectLists(*this).size(); list > 0; --list) {
            const uint32_t count = Stream.ReadU32();
            if (count > (Stream.GetSize() - Stream.GetPosition()) / 5) throw EReadError();
            auto& bodies = objects.emplace_back(count);
            for (auto& [kind, body] : bodies) {
                kind = Stream.ReadU8();
                const uint32_t size = Stream.ReadU32();
                if (size > Stream.GetSize() - Stream.GetPosition()) throw EReadError();
                body.resize(size);
                Stream.ReadBuffer(body.data(), size);
            }
        }
    } catch (...) {
        DrumMap.clear();
        DrumMap.swap(old);
        throw;
    }
    // The lookups point into the old entries until they are rebuilt.
    for (auto& list : DrumByPitch) list.clear();
    DrumByKey.fill(nullptr);
    RebuildDrumLookup();

    FSettings = std::move(settings);
    FPage->Assign(page);
    Composer = std::move(texts[0]);
    Poet = std::move(texts[1]);
    Rights = std::move(texts[2]);
    Description = std::move(description);
    // Into the same objects only.
    const std::vector<const TCvItemListOwner*> lists = PageObjectLists(*this);
    for (size_t l = 0; l < lists.size() && l < objects.size(); ++l) {
        const std::vector<TCvItem*>& items = lists[l]->Items();
        if (items.size() != objects[l].size()) continue;
        for (size_t k = 0; k < items.size(); ++k)
            if (items[k]->Kind() == objects[l][k].first) {
                TMemoryStream body(std::move(objects[l][k].second));
                items[k]->LoadFromStream(body);
            }
    }
}

void TCvScore::ChangeScoreProperties(const std::function<void()>& Change)
{
    const std::vector<uint8_t> before = ScorePropertyBytes();
    // A new scale rescales the offsets of the texts beside the systems, which
    // live in their measures: those measures join the step as they were.
    struct TNameOffset {
        TCvMeasure* Measure;
        TCvItem* Item;
        int16_t OffsetX;
    };
    std::vector<TNameOffset> names;
    for (TCvPiece* piece : FPieces)
        for (TCvPart* part : piece->Parts())
            for (TCvMeasure* measure : part->Measures())
                for (TCvItem* item : measure->Items())
                    if (item->Kind() == ikInstrumentName)
                        names.push_back({measure, item, item->GetI16(LyricBlock::OffsetX)});
    Bracketed([&] {
        TryFinally(Change, [&] {
            if (!ActiveWindow() || ScorePropertyBytes() == before) return;
            NeverRaise([&] {
                TCvUndoStep* step = BeginUndoStep(ukScoreProperties, "");
                SnapshotScoreProperties(step, before);
                TCvMeasure* recorded = nullptr;
                for (size_t k = 0; k < names.size(); ++k) {
                    if (names[k].Measure == recorded) continue;
                    bool moved = false;
                    for (size_t j = k; j < names.size() && names[j].Measure == names[k].Measure; ++j)
                        moved = moved || names[j].Item->GetI16(LyricBlock::OffsetX) != names[j].OffsetX;
                    if (!moved) continue;
                    recorded = names[k].Measure;
                    // The measure's snapshot holds its offsets before the change.
                    std::vector<int16_t> now;
                    for (size_t j = k; j < names.size() && names[j].Measure == recorded; ++j) {
                        now.push_back(names[j].Item->GetI16(LyricBlock::OffsetX));
                        names[j].Item->PutI16(LyricBlock::OffsetX, names[j].OffsetX);
                    }
                    SnapshotMeasure(step, recorded, -1);
                    for (size_t j = k; j < names.size() && names[j].Measure == recorded; ++j)
                        names[j].Item->PutI16(LyricBlock::OffsetX, now[j - k]);
                }
            });
        });
    });
}
