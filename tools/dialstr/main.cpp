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
#include <optional>
#include <string>

#include "../common/cli.h"
#include "args.h"
#include "batch.h"
#include "console.h"
#include "client/ansi_text.h"
#include "client/line_types.h"
#include "dialstr/dialstr.h"
#include "contract/dialing.h"
#include "dialstr/vocabulary.h"
#include "dialstr/written.h"
#include "names.h"

namespace {

using namespace tev::dialstr;

// These statuses serve the commands that main handles itself. Batch mode returns RunBatch's own
// status unchanged, so a script that calls --batch can also see 3. A list FILE that cannot be read
// counts as kUsageError, which keeps 1 for faults found in dial strings.
constexpr int kNoFault = 0;
constexpr int kFault = 1;
constexpr int kUsageError = 2;

// The defaults, ranges and option names told here are set elsewhere: g3 and 254 are the initial
// values in main, 0-65535 is the range given to ParseNumber, and the parts are the rows of the
// table in SetPart. A change there needs its counterpart in this text. The tests look for "usage:"
// and "examples:" in it.
constexpr const char* kHelp =
    "dialstr " TEV_VERSION_STRING ": checks, takes apart and builds fax dial strings\n"
    "\n"
    "A dial string is a number (on SIP and H.323 lines an address) followed by\n"
    "optional codes, each after its letter: S sub-address, I sender identification,\n"
    "P polling address, W password, / G4 sub-address, U user-user information.\n"
    "A number as people write it (+49 30 1234567, +44 (20) 7946 0958, 030/123 45 67),\n"
    "which the line does not take as a dial string, is shown with the dial string\n"
    "that the user's dialling settings make of it (tevfax dialing), and that is\n"
    "checked or taken apart.\n"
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
    "  --line TYPE  the line type, by name in any case, '-' or '_' alike (default g3):\n"
    "                 g3 ext g3_1 g3_1_ext g3_2 g3_2_ext g3_3 g3_3_ext g3_auto ext_auto\n"
    "                 ig3 ig3_ext g4 sip h323\n"
    "               also the library's names (LIBFAX_LINE_G3_AUTO), those of the \"enable\n"
    "               line\" output (g3_ext is ext, g3_emp g3_auto, g3_emp_ext ext_auto) and\n"
    "               the names of a job's line types (tevfax, the automation objects).\n"
    "               A number is a job's line type, 1-16, as TevLineType takes it: 2 is\n"
    "               g4, 12 h323 (mail and machine addresses take no dial string).\n"
    "               All G3 line types follow the same rules.\n"
    "  --dest N     the same as --line N\n"
    "  --max M      the longest dial string allowed, 0-65535 (default 254; sip and\n"
    "               h323 always allow 128)\n"
    "  --list FILE  (check) one dial string per line of FILE (- standard input); empty\n"
    "               lines are skipped, a carriage return before the line end is ignored.\n"
    "               Each line is answered \"LINE: TEXT: OK\" or\n"
    "               \"LINE: TEXT: fault at character N: NAME (what it means)\"\n"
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
    "  dialstr check \"+49 30 1234567\"\n"
    "  dialstr check --line g3 --list addressbook.txt\n"
    "  cut -f2 contacts.tsv | dialstr check --line ig3 -\n"
    "  dialstr parse --line ig3 0301234/1234U5678\n"
    "  dialstr build --tel 0301234567 --sub 12 --sid 34\n"
    "\n"
    "exit status: 0 no fault, 1 a fault (list mode: on any line), 2 a usage error\n";

// One line, not the whole usage: the person sees at once what was wrong.
int UsageError(const std::string& problem) { return tevtools::UsageError("dialstr", problem, kUsageError); }

// Reads a plain decimal number from low to high, both included, and writes *value only on success.
// The first character must be a digit, because strtoull would otherwise skip leading blanks and
// accept a sign, turning "-1" into a huge value. An empty text fails the same test on its
// terminator.
bool ParseNumber(const char* text, unsigned long long low, unsigned long long high, unsigned long long* value) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  // A number too big for the type comes back as the largest unsigned long long, which lies above
  // the limit of 0xFFFF that --max passes, so errno need not be looked at. Base 10 reads "010" as
  // ten.
  const unsigned long long v = std::strtoull(text, &end, 10);
  // Anything left after the digits refuses the whole text: "254x" is not taken as 254.
  if (*end != 0 || v < low || v > high) return false;
  *value = v;
  return true;
}

// A line type by name or by a job's line-type number, given with `option`
// (--line or --dest); the reason when refused.
std::optional<std::string> ParseLine(const std::string& option, const char* text, LibfaxLineType* line) {
  // The parser takes both names and job numbers; an empty result means that it knows neither, as
  // for "g5" or 17.
  const auto choice = tev::client::ParseLineType(text);
  if (!choice) {
    return option + " takes a line type name (g3, ext, g3_1, ... g4, sip, h323) or a job's line type 1-16, not \"" +
           std::string(text) + "\"";
  }
  // A job_type of 0 passes over this test. Otherwise the job's type must be one that is reached by
  // a dial string: 10 is a known number, yet it means mail and is refused here with its own
  // reason.
  if (choice->job_type && !DestinationCarriesDialString(choice->job_type)) {
    return option + " " + std::string(text) + ": " + tev::client::JobLineTypeLabel(choice->job_type) +
           " takes an address, not a dial string";
  }
  *line = choice->line;
  // No value means success here: the caller treats a returned string as the usage error to print.
  return std::nullopt;
}

// A text longer than its field fills it without a terminator, as a caller's record may.
void Put(char* field, size_t width, const char* text, size_t n) {
  // Clearing the field first gives a shorter text its terminator and leaves no old bytes behind
  // it. A text of exactly `width` characters also fills the field without a terminator, so such
  // fields must be read back with Text, not as C strings.
  std::memset(field, 0, width);
  std::memcpy(field, text, n < width ? n : width);
}

// The counterpart of Put: N is taken from the array type, so the reading stops at the field's end
// even where no terminator stands. It needs the array itself; a pointer to the field would not
// match.
template <size_t N>
std::string Text(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(field, n);
}

// The names of the set flags and their words: "NAME (words); NAME (words)".
std::string Faults(LibfaxResult result) {
  // The order is that of kFaultNames, and a result without flags gives an empty string.
  // 0x00001800, for example, gives FAX_INVALID_DATA and FAX_EXTCODE_NONE with "; " between them.
  std::string out;
  for (const FaultName& f : kFaultNames) {
    if ((result & f.flag) == 0) continue;
    if (!out.empty()) out += "; ";
    out += f.name + std::string(" (") + f.words + ")";
  }
  return out;
}

// Prints the raw value before the names, so that a flag without a row in kFaultNames still shows
// in the hex digits. The tests compare the blanks and column widths literally.
void PrintResult(LibfaxResult result) {
  std::printf("result       0x%08X", result);
  if (result == FAX_CODE_OK) std::printf(" FAX_CODE_OK (no fault)");
  std::printf("\n");
  for (const FaultName& f : kFaultNames) {
    if (result & f.flag) std::printf("  %-28s %s\n", f.name, f.words);
  }
}

void PrintLineType(LibfaxLineType line) {
  std::printf("line type    %s (%s = %u)\n", LineName(line), LibraryLineName(line), static_cast<unsigned>(line));
}

// Spells out the two masks that LibfaxSetDialStr filled in. The line names printed here must stay
// names that --line accepts, since a test feeds each of them back in; that is why g3_emp and
// g3_ext are accepted beside g3_auto and ext.
void PrintEnable(const EnableInfo& enable) {
  // One unnamed struct type serves both tables, `lines` for the bits of EnableLine and `codes` for
  // those of EnableCode. The order of the rows is the order of the output.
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
  // The leading line end closes the list of line names, which has no fixed length.
  std::printf("\nenable code  0x%08X", enable.EnableCode);
  if (enable.EnableCode == 0) std::printf(" none");
  for (const auto& c : codes) {
    if (enable.EnableCode & c.bit) std::printf(" %s", c.name);
  }
  std::printf("\n");
}

// Tells apart the states a slot can be in, so that a half-filled one stays visible: neither letter
// nor code, a code without its letter, and a letter with or without a code. A mode of 0 stands for
// no letter and must not reach %c, which would put a zero byte into the output.
void PrintSlot(const char* label, char mode, const std::string& code) {
  if (mode == 0 && code.empty()) {
    std::printf("%-12s (empty)\n", label);
  } else if (mode == 0) {
    std::printf("%-12s (no letter) %s\n", label, code.c_str());
  } else {
    std::printf("%-12s %c %s\n", label, mode, code.c_str());
  }
}

// Called for the parse mode only. There main accepts no part options and hands over a zeroed
// record, so what is shown here was put there by LibfaxSetDialStr.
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
  // Each row ties three options to one slot: one for the letter alone, one for the code alone, and
  // a named one that sets both. The rows hold pointers into *fax, so the table is built anew on
  // each call and must not become static.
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
  // The number has no letter and no slot, so it is handled apart from the table.
  if (std::strcmp(option, "--tel") == 0) {
    Put(fax->tel_number, sizeof fax->tel_number, value, n);
    return true;
  }
  for (const Raw& r : raws) {
    if (std::strcmp(option, r.letter_option) == 0) {
      // A value that is too long is reported through bad_letter while the function still returns
      // true. The caller can then tell a known option with a wrong value from an unknown option.
      // An empty value stores its terminator, 0, which is the mark of a slot without a letter.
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

// One verdict per line, for cleaning up an address book.
int CheckList(std::istream& in, uint16_t max, LibfaxLineType line) {
  // The status is only ever raised, so one bad line decides the exit status even when good lines
  // follow it.
  int status = kNoFault;
  // Read once before the loop, so that all lines are converted by the same settings.
  const tev::contract::DialingSettings settings = tev::contract::ReadDialingSettings();
  std::string text;
  // The count goes up in the loop header and so also runs on `continue`: skipped empty lines are
  // counted, and the printed number is the line's number in the file.
  for (unsigned number = 1; std::getline(in, text); ++number) {
    // getline has already removed the line feed, so a CR LF line still ends in its CR. Removing it
    // before the test for emptiness lets a blank line of a Windows file be skipped too.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) continue;
    std::string verdict;
    // ZeroAt counts from 1 and returns 0 when there is no zero character. This test comes first
    // because the functions below would get a text that C string handling cuts short.
    if (const size_t zero = tev::client::ZeroAt(text)) {
      // The library would read the line only up to it.
      verdict = "a zero character at position " + std::to_string(zero);
      // Puts a visible mark in place of the zero, since printf's %s would end the line there. With
      // the zero at position 3, the first 2 characters are kept and the rest goes on from index 3.
      text = text.substr(0, zero - 1) + "<U+0000>" + text.substr(zero);
    } else if (const DialledNumber d = Dialled(text, line, max, settings); d.form == DialForm::kRefused) {
      verdict = "cannot be dialled as written";
      // Position 0 means that the refusal concerns no single place; the reason then stands alone.
      if (d.conversion.position > 0) verdict += " at character " + std::to_string(d.conversion.position);
      verdict += std::string(": ") + d.conversion.why;
    } else {
      const DialVerdict v = CheckDialString(DialStringOf(d, text), line, max);
      if (d.form == DialForm::kConverted) text += " (dialled " + std::string(d.conversion.dial) + ")";
      // This position counts from 1, with 0 for none, unlike DialLength in main, which counts from
      // 0. For 555S it is 4 here and 3 there, and both are shown as character 4.
      if (!v.ok() && v.position > 0) verdict = "fault at character " + std::to_string(v.position) + ": ";
      if (!v.ok()) verdict += Faults(v.flags);
    }
    // An empty verdict is the sign for OK, both for the exit status and for the text printed
    // below.
    if (!verdict.empty()) status = kFault;
    std::printf("%u: %s: %s\n", number, text.c_str(), verdict.empty() ? "OK" : verdict.c_str());
  }
  return status;
}

// Where the fault lies: a caret under the dial string as printed above it;
// the library counts from 0, people from 1.
void PrintPosition(const std::string& number, uint16_t position) {
  // 13 is the width of the label "dial string  ", and the empty string padded to 13 + position
  // puts the caret under the right character. For 555S with position 3 that is 16 blanks, then the
  // caret below the S.
  std::printf("%*s^ fault at character %u", 13 + static_cast<int>(position), "", static_cast<unsigned>(position) + 1);
  // A fault may lie just behind the last character, where there is nothing to quote.
  if (position < number.size()) {
    std::printf(" ('%c')\n", number[position]);
  } else {
    std::printf(" (end of text)\n");
  }
}

}  // namespace

// Takes the calls that need the least first: help and version, the batch mode, then the options, a
// list, and last a single dial string or set of parts, which ends in one call of LibfaxSetDialStr.
int main(int argc_given, char** argv_given) {
  // Arguments as the system gives them: a dial string the ANSI code page
  // cannot carry is refused by its character, FILE opened by its name as typed.
  tevtools::Arguments command_line(argc_given, argv_given);
  // From here on the arguments are those held by command_line. dial_string and list point into
  // them, so command_line has to live until main returns.
  const int argc = command_line.argc();
  char** argv = command_line.argv();
  // Must run before any input or output and before the library is called: one build switches the
  // standard streams to binary here, the other hands over the environment variable that the
  // library looks at.
  tevtools::dialstr::PrepareConsole();
  // Comes before the argument count and the command are looked at, so that a help option is also
  // answered after a command, as in `dialstr build --tel 1 -h`.
  if (tevtools::AnsweredHelpOrVersion(argc, argv, "dialstr", kHelp)) return 0;
  if (argc < 2) return UsageError("no command given");
  const std::string command = argv[1];
  if (command == "--batch") {
    if (argc != 2) return UsageError("--batch takes no further arguments");
    const int status = tevtools::dialstr::RunBatch();
    // The message goes to standard error, as standard output holds nothing but answers for the
    // calling script.
    if (status == tevtools::dialstr::kBatchStreamFailed) std::fprintf(stderr, "dialstr: reading or writing failed\n");
    return status;
  }

  LibfaxMode mode;
  if (!tevtools::dialstr::ModeByName(command, &mode)) {
    return UsageError("unknown command \"" + command + "\"; the commands are check, parse, build, checkcode");
  }
  // True for the two modes whose input is the set of parts in `fax`; the other two take their
  // input from a dial string. It decides which arguments are accepted and what DialLength means
  // after the call.
  const bool builds = mode == FAX_BUILD_STR || mode == FAX_CHK_FAX_CODE;

  LibfaxLineType line = LIBFAX_LINE_G3;
  uint16_t max = 254;
  // Null means not given. An empty argument is not null, so `dialstr check ""` counts as having a
  // dial string.
  const char* dial_string = nullptr;
  const char* list = nullptr;
  FaxCode fax;
  // Slots that no option names must read as empty: mode 0 and a code that starts with a
  // terminator.
  std::memset(&fax, 0, sizeof fax);
  for (int i = 2; i < argc; ++i) {
    const char* arg = argv[i];
    // A single "-" is not an option and goes on as the dial string; it gets its meaning after the
    // loop.
    const bool is_option = std::strncmp(arg, "--", 2) == 0;
    if (!is_option) {
      if (builds) return UsageError(command + " takes its parts as options, not \"" + arg + "\"");
      if (dial_string || list) return UsageError("one dial string at a time (--list FILE checks many)");
      dial_string = arg;
      continue;
    }
    // The value is fetched before the option is recognised, so an unknown option at the very end
    // is reported as lacking its value. A value may itself begin with "--".
    if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
    const char* value = argv[++i];
    unsigned long long number;
    bool bad_letter = false;
    if (std::strcmp(arg, "--line") == 0 || std::strcmp(arg, "--dest") == 0) {
      if (auto why = ParseLine(arg, value, &line)) return UsageError(*why);
    } else if (std::strcmp(arg, "--max") == 0) {
      if (!ParseNumber(value, 0, 0xFFFF, &number)) {
        return UsageError("--max takes 0-65535, not \"" + std::string(value) + "\"");
      }
      // The cast loses nothing, since ParseNumber has held the number to 0xFFFF.
      max = static_cast<uint16_t>(number);
    } else if (std::strcmp(arg, "--list") == 0 && mode == FAX_CHK_DIAL_STR) {
      // The same test as for a plain argument above, for the opposite order: a dial string first
      // and --list after it.
      if (dial_string || list) return UsageError("one dial string at a time (--list FILE checks many)");
      list = value;
    } else if (builds && SetPart(&fax, arg, value, &bad_letter)) {
      if (bad_letter) return UsageError(std::string(arg) + " takes one letter or none, not \"" + value + "\"");
    } else {
      // Options of another mode end here too, such as --list with parse or --tel with check.
      return UsageError("unknown option " + std::string(arg) + " for " + command);
    }
  }

  // Has to follow the option loop, because it needs to know which argument is the list's FILE. The
  // comparison is by pointer, so only that one argument is exempt, not another with the same text.
  for (int i = 1; i < argc; ++i) {
    std::string why;
    if (argv[i] != list && !command_line.Carried(argv[i], &why)) return UsageError(why);
  }
  // Only check reads "-" as standard input; for parse it stays a dial string of one character.
  if (dial_string && mode == FAX_CHK_DIAL_STR && std::strcmp(dial_string, "-") == 0) list = "-";
  if (list) {
    if (std::strcmp(list, "-") == 0) return CheckList(std::cin, max, line);
    std::string bytes;
    // The file is read whole and wrapped in a stream, so that a file and standard input go through
    // the same CheckList.
    if (!tevtools::ReadArgumentFile(command_line, list, &bytes)) {
      std::fprintf(stderr, "dialstr: cannot read %s\n", command_line.Display(list).c_str());
      return kUsageError;
    }
    std::istringstream file(bytes);
    return CheckList(file, max, line);
  }
  // Can only be asked after the list has been dealt with, since a list call has no dial string of
  // its own.
  if (!builds && !dial_string) return UsageError(command + " needs a dial string");

  // A number as people write it is shown with the dial string it makes.
  std::string converted;
  if (dial_string) {
    const DialledNumber d = Dialled(dial_string, line, max, tev::contract::ReadDialingSettings());
    if (d.form != DialForm::kAsWritten) std::printf("written      %s\n", dial_string);
    if (d.form == DialForm::kRefused) {
      // The position counts from 1 here, hence 12 and not the 13 of PrintPosition. For "+49 3X" it
      // is 6, which gives 18 blanks and the caret below the X.
      if (d.conversion.position > 0)
        std::printf("%*s^ at character %d\n", 12 + d.conversion.position, "", d.conversion.position);
      std::printf("cannot be dialled as written: %s\n", d.conversion.why);
      return kFault;
    }
    if (d.form == DialForm::kConverted) {
      std::printf("converted    by the dialling settings (tevfax dialing)\n");
      // The copy lives outside this block because dial_string points into it until the text is put
      // into the record, while `d` ends with the block.
      converted = d.conversion.dial;
      dial_string = converted.c_str();
    }
  }

  DialCode dial;
  std::memset(&dial, 0, sizeof dial);
  // For check and parse, DialLength returns the place of a fault. Setting it to "none" beforehand
  // means that a caret is printed only if the call changed it.
  dial.DialLength = kNoFaultPosition;
  if (dial_string) {
    const size_t n = std::strlen(dial_string);
    // Refused here because Put would cut the text without a word and a different dial string would
    // be checked. List mode instead reports such a line as a fault and goes on.
    if (n > kDialNumberMaxChars) {
      return UsageError("a dial string holds at most " + std::to_string(kDialNumberMaxChars) + " characters, this one " +
                        std::to_string(n));
    }
    Put(dial.DialNumber, sizeof dial.DialNumber, dial_string, n);
  }
  EnableInfo enable{};
  // The four modes share this one call. check and parse read `dial`; build and checkcode read
  // `fax`, and `dial` is then still zeroed because no dial string was accepted.
  const LibfaxResult result = LibfaxSetDialStr(mode, max, line, &dial, &fax, &enable);

  const std::string number = Text(dial.DialNumber);
  std::printf("dial string  %s\n", number.c_str());
  // After a build mode DialLength is printed as a length; otherwise it is a position counted from
  // 0, or kNoFaultPosition.
  if (builds) {
    std::printf("dial length  %u\n", static_cast<unsigned>(dial.DialLength));
  } else if (dial.DialLength != kNoFaultPosition) {
    PrintPosition(number, dial.DialLength);
  }
  PrintResult(result);
  PrintLineType(line);
  PrintEnable(enable);
  if (mode == FAX_PARSE_STR) PrintParts(fax);
  return result == FAX_CODE_OK ? kNoFault : kFault;
}
