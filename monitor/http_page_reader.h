#pragma once

#include "core/settings.h"
#include "monitor/page_reader.h"
#include "web/curl_transfer.h"

namespace lumora {

/// The monitors' page read over the network, with the given transfer bounds.
/// A read of an address under a site with a cookie sends it as "Cookie".
PageReader HttpPageReader(TransferLimits limits = {}, SiteCookies cookies = {});

}  // namespace lumora
