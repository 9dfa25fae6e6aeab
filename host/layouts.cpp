// The host's record headers in one translation unit, so that the layout
// checks beneath each record are compiled by every build, whichever headers
// the rest of the module happens to include. The session record and the
// image records are checked where session/ and module/ build them.
#include "host/arguments.h"
#include "host/encoding.h"
#include "host/records.h"
