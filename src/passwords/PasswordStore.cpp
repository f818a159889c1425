// Loading and saving passman.dat.
#include "passwords/PasswordStore.h"

#include "handlers/codecs/aes/WinZipAesCipher.h"
#include "passwords/MasterPassword.h"
#include "passwords/PasswordText.h"
#include "passwords/SecretMemory.h"
#include "platform/base/CodePages.h"
#include "platform/system/DevicePath.h"
#include "platform/system/FileApi.h"
#include "platform/system/FileReplace.h"
#include "platform/system/FileSystemApi.h"
#include "platform/system/Registry.h"
#include "platform/system/Synchronization.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kKeySize = 32;
// Salt plus verifier makes an 18-byte header; with the 10-byte code after the text that gives the
// 28 bytes of kPasswordStoreOverhead.
constexpr std::size_t kHeaderSize = kSaltSize + CWinZipAesCipher::kVerifierSize;
// Shorter master passwords are padded up to this many UTF-16 units before any key is derived, on
// load and save alike.
constexpr int kMinimumPasswordUnits = 8;
// The store is read and decrypted in pieces of this size.
constexpr DWORD kReadPieceSize = 1024;
// Owner read and write only.
constexpr unsigned kStorePermissions = 0600;
constexpr wchar_t const kStoreFileName[] = L"passman.dat";

// Closes its handle when the scope ends, so each early return in LoadPasswordStore releases the
// file; copying is deleted so the handle is closed once.
class CFileHandle {
public:
    explicit CFileHandle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~CFileHandle()
    {
        if (IsOpen())
            CloseHandle(m_handle);
    }
    CFileHandle(CFileHandle const&) = delete;
    CFileHandle& operator=(CFileHandle const&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

    // False on a read error and on a short read, e.g. a file that ends inside the code.
    bool ReadExactly(void* buffer, DWORD size) const
    {
        DWORD read = 0;
        return ReadFile(m_handle, buffer, size, &read, nullptr) && read == size;
    }

private:
    HANDLE m_handle;
};

using CSalt = std::array<UInt8, kSaltSize>;

// Derives the store's keys from the held master password, extending it first.
bool InitCipher(CWinZipAesCipher& cipher, CSalt const& salt, CWinZipAesCipher::CVerifier& verifier)
{
    ExtendHeldMasterPassword(kMinimumPasswordUnits);
    CWideString const& password = HeldMasterPassword();
    int const needed = WideCharToMultiByte(CP_ACP, 0, password.Ptr(), password.Length(), nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return false;
    CSecretBuffer<UInt8> bytes(static_cast<std::size_t>(needed));
    if (WideCharToMultiByte(CP_ACP, 0, password.Ptr(), password.Length(), reinterpret_cast<char*>(bytes.Data()),
                            needed, nullptr, nullptr)
        != needed)
        return false;
    // Example: "abc" padded to 8 units converts to 8 bytes in a single-byte code page and all 8
    // are used; if 8 units convert to 12 bytes, only the first 8 reach the derivation.
    std::size_t const used = std::min<std::size_t>(static_cast<std::size_t>(Utf16Length(password)), bytes.Count());
    return cipher.Init(std::span<const UInt8>(bytes.Data(), used), salt, kKeySize, WinZipAesHash::Sha256, verifier);
}

// Parses decrypted bytes, converted from the default code page as one text.
void ParseDecrypted(UInt8 const* bytes, std::size_t size, CPasswordList& list)
{
    if (size == 0)
        return;
    char const* text = reinterpret_cast<char const*>(bytes);
    int const length = static_cast<int>(size);
    int const needed = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (needed <= 0)
        return;
    CSecretBuffer<wchar_t> wide(static_cast<std::size_t>(needed));
    int const written = MultiByteToWideChar(CP_ACP, 0, text, length, wide.Data(), needed);
    if (written > 0)
        ParsePasswordText(std::wstring_view(wide.Data(), static_cast<std::size_t>(written)), list);
}

}

bool LoadPasswordStore(CPasswordList& list, CWideString const& filePath, StoreRead mode)
{
    // Cleared first, so every failing path leaves the list empty.
    list.Clear();
    CFileHandle file(CreateFile(filePath.Ptr(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsOpen())
        return false;
    LARGE_INTEGER size {};
    // Below 28 bytes there is no room for salt, verifier and code; over 16 MiB is refused before
    // any buffer is allocated.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < static_cast<LONGLONG>(kPasswordStoreOverhead)
        || size.QuadPart > static_cast<LONGLONG>(kMaxPasswordStoreSize))
        return false;

    CSalt salt {};
    CWinZipAesCipher::CVerifier stored {};
    CWinZipAesCipher::CVerifier derived {};
    if (!file.ReadExactly(salt.data(), salt.size()))
        return false;
    CWinZipAesCipher cipher;
    // Keys are derived before the stored verifier is read; a mismatch means a wrong master
    // password and ends the load before any text is decrypted.
    if (!InitCipher(cipher, salt, derived) || !file.ReadExactly(stored.data(), stored.size()) || stored != derived)
        return false;
    // VerifyOnly answers true here with the list still empty.
    if (mode == StoreRead::VerifyOnly)
        return true;

    // Example: a 2528-byte file holds 2500 text bytes, read and decrypted as 1024, 1024 and 452.
    std::size_t const textSize = static_cast<std::size_t>(size.QuadPart) - kPasswordStoreOverhead;
    CSecretBuffer<UInt8> text(textSize);
    for (std::size_t done = 0; done < textSize;) {
        DWORD const piece = static_cast<DWORD>(std::min<std::size_t>(kReadPieceSize, textSize - done));
        if (!file.ReadExactly(text.Data() + done, piece))
            return false;
        cipher.Decrypt(text.Data() + done, piece);
        done += piece;
    }
    CWinZipAesCipher::CMac storedMac {};
    if (!file.ReadExactly(storedMac.data(), storedMac.size())
        || !CWinZipAesCipher::MacsEqual(cipher.Mac(), storedMac))
        return false;
    // Parsing comes only after the code matched, so text failing authentication never reaches the
    // list; the secret buffer is wiped when it leaves scope.
    ParseDecrypted(text.Data(), textSize, list);
    list.Sort();
    return true;
}

bool SavePasswordStore(CPasswordList const& list, CWideString const& filePath)
{
    CSalt salt {};
    // RAND_bytes answers 1 on success; the fresh salt gives each save new keys and a new verifier.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        return false;
    CWinZipAesCipher cipher;
    CWinZipAesCipher::CVerifier verifier {};
    if (!InitCipher(cipher, salt, verifier))
        return false;

    CWideString plain = FormatPasswordText(list);
    // An empty list converts nothing and yields a 28-byte file of salt, verifier and code alone.
    int const needed = plain.IsEmpty()
        ? 0
        : WideCharToMultiByte(CP_ACP, 0, plain.Ptr(), plain.Length(), nullptr, 0, nullptr, nullptr);
    // The same 16 MiB limit as on load, so every saved store can be read back.
    if (needed < 0 || static_cast<std::size_t>(needed) + kPasswordStoreOverhead > kMaxPasswordStoreSize) {
        WipeString(plain);
        return false;
    }
    // One buffer for the whole file: salt at 0, verifier at 16, text at 18, code after the text.
    std::vector<UInt8> file(kPasswordStoreOverhead + static_cast<std::size_t>(needed));
    std::memcpy(file.data(), salt.data(), salt.size());
    std::memcpy(file.data() + salt.size(), verifier.data(), verifier.size());
    UInt8* text = file.data() + kHeaderSize;
    // The plain text exists only here, and only until it is encrypted in place.
    int const written = needed == 0
        ? 0
        : WideCharToMultiByte(CP_ACP, 0, plain.Ptr(), plain.Length(), reinterpret_cast<char*>(text), needed, nullptr,
                              nullptr);
    WipeString(plain);
    // A conversion shorter than measured wipes what was written and leaves the old file alone.
    if (written != needed) {
        WipeBytes(text, static_cast<std::size_t>(needed));
        return false;
    }
    // Encrypting in place overwrites the plain text, so the buffer freed later holds only
    // ciphertext.
    cipher.Encrypt(text, static_cast<std::size_t>(needed));
    CWinZipAesCipher::CMac const mac = cipher.Mac();
    std::memcpy(text + needed, mac.data(), mac.size());
    return ReplaceFileContents(filePath.Ptr(), file.data(), file.size(), kStorePermissions) != FALSE;
}

CWideString PasswordStorePath()
{
    std::string const folder = GetConfigFolderHostPath();
    // No configuration folder gives an empty path, which PasswordStoreExists treats as no store.
    if (folder.empty())
        return CWideString();
    std::wstring path = HostPathToDevicePath(folder);
    // A separator is added only when the folder does not already end with one.
    if (path.empty() || path.back() != kDevicePathSeparator)
        path += kDevicePathSeparator;
    path += kStoreFileName;
    return CWideString(path.c_str());
}

bool PasswordStoreExists()
{
    CWideString const path = PasswordStorePath();
    if (path.IsEmpty())
        return false;
    DWORD const attributes = GetFileAttributes(path.Ptr());
    // A folder named passman.dat does not count as a store.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
