/*
 * Runs a configured shell command for each pushed post on a pool of worker threads, passing the
 * post's fields in environment variables. Push queues a job, dropping the oldest once more than
 * maxQueued wait. Workers take jobs under m_mutex and count themselves in m_busy while they run.
 * Each command runs in its own process group, and its output is read line by line through a pipe.
 * Callbacks report output, success, loss and idleness. Stop marks the runner stopped, ends and
 * joins the workers, and reports every queued job as lost; the destructor calls it.
 */
#include "monitor/hook_runner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/charset.h"

extern char** environ;

namespace lumora {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often a run looks at its shell, its deadline and the stop.
constexpr auto kSlice = 20ms;
// Between SIGTERM and SIGKILL when a run is ended.
constexpr auto kGrace = 300ms;
// A line longer than this comes back in pieces.
constexpr std::size_t kMaxLine = 4096;

// Starts /bin/sh -c command in a process group of its own, stdin from
// /dev/null, stdout and stderr into outFd, with the signals the command line
// blocks or ignores given back their defaults. 0 or the errno of the failure.
int Spawn(const std::string& command, const HookJob& job, int outFd, pid_t& child) {
    std::vector<std::string> entries;
    // Inherited variables whose names the job sets are skipped, so the job's values replace them
    // without duplicate names. An entry without '=' is compared by its whole text.
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        if (!job.environment.count(text.substr(0, text.find('=')))) entries.push_back(std::move(text));
    }
    for (const auto& [name, value] : job.environment) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Copied into local strings because argv needs writable char pointers.
    std::string shell = "/bin/sh", dashC = "-c", script = command;
    char* argv[] = {shell.data(), dashC.data(), script.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin comes from /dev/null so the command cannot read from or block on the program's own
    // input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicates in the child do not carry O_CLOEXEC, so the pipe survives as stdout and
    // stderr while the original descriptor closes at exec.
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 makes the shell's pid its group id, so kill(-child) later reaches everything the
    // command started.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    // posix_spawn returns its error number rather than setting errno.
    int error = posix_spawn(&child, shell.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// The shell has ended; it stays a zombie (its pid, the group's id, is not
// reused) until reaped.
bool ShellEnded(pid_t child) {
    siginfo_t info{};
    // WNOWAIT leaves the shell waitable, so the waitpid in RunOne can still reap it and read its
    // status.
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

std::string StartFailure(int error) {
    if (error == E2BIG) return "push failed: the post's fields are too large for the environment";
    return std::string("push failed: could not start the command: ") + std::strerror(error);
}

std::string ExitWords(int status) {
    if (WIFSIGNALED(status)) return "push failed: ended by signal " + std::to_string(WTERMSIG(status));
    // -1 stands for a status that is neither an exit nor a signal.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 0) return {};
    std::string words = "push failed: exit status " + std::to_string(code);
    if (code == 127) words += " (command not found)";
    return words;
}

std::string LimitWords(std::chrono::milliseconds limit) {
    // For example, 30000 ms reads "30 s" and 1500 ms reads "1500 ms".
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
}

}  // namespace

HookJob PostHookJob(int slot, const PostRecord& post, const std::string& board) {
    HookJob job;
    job.tag = board.empty() ? "slot " + std::to_string(slot) : "board " + board;
    job.link = GbkToUtf8(post.link);
    job.environment["LUMORA_SLOT"] = std::to_string(slot);
    if (!board.empty()) job.environment["LUMORA_BOARD"] = board;
    // Each field is set twice: the plain name through GbkToUtf8OneLine, and the _RAW name through
    // the full GbkToUtf8 conversion.
    auto put = [&job](const std::string& name, const Text& value) {
        job.environment[name] = GbkToUtf8OneLine(value);
        job.environment[name + "_RAW"] = GbkToUtf8(value);
    };
    put("LUMORA_TITLE", post.title);
    put("LUMORA_LINK", post.link);
    put("LUMORA_CATEGORY", post.category);
    put("LUMORA_AUTHOR", post.author);
    return job;
}

HookRunner::HookRunner(Options options) : m_options(std::move(options)) {
    // At least one worker starts even when parallel is zero or negative.
    for (int i = 0; i < std::max(1, m_options.parallel); ++i)
        m_workers.emplace_back([this](std::stop_token stop) { Work(stop); });
}

HookRunner::~HookRunner() { Stop(); }

void HookRunner::Push(HookJob job) {
    std::optional<HookJob> dropped;
    bool refused = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped) {
            refused = true;
        } else {
            m_queue.push_back(std::move(job));
            // With maxQueued 0, the job just pushed is itself dropped at once.
            if (m_queue.size() > m_options.maxQueued) {
                dropped = std::move(m_queue.front());
                m_queue.pop_front();
            }
        }
    }
    // job was moved only in the accepted branch, so it is intact here. Callbacks run after the
    // lock is released.
    if (refused && m_options.onLost) m_options.onLost(job, "not pushed: the program stopped");
    if (dropped && m_options.onLost)
        m_options.onLost(*dropped, "not pushed: more than " + std::to_string(m_options.maxQueued) + " pushes waiting");
    // Wakes the workers and any Drain waiting on the same condition variable.
    m_wake.notify_all();
}

bool HookRunner::Idle() const {
    std::lock_guard lock(m_mutex);
    return m_queue.empty() && m_busy == 0;
}

void HookRunner::Drain() {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
}

void HookRunner::Stop() {
    std::deque<HookJob> waiting;
    {
        std::lock_guard lock(m_mutex);
        // A second Stop returns at once, so the destructor after an explicit Stop does nothing.
        if (m_stopped) return;
        m_stopped = true;
        // The queue is emptied before stop is requested, so a worker woken by the stop finds
        // nothing left to take and returns.
        waiting.swap(m_queue);
    }
    for (auto& worker : m_workers) worker.request_stop();
    // Running commands see the stop through their token and are killed; clearing the threads joins
    // them.
    m_workers.clear();  // each ends and reports its run, then joins
    // Lost jobs are reported on the calling thread, after every worker has ended.
    if (m_options.onLost)
        for (const auto& job : waiting) m_options.onLost(job, "not pushed: the program stopped");
    m_wake.notify_all();
}

void HookRunner::Work(std::stop_token stop) {
    while (true) {
        HookJob job;
        {
            std::unique_lock lock(m_mutex);
            // The wait returns false only on a stop with the queue still empty, which ends this
            // worker.
            if (!m_wake.wait(lock, stop, [this] { return !m_queue.empty(); })) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            // Counted under the same lock that popped the job, so Idle and Drain never see an
            // empty queue while a job is uncounted.
            ++m_busy;
        }
        RunOne(job, stop);
        bool idle = false;
        {
            std::lock_guard lock(m_mutex);
            --m_busy;
            // A stopped runner never reports idle.
            idle = m_queue.empty() && m_busy == 0 && !m_stopped;
        }
        m_wake.notify_all();
        if (idle && m_options.onIdle) m_options.onIdle();
    }
}

void HookRunner::RunOne(const HookJob& job, std::stop_token stop) {
    auto lost = [&](const std::string& what) {
        if (m_options.onLost) m_options.onLost(job, what);
    };
    int pipeFds[2];
    // O_CLOEXEC keeps other workers' commands from inheriting this pipe. If they held its write
    // end, this read would never see end-of-file.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        lost(StartFailure(errno));
        return;
    }
    pid_t child = -1;
    int error = Spawn(m_options.command, job, pipeFds[1], child);
    // The parent's write end is closed so end-of-file arrives once the command and its descendants
    // close theirs.
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        lost(StartFailure(error));
        return;
    }
    // Non-blocking, so readOutput returns as soon as nothing more is waiting.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);

    std::string pending;
    bool open = true;
    auto emit = [&](std::string line) {
        if (m_options.onOutput) m_options.onOutput(job, line);
    };
    auto readOutput = [&] {
        char buffer[4096];
        while (open) {
            ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                // A read of 0 is end-of-file and closes the stream; EAGAIN leaves it open; any
                // other error closes it.
                open = got < 0 && errno == EAGAIN;
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            // Splits on '\n' and also cuts at kMaxLine. For example, 5000 bytes without a newline
            // emit one 4096-byte piece, and 904 bytes stay pending.
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos || pending.size() >= kMaxLine;) {
                std::size_t cut = end == std::string::npos ? kMaxLine : end;
                std::string line = pending.substr(0, cut);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                pending.erase(0, end == std::string::npos ? cut : cut + 1);
                emit(std::move(line));
            }
        }
    };

    enum class End { Exited, TimedOut, Stopped } end = End::Exited;
    const auto deadline = Clock::now() + m_options.limit;
    while (!ShellEnded(child)) {
        if (stop.stop_requested() || Clock::now() >= deadline) {
            // When a stop and the deadline coincide, the stop wins.
            end = stop.stop_requested() ? End::Stopped : End::TimedOut;
            kill(-child, SIGTERM);
            // Waits up to kGrace, in 10 ms steps, for the shell to end after SIGTERM.
            for (auto grace = Clock::now() + kGrace; !ShellEnded(child) && Clock::now() < grace;) poll(nullptr, 0, 10);
            break;
        }
        pollfd ready{pipeFds[0], POLLIN, 0};
        // With the pipe closed, poll watches no descriptor and only sleeps one slice.
        poll(&ready, open ? 1 : 0, static_cast<int>(kSlice.count()));
        readOutput();
    }
    // The shell is a zombie or about to be killed, so the group's id is still
    // its own: whatever it left running ends with it.
    kill(-child, SIGKILL);
    int status = 0;
    // Retried on EINTR; this is what reaps the shell and frees its pid.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Picks up output written between the last poll and the exit.
    readOutput();
    close(pipeFds[0]);
    // A final line without a newline is still emitted.
    if (!pending.empty()) emit(std::move(pending));

    // A stop is reported before a timeout, then a failing exit status; only a clean exit counts as
    // pushed.
    if (end == End::Stopped)
        lost("not pushed: the program stopped while it ran");
    else if (end == End::TimedOut)
        lost("push failed: ended at its time limit of " + LimitWords(m_options.limit));
    else if (std::string words = ExitWords(status); !words.empty())
        lost(words);
    else if (m_options.onPushed)
        m_options.onPushed(job);
}

}  // namespace lumora
