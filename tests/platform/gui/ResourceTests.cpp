// Resources and display options: the string table's semantics and the
// command-line options that choose the display.
#include "GuiTestSupport.h"

#include "platform/gui/Resources.h"

#include <cstdlib>

TEST(Resources, StringTableEntriesAndMissingIds)
{
    // Entry 7 holds an empty text. The ideograph entries check characters outside ASCII through
    // the same path.
    const CStringResource strings[] = {
        { 1, L"Kelbra" },
        { 105, L"向上" },
        { 40001, L"项目太多" },
        { 7, L"" },
    };
    RegisterStringTable(strings);
    wchar_t buffer[8];
    // The count returned is the characters copied, not counting the terminator: six for the
    // six-letter entry.
    EXPECT_EQ(LoadString(nullptr, 1, buffer, 8), 6);
    EXPECT_STREQ(buffer, L"Kelbra");
    // A four-character buffer holds three characters plus the terminating zero.
    EXPECT_EQ(LoadString(nullptr, 1, buffer, 4), 3); // cut to the buffer, terminated
    EXPECT_STREQ(buffer, L"Kel");
    // Four ideographs fill four of the eight slots, and the zero takes a fifth.
    EXPECT_EQ(LoadString(nullptr, 40001, buffer, 8), 4);
    EXPECT_STREQ(buffer, L"项目太多");
    // An id without an entry gives an empty text, never a number.
    buffer[0] = L'x';
    // The buffer was made non-empty first, so the empty result shows that an unknown id still
    // writes a terminator.
    EXPECT_EQ(LoadString(nullptr, 4242, buffer, 8), 0);
    EXPECT_STREQ(buffer, L"");
    // ResourceString also gives an empty string for an id with no entry.
    EXPECT_EQ(ResourceString(4242), L"");
    EXPECT_EQ(ResourceString(105), L"向上");
    // Registering again replaces the text.
    const CStringResource update[] = { { 105, L"返回" } };
    RegisterStringTable(update);
    EXPECT_EQ(ResourceString(105), L"返回");
}

TEST(DisplayOptions, ParsedFromTheCommandLine)
{
    ::unsetenv("KELBRA_BACKEND");
    // In rows with ok false, only the failure and a non-empty error are checked. Their other
    // fields are never read.
    struct Case {
        std::vector<std::string> arguments;
        bool ok;
        DisplayBackendKind backend;
        int width;
        int height;
        int dpi;
        std::vector<std::string> rest;
    };
    // With no options, the backend is SDL and the screen is 480x640 at 192 dpi. A plain argument
    // such as an archive name passes through to rest. Both "--name value" and "--name=value" are
    // accepted, and the dpi part of --screen is optional. An unknown backend, a 10x10 screen, 9999
    // dpi, a size without 'x' and a missing value all fail.
    const Case cases[] = {
        { {}, true, DisplayBackendKind::Sdl, 480, 640, 192, {} },
        { { "--backend", "headless", "a.zip" }, true, DisplayBackendKind::Headless, 480, 640, 192, { "a.zip" } },
        { { "--backend=sdl", "--screen=240x320@96" }, true, DisplayBackendKind::Sdl, 240, 320, 96, {} },
        { { "--screen", "640x480" }, true, DisplayBackendKind::Sdl, 640, 480, 192, {} },
        { { "--backend", "x11" }, false, DisplayBackendKind::Sdl, 0, 0, 0, {} },
        { { "--screen", "10x10@96" }, false, DisplayBackendKind::Sdl, 0, 0, 0, {} },
        { { "--screen", "480x640@9999" }, false, DisplayBackendKind::Sdl, 0, 0, 0, {} },
        { { "--screen", "480by640" }, false, DisplayBackendKind::Sdl, 0, 0, 0, {} },
        { { "--screen" }, false, DisplayBackendKind::Sdl, 0, 0, 0, {} },
    };
    for (const Case& c : cases) {
        // Fresh options and rest for each row, so values from one row cannot reach the next.
        CDisplayOptions options;
        std::vector<std::string> rest;
        std::string error;
        bool ok = ParseDisplayOptions(c.arguments, options, rest, error);
        // The argument count and the parser's error text identify a failing row.
        EXPECT_EQ(ok, c.ok) << c.arguments.size() << " " << error;
        if (!ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options.m_backend, c.backend);
        EXPECT_EQ(options.m_width, c.width);
        EXPECT_EQ(options.m_height, c.height);
        EXPECT_EQ(options.m_dpi, c.dpi);
        EXPECT_EQ(rest, c.rest);
    }
    // The environment chooses the backend unless the command line does.
    ::setenv("KELBRA_BACKEND", "headless", 1);
    CDisplayOptions options;
    std::vector<std::string> rest;
    std::string error;
    // With no arguments, the backend comes from the environment variable set just above.
    ASSERT_TRUE(ParseDisplayOptions({}, options, rest, error));
    EXPECT_EQ(options.m_backend, DisplayBackendKind::Headless);
    // Reset so the second parse starts from the defaults, and any backend it reports comes from
    // the command line.
    options = CDisplayOptions {};
    ASSERT_TRUE(ParseDisplayOptions({ "--backend", "sdl" }, options, rest, error));
    EXPECT_EQ(options.m_backend, DisplayBackendKind::Sdl);
    ::unsetenv("KELBRA_BACKEND");
}

TEST(DisplayOptions, WithoutADisplayTheErrorNamesTheHeadlessOptions)
{
    const char* saved = std::getenv("DISPLAY");
    // Copied into a string before unsetenv, because the pointer getenv returns need not stay valid
    // once the environment changes.
    std::string display = saved ? saved : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    CDisplayOptions options;
    // With both display variables removed, opening the SDL backend is expected to fail. The
    // message must say why and name the headless option as the way out.
    options.m_backend = DisplayBackendKind::Sdl;
    std::string error;
    EXPECT_FALSE(OpenDisplay(options, error));
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    EXPECT_NE(error.find("--backend headless"), std::string::npos) << error;
    // CloseDisplay runs even after the failed open, before DISPLAY is put back.
    CloseDisplay();
    // DISPLAY is restored only if it was set before the test.
    if (saved)
        ::setenv("DISPLAY", display.c_str(), 1);
}
