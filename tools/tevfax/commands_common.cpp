// The subcommands that need no spooler: the same in both builds.
#include <cinttypes>
#include <cstdio>

#include "check.h"
#include "client/fetch_status.h"
#include "commands.h"
#include "job.h"
#include "tevapi.h"

namespace tevtools::tevfax {
namespace {

}  // namespace

// Handing the code back lets a caller report and leave in one statement. Standard error keeps the
// complaint out of the results on standard output.
int Complain(int code, const std::string& what) {
  std::fprintf(stderr, "tevfax: %s\n", what.c_str());
  return code;
}

int RunResult(const Args& args) {
  if (args.positional.size() != 2) return Complain(kExitUsage, "result takes HOST and FILE");
  SendResult r{};
  r.Status = tev::client::kStatusUntouched;
  const int32_t rc = TevGetSendResult(args.positional[0].c_str(), args.positional[1].c_str(), &r);
  if (rc != TEV_OK) {
    return Complain(kExitRefused,
                    "no result from " + args.positional[0] + ": " + tev::client::FetchFailureText(r.Status));
  }
  std::printf("result file \"%s\" from %s\n", args.positional[1].c_str(), args.positional[0].c_str());
  std::printf("  Word14  %-10" PRIu32 " number in bytes 14-15 of the result file\n", r.Word14);
  std::printf("  Word20  %-10" PRIu32 " number in bytes 20-21\n", r.Word20);
  std::printf("  Word22  %-10" PRIu32 " number in bytes 22-23\n", r.Word22);
  std::printf("  Char28  %-10s character at byte 28\n", r.Char28[0] ? std::string(1, r.Char28[0]).c_str() : "(zero)");
  std::printf("  Char29  %-10s character at byte 29\n", r.Char29[0] ? std::string(1, r.Char29[0]).c_str() : "(zero)");
  std::printf("  Text32  %-10s text in bytes 32-39\n", ("\"" + std::string(r.Text32) + "\"").c_str());
  std::printf("  Status  %-10" PRId32 " fetched\n", r.Status);
  return kExitOk;
}

int RunCheck(const Args& args) {
  if (args.positional.size() != 1) return Complain(kExitUsage, "check takes one ADDRESS");
  tev::client::LineChoice line{TEV_LINE_G3, tev::dialstr::LIBFAX_LINE_G3};
  if (auto v = args.Value("--line")) {
    std::optional<tev::client::LineChoice> parsed = tev::client::ParseLineType(*v);
    if (!parsed)
      return Complain(kExitUsage, "--line: unknown line type \"" + *v + "\" (" + tev::client::JobLineTypeNames() +
                                      ", a dial-string library line such as g3_1, or 1-16)");
    line = *parsed;
  }
  const std::string& address = args.positional[0];
  CheckReport report;
  if (auto printer = args.Value("--printer")) {
    if (!line.job_type)
      return Complain(kExitUsage, "--line " + *args.Value("--line") +
                                      ": a printer takes a job's line type, not a line of the dial-string library");
    report = CheckOnPrinter(*printer, {address, args.Value("--to-name").value_or(""), line.job_type});
  } else {
    report = CheckDialStringOnly(address, line);
  }
  std::fputs(report.text.c_str(), stdout);
  return report.ok ? kExitOk : kExitRefused;
}

}  // namespace tevtools::tevfax
