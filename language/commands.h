// The command handlers, one per command word.
//
// Each takes the line's tokens without the command word (still ending with
// ";") and the engine, and returns the tokens it left over, which the
// dispatcher discards.
//
// How a handler ends a statement early, one rule for every path:
//   1. Syntax errors (the numbered "Syntax error! N" and the plain "Syntax
//      error!"), lookups that find no relation or attribute, and scripts
//      that cannot be written or read print their message and return. The
//      line stays in the command log. (SAVE, OPEN and CLOSE print "Syntax
//      error!" for extra tokens and then go on; union and difference of
//      operands that do not fit say so and go on with the first.)
//   2. Other statements that must store nothing (a list that runs out before
//      its ")", too few values, a type that cannot be read, a comparison
//      with a text that is no number, nesting too deep) refuse through
//      refuse() / refusePrinted() (statement_error.h). The line stays in the
//      command log.
//   3. The fatal errors, exactly those whose messages msg::kFatalMessages
//      lists, go through failFatal() / failFatalPrinted(); the line runner
//      then ends the run, or at a terminal abandons the line and takes it
//      out of the command log.
// In every case nothing is stored: each handler makes its checks before it
// changes anything. A failed allocation (std::bad_alloc) may arise at any
// point; every handler leaves the catalogue as it was when one does, and the
// line runner prints the memory message and takes the line out of the log.
#pragma once

#include "engine/db_engine.h"
#include "language/token_list.h"

// CREATE TABLE name ( column type [,] ... ) [PRIMARY KEY ( name [,] ... )] ;
TokenList createCMD(TokenList tokens, DBEngine& engine);
// INSERT INTO name VALUES FROM ( value [,] ... ) ;
// INSERT INTO name VALUES FROM RELATION expression ;
//   (when the counts agree, a non-INTEGER attribute of the result for an
//   INTEGER column is the fatal string mismatch, before anything goes in)
TokenList insertCMD(TokenList tokens, DBEngine& engine);
// UPDATE name SET ( attribute = value [,] ... ) [WHERE ( condition )] ;
TokenList updateCMD(TokenList tokens, DBEngine& engine);
// DELETE FROM name [WHERE ( condition )] ;
TokenList deleteCMD(TokenList tokens, DBEngine& engine);
// SHOW name ;  or  SHOW expression ;
TokenList showCMD(TokenList tokens, DBEngine& engine);
// SAVE name ;  writes name.txt
TokenList saveCMD(TokenList tokens, DBEngine& engine);
// OPEN name ;  replays name.txt line by line
TokenList openCMD(TokenList tokens, DBEngine& engine);
// CLOSE name ;
TokenList closeCMD(TokenList tokens, DBEngine& engine);
// EXIT ;  ends the run with status 0 (throws SessionEnd, never returns)
[[noreturn]] TokenList exitCMD(TokenList tokens, DBEngine& engine);

// Scripts may open further scripts this deep (each level holds a file open);
// fewer when the stack has no room for another level (stack_room.h).
inline constexpr int kMaxScriptNesting = 64;
