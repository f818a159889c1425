// Helpers for the folder tests: reading items through the folder interfaces,
// a progress sink and a copy callback that record what the folder tells them
// and answer as a test asks.
#pragma once

#include "core/PropValue.h"
#include "core/RefCountedObject.h"
#include "folders/FolderInterfaces.h"
#include "platform/base/ComPtr.h"
#include "platform/base/Win32Errors.h"
#include "tests/engine/EngineTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace FolderTest {

using EngineTest::Utf8;
using EngineTest::Wide;

std::optional<std::wstring> ItemText(IVirtualFolder* folder, UInt32 index, PROPID id);
std::optional<UInt64> ItemNumber(IVirtualFolder* folder, UInt32 index, PROPID id);
std::optional<bool> ItemBool(IVirtualFolder* folder, UInt32 index, PROPID id);
UInt32 ItemCount(IVirtualFolder* folder);
// Names of the items in folder order; in flat view each with its prefix.
std::vector<std::string> ItemNames(IVirtualFolder* folder);
// Index of the item whose prefix + name is `relativeName`, or -1.
int FindItem(IVirtualFolder* folder, std::string const& relativeName);
// IFolderLocation's path as UTF-8, or "<none>".
std::string Location(IVirtualFolder* folder);
std::string Kind(IUnknown* folder);

template<typename Interface>
CComPtr<Interface> Query(IUnknown* object)
{
    CComPtr<Interface> result;
    if (object)
        object->QueryInterface(Interface::kInterfaceId, reinterpret_cast<void**>(result.Out()));
    return result;
}

// A progress sink that records the total and the amounts, and answers
// `cancelWith` once SetCompleted has been called `cancelAfter` times.
class CRecordingProgress : public IProgressSink, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IProgressSink)
public:
    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;

    std::vector<UInt64> totals;
    std::vector<std::optional<UInt64>> completed;
    int cancelAfter { -1 };
    HRESULT cancelWith { E_ABORT };
};

// What a copy callback answers to AskWrite.
enum class WriteAnswer {
    Write,     // write to the proposed path
    Skip,      // answer 0
    Rename,    // write to the proposed path with "_renamed" appended
    Overwrite, // delete an existing target first, then write
    Fail,      // return E_FAIL
};

// IFolderCopyCallback recording every call in order.
class CRecordingCopyCallback : public IFolderCopyCallback, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IFolderCopyCallback, IProgressSink)
public:
    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT AskWrite(const wchar_t* sourcePath, Int32 sourceIsFolder, const FILETIME* sourceTime,
                     const UInt64* sourceSize, const wchar_t* proposedPath, BSTR* finalPath, Int32* answer) override;
    HRESULT ReportMessage(const wchar_t* message) override;
    HRESULT SetCurrentFilePath(const wchar_t* path) override;

    WriteAnswer answer { WriteAnswer::Write };
    // SetCompleted answers `cancelWith` once the amount reaches this value.
    std::optional<UInt64> cancelAtBytes;
    HRESULT cancelWith { E_ABORT };
    HRESULT reportAnswer { S_OK };

    std::vector<UInt64> totals;
    std::vector<UInt64> amounts; // SetCompleted values (null calls left out)
    int nullCompletedCalls { 0 };
    std::vector<std::string> asked;    // proposed paths
    std::vector<std::string> messages;
    std::vector<std::string> currentFiles;
};

}
