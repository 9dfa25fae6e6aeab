// The matching library for lixbotra.process: queries against choices,
// scored as the session's COMPLEV or COMPGED would score each pair, with the
// GIL given up while the library runs.
#include "python/matching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostsim/tables.h"
#include "match/match.h"
#include "python/gil.h"
#include "python/session.h"

namespace lixpy {
namespace {

// Views of a list of bytes objects; the list keeps them alive.
std::vector<lix::match::TextRef> views(const py::list& texts, const char* what) {
    std::vector<lix::match::TextRef> out;
    out.reserve(texts.size());
    for (const py::handle t : texts) {
        char* data = nullptr;
        Py_ssize_t length = 0;
        if (!PyBytes_Check(t.ptr()) || PyBytes_AsStringAndSize(t.ptr(), &data, &length) != 0)
            throw py::type_error(std::string(what) + " must be bytes");
        out.push_back({reinterpret_cast<const std::uint8_t*>(data), static_cast<std::int64_t>(length)});
    }
    return out;
}

unsigned threads(int workers) {
    if (workers > 0) return static_cast<unsigned>(workers);
    return std::max(1u, std::thread::hardware_concurrency());
}

// The plan of a call, or ValueError with what the entry would answer. A
// session whose last COMPCOST failed has no valid costs: COMPGED answers
// the missing value (120833) for every pair, and so `missing` is set.
lix::match::Plan plan(Session& session, const std::string& scorer, std::optional<double> cutoff,
                      const std::vector<std::string>& modifiers, std::size_t k, int workers, bool& missing) {
    lix::match::Options o;
    o.scorer = scorer == "compged" ? lix::match::Scorer::Compged : lix::match::Scorer::Complev;
    o.cutoff = cutoff;
    o.modifiers = modifiers;
    o.k = k;
    o.workers = threads(workers);
    o.costs = session.costTable();  // also refuses a closed session
    o.tables = {hostsim::latin1::uppercaseMap().data(), hostsim::latin1::charClassTable().data()};
    lix::match::Plan p;
    const lix::match::Status status = lix::match::MakePlan(o, p);
    if (status == lix::match::Status::InvalidCutoff)
        throw py::value_error("cutoff must be a whole number from 1 (the function returns 120836 for it)");
    missing = status == lix::match::Status::InvalidCosts;
    if (missing) return p;
    if (status != lix::match::Status::Ok) throw py::value_error(lix::match::StatusText(status));
    return p;
}

// Every query's score against every choice: the cutoff's value where the
// pair scores it or more (the entry's answer then); and the modifier
// letters the function ignores.
py::tuple scores(Session& session, const py::list& queries, const py::list& choices, const std::string& scorer,
                 std::optional<double> cutoff, const std::vector<std::string>& modifiers, int workers) {
    bool missing = false;
    const lix::match::Plan p = plan(session, scorer, cutoff, modifiers, 0, workers, missing);
    const std::vector<lix::match::TextRef> q = views(queries, "queries");
    const std::vector<lix::match::TextRef> c = views(choices, "choices");
    py::array_t<double> out({q.size(), c.size()});
    double* cells = out.mutable_data();
    {
        GilReleased released;
        const double none = std::numeric_limits<double>::quiet_NaN();
        std::fill(cells, cells + q.size() * c.size(), missing ? none : static_cast<double>(p.cutoff));
        if (!missing) {
            const lix::match::Choices prepared(p, c);
            const std::vector<lix::match::Match> kept = lix::match::MatchAll(p, q, prepared);
            for (const lix::match::Match& m : kept)
                cells[static_cast<std::size_t>(m.query) * c.size() + m.choice] = static_cast<double>(m.score);
        }
    }
    return py::make_tuple(out, p.unknownLetters);
}

// The best k choices a query: their indexes (-1 where fewer were kept) and
// scores (NaN there); and the modifier letters the function ignores.
py::tuple best(Session& session, const py::list& queries, const py::list& choices, const std::string& scorer,
               std::optional<double> cutoff, const std::vector<std::string>& modifiers, std::size_t k,
               int workers) {
    bool missing = false;
    const lix::match::Plan p = plan(session, scorer, cutoff, modifiers, k, workers, missing);
    const std::vector<lix::match::TextRef> q = views(queries, "queries");
    const std::vector<lix::match::TextRef> c = views(choices, "choices");
    py::array_t<std::int64_t> indexes({q.size(), k});
    py::array_t<double> found({q.size(), k});
    std::int64_t* ix = indexes.mutable_data();
    double* sc = found.mutable_data();
    {
        GilReleased released;
        std::fill(ix, ix + q.size() * k, -1);
        std::fill(sc, sc + q.size() * k, std::numeric_limits<double>::quiet_NaN());
        if (!missing) {
            const lix::match::Choices prepared(p, c);
            const std::vector<lix::match::Match> kept = lix::match::MatchAll(p, q, prepared);
            std::size_t at = 0;
            for (std::size_t i = 0; i < kept.size(); ++i) {
                if (i > 0 && kept[i].query != kept[i - 1].query) at = 0;
                const std::size_t cell = static_cast<std::size_t>(kept[i].query) * k + at++;
                ix[cell] = kept[i].choice;
                sc[cell] = static_cast<double>(kept[i].score);
            }
        }
    }
    return py::make_tuple(indexes, found, p.unknownLetters);
}

}  // namespace

void addMatching(py::module_& m) {
    m.def("match_scores", &scores, py::arg("session"), py::arg("queries"), py::arg("choices"), py::arg("scorer"),
          py::arg("cutoff"), py::arg("modifiers"), py::arg("workers"),
          "Every query's score against every choice (bytes each), as a float64 matrix; the ignored letters.");
    m.def("match_best", &best, py::arg("session"), py::arg("queries"), py::arg("choices"), py::arg("scorer"),
          py::arg("cutoff"), py::arg("modifiers"), py::arg("k"), py::arg("workers"),
          "The best k choices a query: (indexes, scores, ignored letters), -1 and NaN where fewer were kept.");
}

}  // namespace lixpy
