// The texts a legacy context takes in: its task name and its destination list.
#include <cstring>

#include "base/context.h"
#include "legacy/legacy.h"
#include "platform/os.h"

namespace tev::legacy {
namespace {

// Every character but the blank that a destination may hold. All of them are
// 7-bit ASCII, so judging bytes refuses every character of another script
// (a lead byte is never ASCII) instead of letting a few of them through.
bool IsDestinationChar(char c) {
  return (c >= '0' && c <= '9') || (c != '\0' && std::strchr("-/#*?", c) != nullptr);
}

}  // namespace

bool ReadLegacyTaskName(char* buf, size_t size) {
  if (!buf || size == 0) return false;
  std::memset(buf, 0, size);
  const char* line = os::CommandLine();
  if (!line) return true;
  size_t n = 0;
  while (line[n] != '\0' && line[n] != ' ') ++n;
  if (n > size - 1) return false;
  std::memcpy(buf, line, n);
  return true;
}

bool CheckSendList(const char* list, uint32_t* found) {
  *found = 0;
  if (!list || ::strnlen(list, base::kSendListMax) >= base::kSendListMax) return false;

  uint32_t count = 0;
  size_t length = 0;  // characters of the current destination; 0 between destinations
  for (const char* p = list; *p; ++p) {
    if (*p == ' ') {
      length = 0;
      continue;
    }
    if (!IsDestinationChar(*p)) return false;
    if (length == 0 && ++count > kMaxDestinations) return false;
    if (++length > kMaxDestinationChars) return false;
  }
  *found = count;
  return true;
}

}  // namespace tev::legacy
