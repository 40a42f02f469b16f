/*
 * Turns command-line options into a JobRequest and then applies that request to a TevHandle.
 * ReadJobRequest checks the form of the arguments without touching a handle and stops at the first
 * error, with the reason in *error. ApplyJob makes the Tev calls in a fixed order, leaves out
 * options that were not given and returns the first refusal, which DescribeRefusal turns into text
 * for the user. An unset optional means "not given" throughout, so an option given with an empty
 * text or a zero is not the same as a missing one.
 */
#include "job.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "client/ansi_text.h"
#include "client/option_rules.h"
#include "contract/numbers.h"
#include "tevapi_text.h"

namespace tevtools::tevfax {
namespace {


struct NamedValue {
  const char* name;
  int32_t value;
};
constexpr NamedValue kResolutions[] = {
    {"standard", TEV_RESOLUTION_STANDARD}, {"fine", TEV_RESOLUTION_FINE}, {"superfine", TEV_RESOLUTION_SUPERFINE}};

// An empty text fails too, so SmallNumber never hands one to std::stoi, which would throw.
bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

std::optional<int32_t> SmallNumber(const std::string& s, int32_t low, int32_t high) {
  // Five digits at most keep std::stoi in range, as the largest value is 99999. Leading zeros
  // count towards the limit: 00003 is read as 3, but 000003 is refused.
  if (!AllDigits(s) || s.size() > 5) return std::nullopt;
  const int32_t v = std::stoi(s);
  if (v < low || v > high) return std::nullopt;
  return v;
}

// The first line of the file an argument names, without its line end.
std::optional<std::string> FirstLine(const Args& args, const std::string& path) {
  std::string bytes;
  if (!args.line || !tevtools::ReadArgumentFile(*args.line, path, &bytes)) return std::nullopt;
  // Without a line end, find gives npos and substr takes the whole text. The bytes "abc", CR, LF,
  // "xyz" give "abc", and an empty file gives an empty line, not nullopt.
  std::string line = bytes.substr(0, bytes.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

using tev::client::QuotedValue;

// A line type as --line names it: its name, or its number when it has none.
std::string LineTypeShown(int32_t type) {
  const char* name = tev::client::JobLineTypeName(type);
  return name && *name ? name : std::to_string(type);
}

struct FromField {
  const char* option;
  // A pointer to member lets one loop in ReadJobRequest fill whichever array the option stands
  // for.
  char (TevCoverSender::*field)[65];
};
// The order matters for messages: from_options lists the given options in this order, not in that
// of the command line, and DescribeRefusal looks up the rule of the first.
constexpr FromField kFromFields[] = {
    {"--from-company", &TevCoverSender::SndrCompany}, {"--from-dept", &TevCoverSender::SndrDept},
    {"--from-name", &TevCoverSender::SndrName},       {"--from-tel", &TevCoverSender::SndrTelNo},
    {"--from-fax", &TevCoverSender::SndrFaxNo},
};

// A job's line type by name or number (tev::client::ParseLineType); the
// one-line reason in *error for a name of no job line type.
std::optional<int32_t> ParseJobLineType(const std::string& option, const std::string& text, std::string* error) {
  // No choice at all means an unknown text; a choice without a job_type is a known line that a job
  // cannot use. The two get different messages.
  const std::optional<tev::client::LineChoice> choice = tev::client::ParseLineType(text);
  if (choice && choice->job_type) return choice->job_type;
  *error = option + ": " +
           (choice ? "\"" + text + "\" is a line of the dial-string library that no job line type uses"
                   : "unknown line type \"" + text + "\"") +
           " (" + tev::client::JobLineTypeNames() + ", or 1-16)";
  return std::nullopt;
}

}  // namespace

// The names come from the clients' one vocabulary.
const std::string kLineHelp = "the destinations' line type (default g3): " + tev::client::JobLineTypeNames() +
                              ", in any case, - or _ alike, or 1-16";

// kLineHelp must stay defined above this table: both are initialised in order of definition, and
// the --line row takes a pointer from that string.
const OptionRule kJobOptions[] = {
    {"--to", "ADDRESS", true, "a destination (repeat for more): a dial string with its codes (0301234S11), "
                              "a number as people write it (+49 30 1234567, dialled by `tevfax dialing`), "
                              "an e-mail or a machine address"},
    {"--to-name", "NAME", true,
     "the recipient's name, for the --to before it (at most " TEV_RULE_TEXT(TEV_MAX_FIELD_TEXT) " characters)"},
    {"--to-line", "TYPE", true, "the line type of the --to before it (default: --line)"},
    {"--line", "TYPE", false, kLineHelp.c_str()},
    {"--resolution", "NAME", false, "standard, fine or superfine (or 1-3); only legacy drivers receive it"},
    {"--at", "HHMM", false, "send at this time of day (0000-2359) instead of at once"},
    {"--cover", "TYPE", false, "add a cover page of this type (0-3)"},
    {"--cover-file", "PATH", false, "the cover-page file (.fcp) for printers that need one with --cover"},
    {"--message", "TEXT", false, "the cover page's message"},
    {"--from-company", "TEXT", false,
     "sender's company on the cover page (at most " TEV_RULE_TEXT(TEV_MAX_FIELD_TEXT) " characters)"},
    {"--from-dept", "TEXT", false, "sender's department"},
    {"--from-name", "TEXT", false, "sender's name"},
    {"--from-tel", "TEXT", false, "sender's telephone number"},
    {"--from-fax", "TEXT", false, "sender's fax number"},
    {"--auth-user", "USER", false, "device authentication: the user"},
    {"--auth-password-file", "FILE", false, "device authentication: the password, first line of FILE"},
    {"--insecure-auth-password", "PASSWORD", false, "the password on the command line, where others can see it"},
    {"--mail", "ADDRESS", false, "mail the send result to ADDRESS (digits only: a machine address)"},
};
const size_t kJobOptionCount = std::size(kJobOptions);

std::optional<JobRequest> ReadJobRequest(const Args& args, std::string* error) {
  JobRequest job;
  auto fail = [&](const std::string& why) {
    *error = why;
    return std::nullopt;
  };
  // A value of the wrong form is told as the library's refusal would be.
  auto refuse = [&](const char* option, const std::string& value) {
    return fail(tev::client::RefusalLine(option, QuotedValue(value), tev::client::RuleOf(option, TEV_ERR_PARAM)));
  };
  if (auto v = args.Value("--line")) {
    job.line_type = ParseJobLineType("--line", *v, error);
    // ParseJobLineType has set *error already, so `fail` is not needed here.
    if (!job.line_type) return std::nullopt;
  }
  // `lines` and `named` grow together with job.to, one entry for each --to, so back() in all three
  // belongs to the latest destination.
  std::vector<std::optional<int32_t>> lines;  // per --to: its --to-line
  std::vector<bool> named;
  // The order of the arguments counts here, since --to-name and --to-line attach to the --to
  // before them: --to A --to-name X --to B names only A.
  for (const auto& [option, value] : args.in_order) {
    if (option == "--to") {
      if (value.empty()) return fail("--to takes a destination, not an empty text");
      job.to.push_back({value, "", 0});
      lines.emplace_back();
      named.push_back(false);
      continue;
    }
    if (option != "--to-name" && option != "--to-line") continue;
    if (job.to.empty()) return fail(option + " belongs to the --to before it, and there is none");
    if (option == "--to-name") {
      // A flag tells the repeat, not the stored name, because the first --to-name may have been an
      // empty text.
      if (named.back()) return fail("--to-name given twice for --to " + std::to_string(job.to.size()));
      named.back() = true;
      job.to.back().name = value;
    } else {
      if (lines.back()) return fail("--to-line given twice for --to " + std::to_string(job.to.size()));
      lines.back() = ParseJobLineType("--to-line", value, error);
      if (!lines.back()) return std::nullopt;
    }
  }
  // --to-line wins over --line, and --line over G3: --line X --to A --to B --to-line Y gives A the
  // type X and B the type Y.
  for (size_t i = 0; i < job.to.size(); ++i) job.to[i].line_type = lines[i].value_or(job.line_type.value_or(TEV_LINE_G3));
  if (auto v = args.Value("--resolution")) {
    // A name must match exactly, in lower case. A text that matches none is then tried as a number
    // between the standard and superfine constants.
    for (const NamedValue& r : kResolutions)
      if (*v == r.name) job.resolution = r.value;
    if (!job.resolution) job.resolution = SmallNumber(*v, TEV_RESOLUTION_STANDARD, TEV_RESOLUTION_SUPERFINE);
    if (!job.resolution) return refuse("--resolution", *v);
  }
  if (auto v = args.Value("--at")) {
    // Exactly four digits are required, so std::stoul cannot overflow: 0930 becomes 930, while 930
    // without its zero is refused.
    if (v->size() != 4 || !AllDigits(*v)) return fail("--at " + QuotedValue(*v) + ": not a time as HHMM (0000 to 2359)");
    job.start_hhmm = static_cast<uint32_t>(std::stoul(*v));  // the library checks the range
  }
  if (auto v = args.Value("--cover")) {
    // The optional keeps cover type 0 apart from no --cover at all.
    job.cover_type = SmallNumber(*v, 0, 99);
    if (!job.cover_type) return refuse("--cover", *v);
  }
  job.cover_file = args.Value("--cover-file");
  job.message = args.Value("--message");
  for (const FromField& f : kFromFields) {
    auto v = args.Value(f.option);
    if (!v) continue;
    if (v->size() > TEV_MAX_FIELD_TEXT) return refuse(f.option, *v);
    // Created by the first --from option present, with the fields zeroed, so those not given stay
    // empty texts. Without any such option job.from stays unset and ApplyJob makes no sender call.
    if (!job.from) job.from = TevCoverSender{};
    job.from_options += (job.from_options.empty() ? "" : "/") + std::string(f.option);
    // size() + 1 copies the terminating zero as well. The length check above keeps the copy inside
    // the 65-character array as long as TEV_MAX_FIELD_TEXT is at most 64.
    std::memcpy((*job.from).*f.field, v->c_str(), v->size() + 1);
  }

  job.auth_user = args.Value("--auth-user");
  const bool file = args.Has("--auth-password-file"), clear = args.Has("--insecure-auth-password");
  // After these three checks either a user comes with exactly one password option or none of them
  // is given, so ApplyJob can pass user and password together whenever auth_user is set.
  if (file && clear) return fail("--auth-password-file and --insecure-auth-password exclude each other");
  if ((file || clear) && !job.auth_user) return fail("a password needs --auth-user");
  if (job.auth_user && !file && !clear) return fail("--auth-user needs --auth-password-file");
  if (file) {
    const std::string path = *args.Value("--auth-password-file");
    std::optional<std::string> password = FirstLine(args, path);
    const std::string shown = args.line ? args.line->Display(path) : path;
    if (!password) return fail("--auth-password-file: cannot read " + shown);
    // A zero would cut the password short for the library.
    if (const size_t zero = tev::client::ZeroAt(*password))
      return fail("--auth-password-file: the first line of " + shown + " contains a zero character at position " +
                  std::to_string(zero));
    job.auth_password = std::move(*password);
  } else if (clear) {
    job.auth_password = *args.Value("--insecure-auth-password");
  }
  job.mail = args.Value("--mail");
  return job;
}

std::optional<Refusal> ApplyJob(TevHandle h, const char* printer, const JobRequest& job) {
  // One row per option, in the order they are applied.
  struct Step {
    // Both go into the Refusal if the call fails. They are built for all rows before the first
    // call is made.
    std::string option, value;
    // Returns nullopt when the option was not given and no call was made, otherwise the call's
    // result code.
    std::function<std::optional<int32_t>()> apply;
  };
  auto quoted = [](const std::optional<std::string>& v) { return v ? QuotedValue(*v) : std::string(); };
  const Step steps[] = {
      {"--line", job.line_type ? QuotedValue(LineTypeShown(*job.line_type)) : "", [&]() -> std::optional<int32_t> {
         if (!job.line_type) return std::nullopt;
         return TevLineType(h, *job.line_type);
       }},
      {"--resolution", job.resolution ? std::to_string(*job.resolution) : "", [&]() -> std::optional<int32_t> {
         if (!job.resolution) return std::nullopt;
         return TevResolution(h, *job.resolution);
       }},
      {"--at", job.start_hhmm ? QuotedValue(tev::contract::HhmmText(*job.start_hhmm)) : "", [&]() -> std::optional<int32_t> {
         if (!job.start_hhmm) return std::nullopt;
         return TevStartTime(h, TEV_START_AT, *job.start_hhmm);
       }},
      // The file is named before the cover page asks for one.
      {"--cover-file", quoted(job.cover_file), [&]() -> std::optional<int32_t> {
         if (!job.cover_file) return std::nullopt;
         return TevSpecifyCoverPage(h, job.cover_file->c_str());
       }},
      {"--cover", job.cover_type ? std::to_string(*job.cover_type) : "", [&]() -> std::optional<int32_t> {
         if (!job.cover_type) return std::nullopt;
         return TevCoverPage(h, *job.cover_type, TEV_COVER_SWITCH_ON);
       }},
      {"--message", quoted(job.message), [&]() -> std::optional<int32_t> {
         if (!job.message) return std::nullopt;
         return TevCoverPageMessage(h, job.message->c_str());
       }},
      {job.from_options, "", [&]() -> std::optional<int32_t> {
         // One call carries all sender fields, so its refusal names the group of options and shows
         // no value.
         if (!job.from) return std::nullopt;
         return TevCoverPageFrom(h, &*job.from);
       }},
      {"--auth-user", quoted(job.auth_user), [&]() -> std::optional<int32_t> {
         if (!job.auth_user) return std::nullopt;
         // The password stays out of the step's texts, so a refusal of this call shows only the
         // user.
         return TevSetAuthInfo(h, job.auth_user->c_str(), job.auth_password.c_str());
       }},
      {"--mail", quoted(job.mail), [&]() -> std::optional<int32_t> {
         if (!job.mail) return std::nullopt;
         // 0301234 is flagged as a machine address. A text with any other character, or an empty
         // one, gets no flag.
         const uint32_t flags = AllDigits(*job.mail) ? TEV_MAIL_MACHINE_ADDRESS : 0;
         return TevMailNotification(h, flags, job.mail->c_str());
       }},
  };
  for (const Step& step : steps) {
    std::optional<int32_t> rc = step.apply();
    // The first refusal ends the run. The calls already made keep their effect on the handle, as
    // nothing is undone here.
    if (rc && *rc != TEV_OK) return Refusal{step.option, step.value, *rc, ""};
    // The destinations follow the line type and the times, before the cover page.
    if (step.option != "--at") continue;
    for (size_t n = 0; n < job.to.size(); ++n) {
      // job.to[n] already has its final line type from ReadJobRequest. The message counts from 1,
      // so --to 2 means the second destination.
      const tev::client::DestinationVerdict v = tev::client::AddDestination(h, printer, job.to[n]);
      if (!v.ok())
        return Refusal{"--to " + std::to_string(n + 1), "", v.code, tev::client::DescribeRefusal(job.to[n], v)};
    }
  }
  return std::nullopt;
}

std::string DescribeRefusal(const Refusal& refusal) {
  // ApplyJob fills `why` only for a refused destination. That text already holds the reason, so no
  // rule is looked up for it.
  if (!refusal.why.empty()) return refusal.option + ": " + refusal.why;
  // A group of options ("--from-company/--from-name") has the rule of its first.
  const std::string first = refusal.option.substr(0, refusal.option.find('/'));
  std::string rule = tev::client::RuleOf(first, refusal.code);
  // Where the option has no rule of its own for this code, the library's general text for the code
  // takes its place.
  if (rule.empty()) rule = TevResultText(refusal.code);
  return tev::client::RefusalLine(refusal.option, refusal.value, rule) + " (" + TevResultName(refusal.code) + ")";
}

}  // namespace tevtools::tevfax
