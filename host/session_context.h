// Forwarding header: the SessionContext record lives in
// session/session_record.h. Include that instead.
#pragma once

#include "session/session_record.h"
