// The help text of kelbra-cli.
#include "cli/CliRun.h"

// A raw string literal, so the quotes in the examples and the double quote in the rule appear as
// written. The listed exit codes must stay equal to the ExitCode values (0, 1, 2, 7, 8, 255), and
// the rule on double quotes matches the refusal in AssembleCommandString.
const char* const kUsageText = R"(Usage: kelbra-cli <command> [<switches>...] <archive> [<file names>...]

Commands:
  a  add files to an archive (creating it)   t  test archives
  u  update an archive with newer files      e  extract, every item into one folder
  d  delete items from an archive            x  extract with full paths
  l  list archives

Switches:
  -t<type>        archive type for a, u, d: Zip, 7z, Tar, GZip, BZip2, Xz, Zstd,
                  and the packed tars tgz (tar.gz), tbz2 (tar.bz2, tbz), txz
                  (tar.xz) and tzst (tar.zst); without -t a new archive's name
                  chooses: .zip .7z .tar .tar.gz .tgz .tar.bz2 .tbz2 .tbz .tar.xz
                  .txz .tar.zst .tzst .gz .bz2 .xz .zst, any other name makes a
                  zip; .iso .cpio .ar .deb are read (l, t, e, x) but never written
  -o<folder>      output folder (e, x); '*' stands for the archive's name
  -p[<password>]  password; -p alone asks for it on the terminal
  -m<name>=<value> method property, e.g. -mx=9, -mm=BZip2, -mem=AES256, -mmt=2
  -r, -r-, -r0    recurse into folders: always, never, for wildcard names only
  -i[r]!<name>, -x[r]!<name>  include, exclude names (wildcards allowed;
                  r: also in every folder below)
  -ai!<archive>, -ax!<archive>, -an   choose archives by name (t, e, x, l)
  -ao<a|s|u|t>    existing files: overwrite all, skip, rename new, rename existing
  -y              yes to every question (overwrite when no -ao is given)
  -u<states><action>... update actions, e.g. -up0q0r2x1y2z1w2 (sync), -u- keeps
                  the archive itself unchanged and writes only -u...!<other archive>
  -v<size>[b|k|m|g] write volumes of that size (archive.zip.001, .002, ...)
  -w[<folder>]    folder for the temporary archive (default: the archive's folder)
  -sfx<module>    put a self-extracting module in front
  -slt            l: every property of every item, one per line
  -bd             no progress line
  --              the words after it are names, never switches

Paths are ordinary paths of this system ('/' separators, relative to the current
folder). An argument may not contain a double quote (").

Examples:
  kelbra-cli a -tzip backup.zip docs photos     make a zip of two folders
  kelbra-cli a backup.tar.gz -ttgz docs         make a gzip-packed tar
  kelbra-cli a backup.tbz2 docs                 the name chooses the type
  kelbra-cli a -mx=9 -mmt=2 backup.tar.xz docs  xz-packed tar, 2 threads
  kelbra-cli a -psecret private.7z docs         make an encrypted 7z
  kelbra-cli u backup.zip docs                  add new and changed files
  kelbra-cli d backup.zip docs/old.txt          delete one item
  kelbra-cli x -orestored -aos backup.zip       extract, skipping existing files
  kelbra-cli e backup.zip '-ir!*.txt'           extract every .txt file into .
  kelbra-cli t -psecret private.7z              test (-p alone asks for the password)
  kelbra-cli l -slt backup.zip                  list every property

Exit codes:
  0    success
  1    success with warnings (files that could not be read were left out)
  2    failure (an archive could not be opened, read or written; data errors;
       a question that could not be asked because there is no terminal)
  7    the command line is wrong
  8    out of memory
  255  interrupted (Ctrl+C, or "quit" at a question)
)";
