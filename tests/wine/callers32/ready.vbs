' Wine's 32-bit cscript sets itself up the first time it runs in a prefix,
' and that first script may print nothing.
WScript.Echo "ready=1"
