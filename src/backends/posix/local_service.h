#pragma once
// The bundled service on Linux: a child process started with vfork and exec, given the
// parent-death signal (SIGKILL) before its program runs, so that it never outlives the program;
// it says where it listens on a pipe (its standard output).
#include <filesystem>

#include "platform/local_service.h"

namespace quavik {

class PosixLocalService final : public LocalService {
  public:
    // `program` is the service's executable (quavik-service beside the program's own).
    explicit PosixLocalService(std::filesystem::path program) : program_(std::move(program)) {}

    std::shared_ptr<ServiceProcess> start(const LocalServiceOptions& options,
                                          std::string* error) override;

  private:
    std::filesystem::path program_;
};

}  // namespace quavik
