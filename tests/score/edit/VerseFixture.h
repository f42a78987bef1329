#pragma once

// A verse of lyrics edited without a window: the syllables filled as the
// lyric lane's refresh fills them, the caret and anchor set by the test.

#include "platform/Clipboard.h"
#include "platform/Text.h"
#include "score/edit/LyricVerse.h"
#include "score/model/items/Lyric.h"
#include "score/model/Measure.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

struct TTestVerse : TCvLyricVerse {
    // The syllables of verse Index + 1 of the view's cursor voice.
    void Fill(TCvScore& Score, int Index)
    {
        SetScoreOf(&Score);
        SetVerseIndex(Index);
        ClearCells();
        for (TCvLyric* lyric : VerseItems(Score, Index)) InsertCell(lyric);
    }
    void Place(TCvVersePlace Caret, TCvVersePlace Anchor)
    {
        FCaret = Caret;
        FAnchor = Anchor;
    }
    void Place(TCvVersePlace Caret) { Place(Caret, Caret); }

    // The verse as running text: syllables after a space, or after "-" when joined.
    std::string Shown() const
    {
        std::string text;
        for (int i = 0; i < SyllableCount(); ++i) {
            if (i > 0) text += Joined(*Syllable(i)) ? "-" : " ";
            text += Text::Utf32ToUtf8(TextOf(*Syllable(i)));
        }
        return text;
    }
    // Where each syllable stands: measure index and position.
    std::vector<std::pair<int, int>> Slots() const
    {
        std::vector<std::pair<int, int>> slots;
        for (int i = 0; i < SyllableCount(); ++i)
            slots.emplace_back(Syllable(i)->GetMeasure()->Index, Syllable(i)->GetU16(LyricBlock::Position));
        return slots;
    }
};

// A random place in the text of a verse with syllables.
template <class TRandom> TCvVersePlace RandomPlace(const TTestVerse& Verse, TRandom& R)
{
    const int s = std::uniform_int_distribution<int>(0, Verse.SyllableCount() - 1)(R);
    const int length = static_cast<int>(TCvLyricVerse::TextOf(*Verse.Syllable(s)).size());
    return {s, std::uniform_int_distribution<int>(0, length)(R)};
}

// Puts Unicode text (UTF-8 given) on the clipboard.
inline void PutClipboardText(const std::string& Utf8)
{
    std::vector<uint8_t> bytes = Text::Utf8ToUtf16LeBytes(Utf8);
    bytes.push_back(0);
    bytes.push_back(0);
    Clipboard()->SetBuffer(RegisterClipboardFormat(ClipboardUnicodeTextFormat), bytes.data(), bytes.size());
}

// The Unicode text on the clipboard (UTF-8); empty when none.
inline std::string ClipboardText()
{
    std::vector<uint8_t> data;
    if (!Clipboard()->GetBuffer(RegisterClipboardFormat(ClipboardUnicodeTextFormat), data)) return {};
    size_t units = 0;
    while (2 * units + 1 < data.size() && (data[2 * units] | data[2 * units + 1]) != 0) ++units;
    return Text::Utf16LeBytesToUtf8(data.data(), units);
}
