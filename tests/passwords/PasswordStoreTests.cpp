// The password store file: stores written by an independent implementation
// (fixtures/password_store.py) are read by us and ours by it; wrong master
// passwords, damaged files and failed or killed saves.
#include "passwords/MasterPassword.h"
#include "passwords/PasswordStore.h"

#include "handlers/common/HandlerTestKit.h"
#include "platform/system/DevicePath.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Declared here so the spawn in KillDuringSaveLeavesACompleteStore can copy the parent's whole
// environment and add the child's role variable to it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

// Fixtures are read in place from the source tree named by the KELBRA_SOURCE_DIR macro, so the
// test binary needs that tree at run time.
fs::path const kFixtures = fs::path(KELBRA_SOURCE_DIR) / "tests/passwords/fixtures";
// The child test runs only when this variable is set, and it takes the variable's value as the
// host path of the store it saves into.
constexpr const char* kChildRole = "KELBRA_PASSWORD_STORE_CHILD";

// LoadPasswordStore and SavePasswordStore take device paths, so every host path goes through
// HostPathToDevicePath first.
CWideString DeviceOf(fs::path const& host) { return CWideString(HostPathToDevicePath(host.string()).c_str()); }

// Flattens the list into pairs in index order, so two lists compare with EXPECT_EQ and print
// readably on failure.
Entries EntriesOf(CPasswordList const& list)
{
    Entries entries;
    for (int i = 0; i < list.Count(); ++i)
        entries.emplace_back(list[i].identifier.Ptr(), list[i].password.Ptr());
    return entries;
}

// Builds the list through Set, so the result follows Set's case-insensitive sorted order, not the
// order of the given pairs.
CPasswordList ListOf(Entries const& entries)
{
    CPasswordList list;
    for (auto const& [identifier, password] : entries)
        list.Set(identifier.c_str(), password.c_str());
    return list;
}

// Lower-case hex of the text's UTF-8 bytes, the form the compared tool output uses for each entry;
// for example, L"ab" gives "6162".
std::string Hex(std::wstring const& text)
{
    static char const digits[] = "0123456789abcdef";
    std::string hex;
    // Taking each byte as unsigned char keeps byte >> 4 in 0..15 with no sign extension for bytes
    // of 0x80 and above.
    for (unsigned char byte : EncodeUtf8Replacing(text)) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// A list big enough that a save spends most of its time writing.
CPasswordList LargeList(wchar_t tag, int count)
{
    CPasswordList list;
    for (int i = 0; i < count; ++i) {
        std::wstring const id = L"entry " + std::to_wstring(i);
        // Each password is 40 copies of tag followed by the index, for example "aaa…a7". The
        // identifiers "entry 0", "entry 1" and so on are all distinct, so Set adds count entries
        // and replaces none.
        list.Set(id.c_str(), (std::wstring(40, tag) + std::to_wstring(i)).c_str());
    }
    return list;
}

class PasswordStoreTest : public ::testing::Test {
protected:
    // Overwrites any outer KELBRA_CONFIG_DIR with the test's own folder. Clearing the held master
    // password here and in TearDown keeps one test's password from reaching the next.
    void SetUp() override
    {
        setenv("KELBRA_CONFIG_DIR", m_folder.Path().c_str(), 1);
        ClearMasterPassword();
    }
    void TearDown() override { ClearMasterPassword(); }

    // The same passman.dat that StoreBytes and SetStoreBytes read and write by host path, which
    // lets tests damage the saved bytes directly.
    CWideString Store() const { return DeviceOf(m_folder / "passman.dat"); }

    std::vector<unsigned char> StoreBytes() const { return HandlerTest::ReadFileBytes(m_folder / "passman.dat"); }
    void SetStoreBytes(std::vector<unsigned char> const& bytes) const
    {
        HandlerTest::WriteFileBytes(m_folder / "passman.dat", bytes);
    }

    bool Load(CPasswordList& list, StoreRead mode = StoreRead::Full) const
    {
        return LoadPasswordStore(list, Store(), mode);
    }

    // A folder per test. The stat call, the directory listing and the child's role value all use
    // its host path.
    CTestFolder m_folder;
};

TEST_F(PasswordStoreTest, StoresOfTheIndependentImplementationAreRead)
{
    struct Case {
        const char* file;
        const wchar_t* master;
        Entries expected;
    } const cases[] = {
        { "ascii.dat", L"secret12", { { L"mail", L"hunter2" }, { L"my bank", L"p@ss word" }, { L"Zeta", L"z" } } },
        { "short-master.dat", L"abc", { { L"router", L"admin1" } } },
        // The short password typed with the spaces it is extended with.
        { "short-master.dat", L"abc     ", { { L"router", L"admin1" } } },
        // Two Chinese characters: 8 UTF-16 units after extension, of 12 UTF-8 bytes only 8 are used.
        { "chinese.dat", L"密码", { { L"邮箱", L"密钥-9" }, { L"银行 卡", L"六六六" } } },
        { "empty.dat", L"empty", {} },
    };
    for (auto const& c : cases) {
        // Failures inside the loop are labelled with the fixture file name.
        SCOPED_TRACE(c.file);
        HoldMasterPassword(c.master);
        CPasswordList list;
        // Loads through the device path of the fixture itself, not the test folder, under the
        // master password held just before.
        ASSERT_TRUE(LoadPasswordStore(list, DeviceOf(kFixtures / c.file), StoreRead::Full));
        EXPECT_EQ(EntriesOf(list), c.expected);
    }
    // Both implementations agree that a store with no entries is exactly the fixed overhead.
    EXPECT_EQ(fs::file_size(kFixtures / "empty.dat"), kPasswordStoreOverhead);
}

TEST_F(PasswordStoreTest, OurStoresAreReadByTheIndependentImplementation)
{
    Entries const entries = { { L"bank card", L"1234" }, { L"mail", L"p@ss word" }, { L"tab\tbed", L"t" },
                              { L"银行", L"密钥" } };
    // Master passwords around the extension rule: short, exactly 8, Chinese,
    // and one with a character outside the BMP (two UTF-16 units).
    std::vector<std::string> arguments = { "python3", (kFixtures / "password_store.py").string(), "read" };
    std::string expected;
    int number = 0;
    // The four master passwords produce store1.dat to store4.dat.
    for (const wchar_t* master : { L"abc", L"exactly8", L"主密码", L"\U0001F511key" }) {
        fs::path const file = m_folder / ("store" + std::to_string(++number) + ".dat");
        HoldMasterPassword(master);
        ASSERT_TRUE(SavePasswordStore(ListOf(entries), DeviceOf(file)));
        arguments.push_back(file.string());
        // The master password goes to the tool as UTF-8 command-line text.
        arguments.push_back(EncodeUtf8Replacing(master));
        // The expected output has one hex line per entry followed by a blank line per store. It
        // uses the order of entries, which is already the order Set keeps.
        for (auto const& [identifier, password] : entries)
            expected += Hex(identifier) + " " + Hex(password) + "\n";
        expected += "\n";
    }
    auto const read = HandlerTest::RunTool(arguments);
    // On failure the tool's output is printed with the exit code.
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, expected);
}

TEST_F(PasswordStoreTest, LoadingExtendsTheHeldPasswordAndSavingRoundTrips)
{
    HoldMasterPassword(L"abc");
    CPasswordList const saved = ListOf({ { L"my id", L"secret" }, { L"other", L"x y" } });
    ASSERT_TRUE(SavePasswordStore(saved, Store()));
    // Saving replaces the held password with its space-extended form: "abc" becomes "abc" plus
    // five spaces, eight characters in all.
    EXPECT_STREQ(HeldMasterPassword().Ptr(), L"abc     ");

    // The unextended password is held again, to show that loading extends it the same way saving
    // does.
    HoldMasterPassword(L"abc");
    CPasswordList loaded;
    ASSERT_TRUE(Load(loaded));
    EXPECT_EQ(EntriesOf(loaded), EntriesOf(saved));

    struct stat info {};
    ASSERT_EQ(stat((m_folder / "passman.dat").c_str(), &info), 0);
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PasswordStoreTest, EverySaveDrawsANewSalt)
{
    HoldMasterPassword(L"master");
    CPasswordList const list = ListOf({ { L"a", L"b" } });
    ASSERT_TRUE(SavePasswordStore(list, Store()));
    auto const first = StoreBytes();
    ASSERT_TRUE(SavePasswordStore(list, Store()));
    auto const second = StoreBytes();
    // Both saves store the same list, so only the salt bytes may differ; the first 16 bytes are
    // compared.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(std::vector<unsigned char>(first.begin(), first.begin() + 16),
              std::vector<unsigned char>(second.begin(), second.begin() + 16));
    // The empty list is the bare 28 bytes.
    ASSERT_TRUE(SavePasswordStore(CPasswordList(), Store()));
    EXPECT_EQ(StoreBytes().size(), kPasswordStoreOverhead);
}

TEST_F(PasswordStoreTest, WrongMasterPasswordReadsNothing)
{
    HoldMasterPassword(L"right one");
    ASSERT_TRUE(SavePasswordStore(ListOf({ { L"a", L"b" } }), Store()));
    // A wrong password is checked in both modes before the right one is restored.
    for (StoreRead mode : { StoreRead::VerifyOnly, StoreRead::Full }) {
        HoldMasterPassword(L"wrong one");
        // The list starts non-empty to show that a failed load clears entries already present, not
        // just adds none.
        CPasswordList list = ListOf({ { L"left", L"over" } });
        EXPECT_FALSE(Load(list, mode));
        EXPECT_TRUE(list.IsEmpty());
    }
    HoldMasterPassword(L"right one");
    CPasswordList list;
    // With the right password, VerifyOnly succeeds but fills in no entries.
    EXPECT_TRUE(Load(list, StoreRead::VerifyOnly));
    EXPECT_TRUE(list.IsEmpty()) << "verifying reads no entries";
}

TEST_F(PasswordStoreTest, DamagedStoresFailAndLeaveTheListEmpty)
{
    HoldMasterPassword(L"master");
    ASSERT_TRUE(SavePasswordStore(ListOf({ { L"identifier", L"password" } }), Store()));
    auto const good = StoreBytes();
    using Damage = void (*)(std::vector<unsigned char>&);
    struct Case {
        const char* what;
        Damage damage;
        // Full loading fails in every case. Damage after the verification value, or a length
        // change, still lets VerifyOnly succeed; damage to offset 16 or a file shorter than the
        // overhead does not.
        bool verifies; // the master password still checks out
    } const cases[] = {
        { "a flipped byte of the encrypted text", [](auto& b) { b[20] ^= 0x01; }, true },
        { "a flipped byte of the authentication code", [](auto& b) { b.back() ^= 0x80; }, true },
        { "one byte cut off", [](auto& b) { b.pop_back(); }, true },
        { "one byte added", [](auto& b) { b.push_back(0); }, true },
        { "a flipped byte of the verification value", [](auto& b) { b[16] ^= 0x01; }, false },
        { "27 bytes", [](auto& b) { b.resize(27); }, false },
        { "an empty file", [](auto& b) { b.clear(); }, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the good bytes, so damage never builds up across
        // cases.
        auto bytes = good;
        c.damage(bytes);
        SetStoreBytes(bytes);
        CPasswordList list;
        EXPECT_FALSE(Load(list));
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(Load(list, StoreRead::VerifyOnly), c.verifies);
    }
}

TEST_F(PasswordStoreTest, MissingStoreFailsToLoad)
{
    HoldMasterPassword(L"master");
    CPasswordList list;
    EXPECT_FALSE(Load(list));
    // No store exists yet in the test folder; after saving an empty list to PasswordStorePath, one
    // does.
    EXPECT_FALSE(PasswordStoreExists());
    EXPECT_TRUE(SavePasswordStore(list, PasswordStorePath()));
    EXPECT_TRUE(PasswordStoreExists());
}

TEST_F(PasswordStoreTest, FailedSaveKeepsTheOldStore)
{
    HoldMasterPassword(L"master");
    CPasswordList const old = ListOf({ { L"kept", L"safe" } });
    ASSERT_TRUE(SavePasswordStore(old, Store()));

    // Writes past 4 KiB fail (EFBIG) for this process while the limit holds.
    struct rlimit saved {};
    // The current limits are kept so the exact values can be put back after the save.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
    // process.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The old single-entry store is small, while 500 entries of about 50 characters each cannot
    // fit in 4096 bytes.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool const saved_ok = SavePasswordStore(LargeList(L'n', 500), Store());
    // The limit and the signal are restored before any assertion, so a failing check cannot leave
    // them for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(saved_ok);

    CPasswordList list;
    ASSERT_TRUE(Load(list));
    EXPECT_EQ(EntriesOf(list), EntriesOf(old));
    std::vector<std::string> names;
    // Anything the failed save created next to the store would show up in this listing.
    for (auto const& entry : fs::directory_iterator(m_folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "passman.dat" }) << "the new file is removed again";
}

// Run as a child process by the test below: saves two lists in turn for ever
// into the store named by the environment, writing one byte to descriptor 3
// after every save.
TEST(PasswordStoreChild, SavesUntilKilled)
{
    const char* storePath = std::getenv(kChildRole);
    // In a normal run this test is skipped, since only the spawning test sets the variable.
    if (storePath == nullptr)
        GTEST_SKIP() << "runs only as the child of KillDuringSaveLeavesACompleteStore";
    HoldMasterPassword(L"master");
    CWideString const path = DeviceOf(storePath);
    // The two lists alternate, so each save replaces content that differs from the content before
    // it.
    CPasswordList const lists[] = { LargeList(L'a', 2000), LargeList(L'b', 2000) };
    for (unsigned round = 0;; ++round) {
        // The distinct exit codes separate a failed save from a failed pipe write. _Exit skips
        // atexit handlers in the child.
        if (!SavePasswordStore(lists[round % 2], path))
            std::_Exit(3);
        char const done = 'S';
        // Descriptor 3 is the pipe's write end, placed there by the parent's dup2 action.
        if (write(3, &done, 1) != 1)
            std::_Exit(4);
    }
}

TEST_F(PasswordStoreTest, KillDuringSaveLeavesACompleteStore)
{
    HoldMasterPassword(L"master");
    CPasswordList const listA = LargeList(L'a', 2000);
    CPasswordList const listB = LargeList(L'b', 2000);
    // A complete store exists before the first child starts, so a load is possible after any kill.
    ASSERT_TRUE(SavePasswordStore(listA, Store()));

    // Kills after different numbers of completed saves, so that the kill lands
    // at different points of a save.
    for (int savesBeforeKill : { 1, 2, 4 }) {
        SCOPED_TRACE(savesBeforeKill);
        int channel[2];
        // Neither end of a fresh pipe can be 3 while the lower descriptors stay open.
        ASSERT_EQ(pipe(channel), 0);
        // Both ends above descriptor 3: a pipe end sitting on 3 would be
        // closed or replaced by the child's own set-up of descriptor 3.
        for (int& end : channel) {
            // F_DUPFD_CLOEXEC gives a copy at 10 or above that closes on exec. The child keeps
            // only descriptor 3, because dup2 clears close-on-exec on its target.
            int const moved = fcntl(end, F_DUPFD_CLOEXEC, 10);
            ASSERT_GE(moved, 10);
            close(end);
            end = moved;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, channel[1], 3);
        // Sends the child's test output on descriptor 1 to /dev/null.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::string filter = "--gtest_filter=PasswordStoreChild.SavesUntilKilled";
        std::string role = std::string(kChildRole) + "=" + (m_folder / "passman.dat").string();
        std::vector<char*> envp;
        for (char** entry = environ; *entry != nullptr; ++entry)
            envp.push_back(*entry);
        envp.push_back(role.data());
        envp.push_back(nullptr);
        // Re-executes this same test binary as the child.
        char self[] = "/proc/self/exe";
        // The filter runs only the child test, which the role variable then enables.
        char* argv[] = { self, filter.data(), nullptr };
        pid_t child = 0;
        // posix_spawn returns an error number rather than setting errno, so only zero means the
        // child started.
        int const spawned = posix_spawn(&child, self, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its write end; once the child dies, no write end is left open and read
        // returns 0 instead of blocking.
        close(channel[1]);
        ASSERT_EQ(spawned, 0);
        int completed = 0;
        char byte = 0;
        // Counts the 'S' bytes. The loop stops at the wanted count, or early when read hits end of
        // file.
        while (completed < savesBeforeKill && read(channel[0], &byte, 1) == 1)
            ++completed;
        // The child goes straight on into its next save, so the kill lands partway through a
        // write.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(channel[0]);
        ASSERT_EQ(completed, savesBeforeKill) << "the child stopped saving early";
        // The child must have died by the signal, not by exiting with code 3 or 4.
        ASSERT_TRUE(WIFSIGNALED(status));

        CPasswordList list;
        // After any kill, the store must load whole as one of the two lists.
        ASSERT_TRUE(Load(list)) << "the store must be the old or the new one, whole";
        Entries const entries = EntriesOf(list);
        EXPECT_TRUE(entries == EntriesOf(listA) || entries == EntriesOf(listB));
    }
}

}
