/*
 * Fills a GeneratorMethod from a definition: zeroes the record, copies the name (narrow and
 * UTF-16) and description, cut to their capacities, announces the method, then stores limits and
 * operations.
 */
#include "rng/generator_method.h"

#include <cstring>

#include "rng/stream_messages.h"

namespace lix::rng {

void SetUpMethod(GeneratorMethod* method, const MethodDefinition& definition) noexcept {
    std::memset(method, 0, sizeof *method);
    method->nameCapacity = MethodNameCapacity;
    method->descriptionCapacity = MethodDescriptionCapacity;
    // The record was just zeroed, so this is the same as assigning the definition's flags.
    method->flags |= definition.flags;

    const std::size_t nameBytes = std::strlen(definition.name);
    // At most capacity minus one bytes are kept, leaving room for the NUL: a 20-byte name keeps
    // 15.
    const std::size_t n = nameBytes < MethodNameCapacity - 1 ? nameBytes : MethodNameCapacity - 1;
    std::memcpy(method->name, definition.name, n);
    method->name[n] = 0;
    for (std::size_t i = 0; i < n; ++i)  // method names are ASCII
        method->wideName[i] = static_cast<unsigned char>(definition.name[i]);
    method->wideName[n] = 0;

    const std::size_t descriptionBytes = std::strlen(definition.description);
    const std::size_t d = descriptionBytes < MethodDescriptionCapacity - 1
                              ? descriptionBytes
                              : MethodDescriptionCapacity - 1;
    // No terminator is written; the memset already zeroed description[d], since d is at most 63.
    std::memcpy(method->description, definition.description, d);

    // An empty description announces the name instead.
    IssueStreamMessage(StreamMessage::MethodSetUp, d > 0 ? method->description : method->name);

    method->loadableBytes = definition.loadableBytes;
    method->loadableBits = static_cast<std::uint32_t>(definition.loadableBytes * 8);
    method->outputBits = definition.outputBits;
    method->maxSeed = definition.maxSeed;
    method->maxKey = definition.maxKey;
    method->operations = definition.operations;
}

}  // namespace lix::rng
