// The POSIX launcher for the shared launcher tests, and what only it promises: a service whose
// program is killed ends too.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "backends/posix/local_service.h"

namespace quavik {

std::unique_ptr<LocalService> make_local_service(const std::filesystem::path& program) {
    return std::make_unique<PosixLocalService>(program);
}

std::filesystem::path fake_service_program() {
    return QUAVIK_FAKE_SERVICE;
}

namespace {

// Whether process `pid` still runs (a zombie, ended but not yet reaped by its new parent, does
// not).
bool process_runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_field, name, state;
    if (!(stat >> pid_field >> name >> state)) {
        return false;
    }
    return state != "Z" && state != "X";
}

TEST(PosixLocalServiceTest, TheServiceEndsWhenItsProgramIsKilled) {
    int pids[2];
    ASSERT_EQ(pipe(pids), 0);
    const pid_t program = fork();
    if (program == 0) {
        // The "program": starts the service, says its number, and waits to be killed.
        PosixLocalService launcher(fake_service_program());
        std::string error;
        const auto process = launcher.start({}, &error);
        if (process == nullptr) {
            _exit(1);
        }
        StopSignal stop;
        process->await_listening(stop, &error);
        // The service is this process's only child.
        std::string line;
        std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
        children >> line;
        const pid_t child = static_cast<pid_t>(std::stol(line));
        (void)!write(pids[1], &child, sizeof child);
        for (;;) {
            pause();
        }
    }
    ASSERT_GT(program, 0);
    close(pids[1]);
    pid_t service = 0;
    ASSERT_EQ(read(pids[0], &service, sizeof service), static_cast<ssize_t>(sizeof service));
    close(pids[0]);
    EXPECT_TRUE(process_runs(service));

    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    // The system signals the service as its parent ends; it is gone a moment later.
    for (int i = 0; i < 200 && process_runs(service); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(process_runs(service));
}

}  // namespace
}  // namespace quavik
