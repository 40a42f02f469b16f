// Dial-string verdicts: each argument is "text|line type" (line type may be empty).
var checker = new ActiveXObject("Tevapi.DialString");
for (var i = 0; i < WScript.Arguments.length; ++i) {
  var row = WScript.Arguments(i).split("|");
  try {
    var v = row[1] === "" ? checker.Check(row[0]) : checker.Check(row[0], row[1]);
    WScript.Echo(WScript.Arguments(i) + "=" + [v.Ok, v.Fault, v.Position, v.Message].join("|"));
  } catch (x) {
    WScript.Echo(WScript.Arguments(i) + "=error " + (x.number >>> 0).toString(16) + " " + x.description);
  }
}
