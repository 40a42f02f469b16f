// The dialstr tool as a person and a script meet it: its help, its one-line
// errors, the line types it takes, the list mode on an address book, and
// the batch mode as a co-process that waits for each answer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// The status stays -1 when the tool could not be started or was ended by a signal, a value that no
// exit status takes.
struct Ran {
  int status = -1;
  std::string out, err;
};

std::string TempPath(const char* what) {
  // A TMPDIR that is set but empty counts as not set; otherwise the files would land in the root
  // directory.
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/dialstr_" + what + "_XXXXXX";
  // mkstemp writes the chosen name over the XXXXXX and creates the file, so it needs a writable
  // buffer. The file stays after the descriptor is closed, and RunTool relies on that: it opens
  // the outputs without O_CREAT.
  const int fd = mkstemp(path.data());
  if (fd >= 0) ::close(fd);
  return path;
}

// Read in binary, so that the comparisons see the bytes as written. A file that cannot be opened
// gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Copies the environment without LIBFAX_SETDIALSTR, so that a value set by the person running the
// tests cannot mix print-outs into the expected answers. The result holds bare pointers into
// `environ` and to `extra`, which must stay valid until the tool is spawned.
std::vector<char*> Environment(const char* extra) {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    // 18 is the length of the name with its "=", so a variable whose name merely begins the same
    // way is kept.
    if (std::strncmp(*e, "LIBFAX_SETDIALSTR=", 18) != 0) env.push_back(*e);
  }
  if (extra) env.push_back(const_cast<char*>(extra));
  env.push_back(nullptr);
  return env;
}

// Runs the tool with `args`, `input` as its standard input, to its end.
Ran RunTool(std::vector<std::string> args, const std::string& input = "", const char* extra_env = nullptr) {
  // Files rather than pipes: neither side can block on a full pipe, however long the input and the
  // answers are, and the tool can be waited for before anything is read.
  const std::string in = TempPath("in"), out = TempPath("out"), err = TempPath("err");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the tool opens it.
  std::ofstream(in, std::ios::binary) << input;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_TRUNC, 0);
  // The tool's path becomes argv[0]. It has to be inserted before the pointers are collected
  // below, because inserting moves the strings.
  args.insert(args.begin(), DIALSTR_TOOL);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> env = Environment(extra_env);
  Ran ran;
  pid_t pid;
  if (posix_spawn(&pid, DIALSTR_TOOL, &files, nullptr, argv.data(), env.data()) == 0) {
    int status = 0;
    // After a crash WIFEXITED is false and the status stays -1, so a test that expects 0, 1 or 2
    // fails.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&files);
  // Read only after waitpid, when the tool can write no more.
  ran.out = ReadAll(out);
  ran.err = ReadAll(err);
  for (const std::string& p : {in, out, err}) ::unlink(p.c_str());
  return ran;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DialstrHelp, HelpAndVersionAnswerOnStandardOutputWithSuccess) {
  // The first list names its type because the type of the others cannot be deduced from their
  // braces. The last two calls put the help option after a command, and in one case after an
  // option with its value.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"help"}, {"-h"}, {"check", "--help"}, {"build", "--tel", "1", "-h"}}) {
    const Ran r = RunTool(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_TRUE(Contains(r.out, "usage:") && Contains(r.out, "examples:")) << r.out;
    EXPECT_EQ(r.err, "");
  }
  const Ran v = RunTool({"--version"});
  EXPECT_EQ(v.status, 0);
  // Compared as a whole, so an extra line beside the version would fail.
  EXPECT_EQ(v.out, "dialstr " TEV_VERSION_STRING "\n");
}

// Several cases sit just beyond a limit: 17 after the job line types 1-16, 0 before them, 65536
// after the largest --max, and 350 characters where 349 fit. Line type 10 is a known number, but
// mail takes no dial string.
TEST(DialstrErrors, AUsageErrorIsOneLineNamingWhatWasWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* names;  // a part of the one line
  } cases[] = {
      {{}, "no command"},
      {{"chek", "555"}, "unknown command \"chek\""},
      {{"check", "--line", "17", "555"}, "--line takes a line type name"},
      {{"check", "--line", "10", "555"}, "mail (line type 10) takes an address, not a dial string"},
      {{"check", "--line", "g5", "555"}, "not \"g5\""},
      {{"check", "--line"}, "--line needs a value"},
      {{"check", "--dest", "0", "0301"}, "--dest takes a line type name"},
      {{"check", "--max", "65536", "555"}, "--max takes 0-65535"},
      {{"check", "555", "666"}, "one dial string at a time"},
      {{"check"}, "check needs a dial string"},
      {{"build", "555"}, "build takes its parts as options"},
      {{"build", "--m1", "SP"}, "--m1 takes one letter or none"},
      {{"parse", "--list", "book.txt"}, "unknown option --list for parse"},
      {{"--batch", "extra"}, "--batch takes no further arguments"},
      {{"check", std::string(350, '1')}, "at most 349 characters"},
  };
  for (const Case& c : cases) {
    const Ran r = RunTool(c.args);
    // A call without arguments has no first argument to name in a failure message.
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(r.err.rfind("dialstr: ", 0), 0u) << r.err;
    // Exactly one line end: the message must not be followed by the usage text.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(Contains(r.err, c.names)) << r.err;
  }
}

// The number given and the number shown belong to different counts: 2 as a job's line type is g4,
// whose library value is 12, and 12 as a job's line type is h323, whose library value is 14.
TEST(DialstrLineTypes, TakenByNumberAndByEveryNameTheOutputUses) {
  struct Case {
    const char* given;
    const char* shown;
  } cases[] = {
      // A number is a job's line type, as in tevfax and the automation objects.
      {"1", "line type    g3 (LIBFAX_LINE_G3 = 0)"},
      {"12", "line type    h323 (LIBFAX_LINE_H323 = 14)"},
      {"2", "line type    g4 (LIBFAX_LINE_G4 = 12)"},
      {"ext", "line type    ext (LIBFAX_LINE_EXT = 1)"},
      {"g3_ext", "line type    ext (LIBFAX_LINE_EXT = 1)"},
      {"g3_emp", "line type    g3_auto (LIBFAX_LINE_G3_AUTO = 8)"},
      {"G3-EMP-EXT", "line type    ext_auto (LIBFAX_LINE_EXT_AUTO = 9)"},
      {"g3-2", "line type    g3_2 (LIBFAX_LINE_G3_2 = 4)"},
      {"TEV_LINE_IPFAX_SIP", "line type    sip (LIBFAX_LINE_SIP = 13)"},
      {"LIBFAX_LINE_SIP", "line type    sip (LIBFAX_LINE_SIP = 13)"},
      {"libfax_line_ig3_ext", "line type    ig3_ext (LIBFAX_LINE_IG3_EXT = 11)"},
  };
  for (const Case& c : cases) {
    const Ran r = RunTool({"check", "--line", c.given, "0301234567"});
    EXPECT_EQ(r.status, 0) << c.given << ": " << r.err;
    EXPECT_TRUE(Contains(r.out, c.shown)) << c.given << ":\n" << r.out;
  }

  // Every name the enable line lists goes back in as a line type.
  const Ran all = RunTool({"check", "0301234567"});
  const size_t at = all.out.find("enable line  ");
  ASSERT_NE(at, std::string::npos) << all.out;
  // 13 is the length of "enable line  ". The part cut out runs from behind that label to the line
  // end, so its length is the end less `at` less 13.
  std::istringstream names(all.out.substr(at + 13, all.out.find('\n', at) - at - 13));
  std::string name;
  names >> name;  // the value in hex
  std::set<std::string> seen;
  while (names >> name) {
    seen.insert(name);
    const Ran r = RunTool({"check", "--line", name, "0301234567"});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
  }
  // 15 is the number of rows in the tool's table of line names. Collecting them in a set means
  // that a name printed twice cannot stand in for a missing one.
  EXPECT_EQ(seen.size(), 15u) << all.out;
}

TEST(DialstrCheck, AFaultIsNamedExplainedAndMarkedUnderTheText) {
  // The fault is at position 3 counted from 0. Behind the 13 characters of the label that makes 16
  // blanks before the caret, and the text calls it character 4.
  const Ran r = RunTool({"check", "--line", "g3", "555S"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.out, "dial string  555S\n"
                              "                ^ fault at character 4 ('S')\n"
                              "result       0x00001800\n"))
      << r.out;
  // The blanks are part of the check: the name is padded to 28 columns, and one more blank
  // separates the explanation.
  EXPECT_TRUE(Contains(r.out, "  FAX_EXTCODE_NONE             a code letter with no code after it\n")) << r.out;

  const Ran clean = RunTool({"check", "0301234567S12"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_TRUE(Contains(clean.out, "result       0x00000000 FAX_CODE_OK")) << clean.out;
  EXPECT_FALSE(Contains(clean.out, "^")) << clean.out;
}

// Without dialling settings a national form dials its digits, and a number
// after + cannot be placed: the tool says so and where.
TEST(DialstrCheck, AWrittenNumberIsShownWithItsDialStringOrWhyItHasNone) {
  const Ran national = RunTool({"check", "030/123 45 67"});
  EXPECT_EQ(national.status, 0);
  // Fixes the order at the head of the output: the text as written, the note on the conversion,
  // then the dial string made from it.
  EXPECT_EQ(national.out.rfind("written      030/123 45 67\n"
                               "converted    by the dialling settings (tevfax dialing)\n"
                               "dial string  0301234567\n",
                               0),
            0u)
      << national.out;

  const Ran abroad = RunTool({"check", "+49 30 1234567"});
  EXPECT_EQ(abroad.status, 1);
  EXPECT_TRUE(Contains(abroad.out, "cannot be dialled as written: a number after a + needs the dialling settings'"))
      << abroad.out;
  const Ran stray = RunTool({"check", "+49 3X"});
  // X is the sixth character, so the caret follows 12 + 6 = 18 blanks. The whole output is
  // compared, which also shows that nothing is printed after a refusal: no result and no enable
  // lines.
  EXPECT_EQ(stray.out, "written      +49 3X\n" + std::string(18, ' ') + "^ at character 6\n"
                       "cannot be dialled as written: a character that a written number does not take (digits, "
                       "blanks, ( ) / - . and one + first)\n");
}

// The mixed address book of testdata/: good numbers, faults, a Windows line
// end, empty lines, a number too long for any dial string.
constexpr char kBookVerdicts[] =
    "1: 0301234567: OK\n"
    "2: 555S: fault at character 4: FAX_INVALID_DATA (a character that does not belong where it stands); "
    "FAX_EXTCODE_NONE (a code letter with no code after it)\n"
    "4: 0301234567x: fault at character 11: FAX_INVALID_DATA (a character that does not belong where it stands)\n"
    "5: sip:fax@example.com: fault at character 1: FAX_INVALID_DATA (a character that does not belong where it stands)\n"
    "6: 0301234567S12I34: OK\n"
    "7: 0301234/12 (dialled 030123412): OK\n";

TEST(DialstrList, AnswersEachLineOfAnAddressBook) {
  const Ran r = RunTool({"check", "--line", "g3", "--list", TESTDATA "/address_book.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind(kBookVerdicts, 0), 0u) << r.out;
  // The same 350 digits that are a usage error as a single argument are an ordinary fault here, so
  // that one bad entry does not end the run.
  EXPECT_TRUE(Contains(r.out, "\n8: " + std::string(350, '1') + ": fault at character 350: FAX_LENGTH_TOO_LONG")) << r.out;
  // Three blanks are a text, not an empty line, and so get a verdict.
  EXPECT_TRUE(Contains(r.out, "\n9:    : fault at character 1: FAX_INVALID_DATA")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\n10: 0301234S1I2I3: fault at character 12: FAX_INVALID_COBINATION")) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 9) << r.out;  // the empty line is skipped
  EXPECT_EQ(r.err, "");

  // The same book on standard input gives the same answers.
  const Ran piped = RunTool({"check", "--line", "g3", "-"}, ReadAll(TESTDATA "/address_book.txt"));
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, r.out);

  const Ran good = RunTool({"check", "--line", "sip", "-"}, "sip:fax@example.com\nfax@192.0.2.10^S12\n");
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out, "1: sip:fax@example.com: OK\n2: fax@192.0.2.10^S12: OK\n");

  const Ran missing = RunTool({"check", "--list", TESTDATA "/no_such_book.txt"});
  // An unreadable file must be distinguishable from a book with faults, which gives 1.
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Contains(missing.err, "cannot read")) << missing.err;
}

TEST(DialstrBatch, ALineLongerThanTheReadBufferIsOneLine) {
  const std::string longest(300000, '7');
  // The fields are mode, line type, longest length, initial length and dial string. With 400 as
  // the longest length, the 349 characters that remain after the cut raise no length fault. The
  // second line shows that reading goes on at the right place after the long one.
  const Ran r = RunTool({"--batch"}, "2\t0\t400\t0\t" + longest + "\n2\t0\t254\t0\t555S12\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string first, second, more;
  std::getline(lines, first);
  std::getline(lines, second);
  // No third answer: the long line was not split into several calls.
  EXPECT_FALSE(std::getline(lines, more));
  // The result, a tab, the position and another tab take 13 characters, so 24 leaves the first 11
  // digits to compare.
  EXPECT_EQ(first.substr(0, 24), "0x00000000\t0\t" + std::string(11, '7'));
  EXPECT_EQ(first.find('\t', 13) - 13, 349u);  // DIALNUMBER cut at 349
  EXPECT_EQ(second.substr(0, 20), "0x00000000\t0\t555S12\t");
}

TEST(DialstrBatch, EachAnswerFollowsItsOwnPrintOut) {
  // The extra variable turns the library's print-out on for this run; Environment has removed any
  // other setting of it.
  const Ran r = RunTool({"--batch"}, "2\t0\t254\t0\t555\n2\t0\t254\t0\t666\n", "LIBFAX_SETDIALSTR=");
  EXPECT_EQ(r.status, 0);
  const size_t report1 = r.out.find("TestData:555\n"), answer1 = r.out.find("0x00000000\t0\t555\t");
  const size_t report2 = r.out.find("TestData:666\n"), answer2 = r.out.find("0x00000000\t0\t666\t");
  ASSERT_TRUE(report1 != std::string::npos && answer1 != std::string::npos && report2 != std::string::npos &&
              answer2 != std::string::npos)
      << r.out;
  // Print-outs and answers reach the same output by different ways. If one of them were held in a
  // buffer while the other went out at once, the pairs would come apart and this order would
  // break.
  EXPECT_LT(report1, answer1);
  EXPECT_LT(answer1, report2);
  EXPECT_LT(report2, answer2);
}

// Each pair must give the same output, byte for byte. The numbers are the library's own values,
// not a job's line types as with --line: sip is 13 here.
TEST(DialstrBatch, ModesAndLineTypesMayBeNamedAsTheyAreNumbered) {
  struct Case {
    const char* named;
    const char* numbered;
  } cases[] = {
      {"check\tsip\t254\t0\tsip:fax@example.com^S12", "2\t13\t254\t0\tsip:fax@example.com^S12"},
      {"FAX_PARSE_STR\tig3\t254\t0\t0301234/12U5", "0\t10\t254\t0\t0301234/12U5"},
      {"Build\tLIBFAX_LINE_G3_AUTO\t254\t0\t\t555\tS\t12", "1\t8\t254\t0\t\t555\tS\t12"},
      {"checkcode\tg3_emp_ext\t254\t0\t\t555\tP\t1", "3\t9\t254\t0\t\t555\tP\t1"},
  };
  for (const Case& c : cases) {
    const Ran named = RunTool({"--batch"}, std::string(c.named) + "\n");
    const Ran numbered = RunTool({"--batch"}, std::string(c.numbered) + "\n");
    EXPECT_EQ(named.status, 0) << c.named << ": " << named.out;
    EXPECT_EQ(named.out, numbered.out) << c.named;
  }
  const Ran unknown = RunTool({"--batch"}, "chek\t0\t254\t0\t555\n2\tg9\t254\t0\t555\n");
  // One malformed line is enough for status 1, yet the line after it still gets its own answer.
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out,
            "ERROR\tMODE is neither a decimal number up to 65535 nor a mode name\n"
            "ERROR\tLINE is neither a decimal number up to 4294967295 nor a line type name\n");
  // A zero byte would cut the text where the library reads it: the line is
  // refused, and the next one answered as usual.
  const Ran zero = RunTool({"--batch"}, std::string("2\t0\t254\t0\t0301\0x99\n2\t0\t254\t0\t555\t\tS\t1\0\n", 39));
  // The input above is given its length, 39, because a plain literal would end at its first zero
  // byte. Positions count from 1 within the field: the zero behind 0301 is the fifth character of
  // its field, the one behind 1 the second.
  EXPECT_EQ(zero.status, 1);
  EXPECT_EQ(zero.out,
            "ERROR\tDIALNUMBER contains a zero character at position 5\n"
            "ERROR\tC1 contains a zero character at position 2\n");
}

// A co-process: the script writes a line and waits for its answer before it
// writes the next, so every answer must come without more input or an end.
class CoProcess {
 public:
  CoProcess() {
    int in[2], out[2];
    // On this way out the descriptors stay -1, so the first Send fails and the test stops there.
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], 0);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    // The child must not keep the pipe ends it inherited. With its own copy of in[1] open, the
    // tool would wait for ever, as its input could not come to an end.
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&files, fd);
    char* argv[] = {const_cast<char*>(DIALSTR_TOOL), const_cast<char*>("--batch"), nullptr};
    std::vector<char*> env = Environment(nullptr);
    if (posix_spawn(&pid_, DIALSTR_TOOL, &files, nullptr, argv, env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    ::close(in[0]);
    ::close(out[1]);
    // The ends kept are the ones to write questions to and read answers from. The tool's ends are
    // closed in this process, so that a read sees the end of output once the tool is gone.
    to_ = in[1];
    from_ = out[0];
  }
  // Also runs when an ASSERT leaves the test early, with the tool perhaps still waiting for input;
  // killing and then waiting leaves no process behind.
  ~CoProcess() {
    CloseInput();
    if (from_ >= 0) ::close(from_);
    // The test matters: kill with a pid of -1 would signal all processes that the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Send(const std::string& text) { return ::write(to_, text.data(), text.size()) == ssize_t(text.size()); }
  // May be called more than once: the descriptor is forgotten after closing, so the destructor
  // does not close a number that may since belong to another file.
  void CloseInput() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }
  // The next answer line, or "(none)" when none comes within the time-out.
  std::string Answer() {
    for (;;) {
      // Lines already received are handed out before more is waited for, since one read may bring
      // several.
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      pollfd p{from_, POLLIN, 0};
      // Waits at most 20 seconds, so an answer stuck in the tool's buffers fails the test instead
      // of hanging it.
      if (poll(&p, 1, 20000) <= 0) return "(none)";
      char buffer[4096];
      const ssize_t n = ::read(from_, buffer, sizeof buffer);
      if (n <= 0) return "(none)";
      pending_.append(buffer, static_cast<size_t>(n));
    }
  }
  int Exit() {
    int status = 0;
    const pid_t pid = pid_;
    // Forgotten before the wait, so that the destructor does not signal a process number that the
    // system may have given away again. Close the input first, or the wait may not end.
    pid_ = -1;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  // Bytes read but not yet returned, such as the beginning of a line whose end has not arrived.
  std::string pending_;
};

TEST(DialstrBatch, ACoProcessGetsEachAnswerBeforeItSendsTheNextLine) {
  CoProcess tool;
  ASSERT_TRUE(tool.Send("2\t0\t254\t0\t555S12\n"));
  EXPECT_EQ(tool.Answer().substr(0, 20), "0x00000000\t0\t555S12\t");
  // A line that arrives in two pieces is answered once, whole.
  ASSERT_TRUE(tool.Send("2\t0\t254\t0\t55"));
  ASSERT_TRUE(tool.Send("5S\n"));
  // The result has the fault of 555S, and the 3 is its position counted from 0. Had the first
  // piece been answered alone, 55 would stand here.
  EXPECT_EQ(tool.Answer().substr(0, 18), "0x00001800\t3\t555S\t");
  ASSERT_TRUE(tool.Send("2\t0\n"));
  EXPECT_EQ(tool.Answer(), "ERROR\tfewer than 4 fields (MODE LINE MAX INITLEN)");
  tool.CloseInput();
  // With its input closed the tool ends, so this comes from the end of its output, not from the
  // time-out.
  EXPECT_EQ(tool.Answer(), "(none)");
  // The status comes from the line with too few fields.
  EXPECT_EQ(tool.Exit(), 1);
}

}  // namespace
