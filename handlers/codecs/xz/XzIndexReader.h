// The decoded size of an .xz file from the indexes at the end of its streams,
// without decoding a block: what a listing shows before anything is extracted.
// Decoding checks every index against its blocks, so a size told here that the
// data does not bear out ends as a data error there.
#pragma once

#include "engine/contract/Streams.h"

namespace Codec {

// S_OK with the decoded size of all streams of the file; S_FALSE when the
// indexes cannot be read (a damaged or cut file: decoding will tell why); a
// stream error as it came.
HRESULT ReadXzDecodedSize(ISeekReadStream* stream, UInt64 length, UInt64& size);

}
