// The contract between the program and the handler libraries: the interfaces a
// format handler implements, the callbacks the program hands it, and the values
// that travel through them. Header-only; a handler library needs nothing else
// of the program.
//
// Identifiers: 2985CEEC-E3E4-4DA1-0000-0006 00ii 0000 for this group; the password
// sources use 23170F69-40C1-278A-0000-0005 001x 0000. The virtual functions of each
// interface, in order, are its slots after the three IUnknown ones.
#pragma once

#include "engine/contract/Streams.h"
#include "platform/base/Bstr.h"
#include "platform/base/PropVariant.h"

// What a reader does with one item during extraction.
enum class AskMode : Int32 {
    Extract = 0,
    Test = 1,
    Skip = 2,
};

// The outcome of one item, reported by readers and writers.
enum class ItemResult : Int32 {
    Ok = 0,
    UnsupportedMethod = 1,
    DataError = 2,
    CrcError = 3,
};

// How exactly a writer stores item times; the update engine compares times at it.
enum class TimePrecision : UInt32 {
    FileTime = 0,   // full 100-ns FILETIME
    UnixSeconds = 1,
    DosTime = 2,    // MS-DOS date and time (2-second steps)
};

// The whole-archive marker for IArchiveReader::Extract: indices null and this count.
constexpr UInt32 kExtractAllItems = 0xFFFFFFFFu;
// How far into a file a handler looks for the start of its archive.
constexpr UInt64 kMaxStartOffset = 4194304;

struct IOpenProgress : IUnknown {
    KELBRA_INTERFACE(IOpenProgress, MakeSystemInterfaceId(0x06, 0x10))
    virtual HRESULT SetTotal(const UInt64* files, const UInt64* bytes) = 0;
    virtual HRESULT SetCompleted(const UInt64* files, const UInt64* bytes) = 0;
};

// Answered by the open callback: further files of a multi-volume archive.
struct IOpenVolumes : IUnknown {
    KELBRA_INTERFACE(IOpenVolumes, MakeSystemInterfaceId(0x06, 0x30))
    // Properties of the file being opened: 4 name, 6 folder, 7 size, 9 attributes,
    // 10/11/12 times. Unknown ids give VT_EMPTY.
    virtual HRESULT GetVolumeProperty(PROPID id, PROPVARIANT* value) = 0;
    // S_FALSE when no file of that name (beside the first) exists.
    virtual HRESULT GetVolumeStream(const wchar_t* name, ISeekReadStream** stream) = 0;
};

// Optional on a reader: the data of one item as a stream, for opening an archive
// inside it (a packed tar, a split archive).
struct IItemStreamSource : IUnknown {
    KELBRA_INTERFACE(IItemStreamSource, MakeSystemInterfaceId(0x06, 0x40))
    virtual HRESULT GetItemStream(UInt32 index, IReadStream** stream) = 0;
};

// Answered by the open callback: the name of the inner archive being opened.
struct IOpenSubArchiveName : IUnknown {
    KELBRA_INTERFACE(IOpenSubArchiveName, MakeSystemInterfaceId(0x06, 0x50))
    virtual HRESULT SetSubArchiveName(const wchar_t* name) = 0;
};

struct IPasswordSource : IUnknown {
    KELBRA_INTERFACE(IPasswordSource, MakeHandlerPasswordId(0x05, 0x10))
    virtual HRESULT GetPassword(BSTR* password) = 0;
};

struct IPasswordSource2 : IUnknown {
    KELBRA_INTERFACE(IPasswordSource2, MakeHandlerPasswordId(0x05, 0x11))
    // `defined` is 0 when no password is to be used.
    virtual HRESULT GetPassword2(Int32* defined, BSTR* password) = 0;
};

// Given to IArchiveReader::Extract. Per item the reader calls GetStream, then
// PrepareOperation, then writes the data, then SetOperationResult. A null stream
// from GetStream means the item is not written. Answers IPasswordSource by query.
struct IExtractCallback : IUnknown {
    KELBRA_INTERFACE(IExtractCallback, MakeSystemInterfaceId(0x06, 0x20))
    virtual HRESULT SetTotal(UInt64 total) = 0;
    virtual HRESULT SetCompleted(const UInt64* completed) = 0;
    virtual HRESULT GetStream(UInt32 index, IWriteStream** stream, Int32 askMode) = 0;
    virtual HRESULT PrepareOperation(Int32 askMode) = 0;
    virtual HRESULT SetOperationResult(Int32 result) = 0;
};

struct IArchiveReader : IUnknown {
    KELBRA_INTERFACE(IArchiveReader, MakeSystemInterfaceId(0x06, 0x60))
    // S_OK opened, S_FALSE not this format, E_ABORT cancelled, else an error.
    // The callback may also answer IOpenVolumes, IOpenSubArchiveName and
    // IPasswordSource.
    virtual HRESULT Open(ISeekReadStream* stream, const UInt64* maxStartOffset, IOpenProgress* callback) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT GetItemCount(UInt32* count) = 0;
    // A property the item does not have gives S_OK with VT_EMPTY.
    virtual HRESULT GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value) = 0;
    // Indices ascending; null with kExtractAllItems means every item. testMode
    // non-zero: items are checked, nothing is written.
    virtual HRESULT Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback) = 0;
    // Archive-wide properties (for example 28 comment, 22 method).
    virtual HRESULT GetArchiveProperty(PROPID id, PROPVARIANT* value) = 0;
};

// Given to IOnePassReader::ExtractOnePass: chooses each item as the reader
// reaches it.
struct IItemSelection : IUnknown {
    KELBRA_INTERFACE(IItemSelection, MakeSystemInterfaceId(0x06, 0x64))
    // The item's properties can be read; `selected` gets non-zero for an item
    // to extract (or test). A failure ends the extraction.
    virtual HRESULT SelectItem(UInt32 index, Int32* selected) = 0;
};

// Optional on a reader whose every reading of the archive is costly (a tar
// inside a compressed stream, which is decoded again for each pass): the
// archive is listed and extracted in one pass over it.
struct IOnePassReader : IUnknown {
    KELBRA_INTERFACE(IOnePassReader, MakeSystemInterfaceId(0x06, 0x62))
    // Opens like IArchiveReader::Open but reads only as far as the first item;
    // the item list grows as ExtractOnePass reads on. Until then GetItemCount
    // and the item properties cover the items read so far.
    virtual HRESULT OpenForOnePass(ISeekReadStream* stream, IOpenProgress* callback) = 0;
    // Reads the archive on to its end, once: each item is offered to
    // `selection` and, when selected, extracted (or tested) as by Extract. The
    // total is not known beforehand: SetTotal is not called; SetCompleted
    // counts the sizes of the items done.
    virtual HRESULT ExtractOnePass(IItemSelection* selection, Int32 testMode, IExtractCallback* callback) = 0;
};

// Given to IArchiveWriter::UpdateItems. Answers IPasswordSource2 by query.
struct IUpdateCallback : IUnknown {
    KELBRA_INTERFACE(IUpdateCallback, MakeSystemInterfaceId(0x06, 0x82))
    virtual HRESULT SetTotal(UInt64 total) = 0;
    virtual HRESULT SetCompleted(const UInt64* completed) = 0;
    // newData: the item's data comes from GetStream; newProperties: its properties
    // come from GetProperty; indexInArchive: the old item, or 0xFFFFFFFF for none.
    // Any of the outputs may be null.
    virtual HRESULT GetUpdateItemInfo(UInt32 index, Int32* newData, Int32* newProperties, UInt32* indexInArchive) = 0;
    virtual HRESULT GetProperty(UInt32 index, PROPID id, PROPVARIANT* value) = 0;
    // S_FALSE: skip this item. A folder gives S_OK and no stream.
    virtual HRESULT GetStream(UInt32 index, IReadStream** stream) = 0;
    virtual HRESULT SetOperationResult(Int32 result) = 0;
    // S_FALSE when the archive is not split into volumes.
    virtual HRESULT GetVolumeSize(UInt32 index, UInt64* size) = 0;
    virtual HRESULT GetVolumeStream(UInt32 index, IWriteStream** stream) = 0;
    virtual HRESULT Reserved() = 0;  // answers E_NOTIMPL
};

// Queried from a reader (updating an existing archive) or created afresh.
struct IArchiveWriter : IUnknown {
    KELBRA_INTERFACE(IArchiveWriter, MakeSystemInterfaceId(0x06, 0xA0))
    // The output may also answer ISeekWriteStream.
    virtual HRESULT UpdateItems(IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback) = 0;
    virtual HRESULT GetTimePrecision(UInt32* precision) = 0;
};

// Optional on readers and writers: method and format settings ("x", "m", "em", ...).
// A name the handler does not know, or a value it cannot honour, is refused with
// E_INVALIDARG.
struct IPropertySetter : IUnknown {
    KELBRA_INTERFACE(IPropertySetter, MakeSystemInterfaceId(0x06, 0x03))
    virtual HRESULT SetProperties(const wchar_t* const* names, const PROPVARIANT* values, UInt32 count) = 0;
};
