// Folder test helpers: property readers and recording callbacks.
#include "tests/folders/FolderTestSupport.h"

#include "core/PropValue.h"
#include "engine/FileSystemHelpers.h"
#include "engine/FileFind.h"

namespace FolderTest {

// Text is returned only when the folder answers S_OK with a string. Any other result or type gives
// nullopt. A null string gives an empty one, so callers can tell "no text" from "empty text".
std::optional<std::wstring> ItemText(IVirtualFolder* folder, UInt32 index, PROPID id)
{
    CPropValue value;
    if (folder->GetItemProperty(index, id, &value) != S_OK || value.vt != VT_BSTR)
        return std::nullopt;
    return std::wstring(value.bstrVal ? value.bstrVal : L"");
}

// Both 64-bit and 32-bit unsigned values are accepted, the latter widened, so a test does not
// depend on the width a folder chose. Other types give nullopt.
std::optional<UInt64> ItemNumber(IVirtualFolder* folder, UInt32 index, PROPID id)
{
    CPropValue value;
    if (folder->GetItemProperty(index, id, &value) != S_OK)
        return std::nullopt;
    if (value.vt == VT_UI8)
        return value.uhVal;
    if (value.vt == VT_UI4)
        return value.ulVal;
    return std::nullopt;
}

std::optional<bool> ItemBool(IVirtualFolder* folder, UInt32 index, PROPID id)
{
    CPropValue value;
    if (folder->GetItemProperty(index, id, &value) != S_OK || value.vt != VT_BOOL)
        return std::nullopt;
    // Any value other than VARIANT_FALSE counts as true.
    return value.boolVal != VARIANT_FALSE;
}

UInt32 ItemCount(IVirtualFolder* folder)
{
    UInt32 count = 0;
    // A failing call is recorded as a test failure and leaves the count at 0, so loops over the
    // result do nothing.
    EXPECT_EQ(folder->GetItemCount(&count), S_OK);
    return count;
}

std::vector<std::string> ItemNames(IVirtualFolder* folder)
{
    std::vector<std::string> names;
    UInt32 const count = ItemCount(folder);
    for (UInt32 i = 0; i < count; ++i) {
        // A missing prefix counts as empty and a missing name as "?". Prefix "p" and name "a" give
        // "pa".
        std::wstring name = ItemText(folder, i, kpidPathPrefix).value_or(L"");
        name += ItemText(folder, i, kpidName).value_or(L"?");
        names.push_back(Utf8(CWideString(name.c_str())));
    }
    return names;
}

int FindItem(IVirtualFolder* folder, std::string const& relativeName)
{
    // All names are listed again on each call, so the index matches the folder's current order.
    // The first match wins.
    auto const names = ItemNames(folder);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == relativeName)
            return static_cast<int>(i);
    }
    return -1;
}

std::string Location(IVirtualFolder* folder)
{
    auto location = Query<IFolderLocation>(folder);
    CBstr path;
    if (!location || location->GetLocation(path.Out()) != S_OK)
        return "<none>";
    return Utf8(CWideString(path.Get() ? path.Get() : L""));
}

// A missing interface, a failed call and a null text all give an empty string.
std::string Kind(IUnknown* folder)
{
    auto kind = Query<IFolderKind>(folder);
    CBstr text;
    if (!kind || kind->GetKindId(text.Out()) != S_OK)
        return "";
    return Utf8(CWideString(text.Get() ? text.Get() : L""));
}

HRESULT CRecordingProgress::SetTotal(UInt64 total)
{
    totals.push_back(total);
    return S_OK;
}

// Every call is recorded, null values included. cancelWith is answered once the number of calls
// exceeds cancelAfter: with cancelAfter 2, calls one and two get S_OK and call three onward gets
// cancelWith. A negative cancelAfter never cancels.
HRESULT CRecordingProgress::SetCompleted(const UInt64* value)
{
    completed.push_back(value ? std::optional<UInt64>(*value) : std::nullopt);
    if (cancelAfter >= 0 && static_cast<int>(completed.size()) > cancelAfter)
        return cancelWith;
    return S_OK;
}

HRESULT CRecordingCopyCallback::SetTotal(UInt64 total)
{
    totals.push_back(total);
    return S_OK;
}

HRESULT CRecordingCopyCallback::SetCompleted(const UInt64* completed)
{
    // Null calls are only counted. A non-null amount is stored and compared with cancelAtBytes.
    if (!completed) {
        ++nullCompletedCalls;
        return S_OK;
    }
    amounts.push_back(*completed);
    if (cancelAtBytes && *completed >= *cancelAtBytes)
        return cancelWith;
    return S_OK;
}

// The proposed path is recorded before the answer is chosen, even for Fail. *result is cleared
// first, so Fail and Skip leave the answer 0. Only Write, Rename and Overwrite set a final path
// and answer 1.
HRESULT CRecordingCopyCallback::AskWrite(const wchar_t*, Int32, const FILETIME*, const UInt64*,
                                         const wchar_t* proposedPath, BSTR* finalPath, Int32* result)
{
    CWideString const proposed(proposedPath);
    asked.push_back(Utf8(proposed));
    *result = 0;
    CWideString target = proposed;
    switch (answer) {
    case WriteAnswer::Fail:
        return E_FAIL;
    case WriteAnswer::Skip:
        return S_OK;
    case WriteAnswer::Rename:
        target += L"_renamed";
        break;
    case WriteAnswer::Overwrite:
        // Overwrite removes an existing target here, so the folder's write finds nothing in its
        // way.
        if (FileExists(proposed))
            DeleteFileAlways(proposed);
        break;
    case WriteAnswer::Write:
        break;
    }
    *finalPath = SysAllocString(target.Ptr());
    *result = 1;
    return S_OK;
}

HRESULT CRecordingCopyCallback::ReportMessage(const wchar_t* message)
{
    messages.push_back(Utf8(CWideString(message)));
    // The return value is reportAnswer, so a test chooses what the folder gets back from each
    // message.
    return reportAnswer;
}

HRESULT CRecordingCopyCallback::SetCurrentFilePath(const wchar_t* path)
{
    currentFiles.push_back(Utf8(CWideString(path)));
    return S_OK;
}

}
