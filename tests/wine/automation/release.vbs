' Ends while its job holds the lock: releasing the object must free the printer.
Set job = CreateObject("Tevapi.FaxJob")
job.Open WScript.Arguments(0)
job.Lock
WScript.Echo "locked=" & job.IsLocked
