// Code pages: conversion between multibyte text and wide characters with the
// Windows calling conventions, and the system's ANSI and OEM code page settings.
//
// UTF-8 (65001) is converted by the codec of Utf8.h; every other page (936 GBK, 437 and
// any page glibc's iconv knows as "CP<n>") goes through iconv. Conversion is
// lossless for any byte string: a byte that cannot be decoded becomes the wide
// character U+DC80 + byte, and that character encodes back to the same byte. This
// is what lets a host file name that is not valid UTF-8 travel through the system
// as a wide string and reach the file system unchanged.
//
// The ANSI code page is UTF-8 and the OEM code page is 936 unless changed with
// SetAnsiCodePage/SetOemCodePage; the environment variable KELBRA_OEMCP, read when
// the OEM page is first asked for, overrides the OEM default.
#pragma once

#include "platform/base/Types.h"
#include "platform/base/Utf8.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;

// MultiByteToWideChar: fail on undecodable bytes instead of escaping them.
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
// WideCharToMultiByte: fail on characters the page cannot represent instead of
// writing the default character.
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;

// Set by the conversions when the input holds something the page cannot express
// and the caller asked for failure instead of replacement.
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;


// Converts `length` bytes of `text` (-1: up to and including the terminator) to
// wide characters. With `outLength` 0 nothing is written and the number of wide
// characters needed is returned. Returns the number of characters written, or 0
// with the last error set: ERROR_INVALID_PARAMETER (bad arguments or unknown code
// page), ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, wchar_t* out, int outLength);

// Converts `length` wide characters (-1: up to and including the terminator) to
// bytes. A character the page cannot represent becomes `defaultChar` (its first
// byte; '?' when null) and sets *usedDefaultChar, unless WC_ERR_INVALID_CHARS asks
// for failure. Sizes, results and errors as for MultiByteToWideChar.
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* text, int length, char* out, int outLength,
    const char* defaultChar, BOOL* usedDefaultChar);

// The system's ANSI code page (CP_ACP) and OEM code page (CP_OEMCP).
UINT GetACP();
UINT GetOEMCP();

// Change the ANSI or OEM page. Returns false, changing nothing, for a page that
// cannot be converted (CP_ACP and CP_OEMCP themselves are refused too).
bool SetAnsiCodePage(UINT codePage);
bool SetOemCodePage(UINT codePage);

// True when text in this page can be converted (after resolving CP_ACP/CP_OEMCP).
BOOL IsValidCodePage(UINT codePage);
