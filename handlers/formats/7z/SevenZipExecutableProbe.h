// Whether a file's first bytes are x86 or x86-64 machine code that the x86
// branch converter helps to pack: an ELF file for the i386 or x86-64
// machine, a PE image (Windows .exe, .dll, .sys, .ocx...) for i386 or AMD64,
// or a Mach-O file for x86-64. The signature decides, not the name: names
// lie both ways (a ".so" that is a linker script, an ELF program without an
// extension), and an ARM binary would only pack worse after the converter.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <span>

namespace SevenZip {

// How much of a file's start the probe looks at: a PE image's header is
// found through an offset at 0x3C, which linkers keep within the first KiB.
constexpr std::size_t kExecutableProbeSize = 4096;

bool IsX86Executable(std::span<const UInt8> head);

}
