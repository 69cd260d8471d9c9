#!/usr/bin/env python3
"""dbms-explain on a small fixture database: trees, notes, statuses and options.

Each case runs its statements, given as arguments, in one run of dbms-explain
whose database is fixture.txt replayed with --db, and compares the whole
output and the exit status. The cases are grouped by what they explain: the
tree of nested forms, tokens left unread, names that name no relation, forms
that end empty, conditions, lists, union-compatibility, and the two kinds of
fatal statement, after which the run stops as the shell's would; then what a
teacher would add (a text that differs in case alone, an attribute compared
with itself, a name taken twice, forms on the empty relation of an earlier
failure, lines that are no statement, values that do not fit their column,
where UPDATE and DELETE stopped reading), and the mistakes of a class: an
INTEGER attribute compared with a VARCHAR one, a union of same-named
attributes of other types, a name alone in parentheses, a form nested where
a name must stand, JOIN, `and` and `or` in a condition, and a line that is no
statement. The shell prints the same notes at a terminal (tests/tty).

  explain_test.py DBMS_EXPLAIN [--no-memory-run]

--no-memory-run leaves out the runs under an address-space limit, which the
sanitizers' runtimes do not allow.
"""
import collections
import difflib
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

Case = collections.namedtuple("Case", "name statements expected status")

CASES = [
    Case(
        "tree",
        [
            r'x <- rename ( Thing , N ) ( select ( Count > "0" ) Stock ) ;',
            r'INSERT INTO Menu VALUES FROM RELATION select ( Item == "scone" ) Menu ;',
            r'UPDATE Stock SET ( Count = 1 ) WHERE ( Count < "3" ) ;',
            r'CREATE TABLE T ( a INTEGER ) PRIMARY KEY ( a ) ;',
            r'SHOW Stock ;',
            r'DELETE FROM Stock ;',
        ],
        r'''
x <- rename ( Thing , N ) ( select ( Count > "0" ) Stock ) ;
  rename ( Thing N ): 2 tuples of (Thing, N)
    select ( Count > "0" ): 2 tuples of (Item, Count)
      relation Stock: 3 tuples of (Item, Count)
INSERT INTO Menu VALUES FROM RELATION select ( Item == "scone" ) Menu ;
  select ( Item == "scone" ): 1 tuple of (Item, Price)
    relation Menu: 2 tuples of (Item, Price)
UPDATE Stock SET ( Count = 1 ) WHERE ( Count < "3" ) ;
  update Stock where ( Count < "3" ): 1 of 3 tuples chosen
    relation Stock: 3 tuples of (Item, Count)
CREATE TABLE T ( a INTEGER ) PRIMARY KEY ( a ) ;
SHOW Stock ;
DELETE FROM Stock ;
  delete from Stock: 3 of 3 tuples chosen
    relation Stock: 3 tuples of (Item, Count)
''',
        0,
    ),
    Case(
        "unread",
        [
            r'x1 <- Stock + Stock * Menu ;',
            r'x2 <- ( Stock - Stock ) * Menu ;',
            r'SHOW Stock + Menu ;',
            r'x3 <- Stock + Menu',
        ],
        r'''
x1 <- Stock + Stock * Menu ;
  union +: 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  x1 <- Stock + Stock * Menu ;
                      ^
  note: `* Menu` is not read: nothing after a complete form is; write `Stock + ( Stock * Menu )`
x2 <- ( Stock - Stock ) * Menu ;
  difference -: 0 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  x2 <- ( Stock - Stock ) * Menu ;
                          ^
  note: `* Menu` is not read: nothing after a complete form is; nest further operations in parentheses on the right, as in a + ( b * c )
SHOW Stock + Menu ;
  SHOW Stock + Menu ;
             ^
  note: `+ Menu` is not read: SHOW of a relation name shows that relation alone
x3 <- Stock + Menu
  refused: ERROR! missing semicolon 
  x3 <- Stock + Menu
                    ^
  note: statements end with a blank and `;`; type .help
''',
        0,
    ),
    Case(
        "names",
        [
            r'x1 <- Stok + Menu ;',
            r'x2 <- Stock - Menus ;',
            r'x3 <- Stock * ( Stok - Stock ) ;',
            r'x4 <- Stock * ( select ( Item == "tea" ) Stock ) ;',
            r'UPDATE Stok SET ( Count = 1 ) ;',
        ],
        r'''
x1 <- Stok + Menu ;
  empty relation: 0 tuples, no attributes
  x1 <- Stok + Menu ;
        ^
  note: `Stok` names no relation, so the result is the empty relation; did you mean Stock?
x2 <- Stock - Menus ;
  empty relation: 0 tuples, no attributes
    relation Stock: 3 tuples of (Item, Count)
  x2 <- Stock - Menus ;
                ^
  note: `Menus` names no relation, so the form ends there and the result is the empty relation; did you mean Menu?
x3 <- Stock * ( Stok - Stock ) ;
  product *: 0 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
    empty relation: 0 tuples, no attributes
  x3 <- Stock * ( Stok - Stock ) ;
                  ^
  note: `Stok` names no relation (FAILURE TO FIND), so the result is the empty relation; did you mean Stock?
x4 <- Stock * ( select ( Item == "tea" ) Stock ) ;
  product *: 0 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
    empty relation: 0 tuples, no attributes
  x4 <- Stock * ( select ( Item == "tea" ) Stock ) ;
                  ^
  note: `select` inside parentheses is looked up as a relation name: parentheses hold a relation name, + - or * and an operand (only rename takes any form after it); store the inner step under a name first: inner <- select ( Item == "tea" ) Stock ; then write inner in its place
UPDATE Stok SET ( Count = 1 ) ;
  refused: FAILURE TO FIND: could not locate a Relation with this name.
  update Stok: stopped
  UPDATE Stok SET ( Count = 1 ) ;
         ^
  note: `Stok` names no relation; did you mean Stock?
''',
        0,
    ),
    Case(
        "empty",
        [
            r'x1 <- Stock ;',
            r'x2 <- ;',
            r'x3 <- + Stock ;',
            r'x4 <- select Item == "tea" Stock ;',
        ],
        r'''
x1 <- Stock ;
  empty relation: 0 tuples, no attributes
    relation Stock: 3 tuples of (Item, Count)
  x1 <- Stock ;
              ^
  note: a relation name alone is not an expression: the result is the empty relation, not a copy of Stock (a copy is Stock + Stock)
x2 <- ;
  empty relation: 0 tuples, no attributes
  x2 <- ;
        ^
  note: the expression is missing, so the result is the empty relation
x3 <- + Stock ;
  empty relation: 0 tuples, no attributes
  x3 <- + Stock ;
        ^
  note: `+` begins no form (select, project, rename, a relation name or "("), so the result is the empty relation
x4 <- select Item == "tea" Stock ;
  empty relation: 0 tuples, no attributes
  x4 <- select Item == "tea" Stock ;
               ^
  note: select needs "(" condition ")" after it, so the result is the empty relation
''',
        0,
    ),
    Case(
        "conditions",
        [
            r'x1 <- select ( Item = "tea" ) Stock ;',
            r'DELETE FROM Stock WHERE ( Item = "tea" ) ;',
            r'x2 <- select ( Item == "tea" OR Item == "jam" ) Stock ;',
            r'x3 <- select ( Itme == "tea" ) Stock ;',
            r'x4 <- select ( Item == tea ) Stock ;',
            r'x5 <- select ( Item == "tea ) Stock ;',
        ],
        r'''
x1 <- select ( Item = "tea" ) Stock ;
  select ( Item = "tea" ): 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  x1 <- select ( Item = "tea" ) Stock ;
                      ^
  note: `=` is none of == != >= <= > <, so select keeps every tuple; write select ( Item == "tea" )
DELETE FROM Stock WHERE ( Item = "tea" ) ;
  refused: Syntax error!
  delete from Stock where ( Item = "tea" ): stopped
    relation Stock: 3 tuples of (Item, Count)
  DELETE FROM Stock WHERE ( Item = "tea" ) ;
                                 ^
  note: `=` is none of == != >= <= > <, so the statement is refused; write WHERE ( Item == "tea" )
x2 <- select ( Item == "tea" OR Item == "jam" ) Stock ;
  select ( Item == "tea" OR Item == "jam" ): 1 tuple of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  x2 <- select ( Item == "tea" OR Item == "jam" ) Stock ;
                               ^
  note: `OR Item == "jam"` is not read: a condition is one comparison, and only its first three tokens count; for either, two selects and a union: a <- select ( Item == "tea" ) Stock ; b <- select ( Item == "jam" ) Stock ; then a + b
x3 <- select ( Itme == "tea" ) Stock ;
  refused: Failure to return: the requested attribute does not exist.
  select ( Itme == "tea" ): stopped
    relation Stock: 3 tuples of (Item, Count)
  x3 <- select ( Itme == "tea" ) Stock ;
                 ^
  note: `Itme` names no attribute of (Item, Count)
x4 <- select ( Item == tea ) Stock ;
  select ( Item == tea ): 0 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  x4 <- select ( Item == tea ) Stock ;
                         ^
  note: `tea` names no attribute and is not quoted, so it is compared as the empty text; write "tea"
x5 <- select ( Item == "tea ) Stock ;
  select ( Item == "tea ): 1 tuple of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  x5 <- select ( Item == "tea ) Stock ;
                         ^
  note: `"tea` opens a quote that no later quote closes: the value is the rest of the token
''',
        0,
    ),
    Case(
        "lists",
        [
            r'x1 <- project ( Item , Cuont ) Stock ;',
            r'x2 <- project ( Item, Count ) Stock ;',
            r'x3 <- select ( Item == "tea" ) (Stock + Stock) ;',
            r'x4 <- rename ( A , ) Stock ;',
        ],
        r'''
x1 <- project ( Item , Cuont ) Stock ;
  project ( Item , Cuont ): 3 tuples of (Item)
    relation Stock: 3 tuples of (Item, Count)
  x1 <- project ( Item , Cuont ) Stock ;
                         ^
  note: `Cuont` names no attribute of (Item, Count): dropped from the projection; did you mean Count?
x2 <- project ( Item, Count ) Stock ;
  project ( Item, Count ): 3 tuples of (Count)
    relation Stock: 3 tuples of (Item, Count)
  x2 <- project ( Item, Count ) Stock ;
                  ^
  note: `Item,` names no attribute of (Item, Count): dropped from the projection; did you mean Item?
  note: `Item,` is one token: parentheses and commas must stand apart, with blanks around them
x3 <- select ( Item == "tea" ) (Stock + Stock) ;
  empty relation: 0 tuples, no attributes
  x3 <- select ( Item == "tea" ) (Stock + Stock) ;
                                 ^
  note: `(Stock` names no relation, so the form ends there and the result is the empty relation; did you mean Stock?
  note: `(Stock` is one token: parentheses and commas must stand apart, with blanks around them
                                          ^
  note: `Stock)` is one token: parentheses and commas must stand apart, with blanks around them
x4 <- rename ( A , ) Stock ;
  refused: Syntax error! missing )
  rename ( A ) Stock ; ): stopped
  x4 <- rename ( A , ) Stock ;
                     ^
  note: `)` is taken as a new name: after a "," rename always takes the next token as a name
''',
        0,
    ),
    Case(
        "compatible",
        [
            r'x1 <- Stock + Menu ;',
            r'x2 <- Stock - Food ;',
        ],
        r'''
x1 <- Stock + Menu ;
  union +: 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
    relation Menu: 2 tuples of (Item, Price)
  x1 <- Stock + Menu ;
              ^
  note: not union-compatible: attribute 2 is `Count` on the left and `Price` on the right; the result is the left operand unchanged
x2 <- Stock - Food ;
  difference -: 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
    relation Food: 3 tuples of (Breakfast, Lunch, Dinner)
  x2 <- Stock - Food ;
              ^
  note: not union-compatible: the left operand has 2 attributes and the right 3; the result is the left operand unchanged
''',
        0,
    ),
    Case(
        "rename_fatal",
        [
            r'x <- rename ( A , , B ) Stock ;',
            r'SHOW Stock ;',
        ],
        r'''
x <- rename ( A , , B ) Stock ;
  fatal: FAILURE TO RENAME: number of attributes do not match.
  rename ( A , B ): stopped
    relation Stock: 3 tuples of (Item, Count)
  x <- rename ( A , , B ) Stock ;
       ^
  note: rename gives 3 names to a relation of 2 attributes
                    ^
  note: `,` is taken as a new name: after a "," rename always takes the next token as a name
''',
        1,
    ),
    Case(
        "ordering_fatal",
        [
            r'x <- select ( Item > "a" ) ( Stock + Stock ) ;',
            r'SHOW Stock ;',
        ],
        r'''
x <- select ( Item > "a" ) ( Stock + Stock ) ;
  fatal: Attribute type is not an INTEGER.
  select ( Item > "a" ): stopped
    union +: 3 tuples of (Item, Count)
      relation Stock: 3 tuples of (Item, Count)
      relation Stock: 3 tuples of (Item, Count)
  x <- select ( Item > "a" ) ( Stock + Stock ) ;
                     ^
  note: `>` compares integers, but `Item` is not an INTEGER attribute
''',
        1,
    ),
]


# What a teacher would add: the mistakes students make that the language
# passes over, each noted where it stands. A fatal statement ends its run, so
# each of those has a case of its own.
CASES += [
    Case(
        "teacher",
        [
            r'a1 <- select ( Item == "Tea" ) Stock ;',
            r'a2 <- select ( Item != "JAM" ) Stock ;',
            r'a3 <- select ( Item == Item ) ( Stock * Menu ) ;',
            r'a4 <- select ( Count == Count ) Stock ;',
            r'a4 <- Stock + Stock ;',
            r'CREATE TABLE Menu ( x INTEGER ) ;',
            r'a5 <- SELECT ( Item == "tea" ) Stock ;',
            r'SHOW Stock;',
            r'help',
            r'exit',
            r'INSERT INTO Stok VALUES FROM ( "a" , 1 ) ;',
            r'CLOSE Stok ;',
        ],
        r'''
a1 <- select ( Item == "Tea" ) Stock ;
  select ( Item == "Tea" ): 0 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  a1 <- select ( Item == "Tea" ) Stock ;
                         ^
  note: no tuple holds "Tea" in `Item`; "tea" is there: texts compare with their letter case
a2 <- select ( Item != "JAM" ) Stock ;
  select ( Item != "JAM" ): 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  a2 <- select ( Item != "JAM" ) Stock ;
                         ^
  note: no tuple holds "JAM" in `Item`; "jam" is there: texts compare with their letter case
a3 <- select ( Item == Item ) ( Stock * Menu ) ;
  select ( Item == Item ): 6 tuples of (Item, Count, Item, Price)
    product *: 6 tuples of (Item, Count, Item, Price)
      relation Stock: 3 tuples of (Item, Count)
      relation Menu: 2 tuples of (Item, Price)
  a3 <- select ( Item == Item ) ( Stock * Menu ) ;
                         ^
  note: `Item == Item` compares `Item` with itself: the operand has 2 attributes named `Item` (a product of relations that share the name) and a name finds the first; rename the attributes of one relation first, in a query of its own
a4 <- select ( Count == Count ) Stock ;
  select ( Count == Count ): 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  a4 <- select ( Count == Count ) Stock ;
                          ^
  note: `Count == Count` compares `Count` with itself
a4 <- Stock + Stock ;
  union +: 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  a4 <- Stock + Stock ;
  ^
  note: a relation named a4 already exists; SHOW a4 finds the older one: CLOSE a4 first (it closes every relation of the name), then run this again
CREATE TABLE Menu ( x INTEGER ) ;
  CREATE TABLE Menu ( x INTEGER ) ;
               ^
  note: a relation named Menu already exists; SHOW Menu finds the older one: CLOSE Menu first (it closes every relation of the name), then run this again
a5 <- SELECT ( Item == "tea" ) Stock ;
  empty relation: 0 tuples, no attributes
  a5 <- SELECT ( Item == "tea" ) Stock ;
        ^
  note: `SELECT` names no relation; form words are in lower case: select
SHOW Stock;
  refused: ERROR! missing semicolon 
  SHOW Stock;
       ^
  note: `Stock;` holds the `;`: statements end with a blank and `;`; type .help
help
  refused: ERROR! missing semicolon 
  help
  ^
  note: `help` is no statement: type .help for help, and EXIT ; or .quit to end the session
exit
  refused: ERROR! missing semicolon 
  exit
  ^
  note: `exit` is no statement: type .help for help, and EXIT ; or .quit to end the session
INSERT INTO Stok VALUES FROM ( "a" , 1 ) ;
  INSERT INTO Stok VALUES FROM ( "a" , 1 ) ;
              ^
  note: `Stok` names no relation, so nothing is inserted; did you mean Stock?
CLOSE Stok ;
  CLOSE Stok ;
        ^
  note: `Stok` names no relation, so nothing is closed; did you mean Stock?
''',
        0,
    ),
    Case(
        "after_a_failure",
        [
            r'b1 <- select ( Count == 4 ) ( Stok + Stock ) ;',
            r'b2 <- project ( Item ) ( Stok + Stock ) ;',
            r'b3 <- Stock + ( Stok + Stock ) ;',
        ],
        r'''
b1 <- select ( Count == 4 ) ( Stok + Stock ) ;
  refused: Failure to return: the requested attribute does not exist.
  select ( Count == 4 ): stopped
    empty relation: 0 tuples, no attributes
  b1 <- select ( Count == 4 ) ( Stok + Stock ) ;
        ^
  note: `select` works on the empty relation an operand gave (see the note on `Stok`), so nothing of it is checked
                                ^
  note: `Stok` names no relation (FAILURE TO FIND), so the result is the empty relation; did you mean Stock?
b2 <- project ( Item ) ( Stok + Stock ) ;
  project ( Item ): 0 tuples, no attributes
    empty relation: 0 tuples, no attributes
  b2 <- project ( Item ) ( Stok + Stock ) ;
        ^
  note: `project` works on the empty relation an operand gave (see the note on `Stok`), so nothing of it is checked
                           ^
  note: `Stok` names no relation (FAILURE TO FIND), so the result is the empty relation; did you mean Stock?
b3 <- Stock + ( Stok + Stock ) ;
  union +: 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
    empty relation: 0 tuples, no attributes
  b3 <- Stock + ( Stok + Stock ) ;
              ^
  note: `+` works on the empty relation an operand gave (see the note on `Stok`), so nothing of it is checked
                  ^
  note: `Stok` names no relation (FAILURE TO FIND), so the result is the empty relation; did you mean Stock?
''',
        0,
    ),
    Case(
        "changes_stopped",
        [
            r'UPDATE Stock Count = 1 ;',
            r'UPDATE Stock SET Count = 1 ;',
            r'UPDATE Stock SET ( Count 1 ) ;',
            r'UPDATE Stock SET ( Count = 1 ) WHERE Count == "3" ;',
            r'UPDATE Stock SET ( Cuont = 1 ) ;',
            r'DELETE Stock ;',
            r'OPEN fixture ;',
        ],
        r'''
UPDATE Stock Count = 1 ;
  refused: Syntax error! 1
  update Stock: stopped
    relation Stock: 3 tuples of (Item, Count)
  UPDATE Stock Count = 1 ;
               ^
  note: UPDATE reads SET ( attribute = value , ... ) after the relation's name, as in SET ( Count = 1 )
UPDATE Stock SET Count = 1 ;
  refused: Syntax error! 3
  update Stock: stopped
    relation Stock: 3 tuples of (Item, Count)
  UPDATE Stock SET Count = 1 ;
                   ^
  note: SET is followed by ( attribute = value , ... ), as in SET ( Count = 1 )
UPDATE Stock SET ( Count 1 ) ;
  refused: Syntax error! 2
  update Stock: stopped
    relation Stock: 3 tuples of (Item, Count)
  UPDATE Stock SET ( Count 1 ) ;
                     ^
  note: `Count` is not followed by =: each attribute of the SET list takes = and a value, as in SET ( Count = 1 )
UPDATE Stock SET ( Count = 1 ) WHERE Count == "3" ;
  refused: Syntax error! 3
  update Stock: stopped
    relation Stock: 3 tuples of (Item, Count)
  UPDATE Stock SET ( Count = 1 ) WHERE Count == "3" ;
                                 ^
  note: the statement ends here with ; or goes on with WHERE ( condition ), as in WHERE ( Count == "1" )
UPDATE Stock SET ( Cuont = 1 ) ;
  refused: Failure to return: the requested attribute does not exist.
  update Stock: stopped
    relation Stock: 3 tuples of (Item, Count)
  UPDATE Stock SET ( Cuont = 1 ) ;
                     ^
  note: `Cuont` names no attribute of Stock (Item, Count); did you mean Count?
DELETE Stock ;
  refused: Syntax error!
  delete from Stock: stopped
    relation Stock: 3 tuples of (Item, Count)
  DELETE Stock ;
         ^
  note: DELETE is followed by FROM and the relation's name, as in DELETE FROM Stock WHERE ( Item == "text" ) ;
OPEN fixture ;
  OPEN fixture ;
       ^
  note: the script made relations of names taken already, and lookups such as SHOW find the older ones; to have the script's relations alone, type .new (a new session with the sample relations only) and OPEN it again, or close every one of them and OPEN it again: CLOSE Stock ; CLOSE Menu ;
  note: Stock: the script made another `Stock`, which lookups never find; the 3 tuples it inserted went into the older `Stock` too, now 6 tuples
  note: Menu: the script made another `Menu`, which lookups never find; the 2 tuples it inserted went into the older `Menu` too, now 4 tuples
''',
        0,
    ),
    Case(
        "wrong_case",
        [
            r'show Stock ;',
        ],
        r'''
show Stock ;
  fatal: Not a valid command or query.
  show Stock ;
  ^
  note: `show` is no command: command words are in capitals, SHOW
''',
        1,
    ),
    Case(
        "quit",
        [
            r'quit ;',
        ],
        r'''
quit ;
  fatal: Not a valid command or query.
  quit ;
  ^
  note: `quit` is no statement: type .help for help, and EXIT ; or .quit to end the session
''',
        1,
    ),
    Case(
        "glued_arrow",
        [
            r'x<- Stock + Stock ;',
        ],
        r'''
x<- Stock + Stock ;
  fatal: Not a valid command or query.
  x<- Stock + Stock ;
  ^
  note: `x<-` is one token: `<-` stands apart, with blanks around it
''',
        1,
    ),
    Case(
        "insert_quoted_integer",
        [
            r'INSERT INTO Stock VALUES FROM ( "scone" , "4" ) ;',
        ],
        r'''
INSERT INTO Stock VALUES FROM ( "scone" , "4" ) ;
  fatal: Incorrect type matching. Tried to insert string.
  INSERT INTO Stock VALUES FROM ( "scone" , "4" ) ;
                                            ^
  note: `"4"` is quoted, but `Count` is an INTEGER attribute: write 4 without quotes
''',
        1,
    ),
    Case(
        "insert_unquoted_text",
        [
            r'INSERT INTO Stock VALUES FROM ( scone , 4 ) ;',
        ],
        r'''
INSERT INTO Stock VALUES FROM ( scone , 4 ) ;
  fatal: Incorrect type matching. Tried to insert integer.
  INSERT INTO Stock VALUES FROM ( scone , 4 ) ;
                                  ^
  note: `scone` is not quoted, but `Item` is a VARCHAR(10) attribute: write "scone"
''',
        1,
    ),
    Case(
        "update_quoted_integer",
        [
            r'UPDATE Stock SET ( Count = "2" ) ;',
        ],
        r'''
UPDATE Stock SET ( Count = "2" ) ;
  fatal: Incorrect type matching. Tried to insert string.
  update Stock: stopped
    relation Stock: 3 tuples of (Item, Count)
  UPDATE Stock SET ( Count = "2" ) ;
                             ^
  note: `"2"` is quoted, but `Count` is an INTEGER attribute: write 2 without quotes
''',
        1,
    ),
    Case(
        "insert_result_type",
        [
            r'INSERT INTO Stock VALUES FROM RELATION project ( Item , Item ) Stock ;',
        ],
        r'''
INSERT INTO Stock VALUES FROM RELATION project ( Item , Item ) Stock ;
  fatal: Incorrect type matching. Tried to insert string.
  project ( Item , Item ): 3 tuples of (Item, Item)
    relation Stock: 3 tuples of (Item, Count)
  INSERT INTO Stock VALUES FROM RELATION project ( Item , Item ) Stock ;
                                ^
  note: `Item` of the result is VARCHAR(10), but it would go into `Count`, an INTEGER attribute: the result's attributes go into the table's in order
''',
        1,
    ),
    Case(
        "class_mistakes",
        [
            r'x1 <- select ( Item == Count ) Stock ;',
            r'CREATE TABLE Codes ( Item INTEGER , Count INTEGER ) ;',
            r'x2 <- Stock + Codes ;',
            r'x3 <- Stock - Codes ;',
            r'SHOW ( Menu ) ;',
            r'x4 <- ( Menu ) ;',
            r'x5 <- project ( Item ) ( select ( Count > "0" ) Stock ) ;',
            r'x6 <- select ( Count > "0" ) ( select ( Item == "tea" ) Stock ) ;',
            r'x7 <- Stock + select ( Count > "0" ) Stock ;',
            r'x8 <- Stock JOIN Menu ;',
            r'x9 <- Stock join Menu ;',
            r'x10 <- select ( Item == "tea" and Count > "0" ) Stock ;',
            r'x11 <- select ( a == "1" ) ( Stok * Stok ) ;',
        ],
        r'''
x1 <- select ( Item == Count ) Stock ;
  select ( Item == Count ): 0 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  x1 <- select ( Item == Count ) Stock ;
                      ^
  note: `Item == Count` compares `Item`, a VARCHAR(10) attribute, with `Count`, an INTEGER one: == compares their cells as texts, so only cells written alike match (0 of 3 tuples here)
CREATE TABLE Codes ( Item INTEGER , Count INTEGER ) ;
x2 <- Stock + Codes ;
  union +: 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
    relation Codes: 0 tuples of (Item, Count)
  x2 <- Stock + Codes ;
              ^
  note: `+` takes attributes of the same names whose types differ: `Item` is VARCHAR(10) on the left and INTEGER on the right; the result keeps the left's types, and tuples are compared as texts
x3 <- Stock - Codes ;
  difference -: 3 tuples of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
    relation Codes: 0 tuples of (Item, Count)
  x3 <- Stock - Codes ;
              ^
  note: `-` takes attributes of the same names whose types differ: `Item` is VARCHAR(10) on the left and INTEGER on the right; tuples are compared as texts, so only a tuple written alike on the right removes one
SHOW ( Menu ) ;
  empty relation: 0 tuples, no attributes
    relation Menu: 2 tuples of (Item, Price)
  SHOW ( Menu ) ;
       ^
  note: `( Menu )`: parentheses hold an operation such as ( Menu * b ), not a name alone: write Menu without them
x4 <- ( Menu ) ;
  empty relation: 0 tuples, no attributes
    relation Menu: 2 tuples of (Item, Price)
  x4 <- ( Menu ) ;
        ^
  note: `( Menu )`: parentheses hold an operation such as ( Menu * b ), not a name alone: write Menu without them (a copy is Menu + Menu)
x5 <- project ( Item ) ( select ( Count > "0" ) Stock ) ;
  project ( Item ): 0 tuples, no attributes
    empty relation: 0 tuples, no attributes
  x5 <- project ( Item ) ( select ( Count > "0" ) Stock ) ;
                           ^
  note: `select` inside parentheses is looked up as a relation name: parentheses hold a relation name, + - or * and an operand (only rename takes any form after it); store the inner step under a name first: inner <- select ( Count > "0" ) Stock ; then write inner in its place
x6 <- select ( Count > "0" ) ( select ( Item == "tea" ) Stock ) ;
  refused: Failure to return: the requested attribute does not exist.
  select ( Count > "0" ): stopped
    empty relation: 0 tuples, no attributes
  x6 <- select ( Count > "0" ) ( select ( Item == "tea" ) Stock ) ;
                                 ^
  note: `select` inside parentheses is looked up as a relation name: parentheses hold a relation name, + - or * and an operand (only rename takes any form after it); store the inner step under a name first: inner <- select ( Item == "tea" ) Stock ; then write inner in its place
x7 <- Stock + select ( Count > "0" ) Stock ;
  empty relation: 0 tuples, no attributes
    relation Stock: 3 tuples of (Item, Count)
  x7 <- Stock + select ( Count > "0" ) Stock ;
                ^
  note: `select` is looked up as a relation name: an operand of + - or * is a relation name or ( name op operand ); store the inner step under a name first: inner <- select ( Count > "0" ) Stock ; then write inner in its place
x8 <- Stock JOIN Menu ;
  empty relation: 0 tuples, no attributes
    relation Stock: 3 tuples of (Item, Count)
  x8 <- Stock JOIN Menu ;
              ^
  note: `JOIN` is no operator of this language: a join is a product, then a select of the tuples that match, as in select ( a == b ) ( Stock * Menu ) with a of the one and b of the other (rename one first when they share the name); .help join shows it
x9 <- Stock join Menu ;
  empty relation: 0 tuples, no attributes
    relation Stock: 3 tuples of (Item, Count)
  x9 <- Stock join Menu ;
              ^
  note: `join` is no operator of this language: a join is a product, then a select of the tuples that match, as in select ( a == b ) ( Stock * Menu ) with a of the one and b of the other (rename one first when they share the name); .help join shows it
x10 <- select ( Item == "tea" and Count > "0" ) Stock ;
  select ( Item == "tea" and Count > "0" ): 1 tuple of (Item, Count)
    relation Stock: 3 tuples of (Item, Count)
  x10 <- select ( Item == "tea" and Count > "0" ) Stock ;
                                ^
  note: `and Count > "0"` is not read: a condition is one comparison, and only its first three tokens count; for both, select from a select: s <- select ( Item == "tea" ) Stock ; then select ( Count > "0" ) s
x11 <- select ( a == "1" ) ( Stok * Stok ) ;
  refused: Failure to return: the requested attribute does not exist.
  select ( a == "1" ): stopped
    empty relation: 0 tuples, no attributes
  x11 <- select ( a == "1" ) ( Stok * Stok ) ;
         ^
  note: `select` works on the empty relation an operand gave (see the note on the first `Stok`), so nothing of it is checked
                               ^
  note: `Stok` names no relation (FAILURE TO FIND), so the result is the empty relation; did you mean Stock?
''',
        0,
    ),
    Case(
        "not_a_statement",
        [
            r'Stock ;',
        ],
        r'''
Stock ;
  fatal: Not a valid command or query.
  Stock ;
  ^
  note: a statement begins with a command word (CREATE TABLE, INSERT INTO, UPDATE, DELETE FROM, SHOW, SAVE, OPEN, CLOSE, EXIT) or is a query (name <- expression ;): type .help
''',
        1,
    ),
]


def run(program, args, work, given=None, env=None):
    return subprocess.run([program] + args, input=given, cwd=work, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60, env=env)


def on_terminal(program, args, work, env):
    """Standard output of a run whose standard output is a terminal."""
    main, secondary = pty.openpty()
    proc = subprocess.Popen([program] + args, cwd=work, stdin=subprocess.DEVNULL,
                            stdout=secondary, stderr=subprocess.DEVNULL, env=env)
    os.close(secondary)
    chunks = []
    while True:
        try:
            chunk = os.read(main, 65536)
        except OSError:
            break
        if not chunk:
            break
        chunks.append(chunk)
    proc.wait(timeout=60)
    os.close(main)
    return b"".join(chunks).decode()


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(text)


def memory_cases(program, work, check):
    """Under an address-space limit: memory that runs out is a statement's
    outcome, never an abort, and the line that ran out stays out of SAVE."""
    rows = "".join(f"INSERT INTO big VALUES FROM ( {i} ) ;\n" for i in range(20000))
    write(work, "bigdb.txt", "CREATE TABLE big ( a INTEGER ) ;\n" + rows)
    write(work, "bigger.txt", "OPEN bigdb ;\np <- big * big ;\n")
    limit = ["prlimit", f"--as={1 << 30}"]

    done = subprocess.run(limit + [program, "--db", "bigger", "SHOW Food ;"], cwd=work,
                          capture_output=True, timeout=120)
    check("memory in the script status", str(done.returncode), "1")
    check("memory in the script output", done.stdout.decode(), "")
    check("memory in the script message", done.stderr.decode(),
          "dbms-explain: bigger.txt, line 2: the replay ends at this line: p <- big * big ;\n"
          "dbms-explain: Failure to evaluate: not enough memory.\n")

    done = subprocess.run(limit + [program, "--db", "bigdb", "x <- big * big ;", "SAVE s ;"],
                          cwd=work, capture_output=True, timeout=120)
    check("memory in a statement status", str(done.returncode), "0")
    if "  refused: Failure to evaluate: not enough memory.\n" not in done.stdout.decode():
        check("memory in a statement output", done.stdout.decode(), "a refusal for memory")
    with open(os.path.join(work, "s.txt")) as f:
        saved = f.read()
    check("memory in a statement SAVE", saved.endswith("( 19999 ) ;\n"), True)

    # A line far longer than the rest, on standard input.
    line = "x <- Food + Food " + "zz " * 5000000 + ";\n"
    done = subprocess.run(["prlimit", f"--as={300 << 20}", program], input=line.encode(),
                          cwd=work, capture_output=True, timeout=120)
    check("long line status", str(done.returncode), "0")
    check("long line message", done.stderr.decode(), "")


def main():
    memory_runs = "--no-memory-run" not in sys.argv
    program = os.path.abspath(sys.argv[1])
    failures = []

    def check(what, got, want):
        if got != want:
            diff = difflib.unified_diff(want.splitlines(True), got.splitlines(True),
                                        "expected", "actual")
            failures.append(f"{what}:\n" + "".join(diff))

    with tempfile.TemporaryDirectory(prefix="dbms-explain-") as work:
        shutil.copy(os.path.join(HERE, "fixture.txt"), work)
        for case in CASES:
            done = run(program, ["--db", "fixture"] + case.statements, work)
            check(case.name, done.stdout.decode(), case.expected.lstrip("\n"))
            check(case.name + " status", str(done.returncode), str(case.status))
            check(case.name + " standard error", done.stderr.decode(), "")

        # Statements on standard input, one per line, are explained alike.
        for case in CASES:
            given = "".join(s + "\n" for s in case.statements).encode()
            done = run(program, ["--db", "fixture.txt"], work, given)
            check(case.name + " from standard input", done.stdout.decode(),
                  case.expected.lstrip("\n"))

        # Usage errors: a message on standard error, nothing on standard output.
        shutil.copy(os.path.join(HERE, "fixture.txt"), os.path.join(work, "two words.txt"))
        for args in (["--no-such-option"], ["--db"], ["--db", "missing"], ["--db", "."],
                     ["--db", "two words"]):
            done = run(program, args, work, b"")
            check(f"usage {args} status", str(done.returncode), "2")
            check(f"usage {args} output", done.stdout.decode(), "")
            if not done.stderr.startswith(b"dbms-explain: "):
                failures.append(f"usage {args}: no message on standard error")

        done = run(program, ["--help"], work)
        if done.returncode != 0 or b"--db SCRIPT" not in done.stdout:
            failures.append("--help does not describe --db SCRIPT")
        done = run(program, ["--version"], work)
        # The exact version is checked for every program by tests/install/.
        if not re.fullmatch(r"dbms-explain \d+\.\d+\.\d+\n", done.stdout.decode()):
            failures.append(f"--version prints {done.stdout!r}")

        # A script whose replay hits a fatal line ends the run with status 1.
        with open(os.path.join(work, "broken.txt"), "w") as f:
            f.write('x <- project Item Stock ;\n')
        done = run(program, ["--db", "broken", "SHOW Stock ;"], work)
        check("fatal script status", str(done.returncode), "1")
        check("fatal script output", done.stdout.decode(), "")
        check("fatal script message", done.stderr.decode(),
              "dbms-explain: broken.txt, line 1: the replay ends at this line: "
              "x <- project Item Stock ;\n"
              "dbms-explain: the script stopped at a fatal line: Projection syntax incorrect.\n")

        # What the shell reports and goes past in the --db script is said, with
        # the script line, and the run ends with the shell's status; an EXIT
        # there ends the run before any statement.
        write(work, "nest.txt", "CREATE TABLE n ( a INTEGER ) ;\nOPEN rows_missing ;\n")
        write(work, "exits.txt", "CREATE TABLE n ( a INTEGER ) ;\nEXIT ;\nCREATE TABLE m ( a INTEGER ) ;\n")
        # A script an editor on Windows saved: a byte-order mark before its first line.
        write(work, "notepad.txt", "\ufeffCREATE TABLE n ( a INTEGER ) ;\r\n")
        for name, args, status, output, message in [
            ("byte-order mark", ["--db", "notepad", "SHOW n ;"], 0, "SHOW n ;\n", ""),
            ("nested OPEN fails", ["--db", "nest", "SHOW n ;"], 1, "SHOW n ;\n",
             "dbms-explain: nest.txt, line 2: Failure to open: could not read rows_missing.txt.\n"),
            ("EXIT in the script", ["--db", "exits", "SHOW n ;"], 0, "",
             "dbms-explain: exits.txt, line 2: the replay ends at this line: EXIT ;\n"
             "dbms-explain: the script ends the run at an EXIT line, so no statement runs after "
             "it\n"),
            ("typed OPEN and SAVE fail", ["OPEN missing ;", "SAVE no/such/x ;", "OPEN nest ;"], 1,
             "OPEN missing ;\n  failed: Failure to open: could not read missing.txt.\n"
             "SAVE no/such/x ;\n  failed: Failure to save: could not write no/such/x.txt.\n"
             "OPEN nest ;\n  failed: nest.txt, line 2: Failure to open: could not read "
             "rows_missing.txt.\n", ""),
        ]:
            done = run(program, args, work)
            check(name + " status", str(done.returncode), str(status))
            check(name + " output", done.stdout.decode(), output)
            check(name + " message", done.stderr.decode(), message)
        folder = os.open(work, os.O_RDONLY)
        done = subprocess.run([program], stdin=folder, cwd=work, capture_output=True, timeout=60)
        os.close(folder)
        check("standard input a folder status", str(done.returncode), "1")
        check("standard input a folder message", done.stderr.decode(),
              "dbms-explain: cannot read standard input: Is a directory\n")

        if memory_runs:
            memory_cases(program, work, check)

        # Colour only on a terminal, and never with NO_COLOR set.
        env = {k: v for k, v in os.environ.items() if k != "NO_COLOR"}
        coloured = on_terminal(program, ["x <- Stock ;"], work, env)
        if "\033[33m^\033[0m" not in coloured:
            failures.append("no coloured caret on a terminal:\n" + coloured)
        plain = on_terminal(program, ["x <- Stock ;"], work, dict(env, NO_COLOR="1"))
        if "\033[" in plain or "^" not in plain:
            failures.append("colour on a terminal with NO_COLOR set:\n" + plain)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
