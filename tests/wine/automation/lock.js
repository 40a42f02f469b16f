// A second job on a locked printer: the error as JScript reads it.
var holder = new ActiveXObject("Tevapi.FaxJob"), other = new ActiveXObject("Tevapi.FaxJob");
holder.Open(WScript.Arguments(0));
other.Open(WScript.Arguments(0));
holder.Lock();
try {
  other.Lock();
  WScript.Echo("number=none");
} catch (x) {
  WScript.Echo("number=" + (x.number >>> 0).toString(16).toUpperCase());
  WScript.Echo("description=" + x.description);
}
WScript.Echo("last=" + other.LastResult);
WScript.Echo("locked=" + holder.IsLocked + "," + other.IsLocked);
holder.Unlock();
other.Lock();
WScript.Echo("after=" + other.LastResult + "," + other.IsLocked);
other.Close();
holder.Close();
