/* The public header must compile as plain C. */
#include "tevapi.h"

int tevapi_header_is_c(void) { return (int)sizeof(SendResult); }
