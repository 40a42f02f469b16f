/*
 * Argument checks and whole-file reads built only on Carried and OpenArgument, which each platform
 * defines.
 */
#include "args.h"

namespace tevtools {

bool Arguments::AnyUncarried(int first, std::string* why) const {
  for (int i = first; i < argc(); ++i)
    if (!Carried(texts_[static_cast<size_t>(i)], why)) return true;
  return false;
}

bool ReadArgumentFile(const Arguments& args, const std::string& arg, std::string* bytes) {
  std::FILE* f = args.OpenArgument(arg);
  if (!f) return false;
  bytes->clear();
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes->append(buffer, n);
  // fread gives 0 at an error too; on false, bytes may hold a partial read.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace tevtools
