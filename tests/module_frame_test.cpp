// The module frame through the real loaded library, and a few module
// internals in-process through lixbotra_core, all driven by the substitute host.
#include <gtest/gtest.h>

#include <cstring>

#include "host/host.h"
#include "hostsim/host.h"
#include "module/entries.h"
#include "module/image_records.h"

namespace {

using hostsim::Host;
using hostsim::Value;

const hostsim::LoadedModule& loaded() {
    static const hostsim::LoadedModule module = hostsim::loadModule(hostsim::defaultModulePath());
    return module;
}

class ModuleFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loaded().ok()) << loaded().error;
        ASSERT_TRUE(host.attach(loaded())) << host.error();
    }
    void TearDown() override { EXPECT_TRUE(host.guardViolations().empty()); }
    Host host;
};

TEST_F(ModuleFrame, ImageRecords) {
    const lix::ImageInformation* image = host.image();
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->tag, "KRO_Image_Information=");
    EXPECT_EQ(image->tag[22], '\0');
    EXPECT_EQ(image->tag[23], '\0');
    EXPECT_EQ(image->count, 8u);
    ASSERT_NE(image->moduleList, nullptr);
    ASSERT_NE(image->moduleList[0], nullptr);
    EXPECT_EQ(image->moduleList[1], nullptr);
    const lix::ModuleDescriptor* d = image->moduleList[0];
    EXPECT_EQ(d->header, 0xFFFF0000u);
    EXPECT_EQ(d->firstSize, 1024u);
    EXPECT_EQ(d->secondSize, 1024u);
    EXPECT_EQ(std::string(d->name, sizeof d->name), std::string("lixbotra\0\0\0\0", 12));
    EXPECT_EQ(d->entryCount, 1u);
    EXPECT_EQ(d->lastWord, 15u);
    EXPECT_NE(d->instanceEntry, nullptr);
}

TEST_F(ModuleFrame, ReservedSlotsReturnZeroAndUnbuiltSlotsAreReported) {
    for (int slot : {lix::Slot::Reserved, lix::Slot::Reserved + 1}) {
        hostsim::CallResult r = host.call(slot, {Value::text("abc"), Value::num(1)});
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.status, lix::StatusOk);
        EXPECT_TRUE(r.marks.empty());
        EXPECT_TRUE(r.messages.empty());
        EXPECT_EQ(r.arguments[0].bytes, "abc");
    }
    void** table = host.functionTable();
    for (int slot = 1; slot <= lix::FunctionTableSlots; ++slot) {
        if (table[slot] != nullptr) continue;
        hostsim::CallResult r = host.call(slot, {Value::text("a")});
        EXPECT_NE(r.error.find("not built"), std::string::npos) << slot;
    }
    EXPECT_THROW(host.call("NOSUCHFUNCTION", {}), std::invalid_argument);
    EXPECT_TRUE(host.call("reservedentry", {}).error.empty());
}

}  // namespace
