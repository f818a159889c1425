// Quoting arguments and converting the path arguments.
#include "cli/CommandAssembly.h"

#include "cli/ArchiveTypeChoice.h"

#include "core/StringConvert.h"
#include "platform/system/DevicePath.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace {

CWideString FromHostPath(std::string_view hostPath)
{
    std::wstring const device = HostPathToDevicePath(hostPath);
    return CWideString(device.data(), static_cast<int>(device.size()));
}

CWideString FromText(std::string_view text)
{
    return NarrowToWide(CNarrowString(text.data(), static_cast<int>(text.size())), CP_UTF8);
}

// Length of the switch identifier at the start of `body` (the word after its
// '-') when that switch takes a path, else 0.
std::size_t PathSwitchLength(std::string_view body, bool& wildcardArgument)
{
    wildcardArgument = false;
    if (body.empty())
        return 0;
    char const first = static_cast<char>(std::toupper(static_cast<unsigned char>(body[0])));
    char const second = body.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(body[1]))) : 0;
    if (first == 'O' || first == 'W')
        return 1;
    if (first == 'I' || first == 'X') {
        wildcardArgument = true;
        return 1;
    }
    if (first == 'A' && (second == 'I' || second == 'X')) {
        wildcardArgument = true;
        return 2;
    }
    return 0;
}

// A switch word with its path value converted.
CWideString ConvertSwitchWord(std::string_view word)
{
    std::string_view const body = word.substr(1);
    bool wildcardArgument = false;
    std::size_t const length = PathSwitchLength(body, wildcardArgument);
    if (length == 0)
        return FromText(word);
    std::size_t valueStart = 1 + length;
    if (wildcardArgument) {
        // Optional recursion prefix (r, r0, r-), then the type: only '!' names a file.
        if (valueStart < word.size() && std::toupper(static_cast<unsigned char>(word[valueStart])) == 'R') {
            ++valueStart;
            if (valueStart < word.size() && (word[valueStart] == '0' || word[valueStart] == '-'))
                ++valueStart;
        }
        if (valueStart >= word.size() || word[valueStart] != '!')
            return FromText(word);
        ++valueStart;
    }
    return FromText(word.substr(0, valueStart)) + FromHostPath(word.substr(valueStart));
}

// The words of the command line, with the positions that the type choice
// looks at.
struct CWordRoles {
    int command { -1 };    // argv index of the command word
    int archive { -1 };    // argv index of the archive name
    int typeSwitch { -1 }; // argv index of -t<type>
};

CWordRoles FindWordRoles(int argc, char** argv)
{
    CWordRoles roles;
    bool switchesEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view const word = argv[i];
        if (!switchesEnded && word == "--") {
            switchesEnded = true;
        } else if (!switchesEnded && !word.empty() && word[0] == '-') {
            if (word.size() > 2 && (word[1] == 't' || word[1] == 'T'))
                roles.typeSwitch = i;
        } else if (roles.command < 0) {
            roles.command = i;
        } else if (roles.archive < 0) {
            roles.archive = i;
        }
    }
    return roles;
}

bool CreatesArchives(std::string_view command)
{
    return command.size() == 1 && (command[0] == 'a' || command[0] == 'A' || command[0] == 'u' || command[0] == 'U');
}

}

bool AssembleCommandString(int argc, char** argv, CWideString& commandString, std::string& error)
{
    commandString.Empty();
    std::vector<std::string> words(argv + 1, argv + argc);
    auto const argument = [&](int index) -> std::string& { return words[static_cast<std::size_t>(index - 1)]; };
    // The type: a packed tar's name after -t means the outer format (and an
    // archive name that packs a tar); without -t, a new archive's name says it.
    CWordRoles const roles = FindWordRoles(argc, argv);
    std::optional<CArchiveTypeChoice> type;
    if (roles.typeSwitch > 0) {
        type = TypeFromSwitchValue(std::string_view(argument(roles.typeSwitch)).substr(2));
        argument(roles.typeSwitch) = "-t" + type->type;
    } else if (roles.command > 0 && roles.archive > 0 && CreatesArchives(argument(roles.command))) {
        std::error_code ignored;
        if (!std::filesystem::exists(argument(roles.archive), ignored)) {
            type = TypeFromArchiveName(argument(roles.archive));
            if (type)
                words.insert(words.begin() + roles.command, "-t" + type->type);
        }
    }
    if (type && roles.archive > 0 && roles.command > 0 && CreatesArchives(argument(roles.command))) {
        int const archive = roles.typeSwitch > 0 ? roles.archive : roles.archive + 1;
        argument(archive) = PackedTarArchiveName(argument(archive), *type);
    }

    bool switchesEnded = false;
    int nonSwitchWords = 0;
    for (std::string const& text : words) {
        std::string_view const word = text;
        if (word.find('"') != std::string_view::npos) {
            error = "an argument cannot hold a double quote (\"): ";
            error += word;
            return false;
        }
        CWideString converted;
        if (!switchesEnded && word == "--") {
            switchesEnded = true;
            converted = L"--";
        } else if (!switchesEnded && !word.empty() && word[0] == '-') {
            converted = ConvertSwitchWord(word);
        } else {
            // The command word, then the archive (unless -an), then file names.
            ++nonSwitchWords;
            converted = nonSwitchWords == 1 ? FromText(word) : FromHostPath(word);
        }
        if (!commandString.IsEmpty())
            commandString += L' ';
        commandString += L'"';
        commandString += converted;
        commandString += L'"';
    }
    return true;
}
