// tevfax's argument reader: what it takes, and the one-line reason for what it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "cli.h"

namespace {

using tevtools::tevfax::OptionRule;

// One rule for each shape of option: --to takes a value and may be repeated, --line takes a value
// once, and --dry-run has a null value name, so it is a bare flag.
constexpr OptionRule kRules[] = {
    {"--to", "NUMBER", true, ""},
    {"--line", "TYPE", false, ""},
    {"--dry-run", nullptr, false, ""},
};

std::optional<tevtools::tevfax::Args> Parse(std::vector<const char*> argv, std::string* error) {
  std::vector<char*> args;
  for (const char* a : argv) args.push_back(const_cast<char*>(a));
  return tevtools::tevfax::ParseArgs(args, kRules, error);
}

TEST(TevfaxArgs, OptionsAndPositionalsInAnyOrder) {
  std::string error;
  // Both spellings of a value appear for --to, and the two land in the order given. The bare "--"
  // ends the options and is itself dropped, which is why "--odd" comes out as a positional and not
  // as an unknown option.
  auto args = Parse({"Office Fax", "--to", "123", "--line=g4", "--to=456", "--dry-run", "report.txt", "--", "--odd"},
                    &error);
  ASSERT_TRUE(args) << error;
  EXPECT_EQ(args->positional, (std::vector<std::string>{"Office Fax", "report.txt", "--odd"}));
  EXPECT_EQ(args->All("--to"), (std::vector<std::string>{"123", "456"}));
  EXPECT_EQ(args->Value("--line"), "g4");
  EXPECT_TRUE(args->Has("--dry-run"));
  EXPECT_FALSE(args->Value("--missing"));
  auto dash = Parse({"-"}, &error);  // standard input as a file name
  ASSERT_TRUE(dash);
  EXPECT_EQ(dash->positional, std::vector<std::string>{"-"});
}

TEST(TevfaxArgs, RefusalsSayWhatWasWrong) {
  const struct {
    std::vector<const char*> argv;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--line"}, "--line needs a value (TYPE)"},
      {{"--line", "g3", "--line", "g4"}, "--line given twice"},
      {{"--dry-run=yes"}, "--dry-run takes no value"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.argv, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
