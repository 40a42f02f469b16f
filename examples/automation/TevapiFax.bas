Attribute VB_Name = "TevapiFax"
' TevapiFax - faxes from Office macros (Excel, Access, Word) with the Tevapi
' automation objects of tevauto64.dll.
'
' Import this module (File > Import File...). It binds late through
' CreateObject, so it needs no reference; for early binding and IntelliSense
' set a reference to "Tevapi" (Tools > References) and declare the variables
' As Tevapi.FaxJob and As Tevapi.Printers instead of As Object.
'
' Office 64-bit loads the 64-bit tevauto64.dll; register it once with
'   regsvr32 tevauto64.dll          (all users, as administrator)
'   regsvr32 /n /i:user tevauto64.dll   (this user only)
Option Explicit

' Faxes one file to one number; True when the job reached the printer.
Public Function FaxFile(ByVal printerName As String, ByVal filePath As String, _
                        ByVal faxNumber As String, Optional ByVal recipient As String = "") As Boolean
    Dim job As Object
    On Error GoTo Failed
    Set job = CreateObject("Tevapi.FaxJob")
    job.Open printerName
    job.Resolution = 2                 ' fine
    job.SenderCompany = "Example Ltd"
    job.Destinations.Add faxNumber, recipient
    job.Send filePath                  ' lock, print, wait for the spooler, unlock
    job.Close
    FaxFile = True
    Exit Function
Failed:
    ' Err.Description starts with the result code's name, e.g.
    ' TEV_ERR_LOCKED: another context holds the printer; held by ...; 429 is
    ' CreateObject's "ActiveX component can't create object".
    If Err.Number = 429 Then
        MsgBox "The fax was not sent: the Tevapi automation objects are not registered." & vbCrLf & _
               "Run regsvr32 tevauto64.dll from an administrator's prompt (64-bit Office).", vbExclamation, "Fax"
    Else
        MsgBox "The fax was not sent." & vbCrLf & Err.Description, vbExclamation, "Fax"
    End If
    FaxFile = False
    Set job = Nothing                  ' releasing the job unlocks and closes it
End Function

' Excel: faxes the active worksheet's used range as a text file, one row a line.
Public Sub FaxActiveSheet()
    Dim path As String, row As Range, cell As Range, line As String, f As Integer
    path = Environ$("TEMP") & "\" & ActiveSheet.Name & ".txt"
    f = FreeFile
    Open path For Output As #f
    For Each row In ActiveSheet.UsedRange.Rows
        line = ""
        For Each cell In row.Cells
            line = line & cell.Text & vbTab
        Next cell
        Print #f, line
    Next row
    Close #f
    If FaxFile(DefaultFaxPrinter(), path, InputBox("Fax number:", "Fax")) Then
        MsgBox "Faxed " & ActiveSheet.Name & ".", vbInformation, "Fax"
    End If
End Sub

' The first printer with a supported fax driver; the default printer first.
Public Function DefaultFaxPrinter() As String
    Dim printers As Object, p As Object
    Set printers = CreateObject("Tevapi.Printers")
    For Each p In printers
        If p.Supported And p.IsDefault Then DefaultFaxPrinter = p.Name: Exit Function
    Next p
    For Each p In printers
        If p.Supported Then DefaultFaxPrinter = p.Name: Exit Function
    Next p
End Function

' Lists the printers and what they offer in the Immediate window.
Public Sub ListFaxPrinters()
    Dim p As Object
    For Each p In CreateObject("Tevapi.Printers")
        Debug.Print p.Name, IIf(p.Supported, "fax, up to " & p.MaxDestinations & " destinations, " & _
                    p.LineTypeNames, "not a fax printer")
    Next p
End Sub
