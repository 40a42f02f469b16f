// Profiles, temporary files, delete-on-close files, named mappings and mutexes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "platform/sim/state.h"

namespace tev::sim {
namespace detail {
namespace {

// Turns the host's errno into the Win32 number a caller would see. Causes without an entry become
// the general failure, 31.
uint32_t ErrnoToWin32(int e) {
  switch (e) {
    case ENOENT: case ENOTDIR: return kErrPathNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: return kErrAccessDenied;
    case ENAMETOOLONG: return 206;  // ERROR_FILENAME_EXCED_RANGE
    case ENOSPC: return 112;        // ERROR_DISK_FULL
    default: return 31;             // ERROR_GEN_FAILURE
  }
}

std::string Trim(const std::string& s) {
  // Strips blanks and tabs at both ends. Once a first other character is found, a last one exists
  // too, so the second search needs no check.
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// ---- profile text --------------------------------------------------------------------
// One line of a profile file, as read; kind tells what it is.
struct Line {
  // Other covers blank lines, comments without "=" and whatever else is neither header nor entry.
  // Such lines stay in the list so that a rewrite keeps them.
  enum Kind { Other, Section, Entry } kind = Other;
  std::string text;  // the line as it stands, without line end
  std::string name;  // section or key name, trimmed
  std::string value; // entry value, trimmed
};

// Splits a profile into lines and sorts them into headers, entries and the rest. The text after
// the last line end counts as a line only if it is not empty, so reading and rewriting a file does
// not make it grow.
std::vector<Line> ParseProfile(const std::string& text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string raw = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line line;
    line.text = raw;
    std::string t = Trim(raw);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      line.kind = Line::Section;
      // "[ Lock ]" gives the name "Lock". Without a closing bracket the rest of the line is the
      // name.
      line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (size_t eq = t.find('='); eq != std::string::npos && eq > 0) {
      line.kind = Line::Entry;
      line.name = Trim(t.substr(0, eq));
      // Just the first "=" separates, so "a=b=c" is key "a" with value "b=c".
      line.value = Trim(t.substr(eq + 1));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Index of the first section header of that name, or npos.
size_t FindSection(const std::vector<Line>& lines, const std::string& section) {
  // The first match wins, so a second section with the same name is neither read nor changed by
  // name.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Section && IEquals(lines[i].name, section)) return i;
  return std::string::npos;
}

// One past the last line of the section that starts at header.
size_t SectionEnd(const std::vector<Line>& lines, size_t header) {
  // Together with header + 1 this gives a half-open range; for a header with nothing below it the
  // range is empty.
  size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != Line::Section) ++i;
  return i;
}

// Where a profile file named without folder lives: the Windows directory.
std::string ProfileFile(const char* file) {
  std::string path = HostPath(file);
  // A bare "a.ini" goes to the Windows folder. HostPath has already turned backslashes into
  // slashes, so a name with either kind counts as having a folder and is used as it stands.
  if (path.find('/') == std::string::npos) path = St().windows_dir + "/" + path;
  return path;
}

bool ReadWhole(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *text = ss.str();
  return true;
}

// Rewrites the whole file from the parsed lines, and every line ends in CR LF afterwards, even
// where the file had a bare LF.
bool WriteLines(const std::string& path, const std::vector<Line>& lines) {
  std::string text;
  for (const Line& l : lines) text += l.text + "\r\n";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return Fail(ErrnoToWin32(errno), false);
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands before the && so that the file is closed even after a short write. Its result
  // counts too, because buffered bytes may reach the disk only here.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) return Fail(ErrnoToWin32(errno), false);
  return true;
}

// GetProfileString's copy: at most size-1 characters and the terminator;
// the count copied, without terminator.
uint32_t CopyValue(const std::string& value, char* buf, uint32_t size) {
  if (!buf || size == 0) return 0;
  // The test for size 0 above keeps size - 1 from wrapping around. "driver" with size 4 is stored
  // as "dri" and returns 3.
  size_t n = std::min<size_t>(value.size(), size - 1);
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
  return static_cast<uint32_t>(n);
}

// A list of names, each terminated, with a final terminator; when it does not
// fit, the result is cut and the count is size-2, as Windows reports.
uint32_t CopyList(const std::vector<std::string>& names, char* buf, uint32_t size) {
  // For "a" and "bc" the joined text has 5 characters and needs room for 6, which returns 5. With
  // size 5 the first 3 characters are kept, two terminators follow and the result is 3.
  if (!buf || size == 0) return 0;
  // The cut below needs two places for terminators, and size - 2 would wrap around here.
  if (size == 1) {
    buf[0] = '\0';
    return 0;
  }
  std::string all;
  for (const std::string& n : names) all += n + '\0';
  if (all.size() + 1 <= size) {
    std::memcpy(buf, all.data(), all.size());
    buf[all.size()] = '\0';
    return static_cast<uint32_t>(all.size());
  }
  std::memcpy(buf, all.data(), size - 2);
  buf[size - 2] = '\0';
  buf[size - 1] = '\0';
  return size - 2;
}

std::string Unquote(const std::string& v) {
  // Removes one matching pair of quotes. The length test keeps a lone quote character, which is
  // its own first and last character, from being taken for a pair.
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

std::string DefaultText(const char* def) {
  std::string d = def ? def : "";
  while (!d.empty() && d.back() == ' ') d.pop_back();  // Windows drops trailing blanks of the default
  return d;
}

// ---- object names ----------------------------------------------------------------------
// Named kernel objects may carry one "Global\" or "Local\" prefix; any other
// backslash names a folder that does not exist.
bool ValidObjectName(const std::string& name) {
  std::string rest = name;
  for (const char* prefix : {"global\\", "local\\"})
    if (Lower(rest.substr(0, std::strlen(prefix))) == prefix) {
      rest = rest.substr(std::strlen(prefix));
      // Stops after one prefix: "Global\Local\x" must keep the second backslash and be refused,
      // which a second round would strip as well.
      break;
    }
  return rest.find('\\') == std::string::npos;
}

// An object that exists already may be opened by this user: one made for
// the user by another account is refused, and so is a request for the
// user's own object that finds another account's.
bool MayOpen(const Maker& made, os::Reach wanted) {
  if (made.user == St().user) return true;
  return made.reach == os::Reach::Machine && wanted == os::Reach::Machine;
}

}  // namespace

std::string ObjectKey(const std::string& name) {
  const std::string lower = Lower(name.substr(0, 7));
  if (lower == "global\\") return "\\BaseNamedObjects\\" + name.substr(7);
  const std::string rest = Lower(name.substr(0, 6)) == "local\\" ? name.substr(6) : name;
  return "\\Sessions\\" + std::to_string(St().session) + "\\BaseNamedObjects\\" + rest;
}

// Deletes a file once neither its handle nor a mapping needs it. Closing the handle and releasing
// the mapping can happen in either order, so both paths call this and the later one does the work.
void MaybeDropFile(uint64_t file) {
  auto it = St().files.find(file);
  if (it == St().files.end()) return;
  if (it->second.handle_open || it->second.mapping_refs > 0) return;
  ::unlink(it->second.path.c_str());
  St().files.erase(it);
}

// Gives up one reference; each open handle and each view holds one. At the last one the name
// becomes free, so the next MappingCreate of that name starts with new zeroed bytes, and the file
// loses its hold. Callers pass their own copy of the pointer, since they have just erased the
// table entry it came from.
void ReleaseMapping(const std::shared_ptr<MappingObj>& m) {
  if (--m->refs > 0) return;
  if (!m->name.empty()) {
    auto it = St().mappings_by_name.find(m->name);
    if (it != St().mappings_by_name.end() && it->second == m) St().mappings_by_name.erase(it);
  }
  if (m->file) {
    auto f = St().files.find(m->file);
    if (f != St().files.end()) --f->second.mapping_refs;
    MaybeDropFile(m->file);
  }
}

void ResetFiles() {
  // Entries whose handle is already closed but which a mapping still holds have descriptor -1, so
  // nothing is closed twice.
  for (auto& [h, f] : St().files) {
    if (f.fd >= 0) ::close(f.fd);
    ::unlink(f.path.c_str());
  }
  St().files.clear();
}

}  // namespace detail

using namespace detail;

void SetUserProfileString(const std::string& section, const std::string& key, std::optional<std::string> value) {
  // Creates the section entry even when the key is only being erased. ProfileReadString leaves
  // sections without keys out of its list for that reason.
  auto& sec = St().user_profile[Lower(section)];
  if (value) sec[Lower(key)] = *value;
  else sec.erase(Lower(key));
}

std::optional<std::vector<uint8_t>> MappingBytes(const std::string& name) {
  auto it = St().mappings_by_name.find(ObjectKey(name));
  if (it == St().mappings_by_name.end()) return std::nullopt;
  return it->second->bytes;
}

uint64_t MappingHandleValue(const std::string& name) {
  auto it = St().mappings_by_name.find(ObjectKey(name));
  return it == St().mappings_by_name.end() ? 0 : it->second->first_handle;
}

// Works once: the next MappingCreate that gets past the name check reports an existing name and
// clears the flag.
void PretendMappingExists(bool on) { St().pretend_mapping_exists = on; }

void StopMutexHolder(const std::string& name) { St().foreign_holders[ObjectKey(name)] = true; }
void EndMutexHolder(const std::string& name) {
  if (auto f = St().foreign_holders.find(ObjectKey(name)); f != St().foreign_holders.end()) f->second = false;
}

void MakeForeignMutex(const std::string& name, const std::string& user, os::Reach reach) {
  auto m = std::make_shared<MutexObj>();
  m->name = ObjectKey(name);
  m->maker = {user, reach};
  m->handles = 1;  // the other process's
  St().mutexes_by_name[m->name] = m;
  St().foreign_mutexes.push_back(m);
}

void SwitchThread(uint32_t thread) { St().thread = thread; }
uint32_t CurrentThread() { return St().thread; }

void EndThread(uint32_t thread) {
  for (auto& [h, m] : St().mutex_handles)
    if (m->owner == thread) {
      m->owner = 0;
      m->recursion = 0;
      m->abandoned = true;
    }
}

std::vector<std::string> OwnedMutexes() {
  std::set<std::string> owned;
  for (const auto& [h, m] : St().mutex_handles)
    if (m->owner != 0) owned.insert(m->name.empty() ? "(unnamed)" : m->name);
  return {owned.begin(), owned.end()};
}

int OpenDeleteOnCloseFiles() {
  int n = 0;
  // Counts open handles, not table entries; a file kept just by its mapping is left out.
  for (const auto& [h, f] : St().files) n += f.handle_open;
  return n;
}

}  // namespace tev::sim

namespace tev::os {

using namespace tev::sim::detail;
using tev::sim::Op;
using tev::sim::Resource;

// ---- profiles -----------------------------------------------------------------------------
uint32_t ProfileReadString(const char* section, const char* key, const char* def, char* buf, uint32_t size) {
  // An injected failure returns 0 without touching buf, unlike a missing key, which still copies
  // the default.
  if (Inject(Op::ProfileReadString)) return 0;
  const auto& profile = St().user_profile;
  // A null section asks for the section names and a null key for the key names of one section.
  // Both come back in lower case, as SetUserProfileString stores them.
  if (!section) {
    std::vector<std::string> names;
    for (const auto& [name, keys] : profile)
      if (!keys.empty()) names.push_back(name);
    return CopyList(names, buf, size);
  }
  auto sec = profile.find(Lower(section));
  if (!key) {
    std::vector<std::string> names;
    if (sec != profile.end())
      for (const auto& [name, value] : sec->second) names.push_back(name);
    return CopyList(names, buf, size);
  }
  if (sec != profile.end()) {
    auto it = sec->second.find(Lower(key));
    // A key that is present with an empty value returns the empty text and not the default.
    if (it != sec->second.end()) return CopyValue(it->second, buf, size);
  }
  return CopyValue(DefaultText(def), buf, size);
}

uint32_t PrivateProfileReadString(const char* section, const char* key, const char* def,
                                  char* buf, uint32_t size, const char* file) {
  // The file is read and parsed again on each call, so changes made outside these functions show
  // at once.
  if (Inject(Op::PrivateProfileReadString)) return 0;
  std::string text;
  std::vector<Line> lines;
  // A file that cannot be read leaves the list empty and the call goes on: name lists come back
  // empty and a key gives its default, with just the last error telling the difference.
  if (file && ReadWhole(ProfileFile(file), &text)) lines = ParseProfile(text);
  else SetLastError(kErrorFileNotFound);
  if (!section) {
    std::vector<std::string> names;
    for (const Line& l : lines)
      if (l.kind == Line::Section) names.push_back(l.name);
    return CopyList(names, buf, size);
  }
  size_t header = FindSection(lines, section);
  if (!key) {
    std::vector<std::string> names;
    if (header != std::string::npos)
      for (size_t i = header + 1; i < SectionEnd(lines, header); ++i)
        if (lines[i].kind == Line::Entry) names.push_back(lines[i].name);
    return CopyList(names, buf, size);
  }
  // The first entry with that key wins. Quotes come off after trimming, so a value written as "a "
  // in quotes keeps its trailing blank.
  if (header != std::string::npos)
    for (size_t i = header + 1; i < SectionEnd(lines, header); ++i)
      if (lines[i].kind == Line::Entry && IEquals(lines[i].name, key))
        return CopyValue(Unquote(lines[i].value), buf, size);
  return CopyValue(DefaultText(def), buf, size);
}

// WritePrivateProfileString: a null key removes the section, a null value the key.
bool PrivateProfileWriteString(const char* section, const char* key, const char* value, const char* file) {
  // Edits the parsed lines and writes the file back whole. Requests to delete something that is
  // not there succeed without writing, so they do not create a file.
  if (Inject(Op::PrivateProfileWriteString)) return false;
  if (!section || !file) return Fail(kErrorInvalidParameter, false);
  std::string path = ProfileFile(file);
  std::string text;
  // The result is not needed: a missing file leaves the text empty, and the first value stored
  // creates the file.
  ReadWhole(path, &text);
  std::vector<Line> lines = ParseProfile(text);
  size_t header = FindSection(lines, section);
  if (!key) {
    if (header == std::string::npos) return true;
    // Takes the header and everything up to the next header, comments and blank lines included.
    lines.erase(lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(SectionEnd(lines, header)));
    return WriteLines(path, lines);
  }
  if (header == std::string::npos) {
    if (!value) return true;  // nothing to delete
    // A new section goes to the end of the file, with its first entry directly below the header.
    lines.push_back({Line::Section, "[" + std::string(section) + "]", section, ""});
    lines.push_back({Line::Entry, std::string(key) + "=" + value, key, value});
    return WriteLines(path, lines);
  }
  size_t end = SectionEnd(lines, header);
  // Starts at the header so that in a section without entries the new one lands right below it.
  size_t last_entry = header;
  for (size_t i = header + 1; i < end; ++i) {
    if (lines[i].kind != Line::Entry) continue;
    if (IEquals(lines[i].name, key)) {
      if (!value) lines.erase(lines.begin() + static_cast<long>(i));
      else lines[i] = {Line::Entry, lines[i].name + "=" + value, lines[i].name, value};
      // Leaves the loop at once: after an erase, i and end no longer fit the list. A replaced
      // entry keeps the spelling of the key found in the file.
      return WriteLines(path, lines);
    }
    last_entry = i;
  }
  if (!value) return true;  // no such key: nothing to delete
  lines.insert(lines.begin() + static_cast<long>(last_entry + 1), {Line::Entry, std::string(key) + "=" + value, key, value});
  return WriteLines(path, lines);
}

bool PrivateProfileDeleteSection(const char* section, const char* file) {
  // Has the same effect as a write with a null key, but counts as its own operation, so tests can
  // fail the two separately.
  if (Inject(Op::PrivateProfileDeleteSection)) return false;
  if (!section || !file) return Fail(kErrorInvalidParameter, false);
  std::string path = ProfileFile(file);
  std::string text;
  if (!ReadWhole(path, &text)) return true;  // nothing there to delete
  std::vector<Line> lines = ParseProfile(text);
  size_t header = FindSection(lines, section);
  if (header == std::string::npos) return true;
  lines.erase(lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(SectionEnd(lines, header)));
  return WriteLines(path, lines);
}

// ---- temporary files and titles --------------------------------------------------------------
uint32_t TempFileName(const char* dir, const char* prefix, char* out) {
  if (Inject(Op::TempFileName)) return 0;
  if (!dir || !out) return Fail(kErrorInvalidParameter, 0u);
  std::string base = dir;
  // GetTempFileName refuses a folder longer than MAX_PATH-14.
  if (base.size() > 260 - 14) return Fail(kErrBufferOverflow, 0u);
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += SeparatorOf(base);
  std::string pre = std::string(prefix ? prefix : "").substr(0, 3);
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    uint32_t unique = St().next_temp_unique;
    // Goes from 0xFFFF back to 1, because a result of 0 means failure.
    St().next_temp_unique = unique >= 0xFFFF ? 1 : unique + 1;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", unique);
    std::string name = base + pre + hex + ".tmp";
    // O_EXCL makes the check for an existing name and the creation one step. The host form is used
    // for opening only; out receives the name with the caller's own separators.
    int fd = ::open(HostPath(name.c_str()).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Fail(errno == ENOENT || errno == ENOTDIR ? kErrDirectory : ErrnoToWin32(errno), 0u);
    ::close(fd);
    std::memcpy(out, name.c_str(), name.size() + 1);
    return unique;
  }
  return Fail(80u, 0u);  // ERROR_FILE_EXISTS: every number taken
}

// GetFileTitle: 0 on success, the size needed when buf is too small,
// negative for a name that has no title.
int FileTitle(const char* path, char* buf, uint16_t size) {
  if (Inject(Op::FileTitle)) return -1;
  if (!path) return Fail(kErrorInvalidParameter, -1);
  std::string p = path;
  // The colon counts as a separator too, so "C:a.txt" gives "a.txt". A path that ends in a
  // separator has an empty title and fails below.
  size_t cut = p.find_last_of("\\/:");
  std::string title = cut == std::string::npos ? p : p.substr(cut + 1);
  if (title.empty() || title.find_first_of("*?\"<>|") != std::string::npos) return Fail(kErrorInvalidParameter, -1);
  // For "a.txt" with size 5 the result is 6, the room needed with terminator, and buf stays
  // untouched.
  if (!buf || title.size() + 1 > size) return static_cast<int>(title.size() + 1);
  std::memcpy(buf, title.c_str(), title.size() + 1);
  return 0;
}

// ---- files and mappings -------------------------------------------------------------------
bool FileTimeAndSize(const char* path, uint64_t* time, uint64_t* size) {
  if (Inject(Op::FileTimeAndSize)) return false;
  if (!path || !*path) return Fail(kErrorInvalidParameter, false);
  struct stat st;
  if (::stat(HostPath(path).c_str(), &st) != 0) return Fail(ErrnoToWin32(errno), false);
  *time = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec);
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

// ---- files and mappings -------------------------------------------------------------------
bool FileDelete(const char* path) {
  if (!path || !*path) return Fail(kErrorInvalidParameter, false);
  std::string host = HostPath(path);
  for (const auto& [h, f] : St().files)  // open without delete sharing
    if (f.handle_open && f.path == host) return Fail(32u, false);
  if (::unlink(host.c_str()) != 0) return Fail(ErrnoToWin32(errno), false);
  return true;
}

Handle FileCreateDeleteOnClose(const char* path) {
  if (Inject(Op::FileCreateDeleteOnClose)) return nullptr;
  if (!path || !*path) return Fail(kErrorInvalidParameter, Handle{nullptr});
  std::string host = HostPath(path);
  for (const auto& [h, f] : St().files)  // opened without sharing
    if (f.handle_open && f.path == host) return Fail(32u, Handle{nullptr});  // ERROR_SHARING_VIOLATION
  int fd = ::open(host.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
  if (fd < 0) return Fail(ErrnoToWin32(errno), Handle{nullptr});
  Handle h = NewHandle(Kind::File);
  // The entry begins with an open handle and no mappings. The file on disk goes when MaybeDropFile
  // finds both gone.
  St().files[Value(h)] = FileObj{host, fd, true, 0};
  ++LiveOf(Resource::File);
  return h;
}

Handle MappingCreate(Handle file, uint32_t size, const char* name, bool* existed) {
  if (Inject(Op::MappingCreate)) return nullptr;
  if (existed) *existed = false;
  std::string n = name ? name : "";
  if (!n.empty() && !ValidObjectName(n)) return Fail(kErrPathNotFound, Handle{nullptr});
  if (!n.empty()) n = ObjectKey(n);
  State& s = St();
  std::shared_ptr<MappingObj> m;
  bool found = false;
  if (!n.empty()) {
    auto it = s.mappings_by_name.find(n);
    if (it != s.mappings_by_name.end()) {
      m = it->second;
      found = true;
    }
  }
  if (s.pretend_mapping_exists) {
    s.pretend_mapping_exists = false;
    found = true;
  }
  if (!m) {
    auto f = s.files.find(Value(file));
    if (f == s.files.end() || !f->second.handle_open) return Fail(kErrInvalidHandle, Handle{nullptr});
    if (size == 0) {  // the file's own size
      struct stat st;
      if (::fstat(f->second.fd, &st) != 0 || st.st_size == 0) return Fail(1006u, Handle{nullptr});  // ERROR_FILE_INVALID
      size = static_cast<uint32_t>(st.st_size);
    }
    m = std::make_shared<MappingObj>();
    m->name = n;
    m->bytes.assign(size, 0);
    m->file = Value(file);
    ++f->second.mapping_refs;
    // The file grows to the mapping's size, as on Windows.
    if (::ftruncate(f->second.fd, size) != 0) { /* the bytes live in memory; the size is cosmetic */ }
    if (!n.empty()) s.mappings_by_name[n] = m;
  }
  Handle h = NewHandle(Kind::Mapping);
  if (!m->first_handle) m->first_handle = Value(h);
  ++m->refs;
  s.mapping_handles[Value(h)] = m;
  ++LiveOf(Resource::Mapping);
  if (existed) *existed = found;
  SetLastError(found ? kErrorAlreadyExists : 0);
  return h;
}

void* MappingView(Handle mapping) {
  if (Inject(Op::MappingView)) return nullptr;
  auto it = St().mapping_handles.find(Value(mapping));
  if (it == St().mapping_handles.end()) return Fail(kErrInvalidHandle, static_cast<void*>(nullptr));
  std::shared_ptr<MappingObj> m = it->second;
  // Every view of a mapping has the same address, so writes through one show in the others. The
  // table is keyed by that address and counts the views. The bytes must not be resized while a
  // view is open, as that could move them.
  void* view = m->bytes.data();
  auto& slot = St().views[view];
  slot.first = m;
  ++slot.second;
  // The view holds its own reference, so the mapping handle may be closed first.
  ++m->refs;
  ++LiveOf(Resource::View);
  return view;
}

// An injected failure is reported after the view is gone, so a caller that
// cannot do anything about it is not charged with a leaked view.
bool MappingUnview(void* view) {
  bool injected = Inject(Op::MappingUnview);
  // Taken right after Inject, while the last error is still the injected one.
  uint32_t error = LastError();
  auto it = St().views.find(view);
  if (it == St().views.end()) return Fail(kErrInvalidAddress, false);
  // This copy keeps the object alive when the table entry is erased on the next line.
  std::shared_ptr<MappingObj> m = it->second.first;
  if (--it->second.second == 0) St().views.erase(it);
  --LiveOf(Resource::View);
  ReleaseMapping(m);
  if (injected) return Fail(error, false);
  return true;
}

bool HandleClose(Handle h) {
  State& s = St();
  uint64_t v = Value(h);
  if (auto f = s.files.find(v); f != s.files.end() && f->second.handle_open) {
    if (f->second.fd >= 0) ::close(f->second.fd);
    f->second.fd = -1;
    f->second.handle_open = false;
    --LiveOf(Resource::File);
    MaybeDropFile(v);
    return true;
  }
  if (auto m = s.mapping_handles.find(v); m != s.mapping_handles.end()) {
    std::shared_ptr<MappingObj> obj = m->second;
    s.mapping_handles.erase(m);
    --LiveOf(Resource::Mapping);
    ReleaseMapping(obj);
    return true;
  }
  if (auto x = s.mutex_handles.find(v); x != s.mutex_handles.end()) {
    std::shared_ptr<MutexObj> obj = x->second;
    s.mutex_handles.erase(x);
    --LiveOf(Resource::Mutex);
    // A close never releases: the owner keeps the mutex while any handle
    // keeps the object. With the last handle the object goes, owned or not.
    if (--obj->handles == 0 && !obj->name.empty()) s.mutexes_by_name.erase(obj->name);
    return true;
  }
  if (auto e = s.event_handles.find(v); e != s.event_handles.end()) {
    std::shared_ptr<EventObj> obj = e->second;
    s.event_handles.erase(e);
    --LiveOf(Resource::Event);
    if (--obj->handles == 0 && !obj->name.empty()) s.events_by_name.erase(obj->name);
    return true;
  }
  return Fail(kErrInvalidHandle, false);
}

// ---- mutexes ------------------------------------------------------------------------------
Handle MutexCreate(const char* name, Reach reach) {
  if (Inject(Op::MutexCreate)) return nullptr;
  std::string n = name ? name : "";
  if (n.empty()) return Fail(kErrorInvalidParameter, Handle{nullptr});
  if (!ValidObjectName(n)) return Fail(kErrPathNotFound, Handle{nullptr});
  n = ObjectKey(n);
  State& s = St();
  std::shared_ptr<MutexObj> m;
  auto it = s.mutexes_by_name.find(n);
  const bool found = it != s.mutexes_by_name.end();
  if (found) {
    m = it->second;
    if (!MayOpen(m->maker, reach)) return Fail(kErrorAccessDenied, Handle{nullptr});
  } else {
    m = std::make_shared<MutexObj>();
    m->name = n;
    m->maker = {s.user, reach};
    s.mutexes_by_name[n] = m;
  }
  Handle h = NewHandle(Kind::Mutex);
  ++m->handles;
  s.mutex_handles[Value(h)] = m;
  ++LiveOf(Resource::Mutex);
  SetLastError(found ? kErrorAlreadyExists : 0);
  return h;
}

bool MutexAcquire(Handle mutex, uint32_t timeout_ms, bool* abandoned_out, void (*before_wait)()) {
  if (Inject(Op::MutexAcquire)) return false;
  State& s = St();
  auto it = s.mutex_handles.find(Value(mutex));
  if (it == s.mutex_handles.end()) return Fail(kErrInvalidHandle, false);
  MutexObj& m = *it->second;
  // The sim never really waits: a holder that is stopped, or another
  // simulated thread, times the wait out at once, and a wait without a
  // time-out would be a hang.
  const auto foreign = s.foreign_holders.find(m.name);
  const bool stopped_holder = foreign != s.foreign_holders.end() && foreign->second;
  if (stopped_holder || (m.owner != 0 && m.owner != s.thread)) {
    if (timeout_ms == kInfiniteWait) {
      std::fprintf(stderr, "sim: endless wait for mutex %s, which another thread holds\n", m.name.c_str());
      std::abort();
    }
    if (before_wait && timeout_ms != 0) before_wait();
    return Fail(kErrorWaitTimeout, false);
  }
  bool abandoned = std::exchange(m.abandoned, false);
  if (foreign != s.foreign_holders.end()) {  // that holder ended: abandoned, and now ours
    s.foreign_holders.erase(foreign);
    abandoned = true;
  }
  m.owner = s.thread;
  ++m.recursion;
  if (abandoned_out) *abandoned_out = abandoned;
  return true;
}

bool MutexRelease(Handle mutex) {
  auto it = St().mutex_handles.find(Value(mutex));
  if (it == St().mutex_handles.end()) return Fail(kErrInvalidHandle, false);
  MutexObj& m = *it->second;
  if (m.owner != St().thread) return Fail(kErrNotOwner, false);
  if (--m.recursion == 0) m.owner = 0;
  return true;
}

// ---- events ------------------------------------------------------------------------------
namespace {

Handle NewEventHandle(const std::shared_ptr<EventObj>& e) {
  Handle h = NewHandle(Kind::Event);
  // Paired with the decrement in HandleClose; the name stays in use as long as this count is above
  // 0.
  ++e->handles;
  St().event_handles[Value(h)] = e;
  ++LiveOf(Resource::Event);
  return h;
}

}  // namespace

Handle EventCreate(const char* name, Reach reach) {
  if (Inject(Op::EventCreate)) return nullptr;
  std::string n = name ? name : "";
  if (n.empty()) return Fail(kErrorInvalidParameter, Handle{nullptr});
  if (!ValidObjectName(n)) return Fail(kErrPathNotFound, Handle{nullptr});
  n = ObjectKey(n);
  State& s = St();
  auto it = s.events_by_name.find(n);
  const bool found = it != s.events_by_name.end();
  if (found && !MayOpen(it->second->maker, reach)) return Fail(kErrorAccessDenied, Handle{nullptr});
  std::shared_ptr<EventObj> e = found ? it->second : std::make_shared<EventObj>();
  if (!found) {
    e->name = n;
    e->maker = {s.user, reach};
    s.events_by_name[n] = e;
  }
  Handle h = NewEventHandle(e);
  SetLastError(found ? kErrorAlreadyExists : 0);
  return h;
}

Handle EventOpen(const char* name) {
  if (Inject(Op::EventOpen)) return nullptr;
  std::string n = name ? name : "";
  if (n.empty()) return Fail(kErrorInvalidParameter, Handle{nullptr});
  if (!ValidObjectName(n)) return Fail(kErrPathNotFound, Handle{nullptr});
  auto it = St().events_by_name.find(ObjectKey(n));
  if (it == St().events_by_name.end()) return Fail(kErrorFileNotFound, Handle{nullptr});
  if (!MayOpen(it->second->maker, Reach::Machine)) return Fail(kErrorAccessDenied, Handle{nullptr});
  return NewEventHandle(it->second);
}

bool UserSid(char* buf, uint32_t size) {
  const std::string& user = St().user;
  if (user.size() >= size) return false;
  std::memcpy(buf, user.c_str(), user.size() + 1);
  return true;
}

}  // namespace tev::os
