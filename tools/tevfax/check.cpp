#include "check.h"

#include "client/printer_state.h"
#include "contract/dialing.h"
#include "dialstr/vocabulary.h"
#include "dialstr/written.h"
#include "platform/os.h"
#include "tevapi.h"

namespace tevtools::tevfax {
namespace {

using namespace tev::dialstr;
using tev::client::JobLineTypeLabel;

// The text with a caret under the character at position (from 1).
std::string Caret(const std::string& text, int position) {
  if (position <= 0) return "";
  return "  " + text + "\n  " + std::string(static_cast<size_t>(position - 1), ' ') + "^\n";
}

std::string LineLabel(const tev::client::LineChoice& line) {
  if (line.job_type) return JobLineTypeLabel(line.job_type);
  return std::string(LineName(line.line)) + " (" + LibraryLineName(line.line) + " = " + std::to_string(line.line) + ")";
}

constexpr const char* kDialStringOnly =
    "(the dial string only; with --printer P it is checked as tevfax send would on P)\n";

}  // namespace

CheckReport CheckDialStringOnly(const std::string& address, const tev::client::LineChoice& line) {
  CheckReport r;
  const std::string label = LineLabel(line);
  if (line.job_type && !DestinationCarriesDialString(line.job_type)) {
    r.text = label + " takes an address, not a dial string; give --printer P to check it as tevfax send would\n";
    return r;
  }
  const DialledNumber dialled =
      Dialled(address, line.line, kDestinationMaxLength, tev::contract::ReadDialingSettings());
  if (dialled.form == DialForm::kRefused) {
    r.text = "refused: \"" + address + "\" as " + label + ": " +
             tev::client::DescribeConversionRefusal(dialled.conversion) + "\n" +
             Caret(address, dialled.conversion.position) + kDialStringOnly;
    return r;
  }
  const bool converted = dialled.form == DialForm::kConverted;
  const std::string dial(DialStringOf(dialled, address));
  const std::string shown = "\"" + address + "\"" + (converted ? " (dialled " + dial + ")" : "");
  const DialVerdict v = CheckDialString(dial, line.line);
  r.ok = v.ok();
  if (r.ok) {
    r.text = "OK: " + shown + " as " + label + "\n" + kDialStringOnly;
    return r;
  }
  r.text = "refused: " + shown + " as " + label + ": " + tev::client::DescribeDialFault(v) + "\n" +
           Caret(dial, v.position) + kDialStringOnly;
  return r;
}

CheckReport CheckOnPrinter(const std::string& printer, const tev::client::DestinationRequest& d) {
  CheckReport r;
  TevHandle h = TevOpenEx(printer.c_str());
  if (!h) {
    r.text = "\"" + printer + "\" could not be opened: " + tev::client::OpenFailureWords(tev::os::LastError()) + "\n";
    return r;
  }
  const tev::client::DestinationVerdict v = tev::client::AddDestination(h, printer.c_str(), d);
  TevClose(h);
  r.ok = v.ok();
  if (r.ok) {
    r.text = "OK: \"" + d.address + "\" as " + JobLineTypeLabel(d.line_type) + " on \"" + printer + "\"";
    if (v.converted) r.text += ", dialled " + v.address;
    else if (v.address != d.address) r.text += ", kept as \"" + v.address + "\"";
    r.text += "\n";
    return r;
  }
  // A fault's place is in the dial string the library saw.
  const std::string seen = v.converted ? v.address : d.address;
  r.text = "refused by \"" + printer + "\": " + tev::client::DescribeRefusal(d, v) + "\n" + Caret(seen, v.dial.position);
  return r;
}

}  // namespace tevtools::tevfax
