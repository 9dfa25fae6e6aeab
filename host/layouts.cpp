// Every record header in one translation unit, so that the layout checks
// beneath each record are compiled by every build, whichever headers the
// rest of the module happens to include.
#include "host/arguments.h"
#include "host/records.h"
#include "host/session_context.h"
#include "module/image_records.h"
