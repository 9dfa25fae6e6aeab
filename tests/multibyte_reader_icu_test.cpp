// MultibyteArgumentReader in-process against a UTF-8 substitute host: the
// slots of ModifierFlags, the measured texts and the start position.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "hostsim/binding.h"
#include "hostsim/linked_module.h"
#include "hostsim/substitute_host.h"
#include "module/entries.h"
#include "strings/common/multibyte.h"

namespace {

using hostsim::Value;
namespace Slot = lix::ModifierSlot;

// What the probe entry read on its last call.
struct Probe {
    lix::ArgumentRoles layout;
    lix::LayoutKind kind = lix::LayoutKind::Count;
    lix::MultibyteArguments in;
    lix::ModifierFlags flags{};
};
Probe probe;

std::uint32_t readArguments(lix::ArgumentBlock* block, double* result) {
    constexpr lix::FunctionDescriptor probeFunction{.name = "PROBE"};
    lix::MultibyteArgumentReader(block, lix::host::encodingObject(), probe.layout, probe.kind, probeFunction,
                                 probe.in, probe.flags);
    *result = 0;
    return lix::StatusOk;
}

class Reader : public ::testing::Test {
protected:
    static hostsim::HostConfig utf8() {
        hostsim::HostConfig config;
        config.encoding = hostsim::Encoding::Utf8;
        return config;
    }
    void SetUp() override {
        binding_.emplace(host.vector(), hostsim::linkedModule());
        table[lix::Slot::COUNTC] = reinterpret_cast<void*>(&readArguments);
        host.useFunctionTable(table);
    }
    void TearDown() override { binding_.reset(); }

    hostsim::CallResult read(lix::ArgumentRoles layout, lix::LayoutKind kind, const std::vector<Value>& args) {
        probe = Probe{};
        probe.layout = layout;
        probe.kind = kind;
        return host.call(lix::Slot::COUNTC, args);
    }

    // The same read through another host.
    hostsim::CallResult readOn(hostsim::Host& other, lix::ArgumentRoles layout, lix::LayoutKind kind,
                               const std::vector<Value>& args) {
        const hostsim::Binding bound(other.vector(), hostsim::linkedModule());
        other.useFunctionTable(table);
        probe = Probe{};
        probe.layout = layout;
        probe.kind = kind;
        return other.call(lix::Slot::COUNTC, args);
    }

    hostsim::Host host{utf8()};
    void* table[lix::FunctionTableSlots + 1] = {};
    std::optional<hostsim::Binding> binding_;
};

TEST_F(Reader, ModifierSlotsAndMeasuredTexts) {
    const lix::ArgumentRoles layout{.text = 0, .list = 1, .modifiers = 2};
    const hostsim::CallResult r =
        read(layout, lix::LayoutKind::Count, {Value::text("éa  "), Value::text("ж  "), Value::text("l aN t:bz")});
    const std::pair<int, int> set[] = {{Slot::L, 1}, {Slot::A, 1}, {Slot::N, 4}, {Slot::T, 1},
                                       {Slot::Colon, 1}, {Slot::Backward, 1}};
    lix::ModifierFlags expected{};
    for (auto [slot, value] : set) expected[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(value);
    EXPECT_EQ(probe.flags, expected);
    ASSERT_EQ(r.messages.size(), 1u);  // the z
    EXPECT_EQ(std::get<std::int64_t>(r.messages[0].inserts[1]), 'Z');

    // With T the texts are measured without their trailing blanks.
    EXPECT_EQ(probe.in.text.characters, 2);
    EXPECT_EQ(probe.in.text.bytes, 3);
    EXPECT_EQ(probe.in.text.untrimmedCharacters, 4);
    EXPECT_EQ(probe.in.text.untrimmedBytes, 5);
    EXPECT_EQ(probe.in.list.characters, 1);
    EXPECT_EQ(probe.in.list.bytes, 2);
    EXPECT_EQ(probe.in.second.characters, 0);
    EXPECT_FALSE(probe.in.hasStart);
}

TEST_F(Reader, DefaultDelimitersAndStart) {
    const lix::ArgumentRoles count{.text = 0};
    read(count, lix::LayoutKind::Count, {Value::text("é")});
    EXPECT_EQ(probe.flags[Slot::DefaultDelimiters], 1);
    read(count, lix::LayoutKind::Count, {Value::text("é"), Value::absent()});
    EXPECT_EQ(probe.flags[Slot::DefaultDelimiters], 0);

    lix::ArgumentRoles find{.text = 0, .second = 1, .start = 2};
    read(find, lix::LayoutKind::Find, {Value::text("é b"), Value::text("b"), Value::num(-2.5)});
    EXPECT_EQ(probe.flags[Slot::DefaultDelimiters], 1);
    EXPECT_EQ(probe.flags[Slot::Backward], 1);
    EXPECT_TRUE(probe.in.hasStart);
    EXPECT_EQ(probe.in.start, -2.5);
    EXPECT_EQ(probe.in.text.characters, 3);
    EXPECT_EQ(probe.in.second.characters, 1);

    find.list = 3;
    read(find, lix::LayoutKind::Find, {Value::text("é b"), Value::text("b"), Value::num(2), Value::text(" ")});
    EXPECT_EQ(probe.flags[Slot::DefaultDelimiters], 0);
    EXPECT_EQ(probe.flags[Slot::Backward], 0);
}

// A missing start, or one above 2147483647, is 1; a negative one sets the
// backward slot and stays as given.
TEST_F(Reader, StartPositions) {
    const lix::ArgumentRoles find{.text = 0, .second = 1, .start = 2};
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        Value start;
        double read;
        int backward;
    } cases[] = {
        {Value::missing(), 1, 0},          {Value::num(inf), 1, 0},
        {Value::num(-inf), 1, 0},          {Value::num(3000000000.0), 1, 0},
        {Value::num(2147483647.5), 1, 0},  {Value::num(2147483647.0), 2147483647.0, 0},
        {Value::num(0), 0, 0},             {Value::num(-3000000000.0), -3000000000.0, 1},
        {Value::num(-0.5), -0.5, 1},
    };
    for (const auto& c : cases) {
        read(find, lix::LayoutKind::Find, {Value::text("éb"), Value::text("b"), c.start});
        EXPECT_TRUE(probe.in.hasStart);
        EXPECT_EQ(probe.in.start, c.read) << c.read;
        EXPECT_EQ(probe.flags[Slot::Backward], c.backward) << c.read;
    }
}

// The letters are ASCII, taken as text of the session encoding as they
// stand, with no conversion by the host. The high-bit kind keeps ASCII as
// single bytes by what it is; another kind must count the letters one
// character a byte, or none of them is recognised.
TEST_F(Reader, AsciiLettersAsTheyStand) {
    const lix::ArgumentRoles layout{.text = 0, .modifiers = 1};
    const std::vector<Value> args = {Value::text("é"), Value::text("ik")};
    hostsim::HostConfig config = utf8();
    config.encodingKind = 3;
    hostsim::Host counting{config};
    for (hostsim::Host* h : {&host, &counting}) {
        const hostsim::CallResult r = readOn(*h, layout, lix::LayoutKind::Count, args);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_EQ(probe.flags[Slot::I], 1);
        EXPECT_EQ(probe.flags[Slot::K], 1);
    }

    // A counting service that takes two bytes for one character.
    const auto pairs = [](lix::EncodingObject*, const std::uint8_t*, std::int64_t length, std::int64_t,
                          std::int64_t* count) -> std::int64_t {
        *count = (length + 1) / 2;
        return 0;
    };
    for (hostsim::Host* h : {&host, &counting}) {
        const hostsim::Binding bound(h->vector(), hostsim::linkedModule());
        lix::host::encodingObject()->countCharacters = pairs;
    }
    EXPECT_TRUE(readOn(host, layout, lix::LayoutKind::Count, args).messages.empty());
    EXPECT_EQ(probe.flags[Slot::I], 1);
    const hostsim::CallResult r = readOn(counting, layout, lix::LayoutKind::Count, args);
    EXPECT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(probe.flags, lix::ModifierFlags{});
}

// A list of blanks only is passed over by the host's list test; blanks are
// never reported.
TEST_F(Reader, BlanksSetNothing) {
    const lix::ArgumentRoles layout{.text = 0, .modifiers = 1};
    for (const char* modifiers : {"   ", " i "}) {
        const hostsim::CallResult r = read(layout, lix::LayoutKind::Count, {Value::text("é"), Value::text(modifiers)});
        EXPECT_TRUE(r.messages.empty()) << modifiers;
        lix::ModifierFlags expected{};
        if (modifiers[1] == 'i') expected[Slot::I] = 1;
        EXPECT_EQ(probe.flags, expected) << modifiers;
    }
}

}  // namespace
