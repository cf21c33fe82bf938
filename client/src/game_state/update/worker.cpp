/*
 * Looks for another build, downloads and verifies it, and starts a detached installer for it.
 * run_update() is the worker's entry: it calls run_steps(), which fetches the manifest, compares
 * build ids, streams the file into a private temporary folder while hashing it, checks the saved
 * copy and hands the folder to the installer. Each step returns an Outcome, and the first failure
 * ends the run, removes the folder and is sent to the screen as Failed. The folder's ownership is
 * shared, under a lock, with remove_update_folder_at_exit(), which may run on another thread at
 * the same time.
 */
#include "game_state/update/worker.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <vector>

#include "engine/core/result.hpp"
#include "engine/log/log.hpp"
#include "engine/platform/platform.hpp"
#include "game_state/update/build_settings.hpp"
#include "game_state/update/https_client.hpp"
#include "game_state/update/manifest.hpp"
#include "update_files_embedded.hpp"

namespace velmorin::game_state::update {

namespace {

using Outcome = engine::Result<void>;

Outcome failure(std::string_view context) { return engine::unexpected(std::string(context)); }
Outcome failure(std::string_view context, std::string_view cause) {
    return engine::unexpected(std::string(context) + ": " + std::string(cause));
}
std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// The view points at the embedded bytes themselves, so nothing is copied. A path that is not in
// the table gives an empty view, not an error.
std::string_view embedded_text(std::string_view path) {
    auto bytes = engine::find_embedded(update_files_embedded_table(), path);
    if (!bytes) return {};
    return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

// The update folders the worker owns, shared with the program's ways out: a
// download may be under way when the program ends.
struct FolderOwnership {
    // Guards both fields below. Making a folder and recording it happen under one hold of the
    // lock, so the program's end cannot slip in between and leave a folder behind.
    std::mutex lock;
    std::set<std::filesystem::path> owned;
    bool closing = false;  // no folder is made once the program ends
};

FolderOwnership& folder_ownership() {
    // Never destroyed: a worker may still run while the process exits.
    static FolderOwnership* ownership = new FolderOwnership;
    return *ownership;
}

// Errors are dropped through the error_code overload, because this runs from a destructor, where
// an exception would end the program.
void remove_folder(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Removes the update folder on every way out, until the installer takes it over.
class UpdateFolder {
public:
    // Does nothing after hand_over() or an earlier remove(), since both clear path_.
    ~UpdateFolder() { remove(); }

    // A new "velmorin-update-XXXXXX" folder under `temp_root`; 0 or the errno of the failure.
    int create(const std::filesystem::path& temp_root) {
        FolderOwnership& ownership = folder_ownership();
        std::lock_guard guard(ownership.lock);
        // Reported like any other errno, so run_steps needs no special case for a closing program.
        if (ownership.closing) return ECANCELED;
        std::string pattern = (temp_root / (std::string(folder_prefix) + "XXXXXX")).string();
        // mkdtemp replaces the six X's inside `pattern` itself and makes the folder open to this
        // user alone; path_ is therefore taken from `pattern` afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) return errno;
        path_ = pattern;
        ownership.owned.insert(path_);
        return 0;
    }
    void remove() {
        if (path_.empty()) return;
        FolderOwnership& ownership = folder_ownership();
        std::lock_guard guard(ownership.lock);
        // erase() returns 0 when the program's end has already claimed and removed the folder, so
        // only one side deletes it.
        if (ownership.owned.erase(path_) > 0) remove_folder(path_);
        path_.clear();
    }
    // Runs `start` and, when it succeeds, gives the folder up; nothing runs when
    // the program's end has removed the folder already.
    Outcome hand_over(const std::function<Outcome()>& start) {
        // The lock is held while `start` runs, so the program's end either comes first and stops
        // the hand-over, or waits and then finds the folder no longer owned. `start` must not call
        // create(), remove() or hand_over(): the mutex is not recursive and they would deadlock.
        FolderOwnership& ownership = folder_ownership();
        std::lock_guard guard(ownership.lock);
        if (!ownership.owned.contains(path_)) return failure("Starting update installer", "the program is closing");
        Outcome started = start();
        // When the start fails the folder stays owned, and the usual removal still applies.
        if (started) {
            ownership.owned.erase(path_);
            path_.clear();
        }
        return started;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sole owner of a file descriptor; -1 means none. It can be built straight from open()'s result,
// because a failed open gives -1, which close() skips.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        // Swapping hands the old descriptor to `other`, whose destructor closes it.
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~FileHandle() { close(); }
    int get() const { return fd_; }
    // The error of the close itself, 0 when it went well.
    int close() {
        if (fd_ < 0) return 0;
        // fd_ is cleared before the close, so the destructor does not close the same number again
        // even if this close fails; by then the number may belong to another file.
        int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

// 0 on success, else the errno of the failed write.
int write_all(int fd, std::span<const std::byte> bytes) {
    // write() may take only part of the data: of 65536 bytes it may accept 40000, and the next
    // round offers the remaining 25536.
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // offered again.
            if (errno == EINTR) continue;
            return errno;
        }
        bytes = bytes.subspan(std::size_t(written));
    }
    return 0;
}

// A running SHA-256 over the pieces fed to it. Any OpenSSL failure drops the context; from then on
// feed() does nothing and hex() is empty, which can never equal a checked 64-digit checksum, so
// callers need no test after each piece.
class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) context_.reset();
    }
    bool ok() const { return context_ != nullptr; }
    void feed(std::span<const std::byte> bytes) {
        if (context_ && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) context_.reset();
    }
    // 64 lowercase hexadecimal digits; empty if the digest could not be computed.
    std::string hex() {
        // Finishes the digest, so it is to be called once, after the last feed().
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        if (!context_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1) return {};
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            // High half first: the byte 175 gives 10 and 15, written "af".
            text += digits[digest[i] >> 4];
            text += digits[digest[i] & 15];
        }
        return text;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
};

// Needed because the manifest may write its checksum in capitals while Sha256::hex() writes small
// letters. Only A to Z are folded, independent of the locale.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

bool send(const engine::Sender<UpdateStatus>& sender, UpdateStatus status) { return sender.send(std::move(status)); }

// Hashes the file again from its path rather than trusting the digest of the download, so a
// difference between what was received and what was saved is caught.
Outcome check_saved_update(const std::filesystem::path& file, const Manifest& manifest) {
    FileHandle in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return failure("Reading back update", errno_text(errno));
    Sha256 digest;
    std::uint64_t total = 0;
    std::vector<std::byte> buffer(body_read_bytes);
    while (true) {
        ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return failure("Reading back update", errno_text(errno));
        }
        if (got == 0) break;
        total += std::uint64_t(got);
        // A file longer than the manifest says has already failed, so the rest is not read;
        // `total` stays above the size and the test below refuses it.
        if (total > manifest.size) break;
        digest.feed(std::span(buffer.data(), std::size_t(got)));
    }
    if (total != manifest.size || !equal_ignoring_case(digest.hex(), manifest.sha256))
        return failure("Saved update does not match the manifest");
    return {};
}

// The order matters: nothing is written before the manifest has passed its checks, and nothing is
// started before the saved file has. `folder` belongs to run_update(), which cleans up after any
// failure returned from here.
Outcome run_steps(const engine::Sender<UpdateStatus>& sender, const UpdateSettings& settings, UpdateFolder& folder) {
    // No update service in this build: nothing can be newer.
    if (settings.origin.empty()) {
        if (!send(sender, UpToDate{})) return failure("Update screen closed", "the receiver is gone");
        return {};
    }

    engine::Result<HttpsClient> created = HttpsClient::create(settings.origin, settings.ca_bundle);
    if (!created) return failure("Creating update client", created.error());
    HttpsClient& client = *created;

    std::string body;
    bool too_large = false;
    // The size is tested after each piece is added, so the body can pass the limit by at most one
    // piece before the transfer stops.
    std::optional<GetFailure> fetched = client.get(manifest_path, [&](std::span<const std::byte> piece) {
        body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        too_large = body.size() > max_manifest_bytes;
        return !too_large;
    });
    // Checked before `fetched`, which is also set in this case but only says Stopped, without a
    // cause.
    if (too_large) return failure("Update manifest is too large");
    if (fetched) {
        if (fetched->kind == GetFailure::Kind::Read) return failure("Reading update manifest", fetched->cause);
        return failure("Fetching update manifest", fetched->cause);
    }

    engine::Result<Manifest> parsed = parse_manifest(body);
    if (!parsed) return failure("Parsing update manifest", parsed.error());
    const Manifest& manifest = *parsed;
    if (std::optional<std::string> invalid = check_manifest(manifest)) return failure(*invalid);

    // Any other build, an older one included, is installed: the service decides which is current.
    if (manifest.build_id == settings.build_id) {
        if (!send(sender, UpToDate{})) return failure("Update screen closed", "the receiver is gone");
        return {};
    }

    if (int error = folder.create(settings.temp_root); error != 0)
        return failure("Creating update directory", errno_text(error));
    const std::filesystem::path download = folder.path() / download_name;

    // O_EXCL insists on creating the file, so an existing file or link of that name is an error.
    // Mode 0600 keeps it to this user, and O_CLOEXEC keeps the descriptor out of the installer.
    FileHandle out(::open(download.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) return failure("Creating temporary update", errno_text(errno));

    Sha256 digest;
    if (!digest.ok()) return failure("Downloading update", "no SHA-256 digest available");
    std::uint64_t count = 0;
    // Empty until the first report, so that 0 percent is sent too. Afterwards a report goes out
    // only when the whole number changes, at most 101 for a download however many pieces arrive.
    std::optional<std::uint8_t> last_sent;
    // The handler can only answer false, so it leaves the reason here for the code after the
    // transfer.
    std::optional<Outcome> stopped;
    std::optional<GetFailure> downloaded =
        client.get(std::string(download_path) + "?build=" + manifest.build_id, [&](std::span<const std::byte> piece) {
            // Tested before the write, so the file never grows beyond the size in the manifest,
            // whatever the server sends.
            if (count + piece.size() > manifest.size) {
                stopped = failure("Update is larger than advertised");
                return false;
            }
            if (int error = write_all(out.get(), piece); error != 0) {
                stopped = failure("Writing update", errno_text(error));
                return false;
            }
            digest.feed(piece);
            count += piece.size();
            // Rounds down: 999 of 1000 bytes is 99, and 100 appears only with the last byte. The
            // test above keeps the result within 100, and the 1 GiB limit on the size keeps the
            // product far inside 64 bits.
            auto percent = std::uint8_t(count * 100 / manifest.size);
            if (!last_sent || *last_sent != percent) {
                if (!send(sender, Downloading{percent})) {
                    stopped = failure("Update screen closed", "the receiver is gone");
                    return false;
                }
                last_sent = percent;
            }
            return true;
        });
    // Comes before `downloaded`, which for a stop by the handler has no cause to show.
    if (stopped) return *stopped;
    if (downloaded) {
        if (downloaded->kind == GetFailure::Kind::Read) return failure("Reading update", downloaded->cause);
        return failure("Downloading update", downloaded->cause);
    }
    // The handler refuses a body that is too long; this count catches one that ended early without
    // a transfer error.
    if (count != manifest.size || !equal_ignoring_case(digest.hex(), manifest.sha256))
        return failure("Update size or checksum does not match the manifest");

    // write() may leave data in the system's cache. fsync and close are both checked because a
    // full or failing disk may show its error only here.
    if (::fsync(out.get()) != 0) return failure("Saving update", errno_text(errno));
    if (int error = out.close(); error != 0) return failure("Saving update", errno_text(error));
    // What reached the disk is what the installer copies: check it once more.
    if (Outcome saved = check_saved_update(download, manifest); !saved) return saved;

    const std::filesystem::path script = folder.path() / installer_name;
    {
        FileHandle file(::open(script.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        // Mode 0600 is enough without an execute bit: the script is passed to the installer's
        // shell as an argument, not run by itself.
        if (file.get() < 0) return failure("Writing update installer", errno_text(errno));
        std::string_view text = installer_script();
        if (int error = write_all(file.get(), std::as_bytes(std::span(text.data(), text.size()))); error != 0)
            return failure("Writing update installer", errno_text(error));
        if (int error = file.close(); error != 0) return failure("Writing update installer", errno_text(error));
    }

    // Settings may name the file to replace; left empty, as in the built-in settings, it is the
    // program that is running.
    std::filesystem::path executable = settings.executable;
    if (executable.empty()) {
        std::optional<std::filesystem::path> running = engine::platform::current_exe();
        if (!running) return failure("Finding current executable", "the system does not name it");
        executable = *running;
    }

    // From here on the installer removes the folder, or names it in its error.
    Outcome handed_over = folder.hand_over([&]() -> Outcome {
        // The script's own path comes first, followed by its arguments in order: the new file, the
        // executable to replace and the process id from the settings.
        engine::Result<void> started = engine::platform::spawn_detached(
            installer_shell, {script.string(), download.string(), executable.string(), std::to_string(settings.parent_id)});
        if (!started) return failure("Starting update installer", started.error());
        return {};
    });
    if (!handed_over) return handed_over;
    // The installer is running by now and the folder is no longer ours, so a failure here neither
    // stops it nor deletes its files.
    if (!send(sender, InstallerStarted{})) return failure("Update screen closed", "the receiver is gone");
    return {};
}

}  // namespace

// `executable` is left empty for run_steps to look up. An empty origin makes the worker report
// UpToDate without any network access.
UpdateSettings built_in_update_settings() {
    UpdateSettings settings;
    // A program without its build's identifier could never tell that it is current.
    if (!build_update_host().empty() && !build_id().empty())
        settings.origin = "https://" + std::string(build_update_host());
    settings.ca_bundle = std::string(embedded_text("ca-certificates.crt"));
    settings.build_id = std::string(build_id());
    settings.temp_root = engine::platform::temp_dir();
    settings.parent_id = engine::platform::process_id();
    return settings;
}

std::string_view installer_script() { return embedded_text("install.sh"); }

// May wait for the lock while an installer is being started, and then leaves that folder alone.
// Setting `closing` first means a worker that is still running cannot make a new folder
// afterwards.
void remove_update_folder_at_exit() {
    FolderOwnership& ownership = folder_ownership();
    std::lock_guard guard(ownership.lock);
    ownership.closing = true;
    for (const std::filesystem::path& path : ownership.owned) remove_folder(path);
    ownership.owned.clear();
}

void run_update(engine::Sender<UpdateStatus> sender, UpdateSettings settings) {
    UpdateFolder folder;
    // A success leaves nothing to remove: either no folder was made, or the installer has it.
    Outcome outcome = run_steps(sender, settings, folder);
    if (outcome) return;
    // Removed before the report, so the folder is already dealt with when the screen shows the
    // failure.
    folder.remove();
    engine::log::error(LOG_TARGET, "Update failed: {}", outcome.error());
    // The result is ignored: with the receiver gone, nobody is left to tell.
    send(sender, Failed{outcome.error()});
}

}  // namespace velmorin::game_state::update
