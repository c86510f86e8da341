// The small planning model most loader tests start from: the rows of
// tests/support/small_model.sql (products, geography, sizes, attributes and
// deliveries; described there).
#pragma once

#include <string>

#include "module_runner.h"

namespace zdl::test {

inline std::string small_model_sql() { return source_text("tests/support/small_model.sql"); }

}  // namespace zdl::test
