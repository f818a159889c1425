// Two readers of the password store on arbitrary bytes, chosen by the first byte:
//  0: the rest is a store's decrypted text (UTF-8): it is parsed, written
//     again and parsed again, and both parses must give the same entries;
//  1: the rest is a whole passman.dat, loaded with a fixed master password.
// Anything but a clean result (or a sanitizer report) is a fault.
#include "passwords/MasterPassword.h"
#include "passwords/PasswordStore.h"
#include "passwords/PasswordText.h"
#include "core/StringConvert.h"
#include "platform/system/DevicePath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool SameEntries(CPasswordList const& a, CPasswordList const& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i) {
        if (!(a[i].identifier == b[i].identifier) || !(a[i].password == b[i].password))
            return false;
    }
    return true;
}

void ParseAndRewrite(const std::uint8_t* data, std::size_t size)
{
    CWideString const text
        = NarrowToWide(CNarrowString(reinterpret_cast<const char*>(data), static_cast<int>(size)), CP_UTF8);
    CPasswordList first;
    ParsePasswordText(text.View(), first);
    for (int i = 0; i < first.Count(); ++i) {
        if (first[i].identifier.IsEmpty() || first[i].password.IsEmpty())
            std::abort(); // empty entries are left out
    }
    CPasswordList second;
    ParsePasswordText(FormatPasswordText(first).View(), second);
    if (!SameEntries(first, second))
        std::abort();
}

// One file in a private folder for the whole run.
std::string const& StoreFile()
{
    static std::string const path = [] {
        char folder[] = "/tmp/kelbra-password-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        return std::string(folder) + "/passman.dat";
    }();
    return path;
}

void LoadStore(const std::uint8_t* data, std::size_t size)
{
    int const fd = open(StoreFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    close(fd);
    HoldMasterPassword(L"fuzz");
    CPasswordList list;
    bool const loaded = LoadPasswordStore(list, HostPathToDevicePath(StoreFile()).c_str(), StoreRead::Full);
    if (!loaded && !list.IsEmpty())
        std::abort(); // a failed load leaves the list empty
    ClearMasterPassword();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Far beyond any real list; larger inputs only slow the fuzzer down.
    constexpr std::size_t kMaxInput = 64 * 1024;
    if (size == 0 || size > kMaxInput)
        return 0;
    if (data[0] == 0)
        ParseAndRewrite(data + 1, size - 1);
    else if (data[0] == 1)
        LoadStore(data + 1, size - 1);
    return 0;
}
