// The password manager's commands of the main frame: open the manager (32777),
// switch it on or off (32790), change the master password (32778) and delete
// the store (32795). The manager is open while a master password is held.
#pragma once

#include "core/StringBase.h"
#include "platform/gui/WinUser.h"

void OpenPasswordManager(HWND owner);
void TogglePasswordManager(HWND owner);
void ChangeMasterPassword(HWND owner);
void DeletePasswordStore(HWND owner);

// Asks for the master password with the password dialog: one field when the
// store exists, a new password with its confirmation when it does not. False
// when cancelled or left empty. Every request for the master password goes
// through here.
bool AskMasterPassword(HWND owner, CWideString& password);
// Asks for the master password (as above) and holds it, logging that the
// manager is open; false when nothing was entered.
bool AskAndHoldMasterPassword(HWND owner);
