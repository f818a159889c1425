// Choosing a handler for an archive file and opening one or two levels.
#include "engine/ArchiveOpen.h"

#include "core/PropValue.h"
#include "engine/CallbackGuard.h"
#include "engine/HandlerModule.h"
#include "engine/InFileStream.h"
#include "engine/Wildcard.h"
#include "engine/contract/ItemProperty.h"
#include "platform/system/DevicePath.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

CWideString ExtensionOf(CWideString const& fileName)
{
    int const dot = fileName.ReverseFind(L'.');
    return dot < 0 ? CWideString() : fileName.Mid(dot + 1);
}

bool ListsExtension(CFormatInfo const& format, CWideString const& extension)
{
    for (CFormatExtension const& item : format.m_extensions) {
        if (item.m_extension.CompareNoCase(extension) == 0)
            return true;
    }
    return false;
}

bool AnyFormatListsExtension(CObjectList<CFormatInfo> const& formats, CWideString const& fileName)
{
    CWideString const extension = ExtensionOf(fileName);
    if (extension.IsEmpty())
        return false;
    for (CFormatInfo const& format : formats) {
        if (ListsExtension(format, extension))
            return true;
    }
    return false;
}

// Lowest position at which `signature` occurs in `head`, or -1.
Int64 FirstOccurrence(UInt8 const* head, UInt32 headSize, CRecordList<UInt8> const& signature)
{
    auto const length = static_cast<UInt32>(signature.Count());
    if (length == 0 || length > headSize)
        return -1;
    UInt8 const first = signature[0];
    for (UInt32 at = 0; at + length <= headSize;) {
        auto const* found = static_cast<UInt8 const*>(std::memchr(head + at, first, headSize - length + 1 - at));
        if (found == nullptr)
            return -1;
        at = static_cast<UInt32>(found - head);
        if (std::memcmp(head + at, signature.begin(), length) == 0)
            return at;
        ++at;
    }
    return -1;
}

// The name of the extension the file name ends with, else the first one.
CFormatExtension const* MatchingExtension(CFormatInfo const& format, CWideString const& fileName)
{
    for (CFormatExtension const& item : format.m_extensions) {
        CWideString const ending = CWideString(L".") + item.m_extension;
        if (fileName.Length() > ending.Length()
            && fileName.Right(ending.Length()).CompareNoCase(ending) == 0)
            return &item;
    }
    return format.m_extensions.IsEmpty() ? nullptr : &format.m_extensions[0];
}

// Loads the candidate's library and makes a reader; false when either fails
// (the candidate is skipped).
HRESULT CreateReader(CFormatInfo const& format, CHandlerModule& module, CComPtr<IArchiveReader>& reader)
{
    if (!module.Load(format.m_libraryPath))
        return S_FALSE;
    InstanstiateFunction const instantiate = module.Instantiate();
    if (instantiate == nullptr)
        return S_FALSE;
    void* object = nullptr;
    HRESULT const result = instantiate(&format.m_classId, &IArchiveReader::kInterfaceId, &object);
    if (result != S_OK)
        return S_FALSE;
    if (object == nullptr)
        return E_FAIL;
    reader.Attach(static_cast<IArchiveReader*>(object));
    return S_OK;
}

// The name of the inner archive of a one-item archive whose item has no name:
// the default item name without a numeric extension (".001"), and ".7z"
// appended for a 7z set.
CWideString InnerNameFromDefault(CWideString name, CWideString const& formatName)
{
    int const dot = name.ReverseFind(L'.');
    if (dot >= 0 && dot + 1 < name.Length()) {
        bool digitsOnly = true;
        for (int i = dot + 1; i < name.Length(); ++i)
            digitsOnly = digitsOnly && name[i] >= L'0' && name[i] <= L'9';
        if (digitsOnly)
            name = name.Left(dot);
    }
    if (formatName.CompareNoCase(L"7z") == 0
        && (name.Length() < 3 || name.Right(3).CompareNoCase(L".7z") != 0))
        name += L".7z";
    return name;
}

}

CRecordList<int> OrderFormatCandidates(CObjectList<CFormatInfo> const& formats, CWideString const& fileName,
                                       UInt8 const* head, UInt32 headSize)
{
    CWideString const extension = ExtensionOf(fileName);
    CRecordList<int> order;
    if (AnyFormatListsExtension(formats, fileName)) {
        // The formats that claim the extension, and only those: a file named
        // like one format is not opened as another.
        for (int i = 0; i < formats.Count(); ++i) {
            if (ListsExtension(formats[i], extension))
                order.Insert(0, i); // the last matching format ends up first
        }
        return order;
    }
    for (int i = 0; i < formats.Count(); ++i)
        order.Add(i);
    if (head == nullptr)
        return order;

    // Formats whose signature occurs in the head move to the front, the one
    // found at the lowest position first.
    struct CFound {
        int index;
        Int64 position;
    };
    std::vector<CFound> found;
    for (int i = 0; i < order.Count(); ++i) {
        Int64 const position = FirstOccurrence(head, headSize, formats[order[i]].m_startSignature);
        if (position >= 0)
            found.push_back({ order[i], position });
    }
    // At the same position the later format of the list goes first.
    std::sort(found.begin(), found.end(), [](CFound a, CFound b) {
        return a.position < b.position || (a.position == b.position && a.index > b.index);
    });
    CRecordList<int> result;
    for (CFound const& item : found)
        result.Add(item.index);
    for (int index : order) {
        if (std::none_of(found.begin(), found.end(), [&](CFound item) { return item.index == index; }))
            result.Add(index);
    }
    return result;
}

HRESULT OpenWithFormatChoice(ISeekReadStream* stream, CWideString const& fileName,
                             CObjectList<CFormatInfo> const& formats, CEngineOpenCallback* callback,
                             COpenedFormat& opened, FormatChoice choice, bool onePass)
{
    CRecordList<int> order;
    if (choice == FormatChoice::ByExtension && AnyFormatListsExtension(formats, fileName)) {
        order = OrderFormatCandidates(formats, fileName, nullptr, 0);
    } else {
        std::vector<UInt8> head(kSignatureSearchSize);
        RINOK(stream->Seek(0, STREAM_SEEK_SET, nullptr));
        UInt32 headSize = 0;
        RINOK(ReadStreamFully(stream, head.data(), kSignatureSearchSize, &headSize));
        order = OrderFormatCandidates(formats, CWideString(), head.data(), headSize);
    }

    HRESULT lastError = S_OK;
    for (int index : order) {
        CFormatInfo const& format = formats[index];
        RINOK(stream->Seek(0, STREAM_SEEK_SET, nullptr));
        CHandlerModule module;
        CComPtr<IArchiveReader> reader;
        HRESULT const created = CreateReader(format, module, reader);
        if (created == S_FALSE)
            continue;
        RINOK(created);
        UInt64 const maxStartOffset = kMaxStartOffset;
        CComPtr<IOnePassReader> onePassReader;
        if (onePass && (reader.QueryInterface(onePassReader) != S_OK || !onePassReader))
            onePassReader.Release();
        bool const openedForOnePass = onePassReader != nullptr;
        HRESULT const result = openedForOnePass ? onePassReader->OpenForOnePass(stream, callback)
                                                : reader->Open(stream, &maxStartOffset, callback);
        onePassReader.Release();
        if (result == S_OK) {
            opened.m_reader = reader;
            opened.m_onePass = openedForOnePass;
            opened.m_library = module.Detach();
            opened.m_format = format;
            CFormatExtension const* ending = MatchingExtension(format, fileName);
            opened.m_defaultItemName = ending ? MakeDefaultItemName(fileName, *ending)
                                              : MakeDefaultItemName(fileName, CFormatExtension());
            return S_OK;
        }
        // The reader goes before its library (the module object's destructor).
        reader.Release();
        if (result == E_ABORT)
            return E_ABORT;
        if (result != S_FALSE)
            lastError = result;
    }
    return lastError != S_OK ? lastError : S_FALSE;
}

HRESULT OpenArchiveFile(CWideString const& path, CArchiveLink& link, IOpenUI* ui, OpenPurpose purpose)
{
    link.Release();
    CComPtr<CEngineOpenCallback> callback(new CEngineOpenCallback(ui));
    int const nameStart = static_cast<int>(DevicePathNameStart(path.View()));
    CWideString const folderPrefix = path.Left(nameStart);
    CWideString const fileName = path.Mid(nameStart);
    CFileFindInfo info;
    if (!FindFile(path, info))
        return LastErrorResult();
    callback->SetArchiveFile(folderPrefix, info);

    CComPtr<CInFileStream> file(new CInFileStream);
    RINOK(file->Open(path));
    CObjectList<CFormatInfo> formats;
    LoadFormatList(formats);

    COpenedFormat outer;
    RINOK(OpenWithFormatChoice(file, fileName, formats, callback, outer));
    link.m_outerReader = outer.m_reader;
    link.m_outerLibrary = outer.m_library;
    link.m_outerFormat = outer.m_format;
    link.m_outerDefaultItemName = outer.m_defaultItemName;
    outer.m_reader.Release();

    // The volumes the handler still holds make up the archive with the file.
    link.m_volumePaths.Add(path);
    for (CWideString const& name : callback->OpenVolumeNames())
        link.m_volumePaths.Add(folderPrefix + name);

    // A second level inside the outer archive's single item.
    CComPtr<IItemStreamSource> source;
    if (link.m_outerReader.QueryInterface(source) != S_OK || !source)
        return S_OK;
    UInt32 itemCount = 0;
    RINOK(link.m_outerReader->GetItemCount(&itemCount));
    if (itemCount == 0)
        return S_OK;
    CComPtr<IReadStream> itemStream;
    if (source->GetItemStream(0, itemStream.Out()) != S_OK || !itemStream)
        return S_OK;
    CComPtr<ISeekReadStream> seekable;
    if (itemStream.QueryInterface(seekable) != S_OK || !seekable)
        return S_OK;

    CPropValue itemPath;
    RINOK(link.m_outerReader->GetItemProperty(0, kpidPath, &itemPath));
    CWideString innerName;
    if (itemPath.vt == VT_BSTR && itemPath.bstrVal != nullptr && itemPath.bstrVal[0] != 0) {
        CWideString const stored(itemPath.bstrVal);
        innerName = stored.Mid(static_cast<int>(DevicePathNameStart(stored.View())));
    } else {
        innerName = InnerNameFromDefault(link.m_outerDefaultItemName, link.m_outerFormat.m_name);
    }
    RINOK(callback->SetSubArchiveName(innerName.Ptr()));

    // The stored name may be anything (a .tgz whose header names it
    // "backup.tgz"): when the formats of its extension all decline the
    // stream, its signature decides, for the inner level only.
    // A stream that cannot tell its size is a decoder, which each further
    // reading decodes again: an extraction then reads it only once.
    CComPtr<IStreamSize> sizer;
    bool const onePass = purpose == OpenPurpose::OnePassExtraction
        && (seekable.QueryInterface(sizer) != S_OK || !sizer);
    COpenedFormat inner;
    HRESULT innerResult = OpenWithFormatChoice(seekable, innerName, formats, callback, inner,
                                               FormatChoice::ByExtension, onePass);
    if (innerResult != S_OK && innerResult != E_ABORT && AnyFormatListsExtension(formats, innerName))
        innerResult = OpenWithFormatChoice(seekable, innerName, formats, callback, inner, FormatChoice::BySignature,
                                           onePass);
    if (innerResult == S_OK) {
        link.m_innerOnePass = inner.m_onePass;
        link.m_innerReader = inner.m_reader;
        link.m_innerLibrary = inner.m_library;
        link.m_innerFormat = inner.m_format;
        link.m_innerDefaultItemName = inner.m_defaultItemName;
        link.m_innerStream = seekable;
    }
    return S_OK;
}
