#pragma once

#include <string>
#include <vector>

namespace frc::tool {

// The few places where frc depends on its operating system. system_posix.cpp implements them
// for Linux and other POSIX systems, system_windows.cpp for Windows; everything else of the
// program is the same code on both.

// The program's arguments in UTF-8. Windows hands a program its arguments in the ANSI code page,
// which cannot spell every file name, so there they are read again from the wide command line.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Readies the standard streams for the tool: on Windows they carry bytes as they are, with no
// newline translation; on POSIX systems a closed output pipe becomes a write error with its own
// message instead of ending the program by a signal.
void prepare_standard_streams();

// True when standard error is a terminal that can show the progress line, a line redrawn in
// place with a carriage return and the erase-to-end-of-line sequence (which a Windows console is
// asked to understand here).
bool standard_error_is_terminal();

// What `path` names.
enum class PathKind { missing, folder, file };
PathKind path_kind(const std::string& path);

}  // namespace frc::tool
