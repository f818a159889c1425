// The tables behind the compress dialog's lists: the archive types its type
// list offers (with the format and method each one selects), the methods it
// knows, and the format records whose level masks say which compression
// levels a type offers.
#pragma once

#include "core/StringBase.h"

#include <span>

// One entry of the type list: the string of its text and what it selects.
struct CCompressTypeEntry {
    UINT textId;
    const wchar_t* typeName;   // the format's name for the engine
    const wchar_t* methodName; // "" for the format's own method
    const wchar_t* extension;  // of the archive's name, without the dot
    bool is7z;
};

// Every type the dialog knows, by type index (0 "Zip" to 10 "储存").
std::span<const CCompressTypeEntry> CompressTypeTable();
// The types offered in the type list: the indexes 0 to 8, each a format and
// method the handlers write (the two store entries 9 and 10 would only repeat
// what level "复制" of any type does).
constexpr int kOfferedCompressTypes = 9;
// Types from this index on are written without a method and without password.
constexpr int kFirstTypeWithoutMethod = 6;
// The 7z types (index 3 to 5) and the types that may carry a password (0 to 5).
constexpr bool IsSevenZipType(int index) { return index >= 3 && index <= 5; }
constexpr bool TypeTakesPassword(int index) { return index >= 0 && index < kFirstTypeWithoutMethod; }

// The methods the dialog tells apart; None for an empty or unknown name.
enum class CompressMethod { None = -1, Copy = 0, Lzma, Ppmd, BZip2, Gemb, Gemb64 };
// Looks the name up without regard to case.
CompressMethod FindCompressMethod(CWideString const& name);

// A format record: its name and the levels it offers (bit n = level n).
struct CCompressFormatRecord {
    const wchar_t* name;
    UInt32 levelMask;
};

// The record whose name starts with the same two characters as the type
// list's text (the first that does; record 0, offering every level, when none
// does).
CCompressFormatRecord const& FindFormatRecord(CWideString const& typeText);
