// printers.js - lists the printers and what their fax drivers offer, with the
// Tevapi automation objects (tevauto64.dll).
//
//   cscript //nologo printers.js [PRINTER]
//
// With a printer name it shows that printer alone; a name that no printer has
// prints the library's error text (e.description), with the fax printers
// there are, nearest first, and ends with 1, for example
//   TEV Fax X: TEV_ERR_PARAM: no printer named "TEV Fax X"; fax printers here, nearest first: "TEV Fax F1"
function yesNo(b) { return b ? "yes" : "no"; }

function show(p) {
  if (!p.Supported) {
    WScript.Echo(p.Name + ": no supported fax driver");
    return;
  }
  WScript.Echo(p.Name + (p.IsDefault ? " (default)" : "") + ": up to " + p.MaxDestinations +
               " destinations; line types " + p.LineTypeNames + "; authentication " + yesNo(p.Authentication) +
               ", result mail " + yesNo(p.ResultMail) + ", PIN " + yesNo(p.Pin) +
               ", direct addresses " + yesNo(p.DirectAddress));
}

// The script reports its own errors and ends with 1: Wine's cscript shows
// none and ends with 0.
function fail(text) {
  WScript.Echo(text);
  WScript.Quit(1);
}

var printers;
try {
  printers = new ActiveXObject("Tevapi.Printers");
} catch (e) {
  fail("cannot create Tevapi.Printers: " + e.description + " (0x" + (e.number >>> 0).toString(16).toUpperCase() +
       ")\nThe automation objects are not registered: run  regsvr32 <kit>\\bin\\tevauto64.dll" +
       "  from an administrator's prompt (64-bit cscript; see docs/automation.md).");
}
if (WScript.Arguments.length > 0) {
  var name = WScript.Arguments(0);
  try {
    show(printers.Item(name));
  } catch (e) {
    fail(name + ": " + e.description);
  }
} else {
  try {
    WScript.Echo(printers.Count + " printers");
    for (var each = new Enumerator(printers); !each.atEnd(); each.moveNext()) show(each.item());
  } catch (e) {
    fail("listing the printers failed: " + e.description);
  }
}
