// The win32 platform layer against a real (Wine) Windows: each seam function
// keeps the contract that os.h and net.h state and that the simulated
// platform of the host tests imitates (return values, error numbers,
// visibility across processes).
#include <winsock2.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// The seam has functions of these names; winreg.h maps them to RegXxxA.
#undef RegSetValue
#undef RegQueryValue

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "linux_server.h"
#include "platform/net.h"
#include "platform/os.h"
#include "platform/owners.h"
#include "printers.h"
#include "wine_test.h"

using namespace tevwine;
namespace os = tev::os;

namespace {

// Calls each group of platform functions directly and checks results, error numbers and side
// effects, often with plain Win32 calls beside them. Effects that must be visible to other
// processes are checked by running this program again with an option and an object name; main
// sends such a run to one of the child functions, whose exit code is the answer. The groups undo
// what they create, such as files, registry keys and printer values. The IPv6 group has to run
// first, while Winsock is still unstarted.
constexpr uint32_t kMappingBytes = 0x40000;  // the size a published ticket maps

constexpr char kMappingName[] = "tevwine.platform.mapping";
constexpr char kMutexName[] = "tevwine.platform.mutex";
// Shared by parent and child: the parent copies it into the mapping, terminator included, and the
// child compares the same number of bytes.
constexpr char kPattern[] = "ticket bytes for the driver";

std::string TempDir() {
  char dir[MAX_PATH] = {};
  // The path comes back with a closing backslash, so callers append a file name directly.
  GetTempPathA(sizeof dir, dir);
  return dir;
}

// Asks for attributes and does not open the file for reading, so it also answers for a file that
// is held open without sharing.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void TestMemory() {
  Group("movable memory");
  os::Handle h = os::MemAlloc(64);
  if (!WT_CHECK(h != nullptr)) return;
  // The allocator may round a block up, so the size is a lower bound.
  WT_CHECK(os::MemSize(h) >= 64);
  auto* p = static_cast<unsigned char*>(os::MemLock(h));
  if (WT_CHECK(p != nullptr)) {
    bool zero = true;
    for (int i = 0; i < 64; ++i) zero &= p[i] == 0;
    WT_CHECK(zero);
    WT_CHECK_EQ(os::MemHandleOf(p), h);
    WT_CHECK(os::MemLock(h) == p);  // a second lock, same address
    WT_CHECK(os::MemUnlock(h));     // still locked once
    // Plants an error number, so that the 0 read after the next call proves that the unlock
    // cleared it. The return value false alone is ambiguous: it means both "count reached 0" and
    // "was not locked", and only the last error separates them.
    os::SetLastError(1234);
    WT_CHECK(!os::MemUnlock(h));    // unlocked now: false with no error
    WT_CHECK_EQ(os::LastError(), 0u);
    WT_CHECK(!os::MemUnlock(h));    // not locked at all
    WT_CHECK(os::LastError() != 0u);
  }
  WT_CHECK(os::MemFree(h));
}

void TestRegistry() {
  Group("registry");
  const char* path = "Software\\KOVRA\\TELDOC\\tevwine platform";
  RegDeleteTreeA(HKEY_CURRENT_USER, path);
  os::UniqueKey set(os::RegCreateUserKey(path, os::KeyAccess::SetValue));
  os::UniqueKey query(os::RegCreateUserKey(path, os::KeyAccess::QueryValue));
  if (!WT_CHECK(set && query)) return;
  const uint32_t seven = 7;
  WT_CHECK_EQ(os::RegSetValue(set.get(), "Number", os::kRegDword, &seven, 4), 0u);
  WT_CHECK_EQ(os::RegSetValue(set.get(), "Text", os::kRegBinary, "abc", 4), 0u);
  WT_CHECK(os::RegSetValue(query.get(), "Number", os::kRegDword, &seven, 4) != 0u);  // query access only

  uint32_t number = 0, size = 4;
  WT_CHECK_EQ(os::RegQueryValue(query.get(), "Number", os::kRegDword, &number, &size), 0u);
  WT_CHECK_EQ(number, 7u);
  char text[8] = {};
  size = sizeof text;
  // The type asked for is not compared with the stored one, which is told.
  uint32_t type = 0;
  WT_CHECK_EQ(os::RegQueryValue(query.get(), "Text", os::kRegSz, text, &size, &type), 0u);
  WT_CHECK_EQ(size, 4u);
  WT_CHECK_EQ(type, os::kRegBinary);
  WT_CHECK_TEXT(text, "abc");
  size = 2;
  WT_CHECK_EQ(os::RegQueryValue(query.get(), "Text", os::kRegSz, text, &size), os::kErrorMoreData);
  size = 4;
  WT_CHECK_EQ(os::RegQueryValue(query.get(), "Missing", os::kRegDword, &number, &size), os::kErrorFileNotFound);
  WT_CHECK(os::RegCreateUserKey("\\leading backslash", os::KeyAccess::SetValue) == nullptr);
  WT_CHECK(os::LastError() != 0u);
  // An open finds the key that is there and makes none that is not.
  os::UniqueKey opened(os::RegOpenUserKey(path, os::KeyAccess::QueryValue));
  WT_CHECK(opened && os::RegQueryValue(opened.get(), "Number", os::kRegDword, &number, &size) == 0u);
  const std::string missing = std::string(path) + "\\missing";
  WT_CHECK(os::RegOpenUserKey(missing.c_str(), os::KeyAccess::QueryValue) == nullptr);
  WT_CHECK_EQ(os::LastError(), os::kErrorFileNotFound);
  HKEY probe = nullptr;
  WT_CHECK(RegOpenKeyExA(HKEY_CURRENT_USER, missing.c_str(), 0, KEY_READ, &probe) == ERROR_FILE_NOT_FOUND);
  opened.reset();
  set.reset();
  query.reset();
  RegDeleteTreeA(HKEY_CURRENT_USER, path);
}

void TestSpooler() {
  Group("spooler");
  os::UniquePrinter printer(os::PrinterOpen(kFaxF1, os::kPrinterAccessUse));
  if (!WT_CHECK(printer)) return;
  uint32_t needed = 0;
  // First half of the usual pair of calls: with no buffer the call must fail, yet tell the size
  // that the second call then allocates.
  WT_CHECK(!os::PrinterGetInfo2(printer.get(), nullptr, 0, &needed));
  WT_CHECK_EQ(os::LastError(), os::kErrorInsufficientBuffer);
  WT_CHECK(needed > 0);
  // The strings of a PRINTER_INFO_2 lie in the same buffer as the structure, so info has to live
  // as long as the driver name is in use.
  std::string info(needed, '\0');
  if (WT_CHECK(os::PrinterGetInfo2(printer.get(), info.data(), needed, &needed)))
    WT_CHECK_TEXT(os::PrinterInfo2DriverName(info.data()), DriverOfRow(0).c_str());

  SetPrinterDword(kFaxF1, "HWOption", 0x16);
  // Makes sure the value is absent for the file-not-found check below, whatever earlier programs
  // published.
  DeletePrinterValue(kFaxF1, "MailOption");
  uint32_t value = 0;
  needed = 0;
  WT_CHECK_EQ(os::PrinterGetData(printer.get(), "HWOption", &value, 4, &needed), 0u);
  WT_CHECK_EQ(value, 0x16u);
  WT_CHECK_EQ(needed, 4u);
  // A value of four bytes into room for two: an error, not a shortened number.
  WT_CHECK_EQ(os::PrinterGetData(printer.get(), "HWOption", &value, 2, &needed), os::kErrorMoreData);
  WT_CHECK_EQ(os::PrinterGetData(printer.get(), "MailOption", &value, 4, &needed), os::kErrorFileNotFound);
  DeletePrinterValue(kFaxF1, "HWOption");

  WT_CHECK(os::PrinterDevModeSize(printer.get(), kFaxF1) > 0);
  char dir[MAX_PATH] = {};
  WT_CHECK(os::PrinterDriverDirectory(dir, sizeof dir, &needed));
  WT_CHECK(std::strstr(dir, "spool\\drivers") != nullptr);
  WT_CHECK(!os::PrinterDriverDirectory(dir, 4, &needed));
  WT_CHECK_EQ(os::LastError(), os::kErrorInsufficientBuffer);
  WT_CHECK(needed > 4);

  WT_CHECK(os::PrinterOpen(kMissingPrinter, os::kPrinterAccessUse) == nullptr);
  // An access mask of 0 must still open the printer.
  os::UniquePrinter plain(os::PrinterOpen(kFaxF1, 0));  // the spooler's default access
  WT_CHECK(plain);
}

void TestGdi() {
  Group("printer device context");
  os::UniqueDc dc(os::DcCreate(kFaxF1));
  if (!WT_CHECK(dc)) return;
  const char escape[] = "\x1d\0MultiJob finish notification";  // byte count, then the text with its terminator
  int before = os::DcEscape(dc.get(), os::kEscapePassthrough, sizeof escape - 1, escape);
  WT_CHECK(before < 0);  // no document yet: Wine's PostScript driver refuses
  int job = os::DcStartDoc(dc.get(), "MultiJob finish notification");
  WT_CHECK(job > 0);
  int inside = os::DcEscape(dc.get(), os::kEscapePassthrough, sizeof escape - 1, escape);
  std::printf("# note: the pass-through escape inside a document gives %d\n", inside);
  WT_CHECK(os::DcEndDoc(dc.get()) > 0);
  // release() gives up ownership first; otherwise dc would delete the same device context again
  // when it goes out of scope.
  WT_CHECK(os::DcDelete(dc.release()));
  WT_CHECK(os::DcCreate(kMissingPrinter) == nullptr);
}

void TestProfilesAndDirectories() {
  Group("profiles and directories");
  // Gives the "device" entry a known printer name to start with.
  SetDefaultPrinter(kFaxF1);
  char device[520] = {};
  // The fallback text ",,," has a length above 0 too, so this check alone would pass without an
  // entry; the comparison of the name below decides.
  WT_CHECK(os::ProfileReadString("windows", "device", ",,,", device, sizeof device) > 0);
  // The comma has to follow at once, or a printer whose name merely begins with this one would
  // pass.
  WT_CHECK(std::strncmp(device, kFaxF1, std::strlen(kFaxF1)) == 0 && device[std::strlen(kFaxF1)] == ',');

  // A full path is needed: the profile functions look for a bare file name in the Windows
  // directory.
  std::string ini = TempDir() + "tevwine-platform.ini";
  DeleteFileA(ini.c_str());
  char buf[64] = {};
  WT_CHECK(os::PrivateProfileWriteString("STATUS", "Lock", "0", ini.c_str()));
  WT_CHECK(os::PrivateProfileWriteString("TEVINFO", "Send", "2", ini.c_str()));
  // The count leaves out the terminator: 1 for "2", and 4 for "gone" below.
  WT_CHECK_EQ(os::PrivateProfileReadString("TEVINFO", "Send", "", buf, sizeof buf, ini.c_str()), 1u);
  WT_CHECK_TEXT(buf, "2");
  WT_CHECK(os::PrivateProfileDeleteSection("TEVINFO", ini.c_str()));
  WT_CHECK_EQ(os::PrivateProfileReadString("TEVINFO", "Send", "gone", buf, sizeof buf, ini.c_str()), 4u);
  WT_CHECK_TEXT(buf, "gone");
  // Deleting one section must leave the others in the file alone.
  WT_CHECK_EQ(os::PrivateProfileReadString("STATUS", "Lock", "", buf, sizeof buf, ini.c_str()), 1u);
  DeleteFileA(ini.c_str());

  char dir[MAX_PATH] = {};
  uint32_t n = os::SystemDirectory(dir, sizeof dir);
  WT_CHECK(n > 0 && n == std::strlen(dir));
  WT_CHECK(os::SystemDirectory(dir, 3) > 3);  // too small: the size needed
  WT_CHECK(os::WindowsDirectory(dir, sizeof dir) > 0);
  // dir keeps this path for the TempFileName call below, so the order matters. Its closing
  // backslash is also what lets a name be appended.
  n = os::TempPath(dir, sizeof dir);
  WT_CHECK(n > 0 && dir[n - 1] == '\\');

  char temp[MAX_PATH] = {};
  // Only three letters of the prefix are used, so "TEVX" yields a name that begins with "TEV". The
  // call also creates the file, which has to be deleted afterwards.
  WT_CHECK(os::TempFileName(dir, "TEVX", temp) != 0);
  const char* title_start = std::strrchr(temp, '\\');
  WT_CHECK(title_start && std::strncmp(title_start + 1, "TEV", 3) == 0 && std::strstr(temp, ".tmp"));
  WT_CHECK(FileExists(temp));
  char title[MAX_PATH] = {};
  WT_CHECK_EQ(os::FileTitle(temp, title, sizeof title), 0);
  // title_start is null when the name has no backslash; the empty text then makes this check fail
  // instead of reading from a null pointer.
  WT_CHECK_TEXT(title, title_start ? title_start + 1 : "");
  WT_CHECK(os::FileTitle(temp, title, 3) > 3);  // too small: the size needed
  DeleteFileA(temp);
  WT_CHECK(os::TempFileName("C:\\no such folder\\", "TEV", temp) == 0);

  // This program links the layer statically, so "this library" is the program.
  char lib[MAX_PATH] = {};
  WT_CHECK(os::LibraryDirectory(lib, sizeof lib));
  // ProgramDirectory ends in a backslash, since file names are appended to it as they are, so the
  // layer's directory must end in one too.
  WT_CHECK_EQ(std::string(lib), ProgramDirectory());
  WT_CHECK(!os::LibraryDirectory(lib, 8));

  uint32_t version = os::WindowsVersion();
  // The low byte is the major version, as GetVersion packs it.
  WT_CHECK((version & 0xFF) >= 5);
  const char* cmd = os::CommandLine();
  WT_CHECK(cmd && std::strstr(cmd, "wt_platform") != nullptr);
  _putenv("TEVWINE_PLATFORM=set");
  WT_CHECK_TEXT(os::Environment("TEVWINE_PLATFORM"), "set");
  WT_CHECK(os::Environment("TEVWINE_PLATFORM_UNSET") == nullptr);
}

void TestFilesMappingsMutexes() {
  Group("files, mappings, mutexes");
  {
    const std::string stamped = TempDir() + "tevwine-stamp.txt";
    uint64_t time = 0, size = 0, later = 0;
    if (FILE* f = std::fopen(stamped.c_str(), "wb")) {
      std::fputs("four", f);
      std::fclose(f);
    }
    WT_CHECK(os::FileTimeAndSize(stamped.c_str(), &time, &size));
    WT_CHECK_EQ(size, uint64_t{4});
    WT_CHECK(time != 0);
    Sleep(50);
    if (FILE* f = std::fopen(stamped.c_str(), "ab")) {
      std::fputs("!", f);
      std::fclose(f);
    }
    WT_CHECK(os::FileTimeAndSize(stamped.c_str(), &later, &size));
    WT_CHECK_EQ(size, uint64_t{5});
    WT_CHECK(later > time);
    DeleteFileA(stamped.c_str());
    WT_CHECK(!os::FileTimeAndSize(stamped.c_str(), &time, &size));
  }
  std::string path = TempDir() + "tevwine-platform.tmp";
  os::UniqueHandle file(os::FileCreateDeleteOnClose(path.c_str()));
  if (!WT_CHECK(file)) return;
  WT_CHECK(FileExists(path));
  WT_CHECK(os::FileCreateDeleteOnClose(path.c_str()) == nullptr);  // no sharing

  bool existed = true;
  os::UniqueHandle mapping(os::MappingCreate(file.get(), kMappingBytes, kMappingName, &existed));
  if (WT_CHECK(mapping)) {
    WT_CHECK(!existed);
    bool again = false;
    os::UniqueHandle second(os::MappingCreate(file.get(), kMappingBytes, kMappingName, &again));
    WT_CHECK(second && again);
    WT_CHECK_EQ(os::LastError(), os::kErrorAlreadyExists);
    void* view = os::MappingView(mapping.get());
    if (WT_CHECK(view != nullptr)) {
      MEMORY_BASIC_INFORMATION mbi{};
      VirtualQuery(view, &mbi, sizeof mbi);
      WT_CHECK(mbi.RegionSize >= kMappingBytes);
      std::memcpy(view, kPattern, sizeof kPattern);
      // The driver's side: another process opens the mapping by name.
      WT_CHECK_EQ(RunChild(std::string("--read-mapping ") + kMappingName), 0);
      WT_CHECK(os::MappingUnview(view));
    }
  }
  mapping.reset();
  file.reset();
  WT_CHECK(!FileExists(path));  // deleted with its last handle
  WT_CHECK_EQ(RunChild(std::string("--read-mapping ") + kMappingName), 2);  // and the name is free again

  os::UniqueHandle mutex(os::MutexCreate(kMutexName));
  if (WT_CHECK(mutex)) {
    WT_CHECK(os::MutexAcquire(mutex.get(), 0));
    WT_CHECK_EQ(RunChild(std::string("--try-mutex ") + kMutexName), 1);  // held here
    // A wait for a mutex that another thread holds ends at its time-out.
    HANDLE waiter = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
          os::UniqueHandle m(os::MutexCreate(kMutexName));
          bool got = os::MutexAcquire(m.get(), 50);
          return got ? 1 : os::LastError();
        },
        nullptr, 0, nullptr);
    DWORD waited = 0;
    if (WT_CHECK(waiter != nullptr)) {
      WaitForSingleObject(waiter, INFINITE);
      GetExitCodeThread(waiter, &waited);
      CloseHandle(waiter);
    }
    WT_CHECK_EQ(waited, static_cast<DWORD>(os::kErrorWaitTimeout));
    WT_CHECK(os::MutexRelease(mutex.get()));
    WT_CHECK(!os::MutexRelease(mutex.get()));  // not the owner any more
    WT_CHECK_EQ(RunChild(std::string("--try-mutex ") + kMutexName), 0);
    // An owner that dies holding it leaves it abandoned: acquiring still works, and says so.
    WT_CHECK_EQ(RunChild(std::string("--abandon-mutex ") + kMutexName), 0);
    bool abandoned = false;
    WT_CHECK(os::MutexAcquire(mutex.get(), 0, &abandoned));
    WT_CHECK(abandoned);
    WT_CHECK(os::MutexRelease(mutex.get()));
    WT_CHECK(os::MutexAcquire(mutex.get(), 0, &abandoned));
    WT_CHECK(!abandoned);
    WT_CHECK(os::MutexRelease(mutex.get()));

    // A close does not release: a thread that closed the handle it acquired
    // through keeps the mutex, and cannot release it through that handle.
    os::Handle second = os::MutexCreate(kMutexName);
    WT_CHECK(os::MutexAcquire(second, 0));
    WT_CHECK(os::HandleClose(second));
    WT_CHECK(!os::MutexRelease(second));
    WT_CHECK_EQ(RunChild(std::string("--try-mutex ") + kMutexName), 1);  // still held here
    WT_CHECK(os::MutexRelease(mutex.get()));  // through a handle that is open
    WT_CHECK_EQ(RunChild(std::string("--try-mutex ") + kMutexName), 0);
  }
}

// The objects shared with other processes are the user's in every session
// (owned by the user, open to the user alone) or the machine's (open to
// everyone for waiting and releasing).
void TestSharedObjectSecurity() {
  Group("shared objects: who may open them");
  char sid[192] = {};
  WT_CHECK(os::UserSid(sid, sizeof sid));
  const std::string user = sid;
  WT_CHECK(user.rfind("S-1-", 0) == 0);
  auto sddl_of = [](os::Handle object) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    std::string text;
    if (GetSecurityInfo(static_cast<HANDLE>(object), SE_KERNEL_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                        &sd) == ERROR_SUCCESS) {
      char* s = nullptr;
      if (ConvertSecurityDescriptorToStringSecurityDescriptorA(sd, SDDL_REVISION_1,
                                                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                                               &s, nullptr)) {
        text = s;
        LocalFree(s);
      }
      LocalFree(sd);
    }
    return text;
  };
  auto aces = [](const std::string& sddl) {
    size_t n = 0;
    for (size_t at = sddl.find("(A;"); at != std::string::npos; at = sddl.find("(A;", at + 1)) ++n;
    return n;
  };
  os::UniqueHandle mine(os::MutexCreate("Global\\tevwine.user-mutex", os::Reach::User));
  if (WT_CHECK(mine)) {
    const std::string sddl = sddl_of(mine.get());
    WT_CHECK(sddl.rfind("O:" + user, 0) == 0);
    WT_CHECK(sddl.find(";;;" + user + ")") != std::string::npos);
    WT_CHECK_EQ(aces(sddl), 1u);
    os::UniqueHandle again(os::MutexCreate("Global\\tevwine.user-mutex", os::Reach::User));
    WT_CHECK(again);
    WT_CHECK_EQ(os::LastError(), os::kErrorAlreadyExists);
  }
  os::UniqueHandle machine(os::EventCreate("Global\\tevwine.machine-event", os::Reach::Machine));
  if (WT_CHECK(machine)) {
    // Its handle may only wait and signal; its maker may still read its security.
    os::UniqueHandle reader(OpenEventA(READ_CONTROL, FALSE, "Global\\tevwine.machine-event"));
    const std::string sddl = sddl_of(reader.get());
    WT_CHECK(sddl.find(";;;WD)") != std::string::npos);
    WT_CHECK_EQ(aces(sddl), 1u);
  }
  WT_CHECK(os::MutexCreate("", os::Reach::User) == nullptr);
  WT_CHECK_EQ(os::LastError(), os::kErrorInvalidParameter);
}

void TestModulesAndText() {
  Group("modules and text");
  // A full path, so that the DLL beside this program is loaded and not one from the search path.
  os::UniqueModule probe(os::ModuleLoad((ProgramDirectory() + "TEVPROBE.DLL").c_str()));
  if (WT_CHECK(probe)) {
    WT_CHECK(os::ModuleSymbol(probe.get(), "ProbeAnswer") != nullptr);
    WT_CHECK(os::ModuleSymbol(probe.get(), "NoSuchEntry") == nullptr);
    WT_CHECK_EQ(os::LastError(), os::kErrorProcNotFound);
  }
  WT_CHECK(os::ModuleLoad((ProgramDirectory() + "NOSUCHLIB.DLL").c_str()) == nullptr);
  WT_CHECK_EQ(os::LastError(), os::kErrorModNotFound);

  char16_t wide[8] = {};
  // A length of -1 means up to and including the terminator, so three letters count as 4.
  WT_CHECK_EQ(os::AnsiToUtf16("abc", -1, wide, 8), 4);
  WT_CHECK(wide[0] == u'a' && wide[2] == u'c' && wide[3] == 0);
  WT_CHECK_EQ(os::AnsiToUtf16("abc", -1, nullptr, 0), 4);  // the size needed
  // Seven units do not fit into three: the result is 0, not a shortened text.
  WT_CHECK_EQ(os::AnsiToUtf16("abcdef", -1, wide, 3), 0);
  WT_CHECK_EQ(os::LastError(), os::kErrorInsufficientBuffer);
  char narrow[8] = {};
  const char16_t text[] = u"fax";
  WT_CHECK_EQ(os::Utf16ToAnsi(text, -1, narrow, sizeof narrow), 4);
  WT_CHECK_TEXT(narrow, "fax");
  const char16_t foreign[] = {0x4E2D, 0};  // not in the ANSI code page
  // One replacement character and the terminator.
  WT_CHECK_EQ(os::Utf16ToAnsi(foreign, -1, narrow, sizeof narrow), 2);
  WT_CHECK_TEXT(narrow, "?");
}

// No WSAStartup anywhere before these.
void TestIpv6() {
  Group("IPv6 text");
  struct Case {
    const char* text;
    bool ok;
    uint8_t first, last;
  };
  const Case cases[] = {
      {"::1", true, 0x00, 0x01},
      {"fe80::a:1", true, 0xFE, 0x01},
      {"2001:db8::192.0.2.1", true, 0x20, 0x01},
      {"1:2:3:4:5:6:7:8", true, 0x00, 0x08},
      {"1::2::3", false, 0, 0},
      {"192.0.2.1", false, 0, 0},
      {"fe80::1%1", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t out[16] = {};
    bool ok = os::ParseIpv6(c.text, out);
    // The bytes count only where the text was accepted; for refused text nothing is asked of the
    // buffer.
    bool right = ok == c.ok && (!ok || (out[0] == c.first && out[15] == c.last));
    Report(right, __FILE__, __LINE__, std::string("ParseIpv6(\"") + c.text + "\") " + (c.ok ? "parses" : "refuses"));
  }
  WT_CHECK(!os::ParseIpv6(nullptr, nullptr));
}

// The system's lookup has no time-out; ours ends at its own. With none to
// spare, no answer can come in time (the worker has not even started), so
// each call gives up at once and leaves its worker to answer later, after
// the caller's socket layer is stopped: those late answers must touch
// nothing of the caller's.
void TestNameLookupEndsByItsTimeOut() {
  Group("a name lookup ends by its time-out; a late answer is harmless");
  uint16_t granted = 0;
  if (!WT_CHECK(os::NetStart(0x0101, &granted))) return;
  os::Ipv4 local;
  WT_CHECK(os::ResolveHostName("localhost", &local, 10000) && local.bytes[0] == 127);
  const ULONGLONG start = GetTickCount64();
  int answered = 0;
  for (int i = 0; i < 50; ++i) {
    os::Ipv4 address;
    answered += os::ResolveHostName("localhost", &address, 0) ? 1 : 0;
  }
  os::NetStop();
  std::printf("  50 lookups with no time to wait: %d answered, %llu ms in all\n", answered, GetTickCount64() - start);
  WT_CHECK(GetTickCount64() - start < 5000);
  Sleep(1500);  // the workers answer and end
  if (!WT_CHECK(os::NetStart(0x0101, &granted))) return;
  WT_CHECK(os::ResolveHostName("localhost", &local, 10000) && local.bytes[0] == 127);
  os::NetStop();
}

// The trace's safe copy: it stops at a page another thread may decommit,
// never faults; and one whole path for two spellings of a file.
void TestTraceSeam() {
  Group("the trace's copy and paths");
  char* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!WT_CHECK(pages != nullptr)) return;
  VirtualFree(pages + 4096, 4096, MEM_DECOMMIT);
  std::memset(pages, 'x', 4096);
  char out[256];
  // Up to the decommitted page, byte for byte, from any start (the eight
  // bytes that reach into it are copied one by one).
  for (const size_t before : {100u, 13u, 1u, 0u}) {
    std::memset(out, 0, sizeof out);
    WT_CHECK_EQ(os::TraceCopyReadable(pages + 4096 - before, out, sizeof out), before);
    WT_CHECK_EQ(std::string(out, before), std::string(before, 'x'));
  }
  WT_CHECK_EQ(os::TraceCopyReadable(pages + 8, out, 21), 21u);  // one that ends before the page
  WT_CHECK_EQ(os::TraceCopyReadable(reinterpret_cast<const void*>(16), out, sizeof out), 0u);
  VirtualFree(pages, 0, MEM_RELEASE);
  char a[os::kPathRoom], b[os::kPathRoom];
  WT_CHECK(os::TraceFullPath("C:\\x\\.\\t.txt", a, sizeof a) && os::TraceFullPath("C:/x/t.txt", b, sizeof b));
  WT_CHECK_TEXT(a, b);
}

// A failed connect and a lookup that finds nothing leave the system's error.
void TestSocketErrors() {
  Group("a refused connection and an unknown name say why");
  uint16_t granted = 0;
  if (!WT_CHECK(os::NetStart(0x0101, &granted))) return;
  os::UniqueSocket bound(os::SocketOpen());
  os::Ipv4 any;
  uint16_t port = 0;
  WT_CHECK(bound && os::SocketBindAnyPort(bound.get()) && os::SocketLocalAddress(bound.get(), &any, &port));
  os::UniqueSocket client(os::SocketOpen());
  os::Ipv4 loopback;
  loopback.bytes[0] = 127;
  loopback.bytes[3] = 1;
  WT_CHECK(!os::SocketConnect(client.get(), loopback, port, 5000));
  WT_CHECK_EQ(os::LastError(), os::kErrorConnectionRefused);
  os::Ipv4 address;
  WT_CHECK(!os::ResolveHostName("no-such-host.invalid", &address, 10000));
  const uint32_t error = os::LastError();
  WT_CHECK(error == os::kErrorHostNotFound || error == 11004 || error == os::kErrorWaitTimeout);
  os::NetStop();
}

void TestSockets() {
  Group("sockets on loopback");
  uint16_t granted = 0;
  if (!WT_CHECK(os::NetStart(0x0101, &granted))) return;
  WT_CHECK_EQ(granted, 0x0101);
  WT_CHECK_EQ(os::ServicePort("ftp", "tcp"), 21);
  WT_CHECK_EQ(os::ServicePort("no-such-service", "tcp"), 0);
  os::Ipv4 local;
  WT_CHECK(os::ResolveHostName("127.0.0.1", &local, 5000) && local.bytes[0] == 127 && local.bytes[3] == 1);

  os::UniqueSocket listener(os::SocketOpen());
  WT_CHECK(listener && os::SocketBindAnyPort(listener.get()) && os::SocketListen(listener.get(), 1));
  os::Ipv4 any;
  uint16_t port = 0;
  WT_CHECK(os::SocketLocalAddress(listener.get(), &any, &port) && port != 0);
  os::Ipv4 peer;
  WT_CHECK(os::SocketAccept(listener.get(), 10, &peer) == os::kNoSocket);  // nobody calls

  os::UniqueSocket client(os::SocketOpen());
  os::Ipv4 loopback;
  loopback.bytes[0] = 127;
  loopback.bytes[3] = 1;
  if (WT_CHECK(os::SocketConnect(client.get(), loopback, port, 5000))) {
    os::UniqueSocket server(os::SocketAccept(listener.get(), 5000, &peer));
    if (WT_CHECK(server)) {
      WT_CHECK_EQ(peer.bytes[0], 127);
      WT_CHECK(os::SocketSend(client.get(), "220 ready\r\n", 11, 5000));
      char buf[32] = {};
      WT_CHECK_EQ(os::SocketReceive(server.get(), buf, sizeof buf, 5000), 11);
      WT_CHECK_EQ(os::SocketReceive(server.get(), buf, sizeof buf, 10), -1);  // nothing more yet
      client.reset();
      WT_CHECK_EQ(os::SocketReceive(server.get(), buf, sizeof buf, 5000), 0);  // peer closed
    }
  }
  // Nobody listens on a port this program holds without listening: refused.
  // (The closed listener's port could be anyone's by now.)
  listener.reset();
  RefusingPort held;
  os::UniqueSocket refused(os::SocketOpen());
  WT_CHECK(held.port() != 0 && !os::SocketConnect(refused.get(), loopback, static_cast<uint16_t>(held.port()), 5000));
  os::NetStop();
}

// ---- children ----------------------------------------------------------------

int ReadMappingChild(const char* name) {
  // Exit codes: 0 when the pattern is there, 2 when no mapping has this name, 3 when it cannot be
  // viewed or holds other bytes.
  HANDLE m = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  if (!m) return 2;
  // A length of 0 maps everything from the offset to the end.
  const void* view = MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
  int rc = view && std::memcmp(view, kPattern, sizeof kPattern) == 0 ? 0 : 3;
  if (view) UnmapViewOfFile(view);
  CloseHandle(m);
  return rc;
}

int TryMutexChild(const char* name) {
  // Exit codes: 0 when the mutex could be had, 1 when another owner holds it, 2 when the name does
  // not exist.
  HANDLE m = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name);
  if (!m) return 2;
  DWORD r = WaitForSingleObject(m, 0);
  // An abandoned mutex is owned after the wait just like a free one, so both are released; ending
  // without that would leave it abandoned for the parent.
  if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(m);
  CloseHandle(m);
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED ? 0 : 1;
}

int AbandonMutexChild(const char* name) {
  HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, name);
  if (!m) return 2;
  // Neither releases the mutex nor closes the handle: the end of the process, while its thread is
  // the owner, is what makes the mutex abandoned.
  return WaitForSingleObject(m, 0) == WAIT_OBJECT_0 ? 0 : 1;  // exits owning it
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) {
    if (std::strcmp(argv[1], "--read-mapping") == 0) return ReadMappingChild(argv[2]);
    if (std::strcmp(argv[1], "--try-mutex") == 0) return TryMutexChild(argv[2]);
    if (std::strcmp(argv[1], "--abandon-mutex") == 0) return AbandonMutexChild(argv[2]);
  }
  TestIpv6();  // first: before anything could have started Winsock
  TestMemory();
  TestRegistry();
  TestSpooler();
  TestGdi();
  TestProfilesAndDirectories();
  TestFilesMappingsMutexes();
  TestSharedObjectSecurity();
  TestModulesAndText();
  TestSockets();
  TestSocketErrors();
  TestNameLookupEndsByItsTimeOut();
  TestTraceSeam();
  return Finish();
}
