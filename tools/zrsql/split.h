/*
 * split.h - cuts SQL text into statements.
 *
 * A statement ends with ';' and may span lines.  A ';' inside 'quotes',
 * "identifiers", `identifiers`, $tag$dollar quotes$tag$, -- comments or
 * slash-star comments does not end it.  A backslash escapes nothing.  Text
 * that holds nothing but blanks and comments is no statement.  Comments are
 * left out of the statement (a block comment becomes a blank), except the
 * hints and executable comments that open with slash-star-plus or
 * slash-star-bang.
 */
#ifndef ZRSQL_SPLIT_H
#define ZRSQL_SPLIT_H

#include <stddef.h>

/* Where the splitter stands; interactive prompts show it. */
enum split_state {
  SPLIT_NORMAL,
  SPLIT_QUOTE,        /* inside '...' */
  SPLIT_IDENTIFIER,   /* inside "..." */
  SPLIT_BACKTICK,     /* inside `...` */
  SPLIT_DOLLAR_TAG,   /* after a '$' that may open a dollar quote */
  SPLIT_DOLLAR,       /* inside $tag$...$tag$ */
  SPLIT_LINE_COMMENT, /* after -- up to the end of the line */
  SPLIT_BLOCK_COMMENT /* inside slash-star ... star-slash */
};

#define SPLIT_TAG_MAX 64

struct splitter {
  char* text;        /* the statement so far, NUL-terminated */
  size_t length;     /* bytes in text */
  size_t size;       /* bytes allocated for text */
  int state;         /* enum split_state */
  int pending;       /* a '-' or '/' that may open a comment */
  long pending_line; /* the line of that character */
  long line;         /* the current line of the source, from 1 */
  long start_line;   /* the line where the statement starts; 0: none yet */
  int nul;           /* the statement holds a NUL byte */
  int out_of_memory; /* the statement could not be kept whole */
  char tag[SPLIT_TAG_MAX + 2]; /* the dollar quote's "$tag$" */
  size_t tag_length;
  size_t body;    /* where a dollar quote's or comment's body starts */
  size_t comment; /* where the comment being read starts in text */
};

/* A splitter at line 1 of a new source. */
void split_init(struct splitter* s);
void split_free(struct splitter* s);

/* Adds one character.  Returns 1 when it was the ';' that ends a statement
 * of some content: the statement is in s->text (without the ';' and without
 * the blanks around it) and starts at line s->start_line; call split_next
 * before the next character. */
int split_feed(struct splitter* s, int c);

/* At the end of the source: 1 when a statement without its ';' is left, as
 * with split_feed. */
int split_finish(struct splitter* s);

/* Forgets the statement just returned, for the next one. */
void split_next(struct splitter* s);

/* 1 when the text so far holds a statement begun but not ended. */
int split_open(const struct splitter* s);

#endif /* ZRSQL_SPLIT_H */
