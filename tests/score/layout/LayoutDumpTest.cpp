// The dump of a small score: every record as a person reads it.

#include "LayoutFixture.h"

#include <gtest/gtest.h>

namespace LayoutDumpTestCases {

TEST(LayoutDump, ASmallScore)
{
    TLayoutScore t;
    // Add puts an item behind those of the same time, so the calls at position 0 keep their order
    // in the measure.
    t.Mark(0, 2, 0, 1);                 // treble clef
    t.Mark(0, 3, 0, 3);                 // three sharps
    t.ColumnMark(0, 4, 0, 0, 0x0304);   // 3/4
    // The diatonic number is split by 7: 35 gives 5 and 0, stored as 0x50, and 37 gives 5 and 2,
    // stored as 0x52.
    TCvNote* c = t.Note(0, 0, 128, 35); // C sharp and E, a chord
    TCvNote* e = t.Note(0, 0, 128, 37);
    c->PutU8(NoteBlock::Flags, nfChord);
    e->PutU8(NoteBlock::Flags, nfChord);
    TLayoutScore::Attach(c, 50, 2);
    // The length stays 128 and the dot adds 64, so the note ends at 128 + 192 = 320, where the
    // rest starts; 320 + 64 fills the 384 of the measure.
    TLayoutScore::Attach(t.Note(0, 128, 128, 36), 45, 0); // dotted D
    t.Rest(0, 320, 64);
    t.Note(1, 0, 384, 33);
    t.ColumnMark(1, 158, 384);
    // The dumps read the records this call makes, so it comes after all items are in place.
    t.Format();
    // The text starts right behind the parenthesis because the dump has no leading line break, and
    // closes on a new line because the dump ends with one.
    EXPECT_EQ(DumpPiece(*t.Piece) + DumpPages(t.Score), R"(measure 0: 3/4 length 384 start 0 next 3/4 number 1 flags 33
  widths clef 112 key 208 time 53 begin 30 repeat 0/0 cancel 0
  duration 3000 ms
  placed 302..1305 width 600 placed 1003 y 665..857
  #0 kind 3 row 0 box (444,545,636,857)
  #1 kind 2 row 0 box (332,569,428,953) box2 (0,665,0,857)
  #2 kind 20 row 0 box (785,881,881,929) w 4/9
  #3 stem row 0 box (873,697,881,905)
  #4 kind 50 row 0 box (761,809,857,953) w 9/0
  #5 kind 20 row 0 box (785,833,881,881) w 4/9
  #6 kind 20 row 0 box (921,857,1017,905) w 4/20
  #7 stem row 0 box (1009,721,1017,881)
  #8 kind 45 row 0 box (1025,200,1065,232) rowflags 16
  #9 kind 21 row 0 box (1145,665,1241,857) w 4/4
  #10 kind 4 row 0 box (652,665,705,857)
  #11 barline row 0 box (1285,665,1321,857)
  slot 0 kind 3 duration 0
  slot 0 kind 20 duration 128
  slot 0 kind 20 duration 128
  slot 128 kind 20 duration 128
measure 1: 3/4 length 384 start 384 next 3/4 number 2 flags 33
  widths clef 0 key 0 time 0 begin 30 repeat 0/32 cancel 0
  duration 3000 ms
  placed 1305..1753 width 240 placed 448 y 665..857
  #0 kind 20 row 0 box (1415,929,1511,977) w 4/4
  #1 stem row 0 box (1503,793,1511,953)
  #2 kind 158 row 0 box (1717,665,1757,857)
  slot 0 kind 20 duration 384
page 0: piece 0 restart 0 measures 0..1 (2) systems 0..0 rows 0..0 all 2 real 2
  system 0: piece 0 x 302..2721 y 665..857 rows 0-0 flags 1
    m0 302..1305 m1 1305..1753
  row 0 #0: x 302..2721 lines 665..857 first 665..857 bounds 302..1220 space 48 height 183.5 shown
)");
}

} // namespace LayoutDumpTestCases
