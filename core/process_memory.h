#pragma once

namespace lumora {

/// Makes every buffer of a megabyte or more (a page body, its text, a
/// parse's block list) a mapping of its own, given back to the system when it
/// is freed and grown without a copy. Without it the allocator's adaptive
/// threshold soon keeps such buffers in per-thread heaps, where a few large
/// pages read by several monitors stay resident long after their cycles.
/// Call once, first thing in main. Does nothing where the C library has no
/// such setting.
void KeepLargeBuffersMapped();

}  // namespace lumora
