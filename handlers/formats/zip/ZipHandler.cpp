// The zip handler object: reading, writing and settings.
#include "handlers/formats/zip/ZipHandler.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/formats/zip/ZipExtractor.h"
#include "handlers/formats/zip/ZipItemProperties.h"
#include "handlers/formats/zip/ZipNames.h"
#include "handlers/formats/zip/ZipUpdater.h"
#include "handlers/kit/Guarded.h"
#include "handlers/kit/ItemExtraction.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"

HRESULT CZipHandler::Open(ISeekReadStream* stream, const UInt64* maxStartOffset, IOpenProgress* callback)
{
    // Close runs first, so a failed open leaves the handler with no archive rather than the
    // previous one.
    return Guarded([&]() -> HRESULT {
        Close();
        if (!stream)
            return E_INVALIDARG;
        UInt64 length = 0;
        RINOK(GetStreamLength(stream, &length));
        auto input = std::make_unique<CZipInput>(stream, length);
        // A null maxStartOffset means kMaxStartOffset; the limit is passed to Load with the new
        // input, which is not yet kept by the handler.
        HRESULT const result = m_archive.Load(*input, maxStartOffset ? *maxStartOffset : kMaxStartOffset, callback);
        // m_archive is replaced with an empty archive so that nothing Load put into it before
        // failing stays visible through GetItemCount or GetItemProperty.
        if (result != S_OK) {
            m_archive = CZipArchive();
            return result;
        }
        // The stream and input are kept only after a successful load, so a non-null m_input means
        // an archive is open; Extract and UpdateItems test it.
        m_stream = stream;
        m_input = std::move(input);
        return S_OK;
    });
}

HRESULT CZipHandler::Close()
{
    m_input.reset();
    m_stream.Release();
    m_archive = CZipArchive();
    return S_OK;
}

HRESULT CZipHandler::GetItemCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<UInt32>(m_archive.Items().size());
    return S_OK;
}

HRESULT CZipHandler::GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        if (!value)
            return E_POINTER;
        if (index >= m_archive.Items().size())
            return E_INVALIDARG;
        // The code page is read from the settings on each call, so a code page set after Open
        // still changes how names are decoded.
        return Zip::GetItemProperty(m_archive.Items()[index], id, m_settings.CodePage(), value);
    });
}

HRESULT CZipHandler::GetArchiveProperty(PROPID id, PROPVARIANT* value)
{
    return Guarded([&]() -> HRESULT {
        if (!value)
            return E_POINTER;
        // Only kpidComment has a value, and only when the archive comment is not empty; every
        // other id is cleared.
        if (id == kpidComment && !m_archive.Comment().empty())
            return PropSetString(value, Zip::DecodeText(m_archive.Comment(), false, m_settings.CodePage()));
        return PropClear(value);
    });
}

HRESULT CZipHandler::Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        if (!callback)
            return E_INVALIDARG;
        std::vector<UInt32> list;
        RINOK(ResolveExtractIndices(indices, count, static_cast<UInt32>(m_archive.Items().size()), list));
        // An empty selection reports a total of 0 and succeeds even with no archive open; the
        // m_input test comes only after this.
        if (list.empty())
            return callback->SetTotal(0);
        if (!m_input)
            return E_FAIL;
        CZipExtractor extractor(m_archive, *m_input, callback, testMode != 0, m_settings.CodePage(), m_settings.Threads());
        return extractor.Run(list);
    });
}

HRESULT CZipHandler::UpdateItems(IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback)
{
    return Guarded([&]() -> HRESULT {
        if (!output || !callback)
            return E_INVALIDARG;
        // With no archive open the updater gets no archive and no input; with one open it gets
        // both, so it can copy unchanged items.
        CZipUpdater updater(m_input ? &m_archive : nullptr, m_input.get(), m_settings, callback);
        return updater.Run(output, itemCount);
    });
}

HRESULT CZipHandler::GetTimePrecision(UInt32* precision)
{
    if (!precision)
        return E_POINTER;
    // Every item written gets an NTFS time field with the full FILETIME, and
    // that field is what the reader answers first.
    *precision = static_cast<UInt32>(TimePrecision::FileTime);
    return S_OK;
}

HRESULT CZipHandler::SetProperties(const wchar_t* const* names, const PROPVARIANT* values, UInt32 count)
{
    // New settings take effect on the next call that reads m_settings, including property reads of
    // the archive already loaded.
    return Guarded([&]() -> HRESULT { return m_settings.Set(names, values, count); });
}
