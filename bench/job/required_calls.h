// One job made of the system calls the library's interface requires of it,
// and nothing else: the floor the library's own job is measured against.
#pragma once

// open, 3 options, 10 destinations one by one, lock, unlock, close on the
// printer; false when a call failed.
bool RequiredCallsJob(const char* printer, const char* driver);
