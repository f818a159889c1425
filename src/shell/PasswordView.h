// CPasswordView: the password manager's view (view 3), a grouped command list
// of four groups: the manager's state (tapping switches it on or off), the
// password list, the master password, and deleting the store. The first
// group's texts follow the manager's state: they are chosen again before every
// paint and whenever the view is shown.
#pragma once

#include "shell/GroupListView.h"

class CPasswordView : public CGroupListView {
public:
    // Adds the four groups.
    void Build();
    // Sets the first group's texts from the manager's state.
    void RefreshState();

    bool OnPaint(WPARAM wParam, LPARAM lParam) override;
};
