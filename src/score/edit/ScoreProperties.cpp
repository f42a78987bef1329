// The score-wide properties the composition dialog edits, changed as one
// undoable step: texts, page, layout settings, print flags, layout distances
// and the drum map.

#include "platform/Exception.h"
#include "platform/Stream.h"
#include "score/model/Page.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/UndoStep.h"

#include <memory>
#include <utility>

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

} // namespace

std::vector<uint8_t> TCvScore::ScorePropertyBytes() const
{
    TMemoryStream s;
    for (const auto& [at, size] : PropertyRanges) s.WriteBuffer(&FSettings[at], static_cast<int64_t>(size));
    FPage->SaveToStream(s);
    for (const std::string* text : {&Composer, &Poet, &Rights}) CvRoutins::WriteString(s, *text);
    CvRoutins::WriteStrings(s, Description);
    WriteDrumMap(s);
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
    try {
        ReadDrumMap(Stream);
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
}

void TCvScore::ChangeScoreProperties(const std::function<void()>& Change)
{
    const std::vector<uint8_t> before = ScorePropertyBytes();
    Bracketed([&] {
        TryFinally(Change, [&] {
            if (!ActiveWindow() || ScorePropertyBytes() == before) return;
            NeverRaise([&] { SnapshotScoreProperties(BeginUndoStep(ukScoreProperties, ""), before); });
        });
    });
}
