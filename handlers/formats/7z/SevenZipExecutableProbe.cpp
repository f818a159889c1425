// Executable signatures for choosing the x86 converter.
#include "handlers/formats/7z/SevenZipExecutableProbe.h"

namespace SevenZip {

namespace {

constexpr UInt16 kElfMachine386 = 3;
constexpr UInt16 kElfMachineX86_64 = 62;
constexpr UInt16 kPeMachine386 = 0x014C;
constexpr UInt16 kPeMachineAmd64 = 0x8664;
constexpr UInt32 kMachOMagic64 = 0xFEEDFACF;
constexpr UInt32 kMachOCpuX86_64 = 0x01000007;
constexpr std::size_t kPeOffsetField = 0x3C;

// Assumes at + 1 is inside `data`; each caller checks the size first.
UInt16 Read16(std::span<const UInt8> data, std::size_t at, bool bigEndian = false)
{
    return bigEndian ? static_cast<UInt16>(data[at] << 8 | data[at + 1])
                     : static_cast<UInt16>(data[at] | data[at + 1] << 8);
}

UInt32 Read32(std::span<const UInt8> data, std::size_t at)
{
    return UInt32(data[at]) | UInt32(data[at + 1]) << 8 | UInt32(data[at + 2]) << 16 | UInt32(data[at + 3]) << 24;
}

bool IsElf(std::span<const UInt8> head)
{
    // Twenty bytes reach the machine field at offsets 18–19. An EI_DATA value of 2 reads it
    // big-endian; any other value reads it little-endian.
    if (head.size() < 20 || head[0] != 0x7F || head[1] != 'E' || head[2] != 'L' || head[3] != 'F')
        return false;
    bool const bigEndian = head[5] == 2; // EI_DATA
    UInt16 const machine = Read16(head, 18, bigEndian);
    return machine == kElfMachine386 || machine == kElfMachineX86_64;
}

bool IsPe(std::span<const UInt8> head)
{
    if (head.size() < kPeOffsetField + 4 || head[0] != 'M' || head[1] != 'Z')
        return false;
    UInt32 const pe = Read32(head, kPeOffsetField);
    // head.size() is at least 0x40 here, so the subtraction cannot wrap. The check keeps the four
    // signature bytes and the two-byte machine field, pe through pe + 5, inside `head`.
    if (pe > head.size() - 6)
        return false; // a DOS program, or a header beyond what was read
    if (head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0)
        return false;
    UInt16 const machine = Read16(head, pe + 4);
    return machine == kPeMachine386 || machine == kPeMachineAmd64;
}

bool IsMachO(std::span<const UInt8> head)
{
    // Read32 is little-endian, so this matches only 64-bit x86-64 Mach-O files stored in
    // little-endian order; 32-bit Mach-O is not matched.
    return head.size() >= 8 && Read32(head, 0) == kMachOMagic64 && Read32(head, 4) == kMachOCpuX86_64;
}

}

bool IsX86Executable(std::span<const UInt8> head)
{
    return IsElf(head) || IsPe(head) || IsMachO(head);
}

}
