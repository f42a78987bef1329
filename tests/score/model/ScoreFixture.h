/*
 * Records what a score reports while a test changes it. TEventLog puts its own handlers on the
 * score; four of them append to Events, while recalculations are only counted. A test usually
 * calls Clear after its setup and then checks Count or Recalculations.
 */
#pragma once

// A score with a counting view and an event log, for the tests of the tree.

#include "score/model/Score.h"
#include "score/render/HeadlessHost.h"
#include "score/render/Window.h"

#include <string>
#include <vector>

// A window that counts the repaints asked of it.
using TCountingHost = TCvHeadlessHost;

// Records every event of a score as "Event(Sender[,Owner])".
class TEventLog {
public:
    // Replaces handlers already set, so a score can feed only one log at a time.
    explicit TEventLog(TCvScore& score) : FScore(score)
    {
        score.OnChanged = [this](TObject* s) { Add("Changed", s, nullptr); };
        score.OnAddItem = [this](TObject* s, TObject* o) { Add("Add", s, o); };
        score.OnDeleteItem = [this](TObject* s, TObject* o) { Add("Delete", s, o); };
        score.OnItemChanged = [this](TObject* s, TObject* o) { Add("ItemChanged", s, o); };
        score.OnRecalculate = [this](TObject*) { ++Recalculations; };
    }
    // The handlers hold a pointer to this log and must go before it does. The score has to outlive
    // the log, so declare it first.
    ~TEventLog()
    {
        FScore.OnChanged = nullptr;
        FScore.OnAddItem = nullptr;
        FScore.OnDeleteItem = nullptr;
        FScore.OnItemChanged = nullptr;
        FScore.OnRecalculate = nullptr;
    }
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;

    void Add(const char* event, TObject* sender, TObject* owner) { Events.push_back({event, sender, owner}); }
    // Without a sender, events of that name count whoever sent them.
    int Count(const std::string& event, const TObject* sender = nullptr) const
    {
        int n = 0;
        for (const auto& e : Events) n += e.Event == event && (!sender || e.Sender == sender);
        return n;
    }
    void Clear()
    {
        Events.clear();
        Recalculations = 0;
    }

    struct TEntry {
        std::string Event;
        TObject* Sender;
        TObject* Owner;
        bool operator==(const TEntry& o) const { return Event == o.Event && Sender == o.Sender && Owner == o.Owner; }
    };
    std::vector<TEntry> Events;
    int Recalculations = 0;

private:
    TCvScore& FScore;
};
