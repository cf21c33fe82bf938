#pragma once

// User data saves written on a thread of their own, so that a save never costs
// the frame a disk write. Only the latest text of each file is kept: a file
// saved twice before the thread reaches it is written once, with the later text.
// A failed write is kept for the frame thread to report.
//
//   auto writer = std::make_shared<SaveWriter>();
//   writer->save("Settings", text);        // returns at once
//   writer->flush();                        // every queued text is on disk (or failed)

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmorin::util {

class SaveWriter {
public:
    SaveWriter() = default;
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;
    // Flushes and stops the thread.
    ~SaveWriter();

    // The folder is resolved here, on the caller's thread. Starts the thread on first use.
    void save(std::string_view key, std::string content);

    // Waits until every text queued so far is written or has failed; any thread may call it.
    // Returns the stop messages of the writes that failed and were not yet taken.
    std::vector<std::string> flush();

    // The stop messages of failed writes, oldest first; each is handed out once.
    std::vector<std::string> take_failures();

    // Flushes, then ends the thread; later saves are written on the caller's thread.
    std::vector<std::string> shutdown();

    // Writes actually made (not those of unchanged content), for tests.
    std::uint64_t writes_done() const;

private:
    struct Job {
        std::filesystem::path folder;
        std::string content;
    };

    void run();

    mutable std::mutex lock_;
    std::condition_variable work_ready_;
    std::condition_variable idle_;
    std::map<std::string, Job, std::less<>> pending_;  // by key: the latest text only
    bool busy_ = false;
    bool stopping_ = false;
    bool stopped_ = false;
    std::vector<std::string> failures_;
    std::uint64_t writes_done_ = 0;
    std::thread thread_;
    std::mutex shutdown_lock_;
};

// The program's ways out. On an interrupt the process ends at once, so a failed
// save is only written to standard error; at a normal end it stops the program.
void flush_saves_before_interrupt_exit(SaveWriter& writer);
void finish_saves_at_exit(SaveWriter& writer);

}  // namespace velmorin::util
