// libFuzzer target: LibfaxSetDialStr in every mode, valid or not, with
// arbitrary records, and the destination check. Each record lives in its own
// heap block of its exact size, so AddressSanitizer sees any access past it.
//
// Input: a 6-byte header, then the body.
//   [0] mode (low 3 bits: 0-3 the modes, 4-7 invalid ones)
//   [1] bit 0-2: pass DialCode / FaxCode / EnableInfo; bit 3: raw body;
//       bit 4: print-out on; bit 5: also run the destination check
//   [2] line type (value % 18; 0xFF gives 0xFFFFFFFF)
//   [3-4] maximum length, little-endian
//   [5] destination line type for the check (as a signed byte)
//       bit 6: compact body
// Raw body: the bytes of DialCode, then of FaxCode, unterminated as they come.
// Compact body (reaches long fields easily): 6 slot letters (byte % 8 picks
// 0, S, I, P, W, /, U or the byte itself), 2 bytes of DialNumber length, a
// length byte per text field (tel, 4 F-codes, 2 G4 codes; up to the full
// width), then the characters that fill every field in turn, cyclically.
// Text body: tab-separated DIALNUMBER TEL M1 C1 M2 C2 M3 C3 M4 C4 GM1 GC1 GM2 GC2.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "dialstr/dialstr.h"
#include "platform/sim/sim.h"

using namespace tev::dialstr;

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "dial-string invariant broken: %s\n", what);
    std::abort();
  }
}

template <size_t N>
bool Terminated(const char (&field)[N]) {
  return std::memchr(field, 0, N) != nullptr;
}

bool PartsTerminated(const FaxCode& f) {
  return Terminated(f.tel_number) && Terminated(f.Fcode.Code1) && Terminated(f.Fcode.Code2) &&
         Terminated(f.Fcode.Code3) && Terminated(f.Fcode.Code4) && Terminated(f.G4code.Code1) &&
         Terminated(f.G4code.Code2);
}

std::string_view NextField(std::string_view* rest) {
  const size_t tab = rest->find('\t');
  std::string_view field = rest->substr(0, tab);
  *rest = tab == std::string_view::npos ? std::string_view() : rest->substr(tab + 1);
  return field;
}

void Fill(char* field, size_t width, std::string_view text) {
  if (text.empty()) return;
  std::memcpy(field, text.data(), text.size() < width ? text.size() : width);
}

void FillFromText(std::string_view body, DialCode* dial, FaxCode* fax) {
  Fill(dial->DialNumber, kDialNumberMaxChars, NextField(&body));
  Fill(fax->tel_number, sizeof fax->tel_number, NextField(&body));
  struct Slot {
    char* mode;
    char* code;
    size_t width;
  } slots[] = {
      {&fax->Fcode.Mode1, fax->Fcode.Code1, sizeof fax->Fcode.Code1},
      {&fax->Fcode.Mode2, fax->Fcode.Code2, sizeof fax->Fcode.Code2},
      {&fax->Fcode.Mode3, fax->Fcode.Code3, sizeof fax->Fcode.Code3},
      {&fax->Fcode.Mode4, fax->Fcode.Code4, sizeof fax->Fcode.Code4},
      {&fax->G4code.Mode1, fax->G4code.Code1, sizeof fax->G4code.Code1},
      {&fax->G4code.Mode2, fax->G4code.Code2, sizeof fax->G4code.Code2},
  };
  for (const Slot& s : slots) {
    const std::string_view m = NextField(&body);
    *s.mode = m.empty() ? 0 : m[0];
    Fill(s.code, s.width, NextField(&body));
  }
}

constexpr size_t kCompactHeader = 6 + 2 + 7;

void FillCompact(const uint8_t* body, size_t size, DialCode* dial, FaxCode* fax) {
  if (size < kCompactHeader) return;
  char* modes[] = {&fax->Fcode.Mode1, &fax->Fcode.Mode2, &fax->Fcode.Mode3,
                   &fax->Fcode.Mode4, &fax->G4code.Mode1, &fax->G4code.Mode2};
  static constexpr char kLetters[] = {0, 'S', 'I', 'P', 'W', '/', 'U'};
  for (size_t i = 0; i < 6; ++i) {
    const uint8_t b = body[i];
    *modes[i] = (b % 8) < 7 ? kLetters[b % 8] : static_cast<char>(b);
  }
  const uint8_t* chars = body + kCompactHeader;
  const size_t char_count = size - kCompactHeader;
  size_t next = 0;
  auto fill = [&](char* field, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      field[i] = char_count ? static_cast<char>(chars[next++ % char_count]) : '1';
    }
  };
  fill(dial->DialNumber, static_cast<size_t>(body[6] | (body[7] << 8)) % kDialNumberSize);
  struct Field {
    char* text;
    size_t width;
  } fields[] = {
      {fax->tel_number, sizeof fax->tel_number}, {fax->Fcode.Code1, sizeof fax->Fcode.Code1},
      {fax->Fcode.Code2, sizeof fax->Fcode.Code2}, {fax->Fcode.Code3, sizeof fax->Fcode.Code3},
      {fax->Fcode.Code4, sizeof fax->Fcode.Code4}, {fax->G4code.Code1, sizeof fax->G4code.Code1},
      {fax->G4code.Code2, sizeof fax->G4code.Code2},
  };
  for (size_t i = 0; i < 7; ++i) fill(fields[i].text, body[8 + i] % (fields[i].width + 1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The print-out goes to standard output; libFuzzer reports on standard error.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const LibfaxMode mode = data[0] & 7;
  const uint8_t flags = data[1];
  const LibfaxLineType line = data[2] == 0xFF ? 0xFFFFFFFFu : data[2] % 18;
  const uint16_t max = static_cast<uint16_t>(data[3] | (data[4] << 8));
  const int32_t destination = static_cast<int8_t>(data[5]);
  const uint8_t* body = data + 6;
  const size_t body_size = size - 6;

  auto dial = std::make_unique<DialCode>();
  auto fax = std::make_unique<FaxCode>();
  auto enable = std::make_unique<EnableInfo>();
  std::memset(dial.get(), 0, sizeof *dial);
  std::memset(fax.get(), 0, sizeof *fax);
  *enable = {0xA5A5A5A5, 0x5A5A5A5A};
  if (flags & 0x08) {
    const size_t to_dial = body_size < sizeof *dial ? body_size : sizeof *dial;
    std::memcpy(dial.get(), body, to_dial);
    const size_t to_fax = body_size - to_dial < sizeof *fax ? body_size - to_dial : sizeof *fax;
    std::memcpy(fax.get(), body + to_dial, to_fax);
  } else if (flags & 0x40) {
    FillCompact(body, body_size, dial.get(), fax.get());
  } else {
    FillFromText(std::string_view(reinterpret_cast<const char*>(body), body_size), dial.get(), fax.get());
  }
  tev::sim::SetEnv("LIBFAX_SETDIALSTR", (flags & 0x10) ? std::optional<std::string>("") : std::nullopt);

  const DialCode dial_before = *dial;
  const FaxCode fax_before = *fax;
  const EnableInfo enable_before = *enable;
  DialCode* d = (flags & 0x01) ? dial.get() : nullptr;
  FaxCode* f = (flags & 0x02) ? fax.get() : nullptr;
  EnableInfo* e = (flags & 0x04) ? enable.get() : nullptr;

  const LibfaxResult result = LibfaxSetDialStr(mode, max, line, d, f, e);

  Require((result & ~kAllResultFlags) == 0, "only defined flags");
  const bool builds = mode == FAX_BUILD_STR || mode == FAX_CHK_FAX_CODE;
  const bool refused = mode > FAX_CHK_FAX_CODE || (!builds && !d) || ((builds || mode == FAX_PARSE_STR) && !f);
  if (refused) {
    Require(result == FAX_ILLEGAL_USE, "a refused call answers FAX_ILLEGAL_USE");
    Require(std::memcmp(dial.get(), &dial_before, sizeof dial_before) == 0 &&
                std::memcmp(fax.get(), &fax_before, sizeof fax_before) == 0 &&
                std::memcmp(enable.get(), &enable_before, sizeof enable_before) == 0,
            "a refused call writes nothing");
    return 0;
  }
  if (e) {
    Require((enable->EnableLine & ~line_bits::kAll) == 0, "EnableLine holds line bits only");
    const uint32_t g3 = enable->EnableLine & line_bits::kG3;
    Require(g3 == 0 || g3 == line_bits::kG3, "the G3 bits go together");
    Require((enable->EnableCode & ~kEnableCodeAll) == 0, "EnableCode holds code bits only");
  }
  if (mode == FAX_PARSE_STR) {
    Require(PartsTerminated(*fax), "parsed parts are terminated within their fields");
  } else if (f) {
    Require(std::memcmp(fax.get(), &fax_before, sizeof fax_before) == 0, "only the parse writes the FaxCode");
  }
  if (d && builds) {
    const bool ip = line == LIBFAX_LINE_SIP || line == LIBFAX_LINE_H323;
    const void* caret = std::memchr(fax_before.tel_number, '^', ::strnlen(fax_before.tel_number, sizeof fax_before.tel_number));
    if (!(ip && caret)) Require(Terminated(dial->DialNumber), "a built dial string fits DialNumber");
  }
  if (d && !builds && dial->DialLength != dial_before.DialLength) {
    Require(dial->DialLength <= kDialNumberSize, "a fault position lies within the dial string");
  }

  if (flags & 0x20) {
    const size_t n = ::strnlen(reinterpret_cast<const char*>(body), body_size);
    char text[512];
    const size_t copied = n < sizeof text - 1 ? n : sizeof text - 1;
    std::memcpy(text, body, copied);
    text[copied] = 0;
    const int accepted = LibfaxCheckDestination(text, max, destination);
    Require(accepted == 0 || accepted == 1, "the destination check answers 0 or 1");
    if (copied <= kDialNumberMaxChars) {
      DialCode check{};
      std::memcpy(check.DialNumber, text, copied);
      const LibfaxResult r = LibfaxSetDialStr(FAX_CHK_DIAL_STR, max, MapDestinationLineType(destination), &check,
                                              nullptr, nullptr);
      Require(accepted == (r == FAX_CODE_OK ? 1 : 0), "the destination check follows the check mode");
    } else {
      Require(accepted == 0, "texts of more than 349 characters are refused");
    }
  }
  return 0;
}
