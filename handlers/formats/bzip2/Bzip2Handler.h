// The BZip2 format handler: one item, the decompressed data of a bzip2 file (the
// format stores no name or time: the program names the item after the archive).
// Writes one stream; the level or "d" chooses the block size.
#pragma once

#include "handlers/kit/SingleStreamHandler.h"

class CBzip2Handler final : public CSingleStreamHandler {
protected:
    HRESULT ReadHeader(ISeekReadStream* stream, CSingleStreamInfo& info) override;
    HRESULT CreateDecoder(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder) override;
    HRESULT Encode(IReadStream* input, IWriteStream* output, CEncodeItem const& item,
                   EncodeProgress const& progress) override;
    void ResetProperties() override;
    HRESULT SetProperty(const wchar_t* name, PROPVARIANT const& value) override;
    const wchar_t* MethodName() const override { return L"BZip2"; }
    TimePrecision StoredTimePrecision() const override { return TimePrecision::UnixSeconds; }

private:
    int m_blockSize { 9 }; // in units of 100000 bytes
};
