// The layout measures the program's own music font and the text font through
// the screen canvas.

#include "platform/qt/QtFonts.h"
#include "platform/SymbolFont.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <gtest/gtest.h>

namespace LayoutQtTestCases {

namespace {

int Width(const std::string& family, int height, const std::string& text)
{
    TFont font;
    font.Name = family;
    font.Height = height;
    return TQtFontMetrics::Instance().TextWidth(font, text);
}

int SymbolWidth(int height, int code) { return Width("Brevant Symbols", height, SymbolFont::SymbolText(code)); }

TCvMark* Mark(TCvItemOwner* owner, uint8_t kind, int value, int word4 = 0)
{
    auto* mark = static_cast<TCvMark*>(CvEditor::CreateItem(kind, owner));
    mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(value));
    mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(word4));
    return mark;
}

} // namespace

TEST(LayoutQt, SignsAndTextsAreMeasuredInTheRealFonts)
{
    TCvScore score;
    score.BeginUpdate();
    TCvPiece* piece = score.AddPiece();
    TCvPart* part = piece->AddPart();
    part->AddStaff()->AddVoice();
    TCvMeasure* measure = part->AddMeasure();
    TCvMark* clef = Mark(measure, 2, 1);
    TCvMark* forte = Mark(measure, 110, 6);
    auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, measure));
    note->PutU8(NoteBlock::Pitch, 0x50);
    note->PutU16(NoteBlock::Length, 128);
    note->PutU16(NoteBlock::Duration, 128);
    TCvMark* time = Mark(piece->AddColumn(), 4, 0, 0x0404);
    time->PutU8(MarkBlock::Flags, 1); // common time sign
    TCvMark* rehearsal = Mark(piece->GetColumn(0), 28, 0, 1);
    score.EndUpdate();
    // The page pass leaves every box with its right edge: the width is the measured one.
    auto width = [](const TCvItem* item) { return item->Placement()->Box.Right - item->Placement()->Box.Left; };

    // Size 18 is an em of 24 pixels, 144 one of 192, text at 80 one of 107.
    const int clefPixels = SymbolWidth(-24, '"');
    EXPECT_GT(clefPixels, 0);
    EXPECT_EQ(width(clef), clefPixels * 8);
    const int common = SymbolWidth(-192, '\'');
    EXPECT_GT(common, 0);
    EXPECT_EQ(width(time), common);
    const int f = SymbolWidth(-192, 'i' + 6);
    EXPECT_GT(f, 0);
    EXPECT_EQ(width(forte), f);
    EXPECT_EQ(width(note), SymbolWidth(-192, '5'));
    const int letter = Width(score.TextFont, -107, "A");
    EXPECT_GT(letter, 0);
    EXPECT_EQ(width(rehearsal), letter);
}

} // namespace LayoutQtTestCases
