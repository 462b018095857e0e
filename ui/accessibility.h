#pragma once

namespace lumora {

/// Teaches the accessibility layer what the program's own widgets are: the
/// start controls are radio buttons (kept non-exclusive, which Qt would
/// otherwise announce as check boxes), and the keyword window is a window of
/// its own with its caption. Idempotent; the window's thread.
void InstallAccessibility();

}  // namespace lumora
