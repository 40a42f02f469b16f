// The builder: composes DialNumber from the parts of a FaxCode, in the order
// number, U, /, S, I, P, W.

#include <algorithm>
#include <cstring>

#include "dialstr/chars.h"
#include "dialstr/dialstr.h"

namespace tev::dialstr {

using namespace detail;

namespace {

// Puts the parts of a FaxCode back together as one dial string. BuildDialStr tests the characters
// of the fields, copies the number and then runs the Builder steps, which pick codes out of their
// slots and hand them to AppendPiece. AppendPiece finds the end of the text by its terminator, so
// DialNumber must be cleared before the first piece and no write position is passed around. Faults
// are collected as flags and mostly do not stop the work; FAX_ILLEGAL_USE does.
// CheckSubPollCombination stands apart and looks for S and P together in a finished string.
struct Builder {
  DialCode* dial;
  uint16_t max_length;
  LibfaxMode mode;
  bool ip_line;
  bool separator_written;  // a ^ opens the codes of an address once

  LibfaxResult Append(const char* piece, size_t length) {
    return AppendPiece(dial, piece, length, max_length, mode);
  }

  // A code letter; on IP lines the first one comes with the separator.
  LibfaxResult AppendLetter(char letter) {
    // The ^ and the letter go in as one piece, so the length check counts both. With S = 12 and I
    // = 34 the codes on an IP line read ^S12I34.
    if (ip_line && !separator_written) {
      separator_written = true;
      const char piece[2] = {'^', letter};
      return Append(piece, 2);
    }
    return Append(&letter, 1);
  }

  LibfaxResult AppendCode(char letter, const char* code, size_t width) {
    LibfaxResult flags = AppendLetter(letter);
    flags |= Append(code, static_cast<size_t>(FieldLength(code, width)));
    return flags;
  }

  // The / or U code from its G4 slot.
  LibfaxResult G4Step(char letter, char mode_letter, const char* code, size_t width) {
    // The slot's own letter decides the outcome. The expected letter with an empty code writes
    // nothing, and no letter with a code gives FAX_ILLEGAL_USE, which ends the build. On an IP
    // line the code is still written, but flagged with FAX_LINE_EXT_MISSMATCH.
    const bool has_code = FieldLength(code, width) > 0;
    if (mode_letter == letter) {
      if (!has_code) return 0;
      LibfaxResult flags = ip_line ? FAX_LINE_EXT_MISSMATCH : 0;
      return flags | AppendCode(letter, code, width);
    }
    if (mode_letter == 0) return has_code ? FAX_ILLEGAL_USE : 0;
    // A stray letter goes in as it is, for the parse stage to report.
    LibfaxResult flags = FAX_INVALID_DATA;
    flags |= Append(&mode_letter, 1);
    flags |= Append(code, static_cast<size_t>(FieldLength(code, width)));
    return flags;
  }

  // The slot (first or second of a pair of slots) that holds `letter` with a code.
  static const char* SourceOf(char letter, char mode_a, const char* code_a, char mode_b,
                              const char* code_b) {
    // The first slot with the letter settles the search even when its code is empty: S with no
    // code in slot 1 hides S with a code in slot 3.
    if (mode_a == letter) return FieldLength(code_a, kFcodeSize) > 0 ? code_a : nullptr;
    if (mode_b == letter) return FieldLength(code_b, kFcodeSize) > 0 ? code_b : nullptr;
    return nullptr;
  }

  // S then I, or P then W. A lone I or W is still written: the parse stage
  // reports it.
  LibfaxResult FcodeStep(const FcodeSlots& f, char first, char second) {
    LibfaxResult flags = 0;
    if (const char* a = SourceOf(first, f.Mode1, f.Code1, f.Mode3, f.Code3)) {
      flags |= AppendCode(first, a, kFcodeSize);
    }
    if (const char* b = SourceOf(second, f.Mode2, f.Code2, f.Mode4, f.Code4)) {
      flags |= AppendCode(second, b, kFcodeSize);
    }
    return flags;
  }
};

// An empty field passes, so unused slots raise no fault.
bool AllIn(const char* field, size_t width, bool (*in_class)(unsigned char)) {
  const int n = FieldLength(field, width);
  for (int i = 0; i < n; ++i) {
    if (!in_class(static_cast<unsigned char>(field[i]))) return false;
  }
  return true;
}

bool IsAddressChar(unsigned char c) { return IsUriChar(c) || IsNumberChar(c) || IsLetter(c); }

}  // namespace

// Appends as much of the piece as fits and flags the rest. The cut text stays terminated, and a
// piece that finds no room leaves the field as it was.
LibfaxResult AppendPiece(DialCode* dial, const char* piece, size_t piece_length,
                         uint16_t max_length, LibfaxMode mode) {
  const size_t current = static_cast<size_t>(FieldLength(dial->DialNumber));
  LibfaxResult flags = 0;
  size_t take = piece_length;
  // Going over max_length sets the flag but does not cut at max_length; the cut comes 42
  // characters later. With max_length 20, 15 characters present and a piece of 10, all 10 are
  // written and flagged, since the cap is 62. Modes other than FAX_BUILD_STR skip this test.
  if (mode == FAX_BUILD_STR && current + piece_length > max_length) {
    const size_t cap = static_cast<size_t>(max_length) + 42;
    take = current >= cap ? 0 : std::min(piece_length, cap - current);
    flags = FAX_LENGTH_TOO_LONG;
  }
  // The last byte is kept for the terminator. With 345 characters present, a piece of 10 is cut to
  // 4 and the terminator lands on index 349.
  if (current + take > kDialNumberMaxChars) {
    take = current >= kDialNumberMaxChars ? 0 : kDialNumberMaxChars - current;
    flags = FAX_LENGTH_TOO_LONG;
  }
  if (take > 0) {
    std::memcpy(dial->DialNumber + current, piece, take);
    dial->DialNumber[current + take] = 0;
  }
  return flags;
}

LibfaxResult BuildDialStr(DialCode* dial, const FaxCode& fax, uint16_t max_length,
                          LibfaxLineType line_type, LibfaxMode mode) {
  Builder b{dial, max_length, mode, IsIpLine(line_type), false};
  const int tel_length = FieldLength(fax.tel_number);

  // CheckSubPollCombination takes the first ^ as the start of the codes, so an address may not
  // contain one. This return comes before the clearing below, so the caller's record keeps its old
  // content.
  if (b.ip_line && std::memchr(fax.tel_number, '^', static_cast<size_t>(tel_length)) != nullptr) {
    return FAX_INVALID_DATA;
  }

  dial->DialLength = 0;
  std::memset(dial->DialNumber, 0, sizeof dial->DialNumber);

  LibfaxResult flags = 0;
  const FcodeSlots& f = fax.Fcode;
  const G4codeSlots& g4 = fax.G4code;
  // A character outside the class is flagged, yet the field is still copied, so the caller gets
  // the full text together with the fault.
  if (!AllIn(fax.tel_number, kTelNumberSize, b.ip_line ? IsAddressChar : IsNumberChar)) {
    flags |= FAX_INVALID_DATA;
  }
  for (const char* code : {f.Code1, f.Code2, f.Code3, f.Code4}) {
    if (!AllIn(code, kFcodeSize, IsFcodeChar)) flags |= FAX_INVALID_DATA;
  }
  if (!AllIn(g4.Code1, kSadrSize, IsSadrChar)) flags |= FAX_INVALID_DATA;
  if (!AllIn(g4.Code2, kUuiSize, IsUuiChar)) flags |= FAX_INVALID_DATA;

  std::memcpy(dial->DialNumber, fax.tel_number, static_cast<size_t>(tel_length));
  // The whole number is already in DialNumber here, while DialLength stays 0 and no code is added.
  if (tel_length > max_length) return flags | FAX_LENGTH_TOO_LONG;
  // A provisional value: the real length replaces it only when the build ends without any flag.
  // After a fault in a code, DialLength therefore reads max_length, not the length of the text.
  dial->DialLength = max_length;

  flags |= b.G4Step('U', g4.Mode2, g4.Code2, kUuiSize);
  if (flags & FAX_ILLEGAL_USE) return flags;
  flags |= b.G4Step('/', g4.Mode1, g4.Code1, kSadrSize);
  if (flags & FAX_ILLEGAL_USE) return flags;
  flags |= b.FcodeStep(f, 'S', 'I');
  if (flags & FAX_ILLEGAL_USE) return flags;
  flags |= b.FcodeStep(f, 'P', 'W');
  if (flags & FAX_ILLEGAL_USE) return flags;

  if (flags == 0) dial->DialLength = static_cast<uint16_t>(FieldLength(dial->DialNumber));
  return flags;
}

LibfaxResult CheckSubPollCombination(LibfaxLineType line_type, const DialCode& dial) {
  const int n = FieldLength(dial.DialNumber);
  int from = 0;
  // An IP address may itself contain the letters S and P, so only the part from the ^ on is
  // searched; without a ^ there are no codes. On other lines the number classes hold neither
  // letter, and the whole string can be scanned.
  if (IsIpLine(line_type)) {
    const void* caret = std::memchr(dial.DialNumber, '^', static_cast<size_t>(n));
    if (caret == nullptr) return 0;
    from = static_cast<int>(static_cast<const char*>(caret) - dial.DialNumber);
  }
  bool sub = false;
  bool sep = false;
  for (int i = from; i < n; ++i) {
    sub |= dial.DialNumber[i] == 'S';
    sep |= dial.DialNumber[i] == 'P';
  }
  return sub && sep ? FAX_INVALID_COBINATION : 0;
}

}  // namespace tev::dialstr
