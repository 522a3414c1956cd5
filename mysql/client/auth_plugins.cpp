/*
 * Computes a client's answers to a server's authentication challenge, using OpenSSL for SHA-256
 * and RSA and libsodium for SHA-512 and Ed25519 arithmetic. The caching_sha2 scramble hashes the
 * password in stages and XORs it with a digest keyed by the nonce. The RSA path masks the password
 * with the nonce before encrypting it under a PEM key. Both Ed25519 functions use DeriveEd25519,
 * which fills a struct that wipes its secret halves when destroyed. Failures come back as an empty
 * string, or as false with a reason text.
 */
#include "mysql/client/auth_plugins.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sodium.h>

#include <array>
#include <memory>

namespace {

using TSha256 = std::array<unsigned char, 32>;

// Hashes a followed by b as one message, so Sha256(x, y) is SHA-256 of their concatenation; with b
// left empty the digest is that of a alone.
TSha256 Sha256(std::string_view a, std::string_view b = {}) {
  TSha256 digest{};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
  EVP_DigestUpdate(context.get(), a.data(), a.size());
  EVP_DigestUpdate(context.get(), b.data(), b.size());
  EVP_DigestFinal_ex(context.get(), digest.data(), nullptr);
  return digest;
}

std::string_view View(const unsigned char* bytes, std::size_t n) {
  return {reinterpret_cast<const char*>(bytes), n};
}

// Takes the oldest queued OpenSSL error and then empties the queue so later calls see no stale
// entries; an empty queue gives a fixed fallback text.
std::string OpenSslReason() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown reason";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// The key halves MariaDB's client_ed25519 derives from a password of any length.
struct TEd25519Secret {
  unsigned char scalar[32];
  unsigned char prefix[32];
  unsigned char publicKey[32];
  // Only the scalar and prefix are wiped, because the public key is the part Ed25519PublicKey
  // hands out.
  ~TEd25519Secret() {
    sodium_memzero(scalar, sizeof scalar);
    sodium_memzero(prefix, sizeof prefix);
  }
};

bool DeriveEd25519(std::string_view password, TEd25519Secret& secret) {
  if (sodium_init() < 0) return false;
  unsigned char hash[64];
  crypto_hash_sha512(hash, reinterpret_cast<const unsigned char*>(password.data()), password.size());
  std::copy(hash, hash + 32, secret.scalar);
  std::copy(hash + 32, hash + 64, secret.prefix);
  sodium_memzero(hash, sizeof hash);
  // Clamping clears the three low bits of byte 0, clears the two top bits of byte 31 and then sets
  // bit 6, so the noclamp base multiplication gets a scalar that is already clamped.
  secret.scalar[0] &= 248;
  secret.scalar[31] &= 63;
  secret.scalar[31] |= 64;
  return crypto_scalarmult_ed25519_base_noclamp(secret.publicKey, secret.scalar) == 0;
}

}  // namespace

std::string CachingSha2Scramble(std::string_view nonce, std::string_view password) {
  if (password.empty()) return {};
  // stage2 hashes stage1 and mix hashes stage2 followed by the nonce, so the XOR always yields
  // exactly 32 bytes whatever the nonce length.
  const TSha256 stage1 = Sha256(password);
  const TSha256 stage2 = Sha256(View(stage1.data(), stage1.size()));
  const TSha256 mix = Sha256(View(stage2.data(), stage2.size()), nonce);
  std::string answer(32, '\0');
  for (std::size_t i = 0; i < 32; ++i) answer[i] = static_cast<char>(stage1[i] ^ mix[i]);
  return answer;
}

bool RsaEncryptPassword(std::string_view publicKeyPem, std::string_view nonce, std::string_view password,
                        std::string& encrypted, std::string& error) {
  encrypted.clear();
  ERR_clear_error();
  // Refused here because the XOR loop's i % nonce.size() would divide by zero.
  if (nonce.empty()) {
    error = "empty scramble";
    return false;
  }
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())),
                                                BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  if (!key) {
    error = OpenSslReason();
    return false;
  }
  std::string plain(password);
  plain.push_back('\0');
  // The nonce repeats over the plaintext: with a 20-byte nonce, the byte at index 20 is XORed with
  // nonce[0].
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(plain[i] ^ nonce[i % nonce.size()]);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                      EVP_PKEY_CTX_free);
  std::size_t size = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
  // The first EVP_PKEY_encrypt call passes no output buffer and only reports the size needed. The
  // second call writes the ciphertext, and the string is then cut to the length actually written.
  bool ok = context && EVP_PKEY_encrypt_init(context.get()) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) == 1 &&
            EVP_PKEY_encrypt(context.get(), nullptr, &size, in, plain.size()) == 1;
  if (ok) {
    encrypted.assign(size, '\0');
    ok = EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(encrypted.data()), &size, in,
                          plain.size()) == 1;
    encrypted.resize(size);
  }
  OPENSSL_cleanse(plain.data(), plain.size());
  if (!ok) {
    encrypted.clear();
    error = OpenSslReason();
  }
  return ok;
}

std::string Ed25519Answer(std::string_view nonce, std::string_view password) {
  TEd25519Secret secret;
  if (!DeriveEd25519(password, secret)) return {};
  // r = H(prefix || M) mod L;  R = rB;  k = H(R || A || M) mod L;  S = r + k·a mod L.
  unsigned char wide[64], r[32], k[32], ka[32];
  crypto_hash_sha512_state state;
  crypto_hash_sha512_init(&state);
  crypto_hash_sha512_update(&state, secret.prefix, 32);
  crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(nonce.data()), nonce.size());
  crypto_hash_sha512_final(&state, wide);
  crypto_core_ed25519_scalar_reduce(r, wide);
  std::string signature(64, '\0');
  auto* out = reinterpret_cast<unsigned char*>(signature.data());
  // R = rB is written straight into the first 32 bytes of the signature and hashed from there, so
  // the output buffer also serves as R's storage.
  if (crypto_scalarmult_ed25519_base_noclamp(out, r) != 0) return {};
  crypto_hash_sha512_init(&state);
  crypto_hash_sha512_update(&state, out, 32);
  crypto_hash_sha512_update(&state, secret.publicKey, 32);
  crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(nonce.data()), nonce.size());
  crypto_hash_sha512_final(&state, wide);
  crypto_core_ed25519_scalar_reduce(k, wide);
  crypto_core_ed25519_scalar_mul(ka, k, secret.scalar);
  // S goes into bytes 32..63, which completes the R-then-S layout.
  crypto_core_ed25519_scalar_add(out + 32, ka, r);
  sodium_memzero(r, sizeof r);
  sodium_memzero(ka, sizeof ka);
  return signature;
}

std::string Ed25519PublicKey(std::string_view password) {
  TEd25519Secret secret;
  if (!DeriveEd25519(password, secret)) return {};
  return std::string(View(secret.publicKey, 32));
}
