// Input fields: MODE LINE MAX INITLEN DIALNUMBER TEL M1 C1 M2 C2 M3 C3 M4 C4
// GM1 GC1 GM2 GC2; trailing fields may be left out and count as empty.
// Output fields: RESULT DIALLENGTH DIALNUMBER ENABLELINE ENABLECODE TEL M1 C1
// M2 C2 M3 C3 M4 C4 GM1 GC1 GM2 GC2, the records after the call.

#include "batch.h"

#include <cstring>

#include "dialstr/dialstr.h"

namespace dialstr_tool {

using namespace tev::dialstr;

namespace {

constexpr size_t kNumberFields = 4;
constexpr size_t kAllFields = 18;

bool ParseDecimal(std::string_view text, uint64_t limit, uint64_t* value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > limit) return false;
  *value = v;
  return true;
}

// A text longer than its field fills the whole field without a terminator.
void Fill(char* field, size_t width, std::string_view text) {
  std::memset(field, 0, width);
  if (!text.empty()) std::memcpy(field, text.data(), text.size() < width ? text.size() : width);
}

bool FillMode(char* mode, std::string_view text) {
  if (text.size() > 1) return false;
  *mode = text.empty() ? 0 : text[0];
  return true;
}

void AppendField(std::string* out, const char* field, size_t width) {
  out->push_back('\t');
  size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  out->append(field, n);
}

void AppendMode(std::string* out, char mode) {
  out->push_back('\t');
  if (mode != 0) out->push_back(mode);
}

void AppendHex(std::string* out, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  out->append(text);
}

bool Refuse(std::string* answer, const char* reason) {
  *answer = "ERROR\t";
  answer->append(reason);
  return false;
}

}  // namespace

bool AnswerLine(std::string_view line, std::string* answer) {
  std::string_view fields[kAllFields];
  size_t count = 0;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    if (count == kAllFields) return Refuse(answer, "more than 18 fields");
    fields[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (count < kNumberFields) return Refuse(answer, "fewer than 4 fields (MODE LINE MAX INITLEN)");

  uint64_t mode, line_type, max, initial;
  if (!ParseDecimal(fields[0], 0xFFFF, &mode)) return Refuse(answer, "MODE is not a decimal number up to 65535");
  if (!ParseDecimal(fields[1], 0xFFFFFFFF, &line_type)) {
    return Refuse(answer, "LINE is not a decimal number up to 4294967295");
  }
  if (!ParseDecimal(fields[2], 0xFFFF, &max)) return Refuse(answer, "MAX is not a decimal number up to 65535");
  if (!ParseDecimal(fields[3], 0xFFFF, &initial)) return Refuse(answer, "INITLEN is not a decimal number up to 65535");

  DialCode dial;
  FaxCode fax;
  EnableInfo enable{};
  std::memset(&dial, 0, sizeof dial);
  std::memset(&fax, 0, sizeof fax);
  dial.DialLength = static_cast<uint16_t>(initial);
  Fill(dial.DialNumber, kDialNumberMaxChars, fields[4]);  // cut at 349, always terminated
  Fill(fax.tel_number, sizeof fax.tel_number, fields[5]);
  struct Slot {
    char* mode;
    char* code;
    size_t width;
  } slots[] = {
      {&fax.Fcode.Mode1, fax.Fcode.Code1, sizeof fax.Fcode.Code1},
      {&fax.Fcode.Mode2, fax.Fcode.Code2, sizeof fax.Fcode.Code2},
      {&fax.Fcode.Mode3, fax.Fcode.Code3, sizeof fax.Fcode.Code3},
      {&fax.Fcode.Mode4, fax.Fcode.Code4, sizeof fax.Fcode.Code4},
      {&fax.G4code.Mode1, fax.G4code.Code1, sizeof fax.G4code.Code1},
      {&fax.G4code.Mode2, fax.G4code.Code2, sizeof fax.G4code.Code2},
  };
  static const char* const kModeNames[] = {"M1", "M2", "M3", "M4", "GM1", "GM2"};
  for (size_t i = 0; i < 6; ++i) {
    if (!FillMode(slots[i].mode, fields[6 + 2 * i])) {
      Refuse(answer, kModeNames[i]);
      answer->append(" holds more than one character");
      return false;
    }
    Fill(slots[i].code, slots[i].width, fields[7 + 2 * i]);
  }

  const LibfaxResult result = LibfaxSetDialStr(static_cast<LibfaxMode>(mode), static_cast<uint16_t>(max),
                                               static_cast<LibfaxLineType>(line_type), &dial, &fax, &enable);

  answer->clear();
  AppendHex(answer, result);
  answer->push_back('\t');
  answer->append(std::to_string(dial.DialLength));
  AppendField(answer, dial.DialNumber, sizeof dial.DialNumber);
  answer->push_back('\t');
  AppendHex(answer, enable.EnableLine);
  answer->push_back('\t');
  AppendHex(answer, enable.EnableCode);
  AppendField(answer, fax.tel_number, sizeof fax.tel_number);
  for (const Slot& slot : slots) {
    AppendMode(answer, *slot.mode);
    AppendField(answer, slot.code, slot.width);
  }
  return true;
}

int RunBatch(std::FILE* in, std::FILE* out) {
  bool all_well_formed = true;
  std::string line;
  std::string answer;
  bool more = true;
  while (more) {
    line.clear();
    int c;
    while ((c = std::getc(in)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == EOF) {
      more = false;
      if (line.empty()) break;  // no last line after the final line end
    }
    all_well_formed &= AnswerLine(line, &answer);
    answer.push_back('\n');
    std::fwrite(answer.data(), 1, answer.size(), out);
    // Answer at once: a script may wait for each answer before the next line.
    std::fflush(out);
  }
  return all_well_formed ? 0 : 1;
}

}  // namespace dialstr_tool
