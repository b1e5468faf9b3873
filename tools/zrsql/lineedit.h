/*
 * lineedit.h - the lines of the interactive mode: with line editing and a
 * history kept in a file where zrsql was built with libedit, plain lines
 * where it was not.  Ctrl-C ends the line being read.
 */
#ifndef ZRSQL_LINEEDIT_H
#define ZRSQL_LINEEDIT_H

enum edit_result { EDIT_LINE, EDIT_END, EDIT_INTERRUPTED };

/* Starts the session's line editing, with the history of the file
 * history_path (NULL: a history of the session only). */
void edit_start(const char* history_path);

/* Shows the prompt and reads one line, without its line feed, into *line
 * (the caller frees it): EDIT_LINE, or EDIT_END at the end of input, or
 * EDIT_INTERRUPTED after Ctrl-C, the line thrown away. */
int edit_read(const char* prompt, char** line);

/* Adds a line to the history, and to its file. */
void edit_remember(const char* line);

void edit_end(void);

/* One byte of the descriptor fd, waiting also for Ctrl-C: 1, 0 at the end
 * of input, -1 on a failure, EDIT_INTERRUPTED (as a negative, -2) after
 * Ctrl-C.  POSIX systems only. */
#define EDIT_BYTE_INTERRUPTED (-2)
int edit_read_byte(int fd, char* byte);

#endif /* ZRSQL_LINEEDIT_H */
