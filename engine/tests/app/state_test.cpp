/*
 * Checks when state transitions run within a frame and what systems can see of them. The fixture
 * starts in Boot and puts a tracer in the startup, update, enter and exit schedules, so one
 * frame's trace shows what ran and in what order. A requested state waits as pending until the
 * next update, which runs the exit and enter schedules before the normal systems.
 */
#include <gtest/gtest.h>

#include "engine/app/app.hpp"

using namespace engine;

namespace {
enum class Screen : std::uint8_t { Boot, Menu, Game };
std::string_view to_string(Screen s) {
    switch (s) {
        case Screen::Boot: return "Boot";
        case Screen::Menu: return "Menu";
        case Screen::Game: return "Game";
    }
    return "?";
}

struct Trace {
    std::vector<std::string> lines;
};

template <class L>
void add_tracer(App& app, const L& label, std::string text) {
    // The text is captured by value, so each registered system keeps its own copy after this call
    // returns.
    app.add_systems(label, [text](ResMut<Trace> t) { t->lines.push_back(text); });
}

struct Fixture {
    App app;
    Fixture() {
        app.init_resource<Trace>();
        app.init_state(Screen::Boot);
        add_tracer(app, Startup, "startup");
        add_tracer(app, Update, "update");
        // Every state gets its own enter and exit tracer, so an unwanted transition would show up
        // in the trace as well.
        for (Screen s : {Screen::Boot, Screen::Menu, Screen::Game}) {
            add_tracer(app, OnEnter{s}, "enter " + std::string(to_string(s)));
            add_tracer(app, OnExit{s}, "exit " + std::string(to_string(s)));
        }
    }
    std::vector<std::string> frame() {
        // Drops the previous frame's lines, so the result covers this update only.
        app.world().resource<Trace>().lines.clear();
        app.update();
        return app.world().resource<Trace>().lines;
    }
    void request(Screen s) { app.world().resource<NextState<Screen>>().set(s); }
};
}  // namespace

TEST(States, InitialOnEnterRunsOnceBeforeStartupAndUpdate) {
    Fixture f;
    EXPECT_EQ(f.frame(), (std::vector<std::string>{"enter Boot", "startup", "update"}));
    EXPECT_EQ(f.frame(), (std::vector<std::string>{"update"}));
}

TEST(States, ExitThenEnterThenThatFramesUpdateAndLastRequestWins) {
    Fixture f;
    f.frame();
    f.app.add_systems(Update, [](ResMut<NextState<Screen>> next, Local<int> n) {
        if (++*n == 1) {
            next->set(Screen::Game);
            // The second request replaces the first, so the next frame enters Menu and Game is
            // never entered.
            next->set(Screen::Menu);
        }
    });
    EXPECT_EQ(f.frame(), (std::vector<std::string>{"update"}));  // requested during this update
    EXPECT_EQ(f.frame(), (std::vector<std::string>{"exit Boot", "enter Menu", "update"}));
    EXPECT_EQ(f.app.world().resource<State<Screen>>().current, Screen::Menu);
    EXPECT_FALSE(f.app.world().resource<NextState<Screen>>().is_pending());
}

TEST(States, RequestingTheCurrentStateRunsNothing) {
    Fixture f;
    f.frame();
    f.request(Screen::Boot);
    // A request for Boot while in Boot gives neither an exit nor an enter line.
    EXPECT_EQ(f.frame(), (std::vector<std::string>{"update"}));
}

TEST(States, RunConditionsAndStateChangeDetection) {
    Fixture f;
    static std::vector<std::string> seen;
    seen.clear();
    f.app.add_systems(Update, SystemConfigs([](Res<State<Screen>> s) { seen.push_back(std::string(to_string(s->current))); })
                                  .run_if(state_matches<Screen>([](Screen s) { return s != Screen::Boot; })));
    f.app.add_systems(Update, [](Res<State<Screen>> s) {
        if (s.is_changed()) seen.push_back("changed");
    });
    f.frame();
    f.request(Screen::Game);
    f.frame();
    f.frame();
    // Frame 1 is in Boot, so the first system is skipped, but the new state counts as changed.
    // Frame 2 enters Game and adds both lines. Frame 3 adds only "Game", since nothing changed.
    EXPECT_EQ(seen, (std::vector<std::string>{"changed", "Game", "changed", "Game"}));
}

TEST(States, TransitionMessagesAreWritten) {
    Fixture f;
    static std::vector<std::pair<int, int>> seen;
    seen.clear();
    f.app.add_systems(Update, [](MessageReader<StateTransitionEvent<Screen>> transitions) {
        for (const auto& t : transitions.read())
            seen.push_back({t.exited ? int(*t.exited) : -1, t.entered ? int(*t.entered) : -1});
    });
    f.frame();
    f.request(Screen::Menu);
    f.frame();
    // A missing side is recorded as -1, so the initial entry into Boot is {-1, 0} and the move
    // from Boot to Menu is {0, 1}.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{-1, 0}, {0, 1}}));
}
