#pragma once

namespace lumora {

/// Lowers the calling thread's scheduling priority (a nice value of 10 on
/// Linux), so that background work never takes the processor from the
/// window's thread when both want it. Best effort: does nothing where the
/// system refuses.
void LowerCurrentThreadPriority();

}  // namespace lumora
