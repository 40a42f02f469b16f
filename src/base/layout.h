// Byte layout of the job ticket the driver reads: header, destination
// records, options block. Offsets are from the start of each part. Every
// other file reads and writes the ticket through these fields and helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tev::base::layout {

// A place inside one part of the ticket, in bytes. The helpers below add offset to a pointer to
// that part's start, not the ticket's, and check no bounds, so the caller must pass the part the
// field was declared for.
struct Field {
  uint32_t offset;
  uint32_t size;
  constexpr uint32_t end() const { return offset + size; }
};

// ---- TicketHeader -----------------------------------------------------------
inline constexpr uint32_t kHeaderSize = 282;
namespace header {
inline constexpr Field Flags{0, 2};
inline constexpr Field StartTimeText{2, 16};
inline constexpr Field CoverKind{18, 1};
inline constexpr Field CoverRcpt1{19, 65};
inline constexpr Field CoverRcpt2{84, 65};
inline constexpr Field CoverRcpt3{149, 65};
inline constexpr Field CoverRcpt4{214, 65};
inline constexpr Field Reserved279{279, 1};
inline constexpr Field RecordCount{280, 2};
inline constexpr Field CoverRcpt[4] = {CoverRcpt1, CoverRcpt2, CoverRcpt3, CoverRcpt4};
}  // namespace header
// These chains pin the layout: a field must start where the one before it ends, and the last must
// end at the part's size. Widening one field alone then stops the build instead of silently
// shifting what the driver reads; StartTimeText, for example, covers bytes 2 to 17, so CoverKind
// must sit at 18.
static_assert(header::StartTimeText.offset == header::Flags.end());
static_assert(header::CoverKind.offset == header::StartTimeText.end());
static_assert(header::CoverRcpt1.offset == header::CoverKind.end());
static_assert(header::CoverRcpt2.offset == header::CoverRcpt1.end());
static_assert(header::CoverRcpt3.offset == header::CoverRcpt2.end());
static_assert(header::CoverRcpt4.offset == header::CoverRcpt3.end());
static_assert(header::Reserved279.offset == header::CoverRcpt4.end());
static_assert(header::RecordCount.offset == header::Reserved279.end());
static_assert(header::RecordCount.end() == kHeaderSize);

// Header Flags.
enum HeaderFlag : uint16_t {
  // Values must stay within 16 bits: header::Flags is two bytes, and WriteNumber would drop a
  // higher bit without notice.
  kStartTimeSet = 0x0001,
  kUserCodeSet = 0x0002,
  kTtiOn = 0x0004,
  kDocumentBoxSet = 0x0008,
  kDuplexOn = 0x0010,
  kCoverPageOn = 0x0020,
  kCoverPageSwitch = 0x0040,
  kCoverMessageSet = 0x0080,
};
inline constexpr uint8_t kCoverKindNone = 3;  // no cover-page type set

// ---- DestinationRecord --------------------------------------------------------
inline constexpr uint32_t kRecordSize = 458;
namespace record {
// Holds a code from LineCodeOf, not the line type itself. Code 0 stands for line type 1, so a
// zeroed record reads as that type rather than as unset.
inline constexpr Field LineCode{0, 1};
inline constexpr Field Address{1, 255};
inline constexpr Field RcptText1{256, 65};
inline constexpr Field RcptText2{321, 65};
inline constexpr Field RcptText3{386, 65};
inline constexpr Field RcptTag{451, 7};
}  // namespace record
static_assert(record::Address.offset == record::LineCode.end());
static_assert(record::RcptText1.offset == record::Address.end());
static_assert(record::RcptText2.offset == record::RcptText1.end());
static_assert(record::RcptText3.offset == record::RcptText2.end());
static_assert(record::RcptTag.offset == record::RcptText3.end());
static_assert(record::RcptTag.end() == kRecordSize);

// ---- JobOptions ------------------------------------------------------------------
inline constexpr uint32_t kOptionsSize = 1636;
namespace options {
inline constexpr Field Flags{0, 4};
inline constexpr Field SndrCompany{4, 65};
inline constexpr Field SndrDept{69, 65};
inline constexpr Field SndrName{134, 65};
inline constexpr Field SndrTelNo{199, 65};
inline constexpr Field SndrFaxNo{264, 65};
inline constexpr Field Message{329, 257};
inline constexpr Field UserCode{586, 9};
inline constexpr Field Reserved595{595, 12};
inline constexpr Field UserID{607, 9};
inline constexpr Field UserName{616, 17};
inline constexpr Field DocName{633, 17};
inline constexpr Field Password{650, 9};
inline constexpr Field CoverPageName0{659, 260};
inline constexpr Field OutputPath{919, 260};
inline constexpr Field TrackID{1179, 21};
inline constexpr Field AuthUser{1200, 129};
inline constexpr Field AuthPassword{1329, 129};
inline constexpr Field ResultMailAddress{1458, 129};
inline constexpr Field SenderAddress{1587, 9};
inline constexpr Field SenderCode{1596, 9};
inline constexpr Field Reserved1605{1605, 3};
inline constexpr Field PrintNotification{1608, 4};
inline constexpr Field PinCode{1612, 21};
inline constexpr Field TTIType{1633, 1};
inline constexpr Field Reserved1634{1634, 2};
}  // namespace options
static_assert(options::SndrCompany.offset == options::Flags.end());
static_assert(options::SndrDept.offset == options::SndrCompany.end());
static_assert(options::SndrName.offset == options::SndrDept.end());
static_assert(options::SndrTelNo.offset == options::SndrName.end());
static_assert(options::SndrFaxNo.offset == options::SndrTelNo.end());
static_assert(options::Message.offset == options::SndrFaxNo.end());
static_assert(options::UserCode.offset == options::Message.end());
static_assert(options::Reserved595.offset == options::UserCode.end());
static_assert(options::UserID.offset == options::Reserved595.end());
static_assert(options::UserName.offset == options::UserID.end());
static_assert(options::DocName.offset == options::UserName.end());
static_assert(options::Password.offset == options::DocName.end());
static_assert(options::CoverPageName0.offset == options::Password.end());
static_assert(options::OutputPath.offset == options::CoverPageName0.end());
static_assert(options::TrackID.offset == options::OutputPath.end());
static_assert(options::AuthUser.offset == options::TrackID.end());
static_assert(options::AuthPassword.offset == options::AuthUser.end());
static_assert(options::ResultMailAddress.offset == options::AuthPassword.end());
static_assert(options::SenderAddress.offset == options::ResultMailAddress.end());
static_assert(options::SenderCode.offset == options::SenderAddress.end());
static_assert(options::Reserved1605.offset == options::SenderCode.end());
static_assert(options::PrintNotification.offset == options::Reserved1605.end());
static_assert(options::PinCode.offset == options::PrintNotification.end());
static_assert(options::TTIType.offset == options::PinCode.end());
static_assert(options::Reserved1634.offset == options::TTIType.end());
static_assert(options::Reserved1634.end() == kOptionsSize);

// Options Flags.
enum OptionFlag : uint32_t {
  kSaveAsFile = 0x00000010,
  kSaveAsFileName = 0x00000020,
  kResultMail = 0x00000080,
  kResultMailOption = 0x00000100,
  kResultMailDirect = 0x00000200,
  kMailDestination = 0x00000400,
  kPrintNotificationOn = 0x00000800,
};

// ---- The whole ticket -----------------------------------------------------------------
inline constexpr uint32_t kMappingSize = 0x40000;
constexpr uint32_t RecordsOffset() { return kHeaderSize; }
constexpr uint32_t RecordOffset(uint32_t index) { return kHeaderSize + kRecordSize * index; }
// The options block comes right after the last record, so its place depends on the count: 282 with
// none, 740 with one, 1198 with two. A count that changes after the options are written leaves
// them at the old place.
constexpr uint32_t OptionsOffset(uint32_t record_count) { return kHeaderSize + kRecordSize * record_count; }
constexpr uint32_t TicketSize(uint32_t record_count) { return OptionsOffset(record_count) + kOptionsSize; }
static_assert(TicketSize(0) == 1918);
static_assert(TicketSize(500) == 230918);
// 568 records end at 262062 of the mapping's 262144 bytes; one more would need 262520. The offset
// functions do not check this, and their 32-bit product wraps for huge counts, so a count must be
// bounded before it is used here.
static_assert(TicketSize(568) <= kMappingSize && TicketSize(569) > kMappingSize);

// ---- Field helpers -----------------------------------------------------------------------
// Little-endian numbers.
inline uint32_t ReadNumber(const uint8_t* part, Field f) {
  uint32_t v = 0;
  // Goes from the last byte to the first, so the bytes 34 12 (hex) give 0x12 and then 0x1234.
  // Reading bytewise also makes alignment irrelevant: with two records the options block starts at
  // 1198, which is no multiple of four. A field wider than four bytes would lose its upper part.
  for (uint32_t i = f.size; i-- > 0;) v = (v << 8) | part[f.offset + i];
  return v;
}
inline void WriteNumber(uint8_t* part, Field f, uint32_t v) {
  // Stores only the low f.size bytes and drops the rest: 0x12345 in a two-byte field becomes 45
  // 23, which reads back as 0x2345.
  for (uint32_t i = 0; i < f.size; ++i, v >>= 8) part[f.offset + i] = static_cast<uint8_t>(v);
}
// Reads, changes and writes back in separate steps, so bits outside the mask survive, but two
// unsynchronised writers of the same field can lose each other's change.
inline void SetBits(uint8_t* part, Field f, uint32_t mask) { WriteNumber(part, f, ReadNumber(part, f) | mask); }
inline void ClearBits(uint8_t* part, Field f, uint32_t mask) { WriteNumber(part, f, ReadNumber(part, f) & ~mask); }
// True only when all bits of the mask are set, not just one of them; an empty mask gives true.
inline bool HasBits(const uint8_t* part, Field f, uint32_t mask) { return (ReadNumber(part, f) & mask) == mask; }

// Writes text into a fixed field: as many bytes as fit, the rest zero. A text
// as long as the field fills it without a terminator.
inline void WriteText(uint8_t* part, Field f, std::string_view text) {
  uint32_t n = text.size() < f.size ? static_cast<uint32_t>(text.size()) : f.size;
  for (uint32_t i = 0; i < n; ++i) part[f.offset + i] = static_cast<uint8_t>(text[i]);
  // Clearing to the end keeps the tail of an earlier, longer text from staying in the ticket.
  for (uint32_t i = n; i < f.size; ++i) part[f.offset + i] = 0;
}
// A field's text: up to its first zero byte or its end.
inline std::string ReadText(const uint8_t* part, Field f) {
  const char* p = reinterpret_cast<const char*>(part + f.offset);
  // The size limit is needed because a full field has no terminator: 65 characters in SndrName
  // would otherwise run on into SndrTelNo.
  uint32_t n = 0;
  while (n < f.size && p[n] != '\0') ++n;
  return std::string(p, n);
}
// Agrees with ReadText, which stops at the first zero byte; later bytes of the field may still
// hold old data.
inline bool TextEmpty(const uint8_t* part, Field f) { return part[f.offset] == 0; }
inline void ZeroField(uint8_t* part, Field f) {
  for (uint32_t i = 0; i < f.size; ++i) part[f.offset + i] = 0;
}
// Copies a field from one part to another of the same layout.
inline void CopyField(uint8_t* to, const uint8_t* from, Field f) {
  for (uint32_t i = 0; i < f.size; ++i) to[f.offset + i] = from[f.offset + i];
}

// ---- Line codes ---------------------------------------------------------------------------
// The record's code for a line type; nullopt for line type 3 and values outside 1 to 16.
constexpr std::optional<uint8_t> LineCodeOf(int32_t line_type) {
  // Indexed by line type, with -1 for those without a code; entry 0 only fills the place. Line
  // type 6 gives code 8 and line type 8 gives code 4.
  constexpr int8_t kCodes[17] = {-1, 0, 1, -1, 5, 6, 8, 7, 4, 3, 2, 9, 10, 11, 12, 13, 14};
  if (line_type < 1 || line_type > 16 || kCodes[line_type] < 0) return std::nullopt;
  return static_cast<uint8_t>(kCodes[line_type]);
}
// The line type of a record's code; unknown codes read as line type 1.
constexpr int32_t LineTypeOf(uint32_t code) {
  // The inverse of kCodes; the two tables must change together, as the check below tries only a
  // few values. Because an unknown code reads as 1, writing the type back turns code 200 into 0.
  constexpr int32_t kTypes[15] = {1, 2, 10, 9, 8, 4, 5, 7, 6, 11, 12, 13, 14, 15, 16};
  return code < 15 ? kTypes[code] : 1;
}
static_assert(*LineCodeOf(16) == 14 && LineTypeOf(14) == 16 && LineTypeOf(200) == 1 && !LineCodeOf(3));

}  // namespace tev::base::layout
