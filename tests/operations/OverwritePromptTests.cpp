// The overwrite prompt's description of a file: a long name cut into pieces
// of 88 characters that can wrap, the size in bytes and the time in the
// user's date and time pictures, each only when known.
#include "operations/PlainOverwritePrompt.h"
#include "panel/DateTimeText.h"

#include <gtest/gtest.h>

namespace {

std::wstring FileText(std::wstring const& name, std::optional<UInt64> size, std::optional<FILETIME> time)
{
    return OverwriteFileText(CWideString(name.c_str()), size, time).Ptr();
}

TEST(OverwriteFileText, CutsLongNamesEvery88CharactersAndAddsWhatIsKnown)
{
    std::wstring const a(88, L'a');
    std::wstring const b(88, L'b');
    FILETIME const time { 0x2A3B4C5D, 0x01D9F000 };
    std::wstring const when = L"修改于 " + std::wstring(DateTimeText(time, WithTime::Yes).Ptr());
    struct Case {
        std::wstring name;
        std::optional<UInt64> size;
        std::optional<FILETIME> time;
        std::wstring text;
    };
    Case const cases[] = {
        { L"\\d\\short.txt", std::nullopt, std::nullopt, L"\\d\\short.txt \n" },
        { a, std::nullopt, std::nullopt, a + L" \n" },
        { a + L"x", std::nullopt, std::nullopt, a + L" x \n" },
        { a + b + L"tail", 0, std::nullopt, a + L" " + b + L" tail \n0 bytes\n" },
        { L"名字.txt", 18446744073709551615ull, time, L"名字.txt \n18446744073709551615 bytes\n" + when },
        { L"n", std::nullopt, time, L"n \n" + when },
    };
    for (auto const& c : cases)
        EXPECT_EQ(FileText(c.name, c.size, c.time), c.text) << c.name.size() << " characters";
}

}
