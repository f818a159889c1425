// x86 programs in 7z archives: the writer tells them by their signature,
// codes them in blocks of their own with the x86 converter in front of LZMA
// or LZMA2, and leaves every other file unconverted; bsdtar, py7zr and our
// reader read such archives back.
#include "handlers/7z/SevenZipTestSupport.h"

#include "core/PropValue.h"
#include "engine/contract/ItemProperty.h"
#include "handlers/formats/7z/SevenZipExecutableProbe.h"
#include "handlers/kit/PropertyValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace SevenZipTest;
using HandlerTest::CHandlerLibrary;

namespace {

// A PE image: "MZ", the offset of the PE header at 0x3C, "PE\0\0" and the machine.
// Its size keeps a call out of its last five bytes: py7zr 0.11 leaves such a
// call unconverted behind LZMA (bsdtar, liblzma and we convert it back).
Bytes PeImage(UInt16 machine, UInt32 peOffset = 0x80)
{
    // The image starts as x86-like code, and the first 0x100 bytes are then zeroed so the header
    // fields sit in otherwise empty bytes.
    Bytes out = HandlerTest::MakeX86Code(70001, nullptr, 5);
    // The zeroing leaves bytes peOffset+2 and +3 at zero whenever peOffset+4 is below 0x100, which
    // completes the "PE\0\0" signature. For 0x80, bytes 0x82 and 0x83 stay zero.
    std::fill(out.begin(), out.begin() + 0x100, 0);
    out[0] = 'M';
    out[1] = 'Z';
    // The offset is stored little-endian, so 0x80 becomes 80 00 00 00 at 0x3C..0x3F.
    for (int k = 0; k < 4; ++k)
        out[0x3C + k] = static_cast<UInt8>(peOffset >> (8 * k));
    // An offset of 5000 still fits in the 70001 bytes, so its signature is written beyond the
    // probed head. The "points past the end" case writes the signature at 0x80 and then has Cut
    // trim the image to 0x84, which drops the machine field.
    if (peOffset + 6 <= out.size()) {
        out[peOffset] = 'P';
        out[peOffset + 1] = 'E';
        // The machine is little-endian: 0x8664 is stored as 64 86.
        out[peOffset + 4] = static_cast<UInt8>(machine);
        out[peOffset + 5] = static_cast<UInt8>(machine >> 8);
    }
    return out;
}

// Cut takes its bytes by value, so the caller's copy is untouched. Every call here shrinks the
// data or keeps its size.
Bytes Cut(Bytes data, std::size_t size)
{
    data.resize(size);
    return data;
}

// Returns nullopt when the reader refuses the property; otherwise it returns PropGetNumber's
// result, which callers still check with ASSERT_TRUE.
std::optional<UInt64> NumberProperty(IArchiveReader* reader, UInt32 index, PROPID id)
{
    CPropValue value;
    if (reader->GetItemProperty(index, id, &value) != S_OK)
        return std::nullopt;
    return PropGetNumber(value);
}

}

TEST(SevenZipExecutables, SignaturesOfX86ProgramsAreTold)
{
    // Machine 3 plus an ELF class byte of 1 gives a 32-bit i386 header.
    Bytes elf32 = X86Program(200, 3);
    elf32[4] = 1; // 32-bit class
    // Byte 5 set to 2 declares big-endian data, so the machine at offsets 18..19 is written as 00
    // 3E and reads as 62, x86-64.
    Bytes bigEndianElf = X86Program(200, 0);
    bigEndianElf[5] = 2;
    bigEndianElf[18] = 0;
    bigEndianElf[19] = 62; // an ELF's fields are in its own byte order
    // CF FA ED FE is the 64-bit Mach-O magic in little-endian order, and bytes 4..7 hold the CPU
    // type 0x01000007, x86-64.
    Bytes machO = HandlerTest::MakeX86Code(200);
    Bytes const machOHeader { 0xCF, 0xFA, 0xED, 0xFE, 0x07, 0x00, 0x00, 0x01 };
    std::copy(machOHeader.begin(), machOHeader.end(), machO.begin());
    // Replacing 'E' at 0x81 leaves "PX" where the PE signature was.
    Bytes notPe = PeImage(0x8664);
    notPe[0x81] = 'X';
    Bytes armMachO = machO;
    armMachO[4] = 0x0C; // ARM64
    struct CCase {
        const char* what;
        Bytes head;
        bool x86;
    } const cases[] = {
        { "ELF x86-64", X86Program(4096, 62), true },
        { "ELF i386", elf32, true },
        { "ELF ARM", X86Program(4096, 40), false },
        { "ELF AArch64", X86Program(4096, 183), false },
        { "ELF whose machine field is big-endian x86-64", bigEndianElf, true },
        { "ELF cut inside its header", Cut(X86Program(4096, 62), 19), false },
        { "PE i386", PeImage(0x014C), true },
        { "PE AMD64", PeImage(0x8664), true },
        { "PE ARM64", PeImage(0xAA64), false },
        { "MZ whose PE header lies beyond the bytes looked at", PeImage(0x8664, 5000), false },
        { "MZ whose PE offset points past the end", Cut(PeImage(0x8664, 0x80), 0x84), false },
        { "MZ without PE signature (a DOS program)", notPe, false },
        { "Mach-O x86-64", machO, true },
        { "Mach-O ARM64", armMachO, false },
        { "text", HandlerTest::MakeText(4096), false },
        { "x86 code without a header", HandlerTest::MakeX86Code(4096), false },
        { "nothing", {}, false },
    };
    // Each head is cut to at most kExecutableProbeSize bytes, while shorter heads such as the
    // 19-byte ELF or the empty one are passed whole.
    for (CCase const& test : cases) {
        Bytes const head = Cut(test.head, std::min(test.head.size(), SevenZip::kExecutableProbeSize));
        EXPECT_EQ(SevenZip::IsX86Executable(head), test.x86) << test.what;
    }
}

TEST(SevenZipExecutables, X86ProgramsGetTheConverterInBlocksOfTheirOwn)
{
    CHandlerLibrary const library { "7z" };
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    auto tree = SampleTree(); // holds "tool", an x86-64 program
    tree.push_back({ "lib/helper.dll", false, PeImage(0x014C), 0644 });
    tree.push_back({ "lib/arm-tool", false, X86Program(40000, 40), 0755 });
    // The "lib" directory is put first, ahead of the two files appended under it.
    tree.insert(tree.begin(), { "lib", true, {}, 0755 });
    // These are the paths as the reader lists them, with backslash separators; "lib/arm-tool" is
    // left out because it is ARM.
    std::vector<std::wstring> const x86Programs { L"tool", L"lib\\helper.dll" };

    struct CCase {
        std::vector<std::pair<std::wstring, std::wstring>> properties;
        std::string password;
        bool converted; // the method can take the converter
    } const cases[] = {
        { { { L"0", L"LZMA2" }, { L"s", L"on" } }, "", true },
        { { { L"0", L"LZMA" }, { L"s", L"off" } }, "", true },
        { { { L"0", L"LZMA2" }, { L"em", L"AES256" }, { L"he", L"on" } }, "secret", true },
        { { { L"0", L"PPMd" } }, "", false },
        { { { L"x", L"0" } }, "", false },
    };
    for (auto const& c : cases) {
        // The label joins every name=value pair and names the case in traces and tree checks.
        std::string label;
        for (auto const& [name, value] : c.properties)
            label += WideToUtf8(name) + "=" + WideToUtf8(value) + " ";
        SCOPED_TRACE(label);
        // An empty password means none is given to Write7z, Open7z or ExpectReaderHoldsTree.
        std::optional<std::wstring> const password = c.password.empty()
            ? std::nullopt
            : std::optional<std::wstring>(Utf8ToWide(c.password));
        CWritten const written = Write7z(library, UpdateItems(tree), c.properties, password);
        ASSERT_EQ(written.result, S_OK);

        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(Open7z(library, written.archive, reader, password), S_OK);
        auto const items = ListItems(reader);
        std::set<UInt64> x86Blocks;
        std::set<UInt64> otherBlocks;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i].method)
                continue; // no data
            bool const x86 = std::find(x86Programs.begin(), x86Programs.end(), items[i].path) != x86Programs.end();
            // Any method name containing "BCJ" counts as converted. So PPMd, x=0 and every non-x86
            // file must show none.
            bool const hasConverter = items[i].method->find(L"BCJ") != std::wstring::npos;
            EXPECT_EQ(hasConverter, x86 && c.converted) << WideToUtf8(items[i].path) << ": " << WideToUtf8(*items[i].method);
            auto const block = NumberProperty(reader, static_cast<UInt32>(i), kpidBlock);
            ASSERT_TRUE(block);
            (x86 ? x86Blocks : otherBlocks).insert(*block);
        }
        // Programs and other files are only checked for shared blocks when the method takes the
        // converter.
        if (c.converted) {
            for (UInt64 block : x86Blocks)
                EXPECT_EQ(otherBlocks.count(block), 0u) << "block " << block << " mixes programs and other files";
        }
        ExpectReaderHoldsTree(reader, tree, label, password);

        CTestFolder folder;
        HandlerTest::WriteFileBytes(folder / "ours.7z", written.archive);
        // bsdtar runs only for unencrypted cases and only where it is installed.
        if (!password && HandlerTest::HaveTool("bsdtar")) {
            fs::create_directories(folder / "bsdtar");
            CToolResult const result = RunTool({ "bsdtar", "-xpf", "../ours.7z" }, folder / "bsdtar");
            ASSERT_EQ(result.exitCode, 0) << result.errors;
            ExpectFolderHoldsTree(folder / "bsdtar", tree, "bsdtar " + label);
        }
        // py7zr gets the plain password string, which is empty for unencrypted cases.
        if (HavePy7zr() && c.properties[0].second != L"PPMd") { // py7zr 0.11 has no PPMd
            auto const extracted = Py7zrExtract(folder / "ours.7z", folder / "py7zr", c.password);
            ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
            ExpectFolderHoldsTree(folder / "py7zr", tree, "py7zr " + label, false);
        }
    }
}
