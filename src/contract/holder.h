// Whether the process that holds a printer's lock still runs, read from the
// object the holder keeps open (see HolderObjectName). Read-only: it opens
// and closes that object and touches nothing else. The library never takes a
// lock away on this answer; a program that recovers stuck printers may.
#pragma once

namespace tev::contract {

enum class HolderState {
  Running,  // the holder's object exists: its process still runs
  Gone,     // no such object: the holder ended, or is a build that keeps none
  Unknown,  // the object could not be looked up
};

// The holder of the printer's lock, or of the legacy profile's when printer is null.
HolderState ProbeHolder(const char* printer);

const char* HolderStateName(HolderState state);

}  // namespace tev::contract
