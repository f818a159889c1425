// Symbol meanings of the literal/length, distance and code-length alphabets.
#include "handlers/codecs/deflate64/SymbolMeanings.h"

namespace Deflate64 {

// Literals 0..255 carry their byte, 256 ends the block, and 257..285 take base and extra bits from
// the format tables.
std::array<SSymbolMeaning, kNumLitLenSymbols> LitLenMeanings(EVariant variant)
{
    std::array<SSymbolMeaning, kNumLitLenSymbols> meanings {};
    for (unsigned symbol = 0; symbol < 256; ++symbol)
        meanings[symbol] = { static_cast<std::uint16_t>(symbol), 0, EEntryKind::Literal };
    meanings[kEndOfBlock] = { 0, 0, EEntryKind::EndOfBlock };
    for (unsigned i = 0; i < kNumLengthSymbols; ++i)
        meanings[kFirstLengthSymbol + i] = { kLengthBase[i], kLengthExtraBits[i], EEntryKind::Length };
    // In Deflate, symbol 285 means length 258 with no extra bits, not base 3 with 16.
    if (variant == EVariant::Deflate)
        meanings[kLongLengthSymbol] = { kDeflateLongLengthBase, 0, EEntryKind::Length };
    // Symbols 286 and 287 have codes only in the fixed code; decoding them yields an Invalid
    // entry.
    for (unsigned symbol = kNumUsableLitLenSymbols; symbol < kNumLitLenSymbols; ++symbol)
        meanings[symbol] = { 0, 0, EEntryKind::Invalid };
    return meanings;
}

std::array<SSymbolMeaning, kNumDistanceSymbols> DistanceMeanings(EVariant variant)
{
    std::array<SSymbolMeaning, kNumDistanceSymbols> meanings {};
    for (unsigned symbol = 0; symbol < kNumDistanceSymbols; ++symbol)
        meanings[symbol] = { kDistanceBase[symbol], kDistanceExtraBits[symbol], EEntryKind::Distance };
    // Distance symbols 30 and 31 exist only in Deflate64, so Deflate decodes them as Invalid.
    if (variant == EVariant::Deflate) {
        for (unsigned symbol = kNumDeflateDistanceSymbols; symbol < kNumDistanceSymbols; ++symbol)
            meanings[symbol] = { 0, 0, EEntryKind::Invalid };
    }
    return meanings;
}

std::array<SSymbolMeaning, kNumCodeLengthSymbols> CodeLengthMeanings()
{
    std::array<SSymbolMeaning, kNumCodeLengthSymbols> meanings {};
    for (unsigned symbol = 0; symbol < kNumCodeLengthSymbols; ++symbol)
        meanings[symbol] = { static_cast<std::uint16_t>(symbol), 0, EEntryKind::CodeLength };
    // The repeat symbols keep their own number as the value, so the decoder can tell them apart
    // and read 2, 3 or 7 extra bits.
    meanings[kRepeatPrevious].extraBits = 2;
    meanings[kRepeatZeroShort].extraBits = 3;
    meanings[kRepeatZeroLong].extraBits = 7;
    return meanings;
}

}
