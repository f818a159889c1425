// Writing a new zip archive from an update list.
#include "handlers/formats/zip/ZipUpdater.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/formats/zip/ZipEncryptor.h"
#include "handlers/formats/zip/ZipNames.h"
#include "handlers/formats/zip/ZipStoredCopy.h"
#include "handlers/kit/Utf8Text.h"
#include "handlers/formats/zip/ZipTime.h"
#include "handlers/formats/zip/ZipWorkerPool.h"
#include "handlers/kit/Crc32.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/StreamUtils.h"
#include "platform/base/Win32Errors.h"

#include <chrono>

using namespace Zip;

namespace {

// New items up to this size are read whole and compressed on a worker.
constexpr std::size_t kInMemoryItemLimit = 16u << 20;
// Input plus output bytes of the items being compressed or waiting to be written.
constexpr UInt64 kInFlightBudget = 64u << 20;
// The ring is created with kInFlightBudget bytes. A region for the largest in-memory item takes
// 2·kInMemoryItemLimit + 1 bytes, so this guarantees such a region fits an empty ring.
static_assert(kInFlightBudget > 2 * kInMemoryItemLimit + 1);
// Copy and streaming block size.
constexpr std::size_t kChunkSize = 1u << 20;
// A streamed item of at least this declared size (or of unknown size) gets a
// Zip64 field in its local header: its sizes may not fit 32 bits, even after
// the small growth that incompressible data sees.
constexpr UInt64 kZip64StreamThreshold = 0xF0000000u;
// A size reported as all ones is treated as unknown, like no size at all.
constexpr UInt64 kUnknownSize = ~UInt64(0);
// MS-DOS attribute bits kept in the low byte: read-only, hidden, system,
// folder, archive.
constexpr UInt32 kDosAttributeMask = 0x37;

// Store and any other method get the default version.
UInt16 VersionNeededFor(UInt16 method)
{
    switch (method) {
    case kMethodDeflate:
        return kVersionDeflate;
    case kMethodDeflate64:
        return kVersionDeflate64;
    case kMethodBZip2:
        return kVersionBZip2;
    default:
        return kVersionDefault;
    }
}

// These are the strength codes of the AES extra field. Any value but AES-128 or AES-192 gives 3;
// only AES settings reach this.
UInt8 AesStrength(ZipEncryption encryption)
{
    switch (encryption) {
    case ZipEncryption::Aes128:
        return 1;
    case ZipEncryption::Aes192:
        return 2;
    default:
        return 3;
    }
}

FILETIME Now()
{
    auto const since = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds since the Unix epoch become 100 ns ticks, then are shifted to the FILETIME
    // epoch.
    UInt64 const ticks = UInt64(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
    return UInt64ToFileTime(kFileTimeUnixEpoch + ticks);
}

std::optional<FILETIME> TimeOf(PROPVARIANT const& value)
{
    // Times given in any other variant type count as absent.
    if (value.vt == VT_FILETIME)
        return value.filetime;
    return std::nullopt;
}

// Bits 1 and 2 of the flags tell a reader how hard Deflate tried.
UInt16 DeflateLevelFlags(UInt32 level)
{
    // Levels 8 and 9 give the maximum flag and level 2 the fast flag. Levels 0 and 1 give both
    // bits, and 3 to 7 give none.
    if (level >= 8)
        return kFlagDeflateMaximum;
    if (level == 2)
        return kFlagDeflateFast;
    if (level <= 1)
        return kFlagDeflateMaximum | kFlagDeflateFast;
    return 0;
}

}

struct CZipUpdater::CJob {
    CZipWriteEntry entry;
    // The input and the room for its compressed form, in the ring; when the
    // input is not there (it outgrew its declared size), it is in `data`.
    std::span<const UInt8> input;
    // Room is the back half of the region: a region of 2·n + 1 bytes gives n + 1 input bytes and n
    // bytes of room.
    std::span<UInt8> room;
    bool inRing { false };
    CZipBuffer data;
    std::span<const UInt8> stored; // what the archive gets: in the ring or in `data`
    std::string password;
    bool encrypt { false };
    HRESULT result { S_OK };
    // Bytes counted against kInFlightBudget while the job is pending; 0 for items held in the
    // ring.
    UInt64 cost { 0 };
    // Set by whoever compresses the item: a worker, or the calling thread when
    // it would otherwise only wait. Shared with the worker's task, which may
    // run after the item is gone.
    std::shared_ptr<std::atomic<bool>> claimed;
    bool encodedHere { false }; // by the calling thread
    // Valid only for jobs submitted to the pool.
    std::future<void> done;
};

CZipUpdater::CZipUpdater(CZipArchive const* archive, CZipInput* input, CZipSettings const& settings, IUpdateCallback* callback)
    : m_archive(archive)
    , m_input(input)
    , m_settings(settings)
    , m_callback(callback)
{
    m_params.method = settings.Method();
    m_params.level = settings.Level();
    m_params.wordSize = settings.WordSize();
    // Example: d=900000 with BZip2 gives block size 9. Without a dictionary, level 5 and up gives
    // 9, 3 and 4 give 5, and lower levels give 1.
    if (auto const dictionary = settings.Dictionary(); dictionary && m_params.method == kMethodBZip2)
        m_params.bzipBlockSize = static_cast<UInt32>(*dictionary / 100000);
    else
        m_params.bzipBlockSize = m_params.level >= 5 ? 9 : m_params.level >= 3 ? 5 : 1;
}

CZipUpdater::~CZipUpdater()
{
    // Pool tasks hold raw pointers to jobs and to this updater, so none may still run once it is
    // destroyed.
    WaitForWorkers();
}

void CZipUpdater::WaitForWorkers()
{
    // Only jobs still queued are waited for. A job is waited for before WriteFront releases it.
    for (auto& job : m_pending) {
        if (job->done.valid())
            job->done.wait();
    }
}

HRESULT CZipUpdater::AddProgress(UInt64 bytes)
{
    m_completed += bytes;
    // Progress is reported once per 4 MiB of newly completed bytes. Run reports the final total
    // itself.
    if (m_completed - m_reportedAt < kChunkSize * 4)
        return S_OK;
    m_reportedAt = m_completed;
    return m_callback->SetCompleted(&m_completed);
}

HRESULT CZipUpdater::Plan(UInt32 itemCount, std::vector<CPlanItem>& plan, UInt64& total)
{
    // Without an open archive the size is 0, so any item asking for old data is refused.
    auto const archiveSize = m_archive ? m_archive->Items().size() : 0;
    plan.resize(itemCount);
    total = 0;
    for (UInt32 i = 0; i < itemCount; ++i) {
        Int32 newData = 0;
        Int32 newProperties = 0;
        UInt32 archiveIndex = 0xFFFFFFFF;
        RINOK(m_callback->GetUpdateItemInfo(i, &newData, &newProperties, &archiveIndex));
        CPlanItem& item = plan[i];
        if (newData) {
            item.kind = Kind::New;
            PROPVARIANT value {};
            RINOK(m_callback->GetProperty(i, kpidSize, &value));
            auto const size = PropGetNumber(value);
            VariantClear(&value);
            // An unknown size leaves item.size empty and adds nothing to the total.
            if (size && *size != kUnknownSize) {
                item.size = *size;
                total += *size;
            }
            continue;
        }
        if (archiveIndex >= archiveSize)
            return E_INVALIDARG; // old data of an item the open archive does not have
        item.kind = newProperties ? Kind::Rename : Kind::Copy;
        item.archiveIndex = archiveIndex;
        // Copied and renamed items count their packed size, which is about what gets copied.
        total += m_archive->Items()[archiveIndex].packSize;
    }
    return S_OK;
}

HRESULT CZipUpdater::ReadProperties(UInt32 index, CNewItem& item, bool& anti)
{
    PROPVARIANT value {};
    auto get = [&](PROPID id) {
        VariantClear(&value);
        return m_callback->GetProperty(index, id, &value);
    };
    RINOK(get(kpidIsAnti));
    // Only a boolean that is both present and true marks the item as anti.
    anti = PropGetBool(value).value_or(false) && value.vt != VT_EMPTY;
    RINOK(get(kpidPath));
    item.path = PropGetString(value).value_or(std::wstring());
    RINOK(get(kpidIsFolder));
    item.isFolder = value.vt != VT_EMPTY && PropGetBool(value).value_or(false);
    RINOK(get(kpidAttributes));
    if (auto const attributes = PropGetNumber(value))
        item.attributes = static_cast<UInt32>(*attributes);
    // The three time properties have consecutive ids starting at creation time. The third one,
    // times[2], is the modification time used for the DOS field.
    for (int slot = 0; slot < 3; ++slot) {
        RINOK(get(static_cast<PROPID>(kpidCreationTime + slot)));
        item.times[slot] = TimeOf(value);
    }
    VariantClear(&value);
    // The folder attribute bit makes an item a folder even when kpidIsFolder said otherwise.
    if (item.attributes && (*item.attributes & kAttributeFolder))
        item.isFolder = true;
    // Every item that will be written needs a path; anti items are dropped later anyway.
    if (!anti && item.path.empty())
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CZipUpdater::EnsurePassword()
{
    // Asked once per run, and every new item shares the answer. Without IPasswordSource2, or with
    // an empty password, nothing is encrypted.
    if (m_passwordAsked)
        return S_OK;
    m_passwordAsked = true;
    CComPtr<IPasswordSource2> source;
    if (m_callback->QueryInterface(IPasswordSource2::kInterfaceId, reinterpret_cast<void**>(source.Out())) != S_OK || !source)
        return S_OK;
    Int32 defined = 0;
    CBstr password;
    RINOK(source->GetPassword2(&defined, password.Out()));
    if (defined && password.Length() > 0)
        m_password = std::wstring(password.Get(), password.Length());
    return S_OK;
}

std::string CZipUpdater::PasswordFor(CZipWriteEntry const& entry) const
{
    // AES takes UTF-8. ZipCrypto takes the bytes of the name's encoding: UTF-8
    // for names flagged so, else the code page when it can express the password.
    if (m_settings.Encryption() == ZipEncryption::ZipCrypto && !(entry.flags & kFlagUtf8)) {
        // If the code page cannot express the password, UTF-8 is used even for ZipCrypto.
        if (auto bytes = PasswordToCodePage(*m_password, m_settings.CodePage()))
            return *bytes;
    }
    return WideToUtf8(*m_password);
}

CZipWriteEntry CZipUpdater::MakeEntry(CNewItem const& item) const
{
    CZipWriteEntry entry;
    CEncodedName const name = EncodeItemName(item.path, item.isFolder);
    entry.name = name.bytes;
    if (name.utf8)
        entry.flags |= kFlagUtf8;
    // Attributes: the POSIX mode in the high half makes the item a Unix one,
    // so that unzip restores its permissions; otherwise MS-DOS attributes.
    UInt32 const attributes = item.attributes.value_or(0);
    UInt32 dos = attributes & kDosAttributeMask;
    if (item.isFolder)
        dos |= kAttributeFolder;
    // Example: attributes 0x81A40020 give mode 0x81A4 (a regular file, rw-r--r--) and DOS bits
    // 0x20. The entry is then made a Unix one.
    UInt32 mode = attributes >> 16;
    UInt8 host = kHostDos;
    if (mode) {
        host = kHostUnix;
        // A mode without type bits gets the file or folder type, matching isFolder.
        if ((mode & kPosixTypeMask) == 0)
            mode |= item.isFolder ? kPosixTypeFolder : kPosixTypeFile;
    }
    entry.externalAttributes = (mode << 16) | dos;
    entry.versionMadeBy = static_cast<UInt16>((host << 8) | kVersionMadeBy);
    // Folders need a higher version than files. Encoding may raise the version further for files.
    entry.versionNeeded = item.isFolder ? kVersionDeflate : kVersionDefault;

    CItemTimes times = item.times;
    // A missing modification time becomes the current time. It is then used for the DOS field and
    // both extra fields.
    if (!times[2])
        times[2] = Now();
    entry.dosTime = FileTimeToDosTime(*times[2]);
    // The central directory, which readers list from, holds the full FILETIMEs;
    // the local header the Unix seconds that Info-ZIP's unzip restores from.
    AppendNtfsTimes(entry.centralExtra, times);
    AppendUnixWriteTime(entry.localExtra, *times[2]);
    return entry;
}

HRESULT CZipUpdater::CopyStored(UInt64 position, UInt64 size)
{
    // Copied bytes feed the same throttled progress as new data.
    return CopyStoredBytes(*m_input, m_output, position, size, [this](UInt64 bytes) { return AddProgress(bytes); });
}

HRESULT CZipUpdater::WriteCopy(UInt32 archiveIndex)
{
    CZipItem const& item = m_archive->Items()[archiveIndex];
    CStoredRange range;
    RINOK(LocateStored(*m_input, item, range));
    CZipWriteEntry entry = EntryFromItem(item);
    entry.localOffset = m_output.Position();
    // The local header, name, extra field, data and matched descriptor are copied unchanged; only
    // the offset in the new central entry differs. Example: a 30-byte header, an 8-byte name, no
    // extra field, 1000 bytes of data and a 16-byte descriptor give 1054 bytes.
    RINOK(CopyStored(item.localOffset, range.dataStart - item.localOffset + item.packSize + range.descriptorSize));
    return m_central.Add(entry);
}

HRESULT CZipUpdater::WriteRename(UInt32 index, UInt32 archiveIndex)
{
    CZipItem const& item = m_archive->Items()[archiveIndex];
    CNewItem properties;
    bool anti = false;
    RINOK(ReadProperties(index, properties, anti));
    if (anti)
        return S_OK;
    // Either the new properties or the old item can make it a folder.
    properties.isFolder = properties.isFolder || item.IsFolder();
    CStoredRange range;
    RINOK(LocateStored(*m_input, item, range));
    CZipWriteEntry entry = MakeEntry(properties);
    // ZipCrypto with the sizes after the data checks the password against the
    // stored time: such items keep their time and their descriptor.
    bool const keepDescriptor = item.IsEncrypted() && !item.aes && item.HasDescriptor();
    if (keepDescriptor)
        entry.dosTime = item.dosTime;
    // The old data may need a newer reader than the new properties alone would ask for.
    entry.versionNeeded = std::max(entry.versionNeeded, item.versionNeeded);
    // The UTF-8 bit follows the new name. Every other bit comes from the old item, except the
    // descriptor bit, which is set again below only when the descriptor is kept.
    entry.flags = static_cast<UInt16>((entry.flags & kFlagUtf8) | (item.flags & ~(kFlagUtf8 | kFlagDescriptor)));
    entry.method = item.method;
    entry.crc = item.crc;
    entry.packSize = item.packSize;
    entry.unpackSize = item.unpackSize;
    entry.internalAttributes = item.internalAttributes;
    entry.comment = item.comment;
    // Fields rebuilt from the new properties, and the old Unicode name and comment fields, are
    // dropped. Everything else is kept in both headers.
    std::vector<UInt8> kept = WithoutFields(item.extra,
        { kExtraZip64, kExtraNtfs, kExtraUnixTime, kExtraUnicodePath, kExtraUnicodeComment });
    entry.localExtra.insert(entry.localExtra.end(), kept.begin(), kept.end());
    entry.centralExtra.insert(entry.centralExtra.end(), kept.begin(), kept.end());
    entry.localOffset = m_output.Position();
    // Sizes at or above the 32-bit marker need Zip64 records.
    bool const zip64 = entry.packSize >= kZip64Marker32 || entry.unpackSize >= kZip64Marker32;
    if (keepDescriptor) {
        entry.flags |= kFlagDescriptor;
        // A new header is written instead of the old one, because the name and times changed. The
        // data is copied raw and a fresh descriptor follows it.
        RINOK(m_output.Write(BuildLocalHeader(entry, zip64 ? LocalSizes::Zip64Descriptor : LocalSizes::Descriptor)));
        RINOK(CopyStored(range.dataStart, item.packSize));
        RINOK(m_output.Write(BuildDescriptor(entry, zip64)));
    } else {
        RINOK(m_output.Write(BuildLocalHeader(entry, LocalSizes::Exact)));
        RINOK(CopyStored(range.dataStart, item.packSize));
    }
    return m_central.Add(entry);
}

void CZipUpdater::Encode(CJob& job, unsigned worker)
{
    // Encode may run on a worker, so failures are stored in job.result and surfaced later by
    // WriteJob.
    try {
        CZipWriteEntry& entry = job.entry;
        // The input is in `data` when it outgrew the ring region or was never placed in the ring.
        std::span<const UInt8> const input = job.data.empty() ? job.input : std::span<const UInt8>(job.data);
        job.stored = input;
        entry.unpackSize = input.size();
        entry.crc = UpdateCrc32(0, input.data(), input.size());
        // Each thread has its own encoder index, so no encoder is used by two threads at once.
        CZipBufferEncoder& encoder = *m_encoders[worker];
        // Empty input, or input the encoder judges incompressible, is stored without trying to
        // compress it.
        UInt16 method = input.empty() || encoder.LooksIncompressible(input) ? UInt16(kMethodStore) : m_params.method;
        if (method != kMethodStore && job.data.empty() && !job.room.empty()) {
            // Compressed straight into the ring; what does not shrink is stored.
            std::size_t size = 0;
            // The room holds as many bytes as the input was expected to be. Output that does not
            // fit, reported as S_FALSE, falls back to Store, as does output that did not shrink.
            job.result = encoder.CompressInto(m_params, input, job.room, size);
            if (job.result == S_OK && size < input.size())
                job.stored = job.room.first(size);
            else if (job.result == S_OK || job.result == S_FALSE)
                method = kMethodStore;
            // Other failures stay in job.result.
            if (FAILED(job.result))
                return;
            job.result = S_OK;
        } else if (method != kMethodStore) {
            CZipBuffer packed;
            job.result = encoder.Compress(m_params, input, packed);
            if (job.result != S_OK)
                return;
            // Data that does not shrink is stored as it is.
            if (packed.size() < input.size()) {
                job.data = std::move(packed);
                job.stored = job.data;
            } else {
                method = kMethodStore;
            }
        }
        entry.method = method;
        entry.versionNeeded = std::max(entry.versionNeeded, VersionNeededFor(method));
        if (method == kMethodDeflate)
            entry.flags |= DeflateLevelFlags(m_params.level);
        if (job.encrypt) {
            std::unique_ptr<CZipEncryptor> encryptor;
            entry.flags |= kFlagEncrypted;
            if (m_settings.Encryption() == ZipEncryption::ZipCrypto) {
                // The check byte is the CRC's high byte, which is known here because the whole
                // input has been read.
                job.result = CZipEncryptor::CreateZipCrypto(job.password, static_cast<UInt8>(entry.crc >> 24), encryptor);
                entry.versionNeeded = std::max(entry.versionNeeded, kVersionDeflate);
            } else {
                CZipAesInfo aes;
                aes.strength = AesStrength(m_settings.Encryption());
                aes.method = method;
                job.result = CZipEncryptor::CreateAes(job.password, aes.strength, encryptor);
                AppendAes(entry.localExtra, aes);
                AppendAes(entry.centralExtra, aes);
                entry.method = kMethodAes;
                entry.crc = 0; // AE-2: the authentication code stands in for it
                entry.versionNeeded = std::max(entry.versionNeeded, kVersionAes);
            }
            if (job.result != S_OK)
                return;
            // The encrypted form is built in `data`: header, encrypted copy of the stored bytes,
            // trailer. The ring bytes themselves are not modified.
            CZipBuffer stored(encryptor->Header().begin(), encryptor->Header().end());
            std::size_t const start = stored.size();
            stored.insert(stored.end(), job.stored.begin(), job.stored.end());
            encryptor->Encrypt(stored.data() + start, job.stored.size());
            std::vector<UInt8> const trailer = encryptor->Trailer();
            stored.insert(stored.end(), trailer.begin(), trailer.end());
            job.data = std::move(stored);
            job.stored = job.data;
        }
        // The packed size includes the encryption header and trailer.
        entry.packSize = job.stored.size();
    } catch (std::bad_alloc const&) {
        job.result = E_OUTOFMEMORY;
    }
}

HRESULT CZipUpdater::WriteJob(CJob& job)
{
    // When the calling thread encoded the job, the pool task finds it claimed and does nothing. So
    // only jobs a worker encoded are waited for here.
    if (job.done.valid() && !job.encodedHere)
        job.done.get();
    // The budget is given back before the result is checked, so a failed job releases its share
    // too.
    m_bytesInFlight -= job.cost;
    RINOK(job.result);
    job.entry.localOffset = m_output.Position();
    RINOK(m_output.Write(BuildLocalHeader(job.entry, LocalSizes::Exact)));
    RINOK(m_output.Write(job.stored));
    // The encoded bytes are freed as soon as they are written.
    job.data = {};
    return m_central.Add(job.entry);
}

void CZipUpdater::HelpUntilFrontIsDone()
{
    // Rather than wait for the oldest item, compress the oldest one no worker
    // has started: on a busy machine a waiting thread gives its time slice away.
    unsigned const here = static_cast<unsigned>(m_encoders.size() - 1);
    for (auto const& job : m_pending) {
        CJob& front = *m_pending.front();
        // Helping stops as soon as the front item has no pool task, was encoded here, or is
        // finished.
        if (!front.claimed || front.encodedHere
            || front.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            return;
        // Whoever flips `claimed` first encodes the job. If a worker won, this thread skips that
        // job and moves on.
        if (job->claimed && !job->claimed->exchange(true)) {
            Encode(*job, here);
            job->encodedHere = true;
        }
    }
}

HRESULT CZipUpdater::WriteFront()
{
    HelpUntilFrontIsDone();
    std::unique_ptr<CJob> job = std::move(m_pending.front());
    m_pending.pop_front();
    HRESULT const result = WriteJob(*job);
    // The ring region is only released after the worker task has returned, so no worker can still
    // be reading it.
    if (job->done.valid() && !job->encodedHere)
        job->done.wait(); // its memory goes back to the ring next
    // Regions are released oldest first, which matches because m_pending is in the order regions
    // were taken.
    if (job->inRing)
        m_ring->ReleaseOldest();
    return result;
}

HRESULT CZipUpdater::DrainAll()
{
    // Writes every pending item in order, waiting for or helping with each.
    while (!m_pending.empty())
        RINOK(WriteFront());
    return S_OK;
}

HRESULT CZipUpdater::WriteNew(UInt32 index, std::optional<UInt64> sizeHint)
{
    CNewItem properties;
    bool anti = false;
    RINOK(ReadProperties(index, properties, anti));
    if (anti)
        return S_OK; // zip has no deletion markers: the item is simply left out
    CComPtr<IReadStream> stream;
    HRESULT const opened = m_callback->GetStream(index, stream.Out());
    if (opened == S_FALSE)
        return S_OK; // the caller skips this item
    RINOK(opened);
    auto job = std::make_unique<CJob>();
    job->entry = MakeEntry(properties);
    if (!properties.isFolder) {
        RINOK(EnsurePassword());
        if (m_password) {
            job->encrypt = true;
            job->password = PasswordFor(job->entry);
        }
    }
    if (!properties.isFolder && stream) {
        // The size hint is limited to kInMemoryItemLimit; with no hint the limit is used.
        UInt64 const expected = std::min<UInt64>(sizeHint.value_or(kInMemoryItemLimit), kInMemoryItemLimit);
        std::size_t got = 0;
        if (sizeHint && *sizeHint <= kInMemoryItemLimit) {
            // The input (one byte more tells a file that grew) and the room
            // for its compressed form, taken from the ring as soon as older
            // items are out of the way.
            std::size_t const size = static_cast<std::size_t>(expected);
            std::span<UInt8> region;
            for (;;) {
                // Example: a hint of 1000 takes 2001 bytes. While it does not fit, finished items
                // are written out to free ring space, until it fits or nothing is pending.
                region = m_ring->Take(2 * size + 1);
                if (!region.empty() || m_pending.empty())
                    break;
                RINOK(WriteFront());
            }
            if (!region.empty()) {
                job->inRing = true;
                // One byte past the hint is read, so that a file which grew is noticed.
                RINOK(ReadFully(stream, region.data(), size + 1, &got));
                job->input = region.first(got);
                job->room = region.subspan(size + 1);
                // The file is larger than declared: its bytes move to `data` and reading continues
                // below.
                if (got > size)
                    job->data.assign(region.begin(), region.begin() + static_cast<std::ptrdiff_t>(got)); // it grew
            }
        }
        if (!job->inRing) {
            // Room for the item before reading it, so that memory stays bounded.
            while (!m_pending.empty() && m_bytesInFlight + 2 * expected > kInFlightBudget)
                RINOK(WriteFront());
            job->data.resize(static_cast<std::size_t>(expected) + 1);
            RINOK(ReadFully(stream, job->data.data(), job->data.size(), &got));
        }
        // The buffer doubles until the stream ends or more than kInMemoryItemLimit bytes have been
        // read.
        while (!job->data.empty() && got == job->data.size() && got <= kInMemoryItemLimit) {
            job->data.resize(std::min<std::size_t>(got * 2, kInMemoryItemLimit + 1));
            std::size_t more = 0;
            RINOK(ReadFully(stream, job->data.data() + got, job->data.size() - got, &more));
            got += more;
            if (more == 0)
                break;
        }
        if (!job->data.empty() || !job->inRing) {
            job->data.resize(got);
            // Items over the limit are compressed while streaming. Everything pending is written
            // first so that the archive keeps the update order.
            if (got > kInMemoryItemLimit) {
                RINOK(DrainAll());
                if (job->inRing) {
                    // The region this item took is the only one left.
                    m_ring->ReleaseOldest();
                    job->inRing = false;
                }
                // The bytes already read are passed as a prefix, ahead of the rest of the stream.
                RINOK(WriteStreamed(std::move(job->entry), stream, std::move(job->data), sizeHint));
                stream.Release();
                return m_callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok));
            }
            job->data.shrink_to_fit();
        }
        RINOK(AddProgress(got));
    }
    stream.Release();
    RINOK(m_callback->SetOperationResult(static_cast<Int32>(ItemResult::Ok)));
    // Folders have no data and no pool task, so WriteFront writes them as soon as they reach the
    // front.
    if (properties.isFolder) {
        job->entry.method = kMethodStore;
        m_pending.push_back(std::move(job));
        return S_OK;
    }
    // Empty, unencrypted items are encoded on the calling thread right away.
    if (job->data.empty() && job->input.empty() && !job->encrypt) {
        // Nothing to compress: not worth a trip to a worker.
        Encode(*job, static_cast<unsigned>(m_encoders.size() - 1));
        m_pending.push_back(std::move(job));
        return S_OK;
    }
    // Items held in the ring have empty `data`, so they cost nothing here.
    job->cost = 2 * job->data.size(); // nothing for an item held in the ring
    m_bytesInFlight += job->cost;
    CJob* raw = job.get();
    if (m_pool->HasThreads()) {
        job->claimed = std::make_shared<std::atomic<bool>>(false);
        // The task captures the raw job pointer, but it only uses it after winning `claimed`. A
        // job encoded by the calling thread is never touched by its task, even if the task runs
        // after the job is freed.
        job->done = m_pool->Submit([this, raw, claimed = job->claimed](unsigned worker) {
            if (!claimed->exchange(true))
                Encode(*raw, worker);
        });
    } else {
        // Without pool threads the job is encoded synchronously before it is queued.
        Encode(*raw, 0);
    }
    m_pending.push_back(std::move(job));
    // Write out whatever is finished, without waiting.
    while (!m_pending.empty()
        && (!m_pending.front()->done.valid()
            || m_pending.front()->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready))
        RINOK(WriteFront());
    return S_OK;
}

HRESULT CZipUpdater::WriteStreamed(CZipWriteEntry entry, IReadStream* stream, CZipBuffer prefix, std::optional<UInt64> sizeHint)
{
    UInt16 const method = m_params.method;
    auto encoder = CZipStreamEncoder::Create(m_params);
    if (!encoder)
        return E_NOTIMPL;
    std::unique_ptr<CZipEncryptor> encryptor;
    bool const encrypt = m_password.has_value();
    bool const isZipCrypto = encrypt && m_settings.Encryption() == ZipEncryption::ZipCrypto;
    // ZipCrypto's check byte must be known before the data: with the CRC still
    // unknown it repeats the time, which requires the sizes after the data.
    bool const descriptor = !m_output.CanSeek() || isZipCrypto;
    // Zip64 layout is chosen up front when the size is unknown or near the 32-bit limit, because
    // the local header cannot grow later.
    bool const zip64 = !sizeHint || *sizeHint >= kZip64StreamThreshold;
    entry.method = method;
    entry.versionNeeded = std::max(entry.versionNeeded, VersionNeededFor(method));
    if (method == kMethodDeflate)
        entry.flags |= DeflateLevelFlags(m_params.level);
    std::string const password = encrypt ? PasswordFor(entry) : std::string();
    if (isZipCrypto) {
        entry.flags |= kFlagEncrypted;
        // The check byte is the high byte of the time field, which a reader compares when the
        // descriptor flag is set.
        RINOK(CZipEncryptor::CreateZipCrypto(password, static_cast<UInt8>(entry.dosTime >> 8), encryptor));
    } else if (encrypt) {
        entry.flags |= kFlagEncrypted;
        CZipAesInfo aes;
        aes.strength = AesStrength(m_settings.Encryption());
        aes.method = method;
        AppendAes(entry.localExtra, aes);
        AppendAes(entry.centralExtra, aes);
        entry.method = kMethodAes;
        entry.versionNeeded = std::max(entry.versionNeeded, kVersionAes);
        RINOK(CZipEncryptor::CreateAes(password, aes.strength, encryptor));
    }
    LocalSizes const sizes = descriptor ? (zip64 ? LocalSizes::Zip64Descriptor : LocalSizes::Descriptor)
                                        : (zip64 ? LocalSizes::Zip64 : LocalSizes::Exact);
    entry.localOffset = m_output.Position();
    RINOK(m_output.Write(BuildLocalHeader(entry, sizes)));
    UInt64 stored = 0;
    if (encryptor) {
        RINOK(m_output.Write(encryptor->Header()));
        stored += encryptor->Header().size();
    }
    std::vector<UInt8> scratch;
    // Each block of encoder output is counted, then encrypted in a copy before it is written.
    auto emit = [&](const UInt8* data, std::size_t size) -> HRESULT {
        stored += size;
        if (!encryptor)
            return m_output.Write(data, size);
        scratch.assign(data, data + size);
        encryptor->Encrypt(scratch.data(), scratch.size());
        return m_output.Write(scratch);
    };
    CCrc32 crc;
    UInt64 unpack = 0;
    // CRC and unpacked size are taken from the plain input as it is fed to the encoder.
    auto feed = [&](const UInt8* data, std::size_t size) -> HRESULT {
        crc.Update(data, size);
        unpack += size;
        RINOK(encoder->Code(data, size, false, emit));
        return AddProgress(size);
    };
    // The prefix read by WriteNew goes first, then the rest of the stream.
    RINOK(feed(prefix.data(), prefix.size()));
    prefix = {};
    CZipBuffer chunk(kChunkSize);
    for (;;) {
        std::size_t got = 0;
        RINOK(ReadFully(stream, chunk.data(), chunk.size(), &got));
        if (got == 0)
            break;
        RINOK(feed(chunk.data(), got));
    }
    // Finishing the encoder flushes any output it still holds.
    RINOK(encoder->Code(nullptr, 0, true, emit));
    if (encryptor) {
        std::vector<UInt8> const trailer = encryptor->Trailer();
        RINOK(m_output.Write(trailer));
        stored += trailer.size();
    }
    // AES entries store CRC 0, because the authentication code stands in for it.
    entry.crc = encrypt && !isZipCrypto ? 0 : crc.Value();
    entry.packSize = stored;
    entry.unpackSize = unpack;
    bool const fits32 = stored < kZip64Marker32 && unpack < kZip64Marker32;
    // A size that passed the 32-bit marker cannot be recorded without the Zip64 layout chosen
    // earlier.
    if (!zip64 && !fits32)
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE); // the input grew far beyond its declared size
    if (descriptor) {
        RINOK(m_output.Write(BuildDescriptor(entry, zip64)));
    } else {
        // Without a descriptor the stream is seekable, so the header is patched in place. For
        // Zip64 the CRC goes at its own offset and the uncompressed and compressed sizes go into
        // the Zip64 field. Otherwise the CRC and both 32-bit sizes are patched together.
        std::vector<UInt8> crcField(4);
        SetUInt32(crcField.data(), entry.crc);
        if (zip64) {
            RINOK(m_output.Patch(entry.localOffset + kLocalCrcOffset, crcField));
            std::vector<UInt8> values(16);
            SetUInt64(values.data(), unpack);
            SetUInt64(values.data() + 8, stored);
            RINOK(m_output.Patch(entry.localOffset + LocalZip64ValuesOffset(entry), values));
        } else {
            std::vector<UInt8> fields(12);
            SetUInt32(fields.data(), entry.crc);
            SetUInt32(fields.data() + 4, static_cast<UInt32>(stored));
            SetUInt32(fields.data() + 8, static_cast<UInt32>(unpack));
            RINOK(m_output.Patch(entry.localOffset + kLocalCrcOffset, fields));
        }
    }
    if (descriptor)
        entry.flags |= kFlagDescriptor;
    return m_central.Add(entry);
}

HRESULT CZipUpdater::Run(IWriteStream* output, UInt32 itemCount)
{
    std::vector<CPlanItem> plan;
    UInt64 total = 0;
    // Planning runs before any output, so an item refused there leaves nothing written.
    RINOK(Plan(itemCount, plan, total));
    RINOK(m_callback->SetTotal(total));
    RINOK(m_output.Init(output));
    m_pool = std::make_unique<CZipWorkerPool>(m_settings.Threads());
    // The ring holds the whole in-flight budget. It reserves memory only when a region is first
    // taken.
    m_ring = std::make_unique<CZipRing>(static_cast<std::size_t>(kInFlightBudget));
    // One encoder per worker, and the last one for the calling thread.
    for (unsigned i = 0; i <= m_pool->WorkerCount(); ++i)
        m_encoders.push_back(std::make_unique<CZipBufferEncoder>());

    HRESULT result = S_OK;
    for (UInt32 i = 0; i < itemCount && result == S_OK; ++i) {
        CPlanItem const& item = plan[i];
        switch (item.kind) {
        // Copied and renamed items are written on the calling thread. Pending new items are
        // written first to keep the order of the update list.
        case Kind::Copy:
            result = DrainAll();
            if (result == S_OK)
                result = WriteCopy(item.archiveIndex);
            break;
        case Kind::Rename:
            result = DrainAll();
            if (result == S_OK)
                result = WriteRename(i, item.archiveIndex);
            break;
        case Kind::New:
            result = WriteNew(i, item.size);
            break;
        }
    }
    if (result == S_OK)
        result = DrainAll();
    // Called even after a failure, so that no worker task still touches a job.
    WaitForWorkers();
    RINOK(result);

    UInt64 const centralOffset = m_output.Position();
    RINOK(m_central.WriteTo(m_output));
    UInt64 const centralSize = m_output.Position() - centralOffset;
    // The old archive's comment is carried over; a new archive gets none.
    std::string const comment = m_archive ? m_archive->Comment() : std::string();
    RINOK(m_output.Write(BuildEndRecords(m_central.Count(), centralOffset, centralSize, comment)));
    RINOK(m_output.Flush());
    // The final progress report is unthrottled.
    return m_callback->SetCompleted(&m_completed);
}
