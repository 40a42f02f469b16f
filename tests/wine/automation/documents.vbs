' Several files as one fax through Documents.  printer, four files, a file that cannot be sent.
Set job = CreateObject("Tevapi.FaxJob")
job.Open WScript.Arguments(0)
job.Destinations.Add "0123456"
On Error Resume Next
job.Send
WScript.Echo "nothing=" & Hex(Err.Number) & "|" & Err.Description & "|" & job.LastResult
Err.Clear
For i = 1 To 4
  job.Documents.Add WScript.Arguments(i)
Next
WScript.Echo "listed=" & job.Documents.Count & "|" & job.Documents(2)
job.Send
WScript.Echo "send=" & Hex(Err.Number) & "|" & Err.Description & "|" & job.LastResult & "|" & job.IsLocked
Err.Clear
x = job.Documents(9)
WScript.Echo "index=" & Hex(Err.Number) & "|" & Err.Description
Err.Clear
job.Documents.Add WScript.Arguments(5)
job.Send
WScript.Echo "refused=" & Hex(Err.Number) & "|" & Err.Description & "|" & job.LastResult & "|" & job.IsLocked
Err.Clear
job.Documents.Clear
WScript.Echo "cleared=" & job.Documents.Count
job.Close
