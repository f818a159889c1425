// Decoding one item from its stored bytes: the encryption layer (ZipCrypto
// header and check byte, or the WinZip AES salt, verifier and authentication
// code), the method decoder, and the final CRC check. Used by the reader's
// threads and by its streaming path alike.
#pragma once

#include "handlers/formats/zip/ZipDataStreams.h"
#include "handlers/formats/zip/ZipDecoder.h"
#include "handlers/formats/zip/ZipItem.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The password in the encodings an item may have been encrypted with.
struct CZipPassword {
    enum Encoding : int { kUnknown = 0, kUtf8 = 1, kCodePage = 2 };

    std::string utf8;
    std::optional<std::string> codePage; // OEM (or `cp`) bytes, when representable
    // The encoding whose bytes last decoded an item of this archive correctly:
    // tried first for the next items (the reader's threads share it).
    mutable std::atomic<int> proven { kUnknown };
};

// Opens the item's stored bytes anew from their start (another pass over them).
using ZipSourceOpener = std::function<std::unique_ptr<CZipSource>()>;

// S_OK, an item error (ZipItemErrors.h) or a failure that ends the operation.
// `localDosTime` is the time field of the local header, which ZipCrypto checks
// against when the sizes follow the data. ZipCrypto's header proves a password
// with one byte only, so a wrong encoding of the right password passes it for
// about one item in 256: when both encodings pass, each is tried on `reopen`'s
// bytes until the data's CRC proves one, before anything reaches `sink`.
HRESULT DecodeItem(CZipItem const& item, UInt16 localDosTime, CZipPassword const* password, CZipSource& stored,
                   CZipSink& sink, CZipDecoder& decoder, ZipSourceOpener const& reopen);

// True when the reader can decode this item's method and encryption.
bool IsItemSupported(CZipItem const& item);
