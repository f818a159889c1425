// Helpers for the panel tests: a host that stands in for the pane window
// (it keeps the list as the model shows it, answers message boxes from a
// queue of answers and records what was shown and logged), and a folder made
// from a table of items for cases no real folder produces on demand.
#pragma once

#include "core/RefCountedObject.h"
#include "panel/Panel.h"
#include "tests/folders/FolderTestSupport.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace PanelTest {

using namespace FolderTest;
using EngineTest::ToSet;

class CFakePanelHost : public IPanelHost {
public:
    CPanel* panel { nullptr };

    // The list as shown: item indices in display order, focus and its state.
    std::vector<UInt32> order;
    int focus { -1 };
    bool focusSelected { false };
    int listings { 0 };

    // Answers to message boxes, in turn (IDOK when none is queued).
    std::deque<int> answers;
    std::vector<std::string> messages; // "title: text"
    std::vector<std::string> logs;     // "level: text"

    CWideString pathSetting { L"\\" };
    Int32 sortSetting { 4 };
    Int32 ascendingSetting { 1 };
    CWideString otherPanePath;
    int viewWidth { 400 };
    CWideString barText;

    // The watcher's questions are answered with these; what was asked is kept.
    bool writeBackAnswer { true };
    std::mutex watchLock;
    std::condition_variable watchChanged;
    std::vector<std::string> watchEvents; // "ask name", "failed path"
    // Waits until `count` watcher events happened (false after a generous time).
    bool WaitForWatchEvents(std::size_t count);

    // Names of the listed items in display order.
    std::vector<std::string> ListedNames() const;
    std::string FocusedName() const;

    void ShowListing(CPanelListing const& listing) override;
    void ShowSortedOrder() override;
    CFocusedEntry FocusedEntry() const override;
    void PathTextChanged(CWideString const& text) override { barText = text; }
    void SetWaitCursor(bool) override {}
    int ShowMessage(CWideString const& text, CWideString const& title, UINT type) override;
    void Log(int level, CWideString const& text) override;
    HWND ParentWindow() const override { return nullptr; }
    HWND PaneWindow() const override { return nullptr; }
    CWideString OtherPanePathText() const override { return otherPanePath; }
    int ViewAreaWidth() const override { return viewWidth; }
    HRESULT CopyOrMoveItems(CRecordList<UInt32> const& indices, CWideString const& destination, bool move,
                            bool showErrors, CWideStringList* messageList) override;
    CTempFileWatcher::Callbacks WatcherCallbacks() override;
    CWideString& PathSetting() override { return pathSetting; }
    Int32& SortSetting() override { return sortSetting; }
    Int32& AscendingSetting() override { return ascendingSetting; }
};

// One item of a table folder.
struct CTableItem {
    CTableItem(std::wstring itemName, bool isFolder = false, UInt64 itemSize = 0, UInt64 time = 0,
               bool isEncrypted = false, std::wstring itemMethod = {})
        : name(std::move(itemName)), folder(isFolder), size(itemSize), writeTime(time), encrypted(isEncrypted),
          method(std::move(itemMethod))
    {
    }

    std::wstring name;
    bool folder;
    UInt64 size;
    UInt64 writeTime; // FILETIME ticks
    bool encrypted;
    std::wstring method;
};

// A folder listing a fixed table; kind, location and columns as given.
class CTableFolder final : public IVirtualFolder,
                           public IFolderColumns,
                           public IFolderKind,
                           public IFolderLocation,
                           public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IVirtualFolder, IFolderColumns, IFolderKind, IFolderLocation)
public:
    std::vector<CTableItem> items;
    std::wstring kind { L"Zip" };
    std::wstring location;
    std::vector<std::pair<PROPID, VARTYPE>> columns { { kpidName, VT_BSTR },     { kpidIsFolder, VT_BOOL },
                                                      { kpidSize, VT_UI8 },      { kpidWriteTime, VT_FILETIME },
                                                      { kpidEncrypted, VT_BOOL }, { kpidMethod, VT_BSTR } };

    HRESULT ReloadItems() override { return S_OK; }
    HRESULT GetItemCount(UInt32* count) override;
    HRESULT GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value) override;
    HRESULT OpenChildByName(const wchar_t*, IVirtualFolder**) override { return E_NOTIMPL; }
    HRESULT OpenChildByIndex(UInt32, IVirtualFolder**) override { return E_NOTIMPL; }
    HRESULT OpenParent(IVirtualFolder** folder) override;
    HRESULT GetFolderName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetColumnCount(UInt32* count) override;
    HRESULT GetColumnInfo(UInt32 index, BSTR* name, PROPID* id, VARTYPE* type) override;
    HRESULT GetKindId(BSTR* text) override;
    HRESULT GetLocation(BSTR* text) override;
};

}
