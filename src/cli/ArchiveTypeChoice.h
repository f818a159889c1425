// Archive types as users of kelbra-cli write them: the type a new archive's
// name stands for when no -t is given, and the names of packed tars
// ("tgz", "tar.bz2", "txz", ...) that the engine knows as its gzip, bzip2, xz or zstd format
// with a tar inside.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct CArchiveTypeChoice {
    std::string type; // the engine's format name for -t
    // The name ending that makes the engine pack a tar inside ("tgz"), or
    // empty for a plain type.
    std::string packedTarExtension;
};

// The type the archive name ends in: .zip, .7z, .tar, .tar.gz/.tgz,
// .tar.bz2/.tbz2/.tbz, .tar.xz/.txz, .tar.zst/.tzst, .gz, .bz2, .xz, .zst, and
// the read-only .iso, .cpio, .ar, .deb
// (any letter case); nothing for other names.
std::optional<CArchiveTypeChoice> TypeFromArchiveName(std::string_view name);

// A -t value: the names of packed tars become their outer format; other
// values pass unchanged.
CArchiveTypeChoice TypeFromSwitchValue(std::string_view value);

// The archive name for a packed tar type: kept when it already ends in a name
// the engine packs a tar for (.tgz, .tar.gz, ...), else given the ending.
std::string PackedTarArchiveName(std::string const& name, CArchiveTypeChoice const& type);
