#include "expression.h"

#include <algorithm>
#include <cctype>

#include "module/slot_table.h"
#include "numbers.h"
#include "suggest.h"

namespace lixtool {
namespace {

class Parser {
public:
    Parser(std::string_view text, const TextConverter& convert) : s_(text), convert_(convert) {}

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
        e.slot = lix::SlotNumber(e.name);
        if (e.slot < 0) {
            i_ = nameStart;
            fail(error, "unknown function " + e.name);
            error += didYouMean(e.name, functionNames());
            return std::nullopt;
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
                return fail(error, "expected ',' or ')' after argument " + formatUnsigned(e.args.size()));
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
        error = std::move(what) + " (at column " + formatUnsigned(i_ + 1) + ")";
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
        if (const std::optional<double> x = parseDouble(word)) return hostsim::Value::num(*x);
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
        if (convert_) {
            std::string why;
            std::optional<std::string> converted = convert_(bytes, why);
            if (!converted) return fail(error, why);
            bytes = std::move(*converted);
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
            const auto value = [](unsigned char d) {
                return std::isdigit(d) ? d - '0' : std::toupper(d) - 'A' + 10;
            };
            bytes.push_back(static_cast<char>(value(a) * 16 + value(b)));
        }
        return hostsim::Value::text(bytes);
    }

    std::string_view s_;
    const TextConverter& convert_;
    std::size_t i_ = 0;
};

}  // namespace

const std::vector<std::string>& functionNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const lix::SlotRow& row : lix::SlotTable)
            if (row.form == lix::SlotForm::Function) all.emplace_back(row.name);
        return all;
    }();
    return names;
}

std::optional<Expression> parseExpression(std::string_view text, std::string& error,
                                          const TextConverter& convert) {
    return Parser(text, convert).parse(error);
}

}  // namespace lixtool
