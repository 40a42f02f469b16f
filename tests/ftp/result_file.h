// A result file of known bytes and the SendResult it must give; shared by
// the host tests and the Wine tests (plain C++, no test framework).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tevapi.h"

namespace ftptest {

// 48 bytes: every mapped field set, the unmapped ones and bytes 40 on filled
// with values that must not show. Word20 and Char29 have their high bit set
// so that sign extension would show.
inline std::vector<uint8_t> KnownResultFile() {
  std::vector<uint8_t> f(48, 0xEE);
  f[14] = 0x12, f[15] = 0x34;
  f[20] = 0xAB, f[21] = 0xCD;
  f[22] = 0x00, f[23] = 0x07;
  f[28] = 'O';
  f[29] = 0xE9;
  std::memcpy(f.data() + 32, "20241231", 8);  // no zero byte among them
  std::memcpy(f.data() + 40, "OVERFLOW", 8);
  return f;
}

inline SendResult Record(uint32_t w14, uint32_t w20, uint32_t w22, char c28, char c29, const char* text) {
  SendResult r;
  std::memset(&r, 0, sizeof r);
  r.Word14 = w14;
  r.Word20 = w20;
  r.Word22 = w22;
  r.Char28[0] = c28;
  r.Char29[0] = c29;
  std::memcpy(r.Text32, text, std::min<size_t>(std::strlen(text), 8));
  return r;
}

inline SendResult KnownSendResult() { return Record(0x1234, 0xABCD, 7, 'O', static_cast<char>(0xE9), "20241231"); }

// Bytes as lower-case hex text, the form of the scripted device's "file" line.
inline std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char b[3];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

// Every field, with the bytes of the character fields, for messages and comparisons.
inline std::string Describe(const SendResult& r) {
  std::string s;
  char b[128];
  std::snprintf(b, sizeof b, "Word14=%#x Word20=%#x Word22=%#x Status=%d", static_cast<unsigned>(r.Word14),
                static_cast<unsigned>(r.Word20), static_cast<unsigned>(r.Word22), static_cast<int>(r.Status));
  s += b;
  auto bytes = [&](const char* name, const char* p, size_t n) {
    s += std::string(" ") + name + "=";
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(p[i]));
      s += b;
    }
  };
  bytes("Char28", r.Char28, sizeof r.Char28);
  bytes("Char29", r.Char29, sizeof r.Char29);
  bytes("Text32", r.Text32, sizeof r.Text32);
  return s;
}

}  // namespace ftptest
