// Every text the user reads is drawn from the installed fonts with no missing
// glyph: once with the machine's font configuration, and once with one that
// lists many Latin faces before the Chinese face (as on a desktop with a few
// more font packages), which used to push the Chinese face out of the
// fallback list and draw every Chinese character as a box. Each run is a
// child process, since fontconfig reads its configuration once.
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/FontEngine.h"
#include "platform/gui/Screen.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/demo/ControlGallery.h"
#include "resources/StringTable.h"
#include "support/ChildProcess.h"
#include "support/TestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr char kRole[] = "font-coverage";
// Set in the crowded configuration: the child first checks that the
// configuration really does put the Chinese face far down the sorted list.
constexpr char kCrowdedVariable[] = "KELBRA_TEST_CROWDED_FONTS";
// Far more Latin faces than the old fallback list kept (24).
constexpr int kLatinCopies = 40;

// The texts of the string table and of every registered dialog template
// (the control gallery's among them).
std::vector<std::wstring> InterfaceTexts()
{
    std::vector<std::wstring> texts;
    for (const CStringTableEntry& entry : StringTableEntries())
        texts.emplace_back(entry.m_text);
    CControlGallery::Register();
    for (const std::wstring& text : DialogTemplateTexts())
        texts.push_back(text);
    return texts;
}

// Where the first face that has a Han character lies in fontconfig's
// untrimmed sorted list for the interface font (-1: none has one).
int PositionOfFirstChineseFace()
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Tahoma,sans-serif"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    int position = -1;
    for (int i = 0; set && i < set->nfont && position < 0; ++i) {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch
            && FcCharSetHasChar(charset, 0x4E2D))
            position = i;
    }
    if (set)
        FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
    return position;
}

// The file of a face that has Latin letters and no Chinese ones.
std::string LatinFaceFile()
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=en"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    std::string file;
    for (int i = 0; set && i < set->nfont && file.empty(); ++i) {
        FcCharSet* charset = nullptr;
        FcChar8* path = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch
            && FcCharSetHasChar(charset, 'A') && !FcCharSetHasChar(charset, 0x4E2D)
            && FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char*>(path);
    }
    if (set)
        FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
    return file;
}

}

TEST(FontCoverageChild, EveryInterfaceTextHasItsGlyphs)
{
    if (ChildRole() != kRole)
        GTEST_SKIP() << "runs only as the child of the FontCoverage tests";
    if (std::getenv(kCrowdedVariable)) {
        ASSERT_GT(PositionOfFirstChineseFace(), 24) << "the crowded configuration does not crowd";
    }
    CDisplayOptions options;
    options.m_backend = DisplayBackendKind::Headless;
    std::string error;
    ASSERT_TRUE(OpenDisplay(options, error)) << error;
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, 1200, 400);
    HGDIOBJ oldBitmap = SelectObject(hdc, bitmap);
    auto texts = InterfaceTexts();
    ASSERT_GT(texts.size(), 10u);
    for (auto role : { CSystemTheme::FontRole::Normal, CSystemTheme::FontRole::Bold, CSystemTheme::FontRole::Title }) {
        SelectObject(hdc, CSystemTheme::Font(role));
        for (const std::wstring& text : texts) {
            std::uint64_t before = CFontEngine::Instance().MissingGlyphCount();
            RECT rect { 0, 0, 1200, 400 };
            DrawText(hdc, text.c_str(), -1, &rect, DT_WORDBREAK | DT_NOPREFIX);
            EXPECT_EQ(CFontEngine::Instance().MissingGlyphCount(), before) << "missing glyphs in a text";
        }
    }
    SelectObject(hdc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(hdc);
    CloseDisplay();
}

TEST(FontCoverage, InterfaceTextsRenderWithTheMachinesFonts)
{
    EXPECT_EQ(RunTestInChildProcess("FontCoverageChild.EveryInterfaceTextHasItsGlyphs",
                                    { { "KELBRA_TEST_CHILD_ROLE", kRole } }),
              0);
}

TEST(FontCoverage, InterfaceTextsRenderWhenManyLatinFacesComeFirst)
{
    std::string latin = LatinFaceFile();
    ASSERT_FALSE(latin.empty()) << "no Latin face installed";
    CTestFolder folder;
    std::filesystem::path fonts = folder.Path() / "fonts";
    std::filesystem::create_directories(fonts);
    for (int i = 0; i < kLatinCopies; ++i)
        std::filesystem::create_symlink(latin, fonts / ("Latin" + std::to_string(i) + ".ttf"));
    // Our cache folder comes first, so fontconfig writes nothing elsewhere.
    std::filesystem::path config = folder.Path() / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                             "<fontconfig>\n  <cachedir>"
                          << (folder.Path() / "cache").string() << "</cachedir>\n  <include ignore_missing=\"yes\">"
                          << "/etc/fonts/fonts.conf</include>\n  <dir>" << fonts.string() << "</dir>\n</fontconfig>\n";
    EXPECT_EQ(RunTestInChildProcess("FontCoverageChild.EveryInterfaceTextHasItsGlyphs",
                                    { { "KELBRA_TEST_CHILD_ROLE", kRole },
                                      { "FONTCONFIG_FILE", config.string() },
                                      { kCrowdedVariable, "1" } }),
              0);
}
