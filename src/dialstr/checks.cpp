// The checks that close a parse: length patterns per line class, the
// IPv4-mapped IPv6 literal on IP lines, and the codes that could still be
// added (EnableCode).

#include <cstring>

#include "dialstr/chars.h"
#include "dialstr/dialstr.h"
#include "platform/os.h"

namespace tev::dialstr {

using namespace detail;

namespace {

// The codes a parse found, with their lengths (-1: absent).
struct PresentCodes {
  // Length 0 is not the same as absent: it means the letter is there with an empty code. Presence
  // is therefore tested with >= 0, not > 0.
  int sub = -1, sid = -1, sep = -1, pwd = -1, sadr = -1, uui = -1;

  explicit PresentCodes(const FaxCode& fax) {
    const FcodeSlots& f = fax.Fcode;
    sub = FirstOf('S', f.Mode1, f.Code1, f.Mode3, f.Code3);
    sep = FirstOf('P', f.Mode1, f.Code1, f.Mode3, f.Code3);
    sid = FirstOf('I', f.Mode2, f.Code2, f.Mode4, f.Code4);
    pwd = FirstOf('W', f.Mode2, f.Code2, f.Mode4, f.Code4);
    if (fax.G4code.Mode1 == '/') sadr = FieldLength(fax.G4code.Code1);
    if (fax.G4code.Mode2 == 'U') uui = FieldLength(fax.G4code.Code2);
  }

  static int FirstOf(char letter, char mode_a, const char (&code_a)[kFcodeSize], char mode_b,
                     const char (&code_b)[kFcodeSize]) {
    if (mode_a == letter) return FieldLength(code_a);
    if (mode_b == letter) return FieldLength(code_b);
    return -1;
  }
};

// One code letter and its characters.
int Piece(int code_length) { return code_length < 0 ? 0 : 1 + code_length; }

// Patterns 1 and 2: the number with one F-code pair.
bool FcodePairTooLong(int number, int first, int second, int max) {
  if (first < 0) return false;
  int total = number + Piece(first);
  if (second >= 0) total += Piece(second);
  return total > max - 1;
}

// Patterns 3 and 4: the number with one F-code pair and the G4 codes.
bool FcodePairWithG4TooLong(int number, int first, int second, const PresentCodes& codes, int max) {
  if (first < 0 && codes.sadr < 0 && codes.uui < 0) return false;
  int total = number;
  if (first >= 0) {
    total += Piece(first);
    if (second >= 0) total += Piece(second);
  }
  total += Piece(codes.sadr) + Piece(codes.uui);
  // The limit is one lower as soon as the F-code pair takes part. A number of 10 with a / code of
  // 4 and a U code of 3 makes 19, which passes with a maximum of 19; with an F-code pair present
  // the total could be 18 at most.
  const int limit = first >= 0 ? max - 1 : max;
  return total > limit;
}

}  // namespace

namespace {

// On IG3 lines the G4 codes count in both patterns. When neither S nor P is present, the two
// totals are equal, so G4 codes that are too long set FAX_ERR__PATTERN_3 and FAX_ERR__PATTERN_4
// together.
LibfaxResult PatternsOf(LibfaxLineType line_type, const PresentCodes& codes, uint16_t max_length,
                        int number_length) {
  if (line_type > kLastLineType) return FAX_UNKNOWN_LINE | FAX_ILLEGAL_USE;
  const int m = max_length;
  LibfaxResult flags = 0;
  if (IsG3OrIpLine(line_type)) {
    if (FcodePairTooLong(number_length, codes.sub, codes.sid, m)) flags |= FAX_ERR__PATTERN_1;
    if (FcodePairTooLong(number_length, codes.sep, codes.pwd, m)) flags |= FAX_ERR__PATTERN_2;
  } else if (IsIg3Line(line_type)) {
    if (FcodePairWithG4TooLong(number_length, codes.sub, codes.sid, codes, m)) flags |= FAX_ERR__PATTERN_3;
    if (FcodePairWithG4TooLong(number_length, codes.sep, codes.pwd, codes, m)) flags |= FAX_ERR__PATTERN_4;
  } else {  // G4
    if (codes.sadr >= 0 || codes.uui >= 0) {
      const int total = number_length + Piece(codes.sadr) + Piece(codes.uui);
      if (total > m) flags |= FAX_ERR__PATTERN_5;
    }
  }
  return flags;
}

}  // namespace

LibfaxResult CheckPatterns(LibfaxLineType line_type, const FaxCode& fax, uint16_t max_length,
                           int number_length) {
  return PatternsOf(line_type, PresentCodes(fax), max_length, number_length);
}

// Rejects only the IPv4-mapped form. Text that does not parse as an IPv6 address gives 0, because
// host names and plain numbers pass through here too; an empty string gives FAX_ILLEGAL_USE.
LibfaxResult CheckIpv6Literal(const char* dial_number) {
  const int n = FieldLength(dial_number, kDialNumberSize);
  if (n == 0) return FAX_ILLEGAL_USE;

  int begin = 0;
  int end = n;
  if (dial_number[0] == '[') {
    int e = n;
    // The search runs from the end, so the last ] closes the literal and whatever follows it, such
    // as a port, is left out. Without a ] the text runs to the end of the string.
    for (int i = n - 1; i >= 1; --i) {
      if (dial_number[i] == ']') {
        e = i;
        break;
      }
    }
    // At most one character stands between the brackets here, and the shortest IPv6 address, ::,
    // needs two.
    if (e <= 2) return 0;
    begin = 1;
    end = e;
  }

  // One byte more than the field, because an unterminated DialNumber can supply all 350
  // characters.
  char candidate[kDialNumberSize + 1];
  const int length = end - begin;
  std::memcpy(candidate, dial_number + begin, static_cast<size_t>(length));
  candidate[length] = 0;

  uint8_t address[16];
  if (!tev::os::ParseIpv6(candidate, address)) return 0;
  static constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::memcmp(address, kMappedPrefix, sizeof kMappedPrefix) == 0 ? FAX_INVALID_DATA : 0;
}

namespace {

// Starts from all codes and takes away those that no longer fit, do not belong to the line class
// or are already present. Room is judged by the number's length alone; the lengths of codes
// already present are not added.
void EnableCodeOf(LibfaxLineType line_type, const PresentCodes& codes, EnableInfo* enable,
                  uint16_t max_length, int number_length) {
  constexpr uint32_t kFcodeBits = EXT_SET_FSUB | EXT_SET_FSID | EXT_SET_FSEP | EXT_SET_FPWD;
  constexpr uint32_t kG4Bits = EXT_SET_SADR | EXT_SET_UUI;
  const int l = number_length;
  const int m = max_length;
  uint32_t bits = kEnableCodeAll;

  // Room for one more code.
  if (IsG3OrIpLine(line_type)) {
    // A further code needs at least a letter and one character, and F-code totals must stay below
    // the maximum. With a maximum of 20, a number of 17 leaves room (19), and one of 18 does not.
    if (l >= m - 2) {
      enable->EnableCode = 0;
      return;
    }
    bits &= ~kG4Bits;
  } else if (IsIg3Line(line_type)) {
    if (l >= m - 1) {
      enable->EnableCode = 0;
      return;
    }
    // Only a length of exactly m - 2 gets here. An F-code no longer fits, but one G4 code of a
    // single character does, because G4 totals may reach the maximum. If a G4 code is already
    // there, nothing is left to offer.
    if (l >= m - 2) {
      bits &= ~kFcodeBits;
      if (codes.sadr >= 0 || codes.uui >= 0) bits &= ~kG4Bits;
      enable->EnableCode = bits;
      return;
    }
  } else if (line_type == LIBFAX_LINE_G4) {
    if (l >= m - 1) {
      enable->EnableCode = 0;
      return;
    }
    bits &= ~kFcodeBits;
  }

  // Codes already present.
  const bool fcode_line = IsFcodeLine(line_type);
  const bool g4code_line = IsG4codeLine(line_type);
  if (codes.sub >= 0) {
    bits &= fcode_line ? ~EXT_SET_FSUB : ~EXT_SET_FSID;
  } else {
    bits &= ~EXT_SET_FSID;
  }
  if (codes.sid >= 0 && fcode_line) bits &= ~EXT_SET_FSID;
  if (codes.sep >= 0) {
    bits &= fcode_line ? ~EXT_SET_FSEP : ~EXT_SET_FPWD;
  } else {
    bits &= ~EXT_SET_FPWD;
  }
  if (codes.pwd >= 0 && fcode_line) bits &= ~EXT_SET_FPWD;
  if (codes.sadr >= 0 && g4code_line) bits &= ~EXT_SET_SADR;
  if (codes.uui >= 0 && g4code_line) bits &= ~EXT_SET_UUI;
  enable->EnableCode = bits;
}

}  // namespace

void ComputeEnableCode(LibfaxLineType line_type, const FaxCode& fax, EnableInfo* enable,
                       uint16_t max_length, int number_length) {
  EnableCodeOf(line_type, PresentCodes(fax), enable, max_length, number_length);
}

namespace detail {

LibfaxResult CloseParse(LibfaxLineType line_type, const DialCode& dial, const FaxCode& parts,
                        EnableInfo* enable, uint16_t max_length, int number_length, LibfaxResult flags) {
  // Read once and used by both checks, where CheckPatterns and ComputeEnableCode would each read
  // the slots again.
  const PresentCodes codes(parts);
  if (flags == 0) {
    flags |= PatternsOf(line_type, codes, max_length, number_length);
    // The address is looked at only after the length patterns pass, so a string that is too long
    // reports its pattern flag alone.
    if (flags == 0 && IsIpLine(line_type)) flags |= CheckIpv6Literal(dial.DialNumber);
  }
  EnableCodeOf(line_type, codes, enable, max_length, number_length);
  return flags;
}

}  // namespace detail
}  // namespace tev::dialstr
