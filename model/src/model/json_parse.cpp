// Parsing: nlohmann reads the bytes, we build the tree, count the depth and find the end.

#include "model/json.hpp"

#include <algorithm>
#include <iterator>

#include <nlohmann/json.hpp>

#include "model/detail/json_text.hpp"

namespace model::json {

using detail::append_uint;

namespace {

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What the parser has consumed so far; shared by the iterators handed to nlohmann.
struct InputState {
    const char* position = nullptr;
    bool end_seen = false;  // the parser asked for a byte past the end
};

// A byte iterator that tells how far the parser read, and whether it asked for
// more bytes than there are: the parser does not say where a value ends.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* p, InputState* state) : p_(p), state_(state) {}

    reference operator*() const { return *p_; }
    CountingIterator& operator++() {
        ++p_;
        if (state_ != nullptr) state_->position = p_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    // nlohmann compares the read position with the end before every byte.
    bool operator==(const CountingIterator& other) const {
        const bool at_end = p_ == other.p_;
        if (at_end && state_ != nullptr) state_->end_seen = true;
        return at_end;
    }

private:
    const char* p_ = nullptr;
    InputState* state_ = nullptr;
};

// Builds our Value tree from the parser's events, refusing deep nesting but
// reading on to the value's end so that the caller can skip it.
class TreeBuilder {
public:
    TreeBuilder(const char* begin, InputState& input) : begin_(begin), input_(input) {}

    bool null() { return scalar(Value{}); }
    bool boolean(bool b) {
        Value v;
        v.kind = Kind::Bool;
        v.boolean = b;
        return scalar(std::move(v));
    }
    bool number_integer(std::int64_t n) {
        Value v;
        v.kind = Kind::Integer;
        if (n < 0) {
            v.negative = true;
            v.signed_integer = n;
        } else {
            v.unsigned_integer = static_cast<std::uint64_t>(n);
        }
        return scalar(std::move(v), true);
    }
    bool number_unsigned(std::uint64_t n) {
        Value v;
        v.kind = Kind::Integer;
        v.unsigned_integer = n;
        return scalar(std::move(v), true);
    }
    bool number_float(double n, const std::string& text) {
        Value v;
        v.kind = Kind::Float;
        v.number = n;
        v.text = text;
        return scalar(std::move(v), true);
    }
    bool string(std::string& s) {
        Value v;
        v.kind = Kind::String;
        v.text = std::move(s);
        return scalar(std::move(v));
    }
    bool binary(std::vector<std::uint8_t>&) { return false; }  // never produced by the text parser

    bool start_object(std::size_t) { return open(Kind::Object); }
    bool key(std::string& k) {
        if (skipped_ > 0) return true;
        Value& object = *stack_.back();
        object.members.push_back(Member{std::move(k), Value{}});
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Kind::Array); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        syntax_error_ = e.what();
        // nlohmann prefixes its own class and code: "[json.exception.parse_error.101] "
        if (const auto close = syntax_error_.find("] "); syntax_error_.starts_with("[json.") && close != std::string::npos) {
            syntax_error_.erase(0, close + 2);
        }
        // and its own position, counted from where it started; ours is added later
        if (const auto colon = syntax_error_.find(": "); syntax_error_.starts_with("parse error at") &&
                                                         colon != std::string::npos) {
            syntax_error_.erase(0, colon + 2);
        }
        return false;
    }

    Value root;
    bool done = false;
    bool too_deep = false;
    std::size_t end = 0;
    std::string syntax_error_;
    std::size_t deep_offset = 0;

private:
    std::size_t here() const { return static_cast<std::size_t>(input_.position - begin_); }

    // Where the value just read ends. A number is only known to end when the
    // parser read the byte after it, which it then keeps for itself.
    void finish(bool number) {
        done = true;
        end = here();
        if (number && !input_.end_seen) --end;
    }

    Value* slot() {
        if (stack_.empty()) return &root;
        Value& parent = *stack_.back();
        if (parent.kind == Kind::Array) {
            parent.items.emplace_back();
            return &parent.items.back();
        }
        return &parent.members.back().value;
    }

    bool scalar(Value v, bool number = false) {
        if (skipped_ > 0) return true;
        v.offset = here();
        if (number && !input_.end_seen && v.offset > 0) --v.offset;
        *slot() = std::move(v);
        if (stack_.empty()) finish(number);
        return true;
    }

    bool open(Kind kind) {
        ++depth_;
        if (skipped_ > 0 || depth_ >= max_depth) {
            if (skipped_ == 0) {
                too_deep = true;
                deep_offset = here();
            }
            ++skipped_;
            return true;
        }
        Value* v = slot();
        v->kind = kind;
        v->offset = here();
        stack_.push_back(v);
        return true;
    }

    bool close() {
        --depth_;
        if (skipped_ > 0) {
            --skipped_;
        } else {
            stack_.pop_back();
        }
        if (depth_ == 0) finish(false);
        return true;
    }

    const char* begin_;
    InputState& input_;
    std::vector<Value*> stack_;
    std::size_t depth_ = 0;
    std::size_t skipped_ = 0;
};

PrefixParse parse_impl(std::string_view bytes, bool whole) {
    PrefixParse result;
    std::size_t start = 0;
    while (start < bytes.size() && is_whitespace(bytes[start])) ++start;
    if (start == bytes.size()) {
        result.status = PrefixStatus::Incomplete;
        result.error.message = "EOF while parsing a value";
        result.error.offset = bytes.size();
        return result;
    }

    const char* begin = bytes.data();
    InputState input{begin + start, false};
    TreeBuilder builder(begin, input);
    CountingIterator first(begin + start, &input);
    CountingIterator last(begin + bytes.size(), nullptr);
    const bool parsed = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                                                  /*strict=*/false);
    if (!parsed || !builder.done) {
        result.error.offset = static_cast<std::size_t>(input.position - begin);
        if (input.end_seen) {
            result.status = PrefixStatus::Incomplete;
            result.error.message = "EOF while parsing a value";
        } else {
            result.status = PrefixStatus::Malformed;
            result.error.message = builder.syntax_error_.empty() ? "malformed JSON" : builder.syntax_error_;
        }
        return result;
    }
    // A number at the very end of a stream may still grow.
    const bool scalar_number = builder.root.kind == Kind::Integer || builder.root.kind == Kind::Float;
    if (!whole && scalar_number && input.end_seen) {
        result.status = PrefixStatus::Incomplete;
        result.error.message = "EOF while parsing a value";
        result.error.offset = bytes.size();
        return result;
    }
    result.end = builder.end;
    if (builder.too_deep) {
        result.status = PrefixStatus::Invalid;
        result.error.message = "recursion limit exceeded";
        result.error.offset = builder.deep_offset;
        locate(result.error, bytes);
        return result;
    }
    result.status = PrefixStatus::Complete;
    result.value = std::move(builder.root);
    return result;
}

}  // namespace

const Value* Value::find(std::string_view key) const {
    for (const auto& member : members) {
        if (member.key == key) return &member.value;
    }
    return nullptr;
}

std::string Error::text() const {
    if (line == 0) return message;
    std::string out = message;
    out += " at line ";
    append_uint(out, line);
    out += " column ";
    append_uint(out, column);
    return out;
}

void locate(Error& error, std::string_view text) {
    const std::size_t offset = std::min(error.offset, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    error.line = line;
    error.column = offset - line_start;
}

Result<Value> parse(std::string_view text) {
    PrefixParse parsed = parse_impl(text, true);
    if (parsed.status == PrefixStatus::Complete) {
        std::size_t rest = parsed.end;
        while (rest < text.size() && is_whitespace(text[rest])) ++rest;
        if (rest == text.size()) return std::move(parsed.value);
        Error error{"trailing characters", rest + 1};
        locate(error, text);
        return error;
    }
    locate(parsed.error, text);
    return parsed.error;
}

PrefixParse parse_prefix(std::string_view bytes) { return parse_impl(bytes, false); }

}  // namespace model::json
