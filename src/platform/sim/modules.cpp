// Loadable modules: a registered path stands for a table of entry points.
#include <cstdint>

#include "platform/sim/state.h"

namespace tev::sim {
namespace detail {
namespace {

// Lower case, '/' for every separator, ".dll" added to a name without
// extension (a trailing dot means "no extension"), as LoadLibrary does.
std::string ModuleKey(const std::string& path) {
  std::string k = Lower(HostPath(path.c_str()));
  size_t slash = k.rfind('/');
  std::string base = slash == std::string::npos ? k : k.substr(slash + 1);
  if (!base.empty() && base.back() == '.') k.pop_back();
  else if (base.find('.') == std::string::npos) k += ".dll";
  return k;
}

bool IsBare(const std::string& key) { return key.find('/') == std::string::npos; }

std::string BaseName(const std::string& key) {
  size_t slash = key.rfind('/');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

// The registration a load of key finds, or "" when none.
std::string Resolve(const std::string& key) {
  State& s = St();
  if (!IsBare(key)) return s.module_tables.count(key) ? key : "";
  // A bare name: a module of that name already loaded, then the bare
  // registration, then the system and Windows directories.
  for (const auto& [k, m] : s.loaded)
    if (BaseName(k) == key) return k;
  if (s.module_tables.count(key)) return key;
  for (const std::string* dir : {&s.system_dir, &s.windows_dir}) {
    std::string k = ModuleKey(*dir + "/" + key);
    if (s.module_tables.count(k)) return k;
  }
  return "";
}

}  // namespace
}  // namespace detail

using namespace detail;

void AddModule(const std::string& path, ModuleTable table, ModuleEntryPoint entry) {
  St().module_tables[ModuleKey(path)] = std::move(table);
  St().module_entries[ModuleKey(path)] = entry;
}
void RemoveModule(const std::string& path) {
  St().module_tables.erase(ModuleKey(path));
  St().module_entries.erase(ModuleKey(path));
}
const std::vector<std::string>& ModuleLoads() { return St().module_loads; }

void SetModuleLoadError(const std::string& path, uint32_t error) {
  if (error) St().module_errors[ModuleKey(path)] = error;
  else St().module_errors.erase(ModuleKey(path));
}

}  // namespace tev::sim

namespace tev::os {

using namespace tev::sim::detail;
using tev::sim::Op;
using tev::sim::Resource;

Handle ModuleLoad(const char* path) {
  State& s = St();
  if (path) s.module_loads.emplace_back(path);  // asked, even when the load is made to fail
  if (Inject(Op::ModuleLoad)) return nullptr;
  if (!path || !*path) return Fail(kErrorInvalidParameter, Handle{nullptr});
  std::string key = ModuleKey(path);
  if (auto e = s.module_errors.find(key); e != s.module_errors.end()) return Fail(e->second, Handle{nullptr});
  std::string found = Resolve(key);
  if (found.empty()) return Fail(kErrorModNotFound, Handle{nullptr});
  ModuleObj& m = s.loaded[found];
  if (m.refs == 0) {
    m.key = found;
    m.table = s.module_tables[found];
    m.entry = s.module_entries[found];
    m.handle = Value(NewHandle(Kind::Module));
    s.module_handles[m.handle] = found;
  }
  ++LiveOf(Resource::Module);
  if (++m.refs == 1 && m.entry) m.entry(true);
  return AsHandle(m.handle);
}

void* ModuleSymbol(Handle module, const char* name) {
  if (Inject(Op::ModuleSymbol)) return nullptr;
  auto h = St().module_handles.find(Value(module));
  if (h == St().module_handles.end()) return Fail(kErrorModNotFound, static_cast<void*>(nullptr));
  if (!name) return Fail(kErrorProcNotFound, static_cast<void*>(nullptr));
  const sim::ModuleTable& table = St().loaded[h->second].table;
  // Small values are ordinals, looked up as "#<n>".
  auto key = reinterpret_cast<uintptr_t>(name) < 0x10000 ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name))
                                                        : std::string(name);
  auto it = table.find(key);
  if (it == table.end()) return Fail(kErrorProcNotFound, static_cast<void*>(nullptr));
  return it->second;
}

bool ModuleFree(Handle module) {
  State& s = St();
  auto h = s.module_handles.find(Value(module));
  if (h == s.module_handles.end()) return Fail(kErrInvalidHandle, false);
  auto m = s.loaded.find(h->second);
  --LiveOf(Resource::Module);
  if (--m->second.refs == 0) {
    const sim::ModuleEntryPoint entry = m->second.entry;
    s.loaded.erase(m);
    s.module_handles.erase(h);
    if (entry) entry(false);
  }
  return true;
}

}  // namespace tev::os
