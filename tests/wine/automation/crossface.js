// The automation face of the cross-face table (wt_crossface). Each argument
// is one row (see c_face.c, with the line type as written, in any spelling);
// each answer is "ROW=verdict|fault|position|line type name", the fault and
// its place read from the error's description.
function fault(text) {
  var m = /(FAX_[A-Z0-9_]+)( at character (\d+))?/.exec(text);
  return m ? m[1] + "|" + (m[3] ? m[3] : "0") : "-|0";
}
function named(text) {
  var m = / as ([a-z0-9_]+) \(line type/.exec(text);
  return m ? m[1] : "*";
}
function codeName(x) {
  var names = {"80040202": "TEV_ERR_PARAM", "80040203": "TEV_ERR_DESTINATION", "8004020C": "TEV_ERR_LOCK_FAILED",
               "800402FF": "TEV_ERR_UNAVAILABLE"};
  var hex = (x.number >>> 0).toString(16).toUpperCase();
  return names[hex] ? names[hex] : hex;
}
// "num" rows: a number as people write it, answered "verdict|dial string|why";
// the printer "(legacy)" is the default printer's legacy context.
function number(row) {
  try {
    if (row[1] === "") {
      var dial = new ActiveXObject("Tevapi.DialString").Convert(row[2], row[3]);
      var v = new ActiveXObject("Tevapi.DialString").Check(row[2], row[3]);
      if (v.DialString !== dial) return "mismatch|" + dial + "|Check checked " + v.DialString;
      return v.Ok ? "ok|" + dial + "|-" : "refused|" + dial + "|" + v.Fault + " " + v.Message;
    }
    var job = new ActiveXObject("Tevapi.FaxJob");
    if (row[1] === "(legacy)") job.Open(); else job.Open(row[1]);  // the default printer's legacy context
    try {
      return "ok|" + job.Destinations.Add(row[2], "", row[3]).Number + "|-";
    } finally {
      job.Close();
    }
  } catch (x) {
    return "refused|-|" + x.description;
  }
}
for (var i = 0; i < WScript.Arguments.length; ++i) {
  var arg = WScript.Arguments(i), row = arg.split("|"), out;
  try {
    if (row[0] === "num") {
      out = number(row);
    } else if (row[0] === "dest" && row[1] === "") {
      var v = new ActiveXObject("Tevapi.DialString").Check(row[2], row[3]);
      out = v.Ok ? "ok|-|0|*" : "refused|" + v.Fault + "|" + v.Position + "|*";
    } else {
      var job = new ActiveXObject("Tevapi.FaxJob");
      job.Open(row[1]);
      try {
        if (row[0] === "dest") {
          var d = job.Destinations.Add(row[2], "", row[3]);
          out = "ok|-|0|" + d.LineTypeName;
        } else if (row[0] === "opt") {
          if (row[2] === "resolution") job.Resolution = parseInt(row[3], 10);
          else if (row[2] === "at") job.StartTime = row[3];
          else if (row[2] === "mail") job.ResultMail = row[3];
          out = "ok|-|0|*";
        } else if (row[0] === "lock") {
          job.Destinations.Add("0123456");
          job.CoverPage = 1;
          job.CoverPageSwitch = true;
          job.Lock();
          job.Unlock();
          out = "ok|-|0|*";
        }
      } catch (x) {
        out = row[0] === "dest" ? "refused|" + fault(x.description) + "|" + named(x.description)
                                : "refused|" + codeName(x) + "|0|*";
      }
      job.Close();
    }
  } catch (x) {
    out = "error|" + codeName(x) + "|0|" + x.description;
  }
  WScript.Echo(arg + "=" + out);
}
