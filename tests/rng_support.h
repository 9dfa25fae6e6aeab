// Shared pieces of the generator tests: a method set up in a record with
// its own state area, and a substitute host whose settings and message log
// a test can use.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "hostsim/binding.h"
#include "hostsim/linked_module.h"
#include "hostsim/message_log.h"
#include "hostsim/services.h"
#include "rng/generator_method.h"
#include "rng/methods/methods.h"

namespace rngtest {

// Binds the module's code linked into the tests to a vector holding only a
// substitute host's HostServices, for the life of the object.
class Host {
public:
    Host() : services(log), binding_(vectorWithServices(vector_, services), hostsim::linkedModule()) {}
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The texts of the lines printed so far.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& m : log.all())
            if (m.kind == hostsim::IssuedMessage::Kind::Line) out.push_back(m.text);
        return out;
    }
    // The coded messages issued so far.
    std::vector<hostsim::IssuedMessage> coded() const {
        std::vector<hostsim::IssuedMessage> out;
        for (const auto& m : log.all())
            if (m.kind == hostsim::IssuedMessage::Kind::Coded) out.push_back(m);
        return out;
    }
    std::vector<std::int64_t> codes() const {
        std::vector<std::int64_t> out;
        for (const auto& m : coded()) out.push_back(m.number);
        return out;
    }

    hostsim::MessageLog log;
    hostsim::Services services;

private:
    static void** vectorWithServices(std::array<void*, lix::HostVectorWords>& vector, hostsim::Services& services) {
        vector.fill(nullptr);
        vector[lix::HostVectorWord::HostServices] = services.record();
        return vector.data();
    }

    std::array<void*, lix::HostVectorWords> vector_{};
    hostsim::Binding binding_;
};

// A generator method set up in its own record, with a state area as large
// as a stream's, filled with a poison byte so that unwritten state shows.
struct Generator {
    explicit Generator(lix::rng::SetUpRoutine setUp) {
        state.fill(0xA5);
        setUp(&method);
    }
    const lix::rng::MethodOperations& ops() const { return method.operations; }
    void* s() { return state.data(); }
    template <typename T>
    T& as() {
        return *reinterpret_cast<T*>(state.data());
    }

    std::uint32_t next32() { return ops().next32(s()); }
    std::uint64_t next64() { return ops().next64(s()); }

    lix::rng::GeneratorMethod method{};
    alignas(16) std::array<std::uint8_t, lix::rng::MethodStateAreaBytes> state{};
};

inline lix::rng::SetUpRoutine setUpOf(const char* name) {
    for (const auto& entry : lix::rng::Methods)
        if (std::strcmp(entry.name, name) == 0) return entry.setUp;
    return nullptr;
}

}  // namespace rngtest
