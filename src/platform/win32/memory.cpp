// Error numbers and movable global memory.
#include "platform/win32/win.h"

namespace tev::os {

uint32_t LastError() { return ::GetLastError(); }
void SetLastError(uint32_t error) { ::SetLastError(error); }

Handle MemAlloc(size_t bytes) { return ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes); }

void* MemLock(Handle block) { return ::GlobalLock(block); }

bool MemUnlock(Handle block) { return ::GlobalUnlock(block) != FALSE; }

// GlobalFree gives back null when it freed the block.
bool MemFree(Handle block) { return ::GlobalFree(block) == nullptr; }

Handle MemHandleOf(const void* locked_address) { return ::GlobalHandle(locked_address); }

size_t MemSize(Handle block) { return ::GlobalSize(block); }

}  // namespace tev::os
