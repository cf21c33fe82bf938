#pragma once
// The guided tour: its progress through the stages, its panel in the top-right
// corner and the outlines on the buttons it asks for. It reads the screens'
// buttons and the stage only through common/.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/add_hero_container.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/home_event.hpp"
#include "game_state/common/squad_edition_item.hpp"
#include "game_state/common/squads_event.hpp"
#include "game_state/common/tutorial.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/common/user_data/tutorial_file.hpp"
#include "game_state/common/user_data/user_data_savers.hpp"
#include "game_state/game_state.hpp"
#include "network/network.hpp"
#include "util/user_data.hpp"

namespace velmorin::game_state::tutorial {

// The tour's progress is shared with the screens that move it.
using common::is_practice_stage;
using common::Tutorial;
using common::tutorial_finished;
namespace tutorial_stage = common::tutorial_stage;

// The tour's per-frame systems, which the game orders after the battle's removals.
enum class TutorialSet : std::uint8_t { Frame };

// The two buttons of the tour's panel.
enum class TutorialButton : std::uint8_t { Next, Skip };

// Exists from a Skip during the practice battle until the game leaves it.
struct SkipPlayingCleanup {};

// The stage a start begins at: finished for "done", welcome for anything else; content
// that is neither word is warned about.
std::uint8_t tutorial_stage_from_file(const util::UserDataContent& content);

// ---- Progress ----

// Moves the stage on a change of game state (the practice battle's outcome,
// the squad and hero screens reached).
void update_stage(engine::Res<engine::State<GameState>> state, engine::ResMut<Tutorial> tutorial);

// Hover colours, Next and Skip of the panel's buttons.
void handle_buttons(
    engine::Commands commands, engine::ResMut<Tutorial> tutorial, engine::Res<engine::State<GameState>> state,
    engine::ResMut<engine::NextState<GameState>> next_state, engine::Res<common::UserDataWriterResource> writer,
    std::optional<engine::ResMut<network::Network>> network,
    engine::Query<const TutorialButton&, const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>>
        buttons);

// On leaving the battle after a Skip: the marker goes, so later matches keep their world.
void clear_skip_cleanup(engine::Commands commands);

// ---- The panel ----

// The root node of the panel; at most one at a time.
struct TutorialPanel {};

struct TutorialPanelContent {
    std::string_view title;
    std::string_view body;
    bool next = false;  // Skip is always there
    bool operator==(const TutorialPanelContent&) const = default;
};

// What the panel says for a stage on a screen; nothing at 15 and while loading.
std::optional<TutorialPanelContent> tutorial_panel_content(std::uint8_t stage, GameState state);

// The stage and state the panel was last built for.
struct TutorialPanelShown {
    std::uint8_t stage = 0;
    GameState state = GameState::Loading;
    bool operator==(const TutorialPanelShown&) const = default;
};

// Rebuilds the panel whenever the stage or the state changes, and puts it
// back if something else removed it.
void draw_panel(engine::Commands commands, engine::Res<Tutorial> tutorial, engine::Res<engine::State<GameState>> state,
                std::optional<engine::Res<common::AssetsResource>> assets,
                std::optional<engine::Res<common::SettingsResource>> settings,
                engine::Query<engine::Entity, engine::With<TutorialPanel>> panels,
                engine::Local<std::optional<TutorialPanelShown>> shown);

// While the battle's add-hero panel is open the tour's panel is hidden: it
// would cover the cards of the squad's right-hand column, the very buttons
// its practice text asks the player to press. It shows again once closed.
void hide_panel_under_add_hero(
    engine::Commands commands,
    engine::Query<engine::Entity, const engine::NodeVisibility*, engine::With<TutorialPanel>> panels,
    engine::Query<engine::Entity, engine::With<common::AddHeroContainer>> add_hero_panels);

// ---- Outlines on the buttons the tour asks for ----

// On a button that carries the tour's outline: the outline it had before.
struct TutorialHighlight {
    std::optional<engine::Outline> previous;
    bool operator==(const TutorialHighlight&) const = default;
};

engine::Outline tutorial_outline();

// Puts the tour's outline on or takes it off; queues nothing when the button
// is already as wanted, so callers may ask every frame.
void set_tutorial_highlight(engine::Commands& commands, engine::Entity button, const engine::Outline* outline,
                            const TutorialHighlight* highlight, bool wanted);

// The highlight system of one screen's buttons: `Wanted(button, stage)`.
// Another screen's is a predicate and one line, as for the home screen below.
template <class ButtonT, bool (*Wanted)(const ButtonT&, std::uint8_t)>
void highlight_buttons(
    engine::Commands commands, engine::Res<Tutorial> tutorial,
    engine::Query<engine::Entity, const ButtonT&, const engine::Outline*, const TutorialHighlight*> buttons) {
    for (auto [entity, button, outline, highlight] : buttons)
        set_tutorial_highlight(commands, entity, outline, highlight, Wanted(button, tutorial->stage));
}

// Play at the first battle's stage, Squads at the squad's.
bool home_button_wanted(const common::HomeEvent& button, std::uint8_t stage);
inline constexpr auto highlight_home_buttons = highlight_buttons<common::HomeEvent, home_button_wanted>;

// The create buttons of the squads screen when a squad is to be made, the add-hero buttons when a hero is.
bool squad_button_wanted(const common::SquadsEvent& button, std::uint8_t stage);
bool hero_button_wanted(const common::SquadEditionItem& button, std::uint8_t stage);
inline constexpr auto highlight_squad_buttons = highlight_buttons<common::SquadsEvent, squad_button_wanted>;
inline constexpr auto highlight_hero_buttons = highlight_buttons<common::SquadEditionItem, hero_button_wanted>;

// The tour's resource (read from its file now), its systems in every state,
// and the battle's removal after a Skip.
struct TutorialPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::tutorial
