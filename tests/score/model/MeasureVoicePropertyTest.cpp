// Random edits of one voice keep it covering its measure exactly.

#include "MeasureFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace MeasureVoicePropertyTestCases {

namespace {

constexpr int Key = 0;
const std::vector<uint16_t> Triplet{43, 42, 43};

// Makes random edits of one voice and can check the voice after each of them. An edit that may
// leave a hole ends with Fill, which is why Check can ask for full coverage. The fixture is held
// by reference and must outlive this object.
class TVoiceEdits {
public:
    TVoiceEdits(TMeasureFixture& f, uint32_t seed) : F(f), FRng(seed), L(f.Records[0]->Length) {}

    // One random edit as the editor makes it: the operation, then rests into what it left empty.
    std::string Step()
    {
        switch (Random(8)) {
        case 0: {
            const int p = FreePoint(), a = 32 << Random(4);
            if (p < 0) return "insert: no room";
            // InsertTime opens a hole at p and may leave another at the end, where an item was
            // halved or freed; Fill closes both.
            F.M->InsertTime(Key, p, a, nullptr);
            Fill();
            return "insert " + std::to_string(a) + " at " + std::to_string(p);
        }
        case 1: {
            int p, a;
            if (!FreeRange(32, p, a)) return "remove: no room";
            // The range is cleared before its time is taken out. Items left in it would be pulled
            // to p and overlap there.
            F.M->ClearRange(Key, p, a, nullptr);
            F.M->RemoveTime(Key, p, a);
            Fill();
            return "remove " + std::to_string(a) + " at " + std::to_string(p);
        }
        case 2: {
            int p, a;
            if (!FreeRange(32, p, a)) return "clear: no room";
            F.M->ClearRange(Key, p, a, nullptr);
            Fill();
            return "clear " + std::to_string(a) + " at " + std::to_string(p);
        }
        case 3: {
            // Inside a tuplet: a member becomes a rest, a note goes in before a
            // member, or a member and its time go out; the tuplet is laid out again.
            std::vector<int> members;
            for (const TCvItem* item : F.M->Items())
                if (TakesTime(item) && InTuplet(Start(*item))) members.push_back(Start(*item));
            if (members.empty()) return "in tuplet: none";
            const int p = members[Random(static_cast<int>(members.size()))];
            // The tuplet is looked up before the edit, while an item still stands at p, and is
            // needed again for ApplyTuplet.
            TCvItem* tuplet = F.M->FindTuplet(Key, p);
            const int way = Random(3);
            if (way == 0) {
                // One tick is enough, since ClearRange frees any item it touches as a whole.
                F.M->ClearRange(Key, p, 1, nullptr);
            } else if (way == 1) {
                // 43 is the widest place, so the following members move at least one place on, and
                // one pushed past the tuplet's end is freed. The new note then takes the gap, and
                // ApplyTuplet puts all members back on exact places.
                F.M->InsertTime(Key, p, 43, nullptr);
                F.Note(Key, p, 64, 43);
                F.M->ApplyTuplet(tuplet);
            } else {
                F.M->ClearRange(Key, p, 1, nullptr);
                F.M->RemoveTime(Key, p, 43);
            }
            Fill();
            return std::string(way == 0       ? "clear"
                                   : way == 1 ? "insert before"
                                              : "remove") +
                " tuplet member at " + std::to_string(p);
        }
        case 4: {
            const int p = 128 * Random(L / 128);
            if (p + 128 > L || !Free(p, p + 128)) return "tuplet: no room";
            F.M->ClearRange(Key, p, 128, nullptr);
            TCvMark* tuplet = F.Tuplet(Key, p, 3, 64, Triplet);
            // Rough starts of 0, 40 and 80 only set the order; ApplyTuplet turns them into 0, 43
            // and 85.
            for (int i = 0; i < 3; ++i) F.Note(Key, p + 40 * i, 64, 40);
            F.M->ApplyTuplet(tuplet);
            Fill();
            return "tuplet at " + std::to_string(p);
        }
        case 5: {
            int p, a;
            if (!FreeRange(32, p, a)) return "note: no room";
            // Rounds down to a power of two, so that the note needs no dot: 96 becomes 64.
            // FreeRange gives at least 32, so the builtin never gets 0, for which it is undefined.
            a = 1 << (31 - __builtin_clz(static_cast<unsigned>(a)));
            F.M->ClearRange(Key, p, a, nullptr);
            F.Note(Key, p, a);
            Fill();
            return "note " + std::to_string(a) + " at " + std::to_string(p);
        }
        case 6: {
            // A tuplet undone: its time becomes plain rests.
            for (TCvItem* item : F.M->Items())
                if (IsTuplet(item)) {
                    const int p = Start(*item);
                    // The end is read while the tuplet still exists, and Fill runs only after the
                    // delete, as it would otherwise fill the tuplet's places instead of plain
                    // time. The loop must be left right away, because the list it walks has
                    // changed.
                    F.M->ClearRange(Key, p, End(*item) - p, nullptr);
                    delete item;
                    Fill();
                    return "undo tuplet at " + std::to_string(p);
                }
            return "undo tuplet: none";
        }
        default:
            F.M->MergeRests(Key, 0, L);
            F.M->AutoBeam();
            return "merge and beam";
        }
    }

    // Empty when the voice covers [0, L) exactly in list order.
    std::string Check() const
    {
        // The end of the last item that takes time; the next one must start exactly there. After
        // N0:128 an item at 160 gives "gap at 128", one at 96 "overlap at 128". This also requires
        // the items to be listed in order of time.
        int at = 0;
        for (const TCvItem* item : F.M->Items()) {
            if (IsTuplet(item) && End(*item) > L) return "tuplet past the end at " + std::to_string(Start(*item));
            if (!TakesTime(item)) continue;
            if (Start(*item) != at) return (Start(*item) < at ? "overlap at " : "gap at ") + std::to_string(at);
            if (Duration(*item) <= 0) return "empty item at " + std::to_string(at);
            at = End(*item);
        }
        return at == L ? "" : "voice ends at " + std::to_string(at);
    }

private:
    static bool TakesTime(const TCvItem* item) { return item->Kind() == ikNote || item->Kind() == ikPause; }
    static bool IsTuplet(const TCvItem* item) { return item->Kind() == ikTuplet; }
    static int Start(const TCvItem& item)
    {
        return item.Kind() == ikPause ? item.GetU16(PauseBlock::Position) : item.GetU16(NoteBlock::Position);
    }
    static int Duration(const TCvItem& item)
    {
        if (item.Kind() == ikPause) return item.GetI16(PauseBlock::Duration);
        // The tuplets made here all have the widths 43, 42 and 43, so the span is fixed.
        if (item.Kind() == ikTuplet) return 128;
        return item.GetU16(NoteBlock::Duration);
    }
    static int End(const TCvItem& item) { return Start(item) + Duration(item); }

    // A bound below 1 counts as 1, which avoids a division by zero. The same seed replays the same
    // edits, as the output of mt19937 is fixed by the standard.
    int Random(int n) { return static_cast<int>(FRng() % static_cast<unsigned>(std::max(n, 1))); }
    void Fill() { F.M->FillWithRests(false, 0, false, -1); }

    bool InTuplet(int p) const
    {
        for (const TCvItem* item : F.M->Items())
            if (IsTuplet(item) && Start(*item) <= p && p < End(*item)) return true;
        return false;
    }
    // Both ranges are half open, so a range may end where a tuplet starts or start where one ends.
    bool Free(int a, int b) const
    {
        for (const TCvItem* item : F.M->Items())
            if (IsTuplet(item) && Start(*item) < b && a < End(*item)) return false;
        return true;
    }
    int FreePoint()
    {
        for (int tries = 0; tries < 20; ++tries) {
            const int p = 32 * Random(L / 32);
            if (!InTuplet(p)) return p;
        }
        return -1;
    }
    // Gives a range on the grid that touches no tuplet. With L = 384 and p = 320 two steps of 32
    // are left, so a is 32 or 64. After 20 failed tries p and a hold the last attempt and must not
    // be used.
    bool FreeRange(int grid, int& p, int& a)
    {
        for (int tries = 0; tries < 20; ++tries) {
            p = grid * Random(L / grid);
            a = grid * (1 + Random((L - p) / grid));
            if (p + a <= L && Free(p, p + a)) return true;
        }
        return false;
    }

    TMeasureFixture& F;
    std::mt19937 FRng;
    int L;
};

} // namespace

TEST(MeasureVoiceProperty, RandomEditsKeepTheVoiceCovered)
{
    for (uint16_t signature : {uint16_t(0x0404), uint16_t(0x0304), uint16_t(0x0204), uint16_t(0x0608)}) {
        TMeasureFixture f(1, 1, signature);
        f.Score.AutoFillMeasure = fmAll;
        TVoiceEdits edits(f, 1234u + signature);
        // The voice must be covered before the first edit, since Check runs after every step, even
        // one that found no room.
        f.M->FillWithRests(false, 0, false, -1);
        std::vector<std::string> log;
        for (int i = 0; i < 400; ++i) {
            log.push_back(edits.Step());
            const std::string fault = edits.Check();
            if (!fault.empty()) {
                std::string trail;
                // The last six edits, or fewer near the start, are enough to show how the voice
                // got there.
                for (size_t k = log.size() > 6 ? log.size() - 6 : 0; k < log.size(); ++k) trail += "\n  " + log[k];
                FAIL() << "signature " << signature << ", edit " << i << ": " << fault << trail << "\n  voice "
                       << f.Voice(Key);
            }
        }
    }
}

} // namespace MeasureVoicePropertyTestCases
