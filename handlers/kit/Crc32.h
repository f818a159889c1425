// CRC-32 (ISO 3309 / ITU-T V.42, the zip, gzip and PNG checksum), computed with
// libdeflate's routine, which uses carry-less multiplication where the CPU has it.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>

UInt32 UpdateCrc32(UInt32 crc, const void* data, std::size_t size);

class CCrc32 {
public:
    void Update(const void* data, std::size_t size) { m_value = UpdateCrc32(m_value, data, size); }
    UInt32 Value() const { return m_value; }

private:
    UInt32 m_value { 0 };
};
