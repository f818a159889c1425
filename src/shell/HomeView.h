// The home view's content (view 0): the two folder panes, their shortcuts and
// their default folders, as groups of rows of the grouped command list. The
// view holds no state of its own; every row sends a command to the main window.
#pragma once

#include "shell/GroupListView.h"

// Adds the three groups and their rows, all collapsed.
void BuildHomeView(CGroupListView& view);
