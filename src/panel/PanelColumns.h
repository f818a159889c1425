// CPanelColumns: the columns a pane's list shows for the current folder.
// Every column the folder offers is listed (the "is a folder" property
// excepted), titled from the system's title table; three of them are shown
// by the default layout: the name with 47 % of the view's width, a time with
// 25 % (the creation time in the device's own folders, the last write time
// in archives) and the size with 22 %, placed in that order.
#pragma once

#include "core/ObjectList.h"
#include "core/StringBase.h"
#include "folders/FolderInterfaces.h"

// How a column's texts are aligned.
enum class ColumnAlignment {
    Left,
    Right,
    Centre,
};

struct CPanelColumn {
    CWideString title;
    PROPID property { 0 };
    VARTYPE type { VT_EMPTY };
    bool shown { false };
    int displayPosition { -1 }; // -1: not placed
    int width { 100 };

    ColumnAlignment Alignment() const;
};

class CPanelColumns {
public:
    // Reads the folder's columns for a folder of kind `kind` and lays them out
    // for a view `viewWidth` pixels wide. Raises an error when the folder
    // does not say which columns it has.
    void Build(IVirtualFolder* folder, CWideString const& kind, int viewWidth);

    CObjectList<CPanelColumn> const& All() const { return m_columns; }
    // The shown columns in the folder's column order: list column i is Shown()[i].
    CObjectList<CPanelColumn> const& Shown() const { return m_shown; }
    // The property of list column `column`, or kpidNoProperty.
    PROPID ShownProperty(int column) const;

private:
    CObjectList<CPanelColumn> m_columns;
    CObjectList<CPanelColumn> m_shown;
};

// True for the kinds of the system's own folders ("klbFile", "klbRoot").
bool IsSystemFolderKind(CWideString const& kind);
