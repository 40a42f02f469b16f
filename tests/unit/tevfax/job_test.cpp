// `tevfax send`'s options: their form checked before anything is opened, and
// each refusal of the library named by the option that caused it.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "job.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"

namespace {

using namespace tevtest;

// Takes argv by value so that each data() is a writable, terminated buffer, valid until the
// return. A failed parse returns before ReadJobRequest runs, and both stages write to the same
// error, so the tests see one reason whichever stage refused.
std::optional<tevfax::JobRequest> Read(std::vector<std::string> argv, std::string* error) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  std::optional<tevfax::Args> parsed = tevfax::ParseArgs(
      args, std::span<const tevfax::OptionRule>(tevfax::kJobOptions, tevfax::kJobOptionCount), error);
  if (!parsed) return std::nullopt;
  return tevfax::ReadJobRequest(*parsed, error);
}

class TevfaxJobTest : public SimTest {};

TEST_F(TevfaxJobTest, FormErrorsNameTheOptionBeforeAnythingIsOpened) {
  // Each row breaks one rule and `starts` holds just the opening of the message. The name of 65
  // characters is one over the limit, and the last row gives both halves of the login so that the
  // unreadable file is the fault left to report.
  const struct {
    std::vector<std::string> argv;
    const char* starts;
  } cases[] = {
      {{"--to", "123 456"}, "--to takes one destination without blanks"},
      {{"--line", "g5"}, "--line: unknown line type"},
      {{"--line", "17"}, "--line: unknown line type"},
      {{"--resolution", "ultra"}, "--resolution:"},
      {{"--at", "930"}, "--at takes a time as HHMM"},
      {{"--from-name", std::string(65, 'n')}, "--from-name is longer than 64 characters"},
      {{"--auth-user", "ann"}, "--auth-user needs --auth-password-file"},
      {{"--auth-password-file", "pw"}, "a password needs --auth-user"},
      {{"--auth-user", "ann", "--auth-password-file", "/no/such/file"}, "--auth-password-file: cannot read"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Read(c.argv, &error)) << c.starts;
    // rfind with position 0 can match nowhere but at the start, so a result of 0 means the message
    // begins with the expected text.
    EXPECT_EQ(error.rfind(c.starts, 0), 0u) << error;
  }
}

TEST_F(TevfaxJobTest, NamesAndNumbersMeanTheSame) {
  std::string error;
  // The time is read as decimal digits despite its leading zero: "0930" becomes 930, hours times
  // 100 plus minutes.
  auto named = Read({"--line", "g4", "--resolution", "superfine", "--at", "0930"}, &error);
  auto numbered = Read({"--line", "2", "--resolution", "3"}, &error);
  ASSERT_TRUE(named && numbered) << error;
  EXPECT_EQ(named->line_type, 2);
  EXPECT_EQ(numbered->line_type, 2);
  EXPECT_EQ(named->resolution, 3);
  EXPECT_EQ(named->start_hhmm, 930u);
  EXPECT_EQ(tevfax::LineTypeLabel(12), "h323");
  // Line type 3 has no name, so its label falls back to the number itself.
  EXPECT_EQ(tevfax::LineTypeLabel(3), "3");
}

TEST_F(TevfaxJobTest, ThePasswordIsTheFilesFirstLine) {
  const std::string path = tev::sim::TempDir() + "/pw.txt";
  // Binary mode keeps the \r\n as written, so the test proves that both characters are stripped
  // from the password. The stream is a temporary that closes at the end of this statement, which
  // puts the text on disk before Read opens the file.
  std::ofstream(path, std::ios::binary) << "s3cret\r\nsecond line\r\n";
  std::string error;
  auto job = Read({"--auth-user", "ann", "--auth-password-file", path}, &error);
  ASSERT_TRUE(job) << error;
  EXPECT_EQ(job->auth_password, "s3cret");
}

TEST_F(TevfaxJobTest, EachRefusalIsNamedByItsOption) {
  // These rows pass the form check and fail later, in ApplyJob. "2460" has the four digits of HHMM
  // but no such minute, and in the second row the first destination is good, so the refusal comes
  // from the second one.
  const struct {
    std::vector<std::string> argv;
    const char* option;
    int32_t code;
  } cases[] = {
      {{"--to", "0123", "--line", "sip"}, "--line", TEV_ERR_PARAM},  // not offered by family 1
      {{"--to", "0123", "--to", "12X4"}, "--to", TEV_ERR_DESTINATION},
      {{"--to", "0123", "--at", "2460"}, "--at", TEV_ERR_PARAM},
      {{"--to", "0123", "--cover", "7"}, "--cover", TEV_ERR_PARAM},
      {{"--to", "0123", "--message", std::string(257, 'm')}, "--message", TEV_ERR_PARAM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    std::string error;
    auto job = Read(c.argv, &error);
    ASSERT_TRUE(job) << error;
    // A new handle for each row, closed at the end of the loop body, keeps the settings of one job
    // from reaching the next.
    TevHandle h = OpenFax(1);
    std::optional<tevfax::Refusal> refused = tevfax::ApplyJob(h, *job);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->option, c.option);
    EXPECT_EQ(refused->code, c.code);
    CloseAll();
  }
  EXPECT_EQ(tevfax::DescribeRefusal({"--line", TEV_ERR_PARAM}).rfind("--line: TEV_ERR_PARAM (", 0), 0u);
}

TEST_F(TevfaxJobTest, AnAcceptedJobLocks) {
  std::string error;
  auto job = Read({"--to", "0123456", "--to", "0234567", "--resolution", "fine", "--at", "2215"}, &error);
  ASSERT_TRUE(job) << error;
  TevHandle h = OpenFax(1);
  // ApplyJob returns the refusal, so an empty result is the success case.
  EXPECT_FALSE(tevfax::ApplyJob(h, *job));
  EXPECT_EQ(TevLock(h), TEV_OK);
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

}  // namespace
