/*
 * Puts together the progress and closing lines of send from plain values; it prints nothing and
 * adds no newline, so both stay with the caller.
 */
#include "progress.h"

namespace tevtools::tevfax {
namespace {

std::string Pages(int n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); }

}  // namespace

bool ProgressShown(bool quiet, bool forced, bool stderr_is_terminal) { return !quiet && (forced || stderr_is_terminal); }

std::string ProgressText(const std::string& file, size_t index, size_t files, int page, int pages) {
  std::string text;
  if (files > 1) text = "file " + std::to_string(index + 1) + " of " + std::to_string(files) + ", ";
  text += file + ": page " + std::to_string(page);
  // A total of 0 or less is left out, and only the current page is named.
  if (pages > 0) text += " of " + std::to_string(pages);
  return text;
}

std::string SentText(const std::string& printer, const std::vector<std::string>& files,
                     const std::vector<int>& file_pages) {
  // An index past the end of file_pages counts as -1, so a short list reads as "by its program"
  // instead of being read out of range.
  auto pages_of = [&](size_t i) { return i < file_pages.size() ? file_pages[i] : -1; };
  if (files.size() == 1) {
    const int n = pages_of(0);
    return "sent " + files[0] + " to \"" + printer + "\"" + (n >= 0 ? " (" + Pages(n) + ")" : std::string());
  }
  std::string text = "sent " + std::to_string(files.size()) + " files to \"" + printer + "\" as one fax: ";
  for (size_t i = 0; i < files.size(); ++i) {
    const int n = pages_of(i);
    text += (i ? ", " : "") + files[i] + " " + (n >= 0 ? Pages(n) : std::string("by its program"));
  }
  return text;
}

}  // namespace tevtools::tevfax
