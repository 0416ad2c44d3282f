#include "SQLiteWalFrames.h"

#include "ORQLogging.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// SQLite writes a new WAL frame as two system calls: its 24-byte header, then the page right
// behind it. A logging batch commits about a dozen frames, so it made two dozen writes, and
// as frames are 24 bytes longer than a page, most of them covered file pages only in part:
// where the kernel no longer held such a page (a reused WAL, pages reclaimed) it read it from
// the disk before the write could go on. This layer gathers the frames SQLite appends one
// after the other and writes them at once when the commit frame's page arrives, so that a
// commit is one write touching at most two pages in part.
//
// Only frames that continue the file's last write are gathered: SQLite appends a new frame's
// header where the previous frame (or the WAL's own header) ended and writes its page next,
// with nothing in between. The headers it rewrites at a commit (new checksums after a page
// was written twice in one transaction) follow a read of their frame and never continue the
// last write. Anything else that reaches the file (any other write, a read, a sync, a size)
// first writes what was gathered, and that call answers its failure; so does the write that
// completes a commit frame, or a run that grew to kRunBytes. A commit therefore returns only
// once all its frames are in the file, and fails if any of them could not be written.
//
// Frames still gathered when the connection gives up its WAL write lock belong to a
// transaction that was rolled back (pages spilled, then undone in the WAL index alone): they
// are dropped there. Written later, they would overwrite what another writer committed at the
// same place in the meantime.

namespace {

constexpr int kFrameHeaderBytes = 24;
// Bound on gathered bytes: a logging commit fits, a long import's commit goes out in parts.
// A run is released once it reaches the bound and takes a second frame only with pages of
// 32 KiB or less, so it stays below the 128 KiB that SQLite's unix layer writes in one call.
constexpr int kRunBytes = 64 * 1024;

struct File
{
    sqlite3_file base;
    sqlite3_file *real;
    bool wal;
    // The end of the last write that reached the file, -1 when unknown.
    sqlite3_int64 lastWriteEnd;
    // Gathered frames: written at runAt (-1 when none); a header whose page is still to come
    // starts at frameStart when headerOnly.
    sqlite3_int64 runAt;
    int runLength;
    int frameStart;
    bool headerOnly;
    char *run;
    int runCapacity;
    // The main database's name as SQLite passed it to both its file and its WAL: pairs a
    // WAL with the database file whose locks guard it.
    const char *database;
};

sqlite3_vfs *gReal = nullptr;
sqlite3_vfs gVfs;
sqlite3_io_methods gMethods[3];
std::mutex gWalsLock;
std::vector<File *> gWals;

int realOffset()
{
    return int((sizeof(File) + 15) & ~size_t(15));
}

File *self(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file);
}

sqlite3_file *real(sqlite3_file *file)
{
    return self(file)->real;
}

int realWrite(File *file, const void *data, int amount, sqlite3_int64 offset)
{
    const int rc = file->real->pMethods->xWrite(file->real, data, amount, offset);
    file->lastWriteEnd = rc == SQLITE_OK ? offset + amount : -1;
    return rc;
}

// Writes what was gathered.
int release(File *file)
{
    if (file->runAt < 0)
        return SQLITE_OK;
    const sqlite3_int64 at = file->runAt;
    const int length = file->runLength;
    file->runAt = -1;
    file->runLength = 0;
    file->headerOnly = false;
    return realWrite(file, file->run, length, at);
}

bool append(File *file, const void *data, int amount)
{
    const int size = file->runLength + amount;
    if (size > file->runCapacity) {
        const int capacity = std::max(size, kRunBytes + 8192);
        char *grown = static_cast<char *>(std::realloc(file->run, size_t(capacity)));
        if (!grown)
            return false;
        file->run = grown;
        file->runCapacity = capacity;
    }
    std::memcpy(file->run + file->runLength, data, size_t(amount));
    file->runLength = size;
    return true;
}

// A frame header's second field is the database's size in pages after a commit, 0 on the
// frames before it.
bool isCommitFrame(const unsigned char *header)
{
    return (header[4] | header[5] | header[6] | header[7]) != 0;
}

int xWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    File *file = self(f);
    if (!file->wal)
        return file->real->pMethods->xWrite(file->real, data, amount, offset);
    if (file->runAt >= 0 && offset == file->runAt + file->runLength) {
        if (file->headerOnly && amount != kFrameHeaderBytes && append(file, data, amount)) {
            file->headerOnly = false;
            const auto *header =
                reinterpret_cast<const unsigned char *>(file->run + file->frameStart);
            if (isCommitFrame(header) || file->runLength >= kRunBytes)
                return release(file);
            return SQLITE_OK;
        }
        if (!file->headerOnly && amount == kFrameHeaderBytes) {
            const int at = file->runLength;
            if (append(file, data, amount)) {
                file->frameStart = at;
                file->headerOnly = true;
                return SQLITE_OK;
            }
        }
    }
    const int rc = release(file);
    if (rc != SQLITE_OK)
        return rc;
    if (amount == kFrameHeaderBytes && offset == file->lastWriteEnd) {
        if (append(file, data, amount)) {
            file->runAt = offset;
            file->frameStart = 0;
            file->headerOnly = true;
            return SQLITE_OK;
        }
    }
    return realWrite(file, data, amount, offset);
}

int xClose(sqlite3_file *f)
{
    File *file = self(f);
    if (file->wal) {
        std::lock_guard<std::mutex> lock(gWalsLock);
        gWals.erase(std::remove(gWals.begin(), gWals.end(), file), gWals.end());
    }
    const int released = release(file);
    std::free(file->run);
    file->run = nullptr;
    file->runCapacity = 0;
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

int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}

int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

int xShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}

// The WAL write lock is the first of the shared-memory locks.
constexpr int kWalWriteLock = 0;

int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    const File *file = self(f);
    if ((flags & SQLITE_SHM_UNLOCK) && offset == kWalWriteLock && file->database) {
        std::lock_guard<std::mutex> lock(gWalsLock);
        for (File *wal : gWals) {
            if (wal->database == file->database) {
                wal->runAt = -1;
                wal->runLength = 0;
                wal->headerOnly = false;
            }
        }
    }
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}

void xShmBarrier(sqlite3_file *f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}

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
    file->runAt = -1;
    file->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + realOffset());
    const int rc = gReal->xOpen(gReal, name, file->real, flags, outFlags);
    const sqlite3_io_methods *methods = file->real->pMethods;
    // SQLite calls xClose only when the methods are set.
    file->base.pMethods =
        methods ? &gMethods[std::max(1, std::min(3, methods->iVersion)) - 1] : nullptr;
    file->wal = rc == SQLITE_OK && (flags & SQLITE_OPEN_WAL) != 0;
    if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MAIN_DB))
        file->database = name;
    if (file->wal) {
        file->database = sqlite3_filename_database(name);
        std::lock_guard<std::mutex> lock(gWalsLock);
        gWals.push_back(file);
    }
    return rc;
}

} // namespace

int installSQLiteWalFrames()
{
    static int result = SQLITE_ERROR;
    static std::once_flag once;
    std::call_once(once, [] {
        // The layer rests on the order in which SQLite's WAL writer writes, reads and locks,
        // which the store's tests pin for the library the build was made and tested with. A
        // library changed since (a distribution upgrade) may write in another order.
        if (sqlite3_libversion_number() != SQLITE_VERSION_NUMBER) {
            KIV_LOG(3,
                    "SQLite %s is not %s, the version this program was tested with: its own "
                    "file layer writes the audiogroup journals\n",
                    sqlite3_libversion(), SQLITE_VERSION);
            result = SQLITE_MISMATCH;
            return;
        }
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
