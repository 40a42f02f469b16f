// The creatable classes of tevauto64.dll and the helpers they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/com.h"

namespace tev::automation {

// Class-object entry points, one per coclass of the type library.
HRESULT CreatePrinters(REFIID riid, void** out);
HRESULT CreateFaxJob(REFIID riid, void** out);
HRESULT CreateDialString(REFIID riid, void** out);
HRESULT CreateSendResult(REFIID riid, void** out);

// Unlocks and closes the context of every job still alive: the DLL is being
// unloaded while a script still holds jobs it never released.
void ReleaseOpenJobs();

// For tevhost64.exe (hosting.h): the process that the jobs made on this
// thread serve, and the end of one such process, whose jobs are given up.
void ServeCaller(DWORD pid);
void CallerEnded(DWORD pid);

// An IEnumVARIANT over a fixed list of objects, for For Each and Enumerator.
HRESULT NewEnumerator(std::vector<ComPtr<IDispatch>> items, IUnknown** out);

// A job's line type given by number (1 to 16) or by any name of the clients'
// vocabulary (tev::client::ParseLineType); nullopt for anything else.
std::optional<int32_t> JobLineTypeArg(const VARIANT& v);
// The refusal's words for a value that is no line type.
std::string LineTypeRule();

// A printer name as the library wants it; refused text gives nullopt.
std::optional<std::string> AnsiPrinterName(const std::wstring& name);

}  // namespace tev::automation
