// tevticket: shows what an application sent to the fax driver, field by
// field, with the names of the ticket format. `tevticket --help` tells the
// usage; docs/tools.md has examples.
//
// Passwords, the PIN and the sender code are shown only as set or empty.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../common/cli.h"
#include "args.h"
#include "published.h"
#include "decoder/decoder.h"

namespace {

// These are the exit statuses that kHelp lists, so the two must change together.
constexpr int kDecoded = 0;
constexpr int kNotATicket = 1;
constexpr int kUsageError = 2;
constexpr int kNothingToRead = 3;

constexpr const char* kHelp =
    "tevticket " TEV_VERSION_STRING ": shows a fax job ticket field by field\n"
    "\n"
    "usage:\n"
    "  tevticket FILE                       decode a ticket saved in FILE: the whole\n"
    "                                       mapping or only the ticket's own bytes\n"
    "  tevticket --printer PRINTER          decode the ticket PRINTER has published now\n"
    "  tevticket --watch PRINTER [--count N]\n"
    "                                       print each ticket as it is published on\n"
    "                                       PRINTER, until interrupted (Ctrl-C), with\n"
    "                                       --count after N tickets, or when PRINTER is\n"
    "                                       deleted (exit status 3)\n"
    "  tevticket --help                     this text\n"
    "  tevticket --version                  the version\n"
    "\n"
    "  PRINTER  the printer's name as Windows shows it (quote names with spaces)\n"
    "  FILE     a file written by \"driversim --save\" or copied from a mapping\n"
    "\n"
    "Passwords, the PIN and the sender code are shown only as set or empty.\n"
    "--printer and --watch need the Windows build.\n"
    "\n"
    "examples:\n"
    "  tevticket --printer \"Office Fax\"\n"
    "  tevticket --watch \"Office Fax\"\n"
    "  tevticket job.ticket\n"
    "\n"
    "exit status: 0 decoded, 1 the bytes hold no ticket, 2 a usage error,\n"
    "3 nothing to read (no such printer, no ticket published, the mapping cannot\n"
    "be opened, the file cannot be read; --watch: the printer was deleted)\n"
    "\n"
    "FILE is opened by the name as typed; a PRINTER name with a character that the\n"
    "ANSI code page cannot carry is refused, the character named.\n";

int UsageError(const std::string& problem) { return tevtools::UsageError("tevticket", problem, kUsageError); }

int Decode(const std::vector<uint8_t>& bytes, const std::string& source) {
  std::string why;
  auto ticket = tev::decoder::DecodeTicket(bytes, tev::decoder::TicketShape::kWhole, &why);
  if (!ticket) {
    std::fprintf(stderr, "tevticket: %s holds no ticket: %s\n", source.c_str(), why.c_str());
    return kNotATicket;
  }
  std::printf("%s", tev::decoder::FormatTicket(*ticket).c_str());
  return kDecoded;
}

int ShowPublished(const std::string& printer) {
  std::string why;
  auto published = tevtools::tevticket::ReadPublishedTicket(printer, &why);
  if (!published) {
    std::fprintf(stderr, "tevticket: %s\n", why.c_str());
    return kNothingToRead;
  }
  std::printf("Mapping: %s (FaxSettings 0x%08X)\n", published->title.c_str(),
              static_cast<unsigned>(published->fax_settings));
  return Decode(published->bytes, "the mapping");
}

std::string Now() {
  const std::time_t t = std::time(nullptr);
  // The text needs nine bytes, eight for a time such as 14:05:09 and one for the end. It stays
  // empty if the local time cannot be had.
  char text[16] = "";
  if (const std::tm* local = std::localtime(&t)) std::strftime(text, sizeof text, "%H:%M:%S", local);
  return text;
}

// Polls the store's mark, which is cheap, and reads the mapping only when
// the mark changes; every change is told once. Whether the printer is still
// installed is asked less often: a deleted printer ends the watch.
int Watch(const std::string& printer, unsigned long count) {
  constexpr unsigned kPollsPerPrinterCheck = 25;  // about every half second
  using namespace std::chrono_literals;
  tevtools::tevticket::NoTicket reason;
  std::string why;
  if (!tevtools::tevticket::PrinterExists(printer)) {
    tevtools::tevticket::ReadPublishedTicket(printer, &why, &reason);
    std::fprintf(stderr, "tevticket: %s\n", why.c_str());
    return kNothingToRead;
  }
  std::printf("== watching \"%s\" for tickets (Ctrl-C ends)\n", printer.c_str());
  std::fflush(stdout);
  std::optional<tevtools::tevticket::Mark> last;
  bool first = true;
  unsigned polls = 0;
  for (unsigned long shown = 0; count == 0 || shown < count; std::this_thread::sleep_for(20ms)) {
    if (++polls % kPollsPerPrinterCheck == 0 && !tevtools::tevticket::PrinterExists(printer)) {
      std::printf("== %s printer deleted; watching ends\n", Now().c_str());
      std::fflush(stdout);
      std::fprintf(stderr, "tevticket: \"%s\" is no longer installed\n", printer.c_str());
      return kNothingToRead;
    }
    const std::optional<tevtools::tevticket::Mark> mark = tevtools::tevticket::ReadMark(printer);
    if (!first && mark == last) continue;
    const bool was_published = !first && last.has_value();
    first = false;
    last = mark;
    if (!mark) {
      if (was_published) std::printf("== %s ticket withdrawn\n", Now().c_str());
      std::fflush(stdout);
      continue;
    }
    auto published = tevtools::tevticket::ReadPublishedTicket(printer, &why, &reason);
    if (!published) {
      std::printf("== %s %s\n", Now().c_str(), why.c_str());
    } else {
      std::printf("== %s ticket published: mapping %s (FaxSettings 0x%08X)\n", Now().c_str(),
                  published->title.c_str(), static_cast<unsigned>(published->fax_settings));
      if (Decode(published->bytes, "the mapping") == kDecoded) ++shown;
    }
    std::fflush(stdout);
  }
  return kDecoded;
}

bool ParseCount(const char* text, unsigned long* count) {
  // Refuses what strtoul would accept or skip: an empty string, leading spaces, a sign, and zero.
  // Leading zeros such as 007 are refused too.
  if (*text < '1' || *text > '9') return false;
  char* end = nullptr;
  *count = std::strtoul(text, &end, 10);
  // Text after the digits, as in 12x, leaves end short of the terminator. A number too large for
  // the type comes back as the largest unsigned long, which the upper limit rejects.
  return *end == 0 && *count <= 1000000;
}

}  // namespace

int main(int argc_given, char** argv_given) {
  tevtools::Arguments command_line(argc_given, argv_given);
  const int argc = command_line.argc();
  char** argv = command_line.argv();
  if (tevtools::AnsweredHelpOrVersion(argc, argv, "tevticket", kHelp)) return 0;
  std::string why;
  // A printer name reaches ANSI calls; a FILE is opened as typed.
  if (argc > 1 && argv[1][0] == '-' && command_line.AnyUncarried(2, &why)) return UsageError(why);
  if (argc < 2) return UsageError("no ticket file or printer given");
  const std::string first = argv[1];
  if (first == "--printer") {
    if (argc != 3) return UsageError("--printer takes one printer name");
    return ShowPublished(argv[2]);
  }
  if (first == "--watch") {
    unsigned long count = 0;
    if (argc == 5 && std::strcmp(argv[3], "--count") == 0) {
      if (!ParseCount(argv[4], &count)) return UsageError("--count takes a number of tickets from 1");
    } else if (argc != 3) {
      return UsageError("--watch takes one printer name and optionally --count N");
    }
    return Watch(argv[2], count);
  }
  if (first[0] == '-') return UsageError("unknown option " + first);
  if (argc != 2) return UsageError("one ticket file at a time");

  std::string read;
  if (!tevtools::ReadArgumentFile(command_line, first, &read)) {
    std::fprintf(stderr, "tevticket: cannot read %s\n", command_line.Display(first).c_str());
    return kNothingToRead;
  }
  const std::vector<uint8_t> bytes(read.begin(), read.end());
  return Decode(bytes, command_line.Display(first));
}
