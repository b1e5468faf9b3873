"""peer_pyodbc.py - the pyodbc peer of the fetch benchmarks: runs one
statement and writes every row to standard output, the values as text joined
by "~", a NULL as an empty value, one row a line.

    /usr/bin/python3 peer_pyodbc.py CONNECTION-STRING QUERY
"""
import sys

import pyodbc


def main():
    connection, query = sys.argv[1], sys.argv[2]
    db = pyodbc.connect(connection, autocommit=True)
    cursor = db.cursor()
    cursor.execute(query)
    write = sys.stdout.write
    for row in cursor:
        write("~".join("" if v is None else str(v) for v in row))
        write("\n")
    sys.stdout.flush()
    db.close()


if __name__ == "__main__":
    main()
