// Making an empty file of our own in the user's temporary folder.
#pragma once

#include "platform/os.h"

namespace tev::base {

// An empty file <temp>\<prefix><hex>.tmp; its path goes to path. False, with
// nothing made, when the folder cannot be had or its path would not fit.
inline bool MakeTempFile(const char* prefix, char (&path)[os::kPathRoom]) {
  char dir[os::kPathRoom] = {};
  const uint32_t chars = os::TempPath(dir, os::kPathRoom);
  if (chars == 0 || chars >= os::kPathRoom) return false;
  return os::TempFileName(dir, prefix, path) != 0;
}

}  // namespace tev::base
