' What a 32-bit macro does with the objects: every line it prints is
' "key=value" for the suite. Argument: the fax printer.
Option Explicit
Dim printers, p, names, job, d
Set printers = CreateObject("Tevapi.Printers")
names = ""
For Each p In printers
  names = names & "[" & p.Name & "]"
Next
WScript.Echo "printers=" & names
Set job = CreateObject("Tevapi.FaxJob")
job.Open WScript.Arguments(0)
job.Destinations.Add "0123456", "Ann"
WScript.Echo "destinations=" & job.Destinations.Count
job.Lock
WScript.Echo "locked=" & job.IsLocked
On Error Resume Next
job.Lock
WScript.Echo "again=" & Hex(Err.Number) & "|" & Err.Source & "|" & Err.Description
Err.Clear
job.Resolution = 7
WScript.Echo "resolution=" & Hex(Err.Number) & "|" & Err.Description
On Error Goto 0
WScript.Echo "lastresult=" & job.LastResult
job.Unlock
job.Close
Set d = CreateObject("Tevapi.DialString")
WScript.Echo "dial=" & d.Check("0123X45", 1).Ok & "|" & d.Check("0123X45", 1).Fault & "|" & d.Check("0123X45", 1).Position
WScript.Echo "done=1"
