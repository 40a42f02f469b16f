// tevhost64.exe: the surrogate that runs tevauto64.dll for callers that
// cannot load it. COM starts it with "/PROCESSID:{clsid}" (or "-Embedding");
// it serves every class of the DLL until its objects are gone (see hosting.h).
//
// The main thread, in the multithreaded apartment, holds the class objects
// that COM hands out: a request for a new object arrives there on a thread
// of the RPC run time, which can still say which process sent it. Each
// calling process gets an apartment of its own, a thread where its objects
// are made and its calls arrive, so that one program's waiting lock never
// holds up another program's calls. When the process ends, its apartment
// gives up its jobs and closes, and COM lets go of everything it held.
#include <windows.h>
#include <objbase.h>
#include <rpcdce.h>
#include <rpcdcep.h>

#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "automation/hosting.h"
#include "automation/static_unknown.h"

namespace tev::automation {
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
IGlobalInterfaceTable* g_table = nullptr;
HANDLE g_stop = nullptr;  // set by COM's FreeSurrogate

// The objects of one calling process (pid 0: callers that cannot be told).
class Apartment {
 public:
  explicit Apartment(DWORD pid) : pid_(pid) {}
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  ~Apartment() { End(); }

  bool Start() {
    if (pid_ != 0 && !(process_ = OpenProcess(SYNCHRONIZE, FALSE, pid_))) return false;
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ready_) return false;
    thread_ = CreateThread(nullptr, 0, &Apartment::Run, this, 0, &thread_id_);
    if (!thread_) return false;
    WaitForSingleObject(ready_, INFINITE);
    return started_;
  }
  // The caller's process has ended (never for pid 0).
  bool CallerEnded() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }
  // A new object of class index, made in this apartment for its caller.
  HRESULT Create(size_t index, REFIID riid, void** out) {
    IClassFactory* factory = nullptr;  // a proxy to this apartment's class object
    HRESULT hr = g_table->GetInterfaceFromGlobal(factories_[index], IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(nullptr, riid, out);
    factory->Release();
    return hr;
  }
  // Gives up the caller's jobs, then lets COM release whatever it held.
  void End() {
    if (thread_) {
      PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    if (process_) CloseHandle(process_);
    if (ready_) CloseHandle(ready_);
    process_ = ready_ = nullptr;
  }

 private:
  static DWORD WINAPI Run(void* self) { return static_cast<Apartment*>(self)->Serve(); }
  DWORD Serve() {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue that WM_QUIT is posted to
    started_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    g_library.serve_caller(pid_);  // every job made on this thread is the caller's
    for (size_t i = 0; started_ && i < kClassCount; ++i) {
      IUnknown* factory = nullptr;
      started_ = SUCCEEDED(g_library.get_class_object(*kServedClasses[i], IID_IClassFactory,
                                                      reinterpret_cast<void**>(&factory))) &&
                 SUCCEEDED(g_table->RegisterInterfaceInGlobal(factory, IID_IClassFactory, &factories_[i]));
      if (factory) factory->Release();
    }
    SetEvent(ready_);
    if (started_) {
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (pid_ != 0) g_library.caller_ended(pid_);
    }
    for (DWORD& cookie : factories_)
      if (cookie) g_table->RevokeInterfaceFromGlobal(std::exchange(cookie, 0));
    CoUninitialize();  // releases what the caller still held
    return 0;
  }

  const DWORD pid_;
  HANDLE process_ = nullptr;
  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD thread_id_ = 0;
  bool started_ = false;
  DWORD factories_[kClassCount] = {};  // the DLL's class objects, in the table
};

// The apartments and what the main thread decides on.
std::mutex g_state_lock;
std::map<DWORD, std::unique_ptr<Apartment>> g_apartments;
bool g_served = false;  // an object was made
int g_creating = 0;     // requests under way
bool g_stopping = false;

DWORD CallingProcess() {
  unsigned long pid = 0;
  return I_RpcBindingInqLocalClientPID(nullptr, &pid) == RPC_S_OK && pid != GetCurrentProcessId() ? pid : 0;
}

// The caller's apartment, started on its first request. A process that
// cannot be watched shares the apartment of the callers not known.
Apartment* ApartmentFor(DWORD pid) {
  if (auto it = g_apartments.find(pid); it != g_apartments.end()) return it->second.get();
  auto apartment = std::make_unique<Apartment>(pid);
  if (!apartment->Start()) return pid == 0 ? nullptr : ApartmentFor(0);
  return (g_apartments[pid] = std::move(apartment)).get();
}

// The apartment to create in; null once the host is stopping.
Apartment* BeginCreation(DWORD pid) {
  std::lock_guard<std::mutex> hold(g_state_lock);
  if (g_stopping) return nullptr;
  Apartment* apartment = ApartmentFor(pid);
  if (apartment) ++g_creating;
  return apartment;
}

void EndCreation(bool made) {
  std::lock_guard<std::mutex> hold(g_state_lock);
  --g_creating;
  if (made) g_served = true;
}

// The class object COM hands out for one class.
class FrontFactory : public StaticUnknown<IClassFactory> {
 public:
  explicit FrontFactory(size_t index) : StaticUnknown(IID_IClassFactory), index_(index) {}
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Apartment* apartment = BeginCreation(CallingProcess());
    if (!apartment) return CO_E_SERVER_STOPPING;
    const HRESULT hr = apartment->Create(index_, riid, out);
    EndCreation(SUCCEEDED(hr));
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  size_t index_;
};

// For Windows' surrogate protocol: every class is registered from the start,
// and COM's "free" ends the host as its own rules do.
class Surrogate : public StaticUnknown<ISurrogate> {
 public:
  Surrogate() : StaticUnknown(IID_ISurrogate) {}
  STDMETHODIMP LoadDllServer(REFCLSID clsid) override {
    for (const CLSID* c : kServedClasses)
      if (IsEqualCLSID(clsid, *c)) return S_OK;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  STDMETHODIMP FreeSurrogate() override {
    SetEvent(g_stop);
    return S_OK;
  }
};

// One look at the callers and the objects; true when the host should end.
bool Tick(DWORD started) {
  std::map<DWORD, std::unique_ptr<Apartment>> ended;
  {
    std::lock_guard<std::mutex> hold(g_state_lock);
    for (auto it = g_apartments.begin(); it != g_apartments.end();) {
      if (it->second->CallerEnded()) {
        ended.insert(g_apartments.extract(it++));
      } else {
        ++it;
      }
    }
  }
  ended.clear();  // each gives up its caller's jobs and closes

  static DWORD idle_since = 0;
  std::lock_guard<std::mutex> hold(g_state_lock);
  if (g_creating > 0) {
    idle_since = 0;
    return false;
  }
  if (!g_served) return GetTickCount() - started >= kHostUnusedEndMs;
  // Idle: every process served has ended, or nothing is left alive. The
  // host stays a while all the same: COM may already have handed a new
  // caller its class objects, and a program that runs scripts one after
  // the other finds it still there.
  if (!g_apartments.empty() && g_library.can_unload_now() != S_OK) {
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
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 3;
  static FrontFactory factories[] = {FrontFactory(0), FrontFactory(1), FrontFactory(2), FrontFactory(3)};
  static_assert(std::size(factories) == kClassCount);
  static Surrogate surrogate;
  DWORD cookies[kClassCount] = {};
  g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  int status = 0;
  if (!g_stop || !LoadServerLibrary() ||
      FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&g_table))))
    status = 4;
  for (size_t i = 0; status == 0 && i < kClassCount; ++i)
    if (FAILED(CoRegisterClassObject(*kServedClasses[i], &factories[i], CLSCTX_LOCAL_SERVER,
                                     REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &cookies[i])))
      status = 5;
  if (status == 0) {
    CoRegisterSurrogate(&surrogate);  // not every COM has it; the classes work without
    if (FAILED(CoResumeClassObjects())) status = 6;
  }
  if (status == 0) {
    while (WaitForSingleObject(g_stop, kHostTickMs) == WAIT_TIMEOUT)
      if (Tick(started)) break;
  }
  std::map<DWORD, std::unique_ptr<Apartment>> left;
  {
    std::lock_guard<std::mutex> hold(g_state_lock);
    g_stopping = true;
    left.swap(g_apartments);
  }
  for (DWORD cookie : cookies)
    if (cookie) CoRevokeClassObject(cookie);
  left.clear();
  if (g_table) g_table->Release();
  CoUninitialize();
  // Unloading gives up any job still open (the DLL's own rule).
  if (g_library.module) FreeLibrary(g_library.module);
  if (g_stop) CloseHandle(g_stop);
  return status;
}

}  // namespace
}  // namespace tev::automation

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command_line, int) {
  // Only COM starts it; run by hand it has nothing to serve.
  if (!tev::automation::StartedByCom(command_line ? command_line : L"")) return 2;
  return tev::automation::Serve();
}
