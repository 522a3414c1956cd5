// The answers of the newer authentication plugins to a server's challenge:
// caching_sha2_password (SHA-256 scramble, RSA-encrypted password) and MariaDB's
// client_ed25519 (a signature made with a key derived from the password).
#pragma once

#include <string>
#include <string_view>

// XOR(SHA256(password), SHA256(SHA256(SHA256(password)), nonce)): 32 bytes; empty for an
// empty password.
std::string CachingSha2Scramble(std::string_view nonce, std::string_view password);

// The password with its closing zero, XOR-ed with the nonce (repeated) and encrypted with
// RSA-OAEP under the PEM public key. False, with OpenSSL's reason in error, when the key
// cannot be read or used.
bool RsaEncryptPassword(std::string_view publicKeyPem, std::string_view nonce, std::string_view password,
                        std::string& encrypted, std::string& error);

// The 64-byte Ed25519 signature of the nonce, the secret scalar and prefix taken from
// SHA-512 of the password (not of a 32-byte seed, which is how the server stores the
// account's public key).
std::string Ed25519Answer(std::string_view nonce, std::string_view password);

// The account's public key as the server keeps it (base64 without padding is the
// server's spelling; this gives the 32 raw bytes). For tests and tools.
std::string Ed25519PublicKey(std::string_view password);
