#include "SQLiteWalFrames.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

// SQLite writes a new WAL frame as two system calls: its 24-byte header, then the page right
// behind it. A logging batch commits about a dozen frames, so half of its writes carry 24
// bytes each. This layer holds such a header back until the page that follows it arrives and
// writes both at once; the page's write then reports the outcome of both.
//
// Only a header that continues the file's last write is held: SQLite appends a new frame's
// header where the previous frame (or the WAL's own header) ended and writes its page next,
// with nothing in between. The headers it rewrites at a commit (new checksums after a page
// was written twice in one transaction) follow a read of their frame and never continue the
// last write, so they go straight to the file. Should anything else still come between a held
// header and its page, the header is written first and that call answers its failure.

namespace {

constexpr int kFrameHeaderBytes = 24;

struct File
{
    sqlite3_file base;
    sqlite3_file *real;
    bool wal;
    // The end of the last write, -1 when unknown.
    sqlite3_int64 lastWriteEnd;
    // A held frame header, heldAt -1 when none.
    sqlite3_int64 heldAt;
    unsigned char header[kFrameHeaderBytes];
    // Header and page joined for one write.
    char *joined;
    int joinedCapacity;
};

sqlite3_vfs *gReal = nullptr;
sqlite3_vfs gVfs;
sqlite3_io_methods gMethods[3];

int realOffset() { return int((sizeof(File) + 15) & ~size_t(15)); }

File *self(sqlite3_file *file) { return reinterpret_cast<File *>(file); }

sqlite3_file *real(sqlite3_file *file) { return self(file)->real; }

int realWrite(File *file, const void *data, int amount, sqlite3_int64 offset)
{
    const int rc = file->real->pMethods->xWrite(file->real, data, amount, offset);
    file->lastWriteEnd = rc == SQLITE_OK ? offset + amount : -1;
    return rc;
}

// Writes a held header on its own.
int release(File *file)
{
    if (file->heldAt < 0)
        return SQLITE_OK;
    const sqlite3_int64 at = file->heldAt;
    file->heldAt = -1;
    return realWrite(file, file->header, kFrameHeaderBytes, at);
}

int xWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    File *file = self(f);
    if (!file->wal)
        return file->real->pMethods->xWrite(file->real, data, amount, offset);
    if (file->heldAt >= 0 && offset == file->heldAt + kFrameHeaderBytes) {
        const int size = kFrameHeaderBytes + amount;
        if (size > file->joinedCapacity) {
            if (char *grown = static_cast<char *>(std::realloc(file->joined, size_t(size)))) {
                file->joined = grown;
                file->joinedCapacity = size;
            }
        }
        if (size <= file->joinedCapacity) {
            std::memcpy(file->joined, file->header, kFrameHeaderBytes);
            std::memcpy(file->joined + kFrameHeaderBytes, data, size_t(amount));
            const sqlite3_int64 at = file->heldAt;
            file->heldAt = -1;
            return realWrite(file, file->joined, size, at);
        }
    }
    const int rc = release(file);
    if (rc != SQLITE_OK)
        return rc;
    if (amount == kFrameHeaderBytes && offset == file->lastWriteEnd) {
        std::memcpy(file->header, data, kFrameHeaderBytes);
        file->heldAt = offset;
        return SQLITE_OK;
    }
    return realWrite(file, data, amount, offset);
}

int xClose(sqlite3_file *f)
{
    File *file = self(f);
    const int released = release(file);
    std::free(file->joined);
    file->joined = nullptr;
    file->joinedCapacity = 0;
    const int rc = file->real->pMethods->xClose(file->real);
    return released != SQLITE_OK ? released : rc;
}

int xRead(sqlite3_file *f, void *data, int amount, sqlite3_int64 offset)
{
    const int rc = release(self(f));
    return rc != SQLITE_OK ? rc : real(f)->pMethods->xRead(real(f), data, amount, offset);
}

int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    File *file = self(f);
    int rc = release(file);
    if (rc == SQLITE_OK)
        rc = file->real->pMethods->xTruncate(file->real, size);
    file->lastWriteEnd = -1;
    return rc;
}

int xSync(sqlite3_file *f, int flags)
{
    const int rc = release(self(f));
    return rc != SQLITE_OK ? rc : real(f)->pMethods->xSync(real(f), flags);
}

int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    const int rc = release(self(f));
    return rc != SQLITE_OK ? rc : real(f)->pMethods->xFileSize(real(f), size);
}

int xLock(sqlite3_file *f, int lock)
{
    const int rc = release(self(f));
    return rc != SQLITE_OK ? rc : real(f)->pMethods->xLock(real(f), lock);
}

int xUnlock(sqlite3_file *f, int lock)
{
    const int rc = release(self(f));
    return rc != SQLITE_OK ? rc : real(f)->pMethods->xUnlock(real(f), lock);
}

int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}

int xFileControl(sqlite3_file *f, int op, void *arg)
{
    File *file = self(f);
    const int rc = release(file);
    if (rc != SQLITE_OK)
        return rc;
    // The file may be written by other means now (a persisted or reset WAL, say).
    file->lastWriteEnd = -1;
    return file->real->pMethods->xFileControl(file->real, op, arg);
}

int xSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }

int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

int xShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}

int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}

void xShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }

int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

int xFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    const int rc = release(self(f));
    return rc != SQLITE_OK ? rc : real(f)->pMethods->xFetch(real(f), offset, amount, out);
}

int xUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
{
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = self(f);
    std::memset(file, 0, sizeof(File));
    file->lastWriteEnd = -1;
    file->heldAt = -1;
    file->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + realOffset());
    const int rc = gReal->xOpen(gReal, name, file->real, flags, outFlags);
    const sqlite3_io_methods *methods = file->real->pMethods;
    // SQLite calls xClose only when the methods are set.
    file->base.pMethods =
        methods ? &gMethods[std::max(1, std::min(3, methods->iVersion)) - 1] : nullptr;
    file->wal = rc == SQLITE_OK && (flags & SQLITE_OPEN_WAL) != 0;
    return rc;
}

} // namespace

int installSQLiteWalFrames()
{
    static int result = SQLITE_ERROR;
    static std::once_flag once;
    std::call_once(once, [] {
        gReal = sqlite3_vfs_find(nullptr);
        if (!gReal)
            return;
        sqlite3_io_methods methods{};
        methods.xClose = xClose;
        methods.xRead = xRead;
        methods.xWrite = xWrite;
        methods.xTruncate = xTruncate;
        methods.xSync = xSync;
        methods.xFileSize = xFileSize;
        methods.xLock = xLock;
        methods.xUnlock = xUnlock;
        methods.xCheckReservedLock = xCheckReservedLock;
        methods.xFileControl = xFileControl;
        methods.xSectorSize = xSectorSize;
        methods.xDeviceCharacteristics = xDeviceCharacteristics;
        methods.xShmMap = xShmMap;
        methods.xShmLock = xShmLock;
        methods.xShmBarrier = xShmBarrier;
        methods.xShmUnmap = xShmUnmap;
        methods.xFetch = xFetch;
        methods.xUnfetch = xUnfetch;
        // A file gets the table of its own version: SQLite calls only what that version has.
        for (int version = 1; version <= 3; ++version) {
            gMethods[version - 1] = methods;
            gMethods[version - 1].iVersion = version;
        }
        gVfs = *gReal;
        gVfs.pNext = nullptr;
        gVfs.zName = "kiv-wal-frames";
        gVfs.szOsFile = realOffset() + gReal->szOsFile;
        gVfs.xOpen = xOpen;
        result = sqlite3_vfs_register(&gVfs, 1);
    });
    return result;
}
