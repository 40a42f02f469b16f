// The job options of `tevfax send`: read from the command line, then applied
// to an open context in a fixed order, each refusal named by its option.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli.h"
#include "client/line_types.h"
#include "tevapi.h"

namespace tevfax {

// Line types by name, for --line and for what `printers` shows.
using tev::client::kLineTypeNames;
using tev::client::LineTypeName;
// A name of the table or a number from 1 to 16; nullopt otherwise.
std::optional<int32_t> ParseLineType(const std::string& text);
// "g3" for 1; the number as text for a type without a name.
std::string LineTypeLabel(int32_t type);

struct JobRequest {
  std::vector<std::string> to;
  std::optional<int32_t> line_type;
  std::optional<int32_t> resolution;
  std::optional<uint32_t> start_hhmm;
  std::optional<int32_t> cover_type;
  std::optional<std::string> cover_file;
  std::optional<std::string> message;
  std::optional<TevCoverSender> from;
  std::string from_options;  // the --from-* options given, for a refusal
  std::optional<std::string> auth_user;
  std::string auth_password;  // never printed
  std::optional<std::string> mail;
};

// The options `send` takes beside the ones of the road itself.
extern const OptionRule kJobOptions[];
extern const size_t kJobOptionCount;

// Checks the form of every job option and reads the password file; nullopt
// with a one-line reason (the option named first) on a usage error.
std::optional<JobRequest> ReadJobRequest(const Args& args, std::string* error);

struct Refusal {
  std::string option;  // "--line"
  std::string value;   // as given, quoted; empty for a secret or a group of options
  int32_t code;        // the library's result
};

// Applies the options to h: the line type first, since the destinations are
// checked against it. Stops at the first refusal.
std::optional<Refusal> ApplyJob(TevHandle h, const JobRequest& job);

// `--at "2460": not a time of day (00:00 to 23:59) (TEV_ERR_PARAM)`: the
// option, the value as given and the rule it broke, in the automation's words.
std::string DescribeRefusal(const Refusal& refusal);

}  // namespace tevfax
