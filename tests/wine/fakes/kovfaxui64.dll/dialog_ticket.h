// The job ticket that the stand-in dialog hands over when "confirmed", shared
// with the suite that checks what reaches the driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/layout.h"

namespace tevfake {

// Sizes the ticket, fills RecordCount, bounds the loop and places the options, so these four
// cannot disagree.
inline constexpr uint32_t kDialogRecords = 2;
inline constexpr char kDialogCover[] = "From the driver dialog";

// Counts from 10 to keep two final digits up to i = 89: 0 gives "0312 555 0110", 1 gives "0312 555
// 0111".
inline std::string DialogAddress(uint32_t i) { return "0312 555 01" + std::to_string(10 + i); }

inline std::vector<uint8_t> DialogTicket() {
  namespace t = tev::base::layout;
  // Zero-filled, so whatever is not written below stays zero bytes.
  std::vector<uint8_t> bytes(t::TicketSize(kDialogRecords), 0);
  uint8_t* header = bytes.data();
  t::WriteNumber(header, t::header::Flags, t::kDuplexOn | t::kTtiOn);
  t::WriteNumber(header, t::header::CoverKind, 1);
  t::WriteText(header, t::header::CoverRcpt1, kDialogCover);
  t::WriteNumber(header, t::header::RecordCount, kDialogRecords);
  for (uint32_t i = 0; i < kDialogRecords; ++i) {
    uint8_t* record = bytes.data() + t::RecordOffset(i);
    t::WriteNumber(record, t::record::LineCode, 0);
    t::WriteText(record, t::record::Address, DialogAddress(i));
    // Numbered from 1, unlike the address: record 0 is "Dialog recipient 1".
    t::WriteText(record, t::record::RcptText1, "Dialog recipient " + std::to_string(i + 1));
  }
  // The options' offset depends on the record count.
  t::WriteText(bytes.data() + t::OptionsOffset(kDialogRecords), t::options::UserCode, "DLG1");
  return bytes;
}

}  // namespace tevfake
