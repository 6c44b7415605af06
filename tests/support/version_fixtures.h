#pragma once
// The version-resource tests' fixtures: PE images from pe_builder.h, written to a temporary
// folder of their own.
#include "support/pe_builder.h"
#include "support/temp_dir.h"

namespace quavik::testing {}  // namespace quavik::testing
