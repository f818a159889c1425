// Chooses where blocks end. Starting from one chunk of symbols, the block takes
// in the next chunk while coding the two together is estimated to cost no more
// than coding them as separate blocks, each with its own code header; when the
// statistics change (text turning into binary data, say) the block ends there.
#pragma once

#include "handlers/codecs/deflate64/BlockSymbols.h"

#include <cstddef>

namespace Deflate64 {

class CBlockSplitter {
public:
    // How many chunks from firstChunk on make up the next block (at least one).
    static std::size_t NextBlockChunks(CBlockSymbols const& symbols, std::size_t firstChunk);

    // Estimated size in bits of a dynamic block with these statistics: the
    // entropy of its symbols, their extra bits and a rough code header.
    static double EstimateBits(SSymbolStatistics const& statistics);
};

}
