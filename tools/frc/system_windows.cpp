/*
 * Supplies the program's arguments as UTF-8, untranslated standard streams, a terminal test and a
 * path test on Windows.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <cstdio>

#include "frc/system.h"
#include "frc/wide_names.h"

namespace frc::tool {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // If the split fails or disagrees with the runtime's count, argv is used as it is, so the
    // result has argc strings either way.
    if (!wide || count != argc) {
        if (wide) LocalFree(wide);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(utf8_from_wide(wide[i]));
    // The array and its strings are one block, released by one call once all are copied.
    LocalFree(wide);
    return arguments;
}

void prepare_standard_streams() {
    // In text mode the runtime would write each LF as CR LF and so damage binary data.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool standard_error_is_terminal() {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // This call fails for a file or pipe, so a redirected stream is no terminal.
    if (!GetConsoleMode(handle, &mode)) return false;
    // Consoles before Windows 10 do not know the sequence; they get no progress line.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

PathKind path_kind(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide_from_utf8(path).c_str());
    // Any failure counts as missing, a denied lookup included.
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::folder : PathKind::file;
}

}  // namespace frc::tool
