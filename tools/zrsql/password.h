/*
 * password.h - the password of -W: asked for at the terminal with echo
 * off, and added to the hoststring in the form that the hoststring has.
 */
#ifndef ZRSQL_PASSWORD_H
#define ZRSQL_PASSWORD_H

#include <stddef.h>

/* 1 when the hoststring holds a password: a PWD or PASSWORD key (any case,
 * blanks ignored) in a connection string, or a '/' before the first '@' of
 * user/password@dsn. */
int hoststring_has_password(const char* hoststring);

/* Asks for the password on the terminal (/dev/tty; standard input where
 * there is none), with echo off, into buffer.  1, or 0 when none could be
 * read (reported), or -1 after Ctrl-C. */
int password_read(char* buffer, size_t size);

/* The hoststring with the password added: ";PWD={...}" to a connection
 * string, "/password" before the '@' of user/password@dsn.  A heap text,
 * or NULL with *why set when it cannot be done. */
char* password_add(const char* hoststring, const char* password,
                   const char** why);

#endif /* ZRSQL_PASSWORD_H */
