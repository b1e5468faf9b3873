/*
 * format.h - prints the answers of statements: delimited row text as the
 * library gives it, or the values split apart as an aligned table, CSV
 * (RFC 4180) or TSV.
 */
#ifndef ZRSQL_FORMAT_H
#define ZRSQL_FORMAT_H

#include <stddef.h>

enum format { FORMAT_DELIMITED, FORMAT_ALIGNED, FORMAT_CSV, FORMAT_TSV };

/* The delimiter asked of the library when the values are split: the unit
 * separator, which no text value is expected to hold.  A row that splits
 * into the wrong number of values is reported, not printed. */
#define SPLIT_DELIMITER "\x1f"

/* One result set on its way out. */
struct printer {
  int format;  /* enum format */
  int header;  /* print the header row (and, aligned, the footer) */
  int columns; /* values in the header row; 0 in delimited format */
  long rows;   /* data rows printed (aligned: kept) */
  char* kept;  /* aligned: the rows, each a length and its bytes */
  size_t kept_length;
  size_t kept_size;
  int out_of_memory;
  int dropped; /* aligned: print_end shows nothing */
};

/* 1 and the format for a name (delimited, aligned, csv, tsv), else 0. */
int format_by_name(const char* name, int* format);

/* Starts a result set with its header row. */
void print_begin(struct printer* p, int format, int header, const char* row,
                 int length);

/* One data row.  Returns 1, or 0 when the row splits into another number of
 * values than the header (*values is that number) or cannot be kept; the
 * row is then not printed. */
int print_row(struct printer* p, const char* row, int length, int* values);

/* Ends the result set: an aligned table is printed now, unless dropped
 * was set. */
void print_end(struct printer* p);

/* A catalogue entry in the two columns of its header: a driver's attribute
 * list (one value after another, ending with an empty one) becomes one
 * value of lines, one attribute on each.  Only for rows split at
 * SPLIT_DELIMITER. */
void shape_entry(char* row, int* length);

/* The row count of a statement without a result set. */
void print_count(int format, const char* count, int length);

#endif /* ZRSQL_FORMAT_H */
