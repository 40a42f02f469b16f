' A second job on a locked printer: the error as VBScript reads it.
Set holder = CreateObject("Tevapi.FaxJob")
Set other = CreateObject("Tevapi.FaxJob")
holder.Open WScript.Arguments(0)
other.Open WScript.Arguments(0)
holder.Lock
On Error Resume Next
other.Lock
WScript.Echo "number=" & Hex(Err.Number)
WScript.Echo "description=" & Err.Description
WScript.Echo "source=" & Err.Source
On Error GoTo 0
WScript.Echo "last=" & other.LastResult
WScript.Echo "locked=" & holder.IsLocked & "," & other.IsLocked
holder.Unlock
other.Lock
WScript.Echo "after=" & other.LastResult & "," & other.IsLocked
other.Close
holder.Close
