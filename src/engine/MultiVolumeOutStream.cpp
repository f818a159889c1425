// Writing one stream as a set of volume files.
#include "engine/MultiVolumeOutStream.h"

#include <algorithm>

CMultiVolumeOutStream::CMultiVolumeOutStream(CWideString const& namePrefix, CRecordList<UInt64> const& volumeSizes,
                                             CWideStringList& temporaryFiles)
    : m_namePrefix(namePrefix)
    , m_volumeSizes(volumeSizes)
    , m_temporaryFiles(temporaryFiles)
{
}

CWideString CMultiVolumeOutStream::VolumeName(CWideString const& namePrefix, UInt32 index)
{
    wchar_t digits[16];
    int length = 0;
    // Digits are gathered lowest first and padded with zeros until there are three, then appended
    // in reverse: index 0 gives "001" and index 1233 gives "1234".
    for (UInt32 number = index + 1; number != 0 || length < 3; number /= 10)
        digits[length++] = static_cast<wchar_t>(L'0' + number % 10);
    CWideString name = namePrefix;
    while (length > 0)
        name += digits[--length];
    return name;
}

UInt64 CMultiVolumeOutStream::VolumeCapacity(UInt32 index) const
{
    int const last = m_volumeSizes.Count() - 1;
    // An index past the list's end takes the last size, so sizes {100, 50} give 100, 50, 50 and so
    // on. The index is capped before the cast to int so that a large UInt32 does not turn
    // negative.
    return m_volumeSizes[std::min(static_cast<int>(std::min<UInt32>(index, 0x7FFFFFFF)), last)];
}

void CMultiVolumeOutStream::Locate(UInt64 position, UInt32& index, UInt64& offset) const
{
    index = 0;
    offset = position;
    // Subtracts capacities volume by volume: with sizes {100, 50}, position 170 gives index 2 and
    // offset 20 (170 - 100 - 50). The loop ends only because every capacity is above 0, as the
    // constructor requires.
    for (;;) {
        UInt64 const capacity = VolumeCapacity(index);
        if (offset < capacity)
            return;
        offset -= capacity;
        ++index;
    }
}

HRESULT CMultiVolumeOutStream::OpenVolume(UInt32 index)
{
    // Only one volume is kept open, so switching closes the current one first; a failure to close
    // stops the switch.
    if (m_current && m_currentIndex == index)
        return S_OK;
    if (m_current) {
        RINOK(m_current->Close());
        m_current.Release();
    }
    // Volumes are made in order, so a later one never exists before an earlier one.
    while (m_volumeCount <= index) {
        CComPtr<COutFileStream> created(new COutFileStream);
        CWideString const name = VolumeName(m_namePrefix, m_volumeCount);
        RINOK(created->Create(name, FileCreateMode::CreateNew));
        m_temporaryFiles.Add(name);
        ++m_volumeCount;
        // Volumes skipped on the way to index, which happens after a seek past their end, are
        // created and closed at once so the numbering has no gaps. The last one created stays open
        // as the current volume.
        if (m_volumeCount <= index)
            RINOK(created->Close());
        else
            m_current = created;
    }
    // A volume made earlier is opened again with its bytes kept, so a writer can patch it.
    if (!m_current) {
        CComPtr<COutFileStream> reopened(new COutFileStream);
        RINOK(reopened->Create(VolumeName(m_namePrefix, index), FileCreateMode::OpenOrCreate));
        m_current = reopened;
    }
    m_currentIndex = index;
    return S_OK;
}

HRESULT CMultiVolumeOutStream::Write(const void* data, UInt32 size, UInt32* processed)
{
    if (processed != nullptr)
        *processed = 0;
    if (size == 0)
        return S_OK;
    UInt32 index = 0;
    UInt64 offset = 0;
    // One call writes into one volume only. The chunk is cut at that volume's end, and the
    // caller's next call goes on in the following volume.
    Locate(m_position, index, offset);
    RINOK(OpenVolume(index));
    UInt64 const room = VolumeCapacity(index) - offset;
    UInt32 const chunk = static_cast<UInt32>(std::min<UInt64>(size, room));
    // The file position is set on every call because Seek may have moved the stream position since
    // the last write.
    RINOK(m_current->Seek(static_cast<Int64>(offset), STREAM_SEEK_SET, nullptr));
    UInt32 done = 0;
    RINOK(m_current->Write(data, chunk, &done));
    m_position += done;
    // m_length holds the furthest byte ever written, and STREAM_SEEK_END is measured from it.
    m_length = std::max(m_length, m_position);
    if (processed != nullptr)
        *processed = done;
    return S_OK;
}

HRESULT CMultiVolumeOutStream::Seek(Int64 offset, UInt32 origin, UInt64* newPosition)
{
    Int64 base = 0;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<Int64>(m_position); break;
    case STREAM_SEEK_END: base = static_cast<Int64>(m_length); break;
    default: return STG_E_INVALIDFUNCTION;
    }
    // Seeking past m_length is allowed; only a move to before position 0 is refused.
    if (offset < 0 && -offset > base)
        return HRESULT_FROM_WIN32(131); // ERROR_NEGATIVE_SEEK
    m_position = static_cast<UInt64>(base + offset);
    if (newPosition != nullptr)
        *newPosition = m_position;
    return S_OK;
}

HRESULT CMultiVolumeOutStream::SetSize(UInt64 newSize)
{
    // Only shortening the last volume is needed by writers; the volumes past
    // the new end are emptied.
    UInt32 index = 0;
    UInt64 offset = 0;
    Locate(newSize, index, offset);
    // Volumes after the one that holds newSize are emptied from the last downward. With sizes
    // {100}, three volumes and newSize 150, Locate gives index 1 and offset 50, so volume 2 is
    // emptied and volume 1 is cut to 50.
    for (UInt32 volume = m_volumeCount; volume-- > index + 1;) {
        RINOK(OpenVolume(volume));
        RINOK(m_current->SetSize(0));
    }
    // The holding volume is cut only when it already exists, or when a non-zero offset makes
    // OpenVolume create it along with those before it.
    if (index < m_volumeCount || offset > 0) {
        RINOK(OpenVolume(index));
        RINOK(m_current->SetSize(offset));
    }
    m_length = newSize;
    return S_OK;
}

HRESULT CMultiVolumeOutStream::Close()
{
    if (!m_current)
        return S_OK;
    // The volume is released even when closing fails, so a later Write opens it again.
    HRESULT const result = m_current->Close();
    m_current.Release();
    return result;
}
