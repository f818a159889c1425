// CTextError: an error that ends an operation and carries a text for the user or
// the log ("switch is not full", "there is no such archive", ...).
//
// Raised with a wide text, or with a narrow text, which is taken as text in the
// ANSI code page (our English literals are ASCII). Whoever catches it reads the
// wide text; what() gives the same text in UTF-8. Copies share the text, so
// copying the error (as the exception machinery does) cannot fail. Errors of
// option building derive from it.
#pragma once

#include "core/StringBase.h"

#include <exception>
#include <memory>
#include <string>

class CTextError : public std::exception {
public:
    explicit CTextError(const wchar_t* text);
    explicit CTextError(CWideString const& text);
    explicit CTextError(const char* text);

    CWideString const& Text() const { return m_texts->m_wide; }
    const char* what() const noexcept override { return m_texts->m_utf8.c_str(); }

private:
    struct CTexts {
        CWideString m_wide;
        std::string m_utf8;
    };
    std::shared_ptr<const CTexts> m_texts;
};
