/*
 * Forwards running CRC-32 updates to libdeflate, continuing from the given value.
 */
#include "handlers/kit/Crc32.h"

#include <libdeflate.h>

UInt32 UpdateCrc32(UInt32 crc, const void* data, std::size_t size)
{
    return libdeflate_crc32(crc, data, size);
}
