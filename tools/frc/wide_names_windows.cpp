/*
 * Converts names between UTF-8 and wide strings in two passes, one to measure and one to fill.
 */
#include <windows.h>

#include "frc/wide_names.h"

namespace frc::tool {

std::string utf8_from_wide(const wchar_t* wide) {
    // The length -1 includes the terminating null in the size: "ab" measures 3, and pop_back
    // leaves 2.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.pop_back();  // the terminating null
    return text;
}

std::wstring wide_from_utf8(const std::string& text) {
    // The flag makes malformed UTF-8 measure 0 instead of being replaced by substitute characters.
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, wide.data(), size);
    wide.pop_back();
    return wide;
}

}  // namespace frc::tool
