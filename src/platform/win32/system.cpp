// Process, profiles, directories, files, mappings, mutexes, modules and text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/win.h"

namespace tev::os {

using win32::As;
using win32::Of;

// Gives the portable layer its Windows process, profile, file, synchronisation, module and text
// calls, mostly as thin wrappers over the ANSI functions. Failures come back as false, null or 0
// in most wrappers, with the reason left in the thread's last error where the system sets it.
// Files, mappings, mutexes and events end with HandleClose, modules with ModuleFree and views with
// MappingUnview. The assert backs the pointer casts between char16_t and wchar_t in the text
// conversions.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units are wchar_t on Windows");

// ---- Process, profiles and directories ----------------------------------------

const char* CommandLine() { return ::GetCommandLineA(); }

uint32_t ProfileReadString(const char* section, const char* key, const char* def, char* buf, uint32_t size) {
  return ::GetProfileStringA(section, key, def, buf, size);
}

uint32_t PrivateProfileReadString(const char* section, const char* key, const char* def,
                                  char* buf, uint32_t size, const char* file) {
  return ::GetPrivateProfileStringA(section, key, def, buf, size, file);
}

bool PrivateProfileWriteString(const char* section, const char* key, const char* value, const char* file) {
  // A null value removes the key instead of writing it.
  return ::WritePrivateProfileStringA(section, key, value, file) != FALSE;
}

bool PrivateProfileDeleteSection(const char* section, const char* file) {
  // A null key makes the system remove the whole section with all its keys.
  return ::WritePrivateProfileStringA(section, nullptr, nullptr, file) != FALSE;
}

uint32_t SystemDirectory(char* buf, uint32_t size) { return ::GetSystemDirectoryA(buf, size); }

uint32_t WindowsDirectory(char* buf, uint32_t size) { return ::GetWindowsDirectoryA(buf, size); }

uint32_t TempPath(char* buf, uint32_t size) { return ::GetTempPathA(size, buf); }

uint32_t TempFileName(const char* dir, const char* prefix, char* out) {
  // The 0 makes the system choose a unique number and also create the empty file, so the caller
  // has a file to remove or reuse.
  return ::GetTempFileNameA(dir, prefix, 0, out);
}

// 0 is success here; a positive result is the buffer size needed and a negative one means an
// invalid path.
int FileTitle(const char* path, char* buf, uint16_t size) { return ::GetFileTitleA(path, buf, size); }

bool LibraryDirectory(char* buf, uint32_t size) {
  if (!buf || size == 0) {
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  // The module that holds this function: the library, not the program.
  HMODULE self = nullptr;
  // The flags make the second argument an address inside the module rather than a name, and leave
  // the reference count alone, so self must not be freed.
  if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<const char*>(&LibraryDirectory), &self))
    return false;
  DWORD n = ::GetModuleFileNameA(self, buf, size);
  if (n == 0) return false;
  // A truncated path returns the buffer size itself, so n equal to size already counts as cut
  // short.
  if (n >= size) {  // cut short: the folder may be wrong
    buf[0] = '\0';
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  char* slash = std::strrchr(buf, '\\');
  // The later of the two separators ends the folder: in C:\a/b.dll the '/' wins.
  if (char* other = std::strrchr(buf, '/'); other && (!slash || other > slash)) slash = other;
  if (!slash) {
    buf[0] = '\0';
    ::SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  // The separator stays, so a file name can be appended directly: C:\lib\x.dll becomes C:\lib\.
  slash[1] = '\0';
  return true;
}

uint32_t WindowsVersion() { return ::GetVersion(); }

// ---- Files, mappings, mutexes -----------------------------------------------------

bool FileDelete(const char* path) { return ::DeleteFileA(path) != 0; }

bool FileTimeAndSize(const char* path, uint64_t* time, uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
  *time = uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 | data.ftLastWriteTime.dwLowDateTime;
  *size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
  return true;
}

Handle FileCreateDeleteOnClose(const char* path) {
  // Share mode 0 keeps others from opening the file while this handle is open. CREATE_ALWAYS
  // accepts a file that already exists, such as one made by TempFileName, and empties it.
  HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : Of(file);
}

Handle MappingCreate(Handle file, uint32_t size, const char* name, bool* existed) {
  if (existed) *existed = false;
  ::SetLastError(ERROR_SUCCESS);
  HANDLE mapping = ::CreateFileMappingA(As<HANDLE>(file), nullptr, PAGE_READWRITE, 0, size, name);
  // A name already in use still yields a valid handle, to the existing mapping with its old size;
  // only the last error tells the two cases apart.
  if (mapping && existed) *existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  return Of(mapping);
}

// Length 0 maps from the start to the end of the mapping.
void* MappingView(Handle mapping) { return ::MapViewOfFile(As<HANDLE>(mapping), FILE_MAP_ALL_ACCESS, 0, 0, 0); }

bool MappingUnview(void* view) { return ::UnmapViewOfFile(view) != FALSE; }

bool HandleClose(Handle h) { return ::CloseHandle(As<HANDLE>(h)) != FALSE; }

// ---- Objects shared by name ------------------------------------------------------------
namespace {

// The user's SID, read once: a process does not change its user.
class ThisUser {
 public:
  alignas(8) unsigned char token_user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)] = {};
  char text[192] = {};
  bool known = false;
  ThisUser() {
    const DWORD error = ::GetLastError();  // the caller's, kept
    Read();
    ::SetLastError(error);
  }
  PSID sid() { return reinterpret_cast<TOKEN_USER*>(token_user)->User.Sid; }

 private:
  void Read() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    const bool read = ::GetTokenInformation(token, TokenUser, token_user, sizeof token_user, &size);
    ::CloseHandle(token);
    char* sid_text = nullptr;
    if (!read || !::ConvertSidToStringSidA(sid(), &sid_text)) return;
    known = std::strlen(sid_text) < sizeof text;
    if (known) std::strcpy(text, sid_text);
    ::LocalFree(sid_text);
  }
};

ThisUser& User() {
  static ThisUser user;
  return user;
}

// The security a new shared object gets: owned by this user and open to this
// user alone, or open to everyone for waiting and signalling (`everyone`, the
// access bits of that).
class NewObjectSecurity {
 public:
  NewObjectSecurity(Reach reach, DWORD everyone) {
    std::string sddl;
    if (reach == Reach::User) {
      if (!User().known) return;
      sddl = std::string("O:") + User().text + "D:P(A;;GA;;;" + User().text + ")";
    } else {
      char mask[16];
      std::snprintf(mask, sizeof mask, "0x%08lx", static_cast<unsigned long>(everyone));
      sddl = std::string("D:P(A;;") + mask + ";;;WD)";
    }
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr))
      attributes_ = {sizeof attributes_, descriptor_, FALSE};
  }
  ~NewObjectSecurity() {
    if (descriptor_) ::LocalFree(descriptor_);
  }
  SECURITY_ATTRIBUTES* get() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_ = {};
};

// A user's object that already existed must be this user's own: another
// account could have made it first, with access for us, to hold us up.
bool MadeByThisUser(HANDLE object) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
    return false;
  const bool ours = owner && ::EqualSid(owner, User().sid());
  ::LocalFree(descriptor);
  return ours;
}

// Creates or opens the named object with create(security, access), and
// refuses one that is not ours to share.
template <class Create>
Handle CreateShared(const char* name, Reach reach, DWORD everyone, Create create) {
  if (!name || !*name) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  NewObjectSecurity security(reach, everyone);
  if (!security.get()) {
    if (::GetLastError() == ERROR_SUCCESS) ::SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const DWORD access = everyone | (reach == Reach::User ? READ_CONTROL : 0);
  HANDLE object = create(security.get(), access);
  if (!object) return nullptr;  // ERROR_ACCESS_DENIED when another account's object keeps us out
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (existed && reach == Reach::User && !MadeByThisUser(object)) {
    ::CloseHandle(object);
    ::SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  ::SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return Of(object);
}

}  // namespace

bool UserSid(char* buf, uint32_t size) {
  if (!User().known || std::strlen(User().text) >= size) return false;
  std::strcpy(buf, User().text);
  return true;
}

Handle MutexCreate(const char* name, Reach reach) {
  return CreateShared(name, reach, SYNCHRONIZE | MUTEX_MODIFY_STATE, [&](SECURITY_ATTRIBUTES* sa, DWORD access) {
    return ::CreateMutexExA(sa, name, 0, access);
  });
}

bool MutexAcquire(Handle mutex, uint32_t timeout_ms, bool* abandoned, void (*before_wait)()) {
  // An owner that died without releasing leaves the mutex to us, owned.
  // Without a hook the wait is one call, as it always was; with one, a
  // look first, and the wait only when the mutex is not free.
  DWORD r = ::WaitForSingleObject(As<HANDLE>(mutex), before_wait ? 0 : timeout_ms);
  if (r == WAIT_TIMEOUT && before_wait && timeout_ms != 0) {
    before_wait();
    r = ::WaitForSingleObject(As<HANDLE>(mutex), timeout_ms);
  }
  if (r == WAIT_TIMEOUT) ::SetLastError(WAIT_TIMEOUT);  // the wait itself sets none
  if (abandoned) *abandoned = r == WAIT_ABANDONED;
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

bool MutexRelease(Handle mutex) { return ::ReleaseMutex(As<HANDLE>(mutex)) != FALSE; }

Handle EventCreate(const char* name, Reach reach) {
  return CreateShared(name, reach, SYNCHRONIZE | EVENT_MODIFY_STATE, [&](SECURITY_ATTRIBUTES* sa, DWORD access) {
    return ::CreateEventExA(sa, name, CREATE_EVENT_MANUAL_RESET, access);
  });
}

// SYNCHRONIZE allows waiting on the event but not setting it.
Handle EventOpen(const char* name) { return Of(::OpenEventA(SYNCHRONIZE, FALSE, name)); }

// ---- Modules ---------------------------------------------------------------------

Handle ModuleLoad(const char* path) { return Of(::LoadLibraryA(path)); }

void* ModuleSymbol(Handle module, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(As<HMODULE>(module), name));
}

bool ModuleFree(Handle module) { return ::FreeLibrary(As<HMODULE>(module)) != FALSE; }

// ---- Text --------------------------------------------------------------------------

int AnsiToUtf16(const char* src, int src_len, char16_t* dst, int dst_len) {
  // A src_len of -1 converts up to and including the terminator; a dst_len of 0 writes nothing and
  // returns the units needed.
  return ::MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, src, src_len, reinterpret_cast<wchar_t*>(dst), dst_len);
}

int Utf16ToAnsi(const char16_t* src, int src_len, char* dst, int dst_len) {
  // Characters the ANSI code page lacks are replaced by the system's default character, with no
  // report to the caller.
  return ::WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(src), src_len, dst, dst_len,
                               nullptr, nullptr);
}

}  // namespace tev::os
