// Building the Menu popup and the adjacent-folder menu.
#include "shell/MenuBuilder.h"

#include "panel/ArchiveCommands.h"
#include "resources/StringTable.h"
#include "shell/CommandIds.h"
#include "shell/WideFormat.h"

namespace {

// Appends a plain string entry with command `id` at the end of `menu`. The text only has to live
// for the call, because the menu keeps its own copy of an MF_STRING text.
void AddItem(HMENU menu, UINT id, CWideString const& text) { AppendMenu(menu, MF_STRING, id, text.Ptr()); }

// Loads string resource `stringId` and appends it through the overload above, so every entry taken
// from the table goes the same way.
void AddItem(HMENU menu, UINT id, UINT stringId) { AddItem(menu, id, LoadResString(stringId)); }

void AddSeparator(HMENU menu) { AppendMenu(menu, MF_SEPARATOR, 0, nullptr); }

// Creates an empty popup and hangs it under `menu`, labelled with the resource text. Once it is
// appended, the parent menu owns it and destroys it with itself. When CreatePopupMenu fails it
// returns null and appends nothing, which is why callers fill a submenu only inside `if (HMENU
// ...)`.
HMENU AddSubmenu(HMENU menu, UINT stringId)
{
    HMENU submenu = CreatePopupMenu();
    if (submenu)
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), LoadResString(stringId).Ptr());
    return submenu;
}

// Puts `argument` into the resource string as its format's argument through FormatWide. For
// example, string 30002 with the archive name gives the label of the entry that compresses without
// a dialog.
CWideString FormatString(UINT stringId, CWideString const& argument)
{
    std::wstring const text = FormatWide(LoadResString(stringId).Ptr(), argument.Ptr());
    return CWideString(text.c_str());
}

// The Menu's "相邻文件夹" entries.
void AddAdjacentEntries(HMENU menu, CMenuFacts const& facts)
{
    CPaneFacts const& pane = facts.pane;
    // ArchiveChosen is false at the root and true when archive levels are open or a selected entry
    // is an archive, so extraction into the other pane is offered in both of those cases.
    if (facts.ArchiveChosen())
        AddItem(menu, Command::ExtractToAdjacent, 30047);
    // Compressing into the other pane needs both panes on the file system. It is left out only
    // when exactly one archive is chosen: two archives selected still offer it, while one archive
    // alone offers only extraction.
    if (pane.isFileSystem && (!facts.ArchiveChosen() || !facts.Single()) && facts.other.isFileSystem)
        AddItem(menu, Command::CompressToAdjacent, 30046);
    // CanTransfer needs list-control selections away from the root. Plain copy and move need the
    // current pane to be outside archive levels. The password variants need the other pane to have
    // an archive open.
    if (facts.CanTransfer()) {
        if (!pane.inArchive) {
            AddItem(menu, Command::CopyToAdjacent, 30048);
            AddItem(menu, Command::MoveToAdjacent, 30049);
        }
        if (facts.other.inArchive) {
            AddItem(menu, Command::CopyWithPassword, 30105);
            AddItem(menu, Command::MoveWithPassword, 30106);
        }
    }
}

void AddArchiveEntries(HMENU menu, CMenuFacts const& facts)
{
    CPaneFacts const& pane = facts.pane;
    // The open entries need exactly one selected item.
    if (facts.Single()) {
        AddItem(menu, Command::Open, 30096);
        AddItem(menu, Command::OpenWithProgram, 30095);
    }
    if (facts.ArchiveChosen()) {
        // Testing, extracting here and extracting to a named folder are offered only outside
        // archive levels. Extract itself is offered in both cases.
        if (!pane.inArchive)
            AddItem(menu, Command::Test, 30097);
        AddItem(menu, Command::Extract, 30005);
        if (!pane.inArchive) {
            AddItem(menu, Command::ExtractHere, 30006);
            // The label is built from the first selected name, so the entry names the folder the
            // extraction would create.
            AddItem(menu, Command::ExtractToFolder, ExtractToEntryText(pane.firstName));
        }
        AddSeparator(menu);
    }
    // This is the same exclusion as in the adjacent entries: a single chosen archive is offered
    // extraction instead of compression.
    if (pane.selectedCount > 0 && pane.isFileSystem && (!facts.ArchiveChosen() || !facts.Single())) {
        // The name is computed once and used in both no-dialog labels, so the two labels name the
        // same archive.
        CWideString const archiveName = ArchiveNameForMenu(pane.addName);
        AddItem(menu, Command::Compress, 30001);
        AddItem(menu, Command::CompressNoDialog, FormatString(30002, archiveName));
        AddItem(menu, Command::CompressAndMail, 30003);
        AddItem(menu, Command::CompressAndMailNoDialog, FormatString(30004, archiveName));
        AddSeparator(menu);
    }
    // Sending by mail needs exactly one selected item that is not a folder, in a pane outside
    // archive levels.
    if (!pane.inArchive && facts.Single() && !pane.firstIsFolder)
        AddItem(menu, Command::SendByMail, 5);
}

void AddEditEntries(HMENU menu, CMenuFacts const& facts)
{
    CPaneFacts const& pane = facts.pane;
    // Copy and move to a folder are offered only outside archives. Rename needs exactly one
    // selected item. Delete needs CanTransfer alone.
    if (facts.CanTransfer()) {
        if (!pane.inArchive) {
            AddItem(menu, Command::CopyToFolder, 30023);
            AddItem(menu, Command::MoveToFolder, 30024);
        }
        if (facts.Single())
            AddItem(menu, Command::Rename, 30018);
        AddItem(menu, Command::Delete, 30016);
        AddSeparator(menu);
    }
    // New folder and select all are always present. Deselect and invert appear only when something
    // is selected.
    AddItem(menu, Command::NewFolder, 30019);
    AddItem(menu, Command::SelectAll, 30020);
    if (pane.selectedCount > 0) {
        AddItem(menu, Command::DeselectAll, 30021);
        AddItem(menu, Command::InvertSelection, 30022);
    }
}

// Returns the resource text followed by "...". It is used for the path and sort entries of the
// Menu popup.
CWideString WithEllipsis(UINT stringId)
{
    CWideString text = LoadResString(stringId);
    text += L"...";
    return text;
}

}

// Takes the folder from ExtractFolderName, adds a backslash so the label shows it as a folder, and
// formats the result into string 30007.
CWideString ExtractToEntryText(CWideString const& firstName)
{
    CWideString folder = ExtractFolderName(firstName);
    folder += L"\\";
    return FormatString(30007, folder);
}

// A name that is empty, or that starts with a dot, is replaced by string 10001. ".zip" is always
// appended, so "report" gives "report.zip".
CWideString ArchiveNameForMenu(CWideString const& addName)
{
    CWideString name = addName;
    if (name.IsEmpty() || name[0] == L'.')
        name = LoadResString(10001);
    name += L".zip";
    return name;
}

void BuildMenuPopup(HMENU popup, CMenuPopupState const& state)
{
    // Whatever the popup held before is removed by deleting position 0 until it is empty.
    // DeleteMenu also destroys the submenus built last time. The loop stops on a failed deletion
    // so that it cannot spin forever.
    while (GetMenuItemCount(popup) > 0) {
        if (!DeleteMenu(popup, 0, MF_BYPOSITION))
            break;
    }
    // The pane parts (selection submenus, path, sort, Edit) appear only on views 1 and 2. Every
    // other view gets only the View and password submenus, help, about and exit.
    bool const onPane = state.currentView == 1 || state.currentView == 2;
    if (onPane) {
        CMenuFacts const& facts = state.facts;
        // The adjacent-folder and archive submenus need a selection in the current pane.
        if (facts.pane.selectedCount > 0) {
            if (HMENU adjacent = AddSubmenu(popup, 30050))
                AddAdjacentEntries(adjacent, facts);
            if (HMENU archive = AddSubmenu(popup, 20071))
                AddArchiveEntries(archive, facts);
        }
        AddItem(popup, Command::PathMenu, WithEllipsis(30083));
        AddItem(popup, Command::SortMenu, WithEllipsis(20062));
        if (HMENU edit = AddSubmenu(popup, 112))
            AddEditEntries(edit, facts);
    }
    if (HMENU view = AddSubmenu(popup, 30029)) {
        // The six view commands are consecutive and so are their strings, so command FirstView + i
        // and string 30030 + i stand for view i. The radio check marks the current view, which
        // therefore has to lie in 0–5.
        for (UINT i = 0; i < 6; ++i)
            AddItem(view, Command::FirstView + i, 30030 + i);
        CheckMenuRadioItem(view, Command::FirstView, Command::LastView,
                           Command::FirstView + static_cast<UINT>(state.currentView), MF_BYCOMMAND);
        if (onPane) {
            AddSeparator(view);
            // The four list-style commands FirstListStyle + i are labelled by strings 30025 + i.
            // paneListStyle, 3 by default, picks the checked one.
            for (UINT i = 0; i < 4; ++i)
                AddItem(view, Command::FirstListStyle + i, 30025 + i);
            CheckMenuRadioItem(view, Command::FirstListStyle, Command::LastListStyle,
                               Command::FirstListStyle + static_cast<UINT>(state.paneListStyle), MF_BYCOMMAND);
        }
    }
    if (HMENU passwords = AddSubmenu(popup, 50001)) {
        AddItem(passwords, Command::TogglePasswordManager, 50002);
        // The toggle entry carries a check mark while the password manager is on.
        if (state.passwordManagerOn)
            CheckMenuItem(passwords, Command::TogglePasswordManager, MF_BYCOMMAND | MF_CHECKED);
        AddItem(passwords, Command::OpenPasswordList, 50015);
        AddItem(passwords, Command::ChangeMasterPassword, 50003);
        AddSeparator(passwords);
        AddItem(passwords, Command::DeletePasswordStore, 50021);
    }
    // Help, About and a separated Exit end the popup in every view.
    AddItem(popup, Command::Help, 104);
    AddItem(popup, Command::About, 30053);
    AddSeparator(popup);
    AddItem(popup, Command::Exit, 50005);
}

HMENU BuildAdjacentFolderMenu(CMenuFacts const& facts)
{
    CPaneFacts const& pane = facts.pane;
    // Returns null when nothing is selected, so callers must test the result before tracking it.
    if (pane.selectedCount == 0)
        return nullptr;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    if (facts.ArchiveChosen())
        AddItem(menu, Command::ExtractToAdjacent, 30047);
    // `selectedCount != 1` is the same test as !Single() in the popup's submenu.
    if (pane.isFileSystem && (!facts.ArchiveChosen() || pane.selectedCount != 1) && facts.other.isFileSystem)
        AddItem(menu, Command::CompressToAdjacent, 30046);
    // Unlike the popup's submenu, the password copy and move entries here appear only together
    // with plain copy and move, that is, only outside archive levels.
    if (facts.CanTransfer() && !pane.inArchive) {
        AddItem(menu, Command::CopyToAdjacent, 30048);
        AddItem(menu, Command::MoveToAdjacent, 30049);
        if (facts.other.inArchive) {
            AddItem(menu, Command::CopyWithPassword, 30105);
            AddItem(menu, Command::MoveWithPassword, 30106);
        }
    }
    return menu;
}

HMENU BuildPaneContextMenu(CMenuFacts const& facts)
{
    // Built whatever the selection is: each entry's own condition decides. Select-by-pattern
    // always comes last.
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    AddArchiveEntries(menu, facts);
    if (HMENU edit = AddSubmenu(menu, 112))
        AddEditEntries(edit, facts);
    AddItem(menu, Command::SelectByPattern, 50039);
    return menu;
}
