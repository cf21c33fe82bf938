// Character and cell changes, client requests and server responses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/debug_text.hpp"
#include "model/model_json.hpp"

namespace model {
namespace {

// One text serves for both reading and writing, so `json` must be exactly what the writer
// produces: no spaces, and keys in the writer's order. Input that is accepted but written
// differently needs a check of its own outside the table.
template <class T> struct Case {
    std::string json;
    T value;
    std::string debug;
};

// Every case reads to its value, writes back as its text, and prints as its text form;
// together the cases cover every variant.
template <class T> void check_cases(const std::vector<Case<T>>& cases) {
    // One flag for each variant name, set through `index()`; this relies on the variants and
    // `names` being in the same order.
    std::vector<bool> seen(T::names.size(), false);
    for (const auto& c : cases) {
        // Adds the case's text to failures inside the loop body, since the line number alone would
        // not tell which row failed.
        SCOPED_TRACE(c.json);
        const auto decoded = json::decode_text<T>(c.json);
        // Stops the whole table at the first text that cannot be read, because `value()` below
        // needs a successful result.
        ASSERT_TRUE(decoded.ok()) << decoded.error().text();
        EXPECT_EQ(decoded.value(), c.value);
        // Writes the expected value, not the decoded one, so a reader and a writer that share the
        // same mistake do not cancel each other out.
        EXPECT_EQ(json::encode_text(c.value), c.json);
        EXPECT_EQ(debug_text(c.value), c.debug);
        seen[c.value.index()] = true;
    }
    // A variant added to the model without a row in the table fails here and is reported by name.
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << T::names[i] << " has no case";
}

template <class T> void check_refusals(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [text, message] : cases) {
        const auto decoded = json::decode_text<T>(text);
        ASSERT_FALSE(decoded.ok()) << text;
        // Just the start is compared, so a row may give a short message or spell out a full one.
        // The ASSERT above ends the table if a text is accepted, as there is then no error to look
        // at.
        EXPECT_TRUE(decoded.error().message.starts_with(message))
            << text << "\n  got: " << decoded.error().message << "\n  expected: " << message;
    }
}

using CC = CharacterChange;
using AE = AbilityEffect;

TEST(CharacterChangeJson, EveryVariant) {
    // The rows show the two payload shapes: a variant with one field holds it directly, as in
    // `{"Death":"c1"}`, while one with several fields holds an array in field order, as `Thrown`
    // does.
    check_cases<CharacterChange>({
        {R"({"Thrown":["c1",{"i":3,"j":4}]})", CC::Thrown{"c1", {3, 4}}, R"(Thrown("c1", BoardPosition { i: 3, j: 4 }))"},
        {R"({"Lifted":["c1",{"i":3,"j":4}]})", CC::Lifted{"c1", {3, 4}}, R"(Lifted("c1", BoardPosition { i: 3, j: 4 }))"},
        {R"({"Unlifted":"c1"})", CC::Unlifted{"c1"}, R"(Unlifted("c1"))"},
        {R"({"Lift":"c1"})", CC::Lift{"c1"}, R"(Lift("c1"))"},
        {R"({"Unlift":"c1"})", CC::Unlift{"c1"}, R"(Unlift("c1"))"},
        {R"({"Position":["c1",{"i":3,"j":4}]})", CC::Position{"c1", {3, 4}},
         R"(Position("c1", BoardPosition { i: 3, j: 4 }))"},
        {R"({"NewAbilityEffectReceived":["c1",{"Damage":12}]})", CC::NewAbilityEffectReceived{"c1", AE::Damage{12}},
         R"(NewAbilityEffectReceived("c1", Damage(12)))"},
        {R"({"RemoveAbilityEffectReceived":["c1",{"Silence":{"ForTurnTimes":1}}]})",
         CC::RemoveAbilityEffectReceived{"c1", AE::Silence{EffectDuration::ForTurnTimes{1}}},
         R"(RemoveAbilityEffectReceived("c1", Silence(ForTurnTimes(1))))"},
        {R"({"Death":"c1"})", CC::Death{"c1"}, R"(Death("c1"))"},
    });
    // A position may also come as an array in field order, so `[1,2]` is i 1 and j 2. It would be
    // written back as an object with keys, which is why it is not a row above.
    EXPECT_EQ(json::decode_text<CharacterChange>(R"({"Thrown":["c1",[1,2]]})").value(),
              CharacterChange(CC::Thrown{"c1", {1, 2}}));
    // The id is asked of the change as a whole, without first finding out which variant it holds.
    EXPECT_EQ(CharacterChange(CC::Lift{"c9"}).character_id(), "c9");
}

TEST(CharacterChangeJson, Refusals) {
    // The wording depends on the shape: a bare name is answered with "newtype variant" where one
    // field is due and "tuple variant" where there are several. Too few elements give a length
    // error, while a surplus one gives "trailing characters". The last row shows that an error
    // inside a nested effect comes through unchanged.
    check_refusals<CharacterChange>({
        {R"("Death")", "invalid type: unit variant, expected newtype variant"},
        {R"({"Death":["c1"]})", "invalid type: sequence, expected a string"},
        {R"({"Thrown":["c1"]})", "invalid length 1, expected tuple variant CharacterChange::Thrown with 2 elements"},
        {R"({"Thrown":"c1"})", "invalid type: string \"c1\", expected tuple variant CharacterChange::Thrown"},
        {R"({"Thrown":["c1",{"i":1,"j":2},3]})", "trailing characters"},
        {R"("Position")", "invalid type: unit variant, expected tuple variant"},
        {R"({"Teleport":"c1"})",
         "unknown variant `Teleport`, expected one of `Thrown`, `Lifted`, `Unlifted`, `Lift`, `Unlift`, `Position`, "
         "`NewAbilityEffectReceived`, `RemoveAbilityEffectReceived`, `Death`"},
        {R"({"Death":"c1","Lift":"c2"})", "expected value"},
        {R"({"NewAbilityEffectReceived":["c1","Damage"]})", "invalid type: unit variant, expected newtype variant"},
    });
    // A list of changes has to be an array, and an empty object does not pass for an empty one.
    // The next line confirms that an empty array does.
    check_refusals<std::vector<CharacterChange>>({{R"({})", "invalid type: map, expected a sequence"}});
    EXPECT_TRUE(json::decode_text<std::vector<CharacterChange>>("[]").ok());
}

TEST(CellJson, EveryVariant) {
    // `Empty` carries a list of pairs, an effect and a number, and so is written as an object even
    // when the list is empty. `Forbidden` carries nothing and is written as a bare string.
    check_cases<CellState>({
        {R"({"Empty":[]})", CellState::Empty{}, "Empty([])"},
        {R"({"Empty":[[{"Damage":12},3]]})", CellState::Empty{{{AE::Damage{12}, 3}}}, "Empty([(Damage(12), 3)])"},
        {R"("Forbidden")", CellState::Forbidden{}, "Forbidden"},
    });
    // A separate call with its own flags, so the coverage check holds for `CellChange` as well as
    // for `CellState`.
    check_cases<CellChange>({
        {R"({"Modify":[{"i":3,"j":4},"Forbidden"]})", CellChange::Modify{{3, 4}, CellState::Forbidden{}},
         "Modify(BoardPosition { i: 3, j: 4 }, Forbidden)"},
        {R"({"NewAbilityEffectReceived":[{"i":3,"j":4},{"Fog":{"ForTurnTimes":2}}]})",
         CellChange::NewAbilityEffectReceived{{3, 4}, AE::Fog{EffectDuration::ForTurnTimes{2}}},
         "NewAbilityEffectReceived(BoardPosition { i: 3, j: 4 }, Fog(ForTurnTimes(2)))"},
    });
    // A variant without a payload may also arrive as an object holding null. It reads to the same
    // value as the bare string, which is the form used for writing.
    EXPECT_EQ(json::decode_text<CellChange>(R"({"Modify":[{"i":0,"j":0},{"Forbidden":null}]})").value(),
              CellChange(CellChange::Modify{{0, 0}, CellState::Forbidden{}}));
    EXPECT_TRUE(json::decode_text<CellChange>(R"({"Modify":[{"i":0,"j":0},{"Empty":[]}]})").ok());
}

TEST(CellJson, Refusals) {
    // The first row fails inside the nested cell: `Empty` needs its list, even an empty one, so
    // the bare name is not enough.
    check_refusals<CellChange>({
        {R"({"Modify":[{"i":0,"j":0},"Empty"]})", "invalid type: unit variant, expected newtype variant"},
        {R"({"Modify":[{"i":0,"j":0}]})", "invalid length 1, expected tuple variant CellChange::Modify with 2 elements"},
        {R"("Modify")", "invalid type: unit variant, expected tuple variant"},
        {R"({"Replace":[]})", "unknown variant `Replace`, expected one of `Modify`, `NewAbilityEffectReceived`"},
    });
    // The pair is held to exactly two elements, with 0, 1 and 3 each refused. For the number, -1
    // is an integer out of range and so an "invalid value", while 2.5 is of the wrong kind and so
    // an "invalid type".
    check_refusals<CellState>({
        {R"({"Forbidden":0})", "invalid type: integer `0`, expected unit"},
        {R"({"Empty":[[{"Damage":5}]]})", "invalid length 1, expected a tuple of size 2"},
        {R"({"Empty":[[]]})", "invalid length 0, expected a tuple of size 2"},
        {R"({"Empty":[{"Damage":5}]})", "invalid type: map, expected a tuple of size 2"},
        {R"({"Empty":[[{"Damage":5},-1]]})", "invalid value: integer `-1`, expected u64"},
        {R"({"Empty":[[{"Damage":5},2.5]]})", "invalid type: floating point `2.5`, expected u64"},
        {R"({"Empty":[[{"Damage":5},2,1]]})", "trailing characters"},
        {R"({"Empty":{}})", "invalid type: map, expected a sequence"},
        {R"("Empty")", "invalid type: unit variant, expected newtype variant"},
        {R"("Free")", "unknown variant `Free`, expected one of `Empty`, `Forbidden`"},
    });
}

using Q = NetworkClientRequest;

TEST(RequestJson, EveryVariantIsWrittenExactly) {
    // This hero has a quote in its name, to exercise escaping in both text forms, and no
    // invocation, which is written as null instead of being left out.
    Hero quoted;
    quoted.class_ = HeroClass::Bowman;
    quoted.equipments = {EquipmentId::LongBow};
    quoted.abilities = {AbilityId::LongShot};
    quoted.name = "Ar\"cher";
    // Requests without data are plain strings such as `"EndTurn"`. The one for `FindOpponent` ends
    // in `]]}`, as the list of heroes is itself the last element of the variant's array.
    check_cases<NetworkClientRequest>({
        {R"("NewBoard")", Q::NewBoard{}, "NewBoard"},
        {R"({"SpawnCharacter":[2,{"i":0,"j":15}]})", Q::SpawnCharacter{2, {0, 15}},
         "SpawnCharacter(2, BoardPosition { i: 0, j: 15 })"},
        {R"({"MoveCharacter":["c7",{"i":3,"j":4}]})", Q::MoveCharacter{"c7", {3, 4}},
         R"(MoveCharacter("c7", BoardPosition { i: 3, j: 4 }))"},
        {R"({"Ability":["c7","Fireball",{"i":5,"j":9}]})", Q::Ability{"c7", AbilityId::Fireball, {5, 9}},
         R"(Ability("c7", Fireball, BoardPosition { i: 5, j: 9 }))"},
        {R"("EndTurn")", Q::EndTurn{}, "EndTurn"},
        {R"({"FindOpponent":["0f8fad5b-d9cb-469f-a165-70867728950e","0f8fad5b",[{"class":"Bowman","equipments":["LongBow"],"abilities":["LongShot"],"name":"Ar\"cher","invocation":null}]]})",
         Q::FindOpponent{"0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b", {quoted}},
         R"(FindOpponent("0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b", [Hero { class: Bowman, equipments: [LongBow], abilities: [LongShot], name: "Ar\"cher", invocation: None }]))"},
        {R"({"StartTutorial":"p-1"})", Q::StartTutorial{"p-1"}, R"(StartTutorial("p-1"))"},
        {R"("CancelFindOpponent")", Q::CancelFindOpponent{}, "CancelFindOpponent"},
        {R"("Surrender")", Q::Surrender{}, "Surrender"},
    });
    // An empty list still takes its place as `[]`; dropping it would leave the array one element
    // short.
    EXPECT_TRUE(json::encode_text(NetworkClientRequest(Q::FindOpponent{"id", "name", {}})).ends_with(R"(,[]]})"));
    // no escapes for letters beyond ASCII: they go out as their UTF-8 bytes
    EXPECT_EQ(json::encode_text(NetworkClientRequest(Q::StartTutorial{"Zoé"})), "{\"StartTutorial\":\"Zoé\"}");
    // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value. It would come out wrong
    // if the writer went through a signed integer or a floating-point number.
    EXPECT_EQ(json::encode_text(NetworkClientRequest(Q::SpawnCharacter{18446744073709551615u, {99, 100}})),
              R"({"SpawnCharacter":[18446744073709551615,{"i":99,"j":100}]})");
}

using R = NetworkServerResponse;

TEST(ResponseJson, EveryVariant) {
    // The counterpart of the hero used for the requests: no equipment, an empty name, and an
    // invocation that is set. The invocation is a plain string in JSON but `Some(Apprentice)` in
    // the debug text.
    Hero summon;
    summon.class_ = HeroClass::Wizard;
    summon.abilities = {AbilityId::ApprenticeBlast};
    summon.name = "";
    summon.invocation = InvocationKind::Apprentice;
    // Keys stand in the order the writer uses, because this text is spliced into rows that are
    // compared byte for byte on writing.
    const std::string summon_json =
        R"({"class":"Wizard","equipments":[],"abilities":["ApprenticeBlast"],"name":"","invocation":"Apprentice"})";
    const std::string summon_debug =
        R"(Hero { class: Wizard, equipments: [], abilities: [ApprenticeBlast], name: "", invocation: Some(Apprentice) })";
    // Several rows use the limits of their number type, 4294967295 for gold and
    // 18446744073709551615 for `ClosingBorder`. Empty lists appear at different depths, such as
    // the second, empty row of the board.
    check_cases<NetworkServerResponse>({
        {R"({"Board":[[{"Empty":[]},"Forbidden"],[]]})",
         R::Board{{{CellState::Empty{}, CellState::Forbidden{}}, {}}}, "Board([[Empty([]), Forbidden], []])"},
        {R"({"SpawnCharacter":[)" + summon_json + R"(,"c1",{"i":1,"j":2},300,4,[{"Death":"c0"}]]})",
         R::SpawnCharacter{summon, "c1", {1, 2}, 300, 4, {CC::Death{"c0"}}},
         "SpawnCharacter(" + summon_debug + R"(, "c1", BoardPosition { i: 1, j: 2 }, 300, 4, [Death("c0")]))"},
        {R"({"MoveCharacter":["c1",[{"i":1,"j":2},{"i":1,"j":3}],2,[],false]})",
         R::MoveCharacter{"c1", {{1, 2}, {1, 3}}, 2, {}, false},
         R"(MoveCharacter("c1", [BoardPosition { i: 1, j: 2 }, BoardPosition { i: 1, j: 3 }], 2, [], false))"},
        {R"({"Ability":["c1","Fireball",{"i":5,"j":9},[],[{"Modify":[{"i":5,"j":9},"Forbidden"]}]]})",
         R::Ability{"c1", AbilityId::Fireball, {5, 9}, {}, {CellChange::Modify{{5, 9}, CellState::Forbidden{}}}},
         R"(Ability("c1", Fireball, BoardPosition { i: 5, j: 9 }, [], [Modify(BoardPosition { i: 5, j: 9 }, Forbidden)]))"},
        {R"({"SpawnInvocation":[)" + summon_json + R"(,"c2",{"i":0,"j":0},[{"Heal":1},"Lift"]]})",
         R::SpawnInvocation{summon, "c2", {0, 0}, {AE::Heal{1}, AE::Lift{}}},
         "SpawnInvocation(" + summon_debug + R"(, "c2", BoardPosition { i: 0, j: 0 }, [Heal(1), Lift]))"},
        {R"({"EndTurn":["p2",150,[{"Unlift":"c1"}]]})", R::EndTurn{"p2", 150, {CC::Unlift{"c1"}}},
         R"(EndTurn("p2", 150, [Unlift("c1")]))"},
        {R"({"ClosingBorder":[18446744073709551615,[]]})", R::ClosingBorder{18446744073709551615u, {}},
         "ClosingBorder(18446744073709551615, [])"},
        {R"({"HeroCooldownCancelled":["p1",3]})", R::HeroCooldownCancelled{"p1", 3}, R"(HeroCooldownCancelled("p1", 3))"},
        {R"({"PlayerGold":["p1",4294967295]})", R::PlayerGold{"p1", 4294967295u}, R"(PlayerGold("p1", 4294967295))"},
        {R"({"FindOpponent":[{"id":"p1","name":"A","squad":[],"gold":0,"order":1,"current_gold_increment":2}]})",
         R::FindOpponent{{Player{"p1", "A", {}, 0, 1, 2}}},
         R"(FindOpponent([Player { id: "p1", name: "A", squad: [], gold: 0, order: 1, current_gold_increment: 2 }]))"},
        {R"({"EndGame":"p2"})", R::EndGame{"p2"}, R"(EndGame("p2"))"},
        {R"({"EndGameWithDeath":["p2","c4"]})", R::EndGameWithDeath{"p2", "c4"}, R"(EndGameWithDeath("p2", "c4"))"},
    });
    // Whitespace and a newline between tokens are accepted on reading. The writer never produces
    // them, so this text cannot be a row above.
    const auto spaced = json::decode_text<NetworkServerResponse>(" {\"PlayerGold\" : [ \"p1\" ,\n 120 ] } ");
    ASSERT_TRUE(spaced.ok());
    EXPECT_EQ(spaced.value(), NetworkServerResponse(R::PlayerGold{"p1", 120}));
    // The row above has false as its last element, which a reader that ignored the flag could also
    // return. Reading true shows that the element really reaches `skip_record`.
    const auto flagged = json::decode_text<NetworkServerResponse>(R"({"MoveCharacter":["c1",[],2,[],true]})");
    ASSERT_TRUE(flagged.ok());
    // The pointer is followed without a test for null; that relies on the text naming
    // `MoveCharacter`.
    EXPECT_TRUE(flagged.value().get_if<R::MoveCharacter>()->skip_record);
}

TEST(ResponseJson, Refusals) {
    // Gold must be an integer from 0 to 4294967295, so 120.0 is refused although it is a whole
    // number. `EndTurn` is complete as a bare string in a request, but as a response it needs
    // three elements. A player given as an array must have six elements, and five are refused. In
    // the `SpawnInvocation` row the hero is given by position with five elements, and the error
    // comes from the effects, which are an object instead of a list.
    check_refusals<NetworkServerResponse>({
        {R"({"PlayerGold":["p1"]})",
         "invalid length 1, expected tuple variant NetworkServerResponse::PlayerGold with 2 elements"},
        {R"({"PlayerGold":["p1",120,7]})", "trailing characters"},
        {R"({"PlayerGold":["p1",-1]})", "invalid value: integer `-1`, expected u32"},
        {R"({"PlayerGold":["p1",4294967296]})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"PlayerGold":["p1",120.0]})", "invalid type: floating point `120.0`, expected u32"},
        {R"({"PlayerGold":{"id":"p1"}})", "invalid type: map, expected tuple variant NetworkServerResponse::PlayerGold"},
        {R"("EndTurn")", "invalid type: unit variant, expected tuple variant"},
        {R"("Board")", "invalid type: unit variant, expected newtype variant"},
        {R"("Hello")",
         "unknown variant `Hello`, expected one of `Board`, `SpawnCharacter`, `MoveCharacter`, `Ability`, "
         "`SpawnInvocation`, `EndTurn`, `ClosingBorder`, `HeroCooldownCancelled`, `PlayerGold`, `FindOpponent`, "
         "`EndGame`, `EndGameWithDeath`"},
        {R"({"EndGame":["p2"]})", "invalid type: sequence, expected a string"},
        {R"({"EndGame":"p2","PlayerGold":["p1",1]})", "expected value"},
        {R"({})", "expected value"},
        {R"([])", "expected value"},
        {R"({"Board":{}})", "invalid type: map, expected a sequence"},
        {R"({"MoveCharacter":["c1",[],2,[],"false"]})", "invalid type: string \"false\", expected a boolean"},
        {R"({"ClosingBorder":[-1,[]]})", "invalid value: integer `-1`, expected u64"},
        {R"({"FindOpponent":[["p1","A",[],0,0]]})", "invalid length 5, expected struct Player with 6 elements"},
        {R"({"SpawnInvocation":[["Bowman",[],[],"x","Tree"],"c2",[0,0],{"Heal":1}]})",
         "invalid type: map, expected a sequence"},
        {R"({"Ability":["c1","Zap",[0,0],[],[]]})", "unknown variant `Zap`"},
        {R"({"EndTurn":["p2",1]})", "invalid length 2, expected tuple variant NetworkServerResponse::EndTurn with 3 elements"},
    });
}

}  // namespace
}  // namespace model
