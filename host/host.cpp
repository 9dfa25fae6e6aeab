#include "host/host.h"

namespace lix::host {

HostPointers& hostPointers() noexcept {
    static HostPointers pointers{nullptr, nullptr};
    return pointers;
}

EncodingObject* encodingObject() noexcept {
    void** services = hostServices();
    if (services == nullptr) return nullptr;
    auto** caseServices = static_cast<void**>(services[HostServicesWord::CaseServices]);
    if (caseServices == nullptr) return nullptr;
    auto* object = static_cast<EncodingObject*>(caseServices[CaseServicesWord::EncodingObjectCache]);
    if (object == nullptr) {
        auto make = reinterpret_cast<HostServicesFn::MakeEncodingObject>(
            caseServices[CaseServicesWord::MakeEncodingObject]);
        void* second = nullptr;
        object = static_cast<EncodingObject*>(make(caseServices, u"ZEL", 3, &second));
        caseServices[CaseServicesWord::EncodingObjectCache] = object;
    }
    return object;
}

void fatalError(std::int64_t code) noexcept {
    hostCall<HostCallFn::FatalError>(HostCall::FatalError)(code, 0);
    // The host does not return from a fatal error; if it ever does, stop here.
    __builtin_trap();
}

std::int32_t formatNumber(double x, std::int32_t width, char* buffer, CallContext* context) noexcept {
    NumberFormatRequest request{};
    request.width = width;
    request.formatCode = NumberFormatBest;
    request.value = &x;
    request.valueSize = 8;
    request.buffer = buffer;
    request.fieldWidth = width;
    request.context = context;
    hostCall<HostCallFn::FormatNumber>(HostCall::FormatNumber)(&request);
    return request.width;
}

void* poolReallocate(HostPool* pool, void* block, std::int64_t oldSize, std::int64_t newSize) noexcept {
    return hostCall<HostCallFn::PoolReallocate>(HostCall::PoolReallocate)(pool, block, oldSize,
                                                                          newSize, 0);
}

void hexadecimalText(const std::uint8_t* bytes, std::int64_t n, char* output) noexcept {
    hostCall<HostCallFn::HexadecimalText>(HostCall::HexadecimalText)(bytes, n, 2 * n, 1, output);
}

void storeSessionSlot(CallContext* context, std::int64_t slot, void* pointer) noexcept {
    hostCall<HostCallFn::StoreSessionSlot>(HostCall::StoreSessionSlot)(context, slot, pointer);
}

std::int64_t optionText(std::int64_t option, char* buffer, std::int64_t* length,
                        CallContext* context) noexcept {
    char* text = buffer;
    return hostCall<HostCallFn::OptionText>(HostCall::OptionText)(0, option, 0, 0, 0, &text, length,
                                                                  0, context);
}

void reportOptionStatus(std::int64_t status) noexcept {
    hostCall<HostCallFn::ReportOptionStatus>(HostCall::ReportOptionStatus)(0, status);
}

std::int64_t namedNumericOption(const char* name, std::int64_t nameLength, void* value,
                                CallContext* context) noexcept {
    return hostCall<HostCallFn::NamedNumericOption>(HostCall::NamedNumericOption)(
        name, nameLength, 0, 0, 0, value, 0, context);
}

void fillShortText(char* field8) noexcept {
    hostCall<HostCallFn::FillShortText>(HostCall::FillShortText)(field8);
}

void optionFoundOuter(std::int64_t phase) noexcept {
    hostCall<HostCallFn::OptionFoundOuter>(HostCall::OptionFoundOuter)(0, phase);
}

void optionFoundInner() noexcept {
    hostCall<HostCallFn::OptionFoundInner>(HostCall::OptionFoundInner)(0, 28, 1);
}

std::int64_t parseInteger(const char* text, std::int64_t length, std::int64_t* used,
                          std::int64_t* value) noexcept {
    return hostCall<HostCallFn::ParseInteger>(HostCall::ParseInteger)(text, length, 0, used, value);
}

std::int64_t multibytePosition(const std::uint8_t* text, std::int64_t length, std::int64_t start,
                               std::int64_t mode) noexcept {
    return hostCall<HostCallFn::MultibytePosition>(HostCall::MultibytePosition)(text, length, start,
                                                                                mode);
}

std::int64_t multibyteCharKind(MultibyteScanState* state, std::int64_t index) noexcept {
    return hostCall<HostCallFn::MultibyteCharKind>(HostCall::MultibyteCharKind)(state, index);
}

// ------------------------------------------------------------------ scratch

Scratch::Scratch() noexcept {
    RootRecord* root = rootRecord();
    pool_ = root != nullptr ? root->scratchPool : nullptr;
    mark_ = (pool_ != nullptr && pool_->current != nullptr) ? pool_->current->nextFree : nullptr;
}

void* Scratch::allocate(std::uint64_t n, std::uint64_t flags) noexcept {
    if (pool_ == nullptr) return nullptr;
    ScratchChunk* chunk = pool_->current;
    const std::uint64_t rounded = (n + 7) & ~std::uint64_t{7};
    if (chunk != nullptr && chunk->freeBytes >= n && rounded <= chunk->freeBytes) {
        void* block = chunk->nextFree;
        pool_->lastBlock = block;
        chunk->nextFree += rounded;
        chunk->freeBytes -= static_cast<std::uint32_t>(rounded);
        return block;
    }
    return pool_->allocate(pool_, n, flags);
}

void Scratch::release() noexcept {
    if (released_ || pool_ == nullptr) return;
    released_ = true;
    ScratchChunk* chunk = pool_->current;
    if (chunk != nullptr) {
        std::uint8_t* start = reinterpret_cast<std::uint8_t*>(chunk);
        std::uint8_t* end = start + ScratchChunkDataOffset + chunk->dataSize;
        if (mark_ > start && mark_ < end) {
            chunk->nextFree = mark_;
            chunk->freeBytes = static_cast<std::uint32_t>(end - mark_);
            return;
        }
    }
    pool_->release(pool_, mark_);
}

// ------------------------------------------------------- values and calls

void reencodeArguments(ArgumentBlock* block) noexcept {
    if (block->form != Form::Call || block->siteKind != SiteKindReencode) return;
    void* handle =
        hostCall<HostCallFn::ReencodingHandle>(HostCall::ReencodingHandle)(block->context);
    auto reencode = hostCall<HostCallFn::ReencodeInPlace>(HostCall::ReencodeInPlace);
    ArgumentEntry* entries = argumentEntries(block);
    for (int i = 0; i < block->argCount; ++i) {
        ArgumentEntry& e = entries[i];
        if (e.value == nullptr || (e.kind & ArgKind::Character) == 0) continue;
        auto* value = static_cast<CharacterValue*>(e.value);
        if (value->data == nullptr || value->length <= 0) continue;
        if (reencode(handle, value->data, value) != 0) {
            value->length = static_cast<std::int64_t>(
                std::strlen(reinterpret_cast<const char*>(value->data)));
        }
    }
}

void* sessionSlot(CallContext* context, int slot) noexcept { return context->session[slot]; }

}  // namespace lix::host
