// The in-process server: class objects and registration of tevauto64.dll.
//
// Registration writes exactly the rows of one table (classes, ProgIDs, type
// library, interfaces, the AppID) and removal deletes the same keys, so
// nothing is left behind. Per machine below HKLM\Software\Classes (regsvr32),
// per user below HKCU\Software\Classes (regsvr32 /n /i:user).
//
// Everything goes into the registry's 64-bit view only. A 32-bit caller finds
// the classes there when it asks for a local server: the AppID names
// tevhost64.exe as the surrogate, which runs this DLL in a 64-bit process, and
// the type library's win32 entry lets the 32-bit side build its proxies. A
// class in the 32-bit view would make COM look for a 32-bit server instead.
#include <cwchar>
#include <string>
#include <vector>

#include "automation/classes.h"
#include "automation/com.h"
#include "automation/hosting.h"
#include "automation/static_unknown.h"
#include "platform/unique.h"

namespace tev::automation {
namespace {

constexpr wchar_t kThreadingModel[] = L"Apartment";
constexpr wchar_t kTypeLibVersion[] = L"1.0";
// oleaut32's marshaller for dual interfaces described by a type library.
constexpr wchar_t kTypeLibMarshaler[] = L"{00020424-0000-0000-C000-000000000046}";
constexpr wchar_t kAppName[] = L"Tevapi automation objects";

struct ClassRow {
  const CLSID* clsid;
  const wchar_t* prog_id;
  const wchar_t* description;
  HRESULT (*create)(REFIID, void**);
};

// In the order of the host's list (hosting.h), which is the one list of classes.
const ClassRow kClasses[] = {
    {kServedClasses[0], L"Tevapi.Printers", L"Tevapi Printers", CreatePrinters},
    {kServedClasses[1], L"Tevapi.FaxJob", L"Tevapi FaxJob", CreateFaxJob},
    {kServedClasses[2], L"Tevapi.DialString", L"Tevapi DialString", CreateDialString},
    {kServedClasses[3], L"Tevapi.SendResult", L"Tevapi SendResult", CreateSendResult},
};
static_assert(std::size(kClasses) == std::size(kServedClasses));

struct InterfaceRow {
  const IID* iid;
  const wchar_t* name;
};

constexpr InterfaceRow kInterfaces[] = {
    {&IID_ITevPrinters, L"ITevPrinters"},   {&IID_ITevPrinter, L"ITevPrinter"},
    {&IID_ITevFaxJob, L"ITevFaxJob"},       {&IID_ITevDestinations, L"ITevDestinations"},
    {&IID_ITevDestination, L"ITevDestination"}, {&IID_ITevDialString, L"ITevDialString"},
    {&IID_ITevDialCheck, L"ITevDialCheck"}, {&IID_ITevSendResult, L"ITevSendResult"},
    {&IID_ITevSendResultData, L"ITevSendResultData"}, {&IID_ITevDocuments, L"ITevDocuments"},
};

std::wstring GuidText(const GUID& g) {
  wchar_t text[64] = {};
  StringFromGUID2(g, text, 64);
  return text;
}

// One value of the registration: key below the classes root, value name
// (empty: the key's default value), data.
struct Entry {
  std::wstring key, name, data;
};

std::vector<Entry> Entries(const std::wstring& dll) {
  const std::wstring libid = GuidText(LIBID_Tevapi);
  const std::wstring folder = dll.substr(0, dll.find_last_of(L'\\') + 1);
  std::vector<Entry> rows;
  const std::wstring app = std::wstring(L"AppID\\") + kAppId;
  rows.push_back({app, L"", kAppName});
  // COM starts the surrogate from this command line: quoted, a path with
  // spaces cannot be read as another program's. Windows also takes the
  // program itself from DllSurrogateExecutable.
  rows.push_back({app, L"DllSurrogate", L"\"" + folder + kHostProgram + L"\""});
  rows.push_back({app, L"DllSurrogateExecutable", folder + kHostProgram});
  for (const ClassRow& c : kClasses) {
    const std::wstring clsid = L"CLSID\\" + GuidText(*c.clsid);
    rows.push_back({clsid, L"", c.description});
    rows.push_back({clsid, L"AppID", kAppId});
    rows.push_back({clsid + L"\\InprocServer32", L"", dll});
    rows.push_back({clsid + L"\\InprocServer32", L"ThreadingModel", kThreadingModel});
    rows.push_back({clsid + L"\\ProgID", L"", c.prog_id});
    rows.push_back({clsid + L"\\TypeLib", L"", libid});
    rows.push_back({clsid + L"\\Version", L"", kTypeLibVersion});
    rows.push_back({c.prog_id, L"", c.description});
    rows.push_back({std::wstring(c.prog_id) + L"\\CLSID", L"", GuidText(*c.clsid)});
  }
  const std::wstring lib = L"TypeLib\\" + libid + L"\\" + kTypeLibVersion;
  rows.push_back({lib, L"", L"Tevapi"});
  rows.push_back({lib + L"\\0\\win64", L"", dll});
  rows.push_back({lib + L"\\0\\win32", L"", dll});
  rows.push_back({lib + L"\\FLAGS", L"", L"0"});
  rows.push_back({lib + L"\\HELPDIR", L"", folder});
  for (const InterfaceRow& i : kInterfaces) {
    const std::wstring key = L"Interface\\" + GuidText(*i.iid);
    rows.push_back({key, L"", i.name});
    rows.push_back({key + L"\\ProxyStubClsid32", L"", kTypeLibMarshaler});
    rows.push_back({key + L"\\ProxyStubClsid", L"", kTypeLibMarshaler});
    rows.push_back({key + L"\\TypeLib", L"", libid});
    rows.push_back({key + L"\\TypeLib", L"Version", kTypeLibVersion});
  }
  return rows;
}

// The top keys that registration creates; removing them removes all of it.
std::vector<std::wstring> TopKeys() {
  std::vector<std::wstring> keys{std::wstring(L"AppID\\") + kAppId};
  for (const ClassRow& c : kClasses) {
    keys.push_back(L"CLSID\\" + GuidText(*c.clsid));
    keys.push_back(c.prog_id);
  }
  keys.push_back(L"TypeLib\\" + GuidText(LIBID_Tevapi));
  for (const InterfaceRow& i : kInterfaces) keys.push_back(L"Interface\\" + GuidText(*i.iid));
  return keys;
}

using UniqueKey = tev::os::UniqueOf<HKEY, RegCloseKey>;

HRESULT Unregister(HKEY root) {
  UniqueKey classes;
  const LSTATUS opened = RegOpenKeyExW(root, L"Software\\Classes", 0, KEY_ALL_ACCESS, classes.put());
  if (opened == ERROR_FILE_NOT_FOUND) return S_OK;
  if (opened != ERROR_SUCCESS) return HRESULT_FROM_WIN32(opened);
  HRESULT result = S_OK;
  for (const std::wstring& key : TopKeys()) {
    const LSTATUS s = RegDeleteTreeW(classes.get(), key.c_str());
    if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) result = HRESULT_FROM_WIN32(s);
  }
  // A per-user registration may have created these parents; an empty one is
  // ours to take away, one with anything in it is not.
  for (const wchar_t* parent : {L"AppID", L"CLSID", L"Interface", L"TypeLib"}) {
    UniqueKey key;
    DWORD subkeys = 1, values = 1;
    if (RegOpenKeyExW(classes.get(), parent, 0, KEY_READ, key.put()) == ERROR_SUCCESS &&
        RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) == ERROR_SUCCESS &&
        subkeys == 0 && values == 0)
      RegDeleteKeyW(classes.get(), parent);
  }
  return result;
}

HRESULT Register(HKEY root) {
  const std::wstring dll = ModulePath();
  if (dll.empty()) return E_UNEXPECTED;
  // The type library must be the one inside this file, or nothing would work.
  if (!TypeInfoOf(IID_ITevFaxJob)) return TYPE_E_CANTLOADLIBRARY;
  for (const Entry& e : Entries(dll)) {
    UniqueKey key;
    const std::wstring path = L"Software\\Classes\\" + e.key;
    LSTATUS s = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr);
    if (s == ERROR_SUCCESS) {
      const DWORD bytes = static_cast<DWORD>((e.data.size() + 1) * sizeof(wchar_t));
      s = RegSetValueExW(key.get(), e.name.empty() ? nullptr : e.name.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(e.data.c_str()), bytes);
    }
    if (s != ERROR_SUCCESS) {
      Unregister(root);  // nothing half-written
      return HRESULT_FROM_WIN32(s);
    }
  }
  return S_OK;
}

class ClassFactory : public StaticUnknown<IClassFactory> {
 public:
  explicit ClassFactory(HRESULT (*create)(REFIID, void**)) : StaticUnknown(IID_IClassFactory), create_(create) {}
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return create_(riid, out);
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) ++g_live_objects;
    else --g_live_objects;
    return S_OK;
  }

 private:
  HRESULT (*create_)(REFIID, void**);
};

}  // namespace
}  // namespace tev::automation

using namespace tev::automation;

extern "C" {

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  static ClassFactory factories[] = {ClassFactory(kClasses[0].create), ClassFactory(kClasses[1].create),
                                     ClassFactory(kClasses[2].create), ClassFactory(kClasses[3].create)};
  static_assert(std::size(factories) == std::size(kClasses));
  if (!out) return E_POINTER;
  *out = nullptr;
  for (size_t i = 0; i < std::size(kClasses); ++i)
    if (IsEqualCLSID(clsid, *kClasses[i].clsid)) return factories[i].QueryInterface(riid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// A normal unload (FreeLibrary, CoFreeUnusedLibraries, CoUninitialize)
// gives up the printers of jobs never released; the library is still loaded
// then. At process exit (reserved non-null) other threads are gone and
// nothing may be called: the holder's object ends with the process, which
// marks its lock as one whose holder is gone (tevfax status, tevfax unlock).
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) ReleaseOpenJobs();
  return TRUE;
}

STDAPI DllCanUnloadNow() { return g_live_objects == 0 ? S_OK : S_FALSE; }

void WINAPI TevAutoServeCaller(DWORD pid) { ServeCaller(pid); }
void WINAPI TevAutoCallerEnded(DWORD pid) { CallerEnded(pid); }

STDAPI DllRegisterServer() { return Register(HKEY_LOCAL_MACHINE); }
STDAPI DllUnregisterServer() { return Unregister(HKEY_LOCAL_MACHINE); }

// regsvr32 /n /i:user registers for the current user only; any other
// argument (or none) means the machine.
STDAPI DllInstall(BOOL install, LPCWSTR command) {
  const HKEY root = command && _wcsicmp(command, L"user") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  return install ? Register(root) : Unregister(root);
}

}  // extern "C"
