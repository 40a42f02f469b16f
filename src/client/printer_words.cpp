// The pure part of a printer's refusal in words: the reason an open left,
// and the names nearest to a typed one (what a person most likely meant).
#include <algorithm>
#include <numeric>

#include "client/printer_state.h"
#include "contract/ascii.h"
#include "tevapi_text.h"

namespace tev::client {
namespace {

// Characters to insert, drop or change to turn a into b, A-Z folded.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same = contract::LowerAscii(a[i - 1]) == contract::LowerAscii(b[j - 1]);
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> NearestFirst(std::string_view typed, std::vector<std::string> names) {
  std::vector<std::pair<size_t, std::string>> ranked;
  for (std::string& name : names) ranked.emplace_back(EditDistance(typed, name), std::move(name));
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> out;
  for (auto& [distance, name] : ranked) out.push_back(std::move(name));
  return out;
}

std::string OpenFailureWords(uint32_t reason) {
  const char* why = TevOpenFailureText(reason);
  return why ? why : "the library gave no reason (last error " + std::to_string(reason) + ")";
}

}  // namespace tev::client
