// Writing a piece as MusicXML: the document frame, attributes, notes and what
// stands at them, directions and the ends of ties, slurs and wedges.

#include "MusicXMLTestScore.h"
#include "platform/Exception.h"
#include "score/model/Routins.h"

#include "score/model/items/ItemFactory.h"
#include "score/model/items/Text.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace MusicXMLTest;

namespace MusicXMLWriterTestCases {

namespace {

// A piece of one part in 4/4 with measures that the stand-in layout places.
struct TWriterScore {
    TCvScore Score;
    TCvPiece* Piece;
    TCvPart* Part;

    explicit TWriterScore(int Staves = 1, int Measures = 1)
    {
        Piece = Score.AddPiece();
        Part = Piece->AddPart();
        Part->SetName("Flute");
        for (int s = 0; s < Staves; ++s) Part->AddStaff()->AddVoice();
        for (int m = 0; m < Measures; ++m) Part->AddMeasure();
        Mark(Piece->AddColumn(), ikTimeSignature, 0, 0)->PutU16(MarkBlock::Length, 0x0404);
    }

    template <class T> static T* New(uint8_t Kind, TCvItemOwner* Owner)
    {
        return static_cast<T*>(CvEditor::CreateItem(Kind, Owner));
    }
    static TCvMark* Mark(TCvItemOwner* Owner, uint8_t Kind, int Position, int Value)
    {
        auto* mark = New<TCvMark>(Kind, Owner);
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(Position));
        mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(Value));
        return mark;
    }
    TCvMark* Mark(int M, uint8_t Kind, int Position, int Value)
    {
        return Mark(Part->GetMeasure(M), Kind, Position, Value);
    }

    // Pitch as octave * 16 + step (stored octave: the document's + 1).
    TCvNote* Note(int M, int Position, int Pitch, int Length, int Duration = 0, int Key = 0)
    {
        auto* note = New<TCvNote>(ikNote, Part->GetMeasure(M));
        note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(Pitch));
        note->PutU16(NoteBlock::Position, static_cast<uint16_t>(Position));
        note->PutU16(NoteBlock::Length, static_cast<uint16_t>(Length));
        note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(Duration ? Duration : Length));
        note->PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(Key));
        return note;
    }
    TCvPause* Rest(int M, int Position, int Length, int Key = 0)
    {
        auto* rest = New<TCvPause>(ikPause, Part->GetMeasure(M));
        rest->PutU16(PauseBlock::Position, static_cast<uint16_t>(Position));
        rest->PutU16(PauseBlock::Length, static_cast<uint16_t>(Length));
        rest->PutU16(PauseBlock::Duration, static_cast<uint16_t>(Length));
        rest->PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(Key));
        return rest;
    }

    std::string Write()
    {
        for (int m = 0; m < Part->MeasureCount(); ++m) Part->GetMeasure(m)->SortItems();
        LayOut(*Piece);
        return WriteText(Score);
    }
};

size_t Count(const std::string& Text, const std::string& What)
{
    size_t n = 0;
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++n;
    return n;
}

// Whether the texts stand in this order in the document.
bool InOrder(const std::string& Text, std::initializer_list<const char*> Parts)
{
    size_t at = 0;
    for (const char* part : Parts) {
        at = Text.find(part, at);
        if (at == std::string::npos) return false;
        ++at;
    }
    return true;
}

} // namespace

TEST(MusicXMLWriter, DocumentFrameAndTexts)
{
    TWriterScore w;
    w.Score.Composer = "J. \xE9 <&> \"B\"";
    w.Score.Poet = "";
    w.Part->SetName("Fl\xFBte & co");
    w.Rest(0, 0, 512);
    const std::string xml = w.Write();
    EXPECT_EQ(xml.rfind(R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)"
                        "\r\n",
                        0),
              0u);
    EXPECT_NE(xml.find("<creator type=\"composer\">J. \xC3\xA9 &lt;&amp;&gt; &quot;B&quot;</creator>"),
              std::string::npos);
    EXPECT_EQ(xml.find("<creator type=\"lyricist\">"), std::string::npos); // nothing to say: not written
    // The part draws no name at its systems: its name is written unprinted.
    EXPECT_NE(xml.find("\t\t\t<part-name print-object=\"no\">Fl\xC3\xBBte &amp; co</part-name>\r\n"),
              std::string::npos);
    EXPECT_TRUE(InOrder(xml,
                        {"<score-part id=\"P1\">", "<score-instrument id=\"P1-I1\">", "<midi-channel>1</midi-channel>",
                         "<midi-program>1</midi-program>", "<part id=\"P1\">", "<measure number=\"1\">",
                         "<divisions>384</divisions>", "<sound tempo=\"60\"/>", "</score-partwise>"}))
        << xml;
    EXPECT_EQ(WellFormedness(xml, "frame.xml"), "");
}

// A score as the new-score wizard makes it: the title and the author are texts
// of the first page (the author right of the middle), the score's own composer
// and poet fields empty; two parts under one tempo mark; measures left empty.
TEST(MusicXMLWriter, ANewScoresTextsTempoAndEmptyMeasures)
{
    TWriterScore w(1, 2);
    w.Score.Composer.clear();
    w.Score.Poet.clear();
    auto text = [&](const std::vector<std::string>& Lines, int X, int Y, int Size, int Flags) {
        auto* t = TWriterScore::New<TCvText>(ikText, &w.Score);
        t->Lines() = Lines;
        t->PutI16(TextBlock::X, static_cast<int16_t>(X * 8));
        t->PutI16(TextBlock::Y, static_cast<int16_t>(Y * 8));
        t->PutU16(TextBlock::Page, 1);
        t->PutU8(TextBlock::FontSize, static_cast<uint8_t>(Size));
        t->PutU8(TextBlock::Flags, static_cast<uint8_t>(Flags));
    };
    text({"Minuet"}, 300, 40, 12, 0x10);          // centred
    text({"J. Krieger", "1690"}, 620, 60, 10, 0); // right of the middle
    text({"Words: anon."}, 60, 60, 10, 0);        // left of it
    text({"Page footer"}, 60, 1000, 8, 0);        // a later text on the left: not the poet
    TCvPart* second = w.Piece->AddPart();
    second->SetName("Piano");
    second->AddStaff()->AddVoice();
    second->AddStaff()->AddVoice();
    for (int m = 0; m < 2; ++m) second->AddMeasure();
    TWriterScore::Mark(w.Piece->GetColumn(0), ikTempo, 0, 2)->PutU16(MarkBlock::Length, 96);
    w.Rest(0, 0, 512);
    w.Note(1, 0, 4 * 16 + 1, 512);
    for (int m = 0; m < 2; ++m) second->GetMeasure(m)->SortItems();
    const std::string xml = w.Write();
    EXPECT_NE(xml.find("<work-title>Minuet</work-title>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<creator type=\"composer\">J. Krieger 1690</creator>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<creator type=\"lyricist\">Words: anon.</creator>"), std::string::npos) << xml;
    // The tempo once, in the first part.
    const std::string partTwo = xml.substr(xml.find("<part id=\"P2\">"));
    EXPECT_EQ(Count(xml, "<metronome>"), 1u) << xml;
    EXPECT_EQ(Count(partTwo, "<metronome>"), 0u) << xml;
    EXPECT_EQ(Count(partTwo, "<sound tempo="), 0u) << xml;
    // The piano's two empty measures rest on both staves; the flute's measures
    // have their own rest and note. No attributes element without content.
    EXPECT_EQ(Count(xml, "<rest measure=\"yes\"/>"), 4u) << xml;
    EXPECT_TRUE(InOrder(xml,
                        {"<part id=\"P2\">", "<measure number=\"2\">", "<rest measure=\"yes\"/>",
                         "<duration>1536</duration>", "<voice>1</voice>", "<staff>1</staff>", "<backup>",
                         "<rest measure=\"yes\"/>", "<staff>2</staff>", "</measure>"}))
        << xml;
    EXPECT_EQ(xml.find("<attributes>\r\n\t\t\t</attributes>"), std::string::npos) << xml;
    EXPECT_EQ(Count(xml, "<attributes>"), 2u) << xml; // the first measure of each part
    EXPECT_EQ(WellFormedness(xml, "new-score.xml"), "");
}

TEST(MusicXMLWriter, OnlyTheActivePieceButEveryMeasure)
{
    TWriterScore w(1, 3);
    for (int m = 0; m < 3; ++m) w.Rest(m, 0, 512);
    TCvPiece* other = w.Score.AddPiece();
    other->AddPart()->SetName("Other");
    LayOut(*w.Piece);
    // A measure beyond the page limit, which the layout did not place, has its
    // length from the time signature in force.
    w.Piece->MeasureLayouts[2]->Flags = 0;
    w.Piece->MeasureLayouts[2]->Length = 0;
    const std::string written = WriteText(w.Score);
    const size_t measures = static_cast<size_t>(std::max(w.Piece->ColumnCount(), w.Part->MeasureCount()));
    ASSERT_GE(measures, 3u);
    EXPECT_EQ(Count(written, "<measure "), measures);
    EXPECT_NE(written.find("<measure number=\"3\">"), std::string::npos);
    // A whole rest in each measure, the third's too.
    EXPECT_EQ(Count(written, "<duration>1536</duration>"), measures) << written;

    TCvWindow view;
    view.SetScore(&w.Score);
    view.FCursorPiece = 1;
    LayOut(*other);
    const std::string xml = WriteText(w.Score);
    EXPECT_NE(xml.find("<part-name print-object=\"no\">Other</part-name>"), std::string::npos);
    EXPECT_EQ(xml.find("Flute"), std::string::npos);
}

TEST(MusicXMLWriter, Attributes)
{
    TWriterScore w(2, 2);
    w.Mark(0, ikKeySignature, 0, 13)->PutU8(MarkBlock::Flags, 1);
    w.Piece->GetColumn(0)->GetItem(0)->PutU8(MarkBlock::Flags, 1); // common time
    w.Mark(0, ikClef, 0, 3);                                       // the alto clef: C on line 3
    w.Mark(0, ikClef, 0, 13)->PutU8(MarkBlock::VoiceKey, 16);
    w.Mark(1, ikClef, 256, 2)->PutU8(MarkBlock::VoiceKey, 16); // a clef change inside the measure
    TCvStaff* tab = w.Part->GetStaff(1);
    tab->SetTablature(true);
    tab->SetLineCount(1);
    tab->SetTuning(0, 40);
    w.Mark(w.Piece->AddColumn(), ikTempo, 0, 1)->PutU16(MarkBlock::Length, 60); // 60 half notes
    w.Rest(1, 0, 512, 16);
    const std::string xml = w.Write();
    EXPECT_TRUE(
        InOrder(xml,
                {"<key>", "<fifths>-3</fifths>", "<mode>minor</mode>", "<time symbol=\"common\">", "<beats>4</beats>",
                 "<staves>2</staves>", "<clef number=\"1\">", "<sign>C</sign>", "<line>3</line>", "<clef number=\"2\">",
                 "<sign>TAB</sign>", "<staff-details number=\"2\">", "<staff-lines>1</staff-lines>",
                 "<staff-tuning line=\"1\">", "<tuning-step>E</tuning-step>", "<tuning-octave>3</tuning-octave>"}))
        << xml;
    // The second measure: its tempo, the rest of the second staff's voice
    // (the part's second), then back to the clef where it changes.
    EXPECT_TRUE(InOrder(xml,
                        {"<measure number=\"2\">", "<sound tempo=\"120\"/>", "<rest/>", "<voice>2</voice>",
                         "<staff>2</staff>", "</note>", "<backup>", "<duration>768</duration>", "<attributes>",
                         "<clef number=\"2\">", "<sign>F</sign>", "</measure>"}))
        << xml;
}

TEST(MusicXMLWriter, NotesSoundAsTheyArePlayed)
{
    TWriterScore w(1, 2);
    w.Mark(0, ikKeySignature, 0, 1);                                                           // G major
    w.Note(0, 0, 0x53, 128);                                                                   // F: sharp by the key
    CvEditor::CreateItem(ikAccidental, w.Note(0, 128, 0x53, 128))->PutU8(MarkBlock::Value, 4); // F natural
    w.Note(0, 256, 0x63, 128); // F an octave up: natural still
    CvEditor::CreateItem(ikAccidental, w.Note(0, 384, 0x56, 128))->PutU8(MarkBlock::Value, 1); // B double flat
    w.Note(1, 0, 0x53, 512); // a new measure: sharp again
    const std::string xml = w.Write();
    EXPECT_EQ(Count(xml, "<alter>"), 3u);
    EXPECT_TRUE(InOrder(xml,
                        {"<step>F</step>", "<alter>1</alter>", "<step>F</step>", "<octave>4</octave>", "<step>F</step>",
                         "<octave>5</octave>", "<step>B</step>", "<alter>-2</alter>", "<measure number=\"2\">",
                         "<alter>1</alter>"}))
        << xml;
    EXPECT_EQ(WellFormedness(xml, "alter.xml"), "");
}

TEST(MusicXMLWriter, DurationsTypesDotsTupletsChordsAndBeams)
{
    TWriterScore w;
    CvEditor::CreateItem(ikDots, w.Note(0, 0, 0x60, 128, 192));                               // dotted quarter
    CvEditor::CreateItem(ikDots, w.Note(0, 192, 0x60, 32, 56))->PutU16(MarkBlock::Length, 1); // double-dotted 16th
    w.Note(0, 248, 0x60, 8);                                                                  // 64th
    for (int i = 0; i < 3; ++i) {                                                             // a triplet of eighths
        TCvNote* n = w.Note(0, 256 + 128 * i / 3, 0x62, 64, i ? 43 : 42);
        n->PutU8(NoteBlock::Beam, i < 2 ? 1 : 0);
    }
    auto* tuplet = w.Mark(0, ikTuplet, 256, 3);
    tuplet->PutU16(MarkBlock::Length, 64);
    tuplet->Table() = {42, 43, 43};
    w.Note(0, 384, 0x60, 128)->PutU8(NoteBlock::Flags, nfChord); // a chord of two
    w.Note(0, 384, 0x64, 128)->PutU8(NoteBlock::Flags, nfChord | nfStemDown);
    const std::string xml = w.Write();
    EXPECT_TRUE(InOrder(xml,
                        {"<duration>576</duration>", "<type>quarter</type>", "<dot/>", "<duration>168</duration>",
                         "<type>16th</type>", "<dot/>", "<dot/>", "<duration>24</duration>", "<type>64th</type>"}))
        << xml;
    EXPECT_EQ(Count(xml, "<double-dot/>"), 0u);
    // The triplet notes last an eighth's 192 divisions in the ratio, exactly:
    // actual 3 and normal 2 each, no normal type.
    EXPECT_EQ(Count(xml, "<duration>128</duration>"), 3u) << xml;
    EXPECT_EQ(Count(xml, "<actual-notes>3</actual-notes>"), 3u);
    EXPECT_EQ(Count(xml, "<normal-notes>2</normal-notes>"), 3u);
    EXPECT_EQ(Count(xml, "<normal-type>"), 0u);
    EXPECT_TRUE(InOrder(
        xml,
        {"<beam number=\"1\">begin</beam>", "<beam number=\"1\">continue</beam>", "<beam number=\"1\">end</beam>"}))
        << xml;
    EXPECT_EQ(Count(xml, "<chord/>"), 1u);
    EXPECT_TRUE(InOrder(xml, {"<step>C</step>", "<stem>up</stem>", "<chord/>", "<step>G</step>", "<stem>down</stem>"}))
        << xml;
}

TEST(MusicXMLWriter, GapsGraceNotesAndHiddenRests)
{
    TWriterScore w;
    w.Note(0, 0, 0x60, 128);
    auto* group = TWriterScore::New<TCvVorschlag>(ikGraceGroup, w.Part->GetMeasure(0));
    group->PutU16(GraceBlock::Position, 256);
    auto* grace = TWriterScore::New<TCvNote>(ikNote, group);
    grace->PutU8(NoteBlock::Pitch, 0x61);
    grace->PutU16(NoteBlock::Length, 32);
    grace->PutU16(NoteBlock::Duration, 32);
    w.Note(0, 256, 0x60, 128);                           // after a gap of a quarter
    w.Rest(0, 384, 128)->PutU8(PauseBlock::Flags, 0x80); // hidden
    const std::string xml = w.Write();
    EXPECT_TRUE(InOrder(xml,
                        {"<duration>384</duration>", "<forward>", "<duration>384</duration>", "</forward>", "<grace/>",
                         "<step>D</step>", "</note>", "<step>C</step>", "<forward>", "<duration>384</duration>",
                         "<voice>1</voice>", "</forward>"}))
        << xml;
    // A grace note takes no time: no duration.
    const size_t at = xml.find("<grace/>");
    EXPECT_EQ(xml.substr(at, xml.find("</note>", at) - at).find("<duration>"), std::string::npos);
}

TEST(MusicXMLWriter, LyricsKeepTheScoreAsItIs)
{
    TWriterScore w;
    const char* syllables[] = {"Hal", "le", "lu", "jah"};
    for (int i = 0; i < 4; ++i) {
        w.Note(0, 128 * i, 0x60, 128);
        auto* lyric = TWriterScore::New<TCvLyric>(ikLyric, w.Part->GetMeasure(0));
        lyric->PutU16(LyricBlock::Position, static_cast<uint16_t>(128 * i));
        lyric->PutU8(LyricBlock::Byte3, i > 0 ? 1 : 0); // joined to the syllable before
        lyric->PutU8(LyricBlock::Line, i == 3 ? 25 : 0);
        lyric->Lines().push_back(syllables[i]);
    }
    const std::string xml = w.Write();
    EXPECT_TRUE(InOrder(xml,
                        {"<lyric number=\"1\">", "<syllabic>begin</syllabic>", "<text>Hal</text>",
                         "<syllabic>middle</syllabic>", "<text>le</text>", "<syllabic>end</syllabic>",
                         "<text>lu</text>", "<lyric number=\"20\">", "<syllabic>end</syllabic>", "<text>jah</text>"}))
        << xml;
    // The verse beyond the twentieth is clamped in the document only.
    EXPECT_EQ(ItemsOf(w.Score, 0, 0, ikLyric).back()->GetU8(LyricBlock::Line), 25);
}

// "Lo-" typed and Space: the hyphen stands under the next note, which has no
// syllable, and "ben" follows; the word is held over that note and the
// export keeps it one word ("Lo" begins, "ben" ends), as the page draws it.
TEST(MusicXMLWriter, AHyphenUnderANoteWithoutASyllableJoinsTheWord)
{
    TWriterScore w;
    const struct {
        const char* Text;
        uint8_t Flags;
    } syllables[] = {{"Lo", 0}, {"", 1}, {"ben", 0}, {"wir", 0}};
    for (int i = 0; i < 4; ++i) {
        w.Note(0, 128 * i, 0x60, 128);
        auto* lyric = TWriterScore::New<TCvLyric>(ikLyric, w.Part->GetMeasure(0));
        lyric->PutU16(LyricBlock::Position, static_cast<uint16_t>(128 * i));
        lyric->PutU8(LyricBlock::Byte3, syllables[i].Flags);
        lyric->Lines().push_back(syllables[i].Text);
    }
    const std::string xml = w.Write();
    EXPECT_TRUE(InOrder(xml,
                        {"<syllabic>begin</syllabic>", "<text>Lo</text>", "<syllabic>end</syllabic>",
                         "<text>ben</text>", "<syllabic>single</syllabic>", "<text>wir</text>"}))
        << xml;
    TCvScore back;
    ReadText(back, xml);
    std::string words;
    for (const TCvItem* item : ItemsOf(back, 0, 0, ikLyric))
        words += static_cast<const TCvLyric*>(item)->Lines().at(0) +
            ((item->GetU8(LyricBlock::Byte3) & 1) != 0 ? "(joined) " : " ");
    EXPECT_EQ(words, "Lo ben(joined) wir ");
}

TEST(MusicXMLWriter, TiesSlursAndWedgesEndWhereTheyEnd)
{
    TWriterScore w(1, 2);
    TCvNote* first = w.Note(0, 256, 0x60, 256);
    auto* tie = TWriterScore::New<TCvLiga>(ikSlur, first);
    tie->PutU8(LigaBlock::Flags, lfTie | 1);
    tie->PutU16(LigaBlock::Extent, 256);
    auto* slur = TWriterScore::New<TCvLiga>(ikSlur, first);
    slur->PutU16(LigaBlock::Extent, 384);
    w.Note(0, 0, 0x61, 256);
    w.Note(1, 0, 0x60, 128);
    w.Note(1, 128, 0x62, 384);
    auto* wedge = w.Mark(0, ikDynamic, 0, 50);
    wedge->PutU16(MarkBlock::Length, 200);
    const std::string xml = w.Write();
    EXPECT_TRUE(InOrder(xml,
                        {"<wedge type=\"crescendo\" spread=\"0\"/>", "<staff>1</staff>", "<step>D</step>",
                         "<wedge type=\"stop\" spread=\"15\"/>", "<step>C</step>", "<tie type=\"start\"/>",
                         "<tied type=\"start\"/>", "<slur type=\"start\" number=\"1\" placement=\"above\"/>",
                         "<measure number=\"2\">", "<tie type=\"stop\"/>", "<tied type=\"stop\"/>", "<step>E</step>",
                         "<slur type=\"stop\" number=\"1\"/>"}))
        << xml;
    EXPECT_EQ(WellFormedness(xml, "spanners.xml"), "");

    // Read back: the tie and the slur come back with their spans.
    TCvScore back;
    ReadText(back, xml);
    const auto* note = static_cast<const TCvNote*>(ItemsOf(back, 0, 0, ikNote).at(1));
    ASSERT_EQ(note->ItemCount(), 2);
    EXPECT_EQ(note->GetItem(0)->GetU16(LigaBlock::Extent), 256);
    EXPECT_EQ(note->GetItem(1)->GetU16(LigaBlock::Extent), 384);
}

// Keys stay within what the format holds: seven sharps or flats at most, a key
// of its own by its steps.
TEST(MusicXMLWriter, KeysBeyondSevenAndKeysOfTheirOwn)
{
    TWriterScore w(1, 3);
    w.Mark(0, ikKeySignature, 0, 8);
    w.Mark(1, ikKeySignature, 0, 19);
    TCvMark* own = w.Mark(2, ikKeySignature, 0, 20);
    own->Table() = {3 << 8 | 3, 6 << 8 | 1, 0, 0, 0, 0, 0}; // F sharp, B flat
    for (int m = 0; m < 3; ++m) w.Rest(m, 0, 512);
    const std::string xml = w.Write();
    EXPECT_TRUE(InOrder(xml,
                        {"<fifths>7</fifths>", "<measure number=\"2\">", "<fifths>-7</fifths>",
                         "<measure number=\"3\">", "<key-step>F</key-step>", "<key-alter>1</key-alter>",
                         "<key-step>B</key-step>", "<key-alter>-1</key-alter>", "</key>"}))
        << xml;
    EXPECT_EQ(Count(xml, "<fifths>"), 2u);
    EXPECT_EQ(Count(xml, "<key-step>"), 2u);
}

// Tuplets write both counts whatever the count; the drums of a drum part are
// written unpitched where they stand, with their drum's instrument, and every
// octave is one the format holds; a note the drum map does not place is a
// pitch, refused beyond those octaves.
TEST(MusicXMLWriter, TupletCountsDrumNotesAndOctaves)
{
    TWriterScore w;
    for (int i = 0; i < 17; ++i) w.Note(0, 512 * i / 17, 0x52, 32, 512 * (i + 1) / 17 - 512 * i / 17);
    auto* tuplet = w.Mark(0, ikTuplet, 0, 17);
    tuplet->PutU16(MarkBlock::Length, 512);
    tuplet->Table().assign(17, 30);
    std::string xml = w.Write();
    EXPECT_EQ(Count(xml, "<actual-notes>17</actual-notes>"), 17u) << xml;
    EXPECT_EQ(Count(xml, "<normal-notes>16</normal-notes>"), 17u) << xml;

    TWriterScore drums(1, 1);
    drums.Score.SetDrumMapEntry(35, "Kick", true, 23, 255);              // the place of pitch 0x00
    drums.Score.SetDrumMapEntry(81, "Bell", true, 23 + 11 * 7 + 4, 255); // the place of pitch 0xB4
    drums.Part->Block()[TCvPart::TSettings::Channel] = 9;
    drums.Mark(0, ikClef, 0, 14);
    drums.Note(0, 0, 0x00, 128);   // below octave 0
    drums.Note(0, 128, 0xB4, 128); // above octave 9
    drums.Rest(0, 256, 256);
    xml = drums.Write();
    EXPECT_TRUE(
        InOrder(xml,
                {R"(<score-instrument id="P1-D35">)", "<instrument-name>Kick</instrument-name>",
                 R"(<score-instrument id="P1-D81">)", R"(<midi-instrument id="P1-D35">)",
                 "<midi-channel>10</midi-channel>", "<midi-unpitched>36</midi-unpitched>",
                 R"(<midi-instrument id="P1-D81">)", "<midi-unpitched>82</midi-unpitched>", "<sign>percussion</sign>",
                 "<unpitched>", "<display-step>C</display-step>", "<display-octave>0</display-octave>", "</unpitched>",
                 R"(<instrument id="P1-D35"/>)", "<unpitched>", "<display-step>G</display-step>",
                 "<display-octave>9</display-octave>", R"(<instrument id="P1-D81"/>)"}))
        << xml;
    EXPECT_EQ(Count(xml, "<pitch>"), 0u);
    EXPECT_EQ(Count(xml, "Percussion"), 0u);
    // Without the drum of its place it sounds its pitch, which the format does not hold.
    drums.Score.SetDrumMapEntry(35, "Kick", false, 23, 255);
    EXPECT_THROW(drums.Write(), Exception);
}

// Each tuplet member lasts a whole number of divisions that is exactly its
// notated value in the ratio (duration x actual = value x normal): the
// divisions per quarter grow by the factors of the counts that 384 lacks.
TEST(MusicXMLWriter, TupletMembersLastWholeDivisionsOfTheirRatio)
{
    struct TCase {
        int Count, Unit, Display, Divisions; // unit word of the mark; display ticks of a member
    };
    const TCase cases[] = {{3, 64, 64, 384}, {5, 32, 32, 1920}, {7, 32, 32, 2688}, {17, 512, 32, 6528}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Count);
        TWriterScore w;
        const int span = CvRoutins::TupletSpan(static_cast<uint8_t>(c.Count), static_cast<uint16_t>(c.Unit));
        for (int i = 0; i < c.Count; ++i)
            w.Note(0, span * i / c.Count, 0x52, c.Display, span * (i + 1) / c.Count - span * i / c.Count);
        auto* tuplet = w.Mark(0, ikTuplet, 0, c.Count);
        tuplet->PutU16(MarkBlock::Length, static_cast<uint16_t>(c.Unit));
        tuplet->Table().assign(static_cast<size_t>(c.Count), 0);
        const std::string xml = w.Write();
        auto values = [&](const std::string& Name) {
            std::vector<long long> v;
            const std::string open = "<" + Name + ">";
            for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1))
                v.push_back(std::stoll(xml.substr(at + open.size())));
            return v;
        };
        const std::vector<long long> divisions = values("divisions"), durations = values("duration"),
                                     actual = values("actual-notes"), normal = values("normal-notes");
        ASSERT_EQ(divisions.size(), 1u);
        EXPECT_EQ(divisions[0], c.Divisions);
        ASSERT_EQ(actual.size(), static_cast<size_t>(c.Count)) << xml;
        ASSERT_EQ(normal.size(), actual.size());
        ASSERT_GE(durations.size(), actual.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ(durations[i] * actual[i] * 128, c.Display * divisions[0] * normal[i]) << "member " << i;
    }
}

// Two voices with a syllable each at one time: each goes with its own voice's
// note; a syllable on a rest goes with the rest.
TEST(MusicXMLWriter, SyllablesGoWithTheirVoices)
{
    TWriterScore w;
    w.Part->GetStaff(0)->AddVoice();
    w.Note(0, 0, 0x60, 512, 512, 0);
    w.Note(0, 0, 0x54, 256, 256, 1);
    w.Rest(0, 256, 256, 1);
    auto lyric = [&](int Position, int Key, const char* Text) {
        auto* l = TWriterScore::New<TCvLyric>(ikLyric, w.Part->GetMeasure(0));
        l->PutU16(LyricBlock::Position, static_cast<uint16_t>(Position));
        l->PutU8(LyricBlock::VoiceKey, static_cast<uint8_t>(Key));
        l->Lines().push_back(Text);
    };
    lyric(0, 1, "low");
    lyric(0, 0, "high");
    lyric(256, 1, "rest");
    const std::string xml = w.Write();
    EXPECT_TRUE(InOrder(xml,
                        {"<step>C</step>", "<text>high</text>", "<backup>", "<step>G</step>", "<text>low</text>",
                         "<rest/>", "<text>rest</text>"}))
        << xml;
}

} // namespace MusicXMLWriterTestCases
