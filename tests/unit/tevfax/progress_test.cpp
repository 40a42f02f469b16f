// What `tevfax send` says while and after it prints.
#include <gtest/gtest.h>

#include "progress.h"

namespace {

// Quiet outranks both other inputs: with all three true nothing is shown. Without quiet, either a
// terminal or the force switch is enough.
TEST(TevfaxProgress, ShownOnATerminalOrWhenAskedNeverWhenQuiet) {
  const struct {
    bool quiet, forced, terminal, shown;
  } cases[] = {
      {false, false, true, true},   {false, false, false, false}, {false, true, false, true},
      {true, false, true, false},   {true, true, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tevtools::tevfax::ProgressShown(c.quiet, c.forced, c.terminal), c.shown)
        << c.quiet << c.forced << c.terminal;
}

// The file index counts from 0 and is printed from 1, so index 1 of 3 reads "file 2 of 3". A page
// total of 0 drops the "of", and a page count of -1 stands for pages that were not counted.
TEST(TevfaxProgress, TheWords) {
  EXPECT_EQ(tevtools::tevfax::ProgressText("report.txt", 0, 1, 12, 0), "report.txt: page 12");
  EXPECT_EQ(tevtools::tevfax::ProgressText("scan.tif", 1, 3, 2, 3), "file 2 of 3, scan.tif: page 2 of 3");
  EXPECT_EQ(tevtools::tevfax::SentText("Office Fax", {"report.txt"}, {3}), "sent report.txt to \"Office Fax\" (3 pages)");
  EXPECT_EQ(tevtools::tevfax::SentText("Office Fax", {"memo.pdf"}, {-1}), "sent memo.pdf to \"Office Fax\"");
  EXPECT_EQ(tevtools::tevfax::SentText("Office Fax", {"a.txt", "scan.tif", "memo.pdf"}, {1, 3, -1}),
            "sent 3 files to \"Office Fax\" as one fax: a.txt 1 page, scan.tif 3 pages, memo.pdf by its program");
}

}  // namespace
