/*
 * Runs the update worker against a local HTTPS service, and the installer script against real
 * processes and files. The first tests give run_update routes and settings and then read the
 * statuses left in the channel; one of them goes as far as a finished installation, the others end
 * in a failure or with the build up to date. The Installer tests leave the worker out: they lay
 * out the folders themselves and spawn the script. The worker tests share one server, so a test
 * has to set its routes before it runs the worker.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <sstream>

#include "engine/log/log.hpp"
#include "game_state/update/manifest.hpp"
#include "game_state/update/worker.hpp"
#include "update_server.hpp"

using namespace velmorin::game_state::update;
using update_test::hex;
using update_test::read_file;
using update_test::TempFolder;
using update_test::UpdateServer;
using update_test::write_file;

namespace {

const std::string own_id = "0123456789abcdef0123456789abcdef";
const std::string other_id = "fedcba9876543210fedcba9876543210";
// The path and query that the worker must ask for when the manifest names other_id. It serves as
// the key in the route table and as the line expected in the request log, so it has to match to
// the letter.
const std::string exe_route = "/download/linux/velmorin?build=" + other_id;

std::string sha256(std::string_view bytes) {
    // The buffer has room for the longest digest the library knows. SHA-256 sets length to 32,
    // which hex turns into 64 characters, the length a manifest needs.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return hex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string upper(std::string text) {
    // The parameter is unsigned char because std::toupper is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string manifest(const std::string& id, const std::string& digest, std::uint64_t size) {
    return R"({"build_id":")" + id + R"(","sha256":")" + digest + R"(","size":)" + std::to_string(size) + "}";
}

// A JSON string of the route table's form.
std::string json_string(const std::string& text) { return "\"" + text + "\""; }

// The body travels as hex, so quotes, new lines and other bytes need no escaping in the JSON
// config. extra is raw JSON put into the same object, such as "chunk_bytes":1000, and must bring
// its own quotes.
std::string body_route(std::string_view body, const std::string& extra = "") {
    return R"({"body_hex":")" + hex(body) + "\"" + (extra.empty() ? "" : "," + extra) + "}";
}

// Without exe the table has no route for the executable, which suits runs that must end before the
// download.
std::string routes(const std::string& manifest_route, const std::string& exe = "") {
    std::string table = "{" + json_string(std::string(manifest_path)) + ":" + manifest_route;
    if (!exe.empty()) table += "," + json_string(exe_route) + ":" + exe;
    return table + "}";
}

// One service for every test of this program; each case gives it its routes.
UpdateServer& serve(const std::string& routes_json) {
    // Started by the first call and kept until the program exits, so later calls pay no start-up
    // time. set_routes also empties the request log, so requests() then covers the current case
    // alone.
    static UpdateServer server;
    server.set_routes(routes_json);
    return server;
}

struct Outcome {
    std::vector<UpdateStatus> statuses;
    std::string failure;  // the final Failed's text, if any
};

// Runs the worker to its end on this thread and empties the channel afterwards. The sender was
// moved into run_update, so it must be gone when that returns: Empty would mean that someone still
// holds it, and the normal way out of the loop is a closed channel with nothing left in it.
Outcome run(UpdateSettings settings) {
    auto [sender, receiver] = engine::channel<UpdateStatus>();
    run_update(std::move(sender), std::move(settings));
    Outcome result;
    while (true) {
        engine::TryReceive<UpdateStatus> got = receiver.try_receive();
        EXPECT_NE(got.status, engine::ReceiveStatus::Empty) << "the worker ended with its channel open";
        if (got.status != engine::ReceiveStatus::Value) break;
        // The text is copied out here because the next statement moves the status into the list.
        if (auto* failed = std::get_if<Failed>(&*got.value)) result.failure = failed->description;
        result.statuses.push_back(std::move(*got.value));
    }
    return result;
}

// Binding to port 0 lets the system choose a free port, and getsockname tells which one. The
// socket never listens and is closed again, so a connection to that port is refused.
int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(fd);
    return ntohs(address.sin_port);
}

// The run takes place as build own_id: a manifest naming own_id means up to date, one naming
// other_id means an update. No file is created at the executable's path and parent_id is 0, so a
// test that goes on to the installer must set both, as the installing test does.
UpdateSettings settings_for(const UpdateServer& server, const TempFolder& temp) {
    UpdateSettings settings;
    settings.origin = server.origin();
    settings.ca_bundle = server.ca();
    settings.build_id = own_id;
    settings.temp_root = temp.path();
    settings.executable = temp.path() / "never-replaced";
    settings.parent_id = 0;
    return settings;
}

}  // namespace

TEST(RunUpdate, ABuildWithoutServiceIsUpToDateAtOnce) {
    // With nothing but the build ID set, the single status must be UpToDate, with no progress and
    // no failure before it.
    Outcome result = run(UpdateSettings{.build_id = own_id});
    EXPECT_EQ(result.statuses, std::vector<UpdateStatus>{UpToDate{}});
}

TEST(RunUpdate, AManifestNamingThisBuildEndsTheRunWithNothingDownloaded) {
    // 16384 bytes exactly, padded with white space, is still read.
    std::string body = manifest(own_id, std::string(64, 'a'), 10);
    // White space after the object is legal JSON, so the length is all that is tested here. The
    // case "too large" further down has one byte more and must fail.
    body += std::string(max_manifest_bytes - body.size(), ' ');
    UpdateServer& server = serve(routes(body_route(body)));
    TempFolder temp;
    Outcome result = run(settings_for(server, temp));
    EXPECT_EQ(result.statuses, std::vector<UpdateStatus>{UpToDate{}});
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    // The log has one line for a request, so this shows that the manifest was fetched once and the
    // executable never asked for.
    EXPECT_EQ(server.requests(), std::string(manifest_path) + "\n");
}

// Each bad answer of the service ends the run with one failure text, after any
// progress, and leaves no update folder behind.
TEST(RunUpdate, BadAnswersFailWithTheirTextAndLeaveNothingBehind) {
    const std::string exe = "#!/bin/sh\necho new\n";
    const std::string good_digest = sha256(exe);
    const std::string good = manifest(other_id, good_digest, exe.size());
    // Hop i leads to hop i + 1, and the manifest path leads to /hop0. That first redirect counts
    // as one, so the answer of /hop9 is the eleventh, where the run has to give up.
    std::string redirects = "{";
    for (int i = 0; i < 11; ++i)
        redirects += json_string("/hop" + std::to_string(i)) + R"(:{"status":302,"headers":{"Location":"{origin}/hop)" +
                     std::to_string(i + 1) + R"("}},)";
    const std::string hop = R"({"status":302,"headers":{"Location":"{origin}/hop0"}})";
    struct Case {
        const char* name;
        std::string routes;
        std::string failure_start;  // the whole text when it has no cause
        // When true, only the start of the failure is compared, since the wording of the cause is
        // not fixed here. When false, the whole text must match.
        bool has_cause = true;
    };
    // "cut off" and "shorter" both send 5 of the 19 bytes. The first announces 19 in its content
    // length, so reading fails; the second is a complete answer of 5 bytes, and only the
    // comparison with the manifest finds it. "bad build id" also has a bad checksum and size, but
    // the ID is checked first.
    const Case cases[] = {
        {"manifest missing", routes(R"({"status":404})"), "Fetching update manifest: "},
        {"manifest server error", routes(R"({"status":503})"), "Fetching update manifest: "},
        {"not JSON", routes(body_route("<html>")), "Parsing update manifest: "},
        {"trailing bytes", routes(body_route(good + "x")), "Parsing update manifest: "},
        {"no size", routes(body_route(R"({"build_id":")" + other_id + R"(","sha256":")" + good_digest + "\"}")),
         "Parsing update manifest: "},
        {"size as text", routes(body_route(R"({"build_id":")" + other_id + R"(","sha256":")" + good_digest +
                                           R"(","size":"20"})")),
         "Parsing update manifest: "},
        {"repeated key", routes(body_route(R"({"size":1,"build_id":")" + other_id + R"(","sha256":")" + good_digest +
                                           R"(","size":20})")),
         "Parsing update manifest: "},
        {"too large", routes(body_route(good + std::string(max_manifest_bytes + 1 - good.size(), ' '))),
         "Update manifest is too large", false},
        {"bad build id", routes(body_route(manifest(other_id.substr(1), "x", 0))), "Invalid build ID in update manifest",
         false},
        {"bad size", routes(body_route(manifest(other_id, good_digest, max_update_size + 1))),
         "Invalid executable size in update manifest", false},
        {"executable missing", routes(body_route(good), R"({"status":404})"), "Downloading update: "},
        {"larger than advertised", routes(body_route(manifest(other_id, good_digest, exe.size() - 1)), body_route(exe)),
         "Update is larger than advertised", false},
        {"cut off", routes(body_route(good), body_route(exe.substr(0, 5), "\"content_length\":" + std::to_string(exe.size()))),
         "Reading update: "},
        {"shorter", routes(body_route(good), body_route(exe.substr(0, 5))),
         "Update size or checksum does not match the manifest", false},
        {"other digest", routes(body_route(manifest(other_id, sha256("other"), exe.size())), body_route(exe)),
         "Update size or checksum does not match the manifest", false},
        {"redirect to http",
         routes(R"({"status":301,"headers":{"Location":"http://127.0.0.1:1/download/linux/manifest.json"}})"),
         "Fetching update manifest: refused a redirect to http://"},
        {"redirect to another host",
         routes(R"({"status":307,"headers":{"Location":"https://localhost:1/download/linux/manifest.json"}})"),
         "Fetching update manifest: refused a redirect to https://localhost"},
        {"eleven redirects", redirects.substr(0, redirects.size() - 1) + "," + json_string(std::string(manifest_path)) + ":" + hop + "}",
         "Fetching update manifest: more than 10 redirects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateServer& server = serve(c.routes);
        TempFolder temp;
        // Made anew for each case, so the count below concerns this run alone.
        engine::log::CaptureLogs logs;
        Outcome result = run(settings_for(server, temp));
        ASSERT_FALSE(result.statuses.empty());
        EXPECT_TRUE(std::holds_alternative<Failed>(result.statuses.back()));
        if (c.has_cause) {
            EXPECT_TRUE(result.failure.starts_with(c.failure_start)) << result.failure;
            // A context alone is followed by its cause.
            EXPECT_FALSE(result.failure.ends_with(": ")) << result.failure;
        } else {
            EXPECT_EQ(result.failure, c.failure_start);
        }
        // The last status is the failure; whatever precedes it may only be progress. A run that
        // fails before the download has nothing to check here.
        for (std::size_t i = 0; i + 1 < result.statuses.size(); ++i)
            EXPECT_TRUE(std::holds_alternative<Downloading>(result.statuses[i]));
        EXPECT_EQ(logs.count(engine::log::Level::Error, "Update failed: " + result.failure), 1u);
        EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    }
}

TEST(RunUpdate, TenRedirectsOnTheUpdateHostAreFollowed) {
    // Ten redirects are the most that are followed. The manifest path leads to /hop1, /hop1 to
    // /hop2 and so on until /hop9 leads to /final, so i = 0 has the manifest path as its source
    // and i = 9 has /final as its target. The manifest at the end names own_id, which ends the run
    // without a download.
    std::string table = "{";
    for (int i = 0; i < 10; ++i) {
        std::string target = i == 9 ? "/final" : "/hop" + std::to_string(i + 1);
        std::string from = i == 0 ? std::string(manifest_path) : "/hop" + std::to_string(i);
        table += json_string(from) + R"(:{"status":302,"headers":{"Location":"{origin})" + target + R"("}},)";
    }
    table += json_string("/final") + ":" + body_route(manifest(own_id, std::string(64, '0'), 1)) + "}";
    UpdateServer& server = serve(table);
    TempFolder temp;
    EXPECT_EQ(run(settings_for(server, temp)).statuses, std::vector<UpdateStatus>{UpToDate{}});
}

TEST(RunUpdate, AServerOutsideTheBuiltInRootsOrNoServerAtAllFailsTheFetch) {
    TempFolder temp;
    {
        UpdateServer& server = serve(routes(body_route(manifest(own_id, std::string(64, '0'), 1))));
        UpdateSettings settings = settings_for(server, temp);
        // The service and its manifest are good and only the roots change, so a failure here comes
        // from the certificate.
        settings.ca_bundle = built_in_update_settings().ca_bundle;
        // An empty bundle could make the fetch fail for another reason, which would prove nothing
        // about the roots.
        ASSERT_FALSE(settings.ca_bundle.empty());
        EXPECT_TRUE(run(settings).failure.starts_with("Fetching update manifest: "));
    }
    // Nothing listens there.
    UpdateSettings settings = settings_for(serve("{}"), temp);
    settings.origin = "https://127.0.0.1:" + std::to_string(closed_port());
    Outcome refused = run(settings);
    EXPECT_TRUE(refused.failure.starts_with("Fetching update manifest: ")) << refused.failure;
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(RunUpdate, ProgressIsSentOnceForEachWholePercentInOrder) {
    // One percent is 40 bytes. When the pieces are read one by one, the totals 30, 1030, 2030,
    // 3030 and 4000 give 0, 25, 50, 75 and 100 percent, rounded down.
    const std::string exe(4000, 'x');
    struct Case {
        const char* name;
        std::string route;
        // Empty where the number of reads depends on timing. Such a case is held to rules instead:
        // it starts at 0, ends at 100 and rises strictly in between.
        std::optional<std::vector<UpdateStatus>> exactly;
    };
    const Case cases[] = {
        {"one read", body_route(exe), std::vector<UpdateStatus>{Downloading{100}}},
        // 30 bytes is under 1 %: the first message says 0.
        {"pieces", body_route(exe, R"("first_chunk_bytes":30,"chunk_bytes":1000,"chunk_gap_ms":60)"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A wrong digest stops the run just after the download, before any installer.
        UpdateServer& server = serve(routes(body_route(manifest(other_id, sha256("other"), exe.size())), c.route));
        TempFolder temp;
        Outcome result = run(settings_for(server, temp));
        ASSERT_EQ(result.failure, "Update size or checksum does not match the manifest");
        // Takes off the final Failed, so that only the progress messages are left to compare.
        result.statuses.pop_back();
        if (c.exactly) {
            EXPECT_EQ(result.statuses, *c.exactly);
            continue;
        }
        // Pieces that arrive together may be reported as one, so the exact count stays open, but
        // the pauses between them should leave at least three messages.
        ASSERT_GE(result.statuses.size(), 3u);
        EXPECT_EQ(result.statuses.front(), UpdateStatus{Downloading{0}});
        EXPECT_EQ(result.statuses.back(), UpdateStatus{Downloading{100}});
        for (std::size_t i = 1; i < result.statuses.size(); ++i)
            EXPECT_LT(std::get<Downloading>(result.statuses[i - 1]).percent,
                      std::get<Downloading>(result.statuses[i]).percent);
    }
}

// The whole way: the service names this build in capitals (so another build), the
// installer waits for the program to end, swaps the copy for the new build and starts it.
TEST(RunUpdate, InstallsTheNewBuildOnceTheProgramHasEndedAndStartsIt) {
    TempFolder temp;
    const std::filesystem::path app = temp.path() / "app";
    const std::filesystem::path program = app / "velmorin";
    std::filesystem::create_directories(app);
    write_file(program, "#!/bin/sh\necho old > started\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // The new build says where it runs and with how many arguments.
    const std::string exe = "#!/bin/sh\npwd -P > started.tmp\necho \"$#\" >> started.tmp\nmv started.tmp started\n";
    const std::string id = upper(own_id);
    // The checksum is in capitals too and must still match, while the build ID in capitals counts
    // as a different one. The download route carries the ID exactly as the manifest spells it.
    UpdateServer& server = serve("{" + json_string(std::string(manifest_path)) + ":" +
                        body_route(manifest(id, upper(sha256(exe)), exe.size())) + "," +
                        json_string("/download/linux/velmorin?build=" + id) + ":" + body_route(exe) + "}");

    // A sleep process plays the running program. The installer waits for its process ID, so the
    // test decides when the program ends.
    pid_t parent = 0;
    char sleep_name[] = "sleep";
    char sleep_time[] = "30";
    char* sleep_args[] = {sleep_name, sleep_time, nullptr};
    ASSERT_EQ(posix_spawn(&parent, "/bin/sleep", nullptr, nullptr, sleep_args, environ), 0);
    UpdateSettings settings = settings_for(server, temp);
    settings.executable = program;
    settings.parent_id = int(parent);
    Outcome result = run(settings);
    ASSERT_EQ(result.statuses, (std::vector<UpdateStatus>{Downloading{100}, InstallerStarted{}})) << result.failure;

    // The statuses do not tell the folder's name, so it is found by its prefix. This must happen
    // while the program still runs, because the script removes the folder at the end.
    std::filesystem::path folder;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
        if (entry.path().filename().string().starts_with("velmorin-update-")) folder = entry.path();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.filename().string().size(), std::string("velmorin-update-").size() + 6);
    EXPECT_EQ(read_file(folder / "velmorin"), exe);
    EXPECT_EQ(read_file(folder / "install.sh"), installer_script());

    // While the program runs, its file stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // An installer that did not wait would have swapped the file within the pause above.
    EXPECT_EQ(read_file(program), "#!/bin/sh\necho old > started\n");
    // Killing is not enough: until waitpid reaps it, the child keeps its process ID as a zombie,
    // and a check by that ID would still find the program.
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);

    // This one deadline covers both the wait for the new build and the wait for the clean-up
    // further down.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(app / "started") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(app / "started"));
    // pwd -P prints a path without symbolic links, so the expected folder has to be canonical as
    // well. The 0 is the number of arguments: the new build gets none.
    EXPECT_EQ(read_file(app / "started"), std::filesystem::canonical(app).string() + "\n0\n");
    EXPECT_EQ(read_file(program), exe);
    struct stat mode {};
    ASSERT_EQ(stat(program.c_str(), &mode), 0);
    EXPECT_NE(mode.st_mode & S_IXUSR, 0u);
    // The script cleans up after itself: no backup or staged copy, no update folder.
    while (std::filesystem::exists(folder) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(folder));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(app)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"started", "velmorin"}));
}

// As the screen has it: the worker on a detached thread, the receiver polled without waiting.
TEST(RunUpdate, ReportsFromItsOwnThreadToAReceiverThatNeverWaits) {
    // The manifest promises 3001 bytes and the service sends 3000. The first piece of 1000 is 33
    // percent, and the missing byte ends the run as a failure before any installer is started.
    const std::string exe(3000, 'y');
    UpdateServer& server = serve(routes(body_route(manifest(other_id, sha256(exe), exe.size() + 1)),
                                        body_route(exe, R"("chunk_bytes":1000,"chunk_gap_ms":50)")));
    TempFolder temp;
    auto [sender, receiver] = engine::channel<UpdateStatus>();
    std::thread(run_update, std::move(sender), settings_for(server, temp)).detach();
    std::vector<UpdateStatus> statuses;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        engine::TryReceive<UpdateStatus> got = receiver.try_receive();
        // Statuses already queued are handed out before the channel reports that it is closed, so
        // leaving here loses none.
        if (got.status == engine::ReceiveStatus::Disconnected) break;
        if (got.status == engine::ReceiveStatus::Value) statuses.push_back(std::move(*got.value));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), UpdateStatus{Failed{"Update size or checksum does not match the manifest"}});
    EXPECT_EQ(statuses.front(), UpdateStatus{Downloading{33}});
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(RunUpdate, ARunThatCannotConnectSafelyOrReportEndsCleanly) {
    TempFolder temp;
    {
        UpdateSettings settings = settings_for(serve("{}"), temp);
        // The scheme is refused while the client is being made, before any connection, so it does
        // not matter what the port is.
        settings.origin = "http://127.0.0.1:1";
        EXPECT_EQ(run(settings).failure, "Creating update client: not an HTTPS origin: http://127.0.0.1:1");
    }
    // The screen went away mid-download (the program is closing): the run stops and cleans up.
    const std::string exe(3000, 'z');
    UpdateServer& server = serve(routes(body_route(manifest(other_id, sha256(exe), exe.size())), body_route(exe)));
    // The receiver is destroyed before the run begins, so the first progress message cannot be
    // delivered. Nobody could receive a Failed either, which leaves the log as the place to check.
    auto [sender, receiver] = engine::channel<UpdateStatus>();
    { auto gone = std::move(receiver); }
    engine::log::CaptureLogs logs;
    run_update(std::move(sender), settings_for(server, temp));
    EXPECT_EQ(logs.count(engine::log::Level::Error, "Update failed: Update screen closed"), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    // Both requests were made: the closed channel shows only when there is progress to send, which
    // is after the download has begun.
    EXPECT_EQ(server.requests(), std::string(manifest_path) + "\n" + exe_route + "\n");
}

namespace {

// A process identifier that no process has any more.
pid_t ended_process() {
    // The child is waited for, so its ID is released and not held by a zombie. A script given this
    // ID has nothing to wait for and goes straight on to the swap.
    pid_t pid = 0;
    char name[] = "true";
    char* args[] = {name, nullptr};
    EXPECT_EQ(posix_spawn(&pid, "/bin/true", nullptr, nullptr, args, environ), 0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// One installation as the worker leaves it: the update folder with the new
// build and the script, and the old program in its own folder.
struct Installation {
    // The paths below are built from temp, and members are initialized in the order of their
    // declaration, so temp has to stay first.
    TempFolder temp;
    std::filesystem::path update = temp.path() / "velmorin-update-Ab12Cd";
    std::filesystem::path app = temp.path() / "app";
    std::filesystem::path program = app / "velmorin";
    // Only a path at first: nothing here creates it. If it exists after a run, the script made it
    // for its error file, so its absence shows that no failure was written.
    std::filesystem::path config = temp.path() / "config";
    std::filesystem::path errors = temp.path() / "errors.txt";
    std::string old_build = "#!/bin/sh\necho old > started\n";
    std::string new_build;

    // Only the old program is made executable. The new build is written as plain data, so the
    // script has to set its permission before it can start it.
    explicit Installation(std::string new_build_bytes) : new_build(std::move(new_build_bytes)) {
        std::filesystem::create_directories(update);
        std::filesystem::create_directories(app);
        write_file(program, old_build);
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        write_file(update / "velmorin", new_build);
        write_file(update / "install.sh", installer_script());
    }
    std::string error_file() const { return read_file(config / "velmorin" / "update-error.txt"); }
    // Sorted because a folder is listed in no particular order and the tests compare whole lists.
    std::vector<std::string> app_files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(app)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Starts the installer script as the worker does, waiting for `parent`; its
// standard error goes to `errors`, and `descriptor_3`, when given, is its descriptor 3.
pid_t start_installer(const Installation& files, pid_t parent, int descriptor_3 = -1) {
    // After the shell's own name and the script come the three arguments of the script, in this
    // order: the new build, the program to replace and the process ID to wait for.
    std::vector<std::string> args = {"/bin/sh", (files.update / "install.sh").string(), (files.update / "velmorin").string(),
                                     files.program.string(), std::to_string(parent)};
    // This replaces the test's whole environment. XDG_CONFIG_HOME leads the error file into the
    // temporary folder; without it the script could write to the configuration of whoever runs the
    // tests.
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + files.config.string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, files.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A duplicated descriptor does not inherit the close-on-exec flag, so descriptor 3 reaches the
    // script, and through it the new build, although the pipe itself was opened with O_CLOEXEC.
    if (descriptor_3 >= 0) posix_spawn_file_actions_adddup2(&actions, descriptor_3, 3);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    // 0 tells that nothing was started. Started acts on positive IDs only, so it then signals no
    // process.
    return spawned == 0 ? pid : 0;
}

// The script's exit code once it has ended (-1 when a signal ended it), or
// nothing when it still runs after `limit`, a bound for a loaded machine.
std::optional<int> wait_installer(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        // WNOHANG gives 0 while the script runs, which lets the loop keep its own time limit. Once
        // the status is collected the ID is released, so a caller must not signal or wait for it
        // again.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Runs the installer script to its end.
int run_installer(const Installation& files) {
    pid_t pid = start_installer(files, ended_process());
    std::optional<int> status = wait_installer(pid, std::chrono::seconds(60));
    // -2 means that the time ran out. It differs from -1 for a signal and from the exit codes,
    // which start at 0, so a failed comparison tells the three apart.
    return status.value_or(-2);
}

// Ends what a test started, however it ends: the script, and the new build through its descriptor 3.
struct Started {
    pid_t script = 0;
    int build_lifeline = -1;
    // Closing the pipe's last write end gives the new build an end of file on descriptor 3, at
    // which it exits; it is no child of the test, so it cannot be waited for here. For the script,
    // 0 from waitpid means that it still runs. Any other result means there is nothing left to
    // kill.
    ~Started() {
        if (build_lifeline >= 0) close(build_lifeline);
        if (script > 0 && waitpid(script, nullptr, WNOHANG) == 0) {
            kill(script, SIGKILL);
            waitpid(script, nullptr, 0);
        }
    }
};

std::string new_build_program() { return read_file(NEW_BUILD_PROGRAM); }

// The new build with a library that no system has: the exec succeeds and the
// dynamic loader then fails.
std::string new_build_missing_a_library() {
    std::string bytes = new_build_program();
    // The zero bytes at both ends make the search match the whole name and not part of a longer
    // one. The length is given because the literal has zeros inside: 1 + 9 + 1 = 11.
    const std::string needed = std::string("\0libc.so.6\0", 11);
    const std::size_t at = bytes.find(needed);
    EXPECT_NE(at, std::string::npos);
    // The new name is exactly as long as the old one, so nothing else in the executable moves and
    // its offsets stay right.
    if (at != std::string::npos) bytes.replace(at, needed.size(), std::string("\0libc.so.X\0", 11));
    return bytes;
}

// Whether `pid` runs a child command named `name` (the installer's `sleep` while it waits for the program).
bool runs_child(pid_t pid, std::string_view name) {
    // On Linux, /proc has a folder for each process with a stat line such as "42 (sleep) S 7": ID,
    // name, state, parent. Entries without such a line, or whose process ends meanwhile, are
    // skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // A name may itself contain brackets or spaces, so it is taken from the first opening
        // bracket to the last closing one, and the fields are read only after that.
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == pid && line.substr(open + 1, close - open - 1) == name) return true;
    }
    return false;
}

}  // namespace

// A new build that the system cannot start (its interpreter is missing, or a
// library its loader looks for) stops the installer with status 1 before any
// clean-up: the message names the files kept, and the old program is still
// there as the backup.
TEST(Installer, ANewBuildThatCannotStartStopsTheScriptAndKeepsEveryFile) {
    // The first build already fails at exec, the second only in the dynamic loader once exec has
    // succeeded. The script has to report both in the same way, with status 127.
    const std::pair<std::string_view, std::string> builds[] = {
        {"missing interpreter", "#!/nonexistent/interpreter\necho new > started\n"},
        {"missing library", new_build_missing_a_library()},
    };
    for (const auto& [name, build] : builds) {
        SCOPED_TRACE(name);
        Installation files(build);
        ASSERT_EQ(run_installer(files), 1);

        // After the shell's or the loader's own line.
        const std::string message = files.error_file();
        EXPECT_TRUE(read_file(files.errors).ends_with(message)) << read_file(files.errors);
        const std::string start = "Velmorin could not finish installing the update: could not start " +
                                  files.program.string() + " (status 127)\nTemporary files: " + files.update.string() +
                                  "\nBackup, if created: ";
        ASSERT_TRUE(message.starts_with(start)) << message;
        // The backup's name is not known beforehand, so it is cut out of the message: all that
        // follows start, less the final new line. The check above guarantees that start is really
        // there.
        const std::filesystem::path backup = message.substr(start.size(), message.size() - start.size() - 1);
        EXPECT_EQ(backup.parent_path(), files.app);
        EXPECT_EQ(read_file(backup), files.old_build);
        EXPECT_EQ(read_file(files.update / "velmorin"), build);
        EXPECT_EQ(read_file(files.update / "install.sh"), installer_script());
        // The swap comes before the start and is not undone, so the new build stays in the
        // program's place and the old one survives as the backup alone.
        EXPECT_EQ(read_file(files.program), build);
        EXPECT_FALSE(std::filesystem::exists(files.app / "started"));
    }
}

// The new build keeps running: the script cleans up as soon as it runs and
// ends, leaving the game alone, also when it is told to stop once the game runs.
TEST(Installer, ANewBuildThatRunsIsCleanedUpAfterAtOnceAndTheScriptEnds) {
    // 0 stands for the run without a signal, which sets the outcome that the other three must
    // equal.
    for (int stop : {0, SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(stop == 0 ? "not stopped" : strsignal(stop));
        Installation files(new_build_program());
        int lifeline[2];
        // The test keeps the write end and the new build gets the read end. O_CLOEXEC keeps the
        // write end out of the script and the game; a copy there would prevent the end of file
        // that stops the game.
        ASSERT_EQ(pipe2(lifeline, O_CLOEXEC), 0);
        // Filled in at once, so that a failed assertion further down still ends the script and the
        // new build.
        Started started{start_installer(files, ended_process(), lifeline[0]), lifeline[1]};
        close(lifeline[0]);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(files.app / "started") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(std::filesystem::exists(files.app / "started")) << read_file(files.errors);
        // The signal must make no difference now that the game runs. If the script has ended
        // already, it has not been reaped yet, so its ID cannot belong to another process.
        if (stop != 0) kill(started.script, stop);

        // No shell left beside the game: the script has ended while the game runs.
        ASSERT_EQ(wait_installer(started.script, std::chrono::seconds(60)), std::optional<int>(0)) << read_file(files.errors);
        // The wait above has reaped the script, so the destructor must leave this ID alone.
        started.script = 0;
        // The new build writes its report under another name and renames it, so a file called
        // started is already complete.
        std::istringstream report(read_file(files.app / "started"));
        pid_t game = 0;
        std::string folder;
        int arguments = -1;
        report >> game >> folder >> arguments;
        // Signal 0 is not delivered; it only checks that the process exists.
        EXPECT_EQ(kill(game, 0), 0);
        // The exe link of a process leads to the file it runs, so this proves that the game was
        // started from the swapped program and not from the update folder.
        EXPECT_TRUE(std::filesystem::equivalent("/proc/" + std::to_string(game) + "/exe", files.program));
        EXPECT_EQ(folder, std::filesystem::canonical(files.app).string());
        EXPECT_EQ(arguments, 0);
        EXPECT_EQ(read_file(files.program), files.new_build);

        EXPECT_FALSE(std::filesystem::exists(files.update));
        EXPECT_EQ(files.app_files(), (std::vector<std::string>{"started", "velmorin"}));
        // No configuration folder means that no error file was written, not even for a run that
        // was told to stop.
        EXPECT_FALSE(std::filesystem::exists(files.config));
        EXPECT_EQ(read_file(files.errors), "");
    }
}

// Told to stop while it still waits for the program to end: the script keeps
// every file and says so, as a failure does.
TEST(Installer, AStopBeforeTheNewBuildRunsKeepsEveryFileAndSaysSo) {
    for (int stop : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(stop));
        Installation files("#!/bin/sh\necho new > started\n");
        // This test's own process stands for the program, which never ends here.
        Started started{start_installer(files, getpid())};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The sleep child shows that the script has reached its wait, so the signal meets it there
        // and not while the shell is still starting.
        while (!runs_child(started.script, "sleep") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(runs_child(started.script, "sleep")) << "the script does not wait for the program";
        kill(started.script, stop);
        ASSERT_EQ(wait_installer(started.script, std::chrono::seconds(60)), std::optional<int>(1));
        started.script = 0;

        const std::string name = stop == SIGTERM ? "SIGTERM" : stop == SIGHUP ? "SIGHUP" : "SIGINT";
        const std::string message = files.error_file();
        EXPECT_TRUE(read_file(files.errors).ends_with(message)) << read_file(files.errors);
        const std::string start = "Velmorin could not finish installing the update: told to stop (" + name +
                                  ") before the new build was known to run\nTemporary files: " +
                                  files.update.string() + "\nBackup, if created: ";
        ASSERT_TRUE(message.starts_with(start)) << message;
        const std::filesystem::path backup = message.substr(start.size(), message.size() - start.size() - 1);
        EXPECT_EQ(backup.parent_path(), files.app);
        // The script chooses the backup's name before it makes the copy, so the message can name a
        // file that does not exist yet, hence its words "if created".
        EXPECT_FALSE(std::filesystem::exists(backup));
        EXPECT_EQ(read_file(files.update / "velmorin"), files.new_build);
        EXPECT_EQ(read_file(files.update / "install.sh"), installer_script());
        EXPECT_EQ(read_file(files.program), files.old_build);
        // Only the old program is left: no backup, no staged copy, and no started file from a
        // build that ran too early.
        EXPECT_EQ(files.app_files(), std::vector<std::string>{"velmorin"});
    }
}
