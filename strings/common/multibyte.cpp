#include "strings/common/multibyte.h"

#include "host/arguments.h"
#include "host/host.h"

namespace lix {

EncodingObject* MultibyteEncodingFor(ArgumentBlock* block) noexcept {
    const Arguments args(block);
    if (!args.present(0) || !args.isEncoded(0)) return nullptr;
    EncodingObject* object = host::encodingObject();
    if (object == nullptr || object->multibyte == 0) return nullptr;
    const Text text = args.text(0);
    if (object->encodingKind == EncodingKindHighBit) {
        for (std::int32_t i = 0; i < text.length; ++i) {
            if (text.data[i] >= 0x80) return object;
        }
        return nullptr;
    }
    std::int64_t characters = 0;
    if (object->countCharacters(object, text.data, text.length, 0, &characters) != 0) return nullptr;
    return characters < text.length ? object : nullptr;
}

EncodingObject* MultibyteEncodingForCall(ArgumentBlock* block) noexcept {
    return host::multibyteSession() ? MultibyteEncodingFor(block) : nullptr;
}

}  // namespace lix
