// The plain text inside the password store: one entry per line, each line the
// identifier (in double quotes when it holds a space or a tab, or begins with
// a byte-order mark), one space and
// the password, lines ended by a single line feed.
//
// Reading is lenient in the ways stored files rely on: carriage returns are
// dropped, a leading byte-order mark is skipped, quote characters open and
// close quoting anywhere in an identifier and are not kept, and an entry whose
// identifier or password is empty after trimming spaces, tabs and line feeds at
// both ends is left out. A password therefore loses leading and trailing spaces.
#pragma once

#include "core/StringBase.h"
#include "passwords/PasswordList.h"

#include <string_view>

// Appends the entries of `text` to `list` in text order (the caller sorts).
void ParsePasswordText(std::wstring_view text, CPasswordList& list);

// The text of the list, in list order. Built at its final size in one buffer,
// so that no partial copy of the passwords is left in freed memory.
CWideString FormatPasswordText(CPasswordList const& list);
