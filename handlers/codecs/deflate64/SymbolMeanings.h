// What each symbol of the three Deflate alphabets means to the decoder, per
// variant: the tables the decode tables are built from. Deflate64 and Deflate
// differ here only in length symbol 285 and distance symbols 30 and 31.
#pragma once

#include "handlers/codecs/deflate64/Deflate64Format.h"
#include "handlers/codecs/deflate64/HuffmanDecodeTable.h"

#include <array>

namespace Deflate64 {

std::array<SSymbolMeaning, kNumLitLenSymbols> LitLenMeanings(EVariant variant);
std::array<SSymbolMeaning, kNumDistanceSymbols> DistanceMeanings(EVariant variant);
std::array<SSymbolMeaning, kNumCodeLengthSymbols> CodeLengthMeanings();

}
