/*
 * Turns model values into readable text by appending to the caller's string, whose earlier content
 * is kept. Tagged values go through append_tagged and plain records through RecordText; both call
 * append_debug again for each element, so nesting unwinds until it reaches numbers, bare names or
 * quoted text. Overload resolution on the static type picks the form at each level.
 */
#include "model/debug_text.hpp"

#include <array>
#include <charconv>
#include <tuple>
#include <variant>

#include "model/detail/fields.hpp"

namespace model {

namespace {

// The longest value passed here, 18446744073709551615, has 20 digits, so 24 characters suffice and
// the error code can stay unread. to_chars writes no terminator, which is why the append stops at
// end.
template <class N> void append_number(std::string& out, N value) {
    std::array<char, 24> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), end);
}

// Prints the tag, then the payload's fields in parentheses, as in ChangeCharacteristic(PA(2),
// ForTurnTimes(1)). The type must offer names, index() and value.
template <class T> void append_tagged(std::string& out, const T& v) {
    std::visit(
        [&](const auto& payload) {
            out += T::names[v.index()];
            std::apply(
                [&](const auto&... elements) {
                    // Payloads without fields print as the bare tag, so Forbidden does not become
                    // Forbidden().
                    if constexpr (sizeof...(elements) > 0) {
                        out += '(';
                        // The comma fold runs left to right, so n is 0 only for the first element,
                        // which therefore gets no separator.
                        std::size_t n = 0;
                        ((out += (n++ == 0 ? "" : ", "), append_debug(out, elements)), ...);
                        out += ')';
                    }
                },
                detail::as_tuple(payload));
        },
        v.value);
}

// Record fields: "Name { a: 1, b: 2 }".
class RecordText {
public:
    // Keeps a reference to the caller's string, which must outlive this object. The chained calls
    // below all finish within one statement, so the temporary lives long enough.
    RecordText(std::string& out, std::string_view name) : out_(out) {
        out_ += name;
        out_ += " { ";
    }
    template <class T> RecordText& field(std::string_view name, const T& value) {
        if (!first_) out_ += ", ";
        first_ = false;
        out_ += name;
        out_ += ": ";
        append_debug(out_, value);
        return *this;
    }
    // Has to be called last; there is no destructor to write the closing brace.
    void end() { out_ += " }"; }

private:
    std::string& out_;
    bool first_ = true;
};

}  // namespace

void append_debug(std::string& out, bool value) { out += value ? "true" : "false"; }
void append_debug(std::string& out, std::uint32_t value) { append_number(out, value); }
void append_debug(std::string& out, std::uint64_t value) { append_number(out, value); }
void append_debug(std::string& out, std::int32_t value) { append_number(out, value); }
void append_debug(std::string& out, const std::string& text) { append_debug(out, std::string_view(text)); }
// Without this overload a literal would print as true, because pointer to bool is a standard
// conversion and beats the user-defined one to string_view. The pointer must not be null, since
// its length is measured.
void append_debug(std::string& out, const char* text) { append_debug(out, std::string_view(text)); }

// Walks the view by length, so embedded null characters are printed as \0 and do not end the text.
void append_debug(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Where char is signed, the byte 0xC3 is negative and would pass the "below 0x20" test. As
        // unsigned it is 195, so UTF-8 sequences are copied through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\u{";
                if (byte >= 0x10) out += hex[byte >> 4];
                out += hex[byte & 0xf];
                out += '}';
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Names from fixed sets are written without quotes, which sets them apart from free text such as a
// hero's name.
void append_debug(std::string& out, const HeroClass& v) { out += name(v); }
void append_debug(std::string& out, const AbilityId& v) { out += name(v); }
void append_debug(std::string& out, const EquipmentId& v) { out += name(v); }
void append_debug(std::string& out, const InvocationKind& v) { out += name(v); }
void append_debug(std::string& out, const SpecialState& v) { out += name(v); }
void append_debug(std::string& out, const CellKind& v) { out += name(v); }

void append_debug(std::string& out, const Characteristic& v) {
    out += name(v.kind);
    out += '(';
    append_number(out, v.amount);
    out += ')';
}

// Defines the overloads that the header declares through MODEL_JSON_TYPES. A type declared there
// but defined neither here nor by hand compiles and then fails to link once its text is requested.
#define MODEL_DEBUG_TAGGED(Type) \
    void append_debug(std::string& out, const Type& v) { append_tagged(out, v); }
MODEL_DEBUG_TAGGED(EffectDuration)
MODEL_DEBUG_TAGGED(AreaShape)
MODEL_DEBUG_TAGGED(DisplacementKind)
MODEL_DEBUG_TAGGED(GlyphEffect)
MODEL_DEBUG_TAGGED(SpecialDamageKind)
MODEL_DEBUG_TAGGED(AbilityEffectSpecialHeal)
MODEL_DEBUG_TAGGED(AbilityEffectTrap)
MODEL_DEBUG_TAGGED(EffectTargetFilter)
MODEL_DEBUG_TAGGED(EffectTrigger)
MODEL_DEBUG_TAGGED(AbilityEffect)
MODEL_DEBUG_TAGGED(CharacterChange)
MODEL_DEBUG_TAGGED(CellState)
MODEL_DEBUG_TAGGED(CellChange)
MODEL_DEBUG_TAGGED(NetworkClientRequest)
MODEL_DEBUG_TAGGED(NetworkServerResponse)
#undef MODEL_DEBUG_TAGGED

void append_debug(std::string& out, const BoardPosition& v) {
    RecordText(out, "BoardPosition").field("i", v.i).field("j", v.j).end();
}

void append_debug(std::string& out, const Hero& v) {
    // The label is "class" although the member is class_, since the bare word is a C++ keyword.
    // Labels are separate strings, so renaming a member does not alter the text.
    RecordText(out, "Hero")
        .field("class", v.class_)
        .field("equipments", v.equipments)
        .field("abilities", v.abilities)
        .field("name", v.name)
        .field("invocation", v.invocation)
        .end();
}

void append_debug(std::string& out, const Squad& v) {
    RecordText(out, "Squad").field("name", v.name).field("squad", v.squad).end();
}

void append_debug(std::string& out, const Player& v) {
    RecordText(out, "Player")
        .field("id", v.id)
        .field("name", v.name)
        .field("squad", v.squad)
        .field("gold", v.gold)
        .field("order", v.order)
        .field("current_gold_increment", v.current_gold_increment)
        .end();
}

}  // namespace model
