/*
 * Computes SHA-256 digests through CryptoAPI. One provider, made at the first hash, backs every
 * Sha256 object, and each object owns one hash handle. HashFile opens the file and passes the
 * handle to HashOpenFile, which rewinds, hashes 16 KB blocks until end of file, and returns the
 * size and the digest. Any failed step returns false with the platform's error.
 */
#include "engine/filesystem/sha256.h"


#include "engine/filesystem/owned.h"

// The headers name SHA-256 only for NT 5.1 SP3 and later (NTDDI_VERSION),
// and the program is built for NT 5.1: the value is the platform's own.
#ifndef CALG_SHA_256
constexpr ALG_ID kSha256Algorithm = ALG_CLASS_HASH | ALG_TYPE_ANY | 12;   // ALG_SID_SHA_256
#else
constexpr ALG_ID kSha256Algorithm = CALG_SHA_256;
#endif

namespace {

// The provider, for the whole run.
class Provider
{
public:
    Provider()
    {
        // CRYPT_VERIFYCONTEXT: no key container, hashing only; nothing is
        // written to the user's profile.
        if (!CryptAcquireContextW(&m_provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
            m_provider = 0;
    }
    ~Provider()
    {
        if (m_provider != 0)
            CryptReleaseContext(m_provider, 0);
    }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    HCRYPTPROV Get() const { return m_provider; }

private:
    HCRYPTPROV m_provider = 0;
};

HCRYPTPROV RunProvider()
{
    // A function-local static is built at its first call, so the provider is acquired once. A
    // failed acquisition stays 0 for the rest of the run, and every later Sha256 is then not
    // Ready.
    static Provider provider;
    return provider.Get();
}

}  // namespace

Sha256::Sha256()
{
    const HCRYPTPROV provider = RunProvider();
    // A zero provider or a refused CryptCreateHash leaves m_hash at 0, which Ready, Add and Finish
    // all test.
    if (provider == 0 || !CryptCreateHash(provider, kSha256Algorithm, 0, 0, &m_hash))
        m_hash = 0;
}

Sha256::~Sha256()
{
    if (m_hash != 0)
        CryptDestroyHash(m_hash);
}

bool Sha256::Add(const void* bytes, DWORD count)
{
    return m_hash != 0 && CryptHashData(m_hash, static_cast<const BYTE*>(bytes), count, 0) != FALSE;
}

bool Sha256::Finish(BYTE (&digest)[kSha256Bytes])
{
    DWORD length = kSha256Bytes;
    // length goes in as the buffer's size and comes back as the digest's size; any length other
    // than 32 counts as failure.
    return m_hash != 0 && CryptGetHashParam(m_hash, HP_HASHVAL, digest, &length, 0) && length == kSha256Bytes;
}

bool HashOpenFile(HANDLE file, ULONGLONG& size, BYTE (&digest)[kSha256Bytes], DWORD& error)
{
    size = 0;
    Sha256 hash;
    if (!hash.Ready())
    {
        error = GetLastError();
        return false;
    }
    LARGE_INTEGER start = {};
    // Rewinding makes the digest cover the whole file, wherever the handle's position was.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
    {
        error = GetLastError();
        return false;
    }
    BYTE buffer[16 * 1024];
    for (;;)
    {
        DWORD read = 0;
        if (!ReadFile(file, buffer, sizeof(buffer), &read, nullptr))
        {
            error = GetLastError();
            return false;
        }
        if (read == 0)
            break;
        if (!hash.Add(buffer, read))
        {
            error = GetLastError();
            return false;
        }
        // A 40,000-byte file reads 16,384, 16,384 and 7,232 bytes, then 0 at its end, so size
        // comes to 40,000.
        size += read;
    }
    if (!hash.Finish(digest))
    {
        error = GetLastError();
        return false;
    }
    error = ERROR_SUCCESS;
    return true;
}

bool HashFile(const wchar_t* path, ULONGLONG& size, BYTE (&digest)[kSha256Bytes], DWORD& error)
{
    // The owner closes the handle on both of the returns below.
    Owned<FileHandleTraits> file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Held())
    {
        error = GetLastError();
        size = 0;
        return false;
    }
    return HashOpenFile(file.Get(), size, digest, error);
}
