// TevSender and TevSenderIndiv: the destination list and the records built from it.
#include "ticket/destinations.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/family.h"
#include "base/handles.h"
#include "ticket/line_types.h"
#include "base/layout.h"
#include "dialstr/dialstr.h"
#include "dialstr/vocabulary.h"
#include "ticket/address_rules.h"
#include "ticket/setters.h"
#include "ticket/text_rules.h"
#include "trace/trace.h"

namespace tev::ticket {
namespace {

using address::AddressClass;
namespace header = base::layout::header;
namespace record = base::layout::record;

// Readies a destination of a PIN-code family for the dial-string check and
// makes it: upper-cases the address (for IP-fax line types the code part
// only), on families 5 and 6 removes the P and W codes with their values,
// and rewrites the caller's Address in place (never longer than before).
// The address must be terminated within its field. True when it is valid.
bool PrepareDialString(TevDestination& d, uint16_t family);

// Code letters of a dial string; the first one ends the number part.
constexpr std::string_view kCodeLetters = "IPSW/U";
// Codes dropped on families 5 and 6, in this order.
constexpr char kDroppedCodes[] = {'P', 'W'};
// Longest machine address once its leading zeros are gone.
constexpr size_t kMachineWorkText = 5;

constexpr size_t kNameRoom = sizeof(TevRecipientNames{}.RcptText1);
constexpr size_t kMaxNameText = kNameRoom - 1;
constexpr size_t kMaxRcptTag = base::layout::record::RcptTag.size - 1;
static_assert(kMaxRcptTag == TEV_MAX_RCPT_TAG, "the header names the tag's room in the ticket");
constexpr size_t kAddressRoom = sizeof(TevDestination{}.Address);

bool IsIpFax(int32_t line_type) { return address::ClassOfLineType(line_type) == AddressClass::IpFax; }
bool DropsPinCodes(uint16_t family) { return family == 5 || family == 6; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void EmptySendList(base::TevContext& ctx) {
  ctx.Send = 0;
  std::memset(ctx.SendList, 0, sizeof ctx.SendList);
}

uint32_t RecordCount(const base::TevContext& ctx) { return base::layout::ReadNumber(ctx.owned.HeaderBuffer, header::RecordCount); }

void SetMailDestination(base::TevContext& ctx, bool on) {
  if (on)
    base::layout::SetBits(ctx.owned.OptionsBuffer, base::layout::options::Flags, base::layout::kMailDestination);
  else
    base::layout::ClearBits(ctx.owned.OptionsBuffer, base::layout::options::Flags, base::layout::kMailDestination);
}

bool MailDestinationSet(const base::TevContext& ctx) {
  return base::layout::HasBits(ctx.owned.OptionsBuffer, base::layout::options::Flags, base::layout::kMailDestination);
}

// Whether a mail destination is among the records; the scan stops at the
// first one. Only needed while the flag is set: a clear flag stays clear.
bool RecordsHoldMailDestination(const base::TevContext& ctx) {
  if (!ctx.owned.RecordsBuffer) return false;
  const uint32_t count = RecordCount(ctx);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = ctx.owned.RecordsBuffer + i * base::layout::kRecordSize;
    if (address::IsMailDestinationType(base::layout::LineTypeOf(base::layout::ReadNumber(entry, record::LineCode)))) return true;
  }
  return false;
}

// Room for the next record: doubling, never beyond the printer's maximum.
uint32_t NextCapacity(uint32_t capacity, uint32_t needed, uint32_t maximum) {
  uint32_t next = capacity < kFirstRecordsCapacity ? kFirstRecordsCapacity : capacity * 2;
  if (next > maximum) next = maximum;
  return next < needed ? needed : next;
}

// Appends one record. The block is replaced (copy, then release) only when it
// is full, so adding n records copies O(n) entries in all. On any failure
// the records, their count and the block stay as they were.
int32_t AppendRecord(base::TevContext& ctx, const uint8_t* entry, uint32_t maximum) {
  const uint32_t count = RecordCount(ctx);
  if (count + 1 > maximum) return TEV_ERR_PARAM;
  if (!ctx.owned.RecordsBuffer || count >= ctx.owned.RecordsCapacity) {
    const uint32_t capacity = NextCapacity(ctx.owned.RecordsBuffer ? ctx.owned.RecordsCapacity : 0, count + 1, maximum);
    uint8_t* grown = base::AllocLockedBuffer(size_t{capacity} * base::layout::kRecordSize);
    if (!grown) return TEV_ERR_MEMORY;
    if (ctx.owned.RecordsBuffer) std::memcpy(grown, ctx.owned.RecordsBuffer, size_t{count} * base::layout::kRecordSize);
    FreeRecordsBuffer(ctx);
    ctx.owned.RecordsBuffer = grown;
    ctx.owned.RecordsCapacity = capacity;
  }
  std::memcpy(ctx.owned.RecordsBuffer + size_t{count} * base::layout::kRecordSize, entry, base::layout::kRecordSize);
  base::layout::WriteNumber(ctx.owned.HeaderBuffer, header::RecordCount, count + 1);
  return TEV_OK;
}

// The address check of TevSenderIndiv, by the class of the destination's
// line type. `work` receives a machine address without its leading zeros.
bool DestinationAddressValid(TevDestination& d, uint16_t family, std::string_view& work) {
  const size_t length = text::Bounded(d.Address, kAddressRoom).size();
  if (length == kAddressRoom) return false;  // not terminated within its field
  const std::string_view text(d.Address, length);
  switch (address::ClassOfLineType(d.LineType)) {
    case AddressClass::Mail:
      return address::MailAddressValid(text);
    case AddressClass::IpFax:
      return base::IsPinCodeFamily(family) ? PrepareDialString(d, family) : address::IpFaxAddressValid(text);
    case AddressClass::Machine:
      work = address::WithoutLeadingZeros(text);
      if (work.size() > kMachineWorkText) work = {};
      return address::MachineAddressValid(work);
    case AddressClass::Dial:
      break;
  }
  if (base::IsPinCodeFamily(family)) return PrepareDialString(d, family);
  return address::DialCharsValid(text) && length <= address::kMaxDialAddress;
}

// "character 5 'X'", or "character 5 (0x81)".
void NoteAddressFault(const char* what, const address::AddressFault& f, const char* text, size_t text_size) {
  char where[96] = "";
  int n = 0;
  if (f.address) n = std::snprintf(where, sizeof where, ", address %u", f.address);
  if (f.position) {
    // The character as the list or address holds it.
    size_t at = f.position - 1;
    if (f.address) {
      uint32_t index = 0;
      size_t i = 0;
      for (; i < text_size; ++i)
        if (text[i] != ' ' && (i == 0 || text[i - 1] == ' ') && ++index == f.address) break;
      at += i;
    }
    const unsigned char c = at < text_size ? static_cast<unsigned char>(text[at]) : 0;
    if (c > 0x20 && c < 0x7f)
      std::snprintf(where + n, sizeof where - n, ", character %zu '%c'", f.position, c);
    else
      std::snprintf(where + n, sizeof where - n, ", character %zu (0x%02x)", f.position, c);
  }
  trace::Note("%s refused%s: %s", what, where, f.why);
}

// Why TevSenderIndiv refused a destination's address (the dial-string
// library's fault for the families that check with it).
void NoteRefusedDestination(const TevDestination& d, uint16_t family) {
  if (!trace::Active()) return;
  const size_t length = text::Bounded(d.Address, kAddressRoom).size();
  const std::string_view text(d.Address, length);
  if (length == kAddressRoom) return trace::Note("destination refused: the address does not end within its field");
  const bool library = base::IsPinCodeFamily(family) && address::ClassOfLineType(d.LineType) != address::AddressClass::Mail &&
                       address::ClassOfLineType(d.LineType) != address::AddressClass::Machine;
  if (library) {
    const dialstr::DialVerdict v =
        dialstr::CheckDialString(text, dialstr::MapDestinationLineType(d.LineType), dialstr::kDestinationMaxLength);
    if (const dialstr::FaultName* fault = v.first()) {
      if (v.position > 0)
        return trace::Note("destination refused: dial string %s at character %d: %s", fault->name, v.position,
                           fault->words);
      return trace::Note("destination refused: dial string %s: %s", fault->name, fault->words);
    }
    return trace::Note("destination refused: a character from 0x80 up");
  }
  NoteAddressFault("destination", address::WhyAddressRefused(d.LineType, text), d.Address, length);
}

bool PrepareDialString(TevDestination& d, uint16_t family) {
  char* const a = d.Address;
  const size_t length = text::Bounded(a, kAddressRoom).size();
  if (length == kAddressRoom) return false;
  const bool ip = IsIpFax(d.LineType);

  // No dial string holds a byte from 0x80 up; refusing here keeps the
  // caller's text as it was instead of upper-casing half a character.
  for (size_t i = 0; i < length; ++i)
    if (static_cast<unsigned char>(a[i]) >= 0x80) return false;

  const std::string_view text(a, length);
  const size_t caret = text.find('^');
  for (size_t i = ip ? (caret == std::string_view::npos ? length : caret + 1) : 0; i < length; ++i) a[i] = Upper(a[i]);

  if (DropsPinCodes(family)) {
    const size_t split = ip ? caret : text.find_first_of(kCodeLetters);
    if (split != std::string_view::npos) {
      const size_t codes_begin = ip ? split + 1 : split;
      char codes[kAddressRoom];
      size_t n = length - codes_begin;
      std::memcpy(codes, a + codes_begin, n);
      for (char letter : kDroppedCodes) {
        const std::string_view part(codes, n);
        const size_t at = part.find(letter);
        if (at == std::string_view::npos) continue;
        size_t end = part.find_first_of(kCodeLetters, at + 1);
        if (end == std::string_view::npos) end = n;
        std::memmove(codes + at, codes + end, n - end);
        n -= end - at;
      }
      size_t out = split;
      if (n > 0) {
        if (ip) a[out++] = '^';
        std::memcpy(a + out, codes, n);
        out += n;
      }
      // Clear what was cut off (a password among it) up to the old terminator.
      std::memset(a + out, 0, length - out + 1);
      std::memset(codes, 0, sizeof codes);
    }
  }
  return dialstr::LibfaxCheckDestination(a, static_cast<uint16_t>(address::kMaxDialAddress), d.LineType) == 1;
}

}  // namespace

void FillRecordsFromList(const base::TevContext& ctx, uint8_t* records) {
  const auto code = base::layout::LineCodeOf(ctx.LineType);
  if (!code || ctx.Send <= 0) return;
  const bool machine = address::ClassOfLineType(ctx.LineType) == AddressClass::Machine;
  const uint32_t wanted = static_cast<uint32_t>(ctx.Send);
  uint32_t written = 0;
  address::ForEachAddress(text::Bounded(ctx.SendList, sizeof ctx.SendList),
                          [&](std::string_view a) {
                            uint8_t* entry = records + size_t{written} * base::layout::kRecordSize;
                            base::layout::WriteNumber(entry, record::LineCode, *code);
                            base::layout::WriteText(entry, record::Address, machine ? address::WithoutLeadingZeros(a) : a);
                            return ++written < wanted;
                          });
}


int32_t Sender(TevHandle h, uint32_t count, const char* list) {
  return base::WithContext(h, [&](base::TevContext& ctx) {
    const int maximum = base::MaxDestinations(ctx);
    if (count > static_cast<uint32_t>(maximum)) {
      trace::Note("count %u refused: the printer takes at most %d destinations", count, maximum);
      return TEV_ERR_PARAM;
    }

    // From here on the previous list is gone, whatever the outcome.
    EmptySendList(ctx);
    if (!list) return TEV_ERR_DESTINATION;
    const size_t length = text::Bounded(list, base::kSendListMax + 1).size();
    if (length > base::kSendListMax) {
      trace::Note("list refused: longer than %zu characters", base::kSendListMax);
      return TEV_ERR_DESTINATION;
    }
    const std::string_view text(list, length);
    const address::ListCheck check = address::ListValidForLineType(ctx.LineType, text, static_cast<uint32_t>(maximum));
    if (!check.valid) {
      if (trace::Active())
        NoteAddressFault("list", address::WhyListRefused(ctx.LineType, text, static_cast<uint32_t>(maximum)), list,
                         length);
      return TEV_ERR_DESTINATION;
    }
    if (check.count != count) {
      trace::Note("list refused: it holds %u address%s, count says %u", check.count, check.count == 1 ? "" : "es",
                  count);
      return TEV_ERR_DESTINATION;
    }

    ctx.Send = static_cast<int32_t>(count);
    std::memcpy(ctx.SendList, list, length);
    if (int32_t rc = base::EnsureTicketBuffers(ctx); rc != TEV_OK) return rc;
    if (address::IsMailDestinationType(ctx.LineType)) SetMailDestination(ctx, true);
    base::DiscardAssembledTicket(ctx);
    base::FreeRecordsBuffer(ctx);
    base::layout::WriteNumber(ctx.owned.HeaderBuffer, header::RecordCount, 0);
    return TEV_OK;
  });
}

int32_t SenderIndiv(TevHandle h, TevDestination* destination, const TevRecipientNames* names) {
  size_t text_lengths[3] = {};
  size_t tag_length = 0;
  auto check = [&] {
    if (!destination || !names) return TEV_ERR_PARAM;
    text_lengths[0] = text::Bounded(names->RcptText1, kNameRoom).size();
    text_lengths[1] = text::Bounded(names->RcptText2, kNameRoom).size();
    text_lengths[2] = text::Bounded(names->RcptText3, kNameRoom).size();
    for (size_t n : text_lengths)
      if (n > kMaxNameText) return TEV_ERR_PARAM;
    tag_length = text::Bounded(names->RcptTag, kNameRoom).size();
    return tag_length > kMaxRcptTag ? TEV_ERR_PARAM : TEV_OK;
  };
  return base::WithContext(h, check, [&](base::TevContext& ctx) {
    std::string_view machine_work;
    if (!DestinationAddressValid(*destination, ctx.Family, machine_work)) {
      NoteRefusedDestination(*destination, ctx.Family);
      return TEV_ERR_PARAM;
    }
    if (int32_t rc = SetLineType(ctx, destination->LineType); rc != TEV_OK) return rc;
    const auto code = base::layout::LineCodeOf(ctx.LineType);
    if (!code) return TEV_ERR_PARAM;  // the setter never accepts such a line type

    uint8_t entry[base::layout::kRecordSize] = {};
    const bool machine = address::ClassOfLineType(ctx.LineType) == AddressClass::Machine;
    const std::string_view address_text = text::Bounded(destination->Address, kAddressRoom);
    base::layout::WriteNumber(entry, record::LineCode, *code);
    base::layout::WriteText(entry, record::Address, machine ? machine_work : address_text);
    base::layout::WriteText(entry, record::RcptText1, std::string_view(names->RcptText1, text_lengths[0]));
    base::layout::WriteText(entry, record::RcptText2, std::string_view(names->RcptText2, text_lengths[1]));
    base::layout::WriteText(entry, record::RcptText3, std::string_view(names->RcptText3, text_lengths[2]));
    base::layout::WriteText(entry, record::RcptTag, std::string_view(names->RcptTag, tag_length));

    if (int32_t rc = base::EnsureTicketBuffers(ctx); rc != TEV_OK) return rc;
    if (address::IsMailDestinationType(ctx.LineType))
      SetMailDestination(ctx, true);
    else if (MailDestinationSet(ctx) && !RecordsHoldMailDestination(ctx))
      SetMailDestination(ctx, false);
    if (int32_t rc = AppendRecord(ctx, entry, static_cast<uint32_t>(base::MaxDestinations(ctx))); rc != TEV_OK) return rc;

    base::DiscardAssembledTicket(ctx);
    EmptySendList(ctx);
    return TEV_OK;
  });
}

}  // namespace tev::ticket
