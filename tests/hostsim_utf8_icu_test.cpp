// The EncodingObject of the substitute host's UTF-8 sessions: made by the case
// services' factory, and each of its services on well-formed and ill-formed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/records.h"
#include "hostsim/substitute_host.h"
#include "hostsim/utf8.h"

namespace {

using hostsim::Host;
using lix::CharacterCode;
using lix::CharacterCursor;
using lix::EncodingObject;

const std::uint8_t* bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
std::int64_t size(const std::string& s) { return static_cast<std::int64_t>(s.size()); }

// A default configuration with only the encoding switched to UTF-8; both the fixture's host and
// the host that overrides the kind start from it.
hostsim::HostConfig utf8Config() {
    hostsim::HostConfig config;
    config.encoding = hostsim::Encoding::Utf8;
    return config;
}

// Reaches the case-services table in two hops: the host vector's services word holds a table of
// raw words, and that table's case-services word holds another, each indexed by a named word
// constant.
void** caseServices(Host& host) {
    auto** services = static_cast<void**>(host.vector()[lix::HostVectorWord::HostServices]);
    return static_cast<void**>(services[lix::HostServicesWord::CaseServices]);
}

// Looks up the factory in the case-services table and passes that same table as its first
// argument, along with the requested name and number.
EncodingObject* make(Host& host, const char16_t* name, std::int64_t number) {
    void** cases = caseServices(host);
    auto factory = reinterpret_cast<lix::HostServicesFn::MakeEncodingObject>(
        cases[lix::CaseServicesWord::MakeEncodingObject]);
    // The out-word starts non-null (it holds its own address), so the expectation below proves the
    // factory writes null into it rather than leaving it untouched.
    void* second = &second;
    void* object = factory(cases, name, number, &second);
    EXPECT_EQ(second, nullptr);
    return static_cast<EncodingObject*>(object);
}

class Utf8Object : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the host must come before the object that is
    // made from it.
    Host host{utf8Config()};
    // Made during construction; a null result is caught in SetUp because ASSERT cannot be used in
    // an initialiser.
    EncodingObject* object = make(host, u"ZEL", 3);

    void SetUp() override { ASSERT_NE(object, nullptr); }

    // Decodes only the first character from offset 0; for a stray byte this gives whatever escaped
    // code the decoder produces.
    CharacterCode code(const std::string& character) {
        return hostsim::utf8::decode(bytes(character), size(character), 0).code;
    }
    // A cursor over `text` (not set yet).
    static CharacterCursor cursorOver(const std::string& text) { return {bytes(text), size(text), 0, 0, 0, 0}; }
};

TEST_F(Utf8Object, TheFactoryAnswersOnlyItsRequestAndFillsItsServiceWords) {
    EXPECT_EQ(caseServices(host)[lix::CaseServicesWord::EncodingObjectCache], nullptr);
    // A second request with the same name and number gives back the very same object.
    EXPECT_EQ(make(host, u"ZEL", 3), object);
    // Another number, or a name one character shorter or longer, gives null.
    EXPECT_EQ(make(host, u"ZEL", 2), nullptr);
    EXPECT_EQ(make(host, u"ZE", 3), nullptr);
    EXPECT_EQ(make(host, u"ZELX", 3), nullptr);
    EXPECT_EQ(object->encodingKind, lix::EncodingKindHighBit);
    EXPECT_EQ(object->multibyte, 4);
    // The words the module may call are filled; the others stay empty, so a
    // call through one of them fails at once.
    const std::vector<int> services = {9, 11, 12, 19, 24, 38, 48, 50, 73, 74, 75, 76, 77, 78};
    // Views the object as an array of pointer words, so each service slot can be tested for null
    // by index; only words from 6 up are checked.
    const void* const* words = reinterpret_cast<void* const*>(object);
    for (int word = 6; word < lix::EncodingObjectWords; ++word) {
        const bool service = std::find(services.begin(), services.end(), word) != services.end();
        EXPECT_EQ(words[word] != nullptr, service) << word;
    }

    // A host whose configuration sets encodingKind passes that kind through to the object it
    // makes.
    hostsim::HostConfig other = utf8Config();
    other.encodingKind = 3;
    Host counting(other);
    EXPECT_EQ(make(counting, u"ZEL", 3)->encodingKind, 3);
    // A default-configured host, whose encoding is not UTF-8, makes no object for the same
    // request.
    Host latin1;
    EXPECT_EQ(make(latin1, u"ZEL", 3), nullptr);
}

TEST_F(Utf8Object, CountsCharactersAndEncodesSingleByteText) {
    std::int64_t n = -1;
    // Eight bytes: a (1), é (2), 😀 (4) and a stray continuation byte (1); the stray byte counts as
    // one character, so 4 is expected.
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\x80";
    EXPECT_EQ(object->countCharacters(object, bytes(text), size(text), 0, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(object->countCharacters(object, bytes(text), 0, 0, &n), 0);
    EXPECT_EQ(n, 0);
    // A null text with a non-zero length must fail; the count is not checked after a failure.
    EXPECT_NE(object->countCharacters(object, nullptr, 3, 0, &n), 0);
}

TEST_F(Utf8Object, ListPositionsCaseAndListTest) {
    // The string is split before "A" because "\xFFA" would be read as a single hex escape; the
    // list holds x, é, €, a stray 0xFF and A at positions 0 to 4.
    const std::string list = "x\xC3\xA9\xE2\x82\xAC\xFF" "A";
    EXPECT_EQ(object->listPosition(object, bytes(list), size(list), 'x'), 0);
    EXPECT_EQ(object->listPosition(object, bytes(list), size(list), 0xE9), 1);
    EXPECT_EQ(object->listPosition(object, bytes(list), size(list), 0x20AC), 2);
    // The stray byte is found only under its escaped code, EscapeBase plus the byte value.
    EXPECT_EQ(object->listPosition(object, bytes(list), size(list), hostsim::utf8::EscapeBase + 0xFF), 3);
    EXPECT_EQ(object->listPosition(object, bytes(list), size(list), 'A'), 4);
    // Lookup is by exact code, so a lowercase a does not match A; a zero-length list finds
    // nothing.
    EXPECT_EQ(object->listPosition(object, bytes(list), size(list), 'a'), -1);
    EXPECT_EQ(object->listPosition(object, bytes(list), 0, 'x'), -1);

    EXPECT_EQ(object->uppercase(object, 0xE9), 0xC9u);
    EXPECT_EQ(object->lowercase(object, 0x416), 0x436u);  // Cyrillic Zhe
    EXPECT_EQ(object->uppercase(object, '1'), static_cast<CharacterCode>('1'));
    // An escaped code is not a real character and passes through case mapping unchanged.
    EXPECT_EQ(object->uppercase(object, hostsim::utf8::EscapeBase + 0xE9), hostsim::utf8::EscapeBase + 0xE9);

    // A list of only spaces answers non-zero and one holding a letter answers zero.
    EXPECT_NE(object->listTest(object, bytes("   "), 3), 0);
    EXPECT_EQ(object->listTest(object, bytes(" b "), 3), 0);
}

// Each character against each class test; the rows give what the host answers.
TEST_F(Utf8Object, ClassTestsAndCaseKinds) {
    // One flag for each class test and case kind, in the order the loop checks them.
    struct Row {
        const char* character;
        bool alpha, punct, print, control, digit, space, hex, graph, upper, lower;
    };
    const Row rows[] = {
        {"A", 1, 0, 1, 0, 0, 0, 1, 1, 1, 0},
        {"g", 1, 0, 1, 0, 0, 0, 0, 1, 0, 1},
        {"\xC3\x89", 1, 0, 1, 0, 0, 0, 0, 1, 1, 0},      // É
        {"\xD0\xB6", 1, 0, 1, 0, 0, 0, 0, 1, 0, 1},      // ж
        {"\xE4\xB8\xAD", 1, 0, 1, 0, 0, 0, 0, 1, 0, 0},  // a CJK ideograph: a letter without case
        {"7", 0, 0, 1, 0, 1, 0, 1, 1, 0, 0},
        {"\xD9\xA3", 0, 0, 1, 0, 1, 0, 0, 1, 0, 0},      // Arabic-Indic digit three
        {"\xEF\xBC\xA6", 1, 0, 1, 0, 0, 0, 1, 1, 1, 0},  // fullwidth F
        {"!", 0, 1, 1, 0, 0, 0, 0, 1, 0, 0},
        {"\xC2\xBF", 0, 1, 1, 0, 0, 0, 0, 1, 0, 0},      // inverted question mark
        {"\xE3\x80\x81", 0, 1, 1, 0, 0, 0, 0, 1, 0, 0},  // ideographic comma
        {"+", 0, 0, 1, 0, 0, 0, 0, 1, 0, 0},             // a symbol, not punctuation
        {" ", 0, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        {"\xE3\x80\x80", 0, 0, 1, 0, 0, 1, 0, 0, 0, 0},  // ideographic space
        {"\t", 0, 0, 0, 1, 0, 1, 0, 0, 0, 0},
        {"\xC2\x85", 0, 0, 0, 1, 0, 1, 0, 0, 0, 0},      // next line
        {"\x80", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},          // a stray byte
    };
    for (const Row& r : rows) {
        const CharacterCode c = code(r.character);
        // The same test function is called with different class codes, so each call must pass both
        // the object and the code being asked about.
        auto test = [&](lix::EncodingFn::ClassTest fn, std::int64_t classCode) {
            return fn(object, c, classCode) != 0;
        };
        namespace Code = lix::CharacterClassCode;
        EXPECT_EQ(test(object->classTestLetters, Code::Alphabetic), r.alpha) << r.character;
        EXPECT_EQ(test(object->classTestLetters, Code::Punctuation), r.punct) << r.character;
        EXPECT_EQ(test(object->classTestLetters, Code::Printable), r.print) << r.character;
        EXPECT_EQ(test(object->classTestControls, Code::Control), r.control) << r.character;
        EXPECT_EQ(test(object->classTestControls, Code::Digit), r.digit) << r.character;
        EXPECT_EQ(test(object->classTestSpace, Code::Space), r.space) << r.character;
        EXPECT_EQ(test(object->classTestHex, Code::HexDigit), r.hex) << r.character;
        EXPECT_EQ(test(object->classTestGraphic, Code::Graphic), r.graph) << r.character;
        // The case kinds are asked through caseKind, not through the class tests; a caseless
        // letter such as the CJK row answers neither.
        EXPECT_EQ(object->caseKind(object, c, lix::CaseKindUpper) != 0, r.upper) << r.character;
        EXPECT_EQ(object->caseKind(object, c, lix::CaseKindLower) != 0, r.lower) << r.character;
    }
}

// Forward and backward over characters of one to four bytes and stray bytes.
TEST_F(Utf8Object, CursorWalksEitherWay) {
    // Byte offsets: a at 0, é at 1–2, the stray byte at 3, € at 4–6, 😀 at 7–10 and z at 11, twelve
    // bytes in all.
    const std::string text = "a\xC3\xA9\x80\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é stray € 😀 z
    const CharacterCode codes[] = {'a', 0xE9, hostsim::utf8::EscapeBase + 0x80, 0x20AC, 0x1F600, 'z'};
    const std::int64_t offsets[] = {0, 1, 3, 4, 7, 11};
    CharacterCursor cursor = cursorOver(text);
    CharacterCode c = 0;
    // A cursor that has not been set reads nothing and answers 0.
    EXPECT_EQ(object->readCharacter(object, &cursor, &c), 0);  // not set yet

    // The first forward step with target 0 sets the cursor on character 1; positions count from 1
    // while offsets count bytes from 0.
    EXPECT_EQ(object->moveCursor(object, &cursor, 0, lix::CursorForward), 1);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(cursor.position, k + 1);
        EXPECT_EQ(cursor.offset, offsets[k]);
        EXPECT_GT(object->readCharacter(object, &cursor, &c), 0);
        EXPECT_EQ(c, codes[k]) << k;
        const std::int64_t next = object->moveCursor(object, &cursor, 0, lix::CursorForward);
        // Each step answers the new position, and after the sixth character it answers
        // CursorExhausted instead.
        EXPECT_EQ(next, k < 5 ? k + 2 : lix::CursorExhausted);
    }
    EXPECT_EQ(cursor.position, 6);  // an exhausted move leaves the cursor alone

    cursor = cursorOver(text);
    // A first backward step from an unset cursor lands on the last character, position 6.
    EXPECT_EQ(object->moveCursor(object, &cursor, 0, lix::CursorBackward), 6);
    for (int k = 5; k >= 0; --k) {
        EXPECT_EQ(cursor.offset, offsets[k]);
        EXPECT_GT(object->readCharacter(object, &cursor, &c), 0);
        EXPECT_EQ(c, codes[k]) << k;
        EXPECT_EQ(object->moveCursor(object, &cursor, 0, lix::CursorBackward), k > 0 ? k : lix::CursorExhausted);
    }

    // A non-zero target sets the position directly whatever the direction; this order moves the
    // cursor both backward and forward from where it stands.
    for (std::int64_t p : {4, 2, 6, 1, 5}) {  // set, from ahead and from behind
        EXPECT_EQ(object->moveCursor(object, &cursor, p, lix::CursorForward), p);
        EXPECT_EQ(cursor.offset, offsets[p - 1]);
    }
    // Position 7 lies past the last character, so the move fails and the cursor keeps position 5.
    EXPECT_EQ(object->moveCursor(object, &cursor, 7, lix::CursorForward), lix::CursorExhausted);
    EXPECT_EQ(cursor.position, 5);

    // A cursor cut short reads nothing at or after its length.
    cursor = cursorOver(text);
    // With length 2, only the lead byte 0xC3 of é lies inside the cursor.
    cursor.length = 2;  // the middle of the é: a lone lead byte
    EXPECT_EQ(object->moveCursor(object, &cursor, 2, lix::CursorForward), 2);
    // The lone lead byte reads as one escaped character, EscapeBase plus 0xC3, and the read
    // answers 1.
    EXPECT_EQ(object->readCharacter(object, &cursor, &c), 1);
    EXPECT_EQ(c, hostsim::utf8::EscapeBase + 0xC3);
    EXPECT_EQ(object->moveCursor(object, &cursor, 0, lix::CursorForward), lix::CursorExhausted);

    // With empty text, neither a step nor setting position 1 succeeds.
    CharacterCursor empty = cursorOver("");
    EXPECT_EQ(object->moveCursor(object, &empty, 0, lix::CursorForward), lix::CursorExhausted);
    EXPECT_EQ(object->moveCursor(object, &empty, 1, lix::CursorForward), lix::CursorExhausted);
}

TEST_F(Utf8Object, CompareAtTheCursor) {
    const std::string text = "x\xC3\x89t\xC3\xA9!";  // x É t é !
    CharacterCursor cursor = cursorOver(text);
    // Position 2 is É at byte offset 1, so every comparison below starts there.
    object->moveCursor(object, &cursor, 2, lix::CursorForward);
    struct Case {
        std::string second;
        std::int64_t flags;
        bool equal;
    };
    // Flags 2 makes éT match Ét; a second string that runs past the text differs, an empty one
    // matches, and a lone lead byte does not match É.
    const Case cases[] = {
        {"\xC3\x89t", 0, true},         {"\xC3\xA9T", 0, false},
        {"\xC3\xA9T", 2, true},         {"\xC3\x89t\xC3\xA9!", 0, true},
        {"\xC3\x89t\xC3\xA9!?", 0, false},  // runs past the text
        {"", 0, true},                  {"\xC3", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(object->compareAtCursor(object, &cursor, bytes(c.second), size(c.second), c.flags) == 0, c.equal)
            << c.second << " flags " << c.flags;
    // Nothing beyond the cursor's length takes part.
    cursor.length = 4;
    // Length 4 covers only x, É and t, so the é falls outside and a match that needs it fails,
    // while Ét alone still matches.
    EXPECT_NE(object->compareAtCursor(object, &cursor, bytes("\xC3\x89t\xC3\xA9"), 5, 0), 0);
    EXPECT_EQ(object->compareAtCursor(object, &cursor, bytes("\xC3\x89t"), 3, 0), 0);
}

}  // namespace
