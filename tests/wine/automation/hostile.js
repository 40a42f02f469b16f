// Hostile arguments, one JScript statement per argument after the printer:
// each must raise with a description, set the job's LastResult and leave the
// job's options as they were, within a few seconds.
var job = new ActiveXObject("Tevapi.FaxJob");
var printers = new ActiveXObject("Tevapi.Printers");
job.Open(WScript.Arguments(0));
job.Resolution = 3;
for (var i = 1; i < WScript.Arguments.length; ++i) {
  job.TTI = false;  // LastResult 0 before each row
  var outcome = "no error", started = new Date().getTime();
  try {
    eval(WScript.Arguments(i));
  } catch (x) {
    outcome = (x.number >>> 0).toString(16).toUpperCase() + "|" + x.description;
  }
  var quick = new Date().getTime() - started < 5000;
  WScript.Echo("row" + i + "=" + outcome + "|" + job.LastResult + "|" + quick);
}
WScript.Echo("after=" + job.Resolution + "|" + job.IsLocked);
