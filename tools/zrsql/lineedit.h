/*
 * lineedit.h - the lines of the interactive mode: with line editing and a
 * history of the session where zrsql was built with libedit, plain lines
 * where it was not.
 */
#ifndef ZRSQL_LINEEDIT_H
#define ZRSQL_LINEEDIT_H

/* Shows the prompt and reads one line, without its line feed; NULL at the
 * end of input.  The caller frees the line. */
char* edit_read(const char* prompt);

/* Adds a line to the history of the session. */
void edit_remember(const char* line);

#endif /* ZRSQL_LINEEDIT_H */
