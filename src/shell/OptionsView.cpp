// The options view's groups.
#include "shell/OptionsView.h"

#include "resources/StringTable.h"
#include "shell/CommandIds.h"

void BuildOptionsView(CGroupListView& view)
{
    // Each group holds a title string, a subtitle string and the command a tap sends. The groups
    // are added in array order.
    struct CGroupText {
        UINT title;
        UINT subtitle;
        UINT command;
    } const groups[] = {
        { 30103, 30104, Command::FileAssociations },
        { 30068, 30069, Command::LogSettings },
        { 30084, 30085, Command::TemporaryFolder },
        { 104, 30070, Command::Help },
        { 30053, 30052, Command::About },
    };
    for (CGroupText const& group : groups)
        view.AddGroup(LoadResString(group.title), LoadResString(group.subtitle), group.command);
}
