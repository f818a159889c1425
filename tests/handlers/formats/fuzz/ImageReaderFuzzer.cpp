// Fuzzes the reader of the image handler library it is built with (Iso, Cpio
// or Ar): open, list, test.
#include "handlers/formats/fuzz/ReaderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzHandlerReader(data, size);
    return 0;
}
