// The Windows headers for the library's clients (the send road, tevfax): the
// platform layer's own set is for that layer only.
#pragma once

#include <windows.h>
#include <winspool.h>
