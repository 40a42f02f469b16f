// tevhost64.exe: the surrogate that runs tevauto64.dll for callers that
// cannot load it. COM starts it with "/PROCESSID:{clsid}" (or "-Embedding");
// it serves every class of the DLL until its objects are gone (see hosting.h).
//
// Two threads. The main one is the objects' apartment: it loads the DLL,
// creates every object through the DLL's class objects, and runs the message
// loop that their calls arrive by. The front one, in the multithreaded
// apartment, holds the class objects that COM hands out; a request for a new
// object arrives there on a thread of the RPC run time, which can still say
// which process sent it. The front then asks the main thread for the object.
#include <windows.h>
#include <objbase.h>
#include <rpcdce.h>
#include <rpcdcep.h>

#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "automation/hosting.h"

namespace tevauto {
namespace {

constexpr size_t kClassCount = std::size(kServedClasses);

struct Library {
  HMODULE module = nullptr;
  HRESULT(STDAPICALLTYPE* get_class_object)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(STDAPICALLTYPE* can_unload_now)() = nullptr;
  CallerFunction serve_caller = nullptr;
  CallerFunction caller_ended = nullptr;
};

Library g_library;
DWORD g_main_thread = 0;
IGlobalInterfaceTable* g_table = nullptr;
DWORD g_factories[kClassCount] = {};  // the DLL's class objects, in the table

// What the main thread decides on and the front thread changes.
std::mutex g_state_lock;
std::map<DWORD, HANDLE> g_callers;  // callers that still run, by process id
bool g_served = false;              // an object was made
bool g_unknown_caller = false;      // one was made for a process not known
int g_creating = 0;                 // requests under way
bool g_stopping = false;

// One creation at a time: the DLL's "next caller" is one value.
std::mutex g_create_lock;

DWORD CallingProcess() {
  unsigned long pid = 0;
  return I_RpcBindingInqLocalClientPID(nullptr, &pid) == RPC_S_OK && pid != GetCurrentProcessId() ? pid : 0;
}

// Registers a caller to watch; false once the host is stopping.
bool BeginCreation(DWORD pid) {
  std::lock_guard<std::mutex> hold(g_state_lock);
  if (g_stopping) return false;
  ++g_creating;
  if (pid == 0) {
    g_unknown_caller = true;
  } else if (!g_callers.count(pid)) {
    if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid)) g_callers[pid] = process;
    else g_unknown_caller = true;  // it cannot be watched: the object count decides alone
  }
  return true;
}

void EndCreation(bool made) {
  std::lock_guard<std::mutex> hold(g_state_lock);
  --g_creating;
  if (made) g_served = true;
}

// The class object COM hands out for one class.
class FrontFactory : public IClassFactory {
 public:
  explicit FrontFactory(size_t index) : index_(index) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // Static objects: references keep nothing alive; the objects made do.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    const DWORD pid = CallingProcess();
    if (!BeginCreation(pid)) return CO_E_SERVER_STOPPING;
    HRESULT hr;
    {
      std::lock_guard<std::mutex> one(g_create_lock);
      IClassFactory* factory = nullptr;  // a proxy to the main thread's class object
      hr = g_table->GetInterfaceFromGlobal(g_factories[index_], IID_IClassFactory, reinterpret_cast<void**>(&factory));
      if (SUCCEEDED(hr)) {
        g_library.serve_caller(pid);
        hr = factory->CreateInstance(nullptr, riid, out);
        g_library.serve_caller(0);
        factory->Release();
      }
    }
    EndCreation(SUCCEEDED(hr));
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  size_t index_;
};

// For Windows' surrogate protocol: every class is registered from the start,
// and COM's "free" ends the host as its own rules do.
class Surrogate : public ISurrogate {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ISurrogate)) return E_NOINTERFACE;
    *out = static_cast<ISurrogate*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP LoadDllServer(REFCLSID clsid) override {
    for (const CLSID* c : kServedClasses)
      if (IsEqualCLSID(clsid, *c)) return S_OK;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  STDMETHODIMP FreeSurrogate() override {
    PostThreadMessageW(g_main_thread, WM_QUIT, 0, 0);
    return S_OK;
  }
};

HANDLE g_front_ready = nullptr;
HANDLE g_front_stop = nullptr;
HRESULT g_front_result = E_FAIL;

DWORD WINAPI FrontThread(void*) {
  static FrontFactory factories[] = {FrontFactory(0), FrontFactory(1), FrontFactory(2), FrontFactory(3)};
  static_assert(std::size(factories) == kClassCount);
  static Surrogate surrogate;
  DWORD cookies[kClassCount] = {};
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (size_t i = 0; SUCCEEDED(hr) && i < kClassCount; ++i)
    hr = CoRegisterClassObject(*kServedClasses[i], &factories[i], CLSCTX_LOCAL_SERVER,
                               REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &cookies[i]);
  if (SUCCEEDED(hr)) {
    CoRegisterSurrogate(&surrogate);  // not every COM has it; the classes work without
    hr = CoResumeClassObjects();
  }
  g_front_result = hr;
  SetEvent(g_front_ready);
  if (SUCCEEDED(hr)) WaitForSingleObject(g_front_stop, INFINITE);
  for (DWORD cookie : cookies)
    if (cookie) CoRevokeClassObject(cookie);
  CoUninitialize();
  return 0;
}

// One look at the callers and the objects; true when the host should end.
bool Tick(DWORD started) {
  std::vector<DWORD> ended;
  {
    std::lock_guard<std::mutex> hold(g_state_lock);
    for (auto it = g_callers.begin(); it != g_callers.end();) {
      if (WaitForSingleObject(it->second, 0) == WAIT_OBJECT_0) {
        ended.push_back(it->first);
        CloseHandle(it->second);
        it = g_callers.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (DWORD pid : ended) g_library.caller_ended(pid);

  static DWORD idle_since = 0;
  std::lock_guard<std::mutex> hold(g_state_lock);
  if (g_creating > 0) {
    idle_since = 0;
    return false;
  }
  if (!g_served) return GetTickCount() - started >= kHostUnusedEndMs;
  // Every process served has ended: what is left belongs to nobody.
  if (g_callers.empty() && !g_unknown_caller) return g_stopping = true;
  if (g_library.can_unload_now() != S_OK) {
    idle_since = 0;
    return false;
  }
  if (idle_since == 0) idle_since = GetTickCount() | 1;
  if (GetTickCount() - idle_since < kHostIdleEndMs) return false;
  return g_stopping = true;
}

bool LoadServerLibrary() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  std::wstring dll(path, n);
  dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + kServerLibrary;
  g_library.module = LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!g_library.module) return false;
  auto entry = [](const char* name) { return reinterpret_cast<void*>(GetProcAddress(g_library.module, name)); };
  g_library.get_class_object = reinterpret_cast<decltype(g_library.get_class_object)>(entry("DllGetClassObject"));
  g_library.can_unload_now = reinterpret_cast<decltype(g_library.can_unload_now)>(entry("DllCanUnloadNow"));
  g_library.serve_caller = reinterpret_cast<CallerFunction>(entry(kServeCallerExport));
  g_library.caller_ended = reinterpret_cast<CallerFunction>(entry(kCallerEndedExport));
  return g_library.get_class_object && g_library.can_unload_now && g_library.serve_caller && g_library.caller_ended;
}

bool StartedByCom(const wchar_t* command_line) {
  while (*command_line == L' ') ++command_line;
  return _wcsnicmp(command_line, L"/PROCESSID:", 11) == 0 || _wcsicmp(command_line, L"-Embedding") == 0 ||
         _wcsicmp(command_line, L"/Embedding") == 0;
}

int Serve() {
  const DWORD started = GetTickCount();
  g_main_thread = GetCurrentThreadId();
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  int status = 0;
  if (!LoadServerLibrary() ||
      FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&g_table)))) {
    status = 4;
  }
  for (size_t i = 0; status == 0 && i < kClassCount; ++i) {
    IUnknown* factory = nullptr;
    if (FAILED(g_library.get_class_object(*kServedClasses[i], IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
        FAILED(g_table->RegisterInterfaceInGlobal(factory, IID_IClassFactory, &g_factories[i])))
      status = 5;
    if (factory) factory->Release();
  }
  HANDLE front = nullptr;
  if (status == 0) {
    g_front_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_front_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    front = g_front_ready && g_front_stop ? CreateThread(nullptr, 0, FrontThread, nullptr, 0, nullptr) : nullptr;
    if (!front || WaitForSingleObject(g_front_ready, INFINITE) != WAIT_OBJECT_0 || FAILED(g_front_result))
      status = 6;
  }
  if (status == 0) {
    // The objects' calls arrive as messages; the timer looks after callers.
    const UINT_PTR timer = SetTimer(nullptr, 0, kHostTickMs, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) {
        if (Tick(started)) break;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    KillTimer(nullptr, timer);
    std::lock_guard<std::mutex> hold(g_state_lock);
    g_stopping = true;
  }
  if (front) {
    SetEvent(g_front_stop);
    WaitForSingleObject(front, INFINITE);
    CloseHandle(front);
  }
  for (DWORD cookie : g_factories)
    if (cookie) g_table->RevokeInterfaceFromGlobal(cookie);
  if (g_table) g_table->Release();
  for (auto& [pid, process] : g_callers) CloseHandle(process);
  // COM lets go of the objects still served while the DLL is loaded; then
  // unloading gives up any job left (the DLL's own rule).
  CoUninitialize();
  if (g_library.module) FreeLibrary(g_library.module);
  return status;
}

}  // namespace
}  // namespace tevauto

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command_line, int) {
  // Only COM starts it; run by hand it has nothing to serve.
  if (!tevauto::StartedByCom(command_line ? command_line : L"")) return 2;
  return tevauto::Serve();
}
