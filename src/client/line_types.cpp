/*
 * Translates between the numbers of job line types and the names people write for them. kRows is
 * the one table behind both directions: JobLineTypeName and its two wrappers read it by number,
 * ParseLineType searches it by name. Where a row has no name of its own, the dial-string library
 * supplies it through the line the type maps to.
 */
#include "client/line_types.h"

#include <iterator>

namespace tev::client {
namespace {

using dialstr::NamesMatch;

// The job line types that take no dial string, by name, and the header's
// name of every line type where it differs from the one people see.
struct Row {
  int32_t type;
  const char* name;  // null: the dial-string library's name of its line
  const char* header_name;
};
constexpr Row kRows[] = {
    {TEV_LINE_G3, nullptr, "G3"},           {TEV_LINE_G4, nullptr, "G4"},
    {TEV_LINE_G3_2, nullptr, "G3_2"},       {TEV_LINE_G3_3, nullptr, "G3_3"},
    {TEV_LINE_EXT_AUTO, nullptr, "EXT_AUTO"}, {TEV_LINE_G3_AUTO, nullptr, "G3_AUTO"},
    {TEV_LINE_IG3, nullptr, "IG3"},         {TEV_LINE_EXT, nullptr, "EXT"},
    {TEV_LINE_MAIL, "mail", "MAIL"},        {TEV_LINE_IPFAX_SIP, nullptr, "IPFAX_SIP"},
    {TEV_LINE_IPFAX_H323, nullptr, "IPFAX_H323"}, {TEV_LINE_MACHINE, "machine", "MACHINE"},
    {TEV_LINE_MACHINE_MAIL, "machine_mail", "MACHINE_MAIL"}, {TEV_LINE_MACHINE_3, "machine_3", "MACHINE_3"},
    {TEV_LINE_MAIL_2, "mail_2", "MAIL_2"},
};
// Names that earlier releases of tevfax printed, still taken.
struct Alias {
  const char* name;
  int32_t type;
};
constexpr Alias kAliases[] = {
    {"machine13", TEV_LINE_MACHINE}, {"machine14", TEV_LINE_MACHINE_MAIL},
    {"machine15", TEV_LINE_MACHINE_3}, {"mail16", TEV_LINE_MAIL_2},
};

// Null for a number without a row.
const Row* RowOf(int32_t type) {
  for (const Row& r : kRows)
    if (r.type == type) return &r;
  return nullptr;
}

LineChoice ChoiceOf(int32_t type) { return {type, dialstr::MapDestinationLineType(type)}; }

std::optional<int32_t> JobNumber(std::string_view text) {
  // Two digits at most, so v cannot overflow; "07" is 7, but "007" is no number here.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < kFirstJobLineType || v > kLastJobLineType) return std::nullopt;
  return v;
}

}  // namespace

const char* JobLineTypeName(int32_t type) {
  const Row* r = RowOf(type);
  // An empty string, not null, so that callers can compare or append the result untested.
  if (!r) return "";
  return r->name ? r->name : dialstr::LineName(dialstr::MapDestinationLineType(type));
}

std::string JobLineTypeNames() {
  std::string out;
  for (const Row& r : kRows) out += (out.empty() ? "" : " ") + std::string(JobLineTypeName(r.type));
  return out;
}

std::string JobLineTypeLabel(int32_t type) {
  const char* name = JobLineTypeName(type);
  if (!*name) return "line type " + std::to_string(type) + " (none)";
  return std::string(name) + " (line type " + std::to_string(type) + ")";
}

std::optional<LineChoice> ParseLineType(std::string_view text) {
  if (auto n = JobNumber(text)) return ChoiceOf(*n);
  constexpr std::string_view kPrefix = "tev_line_";
  std::string_view bare = text;
  // The prefix goes only when something follows it: "TEV_LINE_G3_AUTO" leaves "G3_AUTO" for
  // header_name, while a bare "tev_line_" stays whole.
  if (bare.size() > kPrefix.size() && NamesMatch(bare.substr(0, kPrefix.size()), kPrefix))
    bare.remove_prefix(kPrefix.size());
  for (const Row& r : kRows) {
    if (NamesMatch(text, JobLineTypeName(r.type)) || NamesMatch(bare, r.header_name)) return ChoiceOf(r.type);
  }
  for (const Alias& a : kAliases)
    if (NamesMatch(text, a.name)) return ChoiceOf(a.type);
  // Asked last, so a name that a job line type shares with a library line means the job line type.
  const std::optional<dialstr::LibfaxLineType> line = dialstr::LineByName(text);
  if (!line) return std::nullopt;
  // The job line type whose dial strings go on that line, if one does.
  for (const Row& r : kRows) {
    if (dialstr::DestinationCarriesDialString(r.type) && dialstr::MapDestinationLineType(r.type) == *line)
      return ChoiceOf(r.type);
  }
  return LineChoice{0, *line};
}

}  // namespace tev::client
