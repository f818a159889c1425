// CTempFolder: a folder of its own in the system temporary folder, removed
// with everything in it when the object goes.
//
// The folder is taken by creating it in one step under a fresh random name,
// so no other process can take the same name or slip a file or link in
// between choosing the name and creating the folder.
#pragma once

#include "core/StringBase.h"

class CTempFolder {
public:
    CTempFolder() = default;
    ~CTempFolder();
    CTempFolder(CTempFolder const&) = delete;
    CTempFolder& operator=(CTempFolder const&) = delete;

    // Creates <system temporary folder>\<prefix><random>. False with the last
    // error set on failure. A folder created before is removed first.
    bool Create(CWideString const& prefix);
    // Removes the folder with its content now; true when nothing is left.
    bool Remove();
    // Keeps the folder: the object forgets it (it is not removed) and the
    // caller takes over its path.
    CWideString Detach();
    // The folder's path without a final separator; empty before Create.
    CWideString const& Path() const { return m_path; }

private:
    CWideString m_path;
};
