/*
 * Starts the bundled service as a child process and wraps it in a PosixServiceProcess that reads
 * its pipes and waits for it. The child gets /dev/null as standard input and one pipe each for
 * standard output and errors; the parent keeps only the read ends. await_listening polls both
 * pipes and feeds their bytes to a ServiceStartOutput until it yields a host, the deadline passes,
 * the stop signal is raised or standard output ends. relay_messages then copies the errors pipe to
 * the program's own standard error. running, end and ending share mutex_ and reaped_, so a reaped
 * child is never killed or waited for again.
 */
#include "local_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace quavik {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at its stop signal.
constexpr int kStopCheckMilliseconds = 100;

// Owns one file descriptor, with -1 meaning none, and closes it on reset or destruction; it can be
// moved but not copied.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    // The self-move check keeps reset from closing the descriptor it is about to take back.
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor read;
    Descriptor write;
};

// Both ends are close-on-exec, so the service inherits only what dup2 places on descriptors 0 to
// 2, since dup2 clears that flag on its copy.
bool make_pipe(Pipe& pipe) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    pipe.read.reset(ends[0]);
    pipe.write.reset(ends[1]);
    return true;
}

class PosixServiceProcess final : public ServiceProcess {
  public:
    PosixServiceProcess(pid_t pid, Descriptor output, Descriptor errors)
        : pid_(pid), output_(std::move(output)), errors_(std::move(errors)) {}
    ~PosixServiceProcess() override { end(); }

    std::optional<std::string> await_listening(const StopSignal& stop,
                                               std::string* error) override {
        ServiceStartOutput said;
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(kListenWaitMilliseconds);
        while (!said.host()) {
            if (stop.raised()) {
                *error = "the program is closing";
                return std::nullopt;
            }
            if (Clock::now() >= deadline) {
                *error = said.failure("it did not say where it listens within 20 s");
                return std::nullopt;
            }
            // A 100 ms timeout rechecks stop and the deadline at least that often; poll ignores an
            // entry whose descriptor is -1 because it was already closed.
            pollfd fds[2] = {{output_.get(), POLLIN, 0}, {errors_.get(), POLLIN, 0}};
            // An error or a timeout simply loops back to the stop and deadline checks.
            if (::poll(fds, 2, kStopCheckMilliseconds) <= 0) {
                continue;
            }
            const bool output_open =
                read_some(fds[0], output_, [&](std::string_view bytes) { said.add_output(bytes); });
            // The errors pipe is drained too, so a child that fills it cannot block before it
            // prints where it listens.
            read_some(fds[1], errors_, [&](std::string_view bytes) { said.add_errors(bytes); });
            // Only the end of standard output fails the wait; the errors pipe may close earlier
            // without ending it.
            if (!output_open && !said.host()) {
                *error = said.failure(ending());
                return std::nullopt;
            }
        }
        output_.reset();  // it writes nothing more there
        return said.host();
    }

    void relay_messages(const StopSignal& stop) override {
        // The loop ends when the errors pipe reaches its end, which read_some marks by closing it,
        // or when stop is raised; a failed write to our own standard error just drops that text.
        while (errors_.get() >= 0 && !stop.raised()) {
            pollfd fds[1] = {{errors_.get(), POLLIN, 0}};
            if (::poll(fds, 1, kStopCheckMilliseconds) > 0) {
                read_some(fds[0], errors_, [](std::string_view bytes) {
                    (void)!::write(STDERR_FILENO, bytes.data(), bytes.size());
                });
            }
        }
    }

    bool running() override {
        const std::lock_guard lock(mutex_);
        // WNOHANG only checks whether the child has ended and never blocks.
        reap(WNOHANG);
        return !reaped_;
    }

    void end() override {
        const std::lock_guard lock(mutex_);
        // SIGKILL is followed by a blocking wait so no zombie is left; the destructor calls this,
        // so dropping the last reference kills a running service.
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            reap(0);
        }
    }

  private:
    // Reads what `fd` holds when poll says so; false (and the descriptor closed) at its end.
    template <typename Take>
    static bool read_some(const pollfd& polled, Descriptor& fd, Take take) {
        // A descriptor closed earlier reports the end again without reading.
        if (fd.get() < 0) {
            return false;
        }
        // Nothing was ready on it, so it is still open.
        if ((polled.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            return true;
        }
        char buffer[4096];
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got > 0) {
            take(std::string_view(buffer, static_cast<std::size_t>(got)));
            return true;
        }
        // EINTR and EAGAIN are passing conditions; the next poll tries again.
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            return true;
        }
        // A read of 0 bytes, meaning end of file, or any other error closes the descriptor.
        fd.reset();
        return false;
    }

    // With mutex_ held.
    void reap(int options) {
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(pid_, &status, options);
        } while (got < 0 && errno == EINTR);
        // ECHILD means there is nothing left to wait for, so it counts as reaped with status 0,
        // which ending reports as exit code 0.
        if (got == pid_ || (got < 0 && errno == ECHILD)) {
            reaped_ = true;
            status_ = status;
        }
    }

    // How the process ended, for a failure's reason; it is waited for a moment, since its
    // output closes just before it ends.
    std::string ending() {
        const std::lock_guard lock(mutex_);
        // Up to 20 tries 5 ms apart, about 100 ms in all.
        for (int i = 0; i < 20 && !reaped_; ++i) {
            reap(WNOHANG);
            if (!reaped_) {
                ::poll(nullptr, 0, 5);
            }
        }
        if (!reaped_) {
            return "it closed its output without saying where it listens";
        }
        if (WIFEXITED(status_)) {
            return "it ended with exit code " + std::to_string(WEXITSTATUS(status_));
        }
        return "it was ended by signal " + std::to_string(WTERMSIG(status_));
    }

    const pid_t pid_;
    Descriptor output_;
    Descriptor errors_;
    std::mutex mutex_;  // guards the waiting for the process
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace

std::shared_ptr<ServiceProcess> PosixLocalService::start(const LocalServiceOptions& options,
                                                         std::string* error) {
    // Everything the child needs is made before it exists: between vfork and exec it only
    // makes system calls.
    std::vector<std::string> arguments = {program_.string(), "--port", "0"};
    if (!options.stock_file.empty()) {
        arguments.push_back("--stock");
        arguments.push_back(options.stock_file.string());
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    Pipe output;
    Pipe errors;
    Descriptor nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!make_pipe(output) || !make_pipe(errors) || nothing.get() < 0) {
        *error = std::string("no pipe for it: ") + std::strerror(errno);
        return nullptr;
    }
    // Taken before vfork so the child can tell whether its parent already changed.
    const pid_t parent = ::getpid();
    volatile int exec_error = 0;  // the child's memory is ours until it execs
    // vfork suspends the parent until the child execs or exits, so exec_error is final before the
    // parent reads it.
    const pid_t pid = ::vfork();
    if (pid == 0) {
        // The service ends with the thread that started it: the main thread, which lives as
        // long as the program. A program already gone before this line counts too.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        // The signal mask survives exec, so the one inherited from the starting thread is cleared
        // for the service.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(nothing.get(), STDIN_FILENO);
        ::dup2(output.write.get(), STDOUT_FILENO);
        ::dup2(errors.write.get(), STDERR_FILENO);
        ::execv(argv[0], argv.data());
        // Reached only when execv failed; _exit avoids running the parent's exit handlers in the
        // shared memory.
        exec_error = errno;
        ::_exit(127);
    }
    if (pid < 0) {
        *error = std::string("cannot start a process: ") + std::strerror(errno);
        return nullptr;
    }
    // The child has already exited, and waitpid collects it so no zombie remains.
    if (exec_error != 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        *error = "cannot run " + program_.string() + ": " + std::strerror(exec_error);
        return nullptr;
    }
    // The write ends held in output and errors close when this function returns, so the parent
    // sees end of file once the child closes its own copies.
    return std::make_shared<PosixServiceProcess>(pid, std::move(output.read),
                                                 std::move(errors.read));
}

}  // namespace quavik
