// The module frame through the real loaded library, and a few module
// internals in-process through lixbotra_core, all driven by the substitute host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "host/host.h"
#include "hostsim/substitute_host.h"
#include "test_support.h"
#include "module/entries.h"
#include "module/image_records.h"
#include "strings/common/messages.h"
#include "strings/common/result_room.h"

namespace {

using lixtest::loaded;

using hostsim::Host;
using hostsim::Value;

using ModuleFrame = lixtest::ModuleHost;

// Messages of catalog 744 are issued by name only: a bare number neither
// reaches the host's issue service nor makes a message.
template <typename M>
concept Issuable = requires(M message) { lix::host::issueMessage(message); };
// A named Message constant is accepted by issueMessage at compile time.
static_assert(Issuable<decltype(lix::Message::NameLiteralEmpty)>);
// Plain integers of either width do not compile as an issued message.
static_assert(!Issuable<std::int64_t>);
static_assert(!Issuable<int>);
// A CatalogMessage can be built neither from a bare int64 nor, when it takes a text and an int64
// insert, from a lone int.
static_assert(!std::is_constructible_v<lix::CatalogMessage<>, std::int64_t>);
static_assert(!std::is_constructible_v<lix::CatalogMessage<const char*, std::int64_t>, int>);
// number() can be read in a constant expression; ArgumentsNotInPairs carries number 9.
static_assert(lix::Message::ArgumentsNotInPairs.number() == 9);

// Reads the image information record that the host finds in the loaded library and checks its
// fixed layout.
TEST_F(ModuleFrame, ImageRecords) {
    const lix::ImageInformation* image = host.image();
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->tag, "KRO_Image_Information=");
    // Byte 22 ends the 22-character tag, and byte 23 after it must also be zero.
    EXPECT_EQ(image->tag[22], '\0');
    EXPECT_EQ(image->tag[23], '\0');
    EXPECT_EQ(image->count, 8u);
    ASSERT_NE(image->moduleList, nullptr);
    ASSERT_NE(image->moduleList[0], nullptr);
    // The module list ends with a null entry after exactly one descriptor.
    EXPECT_EQ(image->moduleList[1], nullptr);
    const lix::ModuleDescriptor* d = image->moduleList[0];
    EXPECT_EQ(d->header, 0xFFFF0000u);
    EXPECT_EQ(d->firstSize, 1024u);
    EXPECT_EQ(d->secondSize, 1024u);
    // The name is compared over the whole field, including its trailing zero bytes, so stray bytes
    // after the name fail.
    EXPECT_EQ(std::string(d->name, sizeof d->name), std::string("lixbotra\0\0\0\0", 12));
    EXPECT_EQ(d->entryCount, 1u);
    EXPECT_EQ(d->lastWord, 15u);
    EXPECT_NE(d->instanceEntry, nullptr);
}

// Both reserved slots return OK without marks or messages and leave the first argument as it was
// passed.
TEST_F(ModuleFrame, ReservedSlotsReturnZeroAndUnbuiltSlotsAreReported) {
    for (int slot : {lix::Slot::Reserved, lix::Slot::Reserved + 1}) {
        hostsim::CallResult r = host.call(slot, {Value::text("abc"), Value::num(1)});
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.status, lix::StatusOk);
        EXPECT_TRUE(r.marks.empty());
        EXPECT_TRUE(r.messages.empty());
        EXPECT_EQ(r.arguments[0].bytes, "abc");
    }
    // The module builds every slot; the host reports one its table leaves
    // empty, here in a copy of the table with COUNTW cleared.
    void** table = host.functionTable();
    // A stack copy of the table: the host uses it only until the original is put back below, while
    // the copy is still alive.
    void* partial[lix::FunctionTableWords];
    std::copy(table, table + lix::FunctionTableWords, partial);
    partial[lix::Slot::COUNTW] = nullptr;
    host.useFunctionTable(partial);
    // The host reports an empty slot as an error text instead of calling through it, while the
    // other slots of the copy still work.
    EXPECT_EQ(host.call("COUNTW", {Value::text("a")}).error, "COUNTW is not built");
    EXPECT_TRUE(host.call("FINDW", {Value::text("a"), Value::text("a")}).error.empty());
    host.useFunctionTable(table);
    // An unknown name throws, while the reserved entry's name is found even in lower case.
    EXPECT_THROW(host.call("NOSUCHFUNCTION", {}), std::invalid_argument);
    EXPECT_TRUE(host.call("reservedentry", {}).error.empty());
}

TEST_F(ModuleFrame, TableMatchesTheModuleSlotList) {
    void** table = host.functionTable();
    // blockSize gives the size of a block from the host's pool; the table must be exactly
    // FunctionTableBytes long.
    EXPECT_EQ(host.blockSize(table), static_cast<std::int64_t>(lix::FunctionTableBytes));
    const lix::SlotEntry* entries = lix::SlotEntries();
    // Slots count from 1 while the entry list is 0-based, hence slot - 1.
    for (int slot = 1; slot <= lix::FunctionTableSlots; ++slot) {
        EXPECT_EQ(entries[slot - 1].slot, slot);
        EXPECT_STREQ(Host::slotName(slot), entries[slot - 1].name) << slot;
        // Every slot is built, in the loaded module and in its list.
        EXPECT_NE(table[slot], nullptr) << slot;
        EXPECT_NE(entries[slot - 1].entry, nullptr) << slot;
    }
    // Word 0 of the table and every word from 41 up stay null.
    EXPECT_EQ(table[0], nullptr);
    for (int word = 41; word < lix::FunctionTableWords; ++word) EXPECT_EQ(table[word], nullptr);
}

// With the next allocation made to fail, the instance entry returns null; the following call
// succeeds and gives a table distinct from the one the host holds.
TEST_F(ModuleFrame, InstanceEntryReturnsNullWhenTheTableCannotBeAllocated) {
    void** (*instance)() = host.image()->moduleList[0]->instanceEntry;
    host.failAllocation(1);
    EXPECT_EQ(instance(), nullptr);
    void** fresh = instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, host.functionTable());
}

// While the binding to the second host lives, the instance entry allocates from that host's pool,
// which the first host reports as -1, not its own.
TEST_F(ModuleFrame, SecondMainCallLeavesTheSecondVector) {
    Host second;
    {
        const hostsim::Binding bound(second, loaded());
        ASSERT_TRUE(bound.ok()) << bound.error();
        // The instance entry now takes its table from the second host's pool.
        void** table = host.image()->moduleList[0]->instanceEntry();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(second.blockSize(table), static_cast<std::int64_t>(lix::FunctionTableBytes));
        EXPECT_EQ(host.blockSize(table), -1);
    }
    // Ended, the binding gives the module the first host's vector again.
    void** table = host.image()->moduleList[0]->instanceEntry();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(host.blockSize(table), static_cast<std::int64_t>(lix::FunctionTableBytes));
}

// qkvercn1 fills a raw buffer and returns 0; memcpy moves it into a VersionBlock so the fields can
// be read without casting the buffer.
TEST_F(ModuleFrame, VersionBlockTexts) {
    unsigned char buffer[lix::VersionBlockBytes];
    EXPECT_EQ(loaded().qkvercn1(buffer), 0u);
    lix::VersionBlock block;
    std::memcpy(&block, buffer, sizeof block);
    EXPECT_STREQ(block.fnc, "fnc");
    EXPECT_STREQ(block.version, "version");
    EXPECT_STREQ(block.separator, "::");
    EXPECT_STREQ(block.empty2, "");
    // rfind at position 0 tests that the hotfix field starts with its label.
    EXPECT_EQ(std::string(block.hotfixField).rfind("KRO_VERSION_HOTFIX_NUMBER=", 0), 0u);
    EXPECT_EQ(std::strlen(block.descriptionField), lix::PatchFieldLength);
}

// ----------------------------------------- module internals, in-process

using ModuleInternals = lixtest::InProcessHost;

// Traced room: needing 1 gives 1024, 1025 gives 2048, 2048 keeps 2048 without moving the data,
// 4500 gives 5000, and 9000 still gives 5000 with OK, capped at maxLength.
TEST_F(ModuleInternals, ResultRoomGrowsInSteps) {
    lix::CharacterValue result{};
    result.maxLength = 5000;
    result.pool = host.newPool();
    struct Step {
        std::int64_t needed, allocated;
    };
    for (const Step step : {Step{1, 1024}, Step{1025, 2048}, Step{2048, 2048}, Step{4500, 5000},
                            Step{9000, 5000}}) {
        const std::uint8_t* before = result.data;
        EXPECT_EQ(lix::ReserveResultRoom(&result, step.needed, lix::FixedResult::RecordRoom), lix::StatusOk);
        EXPECT_EQ(result.allocated, step.allocated) << step.needed;
        EXPECT_EQ(host.blockSize(result.data), step.allocated) << step.needed;
        if (step.needed == 2048) {
            EXPECT_EQ(result.data, before);  // already room: nothing moves
        }
    }

    // A failed allocation returns StatusNoMemory and leaves data null, although allocated already
    // reads 1024.
    lix::CharacterValue failing{};
    failing.maxLength = 5000;
    failing.pool = host.newPool();
    host.failAllocation(1);
    EXPECT_EQ(lix::ReserveResultRoom(&failing, 10, lix::FixedResult::RecordRoom), lix::StatusNoMemory);
    EXPECT_EQ(failing.allocated, 1024);
    EXPECT_EQ(failing.data, nullptr);

    std::uint8_t fixedBytes[8];
    // With no pool, RecordRoom keeps the caller's 8-byte buffer and records 8 as the room, even
    // when 100 bytes are asked for.
    lix::CharacterValue fixed{8, 0, fixedBytes, nullptr, 0};
    EXPECT_EQ(lix::ReserveResultRoom(&fixed, 100, lix::FixedResult::RecordRoom), lix::StatusOk);
    EXPECT_EQ(fixed.allocated, 8);
    EXPECT_EQ(fixed.data, fixedBytes);
    // The entries whose room is maxLength leave a fixed result as it came.
    lix::CharacterValue asGiven{8, 0, fixedBytes, nullptr, 3};
    EXPECT_EQ(lix::ReserveResultRoom(&asGiven, 100, lix::FixedResult::AsGiven), lix::StatusOk);
    EXPECT_EQ(asGiven.allocated, 3);
    EXPECT_EQ(asGiven.data, fixedBytes);
}

// Traced per site kind: 'H' and 0x88 sites issue message 28 on each of the first four calls, add
// message 29 naming the function on the fifth, then issue nothing; 'F' sites issue one message on
// every call.
TEST_F(ModuleInternals, WarningLimitPerSite) {
    struct Case {
        std::uint8_t kind;
        std::vector<std::size_t> messagesPerCall;
    };
    const Case cases[] = {
        {'H', {1, 1, 1, 1, 2, 0, 0}},
        {0x88, {1, 1, 1, 1, 2, 0, 0}},
        {'F', {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        lix::ArgumentBlock block{};
        block.siteKind = c.kind;
        for (std::size_t call = 0; call < c.messagesPerCall.size(); ++call) {
            // Cleared before each call so the count is that call's own.
            host.messages().clear();
            // The call returns StatusInvalidArgument whether or not a message is issued.
            EXPECT_EQ(lix::WarnResultCut(&block, lix::Message::ResultCut, "CAT", 7, 5), lix::StatusInvalidArgument);
            const auto& all = host.messages().all();
            ASSERT_EQ(all.size(), c.messagesPerCall[call]) << int(c.kind) << " call " << call + 1;
            if (!all.empty()) {
                EXPECT_EQ(all[0].number, 28);
            }
            if (all.size() == 2) {
                EXPECT_EQ(all[1].number, 29);
                EXPECT_EQ(all[1].inserts, std::vector<hostsim::Insert>{std::string("CAT")});
            }
        }
        // siteState counts the calls at limited sites and stays 0 at 'F' sites.
        EXPECT_EQ(block.siteState, c.kind == 'F' ? 0u : c.messagesPerCall.size());
    }
}

TEST_F(ModuleInternals, ReencodeArgumentsOnlyAtReencodingSitesInTheCallForm) {
    std::uint8_t text[] = {'a', 'b'};
    lix::CharacterValue withText{2, 2, text, nullptr, 0};
    lix::CharacterValue empty{2, 0, text, nullptr, 0};
    lix::CharacterValue noData{2, 2, nullptr, nullptr, 0};
    double number = 1;
    // Header and four trailing entries in one aligned buffer; argumentEntries locates the entries
    // after the header.
    alignas(8) std::uint8_t storage[sizeof(lix::ArgumentBlock) + 4 * sizeof(lix::ArgumentEntry)] = {};
    auto* block = reinterpret_cast<lix::ArgumentBlock*>(storage);
    block->argCount = 4;
    block->context = host.session().context();
    lix::ArgumentEntry* e = lix::argumentEntries(block);
    e[0] = {lix::ArgKind::Character, 0, {}, &withText};
    e[1] = {lix::ArgKind::Character, 0, {}, &empty};
    e[2] = {lix::ArgKind::Character, 0, {}, &noData};
    e[3] = {lix::ArgKind::Numeric, 0, {}, &number};
    struct Case {
        std::uint8_t form, kind;
        int calls;
    };
    int total = 0;
    // Only form 2 at a site other than 'F' re-encodes: (2,'x') adds one host call, while (1,'x')
    // and (2,'F') add none; reencodeCalls is cumulative, hence the running total.
    for (const Case c : {Case{2, 'x', 1}, Case{1, 'x', 0}, Case{2, 'F', 0}}) {
        block->form = c.form;
        block->siteKind = c.kind;
        lix::host::reencodeArguments(block);
        total += c.calls;
        EXPECT_EQ(host.reencodeCalls(), total);
    }
    EXPECT_EQ(withText.length, 2);  // a single-byte session re-encodes nothing
}

// isMissing is true for every value whose exponent bits are all ones (both infinities, NaN and the
// host's missing value) and false for finite values, down to the smallest denormal.
TEST(MissingValues, ExponentBitsAllOnes) {
    struct Case {
        double x;
        bool missing;
    };
    const Case cases[] = {
        {std::numeric_limits<double>::infinity(), true},
        {-std::numeric_limits<double>::infinity(), true},
        {std::numeric_limits<double>::quiet_NaN(), true},
        {lix::host::missingValue(), true},
        {0.0, false},
        {-1.0, false},
        {std::numeric_limits<double>::max(), false},
        {std::numeric_limits<double>::denorm_min(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(lix::host::isMissing(c.x), c.missing) << c.x;
}

}  // namespace
