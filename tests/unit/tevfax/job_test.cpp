// `tevfax send`'s options: their form checked before anything is opened, and
// each refusal of the library named by the option that caused it.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "check.h"
#include "job.h"
#include "platform/sim/sim.h"
#include "support/fixture.h"

namespace {

using namespace tevtest;

std::optional<tevtools::tevfax::JobRequest> Read(std::vector<std::string> argv, std::string* error) {
  argv.insert(argv.begin(), "tevfax");
  std::vector<char*> given;
  for (std::string& a : argv) given.push_back(a.data());
  tevtools::Arguments line(static_cast<int>(given.size()), given.data());
  std::optional<tevtools::tevfax::Args> parsed =
      tevtools::tevfax::ParseArgs(std::span<char* const>(line.argv() + 1, static_cast<size_t>(line.argc() - 1)),
                        std::span<const tevtools::tevfax::OptionRule>(tevtools::tevfax::kJobOptions, tevtools::tevfax::kJobOptionCount), error);
  if (!parsed) return std::nullopt;
  parsed->line = &line;
  return tevtools::tevfax::ReadJobRequest(*parsed, error);
}

class TevfaxJobTest : public SimTest {};

TEST_F(TevfaxJobTest, FormErrorsNameTheOptionBeforeAnythingIsOpened) {
  const struct {
    std::vector<std::string> argv;
    const char* starts;
  } cases[] = {
      {{"--to", ""}, "--to takes a destination"},
      {{"--to-name", "Sales"}, "--to-name belongs to the --to before it"},
      {{"--to", "1", "--to-line", "g3", "--to-line", "g4"}, "--to-line given twice for --to 1"},
      {{"--line", "g5"}, "--line: unknown line type"},
      {{"--line", "17"}, "--line: unknown line type"},
      {{"--line", "g3_1"}, "--line: \"g3_1\" is a line of the dial-string library"},
      {{"--resolution", "ultra"}, "--resolution \"ultra\": not 1 (standard), 2 (fine) or 3 (superfine)"},
      {{"--at", "930"}, "--at \"930\": not a time as HHMM (0000 to 2359)"},
      {{"--cover", "x"}, "--cover \"x\": not a cover-page type 0 to 3"},
      {{"--from-name", std::string(65, 'n')}, "--from-name \"nnnn"},
      {{"--auth-user", "ann"}, "--auth-user needs --auth-password-file"},
      {{"--auth-password-file", "pw"}, "a password needs --auth-user"},
      {{"--auth-user", "ann", "--auth-password-file", "/no/such/file"}, "--auth-password-file: cannot read"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Read(c.argv, &error)) << c.starts;
    EXPECT_EQ(error.rfind(c.starts, 0), 0u) << error;
  }
}

TEST_F(TevfaxJobTest, NamesAndNumbersMeanTheSame) {
  std::string error;
  auto named = Read({"--line", "g4", "--resolution", "superfine", "--at", "0930"}, &error);
  auto numbered = Read({"--line", "2", "--resolution", "3"}, &error);
  ASSERT_TRUE(named && numbered) << error;
  EXPECT_EQ(named->line_type, 2);
  EXPECT_EQ(numbered->line_type, 2);
  EXPECT_EQ(named->resolution, 3);
  EXPECT_EQ(named->start_hhmm, 930u);
  auto each = Read({"--line", "g4", "--to", "1", "--to", "2", "--to-line", "SIP", "--to-name", "Sales"}, &error);
  ASSERT_TRUE(each) << error;
  ASSERT_EQ(each->to.size(), 2u);
  EXPECT_EQ(each->to[0].line_type, 2);
  EXPECT_EQ(each->to[1].line_type, 11);
  EXPECT_EQ(each->to[1].name, "Sales");
}

TEST_F(TevfaxJobTest, ThePasswordIsTheFilesFirstLine) {
  const std::string path = tev::sim::TempDir() + "/pw.txt";
  std::ofstream(path, std::ios::binary) << "s3cret\r\nsecond line\r\n";
  std::string error;
  auto job = Read({"--auth-user", "ann", "--auth-password-file", path}, &error);
  ASSERT_TRUE(job) << error;
  EXPECT_EQ(job->auth_password, "s3cret");
  // A zero would cut the password where the library reads it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string("s3\0cret\n", 8);
  EXPECT_FALSE(Read({"--auth-user", "ann", "--auth-password-file", path}, &error));
  EXPECT_EQ(error, "--auth-password-file: the first line of " + path + " contains a zero character at position 3");
}

TEST_F(TevfaxJobTest, EachRefusalIsNamedByItsOption) {
  const struct {
    std::vector<std::string> argv;
    const char* option;
    int32_t code;
    std::string described;  // the value as given and the rule it broke
  } cases[] = {
      {{"--to", "0123", "--line", "sip"}, "--line", TEV_ERR_PARAM,  // not offered by family 1
       "--line \"sip\": not a line type this printer offers (TEV_ERR_PARAM)"},
      {{"--to", "0123", "--to", "12X4"}, "--to 2", TEV_ERR_PARAM, "--to 2: \"12X4\""},
      {{"--to", "0123", "--at", "2460"}, "--at", TEV_ERR_PARAM,
       "--at \"2460\": not a time of day (00:00 to 23:59) (TEV_ERR_PARAM)"},
      {{"--to", "0123", "--cover", "7"}, "--cover", TEV_ERR_PARAM, "--cover 7: not a cover-page type 0 to 3 (TEV_ERR_PARAM)"},
      {{"--to", "0123", "--message", std::string(257, 'm')}, "--message", TEV_ERR_PARAM,
       "--message \"" + std::string(257, 'm') + "\": not a text of at most 256 characters (TEV_ERR_PARAM)"},
      {{"--to", "0123", "--cover-file", "C:\\covers\\a.fcp"}, "--cover-file", TEV_ERR_UNAVAILABLE,
       "--cover-file \"C:\\covers\\a.fcp\": not offered by this printer (TEV_ERR_UNAVAILABLE)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    std::string error;
    auto job = Read(c.argv, &error);
    ASSERT_TRUE(job) << error;
    TevHandle h = OpenFax(1);
    std::optional<tevtools::tevfax::Refusal> refused = tevtools::tevfax::ApplyJob(h, "Fax 1", *job);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->option, c.option);
    EXPECT_EQ(refused->code, c.code);
    EXPECT_EQ(tevtools::tevfax::DescribeRefusal(*refused).rfind(c.described, 0), 0u) << tevtools::tevfax::DescribeRefusal(*refused);
    CloseAll();
  }
}

TEST_F(TevfaxJobTest, AnAcceptedJobLocks) {
  std::string error;
  auto job = Read({"--to", "0123456", "--to", "0234567", "--resolution", "fine", "--at", "2215"}, &error);
  ASSERT_TRUE(job) << error;
  TevHandle h = OpenFax(1);
  EXPECT_FALSE(tevtools::tevfax::ApplyJob(h, "Fax 1", *job));
  EXPECT_EQ(TevLock(h), TEV_OK);
  EXPECT_EQ(TevUnlock(h), TEV_OK);
}

// `check --printer` decides what `send` decides, on printers of two families.
TEST_F(TevfaxJobTest, CheckWithAPrinterAgreesWithSend) {
  for (uint16_t family : {1, 5}) {
    for (const char* to : {"0301234S11", "0123X45", "0123s11p22"}) {
      SCOPED_TRACE(std::to_string(family) + " " + to);
      NewMachine();
      const std::string printer = AddFaxPrinter(family);
      std::string error;
      auto job = Read({"--to", to}, &error);
      ASSERT_TRUE(job) << error;
      const tevtools::tevfax::CheckReport checked = tevtools::tevfax::CheckOnPrinter(printer, job->to[0]);
      TevHandle h = TevOpenEx(printer.c_str());
      const bool sent = !tevtools::tevfax::ApplyJob(h, printer.c_str(), *job);
      TevClose(h);
      EXPECT_EQ(checked.ok, sent) << checked.text;
    }
  }
}

}  // namespace
