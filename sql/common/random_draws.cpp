/*
 * Draws values from a fresh random stream by running the module's stream code in this process
 * against a substitute host. Under a process-wide lock it binds a new host to the linked module,
 * allocates a stream with the request's seed and key, sets its method and stream number, and
 * initialises it. It then collects the host's messages and picks the function to call: the
 * stream's generator, or a method operation found by name. That function is called `skip` times
 * with results discarded, then `count` times with results kept. Each failure sets `error` and
 * returns what was gathered so far, and no exception leaves the function.
 */
#include "sql/common/random_draws.h"

#include <exception>
#include <mutex>

#include "hostsim/binding.h"
#include "hostsim/linked_module.h"
#include "hostsim/method_operations.h"
#include "hostsim/substitute_host.h"
#include "numbers.h"
#include "rng/random_stream.h"

namespace lixsql {

RandomDraws drawRandom(const RandomRequest& request) noexcept {
    RandomDraws out;
    try {
        // The module's stream code keeps one pair of host pointers for the process.
        static auto* lock = new std::mutex;
        std::lock_guard<std::mutex> hold(*lock);
        hostsim::Host host;
        const hostsim::Binding binding(host.vector(), hostsim::linkedModule());
        if (!binding.ok()) {
            out.error = "cannot bind the stream code: " + binding.error();
            return out;
        }
        host.makeCurrent();
        lix::rng::RandomStream* s =
            lix::rng::AllocateRandomStream(host.session().context(), request.seed, request.key);
        if (s == nullptr) {
            out.error = "the host gave no memory for the stream";
            return out;
        }
        // The name points into the request's string, which outlives every use of the stream in
        // this call.
        s->methodName = request.method.c_str();
        s->stream = request.stream;
        lix::rng::InitialiseStream(s);
        for (const hostsim::IssuedMessage& m : host.messages().all()) out.messages.push_back(m.text);
        out.method = s->method->name;
        out.status = s->status;

        // The generator entry returns doubles; a named operation brings its own kind.
        hostsim::OperationKind kind = hostsim::OperationKind::Double;
        void* fn = s->generator;
        if (request.op != "generator") {
            const hostsim::MethodOperation* found = hostsim::findMethodOperation(request.op);
            if (found == nullptr) {
                out.error = "no operation " + request.op;
                return out;
            }
            kind = found->kind;
            fn = hostsim::operationFunction(s->method->operations, *found);
        }
        if (fn == nullptr) {
            out.error = out.method + " has no operation " + request.op;
            return out;
        }
        // The kind decides how fn is cast: Double as UniformOp; Unsigned32 as Next32Op, widened to
        // 64 bits; anything else as Next64Op.
        auto draw = [&](bool keep) {
            if (kind == hostsim::OperationKind::Double) {
                const double x = reinterpret_cast<lix::rng::UniformOp>(fn)(s->state);
                if (keep) {
                    out.reals.push_back(x);
                    out.lines.push_back(lixtool::formatDouble(x));
                }
                return;
            }
            const std::uint64_t w = kind == hostsim::OperationKind::Unsigned32
                                        ? reinterpret_cast<lix::rng::Next32Op>(fn)(s->state)
                                        : reinterpret_cast<lix::rng::Next64Op>(fn)(s->state);
            if (keep) {
                out.words.push_back(w);
                out.lines.push_back(lixtool::formatUnsigned(w));
            }
        };
        out.integers = kind != hostsim::OperationKind::Double;
        // Skipped draws only advance the state: with skip 2 and count 3, the kept values are the
        // third to fifth the stream gives.
        for (std::uint64_t i = 0; i < request.skip; ++i) draw(false);
        for (std::uint64_t i = 0; i < request.count; ++i) draw(true);
    } catch (const std::exception& e) {
        out.error = e.what();
    } catch (...) {
        out.error = "unexpected failure";
    }
    return out;
}

}  // namespace lixsql
