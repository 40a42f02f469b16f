// One job made of the system calls the library's interface requires of it,
// and nothing else: the floor the library's own job is measured against.
#pragma once

// What the printer's family makes the job ask, as the family matrix has it.
struct FamilyAsks {
  bool max_by_hw_options;   // the destinations' limit is read from "HWOption"
  bool print_notification;  // the lock queries NTFYINF.DLL
  bool auth_flags_first;    // an authentication read asks the settings' flags first
};

// open, 3 options, 10 destinations one by one, lock, unlock, close on the
// printer; false when a call failed.
bool RequiredCallsJob(const char* printer, const char* driver, const FamilyAsks& family);
