// The one-item handlers of the formats whose compressed stream is the whole
// file (xz, Zstandard): the item is the decoded data, named after the archive
// (the formats store no name or time). A format describes itself in a
// CWholeFileFormat; this class reads, checks and writes it through the codec
// layer, with the method properties "x" (the level), "mt" (threads) and "m"
// (the format's own method name).
#pragma once

#include "handlers/codecs/Coder.h"
#include "handlers/kit/SingleStreamHandler.h"

#include <optional>
#include <span>

struct CWholeFileFormat {
    Codec::EMethod method;
    const wchar_t* methodName;   // the item's method, and the accepted "m" value
    const wchar_t* formatName;   // also accepted as "m"
    std::size_t startSize;       // how many bytes IsStart looks at
    bool (*isStart)(const UInt8* bytes);
    UInt32 defaultLevel;         // on the program's 0 to 9 scale, as the codec maps it
    // The decoded size read from the file without decoding it (S_OK), or
    // S_FALSE when it cannot be told that way; null for formats that cannot.
    HRESULT (*readSize)(ISeekReadStream* stream, UInt64 length, UInt64& size);
};

class CWholeFileHandler final : public CSingleStreamHandler {
public:
    explicit CWholeFileHandler(CWholeFileFormat const& format) : m_format(format) {}

protected:
    HRESULT ReadHeader(ISeekReadStream* stream, CSingleStreamInfo& info) override;
    HRESULT CreateDecoder(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder) override;
    HRESULT Encode(IReadStream* input, IWriteStream* output, CEncodeItem const& item,
                   EncodeProgress const& progress) override;
    void ResetProperties() override;
    HRESULT SetProperty(const wchar_t* name, PROPVARIANT const& value) override;
    const wchar_t* MethodName() const override { return m_format.methodName; }
    TimePrecision StoredTimePrecision() const override { return TimePrecision::UnixSeconds; }

private:
    CWholeFileFormat const& m_format;
    std::optional<UInt32> m_level;
    std::optional<UInt32> m_threads;
};
