/*
 * Checks what a system says it reads and writes, and how a schedule orders its systems. Parameter
 * types give the accesses when a system is made; writes through commands join them once it has
 * run. The tests compare access lists as text, or pass a schedule's systems to
 * unordered_conflicts, which combines accesses, sets and runs_after edges into pairs that clash
 * with no order between them. The empty structs serve purely as distinct type names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ecs/ecs.hpp"

using namespace engine;

// A name of their own: the folder's tests build as one unit.
namespace access_cases {
struct Item {};
struct Shown {};
struct Moved {};
struct Sized {};
struct Picked {};
struct Hidden {};
struct Born {};
struct Touched {};
struct Left {};
struct Right {};
struct Store {};
struct Config {};
struct Maybe {};
struct MaybeMut {};
struct Said {};
struct Heard {};
struct Ping {};

template <class T>
Access read() {
    return {std::string(type_name<T>()), AccessMode::Read};
}
template <class T>
Access write() {
    return {std::string(type_name<T>()), AccessMode::Write};
}

// Keeps the order of the list, so two texts match only when the accesses also come in the same
// order. An empty list gives an empty string.
std::string text(const std::vector<Access>& accesses) {
    std::string out;
    for (const Access& a : accesses)
        out += (out.empty() ? "" : ", ") + std::string(a.mode == AccessMode::Read ? "read " : "write ") + a.type;
    return out;
}

// Which systems of one set touch a type in opposite ways (at least one write)
// with no chain of edges between them: what a schedule's check looks for.
std::vector<std::pair<std::string, std::string>> unordered_conflicts(const std::vector<ScheduledSystem>& systems,
                                                                     const std::string& set) {
    const std::size_t n = systems.size();
    std::vector<std::vector<bool>> before(n, std::vector<bool>(n, false));  // before[j][i]: j runs before i
    // One pass is enough because the schedule lists a system after those it runs after: when i is
    // reached, all that runs before j is already known and can be copied. With edges 0 to 1 and 1
    // to 2, system 2 gets 1 from its own edge and 0 through 1.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j : systems[i].runs_after) {
            before[j][i] = true;
            for (std::size_t k = 0; k < n; ++k)
                if (before[k][j]) before[k][i] = true;
        }
    const auto in_set = [&](const ScheduledSystem& s) {
        return std::find(s.sets.begin(), s.sets.end(), set) != s.sets.end();
    };
    // An exclusive system clashes with any other, whatever the two lists hold. Otherwise both must
    // name the same type and at least one must write it.
    const auto conflict = [](const ScheduledSystem& a, const ScheduledSystem& b) {
        if (a.exclusive || b.exclusive) return true;
        for (const Access& x : a.accesses)
            for (const Access& y : b.accesses)
                if (x.type == y.type && (x.mode == AccessMode::Write || y.mode == AccessMode::Write)) return true;
        return false;
    };
    std::vector<std::pair<std::string, std::string>> out;
    // Testing before[i][j] alone will do, since in this order a later entry does not run before an
    // earlier one. A pair is reported once, earlier system first.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (in_set(systems[i]) && in_set(systems[j]) && !before[i][j] && conflict(systems[i], systems[j]))
                out.emplace_back(systems[i].name, systems[j].name);
    return out;
}

// Used as system sets. Early has the value 0 and the conflict tests look it up as "Phase::0", so
// the order of the enumerators matters.
enum class Phase { Early, Late };

void write_store(ResMut<Store>) {}
void read_store(Res<Store>) {}
void read_store_too(Res<Store>) {}
void between(Res<Config>) {}
// Takes no Store, so when this system clashes with write_store the read must come from a condition
// attached to it.
void gated(Query<const Item&>) {}
bool store_ready(Res<Store>) { return true; }
void spawn_items(Commands commands) { commands.spawn(Item{}); }
// The insert goes through commands, so the parameters show a read of Item but not the write of
// Shown.
void show_items(Commands commands, Query<Entity, With<Item>> items) {
    for (auto [item] : items) commands.entity(item).insert(Shown{});
}
void count_items(Query<Entity, With<Item>>) {}
void count_shown(Query<Entity, With<Shown>>) {}
}  // namespace access_cases

using namespace access_cases;

TEST(SystemAccess, EachParameterKindSaysWhatItReadsAndWrites) {
    struct Case {
        const char* what;
        std::unique_ptr<System> system;
        std::vector<Access> accesses;
        bool exclusive = false;
    };
    // Entity adds no access, pointers and optionals count like the plain forms, and filters read
    // their types, Without and the members of Or included. In the last case Item is first read,
    // then taken with Mut: its entry becomes a write and keeps its place. Store appears there as a
    // resource and as a filter, yet gives one entry.
    Case cases[] = {
        {"query items and filters",
         make_system([](Query<Entity, const Item&, Mut<Moved>, Ref<Shown>, const Sized*, std::optional<Mut<Picked>>,
                              With<Hidden>, Without<Born>, Added<Touched>, Changed<Left>, Or<With<Right>, Changed<Said>>>) {}),
         {read<Item>(), write<Moved>(), read<Shown>(), read<Sized>(), write<Picked>(), read<Hidden>(), read<Born>(),
          read<Touched>(), read<Left>(), read<Right>(), read<Said>()}},
        {"resources, plain and optional",
         make_system([](Res<Store>, ResMut<Config>, std::optional<Res<Maybe>>, std::optional<ResMut<MaybeMut>>) {}),
         {read<Store>(), write<Config>(), read<Maybe>(), write<MaybeMut>()}},
        {"messages", make_system([](MessageReader<Heard>, MessageWriter<Said>) {}), {read<Heard>(), write<Said>()}},
        {"locals, commands and the event touch no shared type",
         make_system([](Trigger<Ping>, Local<int>, Commands) {}), {}},
        {"the world itself", make_system([](World&) {}), {}, true},
        {"a type read and written is one write, where first named",
         make_system([](Query<const Item&>, Res<Store>, Query<Mut<Item>, With<Store>>, ResMut<Store>) {}),
         {write<Item>(), write<Store>()}},
    };
    for (Case& c : cases) {
        EXPECT_EQ(text(c.system->meta().accesses), text(c.accesses)) << c.what;
        EXPECT_EQ(c.system->meta().exclusive, c.exclusive) << c.what;
    }
}

TEST(SystemAccess, CommandsWriteWhatTheyInsertAndRemoveOnceNoted) {
    World world;
    world.insert_resource(Store{});
    Entity target = world.spawn(Item{});
    auto system = make_system([target](Commands commands, Query<const Shown&>) {
        commands.entity(target).insert(Shown{}).remove<Item>();
        commands.spawn(Moved{}, std::tuple{Sized{}, Picked{}}).with_children([](ChildSpawner& c) { c.spawn(); });
        commands.insert_resource(Config{});
        commands.write_message(Said{});
    });
    world.add_message<Said>();
    EXPECT_EQ(text(system->meta().accesses), text({read<Shown>()})) << "known only once the system has run";

    // What a new entity is given changes nothing another system has seen: a spawn, its children included,
    // writes nothing.
    const std::vector<Access> after_run{write<Shown>(), write<Item>(), write<Config>(), write<Said>()};
    system->run(world);
    // Shown was a read from the query; the insert has turned that entry into a write in the same
    // place. Moved, Sized and Picked went to a spawned entity and so are absent.
    EXPECT_EQ(text(system->meta().accesses), text(after_run));
    system->run(world);
    EXPECT_EQ(text(system->meta().accesses), text(after_run)) << "each type is noted once";
}

TEST(SystemAccess, RunsAfterNamesTheSystemsEachEdgeOrdersDirectlyBefore) {
    Schedule schedule("test");
    const auto a = [](Res<Store>) {};
    const auto b = [](Res<Store>) {};
    schedule.add_systems(system<read_store>().in_set(Phase::Late));         // after Early: a set edge
    schedule.add_systems(system<write_store>().in_set(Phase::Early));
    schedule.add_systems(system<between>().before<read_store_too>());         // a direct edge, from its source
    schedule.add_systems(system<read_store_too>());
    schedule.add_systems(systems(a, b).chain());                              // a chain of systems
    // The sets are ordered after their systems were added, and the edge between them must still
    // reach those systems.
    schedule.configure_sets(chain(Phase::Early, Phase::Late));
    const std::vector<ScheduledSystem> systems = schedule.scheduled_systems();

    std::vector<std::string> lines;
    for (const ScheduledSystem& s : systems) {
        // Keeps what follows the last colon. Without a colon, rfind gives npos and adding 1 wraps
        // to 0, which keeps the whole name.
        std::string line = s.name.substr(s.name.rfind(':') + 1) + " <-";
        for (std::size_t j : s.runs_after) line += " " + std::to_string(j);
        lines.push_back(line);
    }
    // An ASSERT, because the next lines index entries 4 and 5.
    ASSERT_EQ(lines.size(), 6u);
    lines[4] = lines[4].substr(lines[4].find(" <-"));  // lambdas' names are the compiler's
    lines[5] = lines[5].substr(lines[5].find(" <-"));
    // The numbers are positions in the scheduled order, not the order of adding: write_store is 0
    // because its set precedes that of read_store, which was added before it.
    EXPECT_EQ(lines, (std::vector<std::string>{"write_store <-", "read_store <- 0", "between <-", "read_store_too <- 2",
                                               " <-", " <- 4"}));
}

TEST(SystemAccess, AWriteAndAReadInOneSetAreAConflictUntilAnEdgeOrdersThem) {
    struct Case {
        const char* what;
        std::function<void(Schedule&)> add;
        std::size_t conflicts;
    };
    const Case cases[] = {
        {"a write and a read, unordered",
         [](Schedule& s) { s.add_systems(systems(write_store, read_store).in_set(Phase::Early)); }, 1},
        {"ordered by an edge",
         [](Schedule& s) {
             s.add_systems(systems(write_store, system<read_store>().after<write_store>()).in_set(Phase::Early));
         },
         0},
        {"ordered through a third system",
         [](Schedule& s) {
             // Listed in reverse of the running order. There is no direct edge between read_store
             // and write_store, so the pair is cleared through between.
             s.add_systems(systems(system<read_store>().after<between>(), system<between>().after<write_store>(),
                                   write_store)
                               .in_set(Phase::Early));
         },
         0},
        {"two reads", [](Schedule& s) { s.add_systems(systems(read_store, read_store_too).in_set(Phase::Early)); },
         0},
        {"the read is the reader's run condition",
         [](Schedule& s) {
             // The body's query reads Item alone; the clash with write_store comes from the Store
             // read by store_ready, charged to the system it gates.
             s.add_systems(systems(write_store, system<gated>().run_if(store_ready)).in_set(Phase::Early));
         },
         1},
        {"the read is a negated condition, or one that asks if the resource exists",
         [](Schedule& s) {
             // Both gated systems read Store through their conditions, so each clashes with
             // write_store. They do not clash with each other, as both just read: two pairs.
             s.add_systems(systems(write_store, system<gated>().run_if(not_(condition(store_ready))),
                                   system<count_items>().run_if(resource_exists<Store>()))
                               .in_set(Phase::Early));
         },
         2},
        {"the read is a condition of the reader's set",
         [](Schedule& s) {
             // The condition belongs to Late while the check looks at Early. Since gated is in
             // both, the read of Store must follow the system itself, not the set being checked.
             s.add_systems(system<write_store>().in_set(Phase::Early));
             s.add_systems(system<gated>().in_set(Phase::Early).in_set(Phase::Late));
             s.configure_sets(SetConfigs(Phase::Late).run_if(store_ready));
         },
         1},
    };
    for (const Case& c : cases) {
        Schedule schedule("test");
        c.add(schedule);
        // The name must match the set exactly: an unknown name has no members, and the cases that
        // expect 0 would pass without testing anything.
        const auto conflicts = unordered_conflicts(schedule.scheduled_systems(), "Phase::0");
        EXPECT_EQ(conflicts.size(), c.conflicts) << c.what;
    }
}

TEST(SystemAccess, AnInsertThroughCommandsConflictsWithAReaderOnceItHasRun) {
    World world;
    Schedule schedule("test");
    // Gives show_items an existing entity to insert on in the first run, without relying on when
    // the spawn of spawn_items takes effect.
    world.spawn(Item{});
    schedule.add_systems(systems(spawn_items, count_items, show_items, count_shown).in_set(Phase::Early));
    // Before the first run the four systems show nothing but reads, so no pair can clash.
    EXPECT_TRUE(unordered_conflicts(schedule.scheduled_systems(), "Phase::0").empty());
    // The run notes that show_items writes Shown, which count_shown reads: one pair. Were the
    // spawn counted as a write of Item, spawn_items would also clash with count_items and
    // show_items, making three.
    schedule.run(world);
    // The insert on an existing item meets the reader of what it inserts; the spawn meets nothing.
    EXPECT_EQ(unordered_conflicts(schedule.scheduled_systems(), "Phase::0").size(), 1u);
}
