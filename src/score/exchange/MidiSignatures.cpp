/*
 * Keeps one packed signature per measure and converts between times and measure numbers. The last
 * signature holds for the measures past the list, so the list needs at least one entry. Set edits
 * the list and drops the cached measure starts, which Locate rebuilds when it next runs.
 */
#include "score/exchange/MidiImport.h"
#include "score/model/Item.h"

#include <algorithm>

using namespace CvMidiImport;

int TCvSignatureList::WordLength(uint16_t Word)
{
    const int denominator = Word & 0xFF;
    // The division drops any fraction. A zero numerator or denominator gives 0, which Set refuses
    // because lengths are used as divisors.
    return denominator == 0 ? 0 : (Word >> 8) * WholeNote / denominator;
}

uint16_t TCvSignatureList::Word(int Measure) const
{
    return FWords[static_cast<size_t>(std::clamp(Measure, 0, Count() - 1))];
}

int TCvSignatureList::Length(int Measure) const { return WordLength(Word(Measure)); }

bool TCvSignatureList::Set(uint8_t Numerator, uint8_t Denominator, int32_t Time)
{
    const uint16_t word = static_cast<uint16_t>(Numerator << 8 | Denominator);
    if (WordLength(word) <= 0) return false;
    int64_t sum = 0;
    int index = 0;
    while (index < Count() && sum < Time) sum += Length(index++);
    if (sum < Time) {
        // Past the list every measure repeats the last signature.
        const int64_t last = Length(Count() - 1);
        // Rounds up to the next barline: with one 4/4 measure listed and Time at 2.5 whole notes,
        // 1.5 remain, so index goes from 1 to 3.
        index += static_cast<int>((Time - sum + last - 1) / last);
    }
    if (index >= MaxMeasures) return false;
    // Fills the gap with the last signature, so that index equals Count() and the new word is
    // appended.
    if (index >= Count()) FWords.resize(static_cast<size_t>(index), FWords.back());
    if (index == Count())
        FWords.push_back(word);
    else
        FWords[static_cast<size_t>(index)] = word;
    FStarts.clear();
    return true;
}

bool TCvSignatureList::Locate(int32_t Time, int& Measure, int& Offset) const
{
    if (FStarts.empty()) {
        FStarts.reserve(FWords.size() + 1);
        int64_t sum = 0;
        for (int i = 0; i < Count(); ++i) {
            FStarts.push_back(sum);
            sum += Length(i);
        }
        FStarts.push_back(sum);
    }
    const int64_t t = std::max<int32_t>(Time, 0);
    const int64_t listed = FStarts.back();
    int64_t measure, offset;
    if (t < listed) {
        // A time exactly on a start belongs to the measure it opens.
        measure = std::upper_bound(FStarts.begin(), FStarts.end(), t) - FStarts.begin() - 1;
        offset = t - FStarts[static_cast<size_t>(measure)];
    } else {
        const int64_t last = Length(Count() - 1);
        measure = Count() + (t - listed) / last;
        offset = (t - listed) % last;
    }
    if (measure >= MaxMeasures) return false;
    Measure = static_cast<int>(measure);
    Offset = static_cast<int>(offset);
    return true;
}
