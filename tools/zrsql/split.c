/*
 * split.c - cuts SQL text into statements, one character at a time, so that
 * files, standard input and interactive lines all go the same way.
 */
#include "split.h"

#include <stdlib.h>
#include <string.h>

/* Runs a state machine over the characters and gathers one statement in s->text. After split_init,
   split_feed takes each character, split_next clears a returned statement, split_finish handles
   the end of the source and split_free releases the buffer. Comments are appended like other text
   and cut out again when they end. A '-' or '/' is marked pending until the next character shows
   whether it opens a comment. start_line stays 0 while only blanks and comments have come, which
   is how end_statement knows that there is nothing to return. */
static int is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

static int is_word(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

static void append(struct splitter* s, int c) {
  /* Room is needed for the character and the NUL after it. After a failure out_of_memory holds
     until split_next, and further characters are dropped. */
  if (s->length + 2 > s->size) {
    size_t size = s->size ? s->size * 2 : 256;
    char* text = s->out_of_memory ? NULL : (char*)realloc(s->text, size);
    if (text == NULL) {
      s->out_of_memory = 1;
      return;
    }
    s->text = text;
    s->size = size;
  }
  s->text[s->length++] = (char)c;
  s->text[s->length] = '\0';
}

/* The statement has begun at the latest at this line. */
static void significant(struct splitter* s, long line) {
  if (s->start_line == 0) s->start_line = line;
}

/* Takes the comment just ended out of the statement: some drivers take a
 * ';' in a comment for a second statement. */
static void drop_comment(struct splitter* s) {
  if (s->out_of_memory) return;
  s->length = s->comment;
  s->text[s->length] = '\0';
}

/* The statement ends: 1 when it has content, with its trailing blanks
 * dropped; 0 (and forgotten) when it held only blanks and comments. */
static int end_statement(struct splitter* s) {
  if (s->start_line == 0) {
    split_next(s);
    return 0;
  }
  /* Only the end needs trimming, since feed stores no blank while the text is empty. */
  while (s->length > 0 && is_blank((unsigned char)s->text[s->length - 1])) {
    s->text[--s->length] = '\0';
  }
  return 1;
}

void split_init(struct splitter* s) {
  memset(s, 0, sizeof *s);
  s->line = 1;
}

void split_free(struct splitter* s) {
  free(s->text);
  split_init(s);
}

/* The buffer is kept for reuse and line runs on, so later statements still get their line in the
   source. */
void split_next(struct splitter* s) {
  s->length = 0;
  if (s->text) s->text[0] = '\0';
  s->state = SPLIT_NORMAL;
  s->pending = 0;
  s->start_line = 0;
  s->nul = 0;
  s->out_of_memory = 0;
}

static int feed(struct splitter* s, int c) {
  if (c == '\0') s->nul = 1;
  if (s->pending) {
    /* The opener is already the last byte of the text. If c makes no comment with it, it was an
       operator: it counts as content at its own line, and c goes on to the switch. */
    int opener = (unsigned char)s->text[s->length - 1];
    s->pending = 0;
    if (opener == '-' && c == '-') {
      s->state = SPLIT_LINE_COMMENT;
      s->comment = s->length - 1;
      append(s, c);
      return 0;
    }
    if (opener == '/' && c == '*') {
      s->state = SPLIT_BLOCK_COMMENT;
      s->comment = s->length - 1;
      append(s, c);
      s->body = s->length;
      return 0;
    }
    significant(s, s->pending_line);
  }

  switch (s->state) {
    case SPLIT_NORMAL:
      if (is_blank(c)) {
        if (s->length > 0) append(s, c);
        return 0;
      }
      if (c == ';') return end_statement(s);
      /* Once memory is out the last byte of the text need not be the character just read, so
         pending must stay 0 or the next call would test a wrong opener. */
      if ((c == '-' || c == '/') && !s->out_of_memory) {
        append(s, c);
        if (!s->out_of_memory) {
          s->pending = 1;
          s->pending_line = s->line;
        }
        return 0;
      }
      significant(s, s->line);
      if (c == '\'') {
        s->state = SPLIT_QUOTE;
      } else if (c == '"') {
        s->state = SPLIT_IDENTIFIER;
      } else if (c == '`') {
        s->state = SPLIT_BACKTICK;
      } else if (c == '$' &&
                 (s->length == 0 ||
                  (!is_word((unsigned char)s->text[s->length - 1]) &&
                   s->text[s->length - 1] != '$'))) {
        /* Only a '$' that follows neither a word character nor another '$' gets here, so a$$b
           opens no quote. */
        s->state = SPLIT_DOLLAR_TAG;
        s->tag[0] = '$';
        s->tag_length = 1;
      }
      append(s, c);
      return 0;

    case SPLIT_QUOTE:
    case SPLIT_IDENTIFIER:
    case SPLIT_BACKTICK: {
      int quote = s->state == SPLIT_QUOTE        ? '\''
                  : s->state == SPLIT_IDENTIFIER ? '"'
                                                 : '`';
      append(s, c);
      /* A doubled quote needs no case of its own: in 'it''s' the second quote closes and the third
         opens again. */
      if (c == quote) s->state = SPLIT_NORMAL;
      return 0;
    }

    case SPLIT_DOLLAR_TAG:
      if (c == '$') {
        s->tag[s->tag_length++] = '$';
        append(s, c);
        s->state = SPLIT_DOLLAR;
        s->body = s->length;
        return 0;
      }
      /* A digit cannot begin a tag. The limit leaves room in tag for the closing '$'. */
      if (is_word(c) && !(c >= '0' && c <= '9' && s->tag_length == 1) &&
          s->tag_length < SPLIT_TAG_MAX) {
        s->tag[s->tag_length++] = (char)c;
        append(s, c);
        return 0;
      }
      /* No dollar quote after all ($1, a$b, a lone $): read c afresh. */
      s->state = SPLIT_NORMAL;
      /* The state is normal and pending is 0 by now, so this call goes only one level deep. */
      return feed(s, c);

    case SPLIT_DOLLAR:
      append(s, c);
      /* The length test keeps the opening tag from serving as part of the closing one: after $$$
         the length is 3, and body 2 plus tag length 2 asks for 4. */
      if (c == '$' && !s->out_of_memory &&
          s->length >= s->body + s->tag_length &&
          memcmp(s->text + s->length - s->tag_length, s->tag, s->tag_length) ==
              0) {
        s->state = SPLIT_NORMAL;
      }
      return 0;

    case SPLIT_LINE_COMMENT:
      if (c == '\n') {
        drop_comment(s);
        /* The line feed stays to part the words around the comment. */
        if (s->length > 0) append(s, c);
        s->state = SPLIT_NORMAL;
      } else {
        append(s, c);
      }
      return 0;

    case SPLIT_BLOCK_COMMENT:
      append(s, c);
      if (c == '/' && !s->out_of_memory && s->length >= s->body + 2 &&
          s->text[s->length - 2] == '*') {
        s->state = SPLIT_NORMAL;
        /* Hints and MariaDB's executable comments are SQL. */
        if (s->text[s->body] != '!' && s->text[s->body] != '+') {
          drop_comment(s);
          if (s->length > 0) append(s, ' ');
        }
      }
      return 0;
  }
  return 0;
}

int split_feed(struct splitter* s, int c) {
  int done = feed(s, c);
  /* Counted after feed, so a line feed belongs to the line it ends, and outside it, because feed
     may call itself for the same character. */
  if (c == '\n') s->line++;
  return done;
}

int split_finish(struct splitter* s) {
  /* The end of the source ends a line comment as a line feed would; a '-' or '/' still pending was
     an operator. */
  if (s->state == SPLIT_LINE_COMMENT) drop_comment(s);
  if (s->pending) {
    s->pending = 0;
    significant(s, s->pending_line);
  }
  return end_statement(s);
}

int split_open(const struct splitter* s) {
  /* A pending character or an open comment has not set start_line yet, so each is tested by
     itself. */
  return s->start_line != 0 || s->pending || s->state != SPLIT_NORMAL;
}
