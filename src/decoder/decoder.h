// Reads ticket bytes back into named fields, and prints them for people:
// the ticket tool, the driver simulator and the tests of every area that
// writes a ticket use it to look at what the driver would see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tev::decoder {

// Anything a well-formed ticket of this library never holds: reserved bytes
// or text padding that is not zero, unnamed header flag bits, values out of
// their range. Each entry is one short sentence; the ticket still decodes.
using Anomalies = std::vector<std::string>;

struct DecodedHeader {
  uint16_t Flags = 0;
  std::string StartTimeText;
  uint8_t CoverKind = 0;
  std::string CoverRcpt1;
  std::string CoverRcpt2;
  std::string CoverRcpt3;
  std::string CoverRcpt4;
  uint8_t Reserved279 = 0;
  uint16_t RecordCount = 0;
  Anomalies anomalies;
};

struct DecodedRecord {
  uint8_t LineCode = 0;
  int32_t LineType = 1;  // what the code reads back as
  std::string Address;
  std::string RcptText1;
  std::string RcptText2;
  std::string RcptText3;
  std::string RcptTag;
  Anomalies anomalies;
};

struct DecodedOptions {
  uint32_t Flags = 0;
  std::string SndrCompany;
  std::string SndrDept;
  std::string SndrName;
  std::string SndrTelNo;
  std::string SndrFaxNo;
  std::string Message;
  std::string UserCode;
  std::string UserID;
  std::string UserName;
  std::string DocName;
  std::string Password;
  std::string CoverPageName0;
  std::string OutputPath;
  std::string TrackID;
  std::string AuthUser;
  std::string AuthPassword;
  std::string ResultMailAddress;
  std::string SenderAddress;
  std::string SenderCode;
  uint32_t PrintNotification = 0;
  std::string PinCode;
  uint8_t TTIType = 0;
  Anomalies anomalies;
};

// What the bytes hold: a whole ticket, or a header and its records only (an
// assembled ticket before its options block is added).
enum class TicketShape { kWhole, kHeaderAndRecords };

struct DecodedTicket {
  DecodedHeader header;
  std::vector<DecodedRecord> records;
  std::optional<DecodedOptions> options;  // absent for kHeaderAndRecords
  uint32_t size = 0;                      // bytes the ticket takes
  Anomalies anomalies;                    // of the ticket as a whole
};

// Decodes a ticket; nullopt (and the reason in *why) when the bytes are too
// few for a header, or for the RecordCount records and the options block
// that the header announces. Bytes after the ticket must be zero, as in the
// published mapping; others are reported as an anomaly.
std::optional<DecodedTicket> DecodeTicket(std::span<const uint8_t> bytes, TicketShape shape = TicketShape::kWhole,
                                          std::string* why = nullptr);

// "Name: value" lines, one per field, with flag names spelled out. Secrets
// (the authentication and document-box passwords, the PIN code, the sender
// code) show only whether they are set and their length.
std::string FormatTicket(const DecodedTicket& ticket);

// How a secret field is shown: "(empty)" or "(set, N characters)".
std::string MaskedSecret(const std::string& secret);

}  // namespace tev::decoder
