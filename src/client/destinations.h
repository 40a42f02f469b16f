// Destinations reach the library by one road, whichever face they come from
// (tevfax send and check, the automation's Destinations.Add): one
// TevSenderIndiv per destination, with its own line type and name, so a dial
// string may carry every code the library takes (sub-address, password...).
// A number written as people write it (+49 30 1234567) is dialled by the
// user's dialling settings (dialstr/written.h) before it reaches the library.
// A refusal is told in the dial-string library's words: the fault by name,
// where it lies, and what it means.
#pragma once

#include <cstdint>
#include <string>

#include "dialstr/vocabulary.h"
#include "dialstr/written.h"
#include "tevapi.h"

namespace tev::client {

struct DestinationRequest {
  // A dial string with its codes, a number as people write it, an e-mail or
  // a machine address.
  std::string address;
  std::string name;     // the recipient's name (RcptText1), at most TEV_MAX_FIELD_TEXT characters
  int32_t line_type = TEV_LINE_G3;
};

struct DestinationVerdict {
  int32_t code = TEV_OK;  // the library's answer (TEV_ERR_PARAM for what the road refuses itself)
  std::string address;    // as the library keeps it: it may rewrite the text
  bool converted = false;  // address is the dial string of a written number
  // The dial-string check of the address on its line type, when the line type
  // carries a dial string and the library refused it.
  dialstr::DialVerdict dial;
  std::string why;  // plain words; empty when accepted
  bool ok() const { return code == TEV_OK; }
};

// Adds one destination to the job of h (a context of printer). The job's line
// type becomes the destination's, as TevSenderIndiv makes it.
DestinationVerdict AddDestination(TevHandle h, const char* printer, const DestinationRequest& d);

// What a text dials on a destination of the job line type: the text itself,
// or the dial string of a number written as people write it, by the user's
// dialling settings. The one road of every face that takes destinations.
dialstr::DialledNumber DialledFor(const std::string& text, int32_t line_type);

// "cannot be dialled as written: a bracket that is not closed (character 5)".
std::string DescribeConversionRefusal(const dialstr::Conversion& c);

// "FAX_INVALID_DATA at character 5: a character that does not belong where it
// stands"; without "at ..." when the library reports no place.
std::string DescribeDialFault(const dialstr::DialVerdict& v);

// One line naming the destination and why it was refused:
// "\"0123X45\" as g3 (line type 1): FAX_INVALID_DATA at character 5: ...".
std::string DescribeRefusal(const DestinationRequest& d, const DestinationVerdict& v);

}  // namespace tev::client
