#pragma once
// libsodium, which the update client uses for Ed25519, SHA-512 and Base64, must be initialised
// once before its first use (it picks its implementations and seeds itself then).
namespace vesk_update {

// Initialises libsodium on the first call, from any thread; fatal when the library cannot start.
void ensure_sodium();

}  // namespace vesk_update
