#pragma once

// Shared by the conversions and the script-style regex.

struct UConverter;

namespace lumora::detail {

/// The calling thread's code page 936 converter, reset, with "?" as its
/// substitute for characters GBK cannot hold; nullptr if ICU has none.
UConverter* GbkConverter();

}  // namespace lumora::detail
