// The test that sends a call to the multibyte variant of a function: the
// session uses a multibyte encoding and the first argument holds multibyte
// characters of it.
#pragma once

#include "host/records.h"

namespace lix {

// The EncodingObject when the first argument's text holds multibyte
// characters of the session encoding, else null.
EncodingObject* MultibyteEncodingFor(ArgumentBlock* block) noexcept;

// MultibyteEncodingFor, asked only in a multibyte session.
EncodingObject* MultibyteEncodingForCall(ArgumentBlock* block) noexcept;

}  // namespace lix
