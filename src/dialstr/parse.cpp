// The parse stage: the number scan, the code scan and the checks that close
// a parse.

#include <algorithm>
#include <cstring>

#include "dialstr/chars.h"
#include "dialstr/dialstr.h"

namespace tev::dialstr {

using namespace detail;

namespace {

enum class CodeKind { None, SubSep, SidPwd, Uui, Sadr };

// Characters, longest length and overflow flag of each kind of code.
struct CodeRule {
  uint8_t char_class;  // 0: no code open
  int longest;
  LibfaxResult over_flag;
};

constexpr CodeRule kCodeRules[] = {
    /* None   */ {0, 0, 0},
    /* SubSep */ {kFcode, static_cast<int>(kFcodeSize - 1), FAX_FCODE_CODE1_OVER},
    /* SidPwd */ {kFcode, static_cast<int>(kFcodeSize - 1), FAX_FCODE_CODE2_OVER},
    /* Uui    */ {kUui, static_cast<int>(kUuiSize - 1), FAX_G4CODE_CODE2_OVER},
    /* Sadr   */ {kSadr, static_cast<int>(kSadrSize - 1), FAX_G4CODE_CODE1_OVER},
};

// Empties every slot of a working record as far as anything reads it: the
// scans keep every text they write terminated.
void ResetParts(FaxCode* fax) {
  fax->tel_number[0] = 0;
  FcodeSlots& f = fax->Fcode;
  f.Mode1 = f.Mode2 = f.Mode3 = f.Mode4 = 0;
  f.Code1[0] = f.Code2[0] = f.Code3[0] = f.Code4[0] = 0;
  fax->G4code.Mode1 = fax->G4code.Mode2 = 0;
  fax->G4code.Code1[0] = fax->G4code.Code2[0] = 0;
}

}  // namespace

// A number part may be longer than the 128 characters that tel_number holds
// when the maximum length is above 128 (the destination check passes 254).
// Rule: the scan and FAX_FAX_CODE_OVER follow the maximum length as for any
// other number; tel_number keeps the first 128 characters and stays
// terminated; state->number_length keeps the full length, and the length
// checks (CheckPatterns, ComputeEnableCode) use it, so a long number is
// judged exactly as if the field were wide enough.
ScanResult ScanTelNumber(const DialCode& dial, FaxCode* target, uint16_t max_length,
                         ParseState* state) {
  const char* text = dial.DialNumber;
  const int n = FieldLength(dial.DialNumber);
  auto at = [&](int i) -> unsigned char {
    return i < n ? static_cast<unsigned char>(text[i]) : 0;
  };

  state->number_length = 0;
  target->tel_number[0] = 0;
  if (n == 0) return {FAX_ILLEGAL_USE, 0};

  constexpr int kHeld = static_cast<int>(kTelNumberMaxChars);
  // The common case first, in a loop of its own: NumberChars within the
  // maximum and within what tel_number holds, terminated once at the end.
  const int plain_end = std::min({n, static_cast<int>(max_length), kHeld});
  int i = 0;
  while (i < plain_end && IsNumberChar(static_cast<unsigned char>(text[i]))) {
    target->tel_number[i] = text[i];
    ++i;
  }
  target->tel_number[i] = 0;
  for (; i < n; ++i) {
    const unsigned char c = at(i);
    // NumberChars within the maximum are accepted in every class: the common case.
    if (IsNumberChar(c) && i < max_length) {
      if (i < kHeld) {
        target->tel_number[i] = static_cast<char>(c);
        target->tel_number[i + 1] = 0;
      }
      continue;
    }
    LibfaxResult flags = 0;
    if (state->ip_mode) {
      if (c == '^') {
        // The codes of an address follow its separator.
        state->number_length = i;
        const unsigned char d = at(i + 1);
        if (d == '/' || d == 'U') flags |= FAX_LINE_EXT_MISSMATCH;
        if (d != 'S' && d != 'P' && d != '/' && d != 'U') flags |= FAX_INVALID_DATA;
        if (d == 0) flags |= FAX_INVALID_DATA | FAX_EXTCODE_NONE;
        if (flags != 0) return {flags, i + 1};
        if (i == 0 || i == n - 2) {
          flags = FAX_INVALID_DATA;
          if (at(i + 2) == 0) flags |= FAX_EXTCODE_NONE;
          return {flags, i + 1};
        }
        return {0, i + 1};
      }
      if (IsUriChar(c) || (IsLetter(c) && c != 'T' && c != 't')) {
        state->uri_marker = true;
      } else if (!IsNumberChar(c)) {
        flags |= FAX_INVALID_DATA;
      }
    } else {
      if (c == 'S' || c == 'P' || c == '/' || c == 'U') {
        state->number_length = i;
        if (i == 0 || i == n - 1) {
          flags = FAX_INVALID_DATA;
          if (at(i + 1) == 0) flags |= FAX_EXTCODE_NONE;
          return {flags, i};
        }
        return {0, i};
      }
      if (c == 'I' || c == 'W') {
        flags |= FAX_INVALID_DATA | FAX_INVALID_COBINATION;
      } else if (!IsNumberChar(c)) {
        flags |= FAX_INVALID_DATA;
      }
    }
    if (i >= max_length) flags |= FAX_FAX_CODE_OVER;
    if (flags != 0) {
      state->number_length = i;
      return {flags, i};
    }
    if (i < kHeld) {
      target->tel_number[i] = static_cast<char>(c);
      target->tel_number[i + 1] = 0;
    }
  }
  state->number_length = n;
  return {0, n};
}

LibfaxResult ScanCodes(DialCode* dial, FaxCode* target, int start, EnableInfo* enable,
                       LibfaxLineType line_type, LibfaxMode mode) {
  const char* text = dial->DialNumber;
  const int n = FieldLength(dial->DialNumber);
  FcodeSlots& f = target->Fcode;
  G4codeSlots& g4 = target->G4code;

  LibfaxResult flags = 0;
  CodeKind kind = CodeKind::None;
  int count = -1;  // characters of the current code; none before the first letter
  bool previous_was_letter = false;
  bool seen_sub_sep = false;
  bool seen_sid_pwd = false;
  bool position_recorded = false;
  char* out = nullptr;

  // Every code starts in an empty field and stays terminated; a field that a
  // repeated letter takes over again is wiped, so no stale tail remains.
  auto start_code = [&](CodeKind k, char* field, size_t width) {
    kind = k;
    count = 0;
    previous_was_letter = true;
    if (field[0] != 0) std::memset(field, 0, width);
    out = field;
  };

  for (int i = start; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool last = (i == n - 1);

    if (c == 'S' || c == 'P') {
      if (previous_was_letter || count == 0) flags |= FAX_EXTCODE_NONE;
      if (line_type == LIBFAX_LINE_G4) flags |= FAX_LINE_EXT_MISSMATCH;
      enable->EnableLine &= ~line_bits::g4;
      if (!seen_sub_sep) {
        f.Mode1 = static_cast<char>(c);
        start_code(CodeKind::SubSep, f.Code1, sizeof f.Code1);
        seen_sub_sep = true;
      } else {
        if (c == static_cast<unsigned char>(f.Mode1) || c == static_cast<unsigned char>(f.Mode3)) {
          flags |= FAX_FCODE_SUB_OR_SEP_DOUBLE;
        }
        f.Mode3 = static_cast<char>(c);
        start_code(CodeKind::SubSep, f.Code3, sizeof f.Code3);
        if (last) flags |= FAX_EXTCODE_NONE;
      }
    } else if (c == 'I' || c == 'W') {
      if (previous_was_letter || count == 0) flags |= FAX_EXTCODE_NONE;
      bool to_slot4;
      if (!seen_sid_pwd) {
        to_slot4 = (c == 'I') ? f.Mode1 == 'P' : f.Mode1 == 'S';
      } else {
        if (c == static_cast<unsigned char>(f.Mode2) || c == static_cast<unsigned char>(f.Mode4)) {
          flags |= FAX_FCODE_SID_OR_PWD_DOUBLE;
        }
        to_slot4 = f.Mode2 != 0;
      }
      seen_sid_pwd = true;
      char partner;
      if (to_slot4) {
        f.Mode4 = static_cast<char>(c);
        start_code(CodeKind::SidPwd, f.Code4, sizeof f.Code4);
        partner = f.Mode3;
      } else {
        f.Mode2 = static_cast<char>(c);
        start_code(CodeKind::SidPwd, f.Code2, sizeof f.Code2);
        partner = f.Mode1;
      }
      const bool paired = (c == 'I' && partner == 'S') || (c == 'W' && partner == 'P');
      if (!paired) flags |= FAX_INVALID_COBINATION;
      if (last) flags |= FAX_EXTCODE_NONE;
    } else if (c == 'U' || c == '/') {
      if (previous_was_letter) flags |= FAX_EXTCODE_NONE;
      previous_was_letter = true;
      if (c == 'U' && mode == FAX_CHK_DIAL_STR && g4.Mode1 == '/') {
        return flags | FAX_ILLEGAL_PRIORITY;
      }
      if (count == 0) flags |= FAX_EXTCODE_NONE;
      if (!IsG4codeLine(line_type)) flags |= FAX_LINE_EXT_MISSMATCH;
      enable->EnableLine &= ~(line_bits::kG3 | line_bits::sip | line_bits::h323);
      char& slot_mode = (c == 'U') ? g4.Mode2 : g4.Mode1;
      if (static_cast<unsigned char>(slot_mode) == c) flags |= FAX_INVALID_COBINATION;
      slot_mode = static_cast<char>(c);
      if (c == 'U') {
        start_code(CodeKind::Uui, g4.Code2, sizeof g4.Code2);
      } else {
        start_code(CodeKind::Sadr, g4.Code1, sizeof g4.Code1);
      }
      if (last) flags |= FAX_EXTCODE_NONE;
    } else {
      previous_was_letter = false;
      const CodeRule& rule = kCodeRules[static_cast<int>(kind)];
      if (rule.char_class == 0) {
        // No code is open; the scan never starts anywhere but at a letter.
        flags |= FAX_INVALID_DATA;
      } else {
        if (!Is(c, rule.char_class)) flags |= FAX_INVALID_DATA;
        if (count >= rule.longest) return flags | rule.over_flag;
        out[count++] = static_cast<char>(c);
        out[count] = 0;  // count is at most the longest code, one less than the width
      }
    }

    if (flags != 0 && !position_recorded) {
      dial->DialLength = static_cast<uint16_t>(i);
      position_recorded = true;
    }
  }
  return flags;
}

LibfaxResult ParseDialStr(LibfaxLineType line_type, DialCode* dial, FaxCode* target,
                          EnableInfo* enable, uint16_t max_length, LibfaxMode mode) {
  if (mode == FAX_PARSE_STR) {
    std::memset(target, 0, sizeof *target);  // the caller's record
  } else {
    ResetParts(target);  // a working record of the call
  }
  enable->EnableLine = 0;
  enable->EnableCode = 0;

  ParseState state;
  state.ip_mode = IsIpLine(line_type);
  state.uri_marker = false;
  enable->EnableLine = line_bits::kAll;

  const ScanResult number = ScanTelNumber(*dial, target, max_length, &state);
  if (number.flags != 0) {
    dial->DialLength = static_cast<uint16_t>(number.position);
    return number.flags;
  }
  if (state.uri_marker) enable->EnableLine &= line_bits::sip | line_bits::h323;

  const LibfaxResult flags = ScanCodes(dial, target, number.position, enable, line_type, mode);
  return CloseParse(line_type, *dial, *target, enable, max_length, state.number_length, flags);
}

}  // namespace tev::dialstr
