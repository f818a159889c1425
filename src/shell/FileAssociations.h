// File associations: Kelbra as the opener of archive files. In the classes
// root of the registry, Zip is registered at every start (after asking when
// another program owns it) and twelve further types are registered or
// released through the association dialog, whose text is remembered in
// General.strAssc. On the desktop, the types the dialog's text names
// (.ZIP included) make Kelbra the default application, and releasing them
// gives them back (DesktopAssociation.h).
#pragma once

#include "core/StringBase.h"
#include "platform/gui/WinDefs.h"

#include <span>

struct CArchiveTypeRow {
    const wchar_t* extension; // also the text looked for in the dialog's text
    const wchar_t* typeKey;
    const wchar_t* description;
};

// The association dialog's twelve types, in their fixed order.
std::span<const CArchiveTypeRow> ArchiveTypeTable();

// The running program's file in quotation marks, and the open command made of
// it and " \"%1\"".
CWideString QuotedProgramPath();
CWideString OpenCommandText();

enum class Association { Released, Associated };

// Writes one type's keys under the classes root: a released type keeps its
// extension and type keys but gets an empty command and icon.
void RegisterArchiveType(CWideString const& extension, CWideString const& typeKey, CWideString const& description,
                         Association state);

// Who owns ".zip" in the classes root: nobody (no key or an empty value, or no
// readable command), Kelbra (the command starts with our quoted path), or
// another program.
enum class ZipOwner { Nobody, Kelbra, Other };
ZipOwner FindZipOwner();
// Writes the Zip keys (".zip", "zipfile", its shell keys, commands and icon).
void RegisterZipAssociation();

// At start-up: registers Zip without asking when nobody or Kelbra owns it,
// and after the user answers Yes (string 50063) when another program does.
void CheckZipAssociation(HWND mainWindow);

// The association dialog's OK with an upper-case text that differs from the
// stored one: registers or releases every type of the table (a type is
// associated when the text contains its extension, so ".Z" is also found in
// ".ZIP") and sets the desktop defaults of the types the text names as whole
// extensions.
void ApplyAssociationText(CWideString const& upperText);
