// The gallery's page of the list and tree views, opened as the user opens it
// and switched through the list's four views from its soft-key menu: each view
// shows every file it has room for, whole, and the page's screenshots are
// written for looking at.
#include "platform/gui/AygShell.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/demo/ListGallery.h"
#include "support/UiTestKit.h"

#include <gtest/gtest.h>

namespace {

class ListGalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CListGallery::Register();
        m_kit.StartDialog(MAKEINTRESOURCE(CListGallery::kTemplate), CListGallery::DialogProc,
                          reinterpret_cast<LPARAM>(&m_gallery));
        m_dialog = m_gallery.Dialog();
        ASSERT_NE(m_dialog, nullptr);
        m_list = GetDlgItem(m_dialog, CListGallery::kList);
        m_tree = GetDlgItem(m_dialog, CListGallery::kTree);
    }

    // Chooses a command from the right soft key's menu, as the user does.
    void Choose(UINT command)
    {
        m_kit.SoftKey(1);
        HMENU menu = reinterpret_cast<HMENU>(SendMessage(SHFindMenuBar(m_dialog), SHCMBM_GETSUBMENU, 0, CListGallery::kMenuCommand));
        ASSERT_NE(menu, nullptr);
        int count = GetMenuItemCount(menu);
        for (int position = 0; position < count; ++position) {
            if (GetMenuItemID(menu, position) != command)
                continue;
            RECT item {};
            ASSERT_TRUE(GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &item));
            m_kit.TapScreen(POINT { (item.left + item.right) / 2, (item.top + item.bottom) / 2 });
            return;
        }
        FAIL() << "no menu item " << command;
    }

    CUiTestKit m_kit;
    CListGallery m_gallery;
    HWND m_dialog = nullptr;
    HWND m_list = nullptr;
    HWND m_tree = nullptr;
};

}

TEST_F(ListGalleryTest, EachViewShowsItsFilesWhole)
{
    struct Case {
        UINT command;
        DWORD style;
        const char* name;
    };
    const Case cases[] = {
        { CListGallery::kLargeIcons, LVS_ICON, "icon" },
        { CListGallery::kSmallIcons, LVS_SMALLICON, "smallicon" },
        { CListGallery::kListStyle, LVS_LIST, "list" },
        { CListGallery::kDetails, LVS_REPORT, "report" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(c.command);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLong(m_list, GWL_STYLE)) & LVS_TYPEMASK, c.style);
        CUiTestKit::Screenshot(std::string("list-gallery-") + c.name);
        // The page's files fit its width in every view: no view scrolls
        // sideways; the icons and the rows need to scroll down.
        DWORD style = static_cast<DWORD>(GetWindowLong(m_list, GWL_STYLE));
        EXPECT_FALSE(style & WS_HSCROLL);
        EXPECT_EQ((style & WS_VSCROLL) != 0, c.style == LVS_ICON || c.style == LVS_REPORT);
        // Every item in the visible rows lies within the client area, whole.
        RECT client {};
        GetClientRect(m_list, &client);
        int whole = 0;
        for (int i = 0; i < static_cast<int>(CListGallery::Files().size()); ++i) {
            RECT bounds {};
            bounds.left = LVIR_BOUNDS;
            SendMessage(m_list, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&bounds));
            RECT inside {};
            if (!IntersectRect(&inside, &bounds, &client))
                continue;
            bool partial = !EqualRect(&inside, &bounds);
            // Only the last row or column in view may be cut by the edge.
            if (partial)
                EXPECT_TRUE(bounds.bottom > client.bottom || bounds.right > client.right) << i;
            else
                ++whole;
        }
        EXPECT_GE(whole, 4);
    }
}
