// The per-user registry: keys and value names compare case-insensitively.
#include <cstring>

#include "platform/sim/state.h"

namespace tev::sim {
namespace detail {
namespace {

// Lower-case path with empty components dropped; nullopt when the path is
// not acceptable to RegCreateKeyEx (it may not begin with a backslash).
std::optional<std::string> NormalKey(const std::string& path) {
  if (!path.empty() && path[0] == '\\') return std::nullopt;
  std::string out, part;
  // Ends one component. An empty one adds nothing, so "Software\\Foo\" with a doubled and a
  // trailing backslash becomes "software\foo". A forward slash is an ordinary character here.
  auto flush = [&] {
    if (part.empty()) return;
    if (!out.empty()) out += '\\';
    out += part;
    part.clear();
  };
  for (char c : Lower(path)) {
    if (c == '\\') flush();
    else part += c;
  }
  flush();
  return out;
}

// Creates the key and every missing parent.
RegKey& CreateKey(const std::string& normal) {
  // Expects a path from NormalKey. For "a\b\c" the loop makes "a" and "a\b" by indexing the map,
  // which leaves existing keys as they are, and the last line makes or finds "a\b\c".
  State& s = St();
  for (size_t pos = normal.find('\\'); pos != std::string::npos; pos = normal.find('\\', pos + 1))
    s.keys[normal.substr(0, pos)];
  return s.keys[normal];
}

// Null stands both for a missing key and for a path NormalKey refuses.
RegKey* FindKey(const std::string& path) {
  auto normal = NormalKey(path);
  if (!normal) return nullptr;
  auto it = St().keys.find(*normal);
  return it == St().keys.end() ? nullptr : &it->second;
}

// A null name means the key's default value, stored under the empty name; RegSetValue maps null
// the same way.
std::string ValueKey(const char* name) { return Lower(name ? name : ""); }

}  // namespace
}  // namespace detail

using namespace detail;

bool KeyExists(const std::string& path) { return FindKey(path) != nullptr; }
void RecordRegWrites() { St().record_reg_writes = true; }
const std::vector<RegWrite>& RegWrites() { return St().reg_writes; }

std::optional<RegValue> GetRegValue(const std::string& path, const std::string& name) {
  RegKey* key = FindKey(path);
  if (!key) return std::nullopt;
  auto it = key->values.find(Lower(name));
  if (it == key->values.end()) return std::nullopt;
  return it->second.second;
}

// A path NormalKey refuses is ignored without a sign; otherwise missing keys are created on the
// way.
void SetRegValue(const std::string& path, const std::string& name, uint32_t type, std::vector<uint8_t> data) {
  auto normal = NormalKey(path);
  if (!normal) return;
  auto& slot = CreateKey(*normal).values[Lower(name)];
  // The map key is lower case, so the spelling is kept beside the value. The first one stays:
  // writing "Port" and then "PORT" changes the data but still shows "Port".
  if (slot.first.empty()) slot.first = name;
  slot.second = RegValue{type, std::move(data)};
}

// Stored in the host's byte order, which RegDword reads back the same way.
void SetRegDword(const std::string& path, const std::string& name, uint32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  SetRegValue(path, name, os::kRegDword, std::move(bytes));
}

void SetRegString(const std::string& path, const std::string& name, const std::string& value) {
  std::vector<uint8_t> bytes(value.begin(), value.end());
  // The terminator is part of the stored data, so "ab" takes 3 bytes and RegQueryValue reports
  // size 3.
  bytes.push_back(0);
  SetRegValue(path, name, os::kRegSz, std::move(bytes));
}

// The key itself stays, even when its last value goes.
void DeleteRegValue(const std::string& path, const std::string& name) {
  if (RegKey* key = FindKey(path)) key->values.erase(Lower(name));
}

std::optional<uint32_t> RegDword(const std::string& path, const std::string& name) {
  auto v = GetRegValue(path, name);
  // A value of another type or length counts as missing, so the copy below has exactly 4 bytes to
  // read.
  if (!v || v->type != os::kRegDword || v->data.size() != 4) return std::nullopt;
  uint32_t value;
  std::memcpy(&value, v->data.data(), 4);
  return value;
}

std::optional<std::string> RegString(const std::string& path, const std::string& name) {
  auto v = GetRegValue(path, name);
  if (!v || v->type != os::kRegSz) return std::nullopt;
  std::string text(v->data.begin(), v->data.end());
  // Cuts at the first terminator; data stored without one is returned whole.
  if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace tev::sim

namespace tev::os {

using namespace tev::sim::detail;
using tev::sim::Op;
using tev::sim::Resource;

// An existing key is opened with its values intact. Access is only noted here and enforced when
// the handle is used.
Handle RegCreateUserKey(const char* path, KeyAccess access) {
  if (Inject(Op::RegCreateUserKey)) return nullptr;
  if (!path) return Fail(kErrorInvalidParameter, Handle{nullptr});
  auto normal = NormalKey(path);
  if (!normal) return Fail(kErrBadPathname, Handle{nullptr});
  CreateKey(*normal);
  Handle h = NewHandle(Kind::Key);
  // The handle holds the normalised path, not a pointer to the key, so each query or write looks
  // the key up anew.
  St().key_handles[Value(h)] = KeyHandle{*normal, access};
  ++LiveOf(Resource::Key);
  SetLastError(0);
  return h;
}

Handle RegOpenUserKey(const char* path, KeyAccess access) {
  if (Inject(Op::RegOpenUserKey)) return nullptr;
  if (!path) return Fail(kErrorInvalidParameter, Handle{nullptr});
  auto normal = NormalKey(path);
  if (!normal) return Fail(kErrBadPathname, Handle{nullptr});
  // Unlike RegCreateUserKey, a missing key is an error and nothing is created.
  if (!St().keys.count(*normal)) return Fail(kErrorFileNotFound, Handle{nullptr});
  Handle h = NewHandle(Kind::Key);
  St().key_handles[Value(h)] = KeyHandle{*normal, access};
  ++LiveOf(Resource::Key);
  SetLastError(0);
  return h;
}

// Returns the error number itself, 0 for success; the refusals below do not set the last error.
uint32_t RegSetValue(Handle key, const char* name, uint32_t type, const void* data, uint32_t size) {
  if (Inject(Op::RegSetValue)) return LastError();
  auto it = St().key_handles.find(Value(key));
  if (it == St().key_handles.end()) return kErrInvalidHandle;
  if (it->second.access == KeyAccess::QueryValue) return kErrAccessDenied;
  if (!data && size > 0) return kErrorInvalidParameter;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> stored = bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
  // Comes after the checks, so refused writes are not recorded. It copies stored, which must
  // happen before the next line moves it away.
  if (St().record_reg_writes) St().reg_writes.push_back({it->second.path, name ? name : "", {type, stored}});
  sim::SetRegValue(it->second.path, name ? name : "", type, std::move(stored));
  return 0;
}

// Like RegQueryValueEx: the type argument is not checked against the stored
// type; a null buffer asks for the size.
uint32_t RegQueryValue(Handle key, const char* name, uint32_t /*type*/, void* buf, uint32_t* size,
                       uint32_t* stored_type) {
  if (Inject(Op::RegQueryValue)) return LastError();
  auto it = St().key_handles.find(Value(key));
  if (it == St().key_handles.end()) return kErrInvalidHandle;
  if (it->second.access == KeyAccess::SetValue) return kErrAccessDenied;
  if (buf && !size) return kErrorInvalidParameter;
  auto& keys = St().keys;
  auto k = keys.find(it->second.path);
  if (k == keys.end()) return kErrorFileNotFound;
  auto v = k->second.values.find(ValueKey(name));
  if (v == k->second.values.end()) return kErrorFileNotFound;
  const std::vector<uint8_t>& data = v->second.second.data;
  uint32_t have = static_cast<uint32_t>(data.size());
  // Set before the size checks, so the caller learns the type even when the buffer is too small.
  if (stored_type) *stored_type = v->second.second.type;
  // With neither buffer nor size the call just tests that the value exists and gives its type.
  if (!size) return 0;
  if (!buf) {
    *size = have;
    return 0;
  }
  // Nothing is copied in part: with 4 bytes stored and room for 2, buf stays untouched, size
  // becomes 4 and the caller can retry.
  if (*size < have) {
    *size = have;
    return kErrorMoreData;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for 0 bytes.
  if (have) std::memcpy(buf, data.data(), have);
  *size = have;
  return 0;
}

void RegCloseKey(Handle key) {
  // The count falls only when the handle was open, so closing twice or closing an unknown handle
  // changes nothing.
  if (St().key_handles.erase(Value(key))) --LiveOf(Resource::Key);
}

}  // namespace tev::os
