// Runs `dialstr --batch` once over 20 000 generated lines and compares every
// answer with the one its input must give. Usage: dialstr_batch_check TOOL DIR

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes 20 000 input lines that repeat a small table of cases, has a shell run the tool on them,
// and reads the answers and the recorded exit status back from files in DIR. A Case pairs an input
// with the exact bytes of its answer, put together with Join, Digits and NoParts. main picks the
// case by line number both when it writes and when it compares, so the two walks stay in step only
// while the tool gives one answer per line, in order.
std::string Join(std::initializer_list<std::string> fields) {
  std::string out;
  bool first = true;
  for (const std::string& f : fields) {
    // A flag rather than a test for an empty result, because a leading empty field must still be
    // followed by a tab: the fields "" and "a" give a tab and then a.
    if (!first) out += '\t';
    out += f;
    first = false;
  }
  return out;
}

// The digits run 1 to 9, then 0, and start again, so a text cut at the wrong place shows:
// Digits(12) is 123456789012.
std::string Digits(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + (i + 1) % 10);
  return s;
}

// An answer whose parts (TEL to GC2) are all empty.
std::string NoParts(std::initializer_list<std::string> head) {
  // A head of five fields has 4 tabs; 13 more make 17, so the answer has 18 fields, the last 13 of
  // them empty.
  std::string out = Join(head);
  for (int i = 0; i < 13; ++i) out += '\t';
  return out;
}

struct Case {
  const char* what;
  std::string input;
  std::string answer;
};

// The first entry has to stay well-formed and non-empty, as main also uses it for the last line.
// At least one entry must be malformed, as main expects exit status 1.
std::vector<Case> Cases() {
  const std::string d129 = Digits(129), d349 = Digits(349);
  return {
      {"check", Join({"2", "0", "254", "0", "555S12"}),
       NoParts({"0x00000000", "0", "555S12", "0x00030FFF", "0x00000006"})},
      {"parse fills the parts, keeps INITLEN", Join({"0", "0", "254", "7", "03P1S2I3W4"}),
       Join({"0x00000000", "7", "03P1S2I3W4", "0x00030FFF", "0x00000000", "03", "P", "1", "W", "4", "S", "2", "I", "3",
             "", "", "", ""})},
      {"build", Join({"1", "0", "254", "0", "", "555", "S", "12", "I", "3"}),
       Join({"0x00000000", "8", "555S12I3", "0x00030FFF", "0x00000004", "555", "S", "12", "I", "3", "", "", "", "",
             "", "", "", ""})},
      {"fault position", Join({"2", "0", "254", "0", "555S"}),
       NoParts({"0x00001800", "3", "555S", "0x00031FFF", "0x00000000"})},
      {"mode 4", Join({"4", "0", "254", "5", "555"}), NoParts({"0x00008000", "5", "555", "0x00000000", "0x00000000"})},
      {"code without letter", Join({"1", "10", "254", "0", "", "555", "", "", "", "", "", "", "", "", "", "12"}),
       Join({"0x00008000", "254", "555", "0x00031FFF", "0x00000035", "555", "", "", "", "", "", "", "", "", "", "12",
             "", ""})},
      {"TEL fills its field", Join({"3", "0", "254", "0", "", d129 + "99999"}),
       Join({"0x00000000", "129", d129, "0x00031FFF", "0x00000005", d129, "", "", "", "", "", "", "", "", "", "", "",
             ""})},
      {"DIALNUMBER cut at 349", Join({"2", "0", "400", "0", d349 + "12345"}),
       NoParts({"0x00000000", "0", d349, "0x00031FFF", "0x00000005"})},
      {"bytes pass through", Join({"0", "13", "254", "0", "sip:\xE9@x"}),
       Join({"0x00000800", "4", "sip:\xE9@x", "0x00031FFF", "0x00000000", "sip:", "", "", "", "", "", "", "", "", "",
             "", "", ""})},
      {"carriage return is a byte like any other", Join({"2", "0", "254", "0", "555\r"}),
       NoParts({"0x00000800", "3", "555\r", "0x00031FFF", "0x00000000"})},
      {"too few fields", Join({"2", "0", "254"}), "ERROR\tfewer than 4 fields (MODE LINE MAX INITLEN)"},
      {"too many fields", Join({"2", "0", "254", "0", "5", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}),
       "ERROR\tmore than 18 fields"},
      {"bad number", Join({"2", "0", "25x", "0", "555"}), "ERROR\tMAX is not a decimal number up to 65535"},
      {"number out of range", Join({"65536", "0", "254", "0", "555"}), "ERROR\tMODE is not a decimal number up to 65535"},
      {"two-letter slot", Join({"1", "0", "254", "0", "", "555", "SS", "1"}), "ERROR\tM1 holds more than one character"},
      {"empty line", "", "ERROR\tfewer than 4 fields (MODE LINE MAX INITLEN)"},
  };
}

// A file that cannot be opened gives an empty string, which main then reports as a wrong exit
// status or a wrong answer count.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dialstr_batch_check TOOL DIR\n";
    return 2;
  }
  const std::string tool = argv[1], dir = argv[2];
  const std::string in_path = dir + "/batch_in.txt", out_path = dir + "/batch_out.txt", rc_path = dir + "/batch_rc.txt";
  // With the 16 cases, index 19999 would fall on 19999 % 16 = 15, the empty line; case_of puts
  // case 0 there instead.
  constexpr size_t kLines = 20000;
  const std::vector<Case> cases = Cases();
  // Lines cycle through the cases; the last line, left without a line end,
  // is a check (an empty last line would be no line at all).
  auto case_of = [&](size_t i) -> const Case& { return cases[i + 1 == kLines ? 0 : i % cases.size()]; };

  {
    // The inner block closes and flushes this stream before the tool opens the file.
    std::ofstream in(in_path, std::ios::binary);
    for (size_t i = 0; i < kLines; ++i) {
      in << case_of(i).input;
      if (i + 1 < kLines) in << '\n';  // the last line has no line end
    }
  }
  // The variable is removed so that the caller's setting does not reach the tool. The shell's own
  // status is that of the final echo, which is why the tool's status goes through a file.
  const std::string command = "env -u LIBFAX_SETDIALSTR '" + tool + "' --batch < '" + in_path + "' > '" + out_path +
                              "'; echo $? > '" + rc_path + "'";
  if (std::system(command.c_str()) != 0) {
    std::cerr << "could not run " << command << "\n";
    return 1;
  }

  int failures = 0;
  const std::string rc = ReadFile(rc_path);
  if (rc != "1\n") {
    std::cerr << "exit status " << rc << " (expected 1: some lines are malformed)\n";
    ++failures;
  }
  const std::string out = ReadFile(out_path);
  size_t line = 0, start = 0;
  for (; start < out.size(); ++line) {
    const size_t end = out.find('\n', start);
    if (end == std::string::npos) {
      std::cerr << "answer " << line << " has no line end\n";
      ++failures;
      break;
    }
    const Case& c = case_of(line);
    const std::string answer = out.substr(start, end - start);
    // Answers past the last input line are counted but not compared. After 20 failures these
    // messages stop, but the walk goes on so that the count is right.
    if (line < kLines && answer != c.answer && failures < 20) {
      std::cerr << "line " << line << " (" << c.what << "):\n  got      " << answer << "\n  expected " << c.answer
                << "\n";
      ++failures;
    }
    start = end + 1;
  }
  if (line != kLines) {
    std::cerr << line << " answers for " << kLines << " lines\n";
    ++failures;
  }
  if (failures == 0) std::cout << "dialstr --batch answered " << kLines << " lines correctly\n";
  return failures == 0 ? 0 : 1;
}
