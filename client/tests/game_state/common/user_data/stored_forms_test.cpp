// Files players already keep must read, and be written back, byte for byte as
// they always were: each table is a stored text, read, then written. The
// written bytes and the refusals' texts were taken from the program as it was.
#include "game_state/common/user_data/keyboard_bindings.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/common/user_data/squads_resource.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

namespace velmorin::game_state::common {
namespace {

// One table row. Both members are views of string literals, so a row owns no text and stays valid
// for the whole run. The stored text doubles as the label printed when the row does not match.
struct StoredForm {
    std::string_view stored;
    std::string_view written;  // or the refusal's whole text
};

// Loading a squads file keeps its squads and selection in a resource of its own: the
// other positions start over and the flag is raised.
std::string written_squads(std::string_view stored) {
    auto read = decode_squads_file(stored);
    // A refusal is handed back as the result, so one table column can expect either a rewritten
    // file or a message. The decoder's text is passed on unchanged, position included.
    if (!read) return read.error();
    SquadsResource squads;
    // Replaces the default squads that a new SquadsResource starts with, so a stored empty list
    // stays empty and does not turn into the defaults. The edited and hero_edited positions are
    // left at their initial 0: a file that stores 3 and 4 for them is written back with 0 and 0.
    squads.squads = std::move(read->squads);
    // Taken over without comparing it with the number of squads: 7 beside an empty list is written
    // back as 7.
    squads.selected = read->selected;
    // Raised whatever the file says, so a stored false is written back as true.
    squads.is_loaded = true;
    return encode_squads(squads);
}

std::string written_bindings(std::string_view stored) {
    // Nothing is reset here, unlike for the squads: the decoded resource is encoded as it is, and
    // a stored is_loaded of false stays false. What may change is the shape of the text, since
    // short names become full ones, an array becomes an object, and unknown fields are gone.
    auto read = decode_keyboard_bindings(stored);
    return read ? encode_keyboard_bindings(read.value()) : read.error();
}

std::string written_settings(std::string_view stored) {
    // Fixed defaults keep the expected texts the same on any machine, whatever its preferred
    // language. A row that lacks a field shows these values: `[0.5]` is written with effects at
    // 1.0 and French.
    auto read = decode_settings(stored, SettingsResource{1.0f, 1.0f, Language::French});
    return read ? encode_settings(read.value()) : read.error();
}

// Takes one of the three functions above, which share a signature and return either the rewritten
// text or the refusal. Whole strings are compared, so field order, spacing, the way a number is
// written and the column in a message all count.
void expect_written(std::string (*write)(std::string_view), std::span<const StoredForm> forms) {
    // EXPECT_EQ does not stop the loop, so one run reports every row that differs.
    for (const StoredForm& form : forms) EXPECT_EQ(write(form.stored), form.written) << form.stored;
}

// Settings are the most forgiving of the three forms: absent fields are filled in and volumes out
// of range are corrected. A value of the wrong type, an unknown language, a repeated field or
// extra data still refuses the whole text, and no part of it is used.
TEST(StoredForms, Settings) {
    // Finiteness is decided before the range: -1e40 overflows a float to minus infinity and
    // becomes 1.0, while -2 is finite and becomes 0.0. Numbers are written with the fewest digits
    // that give the same float back, so 0.30000001192092896 returns as 0.3 and 0.333333333333 as
    // 0.33333334. Whole numbers gain `.0`, and exponents have at least two digits, so 1e-7 becomes
    // 1e-07. The smallest positive float is about 1.4e-45, for which 1e-45 is enough.
    const StoredForm forms[] = {
        // what the game writes, and the returning player of the end-to-end tests
        {R"({"music_volume":0.4,"effects_volume":0.7,"language":"English"})",
         R"({"music_volume":0.4,"effects_volume":0.7,"language":"English"})"},
        {R"({"music_volume":1.0,"effects_volume":1.0,"language":"French"})",
         R"({"music_volume":1.0,"effects_volume":1.0,"language":"French"})"},
        // keys it lacks come from the defaults; keys in any order, unknown keys skipped
        {R"({})", R"({"music_volume":1.0,"effects_volume":1.0,"language":"French"})"},
        {" \n{\"effects_volume\":0.1}\n\t", R"({"music_volume":1.0,"effects_volume":0.1,"language":"French"})"},
        {R"({"language":"English","extra":[1,{"a":2}],"effects_volume":0.25,"music_volume":0.5})",
         R"({"music_volume":0.5,"effects_volume":0.25,"language":"English"})"},
        // volumes into 0 to 1, 1 when not finite; -0 stays as it is
        {R"({"music_volume":5,"effects_volume":-2})",
         R"({"music_volume":1.0,"effects_volume":0.0,"language":"French"})"},
        {R"({"music_volume":1e40,"effects_volume":-1e40})",
         R"({"music_volume":1.0,"effects_volume":1.0,"language":"French"})"},
        {R"({"music_volume":-0.0,"effects_volume":1})",
         R"({"music_volume":-0.0,"effects_volume":1.0,"language":"French"})"},
        // number forms: integers, exponents, long decimals, the smallest floats
        {R"({"music_volume":0.30000001192092896,"effects_volume":1e-7})",
         R"({"music_volume":0.3,"effects_volume":1e-07,"language":"French"})"},
        {R"({"music_volume":0.333333333333,"effects_volume":1e-45})",
         R"({"music_volume":0.33333334,"effects_volume":1e-45,"language":"French"})"},
        {R"({"music_volume":0,"effects_volume":5e-1})",
         R"({"music_volume":0.0,"effects_volume":0.5,"language":"French"})"},
        // the language also as a one-key object, and the array form
        {R"({"language":{"English":null}})", R"({"music_volume":1.0,"effects_volume":1.0,"language":"English"})"},
        {R"([0.5])", R"({"music_volume":0.5,"effects_volume":1.0,"language":"French"})"},
        {R"([0.5, 0.25, "English"])", R"({"music_volume":0.5,"effects_volume":0.25,"language":"English"})"},
        // refusals: the settings are then ignored with this text logged
        {R"({"language":"German"})",
         R"(unknown variant `German`, expected one of `English`, `French` at line 1 column 20)"},
        {R"({"music_volume":0.5,"music_volume":0.6})", R"(duplicate field `music_volume` at line 1 column 38)"},
        {R"({"music_volume":"0.5"})", R"(invalid type: string "0.5", expected f32 at line 1 column 21)"},
        {R"({"music_volume":null})", R"(invalid type: null, expected f32 at line 1 column 20)"},
        {R"({"language":{"French":1}})", R"(invalid type: integer `1`, expected unit at line 1 column 23)"},
        {R"([1.0, 1.0, "French", 4])", R"(trailing characters at line 1 column 22)"},
        {R"("French")", R"(invalid type: string "French", expected struct SettingsResource at line 1 column 8)"},
        {R"({"music_volume":0.5}{"music_volume":0.5})", R"(trailing characters at line 1 column 21)"},
        {"", R"(EOF while parsing a value at line 1 column 0)"},
    };
    // Columns count from 1 and usually mark the last character read. In `{"language":"German"}`
    // the value fills columns 13 to 20, hence column 20. A repeated field is reported after its
    // second value, at column 38, not at its name. Empty text has nothing read, hence column 0.
    expect_written(written_settings, forms);
}

// Bindings have no defaults to fill gaps: all five fields must be there, in the object and in the
// array. That differs from the settings, where `{}` is a complete file.
TEST(StoredForms, KeyboardBindings) {
    // Short names are accepted on reading but not written: `Q` comes back as `KeyQ` and `Right` as
    // `ArrowRight`. F35 is the last name in the refusal's list, so that row reaches the end of the
    // table of keys. The long refusal spells out the accepted names in order, which means that
    // adding, renaming or reordering a key changes this text too. The short names are not in that
    // list. `Unidentified` gets a message of its own, because the name is known but cannot stand
    // alone as a string.
    const StoredForm forms[] = {
        // the default keys, as the README shows them
        {R"({"next_character":"ArrowRight","previous_character":"ArrowLeft","next_ability":"KeyD",)"
         R"("previous_ability":"KeyQ","is_loaded":false})",
         R"({"next_character":"ArrowRight","previous_character":"ArrowLeft","next_ability":"KeyD",)"
         R"("previous_ability":"KeyQ","is_loaded":false})"},
        // the short names, keys in any order, unknown keys skipped
        {R"({"previous_ability":"Q","x":[0],"next_ability":"D","previous_character":"Left","next_character":"Right",)"
         R"("is_loaded":true})",
         R"({"next_character":"ArrowRight","previous_character":"ArrowLeft","next_ability":"KeyD",)"
         R"("previous_ability":"KeyQ","is_loaded":true})"},
        // the array form, and names far down the list
        {R"(["KeyW","KeyS","Digit1","F35",true])",
         R"({"next_character":"KeyW","previous_character":"KeyS","next_ability":"Digit1","previous_ability":"F35",)"
         R"("is_loaded":true})"},
        {R"([ "SuperLeft" , "SuperRight", "Space", "Enter", false ])",
         R"({"next_character":"SuperLeft","previous_character":"SuperRight","next_ability":"Space",)"
         R"("previous_ability":"Enter","is_loaded":false})"},
        // refusals: loading stops with this text
        {R"({"next_character":"d","previous_character":"ArrowLeft","next_ability":"KeyD","previous_ability":"KeyQ",)"
         R"("is_loaded":true})",
         R"(unknown variant `d`, expected one of `Backquote`, `Backslash`, `BracketLeft`, `BracketRight`, `Comma`,)"
         R"( `Digit0`, `Digit1`, `Digit2`, `Digit3`, `Digit4`, `Digit5`, `Digit6`, `Digit7`, `Digit8`, `Digit9`,)"
         R"( `Equal`, `IntlBackslash`, `IntlRo`, `IntlYen`, `KeyA`, `KeyB`, `KeyC`, `KeyD`, `KeyE`, `KeyF`, `KeyG`,)"
         R"( `KeyH`, `KeyI`, `KeyJ`, `KeyK`, `KeyL`, `KeyM`, `KeyN`, `KeyO`, `KeyP`, `KeyQ`, `KeyR`, `KeyS`,)"
         R"( `KeyT`, `KeyU`, `KeyV`, `KeyW`, `KeyX`, `KeyY`, `KeyZ`, `Minus`, `Period`, `Quote`, `Semicolon`,)"
         R"( `Slash`, `AltLeft`, `AltRight`, `Backspace`, `CapsLock`, `ContextMenu`, `ControlLeft`, `ControlRight`,)"
         R"( `Enter`, `SuperLeft`, `SuperRight`, `ShiftLeft`, `ShiftRight`, `Space`, `Tab`, `Convert`, `KanaMode`,)"
         R"( `Lang1`, `Lang2`, `Lang3`, `Lang4`, `Lang5`, `NonConvert`, `Delete`, `End`, `Help`, `Home`, `Insert`,)"
         R"( `PageDown`, `PageUp`, `ArrowDown`, `ArrowLeft`, `ArrowRight`, `ArrowUp`, `NumLock`, `Numpad0`,)"
         R"( `Numpad1`, `Numpad2`, `Numpad3`, `Numpad4`, `Numpad5`, `Numpad6`, `Numpad7`, `Numpad8`, `Numpad9`,)"
         R"( `NumpadAdd`, `NumpadBackspace`, `NumpadClear`, `NumpadClearEntry`, `NumpadComma`, `NumpadDecimal`,)"
         R"( `NumpadDivide`, `NumpadEnter`, `NumpadEqual`, `NumpadHash`, `NumpadMemoryAdd`, `NumpadMemoryClear`,)"
         R"( `NumpadMemoryRecall`, `NumpadMemoryStore`, `NumpadMemorySubtract`, `NumpadMultiply`,)"
         R"( `NumpadParenLeft`, `NumpadParenRight`, `NumpadStar`, `NumpadSubtract`, `Escape`, `Fn`, `FnLock`,)"
         R"( `PrintScreen`, `ScrollLock`, `Pause`, `BrowserBack`, `BrowserFavorites`, `BrowserForward`,)"
         R"( `BrowserHome`, `BrowserRefresh`, `BrowserSearch`, `BrowserStop`, `Eject`, `LaunchApp1`, `LaunchApp2`,)"
         R"( `LaunchMail`, `MediaPlayPause`, `MediaSelect`, `MediaStop`, `MediaTrackNext`, `MediaTrackPrevious`,)"
         R"( `Power`, `Sleep`, `AudioVolumeDown`, `AudioVolumeMute`, `AudioVolumeUp`, `WakeUp`, `Meta`, `Hyper`,)"
         R"( `Turbo`, `Abort`, `Resume`, `Suspend`, `Again`, `Copy`, `Cut`, `Find`, `Open`, `Paste`, `Props`,)"
         R"( `Select`, `Undo`, `Hiragana`, `Katakana`, `F1`, `F2`, `F3`, `F4`, `F5`, `F6`, `F7`, `F8`, `F9`, `F10`,)"
         R"( `F11`, `F12`, `F13`, `F14`, `F15`, `F16`, `F17`, `F18`, `F19`, `F20`, `F21`, `F22`, `F23`, `F24`,)"
         R"( `F25`, `F26`, `F27`, `F28`, `F29`, `F30`, `F31`, `F32`, `F33`, `F34`, `F35` at line 1 column 21)"},
        {R"({"next_character":"Unidentified","previous_character":"ArrowLeft","next_ability":"KeyD",)"
         R"("previous_ability":"KeyQ","is_loaded":true})",
         R"(invalid type: unit variant, expected newtype variant at line 1 column 32)"},
        {R"({"next_character":7,"previous_character":"ArrowLeft","next_ability":"KeyD","previous_ability":"KeyQ",)"
         R"("is_loaded":true})",
         R"(invalid type: integer `7`, expected a key name at line 1 column 19)"},
        {R"({"next_character":"KeyA","previous_character":"KeyB","next_ability":"KeyC","previous_ability":"KeyD"})",
         R"(missing field `is_loaded` at line 1 column 1)"},
        {R"({"next_character":"KeyA","next_character":"KeyB"})",
         R"(duplicate field `next_character` at line 1 column 48)"},
        {R"(["KeyA","KeyB","KeyC"])",
         R"(invalid length 3, expected struct KeyboardBindingsResource with 5 elements at line 1 column 1)"},
        {R"(["KeyA","KeyB","KeyC","KeyD",true,1])", R"(trailing characters at line 1 column 35)"},
        {R"("KeyA")", R"(invalid type: string "KeyA", expected struct KeyboardBindingsResource at line 1 column 6)"},
        {"", R"(EOF while parsing a value at line 1 column 0)"},
    };
    // An absent field and an array that is too short are reported at column 1, where the object or
    // array opens, although they are found once its content has been read. An array that is too
    // long is reported at its first extra value: in the row ending `true,1]` that is the 1 at
    // column 35.
    expect_written(written_bindings, forms);
}

// Goes through written_squads, so the expected texts show the file after a load and a save: edited
// and hero_edited at 0 and is_loaded true, whatever was stored. Squads and heroes inside the list
// follow the same rules as the outer object, with fields in any order or as an array.
TEST(StoredForms, Squads) {
    const StoredForm forms[] = {
        // the returning player of the end-to-end tests
        {R"({"squads":[{"name":"Duo","squad":[{"class":"Bowman","equipments":["LongBow","MagicHat"],)"
         R"("abilities":["LongShot","ShortShot"],"name":"","invocation":null},{"class":"Warrior",)"
         R"("equipments":["SuperSword"],"abilities":["GoodHit","Amplification"],"name":"","invocation":null}]}],)"
         R"("selected":0,"edited":0,"hero_edited":0,"is_loaded":true})",
         R"({"squads":[{"name":"Duo","squad":[{"class":"Bowman","equipments":["LongBow","MagicHat"],)"
         R"("abilities":["LongShot","ShortShot"],"name":"","invocation":null},{"class":"Warrior",)"
         R"("equipments":["SuperSword"],"abilities":["GoodHit","Amplification"],"name":"","invocation":null}]}],)"
         R"("selected":0,"edited":0,"hero_edited":0,"is_loaded":true})"},
        // the file's other positions and flag are not kept; the largest index
        {R"({"is_loaded":false,"hero_edited":4,"edited":3,"selected":18446744073709551615,"squads":[],"x":null})",
         R"({"squads":[],"selected":18446744073709551615,"edited":0,"hero_edited":0,"is_loaded":true})"},
        // array forms, a hero without its optional summon, names that need escapes
        {R"([[],7,0,0,false])", R"({"squads":[],"selected":7,"edited":0,"hero_edited":0,"is_loaded":true})"},
        {R"([[["A\"\\\/\u00e9\t\u0001",[["Ghost",[],["Possession"],"x"]]]],1,0,0,true])",
         R"({"squads":[{"name":"A\"\\/é\t\u0001","squad":[{"class":"Ghost","equipments":[],)"
         R"("abilities":["Possession"],"name":"x","invocation":null}]}],"selected":1,"edited":0,"hero_edited":0,)"
         R"("is_loaded":true})"},
        {R"({"squads":[{"squad":[{"invocation":null,"name":"Z","abilities":[],"equipments":[],"class":"Troll"}],)"
         R"("name":"B"}],"selected":0,"edited":0,"hero_edited":0,"is_loaded":true})",
         R"({"squads":[{"name":"B","squad":[{"class":"Troll","equipments":[],"abilities":[],"name":"Z",)"
         R"("invocation":null}]}],"selected":0,"edited":0,"hero_edited":0,"is_loaded":true})"},
        // refusals: loading stops with this text
        {R"({"squads":[],"selected":0,"edited":0,"is_loaded":true})",
         R"(missing field `hero_edited` at line 1 column 1)"},
        {R"({"squads":[],"selected":-1,"edited":0,"hero_edited":0,"is_loaded":true})",
         R"(invalid value: integer `-1`, expected u64 at line 1 column 26)"},
        {R"({"squads":[],"selected":0,"edited":0,"hero_edited":0,"is_loaded":"yes"})",
         R"(invalid type: string "yes", expected a boolean at line 1 column 70)"},
        {R"({"squads":[{"name":"A","squad":[{"class":"warrior","equipments":[],"abilities":[],"name":"x",)"
         R"("invocation":null}]}],"selected":0,"edited":0,"hero_edited":0,"is_loaded":true})",
         R"(unknown variant `warrior`, expected one of `Warrior`, `Bowman`, `Wizard`, `Thief`, `Robot`,)"
         R"( `Necromancer`, `Druid`, `Troll`, `Mermaid`, `Scientist`, `Doctor`, `Medium`, `Dwarf`,)"
         R"( `Ghost` at line 1 column 50)"},
        {R"([[],0,0])", R"(invalid length 3, expected struct SquadsResource with 5 elements at line 1 column 1)"},
        {R"({"squads":[],"selected":0,"edited":0,"hero_edited":0,"is_loaded":true} 1)",
         R"(trailing characters at line 1 column 72)"},
        {"", R"(EOF while parsing a value at line 1 column 0)"},
    };
    // The refusal for `-1` names u64 and points at column 26, the digit after the minus sign. The
    // class refusal lists the class names in order, so a new hero class changes that text as well.
    expect_written(written_squads, forms);
}

// The default squads are what a new player's first save writes.
TEST(StoredForms, DefaultSquadsReadBackAsWritten) {
    // The compiler joins these pieces into one string with nothing between them, so a stray space
    // at the end of a piece would become part of the expected bytes. Any change to the default
    // squads, their heroes or their order has to be made here too.
    const std::string_view first_save =
        R"({"squads":[{"name":"Legion","squad":[{"class":"Warrior","equipments":["SuperSword"],)"
        R"("abilities":["GoodHit","Amplification","Jump"],"name":"1","invocation":null},{"class":"Bowman",)"
        R"("equipments":["LongBow","MagicHat"],"abilities":["LongShot","ShortShot","GeneralCessation","RecoilShot",)"
        R"("Blindly"],"name":"2","invocation":null},{"class":"Wizard","equipments":[],"abilities":["Fireball"],)"
        R"("name":"3","invocation":null},{"class":"Necromancer","equipments":["LongBow","MagicHat"],)"
        R"("abilities":["ViciousHit"],"name":"4","invocation":null},{"class":"Ghost","equipments":["SuperSword"],)"
        R"("abilities":["Possession"],"name":"5","invocation":null},{"class":"Doctor","equipments":["SuperSword"],)"
        R"("abilities":["Healing","CareTechnique"],"name":"6","invocation":null},{"class":"Scientist",)"
        R"("equipments":["SuperSword"],"abilities":["Unsummon"],"name":"7","invocation":null},{"class":"Troll",)"
        R"("equipments":["SuperSword"],"abilities":["PowerfulBlow","DigATunnel"],"name":"8","invocation":null},)"
        R"({"class":"Dwarf","equipments":["SuperSword"],"abilities":["Corruption","WarChest","SpeedFailure"],)"
        R"("name":"9","invocation":null},{"class":"Druid","equipments":["SuperSword"],"abilities":["ManaAbuse"],)"
        R"("name":"10","invocation":null},{"class":"Robot","equipments":["SuperSword"],"abilities":["Laser","Lift",)"
        R"("Throw"],"name":"11","invocation":null},{"class":"Mermaid","equipments":["SuperSword"],)"
        R"("abilities":["NauticalCharm","BlindAttack","MassiveAttack"],"name":"12","invocation":null},)"
        R"({"class":"Thief","equipments":["SuperSword"],"abilities":["Fear"],"name":"13","invocation":null},)"
        R"({"class":"Medium","equipments":["SuperSword"],"abilities":["Transposition"],"name":"14",)"
        R"("invocation":null}]},{"name":"Duo","squad":[{"class":"Bowman","equipments":["LongBow","MagicHat"],)"
        R"("abilities":["LongShot","ShortShot"],"name":"","invocation":null},{"class":"Warrior",)"
        R"("equipments":["SuperSword"],"abilities":["GoodHit","Amplification"],"name":"","invocation":null}]}],)"
        R"("selected":0,"edited":0,"hero_edited":0,"is_loaded":true})";
    // Just the flag is set; the squads and the three positions are the initial values of
    // SquadsResource. Its initial flag is false, so without this the text would end in
    // `"is_loaded":false`.
    EXPECT_EQ(encode_squads(SquadsResource{.is_loaded = true}), first_save);
    // The text comes back unchanged because it already holds what written_squads sets: both
    // editing positions at 0 and the flag raised. Together with the line above, this shows that a
    // new player's file is stable: loading it and saving it again gives the same bytes.
    EXPECT_EQ(written_squads(first_save), first_save);
}

}  // namespace
}  // namespace velmorin::game_state::common
