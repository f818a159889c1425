// One step of a liblzma coder (raw LZMA and LZMA2, and the .xz stream
// coders) over the codec layer's buffers, with liblzma's results as coder
// statuses.
#pragma once

#include "handlers/codecs/Coder.h"

#include <lzma.h>

namespace Codec {

// Runs lzma_code once. A decoder that is told no input follows and makes no
// progress with room left is cut short (DataError); a check type, a filter or
// a memory need beyond the decoder's limit is Unsupported.
EStatus CodeLzmaStep(lzma_stream& stream, CCodeBuffers& buffers, EInput input, bool decoder);

}
