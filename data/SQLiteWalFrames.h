#pragma once

// Makes the process's default SQLite file layer one that writes each new WAL frame (a
// 24-byte header, then its page) with one system call instead of two. Every write still
// reaches the file before the SQLite call that made it returns, and a failure is that call's
// failure, so what a commit reports is what the file holds. Everything else passes through
// unchanged. Any thread; the first call installs it, later calls do nothing. Returns an
// SQLite result code.
int installSQLiteWalFrames();
