// The names that the clients (tevfax, the automation objects) give to a
// job's destination line types, and where each sits in TevGetLineType's set.
// Header-only, no link.
#pragma once

#include <cstdint>

namespace tev::client {

struct LineTypeName {
  int32_t type;
  const char* name;
};
inline constexpr LineTypeName kLineTypeNames[] = {
    {1, "g3"},        {2, "g4"},         {4, "g3-2"},       {5, "g3-3"},       {6, "ext-auto"},
    {7, "g3-auto"},   {8, "ig3"},        {9, "ext"},        {10, "mail"},      {11, "sip"},
    {12, "h323"},     {13, "machine13"}, {14, "machine14"}, {15, "machine15"}, {16, "mail16"},
};

// The bit of a line type in TevGetLineType's set: type 3 does not exist, so
// the types above it move down one place. 0 for a type that has no bit.
constexpr uint32_t LineTypeBit(int32_t type) {
  if (type < 1 || type > 16 || type == 3) return 0;
  return type < 3 ? 1u << (type - 1) : 1u << (type - 2);
}

}  // namespace tev::client
