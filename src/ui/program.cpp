/*
 * Defines program_version_info, null until handle_window_created fills it from the program's file.
 */
#include "ui/program.h"

namespace quavik {

FileVersionInfo* program_version_info = nullptr;

}  // namespace quavik
