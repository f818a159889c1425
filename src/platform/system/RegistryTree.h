// The registry's in-memory model: a tree of keys per root, each with named
// values, and its text form (the registry export format).
#pragma once

#include "platform/base/Types.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Roots of the store, in the order they are written.
enum class RegistryRoot { ClassesRoot, CurrentUser };
constexpr std::size_t kRegistryRootCount = 2;

struct CRegistryValue {
    std::wstring name; // empty: the default value
    DWORD type { 0 };
    // String types keep their characters (terminators included, as stored);
    // every other type keeps raw bytes.
    std::wstring text;
    std::vector<BYTE> bytes;

    static bool IsTextType(DWORD type);
    // The size the platform reports: two bytes per character for texts.
    DWORD DataSize() const;
};

struct CRegistryKeyNode {
    std::wstring name;
    std::vector<std::unique_ptr<CRegistryKeyNode>> children; // sorted by folded name
    std::vector<CRegistryValue> values;                       // sorted by folded name

    CRegistryKeyNode* FindChild(std::wstring_view childName) const;
    CRegistryKeyNode& AddChild(std::wstring_view childName);
    bool RemoveChild(std::wstring_view childName);
    CRegistryValue const* FindValue(std::wstring_view valueName) const;
    void SetValue(CRegistryValue value);
    bool RemoveValue(std::wstring_view valueName);
};

struct CRegistryTree {
    CRegistryKeyNode roots[kRegistryRootCount];

    CRegistryKeyNode& Root(RegistryRoot root) { return roots[static_cast<std::size_t>(root)]; }
    // The node at `path` below a root, or null.
    CRegistryKeyNode* Find(RegistryRoot root, std::vector<std::wstring> const& path);
    // Creates missing keys on the way; returns whether the last one was new.
    CRegistryKeyNode& Create(RegistryRoot root, std::vector<std::wstring> const& path, bool* created = nullptr);
};

// Case-insensitive comparison of registry names.
int CompareRegistryNames(std::wstring_view a, std::wstring_view b);

// Parses the export text (UTF-8 with or without signature, or UTF-16LE with
// its byte-order mark); std::nullopt when the text is damaged.
std::optional<CRegistryTree> ParseRegistryText(std::string_view bytes);
// The export text of a tree (UTF-8, LF line ends).
std::string FormatRegistryText(CRegistryTree const& tree);
