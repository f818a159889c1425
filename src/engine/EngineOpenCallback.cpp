// The open callback's answers to the handler.
#include "engine/EngineOpenCallback.h"

#include "core/PropValue.h"
#include "engine/CallbackGuard.h"
#include "engine/InFileStream.h"
#include "engine/contract/ItemProperty.h"
#include "platform/base/ComPtr.h"

namespace {

// A further volume of the archive: reads through to the file and tells the
// callback when the handler lets go of it.
class CVolumeStream final : public ISeekReadStream, public IStreamSize, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekReadStream, IStreamSize)
public:
    // The stream holds references to the file and to the owning callback, so the callback lives at
    // least as long as any volume it handed out.
    CVolumeStream(CInFileStream* file, CEngineOpenCallback* owner, CWideString const& name)
        : m_file(file)
        , m_owner(owner)
        , m_name(name)
    {
    }
    // Destruction is the handler letting go of the volume, so the name is dropped from the owner's
    // list of open volumes.
    ~CVolumeStream() override { m_owner->ForgetVolume(m_name); }

    HRESULT Read(void* data, UInt32 size, UInt32* processed) override { return m_file->Read(data, size, processed); }
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override
    {
        return m_file->Seek(offset, origin, newPosition);
    }
    HRESULT GetSize(UInt64* size) override { return m_file->GetSize(size); }

private:
    CComPtr<CInFileStream> m_file;
    CComPtr<CEngineOpenCallback> m_owner;
    CWideString m_name;
};

}

void CEngineOpenCallback::SetArchiveFile(CWideString const& folderPrefix, CFileFindInfo const& info)
{
    m_file.SetArchiveFile(folderPrefix, info);
}

HRESULT CEngineOpenCallback::SetTotal(const UInt64* files, const UInt64* bytes)
{
    return GuardCallback([&] { return m_ui->SetOpenTotal(files, bytes); });
}

HRESULT CEngineOpenCallback::SetCompleted(const UInt64* files, const UInt64* bytes)
{
    // Progress goes to the same UI operation as the total: the drivers show
    // one figure while opening.
    return GuardCallback([&] { return m_ui->SetOpenTotal(files, bytes); });
}

HRESULT CEngineOpenCallback::GetVolumeProperty(PROPID id, PROPVARIANT* value)
{
    return GuardCallback([&]() -> HRESULT {
        CPropValue property;
        m_file.GetProperty(id, property);
        RINOK(property.MoveTo(value));
        return S_OK;
    });
}

HRESULT CEngineOpenCallback::GetVolumeStream(const wchar_t* name, ISeekReadStream** stream)
{
    return GuardCallback([&]() -> HRESULT {
        *stream = nullptr;
        // S_FALSE means no further volume is offered while an inner archive is being opened.
        if (m_file.InInnerArchiveMode())
            return S_FALSE;
        RINOK(m_ui->CheckBreak());
        CComPtr<CInFileStream> file;
        HRESULT const opened = m_file.OpenVolume(name, file);
        // An open failure goes back to the handler unchanged, and no name is recorded.
        if (opened != S_OK)
            return opened;
        CWideString const volumeName(name);
        CComPtr<ISeekReadStream> volume(static_cast<ISeekReadStream*>(new CVolumeStream(file, this, volumeName)));
        // The name is recorded only once the stream exists. The stream's destructor removes it
        // again through ForgetVolume.
        m_openVolumeNames.Add(volumeName);
        *stream = volume.Detach();
        return S_OK;
    });
}

HRESULT CEngineOpenCallback::SetSubArchiveName(const wchar_t* name)
{
    return GuardCallback([&] {
        m_file.SetInnerArchiveName(name);
        return S_OK;
    });
}

HRESULT CEngineOpenCallback::GetPassword(BSTR* password)
{
    return GuardCallback([&] { return m_ui->GetOpenPassword(password); });
}

// Removes only the first matching entry. A volume handed out twice therefore stays listed once for
// each stream still held.
void CEngineOpenCallback::ForgetVolume(CWideString const& name)
{
    for (int i = 0; i < m_openVolumeNames.Count(); ++i) {
        if (m_openVolumeNames[i] == name) {
            m_openVolumeNames.Delete(i);
            return;
        }
    }
}
