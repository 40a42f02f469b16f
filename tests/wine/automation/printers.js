// Lists the printers as a script sees them, one "key=value" line each.
var printers = new ActiveXObject("Tevapi.Printers");
WScript.Echo("count=" + printers.Count);
for (var e = new Enumerator(printers); !e.atEnd(); e.moveNext()) {
  var p = e.item();
  WScript.Echo("printer." + p.Name + "=" + [p.Supported, p.MaxDestinations, p.LineTypes, p.Authentication,
      p.ResultMail, p.Pin, p.DirectAddress].join(",") + " [" + p.LineTypeNames + "]");
}
WScript.Echo("first=" + printers.Item(1).Name);
WScript.Echo("byname=" + printers("tev fax f5").Name);
WScript.Echo("offers=" + printers("TEV Fax F3").OffersLineType("Machine-Mail") + "," + printers("TEV Fax F3").OffersLineType(2));
try {
  printers.Item(printers.Count + 1);
  WScript.Echo("beyond=no error");
} catch (x) {
  WScript.Echo("beyond=" + (x.number >>> 0).toString(16) + " " + x.description);
}
