// Decoding one item from its stored bytes: the encryption layer (ZipCrypto
// header and check byte, or the WinZip AES salt, verifier and authentication
// code), the method decoder, and the final CRC check. Used by the reader's
// threads and by its streaming path alike.
#pragma once

#include "handlers/formats/zip/ZipDataStreams.h"
#include "handlers/formats/zip/ZipDecoder.h"
#include "handlers/formats/zip/ZipItem.h"

#include <optional>
#include <string>

// The password in the encodings an item may have been encrypted with.
struct CZipPassword {
    std::string utf8;
    std::optional<std::string> codePage; // OEM (or `cp`) bytes, when representable
};

// S_OK, an item error (ZipItemErrors.h) or a failure that ends the operation.
// `localDosTime` is the time field of the local header, which ZipCrypto checks
// against when the sizes follow the data.
HRESULT DecodeItem(CZipItem const& item, UInt16 localDosTime, CZipPassword const* password, CZipSource& stored,
                   CZipSink& sink, CZipDecoder& decoder);

// True when the reader can decode this item's method and encryption.
bool IsItemSupported(CZipItem const& item);
