// Loading a library that comes with the fax driver from the version
// subfolders of the printer-driver directory.
#pragma once

#include "platform/owners.h"

namespace tev::drivers {

// Loads dir\file with one separator between them. Empty when it does not
// load, or when the path would not fit in kPathRoom (last error 122, so that
// a caller never takes it for a missing file and falls back).
os::UniqueModule LoadFromDirectory(const char* dir, const char* file);

// On Windows 5 and later the version-3 file (a path below the driver
// directory, "\3\..."), then the version-2 file only when the first one is
// not there at all (error 126); any other load error stops the search. On
// older Windows the version-2 file alone. Empty when the version or the
// driver directory cannot be read, the path does not fit in 260 characters,
// or nothing loads.
os::UniqueModule LoadVersionedDriverLibrary(const char* v3_file, const char* v2_file);

}  // namespace tev::drivers
