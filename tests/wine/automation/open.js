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
    attempt("add." + name, function () { job.Destinations.Add("0123456"); job.Destinations.Add("0234567"); });
    attempt("bad." + name, function () { job.Destinations.Add("01a3"); });
    WScript.Echo("count." + name + "=" + job.Destinations.Count);
    job.Close();
  }
}
