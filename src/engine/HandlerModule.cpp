// Loading handler libraries for their properties.
#include "engine/HandlerModule.h"

#include "core/WideStringList.h"

#include <cstring>

bool CHandlerModule::Load(CWideString const& path)
{
    // Any module already held is released first, so a reused object does not keep the previous
    // library.
    Free();
    // A failed load as a data file ends the attempt before the library is loaded for execution;
    // that data mapping is released at once.
    HMODULE const data = LoadLibraryEx(path.Ptr(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (data == nullptr)
        return false;
    FreeLibrary(data);
    m_module = LoadLibrary(path.Ptr());
    if (m_module == nullptr)
        return false;
    m_getInfo = reinterpret_cast<GetHandlerInfoFunction>(GetProcAddress(m_module, kGetHandlerInfoName));
    if (m_getInfo == nullptr) {
        Free();
        return false;
    }
    return true;
}

void CHandlerModule::Free()
{
    if (m_module != nullptr)
        FreeLibrary(m_module);
    m_module = nullptr;
    m_getInfo = nullptr;
}

HMODULE CHandlerModule::Detach()
{
    // Ownership passes to the caller; this object forgets the module and will not free it.
    HMODULE const module = m_module;
    m_module = nullptr;
    m_getInfo = nullptr;
    return module;
}

HRESULT CHandlerModule::GetProperty(PROPID id, CPropValue& value) const
{
    // Cleared first, so a caller sees an empty value after E_FAIL.
    value.Clear();
    if (m_getInfo == nullptr)
        return E_FAIL;
    return m_getInfo(id, &value);
}

InstanstiateFunction CHandlerModule::Instantiate() const
{
    if (m_module == nullptr)
        return nullptr;
    return reinterpret_cast<InstanstiateFunction>(GetProcAddress(m_module, kInstanstiateName));
}

void SplitAtSpaces(CWideString const& text, CWideStringList& words)
{
    words.Clear();
    int start = 0;
    // i == Length() acts as a final space, and runs of spaces add no empty words: " a  b" gives
    // "a" and "b".
    for (int i = 0; i <= text.Length(); ++i) {
        if (i == text.Length() || text[i] == L' ') {
            if (i > start)
                words.Add(text.Mid(start, i - start));
            start = i + 1;
        }
    }
}

bool GuidFromBstr(BSTR bytes, GUID& guid)
{
    // Only the first sizeof(GUID) bytes are used; a longer string is accepted and the rest
    // ignored.
    if (SysStringByteLen(bytes) < sizeof(GUID))
        return false;
    std::memcpy(&guid, bytes, sizeof(GUID));
    return true;
}
