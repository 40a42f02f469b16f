// driversim: stands in for the fax printer driver, for tests and the demo.
//
//   driversim PRINTER [options]
//
// As the driver would, it first publishes what it knows about the printer
// and its user, then waits until an application publishes a job ticket for
// the printer ("FaxSettings" non-zero), opens the mapping named by
// "FileTitle" and prints the ticket field by field.
//
// Options (each may be given more than once):
//   --data NAME=NUMBER      printer data the driver publishes ("SecureFlag=1")
//   --text NAME=TEXT        printer data text ("CoverPageName0=C:\covers\a.fcp")
//   --setting ITEM=TEXT     a text of the driver's settings library (item 9 = user)
//   --value ITEM=NUMBER     a number of the driver's settings library
//   --notify CAP,VALUE      what the print-notification library answers
//   --timeout SECONDS       how long to wait for a ticket (default 60)
//   --save FILE             also write the ticket's mapping to FILE
//
// When it has read the ticket it signals the event "TevDriverSim.TicketRead",
// so a demo application may wait for its stand-in driver before it unlocks.
// Exit status: 0 ticket read, 1 not a ticket, 2 no ticket in time, 3 usage.
#define WIN32_LEAN_AND_MEAN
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

#include "../tevticket/published.h"
#include "decoder/decoder.h"

namespace {

constexpr char kTicketReadEvent[] = "TevDriverSim.TicketRead";
constexpr DWORD kPollMs = 20;

void Say(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) std::printf("   [driver] %s\n", line.c_str());
  std::fflush(stdout);
}

bool SplitPair(const char* arg, char sep, std::string* name, std::string* value) {
  const char* at = std::strchr(arg, sep);
  if (!at || at == arg) return false;
  *name = std::string(arg, at);
  *value = at + 1;
  return true;
}

bool PublishPrinterData(const std::string& printer, const std::string& name, DWORD type, const void* data, DWORD size) {
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterA(const_cast<char*>(printer.c_str()), &h, &defaults)) return false;
  DWORD rc = SetPrinterDataA(h, const_cast<char*>(name.c_str()), type, static_cast<BYTE*>(const_cast<void*>(data)), size);
  ClosePrinter(h);
  return rc == ERROR_SUCCESS;
}

bool SetUserValue(const std::wstring& path, const std::wstring& name, DWORD type, const void* data, DWORD size) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), n);
  return w;
}

// Where the stand-in libraries of tests/wine/fakes keep their answers.
std::wstring SettingsKey(const std::string& printer) { return L"Software\\TevFakes\\KOVFAXSC64\\" + Wide(printer); }
std::wstring NotifyKey(const std::string& printer) { return L"Software\\TevFakes\\NTFYINF\\" + Wide(printer); }

int Usage() {
  std::fprintf(stderr,
               "usage: driversim PRINTER [--data NAME=NUMBER] [--text NAME=TEXT] [--setting ITEM=TEXT]\n"
               "                 [--value ITEM=NUMBER] [--notify CAP,VALUE] [--timeout SECONDS] [--save FILE]\n");
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return Usage();
  const std::string printer = argv[1];
  DWORD timeout_ms = 60000;
  std::string save;
  std::vector<std::string> published;

  for (int i = 2; i < argc; ++i) {
    std::string opt = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* arg = argv[++i];
    std::string name, value;
    if (opt == "--data" && SplitPair(arg, '=', &name, &value)) {
      DWORD number = std::strtoul(value.c_str(), nullptr, 0);
      if (!PublishPrinterData(printer, name, REG_DWORD, &number, sizeof number)) return Usage();
      published.push_back("printer data " + name + " = " + value);
    } else if (opt == "--text" && SplitPair(arg, '=', &name, &value)) {
      if (!PublishPrinterData(printer, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1))) return Usage();
      published.push_back("printer data " + name + " = \"" + value + "\"");
    } else if (opt == "--setting" && SplitPair(arg, '=', &name, &value)) {
      std::wstring text = Wide(value);
      if (!SetUserValue(SettingsKey(printer), L"Item" + Wide(name), REG_SZ, text.c_str(),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))))
        return Usage();
      bool secret = name == "8" || name == "10";
      published.push_back("setting " + name + " = " + (secret ? std::string("(secret)") : "\"" + value + "\""));
    } else if (opt == "--value" && SplitPair(arg, '=', &name, &value)) {
      DWORD number = std::strtoul(value.c_str(), nullptr, 0);
      if (!SetUserValue(SettingsKey(printer), L"Value" + Wide(name), REG_DWORD, &number, sizeof number))
        return Usage();
      published.push_back("setting " + name + " = " + value + " (number)");
    } else if (opt == "--notify" && SplitPair(arg, ',', &name, &value)) {
      DWORD cap = std::strtoul(name.c_str(), nullptr, 0), v = std::strtoul(value.c_str(), nullptr, 0);
      if (!SetUserValue(NotifyKey(printer), L"Capability", REG_DWORD, &cap, sizeof cap) ||
          !SetUserValue(NotifyKey(printer), L"Value", REG_DWORD, &v, sizeof v))
        return Usage();
      published.push_back("print notification: capability " + name + ", value " + value);
    } else if (opt == "--timeout") {
      timeout_ms = static_cast<DWORD>(std::strtoul(arg, nullptr, 10) * 1000);
    } else if (opt == "--save") {
      save = arg;
    } else {
      return Usage();
    }
  }

  HANDLE ticket_read = CreateEventA(nullptr, TRUE, FALSE, kTicketReadEvent);
  for (const std::string& p : published) Say("publishes " + p);
  Say("waiting for a job ticket on \"" + printer + "\"");

  // Poll the store: a stale "FaxSettings" whose mapping is gone does not count.
  std::optional<tevtools::Published> ticket;
  std::string why;
  for (DWORD waited = 0;; waited += kPollMs) {
    ticket = tevtools::ReadPublishedTicket(printer, &why);
    if (ticket) break;
    if (waited >= timeout_ms) {
      Say("no ticket came: " + why);
      if (ticket_read) CloseHandle(ticket_read);
      return 2;
    }
    Sleep(kPollMs);
  }

  char mark[16];
  std::snprintf(mark, sizeof mark, "0x%08lX", static_cast<unsigned long>(ticket->fax_settings));
  Say("found \"FaxSettings\" " + std::string(mark) + " and opened the mapping \"" + ticket->title + "\":");
  if (!save.empty()) {
    std::ofstream out(save, std::ios::binary);
    out.write(reinterpret_cast<const char*>(ticket->bytes.data()), static_cast<std::streamsize>(ticket->bytes.size()));
  }
  auto decoded = tev::ticket::DecodeTicket(ticket->bytes, tev::ticket::TicketShape::kWhole, &why);
  int rc = 0;
  if (decoded) {
    Say(tev::ticket::FormatTicket(*decoded));
  } else {
    Say("the mapping holds no ticket: " + why);
    rc = 1;
  }
  if (ticket_read) {
    SetEvent(ticket_read);
    CloseHandle(ticket_read);
  }
  return rc;
}
