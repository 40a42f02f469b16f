' Fetches a send result from the device.  host, file, missing file.
Set results = CreateObject("Tevapi.SendResult")
Set r = results.Fetch(WScript.Arguments(0), WScript.Arguments(1))
WScript.Echo "fields=" & r.Word14 & "|" & r.Word20 & "|" & r.Word22 & "|" & r.Char28 & "|" & r.Char29 & "|" & r.Status & "|" & r.Text32
On Error Resume Next
Set r = results.Fetch(WScript.Arguments(0), WScript.Arguments(2))
WScript.Echo "missing=" & Hex(Err.Number) & "|" & Err.Description
