// The stand-in pane and the table folder of the panel tests.
#include "tests/panel/PanelTestSupport.h"

#include "folders/FolderResults.h"
#include "panel/DirectCopy.h"
#include "platform/gui/UserConstants.h"

#include <algorithm>
#include <chrono>

namespace PanelTest {

// Copies the panel's order, focus and whether the focused entry is selected, and counts each
// listing shown in listings.
void CFakePanelHost::ShowListing(CPanelListing const& listing)
{
    order.assign(listing.order.begin(), listing.order.end());
    focus = listing.focus;
    focusSelected = listing.selectFocus;
    ++listings;
}

// Re-sorts the shown order with the panel's own comparison and keeps focus on the same item, not
// the same row. Example: order {3, 1, 2} with focus 0 (item 3) sorts to {1, 2, 3}, and focus moves
// to 2. stable_sort keeps items that compare equal in their previous order; a focus of -1 stays
// -1.
void CFakePanelHost::ShowSortedOrder()
{
    std::optional<UInt32> focused;
    if (focus >= 0)
        focused = order[static_cast<std::size_t>(focus)];
    std::stable_sort(order.begin(), order.end(), [this](UInt32 a, UInt32 b) {
        return panel->ComparePanelItems(static_cast<Int32>(a), static_cast<Int32>(b)) < 0;
    });
    if (focused)
        focus = static_cast<int>(std::find(order.begin(), order.end(), *focused) - order.begin());
}

CFocusedEntry CFakePanelHost::FocusedEntry() const
{
    CFocusedEntry entry;
    if (focus >= 0 && static_cast<std::size_t>(focus) < order.size()) {
        entry.position = focus;
        entry.item = static_cast<Int32>(order[static_cast<std::size_t>(focus)]);
        entry.selected = focusSelected;
    }
    return entry;
}

// Names come through DisplayName in the shown order, so encryption marks and shortened blank runs
// appear as the screen would show them.
std::vector<std::string> CFakePanelHost::ListedNames() const
{
    std::vector<std::string> names;
    for (UInt32 index : order)
        names.push_back(Utf8(panel->DisplayName(static_cast<Int32>(index))));
    return names;
}

std::string CFakePanelHost::FocusedName() const
{
    CFocusedEntry const entry = FocusedEntry();
    return entry.position < 0 ? std::string("<none>") : Utf8(panel->RelativeName(entry.item));
}

// Each message is recorded as "title: text". The reply is the next queued answer, or IDOK once the
// queue is empty.
int CFakePanelHost::ShowMessage(CWideString const& text, CWideString const& title, UINT)
{
    messages.push_back(Utf8(title) + ": " + Utf8(text));
    if (answers.empty())
        return IDOK;
    int const answer = answers.front();
    answers.pop_front();
    return answer;
}

void CFakePanelHost::Log(int level, CWideString const& text) { logs.push_back(std::to_string(level) + ": " + Utf8(text)); }

// The copy goes directly through the panel's folder. Messages are handed back only when the caller
// passes a list.
HRESULT CFakePanelHost::CopyOrMoveItems(CRecordList<UInt32> const& indices, CWideString const& destination, bool move,
                                        bool, CWideStringList* messageList)
{
    CWideStringList found;
    HRESULT const result = CopyItemsDirectly(panel->Folder(), indices, destination, move, found);
    if (messageList)
        *messageList = found;
    return result;
}

CTempFileWatcher::Callbacks CFakePanelHost::WatcherCallbacks()
{
    CTempFileWatcher::Callbacks callbacks;
    // The callbacks below run on the watcher's thread. Each event is appended under watchLock, and
    // every waiter is woken, such as WaitForWatchEvents or DeliverShellChanges.
    auto record = [this](std::string const& event) {
        std::lock_guard lock(watchLock);
        watchEvents.push_back(event);
        watchChanged.notify_all();
    };
    // The answer is writeBackAnswer as it stands when the question comes, so a test can change it
    // between saves.
    callbacks.askWriteBack = [this, record](CWatchRecord const& watched) {
        record("ask " + Utf8(watched.itemName));
        return writeBackAnswer;
    };
    // What the pane does on message 1028, here on the watcher's thread: the
    // tests keep the model still meanwhile.
    callbacks.writeBack = [this, record](CWatchRecord const& watched) {
        bool const done = panel->WriteBackWatchedFile(watched);
        record(done ? "written" : "not written");
        return done;
    };
    callbacks.reportFailure = [record](CWatchRecord const& watched) { record("failed " + Utf8(watched.filePath)); };
    return callbacks;
}

// Returns false if fewer than count events have arrived within 20 seconds.
bool CFakePanelHost::WaitForWatchEvents(std::size_t count)
{
    std::unique_lock lock(watchLock);
    return watchChanged.wait_for(lock, std::chrono::seconds(20), [&] { return watchEvents.size() >= count; });
}

HRESULT CTableFolder::GetItemCount(UInt32* count)
{
    *count = static_cast<UInt32>(items.size());
    return S_OK;
}

// An unknown property, or an empty method, leaves result as constructed before ReturnValue fills
// value from it.
HRESULT CTableFolder::GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    if (index >= items.size())
        return E_INVALIDARG;
    CTableItem const& item = items[index];
    CPropValue result;
    switch (id) {
    case kpidName: result = item.name.c_str(); break;
    case kpidIsFolder: result = item.folder; break;
    case kpidSize: result = item.size; break;
    case kpidWriteTime: result = UInt64ToFileTime(item.writeTime); break;
    case kpidEncrypted: result = item.encrypted; break;
    case kpidMethod:
        if (!item.method.empty())
            result = item.method.c_str();
        break;
    default: break;
    }
    return ReturnValue(result, value);
}

// Reports success with no parent, so the table folder has nothing above it.
HRESULT CTableFolder::OpenParent(IVirtualFolder** folder)
{
    *folder = nullptr;
    return S_OK;
}

HRESULT CTableFolder::GetColumnCount(UInt32* count)
{
    *count = static_cast<UInt32>(columns.size());
    return S_OK;
}

// Each column is a pair of property id and variant type; ReturnColumnInfo supplies the name.
HRESULT CTableFolder::GetColumnInfo(UInt32 index, BSTR* name, PROPID* id, VARTYPE* type)
{
    if (index >= columns.size())
        return E_INVALIDARG;
    return ReturnColumnInfo(columns[index].first, columns[index].second, name, id, type);
}

HRESULT CTableFolder::GetKindId(BSTR* text) { return ReturnText(CWideString(kind.c_str()), text); }

HRESULT CTableFolder::GetLocation(BSTR* text) { return ReturnText(CWideString(location.c_str()), text); }

}
