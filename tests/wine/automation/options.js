// Bad option values, one per argument "Property|value" after the printer: each
// must raise, leave the property as it was and set LastResult. ({omega} stands
// for a character that no ANSI code page of the tests has.)
var job = new ActiveXObject("Tevapi.FaxJob");
job.Open(WScript.Arguments(0));
job.Resolution = 3;
job.StartTime = "07:30";
for (var i = 1; i < WScript.Arguments.length; ++i) {
  var row = WScript.Arguments(i).split("|");
  var prop = row[0], value = row[1].replace("{omega}", "\u03A9");
  var before = job[prop], outcome = "no error";
  try {
    job[prop] = value;
  } catch (x) {
    outcome = (x.number >>> 0).toString(16).toUpperCase() + "|" + x.description;
  }
  WScript.Echo("row" + i + "=" + outcome + "|" + job.LastResult + "|" + (job[prop] === before));
}
job.Resolution = 1;
WScript.Echo("good=" + job.Resolution + "|" + job.LastResult);
