// Reading, looking up, changing and saving the comment file of a folder.
#include "folders/FolderComments.h"

#include "engine/InFileStream.h"
#include "platform/base/CodePages.h"
#include "platform/base/FileNameIdentity.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/FileSystemApi.h"
#include "platform/system/TempFiles.h"

#include <vector>

namespace {

// Characters trimmed from names and comments on reading and from comments in Set.
constexpr const wchar_t* kTrimmed = L" \n\t";
// Format writes this prefix before text that has any character above 127. The empty line it ends
// with gives no pair when Parse reads the file back.
constexpr char kSignatureLine[] = "\xEF\xBB\xBF\r\n";
constexpr wchar_t kReplacementChar = 0xFFFD;

// A zero last error would turn into S_OK, so the fallback is used instead, keeping a failed call
// from reporting success.
HRESULT LastErrorOr(HRESULT fallback)
{
    DWORD const error = GetLastError();
    return error != 0 ? HRESULT_FROM_WIN32(error) : fallback;
}

// Strict UTF-8 decoding: false for any invalid sequence.
bool DecodeUtf8Strict(std::string_view bytes, CWideString& text)
{
    // The early return is needed because a zero-length conversion is reported as a failure. The
    // first call only sizes the output; MB_ERR_INVALID_CHARS makes either call fail on a bad
    // sequence, and `text` is then left empty.
    text.Empty();
    if (bytes.empty())
        return true;
    int const length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0)
        return false;
    wchar_t* buffer = text.GetBuffer(length);
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), buffer,
                            length) != length) {
        text.ReleaseBuffer(0);
        return false;
    }
    text.ReleaseBuffer(length);
    return true;
}

// UTF-8 that every reader decodes: characters standing for undecodable host
// bytes, and lone surrogates, become U+FFFD instead of raw bytes.
std::string EncodeUtf8Clean(CWideString const& text)
{
    // Every code unit in the range D800 to DFFF is replaced before encoding. The first conversion
    // call only measures the result, and the second fills the buffer.
    std::wstring clean(text.View());
    for (wchar_t& c : clean) {
        // wchar_t is a 32-bit code unit, not a byte (the check takes it for a signed char).
        auto const value = static_cast<UInt32>(c); // NOLINT(bugprone-signed-char-misuse)
        if (value >= 0xD800 && value <= 0xDFFF)
            c = kReplacementChar;
    }
    if (clean.empty())
        return {};
    int const length = WideCharToMultiByte(CP_UTF8, 0, clean.data(), static_cast<int>(clean.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, clean.data(), static_cast<int>(clean.size()), bytes.data(), length, nullptr,
                            nullptr);
    return bytes;
}

// Decides whether Format writes the signature line.
bool HasCharAbove127(CWideString const& text)
{
    for (wchar_t c : text) {
        if (static_cast<UInt32>(c) > 127)
            return true;
    }
    return false;
}

// Splits one line into name and comment: the name runs to the first blank or
// tab outside double quotes; quotes toggle quoting and are dropped.
void SplitLine(std::wstring_view line, CWideString& name, CWideString& comment)
{
    name.Empty();
    bool quoted = false;
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
        wchar_t const c = line[i];
        if (c == L'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == L' ' || c == L'\t'))
            break;
        name += c;
    }
    comment = CWideString(line.data() + i, static_cast<int>(line.size() - i));
    name.Trim(kTrimmed);
    comment.Trim(kTrimmed);
}

// Uses the same order as Search, which the binary search depends on.
int ComparePairs(CCommentPair const& a, CCommentPair const& b, void*)
{
    return CompareFileNames(a.m_name.View(), b.m_name.View());
}

// A blank or tab would end the name on reading, so names containing one are quoted.
bool NeedsQuotes(CWideString const& name)
{
    return name.Find(L' ') >= 0 || name.Find(L'\t') >= 0;
}

}

// The pairs are cleared first, so a missing file, a file of kMaxFileSize bytes or more, or a short
// read leaves no comments. The size limit also keeps the cast to UInt32 in range.
void CFolderComments::Load(CWideString const& folder)
{
    m_pairs.Clear();
    CWideString path = folder;
    path += kCommentFileName;
    auto* stream = new CInFileStream;
    stream->AddRef();
    std::string bytes;
    bool ok = stream->Open(path) == S_OK;
    UInt64 size = 0;
    if (ok)
        ok = stream->GetSize(&size) == S_OK && size < kMaxFileSize;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        UInt32 processed = 0;
        ok = ReadStreamFully(stream, bytes.data(), static_cast<UInt32>(size), &processed) == S_OK
            && processed == size;
    }
    stream->Release();
    if (ok)
        Parse(bytes);
}

// Text after the first NUL byte is ignored. CR LF pairs become LF before decoding, and any CR left
// afterwards is removed. If strict decoding fails the list stays empty. A leading U+FEFF is
// skipped, and lines with an empty name or an empty comment are dropped.
void CFolderComments::Parse(std::string_view bytes)
{
    m_pairs.Clear();
    if (auto const zero = bytes.find('\0'); zero != std::string_view::npos)
        bytes = bytes.substr(0, zero);
    std::string joined;
    joined.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        joined += bytes[i];
    }
    CWideString text;
    if (!DecodeUtf8Strict(joined, text))
        return;
    std::wstring lines;
    lines.reserve(static_cast<std::size_t>(text.Length()));
    for (wchar_t c : text) {
        if (c != L'\r')
            lines += c;
    }
    std::wstring_view rest(lines);
    if (!rest.empty() && rest.front() == 0xFEFF)
        rest.remove_prefix(1);
    while (!rest.empty()) {
        std::size_t const end = rest.find(L'\n');
        std::wstring_view const line = rest.substr(0, end);
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
        CCommentPair pair;
        SplitLine(line, pair.m_name, pair.m_comment);
        if (!pair.m_name.IsEmpty() && !pair.m_comment.IsEmpty())
            m_pairs.Add(std::move(pair));
    }
    m_pairs.Sort(ComparePairs, nullptr);
}

// A binary search over the sorted pairs. When the name is missing it returns the insertion index:
// with a and c stored, a search for b returns 1 with found false.
int CFolderComments::Search(CWideString const& name, bool& found) const
{
    int low = 0;
    int high = m_pairs.Count();
    while (low < high) {
        int const middle = (low + high) / 2;
        int const order = CompareFileNames(name.View(), m_pairs[middle].m_name.View());
        if (order == 0) {
            found = true;
            return middle;
        }
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    found = false;
    return low;
}

CWideString const* CFolderComments::Find(CWideString const& name) const
{
    bool found = false;
    int const index = Search(name, found);
    return found ? &m_pairs[index].m_comment : nullptr;
}

// An empty comment removes the entry. A new name is inserted at the index Search returns, which
// keeps the list sorted.
void CFolderComments::Set(CWideString const& name, CWideString const& comment)
{
    // A line break inside a comment would start a new entry in the file.
    CWideString text = comment;
    text.Replace(L'\r', L' ');
    text.Replace(L'\n', L' ');
    text.Trim(kTrimmed);
    bool found = false;
    int const index = Search(name, found);
    if (text.IsEmpty()) {
        if (found)
            m_pairs.Delete(index);
        return;
    }
    if (found) {
        m_pairs[index].m_comment = text;
        return;
    }
    m_pairs.Insert(index, CCommentPair { name, text });
}

// Writes one line per pair, name then a blank then comment, each ending in CR LF.
std::string CFolderComments::Format() const
{
    CWideString text;
    for (auto const& pair : m_pairs) {
        if (NeedsQuotes(pair.m_name)) {
            text += L'"';
            text += pair.m_name;
            text += L'"';
        } else {
            text += pair.m_name;
        }
        text += L' ';
        text += pair.m_comment;
        text += L"\r\n";
    }
    std::string bytes;
    if (HasCharAbove127(text))
        bytes = kSignatureLine;
    bytes += EncodeUtf8Clean(text);
    return bytes;
}

HRESULT CFolderComments::Save(CWideString const& folder) const
{
    std::string const bytes = Format();
    CWideString target = folder;
    target += kCommentFileName;

    // An old file that may not be written stays as it is (as creating it anew
    // would fail); its permissions carry over to the new file.
    DWORD const oldAttributes = GetFileAttributes(target.Ptr());
    if (oldAttributes != INVALID_FILE_ATTRIBUTES && (oldAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);

    // GetTempFileName creates the temporary file in the target folder, which is why it is opened
    // with OPEN_EXISTING. Keeping it in the same folder lets MoveFileEx replace the old file with
    // a rename.
    std::vector<wchar_t> temp(MAX_PATH + 1);
    if (GetTempFileName(folder.Ptr(), L"klf", 0, temp.data()) == 0)
        return LastErrorOr(E_FAIL);
    HRESULT result = S_OK;
    HANDLE file = CreateFile(temp.data(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        result = LastErrorOr(E_FAIL);
    } else {
        DWORD written = 0;
        // With no bytes to write the file stays empty, but it is still flushed and closed.
        if (!bytes.empty() && !WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            result = LastErrorOr(E_FAIL);
        else if (!FlushFileBuffers(file))
            result = LastErrorOr(E_FAIL);
        if (!CloseHandle(file) && result == S_OK)
            result = LastErrorOr(E_FAIL);
    }
    // The directory bit is masked out because it cannot be set on a file.
    if (result == S_OK && oldAttributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributes(temp.data(), oldAttributes & ~FILE_ATTRIBUTE_DIRECTORY);
    if (result == S_OK && !MoveFileEx(temp.data(), target.Ptr(), MOVEFILE_REPLACE_EXISTING))
        result = LastErrorOr(E_FAIL);
    // After any failure the temporary file is deleted, and the old comment file stays untouched.
    if (result != S_OK)
        DeleteFile(temp.data());
    return result;
}
