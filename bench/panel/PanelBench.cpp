// How long a folder pane takes to show a folder: the panel model reads the
// folder (or opens the archive and walks into it), builds its columns, order
// and selection, fills a list view the way the pane does (one callback entry
// per item) and the list paints its first page, on the headless 480 × 640
// screen at 192 dpi.
//
//   PanelBench list FOLDER [ROUNDS]   lists a folder, prints the median ms (wall and processor)
//   PanelBench walk ARCHIVE           walks once into an archive, prints ms
//
// The archive walk is one run per process, so that its peak memory (taken by
// the caller, bench/panel/run-bench.sh) is the walk's own.
#include "panel/Panel.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Screen.h"
#include "platform/gui/WinUser.h"
#include "platform/system/DevicePath.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Stands in for the pane window: the listing goes into a real list view.
class CBenchHost : public IPanelHost {
public:
    // Set only after the panel is constructed, because CPanel takes the host in its constructor.
    // OwnerProc skips display requests while this is null.
    CPanel* panel { nullptr };
    HWND list { nullptr };
    // These three give the references behind PathSetting, SortSetting and AscendingSetting, which
    // the panel reads and writes.
    CWideString pathSetting;
    Int32 sortSetting { 4 };
    Int32 ascendingSetting { 1 };
    // main replaces this with the owner's client width; ViewAreaWidth reports it to the panel.
    int width { 480 };
    // Counts ShowMessage calls. A nonzero count makes the process exit with 1.
    int messages { 0 };

    // Rebuilds the list from scratch. Items and columns are removed, the panel's shown columns are
    // added, and then one callback item is added per entry of listing.order. The invalidation only
    // queues a paint; show's UpdateWindow is what draws it.
    void ShowListing(CPanelListing const& listing) override
    {
        SendMessage(list, WM_SETREDRAW, FALSE, 0);
        SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
        // Removes column 0 again and again until the call fails, which happens once no columns
        // remain.
        while (SendMessage(list, LVM_DELETECOLUMN, 0, 0))
            ;
        CObjectList<CPanelColumn> const& columns = panel->Columns().Shown();
        for (int index = 0; index < columns.Count(); ++index) {
            LVCOLUMN info {};
            info.mask = LVCF_WIDTH | LVCF_TEXT;
            info.cx = columns[index].width;
            info.pszText = const_cast<LPWSTR>(columns[index].title.Ptr());
            SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
        }
        SendMessage(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(listing.order.Count()), 0);
        for (int position = 0; position < listing.order.Count(); ++position) {
            LVITEM entry {};
            entry.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
            entry.iItem = position;
            entry.pszText = LPSTR_TEXTCALLBACK;
            entry.iImage = I_IMAGECALLBACK;
            // The lParam holds the panel's item index from listing.order, not the list position.
            // OwnerProc passes it on to CellText and ItemIcon.
            entry.lParam = static_cast<LPARAM>(listing.order[position]);
            SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&entry));
        }
        SendMessage(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    }
    void ShowSortedOrder() override {}
    CFocusedEntry FocusedEntry() const override { return CFocusedEntry(); }
    void PathTextChanged(CWideString const&) override {}
    void SetWaitCursor(bool) override {}
    // Writes each message to stderr, counts it and answers IDCANCEL as if the user had cancelled.
    int ShowMessage(CWideString const& text, CWideString const&, UINT) override
    {
        std::fprintf(stderr, "message: %s\n", EncodeUtf8Replacing(text.Ptr()).c_str());
        ++messages;
        return IDCANCEL;
    }
    void Log(int, CWideString const& text) override
    {
        std::fprintf(stderr, "log: %s\n", EncodeUtf8Replacing(text.Ptr()).c_str());
    }
    HWND ParentWindow() const override { return nullptr; }
    HWND PaneWindow() const override { return nullptr; }
    CWideString OtherPanePathText() const override { return CWideString(); }
    int ViewAreaWidth() const override { return width; }
    HRESULT CopyOrMoveItems(CRecordList<UInt32> const&, CWideString const&, bool, bool, CWideStringList*) override
    {
        return E_NOTIMPL;
    }
    CTempFileWatcher::Callbacks WatcherCallbacks() override { return {}; }
    CWideString& PathSetting() override { return pathSetting; }
    Int32& SortSetting() override { return sortSetting; }
    Int32& AscendingSetting() override { return ascendingSetting; }
};

// Global so OwnerProc can reach the panel. main sets it before the list exists.
CBenchHost* g_host = nullptr;

// The list's owner answers its display requests from the panel, as the pane does.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && g_host && g_host->panel) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == LVN_GETDISPINFO) {
            auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
            Int32 const item = static_cast<Int32>(info->item.lParam);
            // Text is copied only when the buffer is present and has room. At most cchTextMax - 1
            // characters are copied and a terminator is added: a 300-character cell in a
            // 260-character buffer gives 259 characters and then 0.
            if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
                CWideString const text = g_host->panel->CellText(item, info->item.iSubItem);
                int const length = std::min(text.Length(), info->item.cchTextMax - 1);
                std::wmemcpy(info->item.pszText, text.Ptr(), static_cast<std::size_t>(length));
                info->item.pszText[length] = 0;
            }
            if (info->item.mask & LVIF_IMAGE)
                info->item.iImage = g_host->panel->ItemIcon(item);
            return 0;
        }
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

double Milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Converts a host path to a device path and makes sure it ends in a backslash, so an archive name
// can be appended. An empty result becomes a single backslash.
CWideString DeviceFolder(char const* hostPath)
{
    CWideString path(HostPathToDevicePath(hostPath).c_str());
    if (path.IsEmpty() || path.Back() != L'\\')
        path += L'\\';
    return path;
}

}

int main(int argc, char** argv)
{
    // Fewer than two arguments leaves mode empty, which leads to the usage message.
    std::string const mode = argc > 2 ? argv[1] : "";
    if (mode != "list" && mode != "walk") {
        std::fprintf(stderr, "usage: PanelBench list FOLDER [ROUNDS] | walk ARCHIVE\n");
        return 2;
    }
    CDisplayOptions options;
    options.m_backend = DisplayBackendKind::Headless;
    options.m_width = 480;
    options.m_height = 640;
    options.m_dpi = 192;
    std::string error;
    if (!OpenDisplay(options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    InitCommonControls();
    WNDCLASS ownerClass {};
    ownerClass.lpfnWndProc = OwnerProc;
    ownerClass.lpszClassName = L"PanelBenchOwner";
    RegisterClass(&ownerClass);
    // Unlike ListViewBench, the owner has an explicit 480 × 640 size at the origin.
    HWND owner = CreateWindowEx(0, L"PanelBenchOwner", L"Bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 480,
                                640, nullptr, nullptr, nullptr, nullptr);
    RECT client {};
    GetClientRect(owner, &client);

    CBenchHost host;
    CPanel panel(host, 1);
    // Links the host to its panel, as OwnerProc and ShowListing call back into the panel.
    host.panel = &panel;
    host.width = client.right;
    g_host = &host;
    host.list = CreateWindowEx(0, WC_LISTVIEW, L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | LVS_REPORT | LVS_NOCOLUMNHEADER
                                   | LVS_SHAREIMAGELISTS,
                               0, 0, client.right, client.bottom, owner, nullptr, nullptr, nullptr);
    SendMessage(host.list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, 65640);

    // One showing of a folder: read, listed, first page painted.
    auto show = [&](CWideString const& path) {
        // UpdateWindow paints the first page at once, so the paint falls inside the caller's
        // timing.
        panel.GoToPath(path);
        panel.ReloadList(CWideString(), 0, false, CWideStringList());
        UpdateWindow(host.list);
    };

    if (mode == "list") {
        CWideString const folder = DeviceFolder(argv[2]);
        int const rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
        std::vector<double> times;
        std::vector<double> processor;
        for (int round = 0; round < rounds; ++round) {
            // Each round first moves to the root, untimed, so the timed show always moves into the
            // folder from somewhere else.
            panel.GoToPath(CWideString(L"\\"));
            // std::clock measures the process's processor time; the steady clock alongside it
            // gives wall time.
            std::clock_t const cpuStart = std::clock();
            auto const start = std::chrono::steady_clock::now();
            show(folder);
            times.push_back(Milliseconds(start));
            processor.push_back(1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        }
        std::sort(times.begin(), times.end());
        std::sort(processor.begin(), processor.end());
        // Prints the upper-middle element of each sorted list as the median and the smallest wall
        // time as the best.
        std::printf("%u items, median %.1f ms, best %.1f ms, median %.1f ms cpu\n", panel.ItemCount(),
                    times[times.size() / 2], times.front(), processor[processor.size() / 2]);
    } else {
        std::string const archive = argv[2];
        // Splits the path at its last slash. With no slash the folder becomes "." and, because
        // npos + 1 wraps to 0, the name is the whole argument.
        std::size_t const slash = archive.rfind('/');
        CWideString const folder = DeviceFolder(slash == std::string::npos ? "." : archive.substr(0, slash).c_str());
        CWideString const name(DecodeUtf8Lossless(archive.substr(slash + 1)).c_str());
        // The containing folder is shown first, untimed, so only the step into the archive is
        // measured.
        show(folder);
        auto const start = std::chrono::steady_clock::now();
        // The archive name plus a backslash is treated as a folder to walk into.
        show(folder + name.Ptr() + L"\\");
        double const ms = Milliseconds(start);
        std::printf("%u items, %.1f ms\n", panel.ItemCount(), ms);
        // Exits with 1 if the walk did not end inside an archive.
        if (!panel.IsInArchive())
            return 1;
    }
    return host.messages == 0 ? 0 : 1;
}
