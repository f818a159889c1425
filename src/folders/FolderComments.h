// CFolderComments: the item comments of one folder, kept in the comment file
// "klfs.dat" inside that folder.
//
// The file is UTF-8 text, one entry per line: the item's name (in double
// quotes when it holds a blank), one blank, the comment, CR LF. When any
// character is above 127 the file starts with EF BB BF 0D 0A. Entries are
// sorted by name without regard to case. Other programs may read and write
// this file, so the format stays exactly this.
#pragma once

#include "core/ObjectList.h"
#include "core/StringBase.h"
#include "platform/base/HResult.h"

#include <string>
#include <string_view>

struct CCommentPair {
    CWideString m_name;
    CWideString m_comment;
};

constexpr const wchar_t* kCommentFileName = L"klfs.dat";

class CFolderComments {
public:
    // Largest comment file read; a bigger file gives no comments.
    static constexpr UInt64 kMaxFileSize = 0x10000000;

    // Reads `folder` + "klfs.dat" (`folder` ends in '\'). A missing, oversized
    // or undecodable file leaves the list empty.
    void Load(CWideString const& folder);
    // Replaces the list with the pairs of a comment file's bytes; undecodable
    // UTF-8 leaves it empty.
    void Parse(std::string_view bytes);

    // The comment of `name` (compared without case), or null.
    CWideString const* Find(CWideString const& name) const;
    // Sets the comment of `name`; an empty comment removes the pair.
    void Set(CWideString const& name, CWideString const& comment);

    int Count() const { return m_pairs.Count(); }
    CCommentPair const& operator[](int index) const { return m_pairs[index]; }

    // The file's bytes for the current list.
    std::string Format() const;
    // Writes the file through a temporary file in the same folder that then
    // replaces the old file, so that a failure leaves the old comments intact.
    // S_OK, or the platform's error as an HRESULT.
    HRESULT Save(CWideString const& folder) const;

private:
    // Index of the pair of `name`, or where it would be inserted (`found` false).
    int Search(CWideString const& name, bool& found) const;

    CObjectList<CCommentPair> m_pairs;
};
