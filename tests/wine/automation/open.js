// Opens that give no handle, and calls before an open: the code that fits.
// Each argument is a printer name ("" for the default printer).
var job = new ActiveXObject("Tevapi.FaxJob");
function attempt(key, action) {
  try {
    action();
    WScript.Echo(key + "=ok|" + job.LastResult);
  } catch (x) {
    WScript.Echo(key + "=" + (x.number >>> 0).toString(16).toUpperCase() + "|" + x.description + "|" + job.LastResult);
  }
}
attempt("lock", function () { job.Lock(); });
for (var i = 0; i < WScript.Arguments.length; ++i) {
  var name = WScript.Arguments(i);
  attempt("open." + name, function () { name === "" ? job.Open() : job.Open(name); });
  if (job.IsOpen) {
    WScript.Echo("printer." + name + "=" + job.PrinterName + "|" + job.Resolution);
    job.Close();
  }
}
