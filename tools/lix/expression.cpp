#include "expression.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/records.h"

namespace lixtool {
namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<Expression> parse(std::string& error) {
        Expression e;
        skipBlanks();
        if (peek() == '@') {
            ++i_;
            const std::size_t start = i_;
            while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
            e.site = std::string(s_.substr(start, i_ - start));
            if (e.site.empty()) return fail(error, "a call site name must follow '@'");
            skipBlanks();
        }
        const std::size_t callStart = i_;
        const std::size_t nameStart = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
        e.name = std::string(s_.substr(nameStart, i_ - nameStart));
        if (e.name.empty()) return fail(error, "expected a function name");
        e.slot = hostsim::Host::slotOf(e.name);
        if (e.slot < 0) {
            i_ = nameStart;
            return fail(error, "unknown function " + e.name);
        }
        skipBlanks();
        if (peek() != '(') return fail(error, "expected '(' after " + e.name);
        ++i_;
        skipBlanks();
        if (peek() == ')') {
            ++i_;
        } else {
            for (;;) {
                std::optional<hostsim::Value> v = argument(error);
                if (!v) return std::nullopt;
                e.args.push_back(*v);
                skipBlanks();
                if (peek() == ',') {
                    ++i_;
                    continue;
                }
                if (peek() == ')') {
                    ++i_;
                    break;
                }
                return fail(error, "expected ',' or ')' after argument " + std::to_string(e.args.size()));
            }
        }
        e.text = std::string(s_.substr(callStart, i_ - callStart));
        skipBlanks();
        if (i_ != s_.size()) return fail(error, "unexpected text after the call: " + std::string(s_.substr(i_)));
        return e;
    }

private:
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void skipBlanks() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    std::nullopt_t fail(std::string& error, std::string what) {
        error = std::move(what) + " (at column " + std::to_string(i_ + 1) + ")";
        return std::nullopt;
    }

    std::optional<hostsim::Value> argument(std::string& error) {
        skipBlanks();
        const char c = peek();
        if (c == '\'' || c == '"') return quoted(error);
        const std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != ')' &&
               !std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
        const std::string word(s_.substr(start, i_ - start));
        if (word.empty()) return fail(error, "expected an argument");
        if (word == ".") return hostsim::Value::missing();
        char* end = nullptr;
        const double x = std::strtod(word.c_str(), &end);
        // Numbers as the host language writes them: no hexadecimal, infinities or NaNs.
        const bool plain = word.find_first_of("xXnNiI") == std::string::npos;
        if (end == word.c_str() + word.size() && plain) return hostsim::Value::num(x);
        i_ = start;
        return fail(error, "not an argument: " + word);
    }

    std::optional<hostsim::Value> quoted(std::string& error) {
        const char quote = s_[i_++];
        std::string bytes;
        for (;;) {
            if (i_ >= s_.size()) return fail(error, std::string("unterminated text, missing ") + quote);
            if (s_[i_] == quote) {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == quote) {
                    bytes.push_back(quote);
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            bytes.push_back(s_[i_++]);
        }
        if (peek() == 'x' || peek() == 'X') {
            ++i_;
            return hex(bytes, error);
        }
        return hostsim::Value::text(bytes);
    }

    std::optional<hostsim::Value> hex(const std::string& digits, std::string& error) {
        std::string bytes;
        std::string clean;
        for (char c : digits)
            if (c != ' ') clean.push_back(c);
        if (clean.size() % 2 != 0) return fail(error, "a hexadecimal text needs an even number of digits");
        for (std::size_t k = 0; k < clean.size(); k += 2) {
            const auto a = static_cast<unsigned char>(clean[k]);
            const auto b = static_cast<unsigned char>(clean[k + 1]);
            if (!std::isxdigit(a) || !std::isxdigit(b))
                return fail(error, "not a hexadecimal digit in '" + digits + "'x");
            bytes.push_back(static_cast<char>(std::stoi(clean.substr(k, 2), nullptr, 16)));
        }
        return hostsim::Value::text(bytes);
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

std::optional<Expression> parseExpression(std::string_view text, std::string& error) {
    return Parser(text).parse(error);
}

std::string showText(std::string_view bytes) {
    bool printable = true;
    for (char c : bytes) printable &= c >= 0x20 && c < 0x7F;
    if (printable) {
        std::string out = "'";
        for (char c : bytes) {
            out.push_back(c);
            if (c == '\'') out.push_back('\'');
        }
        return out + "'";
    }
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "'";
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out + "'x";
}

std::string showNumber(double x) {
    if ((std::bit_cast<std::uint64_t>(x) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) return ".";
    char buffer[40];
    if (x == std::floor(x) && std::fabs(x) < 9007199254740992.0) {
        std::snprintf(buffer, sizeof buffer, "%.0f", x);
        return buffer;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, x);
        if (std::strtod(buffer, nullptr) == x) break;
    }
    return buffer;
}

std::string showValue(const hostsim::Value& value) {
    switch (value.kind) {
    case hostsim::Value::Kind::Text:
        return showText(value.bytes);
    case hostsim::Value::Kind::Number:
        return showNumber(value.number);
    case hostsim::Value::Kind::Absent:
        break;
    }
    return "(absent)";
}

}  // namespace lixtool
