' send.vbs - faxes a file with the Tevapi automation objects (tevauto64.dll).
'
'   cscript //nologo send.vbs PRINTER FILE NUMBER [NUMBER...]
'
' A text file (.txt, .text, .log) is printed in readable pages; any other
' file, a .csv too, is printed by the program registered for it. A failure
' prints the library's own words, for example
'   send failed: TEV_ERR_LOCKED: another context holds the printer; held by "report.exe", which still runs (0x8004020A)
' and ends the script with exit code 1, as does a failed CreateObject (with
' how to register the objects). WScript.Quit ends the process without
' releasing any object, so Check closes the job first: nothing stays locked
' or open.
Option Explicit

Dim args, job, i
Set args = WScript.Arguments
If args.Count < 3 Then
  WScript.Echo "usage: cscript //nologo send.vbs PRINTER FILE NUMBER [NUMBER...]"
  WScript.Quit 2
End If

' The script reports its own errors: Wine's cscript shows none and ends with 0.
On Error Resume Next
Set job = CreateObject("Tevapi.FaxJob")
If Err.Number <> 0 Then
  WScript.Echo "cannot create Tevapi.FaxJob: " & Err.Description & " (error " & Err.Number & ")"
  WScript.Echo "The automation objects are not registered: run  regsvr32 <kit>\bin\tevauto64.dll" & _
               "  from an administrator's prompt (64-bit cscript; see docs/automation.md)."
  WScript.Quit 1
End If
job.Open args(0)
Check "open"
job.Resolution = 2        ' tevResolutionFine
Check "resolution"
For i = 2 To args.Count - 1
  job.Destinations.Add args(i)
  Check "destination " & args(i)
Next
job.Send args(1)
Check "send"
WScript.Echo "sent " & args(1) & " to " & job.Destinations.Count & " destination(s) through " & job.PrinterName
job.Close

Sub Check(what)
  If Err.Number <> 0 Then
    WScript.Echo what & " failed: " & Err.Description & " (0x" & Hex(Err.Number) & ")"
    job.Close
    WScript.Quit 1
  End If
End Sub
