#pragma once
// The bundled service on Windows: quavik-service.exe beside the program, started suspended,
// put into a job object that kills its processes when its last handle closes (the program's,
// which the system closes however the program ends), then let run; it says where it listens on
// a pipe (its standard output).
#include <filesystem>

#include "platform/local_service.h"

namespace quavik::win32 {

class Win32LocalService final : public LocalService {
  public:
    // `program` is the service's executable.
    explicit Win32LocalService(std::filesystem::path program) : program_(std::move(program)) {}

    std::shared_ptr<ServiceProcess> start(const LocalServiceOptions& options,
                                          std::string* error) override;

  private:
    std::filesystem::path program_;
};

// One argument as the command line writes it for the C runtime's reading (CommandLineToArgvW's
// rules): quoted when it holds a space, a tab or a quote, or is empty, with the backslashes
// before a quote doubled.
std::wstring command_line_argument(std::wstring_view argument);

}  // namespace quavik::win32
