// A printer's refusal in the clients' words: the names a person most likely
// meant come first, and every reason an open leaves has its words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/printer_state.h"
#include "tevapi.h"

namespace {

using tev::client::NearestFirst;
using Names = std::vector<std::string>;

// Each input order differs from the expected one unless order is the point of the case, so handing
// the names back unsorted fails. "TEV Fax F11" is one edit away from F1, two from F3 and three
// from F8192, and the names come back in that order. "Fax B" and "Fax A" are equally far from
// "Fax" and stay as given, which a sort by name would break.
TEST(PrinterWords, TheNearestNamesComeFirst) {
  const struct {
    const char* shows;
    const char* typed;
    Names names, expected;
  } cases[] = {
      {"two letters swapped", "TEV Developmnet Fax", {"Office Fax", "TEV Development Fax"},
       {"TEV Development Fax", "Office Fax"}},
      {"case does not count", "office fax", {"TEV Fax F1", "Office Fax"}, {"Office Fax", "TEV Fax F1"}},
      {"a letter too many", "TEV Fax F11", {"TEV Fax F8192", "TEV Fax F3", "TEV Fax F1"},
       {"TEV Fax F1", "TEV Fax F3", "TEV Fax F8192"}},
      {"ties keep the spooler's order", "Fax", {"Fax B", "Fax A"}, {"Fax B", "Fax A"}},
      {"nothing typed", "", {"ab", "a"}, {"a", "ab"}},
      {"no names", "Office Fax", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestFirst(c.typed, c.names), c.expected) << c.shows;
}

TEST(PrinterWords, EveryOpenReasonHasWords) {
  // The codes are listed by hand, so a new open reason is covered only once it is added here.
  for (unsigned long reason : {TEV_OPEN_BAD_NAME, TEV_OPEN_NO_PRINTER, TEV_OPEN_NO_DEFAULT_PRINTER,
                               TEV_OPEN_PRINTER_UNREADABLE, TEV_OPEN_NOT_FAX_DRIVER, TEV_OPEN_NO_DRIVER_TABLE,
                               TEV_OPEN_TABLE_UNREADABLE, TEV_OPEN_TOO_MANY, TEV_OPEN_STORE_UNREADABLE,
                               TEV_OPEN_STORE_UNWRITABLE, TEV_OPEN_TASK_NAME_TOO_LONG,
                               TEV_OPEN_NO_MEMORY, TEV_OPEN_MUTEX_BUSY, TEV_OPEN_MUTEX_REFUSED}) {
    const std::string words = tev::client::OpenFailureWords(static_cast<uint32_t>(reason));
    // "no reason" is the phrase of the answer for code 0 below. If that wording changes, this
    // search has to change with it, or it would find nothing for any code.
    EXPECT_EQ(words.find("no reason"), std::string::npos) << reason;
  }
  EXPECT_EQ(tev::client::OpenFailureWords(0), "the library gave no reason (last error 0)");
}

}  // namespace
