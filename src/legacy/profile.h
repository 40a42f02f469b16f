// Reads and writes of the legacy profile at the process's profile path.
// With no path computed yet there is no profile: reads give their default
// and writes fail.
#pragma once

#include <cstdint>

namespace tev::legacy {

// Records the default printer's driver name for "PrintName" (fits kNameSize).
void SetDriverName(const char* name);

// The context of this process that took the lock, or null. "Lock" names a
// holder only by the low 32 bits of its handle, and handle values repeat
// across processes, so the profile alone cannot tell our holder from another
// process's context with the same value.
const void* ProcessLockHolder();
// Null also closes the holder object.
void SetProcessLockHolder(const void* handle);
// Opens the object that shows other processes that this one holds the
// profile's lock (kLegacyHolderObjectName), ahead of the "Lock" write.
bool OpenHolderObject();

bool ProfileWrite(const char* section, const char* key, const char* value);
bool ProfileWriteSigned(const char* section, const char* key, int32_t value);    // "%d"
bool ProfileWriteUnsigned(const char* section, const char* key, uint32_t value);  // "%u"
bool ProfileDeleteSection(const char* section);
// A number; 0 when the key is absent or empty.
uint32_t ProfileReadNumber(const char* section, const char* key);
// Text into buf (default empty); the characters read, or 0 with no profile.
uint32_t ProfileReadText(const char* section, const char* key, char* buf, uint32_t size);

// The value of "Lock" a context writes: the low 32 bits of its handle.
inline uint32_t LockValueOf(const void* handle) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace tev::legacy
