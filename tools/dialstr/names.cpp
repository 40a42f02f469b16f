/*
 * Turns a written name into the library's value, for modes through a table that holds the
 * command's and the library's name of each, for line types through LineByName, and leaves the
 * caller's variable untouched when no name fits.
 */
#include "names.h"

#include "dialstr/vocabulary.h"

namespace tevtools::dialstr {

using namespace tev::dialstr;

namespace {

struct ModeName {
  const char* name;
  const char* library_name;
  LibfaxMode mode;
};
// A mode needs a row here to be found by name.
constexpr ModeName kModeNames[] = {
    {"parse", "FAX_PARSE_STR", FAX_PARSE_STR},
    {"build", "FAX_BUILD_STR", FAX_BUILD_STR},
    {"check", "FAX_CHK_DIAL_STR", FAX_CHK_DIAL_STR},
    {"checkcode", "FAX_CHK_FAX_CODE", FAX_CHK_FAX_CODE},
};

}  // namespace

bool LineTypeByName(std::string_view name, LibfaxLineType* line) {
  const std::optional<LibfaxLineType> found = LineByName(name);
  if (found) *line = *found;
  return found.has_value();
}

bool ModeByName(std::string_view name, LibfaxMode* mode) {
  for (const ModeName& m : kModeNames) {
    if (NamesMatch(name, m.name) || NamesMatch(name, m.library_name)) {
      *mode = m.mode;
      return true;
    }
  }
  return false;
}

}  // namespace tevtools::dialstr
