/*
 * Turns one requested destination into one TevSenderIndiv call and, when it is refused, into words
 * a user can act on. The address goes through the dialling settings first, is then measured
 * against the fixed fields of the library's structures, and only after that reaches the library.
 * TEV_ERR_PARAM alone does not tell the cause, so AddDestination then tries the possible causes in
 * turn and keeps the first that applies. DescribeRefusal wraps the words of that verdict with the
 * address and the line type.
 */
#include "client/destinations.h"

#include <cstring>

#include "client/line_types.h"
#include "client/option_rules.h"
#include "contract/dialing.h"
#include "contract/numbers.h"
#include "tevapi_text.h"

namespace tev::client {
namespace {

// Strictly less, so that one byte stays for the terminator: a field of 21 bytes takes 20
// characters.
template <size_t N>
bool Fits(const char (&)[N], const std::string& text) {
  return text.size() < N;
}

// Copies without measuring, so Fits must have passed for the same field and text. The zeros
// written first supply the terminator.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size());
}

bool IsMailLineType(int32_t t) { return t == TEV_LINE_MAIL || t == TEV_LINE_MAIL_2; }
bool IsMachineLineType(int32_t t) { return t >= TEV_LINE_MACHINE && t <= TEV_LINE_MACHINE_3; }

// Why the library refused an address that the dial-string check passes, or
// that carries no dial string: the rule of its line type's class.
const char* AddressRule(int32_t t) {
  if (IsMailLineType(t))
    return "not an e-mail address this line type takes (at most " TEV_RULE_TEXT(TEV_MAX_NET_ADDRESS) " characters, "
           "one @, no blanks)";
  if (IsMachineLineType(t)) return "a machine address is a number from 1 to " TEV_RULE_TEXT(TEV_MAX_MACHINE_ADDRESS);
  if (t == TEV_LINE_IPFAX_SIP || t == TEV_LINE_IPFAX_H323)
    return "not an IP-fax address (at most " TEV_RULE_TEXT(TEV_MAX_NET_ADDRESS) " characters: letters, digits, URI "
           "marks, codes after one ^)";
  // What is left after the other classes is taken as a dial string.
  return "a character that this printer's dial strings do not take (digits, blank, # * - / and the code letters "
         "I P S T U W), or more than " TEV_RULE_TEXT(TEV_MAX_DIAL_ADDRESS) " characters";
}

}  // namespace

dialstr::DialledNumber DialledFor(const std::string& text, int32_t line_type) {
  // A mail or machine address returns here, before the dialling settings are read or applied.
  if (!dialstr::DestinationCarriesDialString(line_type)) return {};
  return dialstr::Dialled(text, dialstr::MapDestinationLineType(line_type), dialstr::kDestinationMaxLength,
                          contract::ReadDialingSettings());
}

std::string DescribeConversionRefusal(const dialstr::Conversion& c) {
  std::string out = std::string("cannot be dialled as written: ") + c.why;
  // Position 0 means that no single character is to blame, so none is named.
  if (c.position > 0) out += " (character " + std::to_string(c.position) + ")";
  return out;
}

DestinationVerdict AddDestination(TevHandle h, const char* printer, const DestinationRequest& d) {
  DestinationVerdict v;
  TevDestination destination{};
  TevRecipientNames names{};
  const dialstr::DialledNumber dialled = DialledFor(d.address, d.line_type);
  // A number that cannot be converted ends here; the job is not touched.
  if (dialled.form == dialstr::DialForm::kRefused) {
    v.code = TEV_ERR_PARAM;
    v.why = DescribeConversionRefusal(dialled.conversion);
    return v;
  }
  v.converted = dialled.form == dialstr::DialForm::kConverted;
  const std::string address(dialstr::DialStringOf(dialled, d.address));
  // Kept already now, so that a refusal for length can still show what would have been dialled.
  v.address = address;
  if (!Fits(destination.Address, address)) {
    v.code = TEV_ERR_PARAM;
    v.why = "longer than " + std::to_string(sizeof destination.Address - 1) + " characters";
    return v;
  }
  if (!Fits(names.RcptText1, d.name)) {
    v.code = TEV_ERR_PARAM;
    v.why = "the name is longer than " + std::to_string(sizeof names.RcptText1 - 1) + " characters";
    return v;
  }
  destination.LineType = d.line_type;
  Put(destination.Address, address);
  Put(names.RcptText1, d.name);
  v.code = TevSenderIndiv(h, &destination, &names);
  // Read back from the structure, because the library may rewrite the address in place. The length
  // is bounded by the field in case no terminator is left in it.
  v.address.assign(destination.Address, strnlen(destination.Address, sizeof destination.Address));
  if (v.ok()) return v;
  // Any other code has a meaning of its own in the public header; only TEV_ERR_PARAM needs the
  // search below.
  if (v.code != TEV_ERR_PARAM) {
    v.why = std::string(TevResultName(v.code)) + " (" + TevResultText(v.code) + ")";
    return v;
  }
  // The order matters: a line type without a name is reported before the printer is asked, and the
  // printer's offer before the characters are checked. A null printer or a failed TevGetLineType
  // skips the offer test instead of blaming the printer. v.dial is filled only when the third test
  // is reached.
  int32_t offered = 0;
  if (!*JobLineTypeName(d.line_type)) {
    v.why = "there is no line type " + std::to_string(d.line_type) + " (" + JobLineTypeNames() + ")";
  } else if (printer && TevGetLineType(printer, &offered) == TEV_OK &&
             !(static_cast<uint32_t>(offered) & contract::LineTypeBit(d.line_type))) {
    v.why = "the printer does not offer " + JobLineTypeLabel(d.line_type);
  } else if (dialstr::DestinationCarriesDialString(d.line_type) &&
             !(v.dial = dialstr::CheckDialString(address, dialstr::MapDestinationLineType(d.line_type))).ok()) {
    v.why = DescribeDialFault(v.dial);
  } else {
    // No test found the cause, so the words name both that remain: the address rule of the line
    // type and a full job.
    v.why = std::string(AddressRule(d.line_type)) + ", or the job has as many destinations as the printer takes";
  }
  return v;
}

std::string DescribeDialFault(const dialstr::DialVerdict& v) {
  // Only the first fault is told, even if the verdict holds more.
  const dialstr::FaultName* f = v.first();
  if (!f) return "no fault";
  std::string out = f->name;
  if (v.position > 0) out += " at character " + std::to_string(v.position);
  return out + ": " + f->words;
}

std::string DescribeRefusal(const DestinationRequest& d, const DestinationVerdict& v) {
  // The dialled form is added only for a converted number, since the quoted address is then not
  // what was sent.
  const std::string dialled = v.converted ? " (dialled " + v.address + ")" : "";
  return "\"" + d.address + "\"" + dialled + " as " + JobLineTypeLabel(d.line_type) + ": " + v.why;
}

}  // namespace tev::client
