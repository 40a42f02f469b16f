// Fails with an uncaught error while its job holds the lock.
var job = new ActiveXObject("Tevapi.FaxJob");
job.Open(WScript.Arguments(0));
job.Lock();
WScript.Echo("locked=" + job.IsLocked);
job.Resolution = 9;  // raises TEV_ERR_PARAM, uncaught: the script ends here
WScript.Echo("reached=yes");
