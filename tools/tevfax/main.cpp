// tevfax: fax jobs and printer state from the command line.
//
//   tevfax help [COMMAND]          tevfax COMMAND --help        tevfax --version
//
// Exit status: 0 success, 1 refused (by the library, the printer or the
// device), 2 usage error. Every complaint is one line on standard error.
//
// The arguments arrive wide (tools/common/args.h): files are opened by the
// name as typed, and an argument that must reach the library as ANSI text
// but cannot is refused, its character named.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/document_types.h"
#include "cli.h"
#include "commands.h"
#include "job.h"

namespace tevtools::tevfax {
namespace {

// main answers --help through WantsHelp before it parses the options, so this row mainly serves
// the option list that PrintHelp prints. The other tables below carry the same row for the same
// reason.
constexpr OptionRule kNoOptions[] = {{"--help", nullptr, false, "show this help"}};
constexpr OptionRule kStatusOptions[] = {
    {"--json", nullptr, false, "one JSON object, for scripts"},
    {"--legacy", nullptr, false, "the legacy profile instead of a printer (no PRINTER then)"},
    {"--help", nullptr, false, "show this help"},
};
// SendOptions appends these rows after kJobOptions, so the help of send lists the job options
// first and these last.
constexpr OptionRule kSendRoadOptions[] = {
    {"--dry-run", nullptr, false, "lock, show the published ticket, unlock; print nothing (no FILE needed)"},
    {"--as-text", nullptr, false, "print every FILE as plain text whatever its name"},
    {"--via-shell", nullptr, false, "print every FILE through the program registered for it, even text and images"},
    {"--quiet", nullptr, false, "no progress and no word of --wait, even on a terminal"},
    {"--progress", nullptr, false, "progress on standard error even when it is no terminal, a line a page"},
    {"--timeout", "SECONDS", false, "how long to wait for the job to reach the spooler (default 120)"},
    {"--wait", "SECONDS", false, "while another job holds the printer, wait up to SECONDS (1-3600) for it "
                                 "instead of failing; a holder that has ended is not waited for"},
    {"--help", nullptr, false, "show this help"},
};
// Used by both unlock and reset-legacy: a row added or reworded here changes the parsing and the
// help of both commands.
constexpr OptionRule kUnlockOptions[] = {
    {"--force", nullptr, false, "reset even when the holder may still run or Lock is unreadable (asks first)"},
    {"--yes", nullptr, false, "answer the question of --force with yes"},
    {"--help", nullptr, false, "show this help"},
};
constexpr OptionRule kDevPrinterOptions[] = {
    {"--name", "PRINTER", false, "the printer's name (default \"TEV Development Fax\")"},
    {"--family", "N", false, "add: the driver family the table row stands for (default 3)"},
    {"--output", "FILE", false, "add: the port, a file each job is written to (default %TEMP%\\tevfax-devprinter.prn)"},
    {"--table", "FILE", false, "the driver table to change (default tevdrivers.txt beside tevapi64.dll)"},
    {"--help", nullptr, false, "show this help"},
};
constexpr OptionRule kCheckOptions[] = {
    {"--printer", "PRINTER", false, "check it as `tevfax send PRINTER` would decide, on that printer"},
    {"--line", "TYPE", false, "the destination's line type (default g3): a name of `tevfax send --help` or 1-16; "
                              "without --printer also a dial-string library line (g3_1)"},
    {"--to-name", "NAME", false, "the recipient's name, as send's --to-name (with --printer)"},
    {"--help", nullptr, false, "show this help"},
};

constexpr OptionRule kTraceOptions[] = {
    {"--follow", nullptr, false, "with show: keep printing new lines as they are written (Ctrl-C ends)"},
    {"--help", nullptr, false, "show this help"},
};

// Joins two tables into one list because a Command holds a single options vector, which main gives
// to ParseArgs and PrintHelp gives to OptionsHelp. An option missing from this list would
// therefore be missing from both the parser's rules and the help.
std::vector<OptionRule> SendOptions() {
  std::vector<OptionRule> all(kJobOptions, kJobOptions + kJobOptionCount);
  all.insert(all.end(), std::begin(kSendRoadOptions), std::end(kSendRoadOptions));
  return all;
}

// One row of the command table. main finds the row by name, parses the arguments by its options,
// checks them with its two path members and then calls run; PrintHelp and PrintOverview take their
// words from the same row, so a new command needs no other place in this file.
struct Command {
  // Compared whole and case-sensitively by Find, so "Send" is not "send".
  const char* name;
  // May hold several lines separated by '\n', as devprinter's does; PrintSynopsis puts the prefix
  // before each of them.
  const char* synopsis;
  // A std::string and not a literal pointer, because the text of send is put together at run time
  // with the file types from RenderedTypesWords().
  std::string about;
  std::vector<OptionRule> options;
  // Gets arguments that are parsed, checked by Uncarried and already linked to the command line
  // through Args::line. What it returns becomes the exit status of the process, so it has to keep
  // to 0, 1 and 2 as described at the top.
  int (*run)(const Args&);
  // The arguments that name files, opened by the name as typed; every other
  // argument reaches the library as ANSI text and must be carried whole.
  const char* path_option = nullptr;
  // The default is the largest size_t, so "i < path_positional" holds for every index and every
  // positional argument is checked. send sets 1: index 0, the printer, is checked, while index 1
  // and later, the FILEs, are left as typed.
  size_t path_positional = static_cast<size_t>(-1);  // this positional argument and every later one
};

const std::vector<Command>& Commands() {
  // Built on the first call, which comes from main, and not during static initialization, so
  // kJobOptions and kJobOptionCount from another source file are ready when SendOptions copies
  // them. The vector is const and lives until the program ends, so the pointers that Find returns
  // stay valid.
  static const std::vector<Command> kCommands = {
      {"printers", "tevfax printers",
       "Lists the installed printers: whether their driver is supported, its row in tevdrivers.txt, and what\n"
       "each offers (line types, destinations, authentication, result mail, PIN, direct addresses).",
       {std::begin(kNoOptions), std::end(kNoOptions)}, RunPrinters},
      {"status", "tevfax status PRINTER [--json] | tevfax status --legacy [--json]",
       "Shows what the printer's store says now: open contexts, the lock holder and whether its process\n"
       "still runs, the published ticket, the task name and the multi-job state. A number the library\n"
       "cannot read (wrong type or size, outside 32 bits) is shown as unreadable, with what was found.",
       {std::begin(kStatusOptions), std::end(kStatusOptions)}, RunStatus},
      {"send", "tevfax send PRINTER --to ADDRESS [--to-name NAME] [--to-line TYPE] [--to ...] [options] FILE...",
       std::string("Faxes the FILEs, in order, as one fax: opens the printer, sets the options, checks every FILE,\n"
                   "locks, prints them, waits until the jobs have reached the spooler, unlocks and closes.\n"
                   "Printed by tevfax itself, no program started: ") + tev::client::RenderedTypesWords() +
           ".\nAny other file goes to the program registered for it (the shell's \"printto\"), and the jobs\n"
           "are framed as one multi-job. A FILE that cannot be sent (missing, empty, damaged, too large, a\n"
           "type nothing prints) is named with the reason before the printer is locked, and nothing is sent.\n"
           "Progress goes to standard error on a terminal. A refused option is named with its value and\n"
           "the rule it broke. The password is read from a file, never echoed. Each FILE is opened by the\n"
           "name as typed; every other argument must be carried whole by the ANSI code page (a character\n"
           "it cannot carry is refused and named).",
       SendOptions(), RunSend, "--auth-password-file", 1},
      {"unlock", "tevfax unlock PRINTER [--force [--yes]]",
       "Recovers a printer whose lock holder is gone: resets the lock, lowers \"OpenCount\" by the one\n"
       "context of the holder (contexts of running processes stay counted) and clears the published-ticket values.\n"
       "Says exactly what it changed. A holder that still runs, or an unreadable Lock or OpenCount, is\n"
       "left alone unless --force.",
       {std::begin(kUnlockOptions), std::end(kUnlockOptions)}, RunUnlock},
      {"reset-legacy", "tevfax reset-legacy [--force [--yes]]",
       "Resets the legacy profile (TevInitialize): its lock, open count and pending options.",
       {std::begin(kUnlockOptions), std::end(kUnlockOptions)}, RunResetLegacy},
      {"result", "tevfax result HOST FILE",
       "Fetches the result file of a past transmission from the device at HOST and shows its fields.",
       {std::begin(kNoOptions), std::end(kNoOptions)}, RunResult},
      {"check", "tevfax check [--printer PRINTER] ADDRESS [--line TYPE]",
       "With --printer: answers exactly what `tevfax send PRINTER --to ADDRESS` decides for that destination\n"
       "(the printer's line types, its family's address rules, the dial-string check). Without it: checks\n"
       "the dial string only, on the line its line type maps to. A refusal names the fault, its place\n"
       "(counted from 1, with a caret) and what it means. A number as people write it (+49 30 1234567) is\n"
       "checked as the dial string that the dialling settings make of it (tevfax dialing), named after it.",
       {std::begin(kCheckOptions), std::end(kCheckOptions)}, RunCheck},
      {"devprinter", "tevfax devprinter add [--name PRINTER] [--family N] [--output FILE] [--table FILE]\n"
                     "tevfax devprinter remove [--name PRINTER] [--table FILE]",
       "For machines without the fax driver: add installs a printer on a generic driver of the system\n"
       "(Windows: \"Microsoft Print To PDF\"; Wine: its PostScript driver as \"TEV Development Fax Driver\"),\n"
       "on a port that writes each job to FILE (the job replaces what the file held), and names that\n"
       "driver in a free row of the family's rows of the driver table. driversim then plays the fax\n"
       "driver: it publishes printer data and reads each ticket. The stand-in sends nothing and makes no\n"
       "fax image: FILE holds every page of the last job (a PDF on Windows, PostScript under Wine). add\n"
       "run again keeps what is there and says so. remove takes the printer, its port and file, the\n"
       "driver (Wine's, unless another printer uses it; the system's own stays), the table row (the file\n"
       "too when no other row names a driver), the printer's store key and its parents left empty away.\n"
       "Both need an administrator on Windows.",
       {std::begin(kDevPrinterOptions), std::end(kDevPrinterOptions)}, RunDevPrinter},
      {"trace", "tevfax trace on [FILE] | off | status | show [--follow]",
       "Switches the library's support trace for the current user (the setting TraceFile under\n"
       "HKCU\\Software\\KOVRA\\TELDOC); programs that run already follow within a second. on: every call\n"
       "of every program of this user into FILE (default tevapi64-trace.txt in the temporary folder),\n"
       "refused when FILE cannot be written; off: no trace; status: the file, its size and whether it\n"
       "can be written; show: prints the file, --follow also what comes, across rotations.\n"
       "See docs/support-trace.md.",
       {std::begin(kTraceOptions), std::end(kTraceOptions)}, RunTrace},
      {"dialing", "tevfax dialing [--country CC] [--area AREA] [--international PREFIX] [--national PREFIX]\n"
                  "               [--outside DIGITS] [--clear]",
       "Shows, or sets and shows, the current user's dialling settings (values under\n"
       "HKCU\\Software\\KOVRA\\TELDOC), by which tevfax, dialstr, the automation objects and the kit's\n"
       "TevDialConvert dial a number written as people write it: +49 30 1234567, +44 (20) 7946 0958,\n"
       "030/123 45 67. A number in the own country is dialled with the national prefix, or without the own\n"
       "area code; one abroad with the international prefix; the outside-line digits go first. A text the\n"
       "line takes as a dial string is dialled as written. \"\" unsets a setting; with nothing set a number\n"
       "after + cannot be dialled and is refused. See docs/tools.md.",
       DialingOptions(), RunDialing},
  };
  return kCommands;
}

// Returns null for an unknown name. Both callers in main test for that and turn it into a usage
// error that points to `tevfax help`.
const Command* Find(const std::string& name) {
  for (const Command& c : Commands())
    if (name == c.name) return &c;
  return nullptr;
}

// A synopsis of several lines, each line after `first` and the later ones
// after `then`.
void PrintSynopsis(FILE* to, const char* first, const char* then, std::string_view synopsis) {
  // Each round prints one line and cuts it off the front of the view; the prefix changes from
  // first to then after the first round. An empty synopsis prints nothing, not even the prefix.
  for (const char* prefix = first; !synopsis.empty(); prefix = then) {
    // find gives npos when no newline is left, and min turns that into the length of the rest, so
    // the last line needs no '\n' of its own.
    const size_t end = std::min(synopsis.find('\n'), synopsis.size());
    // The view does not end in a NUL where the line ends, so the length has to be passed with
    // %.*s; a plain %s would run on into the following lines.
    std::fprintf(to, "%s%.*s\n", prefix, static_cast<int>(end), synopsis.data());
    // Skips the line and its newline. On the last line end equals the size, and end + 1 would be
    // more than remove_prefix may take, hence the min. With "a\nbc", end is 1 and two characters
    // go, leaving "bc"; then end is 2 and two go again, which ends the loop.
    synopsis.remove_prefix(std::min(end + 1, synopsis.size()));
  }
}

// The stream is the caller's choice: main sends the text to standard output when help was asked
// for, and to standard error when the command is missing, so that a script reading the output does
// not take it for a result.
void PrintOverview(FILE* to) {
  std::fputs("tevfax: fax jobs and printer state from the command line\n\nusage:\n", to);
  for (const Command& c : Commands()) PrintSynopsis(to, "  ", "  ", c.synopsis);
  std::fputs("  tevfax help [COMMAND] | tevfax COMMAND --help | tevfax --version\n\n"
             "exit status: 0 success, 1 refused by the library, the printer or the device, 2 usage error\n"
             "examples:\n"
             "  tevfax printers\n"
             "  tevfax send \"Office Fax\" --to 0123456789 --resolution fine report.txt scan.tif\n"
             "  tevfax status \"Office Fax\" --json\n"
             "  tevfax unlock \"Office Fax\"\n",
             to);
}

void PrintHelp(const Command& c) {
  // The seven spaces are as wide as "usage: ", so the later lines of a synopsis line up under the
  // first.
  PrintSynopsis(stdout, "usage: ", "       ", c.synopsis);
  std::printf("\n%s\n", c.about.c_str());
  if (!c.options.empty()) std::printf("\noptions:\n%s", OptionsHelp(c.options).c_str());
}

// Looks at the raw arguments before ParseArgs does, so `tevfax send --help` works although
// PRINTER, --to and FILE are missing, and a mistake elsewhere on the line does not hide the help.
bool WantsHelp(std::span<char* const> args) {
  for (char* a : args) {
    // Words after "--" are plain arguments: in `tevfax send P -- --help` the last word can name a
    // file and does not ask for help.
    if (std::strcmp(a, "--") == 0) return false;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return true;
  }
  return false;
}

// The first argument that must reach the library as ANSI text and cannot.
bool Uncarried(const Command& c, const Args& args, std::string* why) {
  // Args::line must be set before this call; main does so right after parsing.
  const tevtools::Arguments& line = *args.line;
  // Stops at the first argument that cannot be carried and leaves the reason in why, which main
  // prints after the command's name.
  for (size_t i = 0; i < args.positional.size(); ++i)
    if (i < c.path_positional && !line.Carried(args.positional[i], why)) return true;
  // The null test has to come first, since an option name cannot be compared with a null
  // path_option. Commands without a path_option have the values of all their options checked; for
  // send the value of --auth-password-file is passed over, because it names a file.
  for (const auto& [name, values] : args.values)
    for (const std::string& v : values)
      if ((!c.path_option || name != c.path_option) && !line.Carried(v, why)) return true;
  return false;
}

}  // namespace
}  // namespace tevtools::tevfax

// Settles the requests that need no command first (no argument, --version, help), then finds the
// command, answers its --help, parses, checks the text of the arguments and runs it. Each step
// returns at once, so run is reached only with a known command and accepted arguments.
int main(int argc_given, char** argv_given) {
  using namespace tevtools::tevfax;
  // args->line points to this object during the whole run of the command, so it has to outlive
  // args. From here on its argc and argv are used in place of the given ones.
  tevtools::Arguments line(argc_given, argv_given);
  const int argc = line.argc();
  char** argv = line.argv();
  // Only the program name was given: the overview appears, but as a usage error and on standard
  // error.
  if (argc < 2) {
    PrintOverview(stderr);
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--version") {
    std::printf("tevfax %s\n", TEV_VERSION_STRING);
    return kExitOk;
  }
  if (first == "help" || first == "--help" || first == "-h") {
    // `help` alone prints the overview, and so do --help and -h whatever follows them. Only `help
    // NAME` passes, so argc is at least 3 below and argv[2] can be read.
    if (argc == 2 || first != "help") {
      PrintOverview(stdout);
      return kExitOk;
    }
    const Command* c = Find(argv[2]);
    if (!c) return Complain(kExitUsage, std::string("no command ") + argv[2] + " (try: tevfax help)");
    PrintHelp(*c);
    return kExitOk;
  }
  const Command* c = Find(first);
  if (!c) return Complain(kExitUsage, "no command " + line.Display(first) + " (try: tevfax help)");
  // Leaves out the program and the command name. argc is at least 2 here, so the subtraction
  // cannot wrap; `tevfax printers` gives an empty span.
  std::span<char* const> rest(argv + 2, static_cast<size_t>(argc - 2));
  if (WantsHelp(rest)) {
    PrintHelp(*c);
    return kExitOk;
  }
  std::string error;
  std::optional<Args> args = ParseArgs(rest, c->options, &error);
  if (!args) return Complain(kExitUsage, first + ": " + error);
  // Has to stand before Uncarried, which dereferences the pointer, and before run, which receives
  // the same Args.
  args->line = &line;
  // Checked before the command starts, so an argument that would reach the library altered is
  // refused as a usage error before any printer is touched.
  if (Uncarried(*c, *args, &error)) return Complain(kExitUsage, first + ": " + error);
  return c->run(*args);
}
