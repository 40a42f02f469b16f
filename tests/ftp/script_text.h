// Script texts for the scripted device (tests/ftp/scripted_server.py), in
// its escaped form; shared by the host tests and the Wine tests.
#pragma once

#include <string>
#include <vector>

namespace ftptest {

// A multi-line reply: "ddd-" lines, then "ddd " with the last, each line a
// piece of its own.
inline std::string MultiLine(const std::string& code, const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "{pause}";
    text += code + (i + 1 < lines.size() ? "-" : " ") + lines[i] + "\\r\\n";
  }
  return text;
}

// Script lines that make the greeting and the answer to each of the six
// commands a reply of two lines.
inline std::vector<std::string> EveryReplyMultiLine() {
  const char* const replies[][2] = {{"greeting", "220"}, {"reply USER", "331"}, {"reply PASS", "230"},
                                    {"reply CWD", "250"}, {"reply TYPE", "200"}, {"reply PORT", "200"},
                                    {"reply RETR", "150"}};
  std::vector<std::string> lines;
  for (const auto& r : replies) lines.push_back(std::string(r[0]) + " " + MultiLine(r[1], {"a", "b"}));
  return lines;
}

// A multi-line reply of `lines` lines of 100 bytes, in pieces of ten lines.
inline std::string LongReply(const std::string& code, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i && i % 10 == 0) text += "{pause}";
    text += code + (i + 1 < lines ? "-" : " ") + std::string(94, 'w') + "\\r\\n";
  }
  return text;
}

// An inner line longer than the reply buffer whose part beyond the buffer
// begins like the closing line, then the rest of a long reply.
inline std::string LongInnerLine(const std::string& code) {
  return code + "-" + std::string(2044, 'd') + code + " not the end\\r\\n{pause}" + LongReply(code, 70);
}

// The file in pieces of one byte.
inline std::string Dribble(int bytes) {
  std::string text = "chunks ";
  for (int i = 0; i < bytes; ++i) text += "1,";
  return text;
}

}  // namespace ftptest
