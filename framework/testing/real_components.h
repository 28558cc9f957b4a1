#pragma once
// Tests that need a real component (a display server, a sound server, a session bus, node) skip
// without it on a developer's machine, but fail in CI, where the setup script must provide it.

namespace vesk_testing {

// True when CI=true.
bool real_components_required();

}  // namespace vesk_testing
