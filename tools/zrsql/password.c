/*
 * password.c - the password prompt of -W.  The password is read into
 * zrsql's memory only, never into the arguments, the history or any output,
 * and wiped once the connection is made.
 */
#define _POSIX_C_SOURCE 200809L

#include "password.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lineedit.h"

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

/* A ';' or '=' anywhere selects the connection string form. The password check and password_add
   both ask here, so they agree on the form. */
static int is_connection_string(const char* hoststring) {
  return strpbrk(hoststring, ";=") != NULL;
}

/* 1 when [key, end) reads name, blanks left out and case ignored. */
static int key_is(const char* key, const char* end, const char* name) {
  /* Blanks are skipped inside the key too, so "p w d" matches "PWD". Only the key is folded to
     upper case, so name must be given in upper case. */
  for (; key < end; key++) {
    char c = *key;
    if (c == ' ' || c == '\t') continue;
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (*name == '\0' || c != *name) return 0;
    name++;
  }
  /* A key that stops short, such as "PW", leaves "D" unread in name and does not match. */
  return *name == '\0';
}

int hoststring_has_password(const char* hoststring) {
  const char* segment = hoststring;
  if (!is_connection_string(hoststring)) {
    /* With no '@', at is the whole length, so a '/' anywhere counts. */
    size_t at = strcspn(hoststring, "@");
    return memchr(hoststring, '/', at) != NULL;
  }
  for (;;) {
    size_t length = strcspn(segment, ";");
    const char* equals = memchr(segment, '=', length);
    if (equals && (key_is(segment, equals, "PWD") ||
                   key_is(segment, equals, "PASSWORD"))) {
      return 1;
    }
    if (segment[length] == '\0') return 0;
    segment += length + 1;
  }
}

char* password_add(const char* hoststring, const char* password,
                   const char** why) {
  size_t host_length = strlen(hoststring);
  size_t length = strlen(password);
  /* At worst every password byte is a '}' and doubles; the 8 covers ";PWD={" (6), the closing
     brace and the NUL. */
  char* result = (char*)malloc(host_length + 2 * length + 8);
  size_t n = 0;
  size_t i;
  if (result == NULL) {
    *why = "out of memory";
    return NULL;
  }
  if (is_connection_string(hoststring)) {
    /* In braces, "}}" for a '}', so that any character may stand in it. */
    memcpy(result, hoststring, host_length);
    n = host_length;
    memcpy(result + n, ";PWD={", 6);
    n += 6;
    /* The password a}b gives ;PWD={a}}b}. */
    for (i = 0; i < length; i++) {
      if (password[i] == '}') result[n++] = '}';
      result[n++] = password[i];
    }
    result[n++] = '}';
  } else {
    size_t at = strcspn(hoststring, "@");
    /* A ';' or '=' would make the result read as a connection string, and an '@' would end the
       password early. */
    if (strpbrk(password, "@;=") != NULL) {
      free(result);
      *why =
          "user/password@dsn cannot carry a password with '@', ';' or '='; "
          "give the HOSTSTRING as DSN=...;UID=...";
      return NULL;
    }
    /* "u@d" with password "p" becomes "u/p@d"; without an '@' the password goes last and the final
       copy moves no bytes. */
    memcpy(result, hoststring, at);
    n = at;
    result[n++] = '/';
    memcpy(result + n, password, length);
    n += length;
    memcpy(result + n, hoststring + at, host_length - at);
    n += host_length - at;
  }
  result[n] = '\0';
  return result;
}

#ifdef _WIN32
int password_read(char* buffer, size_t size) {
  (void)buffer;
  (void)size;
  fputs("zrsql: -W is not available on Windows\n", stderr);
  return 0;
}
#else
int password_read(char* buffer, size_t size) {
  struct termios old, quiet;
  int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
  int own = fd >= 0;
  int echo_off = 0;
  size_t n = 0;
  int got = 0;
  char c = 0;
  static const char prompt[] = "Password: ";
  ssize_t ignored;
  if (!own) fd = 0;
  if (isatty(fd) && tcgetattr(fd, &old) == 0) {
    quiet = old;
    quiet.c_lflag &= (tcflag_t) ~(ECHO | ECHOE | ECHOK | ECHONL);
    /* The old settings are put back only if this call succeeded. */
    echo_off = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
  }
  ignored = write(own ? fd : 2, prompt, sizeof prompt - 1);
  while ((got = edit_read_byte(fd, &c)) == 1 && c != '\n' && c != '\r') {
    /* One byte stays free for the NUL, so size must be at least 1. */
    if (n + 1 < size) buffer[n++] = c;
  }
  buffer[n] = '\0';
  if (echo_off) tcsetattr(fd, TCSAFLUSH, &old);
  /* The user's own line feed was not echoed. */
  ignored = write(own ? fd : 2, "\n", 1);
  (void)ignored;
  if (own) close(fd);
  c = 0;
  /* Tested only after echo is restored and the descriptor closed, so Ctrl-C takes the same
     cleanup. */
  if (got == EDIT_BYTE_INTERRUPTED) return -1;
  /* An empty line counts as an empty password; end of input fails only when no byte came before
     it. */
  if (got < 0 || (got == 0 && n == 0)) {
    fprintf(stderr, "zrsql: no password read: %s\n",
            got < 0 ? strerror(errno) : "end of input");
    return 0;
  }
  return 1;
}
#endif
