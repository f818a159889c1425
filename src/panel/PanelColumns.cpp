// Columns of a pane's list.
#include "panel/PanelColumns.h"

#include "core/TextError.h"
#include "folders/ItemPropertyTitles.h"
#include "panel/FolderQuery.h"
#include "platform/base/Bstr.h"
#include "resources/StringTable.h"

namespace {

struct CLayoutEntry {
    PROPID property;
    int percent; // of the view's width
};

}

// The file system and the root are the system folder kinds; they pick creation time rather than
// write time as the default time column.
bool IsSystemFolderKind(CWideString const& kind) { return kind == kFileSystemFolderKind || kind == kRootFolderKind; }

ColumnAlignment CPanelColumn::Alignment() const
{
    // The three time properties are left-aligned whatever their tag.
    if (property == kpidCreationTime || property == kpidAccessTime || property == kpidWriteTime)
        return ColumnAlignment::Left;
    switch (type) {
    case VT_EMPTY:
    case VT_BSTR:
    case VT_I1:
    case VT_FILETIME: return ColumnAlignment::Left;
    case VT_I2:
    case VT_I4:
    case VT_BOOL: return ColumnAlignment::Right;
    // Any tag from VT_UI1 through VT_UINT is right-aligned; all other tags are centred.
    default: return type >= VT_UI1 && type <= VT_UINT ? ColumnAlignment::Right : ColumnAlignment::Centre;
    }
}

void CPanelColumns::Build(IVirtualFolder* folder, CWideString const& kind, int viewWidth)
{
    // Throws CTextError when the folder has no column interface or its count or a column's
    // description fails. Columns added before the failure stay in the list.
    m_columns.Clear();
    m_shown.Clear();
    CComPtr<IFolderColumns> const columns = QueryFolder<IFolderColumns>(folder);
    if (!columns)
        throw CTextError(L"The folder does not list its columns");
    UInt32 count = 0;
    if (columns->GetColumnCount(&count) != S_OK)
        throw CTextError(L"The folder does not list its columns");
    bool const systemFolder = IsSystemFolderKind(kind);
    for (UInt32 index = 0; index < count; ++index) {
        BSTR name = nullptr;
        PROPID property = 0;
        VARTYPE type = VT_EMPTY;
        if (columns->GetColumnInfo(index, &name, &property, &type) != S_OK) {
            // The name is freed even when the call fails.
            SysFreeString(name);
            throw CTextError(L"The folder cannot describe its columns");
        }
        CWideString const folderName = TakeBstr(name);
        // The is-folder property never becomes a column.
        if (property == kpidIsFolder)
            continue;
        CPanelColumn& column = m_columns.AddNew();
        column.property = property;
        column.type = type;
        // A string-table title wins. Otherwise the folder's own name is used, or "Error" when that
        // is empty.
        if (UINT const titleId = ItemPropertyTitleId(property))
            column.title = LoadResString(titleId);
        else
            column.title = folderName.IsEmpty() ? CWideString(L"Error") : folderName;
        PROPID const time = systemFolder ? kpidCreationTime : kpidWriteTime;
        column.shown = property == kpidName || property == kpidSize || property == time;
    }

    // Listed columns get a share of the view width and the first display positions in this order.
    // A width of 800 gives 376 for the name, 200 for the time and 176 for the size.
    CLayoutEntry const layout[] = {
        { kpidName, 47 },
        { systemFolder ? kpidCreationTime : kpidWriteTime, 25 },
        { kpidSize, 22 },
    };
    int nextPosition = 0;
    for (CLayoutEntry const& entry : layout) {
        for (CPanelColumn& column : m_columns) {
            if (column.property != entry.property)
                continue;
            column.shown = true;
            column.width = viewWidth * entry.percent / 100;
            column.displayPosition = nextPosition++;
            // Only the first column with the property gets the layout.
            break;
        }
    }
    for (CPanelColumn& column : m_columns) {
        if (column.displayPosition < 0)
            column.displayPosition = nextPosition++;
    }
    // Shown columns keep folder order, not display order, and ShownProperty indexes this list.
    for (CPanelColumn const& column : m_columns) {
        if (column.shown)
            m_shown.Add(column);
    }
}

PROPID CPanelColumns::ShownProperty(int column) const
{
    // An index outside the shown columns gives kpidNoProperty.
    return column >= 0 && column < m_shown.Count() ? m_shown[column].property : kpidNoProperty;
}
