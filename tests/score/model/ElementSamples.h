/*
 * Builds sample items for the tests: the Make helpers create an item through the factory, fill its
 * block from the caller's random generator and then add the extras of its class. Kinds() gathers
 * them in a table of names and functions that tests loop over, and Seeds() turns that table into
 * stored list entries. The random bytes come from the generator passed in, so a fixed seed gives
 * the same items only while the order of calls stays the same.
 */
#pragma once

// Every element class besides notes and marks (rests, grace groups, slurs, chord
// symbols, frames, lyrics, bends, effects, page objects, MIDI events) with a
// random block and every extra filled in, for round trips and as fuzz seeds.

#include "score/model/items/Arc.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Frame.h"
#include "score/model/items/Image.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Line.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/items/OleObject.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/items/Vorschlag.h"

#include "SampleItems.h"
#include "score/model/file/Chunk.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ElementSample {

using Sample::FillBlock;
using Sample::ListEntry;

// Serves kinds without extras and also the bare form of kinds that have them, such as an empty
// rest (21) or a chord symbol without data (31). kind must be one the factory can build, since the
// item is used at once.
inline TCvItem* MakeBlockOnly(TCvItemOwner* owner, uint8_t kind, std::mt19937& rng)
{
    TCvItem* item = CvEditor::CreateItem(kind, owner);
    FillBlock(*item, rng);
    return item;
}

inline TCvChord* MakeChord(TCvItemOwner* owner, std::mt19937& rng)
{
    auto* chord = static_cast<TCvChord*>(CvEditor::CreateItem(31, owner));
    FillBlock(*chord, rng);
    // The last text is split into two literals because a hex escape takes every hex digit that
    // follows: written as one, "\xB95" would be read as a single escape instead of the byte 0xB9
    // and the character 5.
    for (const char* text : {"C", "m7",
                             "\xB9"
                             "5"}) {
        TCvChordRecord record;
        for (uint8_t& b : record.Settings) b = static_cast<uint8_t>(rng());
        record.Text = text;
        chord->Records().push_back(record);
    }
    // ExtrasReadBack spells out these seven bytes and the text below as literals, so both places
    // must change together.
    const uint8_t data[] = {2, 3, 10, 11, 20, 21, 22};
    chord->SetData(data, sizeof data);
    chord->SetText("Times New Roman");
    return chord;
}

// The string and fret counts are part of the block, so FillBlock has to come first. Run later, it
// would overwrite 6 and 5 with random values that no longer match the marks and flags set here.
inline TCvFrame* MakeFrame(TCvItemOwner* owner, std::mt19937& rng)
{
    auto* frame = static_cast<TCvFrame*>(CvEditor::CreateItem(36, owner));
    FillBlock(*frame, rng);
    frame->SetStringCount(6);
    frame->SetFretCount(5);
    // The third byte is the string's own index, which keeps the six marks distinct whatever the
    // generator returns, so marks read back in the wrong order would show.
    for (int i = 0; i < 6; ++i)
        frame->SetStringMark(i, {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(i)});
    for (int row = 0; row < 5; ++row) frame->SetFretFlag(row, static_cast<uint8_t>(rng()));
    const uint8_t data[] = {1, 1, 40, 47};
    frame->SetChordData(data, sizeof data);
    return frame;
}

inline TCvLyric* MakeLyric(TCvItemOwner* owner, uint8_t kind, bool withTerm, std::mt19937& rng)
{
    auto* lyric = static_cast<TCvLyric*>(CvEditor::CreateItem(kind, owner));
    FillBlock(*lyric, rng);
    // The third line is 8 bytes in UTF-8 but 4 units in UTF-16 (1 + 1 + 2), so a length counted in
    // bytes or in whole characters would not fit the stored 16-bit text.
    lyric->Lines() = {"Al-", "le\xC3\xA4", "\xE2\x99\xAA \xF0\x9D\x84\x9E"}; // umlaut, note sign, G clef (surrogates)
    lyric->SetText("Arial");
    if (withTerm) {
        TCvTermRecord term;
        term.TermKind = 2;
        // Two different bytes here and a negative number next help to show a mix-up of byte order
        // or sign between saving and loading.
        term.Mode = 0x1234;
        term.Value = -120;
        term.Data = "rit.";
        // term is a local that ends with this block, while the tests read the lyric's record
        // later, so this relies on SetTerm keeping its own copy.
        lyric->SetTerm(&term);
    }
    return lyric;
}

// The three children join the list because they are created with pause as their owner, in the
// order 34, 119, 31. Other tests count on there being three and on the first being of kind 34.
inline TCvPause* MakePause(TCvItemOwner* owner, std::mt19937& rng)
{
    auto* pause = static_cast<TCvPause*>(CvEditor::CreateItem(21, owner));
    FillBlock(*pause, rng);
    MakeLyric(pause, 34, true, rng);
    MakeBlockOnly(pause, 119, rng);
    MakeChord(pause, rng);
    return pause;
}

// A grace group whose "notes" are items of the given kinds (notes where the factory has them).
inline TCvVorschlag* MakeGraceGroup(TCvItemOwner* owner, std::mt19937& rng, const std::vector<uint8_t>& kinds)
{
    auto* group = static_cast<TCvVorschlag*>(CvEditor::CreateItem(32, owner));
    FillBlock(*group, rng);
    for (uint8_t kind : kinds) {
        // A kind the factory does not have gives nullptr and is passed over, so the group can end
        // up with fewer notes than kinds has entries.
        if (TCvItem* note = CvEditor::CreateItem(kind, group)) FillBlock(*note, rng);
    }
    return group;
}

inline TCvText* MakeText(TCvItemOwner* owner, std::mt19937& rng)
{
    auto* text = static_cast<TCvText*>(CvEditor::CreateItem(200, owner));
    // This also puts random values in block bytes 4 to 7, which Assign clears for this kind; the
    // round-trip test allows for that.
    FillBlock(*text, rng);
    text->Lines() = {"Sonate", "f\xC3\xBCr Klavier"};
    text->SetFontName("Arial");
    return text;
}

// The first bytes of a stream of each graphic class; the model keeps them as they are.
inline std::vector<uint8_t> GraphicBytes(TCvGraphicClass graphicClass)
{
    switch (graphicClass) {
    case gcBitmap:
        return {'B', 'M', 30, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0, 0, 0, 0xFF, 0};
    case gcGif: return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
    case gcJpeg: return {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xFF, 0xD9};
    case gcIcon: return {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 22, 0, 0, 0};
    case gcMetafile: return {1, 0, 0, 0, 88, 0, 0, 0, 0, 0, 0, 0, ' ', 'E', 'M', 'F', 0, 0, 1, 0};
    // gcNone, used for the empty picture, ends up here and gives no bytes.
    default: return {};
    }
}

inline TCvImage* MakeImage(TCvItemOwner* owner, TCvGraphicClass graphicClass, std::mt19937& rng)
{
    auto* image = static_cast<TCvImage*>(CvEditor::CreateItem(201, owner));
    FillBlock(*image, rng);
    image->SetGraphic(graphicClass, GraphicBytes(graphicClass));
    return image;
}

inline TCvPageMark* MakePageMark(TCvItemOwner* owner, std::mt19937& rng)
{
    auto* mark = static_cast<TCvPageMark*>(CvEditor::CreateItem(215, owner));
    FillBlock(*mark, rng);
    mark->SetText("Page %d of %c");
    return mark;
}

inline TCvOleObject* MakeOleObject(TCvItemOwner* owner, std::mt19937& rng)
{
    auto* object = static_cast<TCvOleObject*>(CvEditor::CreateItem(161, owner));
    FillBlock(*object, rng);
    std::vector<uint8_t> data(40);
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
    // The object data runs to the chunk's end; build it through a stored chunk.
    TMemoryStream s;
    {
        // Stores a header for two sections, the block, and then the 40 bytes with no length of
        // their own. Writing the object's current block means that loading the chunk back leaves
        // the random fill as it was.
        TCvChunkWriter chunk(s, 2);
        chunk.WriteBlock(object->Block());
        s.WriteBytes(data);
        chunk.Finish();
    }
    // Writing leaves the stream at its end, so it has to be rewound before the same object loads
    // the chunk.
    s.SetPosition(0);
    object->LoadFromStream(s);
    return object;
}

// The message length is a word in the block, so SetData must follow FillBlock; the other way
// round, a random length would replace the real one.
inline TCvMIDIEvent* MakeMIDIEvent(TCvItemOwner* owner, std::vector<uint8_t> message, std::mt19937& rng)
{
    auto* event = static_cast<TCvMIDIEvent*>(CvEditor::CreateItem(220, owner));
    FillBlock(*event, rng);
    event->SetData(message.data(), message.size());
    return event;
}

// Name is what the tests show in their failure trace. Make may be given a null owner, as Seeds()
// does, and the item then belongs to the caller.
struct TSampleKind {
    const char* Name;
    std::function<TCvItem*(TCvItemOwner*, std::mt19937&)> Make;
};

// One entry per class and per form of extra data.
inline std::vector<TSampleKind> Kinds()
{
    // Tests run through this table with a single generator, so adding or moving an entry changes
    // the random bytes of the entries after it, though not their fixed texts and data.
    return {
        {"rest with attached items", [](TCvItemOwner* o, std::mt19937& r) { return MakePause(o, r); }},
        {"empty rest", [](TCvItemOwner* o, std::mt19937& r) { return MakeBlockOnly(o, 21, r); }},
        {"grace group",
         [](TCvItemOwner* o, std::mt19937& r) {
             return MakeGraceGroup(o, r, {20, 20, 20});
         }},
        {"slur", [](TCvItemOwner* o, std::mt19937& r) { return MakeBlockOnly(o, 30, r); }},
        {"chord symbol", [](TCvItemOwner* o, std::mt19937& r) { return MakeChord(o, r); }},
        {"chord symbol without data", [](TCvItemOwner* o, std::mt19937& r) { return MakeBlockOnly(o, 31, r); }},
        {"chord frame", [](TCvItemOwner* o, std::mt19937& r) { return MakeFrame(o, r); }},
        {"lyric", [](TCvItemOwner* o, std::mt19937& r) { return MakeLyric(o, 33, false, r); }},
        {"term with record", [](TCvItemOwner* o, std::mt19937& r) { return MakeLyric(o, 34, true, r); }},
        {"lyric kind 35", [](TCvItemOwner* o, std::mt19937& r) { return MakeLyric(o, 35, false, r); }},
        {"bend", [](TCvItemOwner* o, std::mt19937& r) { return MakeBlockOnly(o, 119, r); }},
        {"effect", [](TCvItemOwner* o, std::mt19937& r) { return MakeBlockOnly(o, 22, r); }},
        {"text", [](TCvItemOwner* o, std::mt19937& r) { return MakeText(o, r); }},
        {"bitmap picture", [](TCvItemOwner* o, std::mt19937& r) { return MakeImage(o, gcBitmap, r); }},
        {"GIF picture", [](TCvItemOwner* o, std::mt19937& r) { return MakeImage(o, gcGif, r); }},
        {"JPEG picture", [](TCvItemOwner* o, std::mt19937& r) { return MakeImage(o, gcJpeg, r); }},
        {"icon picture", [](TCvItemOwner* o, std::mt19937& r) { return MakeImage(o, gcIcon, r); }},
        {"metafile picture", [](TCvItemOwner* o, std::mt19937& r) { return MakeImage(o, gcMetafile, r); }},
        {"empty picture", [](TCvItemOwner* o, std::mt19937& r) { return MakeImage(o, gcNone, r); }},
        {"line", [](TCvItemOwner* o, std::mt19937& r) { return MakeBlockOnly(o, 202, r); }},
        {"rectangle", [](TCvItemOwner* o, std::mt19937& r) { return MakeBlockOnly(o, 203, r); }},
        {"ellipse", [](TCvItemOwner* o, std::mt19937& r) { return MakeBlockOnly(o, 204, r); }},
        {"arc", [](TCvItemOwner* o, std::mt19937& r) { return MakeBlockOnly(o, 205, r); }},
        {"pie", [](TCvItemOwner* o, std::mt19937& r) { return MakeBlockOnly(o, 206, r); }},
        {"chord of an ellipse", [](TCvItemOwner* o, std::mt19937& r) { return MakeBlockOnly(o, 207, r); }},
        {"page field", [](TCvItemOwner* o, std::mt19937& r) { return MakePageMark(o, r); }},
        {"embedded object", [](TCvItemOwner* o, std::mt19937& r) { return MakeOleObject(o, r); }},
        {"MIDI channel message",
         [](TCvItemOwner* o, std::mt19937& r) {
             return MakeMIDIEvent(o, {0x90, 60, 100}, r);
         }},
        {"MIDI system exclusive",
         [](TCvItemOwner* o, std::mt19937& r) {
             // Six bytes against the three of the channel message, so the length kept in the block
             // is tried with two values.
             return MakeMIDIEvent(o, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, r);
         }},
    };
}

inline std::vector<std::vector<uint8_t>> Seeds()
{
    // The standard fixes the output of std::mt19937 for a given seed, so the generator yields the
    // same numbers on every run.
    std::mt19937 rng(4321);
    std::vector<std::vector<uint8_t>> seeds;
    for (const TSampleKind& kind : Kinds()) {
        // Without an owner nothing else frees the item, so it is deleted once its bytes are taken.
        // Deleting a rest or a grace group also frees what it holds.
        TCvItem* item = kind.Make(nullptr, rng);
        seeds.push_back(ListEntry(*item));
        delete item;
    }
    return seeds;
}

} // namespace ElementSample
