// The fax driver's libraries behind the job dialog, the tracking identifier
// and the printer address: file names, entry points and calling interface.
// The stand-ins used by the tests are written against the same declarations,
// so this header needs nothing but <cstdint>.
#pragma once

#include <cstdint>

namespace tev::drivers {

// ---- Job dialog ----------------------------------------------------------------
// Below the printer-driver directory: the 64-bit library of version-3 drivers,
// else the one of version-2 drivers.
inline constexpr char kFaxUiLibraryV3[] = "\\3\\kovfaxui64.dll";
inline constexpr char kFaxUiLibraryV2[] = "\\2\\kovfaxui.dll";
inline constexpr char kFaxUiEntry[] = "GetFaxUIParam";
// Set in the family word handed to the dialog.
inline constexpr uint32_t kFaxUiFamilyFlag = 0x8000;

namespace faxui_abi {
// Shows the dialog on the caller's thread. On confirmation (nonzero) *ticket
// holds the locked address of a movable block with a complete job ticket,
// which the caller then owns; on cancellation (0) nothing is handed over.
using GetFaxUIParamFn = int32_t (*)(uint32_t family_word, void** ticket, const char* printer, uint32_t hw_options);
}  // namespace faxui_abi

// ---- Tracking identifier -----------------------------------------------------------
inline constexpr char kTrackLibraryV3[] = "\\3\\JOBTRACE.DLL";
inline constexpr char kTrackLibraryV2[] = "\\2\\JOBTRACE.DLL";
inline constexpr char kTrackEntry[] = "JtMakeTrackID";
inline constexpr uint32_t kTrackIdLength = 21;

namespace track_abi {
// Writes a new identifier into buffer (*buffer_bytes in size); 0 on success.
using MakeTrackIDFn = uint32_t (*)(uint32_t reserved, char* buffer, uint32_t* buffer_bytes);
}  // namespace track_abi

// ---- Printer address -------------------------------------------------------------------
inline constexpr char kAddressLibrary[] = "PRNLOC64.DLL";
inline constexpr char kAddressEntry[] = "PlGetWinPrnAddr";

namespace address_abi {
// Writes the network address of the printer's device into buffer; 0 on success.
using GetWinPrnAddrFn = uint32_t (*)(const char* printer, uint32_t reserved, uint32_t buffer_bytes, char* buffer,
                                     void* reserved_ptr);
}  // namespace address_abi

// ---- Multi-job notification ------------------------------------------------------------
inline constexpr char kMultiJobFinishText[] = "MultiJob finish notification";
inline constexpr char kMultiJobCancelText[] = "MultiJob cancel notification";
static_assert(sizeof kMultiJobFinishText == 29 && sizeof kMultiJobCancelText == 29);

}  // namespace tev::drivers
