// The print-out of one call on standard output, for people who test dial
// strings. Write errors are ignored: the report changes nothing.

#include <cstdio>

#include "dialstr/chars.h"
#include "dialstr/dialstr.h"
#include "dialstr/vocabulary.h"

namespace tev::dialstr {

using namespace detail;


namespace {

constexpr const char* kSeparator = "-----------------------------------------------------------\n";

void Heading(const char* title) {
  std::fputs(kSeparator, stdout);
  std::fputs(title, stdout);
  std::fputs(kSeparator, stdout);
}

// Blanks and newlines are part of the texts, so the texts alone decide where a printed row breaks.
struct BitText {
  uint32_t bit;
  const char* on;
  const char* off;
};

constexpr BitText kCodeTexts[] = {
    {EXT_SET_FSUB, "[EXT_SET_FSUB        =  ON]   ", "[EXT_SET_FSUB        = OFF]   "},
    {EXT_SET_FSID, "[EXT_SET_FSID        =  ON]\n", "[EXT_SET_FSID        = OFF]\n"},
    {EXT_SET_FSEP, "[EXT_SET_FSEP        =  ON]   ", "[EXT_SET_FSEP        = OFF]   "},
    {EXT_SET_FPWD, "[EXT_SET_FPWD        =  ON]\n", "[EXT_SET_FPWD        = OFF]\n"},
    {EXT_SET_SADR, "[EXT_SET_SADR        =  ON]   ", "[EXT_SET_SADR        = OFF]   "},
    {EXT_SET_UUI, "[EXT_SET_UUI         =  ON]\n", "[EXT_SET_UUI         = OFF]\n"},
};

// The order sets the layout, since an entry ending in blanks is continued by the next one. ig3,
// ig3_ext and g4 share one row; the other entries stand in pairs.
constexpr BitText kLineTexts[] = {
    {line_bits::g3, "g3          = ON    ", "g3          = OFF   "},
    {line_bits::g3_emp, "g3_emp      = ON \n", "g3_emp      = OFF\n"},
    {line_bits::g3_1, "g3_1        = ON    ", "g3_1        = OFF   "},
    {line_bits::g3_2, "g3_2        = ON \n", "g3_2        = OFF\n"},
    {line_bits::g3_3, "g3_3        = ON    ", "g3_3        = OFF   "},
    {line_bits::g3_ext, "g3_ext      = ON \n", "g3_ext      = OFF\n"},
    {line_bits::g3_emp_ext, "g3_emp_ext  = ON    ", "g3_emp_ext  = OFF   "},
    {line_bits::g3_1_ext, "g3_1_ext    = ON \n", "g3_1_ext    = OFF\n"},
    {line_bits::g3_2_ext, "g3_2_ext    = ON    ", "g3_2_ext    = OFF   "},
    {line_bits::g3_3_ext, "g3_3_ext    = ON \n", "g3_3_ext    = OFF\n"},
    {line_bits::ig3, "ig3         = ON    ", "ig3         = OFF   "},
    {line_bits::ig3_ext, "ig3_ext     = ON    ", "ig3_ext     = OFF   "},
    {line_bits::g4, "g4          = ON \n", "g4          = OFF\n"},
    {line_bits::sip, "sip         = ON    ", "sip         = OFF   "},
    {line_bits::h323, "h323        = ON \n", "h323        = OFF\n"},
};

constexpr const char* kModeLines[] = {
    "Function_Mode  = FAX_PARSE_STR\n",
    "Function_Mode  = FAX_BUILD_STR\n",
    "Function_Mode  = FAX_CHK_DIAL_STR\n",
    "Function_Mode  = FAX_CHK_FAX_CODE\n",
};

// Indexed by line type, and the number in brackets is the index. DumpDialStr bounds the index by
// kLastLineType, not by the table's size, so a new line type needs its row here too.
constexpr const char* kLineTypeLines[] = {
    "line_type      = LIBFAX_LINE_G3(0)\n",
    "line_type      = LIBFAX_LINE_EXT(1)\n",
    "line_type      = LIBFAX_LINE_G3_1(2)\n",
    "line_type      = LIBFAX_LINE_G3_1_EXT(3)\n",
    "line_type      = LIBFAX_LINE_G3_2(4)\n",
    "line_type      = LIBFAX_LINE_G3_2_EXT(5)\n",
    "line_type      = LIBFAX_LINE_G3_3(6)\n",
    "line_type      = LIBFAX_LINE_G3_3_EXT(7)\n",
    "line_type      = LIBFAX_LINE_G3_AUTO(8)\n",
    "line_type      = LIBFAX_LINE_EXT_AUTO(9)\n",
    "line_type      = LIBFAX_LINE_IG3(10)\n",
    "line_type      = LIBFAX_LINE_IG3_EXT(11)\n",
    "line_type      = LIBFAX_LINE_G4(12)\n",
    "line_type      = LIBFAX_LINE_SIP(13)\n",
    "line_type      = LIBFAX_LINE_H323(14)\n",
};

// Prints a text for each entry, set or not. With EXT_SET_FSID alone in `set`, the first row shows
// FSUB OFF and FSID ON, and the next two rows are OFF.
void Bits(const BitText* texts, size_t count, uint32_t set) {
  for (size_t i = 0; i < count; ++i) {
    std::fputs((set & texts[i].bit) ? texts[i].on : texts[i].off, stdout);
  }
}

// A slot's letter byte (a zero byte for an empty slot) and its code.
void Slot(const char* format, char mode, const char* code, size_t width) {
  // The format has to take the letter, the length and the text in this order. The length caps what
  // %.*s reads, so a code without a terminator stops at `width`.
  std::printf(format, static_cast<unsigned char>(mode), FieldLength(code, width), code);
}

}  // namespace

// LibfaxSetDialStr calls this last, so the values are those the call leaves, with max_length
// already replaced on IP lines. Only FAX_PARSE_STR fills `fax`; in the other modes the parsed
// codes go to a working record and do not show here.
void DumpDialStr(LibfaxMode mode, uint16_t max_length, LibfaxLineType line_type,
                 const DialCode& dial, const FaxCode& fax, const EnableInfo& enable,
                 LibfaxResult result) {
  // Text fields may lack a terminator (a caller's record); none is read past its width.
  const int dial_length = FieldLength(dial.DialNumber);
  std::fputs("\n", stdout);
  std::printf("TestData:%.*s\n", dial_length, dial.DialNumber);
  std::printf("TestDataLength = %d\n", dial_length);
  std::printf("MAX Length     = %d\n", static_cast<int>(max_length));
  if (mode <= FAX_CHK_FAX_CODE) std::fputs(kModeLines[mode], stdout);
  // An unknown line type can get this far, so 15, for one, is printed as a number instead of being
  // used as an index.
  if (line_type <= kLastLineType) {
    std::fputs(kLineTypeLines[line_type], stdout);
  } else {
    std::printf("line_type error = %d\n", static_cast<int>(line_type));
  }

  Heading("DIAL Code\n");
  // After a fault in a scan this can be the fault's place, counted from 0, and not the length.
  // Checking 12S on a G3 line leaves 2 here, while TestDataLength says 3.
  std::printf("DialLength = %d\n", static_cast<int>(dial.DialLength));
  std::printf("DialNumber = %.*s\n", dial_length, dial.DialNumber);
  std::fputs("\n", stdout);

  Heading("FAX Code\n");
  std::printf("fax_code.tel_number  = %.*s\n", FieldLength(fax.tel_number), fax.tel_number);
  const FcodeSlots& f = fax.Fcode;
  const G4codeSlots& g4 = fax.G4code;
  Slot("fax_code.Fcode.Mode1  = %c  fax_code.Fcode.Code1  = %.*s\n", f.Mode1, f.Code1, kFcodeSize);
  Slot("fax_code.Fcode.Mode2  = %c  fax_code.Fcode.Code2  = %.*s\n", f.Mode2, f.Code2, kFcodeSize);
  Slot("fax_code.Fcode.Mode3  = %c  fax_code.Fcode.Code3  = %.*s\n", f.Mode3, f.Code3, kFcodeSize);
  Slot("fax_code.Fcode.Mode4  = %c  fax_code.Fcode.Code4  = %.*s\n", f.Mode4, f.Code4, kFcodeSize);
  Slot("fax_code.G4code.Mode1 = %c  fax_code.G4code.Code1 = %.*s\n", g4.Mode1, g4.Code1, kSadrSize);
  Slot("fax_code.G4code.Mode2 = %c  fax_code.G4code.Code2 = %.*s\n", g4.Mode2, g4.Code2, kUuiSize);

  std::fputs("\n", stdout);
  Heading("Enable Code\n");
  Bits(kCodeTexts, sizeof kCodeTexts / sizeof kCodeTexts[0], enable.EnableCode);

  std::fputs("\n", stdout);
  Heading("Enable Line\n");
  // A fault in the number scan ends the parse before any code narrows the lines, so EnableLine
  // then still holds line_bits::kAll.
  Bits(kLineTexts, sizeof kLineTexts / sizeof kLineTexts[0], enable.EnableLine);

  std::fputs("\n", stdout);
  Heading("Return Code\n");
  if (result == FAX_CODE_OK) {
    std::fputs("FAX_CODE_OK\n\n", stdout);
    return;
  }
  // A result can carry several flags, and they print in table order, not in the order found: 12S
  // gives FAX_INVALID_DATA, then FAX_EXTCODE_NONE.
  for (const FaultName& entry : kFaultNames) {
    if (result & entry.flag) {
      std::fputs(entry.name, stdout);
      std::fputs(entry.flag == FAX_UNKNOWN_LINE ? "\t\n" : "\n", stdout);
    }
  }
  std::fputs("\n", stdout);
}

}  // namespace tev::dialstr
