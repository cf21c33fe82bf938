/*
 * Queues saves under lock_ and writes them on one worker thread. save replaces the waiting job of
 * its key and wakes run, which takes the whole queue, writes it with the lock released, then
 * records failures and the count. flush waits on idle_ for that to end, and shutdown flushes
 * before it stops and joins the worker.
 */
#include "util/save_writer.hpp"

#include <cstdio>
#include <utility>

#include "util/stop.hpp"
#include "util/user_data.hpp"

namespace velmorin::util {

SaveWriter::~SaveWriter() { shutdown(); }

void SaveWriter::save(std::string_view key, std::string content) {
    Job job{user_data_dir(), std::move(content)};
    std::unique_lock guard(lock_);
    if (stopping_) {
        // Released during the disk write so that other callers are not held up, and taken again
        // only to record a failure.
        guard.unlock();
        if (auto written = write_user_data_in(job.folder, key, job.content); !written) {
            guard.lock();
            failures_.push_back(written.error());
        }
        return;
    }
    pending_.insert_or_assign(std::string(key), std::move(job));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    work_ready_.notify_one();
}

std::vector<std::string> SaveWriter::flush() {
    std::unique_lock guard(lock_);
    // An empty queue is not enough, since run empties it before writing; busy_ covers that batch.
    idle_.wait(guard, [this] { return (pending_.empty() || stopped_) && !busy_; });
    return std::exchange(failures_, {});
}

std::vector<std::string> SaveWriter::take_failures() {
    std::lock_guard guard(lock_);
    return std::exchange(failures_, {});
}

std::vector<std::string> SaveWriter::shutdown() {
    // Lets one caller at a time stop the worker. A repeated call, such as the destructor's, finds
    // nothing to join.
    std::lock_guard once(shutdown_lock_);
    std::vector<std::string> failures = flush();
    {
        // Set under lock_, so the worker cannot miss it between testing its condition and going to
        // sleep.
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    work_ready_.notify_one();
    // Joined without holding lock_, which run needs in order to finish.
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
    }
    idle_.notify_all();
    return failures;
}

std::uint64_t SaveWriter::writes_done() const {
    std::lock_guard guard(lock_);
    return writes_done_;
}

void SaveWriter::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        work_ready_.wait(guard, [this] { return stopping_ || !pending_.empty(); });
        // A stop request with jobs still queued writes them first and returns on the next pass.
        if (pending_.empty()) return;  // stopping, and nothing left
        // Taking the map leaves an empty one behind, so a key can be queued again while its
        // earlier text is being written.
        auto jobs = std::exchange(pending_, {});
        busy_ = true;
        guard.unlock();
        std::vector<std::string> failed;
        std::uint64_t written = 0;
        for (const auto& [key, job] : jobs) {
            auto write = write_user_data_in(job.folder, key, job.content);
            if (!write) {
                failed.push_back(write.error());
            } else if (*write == UserDataWrite::Written) {
                ++written;
            }
        }
        guard.lock();
        busy_ = false;
        writes_done_ += written;
        for (std::string& message : failed) failures_.push_back(std::move(message));
        idle_.notify_all();
    }
}

void flush_saves_before_interrupt_exit(SaveWriter& writer) {
    for (const std::string& message : writer.flush()) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    std::fflush(stderr);
}

void finish_saves_at_exit(SaveWriter& writer) {
    const std::vector<std::string> failures = writer.shutdown();
    // Only the first failure is passed on as the stop message.
    if (!failures.empty()) stop_program(failures.front());
}

}  // namespace velmorin::util
