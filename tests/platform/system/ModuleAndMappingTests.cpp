// Modules (load, data file, entry points, own path) and named objects shared
// between processes (mappings and events).
#include "platform/system/FileApi.h"
#include "platform/system/FileMapping.h"
#include "platform/system/Module.h"
#include "platform/system/Synchronization.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include "SystemTestSupport.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace {

// Converts the host path of the test module, given as KELBRA_TEST_MODULE, into device path form.
std::wstring TestModulePath() { return HostPathToDevicePath(KELBRA_TEST_MODULE); }

// Appends the process id so that named objects from separate test processes do not share names.
std::wstring UniqueName(const wchar_t* base)
{
    return std::wstring(base) + L"-" + std::to_wstring(getpid());
}

} // namespace

TEST(Modules, LoadFindEntryPointAndFree)
{
    HMODULE module = LoadLibrary(TestModulePath().c_str());
    ASSERT_NE(module, nullptr);
    // The address is cast to the entry's signature before it is called; the entry returns 42.
    auto entry = reinterpret_cast<int (*)()>(GetProcAddress(module, "KelbraTestEntry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(), 42);
    EXPECT_EQ(GetProcAddress(module, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    wchar_t path[MAX_PATH];
    // The path recorded for the module equals the device path it was loaded through.
    DWORD const length = GetModuleFileName(module, path, MAX_PATH);
    EXPECT_EQ(std::wstring(path, length), TestModulePath());
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(Modules, DataFilesAreCheckedNotRun)
{
    // Loaded as a data file, the module's exports cannot be looked up, so the entry lookup below
    // gives null.
    HMODULE data = LoadLibraryEx(TestModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(GetProcAddress(data, "KelbraTestEntry"), nullptr) << "no code in a data file";
    EXPECT_TRUE(FreeLibrary(data));

    CTestFolder folder;
    // A text file with a .so name and no valid binary header.
    WriteHostFile(folder.HostOf("text.so"), "just some text, long enough for a header");
    std::string elfObject = ReadHostFile(KELBRA_TEST_MODULE);
    elfObject[16] = 1; // e_type ET_REL: an object file, not a shared object
    WriteHostFile(folder.HostOf("object.so"), elfObject);
    struct Case {
        std::wstring path;
        DWORD error;
    } const cases[] = {
        { folder.Device(L"text.so"), ERROR_BAD_EXE_FORMAT },
        { folder.Device(L"object.so"), ERROR_BAD_EXE_FORMAT },
        { folder.Device(L"missing.so"), ERROR_MOD_NOT_FOUND },
        { folder.Device(), ERROR_BAD_EXE_FORMAT }, // a folder
    };
    // Each bad path must fail the same way for a normal load and a data-file load; a folder is
    // reported as a bad format, not as missing.
    for (auto const& c : cases) {
        for (DWORD flags : { 0u, LOAD_LIBRARY_AS_DATAFILE }) {
            EXPECT_EQ(LoadLibraryEx(c.path.c_str(), nullptr, flags), nullptr) << c.path.size() << " " << flags;
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

TEST(Modules, TheProgramsOwnPath)
{
    char host[4096];
    // The link to the running executable gives the expected path; readlink adds no terminator, so
    // the returned length is used.
    ssize_t const length = readlink("/proc/self/exe", host, sizeof host);
    ASSERT_GT(length, 0);
    std::wstring const expected = HostPathToDevicePath(std::string(host, static_cast<std::size_t>(length)));
    EXPECT_EQ(GetProgramFilePath(), expected);
    // The folder keeps its trailing backslash: everything up to and including the last one.
    EXPECT_EQ(GetProgramFolder(), expected.substr(0, expected.rfind(L'\\') + 1));
    wchar_t small[8];
    // An 8-character buffer receives 7 characters plus the terminator, and the call returns 8 and
    // sets insufficient buffer.
    EXPECT_EQ(GetModuleFileName(nullptr, small, 8), 8u) << "cut to the buffer";
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::wstring(small), expected.substr(0, 7));
}

TEST(NamedObjects, MappingWrittenByAnotherProcess)
{
    // When run as the child process this test is skipped, so only the parent runs it.
    if (!ChildRole().empty())
        GTEST_SKIP();
    std::wstring const mappingName = UniqueName(L"names");
    std::wstring const eventName = UniqueName(L"taken");
    // A 64-byte mapping with no file behind it; ERROR_SUCCESS shows it was newly created, not
    // opened.
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, mappingName.c_str());
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Auto-reset and initially not signalled.
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, eventName.c_str());
    ASSERT_NE(event, nullptr);
    auto* view = static_cast<char16_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 64));
    ASSERT_NE(view, nullptr);
    // An empty name, then "a.txt" and "b中.zip", each ending in a zero: 1 + 6 + 7 = 14 units, plus
    // the literal's own terminator gives 15.
    std::memcpy(view, u"\0a.txt\0b\u4E2D.zip\0", 15 * sizeof(char16_t));

    int childStatus = -1;
    // Running the child from a thread lets this thread wait on the event in the meantime; the
    // names reach the child as UTF-8 environment variables.
    std::thread child([&] {
        childStatus = RunTestInChildProcess("NamedObjectsChild.ReadsNamesAndSignals",
                                            { { "KELBRA_TEST_CHILD_ROLE", "mapping-reader" },
                                              { "KELBRA_TEST_MAPPING", EncodeUtf8Replacing(mappingName) },
                                              { "KELBRA_TEST_EVENT", EncodeUtf8Replacing(eventName) } });
    });
    // Waits up to 20 seconds for the child's signal.
    EXPECT_EQ(WaitForSingleObject(event, 20000), WAIT_OBJECT_0) << "woken by the other process";
    child.join();
    EXPECT_EQ(childStatus, 0);
    // The child wrote units 20 and 21, beyond the names.
    EXPECT_EQ(std::u16string(view + 20, 2), u"ok") << "the reader's answer arrived through the memory";
    // The successful wait above consumed the signal.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "auto-reset";

    EXPECT_TRUE(UnmapViewOfFile(view));
    // A second unmap of the same address fails.
    EXPECT_FALSE(UnmapViewOfFile(view));
    CloseHandle(mapping);
    CloseHandle(event);
    // With every handle closed, the name no longer resolves.
    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, mappingName.c_str()), nullptr) << "gone with the last handle";
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenEvent(EVENT_MODIFY_STATE, FALSE, eventName.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(NamedObjectsChild, ReadsNamesAndSignals)
{
    if (ChildRole() != "mapping-reader")
        GTEST_SKIP() << "runs only as the second process of MappingWrittenByAnotherProcess";
    std::wstring const mappingName = DecodeUtf8Lossless(std::getenv("KELBRA_TEST_MAPPING"));
    std::wstring const eventName = DecodeUtf8Lossless(std::getenv("KELBRA_TEST_EVENT"));
    // The reader opens the way the name list does: create or open, same size.
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, mappingName.c_str());
    ASSERT_NE(mapping, nullptr);
    // ERROR_ALREADY_EXISTS shows the call opened the parent's mapping instead of making a new one.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    auto* view = static_cast<char16_t*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 64));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], u'\0');
    EXPECT_EQ(std::u16string(view + 1), u"a.txt");
    EXPECT_EQ(std::u16string(view + 7), u"b\u4E2D.zip");
    // Writes the answer at units 20 and 21, past the 15 units of names.
    view[20] = u'o';
    view[21] = u'k';
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    // Modify-state access is enough to signal the event.
    HANDLE event = OpenEvent(EVENT_MODIFY_STATE, FALSE, eventName.c_str());
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(SetEvent(event));
    CloseHandle(event);
}

TEST(NamedObjects, SameNameOpensTheSameObject)
{
    std::wstring const name = UniqueName(L"twice");
    // Manual-reset and not signalled.
    HANDLE first = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(first, nullptr);
    // A second create with the same name returns the existing object; its own reset mode and
    // initial state are not applied.
    HANDLE second = CreateEvent(nullptr, FALSE, TRUE, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT) << "the existing object keeps its state";
    SetEvent(second);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0) << "and its manual reset";
    CloseHandle(first);
    CloseHandle(second);

    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name.c_str());
    ASSERT_NE(mapping, nullptr);
    // The mapping is 16 bytes, so a 17-byte view is refused.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 17), nullptr) << "past the end";
    // Without a file, a size of 0 gives the mapping no size, so the call is refused.
    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, L"zero-size"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(mapping);
}

TEST(NamedObjects, AnotherUsersObjectIsRefused)
{
    std::wstring const name = UniqueName(L"foreign");
    // Builds the shared-memory name the test expects an event of this name to use: a prefix, the
    // effective user id, the object kind, then the UTF-8 name.
    std::string const objectName = "/kelbra-" + std::to_string(geteuid()) + "-event-" + EncodeUtf8Replacing(name);
    // O_EXCL makes the creation fail if the object already exists.
    int const fd = shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    // Whether the owner change succeeds decides which branch runs below.
    bool const changedOwner = fchown(fd, 65534, 65534) == 0;
    fchmod(fd, 0666);
    close(fd);
    if (!changedOwner) {
        // Without the right to give it away, the open mode alone must make it refused.
        EXPECT_EQ(OpenEvent(EVENT_MODIFY_STATE, FALSE, name.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    } else {
        EXPECT_EQ(OpenEvent(EVENT_MODIFY_STATE, FALSE, name.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(CreateEvent(nullptr, FALSE, FALSE, name.c_str()), nullptr) << "never used, never taken over";
    }
    // Removes the object in both branches.
    shm_unlink(objectName.c_str());
}

TEST(FileMapping, ViewsOfAFile)
{
    CTestFolder folder;
    WriteHostFile(folder.HostOf("f"), "hello, mapping");
    HANDLE file = CreateFile(folder.Device(L"f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A size of 0 maps the whole file.
    HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view, 5), "hello");
    view[0] = 'J';
    // Closing the mapping handle leaves the existing view usable.
    CloseHandle(mapping);
    EXPECT_EQ(view[1], 'e') << "a view outlives its mapping handle";
    UnmapViewOfFile(view);
    CloseHandle(file);
    // The write through the view reached the file.
    EXPECT_EQ(ReadHostFile(folder.HostOf("f")), "Jello, mapping");
}
