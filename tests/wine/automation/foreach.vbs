' For Each over the collections, as VBScript walks them.  printer.
Set printers = CreateObject("Tevapi.Printers")
names = ""
For Each p In printers
  names = names & "[" & p.Name & "]"
Next
WScript.Echo "printers=" & names
Set job = CreateObject("Tevapi.FaxJob")
job.Open WScript.Arguments(0)
job.Destinations.Add "0123456", "Ann"
job.Destinations.Add "0234567", "Bob"
numbers = ""
For Each d In job.Destinations
  numbers = numbers & d.Number & ":" & d.Name & ":" & d.LineType & " "
Next
WScript.Echo "destinations=" & numbers
WScript.Echo "second=" & job.Destinations(2).Name
job.Destinations.Clear
WScript.Echo "cleared=" & job.Destinations.Count & "|" & job.LastResult
