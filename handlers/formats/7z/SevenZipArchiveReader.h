// Reading a 7z archive's database from a stream: the signature header, the
// next header with its CRC, and packed headers (unpacked through the folder
// reader, so that LZMA-packed and encrypted headers read alike).
#pragma once

#include "handlers/formats/7z/SevenZipFolderReader.h"

namespace SevenZip {

struct CArchiveInfo {
    CDatabase database;
    UInt64 archiveSize { 0 };
    bool headerEncrypted { false };
    bool passwordUsed { false }; // the password callback was asked
};

// S_OK; S_FALSE when the stream is not a 7z archive; kDataErrorResult for a
// damaged archive (also for an encrypted header that a wrong password makes
// unreadable: only the caller knows whether a password was given);
// kUnsupportedMethodResult; a failure of the stream or the password callback.
HRESULT ReadArchive(ISeekReadStream* stream, CDecodeSettings const& settings, CArchiveInfo& info);

}
