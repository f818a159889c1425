// The single-instance channel between processes, and change notifications.
#include "platform/system/ChangeNotification.h"
#include "platform/system/ShellChangeNotify.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/Synchronization.h"
#include "platform/system/Threads.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include "SystemTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Points the channel at a private folder for one test.
class SingleInstanceTest : public ::testing::Test {
protected:
    // Each test points the channel at its own runtime folder through the environment. TearDown
    // unsets the variable again so the setting does not carry over into later tests of the same
    // process. SetUp does not create the folder itself.
    void SetUp() override { setenv("KELBRA_RUNTIME_DIR", m_folder.HostOf("run").c_str(), 1); }
    void TearDown() override { unsetenv("KELBRA_RUNTIME_DIR"); }

    // Texts the listener received, in order.
    std::vector<std::wstring> Received()
    {
        // The collector may push a text while the test reads, so the vector is copied under the
        // same lock that the collector takes.
        std::lock_guard guard(m_lock);
        return m_received;
    }
    CSingleInstanceListener::TextCallback Collector()
    {
        // Captures this, so the fixture must outlive every listener that holds this callback. Each
        // listener here is a local of the test body, and locals are destroyed before the fixture.
        return [this](std::wstring const& text) {
            std::lock_guard guard(m_lock);
            m_received.push_back(text);
        };
    }

    CTestFolder m_folder;
    std::mutex m_lock;
    std::vector<std::wstring> m_received;
};

} // namespace

TEST_F(SingleInstanceTest, ASecondProcessHandsItsTextToTheFirst)
{
    // When ChildRole reports a role, this process is the child launched below, so the parent's
    // test stands aside.
    if (!ChildRole().empty())
        GTEST_SKIP();
    CSingleInstanceListener listener;
    ASSERT_TRUE(listener.Start(L"Kelbra", Collector()));
    struct stat info {};
    // Start created the runtime folder. Its permission bits must be exactly 0700, so no other user
    // can enter it.
    ASSERT_EQ(stat(m_folder.HostOf("run").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the channel's folder is private";

    // Runs the child test in a separate process with the second-instance role and the same runtime
    // folder, so the child finds this listener. The call is expected to return 0.
    EXPECT_EQ(RunTestInChildProcess("SingleInstanceChild.SendsItsCommandLine",
                                    { { "KELBRA_TEST_CHILD_ROLE", "second-instance" },
                                      { "KELBRA_RUNTIME_DIR", m_folder.HostOf("run") } }),
              0);
    // The received text is checked right after the child returns, with no waiting. Delivery must
    // therefore reach the callback before the sender sees Delivered. Quotes, backslashes,
    // non-ASCII letters and a character outside the BMP all arrive unchanged.
    EXPECT_EQ(Received(), (std::vector<std::wstring> { L"\"\\home\\ann\\归档 \U0001F600.zip\"" }));

    CSingleInstanceListener second;
    // While the first listener runs, a second listener under the same name fails and leaves
    // ERROR_ALREADY_EXISTS as the last error.
    EXPECT_FALSE(second.Start(L"Kelbra", Collector())) << "one listener per name";
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // An empty text still counts as Delivered and reaches the callback as an empty string, as the
    // last check of this test confirms.
    EXPECT_EQ(SendTextToRunningInstance(L"Kelbra", L""), InstanceSendResult::Delivered) << "just come forward";
    listener.Stop();
    // After Stop nothing listens under the name, so a send reports NoInstance rather than failing
    // in some other way.
    EXPECT_EQ(SendTextToRunningInstance(L"Kelbra", L"x"), InstanceSendResult::NoInstance);
    // The name can be claimed again after Stop, so Stop must release whatever Start held.
    EXPECT_TRUE(second.Start(L"Kelbra", Collector())) << "free again once the first stopped";
    EXPECT_EQ(Received().back(), L"");
}

TEST(SingleInstanceChild, SendsItsCommandLine)
{
    // This test only has work to do when the parent test starts it with the second-instance role.
    // In an ordinary run it is skipped.
    if (ChildRole() != "second-instance")
        GTEST_SKIP() << "runs only as the second process of ASecondProcessHandsItsTextToTheFirst";
    EXPECT_EQ(SendTextToRunningInstance(L"Kelbra", L"\"\\home\\ann\\归档 \U0001F600.zip\""),
              InstanceSendResult::Delivered);
}

TEST_F(SingleInstanceTest, AForeignUserIsRefused)
{
    CSingleInstanceListener listener;
    // geteuid() + 1 never equals this process's own effective uid, so the listener treats our own
    // send as coming from a foreign user.
    listener.SetAcceptedUidForTesting(geteuid() + 1); // as if we were another user
    ASSERT_TRUE(listener.Start(L"Kelbra", Collector()));
    // The sender sees the refusal as Refused, which is distinct from NoInstance: a listener exists
    // but turned the sender away.
    EXPECT_EQ(SendTextToRunningInstance(L"Kelbra", L"\"\\etc\\passwd\""), InstanceSendResult::Refused);
    listener.Stop();
    EXPECT_TRUE(Received().empty()) << "nothing reached the program";
}

TEST_F(SingleInstanceTest, StaleSocketsAndUnsafeNames)
{
    // The private folder is made by hand here so that the leftover file can be placed before any
    // listener runs.
    mkdir(m_folder.HostOf("run").c_str(), 0700);
    // A plain file sits where the socket goes. Start must replace it rather than fail, or one
    // crashed instance would block every later start.
    WriteHostFile(m_folder.HostOf("run/Kelbra.sock"), "left by a crashed instance");
    CSingleInstanceListener listener;
    ASSERT_TRUE(listener.Start(L"Kelbra", Collector()));
    EXPECT_EQ(SendTextToRunningInstance(L"Kelbra", L"a"), InstanceSendResult::Delivered);
    listener.Stop();
    // An empty name, names with separators or "..", and a name starting with a dot are all refused
    // on both sides. No listener starts, and a send finds no instance.
    for (const wchar_t* name : { L"", L"../x", L"a/b", L".hidden" }) {
        CSingleInstanceListener other;
        EXPECT_FALSE(other.Start(name, Collector())) << name;
        EXPECT_EQ(SendTextToRunningInstance(name, L"x"), InstanceSendResult::NoInstance);
    }
    // A runtime folder that others can enter is not used.
    chmod(m_folder.HostOf("run").c_str(), 0755);
    // Restarting the stopped listener fails once the folder has mode 0755, which lets others read
    // and enter it. The call leaves ERROR_ACCESS_DENIED.
    EXPECT_FALSE(listener.Start(L"Kelbra", Collector()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(ChangeNotification, SignalledAfterACreateAndResetByFindNext)
{
    CTestFolder folder;
    HANDLE change = FindFirstChangeNotification(folder.Device().c_str(), FALSE, 0x1F);
    ASSERT_NE(change, INVALID_HANDLE_VALUE);
    // Nothing has changed yet, so a wait with a zero timeout reports WAIT_TIMEOUT.
    EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_TIMEOUT);
    WriteHostFile(folder.HostOf("new"), "x");
    // The ten-second timeout is only an upper bound. The wait returns as soon as the creation is
    // reported.
    EXPECT_EQ(WaitForSingleObject(change, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_OBJECT_0) << "stays signalled until re-armed";
    // FindNextChangeNotification re-arms the handle. After that it waits for the next change
    // instead of staying signalled.
    EXPECT_TRUE(FindNextChangeNotification(change));
    EXPECT_EQ(WaitForSingleObject(change, 50), WAIT_TIMEOUT);
    // Creating a subfolder counts as a change in the watched folder itself.
    mkdir(folder.HostOf("sub").c_str(), 0755);
    EXPECT_EQ(WaitForSingleObject(change, 10000), WAIT_OBJECT_0);
    // The handle is re-armed before writing inside sub, so any signal after this point could only
    // come from the change one level down.
    FindNextChangeNotification(change);
    WriteHostFile(folder.HostOf("sub/deeper"), "x");
    // The watch was opened with watchSubtree FALSE, so a file created inside sub must leave the
    // handle unsignalled.
    EXPECT_EQ(WaitForSingleObject(change, 100), WAIT_TIMEOUT) << "not the subtree";
    EXPECT_TRUE(FindCloseChangeNotification(change));

    // A folder that does not exist gives INVALID_HANDLE_VALUE at once, with ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(FindFirstChangeNotification(folder.Device(L"missing").c_str(), FALSE, 0x1F), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(ChangeNotification, FiltersAndSubtrees)
{
    CTestFolder folder;
    mkdir(folder.HostOf("sub").c_str(), 0755);
    WriteHostFile(folder.HostOf("f"), "x");
    // f and sub are made before either watch starts, so their creation is never reported. The
    // names watch covers the subtree, while the attributes watch covers only the top level.
    HANDLE names = FindFirstChangeNotification(folder.Device().c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME);
    HANDLE attributes = FindFirstChangeNotification(folder.Device().c_str(), FALSE, FILE_NOTIFY_CHANGE_ATTRIBUTES);
    ASSERT_NE(names, INVALID_HANDLE_VALUE);
    ASSERT_NE(attributes, INVALID_HANDLE_VALUE);
    chmod(folder.HostOf("f").c_str(), 0600);
    HANDLE both[2] = { names, attributes };
    // With waitAll FALSE, the wait returns WAIT_OBJECT_0 plus the index of the signalled handle. A
    // result of WAIT_OBJECT_0 + 1 means the chmod woke the attributes watch.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(names, 50), WAIT_TIMEOUT) << "an attribute change is no name change";
    // A file created inside sub is a name change below the top level. Only the names watch sees
    // it, because only it covers the subtree.
    WriteHostFile(folder.HostOf("sub/inner"), "x");
    EXPECT_EQ(WaitForSingleObject(names, 10000), WAIT_OBJECT_0) << "the subtree is watched";
    CloseHandle(names);
    CloseHandle(attributes);
}

namespace {

// Collects the shell change events delivered to its callback and lets the test block until a given
// number of them has arrived.
class CEventLog {
public:
    ShellChangeCallback Callback()
    {
        // Captures this, so the log must outlive the registration. The test deregisters before log
        // goes out of scope.
        return [this](CShellChangeEvent const& event) {
            std::lock_guard guard(m_lock);
            m_events.push_back(event);
            // Wakes every waiter so that WaitFor rechecks its count after each event.
            m_changed.notify_all();
        };
    }
    // Waits until `count` events arrived (or ten seconds passed).
    std::vector<CShellChangeEvent> WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_lock);
        // The predicate form copes with spurious wakeups. On timeout, the events collected so far
        // are returned without failing, so callers check the size themselves.
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_events.size() >= count; });
        return m_events;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<CShellChangeEvent> m_events;
};

} // namespace

TEST(ShellChangeNotify, ReportsItemEventsWithDevicePaths)
{
    CTestFolder folder;
    mkdir(folder.HostOf("sub").c_str(), 0755);
    CEventLog log;
    // Registers for the whole subtree of the folder. A nonzero id means success and is the key for
    // deregistering later.
    ULONG const id = ShellChangeNotifyRegister(folder.Device(), true, SHCNE_RENAMEITEM | SHCNE_CREATE | SHCNE_DELETE
                                                                          | SHCNE_ATTRIBUTES | SHCNE_UPDATEITEM,
                                               log.Callback());
    ASSERT_NE(id, 0u);
    WriteHostFile(folder.HostOf("sub/a.txt"), "x");                        // create, then update at close
    // Each step waits for its own events before the next operation starts, so the log order
    // follows the order of the operations.
    log.WaitFor(2);
    rename(folder.HostOf("sub/a.txt").c_str(), folder.HostOf("sub/b.txt").c_str());
    log.WaitFor(3);
    chmod(folder.HostOf("sub/b.txt").c_str(), 0600);
    log.WaitFor(4);
    unlink(folder.HostOf("sub/b.txt").c_str());
    auto const events = log.WaitFor(5);
    ASSERT_EQ(events.size(), 5u);
    // Expected paths are in device form with backslashes, built the same way as the folder's own
    // device path.
    std::wstring const a = folder.Device(L"sub\\a.txt"), b = folder.Device(L"sub\\b.txt");
    struct Expected {
        LONG id;
        std::wstring path1, path2;
    } const expected[] = {
        { SHCNE_CREATE, a, L"" },
        { SHCNE_UPDATEITEM, a, L"" },
        { SHCNE_RENAMEITEM, a, b },
        { SHCNE_ATTRIBUTES, b, L"" },
        { SHCNE_DELETE, b, L"" },
    };
    // A rename arrives as a single event, with the old name in path1 and the new name in path2.
    // All other events leave path2 empty.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i].eventId, expected[i].id) << i;
        EXPECT_EQ(events[i].path1, expected[i].path1) << i;
        EXPECT_EQ(events[i].path2, expected[i].path2) << i;
    }
    EXPECT_TRUE(ShellChangeNotifyDeregister(id));
    WriteHostFile(folder.HostOf("after"), "x");
    // The sleep gives a stray event time to arrive. WaitFor(0) returns at once, so without the
    // sleep the check would prove nothing.
    Sleep(100);
    EXPECT_EQ(log.WaitFor(0).size(), 5u) << "nothing after deregistering";
    // Deregistering the same id a second time fails.
    EXPECT_FALSE(ShellChangeNotifyDeregister(id));
}
