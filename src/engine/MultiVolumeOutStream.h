// CMultiVolumeOutStream: one output stream cut into volume files of given
// sizes (archive.zip.001, archive.zip.002, ...), for archives written as
// volumes. Each volume is created new (an existing file of that name is never
// overwritten) and recorded in the job's temporary-file list, so that a failed
// job removes them. Writers may seek back and patch what they wrote; only the
// volume being written is kept open.
#pragma once

#include "core/RefCountedObject.h"
#include "core/WideStringList.h"
#include "engine/OutFileStream.h"
#include "platform/base/ComPtr.h"

class CMultiVolumeOutStream final : public ISeekWriteStream, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekWriteStream)
public:
    // `namePrefix` is the final archive path followed by '.'; the sizes list
    // must not be empty or hold 0 (its last entry repeats). Created volumes
    // are appended to `temporaryFiles`.
    CMultiVolumeOutStream(CWideString const& namePrefix, CRecordList<UInt64> const& volumeSizes,
                          CWideStringList& temporaryFiles);

    HRESULT Write(const void* data, UInt32 size, UInt32* processed) override;
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override;
    HRESULT SetSize(UInt64 newSize) override;
    // Closes the open volume; reports what closing found.
    HRESULT Close();

    // The name of volume `index` (from 0): prefix + number from 1, at least three digits.
    static CWideString VolumeName(CWideString const& namePrefix, UInt32 index);
    UInt64 VolumeCapacity(UInt32 index) const;

private:
    // Opens volume `index` (creating it when it is new) as the current one.
    HRESULT OpenVolume(UInt32 index);
    // Index and offset inside it of an overall position.
    void Locate(UInt64 position, UInt32& index, UInt64& offset) const;

    CWideString m_namePrefix;
    CRecordList<UInt64> m_volumeSizes;
    CWideStringList& m_temporaryFiles;
    UInt32 m_volumeCount { 0 }; // volumes created so far
    UInt32 m_currentIndex { 0 };
    CComPtr<COutFileStream> m_current;
    UInt64 m_position { 0 };
    UInt64 m_length { 0 };
};
