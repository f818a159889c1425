// The options view's content (view 5): five groups without child rows, each
// opening a settings dialog or an information page through its command.
#pragma once

#include "shell/GroupListView.h"

void BuildOptionsView(CGroupListView& view);
