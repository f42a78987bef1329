// Edits made with the cursor on page 2 that free items page 1 shows: the lyric
// lane's deletions, the event lane's, deletion and cutting by command. After
// each, page 1 is laid out again before anything paints it: no placement of
// any page names a freed item, and painting every page reads none (the check
// build's AddressSanitizer stops at the first freed one). A paint asked for
// inside an edit waits for its end.

#include "platform/Clipboard.h"
#include "platform/FixedFontMetrics.h"
#include "platform/RecordingCanvas.h"
#include "platform/ScreenCanvas.h"
#include "score/edit/EditFrame.h"
#include "score/input/InputFixture.h"
#include "score/model/Column.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/render/HeadlessHost.h"
#include "score/ui/EventEditor.h"
#include "score/ui/LaneStrip.h"
#include "score/ui/LyricEditor.h"
#include "score/ui/PlayBackEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace EditsBeforeTheCursorPageTestCases {

namespace {

// Eight staves, so that a system fills about half a page; on the first staff
// ten measures of four quarters, each with a syllable, and a MIDI event at
// the start of each measure. The lyric, event and playback lanes follow the
// score.
struct TTwoPages : TViewedLayout {
    // The expected counts in the cases derive from this: ten measures of four quarters give 40
    // syllables and ten MIDI events.
    static constexpr int Measures = 10;
    TFixedFontMetrics Metrics;
    // Installed by a member initializer, so it is in force before the hosts and lanes below are
    // constructed. Metrics must stay declared above it, because the canvases keep working with its
    // address; the destructor puts the previous factory back.
    TScreenCanvasFactory PreviousScreen =
        SetScreenCanvasFactory([this] { return std::make_unique<TRecordingCanvas>(&Metrics); });
    TMemoryClipboardBackend Memory;
    // The Ctrl+X cases cut into this memory backend, so a run leaves the system clipboard as it
    // was.
    TClipboardBackend* PreviousClipboard = SetClipboardBackend(&Memory);
    TCvHeadlessHost LyricHost{300, 60};
    TCvLyricEditor Lyrics;
    TCvHeadlessHost EventHost{700, 200};
    TCvEventEditor Events;
    TCvHeadlessHost PlaybackHost{700, 164};
    TCvPlaybackEditor Playback;
    // Paints page 1 whenever the score tells of a change, as a synchronous
    // repaint of the main window would.
    bool PaintOnChange = true;
    int PaintsOnChange = 0;

    TTwoPages() : TViewedLayout(8)
    {
        Score.MaxUndo = 100;
        // The time signature is packed as upper number times 256 plus lower number, so this is
        // 4/4, and a measure lasts 512 ticks.
        ColumnMark(0, 4, 0, 0, 4 * 256 + 4);
        for (int m = 0; m < Measures; ++m) {
            // A quarter is 128 ticks: t takes 0, 128, 256 and 384, which gives the pitches 28 to
            // 31 in each measure.
            for (int t = 0; t < 512; t += 128) {
                Note(m, t, 128, 28 + (t / 128));
                auto* lyric = static_cast<TCvLyric*>(Add(m, ikLyric, t, 0));
                // Syllables are numbered through the piece: measure 2 at tick 256 gets 2 * 4 + 2,
                // "la10". The last one is "la39", whose length of four the first case relies on.
                lyric->Lines() = {"la" + std::to_string(m * 4 + t / 128)};
            }
            auto* event = static_cast<TCvMIDIEvent*>(CvEditor::CreateItem(ikMIDIEvent, Column(m)));
            const std::vector<uint8_t> data{0xB0, 0x07, 0x64};
            event->SetData(data.data(), data.size());
        }
        // The other seven staves hold whole-measure rests; they only take up height, and a staff
        // is addressed by 16 steps for each staff above it.
        for (int s = 1; s < 8; ++s)
            for (int m = 0; m < Measures; ++m) Rest(m, 0, 512, s * 16);
        // The pages have to exist before FirstMeasureOf(1) below can find where page 2 begins.
        Lay();
        Lyrics.SetScore(&Score);
        Lyrics.SetHost(&LyricHost);
        Events.SetHost(&EventHost);
        Events.SetScore(&Score);
        Playback.SetHost(&PlaybackHost);
        // The lanes read the score again after each recalculation, so that they do not go on
        // showing items an edit has just freed.
        Score.OnRecalculate = [this](TObject*) {
            Lyrics.Refresh(1);
            Events.Refresh();
            RefreshLaneStrip(Playback, Score);
        };
        // The paint runs inside the notification itself. If the score told of a change while page
        // 1 still had placements of freed items, this would follow them at once.
        Score.OnChanged = [this](TObject*) {
            if (!PaintOnChange) return;
            ++PaintsOnChange;
            PaintPage(0);
        };
        View.OnActiveChanged = [this](TObject*) { Lyrics.FollowCursor(); };
        View.OnSelectedChanged = [this](TObject*) { Playback.SyncSelection(); };
        Lyrics.Refresh(1);
        RefreshLaneStrip(Playback, Score);
        // The cursor at the first measure of page 2.
        View.FCursorPage = 1;
        // Pages count from 0, so 1 is page 2. Page, measure and time are assigned one by one and
        // have to agree; the lyric lane is then told of the new place by hand.
        View.FCursorMeasure = FirstMeasureOf(1);
        View.FCursorTime = 0;
        Lyrics.FollowCursor();
    }
    ~TTwoPages()
    {
        // Score and View belong to the base class and outlive the lanes declared here. The
        // handlers capture this and reach into those lanes, so they are cleared before the members
        // are destroyed.
        Score.OnRecalculate = nullptr;
        Score.OnChanged = nullptr;
        View.OnActiveChanged = nullptr;
        View.OnSelectedChanged = nullptr;
        SetClipboardBackend(PreviousClipboard);
        SetScreenCanvasFactory(PreviousScreen);
    }

    // Gives the first measure that lies on the page, counted from 0, or -1 when no measure does.
    int FirstMeasureOf(int Page) const
    {
        for (int m = 0; m < Measures; ++m)
            if (TCvEditFrame::PageOf(Piece, m) == Page) return m;
        return -1;
    }
    void PaintPage(int Page)
    {
        // What is recorded is thrown away. The paint matters because it follows the item pointers
        // of the page's placements, which is where a freed item would be read.
        TRecordingCanvas canvas(&Metrics);
        View.PaintPage(Page, canvas, 100, 100, 0, 0);
    }
    // The items the score holds now, with everything they hold.
    std::set<const TCvItem*> LiveItems() const
    {
        // An owner left out of this walk would make its items count as stale, so parts, measures,
        // columns and the score itself are all visited.
        std::set<const TCvItem*> live;
        std::function<void(const TCvItemListOwner&)> walk = [&](const TCvItemListOwner& Owner) {
            for (const TCvItem* item : Owner.Items()) {
                live.insert(item);
                // Some items own further items, and these can have placements of their own, hence
                // the descent.
                if (const auto* owner = dynamic_cast<const TCvItemListOwner*>(item)) walk(*owner);
            }
        };
        for (int p = 0; p < Piece->PartCount(); ++p) {
            walk(*Piece->GetPart(p));
            for (int m = 0; m < Piece->GetPart(p)->MeasureCount(); ++m) walk(*Piece->GetPart(p)->GetMeasure(m));
        }
        for (int c = 0; c < Piece->ColumnCount(); ++c) walk(*Piece->GetColumn(c));
        walk(Score);
        return live;
    }
    // Placements of the pages that name an item the score no longer holds
    // (the pointers are compared, never followed).
    int StalePlacements() const
    {
        // The set is built anew on each call, so it matches the score as it stands after the
        // latest edit or undo.
        const std::set<const TCvItem*> live = LiveItems();
        int stale = 0;
        auto check = [&](const TCvCalcItem* E) {
            if (E && E->Item && !live.count(E->Item)) ++stale;
        };
        const auto& pages = const_cast<TCvScore&>(Score).PageRecords();
        // Both bounds are needed, since the vector of records need not be as long as PageCount
        // says. Records past PageCount or SystemCount are not looked at.
        for (int p = 0; p < Score.PageCount && p < static_cast<int>(pages.size()); ++p) {
            const TCvLayoutPage& page = *pages[static_cast<size_t>(p)];
            for (int s = 0; s < page.SystemCount; ++s)
                for (const TCvMeasureLayout* record : page.Systems[static_cast<size_t>(s)]->Measures) {
                    if (!record) continue;
                    // The calculated items lie in an array counted by CalcCount, while the lyric
                    // placements are reached through separate pointers, so both are checked.
                    for (size_t i = 0; i < record->CalcCount; ++i) check(&record->CalcItems[i]);
                    for (const TCvCalcItem* e : record->Lyrics) check(e);
                }
        }
        return stale;
    }
    int LyricCount() const
    {
        int count = 0;
        for (int m = 0; m < Part()->MeasureCount(); ++m)
            for (const TCvItem* item : Part()->GetMeasure(m)->Items()) count += item->Kind() == ikLyric;
        return count;
    }
    int EventCount() const
    {
        // MIDI events hang in the columns, not in the measures of a part, so the count goes
        // through the columns.
        int count = 0;
        for (int c = 0; c < Piece->ColumnCount(); ++c)
            for (const TCvItem* item : Piece->GetColumn(c)->Items()) count += item->Kind() == ikMIDIEvent;
        return count;
    }
    // Selects the notes of the first staff in measures From..To in the view.
    void SelectNotes(int From, int To)
    {
        // Both ends of the range are included. The view selects placements rather than items, so a
        // note that has none is passed over.
        View.ClearSelection();
        for (int m = From; m <= To; ++m)
            for (TCvItem* item : Part()->GetMeasure(m)->Items())
                if (item->Kind() == ikNote && item->Placement()) View.AddToSelection(item->Placement());
    }
};

// Each case gets its own TTwoPages, so an edit may leave the score in whatever state it likes.
struct TCase {
    const char* Name;
    std::function<void(TTwoPages&)> Edit;
    // What the edit must have freed, to show that it ran.
    std::function<bool(const TTwoPages&)> Done;
};

const TCase Cases[] = {
    {"lyric lane: from the start to the end, Delete",
     [](TTwoPages& t) {
         // True starts a new selection at the caret, and false below extends it from there.
         // Position 4 is the end of "la39", so all the text is selected; one syllable remains
         // after the deletion.
         t.Lyrics.SetCaret(0, 0, true);
         uint16_t end = VKey::End;
         t.Lyrics.KeyDown(end, ssShift);
         t.Lyrics.SetCaret(t.Lyrics.SyllableCount() - 1, 4, false);
         uint16_t del = VKey::Delete;
         t.Lyrics.KeyDown(del, 0);
     },
     [](const TTwoPages& t) { return t.LyricCount() == 1; }},
    {"lyric lane: everything, Ctrl+X",
     [](TTwoPages& t) {
         t.Lyrics.SelectAll();
         uint16_t x = 'X';
         t.Lyrics.KeyDown(x, ssCtrl);
     },
     [](const TTwoPages& t) { return t.LyricCount() == 1; }},
    {"lyric lane: a character typed over a selection from page 1 to page 2",
     [](TTwoPages& t) {
         // The selection runs from syllable 1 to syllable 38 of 0 to 39. These 38 merge into one,
         // which with the first and the last makes the three expected.
         t.Lyrics.SetCaret(1, 0, true);
         t.Lyrics.SetCaret(t.Lyrics.SyllableCount() - 2, 1, false);
         t.Lyrics.KeyPress(U'a');
     },
     [](const TTwoPages& t) { return t.LyricCount() == 3; }},
    {"lyric lane: Backspace joining every syllable into the first, one by one",
     [](TTwoPages& t) {
         for (int k = 0; k < 6; ++k) {
             // The join moves the following syllable up to index 1, so the caret goes to the same
             // place each round. Six joins leave 40 - 6 = 34.
             t.Lyrics.SetCaret(1, 0, true);
             uint16_t back = VKey::Back;
             t.Lyrics.KeyDown(back, 0);
         }
     },
     [](const TTwoPages& t) { return t.LyricCount() == TTwoPages::Measures * 4 - 6; }},
    {"event lane: the events of page 1 deleted",
     [](TTwoPages& t) {
         t.Events.Refresh();
         // The events are gathered first, because deleting them while walking a column's item list
         // would change the list under the loop.
         std::vector<TCvItem*> doomed;
         for (int m = 0; m < t.FirstMeasureOf(1); ++m)
             for (TCvItem* item : t.Piece->GetColumn(m)->Items())
                 if (item->Kind() == ikMIDIEvent) doomed.push_back(item);
         t.Score.DeleteMIDIEvents(doomed);
     },
     [](const TTwoPages& t) { return t.EventCount() == TTwoPages::Measures - t.FirstMeasureOf(1); }},
    {"view: notes of page 1 selected, Delete",
     [](TTwoPages& t) {
         t.SelectNotes(0, 1);
         uint16_t del = VKey::Delete;
         t.View.KeyDown(del, 0);
     },
     [](const TTwoPages& t) {
         int notes = 0;
         for (const TCvItem* item : t.Part()->GetMeasure(0)->Items()) notes += item->Kind() == ikNote;
         return notes == 0;
     }},
    {"playback lane: notes of page 1 selected, Delete",
     [](TTwoPages& t) {
         t.SelectNotes(0, 1);
         // The lane takes over the view's selection here, so the key finds it whether or not
         // selecting the notes raised OnSelectedChanged.
         t.Playback.SyncSelection();
         uint16_t del = VKey::Delete;
         t.Playback.KeyDown(del, 0);
     },
     [](const TTwoPages& t) {
         int notes = 0;
         for (const TCvItem* item : t.Part()->GetMeasure(1)->Items()) notes += item->Kind() == ikNote;
         return notes == 0;
     }},
    {"view: Ctrl+Delete deletes the cursor's measure on page 2",
     [](TTwoPages& t) {
         uint16_t del = VKey::Delete;
         t.View.KeyDown(del, ssCtrl);
     },
     [](const TTwoPages& t) { return t.Part()->MeasureCount() == TTwoPages::Measures - 1; }},
    {"view: notes of pages 1 and 2 selected, Ctrl+X",
     [](TTwoPages& t) {
         // The range ends with the first measure of page 2, so one cut frees items on both sides
         // of the page break.
         t.SelectNotes(0, t.FirstMeasureOf(1));
         uint16_t x = 'X';
         t.View.KeyDown(x, ssCtrl);
     },
     [](const TTwoPages& t) {
         int notes = 0;
         for (const TCvItem* item : t.Part()->GetMeasure(1)->Items()) notes += item->Kind() == ikNote;
         return notes == 0;
     }},
};

TEST(EditsBeforeTheCursorPage, PageOneIsLaidOutAgainBeforeItPaints)
{
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TTwoPages t;
        // The cases need a second page for the cursor and at least measures 0 and 1 on page 1, and
        // the count of stale placements must start from 0.
        ASSERT_GE(t.Score.PageCount, 2);
        ASSERT_GT(t.FirstMeasureOf(1), 1);
        ASSERT_EQ(t.StalePlacements(), 0);
        c.Edit(t);
        EXPECT_TRUE(c.Done(t));
        // Counting comes before painting: the comparison reports a stale placement as a plain
        // failure, whereas a paint that follows one would stop the whole run.
        EXPECT_EQ(t.StalePlacements(), 0);
        for (int p = 0; p < t.Score.PageCount; ++p) t.PaintPage(p);
        // Undo gives the items back; the pages show them again.
        t.Score.Undo(1);
        EXPECT_EQ(t.StalePlacements(), 0);
        t.PaintPage(0);
    }
}

TEST(EditsBeforeTheCursorPage, APaintAskedForInsideAnEditWaitsForItsEnd)
{
    TTwoPages t;
    t.PaintOnChange = false;
    TRecordingCanvas canvas(&t.Metrics);
    const TRect area = t.View.GetPageArea();
    {
        TCvEditFrame frame(t.Score, 1, false);
        frame.Run([&] {
            // Cleared inside the edit, so the log afterwards holds only what was asked for from
            // here on: the one repaint of the refused area.
            t.Host.ClearLog();
            t.View.Paint(canvas, area);
            EXPECT_TRUE(canvas.Calls().empty());
        });
        // The edit changed nothing; its end asks for the paint again.
        ASSERT_EQ(t.Host.Log.size(), 1u);
        EXPECT_EQ(t.Host.Log[0].R, area);
    }
    t.View.Paint(canvas, area);
    EXPECT_FALSE(canvas.Calls().empty());
}

TEST(EditsBeforeTheCursorPage, AnEditRecalculatesFromThePageOfWhatItRecorded)
{
    TTwoPages t;
    t.PaintOnChange = false;
    TCvEditFrame frame(t.Score, 1, false);
    frame.Run([&] {
        // Measure 0 is recorded before its item is deleted. Its page, 0, has to become the lowest
        // one although the cursor stands on page 2; otherwise page 1 would keep the placement of
        // the deleted item.
        TCvMeasure* first = t.Part()->GetMeasure(0);
        frame.Record(first);
        delete first->GetItem(0);
        frame.Touch(1);
    });
    EXPECT_EQ(frame.LowestPage(), 0);
    EXPECT_EQ(t.StalePlacements(), 0);
    t.PaintPage(0);
}

} // namespace

} // namespace EditsBeforeTheCursorPageTestCases
