// Records shared with the host process. Every layout here is a binary
// interface: the host builds or reads these bytes at fixed offsets, so each
// field's offset and each record's size is pinned below its declaration.
// Both the module and the substitute host include this header; nothing else
// about the module is visible to the host.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace lix {

// ---------------------------------------------------------------- statuses

enum Status : std::uint32_t {
    StatusOk = 0,
    StatusMissingResult = 120833,     // 0x1D801
    StatusInvalidArgument = 120836,   // 0x1D804
    StatusNoMemory = 0x8001D811,
    StatusNoSessionContext = 0x80000803,
};

// The double stored wherever a numeric result is missing.
inline constexpr std::uint64_t MissingValueBits = 0xFFFFD10000000000ull;

// The double -pi, used as a reset value by session and stream records.
inline constexpr std::uint64_t MinusPiBits = 0xC00921FB54442D18ull;

// ------------------------------------------------------------ host vector

// Word numbers of the HostVector handed to mcn_main.
namespace HostVectorWord {
inline constexpr int HostCallTable = 0;     // table of module entry vectors
inline constexpr int HostCallFlags = 1;     // byte array: byte m set before calling module m
inline constexpr int RootRecord = 4;        // valid only while word 95 is zero
inline constexpr int UppercaseMap = 6;      // 256 bytes
inline constexpr int LowercaseMap = 7;      // 256 bytes
inline constexpr int CharClassTable = 8;    // 256 bytes of class bits
inline constexpr int TablePool = 10;        // HostPool for FunctionTables
inline constexpr int SessionEncoding = 13;  // session-encoding record
inline constexpr int HostServices = 82;     // HostServices record
inline constexpr int NoRootRecord = 95;     // nonzero: word 4 is not valid
}  // namespace HostVectorWord
inline constexpr int HostVectorWords = 96;

// Class bits of the CharClassTable.
namespace CharClass {
inline constexpr std::uint8_t Upper = 0x01;
inline constexpr std::uint8_t Lower = 0x02;
inline constexpr std::uint8_t Digit = 0x04;
inline constexpr std::uint8_t LetterOrDigit = 0x07;
inline constexpr std::uint8_t Blank = 0x08;
inline constexpr std::uint8_t Punctuation = 0x10;
inline constexpr std::uint8_t PrintingBlank = 0x20;
inline constexpr std::uint8_t Control = 0x40;
inline constexpr std::uint8_t HexDigit = 0x80;
}  // namespace CharClass

// ------------------------------------------------------------------ pools

struct HostPool;
using PoolAllocateFn = void* (*)(HostPool* pool, std::uint64_t size, std::uint32_t flags);
using PoolReallocateFn = void* (*)(HostPool* pool, void* block, std::uint64_t newSize,
                                   std::uint32_t flags);

// A host memory pool. Blocks come back zero-filled.
struct HostPool {
    PoolAllocateFn allocate;      // word 0
    void* reserved[4];            // words 1-4: the host's own
    PoolReallocateFn reallocate;  // word 5
};
static_assert(offsetof(HostPool, allocate) == 0x00);
static_assert(offsetof(HostPool, reallocate) == 0x28);
static_assert(sizeof(HostPool) == 48);

// Allocation flag words the module passes (their meaning is the host's).
namespace PoolFlags {
inline constexpr std::uint32_t FunctionTable = 0x2006;
inline constexpr std::uint32_t SessionContext = 0x3006;
inline constexpr std::uint32_t SessionTable = 0x2006;
inline constexpr std::uint32_t SiteCache = 0x2004;
inline constexpr std::uint32_t CostTable = 0x2004;
inline constexpr std::uint32_t WordCache = 0x2000;
inline constexpr std::uint32_t ResultGrowth = 0x40000000;
inline constexpr std::uint32_t RandomStream = 0x2006;
}  // namespace PoolFlags

// A chunk of the mark-and-release ScratchPool; its data area begins 24 bytes in.
struct ScratchChunk {
    void* link;                 // the host's own
    std::uint8_t* nextFree;     // next free address
    std::uint32_t freeBytes;    // free bytes left in the data area
    std::uint32_t dataSize;     // size of the data area
};
static_assert(offsetof(ScratchChunk, nextFree) == 8);
static_assert(offsetof(ScratchChunk, freeBytes) == 16);
static_assert(offsetof(ScratchChunk, dataSize) == 20);
static_assert(sizeof(ScratchChunk) == 24);
inline constexpr std::size_t ScratchChunkDataOffset = 24;

struct ScratchPool;
using ScratchAllocateFn = void* (*)(ScratchPool* pool, std::uint64_t size, std::uint64_t flags);
using ScratchReleaseFn = void (*)(ScratchPool* pool, void* mark);

// The host's working storage, handed out between a mark and its release.
struct ScratchPool {
    ScratchChunk* current;       // word 0: current chunk or null
    void* lastBlock;             // word 1: block last handed out by the fast path
    ScratchAllocateFn allocate;  // word 2
    ScratchReleaseFn release;    // word 3
};
static_assert(offsetof(ScratchPool, current) == 0);
static_assert(offsetof(ScratchPool, lastBlock) == 8);
static_assert(offsetof(ScratchPool, allocate) == 16);
static_assert(offsetof(ScratchPool, release) == 24);
static_assert(sizeof(ScratchPool) == 32);

// The root record in HostVector word 4.
struct RootRecord {
    void* reserved0[11];
    ScratchPool* scratchPool;  // word 11
    void* reserved1[22];
    void* ownerContext;        // word 34: the host's own call context
};
static_assert(offsetof(RootRecord, scratchPool) == 11 * 8);
static_assert(offsetof(RootRecord, ownerContext) == 0x110);

// ------------------------------------------------------- calls and values

// The host's call context (the ArgumentBlock's `context`).
struct CallContext {
    void* reserved[5];
    HostPool* pool;   // word 5: blocks that live as long as the call context
    void** session;   // word 6: the session record; its word k is session slot k
};
static_assert(offsetof(CallContext, pool) == 0x28);
static_assert(offsetof(CallContext, session) == 0x30);

inline constexpr int SessionContextSlot = 37;

// A character value; as the ResultBuffer it receives a character result.
struct CharacterValue {
    std::int64_t maxLength;  // declared length
    std::int64_t length;     // current length in bytes
    std::uint8_t* data;      // not NUL-terminated
    HostPool* pool;          // growth pool, or null for a fixed block of maxLength bytes
    std::int64_t allocated;  // bytes available at data when pool is set
};
static_assert(offsetof(CharacterValue, maxLength) == 0x00);
static_assert(offsetof(CharacterValue, length) == 0x08);
static_assert(offsetof(CharacterValue, data) == 0x10);
static_assert(offsetof(CharacterValue, pool) == 0x18);
static_assert(offsetof(CharacterValue, allocated) == 0x20);
static_assert(sizeof(CharacterValue) == 40);

namespace ArgKind {
inline constexpr std::uint8_t Numeric = 0x01;
inline constexpr std::uint8_t Character = 0x02;
inline constexpr std::uint8_t Encoded = 0x08;   // may hold multibyte text of the session
inline constexpr std::uint8_t AnyCharacter = 0x0A;
}  // namespace ArgKind

inline constexpr std::uint8_t MarkAtFault = 0x01;

struct ArgumentEntry {
    std::uint8_t kind;
    std::uint8_t marks;
    std::uint8_t unused[6];
    void* value;  // double* or CharacterValue*; null for an absent optional argument
};
static_assert(offsetof(ArgumentEntry, kind) == 0);
static_assert(offsetof(ArgumentEntry, marks) == 1);
static_assert(offsetof(ArgumentEntry, value) == 8);
static_assert(sizeof(ArgumentEntry) == 16);

// The host's description of one call site; argCount ArgumentEntry records follow it.
struct ArgumentBlock {
    CallContext* context;
    std::uint8_t form;  // 1 function form, 2 call form
    std::uint8_t reserved0[7];
    std::uint64_t siteState;  // per-site word: a count or a pointer
    std::uint8_t siteKind;
    std::uint8_t reserved1[7];
    std::int32_t argCount;
    std::uint8_t reserved2[4];
};
static_assert(offsetof(ArgumentBlock, context) == 0x00);
static_assert(offsetof(ArgumentBlock, form) == 0x08);
static_assert(offsetof(ArgumentBlock, siteState) == 0x10);
static_assert(offsetof(ArgumentBlock, siteKind) == 0x18);
static_assert(offsetof(ArgumentBlock, argCount) == 0x20);
static_assert(sizeof(ArgumentBlock) == 0x28);

inline ArgumentEntry* argumentEntries(ArgumentBlock* block) {
    return reinterpret_cast<ArgumentEntry*>(reinterpret_cast<std::byte*>(block) +
                                            sizeof(ArgumentBlock));
}
inline std::size_t argumentBlockSize(int argCount) {
    return sizeof(ArgumentBlock) + sizeof(ArgumentEntry) * static_cast<std::size_t>(argCount);
}

namespace Form {
inline constexpr std::uint8_t Function = 1;
inline constexpr std::uint8_t Call = 2;
}  // namespace Form

// Site kinds whose ArgumentBlock (and so siteState) persists between calls.
inline constexpr bool siteStatePersists(std::uint8_t kind) {
    return kind == 'H' || kind == 'X' || kind == 'h' || kind == 0x88;
}
inline constexpr std::uint8_t SiteKindReencode = 'x';

// Handed to the number formatter (module 39, entry 0xB8).
struct NumberFormatRequest {
    std::int32_t width;        // in: field width; out: characters written
    std::int32_t formatCode;   // 99
    const double* value;
    std::int32_t valueSize;    // 8
    std::uint8_t reserved0[4];
    char* buffer;              // at least 33 bytes
    std::int32_t fieldWidth;   // the field width, kept while `width` returns the length
    std::uint8_t reserved1[12];
    CallContext* context;
    std::uint8_t reserved2[24];
};
static_assert(offsetof(NumberFormatRequest, width) == 0x00);
static_assert(offsetof(NumberFormatRequest, formatCode) == 0x04);
static_assert(offsetof(NumberFormatRequest, value) == 0x08);
static_assert(offsetof(NumberFormatRequest, valueSize) == 0x10);
static_assert(offsetof(NumberFormatRequest, buffer) == 0x18);
static_assert(offsetof(NumberFormatRequest, fieldWidth) == 0x20);
static_assert(offsetof(NumberFormatRequest, context) == 0x30);
static_assert(sizeof(NumberFormatRequest) == 80);
inline constexpr std::int32_t NumberFormatBest = 99;

// The session-encoding record in HostVector word 13; its word 3 is this record.
struct SessionEncodingInfo {
    std::uint8_t reserved0[72];
    std::uint8_t multibyte;  // byte 72: nonzero in a multibyte session
    std::uint8_t reserved1[3];
    std::int32_t kind;       // byte 76
};
static_assert(offsetof(SessionEncodingInfo, multibyte) == 72);
static_assert(offsetof(SessionEncodingInfo, kind) == 76);
struct SessionEncodingRecord {
    void* reserved[3];
    SessionEncodingInfo* info;  // word 3
};
static_assert(offsetof(SessionEncodingRecord, info) == 24);

// The session-encoding kind (byte 76) whose name-class searches the host
// answers whole through the multibyte position service.
inline constexpr std::int32_t SessionKindHostPositions = 20;

// ------------------------------------------------------- encoding object

// A character of the session encoding, as the EncodingObject's services hand
// it out and take it back. Its value is the host's: the module only compares
// codes it got from the same object.
using CharacterCode = std::uint32_t;

// A cursor over an encoded text, kept by the module and moved and read by the
// EncodingObject (words 19, 24 and 38). The module fills `text` and `length`
// and sets the cursor with word 19 before using it; the other fields are the
// object's. Nothing at or beyond text + length is ever read.
struct CharacterCursor {
    const std::uint8_t* text;  // the encoded text
    std::int64_t length;       // its length in bytes
    std::int64_t position;     // 1-based character position of the cursor; 0: not set
    std::int64_t offset;       // byte offset of the character at the cursor
    std::int32_t width;        // its length in bytes
    std::int32_t reserved;
};
static_assert(offsetof(CharacterCursor, text) == 0);
static_assert(offsetof(CharacterCursor, length) == 8);
static_assert(offsetof(CharacterCursor, position) == 16);
static_assert(offsetof(CharacterCursor, offset) == 24);
static_assert(offsetof(CharacterCursor, width) == 32);
static_assert(sizeof(CharacterCursor) == 40);

// What cursor moves return when they run off either end of the text.
inline constexpr std::int64_t CursorExhausted = -99;
inline constexpr std::int64_t CursorForward = 1;
inline constexpr std::int64_t CursorBackward = -1;

// Word numbers of the EncodingObject. Every service takes the object first.
namespace EncodingObjectWord {
inline constexpr int ListPosition = 9;       // index of a character in an encoded list
inline constexpr int Lowercase = 11;
inline constexpr int Uppercase = 12;
inline constexpr int MoveCursor = 19;
inline constexpr int CompareAtCursor = 24;
inline constexpr int ReadCharacter = 38;
inline constexpr int CountCharacters = 48;
inline constexpr int ListTest = 50;
inline constexpr int ClassTestLetters = 73;  // alphabetic, punctuation, printable
inline constexpr int CaseKind = 74;
inline constexpr int ClassTestControls = 75; // control, digit
inline constexpr int ClassTestSpace = 76;
inline constexpr int ClassTestHex = 77;
inline constexpr int ClassTestGraphic = 78;
}  // namespace EncodingObjectWord
inline constexpr int EncodingObjectWords = 79;

// Class codes of the class tests (words 73 and 75 to 78): sums of the host's
// class bits, which follow the CharClassTable's (0x01 upper, 0x02 lower, 0x04
// digit, 0x08 space, 0x10 punctuation, 0x20 printing blank, 0x40 control, 0x80
// hexadecimal digit) with 0x100 letter and 0x200 other graphic character.
namespace CharacterClassCode {
inline constexpr std::int64_t Alphabetic = 259;   // word 73
inline constexpr std::int64_t Punctuation = 16;   // word 73
inline constexpr std::int64_t Printable = 823;    // word 73
inline constexpr std::int64_t Control = 64;       // word 75
inline constexpr std::int64_t Digit = 4;          // word 75
inline constexpr std::int64_t Space = 40;         // word 76
inline constexpr std::int64_t HexDigit = 128;     // word 77
inline constexpr std::int64_t Graphic = 791;      // word 78
}  // namespace CharacterClassCode

// Questions of the case-kind service (word 74).
inline constexpr std::int64_t CaseKindUpper = 1;
inline constexpr std::int64_t CaseKindLower = 2;
// Flag of the compare service (word 24): compare without regard to case.
inline constexpr std::int64_t CompareIgnoreCase = 2;

// The host's object for the session encoding (case services word 120).
struct EncodingObject;
namespace EncodingFn {
// 0-based character index of `c` in the encoded list, or -1.
using ListPosition = std::int64_t (*)(EncodingObject* object, const std::uint8_t* list,
                                      std::int64_t length, CharacterCode c);
using CaseMap = CharacterCode (*)(EncodingObject* object, CharacterCode c);
// Position > 0 sets the cursor on that character; 0 moves it one character in
// `direction` (from an unset cursor: onto the first or last character).
// Returns the new position or CursorExhausted (the cursor then stays put).
using MoveCursor = std::int64_t (*)(EncodingObject* object, CharacterCursor* cursor,
                                    std::int64_t position, std::int64_t direction);
// 0 when the text at the cursor begins with the characters of `second`.
using CompareAtCursor = std::int64_t (*)(EncodingObject* object, const CharacterCursor* cursor,
                                         const std::uint8_t* second, std::int64_t length,
                                         std::int64_t flags);
// Stores the character at the cursor; returns its width in bytes, 0 for none.
using ReadCharacter = std::int64_t (*)(EncodingObject* object, const CharacterCursor* cursor,
                                       CharacterCode* c);
// Counts the characters of a text; nonzero means failure.
using CountCharacters = std::int64_t (*)(EncodingObject* object, const std::uint8_t* text,
                                         std::int64_t length, std::int64_t zero,
                                         std::int64_t* count);
// Nonzero when a modifier list need not be read.
using ListTest = std::int64_t (*)(EncodingObject* object, const std::uint8_t* list,
                                  std::int64_t length);
// Nonzero when `c` has one of the class bits of `code`.
using ClassTest = std::int64_t (*)(EncodingObject* object, CharacterCode c, std::int64_t code);
// Nonzero when `c` is upper-case (question 1) or lower-case (question 2).
using CaseKind = std::int64_t (*)(EncodingObject* object, CharacterCode c, std::int64_t question);
}  // namespace EncodingFn

struct EncodingObject {
    void* hostWords[4];                              // words 0-3: the host's own
    std::int32_t encodingKind;                       // byte 32
    std::uint8_t reserved0[4];
    std::int32_t multibyte;                          // byte 40: 0 for a single-byte encoding
    std::uint8_t reserved1[4];
    void* reserved2[3];                              // words 6-8
    EncodingFn::ListPosition listPosition;           // word 9
    void* reserved4;                                 // word 10
    EncodingFn::CaseMap lowercase;                   // word 11
    EncodingFn::CaseMap uppercase;                   // word 12
    void* reserved5[6];                              // words 13-18
    EncodingFn::MoveCursor moveCursor;               // word 19
    void* reserved6[4];                              // words 20-23
    EncodingFn::CompareAtCursor compareAtCursor;     // word 24
    void* reserved7[13];                             // words 25-37
    EncodingFn::ReadCharacter readCharacter;         // word 38
    void* reserved8[9];                              // words 39-47
    EncodingFn::CountCharacters countCharacters;     // word 48
    void* reserved9;                                 // word 49
    EncodingFn::ListTest listTest;                   // word 50
    void* reserved10[22];                            // words 51-72
    EncodingFn::ClassTest classTestLetters;          // word 73
    EncodingFn::CaseKind caseKind;                   // word 74
    EncodingFn::ClassTest classTestControls;         // word 75
    EncodingFn::ClassTest classTestSpace;            // word 76
    EncodingFn::ClassTest classTestHex;              // word 77
    EncodingFn::ClassTest classTestGraphic;          // word 78
};
static_assert(offsetof(EncodingObject, encodingKind) == 32);
static_assert(offsetof(EncodingObject, multibyte) == 40);
static_assert(offsetof(EncodingObject, listPosition) == EncodingObjectWord::ListPosition * 8);
static_assert(offsetof(EncodingObject, lowercase) == EncodingObjectWord::Lowercase * 8);
static_assert(offsetof(EncodingObject, uppercase) == EncodingObjectWord::Uppercase * 8);
static_assert(offsetof(EncodingObject, moveCursor) == EncodingObjectWord::MoveCursor * 8);
static_assert(offsetof(EncodingObject, compareAtCursor) == EncodingObjectWord::CompareAtCursor * 8);
static_assert(offsetof(EncodingObject, readCharacter) == EncodingObjectWord::ReadCharacter * 8);
static_assert(offsetof(EncodingObject, countCharacters) == EncodingObjectWord::CountCharacters * 8);
static_assert(offsetof(EncodingObject, listTest) == EncodingObjectWord::ListTest * 8);
static_assert(offsetof(EncodingObject, classTestLetters) == EncodingObjectWord::ClassTestLetters * 8);
static_assert(offsetof(EncodingObject, caseKind) == EncodingObjectWord::CaseKind * 8);
static_assert(offsetof(EncodingObject, classTestControls) == EncodingObjectWord::ClassTestControls * 8);
static_assert(offsetof(EncodingObject, classTestSpace) == EncodingObjectWord::ClassTestSpace * 8);
static_assert(offsetof(EncodingObject, classTestHex) == EncodingObjectWord::ClassTestHex * 8);
static_assert(offsetof(EncodingObject, classTestGraphic) == EncodingObjectWord::ClassTestGraphic * 8);
static_assert(sizeof(EncodingObject) == EncodingObjectWords * 8);
static_assert(std::is_standard_layout_v<EncodingObject>);
// An encodingKind whose multibyte characters are exactly those whose bytes
// have the high bit set (a text is multibyte when any byte has it).
inline constexpr std::int32_t EncodingKindHighBit = 20;

// ------------------------------------------------------------ host calls

// Module and entry numbers of the HostCall services.
struct HostCallId {
    int module;
    int entry;
};
namespace HostCall {
inline constexpr HostCallId IssueMessage{39, 0x46};
inline constexpr HostCallId FormatNumber{39, 0xB8};
inline constexpr HostCallId FormattedDiagnostic{39, 0x59};
inline constexpr HostCallId FatalError{39, 0x04};
inline constexpr HostCallId OptionText{39, 0x38};
inline constexpr HostCallId ReportOptionStatus{39, 0x82};
inline constexpr HostCallId NamedNumericOption{39, 0x39};
inline constexpr HostCallId FillShortText{39, 0xC2};
inline constexpr HostCallId OptionFoundOuter{39, 0x6C};
inline constexpr HostCallId OptionFoundInner{39, 0x8A};
inline constexpr HostCallId PoolReallocate{39, 0x22};
inline constexpr HostCallId HexadecimalText{0, 0x125};
inline constexpr HostCallId StoreSessionSlot{0, 0xC0};
inline constexpr HostCallId ParseInteger{0, 0x140};
inline constexpr HostCallId ReencodingHandle{40, 0x115};
inline constexpr HostCallId ReencodeInPlace{40, 0x60};
inline constexpr HostCallId MultibytePosition{4, 0x68};
inline constexpr HostCallId MultibyteCharKind{4, 0x23};
}  // namespace HostCall
inline constexpr int HostCallModules = 41;       // modules 0 to 40
inline constexpr int HostCallEntries = 0x141;    // entries 0 to 0x140

// Signatures of the HostCall services, as the module calls them.
namespace HostCallFn {
using IssueMessage = std::int64_t (*)(std::int64_t catalog, std::int64_t number, ...);
using FormatNumber = std::int64_t (*)(NumberFormatRequest* request);
using FormattedDiagnostic = std::int64_t (*)(const char* format, ...);
using FatalError = void (*)(std::int64_t code, std::int64_t zero);
using OptionText = std::int64_t (*)(std::int64_t zero0, std::int64_t option, std::int64_t zero1,
                                    std::int64_t zero2, std::int64_t zero3, char** text,
                                    std::int64_t* length, std::int64_t zero4, CallContext* context);
using ReportOptionStatus = std::int64_t (*)(std::int64_t zero, std::int64_t status);
using NamedNumericOption = std::int64_t (*)(const char* name, std::int64_t nameLength,
                                            std::int64_t zero0, std::int64_t zero1,
                                            std::int64_t zero2, void* value, std::int64_t zero3,
                                            CallContext* context);
using FillShortText = std::int64_t (*)(char* field8);
using OptionFoundOuter = std::int64_t (*)(std::int64_t zero, std::int64_t phase);
using OptionFoundInner = std::int64_t (*)(std::int64_t zero, std::int64_t code, std::int64_t one);
using PoolReallocate = void* (*)(HostPool* pool, void* block, std::int64_t oldSize,
                                 std::int64_t newSize, std::int64_t zero);
using HexadecimalText = std::int64_t (*)(const std::uint8_t* bytes, std::int64_t n,
                                         std::int64_t outLength, std::int64_t upper, char* output);
using StoreSessionSlot = std::int64_t (*)(CallContext* context, std::int64_t slot, void* pointer);
using ParseInteger = std::int64_t (*)(const char* text, std::int64_t length, std::int64_t zero,
                                      std::int64_t* used, std::int64_t* value);
using ReencodingHandle = void* (*)(CallContext* context);
using ReencodeInPlace = std::int64_t (*)(void* handle, std::uint8_t* text, CharacterValue* value);
using MultibytePosition = std::int64_t (*)(const std::uint8_t* text, std::int64_t length,
                                           std::int64_t start, std::int64_t mode);
using MultibyteCharKind = std::int64_t (*)(void* scanState, std::int64_t index);
}  // namespace HostCallFn

// Message catalog of the string functions.
inline constexpr std::int64_t StringMessageCatalog = 744;

// A message of catalog 744 and the types of its inserts, in order: names as
// texts (const char*), integers as std::int64_t, numbers as double, byte
// texts as const std::uint8_t*. The string functions' messages are named in
// strings/common/messages.h, the one place that numbers them: only its
// Message can make one, so no other code issues a message by a bare number.
struct Message;
template <typename... Inserts>
class CatalogMessage {
public:
    constexpr std::int64_t number() const noexcept { return number_; }

private:
    friend struct Message;
    constexpr explicit CatalogMessage(std::int64_t number) noexcept : number_(number) {}
    std::int64_t number_;
};
inline constexpr std::int64_t FatalNoSessionContext = 1016;

// Option numbers of the option-text service.
inline constexpr std::int64_t OptionStartupText = 4163;
inline constexpr std::int64_t OptionDefaultNaming = 4429;

// The scan state handed to the multibyte character kind service.
struct MultibyteScanState {
    std::int32_t length;
    std::int32_t lengthAgain;
    const std::uint8_t* text;
    std::int32_t cachedPosition;
    std::int16_t cachedKind;
    std::uint8_t reserved0[2];
    std::int32_t zero;
    std::uint8_t reserved1[4];
    void* pointer;
};
static_assert(offsetof(MultibyteScanState, text) == 8);
static_assert(offsetof(MultibyteScanState, cachedPosition) == 16);
static_assert(offsetof(MultibyteScanState, cachedKind) == 20);
static_assert(offsetof(MultibyteScanState, zero) == 24);
static_assert(offsetof(MultibyteScanState, pointer) == 32);
static_assert(sizeof(MultibyteScanState) == 40);

// ---------------------------------------------------------- host services

// Word numbers of the HostServices record (HostVector word 82).
namespace HostServicesWord {
inline constexpr int CurrentTask = 11;
inline constexpr int Defined = 13;
inline constexpr int NameValueGet = 14;
inline constexpr int NameValueSet = 15;
inline constexpr int MessageServices = 26;
inline constexpr int CaseServices = 27;
inline constexpr int Query = 33;
inline constexpr int Transcode = 35;
}  // namespace HostServicesWord
inline constexpr int HostServicesWords = 36;

// Word numbers of the MessageServices record.
namespace MessageServicesWord {
inline constexpr int Format = 4;
inline constexpr int PrintLine = 5;
inline constexpr int Issue = 7;
}  // namespace MessageServicesWord
inline constexpr int MessageServicesWords = 8;

// Words of the case-services record (HostServices word 27).
namespace CaseServicesWord {
inline constexpr int Uppercase = 31;
inline constexpr int EncodingObjectCache = 120;
inline constexpr int MakeEncodingObject = 123;
}  // namespace CaseServicesWord
inline constexpr int CaseServicesWords = 124;

// The transcode record (HostServices word 35): word 12 is the service record,
// whose word 4 is the transcode service.
inline constexpr int TranscodeRecordWord = 12;
inline constexpr int TranscodeServiceWord = 4;
inline constexpr int TranscodeRecordWords = 13;
inline constexpr int TranscodeServiceWords = 5;

// Types of named settings.
namespace SettingType {
inline constexpr std::int64_t Double = 2;
inline constexpr std::int64_t Integer = 3;
inline constexpr std::int64_t Text = 4;
}  // namespace SettingType

// Statuses of the settings services.
namespace SettingStatus {
inline constexpr std::uint32_t Ok = 0;
inline constexpr std::uint32_t NotFound = 0x803FC26A;
inline constexpr std::uint32_t WrongType = 0x803FC009;
inline constexpr std::uint32_t WrongTypeToo = 0x803FC264;
}  // namespace SettingStatus

// Host queries (HostServices word 33).
namespace HostQuery {
inline constexpr std::int64_t ClockCode = 16;
inline constexpr std::int64_t ClockSelector = 0x10800000;
inline constexpr std::int64_t ProcessorCode = 16;
inline constexpr std::int64_t ProcessorSelector = 0x10200000;
inline constexpr std::int64_t ProcessorBufferBytes = 352;
inline constexpr std::int64_t ProcessCode = 8;
inline constexpr std::int64_t ProcessSelector = 0x10000000;
inline constexpr std::int64_t ProcessBufferBytes = 200;
}  // namespace HostQuery

// Signatures of the HostServices services.
namespace HostServicesFn {
using CurrentTask = void** (*)(void** services);
using Defined = std::int64_t (*)(void** services, const char16_t* name, std::int64_t length);
using NameValueGet = std::uint32_t (*)(void** services, const char16_t* name, std::int64_t length,
                                       std::int64_t type, void* buffer, std::int64_t* byteCount);
using NameValueSet = std::uint32_t (*)(void** services, const char16_t* name, std::int64_t length,
                                       std::int64_t one, std::int64_t type, const void* value,
                                       std::int64_t byteCount, std::int64_t zero0,
                                       std::int64_t zero1);
using Uppercase = std::int64_t (*)(void** caseServices, std::int64_t unit, std::int64_t one);
using Query = std::int64_t (*)(std::int64_t code, void* buffer, std::int64_t selector);
using Transcode = std::uint32_t (*)(void** service, const char* text, std::int64_t length,
                                    char16_t* buffer, std::int64_t bufferBytes,
                                    std::int64_t* outBytes, std::int64_t zero);
using MakeEncodingObject = void* (*)(void** caseServices, const char16_t* name,
                                     std::int64_t number, void** second);
// MessageServices
using Format = std::uint32_t (*)(void** messages, const char16_t* format, std::int64_t zero,
                                 char16_t* buffer, std::int64_t capacity, std::int64_t* outLength,
                                 ...);
using PrintLine = std::uint32_t (*)(void** messages, std::int64_t level, const char16_t* format,
                                    std::int64_t zero, ...);
using Issue = std::uint32_t (*)(void** messages, std::int64_t severity, std::uint32_t code, ...);
}  // namespace HostServicesFn

// The processor-feature block: the instruction bit is bit 30 of the word at byte 116.
// The processor information holds the block's address in its last 8 bytes.
inline constexpr std::size_t ProcessorFeatureWordOffset = 116;
inline constexpr std::uint32_t ProcessorFeatureHardwareRandom = 1u << 30;
inline constexpr std::size_t ProcessorFeatureBlockPointerOffset =
    static_cast<std::size_t>(HostQuery::ProcessorBufferBytes) - 8;

// The current task record (HostServices word 11): its word 7 is the task word.
inline constexpr int CurrentTaskWord = 7;

static_assert(std::is_standard_layout_v<ArgumentBlock> && std::is_trivially_copyable_v<ArgumentBlock>);
static_assert(std::is_standard_layout_v<CharacterValue> && std::is_trivially_copyable_v<CharacterValue>);
static_assert(std::is_standard_layout_v<NumberFormatRequest>);
static_assert(sizeof(void*) == 8, "the host interface is 64-bit");
// Byte order in one place: the host's records are little-endian, and the
// module's word-at-a-time scans read bytes in that order (byte 0 of a loaded
// word is its lowest).
static_assert(std::endian::native == std::endian::little, "the host interface is little-endian");

}  // namespace lix
