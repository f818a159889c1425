// CZipSettings: what IPropertySetter gives the zip handler. For writing: "x"
// level (0 = Store), "m" method ("Copy", "Gemb" = Deflate, "Gemb64" = Deflate64,
// "BZip2", or the zip method number), "d" dictionary (the method's own window,
// or the BZip2 block size), "fb" word size (Deflate and Deflate64), "em"
// encryption ("ZIPCRYPTO", "AES128", "AES192", "AES256"), "mt" threads; for
// reading and writing: "cp" the code page of names that are not UTF-8.
//
// A call is all or nothing: a name the handler does not know, or a value it
// cannot honour, refuses the whole call with E_INVALIDARG and keeps the
// settings as they were. Zip has no header encryption, so "he" is refused.
#pragma once

#include "platform/base/PropVariant.h"

#include <optional>

enum class ZipEncryption {
    ZipCrypto,
    Aes128,
    Aes192,
    Aes256,
};

class CZipSettings {
public:
    HRESULT Set(const wchar_t* const* names, const PROPVARIANT* values, UInt32 count);

    // The level asked for, 5 (normal) when none was.
    UInt32 Level() const { return m_level.value_or(5); }
    // The method new data is compressed with: Store at level 0.
    UInt16 Method() const;
    std::optional<UInt64> Dictionary() const { return m_dictionary; }
    std::optional<UInt32> WordSize() const { return m_wordSize; }
    ZipEncryption Encryption() const { return m_encryption; }
    unsigned Threads() const;
    // 0: the platform's OEM code page.
    UINT CodePage() const { return m_codePage; }

private:
    HRESULT SetOne(const wchar_t* name, PROPVARIANT const& value);
    bool IsConsistent() const;
    UInt16 ChosenMethod() const;

    std::optional<UInt32> m_level;
    std::optional<UInt16> m_method;
    std::optional<UInt64> m_dictionary;
    std::optional<UInt32> m_wordSize;
    ZipEncryption m_encryption { ZipEncryption::ZipCrypto };
    std::optional<unsigned> m_threads;
    UINT m_codePage { 0 };
};
