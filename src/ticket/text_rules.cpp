// Helpers of the setters' text rules: extensions.
#include "ticket/text_rules.h"

#include "contract/ascii.h"

namespace tev::ticket::text {

bool HasExtension(std::string_view path, std::string_view extension) {
  // Scanning bytes is enough even in a double-byte code page: '.' is never
  // the second byte of a character, and an extension without separators is
  // the same whichever way a second byte 0x5C ('\') is read.
  size_t name = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  if (size_t sep = path.find_last_of("\\/"); sep != std::string_view::npos && sep + 1 > name) name = sep + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < name) return false;
  return contract::EqualIgnoringAsciiCase(path.substr(dot), extension);
}

}  // namespace tev::ticket::text
