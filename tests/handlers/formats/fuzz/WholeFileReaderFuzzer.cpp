// Fuzzes the xz and zstd readers (one target for each): open, list, test, item stream.
#include "handlers/formats/fuzz/ReaderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzHandlerReader(data, size);
    return 0;
}
