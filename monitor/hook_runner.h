#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "monitor/post_record.h"

namespace lumora {

/// One push: the command's environment additions and what reports name it by.
struct HookJob {
    std::string tag;   ///< who it is for: "slot 3", "board NAME"
    std::string link;  ///< the post's link (UTF-8)
    std::map<std::string, std::string> environment;
    std::int64_t pushId = 0;  ///< the store's queued push it delivers, 0 for none
};

/// The push of a new post: LUMORA_SLOT, LUMORA_TITLE, LUMORA_LINK,
/// LUMORA_CATEGORY and LUMORA_AUTHOR (UTF-8, one line each, white space
/// collapsed as a cell shows it), with the exact texts in the same names
/// ending in _RAW. A user board's push (slot 0) names the board (UTF-8) in
/// LUMORA_BOARD and its tag; a slot's has no LUMORA_BOARD.
HookJob PostHookJob(int slot, const PostRecord& post, const std::string& board = {});

/// Runs a user's push command once per job: `/bin/sh -c COMMAND` with the job
/// in the environment, never in the command text, so a hostile title cannot
/// become a command. Serves the command line's --exec and the window alike.
///
/// Each run is a process group of its own with stdin from /dev/null; what it
/// writes (stdout and stderr) comes back line by line through onOutput, never
/// onto the caller's streams. At most `parallel` run at once, each ended
/// (the whole group) after `limit`; the group ends with its shell. At most
/// `maxQueued` wait; past that the oldest waiting is dropped. Every push
/// that did not happen is reported once through onLost.
class HookRunner {
public:
    struct Options {
        std::string command;
        int parallel = 4;
        std::chrono::milliseconds limit{30000};
        std::size_t maxQueued = 1000;
        /// One line the command wrote, without its line end. On a runner thread.
        std::function<void(const HookJob&, const std::string& line)> onOutput;
        /// A push that failed or never ran, in plain words ("push failed: exit
        /// status 7", "not pushed: the program stopped"). Any thread; the place
        /// for a caller that keeps such posts to push them again later.
        std::function<void(const HookJob&, const std::string& what)> onLost;
        /// A push whose command ended with status 0. On a runner thread.
        std::function<void(const HookJob&)> onPushed;
        /// Nothing waits and nothing runs any more. On a runner thread.
        std::function<void()> onIdle;
    };

    explicit HookRunner(Options options);
    /// Stop().
    ~HookRunner();
    HookRunner(const HookRunner&) = delete;
    HookRunner& operator=(const HookRunner&) = delete;

    /// Queues one run; any thread. After Stop() the job is reported as not pushed.
    void Push(HookJob job);
    /// Nothing waits and nothing runs. Any thread.
    bool Idle() const;
    /// Blocks until Idle() (for tests and benchmarks).
    void Drain();
    /// Ends every running command (SIGTERM to its group, SIGKILL a moment
    /// later) and reports it and every waiting job as not pushed; returns
    /// when every command's group has been signalled and reaped, well within a
    /// second. Call from one thread; later calls do nothing.
    void Stop();

private:
    void Work(std::stop_token stop);
    void RunOne(const HookJob& job, std::stop_token stop);

    Options m_options;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<HookJob> m_queue;
    int m_busy = 0;
    bool m_stopped = false;
    std::vector<std::jthread> m_workers;
};

}  // namespace lumora
