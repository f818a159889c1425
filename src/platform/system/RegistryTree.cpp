// Registry tree operations and the export text format:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Example]
//   @="default text"
//   "Number"=dword:0000000b
//   "Bytes"=hex:01,02,03
//   "Other"=hex(7):41,00,00,00,00,00      (type in parentheses, UTF-16LE text)
//
// Strings are quoted with \\ and \" escapes; a string that cannot be written
// that way (no single terminator at its end, a control character inside) is
// written as hex(1) with its UTF-16LE bytes. Long hex lines continue after a
// trailing backslash.
#include "platform/system/RegistryTree.h"

#include "platform/base/CharMapping.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Registry.h"
#include "platform/system/Utf16Text.h"

#include <algorithm>
#include <cstdio>

namespace {

// A file past this size is not a settings file; it is refused as damaged.
constexpr std::size_t kMaxRegistryTextBytes = 16u << 20;
// The platform allows 512 levels of keys.
constexpr std::size_t kMaxKeyDepth = 512;
// Writing starts a new line after every 25 bytes: before byte index 25, 50 and so on, a backslash
// and a line break follow the comma. A 60-byte value therefore spans three lines.
constexpr std::size_t kHexBytesPerLine = 25;

constexpr std::wstring_view kHeader = L"Windows Registry Editor Version 5.00";
// Indexed by the RegistryRoot enumerators' values, so this order must match the enum. It is also
// the order in which FormatRegistryText writes the roots.
constexpr std::wstring_view kRootNames[kRegistryRootCount] = { L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER" };

// Names compare by the upper-case form CharUpperChar gives, one UTF-16 unit at a time.
wchar_t Fold(wchar_t c) { return CharUpperChar(c); }

// Binary search over a vector kept sorted by CompareRegistryNames. It returns the first item whose
// name does not sort before `name`, which is where a match sits or where a new item must go.
// `nameOf` picks the name out of an item, so one helper serves both children and values.
template<typename T>
auto LowerBoundByName(std::vector<T>& items, std::wstring_view name, std::wstring_view (*nameOf)(T const&))
{
    return std::lower_bound(items.begin(), items.end(), name, [&](T const& item, std::wstring_view key) {
        return CompareRegistryNames(nameOf(item), key) < 0;
    });
}

std::wstring_view ChildName(std::unique_ptr<CRegistryKeyNode> const& node) { return node->name; }
std::wstring_view ValueName(CRegistryValue const& value) { return value.name; }

} // namespace

// Orders by folded characters first, then by length: "Key" equals "KEY" (0), and "abc" sorts
// before "ABCD". Every sorted list in the tree relies on this order, so changing it breaks lookups
// in lists already built.
int CompareRegistryNames(std::wstring_view a, std::wstring_view b)
{
    std::size_t const count = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i) {
        wchar_t const x = Fold(a[i]);
        wchar_t const y = Fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // After an equal common prefix, the shorter name sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Only these three types keep their data in `text`; every other type keeps it in `bytes`.
bool CRegistryValue::IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

DWORD CRegistryValue::DataSize() const
{
    // Text types count two bytes per stored unit, terminators included: "ab" plus one terminator
    // gives 6.
    return static_cast<DWORD>(IsTextType(type) ? text.size() * 2 : bytes.size());
}

CRegistryKeyNode* CRegistryKeyNode::FindChild(std::wstring_view childName) const
{
    // The search helper needs a mutable vector; the list itself is not changed here.
    auto& list = const_cast<std::vector<std::unique_ptr<CRegistryKeyNode>>&>(children);
    auto it = LowerBoundByName(list, childName, ChildName);
    if (it != list.end() && CompareRegistryNames((*it)->name, childName) == 0)
        return it->get();
    return nullptr;
}

// A case-insensitive match is returned as it is, so AddChild("KEY") after "Key" gives the existing
// node and keeps the first spelling. Otherwise the new node goes in at the search position, which
// keeps children sorted.
CRegistryKeyNode& CRegistryKeyNode::AddChild(std::wstring_view childName)
{
    auto it = LowerBoundByName(children, childName, ChildName);
    if (it != children.end() && CompareRegistryNames((*it)->name, childName) == 0)
        return **it;
    auto node = std::make_unique<CRegistryKeyNode>();
    node->name = childName;
    return **children.insert(it, std::move(node));
}

// Returns false when no child matches; erasing the unique_ptr destroys the whole subtree.
bool CRegistryKeyNode::RemoveChild(std::wstring_view childName)
{
    auto it = LowerBoundByName(children, childName, ChildName);
    if (it == children.end() || CompareRegistryNames((*it)->name, childName) != 0)
        return false;
    children.erase(it);
    return true;
}

CRegistryValue const* CRegistryKeyNode::FindValue(std::wstring_view valueName) const
{
    auto& list = const_cast<std::vector<CRegistryValue>&>(values);
    auto it = LowerBoundByName(list, valueName, ValueName);
    if (it != list.end() && CompareRegistryNames(it->name, valueName) == 0)
        return &*it;
    return nullptr;
}

// Replaces a value whose name matches in any case, or inserts the value in sorted position.
void CRegistryKeyNode::SetValue(CRegistryValue value)
{
    auto it = LowerBoundByName(values, value.name, ValueName);
    if (it != values.end() && CompareRegistryNames(it->name, value.name) == 0) {
        value.name = it->name; // the first spelling of a name stays
        *it = std::move(value);
        return;
    }
    values.insert(it, std::move(value));
}

bool CRegistryKeyNode::RemoveValue(std::wstring_view valueName)
{
    auto it = LowerBoundByName(values, valueName, ValueName);
    if (it == values.end() || CompareRegistryNames(it->name, valueName) != 0)
        return false;
    values.erase(it);
    return true;
}

// Each part is matched case-insensitively; an empty path gives the root itself.
CRegistryKeyNode* CRegistryTree::Find(RegistryRoot root, std::vector<std::wstring> const& path)
{
    CRegistryKeyNode* node = &Root(root);
    for (auto const& part : path) {
        node = node->FindChild(part);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

// `made` is overwritten at each step, so `*created` reports only whether the last key was new. An
// empty path returns the root and reports false.
CRegistryKeyNode& CRegistryTree::Create(RegistryRoot root, std::vector<std::wstring> const& path, bool* created)
{
    CRegistryKeyNode* node = &Root(root);
    bool made = false;
    for (auto const& part : path) {
        CRegistryKeyNode* child = node->FindChild(part);
        made = child == nullptr;
        node = made ? &node->AddChild(part) : child;
    }
    if (created != nullptr)
        *created = made;
    return *node;
}

namespace {

// ---- Reading ------------------------------------------------------------

class CTextParser {
public:
    // Only a view is kept, so the text must outlive Parse.
    explicit CTextParser(std::wstring_view text) : m_text(text) {}

    // Leading blank lines are skipped, and the next line must equal the header exactly. After
    // that, each line is one of three kinds: a blank or ';' comment, a "[...]" section that
    // becomes the current key, or a value of the current key. A value before any section, or any
    // line that fails, makes the whole result nullopt.
    std::optional<CRegistryTree> Parse()
    {
        std::vector<std::wstring> lines = SplitLines();
        std::size_t index = 0;
        while (index < lines.size() && lines[index].empty())
            ++index;
        if (index == lines.size() || lines[index] != kHeader)
            return std::nullopt;
        ++index;
        CRegistryKeyNode* current = nullptr;
        for (; index < lines.size(); ++index) {
            std::wstring line = lines[index];
            if (line.empty() || line.front() == L';')
                continue;
            if (line.front() == L'[') {
                current = ParseSection(line);
                if (current == nullptr)
                    return std::nullopt;
                continue;
            }
            // A hex list continues on the following lines after a backslash.
            while (!line.empty() && line.back() == L'\\' && index + 1 < lines.size()) {
                line.pop_back();
                std::wstring_view next = lines[++index];
                while (!next.empty() && (next.front() == L' ' || next.front() == L'\t'))
                    next.remove_prefix(1);
                line += next;
            }
            if (current == nullptr || !ParseValue(line, *current))
                return std::nullopt;
        }
        // Keys with no values are kept too, since ParseSection creates every key it names.
        return std::move(m_tree);
    }

private:
    // Splits at LF and drops one CR before it, so CRLF and LF files read alike. The `<=` bound
    // yields a final empty line after a trailing newline, which Parse skips as blank.
    std::vector<std::wstring> SplitLines() const
    {
        std::vector<std::wstring> lines;
        std::size_t start = 0;
        while (start <= m_text.size()) {
            std::size_t end = m_text.find(L'\n', start);
            if (end == std::wstring_view::npos)
                end = m_text.size();
            std::wstring_view line = m_text.substr(start, end - start);
            if (!line.empty() && line.back() == L'\r')
                line.remove_suffix(1);
            lines.emplace_back(line);
            start = end + 1;
        }
        return lines;
    }

    // Takes the text between the brackets as a root name, optionally followed by
    // backslash-separated key names. The whole file is refused by an unknown root, an empty key
    // name (doubled or trailing backslash), a name longer than kMaxRegistryKeyNameLength, or more
    // than kMaxKeyDepth names. Missing keys are created, so the section exists even without
    // values.
    CRegistryKeyNode* ParseSection(std::wstring_view line)
    {
        // "[]" is refused here; "[X]" is the shortest line that reaches the root check.
        if (line.size() < 3 || line.back() != L']')
            return nullptr;
        std::wstring_view path = line.substr(1, line.size() - 2);
        // Without a backslash, `slash` is npos, so the whole path is the root name and `parts`
        // stays empty, which selects the root itself.
        std::size_t const slash = path.find(L'\\');
        std::wstring_view const rootName = path.substr(0, slash);
        std::optional<RegistryRoot> root;
        for (std::size_t i = 0; i < kRegistryRootCount; ++i) {
            if (CompareRegistryNames(rootName, kRootNames[i]) == 0)
                root = static_cast<RegistryRoot>(i);
        }
        if (!root)
            return nullptr;
        std::vector<std::wstring> parts;
        if (slash != std::wstring_view::npos) {
            std::wstring_view rest = path.substr(slash + 1);
            while (true) {
                std::size_t const next = rest.find(L'\\');
                std::wstring_view const part = rest.substr(0, next);
                if (part.empty() || part.size() > kMaxRegistryKeyNameLength || parts.size() >= kMaxKeyDepth)
                    return nullptr;
                parts.emplace_back(part);
                if (next == std::wstring_view::npos)
                    break;
                rest.remove_prefix(next + 1);
            }
        }
        return &m_tree.Create(*root, parts);
    }

    // Reads a quoted string at `text[i]`; `i` ends after the closing quote.
    static std::optional<std::wstring> ParseQuoted(std::wstring_view text, std::size_t& i)
    {
        if (i >= text.size() || text[i] != L'"')
            return std::nullopt;
        std::wstring out;
        for (++i; i < text.size(); ++i) {
            wchar_t const c = text[i];
            if (c == L'"') {
                ++i;
                return out;
            }
            if (c == L'\\') {
                if (i + 1 >= text.size() || (text[i + 1] != L'\\' && text[i + 1] != L'"'))
                    return std::nullopt;
                out += text[++i];
                continue;
            }
            out += c;
        }
        // No closing quote was found.
        return std::nullopt;
    }

    // Returns -1 for a non-hex character; both letter cases are accepted.
    static int HexDigit(wchar_t c)
    {
        if (c >= L'0' && c <= L'9')
            return c - L'0';
        if (c >= L'a' && c <= L'f')
            return c - L'a' + 10;
        if (c >= L'A' && c <= L'F')
            return c - L'A' + 10;
        return -1;
    }

    // Reads comma-separated two-digit bytes with blanks allowed around them; an empty or all-blank
    // list gives zero bytes. "01 ,ff" gives {0x01, 0xff}, while "01,2", "012" and a trailing comma
    // fail.
    static std::optional<std::vector<BYTE>> ParseHexList(std::wstring_view text)
    {
        std::vector<BYTE> bytes;
        std::size_t i = 0;
        auto skipBlanks = [&] {
            while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
                ++i;
        };
        skipBlanks();
        if (i == text.size())
            return bytes;
        while (true) {
            skipBlanks();
            if (i + 2 > text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0)
                return std::nullopt;
            bytes.push_back(static_cast<BYTE>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
            i += 2;
            skipBlanks();
            if (i == text.size())
                return bytes;
            if (text[i] != L',')
                return std::nullopt;
            ++i;
        }
    }

    // The name is '@' for the default value or a non-empty quoted name, and '=' must follow at
    // once. There are three data forms. A quoted string becomes REG_SZ with one terminator added.
    // "dword:" takes one to eight hex digits, stored little-endian in four bytes. "hex" takes an
    // optional "(type)" and a byte list. A repeated name overwrites the earlier value through
    // SetValue.
    static bool ParseValue(std::wstring_view line, CRegistryKeyNode& key)
    {
        CRegistryValue value;
        std::size_t i = 0;
        if (line.front() == L'@') {
            i = 1;
        } else {
            auto name = ParseQuoted(line, i);
            if (!name || name->empty() || name->size() > kMaxRegistryValueNameLength)
                return false;
            value.name = std::move(*name);
        }
        if (i >= line.size() || line[i] != L'=')
            return false;
        std::wstring_view data = line.substr(i + 1);
        if (!data.empty() && data.front() == L'"') {
            std::size_t j = 0;
            auto text = ParseQuoted(data, j);
            // Anything after the closing quote is refused.
            if (!text || j != data.size())
                return false;
            value.type = REG_SZ;
            value.text = std::move(*text);
            // This adds the single terminator that CanWriteAsQuotedString requires, so the value
            // writes back in quoted form.
            value.text += L'\0';
        } else if (data.starts_with(L"dword:")) {
            std::wstring_view digits = data.substr(6);
            if (digits.empty() || digits.size() > 8)
                return false;
            DWORD number = 0;
            for (wchar_t c : digits) {
                if (HexDigit(c) < 0)
                    return false;
                // At most eight digits, so the value cannot overflow: "dword:0000000b" gives 11,
                // stored as bytes 0b,00,00,00.
                number = number * 16 + static_cast<DWORD>(HexDigit(c));
            }
            value.type = REG_DWORD;
            for (int k = 0; k < 4; ++k)
                value.bytes.push_back(static_cast<BYTE>(number >> (8 * k)));
        } else if (data.starts_with(L"hex")) {
            std::size_t colon = data.find(L':');
            if (colon == std::wstring_view::npos)
                return false;
            // The text between "hex" and ':'; empty means REG_BINARY.
            std::wstring_view const typeText = data.substr(3, colon - 3);
            value.type = REG_BINARY;
            if (!typeText.empty()) {
                // Takes one to eight hex digits in parentheses: "(7)" gives 7, and "(12345678)" is
                // the longest accepted, at size 10.
                if (typeText.size() < 3 || typeText.front() != L'(' || typeText.back() != L')' || typeText.size() > 10)
                    return false;
                DWORD type = 0;
                for (wchar_t c : typeText.substr(1, typeText.size() - 2)) {
                    if (HexDigit(c) < 0)
                        return false;
                    type = type * 16 + static_cast<DWORD>(HexDigit(c));
                }
                value.type = type;
            }
            auto bytes = ParseHexList(data.substr(colon + 1));
            if (!bytes)
                return false;
            // Hex text types must hold whole UTF-16LE units; the decoded text keeps whatever
            // terminators the bytes held.
            if (CRegistryValue::IsTextType(value.type)) {
                if (bytes->size() % 2 != 0)
                    return false;
                value.text = DecodeUtf16Le(bytes->data(), bytes->size());
            } else {
                value.bytes = std::move(*bytes);
            }
        } else {
            return false;
        }
        key.SetValue(std::move(value));
        return true;
    }

    std::wstring_view m_text;
    CRegistryTree m_tree;
};

// ---- Writing ------------------------------------------------------------

void AppendQuoted(std::string& out, std::wstring_view text)
{
    out += '"';
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'"')
            out += '\\';
        // Each unit is encoded alone with replacement. Value names get no check like
        // CanWriteAsQuotedString.
        out += EncodeUtf8Replacing(std::wstring_view(&c, 1));
    }
    out += '"';
}

// The quoted form is used only for REG_SZ text with exactly one terminator, at its end. "ab" plus
// a terminator is quoted, while "ab" alone or "ab" with two terminators goes out as hex(1).
bool CanWriteAsQuotedString(CRegistryValue const& value)
{
    if (value.type != REG_SZ || value.text.empty() || value.text.back() != L'\0')
        return false;
    std::wstring_view const body(value.text.data(), value.text.size() - 1);
    for (wchar_t c : body) {
        // A second terminator inside the body also fails here, because 0 is below 0x20.
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    // When EncodeUtf8Lossless gives no result, the value is written as hex(1) instead.
    return EncodeUtf8Lossless(body).has_value();
}

// Writes lower-case digits with a comma between bytes. The break comes after the comma, so joining
// lines on read removes only the backslash and the leading blanks.
void AppendHex(std::string& out, std::vector<BYTE> const& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            out += ',';
            if (i % kHexBytesPerLine == 0)
                out += "\\\n  ";
        }
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
}

// Writes the name and '=', then the first form that fits: a quoted string, "dword:" for a
// REG_DWORD of exactly four bytes, otherwise hex. A REG_DWORD of any other length goes out as
// hex(4).
void AppendValue(std::string& out, CRegistryValue const& value)
{
    if (value.name.empty())
        out += '@';
    else
        AppendQuoted(out, value.name);
    out += '=';
    if (CanWriteAsQuotedString(value)) {
        // The terminator is left out; the parser adds it back.
        std::wstring_view const body(value.text.data(), value.text.size() - 1);
        out += '"';
        for (wchar_t c : body) {
            if (c == L'\\' || c == L'"')
                out += '\\';
            out += *EncodeUtf8Lossless(std::wstring_view(&c, 1));
        }
        out += '"';
    } else if (value.type == REG_DWORD && value.bytes.size() == 4) {
        char buffer[16];
        // Reads the bytes little-endian, as the parser stores them: bytes 0b,00,00,00 print as
        // "dword:0000000b".
        DWORD const number = value.bytes[0] | (value.bytes[1] << 8) | (value.bytes[2] << 16)
                             | (static_cast<DWORD>(value.bytes[3]) << 24);
        std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
        out += buffer;
    } else {
        // Text types are written as their UTF-16LE units, terminators included, which ParseValue
        // decodes back into `text`.
        if (value.type == REG_BINARY) {
            out += "hex:";
        } else {
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
            out += buffer;
        }
        AppendHex(out, CRegistryValue::IsTextType(value.type) ? EncodeUtf16Le(value.text) : value.bytes);
    }
    out += '\n';
}

// A root gets a section only when it holds values; every other key gets one even when empty, so
// empty keys are read back. Children follow their parent in sorted order, with paths joined by
// backslashes.
void AppendKey(std::string& out, std::wstring const& path, CRegistryKeyNode const& node, bool isRoot)
{
    if (!isRoot || !node.values.empty()) {
        out += '[';
        out += EncodeUtf8Replacing(path);
        out += "]\n";
        for (auto const& value : node.values)
            AppendValue(out, value);
        out += '\n';
    }
    for (auto const& child : node.children)
        AppendKey(out, path + L'\\' + child->name, *child, false);
}

} // namespace

// The size is checked on the raw bytes before decoding. A leading FF FE selects UTF-16LE, which
// needs an even length, and the mark is dropped. Otherwise an optional UTF-8 signature is dropped
// and the rest is decoded as UTF-8.
std::optional<CRegistryTree> ParseRegistryText(std::string_view bytes)
{
    if (bytes.size() > kMaxRegistryTextBytes)
        return std::nullopt;
    std::wstring text;
    if (bytes.size() >= 2 && static_cast<BYTE>(bytes[0]) == 0xFF && static_cast<BYTE>(bytes[1]) == 0xFE) {
        if (bytes.size() % 2 != 0)
            return std::nullopt;
        text = DecodeUtf16Le(reinterpret_cast<BYTE const*>(bytes.data()) + 2, bytes.size() - 2);
    } else {
        if (bytes.starts_with("\xEF\xBB\xBF"))
            bytes.remove_prefix(3);
        text = DecodeUtf8Lossless(bytes);
    }
    return CTextParser(text).Parse();
}

// Writes the header and a blank line, then each root's keys in kRootNames order.
std::string FormatRegistryText(CRegistryTree const& tree)
{
    std::string out;
    out += EncodeUtf8Replacing(kHeader);
    out += "\n\n";
    for (std::size_t i = 0; i < kRegistryRootCount; ++i)
        AppendKey(out, std::wstring(kRootNames[i]), tree.roots[i], true);
    return out;
}
