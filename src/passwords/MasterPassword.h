// The held master password: one process-wide text, empty at start. While it is
// not empty the password manager is open and every load and save of the store
// uses it. Only the user-interface thread reads and changes it. Its memory is
// wiped whenever it is cleared or replaced, and when the program ends.
#pragma once

#include "core/StringBase.h"

CWideString const& HeldMasterPassword();
bool IsPasswordManagerOpen();
// Holds `password` (wiping the text held before).
void HoldMasterPassword(CWideString const& password);
// Empties and wipes the held text: the manager is closed.
void ClearMasterPassword();
// Extends the held text with spaces to at least `minimumUnits` UTF-16 units
// (a character past the BMP counts two), as the store's key derivation does to
// the held password itself.
void ExtendHeldMasterPassword(int minimumUnits);

// Length of a text in UTF-16 units.
int Utf16Length(CWideString const& text);
