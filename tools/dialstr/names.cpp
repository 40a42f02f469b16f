/*
 * Turns the names people type for line types and modes into the library's values, and line types
 * back into names, from two constant tables. The lookups by name scan a table from the top,
 * ignoring ASCII case, and write their result just on a match. The lookups by number index the
 * line table directly, so its leading rows must stay in the order of the line type values.
 */
#include "names.h"

#include "contract/ascii.h"

namespace dialstr_tool {

using namespace tev::dialstr;
using tev::contract::EqualIgnoringAsciiCase;

namespace {

struct LineName {
  const char* name;
  const char* library_name;  // null where the row only adds a name
  LibfaxLineType line;
};
// One row per line type first, in order; then the names of the enable-line
// output where they differ, so that what the tool prints can be given back.
constexpr LineName kLineNames[] = {
    {"g3", "LIBFAX_LINE_G3", LIBFAX_LINE_G3},
    {"ext", "LIBFAX_LINE_EXT", LIBFAX_LINE_EXT},
    {"g3_1", "LIBFAX_LINE_G3_1", LIBFAX_LINE_G3_1},
    {"g3_1_ext", "LIBFAX_LINE_G3_1_EXT", LIBFAX_LINE_G3_1_EXT},
    {"g3_2", "LIBFAX_LINE_G3_2", LIBFAX_LINE_G3_2},
    {"g3_2_ext", "LIBFAX_LINE_G3_2_EXT", LIBFAX_LINE_G3_2_EXT},
    {"g3_3", "LIBFAX_LINE_G3_3", LIBFAX_LINE_G3_3},
    {"g3_3_ext", "LIBFAX_LINE_G3_3_EXT", LIBFAX_LINE_G3_3_EXT},
    {"g3_auto", "LIBFAX_LINE_G3_AUTO", LIBFAX_LINE_G3_AUTO},
    {"ext_auto", "LIBFAX_LINE_EXT_AUTO", LIBFAX_LINE_EXT_AUTO},
    {"ig3", "LIBFAX_LINE_IG3", LIBFAX_LINE_IG3},
    {"ig3_ext", "LIBFAX_LINE_IG3_EXT", LIBFAX_LINE_IG3_EXT},
    {"g4", "LIBFAX_LINE_G4", LIBFAX_LINE_G4},
    {"sip", "LIBFAX_LINE_SIP", LIBFAX_LINE_SIP},
    {"h323", "LIBFAX_LINE_H323", LIBFAX_LINE_H323},
    {"g3_ext", nullptr, LIBFAX_LINE_EXT},
    {"g3_emp", nullptr, LIBFAX_LINE_G3_AUTO},
    {"g3_emp_ext", nullptr, LIBFAX_LINE_EXT_AUTO},
};
// Guards the indexing below: the last line type must sit at its own index, and the row after it
// must be one that merely adds a name.
static_assert(kLineNames[kLastLineType].line == kLastLineType && kLineNames[kLastLineType + 1].library_name == nullptr);

struct ModeName {
  const char* name;
  const char* library_name;
  LibfaxMode mode;
};
constexpr ModeName kModeNames[] = {
    {"parse", "FAX_PARSE_STR", FAX_PARSE_STR},
    {"build", "FAX_BUILD_STR", FAX_BUILD_STR},
    {"check", "FAX_CHK_DIAL_STR", FAX_CHK_DIAL_STR},
    {"checkcode", "FAX_CHK_FAX_CODE", FAX_CHK_FAX_CODE},
};


}  // namespace

bool LineTypeByName(std::string_view name, LibfaxLineType* line) {
  constexpr std::string_view kPrefix = "libfax_line_";
  // With the prefix gone, "LIBFAX_LINE_G3_AUTO" is left as "G3_AUTO" and matches the row
  // "g3_auto", so library_name is not compared here. A bare prefix is not stripped and matches
  // nothing.
  if (name.size() > kPrefix.size() && EqualIgnoringAsciiCase(name.substr(0, kPrefix.size()), kPrefix)) {
    name.remove_prefix(kPrefix.size());
  }
  for (const LineName& n : kLineNames) {
    if (EqualIgnoringAsciiCase(name, n.name)) {
      *line = n.line;
      return true;
    }
  }
  return false;
}

const char* LineTypeName(LibfaxLineType line) { return line <= kLastLineType ? kLineNames[line].name : ""; }
const char* LibraryLineTypeName(LibfaxLineType line) {
  // Rows up to kLastLineType have a library name, so null is not returned; a number past them
  // gives "".
  return line <= kLastLineType ? kLineNames[line].library_name : "";
}

bool ModeByName(std::string_view name, LibfaxMode* mode) {
  for (const ModeName& m : kModeNames) {
    // Modes are compared whole, with no prefix taken off: "PARSE_STR" matches neither name.
    if (EqualIgnoringAsciiCase(name, m.name) || EqualIgnoringAsciiCase(name, m.library_name)) {
      *mode = m.mode;
      return true;
    }
  }
  return false;
}

}  // namespace dialstr_tool
