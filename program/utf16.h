// Windows only: text as the wide calls take it.
#pragma once

#include <string>

namespace program {

// UTF-8 as UTF-16, converted by Windows' own strict rules with no best-fit,
// so that look-alikes of the characters cmd.exe acts on (fullwidth & and the
// like) stay the characters they are. Empty when the bytes are not UTF-8.
std::wstring utf16(const std::string &text);

} // namespace program
