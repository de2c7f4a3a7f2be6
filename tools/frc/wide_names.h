#pragma once

#include <string>

namespace frc::tool {

// Windows only: names between the tool's UTF-8 and the wide strings of Windows' own functions,
// which spell every file name (the ANSI code page of the narrow functions does not). A name that
// is not valid UTF-8 becomes an empty name, which no file has.
std::wstring wide_from_utf8(const std::string& text);
std::string utf8_from_wide(const wchar_t* text);

}  // namespace frc::tool
