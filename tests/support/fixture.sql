DROP TABLE IF EXISTS items;
CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, price REAL, note TEXT);
INSERT INTO items VALUES (1, 'apple', 1.5, 'red');
INSERT INTO items VALUES (2, 'pear', 2.25, NULL);
INSERT INTO items VALUES (3, 'plum', 0.75, '');
