// The commit at lock time: assemble, fill from store and driver, publish.
#include "ticket/commit.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/family.h"
#include "contract/numbers.h"
#include "contract/store_contract.h"
#include "base/handles.h"
#include "base/store.h"
#include "base/temp_file.h"
#include "drivers/driver_bridge.h"
#include "platform/os.h"
#include "ticket/destinations.h"
#include "ticket/text_rules.h"
#include "trace/trace.h"

namespace tev::ticket {
namespace {

namespace header = base::layout::header;
namespace options = base::layout::options;

constexpr uint32_t kStoreTextRoom = 257;  // every text default is read into this much
constexpr uint32_t kPinCodeRoom = options::PinCode.size;
constexpr uint32_t kTitleRoom = 256;
constexpr char kTicketFilePrefix[] = "kov";
constexpr uint32_t kResultMailOn = 0x1, kResultMailOptionBit = 0x2, kResultMailMachine = 0x4;
constexpr uint32_t kOptionNamesFile = 0x20;  // contract::kValueOption: OutputPath names a file

// A step of the commit failed: the support trace says which.
bool Stop(const char* why) {
  trace::CommitFailed(why);
  return false;
}

char* TextAt(uint8_t* part, base::layout::Field f) { return reinterpret_cast<char*>(part + f.offset); }

using text::Bounded;

uint32_t RecordCountOf(const uint8_t* ticket_header) { return base::layout::ReadNumber(ticket_header, header::RecordCount); }

// A text default: a value that is missing or does not fit changes nothing.
void ReadStoreText(const base::TevContext& ctx, const base::StoreKey& store, const char* value, base::layout::Field field) {
  char text[kStoreTextRoom + 1] = {};
  if (base::StoreRead(store, value, os::kRegSz, text, kStoreTextRoom))
    base::layout::WriteText(ctx.owned.OptionsBuffer, field, Bounded(text, kStoreTextRoom));
}

struct TextDefault {
  const char* value;
  base::layout::Field field;
};
constexpr TextDefault kTextDefaults[] = {
    {"SndrCompany", options::SndrCompany}, {"SndrDept", options::SndrDept},
    {"SndrName", options::SndrName},       {"SndrTelNo", options::SndrTelNo},
    {"SndrFaxNo", options::SndrFaxNo},     {"UserCode", options::UserCode},
    {"UserID", options::UserID},           {"UserName", options::UserName},
    {"DocName", options::DocName},         {"Password", options::Password},
    {"Message", options::Message},         {contract::kValueCoverPageName0, options::CoverPageName0},
};

uint8_t ReverseBits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i, b >>= 1) r = static_cast<uint8_t>((r << 1) | (b & 1));
  return r;
}

// The pending options go back to what they were before the fills, and a
// ticket this commit built is dropped: the next commit must not take it for
// one from the driver's dialog, which carries an options block behind its
// records where a built one has none.
void Abandon(base::TevContext& ctx, CommitState& state) {
  if (state.built_ticket) DiscardAssembledTicket(ctx);
  state.built_ticket = false;
  // Buffers this commit made go again, so that the next one reads the
  // store's and the driver's defaults anew instead of keeping a read that
  // failed this time.
  if (state.made_options) base::ReleaseBuffer(ctx.owned.OptionsBuffer);
  if (state.made_header) base::ReleaseBuffer(ctx.owned.HeaderBuffer);
  if (state.options_saved && ctx.owned.OptionsBuffer)
    std::memcpy(ctx.owned.OptionsBuffer, state.options_before, base::layout::kOptionsSize);
  state.options_saved = state.made_options = state.made_header = false;
}

}  // namespace

void UnscrambleSenderCode(uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t swapped = static_cast<uint8_t>((bytes[i] << 4) | (bytes[i] >> 4));
    bytes[i] = ReverseBits(swapped);
  }
  for (size_t i = 0, j = n; i + 1 < j; ++i, --j) std::swap(bytes[i], bytes[j - 1]);
}

namespace {

// The steps of the commit, in the order PublishJob takes them.
bool AssembleTicket(base::TevContext& ctx) {
  // With records added one by one, the header counts them; otherwise the
  // destination list does.
  uint32_t count;
  if (ctx.owned.RecordsBuffer && ctx.owned.HeaderBuffer) {
    count = RecordCountOf(ctx.owned.HeaderBuffer);
    if (count > ctx.owned.RecordsCapacity) return false;
  } else {
    if (ctx.Send < 0 || ctx.Send > 0xFFFF) return false;
    count = static_cast<uint32_t>(ctx.Send);
  }
  if (base::layout::TicketSize(count) > base::layout::kMappingSize) return false;

  uint8_t* t = base::AllocLockedBuffer(base::layout::OptionsOffset(count));
  if (!t) return false;

  if (ctx.owned.HeaderBuffer) {
    std::memcpy(t, ctx.owned.HeaderBuffer, base::layout::kHeaderSize);
  } else {
    base::layout::WriteNumber(t, header::Flags, 0);
    base::layout::WriteNumber(t, header::CoverKind, base::layout::kCoverKindNone);
  }
  if (ctx.StartTime != base::kNoStartTime) {
    base::layout::SetBits(t, header::Flags, base::layout::kStartTimeSet);
    const std::string hhmm = contract::HhmmText(static_cast<uint32_t>(ctx.StartTime));
    base::layout::WriteText(t, header::StartTimeText, Bounded(hhmm.c_str(), header::StartTimeText.size));
  }
  if (ctx.TTI == 2) base::layout::SetBits(t, header::Flags, base::layout::kTtiOn);
  if (ctx.Duplicate == 2) base::layout::SetBits(t, header::Flags, base::layout::kDuplexOn);
  base::layout::WriteNumber(t, header::RecordCount, count);

  if (ctx.owned.RecordsBuffer && ctx.owned.HeaderBuffer)
    std::memcpy(t + base::layout::RecordsOffset(), ctx.owned.RecordsBuffer, size_t{count} * base::layout::kRecordSize);
  else
    FillRecordsFromList(ctx, t + base::layout::RecordsOffset());
  ctx.owned.AssembledTicket = t;
  return true;
}

void ReadStoreDefaults(base::TevContext& ctx, const base::StoreKey& store) {
  uint8_t* o = ctx.owned.OptionsBuffer;

  const std::optional<uint32_t> option = base::StoreReadNumber(store, contract::kValueOption);
  if (option) base::layout::WriteNumber(o, options::Flags, *option);

  const uint32_t tti_type = base::StoreReadDword(store, contract::kValueTtiType);
  if (tti_type >= 1 && tti_type <= 10) base::layout::WriteNumber(o, options::TTIType, tti_type & 0xFF);

  for (const TextDefault& d : kTextDefaults) ReadStoreText(ctx, store, d.value, d.field);

  ReadStoreText(ctx, store, option && (*option & kOptionNamesFile) ? "OutputFileName" : "FolderName",
                options::OutputPath);

  if (base::IsSenderInfoFamily(ctx.Family)) {
    // The driver keeps these itself; a failed read leaves the store's values.
    drivers::ReadDriverString(ctx.PrinterName, drivers::kItemUserID, TextAt(o, options::UserID), options::UserID.size);
    drivers::ReadDriverString(ctx.PrinterName, drivers::kItemBoxPassword, TextAt(o, options::Password), options::Password.size);
  }

  ReadStoreText(ctx, store, "SenderAddress", options::SenderAddress);

  uint8_t code[kStoreTextRoom + 1] = {};
  uint32_t code_size = kStoreTextRoom;
  if (base::StoreReadSized(store, contract::kValueSenderCode, os::kRegBinary, code, &code_size)) {
    if (code_size > kStoreTextRoom) code_size = kStoreTextRoom;
    UnscrambleSenderCode(code, code_size);
    code[code_size] = 0;
    base::layout::WriteText(o, options::SenderCode, Bounded(reinterpret_cast<const char*>(code), code_size));
  }

  uint32_t mail = base::StoreReadDword(store, contract::kValueResultMailFlags);
  if (!(mail & kResultMailOn)) return;
  base::layout::SetBits(o, options::Flags, base::layout::kResultMail);
  if (mail & kResultMailOptionBit) base::layout::SetBits(o, options::Flags, base::layout::kResultMailOption);
  if (mail & kResultMailMachine) {
    ReadStoreText(ctx, store, "RMMachineAddress", options::ResultMailAddress);
  } else {
    base::layout::SetBits(o, options::Flags, base::layout::kResultMailDirect);
    ReadStoreText(ctx, store, "RMDirectAddress", options::ResultMailAddress);
  }
}

bool FindCoverPageName(base::TevContext& ctx, const base::StoreKey& store) {
  if (!base::IsCoverPageFileFamily(ctx.Family)) return true;
  char name[kStoreTextRoom + 1] = {};
  if (!base::StoreRead(store, contract::kValueCoverPageName0, os::kRegSz, name, kStoreTextRoom)) {
    std::memset(name, 0, sizeof name);
    uint32_t needed = 0;
    if (os::PrinterGetData(ctx.owned.PrinterHandle, contract::kValueCoverPageName0, name, kStoreTextRoom, &needed) != 0) return false;
  }
  base::layout::WriteText(ctx.owned.OptionsBuffer, options::CoverPageName0, Bounded(name, kStoreTextRoom));
  return true;
}

void FillPrintNotification(base::TevContext& ctx) {
  if (!base::IsPrintNotificationFamily(ctx.Family)) return;
  uint32_t value = 0;
  if (drivers::QueryPrintNotification(ctx.PrinterName, &value))
    base::layout::SetBits(ctx.owned.OptionsBuffer, options::Flags, base::layout::kPrintNotificationOn);
  // Bit 0 concerns the destinations; a job without any must not carry it.
  if (RecordCountOf(ctx.owned.AssembledTicket) == 0) value &= ~1u;
  base::layout::WriteNumber(ctx.owned.OptionsBuffer, options::PrintNotification, value);
}

void FillPinCode(base::TevContext& ctx, const base::StoreKey& store) {
  if (!base::layout::TextEmpty(ctx.owned.OptionsBuffer, options::PinCode)) return;
  constexpr uint32_t kFromStore = TEV_PIN_OPTION_STORED_DEFAULT;
  if ((base::ReadPinCodeOption(ctx.owned.PrinterHandle) & kFromStore) != kFromStore) return;
  char pin[kPinCodeRoom + 1] = {};
  if (base::StoreRead(store, contract::kValuePinCode, os::kRegSz, pin, kPinCodeRoom))
    base::layout::WriteText(ctx.owned.OptionsBuffer, options::PinCode, Bounded(pin, kPinCodeRoom));
}

bool FillAuthentication(base::TevContext& ctx, const uint8_t* dialog_options) {
  uint8_t* o = ctx.owned.OptionsBuffer;
  if (!(base::ReadSecureFlag(ctx.owned.PrinterHandle) & base::kSecureAuthentication) || !base::layout::TextEmpty(o, options::AuthUser))
    return true;
  if (dialog_options && !base::layout::TextEmpty(dialog_options, options::AuthUser)) {
    base::layout::CopyField(o, dialog_options, options::AuthUser);
    base::layout::CopyField(o, dialog_options, options::AuthPassword);
    return true;
  }

  // The read mode stays with the process for every later read, until the
  // next authentication read sets it again.
  drivers::SettingsLibraryTurn turn;
  if (base::IsPinCodeFamily(ctx.Family)) {
    drivers::SetAlternateReadMode(1);
    uint32_t flags = 0;
    if (drivers::ReadDriverValue(ctx.PrinterName, drivers::kItemAuthFlags, drivers::kSettingsScope, &flags, sizeof flags) != 0 ||
        !(flags & drivers::kAuthFlagAlternateMode))
      drivers::SetAlternateReadMode(0);
  } else {
    drivers::SetAlternateReadMode(0);
  }
  if (drivers::ReadDriverString(ctx.PrinterName, drivers::kItemAuthUser, TextAt(o, options::AuthUser), options::AuthUser.size) != 0)
    return false;
  return drivers::ReadDriverString(ctx.PrinterName, drivers::kItemAuthPassword, TextAt(o, options::AuthPassword),
                          options::AuthPassword.size) == 0;
}

bool PublishTicket(base::TevContext& ctx, const base::StoreKey& store, uint32_t* fault) {
  *fault = TEV_LOCK_TICKET_NOT_MADE;
  char path[os::kPathRoom] = {};
  if (!base::MakeTempFile(kTicketFilePrefix, path)) return Stop("the temporary file was not created");
  // Until the file is reopened for deletion on close, a failure must remove
  // the empty file the name was made with.
  char title[kTitleRoom] = {};
  if (os::FileTitle(path, title, kTitleRoom) != 0) {
    os::FileDelete(path);
    return Stop("the temporary file has no title");
  }
  title[kTitleRoom - 1] = '\0';

  ctx.owned.TicketFileHandle = os::FileCreateDeleteOnClose(path);
  if (!ctx.owned.TicketFileHandle) {
    os::FileDelete(path);
    return Stop("the temporary file was not reopened for deletion on close");
  }

  bool existed = false;
  ctx.owned.MappingHandle = os::MappingCreate(ctx.owned.TicketFileHandle, base::layout::kMappingSize, title, &existed);
  // "FaxSettings" 0 means "no ticket", so a handle whose low half is 0 cannot be published.
  if (!ctx.owned.MappingHandle || existed || base::LowHalf(ctx.owned.MappingHandle) == 0) {
    CloseTicketHandles(ctx);
    return Stop(existed ? "the mapping's name is in use already" : "the mapping was not created");
  }

  // An empty mapping must not pass for a published ticket.
  auto* view = static_cast<uint8_t*>(os::MappingView(ctx.owned.MappingHandle));
  if (!view) {
    CloseTicketHandles(ctx);
    return Stop("the mapping has no view");
  }
  const uint32_t records_end = base::layout::OptionsOffset(RecordCountOf(ctx.owned.AssembledTicket));
  std::memcpy(view, ctx.owned.AssembledTicket, records_end);
  std::memcpy(view + records_end, ctx.owned.OptionsBuffer, base::layout::kOptionsSize);
  os::MappingUnview(view);

  // A driver that cannot find the ticket would send the job without it.
  if (!base::WriteFaxSettings(store, base::LowHalf(ctx.owned.MappingHandle)) || !base::WriteFileTitle(store, title)) {
    CloseTicketHandles(ctx);
    base::ClearFaxSettings(store);
    *fault = TEV_LOCK_STORE_UNWRITABLE;
    return Stop("FaxSettings or FileTitle was not written to the store");
  }
  trace::TicketPublished(title, base::layout::kMappingSize, RecordCountOf(ctx.owned.AssembledTicket),
                         base::layout::ReadNumber(ctx.owned.AssembledTicket, header::Flags));
  return true;
}

}  // namespace

bool PublishJob(base::TevContext& ctx, CommitState& state, const base::StoreKey& store) {
  state = CommitState{};

  const uint8_t* dialog_options = nullptr;
  if (!ctx.owned.AssembledTicket) {
    if (!AssembleTicket(ctx)) {
      state.fault = TEV_LOCK_TICKET_INVALID;
      return Stop("the ticket was not assembled (destination count, size or memory)");
    }
    state.built_ticket = true;
  } else {
    // A ticket from the dialog, checked again: the block may have changed hands since.
    const base::TicketBlockView dialog = base::ViewOfTicketBlock(ctx.owned.AssembledTicket);
    if (!dialog.usable) {
      state.fault = TEV_LOCK_TICKET_INVALID;
      return Stop("the dialog's ticket is no longer usable");
    }
    dialog_options = dialog.options;
  }

  if (!ctx.owned.OptionsBuffer) {
    state.made_header = !ctx.owned.HeaderBuffer;
    state.made_options = true;
    if (EnsureTicketBuffers(ctx) != TEV_OK) {
      Abandon(ctx, state);
      state.fault = TEV_LOCK_NO_MEMORY;
      return Stop("no memory for the options");
    }
    // With a dialog ticket the new buffer holds the dialog's options: the
    // user chose them for this job, so the store's defaults stay out.
    if (!dialog_options) ReadStoreDefaults(ctx, store);
  }
  std::memcpy(state.options_before, ctx.owned.OptionsBuffer, base::layout::kOptionsSize);
  state.options_saved = true;

  if (base::layout::HasBits(ctx.owned.HeaderBuffer, header::Flags, base::layout::kCoverPageOn) &&
      base::layout::TextEmpty(ctx.owned.OptionsBuffer, options::CoverPageName0) && !FindCoverPageName(ctx, store)) {
    Abandon(ctx, state);
    state.fault = TEV_LOCK_NO_COVER_FILE;
    return Stop("the printer data has no CoverPageName0");
  }
  FillPrintNotification(ctx);
  FillPinCode(ctx, store);
  if (!FillAuthentication(ctx, dialog_options)) {
    Abandon(ctx, state);
    state.fault = TEV_LOCK_NO_AUTH_USER;
    return Stop("the driver's settings library gave no authentication user or password");
  }
  if (!PublishTicket(ctx, store, &state.fault)) {  // says why itself
    Abandon(ctx, state);
    return false;
  }

  // After publication a failed write takes the ticket back, as the unlock would.
  if (!base::WriteMultiJob(store, ctx.MultiJob) || !base::WriteMultiJobCount(store) || !base::WriteTaskName(store, ctx.TaskName)) {
    WithdrawTicket(ctx, state, store);
    state.fault = TEV_LOCK_STORE_UNWRITABLE;
    return Stop("MultiJob, MultiJobCount or TaskName was not written to the store");
  }
  return true;
}

void ReleaseCommittedBuffers(base::TevContext& ctx) {
  DiscardAssembledTicket(ctx);
  FreeTicketBuffers(ctx);
  FreeRecordsBuffer(ctx);
}

void WithdrawTicket(base::TevContext& ctx, CommitState& state, const base::StoreKey& store) {
  CloseTicketHandles(ctx);
  base::ClearFaxSettings(store);
  Abandon(ctx, state);
}

}  // namespace tev::ticket
