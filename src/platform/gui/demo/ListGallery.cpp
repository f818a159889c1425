// The list and tree page of the control gallery.
#include "platform/gui/demo/ListGallery.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"

#include <cwchar>
#include <map>

// Generated at build time from DemoIcons.png (kelbra_embed_images).
void RegisterDemoImages();

namespace {

// Resource id of the strip bitmap that IconsAt loads.
constexpr UINT kIconStrip = 132;
// The icons of the strip: home, folder, folder of pictures, key, document, gear.
constexpr int kFolderIcon = 1;
// Icon indices count from 0 in the order the comment above lists them.
constexpr int kDocumentIcon = 4;
// The strip is six 32-pixel icons side by side, a 192 × 32 source.
constexpr int kStripSize = 32;
constexpr int kStripCount = 6;

// The ids of the page's texts, registered through kStrings and read back with Text.
enum : UINT {
    kCancelText = 9201,
    kViewText = 9202,
    kLargeIconsText = 9203,
    kSmallIconsText = 9204,
    kListText = 9205,
    kDetailsText = 9206,
    kRenameText = 9207,
    kNameColumn = 9208,
    kSizeColumn = 9209,
    kDateColumn = 9210,
    kDeviceText = 9211,
};

// Registered once in Register, after which LoadString finds these texts under the ids above.
const CStringResource kStrings[] = {
    { kCancelText, L"取消" },
    { kViewText, L"视图" },
    { kLargeIconsText, L"大图标" },
    { kSmallIconsText, L"小图标" },
    { kListText, L"列表" },
    { kDetailsText, L"详细信息" },
    { kRenameText, L"重命名" },
    { kNameColumn, L"名称" },
    { kSizeColumn, L"大小" },
    { kDateColumn, L"修改日期" },
    { kDeviceText, L"我的设备" },
};

// The view menu: the four style commands, the entry with id 0, then renaming.
const CMenuBarItem kMenuItems[] = {
    { CListGallery::kLargeIcons, kLargeIconsText },
    { CListGallery::kSmallIcons, kSmallIconsText },
    { CListGallery::kListStyle, kListText },
    { CListGallery::kDetails, kDetailsText },
    { 0, 0 },
    { CListGallery::kRename, kRenameText },
};

// The left key sends IDCANCEL, which OnCommand turns into the end of the dialog. The right key
// opens kMenuItems under kMenuCommand.
const CMenuBarResource kMenuBars[] = {
    { CListGallery::kMenuBar, { IDCANCEL, kCancelText }, { CListGallery::kMenuCommand, kViewText, true, kMenuItems } },
};

// The list as a folder pane has it; the tree as the folder picker has it.
const CDialogItem kItems[] = {
    { CListGallery::kList, WC_LISTVIEW, nullptr,
      WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_EDITLABELS | LVS_SHAREIMAGELISTS
          | LVS_SHOWSELALWAYS,
      0, 0, 186, 96 },
    { CListGallery::kTree, WC_TREEVIEW, nullptr,
      WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS
          | TVS_SHOWSELALWAYS,
      0, 98, 186, 62 },
};

// The sizes here only place the list above the tree. Layout resizes both to the real client area
// once the dialog exists.
const CDialogTemplate kTemplates[] = {
    { CListGallery::kTemplate, WS_POPUP, 0, 0, 186, 160, L"列表和树", kItems },
};

// The folders of the tree: each path's subfolders.
const std::map<std::wstring, std::vector<std::wstring>>& Folders()
{
    // The keys are the paths FillFolder builds: "" for the device root and "\\a\\b" for nested
    // folders. A path with no key has no subfolders.
    static const std::map<std::wstring, std::vector<std::wstring>> folders {
        { L"", { L"我的文档", L"存储卡", L"Program Files", L"Windows", L"Temp" } },
        { L"\\我的文档", { L"个人", L"工作", L"照片" } },
        { L"\\我的文档\\工作", { L"2024 年报告", L"合同" } },
        { L"\\存储卡", { L"备份", L"音乐" } },
        { L"\\Program Files", { L"Kelbra" } },
    };
    return folders;
}

// Reads up to 63 characters of a registered text. The buffer starts zeroed, so if nothing is
// written the result is an empty string.
std::wstring Text(UINT id)
{
    wchar_t buffer[64] = {};
    LoadString(nullptr, id, buffer, 64);
    return buffer;
}

// The strip of icons at a size: each 32-pixel icon drawn at size × size.
HIMAGELIST IconsAt(int size)
{
    // Stretches the whole strip in one blit to size × kStripCount by size, then cuts it into
    // square images. For example, size 24 gives a 144 × 24 bitmap and six 24 × 24 images. The
    // caller owns the returned list.
    HBITMAP strip = LoadBitmap(nullptr, MAKEINTRESOURCE(kIconStrip));
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP scaled = CreateCompatibleBitmap(screen, size * kStripCount, size);
    HGDIOBJ oldSource = SelectObject(source, strip);
    HGDIOBJ oldTarget = SelectObject(target, scaled);
    StretchBlt(target, 0, 0, size * kStripCount, size, source, 0, 0, kStripSize * kStripCount, kStripSize, SRCCOPY);
    // The original objects are selected back in before the memory DCs are deleted, so that neither
    // bitmap is still selected when it is deleted below.
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
    HIMAGELIST icons = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, kStripCount, 0);
    // White pixels of the strip become transparent.
    ImageList_AddMasked(icons, scaled, RGB(255, 255, 255));
    // ImageList_AddMasked copies the pixels into the list, so both bitmaps can be freed now.
    DeleteObject(scaled);
    DeleteObject(strip);
    return icons;
}

}

const std::vector<CListGallery::File>& CListGallery::Files()
{
    // Built once; an item's position here is its index, which the list items carry as lParam.
    static const std::vector<File> files {
        { L"我的文档", L"", L"2024-05-02", kFolderIcon },
        { L"照片 2023", L"", L"2023-12-24", kFolderIcon },
        { L"报告.zip", L"1.2 M", L"2024-05-18", kDocumentIcon },
        { L"备份 - 存储卡.7z", L"38 M", L"2024-04-30", kDocumentIcon },
        { L"Readme.txt", L"2 K", L"2024-01-09", kDocumentIcon },
        { L"合同扫描件（最终版本，已签字）.pdf", L"754 K", L"2024-03-15", kDocumentIcon },
        { L"Kelbra.log", L"12 K", L"2024-05-20", kDocumentIcon },
        { L"音乐清单.txt", L"1 K", L"2024-02-11", kDocumentIcon },
        { L"Archive 2022.tar.gz", L"96 M", L"2022-12-31", kDocumentIcon },
        { L"发票.xlsx", L"48 K", L"2024-05-01", kDocumentIcon },
        { L"passman.dat", L"3 K", L"2024-05-20", kDocumentIcon },
        { L"旅行计划.doc", L"27 K", L"2024-04-02", kDocumentIcon },
        { L"Photos.zip", L"210 M", L"2023-08-19", kDocumentIcon },
        { L"通讯录.csv", L"9 K", L"2024-03-03", kDocumentIcon },
    };
    return files;
}

DWORD CListGallery::StyleOf(int command)
{
    switch (command) {
    case kLargeIcons:
        return LVS_ICON;
    case kSmallIcons:
        return LVS_SMALLICON;
    case kListStyle:
        return LVS_LIST;
    default:
        // Any command other than the first three maps to the details view.
        return LVS_REPORT;
    }
}

void CListGallery::Register()
{
    // A static local's initialiser runs once, so registration happens on the first call only,
    // however often Run is called.
    static bool const registered = [] {
        RegisterDialogTemplates(kTemplates);
        RegisterStringTable(kStrings);
        RegisterMenuBarResources(kMenuBars);
        RegisterDemoImages();
        return true;
    }();
    (void)registered;
}

INT_PTR CListGallery::Run(HWND owner)
{
    Register();
    // this travels as the init parameter and reaches DialogProc at WM_INITDIALOG. The result is
    // the id passed to EndDialog.
    return DialogBoxParam(nullptr, MAKEINTRESOURCE(kTemplate), owner, DialogProc, reinterpret_cast<LPARAM>(this));
}

void CListGallery::OnInitDialog(HWND dialog)
{
    m_dialog = dialog;
    SHINITDLGINFO info { SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG };
    SHInitDialog(&info);
    SHMENUBARINFO bar { sizeof(SHMENUBARINFO), dialog, 0, kMenuBar, nullptr, 0, 0, nullptr, 0 };
    // The handle is kept only when the bar was created.
    if (SHCreateMenuBar(&bar))
        m_menuBar = bar.hwndMB;

    HWND list = GetDlgItem(dialog, kList);
    // The small and large lists are built at 16 and 32 pixels, scaled for the display.
    m_smallIcons = IconsAt(CSystemTheme::Scale(16));
    m_largeIcons = IconsAt(CSystemTheme::Scale(32));
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_smallIcons));
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(m_largeIcons));
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    // The columns are name, date and size, in that order; OnNotify maps sub-items 1 and 2 to the
    // date and the size to match. Only the size is right-aligned.
    const UINT titles[] = { kNameColumn, kDateColumn, kSizeColumn };
    for (int i = 0; i < 3; ++i) {
        std::wstring title = Text(titles[i]);
        LVCOLUMN column {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = i == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        // Starting widths only; Layout sets the real ones.
        column.cx = CSystemTheme::Scale(i == 0 ? 100 : 60);
        column.pszText = title.data();
        SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    // A copy of the names that renaming may change, while Files() stays constant; the indices line
    // up with Files().
    for (const File& file : Files())
        m_names.push_back(file.m_name);
    // Texts and icons are answered on request, as a folder pane answers them.
    SendMessage(list, LVM_SETITEMCOUNT, Files().size(), 0);
    for (std::size_t i = 0; i < Files().size(); ++i) {
        LVITEM item {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = LPSTR_TEXTCALLBACK;
        item.iImage = I_IMAGECALLBACK;
        // The index in lParam is how OnNotify finds the file a request is about.
        item.lParam = static_cast<LPARAM>(i);
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    LVITEM selected {};
    selected.state = selected.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Selects and focuses item 2, the third file, so that Rename has a focused item from the
    // start.
    SendMessage(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&selected));

    HWND tree = GetDlgItem(dialog, kTree);
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_smallIcons));
    std::wstring device = Text(kDeviceText);
    TVINSERTSTRUCT root {};
    root.hParent = TVI_ROOT;
    root.hInsertAfter = TVI_LAST;
    root.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    root.item.pszText = device.data();
    root.item.cChildren = 1;
    auto rootItem = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&root)));
    // Expanding the root sends TVN_ITEMEXPANDING, and FillFolder fills it from the "" entry of
    // Folders().
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(rootItem));
    // "我的文档" (the last folder) open, with its last folder selected.
    auto documents = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0));
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(documents));
    auto last = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0));
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(last));
    // WM_INITDIALOG returns FALSE afterwards, so the dialog manager leaves this focus in place.
    SetFocus(list);
}

// The list takes the top three fifths of the client area, and the tree the rest below a scaled
// 2-pixel gap. Taking Scale(n) as n, a 240 × 300 client gives the list 0 to 180 and the tree 182
// to 300. The name column then gets 240 − 14 − 80 − 46 = 100.
void CListGallery::Layout()
{
    RECT client {};
    GetClientRect(m_dialog, &client);
    int split = client.bottom * 3 / 5;
    int gap = CSystemTheme::Scale(2);
    HWND list = GetDlgItem(m_dialog, kList);
    MoveWindow(list, 0, 0, client.right, split, TRUE);
    // As a pane does: the name takes what the date and the size leave, less
    // room for the scroll bar.
    int date = CSystemTheme::Scale(80);
    int size = CSystemTheme::Scale(46);
    SendMessage(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(date, 0));
    SendMessage(list, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(size, 0));
    SendMessage(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(client.right - CSystemTheme::Scale(14) - date - size, 0));
    MoveWindow(GetDlgItem(m_dialog, kTree), 0, split + gap, client.right, client.bottom - split - gap, TRUE);
}

// Adds the subfolders Folders() lists for the item's path. Each child is marked as having children
// when its own path has an entry, so the tree shows an expand button before anything is read.
void CListGallery::FillFolder(HTREEITEM item)
{
    HWND tree = GetDlgItem(m_dialog, kTree);
    // The folder's path: the texts of its ancestors below the device.
    std::wstring path;
    // Walks up to the root. The root has no parent, so its text, the device name, stays out of the
    // path; for the root itself the path is "".
    for (HTREEITEM up = item;;) {
        auto parent = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(up)));
        if (!parent)
            break;
        wchar_t text[64] = {};
        TVITEM info {};
        info.mask = TVIF_TEXT;
        info.hItem = up;
        info.pszText = text;
        info.cchTextMax = 64;
        SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&info));
        path = L"\\" + std::wstring(text) + path;
        up = parent;
    }
    auto found = Folders().find(path);
    // A folder without an entry gets no children.
    if (found == Folders().end())
        return;
    for (const std::wstring& name : found->second) {
        TVINSERTSTRUCT insert {};
        insert.hParent = item;
        insert.hInsertAfter = TVI_SORT;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
        insert.item.pszText = const_cast<wchar_t*>(name.c_str());
        insert.item.iImage = insert.item.iSelectedImage = kFolderIcon;
        insert.item.cChildren = Folders().count(path + L"\\" + name) ? 1 : 0;
        SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
    }
}

LRESULT CListGallery::OnNotify(NMHDR& header)
{
    switch (header.code) {
    // Answers for the file whose index the item carries, and a bad index leaves the request
    // unanswered.
    case LVN_GETDISPINFO: {
        auto& info = reinterpret_cast<NMLVDISPINFO&>(header);
        auto index = static_cast<std::size_t>(info.item.lParam);
        if (index >= Files().size())
            return 0;
        const File& file = Files()[index];
        if (info.item.mask & LVIF_TEXT) {
            // Sub-item 0 is the name as possibly renamed, 1 the date and 2 the size.
            const std::wstring& text = info.item.iSubItem == 0 ? m_names[index]
                                       : info.item.iSubItem == 1 ? file.m_date
                                                                 : file.m_size;
            // The text is copied into the control's buffer, cut to cchTextMax − 1 characters.
            std::wcsncpy(info.item.pszText, text.c_str(), static_cast<std::size_t>(info.item.cchTextMax - 1));
        }
        if (info.item.mask & LVIF_IMAGE)
            info.item.iImage = file.m_icon;
        return 0;
    }
    // pszText is null when the edit is cancelled, and an empty name is ignored. Returning FALSE
    // leaves the control's own text alone, but the list still shows the new name because its text
    // is requested through LVN_GETDISPINFO, which reads m_names.
    case LVN_ENDLABELEDIT: {
        auto& info = reinterpret_cast<NMLVDISPINFO&>(header);
        auto index = static_cast<std::size_t>(info.item.lParam);
        if (info.item.pszText && *info.item.pszText && index < m_names.size())
            m_names[index] = info.item.pszText;
        return FALSE;
    }
    case TVN_ITEMEXPANDING: {
        auto& tree = reinterpret_cast<NMTREEVIEW&>(header);
        HWND window = GetDlgItem(m_dialog, kTree);
        if (tree.action == TVE_EXPAND) {
            // The children are read afresh on every opening.
            FillFolder(tree.itemNew.hItem);
        } else {
            // Closing a folder forgets its children; they are read again when it opens.
            while (auto child = reinterpret_cast<HTREEITEM>(
                       SendMessage(window, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(tree.itemNew.hItem))))
                SendMessage(window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
        }
        return 0;
    }
    case TVN_ENDLABELEDIT:
        // Accepts any edit that was not cancelled. The tree keeps the new text, and Folders() is
        // not changed.
        return reinterpret_cast<NMTVDISPINFO&>(header).item.pszText != nullptr;
    default:
        return 0;
    }
}

bool CListGallery::OnCommand(int id)
{
    // Returns false for ids it does not handle, and DialogProc then answers FALSE.
    HWND list = GetDlgItem(m_dialog, kList);
    switch (id) {
    case IDOK:
    case IDCANCEL:
        EndDialog(m_dialog, id);
        return true;
    case kLargeIcons:
    case kSmallIcons:
    case kListStyle:
    case kDetails:
        // Only the view-type bits are replaced, so other styles such as LVS_EDITLABELS stay. For
        // example, LVS_REPORT becomes LVS_ICON for kLargeIcons.
        SetWindowLong(list, GWL_STYLE,
                      static_cast<LONG>((static_cast<DWORD>(GetWindowLong(list, GWL_STYLE)) & ~LVS_TYPEMASK) | StyleOf(id)));
        return true;
    case kRename: {
        // A start of −1 searches from the first item for the focused one. All of the edit's text
        // is then selected, so typing replaces the whole name.
        int focused = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
        if (HWND edit = reinterpret_cast<HWND>(SendMessage(list, LVM_EDITLABEL, static_cast<WPARAM>(focused), 0)))
            SendMessage(edit, EM_SETSEL, 0, 1000);
        return true;
    }
    default:
        return false;
    }
}

INT_PTR CALLBACK CListGallery::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer from Run is stored on the first message that carries it. Messages that arrive
    // before it find a null pointer and get FALSE.
    if (message == WM_INITDIALOG)
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
    auto* gallery = reinterpret_cast<CListGallery*>(GetWindowLongPtr(dialog, DWLP_USER));
    if (!gallery)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        gallery->OnInitDialog(dialog);
        gallery->Layout();
        // The focus was given to the list.
        return FALSE;
    case WM_SIZE:
        gallery->Layout();
        return TRUE;
    case WM_COMMAND:
        return gallery->OnCommand(LOWORD(wParam)) ? TRUE : FALSE;
    case WM_NOTIFY:
        // A notification's answer goes through DWLP_MSGRESULT, and the procedure returns TRUE so
        // the dialog manager uses that answer.
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, gallery->OnNotify(*reinterpret_cast<NMHDR*>(lParam)));
        return TRUE;
    case WM_INITMENUPOPUP: {
        // The view in use carries the radio mark.
        DWORD style = static_cast<DWORD>(GetWindowLong(GetDlgItem(dialog, kList), GWL_STYLE)) & LVS_TYPEMASK;
        // Any type other than icon, small icon or list counts as details.
        int current = style == LVS_ICON ? kLargeIcons : style == LVS_SMALLICON ? kSmallIcons : style == LVS_LIST ? kListStyle : kDetails;
        CheckMenuRadioItem(reinterpret_cast<HMENU>(wParam), kLargeIcons, kDetails, static_cast<UINT>(current), MF_BYCOMMAND);
        return TRUE;
    }
    case WM_DESTROY:
        // The list has LVS_SHAREIMAGELISTS and the tree shares the small list, so the page frees
        // both lists here itself.
        ImageList_Destroy(gallery->m_smallIcons);
        ImageList_Destroy(gallery->m_largeIcons);
        gallery->m_smallIcons = nullptr;
        gallery->m_largeIcons = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}
