/*
 * Builds the bytes of an older score file in memory from a plain TFile description. Write puts out
 * the header and then goes down through parts, staves and measures to the notes, all appending to
 * one TSink, with the layout and version choosing which fields appear and how wide they are.
 * Parts, staves and measures start with a tag and a length that is filled in once their content is
 * known. The functions after Write build single records for the lists of a TFile; those that take
 * a version must get the one the file is written with. Sample puts both halves together into a
 * two-part score.
 */
#include "LegacyWriter.h"

#include "platform/Extended.h"

namespace LegacyFile {

namespace {

// Stores the low 16 bits at a fixed offset, low byte first, and grows the record with zeros when
// it is too short. Bytes skipped between fields are therefore zero, and a record built this way is
// as long as its highest written offset needs.
void Put16(TBytes& b, size_t at, int v)
{
    if (b.size() < at + 2) b.resize(at + 2, 0);
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void Put8(TBytes& b, size_t at, int v)
{
    if (b.size() < at + 1) b.resize(at + 1, 0);
    b[at] = static_cast<uint8_t>(v);
}

// Patches the length of a record begun at start: i32 or u16 at start + 1.
void PatchLength(TSink& s, size_t start, bool wide)
{
    // The length counts from the tag byte, so it includes the tag and the length field itself. The
    // narrow form keeps only the low 16 bits, so a measure must stay below 65536 bytes for its
    // length to hold.
    const size_t length = s.Data.size() - start;
    s.Data[start + 1] = static_cast<uint8_t>(length);
    s.Data[start + 2] = static_cast<uint8_t>(length >> 8);
    if (wide) {
        s.Data[start + 3] = static_cast<uint8_t>(length >> 16);
        s.Data[start + 4] = static_cast<uint8_t>(length >> 24);
    }
}

// The tail goes out after the record and is not part of the record's own bytes. Data that follows
// a record, such as a slur's target or a lyric's strings, belongs there.
void WriteRecord(TSink& s, const TRecord& r)
{
    s.Rec8(r.Bytes);
    s.Raw(r.Tail);
}

// Two layouts, split at 850: the newer one has 16-bit times and is 21 bytes long, the older one
// mostly has single-byte times and is 18 bytes long. The last Put8 of each branch runs even
// without a head style, which keeps those lengths constant.
TBytes NoteRecord(uint16_t v, const TNote& n)
{
    TBytes b;
    // A negative Sounding stands for "same as Length".
    const int sounding = n.Sounding < 0 ? n.Length : n.Sounding;
    Put8(b, 0, n.Step + 21);
    Put8(b, 1, n.Octave);
    // Bit 7 is the stem direction and bits 4 to 6 the tremolo: tremolo 2 gives 0x20, and 0xA0 with
    // the stem down.
    const int stem = (n.StemDown ? 0x80 : 0) | ((n.Tremolo & 7) << 4);
    if (v >= 850) {
        Put16(b, 2, Units(v, n.Length));
        Put8(b, 6, n.Chord ? 1 : 0);
        Put8(b, 7, stem);
        Put8(b, 8, n.Velocity);
        Put16(b, 9, Units(v, n.PlayLength));
        // The newer layout stores the offset as a sign bit and a 7-bit size, the older one as a
        // plain signed byte. An offset of -20 ticks becomes 5 units and so 0x85 in version 850,
        // but -2 units and so 0xFE in 847.
        const int off = Units(v, n.PlayOffset < 0 ? -n.PlayOffset : n.PlayOffset);
        Put8(b, 11, (off & 0x7F) | (n.PlayOffset < 0 ? 0x80 : 0));
        Put16(b, 12, Units(v, sounding));
        Put16(b, 14, Units(v, n.Position));
        Put8(b, 16, n.Voice);
        Put8(b, 17, n.HeadStyle >= 0 ? 0x10 : 0);
        Put8(b, 20, n.HeadStyle >= 0 ? n.HeadStyle : 0);
    } else {
        Put8(b, 2, Units(v, n.Length));
        Put8(b, 4, n.Chord ? 1 : 0);
        Put8(b, 5, stem);
        Put8(b, 6, n.Velocity);
        Put16(b, 8, Units(v, n.PlayLength));
        Put8(b, 10, Units(v, sounding));
        Put8(b, 11, Units(v, n.Position));
        Put8(b, 12, n.Voice);
        Put8(b, 13, n.HeadStyle >= 0 ? 0x10 : 0);
        Put8(b, 15, Units(v, n.PlayOffset));
        Put8(b, 17, n.HeadStyle >= 0 ? n.HeadStyle : 0);
    }
    return b;
}

void WriteMeasure(TSink& s, const TFile& f, const TMeasure& m)
{
    const uint16_t v = f.Version;
    const size_t start = s.Data.size();
    // With BadTag the measure is this one byte, without length or content, while the staff's
    // measure count still includes it.
    s.U8(m.BadTag ? 99 : 253);
    if (m.BadTag) return;
    s.U16(0);
    // A SignCount of zero or more replaces the usual count. From 640 on, all three sign records
    // are written whatever the count says; below 640 the count also decides whether the clef and
    // key records follow.
    const int signs = m.SignCount >= 0 ? m.SignCount : (v >= 640 ? 3 : 2);
    s.U16(signs);
    if (v >= 640 || signs >= 1)
        s.Rec8({m.Clef, static_cast<uint8_t>(m.ClefPosition), static_cast<uint8_t>(m.ClefPosition >> 8)});
    if (v >= 640 || signs >= 2) s.Rec8({m.Key});
    if (v >= 640)
        s.Rec8(
            {static_cast<uint8_t>(m.Time ? 1 : 0), 0, static_cast<uint8_t>(m.Time), static_cast<uint8_t>(m.Time >> 8)});
    if (v >= 853) {
        s.U8(0);
        s.I32(0);
    }
    // Notes and raw items share one list under one count, with the notes first.
    s.U16(static_cast<int>(m.Notes.size() + m.RawItems.size()));
    for (const TNote& n : m.Notes) {
        s.Rec8(NoteRecord(v, n));
        s.U16(static_cast<int>(n.Attached.size()));
        for (const TRecord& a : n.Attached) WriteRecord(s, a);
        if (v >= 816) {
            s.U16(static_cast<int>(n.Effects.size()));
            for (const TBytes& e : n.Effects) s.Rec8(e);
        }
    }
    // A raw item gets no count of attached records, unlike a note, so anything it needs there must
    // be in its tail. From 816 on it still needs the zero after it, which takes the place of a
    // note's effect count.
    for (const TRecord& r : m.RawItems) {
        WriteRecord(s, r);
        if (v >= 816) s.U16(0);
    }
    // Rests exist as a list of their own only in layout 245; in the other layout the description's
    // rests are left out, count included.
    if (f.Layout == 245) {
        s.U16(static_cast<int>(m.Rests.size()));
        for (const TRest& r : m.Rests) {
            TBytes b;
            // As with a note's Sounding, a negative Duration means the rest's Length.
            const int duration = r.Duration < 0 ? r.Length : r.Duration;
            Put8(b, 0, 0);
            if (v >= 850) {
                Put16(b, 1, Units(v, r.Length));
                Put16(b, 3, Units(v, r.Position));
                Put16(b, 7, Units(v, duration));
                Put8(b, 12, r.Voice);
            } else {
                Put8(b, 1, Units(v, r.Length));
                Put8(b, 2, Units(v, r.Position));
                Put8(b, 5, Units(v, duration));
                Put8(b, 8, r.Voice);
            }
            s.Rec8(b);
            if (v >= 640) {
                s.U16(static_cast<int>(r.Dots.size()));
                for (uint8_t d : r.Dots) s.Rec8({d});
            }
        }
    }
    s.U16(static_cast<int>(m.Others.size()));
    for (const TRecord& r : m.Others) WriteRecord(s, r);
    // Must come last, since the length is taken from the size of the sink at this point.
    PatchLength(s, start, false);
}

void WriteStaff(TSink& s, const TFile& f, const TStaff& st)
{
    const size_t start = s.Data.size();
    s.U8(252);
    s.I32(0);
    s.U16(9);
    s.U16(st.Lines);
    s.U8(0);
    s.I32(st.Instrument);
    s.Str(st.Name);
    s.I32(st.Channel);
    s.U8(st.Mute);
    s.U8(0);
    s.I32(st.Volume);
    s.I32(st.Pan);
    s.U16(static_cast<int>(st.Measures.size()));
    for (const TMeasure& m : st.Measures) WriteMeasure(s, f, m);
    PatchLength(s, start, true);
}

// Rows have three forms. From 853 on each is a block of RowSize bytes, from 640 on it is three
// 32-bit values, and both are followed by a counted list of staff offsets. Below 640 there is no
// such list, and three offsets come first.
void WriteRows(TSink& s, const TFile& f, const TPart& p)
{
    const uint16_t v = f.Version;
    s.U16(static_cast<int>(p.Rows.size()));
    // The size is written once, ahead of all the rows.
    if (v >= 853) s.U8(p.RowSize);
    for (const TRow& r : p.Rows) {
        if (v >= 853) {
            TBytes b;
            // The 32-bit edges are stored as two 16-bit halves, the low half first.
            Put16(b, 0, r.Left & 0xFFFF);
            Put16(b, 2, (r.Left >> 16) & 0xFFFF);
            Put16(b, 4, r.Right & 0xFFFF);
            Put16(b, 6, (r.Right >> 16) & 0xFFFF);
            Put8(b, 12, r.OwnSpacing);
            Put8(b, 13, r.Even);
            Put8(b, 14, r.Mode);
            Put8(b, 15, r.Count);
            // The fields above fill 16 bytes. A larger RowSize pads them with zeros, and a smaller
            // one cuts fields off the end.
            b.resize(static_cast<size_t>(p.RowSize), 0);
            s.Raw(b);
        } else if (v >= 640) {
            s.I32(r.Left);
            s.I32(r.Right);
            s.I32(0);
        } else {
            // Exactly three offsets are written: {1, 2} becomes 1, 2, 0, and a fourth would be
            // dropped.
            for (int j = 0; j < 3; ++j) s.I32(j < static_cast<int>(r.StaffOffsets.size()) ? r.StaffOffsets[j] : 0);
            s.I32(r.Left);
            s.I32(r.Right);
            s.I32(0);
            // Skips the counted offset list below, which this form does not have.
            continue;
        }
        s.U16(static_cast<int>(r.StaffOffsets.size()));
        for (int32_t o : r.StaffOffsets) s.I32(o);
    }
}

void WritePart(TSink& s, const TFile& f, const TPart& p)
{
    const size_t start = s.Data.size();
    // As in WriteMeasure, BadTag leaves a single wrong tag byte that still counts as a part in the
    // file.
    s.U8(p.BadTag ? 250 : 251);
    if (p.BadTag) return;
    s.I32(0);
    s.U16(12);
    s.I32(p.Instrument);
    s.Str(p.Name);
    s.I32(p.Channel);
    s.U8(p.Mute);
    s.I32(0);
    WriteRows(s, f, p);
    s.U16(0);
    s.U8(p.Brace);
    s.U16(static_cast<int>(p.Groups.size()));
    for (uint16_t g : p.Groups) s.U16(g);
    s.U8(0);
    s.I32(p.Volume);
    s.I32(p.Pan);
    s.U16(static_cast<int>(p.Staves.size()));
    for (const TStaff& st : p.Staves) WriteStaff(s, f, st);
    s.U16(static_cast<int>(p.Columns.size()));
    // Column entries are bare bytes without a tail, while the graphics after them are records with
    // one. Both go through Rec16, unlike the records inside a measure, which use Rec8.
    for (const auto& column : p.Columns) {
        s.U16(static_cast<int>(column.size()));
        for (const TBytes& r : column) s.Rec16(r);
    }
    s.U16(static_cast<int>(p.Graphics.size()));
    for (const TRecord& g : p.Graphics) {
        s.Rec16(g.Bytes);
        s.Raw(g.Tail);
    }
    PatchLength(s, start, true);
}

} // namespace

void TSink::Ext(double v)
{
    uint8_t b[Extended::kSize];
    Extended::FromDouble(v, b);
    Data.insert(Data.end(), b, b + Extended::kSize);
}

// Converts ticks to the file's time unit, which is 8 ticks before version 848 and 4 from then on:
// 128 ticks are 16 units in 847 and 32 in 848. The division drops any remainder, so times should
// be multiples of the unit to survive. Grace, Effect and Item28 do not use this and divide by 4 in
// every version.
int Units(uint16_t version, int ticks) { return ticks / (version < 848 ? 8 : 4); }

TBytes Write(const TFile& f)
{
    TSink s;
    s.U8(f.Layout);
    // Only layout 245 carries its version in the file. In the other layout Version still shapes
    // the records below, so it must be the version that a reader takes for granted there.
    if (f.Layout == 245) {
        s.Str("Score file");
        s.U16(f.Version);
    }
    s.U16(f.HeaderFields);
    // Fields have no tags and are known by their order alone, so HeaderFields cuts the header off
    // after that many. A count above 33 is written as given, but only 33 fields follow it.
    for (int field = 1; field <= f.HeaderFields && field <= 33; ++field) {
        switch (field) {
        case 1:
        case 2:
        case 3:
        case 4: s.I32(3); break;
        case 5: s.U16(0); break;
        case 6: s.I32(f.Tempo); break;
        case 7: s.U16(0); break;
        case 8: s.I32(100); break;
        case 9: s.U16(f.Time); break;
        case 10: {
            s.U16(static_cast<uint16_t>(f.PageValues));
            const double lengths[] = {2100.0, 2970.0, 100.0, 100.0, 100.0, 100.0};
            const uint16_t words[] = {0, 0, f.RuleVisible, 0};
            // PageValues cuts this list short in the same way: values 1 to 6 are lengths, 7 to 10
            // are words, with RuleVisible as the ninth, and 11 is Interval.
            for (int i = 1; i <= f.PageValues && i <= 11; ++i) {
                if (i <= 6)
                    s.Ext(lengths[i - 1]);
                else if (i <= 10)
                    s.U16(words[i - 7]);
                else
                    s.Ext(f.Interval);
            }
            break;
        }
        case 11: s.U8(0); break;
        case 12: s.U16(f.Pickup); break;
        case 13: {
            // The time signature has its upper number in the high byte and its lower one in the
            // low byte. 0x0304 gives 3 * 512 / 4 = 384 ticks and so 48 zero words; a zero in
            // either half falls back to 512 ticks and 64 words, which also avoids dividing by
            // zero.
            const int num = f.Time >> 8, den = f.Time & 0xFF;
            const int length = num && den ? num * 512 / den : 512;
            s.U16(1);
            for (int i = 0; i < length / 8; ++i) s.U16(0);
            break;
        }
        case 14: s.U8(1); break;
        case 15: s.U8(2); break;
        case 16: s.Str(f.Composer); break;
        case 17: s.Strs(f.Description); break;
        case 18: s.U8(1); break;
        case 19: s.U8(1); break;
        case 20: s.I32(f.Scale); break;
        case 21: s.U8(0); break;
        case 22: s.U8(f.AutoJoin); break;
        case 23: s.I32(f.FirstNumber); break;
        case 24: s.U8(0); break;
        case 25:
            s.U16(f.Drums ? 1 : 0);
            if (f.Drums) {
                s.Rec8(TBytes(9, 1));
                s.Str("Snare");
                s.U16(2);
                s.Rec8({'='});
                s.Str("x");
                s.U16(1);
                s.Str("o");
                s.Rec8({'a', 'b'});
            }
            break;
        case 26: s.U8(f.Align); break;
        case 27: s.U8(f.AlignC); break;
        case 28: s.I32(f.AlignV); break;
        case 29:
            s.U16(f.Drums ? 1 : 0);
            if (f.Drums) {
                s.Rec8({38, 0, 1, 2, 1});
                s.Str("Snare");
            }
            break;
        case 30: s.U8(f.TimeStyle); break;
        case 31: s.Str(f.Rights); break;
        case 32: s.I32(100); break;
        case 33: s.I32(f.AutoJoin2); break;
        }
    }
    s.U16(static_cast<int>(f.Parts.size()));
    for (const TPart& p : f.Parts) WritePart(s, f, p);
    return s.Data;
}

TRecord Attach(uint8_t code, uint8_t b1) { return {{code, b1}, {}}; }

// The tail names the note at the other end by staff, measure and index in the measure's note list,
// where chord notes count too.
TRecord Slur(uint8_t code, int staff, int measure, int note, uint8_t dx, uint8_t dy)
{
    TSink tail;
    tail.U16(staff);
    tail.U16(measure);
    tail.U16(note);
    return {{code, dx, dy}, tail.Data};
}

// Each grace note is a small record followed by a zero word. At 864 the accidental and the
// velocity trade places, bytes 3 and 8, and the position grows from one byte at 9 to two at 4.
// Byte 0 is never set and stays zero.
TRecord Grace(uint16_t v, uint8_t flags, int length, const std::vector<TGrace>& notes)
{
    TSink tail;
    tail.U16(static_cast<int>(notes.size()));
    for (const TGrace& g : notes) {
        TBytes b;
        Put8(b, 1, g.Step);
        Put8(b, 2, g.Octave);
        if (v >= 864) {
            Put8(b, 3, g.Accidental);
            Put16(b, 4, g.Position / 4);
            Put8(b, 8, g.Velocity);
        } else {
            Put8(b, 3, g.Velocity);
            Put8(b, 8, g.Accidental);
            Put8(b, 9, g.Position / 4);
        }
        tail.Rec8(b);
        tail.U16(0);
    }
    return {{120, flags, static_cast<uint8_t>(length / 4)}, tail.Data};
}

// The step is stored one higher than given. From 864 on, position and length take two bytes each,
// which moves the velocity from byte 6 to byte 8.
TBytes Effect(uint16_t v, int step, int octave, int position, int length, int velocity)
{
    TBytes b;
    Put8(b, 1, step + 1);
    Put8(b, 2, octave);
    if (v >= 864) {
        Put16(b, 3, position / 4);
        Put16(b, 5, length / 4);
        Put8(b, 8, velocity);
    } else {
        Put8(b, 3, position / 4);
        Put8(b, 4, length / 4);
        Put8(b, 6, velocity);
    }
    return b;
}

TRecord Tuplet(uint16_t v, int position, int count, int voice, int unit, uint8_t word10)
{
    TBytes b;
    Put8(b, 0, 140);
    // Offset of the count; the three fields after it keep their distance from it in both layouts.
    size_t p;
    if (v >= 852) {
        Put16(b, 1, Units(v, position));
        p = 5;
    } else {
        Put8(b, 1, Units(v, position));
        p = 3;
    }
    Put8(b, p, count);
    Put8(b, p + 1, voice);
    Put8(b, p + 2, Units(v, unit));
    Put8(b, p + 3, word10);
    TSink tail;
    // The count is repeated ahead of the tail's list, which has one unit byte for each note: a
    // unit of 32 ticks is 4 below version 848 and 8 from there on.
    tail.U16(count);
    for (int i = 0; i < count; ++i) tail.U8(Units(v, unit));
    return {b, tail.Data};
}

TRecord Lyric(uint16_t v, int position, int step, int octave, const std::string& font,
              const std::vector<std::string>& lines)
{
    TBytes b;
    Put8(b, 0, 240);
    // The wider position moves the next fields up by one byte, but bytes 8 to 13 lie at the same
    // offsets in both layouts and are set once below. Byte 14 exists only from 852 on, so the
    // record is 15 bytes long there and 14 before.
    if (v >= 852) {
        Put16(b, 1, Units(v, position));
        Put8(b, 3, 10);
        Put8(b, 4, 1);
        Put8(b, 5, step);
        Put8(b, 6, octave);
        Put8(b, 7, 3);
        Put8(b, 14, 2);
    } else {
        Put8(b, 1, Units(v, position));
        Put8(b, 2, 10);
        Put8(b, 3, 1);
        Put8(b, 4, step);
        Put8(b, 5, octave);
        Put8(b, 6, 3);
    }
    Put8(b, 8, 0x11);
    Put8(b, 9, 0x22);
    Put8(b, 10, 0x33);
    Put8(b, 11, 0);
    Put16(b, 12, 7);
    TSink tail;
    tail.Str(font);
    tail.Strs(lines);
    return {b, tail.Data};
}

TRecord Chord(uint16_t v, int position, uint8_t level, const std::string& text, const std::string& font)
{
    TBytes b;
    Put8(b, 0, 51);
    TSink tail;
    // From 880 on the text stands between two extra records in the tail, the first under a count
    // of its own; before that the text opens the tail. The font ends the tail in both forms, but
    // only from version 816.
    if (v >= 880) {
        Put16(b, 5, position / 4);
        Put8(b, 7, level);
        Put8(b, 8, 0x44);
        Put8(b, 12, 1);
        tail.U16(1);
        tail.Rec8({1, 2, 3, 4, 5, 6, 7}); // longer than the 5 bytes a record keeps
        tail.Str(text);
        tail.Rec8({1, 1, 9, 7});
    } else {
        Put16(b, 6, Units(v, position));
        Put8(b, 8, level);
        Put8(b, 9, 0x44);
        Put8(b, 13, 1);
        Put8(b, 14, 2);
        Put8(b, 15, 1);
        tail.Str(text);
    }
    if (v >= 816) tail.Str(font);
    return {b, tail.Data};
}

// Only the position is converted to file units; the length is stored as given.
TRecord Mark(uint16_t v, uint8_t code, int position, int length, int step, int octave)
{
    TBytes b;
    Put8(b, 0, code);
    if (v >= 852) {
        Put16(b, 1, Units(v, position));
        Put16(b, 3, length);
        Put8(b, 5, step);
        Put8(b, 6, octave);
    } else {
        Put8(b, 1, Units(v, position));
        Put16(b, 2, length);
        Put8(b, 4, step);
        Put8(b, 5, octave);
    }
    return {b, {}};
}

TRecord Clef(uint16_t v, int position, uint8_t code)
{
    TBytes b;
    Put8(b, 0, 20);
    if (v >= 852) {
        Put16(b, 1, Units(v, position));
        Put8(b, 3, code);
    } else {
        Put8(b, 1, Units(v, position));
        Put8(b, 2, code);
    }
    return {b, {}};
}

TRecord Bend(uint16_t v, int position, int a, int b2, int c, int d)
{
    TBytes b;
    Put8(b, 0, 230);
    // Start of the four values, one byte later when the position is wide. Two bytes between the
    // third and the fourth are left zero.
    const size_t o = v >= 852 ? 6 : 5;
    if (v >= 852) {
        Put16(b, 1, Units(v, position));
        Put8(b, 4, 2);
        Put8(b, 5, 4);
    } else {
        Put8(b, 1, Units(v, position));
        Put8(b, 3, 2);
        Put8(b, 4, 4);
    }
    Put16(b, o, a);
    Put16(b, o + 2, b2);
    Put16(b, o + 4, c);
    Put16(b, o + 8, d);
    return {b, {}};
}

// Goes into a measure's RawItems, among the notes, so its layout changes at 850 as theirs does,
// and voice and flags sit where a note has its voice and head flag. Byte 0 holds the code where a
// note has Step + 21; steps 0 to 6 give 21 to 27, clear of codes 28 and 29.
TRecord Item28(uint16_t v, uint8_t code, int position, int length, int voice, uint8_t flags)
{
    TBytes b;
    Put8(b, 0, code);
    if (v >= 850) {
        Put16(b, 2, length / 4);
        Put16(b, 4, position / 4);
        Put8(b, 16, voice);
        Put8(b, 17, flags);
    } else {
        Put8(b, 2, length / 4);
        Put8(b, 3, position / 4);
        Put8(b, 12, voice);
        Put8(b, 13, flags);
    }
    return {b, {}};
}

// A column entry, so plain bytes without a tail. The tempo stays at bytes 4 and 5 in both layouts;
// byte 7 is present only from 852 on.
TBytes Tempo(uint16_t v, int position, int tempo, int value, uint8_t b6)
{
    TBytes b;
    Put8(b, 0, 'c');
    if (v >= 852) {
        Put16(b, 1, Units(v, position));
        Put8(b, 3, value);
    } else {
        Put8(b, 1, Units(v, position));
        Put8(b, 2, value);
    }
    Put16(b, 4, tempo);
    Put8(b, 6, b6);
    if (v >= 852) Put8(b, 7, 130);
    return b;
}

TRecord Text(int x, int y, uint8_t page, const std::string& font, const std::vector<std::string>& lines)
{
    TBytes b(18, 0);
    b[0] = '=';
    Put16(b, 2, x);
    Put16(b, 4, y);
    b[6] = page;
    b[7] = 12;
    b[8] = 1;
    b[9] = 0;
    b[12] = 0x10;
    b[16] = 45;
    TSink tail;
    tail.Str(font);
    tail.Strs(lines);
    return {b, tail.Data};
}

TRecord Shape(char code, int x, int y, int w, int h, uint8_t size)
{
    TBytes b(size, 0);
    b[0] = static_cast<uint8_t>(code);
    Put16(b, 2, x);
    Put16(b, 4, y);
    Put16(b, 6, w);
    Put16(b, 8, h);
    // Brings the record back to the asked size if the fields above made it longer. The size must
    // be at least 1, because the code is stored before anything can grow the record.
    b.resize(size);
    TSink tail;
    if (code == '>') {
        tail.U16(1);
        tail.U16(0);
        tail.I32(0);
    }
    return {b, tail.Data};
}

} // namespace LegacyFile

namespace LegacyFile {

// One score that uses nearly every record builder, in two parts that differ in name and number of
// staves. The times fit a 3/4 bar of 384 ticks: the tuplet at 256 covers three units of 32 up to
// 352, where a rest of 32 fills the bar.
TFile Sample(uint16_t v, uint8_t layout)
{
    TFile f;
    f.Layout = layout;
    // Layout 250 takes 768 whatever v is, so the builders below must be given f.Version and not v.
    f.Version = layout == 250 ? 768 : v;
    f.Drums = true;
    TMeasure m0;
    m0.Key = 32;
    m0.Time = 0x0304;
    for (int i = 0; i < 3; ++i) {
        TNote n;
        n.Position = 128 * i;
        n.Step = i;
        n.Length = i == 2 ? 32 : 128;
        n.Tremolo = i == 1 ? 2 : 0;
        n.Attached = {Attach(101), Attach(104), Attach(117, 3), Attach(124), Attach(200)};
        n.Effects.push_back(Effect(f.Version, 1, 4, 8, 8, 70));
        m0.Notes.push_back(n);
    }
    // Copied before the insert, so it shares position 0 with the first note. Afterwards the list
    // is first note, chord note, second, third; index 2 below is the note at 128 and index 3 the
    // one at 256.
    TNote chord = m0.Notes[0];
    chord.Step = 4;
    chord.Chord = true;
    chord.StemDown = true;
    chord.Attached.clear();
    m0.Notes.insert(m0.Notes.begin() + 1, chord);
    m0.Notes[2].Attached.push_back(Grace(f.Version, 0xA0, 32, {{1, 5, 0, 70, 103}, {3, 5, 32, 70, 0}}));
    m0.Rests.push_back(TRest{352, 32, -1, 1, {101, 99}});
    m0.Others = {Lyric(f.Version, 0, 2, 3, "Arial", {"la"}),
                 Chord(f.Version, 128, 10, "Dm", "Chords"),
                 Mark(f.Version, 165, 0, 2, 1, 4),
                 Mark(f.Version, 221, 0, 64, 1, 4),
                 Clef(f.Version, 256, 4),
                 Bend(f.Version, 0, 1001, 990, 1003, 1007),
                 Tuplet(f.Version, 256, 3, 0, 32),
                 TRecord{{228, 1, 2, 3}, {}},
                 TRecord{{200}, {1, 0, 2, '=', 0, 0, 0, 0, 0}}};
    m0.RawItems = {Item28(f.Version, 28, 0, 32, 0, 1), Item28(f.Version, 29, 0, 32, 0, 1)};
    TMeasure m1;
    TNote tied = m0.Notes[3];
    tied.Position = 0;
    // The first slur points to note 3 of the first measure, the very note this one was copied
    // from.
    tied.Attached = {Slur(151, 0, 0, 3), Slur(152, 0, 0, 0, 4, 250), Attach(153), Attach(120, 0)};
    // Six zero bytes, as long as the three words of a slur's tail.
    tied.Attached[2].Tail = {0, 0, 0, 0, 0, 0};
    // Code 120 is the one Grace writes, and the two bytes are its note count: an empty group.
    tied.Attached[3].Tail = {0, 0};
    tied.Voice = 2;
    m1.Notes.push_back(tied);
    m1.Clef = 7;
    TStaff s0;
    s0.Measures = {m0, m1};
    // A full copy, so the slurs in the second staff also name staff 0.
    TStaff s1 = s0;
    s1.Instrument = 5;
    TPart p;
    p.Brace = 1;
    TRow row;
    row.Left = 2;
    row.Right = 3;
    row.OwnSpacing = 1;
    row.StaffOffsets = {1, 2};
    p.Rows = {row};
    p.Staves = {s0, s1};
    p.Columns = {{{'G', 1, 2}, {'P', 3, 4}, {'U'}, {'W', 1, 2, 3}, {'X', 2}, Tempo(f.Version, 0, 100, 32)},
                 {{'Q'}, {'R'}, {'L', 1}}};
    p.Graphics = {Text(10, 20, 0, "Times", {"x"}),  Shape('>', 1001, 1002, 3, 4), Shape('?', 1001, 1002, 1003, 1004),
                  Shape('@', 1001, 1002, 3, 4),     Shape('A', 1001, 1002, 3, 4), Shape('B', 1001, 1002, 3, 4),
                  Shape('C', 1001, 1002, 3, 4, 12), Shape('D', 1001, 1002, 3, 4)};
    TPart q = p;
    q.Staves = {s0};
    q.Name = "Second";
    f.Parts = {p, q};
    return f;
}

} // namespace LegacyFile
