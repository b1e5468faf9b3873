/*
 * format.c - the output formats.  Delimited rows go out as the library gives
 * them; the other formats split the row text at the unit separator, and the
 * aligned table keeps its rows until the widths of the columns are known.
 */
#define _XOPEN_SOURCE 700 /* wcwidth */

#include "format.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "output.h"

/* Prints one result set at a time to standard output. print_begin takes the header and fixes the
   number of columns, print_row takes each data row and print_end finishes, in that order, with a
   struct printer carrying the state between them. Delimited, CSV and TSV rows are written at once.
   Aligned rows are copied into one growing buffer, which print_end hands to print_table to be
   measured in a first pass and drawn in a second. print_count needs no printer, as it serves
   statements without a result set. */
int format_by_name(const char* name, int* format) {
  /* The index of a name is its enum format value, so this list must keep the order of the enum:
     "csv" is found at 2, which is FORMAT_CSV. */
  static const char* const names[] = {"delimited", "aligned", "csv", "tsv"};
  int i;
  for (i = 0; i < 4; i++) {
    if (strcmp(name, names[i]) == 0) {
      *format = i;
      return 1;
    }
  }
  return 0;
}

/* The number of values in a row; with starts, where each begins and how
 * long it is. */
static int split_values(const char* row, int length, const char** starts,
                        int* lengths) {
  int count = 0;
  int begin = 0;
  int i;
  /* The loop runs one step past the last byte so that the end of the row closes the last value. A
     row thus has one value more than it has delimiters: a, 0x1F, 0x1F, b gives three values of
     lengths 1, 0 and 1, and an empty row gives one empty value. */
  for (i = 0; i <= length; i++) {
    if (i == length || row[i] == SPLIT_DELIMITER[0]) {
      if (starts) {
        starts[count] = row + begin;
        lengths[count] = i - begin;
      }
      count++;
      begin = i + 1;
    }
  }
  return count;
}

/* Columns on the screen, by the locale's wcwidth: two for a wide (CJK)
 * character or emoji, none for a combining mark.  What the locale cannot
 * read (all but ASCII in the C locale) takes a column for each UTF-8 code
 * point, and so does a control character. */
static int display_width(const char* text, int length) {
  int width = 0;
  int i = 0;
  mbstate_t state;
  memset(&state, 0, sizeof state);
  while (i < length) {
    wchar_t c;
    size_t n = mbrtowc(&c, text + i, (size_t)(length - i), &state);
    if (n == 0 || n == (size_t)-1 || n == (size_t)-2) {
      i++;
      while (i < length && ((unsigned char)text[i] & 0xC0) == 0x80) i++;
      width++;
      memset(&state, 0, sizeof state);
      continue;
    }
#ifdef _WIN32
    width++; /* no wcwidth */
#else
    {
      int w = wcwidth(c);
      width += w < 0 ? 1 : w;
    }
#endif
    i += (int)n;
  }
  return width;
}

static void spaces(int n) {
  while (n-- > 0) out_char(' ');
}

static void put_csv(const char* value, int length, int alone) {
  int i;
  /* A lone empty value is quoted, or its record would be an empty line. */
  int quote = length == 0 && alone;
  for (i = 0; i < length && !quote; i++) {
    char c = value[i];
    quote = c == ',' || c == '"' || c == '\r' || c == '\n';
  }
  if (!quote) {
    out_bytes(value, (size_t)length);
    return;
  }
  out_char('"');
  for (i = 0; i < length; i++) {
    if (value[i] == '"') out_char('"');
    out_char(value[i]);
  }
  out_char('"');
}

static void put_tsv(const char* value, int length) {
  int i;
  for (i = 0; i < length; i++) {
    switch (value[i]) {
      case '\\':
        out_text("\\\\");
        break;
      case '\t':
        out_text("\\t");
        break;
      case '\n':
        out_text("\\n");
        break;
      case '\r':
        out_text("\\r");
        break;
      default:
        out_char(value[i]);
    }
  }
}

/* One CSV or TSV record. */
static void put_record(int format, const char* row, int length) {
  int begin = 0;
  int alone = split_values(row, length, NULL, NULL) == 1;
  int i;
  for (i = 0; i <= length; i++) {
    if (i < length && row[i] != SPLIT_DELIMITER[0]) continue;
    if (begin > 0) out_char(format == FORMAT_CSV ? ',' : '\t');
    if (format == FORMAT_CSV) {
      put_csv(row + begin, i - begin, alone);
    } else {
      put_tsv(row + begin, i - begin);
    }
    begin = i + 1;
  }
  out_text(format == FORMAT_CSV ? "\r\n" : "\n");
}

/* Keeps a row for the aligned table. */
static int keep(struct printer* p, const char* row, int length) {
  /* A kept record is an int length followed by that many bytes, without a terminator; print_table
     walks the buffer by these lengths. The size starts at 16384 and doubles until the record fits:
     with a 4-byte int, 16000 bytes kept and a row of 1000 need 17004, so it grows to 32768. */
  size_t need = sizeof(int) + (size_t)length;
  if (p->kept_length + need > p->kept_size) {
    size_t size = p->kept_size ? p->kept_size : 16384;
    char* kept;
    while (size < p->kept_length + need) size *= 2;
    kept = (char*)realloc(p->kept, size);
    /* When realloc fails the old block is still valid and stays in p->kept, so print_end can print
       the rows kept so far and free them. */
    if (kept == NULL) {
      p->out_of_memory = 1;
      return 0;
    }
    p->kept = kept;
    p->kept_size = size;
  }
  /* The length is copied bytewise because rows of odd sizes leave later records at addresses not
     aligned for an int. */
  memcpy(p->kept + p->kept_length, &length, sizeof(int));
  memcpy(p->kept + p->kept_length + sizeof(int), row, (size_t)length);
  p->kept_length += need;
  return 1;
}

void print_begin(struct printer* p, int format, int header, const char* row,
                 int length) {
  memset(p, 0, sizeof *p);
  p->format = format;
  p->header = header;
  if (format == FORMAT_DELIMITED) {
    if (header) {
      out_bytes(row, (size_t)length);
      out_char('\n');
    }
    return;
  }
  p->columns = split_values(row, length, NULL, NULL);
  if (format == FORMAT_ALIGNED) {
    keep(p, row, length);
  } else if (header) {
    put_record(format, row, length);
  }
}

int print_row(struct printer* p, const char* row, int length, int* values) {
  if (p->format == FORMAT_DELIMITED) {
    out_bytes(row, (size_t)length);
    out_char('\n');
    p->rows++;
    return 1;
  }
  *values = split_values(row, length, NULL, NULL);
  if (*values != p->columns) return 0;
  if (p->format == FORMAT_ALIGNED) {
    if (!keep(p, row, length)) return 0;
  } else {
    put_record(p->format, row, length);
  }
  p->rows++;
  return 1;
}

/* Line `line` (from 0) of a value: 1 and its place when the value has it;
 * *more tells whether another line follows. */
static int value_line(const char* value, int length, int line,
                      const char** start, int* line_length, int* more) {
  int begin = 0;
  int i;
  for (i = 0; i <= length; i++) {
    if (i < length && value[i] != '\n') continue;
    if (line-- == 0) {
      *start = value + begin;
      *line_length = i - begin;
      *more = i < length;
      return 1;
    }
    begin = i + 1;
  }
  return 0;
}

/* One row of the aligned table: a value of several lines takes several
 * lines, each but its last marked with a '+' on the right. */
static void put_aligned(const char* row, int length, const int* widths,
                        int columns, int centred, const char** starts,
                        int* lengths) {
  int lines = 1;
  int line;
  int c;
  split_values(row, length, starts, lengths);
  for (c = 0; c < columns; c++) {
    int n = 1;
    int i;
    for (i = 0; i < lengths[c]; i++) n += starts[c][i] == '\n';
    if (n > lines) lines = n;
  }
  for (line = 0; line < lines; line++) {
    for (c = 0; c < columns; c++) {
      const char* text = "";
      int text_length = 0;
      int more = 0;
      int width;
      int left;
      value_line(starts[c], lengths[c], line, &text, &text_length, &more);
      width = display_width(text, text_length);
      left = centred ? (widths[c] - width) / 2 : 0;
      if (c > 0) out_char('|');
      out_char(' ');
      spaces(left);
      out_bytes(text, (size_t)text_length);
      if (c < columns - 1 || more) spaces(widths[c] - width - left);
      if (more) {
        out_char('+');
      } else if (c < columns - 1) {
        out_char(' ');
      }
    }
    out_char('\n');
  }
}

static void print_table(struct printer* p) {
  int* widths = (int*)calloc((size_t)p->columns, sizeof(int));
  const char** starts = (const char**)malloc(sizeof(char*) * p->columns);
  int* lengths = (int*)malloc(sizeof(int) * (size_t)p->columns);
  size_t at;
  int c;
  int first = 1;
  if (widths == NULL || starts == NULL || lengths == NULL) {
    p->out_of_memory = 1;
  } else {
    for (at = 0; at < p->kept_length; first = 0) {
      int length;
      memcpy(&length, p->kept + at, sizeof(int));
      at += sizeof(int);
      if (!first || p->header) {
        split_values(p->kept + at, length, starts, lengths);
        for (c = 0; c < p->columns; c++) {
          int line = 0;
          const char* text;
          int text_length;
          int more = 1;
          while (more && value_line(starts[c], lengths[c], line++, &text,
                                    &text_length, &more)) {
            int width = display_width(text, text_length);
            if (width > widths[c]) widths[c] = width;
          }
        }
      }
      at += (size_t)length;
    }
    first = 1;
    for (at = 0; at < p->kept_length; first = 0) {
      int length;
      memcpy(&length, p->kept + at, sizeof(int));
      at += sizeof(int);
      if (!first || p->header) {
        put_aligned(p->kept + at, length, widths, p->columns, first, starts,
                    lengths);
      }
      if (first && p->header) {
        for (c = 0; c < p->columns; c++) {
          int i;
          if (c > 0) out_char('+');
          for (i = 0; i < widths[c] + 2; i++) out_char('-');
        }
        out_char('\n');
      }
      at += (size_t)length;
    }
    if (p->header)
      out_format("(%ld row%s)\n\n", p->rows, p->rows == 1 ? "" : "s");
  }
  free(widths);
  free((void*)starts);
  free(lengths);
}

void print_end(struct printer* p) {
  if (p->format == FORMAT_ALIGNED && !p->dropped) print_table(p);
  free(p->kept);
  p->kept = NULL;
  p->kept_length = p->kept_size = 0;
}

void print_count(int format, const char* count, int length) {
  if (format == FORMAT_ALIGNED) {
    if (length == 2 && memcmp(count, "-1", 2) == 0) {
      out_text("(no row count)\n\n");
    } else {
      int one = length == 1 && count[0] == '1';
      out_format("(%.*s row%s affected)\n\n", length, count, one ? "" : "s");
    }
    return;
  }
  out_bytes(count, (size_t)length);
  out_text(format == FORMAT_CSV ? "\r\n" : "\n");
}

void shape_entry(char* row, int* length) {
  int values = split_values(row, *length, NULL, NULL);
  int i;
  int first = 1;
  if (values > 2 && *length > 0 && row[*length - 1] == SPLIT_DELIMITER[0]) {
    (*length)--;
  }
  for (i = 0; i < *length; i++) {
    if (row[i] != SPLIT_DELIMITER[0]) continue;
    if (!first) row[i] = '\n';
    first = 0;
  }
}
