// The command line of a tool as the system gives it. On Windows the
// arguments arrive wide (GetCommandLineW): each is carried to the ANSI code
// page by the clients' one rule (client/ansi_text.h), and one that cannot be
// carried is never replaced by a best-fit look-alike. A tool opens files by
// the name the user typed (OpenArgument) and refuses, naming the character,
// an argument it must hand to a call that takes ANSI text (Carried).
// Elsewhere the arguments are taken as they came.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tevtools {

class Arguments {
 public:
  Arguments(int argc, char** argv);
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  // ANSI texts; an argument that cannot be carried stands in them as a mark
  // that Carried and OpenArgument recognise.
  char** argv() { return pointers_.data(); }

  // true when arg, one of argv(), reached the tool whole; else false with
  // why: `"U+03A9mega.txt" contains a character that the ANSI code page
  // cannot carry (U+03A9 at position 1)`.
  bool Carried(const std::string& arg, std::string* why) const;
  // The first of argv()[first..] that did not reach the tool whole, with
  // why as Carried words it; false when every one did.
  bool AnyUncarried(int first, std::string* why) const;
  // Opens the file an argument names, by the name as typed, for reading in
  // binary; null when it cannot be opened.
  std::FILE* OpenArgument(const std::string& arg) const;
  // An argument as a message shows it: one that was not carried with its
  // characters by code ("U+03A9mega.txt").
  std::string Display(const std::string& arg) const;
  // An argument as the user typed it, for a call that takes UTF-16 (Windows only).
  std::wstring Wide(const std::string& arg) const;

 private:
  std::vector<std::string> texts_;
  std::vector<std::wstring> wide_;     // as typed (Windows)
  std::vector<std::string> refusals_;  // "" where the argument was carried
  std::vector<char*> pointers_;        // argv: into texts_, then null
};

// The bytes of a file an argument names, read whole; false when it cannot be read.
bool ReadArgumentFile(const Arguments& args, const std::string& arg, std::string* bytes);

}  // namespace tevtools
