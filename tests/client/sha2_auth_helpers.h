// Independent halves of caching_sha2_password for the authentication tests: the
// scramble computed with OpenSSL's one-shot calls, and a fresh RSA key pair that
// plays the server's side of the public-key exchange.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <cstddef>
#include <memory>
#include <string>

namespace authtest {

// XOR(SHA256(p), SHA256(SHA256(SHA256(p)) + nonce)).
inline std::string IndependentSha2Scramble(const std::string& nonce, const std::string& password) {
  unsigned char s1[32], s2[32], mix[32];
  SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), s1);
  SHA256(s1, 32, s2);
  std::string buffer(reinterpret_cast<char*>(s2), 32);
  buffer += nonce;
  SHA256(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size(), mix);
  std::string out(32, '\0');
  for (int i = 0; i < 32; ++i) out[i] = static_cast<char>(s1[i] ^ mix[i]);
  return out;
}

struct RsaKeyPair {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_RSA_gen(2048), EVP_PKEY_free};
  std::string PublicPem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key.get());
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
  }
  // What the server would read from an OAEP-padded cipher text; "<error>" when it cannot.
  std::string Decrypt(const std::string& cipher) const {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                    EVP_PKEY_CTX_free);
    EVP_PKEY_decrypt_init(ctx.get());
    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING);
    std::size_t n = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(cipher.data());
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &n, in, cipher.size()) != 1) return "<error>";
    std::string out(n, '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n, in, cipher.size()) != 1)
      return "<error>";
    out.resize(n);
    return out;
  }
};

}  // namespace authtest
