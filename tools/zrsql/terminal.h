/*
 * terminal.h - is_terminal(stream): whether a stream is a terminal, on
 * POSIX systems and on Windows.
 */
#ifndef ZRSQL_TERMINAL_H
#define ZRSQL_TERMINAL_H

#include <stdio.h>

#ifdef _WIN32
#include <io.h>
#define is_terminal(stream) _isatty(_fileno(stream))
#else
#include <unistd.h>
#define is_terminal(stream) isatty(fileno(stream))
#endif

#endif /* ZRSQL_TERMINAL_H */
