// The wide command line of Windows, carried to ANSI by the clients' rule.
#include "args.h"

#include "client/win.h"
#include <shellapi.h>

#include <cstdlib>

#include "client/ansi_text.h"

namespace tevtools {
namespace {

// The mark of an argument that could not be carried: a byte no argument
// that reached the tool whole can hold, then its index.
constexpr char kMark = '\x01';

size_t MarkedIndex(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != kMark) return 0;
  return static_cast<size_t>(std::strtoul(arg.c_str() + 1, nullptr, 10));
}

}  // namespace

Arguments::Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) {  // without the wide line, the C run-time's own
    for (int i = 0; i < argc; ++i) {
      texts_.emplace_back(argv[i]);
      refusals_.emplace_back();
      wide_.emplace_back();
    }
  } else {
    for (int i = 0; i < count; ++i) {
      const std::wstring w = wide[i];
      const tev::client::AnsiText a = tev::client::ToAnsi(w);
      wide_.push_back(w);
      if (a.ok() && (a.text.empty() || a.text[0] != kMark)) {
        texts_.push_back(a.text);
        refusals_.emplace_back();
      } else if (a.ok()) {
        texts_.push_back(std::string(1, kMark) + std::to_string(i));
        refusals_.push_back("\"" + tev::client::Shown(w) + "\" begins with a control character (U+0001)");
      } else {
        texts_.push_back(std::string(1, kMark) + std::to_string(i));
        refusals_.push_back("\"" + tev::client::Shown(w) + "\" " + tev::client::RefusalWords(a));
      }
    }
    LocalFree(wide);
  }
  for (std::string& t : texts_) pointers_.push_back(t.data());
  pointers_.push_back(nullptr);
}

bool Arguments::Carried(const std::string& arg, std::string* why) const {
  const size_t i = MarkedIndex(arg);
  if (i == 0 || i >= refusals_.size() || refusals_[i].empty()) return true;
  if (why) *why = refusals_[i];
  return false;
}

std::wstring Arguments::Wide(const std::string& arg) const {
  const size_t i = MarkedIndex(arg);
  if (i != 0 && i < wide_.size() && !wide_[i].empty()) return wide_[i];
  // A carried name goes back to UTF-16 exactly as it came.
  const int n = MultiByteToWideChar(CP_ACP, 0, arg.c_str(), static_cast<int>(arg.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, arg.c_str(), static_cast<int>(arg.size()), w.data(), n);
  return w;
}

std::string Arguments::Display(const std::string& arg) const {
  const size_t i = MarkedIndex(arg);
  return i != 0 && i < wide_.size() && !refusals_[i].empty() ? tev::client::Shown(wide_[i]) : arg;
}

std::FILE* Arguments::OpenArgument(const std::string& arg) const { return _wfopen(Wide(arg).c_str(), L"rb"); }

}  // namespace tevtools
