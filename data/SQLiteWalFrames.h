#pragma once

// Makes the process's default SQLite file layer one that writes the new WAL frames of a
// commit (each a 24-byte header, then its page) with one system call instead of two a frame.
// All of a commit's frames reach the file before the write of its last frame returns, and a
// failure to write any of them is that write's failure, so what a commit reports is what the
// file holds. Everything else passes through unchanged. Any thread; the first call installs
// it, later calls do nothing. Installed only with the SQLite library of the version the build
// was made with (and its tests ran on); with another the first call says so once in the log
// and SQLite's own layer stays (SQLITE_MISMATCH). Returns an SQLite result code.
int installSQLiteWalFrames();
