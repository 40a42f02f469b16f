// TevSender and TevSenderIndiv: the destination list and the records built from it.
#include "ticket/destinations.h"

#include <cstring>
#include <string_view>

#include "base/family.h"
#include "base/handles.h"
#include "ticket/line_types.h"
#include "base/layout.h"
#include "dialstr/dialstr.h"
#include "ticket/address_rules.h"
#include "ticket/setters.h"
#include "ticket/text_rules.h"

namespace tev {
namespace {

using address::AddressClass;
namespace header = layout::header;
namespace record = layout::record;

// Code letters of a dial string; the first one ends the number part.
constexpr std::string_view kCodeLetters = "IPSW/U";
// Codes dropped on families 5 and 6, in this order.
constexpr char kDroppedCodes[] = {'P', 'W'};
// Longest machine address once its leading zeros are gone.
constexpr size_t kMachineWorkText = 5;

constexpr size_t kNameRoom = sizeof(TevRecipientNames{}.RcptText1);
constexpr size_t kMaxNameText = kNameRoom - 1;
constexpr size_t kMaxRcptTag = layout::record::RcptTag.size - 1;
static_assert(kMaxRcptTag == TEV_MAX_RCPT_TAG, "the header names the tag's room in the ticket");
constexpr size_t kAddressRoom = sizeof(TevDestination{}.Address);

bool IsIpFax(int32_t line_type) { return address::ClassOfLineType(line_type) == AddressClass::IpFax; }
bool DropsPinCodes(uint16_t family) { return family == 5 || family == 6; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void EmptySendList(TevContext& ctx) {
  ctx.Send = 0;
  std::memset(ctx.SendList, 0, sizeof ctx.SendList);
}

uint32_t RecordCount(const TevContext& ctx) { return layout::ReadNumber(ctx.owned.HeaderBuffer, header::RecordCount); }

void SetMailDestination(TevContext& ctx, bool on) {
  if (on)
    layout::SetBits(ctx.owned.OptionsBuffer, layout::options::Flags, layout::kMailDestination);
  else
    layout::ClearBits(ctx.owned.OptionsBuffer, layout::options::Flags, layout::kMailDestination);
}

bool MailDestinationSet(const TevContext& ctx) {
  return layout::HasBits(ctx.owned.OptionsBuffer, layout::options::Flags, layout::kMailDestination);
}

// Whether a mail destination is among the records; the scan stops at the
// first one. Only needed while the flag is set: a clear flag stays clear.
bool RecordsHoldMailDestination(const TevContext& ctx) {
  if (!ctx.owned.RecordsBuffer) return false;
  const uint32_t count = RecordCount(ctx);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = ctx.owned.RecordsBuffer + i * layout::kRecordSize;
    if (address::IsMailDestinationType(layout::LineTypeOf(layout::ReadNumber(entry, record::LineCode)))) return true;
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
int32_t AppendRecord(TevContext& ctx, const uint8_t* entry, uint32_t maximum) {
  const uint32_t count = RecordCount(ctx);
  if (count + 1 > maximum) return TEV_ERR_PARAM;
  if (!ctx.owned.RecordsBuffer || count >= ctx.owned.RecordsCapacity) {
    const uint32_t capacity = NextCapacity(ctx.owned.RecordsBuffer ? ctx.owned.RecordsCapacity : 0, count + 1, maximum);
    uint8_t* grown = AllocLockedBuffer(size_t{capacity} * layout::kRecordSize);
    if (!grown) return TEV_ERR_MEMORY;
    if (ctx.owned.RecordsBuffer) std::memcpy(grown, ctx.owned.RecordsBuffer, size_t{count} * layout::kRecordSize);
    FreeRecordsBuffer(ctx);
    ctx.owned.RecordsBuffer = grown;
    ctx.owned.RecordsCapacity = capacity;
  }
  std::memcpy(ctx.owned.RecordsBuffer + size_t{count} * layout::kRecordSize, entry, layout::kRecordSize);
  layout::WriteNumber(ctx.owned.HeaderBuffer, header::RecordCount, count + 1);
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
      return IsPinCodeFamily(family) ? PrepareDialString(d, family) : address::IpFaxAddressValid(text);
    case AddressClass::Machine:
      work = address::WithoutLeadingZeros(text);
      if (work.size() > kMachineWorkText) work = {};
      return address::MachineAddressValid(work);
    case AddressClass::Dial:
      break;
  }
  if (IsPinCodeFamily(family)) return PrepareDialString(d, family);
  return address::DialCharsValid(text) && length <= address::kMaxDialAddress;
}

}  // namespace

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

void FillRecordsFromList(const TevContext& ctx, uint8_t* records) {
  const auto code = layout::LineCodeOf(ctx.LineType);
  if (!code || ctx.Send <= 0) return;
  const bool machine = address::ClassOfLineType(ctx.LineType) == AddressClass::Machine;
  const uint32_t wanted = static_cast<uint32_t>(ctx.Send);
  uint32_t written = 0;
  address::ForEachAddress(text::Bounded(ctx.SendList, sizeof ctx.SendList),
                          [&](std::string_view a) {
                            uint8_t* entry = records + size_t{written} * layout::kRecordSize;
                            layout::WriteNumber(entry, record::LineCode, *code);
                            layout::WriteText(entry, record::Address, machine ? address::WithoutLeadingZeros(a) : a);
                            return ++written < wanted;
                          });
}

namespace ticket {

int32_t Sender(TevHandle h, uint32_t count, const char* list) {
  return WithContext(h, [&](TevContext& ctx) {
    const int maximum = MaxDestinations(ctx);
    if (count > static_cast<uint32_t>(maximum)) return TEV_ERR_PARAM;

    // From here on the previous list is gone, whatever the outcome.
    EmptySendList(ctx);
    if (!list) return TEV_ERR_DESTINATION;
    const size_t length = text::Bounded(list, kSendListMax + 1).size();
    if (length > kSendListMax) return TEV_ERR_DESTINATION;
    const std::string_view text(list, length);
    const address::ListCheck check = address::ListValidForLineType(ctx.LineType, text, static_cast<uint32_t>(maximum));
    if (!check.valid || check.count != count) return TEV_ERR_DESTINATION;

    ctx.Send = static_cast<int32_t>(count);
    std::memcpy(ctx.SendList, list, length);
    if (int32_t rc = EnsureTicketBuffers(ctx); rc != TEV_OK) return rc;
    if (address::IsMailDestinationType(ctx.LineType)) SetMailDestination(ctx, true);
    DiscardAssembledTicket(ctx);
    FreeRecordsBuffer(ctx);
    layout::WriteNumber(ctx.owned.HeaderBuffer, header::RecordCount, 0);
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
  return WithContext(h, check, [&](TevContext& ctx) {
    std::string_view machine_work;
    if (!DestinationAddressValid(*destination, ctx.Family, machine_work)) return TEV_ERR_PARAM;
    if (int32_t rc = SetLineType(ctx, destination->LineType); rc != TEV_OK) return rc;
    const auto code = layout::LineCodeOf(ctx.LineType);
    if (!code) return TEV_ERR_PARAM;  // the setter never accepts such a line type

    uint8_t entry[layout::kRecordSize] = {};
    const bool machine = address::ClassOfLineType(ctx.LineType) == AddressClass::Machine;
    const std::string_view address_text = text::Bounded(destination->Address, kAddressRoom);
    layout::WriteNumber(entry, record::LineCode, *code);
    layout::WriteText(entry, record::Address, machine ? machine_work : address_text);
    layout::WriteText(entry, record::RcptText1, std::string_view(names->RcptText1, text_lengths[0]));
    layout::WriteText(entry, record::RcptText2, std::string_view(names->RcptText2, text_lengths[1]));
    layout::WriteText(entry, record::RcptText3, std::string_view(names->RcptText3, text_lengths[2]));
    layout::WriteText(entry, record::RcptTag, std::string_view(names->RcptTag, tag_length));

    if (int32_t rc = EnsureTicketBuffers(ctx); rc != TEV_OK) return rc;
    if (address::IsMailDestinationType(ctx.LineType))
      SetMailDestination(ctx, true);
    else if (MailDestinationSet(ctx) && !RecordsHoldMailDestination(ctx))
      SetMailDestination(ctx, false);
    if (int32_t rc = AppendRecord(ctx, entry, static_cast<uint32_t>(MaxDestinations(ctx))); rc != TEV_OK) return rc;

    DiscardAssembledTicket(ctx);
    EmptySendList(ctx);
    return TEV_OK;
  });
}

}  // namespace ticket
}  // namespace tev
