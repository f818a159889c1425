// The body every format reader fuzzer shares: the handler's sources are built
// into the fuzzer, whose entry points are called directly. The input is opened
// from memory, every item property is read, everything is test-extracted, and
// an item stream (where the reader offers one) is read to its end.
#pragma once

#include "engine/contract/HandlerInterfaces.h"

#include <cstddef>
#include <cstdint>

// Runs one input through the handler the fuzzer was built with; `callback`
// (may be null) is the open callback; `password`, when given, is what the
// extraction callback answers for encrypted items; `prepare`, when given, is
// called on each new reader before it opens the input.
void FuzzHandlerReader(const std::uint8_t* data, std::size_t size, IOpenProgress* callback = nullptr,
                       const wchar_t* password = nullptr, void (*prepare)(IArchiveReader* reader) = nullptr);
