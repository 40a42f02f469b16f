// What `tevfax send` says while and after it prints: the progress line and
// the closing line. Pure, so the host tests check the words and the rule.
#pragma once

#include <string>
#include <vector>

namespace tevtools::tevfax {

// Progress is shown on standard error when that is a terminal, or anywhere
// with --progress; never with --quiet.
bool ProgressShown(bool quiet, bool forced, bool stderr_is_terminal);

// "report.txt: page 12", "scan.tif: page 2 of 3", with "file 2 of 3, " in
// front when several files are sent.
std::string ProgressText(const std::string& file, size_t index, size_t files, int page, int pages);

// The closing line: `sent report.txt to "Office Fax" (3 pages)`, or for
// several files `sent 3 files to "Office Fax" as one fax: a.txt 2 pages,
// scan.tif 3 pages, memo.pdf by its program`. file_pages: -1 for a file its
// program printed.
std::string SentText(const std::string& printer, const std::vector<std::string>& files,
                     const std::vector<int>& file_pages);

}  // namespace tevtools::tevfax
