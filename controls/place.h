#pragma once

namespace lumora {

/// Where a control lies on its page: left, top, width, height in pixels from
/// the page's corner.
struct Place {
    int left, top, width, height;
};

}  // namespace lumora
