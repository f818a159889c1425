// Writing gzip data as a series of members (RFC 1952, section 2.2: a gzip
// file is one or more members), each holding one block of the input
// compressed in one piece. Blocks are compressed two at a time on two
// threads; every gzip reader joins the members into the original data. The
// first member carries the file name and time; every member states the size
// of its deflate data in an extra subfield (GzipHeader.h), so that our reader
// finds the members without decoding and decodes them in parallel.
#pragma once

#include "engine/contract/Streams.h"

#include <functional>
#include <string>

// Told the number of input bytes consumed so far; a failure stops the encoder.
using GzipEncodeProgress = std::function<HRESULT(UInt64 inputBytes)>;

// `level` 0 to 9 (0 stores). `modificationTime` 0 means none.
HRESULT EncodeGzipMembers(IReadStream* input, IWriteStream* output, UInt32 level, std::string const& name,
                          UInt32 modificationTime, GzipEncodeProgress const& progress);
