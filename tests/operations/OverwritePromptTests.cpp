// The overwrite prompt's description of a file: a long name cut into pieces
// of 88 characters that can wrap, the size in bytes and the time in the
// user's date and time pictures, each only when known; on the screen every
// character of long names without a blank stays visible.
#include "operations/PlainOverwritePrompt.h"
#include "panel/DateTimeText.h"
#include "platform/gui/Screen.h"
#include "platform/gui/WinGdi.h"
#include "resources/ProgramResources.h"
#include "shell/Theme.h"
#include "support/UiTestKit.h"

#include <gtest/gtest.h>

#include <sstream>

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


// Dark pixels: the ink of black text on a light background.
bool Ink(COLORREF colour) { return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) < 3 * 128; }

// The ink of each line of `text`, drawn in `font` on one line of its own
// (never wrapped, never clipped): what the control must show in all.
int FreeInk(std::wstring const& text, HFONT font)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ const oldFont = SelectObject(hdc, font);
    int ink = 0;
    std::wistringstream lines(text);
    for (std::wstring line; std::getline(lines, line);) {
        SIZE size {};
        GetTextExtentPoint32(hdc, line.c_str(), static_cast<int>(line.size()), &size);
        if (size.cx == 0)
            continue;
        int const width = size.cx + 8;
        int const height = size.cy + 8;
        HBITMAP bitmap = CreateCompatibleBitmap(hdc, width, height);
        HGDIOBJ const oldBitmap = SelectObject(hdc, bitmap);
        RECT all { 0, 0, width, height };
        FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetTextColor(hdc, RGB(0, 0, 0));
        SetBkMode(hdc, TRANSPARENT);
        TextOut(hdc, 4, 4, line.c_str(), static_cast<int>(line.size()));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ink += Ink(GetPixel(hdc, x, y)) ? 1 : 0;
        SelectObject(hdc, oldBitmap);
        DeleteObject(bitmap);
    }
    SelectObject(hdc, oldFont);
    DeleteDC(hdc);
    return ink;
}

// The ink the window shows on the screen.
int ShownInk(HWND window)
{
    RECT rect {};
    GetWindowRect(window, &rect);
    int ink = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            ink += Ink(ScreenPixel(x, y)) ? 1 : 0;
    return ink;
}

TEST(OverwritePrompt, LongNamesWithoutBlanksShowEveryCharacterAt192Dpi)
{
    RegisterProgramResources();
    FILETIME const time { 0x2A3B4C5D, 0x01D9F000 };
    auto const path = [](std::size_t length, wchar_t fill) {
        std::wstring text = L"\\Storage_Card\\"; // no blank anywhere
        while (text.size() < length)
            text += fill;
        return text.substr(0, length - 4) + L".bin";
    };
    struct Case {
        std::size_t existing;
        std::size_t incoming;
    } const cases[] = { { 35, 35 }, { 60, 88 }, { 88, 88 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.existing) + " and " + std::to_string(c.incoming) + " characters");
        COverwriteQuestion question;
        question.existingPath = path(c.existing, L'W').c_str();
        question.existingTime = time;
        question.existingSize = 123456789;
        question.newPath = path(c.incoming, L'm').c_str();
        question.newTime = time;
        question.newSize = 42;
        CUiTestKit kit;
        CPlainOverwritePrompt prompt(question);
        kit.Run([&prompt] {
            CTheme::Instance().BuildFonts();
            return static_cast<int>(prompt.Ask(nullptr));
        });
        CUiTestKit::Screenshot("overwrite-prompt-long-names-" + std::to_string(c.incoming));
        for (int id : { 1024, 1025 }) {
            HWND const text = kit.FindById(id);
            ASSERT_NE(text, nullptr);
            auto const [free, shown] = kit.OnUiThread([text] {
                auto const font = reinterpret_cast<HFONT>(SendMessage(text, WM_GETFONT, 0, 0));
                return std::pair { FreeInk(CUiTestKit::Text(text), font), ShownInk(text) };
            });
            ASSERT_GT(free, 0);
            // Glyphs that touch at a line break share a few pixels less.
            EXPECT_NEAR(shown, free, 12) << "control " << id << " shows " << shown << " of " << free
                                         << " dark pixels";
        }
        kit.SoftKey(0);
        ASSERT_TRUE(kit.Finished());
        EXPECT_EQ(kit.Result(), OverwritePromptResult::Cancel);
    }
}

}
