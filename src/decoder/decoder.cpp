// Decodes a job ticket field by field, by the names of the ticket layout.
#include "decoder/decoder.h"

#include <cstdio>

#include "base/layout.h"
#include "client/line_types.h"

namespace tev::decoder {

// Every field is read by its layout name.
using namespace tev::base::layout;

namespace {

// Ties a ticket field to its printed name and to the member that receives its text, so that
// ReadTexts and TextLine can walk the same table. A field marked secret is printed as its length
// only.
template <typename Part>
struct TextField {
  const char* name;
  Field field;
  std::string Part::*member;
  bool secret;
};

// StartTimeText must stay the first row: FormatHeader prints row 0 before CoverKind and the other
// rows after it.
constexpr TextField<DecodedHeader> kHeaderTexts[] = {
    {"StartTimeText", header::StartTimeText, &DecodedHeader::StartTimeText, false},
    {"CoverRcpt1", header::CoverRcpt1, &DecodedHeader::CoverRcpt1, false},
    {"CoverRcpt2", header::CoverRcpt2, &DecodedHeader::CoverRcpt2, false},
    {"CoverRcpt3", header::CoverRcpt3, &DecodedHeader::CoverRcpt3, false},
    {"CoverRcpt4", header::CoverRcpt4, &DecodedHeader::CoverRcpt4, false},
};

constexpr TextField<DecodedRecord> kRecordTexts[] = {
    {"Address", record::Address, &DecodedRecord::Address, false},
    {"RcptText1", record::RcptText1, &DecodedRecord::RcptText1, false},
    {"RcptText2", record::RcptText2, &DecodedRecord::RcptText2, false},
    {"RcptText3", record::RcptText3, &DecodedRecord::RcptText3, false},
    {"RcptTag", record::RcptTag, &DecodedRecord::RcptTag, false},
};

// The options' texts before PrintNotification, in layout order.
constexpr TextField<DecodedOptions> kOptionTexts[] = {
    {"SndrCompany", options::SndrCompany, &DecodedOptions::SndrCompany, false},
    {"SndrDept", options::SndrDept, &DecodedOptions::SndrDept, false},
    {"SndrName", options::SndrName, &DecodedOptions::SndrName, false},
    {"SndrTelNo", options::SndrTelNo, &DecodedOptions::SndrTelNo, false},
    {"SndrFaxNo", options::SndrFaxNo, &DecodedOptions::SndrFaxNo, false},
    {"Message", options::Message, &DecodedOptions::Message, false},
    {"UserCode", options::UserCode, &DecodedOptions::UserCode, false},
    {"UserID", options::UserID, &DecodedOptions::UserID, false},
    {"UserName", options::UserName, &DecodedOptions::UserName, false},
    {"DocName", options::DocName, &DecodedOptions::DocName, false},
    {"Password", options::Password, &DecodedOptions::Password, true},
    {"CoverPageName0", options::CoverPageName0, &DecodedOptions::CoverPageName0, false},
    {"OutputPath", options::OutputPath, &DecodedOptions::OutputPath, false},
    {"TrackID", options::TrackID, &DecodedOptions::TrackID, false},
    {"AuthUser", options::AuthUser, &DecodedOptions::AuthUser, false},
    {"AuthPassword", options::AuthPassword, &DecodedOptions::AuthPassword, true},
    {"ResultMailAddress", options::ResultMailAddress, &DecodedOptions::ResultMailAddress, false},
    {"SenderAddress", options::SenderAddress, &DecodedOptions::SenderAddress, false},
    {"SenderCode", options::SenderCode, &DecodedOptions::SenderCode, true},
};
// Kept out of kOptionTexts because PrintNotification is printed between that table and this field;
// DecodeOptions therefore reads and checks it on its own.
constexpr TextField<DecodedOptions> kPinCodeText = {"PinCode", options::PinCode, &DecodedOptions::PinCode, true};

struct NamedReserved {
  const char* name;
  Field field;
};
constexpr NamedReserved kOptionReserved[] = {
    {"reserved bytes 595-606", options::Reserved595},
    {"reserved bytes 1605-1607", options::Reserved1605},
    {"reserved bytes 1634-1635", options::Reserved1634},
};

struct FlagName {
  uint32_t mask;
  const char* name;
};
constexpr FlagName kHeaderFlagNames[] = {
    {base::layout::kStartTimeSet, "StartTimeSet"},     {base::layout::kUserCodeSet, "UserCodeSet"},   {base::layout::kTtiOn, "TtiOn"},
    {base::layout::kDocumentBoxSet, "DocumentBoxSet"}, {base::layout::kDuplexOn, "DuplexOn"},         {base::layout::kCoverPageOn, "CoverPageOn"},
    {base::layout::kCoverPageSwitch, "CoverPageSwitch"}, {base::layout::kCoverMessageSet, "CoverMessageSet"},
};
constexpr FlagName kOptionFlagNames[] = {
    {base::layout::kSaveAsFile, "SaveAsFile"},         {base::layout::kSaveAsFileName, "SaveAsFileName"},
    {base::layout::kResultMail, "ResultMail"},         {base::layout::kResultMailOption, "ResultMailOption"},
    {base::layout::kResultMailDirect, "ResultMailDirect"}, {base::layout::kMailDestination, "MailDestination"},
    {base::layout::kPrintNotificationOn, "PrintNotificationOn"},
};
constexpr uint16_t kNamedHeaderFlags = 0x00FF;
// These limits are inclusive. A value above one is reported as an anomaly and does not stop the
// decoding.
constexpr uint8_t kLastCoverKind = 3;
constexpr uint8_t kLastLineCode = 14;
constexpr uint8_t kLastTtiType = 10;

// The digits are a minimum width: 0x1A with 4 digits gives "0x001A", while a wider value is
// printed in full. Eight digits with the prefix and the terminator take 11 of the 16 bytes.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// An empty range counts as zero; a text that fills its field and a buffer that ends with the
// ticket both rely on this.
bool AllZero(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// A text must be followed by zero bytes up to the end of its field.
bool PaddingClear(const uint8_t* part, Field f) {
  // Stops at the first zero byte or at the field's end. In an 8-byte field holding "AB", two zeros
  // and an "x", it stops at 2 and the check then meets the "x" at 4, so the padding is not clear.
  // A text of all 8 bytes leaves nothing to check.
  uint32_t i = 0;
  while (i < f.size && part[f.offset + i] != 0) ++i;
  return AllZero(part + f.offset + i, f.size - i);
}

template <typename Part, size_t N>
void ReadTexts(const uint8_t* bytes, const TextField<Part> (&fields)[N], Part& out) {
  for (const TextField<Part>& t : fields) {
    // The text is stored even when the bytes behind it are not zero; the anomaly is an addition,
    // not a replacement.
    out.*t.member = ReadText(bytes, t.field);
    if (!PaddingClear(bytes, t.field)) out.anomalies.push_back(std::string(t.name) + ": bytes after the text are not zero");
  }
}

// Length and digits are tested first, so the conversion to a number cannot throw. "2359" passes,
// "2400" is above the last minute of the day, and "1275" fails because 1275 % 100 is 75.
bool IsStartTime(const std::string& text) {
  if (text.size() != 4) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const int hhmm = std::stoi(text);
  return hhmm <= 2359 && hhmm % 100 < 60;
}

// Printable ASCII as it stands, everything else as \xNN, so that no byte of
// a ticket can disturb the terminal it is printed on.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  // The bytes are taken as unsigned: where char is signed, 0xE9 would be widened to 0xFFFFFFE9 and
  // no longer print as two digits.
  for (unsigned char c : text) {
    // The backslash is escaped too, so a ticket that holds the four characters \x41 cannot be
    // mistaken for an escaped byte.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    }
  }
  return out + "\"";
}

// Gives the number, then the names of its set bits in parentheses. Bits that no row names follow
// as "other bits", so none is lost from the output; a value of 0 is printed without parentheses.
template <size_t N>
std::string FlagsText(uint32_t flags, int digits, const FlagName (&names)[N]) {
  std::string out = Hex(flags, digits);
  std::string list;
  uint32_t rest = flags;
  for (const FlagName& f : names) {
    if (flags & f.mask) {
      list += list.empty() ? "" : ", ";
      list += f.name;
      rest &= ~f.mask;
    }
  }
  if (rest) {
    list += list.empty() ? "" : ", ";
    list += "other bits " + Hex(rest, digits);
  }
  return list.empty() ? out : out + " (" + list + ")";
}

// Writes the value unchanged, so text from a ticket has to pass through Quoted or MaskedSecret
// first; a line break in it could otherwise pass for a line of its own. Anomaly texts may come
// here directly, as they are built from field names and numbers only.
void Line(std::string& out, const std::string& prefix, const char* name, const std::string& value) {
  out += prefix;
  out += name;
  out += ": ";
  out += value;
  out += '\n';
}

template <typename Part>
void TextLine(std::string& out, const std::string& prefix, const TextField<Part>& t, const Part& part) {
  const std::string& value = part.*t.member;
  Line(out, prefix, t.name, t.secret ? MaskedSecret(value) : Quoted(value));
}

void AnomalyLines(std::string& out, const std::string& prefix, const Anomalies& anomalies) {
  for (const std::string& a : anomalies) Line(out, prefix, "Anomaly", a);
}

// Each part decoder reads exactly its part's size from the pointer.
DecodedHeader DecodeHeader(const uint8_t* bytes) {
  DecodedHeader h;
  h.Flags = static_cast<uint16_t>(base::layout::ReadNumber(bytes, header::Flags));
  h.CoverKind = static_cast<uint8_t>(ReadNumber(bytes, header::CoverKind));
  h.Reserved279 = static_cast<uint8_t>(ReadNumber(bytes, header::Reserved279));
  h.RecordCount = static_cast<uint16_t>(ReadNumber(bytes, header::RecordCount));
  ReadTexts(bytes, kHeaderTexts, h);

  if (h.Flags & ~kNamedHeaderFlags) h.anomalies.push_back("Flags: unnamed bits " + Hex(h.Flags & ~kNamedHeaderFlags, 4));
  const bool start_time_set = (h.Flags & base::layout::kStartTimeSet) != 0;
  if (start_time_set && !IsStartTime(h.StartTimeText))
    h.anomalies.push_back("StartTimeText: StartTimeSet but no time HHMM");
  if (!start_time_set && !AllZero(bytes + header::StartTimeText.offset, header::StartTimeText.size))
    h.anomalies.push_back("StartTimeText: not zero although StartTimeSet is clear");
  if (h.CoverKind > kLastCoverKind) h.anomalies.push_back("CoverKind: " + std::to_string(h.CoverKind) + " is above 3");
  if (h.Reserved279 != 0) h.anomalies.push_back("reserved byte 279 is " + Hex(h.Reserved279, 2));
  return h;
}

DecodedRecord DecodeRecord(const uint8_t* bytes) {
  DecodedRecord r;
  r.LineCode = static_cast<uint8_t>(base::layout::ReadNumber(bytes, record::LineCode));
  r.LineType = base::layout::LineTypeOf(r.LineCode);
  ReadTexts(bytes, kRecordTexts, r);
  if (r.LineCode > kLastLineCode)
    r.anomalies.push_back("LineCode: " + std::to_string(r.LineCode) + " is no line code (reads as line type 1)");
  return r;
}

DecodedOptions DecodeOptions(const uint8_t* bytes) {
  DecodedOptions o;
  o.Flags = base::layout::ReadNumber(bytes, options::Flags);
  o.PrintNotification = ReadNumber(bytes, options::PrintNotification);
  o.TTIType = static_cast<uint8_t>(ReadNumber(bytes, options::TTIType));
  ReadTexts(bytes, kOptionTexts, o);
  o.PinCode = base::layout::ReadText(bytes, kPinCodeText.field);
  if (!PaddingClear(bytes, kPinCodeText.field)) o.anomalies.push_back("PinCode: bytes after the text are not zero");
  for (const NamedReserved& r : kOptionReserved)
    if (!AllZero(bytes + r.field.offset, r.field.size)) o.anomalies.push_back(std::string(r.name) + " are not zero");
  if (o.TTIType > kLastTtiType) o.anomalies.push_back("TTIType: " + std::to_string(o.TTIType) + " is above 10");
  return o;
}

}  // namespace

std::optional<DecodedTicket> DecodeTicket(std::span<const uint8_t> bytes, TicketShape shape, std::string* why) {
  auto refuse = [why](std::string reason) -> std::optional<DecodedTicket> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (bytes.size() < base::layout::kHeaderSize)
    return refuse(std::to_string(bytes.size()) + " bytes are too few for a header of " + std::to_string(kHeaderSize));

  DecodedTicket t;
  t.header = DecodeHeader(bytes.data());
  const uint32_t count = t.header.RecordCount;
  t.size = shape == TicketShape::kWhole ? base::layout::TicketSize(count) : base::layout::OptionsOffset(count);
  if (bytes.size() < t.size)
    return refuse("RecordCount " + std::to_string(count) + " needs " + std::to_string(t.size) + " bytes, " +
                  std::to_string(bytes.size()) + " given");

  t.records.reserve(count);
  for (uint32_t i = 0; i < count; ++i) t.records.push_back(DecodeRecord(bytes.data() + base::layout::RecordOffset(i)));
  if (shape == TicketShape::kWhole) t.options = DecodeOptions(bytes.data() + OptionsOffset(count));
  if (!AllZero(bytes.data() + t.size, bytes.size() - t.size))
    t.anomalies.push_back("bytes after the ticket's end at " + std::to_string(t.size) + " are not zero");
  return t;
}

// Shows whether a secret is set and how long it is, without any of its characters: four characters
// give "(set, 4 characters)".
std::string MaskedSecret(const std::string& secret) {
  if (secret.empty()) return "(empty)";
  return "(set, " + std::to_string(secret.size()) + (secret.size() == 1 ? " character)" : " characters)");
}

namespace {

// Reserved279 has no line of its own; a value other than zero appears among the anomalies.
std::string FormatHeader(const DecodedHeader& h) {
  const std::string p = "Header.";
  std::string out;
  Line(out, p, "Flags", FlagsText(h.Flags, 4, kHeaderFlagNames));
  TextLine(out, p, kHeaderTexts[0], h);
  Line(out, p, "CoverKind", std::to_string(h.CoverKind));
  for (size_t i = 1; i < std::size(kHeaderTexts); ++i) TextLine(out, p, kHeaderTexts[i], h);
  Line(out, p, "RecordCount", std::to_string(h.RecordCount));
  AnomalyLines(out, p, h.anomalies);
  return out;
}

std::string FormatRecord(size_t index, const DecodedRecord& r) {
  const std::string p = "Record[" + std::to_string(index) + "].";
  std::string out;
  // The code, and the line type it stands for by name and in the job's numbers.
  Line(out, p, "LineCode", std::to_string(r.LineCode) + " (" + tev::client::JobLineTypeName(r.LineType) +
                               ", line type " + std::to_string(r.LineType) + ")");
  for (const auto& t : kRecordTexts) TextLine(out, p, t, r);
  AnomalyLines(out, p, r.anomalies);
  return out;
}

// The lines follow the order of the tables, with PrintNotification and PinCode placed after the
// other texts.
std::string FormatOptions(const DecodedOptions& o) {
  const std::string p = "Options.";
  std::string out;
  Line(out, p, "Flags", FlagsText(o.Flags, 8, kOptionFlagNames));
  for (const auto& t : kOptionTexts) TextLine(out, p, t, o);
  Line(out, p, "PrintNotification", std::to_string(o.PrintNotification));
  TextLine(out, p, kPinCodeText, o);
  Line(out, p, "TTIType", std::to_string(o.TTIType));
  AnomalyLines(out, p, o.anomalies);
  return out;
}

}  // namespace

// TicketSize is the length worked out from RecordCount and the shape, not the number of bytes
// given. The anomalies of each part follow that part's lines; those of the ticket as a whole come
// last, without a prefix.
std::string FormatTicket(const DecodedTicket& t) {
  std::string out;
  Line(out, "", "TicketSize", std::to_string(t.size));
  out += FormatHeader(t.header);
  for (size_t i = 0; i < t.records.size(); ++i) out += FormatRecord(i, t.records[i]);
  if (t.options) out += FormatOptions(*t.options);
  AnomalyLines(out, "", t.anomalies);
  return out;
}

}  // namespace tev::decoder
