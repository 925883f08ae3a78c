// Owners of OpenSSL's objects (host only): each frees its object on every path.
#pragma once

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>

#include <memory>

// Turns a C free function into a stateless deleter, so that a unique_ptr calls it when its object
// goes out of scope or is replaced. Free is a template argument, so the pairing of type and
// function is fixed at compile time and no function pointer is stored. An empty owner frees
// nothing. TBio uses BIO_free_all, which releases a whole chain of BIOs.
template <typename T, void (*Free)(T*)> struct TOpenssl_Free {
    void operator()(T* Object) const { Free(Object); }
};
using TMd_Context = std::unique_ptr<EVP_MD_CTX, TOpenssl_Free<EVP_MD_CTX, EVP_MD_CTX_free>>;
using TPkey = std::unique_ptr<EVP_PKEY, TOpenssl_Free<EVP_PKEY, EVP_PKEY_free>>;
using TPkey_Context = std::unique_ptr<EVP_PKEY_CTX, TOpenssl_Free<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using TEcdsa_Sig = std::unique_ptr<ECDSA_SIG, TOpenssl_Free<ECDSA_SIG, ECDSA_SIG_free>>;
using TParam_Builder = std::unique_ptr<OSSL_PARAM_BLD, TOpenssl_Free<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using TParams = std::unique_ptr<OSSL_PARAM, TOpenssl_Free<OSSL_PARAM, OSSL_PARAM_free>>;
using TBio = std::unique_ptr<BIO, TOpenssl_Free<BIO, BIO_free_all>>;
using TX509_Sig = std::unique_ptr<X509_SIG, TOpenssl_Free<X509_SIG, X509_SIG_free>>;
using TPkcs8 =
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, TOpenssl_Free<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;
using TAlgorithm = std::unique_ptr<X509_ALGOR, TOpenssl_Free<X509_ALGOR, X509_ALGOR_free>>;
