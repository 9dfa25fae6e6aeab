// The C++ side of the PostgreSQL extension, in plain data only: the
// extension's C code (lixbotra_pg.cpp) reads PostgreSQL's values and reports
// through ereport, which jumps; this side runs the module through the host
// and never throws, and nothing it hands back needs a destructor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lixpg {

struct Arg {
    enum Kind : std::uint8_t { Null, Text, Number, Omitted } kind;
    const char* data;
    std::size_t length;
    double number;
};

// What a call gives: every text malloc'd, freed by freeReply.
struct Reply {
    enum Kind : std::uint8_t { Number, Text, Null, Error } kind;
    double number;
    char* text;          // Text: the bytes (length textLength); Error: the message
    std::size_t textLength;
    char sqlstate[6];    // Error
    char** warnings;     // warningCount messages, each NUL-terminated
    int warningCount;
};

// The catalog entry of an SQL function name, or null.
const void* findEntry(const char* name) noexcept;
// Whether the entry's parameter i is optional (a NULL there counts as not given).
bool isOptional(const void* entry, int i) noexcept;
// How the SQL script declares the entry's parameter i.
enum class Declared { Text, Number, Any };
Declared declared(const void* entry, int i) noexcept;
// Whether the entry takes exactly one text (NULL in, NULL out).
bool isDirect(const void* entry) noexcept;

// Calls the entry through this process's host, made at the first call with
// the session encoding (utf8: UTF-8, else Latin-1). Never throws.
void call(const void* entry, const Arg* args, int count, bool utf8, Reply* reply) noexcept;
void freeReply(Reply* reply) noexcept;

// Draws for lixbotra_random; null when no memory. Read with the accessors,
// end with freeDraws.
struct RandomArgs {
    const char* method;
    std::uint64_t seed, key, stream, skip, count;
    const char* op;
};
void* draw(const RandomArgs& args) noexcept;
const char* drawError(const void* draws) noexcept;           // null when drawn
std::size_t drawCount(const void* draws) noexcept;
bool drawIntegers(const void* draws) noexcept;
double drawReal(const void* draws, std::size_t i) noexcept;
const char* drawLine(const void* draws, std::size_t i) noexcept;  // as lix rng prints it
// The stream's messages and, for a status other than 0, a line saying so.
std::size_t drawMessageCount(const void* draws) noexcept;
const char* drawMessage(const void* draws, std::size_t i) noexcept;
void freeDraws(void* draws) noexcept;

}  // namespace lixpg
