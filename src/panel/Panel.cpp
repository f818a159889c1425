// The panel model: the path text, the list of the current folder, its order,
// cell texts, icons and the selection. Navigation is in PanelNavigation.cpp.
#include "panel/Panel.h"

#include "core/TextError.h"
#include "folders/RootFolder.h"
#include "panel/FolderQuery.h"
#include "panel/ValueText.h"
#include "platform/system/FileAttributes.h"
#include "platform/system/FileTypes.h"

#include <algorithm>

namespace {

// Runs of this many blanks or more are shown as " ... ".
constexpr int kLongBlankRun = 5;

// Empty text when the property is missing, is not a string, or is a null BSTR.
CWideString TextValue(IVirtualFolder* folder, UInt32 index, PROPID id)
{
    CPropValue value;
    if (folder->GetItemProperty(index, id, &value) != S_OK || value.vt != VT_BSTR || !value.bstrVal)
        return CWideString();
    return CWideString(value.bstrVal);
}

// Only a VT_BOOL that is not VARIANT_FALSE counts as true; a missing property reads as false.
bool TruthValue(IVirtualFolder* folder, UInt32 index, PROPID id)
{
    CPropValue value;
    return folder->GetItemProperty(index, id, &value) == S_OK && value.vt == VT_BOOL
           && value.boolVal != VARIANT_FALSE;
}

// Returns early unless five blanks in a row occur. Otherwise each run of five or more becomes "
// ... ", so "a" followed by six blanks and "b" becomes "a ... b". Runs of one to four blanks are
// copied unchanged.
CWideString ShortenBlankRuns(CWideString const& name)
{
    if (name.Find(L"     ") < 0)
        return name;
    CWideString result;
    int i = 0;
    int const length = name.Length();
    while (i < length) {
        if (name[i] != L' ') {
            result += name[i++];
            continue;
        }
        int run = 0;
        while (i + run < length && name[i + run] == L' ')
            ++run;
        if (run >= kLongBlankRun)
            result += L" ... ";
        else
            result += name.Mid(i, run);
        i += run;
    }
    return result;
}

bool StartsWithNoCase(CWideString const& text, const wchar_t* prefix)
{
    // Compares only the first prefix-length characters, so a text shorter than the prefix cannot
    // match.
    CWideString const start = text.Left(CWideString::TextLength(prefix));
    return start.CompareNoCase(prefix) == 0;
}

template<typename T>
int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Two sort values: different tags are equal; texts ignore case; numbers by
// value, times as file times, false before true; anything else is equal.
int CompareValues(PROPVARIANT const& a, PROPVARIANT const& b)
{
    // Values with different tags compare equal, so the stable sort keeps them in item order.
    if (a.vt != b.vt)
        return 0;
    switch (a.vt) {
    // A null BSTR compares as the empty text.
    case VT_BSTR: return CWideString(a.bstrVal ? a.bstrVal : L"").CompareNoCase(b.bstrVal ? b.bstrVal : L"");
    case VT_I1:
    case VT_I2: return Order(a.iVal, b.iVal);
    case VT_I4:
    case VT_INT: return Order(a.lVal, b.lVal);
    case VT_I8: return Order(a.hVal, b.hVal);
    case VT_UI1: return Order(a.bVal, b.bVal);
    case VT_UI2: return Order(a.uiVal, b.uiVal);
    case VT_UI4:
    case VT_UINT: return Order(a.ulVal, b.ulVal);
    case VT_UI8: return Order(a.uhVal, b.uhVal);
    case VT_FILETIME: return CompareFileTime(&a.filetime, &b.filetime);
    case VT_BOOL: return Order(a.boolVal != VARIANT_FALSE, b.boolVal != VARIANT_FALSE);
    default: return 0;
    }
}

bool IsSizeProperty(PROPID property)
{
    // Besides size and packed size, every property id from kpidTotalSize through kpidClusterSize
    // counts as a size.
    return property == kpidSize || property == kpidPackedSize
           || (property >= kpidTotalSize && property <= kpidClusterSize);
}

}

CPanel::CPanel(IPanelHost& host, int paneNumber)
    : m_host(host)
    , m_paneNumber(paneNumber)
{
}

CPanel::~CPanel()
{
    // Stops the watchers before the archive levels are released.
    StopWatchers();
    ReleaseLevelsQuietly();
}

// Saves both activity flags and turns them off for the guard's lifetime. The destructor restores
// the saved values, so nested guards unwind to the outer state.
CPanel::CQuiet::CQuiet(CPanel& panel)
    : m_panel(panel)
    , m_changeChecks(panel.m_changeChecks)
    , m_notifications(panel.m_notifications)
{
    panel.m_changeChecks = false;
    panel.m_notifications = false;
}

CPanel::CQuiet::~CQuiet()
{
    m_panel.m_changeChecks = m_changeChecks;
    m_panel.m_notifications = m_notifications;
}

void CPanel::RebuildPathText()
{
    CWideString text;
    // Each archive level contributes the location of its outer folder, its own name and '\'. The
    // current folder's location comes last.
    for (CFolderLink const& level : m_levels) {
        text += FolderLocation(level.m_outerFolder);
        text += level.m_name;
        text += L'\\';
    }
    text += FolderLocation(m_folder);
    m_pathText = text;
    // Each rebuild also writes the path setting and tells the host.
    m_host.PathSetting() = text;
    m_host.PathTextChanged(text);
}

CWideString const& CPanel::ItemName(Int32 index) const
{
    // Out-of-range indices, including -1, get a static "..", so the returned reference stays
    // valid.
    static CWideString const parent(L"..");
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return parent;
    return m_items[static_cast<std::size_t>(index)].name;
}

CWideString CPanel::RelativeName(Int32 index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return ItemName(index);
    CItem const& item = m_items[static_cast<std::size_t>(index)];
    // The prefix is set only in flat view, so otherwise this is just the name.
    return item.prefix.IsEmpty() ? item.name : item.prefix + item.name;
}

CWideString const& CPanel::DisplayName(Int32 index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return ItemName(index);
    CItem const& item = m_items[static_cast<std::size_t>(index)];
    return item.display.IsEmpty() ? item.name : item.display;
}

bool CPanel::IsFolder(Int32 index) const
{
    // Out-of-range indices are the parent entry, which counts as a folder.
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return true;
    return m_items[static_cast<std::size_t>(index)].isFolder;
}

void CPanel::ReadItems(CWideStringList const& selectedNames)
{
    UInt32 count = 0;
    // A failed count gives an empty list.
    if (m_folder->GetItemCount(&count) != S_OK)
        count = 0;
    m_items.resize(count);
    // Reload clears m_flags before this. One flag is added per item in index order, so a flag's
    // index equals its item's index.
    m_flags.Reserve(static_cast<int>(count));
    for (UInt32 index = 0; index < count; ++index) {
        CItem& item = m_items[index];
        item.name = TextValue(m_folder, index, kpidName);
        item.isFolder = TruthValue(m_folder, index, kpidIsFolder);
        if (m_flatView)
            item.prefix = TextValue(m_folder, index, kpidPathPrefix);
        CWideString display;
        if (TruthValue(m_folder, index, kpidEncrypted))
            display = StartsWithNoCase(TextValue(m_folder, index, kpidMethod), L"AES") ? L"+" : L"^";
        display += item.name;
        display = ShortenBlankRuns(display);
        // Stored only when it differs from the name, so DisplayName falls back to the name.
        if (!(display == item.name))
            item.display = display;
        bool const selected
            = !selectedNames.IsEmpty() && selectedNames.FindInSorted(RelativeName(static_cast<Int32>(index))) >= 0;
        m_flags.Add(selected ? 1 : 0);
    }
}

void CPanel::PrepareSortKeys()
{
    m_sortValues.clear();
    // Name, extension and no-property orders are computed from the items themselves, so no values
    // are fetched and m_sortValues stays empty.
    if (m_sortProperty == kpidNoProperty || m_sortProperty == kpidName || m_sortProperty == kSortByExtension)
        return;
    m_sortValues.resize(m_items.size());
    for (std::size_t index = 0; index < m_items.size(); ++index)
        m_folder->GetItemProperty(static_cast<UInt32>(index), m_sortProperty, &m_sortValues[index]);
}

int CPanel::ComparePanelItems(Int32 a, Int32 b) const
{
    // The parent entry (-1) sorts first in either direction, because these returns bypass the
    // negation at the end.
    if (a == b)
        return 0;
    if (a < 0)
        return -1;
    if (b < 0)
        return 1;
    bool const folderA = IsFolder(a);
    bool const folderB = IsFolder(b);
    // Folders come before files when ascending and after them when descending. This result is not
    // negated below.
    if (folderA != folderB)
        return folderA == m_ascending ? -1 : 1;
    int result = 0;
    switch (m_sortProperty) {
    // With no sort property, items keep folder index order.
    case kpidNoProperty: result = Order(a, b); break;
    case kpidName: result = ItemName(a).CompareNoCase(ItemName(b)); break;
    // Compares the text after the last '.', ignoring case. Names without a '.' have the empty
    // extension and sort first when ascending.
    case kSortByExtension: {
        CWideString const& nameA = ItemName(a);
        CWideString const& nameB = ItemName(b);
        int const dotA = nameA.ReverseFind(L'.');
        int const dotB = nameB.ReverseFind(L'.');
        CWideString const extensionA = dotA >= 0 ? nameA.Mid(dotA + 1) : CWideString();
        CWideString const extensionB = dotB >= 0 ? nameB.Mid(dotB + 1) : CWideString();
        result = extensionA.CompareNoCase(extensionB);
        break;
    }
    default:
        // Fetched keys are used only when there is one per item; otherwise items compare equal.
        if (m_sortValues.size() == m_items.size())
            result = CompareValues(m_sortValues[static_cast<std::size_t>(a)], m_sortValues[static_cast<std::size_t>(b)]);
        break;
    }
    return m_ascending ? result : -result;
}

void CPanel::ReloadList(CWideString const& focusName, int fallbackPosition, bool select,
                        CWideStringList const& selectedNames)
{
    // The wait cursor is reset after Reload returns, including after its early returns.
    m_host.SetWaitCursor(true);
    Reload(focusName, fallbackPosition, select, selectedNames);
    m_host.SetWaitCursor(false);
}

void CPanel::Reload(CWideString const& focusName, int fallbackPosition, bool select,
                    CWideStringList const& selectedNames)
{
    // State is cleared first so every early return shows an empty listing and never leaves stale
    // items.
    m_items.clear();
    m_flags.Clear();
    m_sortValues.clear();
    m_anchor = -1;
    // A negative fallback position is treated as 0.
    fallbackPosition = std::max(fallbackPosition, 0);
    CPanelListing listing;
    RebuildPathText();
    // With no folder, the pane goes to the root; if that fails too, an empty listing is shown.
    if (!m_folder)
        GoToRoot();
    if (!m_folder) {
        m_host.ShowListing(listing);
        return;
    }
    // Sort property and direction are read again from the host's settings on each reload.
    m_sortProperty = static_cast<PROPID>(m_host.SortSetting());
    m_ascending = m_host.AscendingSetting() != 0;
    try {
        // A column failure is logged at level 2 and an empty listing is shown.
        m_columns.Build(m_folder, m_kind, m_host.ViewAreaWidth());
    } catch (CTextError const& error) {
        m_host.Log(2, error.Text());
        m_host.ShowListing(listing);
        return;
    }
    // Flat view is applied only when the folder supports it.
    if (CComPtr<IFolderFlatView> const flat = QueryFolder<IFolderFlatView>(m_folder))
        flat->SetFlatView(m_flatView ? 1 : 0);
    if (m_folder->ReloadItems() != S_OK) {
        m_host.ShowListing(listing);
        return;
    }
    ReadItems(selectedNames);
    PrepareSortKeys();

    UInt32 const count = ItemCount();
    listing.order.Reserve(static_cast<int>(count));
    for (UInt32 index = 0; index < count; ++index)
        listing.order.Add(index);
    // A stable sort keeps equal items in index order.
    std::stable_sort(listing.order.begin(), listing.order.end(), [this](UInt32 a, UInt32 b) {
        return ComparePanelItems(static_cast<Int32>(a), static_cast<Int32>(b)) < 0;
    });

    // The item named exactly as asked, else one whose name differs only in case.
    int exact = -1;
    int similar = -1;
    // Stops at the first exact match and remembers the first case-only match as a fallback. With
    // "README.TXT" at position 2 and "Readme.txt" at 5, focusing "Readme.txt" picks 5.
    if (!focusName.IsEmpty()) {
        for (int position = 0; position < listing.order.Count() && exact < 0; ++position) {
            CWideString const name = RelativeName(static_cast<Int32>(listing.order[position]));
            if (name == focusName)
                exact = position;
            else if (similar < 0 && name.CompareNoCase(focusName) == 0)
                similar = position;
        }
    }
    int const found = exact >= 0 ? exact : similar;
    if (count > 0) {
        // When the name is not found, the fallback is cut to the last entry: fallback 10 with 4
        // items focuses position 3.
        listing.focus = found >= 0 ? found : std::min(fallbackPosition, static_cast<int>(count) - 1);
        listing.selectFocus = select;
        if (select)
            m_flags[static_cast<int>(listing.order[listing.focus])] = 1;
        // The anchor is set only when the requested name was found.
        if (found >= 0)
            m_anchor = found;
    }
    m_host.ShowListing(listing);
}

void CPanel::RememberState()
{
    CFocusedEntry const focus = m_host.FocusedEntry();
    m_savedState.focusedPosition = focus.position;
    // A focused entry with a negative item, such as the parent, saves the empty name.
    m_savedState.focusedName = focus.item >= 0 ? RelativeName(focus.item) : CWideString();
    // Clears the flag so a reload from this state does not select the focused entry.
    m_savedState.flag = false;
    m_savedState.selectedNames = SelectedNames();
}

void CPanel::RefreshKeepingState()
{
    RememberState();
    ReloadList(m_savedState.focusedName, m_savedState.focusedPosition, false, m_savedState.selectedNames);
}

void CPanel::ReloadWithSavedState()
{
    // The copy keeps the flag for this reload, and the stored flag is cleared so the next reload
    // does not select again.
    CPanelSavedState const state = m_savedState;
    m_savedState.flag = false;
    ReloadList(state.focusedName, state.focusedPosition, state.flag, state.selectedNames);
}

void CPanel::SortList()
{
    PROPID const wanted = static_cast<PROPID>(m_host.SortSetting());
    // Asking again for the current property reverses the direction; a new property starts
    // ascending.
    if (wanted == m_sortProperty) {
        m_ascending = !m_ascending;
    } else {
        m_sortProperty = wanted;
        m_ascending = true;
    }
    // Keys are fetched again before the host redraws the order. The result is then written back to
    // the settings.
    PrepareSortKeys();
    m_host.ShowSortedOrder();
    m_host.SortSetting() = static_cast<Int32>(m_sortProperty);
    m_host.AscendingSetting() = m_ascending ? 1 : 0;
}

CWideString CPanel::CellText(Int32 index, int column) const
{
    // The parent row and out-of-range rows have empty cells.
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return CWideString();
    PROPID const property = m_columns.ShownProperty(column);
    if (property == kpidName)
        return DisplayName(index);
    CPropValue value;
    if (m_folder->GetItemProperty(static_cast<UInt32>(index), property, &value) != S_OK)
        return CWideString();
    // Size columns holding VT_UI8 or VT_UI4 go through SizeText, and folders show an empty size.
    // Other values go through ColumnText.
    if (IsSizeProperty(property) && (value.vt == VT_UI8 || value.vt == VT_UI4))
        return IsFolder(index) ? CWideString() : SizeText(value.ToUInt64());
    return ColumnText(property, value);
}

DWORD CPanel::ItemAttributes(Int32 index) const
{
    CPropValue value;
    if (m_folder->GetItemProperty(static_cast<UInt32>(index), kpidAttributes, &value) == S_OK && value.vt == VT_UI4)
        return value.ulVal;
    // Without a VT_UI4 attributes property, folders count as directories and files get no
    // attributes.
    return IsFolder(index) ? FILE_ATTRIBUTE_DIRECTORY : 0;
}

int CPanel::ItemIcon(Int32 index)
{
    // The parent entry's icon comes from the file-type cache as a directory named "..".
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return m_fileTypes.Icon(CWideString(L".."), FILE_ATTRIBUTE_DIRECTORY);
    CItem& item = m_items[static_cast<std::size_t>(index)];
    // Icons are cached per item; -1 means not looked up yet.
    if (item.icon >= 0)
        return item.icon;
    int icon = 0;
    // Only folders outside the file system are asked for icons. At the root the answer is shifted
    // down by CRootFolder::kDeviceIcon.
    if (!IsFileSystem()) {
        if (CComPtr<IFolderIcons> const icons = QueryFolder<IFolderIcons>(m_folder)) {
            Int32 answer = 0;
            if (icons->GetIconIndex(static_cast<UInt32>(index), &answer) == S_OK)
                icon = IsAtRoot() ? answer - CRootFolder::kDeviceIcon : answer;
        }
    }
    // A result of 0 or less falls back to the shell. At the root the name plus '\' is looked up by
    // attributes only (SHGFI_USEFILEATTRIBUTES), so the item itself is not accessed.
    if (icon <= 0) {
        DWORD const attributes = ItemAttributes(index);
        if (IsAtRoot()) {
            SHFILEINFO info {};
            CWideString const probe = item.name + L"\\";
            if (SHGetFileInfo(probe.Ptr(), attributes | FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                              SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
                icon = info.iIcon;
        } else {
            icon = m_fileTypes.Icon(item.name, attributes);
        }
    }
    // Negative results are cached as 0, so a failed lookup is not repeated.
    item.icon = std::max(icon, 0);
    return item.icon;
}

bool CPanel::LabelEditAllowed(Int32 index) const
{
    // Only real items can be renamed, and only when the folder exposes IFolderActions.
    return index >= 0 && QueryFolder<IFolderActions>(m_folder);
}

bool CPanel::IsSelected(Int32 index) const
{
    return index >= 0 && index < m_flags.Count() && m_flags[index] != 0;
}

void CPanel::SetSelected(Int32 index, bool selected)
{
    if (index >= 0 && index < m_flags.Count())
        m_flags[index] = selected ? 1 : 0;
}

void CPanel::SelectAll()
{
    // Only the flags change; nothing here tells the host to redraw.
    for (BYTE& flag : m_flags)
        flag = 1;
}

void CPanel::DeselectAll()
{
    for (BYTE& flag : m_flags)
        flag = 0;
}

void CPanel::InvertSelection()
{
    for (BYTE& flag : m_flags)
        flag = flag ? 0 : 1;
}

std::vector<Int32> CPanel::FlaggedItems() const
{
    std::vector<Int32> items;
    for (int index = 0; index < m_flags.Count(); ++index) {
        if (m_flags[index])
            items.push_back(index);
    }
    return items;
}

CRecordList<UInt32> CPanel::SelectedIndices() const
{
    CRecordList<UInt32> indices;
    for (int index = 0; index < m_flags.Count(); ++index) {
        if (m_flags[index])
            indices.Add(static_cast<UInt32>(index));
    }
    // When nothing is flagged, the focused item counts only if the list shows it selected and it
    // is a real item.
    if (indices.IsEmpty()) {
        CFocusedEntry const focus = m_host.FocusedEntry();
        if (focus.position >= 0 && focus.selected && focus.item >= 0
            && static_cast<std::size_t>(focus.item) < m_items.size())
            indices.Add(static_cast<UInt32>(focus.item));
    }
    return indices;
}

CWideStringList CPanel::SelectedNames() const
{
    CWideStringList names;
    for (UInt32 index : SelectedIndices())
        names.Add(RelativeName(static_cast<Int32>(index)));
    // Ordinal order is what ReadItems' FindInSorted expects.
    names.Sort([](CWideString const& a, CWideString const& b, void*) { return a.Compare(b); }, nullptr);
    return names;
}

bool CPanel::FolderChanged()
{
    CComPtr<IFolderChangeWatch> const watch = QueryFolder<IFolderChangeWatch>(m_folder);
    Int32 changed = 0;
    // Folders without a change-watch interface never report a change.
    return watch && watch->HasChanged(&changed) == S_OK && changed != 0;
}
