// Test helpers for handler libraries.
#include "HandlerTestKit.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/kit/MemoryStreams.h"
#include "platform/base/Win32Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawnp so the spawned tool inherits the test process's environment.
extern char** environ;

namespace HandlerTest {

// Loads the named library from the Cores folder under KELBRA_BIN_DIR. RTLD_NOW resolves every
// symbol at load, so a missing dependency fails here rather than on a later call; RTLD_LOCAL keeps
// its symbols away from other loaded modules. If loading fails, m_module stays null and m_error
// holds the reason.
CHandlerLibrary::CHandlerLibrary(std::string const& name)
{
    std::string const path = std::string(KELBRA_BIN_DIR) + "/Cores/" + name + ".so";
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        const char* error = dlerror();
        m_error = error ? error : "dlopen failed";
        return;
    }
    m_getInfo = reinterpret_cast<GetHandlerInfoFunction>(dlsym(m_module, kGetHandlerInfoName));
    m_instantiate = reinterpret_cast<InstanstiateFunction>(dlsym(m_module, kInstanstiateName));
    // Both entry points are required; when either is absent, the module is closed and m_module
    // cleared so the destructor does not close it a second time.
    if (!m_getInfo || !m_instantiate) {
        m_error = "entry points missing";
        dlclose(m_module);
        m_module = nullptr;
    }
}

// Parses the library file as 64-bit ELF without loading it and returns the DT_NEEDED names from
// every SHT_DYNAMIC section. A file that is too short or not in that format gives an empty list,
// and a section that points outside the file is skipped.
std::vector<std::string> CHandlerLibrary::NeededLibraries(std::string const& name)
{
    Bytes const file = ReadFileBytes(std::string(KELBRA_BIN_DIR) + "/Cores/" + name + ".so");
    // Subtracts instead of adding, so offset + size can never wrap: with offset 10 and size
    // UINT64_MAX, the first test passes but size <= file.size() - 10 fails.
    auto fits = [&](UInt64 offset, UInt64 size) { return offset <= file.size() && size <= file.size() - offset; };
    std::vector<std::string> needed;
    Elf64_Ehdr header;
    if (!fits(0, sizeof(header)))
        return needed;
    std::memcpy(&header, file.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof(Elf64_Shdr))
        return needed;
    // An index past e_shnum, or a header that lies outside the file, yields a zeroed header: its
    // type is not SHT_DYNAMIC, and a zero-sized string table lets no name through.
    auto section = [&](std::size_t index) {
        Elf64_Shdr entry {};
        if (index < header.e_shnum && fits(header.e_shoff + index * sizeof(Elf64_Shdr), sizeof(Elf64_Shdr)))
            std::memcpy(&entry, file.data() + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof(entry));
        return entry;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr const dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC || !fits(dynamic.sh_offset, dynamic.sh_size))
            continue;
        // A dynamic section's sh_link gives the index of the string table that holds its names.
        Elf64_Shdr const strings = section(dynamic.sh_link);
        if (!fits(strings.sh_offset, strings.sh_size))
            continue;
        // Reads only whole entries, so a trailing partial entry is ignored; entries that are not
        // DT_NEEDED, including terminators, are skipped rather than ending the walk.
        for (UInt64 at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, file.data() + dynamic.sh_offset + at, sizeof(entry));
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.sh_size) {
                char const* text = reinterpret_cast<char const*>(file.data() + strings.sh_offset + entry.d_un.d_val);
                // strnlen stops at the end of the string table, so a name with no terminator is
                // cut off there.
                needed.emplace_back(text, strnlen(text, strings.sh_size - entry.d_un.d_val));
            }
        }
    }
    return needed;
}

CHandlerLibrary::~CHandlerLibrary()
{
    if (m_module)
        dlclose(m_module);
}

// Asks the library for its class id and accepts it only as a BSTR of exactly sizeof(GUID) bytes,
// copying the raw bytes; any other answer leaves the zero-initialised id. VariantClear frees
// whatever the library returned.
GUID CHandlerLibrary::ClassId() const
{
    GUID id {};
    PROPVARIANT value {};
    if (m_getInfo && m_getInfo(kHandlerClassId, &value) == S_OK && value.vt == VT_BSTR
        && SysStringByteLen(value.bstrVal) == sizeof(GUID))
        std::memcpy(&id, value.bstrVal, sizeof(GUID));
    VariantClear(&value);
    return id;
}

// Looks up the class id again on each call, then asks the library for an object of that class with
// the reader interface, placed straight into reader.
HRESULT CHandlerLibrary::CreateReader(CComPtr<IArchiveReader>& reader) const
{
    if (!m_instantiate)
        return E_FAIL;
    GUID const id = ClassId();
    return m_instantiate(&id, &IArchiveReader::kInterfaceId, reinterpret_cast<void**>(reader.Out()));
}

HRESULT CHandlerLibrary::CreateWriter(CComPtr<IArchiveWriter>& writer) const
{
    if (!m_instantiate)
        return E_FAIL;
    GUID const id = ClassId();
    return m_instantiate(&id, &IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out()));
}

// A file that cannot be opened reads as empty. The extra parentheses stop the declaration from
// being parsed as a function.
Bytes ReadFileBytes(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates any missing parent folders first, then replaces any existing contents.
void WriteFileBytes(std::filesystem::path const& path, Bytes const& data)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ToBytes(std::string const& text)
{
    return Bytes(text.begin(), text.end());
}

namespace {

// One linear congruential step on a 64-bit state; the result is the state's top 31 bits (shift by
// 33), so it is always below 2^31.
UInt32 NextRandom(UInt64& state)
{
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<UInt32>(state >> 33);
}

}

// The same seed always gives the same bytes. Output stops at exactly size bytes, even in the
// middle of a word. A space follows each word while room remains, so the "\n" word yields a
// newline followed by a space.
Bytes MakeText(std::size_t size, unsigned seed)
{
    static const char* const kWords[] = { "archive", "zip", "deflate", "the", "of", "and", "kelbra", "folder",
        "item", "stream", "header", "central", "directory", "data", "\n", "pocket", "compress", "window" };
    UInt64 state = seed;
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        const char* word = kWords[NextRandom(state) % std::size(kWords)];
        while (*word && out.size() < size)
            out.push_back(static_cast<UInt8>(*word++));
        if (out.size() < size)
            out.push_back(' ');
    }
    return out;
}

Bytes MakeNoise(std::size_t size, unsigned seed)
{
    // Scaling and offsetting the seed means seed 0 still starts from a non-zero state (17).
    UInt64 state = seed * 7919u + 17u;
    Bytes out(size);
    for (auto& byte : out)
        byte = static_cast<UInt8>(NextRandom(state));
    return out;
}

Bytes CpioNewcMember(std::string const& name, UInt32 mode, UInt32 inode, UInt32 links, std::string const& data,
                     UInt32 rdevMajor, UInt32 rdevMinor)
{
    // A newc header is the 6-character magic plus 13 fields of 8 hex digits, 6 + 104 = 110
    // characters; the 111th byte holds the terminating NUL from snprintf, which is not copied into
    // the member.
    char header[111];
    // Fields in newc order: inode, mode, uid, gid, links, a fixed mtime, file size, device
    // major/minor, rdev major/minor, name size counting its NUL, and a zero check field.
    std::snprintf(header, sizeof header, "070701%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X", inode, mode,
                  0u, 0u, links, 1600000000u, static_cast<UInt32>(data.size()), 0u, 0u, rdevMajor, rdevMinor,
                  static_cast<UInt32>(name.size() + 1), 0u);
    Bytes member(header, header + 110);
    member.insert(member.end(), name.begin(), name.end());
    member.push_back(0);
    // Pads header plus name to a multiple of four: the name "ab" gives 110 + 2 + 1 = 113 bytes,
    // padded to 116.
    member.resize((member.size() + 3) & ~std::size_t(3), 0);
    member.insert(member.end(), data.begin(), data.end());
    // Pads the data the same way; empty data adds nothing, because the length is already a
    // multiple of four.
    member.resize((member.size() + 3) & ~std::size_t(3), 0);
    return member;
}

Bytes CpioNewcArchive(std::vector<Bytes> const& members)
{
    Bytes archive;
    for (Bytes const& member : members)
        archive.insert(archive.end(), member.begin(), member.end());
    // The archive ends with a member named TRAILER!!! that has no data, as newc readers expect.
    Bytes const trailer = CpioNewcMember("TRAILER!!!", 0, 0, 1, "");
    archive.insert(archive.end(), trailer.begin(), trailer.end());
    return archive;
}

// Fills the buffer with bytes drawn from kFiller, then every 16 bytes writes 0xE8 and a four-byte
// little-endian value equal to a target minus (p + 5). The target is one of 16 points spaced
// size/16 apart. For size 256, p = 11 and target index 3: 48 - 16 = 32. Backward targets wrap
// around in UInt32. Each position is added to *calls when calls is given.
Bytes MakeX86Code(std::size_t size, std::vector<std::size_t>* calls, unsigned seed)
{
    constexpr UInt8 kFiller[] = { 0x48, 0x89, 0x8B, 0x83, 0xC3, 0x55, 0x5D, 0x31, 0xC0, 0x0F, 0x1F, 0x44 };
    constexpr std::size_t kEntries = 16;
    constexpr std::size_t kStride = 16;
    UInt64 state = seed * 104729u + 3u;
    Bytes out(size);
    for (auto& byte : out)
        byte = kFiller[NextRandom(state) % sizeof(kFiller)];
    // Starting at 11 makes each five-byte group end on a multiple of 16; p + 5 <= size keeps it in
    // bounds, so a size below 16 gets none.
    for (std::size_t p = kStride - 5; p + 5 <= size; p += kStride) {
        std::size_t const entry = (NextRandom(state) % kEntries) * (size / kEntries);
        UInt32 const relative = static_cast<UInt32>(entry - (p + 5));
        out[p] = 0xE8;
        for (int k = 0; k < 4; ++k)
            out[p + 1 + k] = static_cast<UInt8>(relative >> (8 * k));
        if (calls)
            calls->push_back(p);
    }
    return out;
}

// Runs a program found through PATH. Its stdin comes from a pipe, and its stdout goes to that pipe
// or to outputFile; stderr always goes to the pipe, so output holds both streams interleaved, or
// only stderr when outputFile is set. If a pipe or the spawn fails, the result is returned
// unchanged.
CToolResult RunTool(std::vector<std::string> const& arguments, std::filesystem::path const& workingFolder,
                    std::string const* input, std::filesystem::path const& outputFile)
{
    CToolResult result;
    int outPipe[2];
    int inPipe[2];
    if (pipe(outPipe) != 0 || pipe(inPipe) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    if (outputFile.empty())
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
    // The child must not keep the write end of its own stdin, or it would never see end of input.
    posix_spawn_file_actions_addclose(&actions, inPipe[1]);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    std::vector<char*> argv;
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int const spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends at once, so the read loop gets end of file when the child
    // closes its output.
    close(inPipe[0]);
    close(outPipe[1]);
    if (spawned != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        return result;
    }
    // Input is written on its own thread while this thread drains the output; otherwise a child
    // that writes a lot before reading all its input would block both sides on full pipes. Closing
    // inPipe[1] always gives the child end of input, and with no input its stdin is simply empty.
    std::thread feeder([&] {
        if (input) {
            std::size_t done = 0;
            while (done < input->size()) {
                ssize_t const n = write(inPipe[1], input->data() + done, input->size() - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
        }
        close(inPipe[1]);
    });
    char buffer[65536];
    // Reads are retried when interrupted by a signal; end of file or any other error ends the
    // capture.
    for (;;) {
        ssize_t const n = read(outPipe[0], buffer, sizeof(buffer));
        if (n > 0)
            result.output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(outPipe[0]);
    // The feeder captures locals by reference, so it must finish before they go out of scope.
    feeder.join();
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Checks each PATH entry for an executable with this name, skipping empty entries:
// "/usr/bin::/bin" checks /usr/bin, then /bin.
bool HaveTool(std::string const& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string const list(path);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t const end = list.find(':', start);
        std::string const folder = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

namespace {

// origin is passed to lseek unchanged as its whence; values above STREAM_SEEK_END are rejected
// first. Any lseek failure is reported as a negative seek.
HRESULT SeekDescriptor(int fd, Int64 offset, UInt32 origin, UInt64* newPosition)
{
    if (origin > STREAM_SEEK_END)
        return STG_E_INVALIDFUNCTION;
    off_t const position = lseek(fd, offset, static_cast<int>(origin));
    if (position < 0)
        return HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK);
    if (newPosition)
        *newPosition = static_cast<UInt64>(position);
    return S_OK;
}

// Owns the descriptor and closes it when the last reference goes. At end of file, Read returns
// S_OK with 0 bytes processed.
class CFileReadStream final : public ISeekReadStream, public IStreamSize, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekReadStream, IReadStream, IStreamSize)
public:
    explicit CFileReadStream(int fd) : m_fd(fd) {}
    ~CFileReadStream() override { close(m_fd); }
    HRESULT Read(void* data, UInt32 size, UInt32* processed) override
    {
        ssize_t const n = ::read(m_fd, data, size);
        if (processed)
            *processed = n > 0 ? static_cast<UInt32>(n) : 0;
        return n < 0 ? HRESULT_FROM_WIN32(ERROR_READ_FAULT) : S_OK;
    }
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override
    {
        return SeekDescriptor(m_fd, offset, origin, newPosition);
    }
    HRESULT GetSize(UInt64* size) override
    {
        // Measures the size by seeking to the end and then back, so the caller's position is kept.
        off_t const current = lseek(m_fd, 0, SEEK_CUR);
        off_t const end = lseek(m_fd, 0, SEEK_END);
        lseek(m_fd, current, SEEK_SET);
        *size = static_cast<UInt64>(end);
        return S_OK;
    }

private:
    int m_fd;
};

// Owns the descriptor and closes it on destruction; a short write is reported through processed
// with S_OK.
class CFileWriteStream final : public ISeekWriteStream, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekWriteStream, IWriteStream)
public:
    explicit CFileWriteStream(int fd) : m_fd(fd) {}
    ~CFileWriteStream() override { close(m_fd); }
    HRESULT Write(const void* data, UInt32 size, UInt32* processed) override
    {
        ssize_t const n = ::write(m_fd, data, size);
        if (processed)
            *processed = n > 0 ? static_cast<UInt32>(n) : 0;
        return n < 0 ? HRESULT_FROM_WIN32(ERROR_WRITE_FAULT) : S_OK;
    }
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override
    {
        return SeekDescriptor(m_fd, offset, origin, newPosition);
    }
    HRESULT SetSize(UInt64 newSize) override
    {
        return ftruncate(m_fd, static_cast<off_t>(newSize)) == 0 ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    }

private:
    int m_fd;
};

}

CComPtr<ISeekReadStream> OpenFileStream(std::filesystem::path const& path)
{
    // O_CLOEXEC keeps the descriptor from leaking into tools started by RunTool. An open failure
    // returns a null pointer.
    int const fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    return CComPtr<ISeekReadStream>(new CFileReadStream(fd));
}

CComPtr<IWriteStream> CreateFileStream(std::filesystem::path const& path)
{
    int const fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return {};
    return CComPtr<IWriteStream>(static_cast<ISeekWriteStream*>(new CFileWriteStream(fd)));
}

CComPtr<ISeekReadStream> MemoryStream(Bytes data)
{
    return CComPtr<ISeekReadStream>(new CBufferReadStream(std::move(data)));
}

// Appends all bytes or none: a write that would take the buffer past m_limit stores nothing and
// returns m_error. With a limit of 10 and 8 bytes stored, a 3-byte write is refused.
HRESULT CSequentialWriteStream::Write(const void* data, UInt32 size, UInt32* processed)
{
    if (processed)
        *processed = 0;
    if (m_data.size() + size > m_limit)
        return m_error;
    auto const* bytes = static_cast<const UInt8*>(data);
    m_data.insert(m_data.end(), bytes, bytes + size);
    if (processed)
        *processed = size;
    return S_OK;
}

namespace {

// Frees what GetItemProperty stored, such as a BSTR, on every return path.
struct CPropertyValue {
    PROPVARIANT value {};
    ~CPropertyValue() { VariantClear(&value); }
};

}

std::optional<std::wstring> GetString(IArchiveReader* reader, UInt32 index, PROPID id)
{
    CPropertyValue property;
    if (reader->GetItemProperty(index, id, &property.value) != S_OK || property.value.vt != VT_BSTR)
        return std::nullopt;
    // Copies by SysStringLen, so embedded NUL characters survive.
    return std::wstring(property.value.bstrVal, SysStringLen(property.value.bstrVal));
}

std::optional<UInt64> GetNumber(IArchiveReader* reader, UInt32 index, PROPID id)
{
    CPropertyValue property;
    if (reader->GetItemProperty(index, id, &property.value) != S_OK)
        return std::nullopt;
    // Accepts only 32-bit and 64-bit unsigned values; any other type reads as absent.
    switch (property.value.vt) {
    case VT_UI4:
        return property.value.ulVal;
    case VT_UI8:
        return property.value.uhVal;
    default:
        return std::nullopt;
    }
}

std::optional<bool> GetBool(IArchiveReader* reader, UInt32 index, PROPID id)
{
    CPropertyValue property;
    if (reader->GetItemProperty(index, id, &property.value) != S_OK || property.value.vt != VT_BOOL)
        return std::nullopt;
    return property.value.boolVal != VARIANT_FALSE;
}

std::optional<FILETIME> GetTime(IArchiveReader* reader, UInt32 index, PROPID id)
{
    CPropertyValue property;
    if (reader->GetItemProperty(index, id, &property.value) != S_OK || property.value.vt != VT_FILETIME)
        return std::nullopt;
    return property.value.filetime;
}

HRESULT OpenReader(CHandlerLibrary const& library, ISeekReadStream* stream, CComPtr<IArchiveReader>& reader)
{
    RINOK(library.CreateReader(reader));
    UInt64 const maxStart = kMaxStartOffset;
    return reader->Open(stream, &maxStart, nullptr);
}

HRESULT CMemoryExtractCallback::SetTotal(UInt64 value)
{
    total = value;
    return S_OK;
}

HRESULT CMemoryExtractCallback::SetCompleted(const UInt64* value)
{
    if (value)
        completed = *value;
    return S_OK;
}

// Each call logs itself, drops the previous item's buffer and resets this item's record. Items not
// being extracted, and indices listed in refuse, get a null stream. Otherwise a new buffer is
// made: one reference stays in m_stream and the AddRef hands another to the caller.
HRESULT CMemoryExtractCallback::GetStream(UInt32 index, IWriteStream** stream, Int32 askMode)
{
    calls.push_back("GetStream " + std::to_string(index));
    m_stream.Release();
    m_current = index;
    *stream = nullptr;
    items[index] = CExtractedItem();
    if (askMode != static_cast<Int32>(AskMode::Extract))
        return S_OK;
    if (std::find(refuse.begin(), refuse.end(), index) != refuse.end())
        return S_OK;
    m_stream = new CBufferWriteStream;
    items[index].hadStream = true;
    *stream = m_stream.Get();
    (*stream)->AddRef();
    return S_OK;
}

HRESULT CMemoryExtractCallback::PrepareOperation(Int32 askMode)
{
    calls.push_back("Prepare " + std::to_string(askMode));
    // A Prepare that comes with no current item is only logged.
    if (m_current)
        items[*m_current].askMode = askMode;
    return S_OK;
}

// A result with no current item fails. The buffered bytes are copied into the item, so refused or
// skipped items keep empty data and hadStream false.
HRESULT CMemoryExtractCallback::SetOperationResult(Int32 result)
{
    calls.push_back("Result " + std::to_string(result));
    if (!m_current)
        return E_FAIL;
    CExtractedItem& item = items[*m_current];
    item.result = result;
    if (m_stream)
        item.data = static_cast<CBufferWriteStream*>(m_stream.Get())->Data();
    m_stream.Release();
    m_current.reset();
    return S_OK;
}

// Each request is counted, even when there is no password to give and the request is aborted.
HRESULT CMemoryExtractCallback::GetPassword(BSTR* out)
{
    ++passwordRequests;
    if (!password)
        return E_ABORT;
    *out = SysAllocStringLen(password->data(), static_cast<UINT>(password->size()));
    return S_OK;
}

// A null index list with kExtractAllItems covers every item; the flag 1 asks for testing instead
// of extraction.
HRESULT ExtractAll(IArchiveReader* reader, bool test, CMemoryExtractCallback& callback)
{
    return reader->Extract(nullptr, kExtractAllItems, test ? 1 : 0, &callback);
}

CUpdateItem CUpdateItem::File(std::wstring path, Bytes data)
{
    CUpdateItem item;
    item.path = std::move(path);
    item.data = std::move(data);
    return item;
}

CUpdateItem CUpdateItem::Folder(std::wstring path)
{
    CUpdateItem item;
    item.path = std::move(path);
    item.isFolder = true;
    return item;
}

// Keeps an existing archive item untouched: no new data or properties, only its index in the
// archive.
CUpdateItem CUpdateItem::Keep(UInt32 archiveIndex)
{
    CUpdateItem item;
    item.newData = false;
    item.newProperties = false;
    item.archiveIndex = archiveIndex;
    return item;
}

// Keeps the item's data but supplies new properties, of which only the path differs.
CUpdateItem CUpdateItem::Rename(UInt32 archiveIndex, std::wstring path)
{
    CUpdateItem item = Keep(archiveIndex);
    item.newProperties = true;
    item.path = std::move(path);
    return item;
}

HRESULT CMemoryUpdateCallback::SetTotal(UInt64 value)
{
    total = value;
    return S_OK;
}

HRESULT CMemoryUpdateCallback::SetCompleted(const UInt64* value)
{
    if (value)
        completed = *value;
    return S_OK;
}

// Out-of-range indices fail; any null output pointer is simply not written.
HRESULT CMemoryUpdateCallback::GetUpdateItemInfo(UInt32 index, Int32* newData, Int32* newProperties, UInt32* indexInArchive)
{
    if (index >= items.size())
        return E_INVALIDARG;
    CUpdateItem const& item = items[index];
    if (newData)
        *newData = item.newData;
    if (newProperties)
        *newProperties = item.newProperties;
    if (indexInArchive)
        *indexInArchive = item.archiveIndex;
    return S_OK;
}

// The checks run in this order: the anti flag is answered for every item; kept items take all
// other properties except the path from the reader; kept, unrenamed items take the path from it
// too. Only new or renamed items reach the switch, so a renamed item gets its new path here.
// Without a reader the value stays empty.
HRESULT CMemoryUpdateCallback::GetProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    if (index >= items.size())
        return E_INVALIDARG;
    CUpdateItem const& item = items[index];
    VariantClear(value);
    if (id == kpidIsAnti) {
        value->vt = VT_BOOL;
        value->boolVal = item.anti ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // An archive index of 0xFFFFFFFF gets nothing from the reader.
    if (!item.newData && id != kpidPath) {
        // Kept data: everything else comes from the archive.
        if (reader && item.archiveIndex != 0xFFFFFFFF)
            return reader->GetItemProperty(item.archiveIndex, id, value);
        return S_OK;
    }
    if (!item.newData && id == kpidPath && !item.newProperties) {
        if (reader)
            return reader->GetItemProperty(item.archiveIndex, id, value);
        return S_OK;
    }
    switch (id) {
    case kpidPath:
        value->vt = VT_BSTR;
        value->bstrVal = SysAllocStringLen(item.path.data(), static_cast<UINT>(item.path.size()));
        return S_OK;
    case kpidIsFolder:
        value->vt = VT_BOOL;
        value->boolVal = item.isFolder ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case kpidSize:
        value->vt = VT_UI8;
        // An unknown size is reported with all bits set; a file item reports its size on disk, and
        // anything else the length of its bytes.
        if (item.sizeUnknown)
            value->uhVal = ~UInt64(0);
        else if (!item.file.empty())
            value->uhVal = std::filesystem::file_size(item.file);
        else
            value->uhVal = item.data.size();
        return S_OK;
    case kpidAttributes:
        // When attributes or times are unset, the value is left empty.
        if (item.attributes) {
            value->vt = VT_UI4;
            value->ulVal = *item.attributes;
        }
        return S_OK;
    case kpidCreationTime:
    case kpidAccessTime:
    case kpidWriteTime: {
        auto const& time = id == kpidWriteTime ? item.writeTime : id == kpidAccessTime ? item.accessTime : item.creationTime;
        if (time) {
            value->vt = VT_FILETIME;
            value->filetime = *time;
        }
        return S_OK;
    }
    default:
        return S_OK;
    }
}

// Only new-data items get streams, and every request is logged in streamsGiven, even for skipped
// items and folders. A skipped item returns S_FALSE and a folder S_OK, both with a null stream.
// Otherwise the stream reads a copy of data or the named file; Detach hands over ownership.
HRESULT CMemoryUpdateCallback::GetStream(UInt32 index, IReadStream** stream)
{
    *stream = nullptr;
    if (index >= items.size() || !items[index].newData)
        return E_FAIL;
    streamsGiven.push_back(index);
    CUpdateItem const& item = items[index];
    if (item.skip)
        return S_FALSE;
    if (item.isFolder)
        return S_OK;
    CComPtr<ISeekReadStream> source = item.file.empty() ? MemoryStream(item.data) : OpenFileStream(item.file);
    if (!source)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *stream = source.Detach();
    return S_OK;
}

HRESULT CMemoryUpdateCallback::SetOperationResult(Int32 result)
{
    results.push_back(result);
    return S_OK;
}

// Gives S_FALSE for every volume and never writes the size.
HRESULT CMemoryUpdateCallback::GetVolumeSize(UInt32, UInt64*)
{
    return S_FALSE;
}

HRESULT CMemoryUpdateCallback::GetVolumeStream(UInt32, IWriteStream** stream)
{
    *stream = nullptr;
    return E_NOTIMPL;
}

HRESULT CMemoryUpdateCallback::Reserved()
{
    return E_NOTIMPL;
}

HRESULT CMemoryUpdateCallback::GetPassword2(Int32* defined, BSTR* out)
{
    // With no password, defined is 0 and the string is null.
    ++passwordRequests;
    *defined = password ? 1 : 0;
    *out = password ? SysAllocStringLen(password->data(), static_cast<UINT>(password->size())) : nullptr;
    return S_OK;
}

// Uses the given writer or creates one from the library. The PROPVARIANTs are copied by value, so
// their BSTRs still belong to the caller, who frees them with ClearProperties. A writer without
// IPropertySetter fails once properties are given.
HRESULT WriteArchive(CHandlerLibrary const& library, IWriteStream* output, CMemoryUpdateCallback& callback,
                     std::vector<std::pair<std::wstring, PROPVARIANT>> const& properties, IArchiveWriter* writer)
{
    CComPtr<IArchiveWriter> created;
    if (!writer) {
        RINOK(library.CreateWriter(created));
        writer = created.Get();
    }
    if (!properties.empty()) {
        CComPtr<IPropertySetter> setter;
        RINOK(writer->QueryInterface(IPropertySetter::kInterfaceId, reinterpret_cast<void**>(setter.Out())));
        std::vector<const wchar_t*> names;
        std::vector<PROPVARIANT> values;
        for (auto const& [name, value] : properties) {
            names.push_back(name.c_str());
            values.push_back(value);
        }
        RINOK(setter->SetProperties(names.data(), values.data(), static_cast<UInt32>(names.size())));
    }
    // The item count is the size of callback.items, so indices run from 0 to size - 1.
    return writer->UpdateItems(output, static_cast<UInt32>(callback.items.size()), &callback);
}

PROPVARIANT PropNumber(UInt32 number)
{
    PROPVARIANT value {};
    value.vt = VT_UI4;
    value.ulVal = number;
    return value;
}

// Allocates a BSTR that the caller must release, e.g. through ClearProperties.
PROPVARIANT PropText(std::wstring const& text)
{
    PROPVARIANT value {};
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return value;
}

// Frees each value before emptying the list, so the BSTRs from PropText are released.
void ClearProperties(std::vector<std::pair<std::wstring, PROPVARIANT>>& properties)
{
    for (auto& entry : properties)
        VariantClear(&entry.second);
    properties.clear();
}

}
