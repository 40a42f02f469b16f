' Sends a file the whole way: lock, print, spooler, unlock.  printer, file.
Set job = CreateObject("Tevapi.FaxJob")
job.Open WScript.Arguments(0)
job.Destinations.Add "0123456"
On Error Resume Next
job.Send WScript.Arguments(1)
WScript.Echo "send=" & Hex(Err.Number) & "|" & Err.Description & "|" & job.LastResult & "|" & job.IsLocked
Err.Clear
job.Send WScript.Arguments(1) & ".missing"
WScript.Echo "missing=" & Hex(Err.Number) & "|" & Err.Description & "|" & job.LastResult & "|" & job.IsLocked
