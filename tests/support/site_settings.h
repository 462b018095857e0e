#pragma once

#include <string>

#include "core/settings.h"

namespace lumora::test {

/// The built-in settings with every site's base address at base (a loopback
/// server, or an address nothing answers on), and no spacing between requests.
Settings PointedAt(const std::string& base);

}  // namespace lumora::test
