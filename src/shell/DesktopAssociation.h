// Kelbra as the desktop's default application for archive types: the Linux
// side of the file associations. Associating a type runs "xdg-mime default
// kelbra.desktop TYPE", which writes the user's own mimeapps.list; what that
// list said for the type before is remembered in the registry, and releasing
// the type puts it back (or removes Kelbra's entry when there was none), so
// the desktop answers as it did before. A default that the user has since
// given to another program is left alone.
#pragma once

#include <span>
#include <string>
#include <string_view>

// The desktop file the install target puts into share/applications.
constexpr char kDesktopFileId[] = "kelbra.desktop";

// The MIME types of an archive extension as the association dialog lists them
// (".ZIP", ".GZ", ...; case does not matter); empty for an unknown extension.
std::span<const char* const> MimeTypesOfExtension(std::wstring_view extension);

enum class DesktopDefault { Kelbra, Previous };

// Makes Kelbra the default for each type, or gives each type back to what it
// had before Kelbra took it. Failures (no xdg-mime, an unwritable list) are
// ignored, as failed registry writes are.
void SetDesktopDefault(std::span<const char* const> mimeTypes, DesktopDefault state);

// The user's mimeapps.list ($XDG_CONFIG_HOME, else ~/.config).
std::string UserMimeAppsListPath();
