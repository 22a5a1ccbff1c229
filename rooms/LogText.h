#pragma once
// Text that came from outside (room names, method names, nicknames) goes into
// the server's log through EscapeForLog: a client cannot break a line, forge
// one, or fill the log with one long name.
#include <cstddef>
#include <string>
#include <string_view>

namespace rooms {

// Printable text stays as it is (UTF-8 included). Control characters (C0, DEL,
// C1, the Unicode line and paragraph separators), invalid UTF-8, backslashes
// and quotes are written as escapes; past `maxBytes` the rest is cut and its
// size noted.
std::string EscapeForLog(std::string_view text, size_t maxBytes = 96);

// The first control character of `text` (as EscapeForLog names them) as a
// byte offset, or npos when there is none.
size_t FindControlCharacter(std::string_view text);

}  // namespace rooms
