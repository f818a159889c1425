// Test helpers: scratch folders, censor descriptions, folder watches.
#include "tests/engine/EngineTestSupport.h"

#include "core/StringConvert.h"
#include "engine/Wildcard.h"
#include "platform/system/DevicePath.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace EngineTest {

// Appends relative after a '/' to the host path, then lets HostPathToDevicePath turn the whole
// path into a device path; an empty relative gives the folder itself.
CWideString CScratchFolder::Device(std::string const& relative) const
{
    std::string host = Host();
    if (!relative.empty())
        host += "/" + relative;
    std::wstring const device = HostPathToDevicePath(host);
    return CWideString(device.data(), static_cast<int>(device.size()));
}

// Mode 0755 gives group and others read and search rights, while write stays with the owner.
void CScratchFolder::OpenToOthers() const { chmod(Host().c_str(), 0755); }

void CScratchFolder::MakeFolder(std::string const& relative) const
{
    std::string path = Host();
    std::stringstream parts(relative);
    std::string part;
    // Creates one level per part, so "a/b/c" makes a, then a/b, then a/b/c; mkdir's result is not
    // checked, so levels that exist already pass unchanged.
    while (std::getline(parts, part, '/')) {
        path += "/" + part;
        mkdir(path.c_str(), 0755);
    }
}

void CScratchFolder::MakeFile(std::string const& relative, std::string const& contents) const
{
    // Only the text before the last slash names folders: "x/y/f" makes x/y and then writes f,
    // while a bare name is written straight into the scratch folder.
    std::size_t const slash = relative.rfind('/');
    if (slash != std::string::npos)
        MakeFolder(relative.substr(0, slash));
    WriteHostFile(HostOf(relative), contents);
}

CWideString Wide(std::string const& utf8)
{
    return NarrowToWide(CNarrowString(utf8.data(), static_cast<int>(utf8.size())), CP_UTF8);
}

std::string Utf8(CWideString const& text)
{
    CNarrowString const bytes = WideToNarrow(text, CP_UTF8);
    return std::string(bytes.Ptr(), static_cast<std::size_t>(bytes.Length()));
}

// A set drops order and duplicates, for comparing lists whose order the code under test does not
// fix.
std::set<std::string> ToSet(CWideStringList const& list)
{
    std::set<std::string> out;
    for (CWideString const& item : list)
        out.insert(Utf8(item));
    return out;
}

namespace {

// Lists this node's include items before its exclude items, then recurses with the path grown by
// "/child"; the root's path is empty, so a recursive file include "*.txt" at the root reads ":
// +*.txt r".
void DescribeNode(CCensorNode const& node, std::string const& path, std::vector<std::string>& lines)
{
    for (CensorList const list : { CensorList::Include, CensorList::Exclude }) {
        for (CCensorItem const& item : node.Items(list)) {
            std::string line = path + ": " + (list == CensorList::Include ? "+" : "-")
                + Utf8(JoinPathParts(item.m_pathParts));
            if (!item.m_forFiles)
                line += "/";
            if (item.m_recursive)
                line += " r";
            lines.push_back(line);
        }
    }
    for (CCensorNode const& child : node.Children())
        DescribeNode(child, path + "/" + Utf8(child.Name()), lines);
}

}

std::vector<std::string> DescribeCensor(CCensor const& censor)
{
    std::vector<std::string> lines;
    for (CCensorGroup const& group : censor.Groups()) {
        lines.push_back("group " + Utf8(group.m_prefix));
        DescribeNode(group.m_root, "", lines);
    }
    return lines;
}

CFolderOpenWatch::CFolderOpenWatch(std::string const& hostFolder)
{
    // Non-blocking, so TakeOpenCount can drain the queue and stop when it is empty; if init fails,
    // m_fd is -1, no watch is added and IsWatching stays false.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
        m_watch = inotify_add_watch(m_fd, hostFolder.c_str(), IN_OPEN);
}

CFolderOpenWatch::~CFolderOpenWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

int CFolderOpenWatch::TakeOpenCount()
{
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // With the descriptor non-blocking, read returns -1 once no event is pending, which ends
        // the loop; an fd of -1 fails here too, giving a count of 0.
        ssize_t const length = read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            auto const* event = reinterpret_cast<inotify_event const*>(buffer + at);
            // An event without a name is about the watched folder itself.
            if ((event->mask & IN_OPEN) != 0 && event->len == 0)
                ++count;
            // Each record is the fixed header followed by len name bytes, so the next one starts
            // after both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return count;
}

}
