#pragma once

// A small laid-out score in a headless view with a lane strip beside it, as
// the document window keeps one: the strip is refreshed after every
// recalculation and follows the view's selection.
//
// Voice 0 of staff 0, 4/4:
//   measure 0: C4 quarter at 0 (an effect item under it), a chord E4 + G4 at
//              128, a half note A4 at 256
//   measure 1: a grace note D5 before a quarter C5 at 0, a half F4 at 256
//   measure 2: empty (a whole rest of voice 1 only)
//   measure 3: a quarter G4 at 128
// Bars in list order: 0 C4, 1 its effect (appended after it), 2 E4, 3 G4,
// 4 A4, 5 the grace note, 6 C5, 7 F4, 8 G4 of measure 3. Velocities from 40
// up by 10 in that order (the effect's 50).

#include "score/input/InputFixture.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Vorschlag.h"
#include "score/render/HeadlessHost.h"
#include "score/ui/LaneStrip.h"

#include <memory>
#include <vector>

template <class TStrip> struct TLaneScore : TViewedLayout {
    static constexpr int C4 = 28;
    TCvHeadlessHost LaneHost;
    TStrip Strip;
    std::vector<TCvNote*> Notes; // in bar order, the effect bar left out
    TCvEffect* Effect = nullptr;
    int Changes = 0;            // OnChanged with the strip as sender
    int ChangesUnderGuard = 0;  // ... while the strip's update counter was up
    int ChangesSyncGuarded = 0; // ... while its sync guard was set
    int SelectionEvents = 0;
    int SelectionEventsUnguarded = 0; // view selection changes the strip did not guard

    explicit TLaneScore(int Width = 700, int Height = 164) : TViewedLayout(1, 2), LaneHost(Width, Height)
    {
        Score.MaxUndo = 100;
        ColumnMark(0, 4, 0, 0, 4 * 256 + 4);
        Notes.push_back(Note(0, 0, 128, C4));
        Notes.push_back(Note(0, 128, 128, C4 + 2));
        Notes.push_back(Note(0, 128, 128, C4 + 4));
        Notes.push_back(Note(0, 256, 256, C4 + 5));
        auto* group = static_cast<TCvVorschlag*>(Add(1, ikGraceGroup, 0, 0));
        auto* grace = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
        grace->PutU8(NoteBlock::Pitch, (C4 + 8) / 7 * 16 + (C4 + 8) % 7);
        grace->PutU16(NoteBlock::Length, 64);
        grace->PutU16(NoteBlock::Duration, 64);
        Notes.push_back(grace);
        Notes.push_back(Note(1, 0, 128, C4 + 7));
        Notes.push_back(Note(1, 256, 256, C4 + 3));
        Rest(2, 0, 512, 1);
        Notes.push_back(Note(3, 128, 128, C4 + 4));
        Effect = static_cast<TCvEffect*>(CvEditor::CreateItem(ikEffect, Notes[0]));
        Effect->PutU8(EffectBlock::Pitch, (C4 + 1) / 7 * 16 + (C4 + 1) % 7);
        Effect->PutI16(EffectBlock::Position, 32);
        Effect->PutI16(EffectBlock::Length, 32);
        Effect->PutU8(EffectBlock::Velocity, 50);
        int velocity = 40;
        for (TCvNote* note : Notes) {
            note->PutU8(NoteBlock::Velocity, static_cast<uint8_t>(velocity));
            velocity += 10;
        }
        Lay();
        Strip.SetHost(&LaneHost);
        Score.OnRecalculate = [this](TObject*) { Refresh(); };
        Score.OnChanged = [this](TObject* Sender) {
            if (Sender != &Strip) return;
            ++Changes;
            if (Strip.UpdateCount() > 0) ++ChangesUnderGuard;
            if (Strip.SyncGuard()) ++ChangesSyncGuarded;
            Refresh(); // skipped: the counter is up
        };
        View.OnSelectedChanged = [this](TObject*) {
            ++SelectionEvents;
            if (!Strip.SyncGuard()) ++SelectionEventsUnguarded;
            Strip.SyncSelection();
        };
        Refresh();
    }
    ~TLaneScore()
    {
        Score.OnRecalculate = nullptr;
        Score.OnChanged = nullptr;
        View.OnSelectedChanged = nullptr;
    }

    void Refresh() { RefreshLaneStrip(Strip, Score); }
    // The cursor of the view, then the strip refreshed as after a move.
    void Cursor(int Measure, int Time, int Voice = 0)
    {
        View.FCursorMeasure = Measure;
        View.FCursorTime = Time;
        View.FCursorVoice = Voice;
        Refresh();
    }
    // The client point in the middle of a bar.
    TPoint Middle(int Index) const
    {
        const TRect r = Strip.ContentToClient(Strip.Bar(Index).BarRect);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Click(int Index, TShiftState Shift = 0)
    {
        const TPoint p = Middle(Index);
        Strip.MouseDown(mbLeft, Shift, p.X, p.Y);
        Strip.MouseUp(mbLeft, Shift, p.X, p.Y);
    }
    void Key(uint16_t K, TShiftState Shift = 0) { Strip.KeyDown(K, Shift); }
    std::vector<int> Selected() const
    {
        std::vector<int> found;
        for (int i = 0; i < Strip.BarCount(); ++i)
            if (Strip.Bar(i).Selected) found.push_back(i);
        return found;
    }
    // The items of the view's selection, in its order.
    std::vector<TCvItem*> ViewSelection()
    {
        std::vector<TCvItem*> items;
        for (const auto& record : View.SelectionList())
            for (const auto& list : record->Measures)
                if (list)
                    for (TCvCalcItem* e : *list) items.push_back(e->Item);
        return items;
    }
};
