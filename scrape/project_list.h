#pragma once

#include "core/text.h"
#include "scrape/scrape_to_list.h"

namespace lumora {

/// The SMS platform's project list, read as the JSON it is: one row per
/// project of "data", in order, with its own projectName and website (an
/// absent field gives an empty cell). pageText is the answer already turned
/// into GBK; \uXXXX escapes are decoded, and a character GBK cannot hold
/// becomes "?". An answer that is not such JSON gives no rows. Any thread.
SourceRows ProjectListRows(const Text& pageText);

}  // namespace lumora
