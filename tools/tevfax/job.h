// The job options of `tevfax send`: read from the command line, then applied
// to an open context in a fixed order, each refusal named by its option.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli.h"
#include "client/destinations.h"
#include "client/line_types.h"
#include "tevapi.h"

namespace tevtools::tevfax {

struct JobRequest {
  // Each --to with its --to-name and --to-line; a destination without
  // --to-line takes --line.
  std::vector<tev::client::DestinationRequest> to;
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
  std::string option;  // "--line", "--to 2"
  std::string value;   // as given, quoted; empty for a secret or a group of options
  int32_t code;        // the library's result
  std::string why;     // what was refused and why, when more is known than the code
};

// Applies the options to h, a context of printer: the line type first, then
// each destination by the clients' one road (tev::client::AddDestination).
// Stops at the first refusal.
std::optional<Refusal> ApplyJob(TevHandle h, const char* printer, const JobRequest& job);

// `--at "2460": not a time of day (00:00 to 23:59) (TEV_ERR_PARAM)`: the
// option, the value as given and the rule it broke, in the automation's
// words; a destination as the clients' road tells it:
// "--to 2: \"0123X45\" as g3 (line type 1): FAX_INVALID_DATA at character 5: ...".
std::string DescribeRefusal(const Refusal& refusal);

}  // namespace tevtools::tevfax
