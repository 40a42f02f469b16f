' One job with many options; its published ticket is decoded by tevticket
' while the job holds the lock.  printer, tevticket.exe, output file.
Set job = CreateObject("Tevapi.FaxJob")
job.Open WScript.Arguments(0)
job.Resolution = 3
job.TTI = True
job.Duplex = True
job.StartTime = "07:30"
job.CoverFile = "C:\covers\orders.fcp"
job.CoverPage = 1
job.CoverPageSwitch = True
job.CoverRecipient = "Ann Example" & vbCrLf & "Sales"
job.CoverMessage = "Orders of the day"
job.SenderCompany = "KOVRA"
job.SenderName = "Bob"
job.UserCode = "1234"
job.UserID = "U1"
job.ResultMail = "office@example.com"
job.ResultMailOption = True
job.SetSenderInfo "0042", "123"
job.Destinations.Add "0123456", "Ann"
job.Destinations.Add "0987654", "Bob"
job.Lock
Set shell = CreateObject("WScript.Shell")
code = shell.Run("cmd /c """"" & WScript.Arguments(1) & """ --printer """ & WScript.Arguments(0) & """ > """ & WScript.Arguments(2) & """""", 0, True)
WScript.Echo "tevticket=" & code
job.Unlock
job.Close
