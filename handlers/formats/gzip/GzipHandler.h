// The GZip format handler: one item, the decompressed data of a gzip file, named
// by the header's file name when there is one. Writes members of deflated blocks at the
// chosen level, with the item's name and modification time in the header.
#pragma once

#include "handlers/kit/SingleStreamHandler.h"

#include <optional>

class CGzipHandler final : public CSingleStreamHandler {
protected:
    HRESULT ReadHeader(ISeekReadStream* stream, CSingleStreamInfo& info) override;
    HRESULT CreateDecoder(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder) override;
    HRESULT Encode(IReadStream* input, IWriteStream* output, CEncodeItem const& item,
                   EncodeProgress const& progress) override;
    void ResetProperties() override;
    HRESULT SetProperty(const wchar_t* name, PROPVARIANT const& value) override;
    const wchar_t* MethodName() const override { return L"Deflate"; }
    TimePrecision StoredTimePrecision() const override { return TimePrecision::UnixSeconds; }

private:
    std::optional<UInt32> m_level; // 0 to 9; none for the default
};
