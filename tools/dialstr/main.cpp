// dialstr: checks, takes apart and builds dial strings, for people who check
// dial strings and address books.
//
//   dialstr check     [--line N] [--max M] DIALSTRING
//   dialstr parse     [--line N] [--max M] DIALSTRING
//   dialstr build     [--line N] [--max M] PARTS...
//   dialstr checkcode [--line N] [--max M] PARTS...
//   dialstr --batch   < lines
//
// Exit status: 0 when the call reports no flag, 1 when it does (or, in batch
// mode, when an input line is malformed), 2 on a usage error.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch.h"
#include "console.h"
#include "dialstr/dialstr.h"

namespace {

using namespace tev::dialstr;

constexpr const char* kUsage =
    "usage:\n"
    "  dialstr check     [--line N] [--max M] DIALSTRING   check a dial string\n"
    "  dialstr parse     [--line N] [--max M] DIALSTRING   take it apart\n"
    "  dialstr build     [--line N] [--max M] PARTS...     build one from its parts\n"
    "  dialstr checkcode [--line N] [--max M] PARTS...     check a set of parts\n"
    "  dialstr --batch                                     tab-separated calls on standard input\n"
    "\n"
    "  --line N   line type: 0-14 or a name (g3, ext, g3_1, g3_1_ext, g3_2, g3_2_ext, g3_3,\n"
    "             g3_3_ext, g3_auto, ext_auto, ig3, ig3_ext, g4, sip, h323); default g3\n"
    "  --dest N   line type of a job destination (1-16), mapped as the destination check does\n"
    "  --max M    maximum length of the dial string (default 254; 128 on sip and h323)\n"
    "\n"
    "PARTS: --tel NUMBER  --sub CODE (S, slot 1)  --sid CODE (I, slot 2)  --sep CODE (P, slot 3)\n"
    "       --pwd CODE (W, slot 4)  --sadr CODE (/)  --uui CODE (U)\n"
    "       raw slots: --m1 L --c1 CODE ... --m4 L --c4 CODE, --gm1 L --gc1 CODE, --gm2 L --gc2 CODE\n"
    "       (a letter argument may be empty for an empty slot)\n"
    "\n"
    "batch input fields:  MODE LINE MAX INITLEN DIALNUMBER TEL M1 C1 M2 C2 M3 C3 M4 C4 GM1 GC1 GM2 GC2\n"
    "batch output fields: RESULT DIALLENGTH DIALNUMBER ENABLELINE ENABLECODE TEL M1 C1 M2 C2 M3 C3\n"
    "                     M4 C4 GM1 GC1 GM2 GC2\n";

int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "dialstr: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

constexpr const char* kLineNames[] = {"g3",       "ext",      "g3_1",    "g3_1_ext", "g3_2",
                                      "g3_2_ext", "g3_3",     "g3_3_ext", "g3_auto", "ext_auto",
                                      "ig3",      "ig3_ext",  "g4",      "sip",      "h323"};

bool SameLetters(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *a == *b;
}

bool ParseNumber(const char* text, unsigned long long limit, unsigned long long* value) {
  if (*text == 0) return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (*end != 0 || text[0] == '-' || v > limit) return false;
  *value = v;
  return true;
}

bool ParseLine(const char* text, LibfaxLineType* line) {
  unsigned long long v;
  if (ParseNumber(text, 0xFFFFFFFFull, &v)) {
    *line = static_cast<LibfaxLineType>(v);
    return true;
  }
  if (std::strncmp(text, "LIBFAX_LINE_", 12) == 0 || std::strncmp(text, "libfax_line_", 12) == 0) text += 12;
  for (LibfaxLineType i = 0; i <= kLastLineType; ++i) {
    if (SameLetters(text, kLineNames[i])) {
      *line = i;
      return true;
    }
  }
  return false;
}

// A text longer than its field fills it without a terminator, as a caller's record may.
void Put(char* field, size_t width, const char* text) {
  std::memset(field, 0, width);
  const size_t n = std::strlen(text);
  std::memcpy(field, text, n < width ? n : width);
}

template <size_t N>
std::string Text(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(field, n);
}

void PrintFlags(LibfaxResult result) {
  std::printf("result       0x%08X", result);
  if (result == FAX_CODE_OK) std::printf(" FAX_CODE_OK");
  for (const FlagName& f : kResultFlagNames) {
    if (result & f.flag) std::printf(" %s", f.name);
  }
  std::printf("\n");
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
  if (std::strcmp(option, "--tel") == 0) {
    Put(fax->tel_number, sizeof fax->tel_number, value);
    return true;
  }
  for (const Raw& r : raws) {
    if (std::strcmp(option, r.letter_option) == 0) {
      if (std::strlen(value) > 1) *bad_letter = true;
      *r.mode = value[0];
      return true;
    }
    if (std::strcmp(option, r.code_option) == 0) {
      Put(r.code, r.width, value);
      return true;
    }
    if (std::strcmp(option, r.named_option) == 0) {
      *r.mode = r.named_letter;
      Put(r.code, r.width, value);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  dialstr_tool::PrepareConsole();
  if (argc < 2) return Usage(nullptr);
  const std::string command = argv[1];
  if (command == "--batch") {
    if (argc != 2) return Usage("--batch takes no further arguments");
    return dialstr_tool::RunBatch(stdin, stdout);
  }
  if (command == "-h" || command == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }

  LibfaxMode mode;
  if (command == "check") {
    mode = FAX_CHK_DIAL_STR;
  } else if (command == "parse") {
    mode = FAX_PARSE_STR;
  } else if (command == "build") {
    mode = FAX_BUILD_STR;
  } else if (command == "checkcode") {
    mode = FAX_CHK_FAX_CODE;
  } else {
    return Usage(("unknown command " + command).c_str());
  }
  const bool builds = mode == FAX_BUILD_STR || mode == FAX_CHK_FAX_CODE;

  LibfaxLineType line = LIBFAX_LINE_G3;
  uint16_t max = 254;
  const char* dial_string = nullptr;
  FaxCode fax;
  std::memset(&fax, 0, sizeof fax);
  for (int i = 2; i < argc; ++i) {
    const char* arg = argv[i];
    const bool is_option = std::strncmp(arg, "--", 2) == 0;
    if (!is_option) {
      if (builds) return Usage("a build takes its parts as options");
      if (dial_string) return Usage("one dial string at a time");
      dial_string = arg;
      continue;
    }
    if (i + 1 >= argc) return Usage((std::string(arg) + " needs a value").c_str());
    const char* value = argv[++i];
    unsigned long long number;
    bool bad_letter = false;
    if (std::strcmp(arg, "--line") == 0) {
      if (!ParseLine(value, &line)) return Usage("--line takes 0-4294967295 or a line type name");
    } else if (std::strcmp(arg, "--dest") == 0) {
      if (!ParseNumber(value, 0x7FFFFFFF, &number)) return Usage("--dest takes a number");
      line = MapDestinationLineType(static_cast<int32_t>(number));
    } else if (std::strcmp(arg, "--max") == 0) {
      if (!ParseNumber(value, 0xFFFF, &number)) return Usage("--max takes 0-65535");
      max = static_cast<uint16_t>(number);
    } else if (builds && SetPart(&fax, arg, value, &bad_letter)) {
      if (bad_letter) return Usage((std::string(arg) + " takes one character or none").c_str());
    } else {
      return Usage((std::string("unknown option ") + arg).c_str());
    }
  }
  if (!builds && !dial_string) return Usage("no dial string given");

  DialCode dial;
  std::memset(&dial, 0, sizeof dial);
  // A value no fault position can take: tells whether the parse wrote one.
  constexpr uint16_t kNoPosition = 0xFFFF;
  dial.DialLength = kNoPosition;
  if (dial_string) {
    if (std::strlen(dial_string) > kDialNumberMaxChars) {
      std::fprintf(stderr, "dialstr: a dial string holds at most %u characters\n",
                   static_cast<unsigned>(kDialNumberMaxChars));
      return 2;
    }
    Put(dial.DialNumber, sizeof dial.DialNumber, dial_string);
  }
  EnableInfo enable{};
  const LibfaxResult result = LibfaxSetDialStr(mode, max, line, &dial, &fax, &enable);

  PrintFlags(result);
  const std::string number = Text(dial.DialNumber);
  if (builds) {
    std::printf("dial string  %s\n", number.c_str());
    std::printf("dial length  %u\n", static_cast<unsigned>(dial.DialLength));
  } else if (dial.DialLength == kNoPosition) {
    std::printf("fault at     none\n");
  } else if (dial.DialLength < number.size()) {
    std::printf("fault at     %u ('%c')\n", static_cast<unsigned>(dial.DialLength), number[dial.DialLength]);
  } else {
    std::printf("fault at     %u (end of text)\n", static_cast<unsigned>(dial.DialLength));
  }
  PrintEnable(enable);
  if (mode == FAX_PARSE_STR) PrintParts(fax);
  return result == FAX_CODE_OK ? 0 : 1;
}
