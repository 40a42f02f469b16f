// The record's defaults and the blocks it owns: made on demand, freed in one place.
#include "base/context.h"

#include <cstring>

#include "base/layout.h"

namespace tev::base {

// On success the block stays locked, so the returned pointer remains good until the caller unlocks
// it.
TevContext* AllocContext(TevHandle* h, int32_t kind) {
  *h = os::MemAlloc(sizeof(TevContext));
  if (!*h) return nullptr;
  auto* ctx = static_cast<TevContext*>(os::MemLock(*h));
  if (!ctx) {
    // Frees the block and clears *h, so a failed call leaves the caller no handle to release.
    os::MemFree(*h);
    *h = nullptr;
    return nullptr;
  }
  ctx->SelfHandle = *h;
  ctx->Kind = kind;
  return ctx;
}

void SetOptionDefaults(TevContext& ctx, int32_t resolution) {
  ctx.HowToSend = TEV_HOW_TO_SEND_DEFAULT;
  ctx.Resolution = resolution;
  ctx.Duplicate = TEV_DUPLEX_OFF;
  ctx.StartTime = kNoStartTime;
  ctx.TTI = TEV_TTI_OFF;
  ctx.Compress = TEV_COMPRESS_DEFAULT;
  ctx.LineType = TEV_LINE_G3;
  ctx.Send = 0;
  ctx.SendList[0] = '\0';
}

// The handle is not returned; ReleaseBuffer finds it again from the address.
uint8_t* AllocLockedBuffer(size_t bytes) {
  os::Handle block = os::MemAlloc(bytes);
  if (!block) return nullptr;
  auto* data = static_cast<uint8_t*>(os::MemLock(block));
  if (!data) os::MemFree(block);
  return data;
}

void ReleaseBuffer(uint8_t*& buffer) {
  // Makes a second release harmless, since the first one clears the field.
  if (!buffer) return;
  if (os::Handle block = os::MemHandleOf(buffer)) {
    os::MemUnlock(block);
    os::MemFree(block);
  }
  buffer = nullptr;
}

TicketBlockView ViewOfTicketBlock(const uint8_t* ticket_data) {
  os::Handle block = os::MemHandleOf(ticket_data);
  const size_t size = block ? os::MemSize(block) : 0;
  if (size < layout::kHeaderSize) return {};
  const uint32_t count = layout::ReadNumber(ticket_data, layout::header::RecordCount);
  TicketBlockView view;
  view.usable = layout::OptionsOffset(count) <= size && layout::TicketSize(count) <= layout::kMappingSize;
  if (size >= layout::TicketSize(count)) view.options = ticket_data + layout::OptionsOffset(count);
  return view;
}

namespace {

// Outside a commit, AssembledTicket holds only a ticket from the driver's
// dialog: its options block behind the records, when its block holds one.
const uint8_t* DialogOptionsBlock(const TevContext& ctx) {
  return ctx.owned.AssembledTicket ? ViewOfTicketBlock(ctx.owned.AssembledTicket).options : nullptr;
}

}  // namespace

int32_t EnsureTicketBuffers(TevContext& ctx) {
  if (!ctx.owned.HeaderBuffer) {
    ctx.owned.HeaderBuffer = AllocLockedBuffer(layout::kHeaderSize);
    if (!ctx.owned.HeaderBuffer) return TEV_ERR_MEMORY;
    layout::WriteNumber(ctx.owned.HeaderBuffer, layout::header::CoverKind, layout::kCoverKindNone);
  }
  if (!ctx.owned.OptionsBuffer) {
    ctx.owned.OptionsBuffer = AllocLockedBuffer(layout::kOptionsSize);
    if (!ctx.owned.OptionsBuffer) {
      ReleaseBuffer(ctx.owned.HeaderBuffer);
      return TEV_ERR_MEMORY;
    }
    if (const uint8_t* dialog = DialogOptionsBlock(ctx))
      std::memcpy(ctx.owned.OptionsBuffer, dialog, layout::kOptionsSize);
  }
  return TEV_OK;
}

void FreeTicketBuffers(TevContext& ctx) {
  ReleaseBuffer(ctx.owned.HeaderBuffer);
  ReleaseBuffer(ctx.owned.OptionsBuffer);
}

void FreeRecordsBuffer(TevContext& ctx) {
  ReleaseBuffer(ctx.owned.RecordsBuffer);
  // The capacity must fall with the block, or a later append could count on room that is gone.
  ctx.owned.RecordsCapacity = 0;
}

void DiscardAssembledTicket(TevContext& ctx) { ReleaseBuffer(ctx.owned.AssembledTicket); }

void CloseTicketHandles(TevContext& ctx) {
  // The mapping closes before the delete-on-close file it belongs to.
  if (ctx.owned.MappingHandle) os::HandleClose(ctx.owned.MappingHandle);
  ctx.owned.MappingHandle = nullptr;
  if (ctx.owned.TicketFileHandle) os::HandleClose(ctx.owned.TicketFileHandle);
  ctx.owned.TicketFileHandle = nullptr;
}

void CloseHolderObject(TevContext& ctx) {
  if (ctx.owned.HolderObject) os::HandleClose(ctx.owned.HolderObject);
  ctx.owned.HolderObject = nullptr;
}

// The ticket handles close before the holder object, so this context still shows as lock holder
// while its ticket goes away. The record's own block is not freed here.
void ReleaseOwned(TevContext& ctx) {
  if (ctx.owned.PrinterHandle) os::PrinterClose(ctx.owned.PrinterHandle);
  ctx.owned.PrinterHandle = nullptr;
  CloseTicketHandles(ctx);
  CloseHolderObject(ctx);
  DiscardAssembledTicket(ctx);
  FreeTicketBuffers(ctx);
  FreeRecordsBuffer(ctx);
}

}  // namespace tev::base
