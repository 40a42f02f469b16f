// Input fields: MODE LINE MAX INITLEN DIALNUMBER TEL M1 C1 M2 C2 M3 C3 M4 C4
// GM1 GC1 GM2 GC2; trailing fields may be left out and count as empty.
// Output fields: RESULT DIALLENGTH DIALNUMBER ENABLELINE ENABLECODE TEL M1 C1
// M2 C2 M3 C3 M4 C4 GM1 GC1 GM2 GC2, the records after the call.
//
// Speed: a script may send millions of lines, so input is read in large
// blocks, answers are formatted by hand into one output buffer, and nothing
// is allocated per line. The buffer goes out before every read, so a
// co-process that waits for each answer gets it at once.

#include "batch.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "console.h"
#include "dialstr/dialstr.h"
#include "names.h"
#include "platform/os.h"

namespace tevtools::dialstr {

using namespace tev::dialstr;

namespace {

constexpr size_t kNumberFields = 4;
constexpr size_t kAllFields = 18;

// The longest answer: five numbers, every record field at its whole width
// (a field may be full, without a terminator), one letter per slot, the 17
// tabs between the 18 fields and the line end.
static_assert(10 + 5 + kDialNumberSize + 10 + 10 + kTelNumberSize + 4 * (1 + kFcodeSize) + (1 + kSadrSize) +
                  (1 + kUuiSize) + 17 + 1 <=
              kMaxAnswer);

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

// MODE and LINE may also be names: a field that is empty or starts with a
// digit must be a number, any other a name. Null when `text` gives a value,
// else the reason to refuse it.
template <typename Named>
const char* NumberOrName(std::string_view text, uint64_t limit, bool (*by_name)(std::string_view, Named*),
                         uint64_t* value, const char* not_a_number, const char* not_a_name) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) {
    return ParseDecimal(text, limit, value) ? nullptr : not_a_number;
  }
  Named named;
  if (!by_name(text, &named)) return not_a_name;
  *value = named;
  return nullptr;
}

// A text longer than the field fills it whole, without a terminator, as a
// caller's record may; a shorter one ends in its terminator. The library
// reads no field past its terminator, so the records need no clearing:
// clearing them cost more than any other step of a short line.
void Fill(char* field, size_t width, std::string_view text) {
  const size_t n = text.size() < width ? text.size() : width;
  if (n > 0) std::memcpy(field, text.data(), n);
  if (n < width) field[n] = '\0';
}

bool FillMode(char* mode, std::string_view text) {
  if (text.size() > 1) return false;
  *mode = text.empty() ? 0 : text[0];
  return true;
}

// Appends to an answer whose room kMaxAnswer guarantees.
class Writer {
 public:
  explicit Writer(char* out) : start_(out), at_(out) {}
  size_t length() const { return static_cast<size_t>(at_ - start_); }

  void Char(char c) { *at_++ = c; }
  void Text(const char* text, size_t n) {
    std::memcpy(at_, text, n);
    at_ += n;
  }
  void Text(const char* text) { Text(text, std::strlen(text)); }
  // A tab and a record's field up to its terminator or its width. Eight
  // bytes at a time while they lie inside the field: a copy may run past the
  // text, within the field's width of room, and the next write covers it.
  void Field(const char* field, size_t width) {
    char* at = at_;  // a local: stores through char* could be the member itself
    *at++ = '\t';
    if (field[0] == 0) {  // most fields of most answers
      at_ = at;
      return;
    }
    size_t n = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; n + 8 <= width; n += 8) {
        uint64_t word;
        std::memcpy(&word, field + n, 8);
        std::memcpy(at + n, &word, 8);
        // The lowest 0x80 marks the first zero byte, the terminator.
        const uint64_t zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
        if (zeros != 0) {
          at_ = at + n + static_cast<size_t>(std::countr_zero(zeros)) / 8;
          return;
        }
      }
    }
    for (; n < width && field[n] != 0; ++n) at[n] = field[n];
    at_ = at + n;
  }
  void Mode(char mode) {
    Char('\t');
    if (mode != 0) Char(mode);
  }
  // "0x" and eight upper-case digits, all eight at once: each nibble spread
  // into a byte of its own, then made a digit or a letter by one carry test.
  void Hex(uint32_t value) {
    uint64_t x = value;
    x = ((x & 0xFFFF0000ull) << 16) | (x & 0x0000FFFFull);
    x = ((x & 0x0000FF000000FF00ull) << 8) | (x & 0x000000FF000000FFull);
    x = ((x & 0x00F000F000F000F0ull) << 4) | (x & 0x000F000F000F000Full);
    // 0x06 added to a nibble carries into bit 4 from 10 (A) on.
    const uint64_t letters = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    x += 0x3030303030303030ull + letters * 7;  // '0' + n, or 'A' + n - 10
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);  // the highest digit first
    char* at = at_;
    at[0] = '0';
    at[1] = 'x';
    std::memcpy(at + 2, &x, 8);
    at_ = at + 10;
  }
  void Decimal(uint32_t value) {
    char digits[10];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) Char(digits[--n]);
  }

 private:
  char* start_;
  char* at_;
};

size_t Refuse(char* out, bool* well_formed, const char* reason, const char* more = "") {
  Writer w(out);
  w.Text("ERROR\t");
  w.Text(reason);
  w.Text(more);
  *well_formed = false;
  return w.length();
}

}  // namespace

namespace {

struct Span {
  const char* data;
  size_t size;
};

// A line's fields as it is split. The spans are not cleared first: that
// alone would cost a good part of a short line.
struct Fields {
  Span spans[kAllFields];
  size_t count = 0;
  bool too_many = false;
  // A zero byte may lie in the line (the split's words may reach past its
  // end): only then are the texts looked through for one.
  bool maybe_zero = false;
};

// The bytes of `word` that are zero, as their high bits; exact for every
// byte (no borrow runs from one byte into the next).
constexpr uint64_t ZeroBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// Splits the text from `at` into fields up to its first line feed and gives
// the line feed's place, or `end` when the text ends first: one pass finds
// the tabs, the line end and any zero byte alike, eight bytes at a time.
const char* SplitLine(const char* at, const char* end, Fields* fields) {
  const char* start = at;
  uint64_t zeros = 0;
  // One field ends at `sep`; true when that was the line's end.
  auto cut = [&](const char* sep) {
    if (fields->count < kAllFields) {
      fields->spans[fields->count++] = {start, static_cast<size_t>(sep - start)};
    } else {
      fields->too_many = true;
    }
    start = sep + 1;
    if (sep != end && *sep != '\n') return false;
    fields->maybe_zero = zeros != 0;
    return true;
  };
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - at >= 8; at += 8) {
      uint64_t word;
      std::memcpy(&word, at, 8);
      uint64_t hits = ZeroBytes(word ^ 0x0909090909090909ull) | ZeroBytes(word ^ 0x0A0A0A0A0A0A0A0Aull);
      zeros |= ZeroBytes(word);
      for (; hits != 0; hits &= hits - 1) {
        const char* sep = at + std::countr_zero(hits) / 8;
        if (cut(sep)) return sep;
      }
    }
  }
  for (;; ++at) {
    if (at != end && *at == 0) zeros = 1;
    // Neither a tab (9) nor a line feed (10), in one comparison.
    if (at != end && static_cast<unsigned char>(*at - '\t') > 1) continue;
    if (cut(at)) return at;
  }
}

// The library reads the text fields as C strings: a zero byte in one would
// cut it there, and the answer would be for another text. Gives the
// refusal's length, 0 when no text holds a zero byte. The split has told
// whether one may: a second pass over every line cost a tenth of the batch.
size_t RefuseZeroInTexts(const Fields& fields, char* out, bool* well_formed) {
  static constexpr const char* kTextNames[] = {"DIALNUMBER", "TEL", "M1", "C1", "M2",  "C2",  "M3",
                                               "C3",         "M4",  "C4", "GM1", "GC1", "GM2", "GC2"};
  static_assert(std::size(kTextNames) == kAllFields - kNumberFields);
  if (!fields.maybe_zero) return 0;
  const Span* spans = fields.spans;
  for (size_t i = kNumberFields; i < fields.count; ++i) {
    const void* zero = std::memchr(spans[i].data, 0, spans[i].size);
    if (zero == nullptr) continue;
    Writer w(out);
    w.Text("ERROR\t");
    w.Text(kTextNames[i - kNumberFields]);
    w.Text(" contains a zero character at position ");
    w.Decimal(static_cast<uint32_t>(static_cast<const char*>(zero) - spans[i].data + 1));
    *well_formed = false;
    return w.length();
  }
  return 0;
}

size_t AnswerFields(Fields& fields, char* out, bool* well_formed) {
  if (fields.too_many) return Refuse(out, well_formed, "more than 18 fields");
  const size_t count = fields.count;
  if (count < kNumberFields) return Refuse(out, well_formed, "fewer than 4 fields (MODE LINE MAX INITLEN)");
  // Fields left out are empty; most lines leave out most of them.
  const Span* spans = fields.spans;
  auto field = [spans, count](size_t i) {
    return i < count ? std::string_view(spans[i].data, spans[i].size) : std::string_view();
  };

  uint64_t mode, line_type, max, initial;
  if (const char* why = NumberOrName(field(0), 0xFFFF, ModeByName, &mode, "MODE is not a decimal number up to 65535",
                                     "MODE is neither a decimal number up to 65535 nor a mode name")) {
    return Refuse(out, well_formed, why);
  }
  if (const char* why = NumberOrName(field(1), 0xFFFFFFFF, LineTypeByName, &line_type,
                                     "LINE is not a decimal number up to 4294967295",
                                     "LINE is neither a decimal number up to 4294967295 nor a line type name")) {
    return Refuse(out, well_formed, why);
  }
  if (!ParseDecimal(field(2), 0xFFFF, &max)) return Refuse(out, well_formed, "MAX is not a decimal number up to 65535");
  if (!ParseDecimal(field(3), 0xFFFF, &initial)) {
    return Refuse(out, well_formed, "INITLEN is not a decimal number up to 65535");
  }

  if (const size_t n = RefuseZeroInTexts(fields, out, well_formed)) return n;

  DialCode dial;
  FaxCode fax;
  EnableInfo enable{};
  dial.DialLength = static_cast<uint16_t>(initial);
  Fill(dial.DialNumber, kDialNumberMaxChars, field(4));  // cut at 349
  dial.DialNumber[kDialNumberMaxChars] = '\0';         // always terminated
  Fill(fax.tel_number, sizeof fax.tel_number, field(5));
  struct Slot {
    char* mode;
    char* code;
    size_t width;
    const char* name;
  } slots[] = {
      {&fax.Fcode.Mode1, fax.Fcode.Code1, sizeof fax.Fcode.Code1, "M1"},
      {&fax.Fcode.Mode2, fax.Fcode.Code2, sizeof fax.Fcode.Code2, "M2"},
      {&fax.Fcode.Mode3, fax.Fcode.Code3, sizeof fax.Fcode.Code3, "M3"},
      {&fax.Fcode.Mode4, fax.Fcode.Code4, sizeof fax.Fcode.Code4, "M4"},
      {&fax.G4code.Mode1, fax.G4code.Code1, sizeof fax.G4code.Code1, "GM1"},
      {&fax.G4code.Mode2, fax.G4code.Code2, sizeof fax.G4code.Code2, "GM2"},
  };
  for (size_t i = 0; i < 6; ++i) {
    if (!FillMode(slots[i].mode, field(6 + 2 * i))) {
      return Refuse(out, well_formed, slots[i].name, " holds more than one character");
    }
    Fill(slots[i].code, slots[i].width, field(7 + 2 * i));
  }

  const LibfaxResult result = LibfaxSetDialStr(static_cast<LibfaxMode>(mode), static_cast<uint16_t>(max),
                                               static_cast<LibfaxLineType>(line_type), &dial, &fax, &enable);

  Writer w(out);
  w.Hex(result);
  w.Char('\t');
  w.Decimal(dial.DialLength);
  w.Field(dial.DialNumber, sizeof dial.DialNumber);
  w.Char('\t');
  w.Hex(enable.EnableLine);
  w.Char('\t');
  w.Hex(enable.EnableCode);
  w.Field(fax.tel_number, sizeof fax.tel_number);
  for (const Slot& slot : slots) {
    w.Mode(*slot.mode);
    w.Field(slot.code, slot.width);
  }
  return w.length();
}

// Writes the answer to one input line (given without its line end) at `out`,
// without a line end, and returns its length. On a malformed line the answer
// is "ERROR\t" and the reason, and *well_formed becomes false.
size_t AnswerLine(std::string_view line, char* out, bool* well_formed) {
  Fields fields;
  SplitLine(line.data(), line.data() + line.size(), &fields);
  return AnswerFields(fields, out, well_formed);
}

}  // namespace

namespace {

// Answers wait here until the next read or until the room runs short.
class Answers {
 public:
  // With the library's print-out on, its report of a call goes through the C
  // library's standard output: that goes out first, and each answer follows
  // its own report at once.
  explicit Answers(bool print_out) : print_out_(print_out) {}

  char* Room() { return buffer_ + used_; }
  bool Add(size_t length) {
    used_ += length;
    buffer_[used_++] = '\n';
    return (!print_out_ && sizeof buffer_ - used_ >= kMaxAnswer) || Flush();
  }
  bool Flush() {
    if (print_out_) std::fflush(stdout);
    const bool ok = WriteOutput(buffer_, used_);
    used_ = 0;
    return ok;
  }

 private:
  bool print_out_;
  size_t used_ = 0;
  char buffer_[64 * 1024];
};

}  // namespace

int RunBatch() {
  bool well_formed = true;
  Answers answers(tev::os::Environment("LIBFAX_SETDIALSTR") != nullptr);
  // Input waits in [begin, end); a line longer than the buffer doubles it.
  std::vector<char> input(64 * 1024);
  size_t begin = 0, end = 0;
  for (;;) {
    for (;;) {
      Fields fields;
      const char* line_end = SplitLine(input.data() + begin, input.data() + end, &fields);
      if (line_end == input.data() + end) break;  // the rest is no whole line yet
      if (!answers.Add(AnswerFields(fields, answers.Room(), &well_formed))) return kBatchStreamFailed;
      begin = static_cast<size_t>(line_end - input.data()) + 1;
    }
    std::memmove(input.data(), input.data() + begin, end - begin);
    end -= begin;
    begin = 0;
    if (end == input.size()) input.resize(input.size() * 2);

    // Nothing more can be answered before more input comes.
    if (!answers.Flush()) return kBatchStreamFailed;
    const long n = ReadInput(input.data() + end, input.size() - end);
    if (n < 0) return kBatchStreamFailed;
    if (n == 0) break;
    end += static_cast<size_t>(n);
  }
  // A last line without its line end is a line; nothing after a final line end is none.
  if (end > 0) {
    const size_t n = AnswerLine(std::string_view(input.data(), end), answers.Room(), &well_formed);
    if (!answers.Add(n)) return kBatchStreamFailed;
  }
  if (!answers.Flush()) return kBatchStreamFailed;
  return well_formed ? kBatchAllWellFormed : kBatchSomeMalformed;
}

}  // namespace tevtools::dialstr
