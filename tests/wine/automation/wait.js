// FaxJob.WaitForPrinter: its range, and a Lock (or a Send of the file, when
// one is named) that waits for another job. Arguments: printer, seconds, file.
var job = new ActiveXObject("Tevapi.FaxJob");
function attempt(key, action) {
  try {
    action();
    WScript.Echo(key + "=ok|" + job.LastResult);
  } catch (x) {
    WScript.Echo(key + "=" + (x.number >>> 0).toString(16).toUpperCase() + "|" + x.description + "|" + job.LastResult);
  }
}
var file = WScript.Arguments.length > 2 ? WScript.Arguments(2) : "";
attempt("range", function () { job.WaitForPrinter = -1; });
attempt("set", function () { job.WaitForPrinter = Number(WScript.Arguments(1)); });
WScript.Echo("seconds=" + job.WaitForPrinter);
job.Open(WScript.Arguments(0));
var started = new Date().getTime();
attempt("lock", function () {
  if (file) {
    job.Destinations.Add("0123456789");
    job.Send(file);
  } else {
    job.Lock();
    job.Unlock();
  }
});
WScript.Echo("waited=" + Math.round((new Date().getTime() - started) / 1000));
job.Close();
