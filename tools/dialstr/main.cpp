// dialstr: checks, takes apart and builds dial strings, for people who check
// dial strings and address books, and for scripts (the batch mode).
// `dialstr --help` tells the whole usage; docs/tools.md has examples.
//
// Exit status: 0 when the call reports no flag, 1 when it does (in list mode:
// when any line does; in batch mode: when an input line is malformed), 2 on
// a usage error.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <iostream>
#include <string>

#include "../common/cli.h"
#include "args.h"
#include "batch.h"
#include "console.h"
#include "dialstr/dialstr.h"
#include "names.h"

namespace {

using namespace tev::dialstr;

constexpr int kNoFault = 0;
constexpr int kFault = 1;
constexpr int kUsageError = 2;

constexpr const char* kHelp =
    "dialstr " TEV_VERSION_STRING ": checks, takes apart and builds fax dial strings\n"
    "\n"
    "A dial string is a number (on SIP and H.323 lines an address) followed by\n"
    "optional codes, each after its letter: S sub-address, I sender identification,\n"
    "P polling address, W password, / G4 sub-address, U user-user information.\n"
    "\n"
    "usage:\n"
    "  dialstr check     [--line TYPE] [--max M] DIALSTRING   check one dial string\n"
    "  dialstr check     [--line TYPE] [--max M] -            check one per line of standard input\n"
    "  dialstr check     [--line TYPE] [--max M] --list FILE  check one per line of FILE\n"
    "  dialstr parse     [--line TYPE] [--max M] DIALSTRING   take one apart\n"
    "  dialstr build     [--line TYPE] [--max M] PARTS...     build one from its parts\n"
    "  dialstr checkcode [--line TYPE] [--max M] PARTS...     check a set of parts\n"
    "  dialstr --batch                                        tab-separated calls on standard\n"
    "                                                         input, for scripts (docs/dialstr-batch.md)\n"
    "  dialstr help, dialstr --help                           this text\n"
    "  dialstr --version                                      the version\n"
    "\n"
    "options:\n"
    "  --line TYPE  the line type: a number 0-14 or its name, in any case (default g3)\n"
    "                 0 g3           1 ext (g3_ext)   2 g3_1         3 g3_1_ext\n"
    "                 4 g3_2         5 g3_2_ext       6 g3_3         7 g3_3_ext\n"
    "                 8 g3_auto (g3_emp)              9 ext_auto (g3_emp_ext)\n"
    "                10 ig3         11 ig3_ext       12 g4          13 sip       14 h323\n"
    "               the names in brackets are those of the \"enable line\" output; the\n"
    "               library's own names (LIBFAX_LINE_G3_AUTO) are taken too. All G3 line\n"
    "               types follow the same rules.\n"
    "  --dest N     the line type of a job destination, 1-16, mapped as a job's\n"
    "               destination check maps it (2 g4, 4 g3_2, 5 g3_3, 6 ext_auto,\n"
    "               7 g3_auto, 8 ig3, 9 ext, 11 sip, 12 h323, any other g3)\n"
    "  --max M      the longest dial string allowed, 0-65535 (default 254; sip and\n"
    "               h323 always allow 128)\n"
    "  --list FILE  (check) one dial string per line of FILE (- standard input); empty\n"
    "               lines are skipped, a carriage return before the line end is ignored.\n"
    "               Each line is answered \"LINE: TEXT: OK\" or\n"
    "               \"LINE: TEXT: fault at POSITION: NAME (what it means)\"\n"
    "\n"
    "parts (build, checkcode):\n"
    "  --tel NUMBER   the number or address\n"
    "  --sub CODE (S, slot 1)  --sid CODE (I, slot 2)  --sep CODE (P, slot 3)\n"
    "  --pwd CODE (W, slot 4)  --sadr CODE (/)  --uui CODE (U)\n"
    "  raw slots: --m1 L --c1 CODE ... --m4 L --c4 CODE, --gm1 L --gc1 CODE, --gm2 L --gc2 CODE\n"
    "             (a letter may be given empty for an empty slot)\n"
    "\n"
    "Faults are shown with the library's names and what they mean; a fault at a\n"
    "known place is marked with a caret under the dial string.\n"
    "\n"
    "examples:\n"
    "  dialstr check 0301234567S12I34\n"
    "  dialstr check --line sip \"sip:fax@example.com^S12\"\n"
    "  dialstr check --line g3 --list addressbook.txt\n"
    "  cut -f2 contacts.tsv | dialstr check --line ig3 -\n"
    "  dialstr parse --line ig3 0301234/1234U5678\n"
    "  dialstr build --tel 0301234567 --sub 12 --sid 34\n"
    "\n"
    "exit status: 0 no fault, 1 a fault (list mode: on any line), 2 a usage error\n";

// One line, not the whole usage: the person sees at once what was wrong.
int UsageError(const std::string& problem) { return tevtools::UsageError("dialstr", problem, kUsageError); }

// What each fault means, in plain words, beside the library's name for it.
struct FaultWords {
  LibfaxResult flag;
  const char* words;
};
constexpr FaultWords kFaultWords[] = {
    {FAX_UNKNOWN_LINE, "the line type is not one the library knows"},
    {FAX_INVALID_COBINATION,
     "codes that do not go together: I or W without its S or P, I or W where the number belongs, "
     "a second / or U, or S and P in one built string"},
    {FAX_LINE_EXT_MISSMATCH, "a code that this line type does not carry"},
    {FAX_LENGTH_TOO_LONG, "the number or the built dial string is longer than the maximum length"},
    {FAX_FAX_CODE_OVER, "the number is longer than the maximum length"},
    {FAX_FCODE_CODE1_OVER, "an S or P code longer than 20 characters"},
    {FAX_FCODE_CODE2_OVER, "an I or W code longer than 20 characters"},
    {FAX_G4CODE_CODE1_OVER, "a / code longer than 19 characters"},
    {FAX_G4CODE_CODE2_OVER, "a U code longer than 110 characters"},
    {FAX_INVALID_DATA, "a character that does not belong where it stands"},
    {FAX_EXTCODE_NONE, "a code letter with no code after it"},
    {FAX_ILLEGAL_PRIORITY, "a U code after a / code, which a check does not allow"},
    {FAX_ILLEGAL_USE, "nothing to check (an empty dial string), a part without its letter, or no such line type"},
    {FAX_ERR__PATTERN_1, "the number with its S and I codes is too long"},
    {FAX_ERR__PATTERN_2, "the number with its P and W codes is too long"},
    {FAX_ERR__PATTERN_3, "the number with its S and I codes and its G4 codes is too long"},
    {FAX_ERR__PATTERN_4, "the number with its P and W codes and its G4 codes is too long"},
    {FAX_ERR__PATTERN_5, "the number with its G4 codes is too long"},
    {FAX_FCODE_SUB_OR_SEP_DOUBLE, "an S or P code given twice"},
    {FAX_FCODE_SID_OR_PWD_DOUBLE, "an I or W code given twice"},
};
constexpr LibfaxResult WordedFlags() {
  LibfaxResult all = 0;
  for (const FaultWords& f : kFaultWords) all |= f.flag;
  return all;
}
static_assert(WordedFlags() == kAllResultFlags, "every flag the library reports has its words");

const char* WordsFor(LibfaxResult flag) {
  for (const FaultWords& f : kFaultWords) {
    if (f.flag == flag) return f.words;
  }
  return "";
}

bool ParseNumber(const char* text, unsigned long long low, unsigned long long high, unsigned long long* value) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (*end != 0 || v < low || v > high) return false;
  *value = v;
  return true;
}

bool ParseLine(const char* text, LibfaxLineType* line) {
  unsigned long long v;
  if (ParseNumber(text, 0, kLastLineType, &v)) {
    *line = static_cast<LibfaxLineType>(v);
    return true;
  }
  return dialstr_tool::LineTypeByName(text, line);
}

// A text longer than its field fills it without a terminator, as a caller's record may.
void Put(char* field, size_t width, const char* text, size_t n) {
  std::memset(field, 0, width);
  std::memcpy(field, text, n < width ? n : width);
}

template <size_t N>
std::string Text(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(field, n);
}

// The names of the set flags and their words: "NAME (words); NAME (words)".
std::string Faults(LibfaxResult result) {
  std::string out;
  for (const FlagName& f : kResultFlagNames) {
    if ((result & f.flag) == 0) continue;
    if (!out.empty()) out += "; ";
    out += f.name + std::string(" (") + WordsFor(f.flag) + ")";
  }
  return out;
}

void PrintResult(LibfaxResult result) {
  std::printf("result       0x%08X", result);
  if (result == FAX_CODE_OK) std::printf(" FAX_CODE_OK (no fault)");
  std::printf("\n");
  for (const FlagName& f : kResultFlagNames) {
    if (result & f.flag) std::printf("  %-28s %s\n", f.name, WordsFor(f.flag));
  }
}

void PrintLineType(LibfaxLineType line) {
  std::printf("line type    %u %s (%s)\n", static_cast<unsigned>(line), dialstr_tool::LineTypeName(line),
              dialstr_tool::LibraryLineTypeName(line));
}

void PrintEnable(const EnableInfo& enable) {
  static const struct {
    uint32_t bit;
    const char* name;
  } lines[] = {
      {line_bits::g3, "g3"},         {line_bits::g3_emp, "g3_emp"},         {line_bits::g3_1, "g3_1"},
      {line_bits::g3_2, "g3_2"},     {line_bits::g3_3, "g3_3"},             {line_bits::g3_ext, "g3_ext"},
      {line_bits::g3_emp_ext, "g3_emp_ext"}, {line_bits::g3_1_ext, "g3_1_ext"}, {line_bits::g3_2_ext, "g3_2_ext"},
      {line_bits::g3_3_ext, "g3_3_ext"}, {line_bits::ig3, "ig3"},           {line_bits::ig3_ext, "ig3_ext"},
      {line_bits::g4, "g4"},         {line_bits::sip, "sip"},               {line_bits::h323, "h323"},
  },
    codes[] = {
        {EXT_SET_FSUB, "EXT_SET_FSUB"}, {EXT_SET_FSID, "EXT_SET_FSID"}, {EXT_SET_FSEP, "EXT_SET_FSEP"},
        {EXT_SET_FPWD, "EXT_SET_FPWD"}, {EXT_SET_SADR, "EXT_SET_SADR"}, {EXT_SET_UUI, "EXT_SET_UUI"},
    };
  std::printf("enable line  0x%08X", enable.EnableLine);
  if (enable.EnableLine == 0) std::printf(" none");
  for (const auto& l : lines) {
    if (enable.EnableLine & l.bit) std::printf(" %s", l.name);
  }
  std::printf("\nenable code  0x%08X", enable.EnableCode);
  if (enable.EnableCode == 0) std::printf(" none");
  for (const auto& c : codes) {
    if (enable.EnableCode & c.bit) std::printf(" %s", c.name);
  }
  std::printf("\n");
}

void PrintSlot(const char* label, char mode, const std::string& code) {
  if (mode == 0 && code.empty()) {
    std::printf("%-12s (empty)\n", label);
  } else if (mode == 0) {
    std::printf("%-12s (no letter) %s\n", label, code.c_str());
  } else {
    std::printf("%-12s %c %s\n", label, mode, code.c_str());
  }
}

void PrintParts(const FaxCode& fax) {
  std::printf("tel_number   %s\n", Text(fax.tel_number).c_str());
  PrintSlot("Fcode 1", fax.Fcode.Mode1, Text(fax.Fcode.Code1));
  PrintSlot("Fcode 2", fax.Fcode.Mode2, Text(fax.Fcode.Code2));
  PrintSlot("Fcode 3", fax.Fcode.Mode3, Text(fax.Fcode.Code3));
  PrintSlot("Fcode 4", fax.Fcode.Mode4, Text(fax.Fcode.Code4));
  PrintSlot("G4code 1", fax.G4code.Mode1, Text(fax.G4code.Code1));
  PrintSlot("G4code 2", fax.G4code.Mode2, Text(fax.G4code.Code2));
}

// Sets one part from an option; false when the option is not a part.
bool SetPart(FaxCode* fax, const char* option, const char* value, bool* bad_letter) {
  struct Raw {
    const char* letter_option;
    const char* code_option;
    char* mode;
    char* code;
    size_t width;
    const char* named_option;
    char named_letter;
  } raws[] = {
      {"--m1", "--c1", &fax->Fcode.Mode1, fax->Fcode.Code1, sizeof fax->Fcode.Code1, "--sub", 'S'},
      {"--m2", "--c2", &fax->Fcode.Mode2, fax->Fcode.Code2, sizeof fax->Fcode.Code2, "--sid", 'I'},
      {"--m3", "--c3", &fax->Fcode.Mode3, fax->Fcode.Code3, sizeof fax->Fcode.Code3, "--sep", 'P'},
      {"--m4", "--c4", &fax->Fcode.Mode4, fax->Fcode.Code4, sizeof fax->Fcode.Code4, "--pwd", 'W'},
      {"--gm1", "--gc1", &fax->G4code.Mode1, fax->G4code.Code1, sizeof fax->G4code.Code1, "--sadr", '/'},
      {"--gm2", "--gc2", &fax->G4code.Mode2, fax->G4code.Code2, sizeof fax->G4code.Code2, "--uui", 'U'},
  };
  const size_t n = std::strlen(value);
  if (std::strcmp(option, "--tel") == 0) {
    Put(fax->tel_number, sizeof fax->tel_number, value, n);
    return true;
  }
  for (const Raw& r : raws) {
    if (std::strcmp(option, r.letter_option) == 0) {
      if (n > 1) *bad_letter = true;
      *r.mode = value[0];
      return true;
    }
    if (std::strcmp(option, r.code_option) == 0) {
      Put(r.code, r.width, value, n);
      return true;
    }
    if (std::strcmp(option, r.named_option) == 0) {
      *r.mode = r.named_letter;
      Put(r.code, r.width, value, n);
      return true;
    }
  }
  return false;
}

// A value no fault position can take: tells whether the parse wrote one.
constexpr uint16_t kNoPosition = 0xFFFF;

struct Checked {
  LibfaxResult result;
  uint16_t position;  // kNoPosition when the fault has no place
};

Checked CheckOne(const std::string& text, uint16_t max, LibfaxLineType line) {
  DialCode dial;
  std::memset(&dial, 0, sizeof dial);
  dial.DialLength = kNoPosition;
  Put(dial.DialNumber, sizeof dial.DialNumber, text.data(), text.size());
  const LibfaxResult result = LibfaxSetDialStr(FAX_CHK_DIAL_STR, max, line, &dial, nullptr, nullptr);
  return {result, result == FAX_CODE_OK ? kNoPosition : dial.DialLength};
}

// One verdict per line, for cleaning up an address book.
int CheckList(std::istream& in, uint16_t max, LibfaxLineType line) {
  int status = kNoFault;
  std::string text;
  for (unsigned number = 1; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) continue;
    std::string verdict;
    if (const size_t zero = tevtools::ZeroPosition(text)) {
      // The library would read the line only up to it.
      verdict = "a zero character at position " + std::to_string(zero);
      text = text.substr(0, zero - 1) + "<U+0000>" + text.substr(zero);
    } else if (text.size() > kDialNumberMaxChars) {
      verdict = "longer than " + std::to_string(kDialNumberMaxChars) + " characters";
    } else if (const Checked c = CheckOne(text, max, line); c.result != FAX_CODE_OK) {
      if (c.position != kNoPosition) verdict = "fault at " + std::to_string(c.position) + ": ";
      verdict += Faults(c.result);
    }
    if (!verdict.empty()) status = kFault;
    std::printf("%u: %s: %s\n", number, text.c_str(), verdict.empty() ? "OK" : verdict.c_str());
  }
  return status;
}

// Where the fault lies: a caret under the dial string as printed above it.
void PrintPosition(const std::string& number, uint16_t position) {
  std::printf("%*s^ fault at %u", 13 + static_cast<int>(position), "", static_cast<unsigned>(position));
  if (position < number.size()) {
    std::printf(" ('%c')\n", number[position]);
  } else {
    std::printf(" (end of text)\n");
  }
}

}  // namespace

int main(int argc_given, char** argv_given) {
  // Arguments as the system gives them: a dial string the ANSI code page
  // cannot carry is refused by its character, FILE opened by its name as typed.
  tevtools::Arguments command_line(argc_given, argv_given);
  const int argc = command_line.argc();
  char** argv = command_line.argv();
  dialstr_tool::PrepareConsole();
  if (tevtools::AnsweredHelpOrVersion(argc, argv, "dialstr", kHelp)) return 0;
  if (argc < 2) return UsageError("no command given");
  const std::string command = argv[1];
  if (command == "--batch") {
    if (argc != 2) return UsageError("--batch takes no further arguments");
    const int status = dialstr_tool::RunBatch();
    if (status == dialstr_tool::kBatchStreamFailed) std::fprintf(stderr, "dialstr: reading or writing failed\n");
    return status;
  }

  LibfaxMode mode;
  if (!dialstr_tool::ModeByName(command, &mode)) {
    return UsageError("unknown command \"" + command + "\"; the commands are check, parse, build, checkcode");
  }
  const bool builds = mode == FAX_BUILD_STR || mode == FAX_CHK_FAX_CODE;

  LibfaxLineType line = LIBFAX_LINE_G3;
  uint16_t max = 254;
  const char* dial_string = nullptr;
  const char* list = nullptr;
  FaxCode fax;
  std::memset(&fax, 0, sizeof fax);
  for (int i = 2; i < argc; ++i) {
    const char* arg = argv[i];
    const bool is_option = std::strncmp(arg, "--", 2) == 0;
    if (!is_option) {
      if (builds) return UsageError(command + " takes its parts as options, not \"" + arg + "\"");
      if (dial_string || list) return UsageError("one dial string at a time (--list FILE checks many)");
      dial_string = arg;
      continue;
    }
    if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
    const char* value = argv[++i];
    unsigned long long number;
    bool bad_letter = false;
    if (std::strcmp(arg, "--line") == 0) {
      if (!ParseLine(value, &line)) {
        return UsageError("--line takes 0-14 or a line type name (g3, ext, ... sip, h323), not \"" +
                          std::string(value) + "\"");
      }
    } else if (std::strcmp(arg, "--dest") == 0) {
      if (!ParseNumber(value, 1, 16, &number)) {
        return UsageError("--dest takes a destination line type 1-16, not \"" + std::string(value) + "\"");
      }
      line = MapDestinationLineType(static_cast<int32_t>(number));
    } else if (std::strcmp(arg, "--max") == 0) {
      if (!ParseNumber(value, 0, 0xFFFF, &number)) {
        return UsageError("--max takes 0-65535, not \"" + std::string(value) + "\"");
      }
      max = static_cast<uint16_t>(number);
    } else if (std::strcmp(arg, "--list") == 0 && mode == FAX_CHK_DIAL_STR) {
      if (dial_string || list) return UsageError("one dial string at a time (--list FILE checks many)");
      list = value;
    } else if (builds && SetPart(&fax, arg, value, &bad_letter)) {
      if (bad_letter) return UsageError(std::string(arg) + " takes one letter or none, not \"" + value + "\"");
    } else {
      return UsageError("unknown option " + std::string(arg) + " for " + command);
    }
  }

  for (int i = 1; i < argc; ++i) {
    std::string why;
    if (argv[i] != list && !command_line.Carried(argv[i], &why)) return UsageError(why);
  }
  if (dial_string && mode == FAX_CHK_DIAL_STR && std::strcmp(dial_string, "-") == 0) list = "-";
  if (list) {
    if (std::strcmp(list, "-") == 0) return CheckList(std::cin, max, line);
    std::string bytes;
    if (!tevtools::ReadArgumentFile(command_line, list, &bytes)) {
      std::fprintf(stderr, "dialstr: cannot read %s\n", command_line.Display(list).c_str());
      return kUsageError;
    }
    std::istringstream file(bytes);
    return CheckList(file, max, line);
  }
  if (!builds && !dial_string) return UsageError(command + " needs a dial string");

  DialCode dial;
  std::memset(&dial, 0, sizeof dial);
  dial.DialLength = kNoPosition;
  if (dial_string) {
    const size_t n = std::strlen(dial_string);
    if (n > kDialNumberMaxChars) {
      return UsageError("a dial string holds at most " + std::to_string(kDialNumberMaxChars) + " characters, this one " +
                        std::to_string(n));
    }
    Put(dial.DialNumber, sizeof dial.DialNumber, dial_string, n);
  }
  EnableInfo enable{};
  const LibfaxResult result = LibfaxSetDialStr(mode, max, line, &dial, &fax, &enable);

  const std::string number = Text(dial.DialNumber);
  std::printf("dial string  %s\n", number.c_str());
  if (builds) {
    std::printf("dial length  %u\n", static_cast<unsigned>(dial.DialLength));
  } else if (dial.DialLength != kNoPosition) {
    PrintPosition(number, dial.DialLength);
  }
  PrintResult(result);
  PrintLineType(line);
  PrintEnable(enable);
  if (mode == FAX_PARSE_STR) PrintParts(fax);
  return result == FAX_CODE_OK ? kNoFault : kFault;
}
