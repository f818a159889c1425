// Reading the sequence of tar headers into a list of members. Extended headers
// (pax 'x' and 'g' records, GNU 'L'/'K' long names, GNU sparse maps in 'S'
// headers and in pax records) are folded into the member they describe; data
// is never read, only stepped over.
#pragma once

#include "engine/contract/HandlerInterfaces.h"
#include "handlers/formats/tar/TarItem.h"

#include <vector>

// S_OK with the members; S_FALSE when the stream does not begin with a tar
// header; another failure for a read error or E_ABORT. A damaged header after
// the first ends the list (the members before it stay readable); `damaged` says so.
// `length` may be UINT64_MAX when the stream cannot tell its size cheaply (a
// decompressing stream): the end is then found by reading.
HRESULT ReadTarItems(ISeekReadStream* stream, UInt64 length, IOpenProgress* progress, std::vector<CTarItem>& items,
                     bool& damaged);

