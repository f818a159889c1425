// Text errors: both forms of the text are made once, when the error is raised.
#include "core/TextError.h"

#include "core/StringConvert.h"

namespace {

std::string Utf8Of(CWideString const& text)
{
    CNarrowString const narrow = WideToNarrow(text, CP_UTF8);
    return std::string(narrow.Ptr(), static_cast<std::size_t>(narrow.Length()));
}

}

CTextError::CTextError(CWideString const& text)
    : m_texts(std::make_shared<CTexts>(CTexts { text, Utf8Of(text) }))
{
}

CTextError::CTextError(const wchar_t* text) : CTextError(CWideString(text)) {}

CTextError::CTextError(const char* text) : CTextError(NarrowToWide(CNarrowString(text))) {}
