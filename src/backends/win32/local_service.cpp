/*
 * Starts the bundled service as a child process and watches it. Win32LocalService::start builds
 * the command line with command_line_argument, gives the child the NUL device as input and two
 * pipes as output and errors, creates it suspended, puts it into a kill-on-close job, then resumes
 * it and wraps the handles in a Win32ServiceProcess. await_listening polls both pipes into a
 * ServiceStartOutput until the service names its host, ends, is stopped or runs out of time.
 * relay_messages copies the error pipe to the program's own standard error, while running and end
 * share a mutex and the ended_ flag.
 */
#include "local_service.h"

#include <windows.h>

#include <mutex>
#include <utility>

#include "owners.h"
#include "wide_text.h"

namespace quavik::win32 {

namespace {

// How often a wait looks for output, the process's end and its stop signal. Anonymous pipes
// cannot be waited on with a time limit, so the waits look now and then.
constexpr DWORD kLookMilliseconds = 15;
// Pause between reads in relay_messages: a message can wait up to this long in the pipe before it
// is copied.
constexpr DWORD kRelayLookMilliseconds = 100;

using Handle = KernelHandle;

// A pipe whose write end the child inherits.
bool make_pipe(Handle& read, Handle& write) {
    // bInheritHandle TRUE makes both ends inheritable at creation; the read end is made
    // non-inheritable below, so only the write end reaches the child.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE r = nullptr;
    HANDLE w = nullptr;
    if (!CreatePipe(&r, &w, &inherit, 0)) {
        return false;
    }
    // Handed to the caller's owners before the last step, so both ends still close when that step
    // fails.
    read = Handle(r);
    write = Handle(w);
    return SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0) != 0;
}

// Only the numeric code: the system's message text is not looked up.
std::string system_message(DWORD code) {
    return "system error " + std::to_string(code);
}

// Owns the started service's process, its job and the read ends of its two pipes; destroying it
// ends the process.
class Win32ServiceProcess final : public ServiceProcess {
  public:
    Win32ServiceProcess(Handle process, Handle job, Handle output, Handle errors)
        : process_(std::move(process)),
          job_(std::move(job)),
          output_(std::move(output)),
          errors_(std::move(errors)) {}
    ~Win32ServiceProcess() override { end(); }

    std::optional<std::string> await_listening(const StopSignal& stop,
                                               std::string* error) override {
        // Gathers both streams across passes, so a host line split over several reads is still
        // found.
        ServiceStartOutput said;
        // (GetTickCount64, not <chrono>: that header holds a text GBK cannot write.)
        const ULONGLONG deadline = GetTickCount64() + kListenWaitMilliseconds;
        for (;;) {
            // Looked at before the reads, so output written just before the exit is still read on
            // this pass before the end is reported.
            const bool ended = WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
            read_available(output_, [&](std::string_view bytes) { said.add_output(bytes); });
            read_available(errors_, [&](std::string_view bytes) { said.add_errors(bytes); });
            if (said.host()) {
                output_.reset();  // it writes nothing more there
                return said.host();
            }
            if (ended) {
                DWORD code = 0;
                // A failed call leaves code 0 in the message.
                GetExitCodeProcess(process_.get(), &code);
                *error = said.failure("it ended with exit code " + std::to_string(code));
                return std::nullopt;
            }
            if (stop.raised()) {
                *error = "the program is closing";
                return std::nullopt;
            }
            if (GetTickCount64() >= deadline) {
                *error = said.failure("it did not say where it listens within 20 s");
                return std::nullopt;
            }
            Sleep(kLookMilliseconds);
        }
    }

    void relay_messages(const StopSignal& stop) override {
        // The program's own standard error; when it has none, the service's bytes are still read,
        // then dropped.
        const HANDLE own_errors = GetStdHandle(STD_ERROR_HANDLE);
        // Ends once read_available has closed errors_ (the service closed its end or a read
        // failed) or when the stop signal rises.
        while (errors_ && !stop.raised()) {
            read_available(errors_, [own_errors](std::string_view bytes) {
                DWORD written = 0;
                if (own_errors != nullptr && own_errors != INVALID_HANDLE_VALUE) {
                    WriteFile(own_errors, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                              nullptr);
                }
            });
            Sleep(kRelayLookMilliseconds);
        }
    }

    // Under the mutex so it does not race end(); after end() it reports false without asking the
    // system, and WAIT_TIMEOUT means the process is still alive.
    bool running() override {
        const std::lock_guard lock(mutex_);
        return !ended_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
    }

    void end() override {
        const std::lock_guard lock(mutex_);
        if (ended_) {
            return;
        }
        // Set first, so a second call, such as the destructor's after an explicit end, does
        // nothing.
        ended_ = true;
        // Exit code 1; the wait of up to 2000 ms lets the process go before the job handle closes,
        // and closing the job kills whatever else is still in it.
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), 2000);
        job_.reset();
    }

  private:
    // Reads what the pipe holds now, without waiting; at its end (the writer gone and all
    // read) the handle is closed.
    template <typename Take>
    static void read_available(Handle& pipe, Take take) {
        while (pipe) {
            DWORD available = 0;
            // A failed peek, as once the writer has gone and the pipe is empty, is taken as the
            // pipe's end.
            if (!PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) {
                pipe.reset();
                return;
            }
            if (available == 0) {
                return;
            }
            char buffer[4096];
            DWORD got = 0;
            // At most a buffer's worth per read and never more than is there, so ReadFile does not
            // block: 10000 waiting bytes are read as 4096, 4096 and 1808 in this loop.
            const DWORD want = available < sizeof buffer ? available : sizeof buffer;
            // A read of zero bytes also counts as the end.
            if (!ReadFile(pipe.get(), buffer, want, &got, nullptr) || got == 0) {
                pipe.reset();
                return;
            }
            take(std::string_view(buffer, got));
        }
    }

    Handle process_;
    Handle job_;
    Handle output_;
    Handle errors_;
    std::mutex mutex_;
    bool ended_ = false;
};

}  // namespace

// An argument with no space, tab or quote stands bare; an empty one falls through and becomes a
// pair of quotes.
std::wstring command_line_argument(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    // Backslashes are counted, not written, until the next character shows whether they stand
    // before a quote: for a, backslash, quote, b the result is a, three backslashes, quote, b
    // inside quotes, which the C runtime reads back as the original.
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped; others stand as they are.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // A trailing backslash would escape the closing quote, so the run is doubled: "a b" followed
    // by one backslash becomes two backslashes before the closing quote.
    quoted.append(backslashes * 2, L'\\');  // before the closing quote
    quoted += L'"';
    return quoted;
}

std::shared_ptr<ServiceProcess> Win32LocalService::start(const LocalServiceOptions& options,
                                                         std::string* error) {
    // The service is asked for port 0; where it really listens comes back on its standard output,
    // read by await_listening.
    std::wstring command = command_line_argument(program_.wstring()) + L" --port 0";
    if (!options.stock_file.empty()) {
        command += L" --stock " + command_line_argument(options.stock_file.wstring());
    }

    Handle output_read, output_write, errors_read, errors_write;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Inheritable NUL as standard input, so the child reads end of file instead of sharing the
    // program's input.
    Handle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr));
    if (!make_pipe(output_read, output_write) || !make_pipe(errors_read, errors_write) ||
        !nothing) {
        *error = "no pipe for it: " + system_message(GetLastError());
        return nullptr;
    }
    // The job ends the service with the program: its one handle is the program's, never
    // inherited, and the system closes it however the program ends.
    Handle job(CreateJobObjectW(nullptr, nullptr));
    // With this flag, closing the job's last handle kills every process in it.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                         sizeof limits)) {
        *error = "no job object for it: " + system_message(GetLastError());
        return nullptr;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.get();
    startup.hStdOutput = output_write.get();
    startup.hStdError = errors_write.get();
    PROCESS_INFORMATION started{};
    // Inheritance TRUE passes the pipes' write ends and NUL to the child; CREATE_SUSPENDED keeps
    // it from running any code before it is in the job.
    if (!CreateProcessW(program_.c_str(), command.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &started)) {
        *error =
            "cannot run " + from_wide(program_.wstring()) + ": " + system_message(GetLastError());
        return nullptr;
    }
    // Owned from here, so both handles close on every return below; the program's write ends also
    // close when start returns, leaving the child as the pipes' only writer, which is how
    // read_available later sees their end.
    Handle process(started.hProcess);
    Handle thread(started.hThread);
    // Only a process inside the job runs: one that could not be put there would outlive a
    // program that is killed.
    if (!AssignProcessToJobObject(job.get(), process.get())) {
        const DWORD code = GetLastError();
        TerminateProcess(process.get(), 1);
        *error = "cannot tie it to the program: " + system_message(code);
        return nullptr;
    }
    // Only now does the service run, already inside the job.
    ResumeThread(thread.get());
    return std::make_shared<Win32ServiceProcess>(std::move(process), std::move(job),
                                                 std::move(output_read), std::move(errors_read));
}

}  // namespace quavik::win32
