// The image's exports: mcn_main, qkvercn1 and, on Windows, the load entry.
#include <cstdint>
#include <cstring>

#include "host/host.h"
#include "module/image_records.h"

#if defined(_WIN32)
#define LIX_EXPORT extern "C" __declspec(dllexport)
#else
#define LIX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Keeps the host's vector and its HostServices word; answers with the image record.
LIX_EXPORT const lix::ImageInformation* mcn_main(void** hostVector, std::uint64_t) noexcept {
    lix::host::HostPointers& pointers = lix::host::hostPointers();
    pointers.vector = hostVector;
    pointers.services = static_cast<void**>(hostVector[lix::HostVectorWord::HostServices]);
    return lix::ImageInformationRecord();
}

// Copies the 208-byte VersionBlock into the caller's buffer.
LIX_EXPORT std::uint64_t qkvercn1(void* buffer) noexcept {
    std::memcpy(buffer, lix::VersionBlockRecord(), lix::VersionBlockBytes);
    return 0;
}

#if defined(_WIN32)
// The load entry: nothing to do on load, unload or thread start or end.
extern "C" int DllMain(void*, unsigned long, void*) { return 1; }
#endif
