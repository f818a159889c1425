// Reading names from a named mapping.
#include "engine/SharedNameList.h"

#include "engine/ArchiveCommandLineException.h"
#include "platform/system/FileMapping.h"

namespace {

// Owns the mapping handle and its view for the length of the read, so that an
// error raised half-way still unmaps and closes.
class CMappedNames {
public:
    // Either handle may still be null when an earlier step threw, so each one is released only
    // when it is set.
    ~CMappedNames()
    {
        if (m_view != nullptr)
            UnmapViewOfFile(m_view);
        if (m_mapping != nullptr)
            CloseHandle(m_mapping);
    }

    HANDLE m_mapping { nullptr };
    void* m_view { nullptr };
};

UInt64 ParseSize(CWideString const& text)
{
    if (text.IsEmpty())
        throw CArchiveCommandLineException(CommandLineMessage::kIncorrectCommandLine);
    UInt64 value = 0;
    for (wchar_t const c : text) {
        // The bound check before multiplying keeps value * 10 + 9 within 64 bits. A digit beyond
        // that bound, or any character that is not a digit, makes the value malformed.
        if (c < L'0' || c > L'9' || value > (~UInt64(0) - 9) / 10)
            throw CArchiveCommandLineException(CommandLineMessage::kIncorrectCommandLine);
        value = value * 10 + static_cast<UInt64>(c - L'0');
    }
    return value;
}

bool IsHighSurrogate(UInt16 c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(UInt16 c) { return c >= 0xDC00 && c <= 0xDFFF; }

void ReadNames(UInt16 const* chars, UInt64 count, CWideStringList& names)
{
    // The first character must be 0, and an empty mapping is rejected as well.
    if (count == 0 || chars[0] != 0)
        throw CArchiveCommandLineException(CommandLineMessage::kIncorrectMappingData);
    CWideString name;
    for (UInt64 i = 1; i < count; ++i) {
        UInt16 const c = chars[i];
        if (c == 0) {
            // Runs of zeros (padding after the last name) hold no names.
            if (!name.IsEmpty())
                names.Add(name);
            name.Empty();
        } else if (IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(chars[i + 1])) {
            // A high surrogate followed by a low one becomes one code point, so D83D DE00 gives
            // 0x1F600; a surrogate without its partner is kept as it is.
            name += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00));
            ++i;
        } else {
            name += static_cast<wchar_t>(c);
        }
    }
    // Characters left after the last 0 mean the size cut off the final name, which counts as a
    // data error.
    if (!name.IsEmpty())
        throw CArchiveCommandLineException(CommandLineMessage::kMappingDataError);
}

}

void ReadSharedNameList(CWideString const& value, CWideStringList& names)
{
    // The mapping name ends at the first colon and the size at the second; the event name is
    // everything after that and may itself contain colons.
    int const firstColon = value.Find(L':');
    int const secondColon = firstColon < 0 ? -1 : value.Find(L':', firstColon + 1);
    if (secondColon < 0)
        throw CArchiveCommandLineException(CommandLineMessage::kIncorrectCommandLine);
    CWideString const mappingName = value.Left(firstColon);
    UInt64 const size = ParseSize(value.Mid(firstColon + 1, secondColon - firstColon - 1));
    CWideString const eventName = value.Mid(secondColon + 1);

    {
        CMappedNames mapped;
        // With INVALID_HANDLE_VALUE and a name, CreateFileMapping opens the other process's
        // existing mapping of that name or makes a new one backed by the paging file. The size is
        // passed as high and low 32-bit halves.
        mapped.m_mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                             static_cast<DWORD>(size >> 32), static_cast<DWORD>(size),
                                             mappingName.Ptr());
        if (mapped.m_mapping == nullptr)
            throw CArchiveCommandLineException(CommandLineMessage::kCannotOpenMapping);
        mapped.m_view = MapViewOfFile(mapped.m_mapping, FILE_MAP_READ, 0, 0, static_cast<std::size_t>(size));
        if (mapped.m_view == nullptr)
            throw CArchiveCommandLineException(CommandLineMessage::kMapViewError);
        // Characters are two bytes each, so an odd byte size drops its last byte.
        ReadNames(static_cast<UInt16 const*>(mapped.m_view), size / 2, names);
    }

    // The inner block has already unmapped and closed the mapping, so the writer is signalled only
    // after the engine has let go of it. A missing event is not an error, and the names are kept
    // either way.
    HANDLE const event = OpenEvent(EVENT_MODIFY_STATE, FALSE, eventName.Ptr());
    if (event != nullptr) {
        SetEvent(event);
        CloseHandle(event);
    }
}
