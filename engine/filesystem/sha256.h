// SHA-256 through the platform's own provider (CryptoAPI's RSA/AES provider,
// present from NT 5.1 SP3 on): the hash the release command records for
// every file of a package, computed here on what setup reads.
#pragma once

#include <windows.h>
#include <wincrypt.h>

constexpr DWORD kSha256Bytes = 32;

// One hash object, made from the run's one provider (acquired at the first
// hash, released at the process's end: acquiring it costs far more than a
// hash, and a run hashes every file of its package twice). The hash object
// is destroyed when it goes out of scope. Not copyable: one owner for each
// handle.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // False when the platform has no SHA-256 provider (GetLastError tells).
    bool Ready() const { return m_hash != 0; }
    bool Add(const void* bytes, DWORD count);
    // The digest of what was added; the object cannot take more after it.
    bool Finish(BYTE (&digest)[kSha256Bytes]);

private:
    HCRYPTHASH m_hash = 0;
};

// Reads the file at path from the handle it opens here (reading shared,
// writing and deleting denied while it reads) and hashes its bytes: size
// and digest of what was read. False with error set when the file cannot be
// opened or read, or the platform cannot hash.
bool HashFile(const wchar_t* path, ULONGLONG& size, BYTE (&digest)[kSha256Bytes], DWORD& error);

// The same for a file already open for reading, from its start.
bool HashOpenFile(HANDLE file, ULONGLONG& size, BYTE (&digest)[kSha256Bytes], DWORD& error);
