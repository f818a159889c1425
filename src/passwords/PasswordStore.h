// passman.dat, the password manager's store: the password list encrypted with
// the held master password, in the WinZip AES layout (AE-2 with a 256-bit key)
// with SHA-256 in place of SHA-1 in both the key derivation and the
// authentication code (WinZipAesCipher.h gives the cryptography).
//
// Layout, with no header and no version field:
//   0       16  salt, new for every save (from the system's cryptographic source)
//   16       2  password verification value
//   18       n  encrypted text (PasswordText.h), n = file size - 28
//   18 + n  10  authentication code
//
// The key is derived from the held master password extended with spaces to at
// least 8 UTF-16 units (the held text itself is extended), converted to the
// system's default code page; the derivation is given as many leading bytes
// of that text as it has UTF-16 units (stored files depend on this for text
// outside the single-byte range).
//
// A save never harms the old file: the new one is written beside it, synced
// and renamed over it, readable by its owner only. Decrypted text is wiped
// from memory once it is parsed.
#pragma once

#include "core/StringBase.h"
#include "passwords/PasswordList.h"

#include <cstddef>

// The smallest store (an empty list) and the largest one read: the list
// dialog keeps identifiers under 256 and passwords under 100 characters, so a
// larger file is damaged or hostile.
constexpr std::size_t kPasswordStoreOverhead = 28;
constexpr std::size_t kMaxPasswordStoreSize = 16u << 20;

enum class StoreRead { Full, VerifyOnly };

// Empties the list, then reads the store at `filePath` with the held master
// password. False when the file cannot be read, is no store, the master
// password is wrong or the text fails its authentication code (the list stays
// empty then). VerifyOnly checks the master password and reads nothing more.
bool LoadPasswordStore(CPasswordList& list, CWideString const& filePath, StoreRead mode);

// Writes the list with the held master password; false when the file could not
// be written (the old file then stays as it was).
bool SavePasswordStore(CPasswordList const& list, CWideString const& filePath);

// Where the store lives: "passman.dat" in the user's configuration folder,
// beside the settings (the program's folder is shared by every user and is
// not writable once installed).
CWideString PasswordStorePath();
bool PasswordStoreExists();
