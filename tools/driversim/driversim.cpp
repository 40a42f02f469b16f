// driversim: stands in for the fax printer driver, for tests and the demo.
// `driversim --help` tells the usage; docs/tools.md has examples.
//
// As the driver would, it first publishes what it knows about the printer
// and its user, then waits until an application publishes a job ticket for
// the printer ("FaxSettings" non-zero), opens the mapping named by
// "FileTitle" and prints the ticket field by field. When it has read the
// ticket it signals the event "TevDriverSim.TicketRead", so a demo
// application may wait for its stand-in driver before it unlocks.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/cli.h"
#include "args.h"
#include "../tevticket/published.h"
#include "decoder/decoder.h"
#include "platform/unique.h"

namespace {

constexpr char kTicketReadEvent[] = "TevDriverSim.TicketRead";
// Used both as the sleep between two looks at the printer and as the step by which the waiting
// time is counted.
constexpr DWORD kPollMs = 20;

// Splits the text so that each line of a ticket gets the prefix, not just the first. The flush
// lets a program that reads the output through a pipe see a line while the driver is still
// waiting.
void Say(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) std::printf("   [driver] %s\n", line.c_str());
  std::fflush(stdout);
}

// Cuts at the first separator, so the value may contain more of them: "A=b=c" gives "A" and "b=c".
// An empty name is refused, an empty value is not, and the outputs are untouched on failure.
bool SplitPair(const char* arg, char sep, std::string* name, std::string* value) {
  const char* at = std::strchr(arg, sep);
  if (!at || at == arg) return false;
  *name = std::string(arg, at);
  *value = at + 1;
  return true;
}

// Both leave the Win32 error in GetLastError when they fail.
bool PublishPrinterData(const std::string& printer, const std::string& name, DWORD type, const void* data, DWORD size) {
  // The access has to be asked for: a handle opened with the defaults does not allow printer data
  // to be written.
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer.c_str()), &h, &defaults)) return false;
  DWORD rc = SetPrinterDataA(h, const_cast<char*>(name.c_str()), type, static_cast<BYTE*>(const_cast<void*>(data)), size);
  ClosePrinter(h);
  // SetPrinterDataA returns its error instead of leaving it in GetLastError. It is stored after
  // ClosePrinter, which could overwrite it.
  SetLastError(rc);
  return rc == ERROR_SUCCESS;
}

bool SetUserValue(const std::wstring& path, const std::wstring& name, DWORD type, const void* data, DWORD size) {
  HKEY created = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &created, nullptr);
  if (rc == ERROR_SUCCESS) {
    const tev::os::UniqueOf<HKEY, RegCloseKey> key(created);
    rc = RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  }
  SetLastError(static_cast<DWORD>(rc));
  return rc == ERROR_SUCCESS;
}

// The first call measures, the second converts. A length of -1 counts the closing zero, so "ann"
// gives n = 4 and a string of 3 characters, whose own terminator takes the fourth. A failed
// conversion (n = 0) and an empty text (n = 1) both give an empty string.
std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), n);
  return w;
}

// Where the stand-in libraries of tests/wine/fakes keep their answers.
std::wstring SettingsKey(const std::string& printer) { return L"Software\\TevFakes\\KOVFAXSC64\\" + Wide(printer); }
// The printer's name is the last part of the key, so each printer has its own answers.
std::wstring NotifyKey(const std::string& printer) { return L"Software\\TevFakes\\NTFYINF\\" + Wide(printer); }

// The exit statuses, also listed at the end of kHelp; change both together.
constexpr int kTicketRead = 0;
constexpr int kNotATicket = 1;
constexpr int kNoTicketInTime = 2;
constexpr int kUsageError = 3;
constexpr int kCannotPublish = 4;

constexpr const char* kHelp =
    "driversim " TEV_VERSION_STRING ": stands in for the fax driver of a printer\n"
    "\n"
    "usage: driversim PRINTER [options]\n"
    "       driversim --help | --version\n"
    "\n"
    "It publishes what the options say, as the driver would, then waits for an\n"
    "application to publish a job ticket on PRINTER, reads it from its mapping and\n"
    "prints it field by field (lines start with \"   [driver] \").\n"
    "\n"
    "  PRINTER               the printer's name as Windows shows it\n"
    "  --data NAME=NUMBER    printer data the driver publishes, a number\n"
    "                        (decimal or 0x hex): --data SecureFlag=1\n"
    "  --text NAME=TEXT      printer data the driver publishes, a text:\n"
    "                        --text CoverPageName0=C:\\covers\\a.fcp\n"
    "  --setting ITEM=TEXT   a text of the driver's settings library (item 9 the\n"
    "                        user, 10 the password, 8 a secret too; secrets are\n"
    "                        never printed)\n"
    "  --value ITEM=NUMBER   a number of the driver's settings library\n"
    "  --notify CAP,VALUE    what the print-notification library answers: its\n"
    "                        capability and its value\n"
    "  --timeout SECONDS     how long to wait for a ticket (default 60)\n"
    "  --save FILE           also write the ticket's whole mapping to FILE, for\n"
    "                        \"tevticket FILE\"\n"
    "Each option but --timeout and --save may be given more than once.\n"
    "\n"
    "example:\n"
    "  driversim \"Office Fax\" --data SecureFlag=1 --setting 9=ann --timeout 120 --save job.ticket\n"
    "\n"
    "exit status: 0 ticket read, 1 the mapping holds no ticket, 2 no ticket in\n"
    "time, 3 a usage error, 4 no such printer or its data cannot be published\n";

int UsageError(const std::string& problem) { return tevtools::UsageError("driversim", problem, kUsageError); }

// Call it straight after the failed step, since any Windows call in between may replace the error
// that it prints.
int CannotPublish(const std::string& what) {
  std::fprintf(stderr, "driversim: cannot publish %s (error %lu)\n", what.c_str(),
               static_cast<unsigned long>(GetLastError()));
  return kCannotPublish;
}

// A whole number, decimal or 0x hex, that fits 32 bits.
bool ParseNumber(const std::string& text, DWORD* value) {
  // strtoull would accept a minus sign and wrap the number around, so the sign is refused first.
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // Text left over after the number, as in "12x", is refused. A number too large even for 64 bits
  // comes back as the largest value and fails the range test as well.
  if (*end != 0 || v > 0xFFFFFFFFull) return false;
  *value = static_cast<DWORD>(v);
  return true;
}

}  // namespace

int main(int argc_given, char** argv_given) {
  // Wide arguments: the --save FILE by its name as typed, every other one
  // (printer, names, texts) refused when the ANSI code page cannot carry it.
  tevtools::Arguments command_line(argc_given, argv_given);
  const int argc = command_line.argc();
  char** argv = command_line.argv();
  if (tevtools::AnsweredHelpOrVersion(argc, argv, "driversim", kHelp)) return 0;
  for (int i = 1; i < argc; ++i) {
    std::string why;
    if (std::strcmp(argv[i], "--save") == 0) ++i;
    else if (!command_line.Carried(argv[i], &why)) return UsageError(why);
  }
  if (argc < 2) return UsageError("no printer given");
  if (argv[1][0] == '-') return UsageError("the printer comes first, before " + std::string(argv[1]));
  const std::string printer = argv[1];
  DWORD timeout_ms = 60000;
  std::string save;
  std::vector<std::string> published;

  // Told at once: waiting for a ticket on a printer that is not there would
  // only end in the time-out.
  if (!tevtools::tevticket::PrinterExists(printer)) {
    std::fprintf(stderr, "driversim: no printer named \"%s\" is installed\n", printer.c_str());
    return kCannotPublish;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return UsageError(opt + " needs a value");
    const char* arg = argv[++i];
    std::string name, value;
    DWORD number = 0, cap = 0;
    if (opt == "--data") {
      if (!SplitPair(arg, '=', &name, &value) || !ParseNumber(value, &number)) {
        return UsageError("--data takes NAME=NUMBER, not \"" + std::string(arg) + "\"");
      }
      if (!PublishPrinterData(printer, name, REG_DWORD, &number, sizeof number)) {
        return CannotPublish("printer data " + name);
      }
      published.push_back("printer data " + name + " = " + value);
    } else if (opt == "--text") {
      if (!SplitPair(arg, '=', &name, &value)) return UsageError("--text takes NAME=TEXT, not \"" + std::string(arg) + "\"");
      if (!PublishPrinterData(printer, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1))) {
        return CannotPublish("printer data " + name);
      }
      published.push_back("printer data " + name + " = \"" + value + "\"");
    } else if (opt == "--setting") {
      if (!SplitPair(arg, '=', &name, &value) || !ParseNumber(name, &number)) {
        return UsageError("--setting takes ITEM=TEXT, not \"" + std::string(arg) + "\"");
      }
      std::wstring text = Wide(value);
      if (!SetUserValue(SettingsKey(printer), L"Item" + Wide(name), REG_SZ, text.c_str(),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)))) {
        return CannotPublish("setting " + name);
      }
      bool secret = name == "8" || name == "10";
      published.push_back("setting " + name + " = " + (secret ? std::string("(secret)") : "\"" + value + "\""));
    } else if (opt == "--value") {
      DWORD item = 0;
      if (!SplitPair(arg, '=', &name, &value) || !ParseNumber(name, &item) || !ParseNumber(value, &number)) {
        return UsageError("--value takes ITEM=NUMBER, not \"" + std::string(arg) + "\"");
      }
      if (!SetUserValue(SettingsKey(printer), L"Value" + Wide(name), REG_DWORD, &number, sizeof number)) {
        return CannotPublish("setting " + name);
      }
      published.push_back("setting " + name + " = " + value + " (number)");
    } else if (opt == "--notify") {
      if (!SplitPair(arg, ',', &name, &value) || !ParseNumber(name, &cap) || !ParseNumber(value, &number)) {
        return UsageError("--notify takes CAP,VALUE, two numbers, not \"" + std::string(arg) + "\"");
      }
      if (!SetUserValue(NotifyKey(printer), L"Capability", REG_DWORD, &cap, sizeof cap) ||
          !SetUserValue(NotifyKey(printer), L"Value", REG_DWORD, &number, sizeof number)) {
        return CannotPublish("the print-notification answer");
      }
      published.push_back("print notification: capability " + name + ", value " + value);
    } else if (opt == "--timeout") {
      if (!ParseNumber(arg, &number) || number > 86400) {
        return UsageError("--timeout takes seconds, 0-86400, not \"" + std::string(arg) + "\"");
      }
      timeout_ms = number * 1000;
    } else if (opt == "--save") {
      save = arg;
    } else {
      return UsageError("unknown option " + opt);
    }
  }

  const tev::os::UniqueOf<HANDLE, CloseHandle> ticket_read(CreateEventA(nullptr, TRUE, FALSE, kTicketReadEvent));
  for (const std::string& p : published) Say("publishes " + p);
  Say("waiting for a job ticket on \"" + printer + "\"");

  // Poll the store: a stale "FaxSettings" whose mapping is gone does not count.
  std::optional<tevtools::tevticket::Published> ticket;
  std::string why;
  for (DWORD waited = 0;; waited += kPollMs) {
    // The store's mark is cheap to poll; the mapping is read once it is set.
    if (tevtools::tevticket::ReadMark(printer) || waited >= timeout_ms) ticket = tevtools::tevticket::ReadPublishedTicket(printer, &why);
    if (ticket) break;
    if (waited >= timeout_ms) {
      Say("no ticket came: " + why);
      return kNoTicketInTime;
    }
    Sleep(kPollMs);
  }

  char mark[16];
  std::snprintf(mark, sizeof mark, "0x%08lX", static_cast<unsigned long>(ticket->fax_settings));
  Say("found \"FaxSettings\" " + std::string(mark) + " and opened the mapping \"" + ticket->title + "\":");
  if (!save.empty()) {
    if (std::FILE* out = _wfopen(command_line.Wide(save).c_str(), L"wb")) {
      std::fwrite(ticket->bytes.data(), 1, ticket->bytes.size(), out);
      std::fclose(out);
    }
  }
  auto decoded = tev::decoder::DecodeTicket(ticket->bytes, tev::decoder::TicketShape::kWhole, &why);
  int rc = kTicketRead;
  if (decoded) {
    Say(tev::decoder::FormatTicket(*decoded));
  } else {
    Say("the mapping holds no ticket: " + why);
    rc = kNotATicket;
  }
  if (ticket_read) SetEvent(ticket_read.get());
  return rc;
}
