// The dial-string library: takes destination dial strings apart, builds them
// from their parts and checks them against line types and codes. Every fault
// is a flag in the result; nothing is thrown, nothing is allocated on the
// heap, and no state survives a call.
//
// The rest of the system uses LibfaxCheckDestination only; the other entry
// points are here for the library's own stages, its tool and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tev::dialstr {

// ---- Line types ---------------------------------------------------------------
using LibfaxLineType = uint32_t;
inline constexpr LibfaxLineType LIBFAX_LINE_G3 = 0;
inline constexpr LibfaxLineType LIBFAX_LINE_EXT = 1;
inline constexpr LibfaxLineType LIBFAX_LINE_G3_1 = 2;
inline constexpr LibfaxLineType LIBFAX_LINE_G3_1_EXT = 3;
inline constexpr LibfaxLineType LIBFAX_LINE_G3_2 = 4;
inline constexpr LibfaxLineType LIBFAX_LINE_G3_2_EXT = 5;
inline constexpr LibfaxLineType LIBFAX_LINE_G3_3 = 6;
inline constexpr LibfaxLineType LIBFAX_LINE_G3_3_EXT = 7;
inline constexpr LibfaxLineType LIBFAX_LINE_G3_AUTO = 8;
inline constexpr LibfaxLineType LIBFAX_LINE_EXT_AUTO = 9;
inline constexpr LibfaxLineType LIBFAX_LINE_IG3 = 10;
inline constexpr LibfaxLineType LIBFAX_LINE_IG3_EXT = 11;
inline constexpr LibfaxLineType LIBFAX_LINE_G4 = 12;
inline constexpr LibfaxLineType LIBFAX_LINE_SIP = 13;
inline constexpr LibfaxLineType LIBFAX_LINE_H323 = 14;
inline constexpr LibfaxLineType kLastLineType = LIBFAX_LINE_H323;

// ---- Function modes -------------------------------------------------------------
using LibfaxMode = uint16_t;
inline constexpr LibfaxMode FAX_PARSE_STR = 0;
inline constexpr LibfaxMode FAX_BUILD_STR = 1;
inline constexpr LibfaxMode FAX_CHK_DIAL_STR = 2;
inline constexpr LibfaxMode FAX_CHK_FAX_CODE = 3;

// ---- Records ----------------------------------------------------------------------
inline constexpr size_t kDialNumberSize = 350;   // at most 349 characters and the terminator
inline constexpr size_t kDialNumberMaxChars = kDialNumberSize - 1;
inline constexpr size_t kTelNumberSize = 129;    // at most 128 characters
inline constexpr size_t kTelNumberMaxChars = kTelNumberSize - 1;
inline constexpr size_t kFcodeSize = 21;         // S, I, P, W codes: 20 characters
inline constexpr size_t kSadrSize = 20;          // the / code: 19 characters
inline constexpr size_t kUuiSize = 111;          // the U code: 110 characters

struct DialCode {
  uint16_t DialLength;
  char DialNumber[kDialNumberSize];
};

struct FcodeSlots {
  char Mode1;  // S, P or 0
  char Code1[kFcodeSize];
  char Mode2;  // I, W or 0
  char Code2[kFcodeSize];
  char Mode3;  // S, P or 0
  char Code3[kFcodeSize];
  char Mode4;  // I, W or 0
  char Code4[kFcodeSize];
};

struct G4codeSlots {
  char Mode1;  // '/' or 0
  char Code1[kSadrSize];
  char Mode2;  // 'U' or 0
  char Code2[kUuiSize];
};

struct FaxCode {
  char tel_number[kTelNumberSize];
  FcodeSlots Fcode;
  G4codeSlots G4code;
};

struct EnableInfo {
  uint32_t EnableLine;
  uint32_t EnableCode;
};

static_assert(sizeof(DialCode) == 352 && offsetof(DialCode, DialNumber) == 2);
static_assert(sizeof(FcodeSlots) == 88 && sizeof(G4codeSlots) == 133);
static_assert(sizeof(FaxCode) == 350);
static_assert(offsetof(FaxCode, Fcode) == 129 && offsetof(FaxCode, G4code) == 217);
static_assert(offsetof(FaxCode, G4code.Code2) == 239);
static_assert(sizeof(EnableInfo) == 8 && offsetof(EnableInfo, EnableCode) == 4);

// ---- EnableLine bits ----------------------------------------------------------------
namespace line_bits {
inline constexpr uint32_t g3 = 0x1;
inline constexpr uint32_t g3_emp = 0x2;
inline constexpr uint32_t g3_1 = 0x4;
inline constexpr uint32_t g3_2 = 0x8;
inline constexpr uint32_t g3_3 = 0x10;
inline constexpr uint32_t g3_ext = 0x20;
inline constexpr uint32_t g3_emp_ext = 0x40;
inline constexpr uint32_t g3_1_ext = 0x80;
inline constexpr uint32_t g3_2_ext = 0x100;
inline constexpr uint32_t g3_3_ext = 0x200;
inline constexpr uint32_t ig3 = 0x400;
inline constexpr uint32_t ig3_ext = 0x800;
inline constexpr uint32_t g4 = 0x1000;
inline constexpr uint32_t sip = 0x10000;
inline constexpr uint32_t h323 = 0x20000;
// The ten G3 bits are always set and cleared together.
inline constexpr uint32_t kG3 = 0x3FF;
inline constexpr uint32_t kAll = kG3 | ig3 | ig3_ext | g4 | sip | h323;
}  // namespace line_bits

// ---- EnableCode bits ------------------------------------------------------------------
inline constexpr uint32_t EXT_SET_FSUB = 0x1;
inline constexpr uint32_t EXT_SET_FSID = 0x2;
inline constexpr uint32_t EXT_SET_FSEP = 0x4;
inline constexpr uint32_t EXT_SET_FPWD = 0x8;
inline constexpr uint32_t EXT_SET_SADR = 0x10;
inline constexpr uint32_t EXT_SET_UUI = 0x20;
inline constexpr uint32_t kEnableCodeAll = 0x3F;

// ---- Result flags -----------------------------------------------------------------------
using LibfaxResult = uint32_t;
inline constexpr LibfaxResult FAX_CODE_OK = 0;
inline constexpr LibfaxResult FAX_UNKNOWN_LINE = 0x1;
inline constexpr LibfaxResult FAX_INVALID_COBINATION = 0x2;
inline constexpr LibfaxResult FAX_LINE_EXT_MISSMATCH = 0x4;
inline constexpr LibfaxResult FAX_LENGTH_TOO_LONG = 0x8;
inline constexpr LibfaxResult FAX_FAX_CODE_OVER = 0x10;
inline constexpr LibfaxResult FAX_FCODE_CODE1_OVER = 0x20;
inline constexpr LibfaxResult FAX_FCODE_CODE2_OVER = 0x40;
inline constexpr LibfaxResult FAX_G4CODE_CODE1_OVER = 0x80;
inline constexpr LibfaxResult FAX_G4CODE_CODE2_OVER = 0x100;
inline constexpr LibfaxResult FAX_INVALID_DATA = 0x800;
inline constexpr LibfaxResult FAX_EXTCODE_NONE = 0x1000;
inline constexpr LibfaxResult FAX_ILLEGAL_PRIORITY = 0x2000;
inline constexpr LibfaxResult FAX_ILLEGAL_USE = 0x8000;
inline constexpr LibfaxResult FAX_ERR__PATTERN_1 = 0x10000;
inline constexpr LibfaxResult FAX_ERR__PATTERN_2 = 0x20000;
inline constexpr LibfaxResult FAX_ERR__PATTERN_3 = 0x40000;
inline constexpr LibfaxResult FAX_ERR__PATTERN_4 = 0x80000;
inline constexpr LibfaxResult FAX_ERR__PATTERN_5 = 0x100000;
inline constexpr LibfaxResult FAX_FCODE_SUB_OR_SEP_DOUBLE = 0x200000;
inline constexpr LibfaxResult FAX_FCODE_SID_OR_PWD_DOUBLE = 0x400000;
// Every bit a call can ever report.
inline constexpr LibfaxResult kAllResultFlags =
    FAX_UNKNOWN_LINE | FAX_INVALID_COBINATION | FAX_LINE_EXT_MISSMATCH | FAX_LENGTH_TOO_LONG |
    FAX_FAX_CODE_OVER | FAX_FCODE_CODE1_OVER | FAX_FCODE_CODE2_OVER | FAX_G4CODE_CODE1_OVER |
    FAX_G4CODE_CODE2_OVER | FAX_INVALID_DATA | FAX_EXTCODE_NONE | FAX_ILLEGAL_PRIORITY |
    FAX_ILLEGAL_USE | FAX_ERR__PATTERN_1 | FAX_ERR__PATTERN_2 | FAX_ERR__PATTERN_3 |
    FAX_ERR__PATTERN_4 | FAX_ERR__PATTERN_5 | FAX_FCODE_SUB_OR_SEP_DOUBLE |
    FAX_FCODE_SID_OR_PWD_DOUBLE;
static_assert(kAllResultFlags == 0x7FB9FF);

// Their names and plain words: dialstr/vocabulary.h.

// ---- Entry points ---------------------------------------------------------------------------

// The entry of every mode. `dial`, `fax` and `enable` may be null where the
// mode allows it (the parse and check-dial modes need `dial`, the build and
// check-code modes need `fax`); a missing optional record is replaced by a
// cleared record of the call.
LibfaxResult LibfaxSetDialStr(LibfaxMode mode, uint16_t max_length, LibfaxLineType line_type,
                              DialCode* dial, FaxCode* fax, EnableInfo* enable);

// 1 when `text` is an acceptable dial string for the destination line type
// (1 to 16 as the job options number them), else 0. A null text, or one of
// more than 349 characters, gives 0.
int LibfaxCheckDestination(const char* text, uint16_t max_length, int32_t destination_line_type);

// Destination line type of the job options -> the library's line type.
LibfaxLineType MapDestinationLineType(int32_t destination_line_type);

// ---- Stages (used by LibfaxSetDialStr; public for tests) ---------------------------------------

// Parse working state that the stages share within one parse.
struct ParseState {
  bool ip_mode = false;
  bool uri_marker = false;
  // Characters of the number part, which may exceed what tel_number holds.
  int number_length = 0;
};

struct ScanResult {
  LibfaxResult flags;
  int position;  // where the codes begin, or where the scan stopped on a fault
};

// Takes DialNumber apart into `target`. In FAX_PARSE_STR the target is the
// caller's record and is cleared whole; in the other modes it is a working
// record of the call, emptied only as far as the parse reads it.
//
// A number longer than tel_number holds (possible when the maximum length is
// above 128) is scanned against the maximum like any other; tel_number keeps
// its first 128 characters, terminated, and the length checks use the whole
// number's length, so the verdict is the one a wide enough field would give.
LibfaxResult ParseDialStr(LibfaxLineType line_type, DialCode* dial, FaxCode* target,
                          EnableInfo* enable, uint16_t max_length, LibfaxMode mode);
ScanResult ScanTelNumber(const DialCode& dial, FaxCode* target, uint16_t max_length,
                         ParseState* state);
LibfaxResult ScanCodes(DialCode* dial, FaxCode* target, int start, EnableInfo* enable,
                       LibfaxLineType line_type, LibfaxMode mode);

// `number_length` is the length of the number part as the parse measured it
// (it may exceed what tel_number holds; see ScanTelNumber).
LibfaxResult CheckPatterns(LibfaxLineType line_type, const FaxCode& fax, uint16_t max_length,
                           int number_length);
LibfaxResult CheckIpv6Literal(const char* dial_number);
void ComputeEnableCode(LibfaxLineType line_type, const FaxCode& fax, EnableInfo* enable,
                       uint16_t max_length, int number_length);

LibfaxResult BuildDialStr(DialCode* dial, const FaxCode& fax, uint16_t max_length,
                          LibfaxLineType line_type, LibfaxMode mode);
LibfaxResult AppendPiece(DialCode* dial, const char* piece, size_t piece_length,
                         uint16_t max_length, LibfaxMode mode);
LibfaxResult CheckSubPollCombination(LibfaxLineType line_type, const DialCode& dial);

// Writes the report of one call to standard output.
void DumpDialStr(LibfaxMode mode, uint16_t max_length, LibfaxLineType line_type,
                 const DialCode& dial, const FaxCode& fax, const EnableInfo& enable,
                 LibfaxResult result);

}  // namespace tev::dialstr
