// Loops over the stream interfaces: reading or writing everything that was asked,
// seeking to an absolute position, and measuring a seekable stream.
#pragma once

#include "engine/contract/Streams.h"

#include <cstddef>

// Reads until `size` bytes arrived or the stream ended; `processed` gets the count.
HRESULT ReadFully(IReadStream* stream, void* data, std::size_t size, std::size_t* processed);
// Reads exactly `size` bytes; a short stream gives S_FALSE.
HRESULT ReadExactly(IReadStream* stream, void* data, std::size_t size);
// Writes all bytes; a stream that accepts nothing gives E_FAIL.
HRESULT WriteFully(IWriteStream* stream, const void* data, std::size_t size);
HRESULT SeekTo(ISeekReadStream* stream, UInt64 position);
// The length of a seekable stream; the position is left at the start.
HRESULT GetStreamLength(ISeekReadStream* stream, UInt64* length);
