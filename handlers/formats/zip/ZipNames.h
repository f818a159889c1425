// Item names and comments: from the stored bytes to the program's paths (wide
// text, '\' between parts) and back, and passwords to the bytes a cipher uses.
//
// Reading: a name flagged UTF-8 (bit 11) is UTF-8; otherwise a matching Info-ZIP
// Unicode path field wins; otherwise bytes that form valid UTF-8 are read as
// UTF-8 and anything else in the code page (the `cp` setting, else the
// platform's OEM page). Writing: ASCII names are stored as they are, any other
// name as UTF-8 with bit 11 set.
#pragma once

#include "handlers/formats/zip/ZipItem.h"

#include <optional>
#include <string>

namespace Zip {

// 0 means the platform's OEM code page.
std::wstring DecodeText(std::string const& bytes, bool utf8Flag, UINT codePage);
// The path property of an item: '/' turned into '\', a folder's trailing
// separator removed.
std::wstring DecodeItemPath(CZipItem const& item, UINT codePage);
std::wstring DecodeItemComment(CZipItem const& item, UINT codePage);

struct CEncodedName {
    std::string bytes;
    bool utf8 { false };
};
// A program path ('\' separators) as stored: '/' separators, a trailing '/' for
// folders, UTF-8 with the flag when not ASCII.
CEncodedName EncodeItemName(std::wstring const& path, bool isFolder);

// Bytes of the password in a code page (0 = OEM); nothing when the page cannot
// represent it.
std::optional<std::string> PasswordToCodePage(std::wstring const& password, UINT codePage);

}
