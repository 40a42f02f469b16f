// Runs before the first key snapshot: Wine's cscript registers its own type
// library the first time it runs in a prefix.
WScript.Echo("ready=1");
