/*
 * Runs the guided tour: a stage number in the Tutorial resource decides which panel is shown and
 * which button gets a gold outline. Entering a screen moves the stage in update_stage, and the
 * panel's Next and Skip move it in handle_buttons. draw_panel then rebuilds the panel whenever the
 * pair of stage and screen differs from the one last drawn. The user data file is read once at
 * start-up and written here only when the tour ends, so the stages in between are not kept across
 * runs. A Skip during the practice battle also leaves the match and has the battle's entities
 * removed on the way out.
 */
#include "game_state/tutorial/plugin.hpp"

#include <string>
#include <utility>

#include "engine/log/log.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/state_systems.hpp"
#include "model/request.hpp"

namespace velmorin::game_state::tutorial {

namespace {

using common::tutorial_done;
using common::tutorial_file;
using common::tutorial_pending;

namespace log = engine::log;
constexpr std::string_view log_target = "velmorin::game_state::tutorial";

// Shared by the panel's title and the outline around the button to press, so the two match.
constexpr engine::Color gold_accent = engine::Color::srgb(0.95f, 0.80f, 0.47f, 1.0f);
constexpr engine::Color gold_border = engine::Color::srgb(0.72f, 0.60f, 0.32f, 1.0f);
constexpr engine::Color text_colour = engine::Color::srgb(0.90f, 0.91f, 0.92f, 1.0f);
// Both the colour a button is spawned with and the one handle_buttons puts back when the pointer
// leaves; the two uses must agree or a button changes shade after its first hover.
constexpr engine::Color button_rest = engine::Color::srgb(0.13f, 0.14f, 0.16f, 1.0f);
constexpr engine::Color button_hovered = engine::Color::srgb(0.20f, 0.22f, 0.25f, 1.0f);
constexpr engine::Color panel_background = engine::Color::srgb(0.04f, 0.045f, 0.06f, 0.96f);

// Shared by the create_squad and create_hero rows for the InputText screen.
constexpr std::string_view choose_a_name = "Choose a name";
constexpr std::string_view enter_a_name = "Enter a name and confirm with OK or Enter.";

// Ends the tour for good, for Skip and for the last Next alike. The saved text makes the next
// start load tutorial_finished, and the stage set here makes draw_panel take the panel away in
// this run.
void finish_tour(Tutorial& tutorial, const common::UserDataWriterResource& writer) {
    writer.writer->save(tutorial_file, std::string(tutorial_done));
    tutorial.stage = tutorial_finished;
}

// The stage after Next; stages without a Next button stay.
std::optional<std::uint8_t> next_stage(std::uint8_t stage) {
    using namespace tutorial_stage;
    // These are the stages whose row in tutorial_panel_content asks for a Next button; keep the
    // two lists in step, or the button is shown and does nothing. Adding 1 relies on the stage
    // numbers following the order of the tour.
    switch (stage) {
        case welcome:
        case how_to_play:
        case practice_battle:
        case your_squads:
        case your_team:
        case choose_class:
        case choose_abilities:
        case equip_hero: return std::uint8_t(stage + 1);
        default: return std::nullopt;
    }
}

}  // namespace

std::uint8_t tutorial_stage_from_file(const util::UserDataContent& content) {
    // No readable file is a new player.
    if (!content) return tutorial_stage::welcome;
    // Gives the same stage as unknown content below, but without the warning, since a pending tour
    // is a normal state of the file.
    if (*content == tutorial_pending) return tutorial_stage::welcome;
    if (*content == tutorial_done) return tutorial_finished;
    log::warn(log_target, "Invalid tutorial completion data; starting the tutorial again");
    return tutorial_stage::welcome;
}

// Moves the tour on by the screen just entered. From a practice stage, GameOverDefeat gives
// battle_complete and the following Home gives build_squad; GameOverAborted gives
// connection_interrupted and the following Home gives first_battle, where Play is offered again.
void update_stage(engine::Res<engine::State<GameState>> state, engine::ResMut<Tutorial> tutorial) {
    // Acts once per state change. Without this, a stage set later on the same screen would be
    // tested again each frame: first_battle turned into practice_battle while still on Home would
    // be sent straight back.
    if (!state.is_changed()) return;
    using namespace tutorial_stage;
    const GameState entered = state->current;
    const std::uint8_t stage = tutorial.read().stage;
    // Stays empty when screen and stage do not belong together, which leaves the tour where it is.
    // The Home case below tests a range of numbers, so a stage added between practice_battle and
    // connection_interrupted is treated as part of the battle.
    std::optional<std::uint8_t> next;
    if (is_practice_stage(stage) &&
        (entered == GameState::GameOverVictory || entered == GameState::GameOverDefeat)) {
        // A defeat counts as much as a victory: the tour asks only that the battle was fought to
        // its end.
        next = battle_complete;
    } else if (is_practice_stage(stage) &&
               (entered == GameState::GameOverAborted || entered == GameState::ServerUnavailable)) {
        next = connection_interrupted;
    } else if (entered == GameState::Home && stage >= practice_battle && stage <= connection_interrupted) {
        // Back home from the practice battle: on to the squads once it was won or lost, else to Play again.
        next = stage == battle_complete ? build_squad : first_battle;
    } else if (entered == GameState::SquadEdition && stage == create_squad) {
        // Reaching the screen is the whole test; whether a squad was really created is not looked
        // at. The hero case below works the same way.
        next = your_team;
    } else if (entered == GameState::HeroEdition && stage == create_hero) {
        next = choose_class;
    }
    if (next) tutorial->stage = *next;
    log::debug(log_target, "Tutorial at stage {} in {}", next.value_or(stage), to_string(entered));
}

// Only buttons whose Interaction changed are visited, so holding one down does not repeat its
// action. Hovered and None just recolour the button; what is left after them is a press.
void handle_buttons(
    engine::Commands commands, engine::ResMut<Tutorial> tutorial, engine::Res<engine::State<GameState>> state,
    engine::ResMut<engine::NextState<GameState>> next_state, engine::Res<common::UserDataWriterResource> writer,
    std::optional<engine::ResMut<network::Network>> network,
    engine::Query<const TutorialButton&, const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>>
        buttons) {
    for (auto [button, interaction, background] : buttons) {
        if (interaction == engine::Interaction::Hovered) {
            background->color = button_hovered;
            continue;
        }
        if (interaction == engine::Interaction::None) {
            background->color = button_rest;
            continue;
        }
        // Taken before finish_tour overwrites it: the Skip path below still needs to know whether
        // the practice battle was under way.
        const std::uint8_t stage = tutorial.read().stage;
        if (button == TutorialButton::Next) {
            const std::optional<std::uint8_t> next = next_stage(stage);
            if (!next) continue;
            // The last step has to go through finish_tour, since setting the stage alone would not
            // save it and the tour would start again at the next run.
            if (*next == tutorial_finished) {
                finish_tour(*tutorial, *writer);
            } else {
                tutorial->stage = *next;
            }
            continue;
        }
        finish_tour(*tutorial, *writer);
        // Outside the practice battle a Skip leaves the player on the current screen; only the
        // panel and the outline go.
        if (!is_practice_stage(stage)) continue;
        if (state->current == GameState::MatchMaking) {
            if (network) (*network)->disconnect();
            // While this change is pending, handle_network_status ignores statuses, so closing the
            // connection on purpose does not lead to ServerUnavailable.
            next_state->set(GameState::Home);
        } else if (state->current == GameState::Playing) {
            // Written before the connection closes, so the server ends the match.
            if (network) (*network)->send_request(model::NetworkClientRequest::Surrender{});
            // Must exist before Playing is left: the exit systems registered in
            // TutorialPlugin::build run only if they find it.
            commands.insert_resource(SkipPlayingCleanup{});
            if (network) (*network)->disconnect();
            next_state->set(GameState::Home);
        }
    }
}

// Ends the marker's life with the exit it was made for; if it stayed, the next ordinary exit from
// Playing would run remove_state as well.
void clear_skip_cleanup(engine::Commands commands) { commands.remove_resource<SkipPlayingCleanup>(); }

// Picks the panel's text for a stage on a screen, or nothing when no panel belongs there. The
// tests before the table are ordered: a finished tour beats everything, and the two battle results
// come ahead of the Loading test.
std::optional<TutorialPanelContent> tutorial_panel_content(std::uint8_t stage, GameState state) {
    using S = GameState;
    using namespace tutorial_stage;
    if (stage == tutorial_finished) return std::nullopt;
    // This stage and connection_interrupted have one text whatever the screen, so they need no
    // rows in the table.
    if (stage == battle_complete)
        return TutorialPanelContent{"Battle complete", "Return home to learn how to build your own squad.", false};
    if (stage == connection_interrupted)
        return TutorialPanelContent{"Connection interrupted",
                                    "Return home and select Play to try the practice battle again.", false};
    if (state == S::Loading) return std::nullopt;

    struct Row {
        std::uint8_t stage;
        GameState state;
        TutorialPanelContent content;
    };
    // The texts double as localization keys, because panel_text hands them to LocalizedText;
    // rewording one here changes the key that is looked up. The bool at the end of a row asks for
    // the Next button.
    static constexpr Row rows[] = {
        {welcome, S::Home,
         {"Welcome to Velmorin",
          "Build a squad, outsmart your opponent and fight for victory. This short tour includes a practice battle. "
          "You can skip it at any time.",
          true}},
        {how_to_play, S::Home,
         {"How to play",
          "On your turn, spend gold to summon heroes, move them across the board and use their abilities. Protect "
          "your heroes and defeat the opposing team. End your turn when you are ready.",
          true}},
        {first_battle, S::Home,
         {"Your first battle",
          "Select Play to start a practice match against a training opponent. Your practice squad is provided for "
          "you.",
          false}},
        {practice_battle, S::MatchMaking,
         {"Preparing your battle", "Connecting to the server and preparing your training opponent.", false}},
        {practice_battle, S::Playing,
         {"Practice battle",
          "Summon a hero using the add-hero button, then choose a highlighted placement cell. Select a hero to move or "
          "cast abilities; use End Turn when finished. Defeat the opposing heroes to win.",
          true}},
        {practice_fight, S::Playing, {"Practice battle", "Defeat the opposing heroes, then return home.", false}},
        {build_squad, S::Home, {"Build your squad", "Select Squads to explore your teams and create your own.", false}},
        {your_squads, S::Squads,
         {"Your squads",
          "Select a squad to make it active. Edit opens its heroes; the trash button deletes it. Play starts a match "
          "with the selected squad, and the back arrow returns home.",
          true}},
        {create_squad, S::Squads, {"Create a squad", "Select Create squad and give your new team a name.", false}},
        {create_squad, S::InputText, {choose_a_name, enter_a_name, false}},
        {your_team, S::SquadEdition,
         {"Your team",
          "This screen lists your heroes. Select one to edit it, or use its trash button to remove it. The gold "
          "counter shows your squad cost; stay within the limit to play.",
          true}},
        {create_hero, S::SquadEdition, {"Create a hero", "Select Add hero and give your hero a name.", false}},
        {create_hero, S::InputText, {choose_a_name, enter_a_name, false}},
        {choose_class, S::HeroEdition,
         {"Choose a class",
          "Choose a class for your hero. Each class has different characteristics and abilities.", true}},
        {choose_abilities, S::HeroEdition,
         {"Choose abilities",
          "Select abilities for your hero. Their cost contributes to the squad's total, and their effects determine "
          "what the hero can do in battle.",
          true}},
        {equip_hero, S::HeroEdition,
         {"Equip your hero",
          "Choose equipment to change your hero's characteristics. Use the filters to find items, then select OK to "
          "return to your team. Your changes are saved automatically.",
          true}},
    };
    // Both stage and screen must match, and no pair appears twice. For example, create_squad on
    // InputText finds the name prompt, while create_squad on Home finds nothing and falls through.
    for (const Row& row : rows)
        if (row.stage == stage && row.state == state) return row.content;
    // The player has wandered off the tour's path. There is no Next here, so the stage cannot
    // advance on a screen that its text does not describe.
    return TutorialPanelContent{"Tutorial",
                                "Return to the previous screen to continue the tour, or skip it at any time.", false};
}

namespace {

// A text node kept in the current language, shown in it from its first frame.
auto panel_text(std::string_view key, float size, engine::Color colour, const common::AssetsResource& assets,
                common::Language language) {
    common::LocalizedText localized{.key = std::string(key)};
    // Rendered before the tuple below moves `localized` away; the order of these statements
    // matters.
    engine::Text text{.text = common::render_localized_text(localized, language),
                      .font = assets.font,
                      .font_size = size,
                      .color = colour};
    return std::tuple{engine::Node{}, std::move(text), std::move(localized), engine::FocusPolicy::Pass};
}

void spawn_panel(engine::Commands& commands, const TutorialPanelContent& content, std::uint8_t stage,
                 const common::AssetsResource& assets, common::Language language) {
    // Pinned 20 px from the top right corner. The percentage takes over in a narrow parent: at 400
    // px wide the limit is 360 px, less than the 390 px asked for.
    const engine::Node root{.position_type = engine::PositionType::Absolute,
                            .right = engine::px(20.0f),
                            .top = engine::px(20.0f),
                            .width = engine::px(390.0f),
                            .max_width = engine::percent(90.0f),
                            .padding = engine::UiRect::all(engine::px(20.0f)),
                            .border = engine::UiRect::all(engine::px(2.0f)),
                            .flex_direction = engine::FlexDirection::Column,
                            .row_gap = engine::px(12.0f)};
    const engine::Node row{.justify_content = engine::JustifyContent::SpaceBetween,
                           .flex_direction = engine::FlexDirection::Row,
                           .column_gap = engine::px(10.0f)};
    const engine::Node button{.padding = engine::UiRect::axes(engine::px(14.0f), engine::px(8.0f))};

    // The TutorialButton value is spawned as a component next to Button, which is how
    // handle_buttons tells Next from Skip.
    auto spawn_button = [&](engine::ChildSpawner& parent, TutorialButton which, std::string_view label) {
        parent
            .spawn(button, engine::Button{}, which, engine::BorderRadius::all(engine::px(6.0f)),
                   engine::BackgroundColor{button_rest})
            .with_children([&](engine::ChildSpawner& b) { b.spawn(panel_text(label, 16.0f, text_colour, assets, language)); });
    };

    commands
        .spawn(TutorialPanel{}, engine::GlobalZIndex{500}, root, engine::BorderRadius::all(engine::px(12.0f)),
               engine::BackgroundColor{panel_background}, engine::BorderColor::all(gold_border))
        .with_children([&](engine::ChildSpawner& panel) {
            panel.spawn(panel_text(content.title, 24.0f, gold_accent, assets, language));
            panel.spawn(panel_text(content.body, 17.0f, text_colour, assets, language));
            panel.spawn(row, engine::FocusPolicy::Pass).with_children([&](engine::ChildSpawner& buttons) {
                // Skip is offered on every panel. Spawned first in a SpaceBetween row, it keeps
                // the left edge whether or not Next stands at the right.
                spawn_button(buttons, TutorialButton::Skip, "Skip tutorial");
                if (content.next) spawn_button(buttons, TutorialButton::Next, stage == tutorial_stage::equip_hero ? "Finish" : "Next");
            });
        });
}

}  // namespace

// Redraws only when needed, using `shown` to remember the last pair of stage and screen. A new
// pair removes the old panel and builds another in the same run.
void draw_panel(engine::Commands commands, engine::Res<Tutorial> tutorial, engine::Res<engine::State<GameState>> state,
                std::optional<engine::Res<common::AssetsResource>> assets,
                std::optional<engine::Res<common::SettingsResource>> settings,
                engine::Query<engine::Entity, engine::With<TutorialPanel>> panels,
                engine::Local<std::optional<TutorialPanelShown>> shown) {
    const TutorialPanelShown now{tutorial->stage, state->current};
    if (*shown == now) {
        // The same pair with no panel left goes on to build one. That covers the wait for the
        // assets, and also a panel despawned together with a screen's other entities, since it
        // carries no Name to spare it in remove_state.
        if (!panels.is_empty()) return;
    } else {
        *shown = now;
        for (auto [panel] : panels) commands.entity(panel).despawn();
    }
    const std::optional<TutorialPanelContent> content = tutorial_panel_content(now.stage, now.state);
    // Without the asset handles there is no font yet: tried again next frame.
    if (!content || !assets) return;
    // The language is not part of `shown`, so changing it does not rebuild the panel; the
    // LocalizedText on each text node is there for that.
    const common::Language language = settings ? (*settings)->language : common::default_settings().language;
    spawn_panel(commands, *content, now.stage, **assets, language);
    log::debug(log_target, "Showing the tutorial panel: {}",
               common::render_localized_text(common::LocalizedText{.key = std::string(content->title)}, language));
}

void hide_panel_under_add_hero(
    engine::Commands commands,
    engine::Query<engine::Entity, const engine::NodeVisibility*, engine::With<TutorialPanel>> panels,
    engine::Query<engine::Entity, engine::With<common::AddHeroContainer>> add_hero_panels) {
    // Hidden for as long as at least one add-hero panel exists. Hiding rather than despawning
    // matters, as draw_panel would build a missing panel again.
    const engine::NodeVisibility wanted =
        add_hero_panels.is_empty() ? engine::NodeVisibility::Inherited : engine::NodeVisibility::Hidden;
    // A panel without the component counts as Inherited, so a new one is not written to until it
    // has to be hidden.
    for (auto [panel, visibility] : panels)
        if ((visibility ? *visibility : engine::NodeVisibility::Inherited) != wanted)
            commands.entity(panel).insert(wanted);
}

engine::Outline tutorial_outline() { return {engine::px(3.0f), engine::px(2.0f), gold_accent}; }

// Can be called every frame: it acts only when `wanted` and the presence of TutorialHighlight
// disagree. That component is both the mark of an outlined button and the store for the outline it
// had before.
void set_tutorial_highlight(engine::Commands& commands, engine::Entity button, const engine::Outline* outline,
                            const TutorialHighlight* highlight, bool wanted) {
    if (wanted && !highlight) {
        TutorialHighlight saved;
        // Reached only while the button is not highlighted; otherwise the gold outline itself
        // would be saved as the one to restore.
        if (outline) saved.previous = *outline;
        commands.entity(button).insert(std::move(saved), tutorial_outline());
    } else if (!wanted && highlight) {
        if (highlight->previous) {
            commands.entity(button).insert(*highlight->previous);
        } else {
            // No outline was saved, so the button had none, and taking the gold one off restores
            // it.
            commands.entity(button).remove<engine::Outline>();
        }
        commands.entity(button).remove<TutorialHighlight>();
    }
}

// Each stage here has a panel that tells the player to press this very button and shows no Next.
bool home_button_wanted(const common::HomeEvent& button, std::uint8_t stage) {
    return (button == common::HomeEvent::Play && stage == tutorial_stage::first_battle) ||
           (button == common::HomeEvent::Squads && stage == tutorial_stage::build_squad);
}

// Tests the kind alone, so the create button is outlined whether it stands in the list or in the
// footer.
bool squad_button_wanted(const common::SquadsEvent& button, std::uint8_t stage) {
    return button.kind == common::SquadsEvent::Kind::Create && stage == tutorial_stage::create_squad;
}

bool hero_button_wanted(const common::SquadEditionItem& button, std::uint8_t stage) {
    return button.kind == common::SquadEditionItem::Kind::AddHero && stage == tutorial_stage::create_hero;
}

void TutorialPlugin::build(engine::App& app) const {
    // The stage is settled while the app is built, so the first frame already knows whether to
    // show the welcome panel.
    app.insert_resource(Tutorial{tutorial_stage_from_file(util::read_user_data(tutorial_file))});
    app.init_resource<common::UserDataWriterResource>();
    // These systems share a set but are not chained, so none may count on another having run first
    // in the frame. If handle_buttons runs after draw_panel, the new stage's panel appears one
    // frame later.
    app.add_systems(engine::Update,
                    engine::systems(engine::system<update_stage>(), engine::system<draw_panel>(),
                                    engine::system<highlight_home_buttons>(), engine::system<highlight_squad_buttons>(),
                                    engine::system<highlight_hero_buttons>(), engine::system<handle_buttons>(),
                                    engine::system<hide_panel_under_add_hero>())
                        .in_set(TutorialSet::Frame));
    // The battle's world goes only when a Skip left it; the marker goes last.
    app.add_systems(engine::OnExit{GameState::Playing},
                    engine::systems(engine::system<remove_state>(), engine::system<clear_skip_cleanup>())
                        .chain()
                        .run_if(engine::resource_exists<SkipPlayingCleanup>()));
}

}  // namespace velmorin::game_state::tutorial
