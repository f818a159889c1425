// The home view's groups and rows.
#include "shell/HomeView.h"

#include "resources/StringTable.h"
#include "shell/CommandIds.h"

namespace {

// Resource ids of a row's title and subtitle strings, plus the command the row sends.
struct CRowText {
    UINT title;
    UINT subtitle;
    UINT command;
};

// Loads both strings for each entry and appends the rows in list order.
void AddRows(CGroupListView& view, CCommandGroup& group, std::initializer_list<CRowText> rows)
{
    for (CRowText const& row : rows)
        view.AddRow(group, LoadResString(row.title), LoadResString(row.subtitle), row.command);
}

}

// Groups appear in the order they are added: defaults, folders, shortcuts.
void BuildHomeView(CGroupListView& view)
{
    // Groups carry no command of their own: tapping one expands or collapses it.
    CCommandGroup& defaults = view.AddGroup(LoadResString(30086), LoadResString(30087), 0);
    AddRows(view, defaults, { { 30088, 30089, Command::DefaultFolder1 }, { 30090, 30091, Command::DefaultFolder2 } });

    CCommandGroup& folders = view.AddGroup(LoadResString(30071), LoadResString(30072), 0);
    AddRows(view, folders, { { 30073, 30074, Command::FirstView + 1 }, { 30075, 30076, Command::FirstView + 2 },
                             { 30077, 30078, Command::AdjacentFolderMenu } });

    CCommandGroup& shortcuts = view.AddGroup(LoadResString(30083), LoadResString(30080), 0);
    // The first row repeats a folders row, with the same strings and the same command.
    AddRows(view, shortcuts, { { 30073, 30074, Command::FirstView + 1 }, { 30081, 30082, Command::PaneContextMenu } });
}
